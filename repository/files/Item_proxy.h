// Item_proxy: an item, a named, typed model element of one project (module item), one row of
// the project's table "item<table id>" with the columns "c_id", "c_name", "c_type",
// "c_qualifier", "c_project" and "c_aliased" (always nil). An item may be qualified by another
// item of its project, so the items of a project form a forest; its qualified name joins the
// names of its qualifier chain, outermost first.
//
// Items never change once created: the project's findCreateItem makes them (the conversion
// restores their rows directly), and they are never deleted through this class (deleteRow is
// refused). A new name means another item to which the references are redirected.
//
// Item names: a spaced name, as a user writes it, becomes an item name by checkName; every
// operation that takes an item name from its caller applies it first.
//
// The rows of work items, system versions, file versions and nodes are read through those
// classes' row kinds (repository/files/RowKinds.h), which each class fills when it joins the
// program; while a kind is unset its query is not run and fails.
//
// A qualifier chain that comes back to an item (restored rows that qualify each other) ends
// every walk at the item met again: qualifiedName answers the names it has after 112403 (naming
// the item met again), and subItems visits no item twice.
//
// Failures are raised with module item at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "repository/Corporate.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/Item_operations.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "repository/core/ItemCalls.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class Message;
class PackedObject;

// The image getters name() and type() of the item's interface answer the item's own itemName()
// and itemType(), so that the repository object's name (the display name that messages insert:
// the full name) stays apart from the item's plain name.
class ItemNames : public virtual Item_operations {
public:
    // The name; empty when the item cannot be loaded.
    virtual String itemName() = 0;
    // The type; empty when the item cannot be loaded.
    virtual ItemType itemType() = 0;

    String name() override { return itemName(); }
    ItemType type() override { return itemType(); }
};

class Item_proxy : public virtual RepositoryObject_proxy, public virtual ItemNames, public virtual ItemCalls {
public:
    // An item name has at most this many characters.
    static constexpr unsigned kMaxNameLength = 80;

    // An existing item, not yet fetched; attributes empty.
    explicit Item_proxy(const OBID& id);
    // The item of a result row; the attributes are read from it when read is not 0.
    Item_proxy(const DatabaseObject& row, int read);
    // An existing item with known attributes (present).
    Item_proxy(const OBID& id, const Project& project, const Item& qualifier, const String& name,
               const ItemType& type);
    // A new item of the project (present, not yet stored): a fresh identifier of classInfo's
    // class with the project's table id.
    Item_proxy(const ORB_ClassInfo& classInfo, const Project& project, const Item& qualifier, const String& name,
               const ItemType& type);
    ~Item_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "item" followed by the table id of the identifier.
    // tableBaseName: The base name of the table: "item".
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The item of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/Item_members.inc"

    // itemText of the item's attributes as they are held.
    String fullName() override;
    // The corporate of the project; null when the item cannot be loaded.
    Corporate corporate() override;

    // The plain name and type (the image getters); the repository object's name() is reached
    // through its persistent part.
    using ItemNames::name;
    using ItemNames::type;
    String itemName() override;
    ItemType itemType() override;
    // Null when the item cannot be loaded.
    Project project() override;
    // Null when the item is unqualified or cannot be loaded.
    Item qualifier() override;

    // The work items that declare the item, read in their own transaction level (112159 with
    // 112068's text with the identifier when they cannot be read).
    ORB_Sequence<WorkItem> generations() override;
    // The names of the qualifier chain, outermost first, each followed by separator, then the
    // item's name (after 112403 with the item met again when the chain comes back).
    String qualifiedName(char separator) override;
    // What the item decomposes into (the flags' kinds) in the phase version, the file kinds
    // only in sysV when it is given; appended to the two sequences: 0 or -1 (112159 with the
    // text of 112281, 112282 or 112283 when the systems, the files or the components, parents
    // and leaves cannot be read).
    int getDecompositions(PhaseVersion phaseV, SystemVersion sysV, Item::DecompositionFlags flags,
                          const ORB_Sequence<String>& fileTypes, ORB_Sequence<SystemVersion>& resultingSystems,
                          ORB_Sequence<FileVersion>& resultingFiles) override;
    // The project's item of that name and type qualified by this one (found, or also created);
    // null when this item cannot be loaded.
    Item findItem(const String& name, const ItemType& type) override;
    Item findCreateItem(const String& name, const ItemType& type) override;

