// ItemFinder_proxy: the base of every repository object in which an item's definition is
// looked up along a configuration context (module itemfinder): the phase versions, which keep
// no declarations themselves, and the item keepers (system versions, saved group versions,
// diagrams). Along one context the finders form the chain diagram, system version, phase
// version; enclosingScope steps outwards and is null here.
//
// The class has no table, no attributes and no object of its own (its factory makes none).
// Its virtual operations keep this order, which the keepers extend: type identity, castTo,
// packObject, keepers, the three findDefinition forms, enclosingScope, the two renameRefs
// forms, getDecompositions, the destructor, corporate, project, keeperList.
//
// findDefinition by name checks the name as an item name (the messages of
// Item_proxy::checkName), asks the project for the item as the caller named it and goes on
// with the item form; finding nothing pushes no message. The item form here takes the first
// scope-1 declaration among the keepers of keeperList(), in their order.
//
// getDecompositions gathers, for one item in one context, the system versions of the systems
// named after it and the file versions of the files named after it and of the diagrams that
// show it as a component, as far as the scope of the item's definition reaches: a phase
// definition is searched under the phase version the context selects (the outermost finder),
// a system definition in its system version, a file definition in its diagram. The component
// item references are read through the row kind "CompItemRef"; while it is unset that search
// runs no statement and fails. Failures are raised with module itemfinder at the lines of the kLine
// constants below:
//     112159 (the systems, the files, the component references could not be read; the texts of
//             112281, 112282 and 112283 naming the search)
#pragma once

#include "base/String.h"
#include "database/ChangeRecord.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/Diagram.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemFinder_operations.h"
#include "repository/ItemKeeper.h"
#include "repository/Project.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "repository/core/Persistent_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class FileDecompChecker_;
class PackedObject;
class TableOwner;
struct ORB_ClassInfo;

class ItemFinder_proxy : public virtual RTTI,
                         public virtual RefCounted,
                         public virtual ORB_proxy,
                         public virtual Persistent_proxy,
                         public virtual ItemFinder_operations {
public:
    const std::type_info& typeId() const override { return typeid(ItemFinder_proxy); }
    // This object for the finder's type identity, else the persistent object part's answer.
    void* castTo(const std::type_info& type) override;
    // Generated with the class file.
    void packObject(PackedObject& image) override;
    // keeperList(), unchanged.
    ORB_Sequence<ItemKeeper> keepers() override;
    // The definition of the item of that name and type without qualifier (with qualifier):
    // null after the name check's messages, null without project or item, else the item form.
    WorkItem findDefinition(const String& name, const ItemType& type, const ConfigVersion& context) override;
    WorkItem findDefinition(const Item& qualifier, const String& name, const ItemType& type,
                            const ConfigVersion& context) override;
    // The first declaration of scope 1 among keeperList()'s keepers; null when none.
    WorkItem findDefinition(const Item& item, const ConfigVersion& context) override;
    // Null: no finder encloses this one.
    ItemFinder enclosingScope(const ConfigVersion& context) override;
    // The full form with no locked diagrams, its records dropped.
    int renameRefs(const Item& ref, const String& newSpacedName, int useOld, const ConfigVersion& context) override;
    // Gives ref the new name as far as this finder sees it in context (repository/files/
    // ItemRename.h): 0, or -1 with what was done before the failure left to the caller's
    // transaction. The records of the replaced items and file versions are appended.
    int renameRefs(const Item& ref, const String& newSpacedName, int useOld, const ConfigVersion& context,
                   const ORB_Sequence<Diagram>& lockedFiles, ORB_Sequence<ItemChange>& changedItems,
                   ORB_Sequence<FileChange>& fileChanges) override;
    // Appends the decompositions of anItem in aContext that flags ask for (trimmed by the scope
    // of the item's definition) to the two sequences; diagrams of a file type not among
    // fileTypes (when there are any) are refused. 0, or -1 after the failing search's message
    // with only the systems found before it appended.
    int getDecompositions(const Item& anItem, const ConfigVersion& aContext, Item::DecompositionFlags flags,
                          const ORB_Sequence<String>& fileTypes, ORB_Sequence<SystemVersion>& resultingSystems,
                          ORB_Sequence<FileVersion>& resultingFiles) override;
    ~ItemFinder_proxy() override;
    // The corporate the finder belongs to.
    virtual Corporate corporate() = 0;
    // The project in which its items live; null when the finder cannot be fetched.
    virtual Project project() = 0;
    // The item keepers whose declarations the finder searches.
    virtual ORB_Sequence<ItemKeeper> keeperList() = 0;
    // The table of base name of the finder's table owner (the identifier's table id without
    // one).
    String finderTable(const char* baseName);
    // The outermost finder of the chain from start in context (start itself when nothing
    // encloses it); a chain that comes back to a finder it met ends there.
    static ItemFinder outermostFinder(const ItemFinder& start, const ConfigVersion& context);

protected:
    // The virtual bases are built by the most derived class; these pass the identity on.
    ItemFinder_proxy() = default;
    // An existing object with a state word.
    ItemFinder_proxy(const OBID& id, int state);
    // The object of a result row ("c_id"), present.
    explicit ItemFinder_proxy(const DatabaseObject& row);
    // A new object with a fresh identifier in the owner's tables.
    ItemFinder_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner);

    // The item of the project of that name and type under qualifier (null: none), as the
    // caller named it; null after the name check's messages, or silently without project or
    // item. Nothing is created.
    Item namedItem(const Item& qualifier, const String& name, const ItemType& type);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemfinder";
    static constexpr int kLineSystems = 1673;  // 112159: the systems
    static constexpr int kLineFiles = 1719;  // 112159: the files
    static constexpr int kLineComponents = 1820;  // 112159: the component references
    // Pushes 112159 naming a search by the catalogue text of textNumber: -1.
    static int searchFailed(int textNumber, int line);

    // The by-name forms: the item of the project, then the item form.
    WorkItem definitionOfName(const Item& qualifier, const String& name, const ItemType& type,
                              const ConfigVersion& context);
    // The system versions of the systems named after item under the phase version outer.
    int systemDecompositions(const ItemFinder& outer, const Item& item, ORB_Sequence<SystemVersion>& resulting);
    // Records the file versions of the files named after item in the system version keeper.
    int fileDecompositions(const ItemKeeper& keeper, const Item& item, const ORB_Sequence<String>& fileTypes,
                           FileDecompChecker_& checker);
    // Decides the diagrams whose component item references name item, within keeper (scopes
    // 3 and 4) or the phase version outer.
    int componentDecompositions(const Item& item, int scope, const ItemKeeper& keeper, const ItemFinder& outer,
                                int flags, const ORB_Sequence<String>& fileTypes, FileDecompChecker_& checker);
};
