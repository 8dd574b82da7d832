// The versions of the groups (module groupv): the record and its member indexes; the members,
// filters and selectors, selector closure, lineage, copy and snapshot are delegated to the
// classes beside it. See repository/files/GroupVersion_proxy.h.
#include "repository/files/GroupVersion_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/GroupFileLink.h"
#include "repository/GroupFilter.h"
#include "repository/GroupGroupLink.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/CachedRow.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionContents.h"
#include "repository/files/GroupVersionCopy.h"
#include "repository/files/GroupVersionFilters.h"
#include "repository/files/GroupVersionLineage.h"
#include "repository/files/GroupVersionMembers.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersionSelectorClosure.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

namespace {

constexpr char kVersionSeparator[] = ".";

constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageNotLeaf = 112209;

// The lines of the raising sites.
constexpr int kLineMembersNotRead = 150;
constexpr int kLineNotLeaf = 170;
constexpr int kLineDestroyRefused = 175;

// How the members of one kind are read: the member table (with its alias when it is joined
// with a link table) and, for explicit members, the link table and the join.
struct MemberQuery {
    const char* memberBase;
    const char* memberAlias;
    const char* linkBase;
    const char* joinCondition;
};
constexpr MemberQuery kFileQuery = {"file", "file", "grpfilink", "and file.c_id = link.c_file"};
constexpr MemberQuery kSubgroupQuery = {"group", "grp", "grpgrlink", "and grp.c_id = link.c_subgroup"};
constexpr MemberQuery kFileSelectorQuery = {"grpfisel", nullptr, nullptr, nullptr};
constexpr MemberQuery kItemSelectorQuery = {"grpitsel", nullptr, nullptr, nullptr};

Versionable asVersionable(const Group& group) {
    return handleAs<Versionable>(group);
}

// The tables of a new version of group: its project's, else those of table id 0.
TableOwner tablesOf(const Group& group) {
    Group_proxy* proxy = loadedProxy(group);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// The member indexes, empty, with their keys.
std::unique_ptr<GroupVersion_proxy::FileIndex> newFileIndex() {
    return std::unique_ptr<GroupVersion_proxy::FileIndex>(
        new GroupVersion_proxy::FileIndex(&File_proxy::nameKey, &File_proxy::typeKey));
}

std::unique_ptr<GroupVersion_proxy::SubgroupIndex> newSubgroupIndex() {
    return std::unique_ptr<GroupVersion_proxy::SubgroupIndex>(new GroupVersion_proxy::SubgroupIndex(&Group_proxy::nameKey));
}

std::unique_ptr<GroupVersion_proxy::FileSelectorIndex> newFileSelectorIndex() {
    return std::unique_ptr<GroupVersion_proxy::FileSelectorIndex>(
        new GroupVersion_proxy::FileSelectorIndex(&GroupFileSelector_proxy::itemTypeKey));
}

std::unique_ptr<GroupVersion_proxy::ItemSelectorIndex> newItemSelectorIndex() {
    return std::unique_ptr<GroupVersion_proxy::ItemSelectorIndex>(new GroupVersion_proxy::ItemSelectorIndex(
        &GroupItemSelector_proxy::fileTypeKey, &GroupItemSelector_proxy::itemTypeKey));
}

// Fills index with the members of version that query reads from the tables of tableId, each
// row turned by fromRow; a member the index refuses stays out. 0, or -1 when the database
// failed.
template <class Index, class Handle>
int selectMembers(Index& index, const MemberQuery& query, int tableId, const OBID& version,
                  void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    const String members = ::tableName(query.memberBase, tableId);
    const String links = query.linkBase == nullptr ? String() : ::tableName(query.linkBase, tableId);
    Database& db = theDatabase();
    Query* select = db.newSelect();
    db.selectRow(row, query.memberAlias);
    db.from(members.chars(), query.memberAlias);
    if (query.linkBase == nullptr) {
        db.where(kOfVersion, version);
    } else {
        db.from(links.chars(), kLinkAlias);
        db.where(kLinkedToVersion, version);
        db.where(query.joinCondition);
    }
    while (db.fetch(select) == 0) {
        row.rewind();
        const Handle member = fromRow(row);
        if (!member.isNull()) index.addAll(member);
    }
    return db.status() < 0 ? -1 : 0;
}

// Deletes the row of every element, each fetched first: 0, or -1 at the first failure.
template <class Handle>
int deleteRows(const ORB_Sequence<Handle>& elements) {
    for (int32_t i = 0; i < elements.length; ++i) {
        auto* proxy = loadedProxy(elements[i]);
        if (proxy == nullptr || proxy->deleteRow() != 0) return -1;
    }
    return 0;
}

// The queries of other classes read group version rows through the row kind.
const bool kRowKind =
    (RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>}), true);

}  // namespace

