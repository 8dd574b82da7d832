// The file selectors of group versions. See repository/files/GroupFileSelector_proxy.h.
#include "repository/files/GroupFileSelector_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SplitList.h"
#include "repository/core/TableText.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Project_proxy.h"


// Ties a file selector to the group version that owns it and guards what reaches its row. Values
// are read through ensureLoaded, so an unfetched selector loads at first use; project and table
// owner are then derived step by step from the group version, a null handle at one step giving
// null at the next. unload drops the values but keeps the item type key, which itemTypeKey hands
// to the index.
GroupFileSelector_proxy::GroupFileSelector_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), FileSelector_proxy(id) {}

// RepositoryObject_proxy is a virtual base, so this class initializes it itself; its table id
// comes from the group version, which puts the row beside that version's own project data.
GroupFileSelector_proxy::GroupFileSelector_proxy(const GroupVersion& version, const ItemType& itemType,
                                                 Item::DecompositionFlags decompFlags,
                                                 const ORB_Sequence<String>& fileTypes)
    : RepositoryObject_proxy(GroupFileSelector_classInfo, tableOwnerIdOf(version)),
      FileSelector_proxy(itemType, decompFlags, fileTypes),
      groupVersion_(version) {}

GroupFileSelector_proxy::~GroupFileSelector_proxy() = default;

String GroupFileSelector_proxy::fullName() {
    // Loading comes first because the next line reads the members directly; on an unfetched
    // selector they would still be empty.
    if (ensureLoaded() != 0) return String();
    return fullName(groupVersion_, itemType_.value(), decompFlags(), fileTypes_);
}

String GroupFileSelector_proxy::fullName(const GroupVersion& version, const ItemType& itemType,
                                         const String& flagsText, const ORB_Sequence<String>& fileTypes) {
    FullName text(kMessageSelectorText);
    text << objectHandle(version.get()) << itemType << flagsText << fileTypesText(fileTypes);
    return text.text();
}

GroupVersion GroupFileSelector_proxy::groupVersion() {
    return ensureLoaded() == 0 ? groupVersion_ : GroupVersion();
}

Project GroupFileSelector_proxy::project() {
    const GroupVersion version = groupVersion();
    return version.isNull() ? Project() : version.get()->project();
}

TableOwner* GroupFileSelector_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

void GroupFileSelector_proxy::unload() {
    // Only the item type is not reset below: index entries are filed under its text, so it is
    // marked for re-sorting instead of being emptied.
    Persistent_proxy::unload();
    groupVersion_ = GroupVersion();
    decompFlags_ = 0;
    fileTypes_ = ORB_Sequence<String>();
    itemType_.invalidateIndexes();
}

int GroupFileSelector_proxy::insertRow() {
    // Flags 0x2 with one file type pass; 0x3 is refused because it contains bit 0x1, and 0 because
    // it follows no decomposition. The test reads the members as held, without loading.
    if (decompFlags_ == 0 || (decompFlags_ & kDecompSystems) != 0 || fileTypes_.length == 0) return -1;
    return Persistent_proxy::insertRow();
}

String GroupFileSelector_proxy::fileTypesColumn() const {
    return mergeList(fileTypes_);
}

// A malformed list leaves no file type; it is not reported.
void GroupFileSelector_proxy::takeFileTypes(const String& text) {
    splitList(text, fileTypes_);
}

GroupFileSelector GroupFileSelector_proxy::fromRow(const DatabaseObject& row) {
    const GroupFileSelector selector = ::fromRow<GroupFileSelector>(GroupFileSelector_classInfo, row);
    if (!selector.isNull()) selector.get()->touchCache();
    return selector;
}

KeyedValue<String>* GroupFileSelector_proxy::itemTypeKey(const GroupFileSelector& selector) {
    if (selector.isNull()) return nullptr;
    GroupFileSelector_proxy* proxy = selector.get();
    // Only a selector never fetched is loaded here; an unloaded one can also land here, and the
    // load's result is not checked, so the key is returned with whatever text it holds. The
    // pointer leads into the proxy and is good only while that lives.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->itemType_;
}

// The row code generated from the description (repository/generated/GroupFileSelector.orb).
#include "repository/rows/GroupFileSelector_row.inc"