    // The project's table owner; null when the item cannot be loaded.
    TableOwner* tableOwner() override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // Drops the fetched state, name, type and qualifier (the project stays) and tells the
    // indexes filed under the qualified-name key to re-file.
    virtual void clearCache();
    void unload() override { clearCache(); }
    // Refused: 112181 and 112140, both with the identifier, -1.
    int deleteRow() override;
    // Joins the object cache under the project (the nil identifier without one), or refreshes
    // the entry.
    void touchCache() override;

    // The item name of a spaced name: 0, or -1 after 112219, 112220 or 112221. When nothing
    // is dropped, itemName shares spacedName's buffer.
    static int checkName(const String& spacedName, String& itemName);
    // How messages name an item: message 112029 with name and type, or 112049 with the
    // qualifier's name, the name and the type.
    static String itemText(const String& name, const ItemType& type, const Item& qualifier);
    // Every item qualified by item, directly or through others, in the order found (depth
    // first, the children of an item in the database's order); item itself not included.
    // 112159 with 112299's text when the children cannot be read.
    static ORB_Sequence<Item> subItems(Item_proxy* item);
    // The qualified-name key of the item (qualifiedName('/')): the key an index by qualified
    // name follows. The item keeps it current as its attributes are set, read and cleared, but
    // no index in the system follows it today; only the tests read it.
    static KeyedValue<String>* qualifiedNameKeyOf(const Item& item);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "item";
    static constexpr int kLineNameEmpty = 118;  // 112219: an empty or blank-only name
    static constexpr int kLineNameSeparator = 125;  // 112220: a "/" in the name
    static constexpr int kLineNameTooLong = 133;  // 112221: over 80 characters
    static constexpr int kLineQualifierCycle = 172;  // 112403: a qualifier chain that comes back
    static constexpr int kLineGenerations = 246;  // 112159: generations
    static constexpr int kLineSubItems = 301;  // 112159: subItems
    static constexpr int kLineNoDelete = 383;  // 112181: deleteRow
    static constexpr int kLineNotDestroyed = 384;  // 112140: deleteRow
    static constexpr int kLineSystems = 521;  // 112159: the systems decomposition
    static constexpr int kLineFiles = 556;  // 112159: the files decomposition
    static constexpr int kLineComponents = 601;  // 112159: components, parents and leaves
    // Pushes 112159 naming a query by the catalogue text of textNumber: -1.
    static int queryFailed(int textNumber, int line);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The table of base name of the item's project.
    String projectTable(const char* base) const;
    // The four decomposition queries of getDecompositions: 0 or -1.
    int systemDecompositions(const PhaseVersion& phaseV, ORB_Sequence<SystemVersion>& resulting);
    int fileDecompositions(const PhaseVersion& phaseV, const SystemVersion& sysV,
                           const ORB_Sequence<String>& fileTypes, ORB_Sequence<FileVersion>& resulting);
    int componentDecompositions(const PhaseVersion& phaseV, const SystemVersion& sysV, int flags,
                                const ORB_Sequence<String>& fileTypes, ORB_Sequence<FileVersion>& resulting);

    Project theProject;
    Item theQualifier;
    String theName;
    ItemType theType;
    KeyedValue<String> qualifiedNameKey;
};

// Appends "phase", "phase reference", "system" or "file" for the scopes 1 to 4 and "?" for 0;
// any other value appends nothing.
Message& operator<<(Message& message, Item::Scope scope);