GroupVersion_proxy::GroupVersion_proxy() : config_(this) {}

GroupVersion_proxy::GroupVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Version_proxy(id), config_(this) {}

GroupVersion_proxy::GroupVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Version_proxy(row, 0), config_(this) {
    if (read != 0) readRow(row);
}

GroupVersion_proxy::GroupVersion_proxy(const Group& group, const GroupVersion& base, const Config& config,
                                       const VersionNumber& number)
    : RepositoryObject_proxy(GroupVersion_classInfo, static_cast<uint32_t>(tablesOf(group).tableId())),
      Version_proxy(GroupVersion_classInfo, tablesOf(group), asVersionable(group),
                    widened<Version>(base), number),
      config_(this, config) {}

// The indexes go before the configuration key leaves the indexes that hold it.
GroupVersion_proxy::~GroupVersion_proxy() = default;

// ---- attributes ----

String GroupVersion_proxy::versionName() {
    if (ensureLoaded() != 0) return String();
    Config_proxy* configuration = loadedProxy(config_.value());
    const String name = configuration == nullptr ? String() : configuration->name();
    return name + kVersionSeparator + versionNumber().text();
}

GroupVersion GroupVersion_proxy::baseGroupVersion() {
    const Version base = baseVersion();
    return handleAs<GroupVersion>(base);
}

Group GroupVersion_proxy::group() {
    if (ensureLoaded() != 0) return Group();
    const Versionable holder = object();
    return handleAs<Group>(holder);
}

System GroupVersion_proxy::system() {
    Group_proxy* owner = loadedProxy(group());
    return owner == nullptr ? System() : owner->system();
}

Phase GroupVersion_proxy::phase() {
    System_proxy* holder = loadedProxy(system());
    return holder == nullptr ? Phase() : holder->phase();
}

Project GroupVersion_proxy::project() {
    Group_proxy* owner = loadedProxy(group());
    return owner == nullptr ? Project() : owner->project();
}

Config GroupVersion_proxy::config() {
    return ensureLoaded() == 0 ? config_.value() : Config();
}

int GroupVersion_proxy::isChangeable() {
    return isWorking();
}

// ---- tables and rows ----

TableOwner* GroupVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

void GroupVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

void GroupVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
    readColumns(row);
    forgetMembers();
}

void GroupVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    forgetMembers();
    config_.invalidateIndexes();
}

void GroupVersion_proxy::forgetMembers() {
    files_.reset();
    subgroups_.reset();
    fileSelectors_.reset();
    itemSelectors_.reset();
}

KeyedValue<Config>* GroupVersion_proxy::configKey(const GroupVersion& version) {
    GroupVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->config_;
}

KeyedValue<VersionNumber>* GroupVersion_proxy::versionNumberKey(const GroupVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// ---- member indexes ----

// Each loader keeps a loaded index; a failed one leaves the member null, to be read again.
GroupVersion_proxy::FileIndex* GroupVersion_proxy::explicitFileIndex() {
    if (files_ != nullptr) return files_.get();
    auto index = newFileIndex();
    TableOwner* tables = tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kFileQuery, tables->tableId(), id(), &File_proxy::describeColumns, &File_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineMembersNotRead) << objectHandle(this);
        return nullptr;
    }
    files_ = std::move(index);
    return files_.get();
}

GroupVersion_proxy::SubgroupIndex* GroupVersion_proxy::explicitSubgroupIndex() {
    if (subgroups_ != nullptr) return subgroups_.get();
    auto index = newSubgroupIndex();
    TableOwner* tables = tableOwner();
    if (tables == nullptr || selectMembers(*index, kSubgroupQuery, tables->tableId(), id(), &Group_proxy::describeColumns,
                                           &Group_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineMembersNotRead) << objectHandle(this);
        return nullptr;
    }
    subgroups_ = std::move(index);
    return subgroups_.get();
}

GroupVersion_proxy::FileSelectorIndex* GroupVersion_proxy::fileSelectorIndex() {
    if (fileSelectors_ != nullptr) return fileSelectors_.get();
    auto index = newFileSelectorIndex();
    TableOwner* tables = tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kFileSelectorQuery, tables->tableId(), id(), &GroupFileSelector_proxy::describeColumns,
                      &GroupFileSelector_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineMembersNotRead) << objectHandle(this);
        return nullptr;
    }
    fileSelectors_ = std::move(index);
    return fileSelectors_.get();
}

