// WorkItem_proxy: one declaration of an item in an item keeper (a system version, a saved
// group version or a diagram), module wrkitem: which item, with which scope, how many reuses
// brought it in, and when it was created and its properties last changed. The properties the
// keeper gives the item hang on the work item; an ItemProperties object made on first use
// passes its clients' calls on to it.
//
// The row lives in "wrkitem" followed by the table id of the identifier, which is that of the
// owner's project; its columns are those of its description, repository/generated/WorkItem.orb.
// The column "c_hasacl" of the converted table is added by the conversion, not by this class.
//
// A declaration of scope 2 (phase reference) refers to an item defined elsewhere: it owns no
// properties (a change to scope 2 removes its stored values), and properties() answers those
// of the definition found through the keeper's current context. While the reuse count is above 0 the work item reports status 4 and is not
// changeable, so every change of it is refused with 112185.
//
// The properties object and its work item hold each other: clearCache and destroy drop the
// work item's hold, which the keeper's unloading of its work items ends.
//
// The keeper is asked through ItemKeeperCalls for what its ORB interface does not answer: its
// project, whether it takes a scope, its version status, its current context and forgetting
// a work item. Failures are raised with module wrkitem at the lines of the kLine constants below:
//     112159 (qualifiedDeclarations: the join failed; the text of 112031 naming the work item)
#pragma once

#include "base/Date.h"
#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Item.h"
#include "repository/ItemKeeper.h"
#include "repository/ItemProperties.h"
#include "repository/Project.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "repository/WorkItem_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/PropertyObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

// The image getters name() and type() of the work item's interface answer the declared item's
// name and type, so that the repository object's name (the text messages insert: the full
// name) stays apart from the item's.
class WorkItemNames : public virtual WorkItem_operations {
public:
    // The item's name; empty when the work item or its item cannot be loaded.
    virtual String itemName() = 0;
    // The item's type; empty when the work item or its item cannot be loaded.
    virtual ItemType itemType() = 0;

    String name() override { return itemName(); }
    ItemType type() override { return itemType(); }
};

class WorkItem_proxy : public virtual PropertyObject_proxy, public virtual WorkItemNames {
public:
    // An existing work item, not yet fetched (the class factory's).
    explicit WorkItem_proxy(const OBID& id);
    // The work item of a result row; the row is read when read is not 0.
    WorkItem_proxy(const DatabaseObject& row, int read);
    // A new work item (present, not stored): a fresh identifier of classInfo's class with the
    // table owner's table id.
    WorkItem_proxy(const ORB_ClassInfo& classInfo, const TableOwner& tableOwner, const ItemKeeper& owner,
                   const Item& item, Item::Scope scope);
    // A new work item in the tables of the owner's project, the owner fetched first when it
    // is not yet; its maker calls create.
    WorkItem_proxy(const ItemKeeper& owner, const Item& item, Item::Scope scope);
    // An existing work item with known attributes (present), read back from an items file;
    // its keeper calls create.
    WorkItem_proxy(const OBID& id, const ItemKeeper& owner, const Item& item, Item::Scope scope, int32_t createTime,
                   int32_t updateTime);
    ~WorkItem_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow: The property object's part, then the own columns
    // (repository/generated/WorkItem.orb).
    // tableName: "wrkitem" followed by the table id of the identifier.
    // tableBaseName: "wrkitem": the table engine's base name.
    // describeColumns: The property object's column list, then the six columns of the row.
    // fromRow: The work item of a fetched row: the proxy the ORB holds for its "c_id", else a new
    // one; null when another class's object holds the identifier.
#include "repository/rows/WorkItem_members.inc"

    // The text of makeFullName of the item and the owner; empty when the work item cannot be
    // loaded.
    String fullName() override;
    // The owner's corporate; null when there is none.
    Corporate corporate() override;
    // 1 while the reuse count is 0, else 0; the work item is not fetched.
    int isChangeable() override;
    // After a property change: the update time becomes now and the row is written again
    // (0 or -1).
    int touch() override;
    // The owner, the keeper of the items that property texts refer to.
    ItemKeeper itemKeeper() override;
    // A present owner forgets the work item; the item key's indexes re-file; state 1 with
    // owner, properties, scope, reuse count and times cleared.
    void clearCache() override;
    void unload() override { clearCache(); }
    // Both times become now, then the row is inserted: 0 or -1.
    int create() override;
    // The properties object gives up first, then the values and the row go: 0 or -1.
    int destroy() override;

    // Each fetches the work item first and answers its default on failure (empty, null, 0).
    using WorkItemNames::name;
    using WorkItemNames::type;
    String itemName() override;
    ItemType itemType() override;
    Item::Scope scope() override;
    // 4 while the reuse count is above 0, else the owner's version status.
    int status() override;
    Date createTime() override;
    Date updateTime() override;
    Project project() override;
    Item item() override;
    ItemKeeper owner() override;

    // The item's qualified name with separator; empty without an item.
    String qualifiedName(char separator) override;
    // The work items of the same owner whose items the item qualifies (one level), read on
    // every call in a transaction level of their own; empty after 112159.
    ORB_Sequence<WorkItem> qualifiedDeclarations() override;
    // Scope 2: the definition's properties found through the owner's current context (null
    // without context or definition); otherwise the work item's own, made on first use and
    // kept. Null when the work item cannot be loaded.
    ItemProperties properties();

    // The owner's project's table owner; null without one.
    TableOwner* tableOwner() override;

    // Changes the scope when the owner takes it (dropping the own properties for scope 2),
    // carries it down to the qualified declarations, then writes the row: 0 or -1. The
    // declarations changed before a refusal keep their new scope.
    int setScope(Item::Scope scope);
    // Adds count to the reuse count and writes the row: 0 or -1.
    int addReuse(int count);
    // Takes one reuse off and writes the row; a count of 0 is left alone: 0 or -1.
    int removeReuse();
    // The reuse count, not fetched.
    int reused() const { return reused_; }
    // 0 when other declares the same: the same object, or the same scope and either no
    // properties on both sides or the same values by name and text; else -1.
    int compareDeclaration(const WorkItem& other);

    // The item key of the work item, fetched first when it is not yet: the key of the
    // keepers' work-item indexes. Null for a null handle.
    static KeyedValue<Item>* itemKey(const WorkItem& workItem);
    // Message 112028 with the item and then the keeper: how messages name a work item.
    static FullName makeFullName(const Item& item, const ItemKeeper& keeper);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "wrkitem";
    static constexpr int kLineQualified = 630;  // 112159: the qualified work items not read

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The properties object, if any, gives up and is dropped: 0 or -1.
    int discardProperties();
    // Removes the stored values: a phase reference carries none of its own. 0 or -1.
    int dropValues();
    // Whether the values of this work item's index equal others' by name and text.
    bool sameValues(const ORB_Sequence<PropertyValue>& others);

    KeyedValue<Item> item_;
    ItemKeeper owner_;
    ItemProperties properties_;
    int scope_ = 0;
    int reused_ = 0;
    Date createTime_;
    Date updateTime_;
};
