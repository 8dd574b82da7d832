// The item selectors of group versions. See repository/files/GroupItemSelector_proxy.h.
#include "repository/files/GroupItemSelector_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// The selector of a handle, loaded first when it is not yet; null for a null handle.
GroupItemSelector_proxy* loadedSelector(const GroupItemSelector& selector) {
    // A null handle ends here, so the key functions below pass on a null pointer instead of
    // reaching into a proxy.
    if (selector.isNull()) return nullptr;
    GroupItemSelector_proxy* proxy = selector.get();
    // The load is attempted only in the not-fetched state, and its result is not looked at: after
    // a failed load the caller still gets the proxy with its type texts as they stand.
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

}  // namespace

// RepositoryObject_proxy is a virtual base, so this most derived class has to initialise it
// itself, besides handing the identifier to ItemSelector_proxy.
GroupItemSelector_proxy::GroupItemSelector_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemSelector_proxy(id) {}

GroupItemSelector_proxy::GroupItemSelector_proxy(const GroupVersion& version, const FileType& fileType,
                                                 const ItemType& itemType, QualifiedType qualifiedType)
    : RepositoryObject_proxy(GroupItemSelector_classInfo, tableOwnerIdOf(version)),
      ItemSelector_proxy(fileType, itemType, qualifiedType),
      groupVersion_(version) {}

GroupItemSelector_proxy::~GroupItemSelector_proxy() = default;

String GroupItemSelector_proxy::fullName() {
    // Asked for first because groupVersion() loads the row; the type texts and the qualified type
    // are read from the fields directly below and would otherwise be those from before the load.
    const GroupVersion version = groupVersion();
    FullName text(kMessageItemSelectorText);
    text << objectHandle(version.get()) << fileType_.value() << itemType_.value() << qualificationText(qualifiedType_);
    return text.text();
}

GroupVersion GroupItemSelector_proxy::groupVersion() {
    return ensureLoaded() == 0 ? groupVersion_ : GroupVersion();
}

Project GroupItemSelector_proxy::project() {
    const GroupVersion version = groupVersion();
    return version.isNull() ? Project() : version.get()->project();
}

TableOwner* GroupItemSelector_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

void GroupItemSelector_proxy::unload() {
    Persistent_proxy::unload();
    groupVersion_ = GroupVersion();
    qualifiedType_ = static_cast<QualifiedType>(kAnyQualification);
    // The next read of the row may bring other type texts, so the indexes holding this selector
    // must not go on trusting the order they sorted it into.
    fileType_.invalidateIndexes();
    itemType_.invalidateIndexes();
}

GroupItemSelector GroupItemSelector_proxy::fromRow(const DatabaseObject& row) {
    // The leading :: selects the free template; without it the name would find this member
    // function, which hides the template.
    const GroupItemSelector selector = ::fromRow<GroupItemSelector>(GroupItemSelector_classInfo, row);
    if (!selector.isNull()) selector.get()->touchCache();
    return selector;
}

KeyedValue<String>* GroupItemSelector_proxy::fileTypeKey(const GroupItemSelector& selector) {
    GroupItemSelector_proxy* proxy = loadedSelector(selector);
    // The result points into the proxy itself, so it is valid only as long as the proxy lives and
    // must not be deleted by the caller.
    return proxy == nullptr ? nullptr : &proxy->fileType_;
}

KeyedValue<String>* GroupItemSelector_proxy::itemTypeKey(const GroupItemSelector& selector) {
    GroupItemSelector_proxy* proxy = loadedSelector(selector);
    return proxy == nullptr ? nullptr : &proxy->itemType_;
}

// The row code generated from the description (repository/generated/GroupItemSelector.orb).
#include "repository/rows/GroupItemSelector_row.inc"