GroupVersion_proxy::ItemSelectorIndex* GroupVersion_proxy::itemSelectorIndex() {
    if (itemSelectors_ != nullptr) return itemSelectors_.get();
    auto index = newItemSelectorIndex();
    TableOwner* tables = tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kItemSelectorQuery, tables->tableId(), id(), &GroupItemSelector_proxy::describeColumns,
                      &GroupItemSelector_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineMembersNotRead) << objectHandle(this);
        return nullptr;
    }
    itemSelectors_ = std::move(index);
    return itemSelectors_.get();
}

// ---- creation and removal ----

int GroupVersion_proxy::create() {
    files_ = newFileIndex();
    subgroups_ = newSubgroupIndex();
    fileSelectors_ = newFileSelectorIndex();
    itemSelectors_ = newItemSelectorIndex();
    if (Version_proxy::create() != 0) return -1;
    return ControlledObject_proxy::create();
}

int GroupVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || destroyInLevel() != 0) return -1;
    return level.commit();
}

int GroupVersion_proxy::destroyInLevel() {
    const int before = errorCount();
    const ORB_Sequence<GroupGroupLink> subgroupRows = subgroupLinks();
    const ORB_Sequence<GroupFileLink> fileRows = fileLinks();
    const ORB_Sequence<GroupFilter> filterRows = filters();
    FileSelectorIndex* fileSelectorsHeld = fileSelectorIndex();
    ItemSelectorIndex* itemSelectorsHeld = itemSelectorIndex();
    if (errorCount() > before || fileSelectorsHeld == nullptr || itemSelectorsHeld == nullptr) return -1;
    const ORB_Sequence<GroupFileSelector> fileSelectorRows = fileSelectorsHeld->elements();
    const ORB_Sequence<GroupItemSelector> itemSelectorRows = itemSelectorsHeld->elements();
    // Both refusals of the removal come before the first row goes.
    if (isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineNotLeaf) << objectHandle(this);
        return -1;
    }
    if (supports(Controlled::Destroy) != 0 && checkPermission(Controlled::Destroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << objectHandle(this);
        return -1;
    }
    if (deleteRows(subgroupRows) != 0 || deleteRows(fileRows) != 0 || deleteRows(filterRows) != 0 ||
        deleteRows(fileSelectorRows) != 0 || deleteRows(itemSelectorRows) != 0) {
        return -1;
    }
    if (Version_proxy::destroy() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

// ---- access ----

int GroupVersion_proxy::readAccess() {
    return ensureLoaded() == 0 && checkPermission(Controlled::Read) == 0 ? 0 : -1;
}

int GroupVersion_proxy::changeAccess() {
    return ensureLoaded() == 0 && checkModify() == 0 ? 0 : -1;
}

String GroupVersion_proxy::projectTable(const char* base) {
    TableOwner* tables = tableOwner();
    return tables == nullptr ? String() : ::tableName(base, tables->tableId());
}

// ---- explicit members and links (repository/files/GroupVersionContents.h) ----

int GroupVersion_proxy::addExplicitSubgroup(const Group&) {
    return GroupVersionContents(*this).addExplicitSubgroup();
}

// ---- members resolved in a system version (repository/files/GroupVersionMembers.h) ----

// ---- filters and selectors (repository/files/GroupVersionFilters.h) ----

ORB_Sequence<GroupFilter> GroupVersion_proxy::subgroupFilters() {
    return GroupVersionFilters(*this).filtersOfType(GroupFilter::GroupFilterType(0));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::fileFilters() {
    return GroupVersionFilters(*this).filtersOfType(GroupFilter::GroupFilterType(1));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::itemFilters() {
    return GroupVersionFilters(*this).filtersOfType(GroupFilter::GroupFilterType(2));
}

// ---- the selector closure (repository/files/GroupVersionSelectorClosure.h) ----

// ---- lineage, status and referrers (repository/files/GroupVersionLineage.h) ----

// ---- copy and snapshot (repository/files/GroupVersionCopy.h) ----

// The row code generated from the description (repository/generated/GroupVersion.orb).
#include "repository/rows/GroupVersion_row.inc"

// The forwarders to the delegates, generated from the description (repository/generated/GroupVersion.orb).
#include "repository/forwards/GroupVersion_forwards.inc"
