// The item selectors of group versions. See repository/files/GroupItemSelector_proxy.h.
#include "repository/files/GroupItemSelector_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"

namespace {

constexpr char kTableBase[] = "grpitsel";

constexpr int kMessageSelectorText = 112024;

// The selector of a handle, loaded first when it is not yet; null for a null handle.
GroupItemSelector_proxy* loadedSelector(const GroupItemSelector& selector) {
    if (selector.isNull()) return nullptr;
    GroupItemSelector_proxy* proxy = selector.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

}  // namespace

GroupItemSelector_proxy::GroupItemSelector_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemSelector_proxy(id) {}

GroupItemSelector_proxy::GroupItemSelector_proxy(const GroupVersion& version, const FileType& fileType,
                                                 const ItemType& itemType, QualifiedType qualifiedType)
    : RepositoryObject_proxy(GroupItemSelector_classInfo, tableOwnerIdOf(version)),
      ItemSelector_proxy(fileType, itemType, qualifiedType),
      groupVersion_(version) {}

GroupItemSelector_proxy::~GroupItemSelector_proxy() = default;

String GroupItemSelector_proxy::fullName() {
    const GroupVersion version = groupVersion();
    FullName text(kMessageSelectorText);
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

String GroupItemSelector_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* GroupItemSelector_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

void GroupItemSelector_proxy::describeColumns(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_groupv");
    row.addStringColumn("c_filetype");
    row.addStringColumn("c_itemtype");
    row.addShortColumn("c_qualified");
}

void GroupItemSelector_proxy::writeRow(DatabaseObject& row) {
    RepositoryObject_proxy::writeRow(row);
    row.add("c_groupv", handleId(groupVersion_));
    row.add("c_filetype", fileType_.value());
    row.add("c_itemtype", itemType_.value());
    row.add("c_qualified", static_cast<short>(qualifiedType_));
}

void GroupItemSelector_proxy::readRow(const DatabaseObject& row) {
    RepositoryObject_proxy::readRow(row);
    groupVersion_ = GroupVersion(row.nextReference());
    fileType_ = row.nextString();
    itemType_ = row.nextString();
    qualifiedType_ = static_cast<QualifiedType>(static_cast<int>(row.nextShort()));
}

void GroupItemSelector_proxy::unload() {
    Persistent_proxy::unload();
    groupVersion_ = GroupVersion();
    qualifiedType_ = static_cast<QualifiedType>(kAnyQualification);
    fileType_.invalidateIndexes();
    itemType_.invalidateIndexes();
}

const char* GroupItemSelector_proxy::tableBaseName() {
    return kTableBase;
}

GroupItemSelector GroupItemSelector_proxy::fromRow(const DatabaseObject& row) {
    const GroupItemSelector selector = ::fromRow<GroupItemSelector>(GroupItemSelector_classInfo, row);
    if (!selector.isNull()) selector.get()->touchCache();
    return selector;
}

KeyedValue<String>* GroupItemSelector_proxy::fileTypeKey(const GroupItemSelector& selector) {
    GroupItemSelector_proxy* proxy = loadedSelector(selector);
    return proxy == nullptr ? nullptr : &proxy->fileType_;
}

KeyedValue<String>* GroupItemSelector_proxy::itemTypeKey(const GroupItemSelector& selector) {
    GroupItemSelector_proxy* proxy = loadedSelector(selector);
    return proxy == nullptr ? nullptr : &proxy->itemType_;
}
