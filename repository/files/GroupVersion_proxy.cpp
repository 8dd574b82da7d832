// The versions of the groups (module groupv): the record and its member indexes. See
// repository/files/GroupVersion_proxy.h.
#include "repository/files/GroupVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/GroupFileLink.h"
#include "repository/GroupFilter.h"
#include "repository/GroupGroupLink.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/CachedRow.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/Transaction.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SavedGroup_proxy.h"
#include "orb/ORB_admin.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "groupv";
constexpr char kTableBase[] = "groupv";
constexpr char kVersionSeparator[] = ".";

constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessageNotRead = 112159;
constexpr int kMessagePresent = 112172;
constexpr int kMessageNoMember = 112173;
constexpr int kMessageNotLeaf = 112209;
constexpr int kMessageOtherVersion = 112210;
constexpr int kMessageRefused = 112334;
constexpr int kMessageReferrersUnread = 112127;
constexpr int kMessageNotCopied = 112132;
constexpr int kMessageNotDerived = 112138;
constexpr int kMessageNotFrozen = 112145;
constexpr int kMessageNothingSelected = 112247;
constexpr int kMessageNoSnapshot = 112254;
// The text naming the versions of an object, and the comment of a version frozen for a
// derivation.
constexpr int kMessageVersionsText = 112068;
constexpr int kMessageDeriveComment = 112114;
// The text naming the level versions that select a version.
constexpr int kMessageSelectingText = 112034;

// The lines of the raising sites.
constexpr int kLineMembersNotRead = 150;
constexpr int kLineNotLeaf = 170;
constexpr int kLineDestroyRefused = 175;
constexpr int kLineFileLinksNotRead = 200;
constexpr int kLineSubgroupLinksNotRead = 205;
constexpr int kLineSystemVersionsNotRead = 210;
constexpr int kLineSystemLinksNotRead = 215;
constexpr int kLineSubgroupNotAdded = 220;
constexpr int kLineNoSubgroup = 230;
constexpr int kLineLinkNotRead = 235;
constexpr int kLineLinkNotRemoved = 240;
constexpr int kLineFilePresent = 250;
constexpr int kLineFileNotAdded = 255;
constexpr int kLineNoFile = 260;
constexpr int kLineFiltersNotRead = 300;
constexpr int kLineFilterPresent = 310;
constexpr int kLineFilterNotCreated = 315;
constexpr int kLineOtherFilter = 320;
constexpr int kLineFileSelectorPresent = 330;
constexpr int kLineFileSelectorNotCreated = 335;
constexpr int kLineItemSelectorPresent = 340;
constexpr int kLineItemSelectorNotCreated = 345;
constexpr int kLineSelectorNotRemoved = 350;
constexpr int kLineReferrerUnread = 400;
constexpr int kLineFrozenReferrerUnread = 405;
constexpr int kLineCountUnread = 410;
constexpr int kLineDerivedUnread = 420;
constexpr int kLineNotFollowed = 430;
constexpr int kLineNotDerived = 440;
constexpr int kLinePropertiesNotCopied = 450;
constexpr int kLineSourceUnread = 455;
constexpr int kLineNotAdded = 460;
constexpr int kLineNothingSelected = 470;
constexpr int kLineNoSnapshot = 475;

// The referrers' statements.
constexpr char kLinkTableBase[] = "sysgrlink";
constexpr char kSystemVersionColumn[] = "c_systemv";
constexpr char kIdColumn[] = "c_id";
constexpr char kCount[] = "count(*)";
constexpr char kLinkedSystemVersion[] = "and systemv.c_id = link.c_systemv";
constexpr char kLinkedSystemVersionAligned[] = "and systemv.c_id      = link.c_systemv";
constexpr char kStatusIsNot[] = "and systemv.c_status != ";
constexpr char kOfBase[] = "c_basev = ";
// The link status that the configuration versions' links of a frozen version follow.
constexpr int kFollowingLink = 2;
// The reason of the locks that a snapshot takes on the file versions it freezes.
constexpr char kSnapshotReason[] = "snapshot";

// Member files are named by their qualified name with this separator.
constexpr char kNameSeparator = '/';
constexpr char kSubgroupColumn[] = "and c_subgroup = ";
constexpr char kFileColumn[] = "and c_file = ";
constexpr char kSystemVersionAlias[] = "systemv";
constexpr char kSystemVersionJoin[] = "and link.c_systemv = systemv.c_id";

// How the members of one kind are read: the member table (with its alias when it is joined
// with a link table) and, for explicit members, the link table and the join.
struct MemberQuery {
    const char* memberBase;
    const char* memberAlias;
    const char* linkBase;
    const char* joinCondition;
};
constexpr char kLinkAlias[] = "link";
constexpr char kLinkedToVersion[] = "link.c_groupv = ";
constexpr char kOfVersion[] = "c_groupv = ";
constexpr MemberQuery kFileQuery = {"file", "file", "grpfilink", "and file.c_id = link.c_file"};
constexpr MemberQuery kSubgroupQuery = {"group", "grp", "grpgrlink", "and grp.c_id = link.c_subgroup"};
constexpr MemberQuery kFileSelectorQuery = {"grpfisel", nullptr, nullptr, nullptr};
constexpr MemberQuery kItemSelectorQuery = {"grpitsel", nullptr, nullptr, nullptr};

int errorCount() {
    return ExceptionHandler::instance().count();
}

Versionable asVersionable(const Group& group) {
    return Versionable::narrow(ORB_object(static_cast<ORB_proxy*>(group.get())));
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

// A table of a query and its alias (none: nullptr).
struct TableRef {
    String name;
    const char* alias;
};

// Selects row (qualified by rowAlias unless it is null) from the tables where condition is the
// version (and join holds, unless it is null), and hands each fetched row to each: 0, or -1
// when the database failed.
template <class Each>
int forEachRow(DatabaseObject& row, const char* rowAlias, std::initializer_list<TableRef> tables,
               const char* condition, const OBID& version, const char* join, Each each) {
    Database& db = theDatabase();
    Query* select = db.newSelect();
    db.selectRow(row, rowAlias);
    for (const TableRef& table : tables) db.from(table.name.chars(), table.alias);
    db.where(condition, version);
    if (join != nullptr) db.where(join);
    while (db.fetch(select) == 0) {
        row.rewind();
        each(row);
    }
    return db.status() < 0 ? -1 : 0;
}

// The rows of table naming version, each through fromRow, in the database's order: 0, or -1
// when the database failed.
template <class Handle>
int selectRows(ORB_Sequence<Handle>& result, const String& table, const OBID& version,
               void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    return forEachRow(row, nullptr, {{table, nullptr}}, kOfVersion, version, nullptr, [&](const DatabaseObject& read) {
        const Handle element = fromRow(read);
        if (!element.isNull()) *result.at(result.length, 1) = element;
    });
}

// The handle of an identifier of a set, fetched first when not yet fetched.
template <class Handle>
Handle handleOf(const OBID& id) {
    const Handle handle(id);
    loadedProxy(handle);
    return handle;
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

// The text of a catalogue message, as a comment or an argument.
String messageText(int number) {
    return FullName(number).text();
}

String textWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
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
                    Version(static_cast<Version_proxy*>(base.get())), number),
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
    return GroupVersion::narrow(ORB_object(static_cast<ORB_proxy*>(base.get())));
}

Group GroupVersion_proxy::group() {
    if (ensureLoaded() != 0) return Group();
    const Versionable holder = object();
    return Group::narrow(ORB_object(static_cast<ORB_proxy*>(holder.get())));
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

const char* GroupVersion_proxy::tableBaseName() {
    return kTableBase;
}

String GroupVersion_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* GroupVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

void GroupVersion_proxy::describeColumns(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    Version_proxy::describeColumns(row);
    row.addOBIDColumn("c_config");
}

void GroupVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    Version_proxy::writeRow(row);
    row.add("c_config", handleId(config_.value()));
}

void GroupVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
    config_ = Config(row.nextReference());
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

GroupVersion GroupVersion_proxy::fromRow(const DatabaseObject& row) {
    return GroupVersion(cachedProxyFromRow<GroupVersion_proxy>(GroupVersion_classInfo, row));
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

// ---- explicit members and links ----

ORB_Sequence<File> GroupVersion_proxy::explicitFiles() {
    FileIndex* index = readAccess() == 0 ? explicitFileIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<File>() : index->elements();
}

ORB_Sequence<Group> GroupVersion_proxy::explicitSubgroups() {
    SubgroupIndex* index = readAccess() == 0 ? explicitSubgroupIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<Group>() : index->elements();
}

ORB_Sequence<GroupFileLink> GroupVersion_proxy::fileLinks() {
    ORB_Sequence<GroupFileLink> links;
    if (readAccess() != 0) return links;
    const String table = projectTable(GroupFileLink_proxy::tableBaseName());
    if (table.isEmpty() ||
        selectRows(links, table, id(), &GroupFileLink_proxy::describeColumns, &GroupFileLink_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineFileLinksNotRead) << objectHandle(this);
        return ORB_Sequence<GroupFileLink>();
    }
    return links;
}

ORB_Sequence<GroupGroupLink> GroupVersion_proxy::subgroupLinks() {
    ORB_Sequence<GroupGroupLink> links;
    if (readAccess() != 0) return links;
    const String table = projectTable(GroupGroupLink_proxy::tableBaseName());
    if (table.isEmpty() ||
        selectRows(links, table, id(), &GroupGroupLink_proxy::describeColumns, &GroupGroupLink_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineSubgroupLinksNotRead) << objectHandle(this);
        return ORB_Sequence<GroupGroupLink>();
    }
    return links;
}

ORB_Sequence<SystemVersion> GroupVersion_proxy::systemVersions() {
    ORB_Sequence<SystemVersion> versions;
    const String links = projectTable(SystemGroupLink_proxy::tableBaseName());
    const String table = projectTable(kSystemVersionAlias);
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    const auto append = [&versions](const DatabaseObject& read) {
        const SystemVersion version = SystemVersion_proxy::fromRow(read);
        if (!version.isNull()) *versions.at(versions.length, 1) = version;
    };
    if (table.isEmpty() || forEachRow(row, kSystemVersionAlias, {{links, kLinkAlias}, {table, kSystemVersionAlias}},
                                      kLinkedToVersion, id(), kSystemVersionJoin, append) != 0) {
        FullName selecting(kMessageSelectingText);
        selecting << objectHandle(this);
        raiseServerError(kMessageNotRead, kModule, kLineSystemVersionsNotRead) << selecting.text();
        return ORB_Sequence<SystemVersion>();
    }
    return versions;
}

ORB_Sequence<SystemGroupLink> GroupVersion_proxy::systemVersionLinks() {
    ORB_Sequence<SystemGroupLink> links;
    const String table = projectTable(SystemGroupLink_proxy::tableBaseName());
    DatabaseObject row;
    SystemGroupLink_proxy::describeColumns(row);
    const auto append = [&links](const DatabaseObject& read) {
        const SystemGroupLink link = SystemGroupLink_proxy::fromRow(read);
        if (!link.isNull()) *links.at(links.length, 1) = link;
    };
    if (table.isEmpty() || forEachRow(row, nullptr, {{table, kLinkAlias}}, kOfVersion, id(), nullptr, append) != 0) {
        FullName selecting(kMessageSelectingText);
        selecting << objectHandle(this);
        raiseServerError(kMessageNotRead, kModule, kLineSystemLinksNotRead) << selecting.text();
        return ORB_Sequence<SystemGroupLink>();
    }
    return links;
}

int GroupVersion_proxy::addExplicitSubgroup(const Group&) {
    raiseServerError(kMessageRefused, kModule, kLineSubgroupNotAdded);
    return -1;
}

template <class Link>
int GroupVersion_proxy::selectLink(const char* tableBase, const char* column, const OBID& member, Link& link) {
    using LinkProxy = typename Link::Proxy;
    const String table = projectTable(tableBase);
    if (table.isEmpty()) return -1;
    DatabaseObject row;
    LinkProxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kOfVersion, id());
    db.where(column, member);
    db.execute(query);
    if (db.status() < 0) return -1;
    if (db.status() != 0) return 1;
    row.rewind();
    link = LinkProxy::fromRow(row);
    return link.isNull() ? -1 : 0;
}

template <class Index, class Handle, class Link>
int GroupVersion_proxy::dropLink(Index& index, const Handle& member, const Link& link) {
    if (index.removeAll(member) == 0 && loadedProxy(link)->deleteRow() == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineLinkNotRemoved) << objectHandle(link.get())
                                                                       << objectHandle(this);
    return -1;
}

// A group held by the index without a link row is a stale entry: it leaves the index, so the
// listing follows the table.
int GroupVersion_proxy::removeExplicitSubgroup(const Group& group) {
    if (refusedNull(group) || changeAccess() != 0) return -1;
    SubgroupIndex* index = explicitSubgroupIndex();
    if (index == nullptr) return -1;
    Group_proxy* given = loadedProxy(group);
    if (!(index->find(given->name()) == group)) {
        raiseServerError(kMessageNoMember, kModule, kLineNoSubgroup) << objectHandle(given);
        return -1;
    }
    GroupGroupLink link;
    const int found = selectLink(GroupGroupLink_proxy::tableBaseName(), kSubgroupColumn, handleId(group), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupGroupLink_proxy::fullName(GroupVersion(this), group).text();
        return -1;
    }
    if (found > 0) return index->removeAll(group) == 0 ? 0 : -1;
    return dropLink(*index, group, link);
}

// A file of another system stands for its namesake in the version's own system; without one
// nothing is added, and that is no failure (copying a version relies on it).
int GroupVersion_proxy::addExplicitFile(const File& file) {
    if (refusedNull(file) || changeAccess() != 0) return -1;
    File_proxy* given = loadedProxy(file);
    const System own = system();
    File target = file;
    if (!(given->system() == own)) {
        System_proxy* holder = loadedProxy(own);
        target = holder == nullptr ? File() : holder->findFile(given->qualifiedName(kNameSeparator), given->type());
        if (target.isNull()) return 0;
    }
    FileIndex* index = explicitFileIndex();
    if (index == nullptr) return -1;
    File_proxy* member = loadedProxy(target);
    if (!index->find(member->qualifiedName(kNameSeparator), member->type()).isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineFilePresent);
        return -1;
    }
    const GroupFileLink link(new GroupFileLink_proxy(GroupVersion(this), target));
    if (link.get()->insertRow() != 0 || index->addAll(target) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileNotAdded) << objectHandle(link.get());
        return -1;
    }
    return 0;
}

// Membership is this very file: a namesake of another system is no member.
int GroupVersion_proxy::removeExplicitFile(const File& file) {
    if (refusedNull(file) || changeAccess() != 0) return -1;
    FileIndex* index = explicitFileIndex();
    if (index == nullptr) return -1;
    File_proxy* given = loadedProxy(file);
    if (!(index->find(given->qualifiedName(kNameSeparator), given->type()) == file)) {
        raiseServerError(kMessageNoMember, kModule, kLineNoFile) << objectHandle(given);
        return -1;
    }
    GroupFileLink link;
    const int found = selectLink(GroupFileLink_proxy::tableBaseName(), kFileColumn, handleId(file), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupFileLink_proxy::fullName(GroupVersion(this), file).text();
        return -1;
    }
    if (found > 0) return index->removeAll(file) == 0 ? 0 : -1;
    return dropLink(*index, file, link);
}

GroupVersion GroupVersion_proxy::findExplicitSubgroupVersion(const SystemVersion& systemVersion, const String& name) {
    if (refusedNull(systemVersion) || readAccess() != 0) return GroupVersion();
    SubgroupIndex* index = explicitSubgroupIndex();
    const Group found = index == nullptr ? Group() : index->find(name);
    return found.isNull() ? GroupVersion() : loadedProxy(systemVersion)->findGroupVersion(found);
}

GroupVersion GroupVersion_proxy::findExplicitSubgroupVersion(const SystemVersion& systemVersion, const Group& group) {
    if (refusedNull(group)) return GroupVersion();
    return findExplicitSubgroupVersion(systemVersion, loadedProxy(group)->name());
}

FileVersion GroupVersion_proxy::findExplicitFileVersion(const SystemVersion& systemVersion, const String& name,
                                                        const FileType& type) {
    if (refusedNull(systemVersion) || readAccess() != 0) return FileVersion();
    FileIndex* index = explicitFileIndex();
    if (index == nullptr || index->find(name, type).isNull()) return FileVersion();
    return loadedProxy(systemVersion)->findFileVersion(name, type);
}

FileVersion GroupVersion_proxy::findExplicitFileVersion(const SystemVersion& systemVersion, const File& file) {
    if (refusedNull(file)) return FileVersion();
    File_proxy* given = loadedProxy(file);
    return findExplicitFileVersion(systemVersion, given->qualifiedName(kNameSeparator), given->type());
}

// ---- members resolved in a system version ----

// The set holds the versions visited; the top call (an empty set) keeps this version in it for
// the whole walk, so the walk ends on a cycle and never lists the start.
int GroupVersion_proxy::collectSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    const bool top = set.count() == 0;
    if (top) set.insert(id());
    OBIDSet direct;
    if (collectFilterSubgroupVersions(direct, systemVersion) != 0 ||
        collectExplicitSubgroupVersions(direct, systemVersion) != 0) {
        return -1;
    }
    ValueSetIter<OBID> walk(direct);
    for (OBID* next = walk.first(); next != nullptr; next = walk.next()) {
        if (set.contains(*next)) continue;
        set.insert(*next);
        GroupVersion_proxy* subgroup = loadedProxy(handleOf<GroupVersion>(*next));
        if (subgroup == nullptr || subgroup->collectSubgroupVersions(set, systemVersion) != 0) return -1;
    }
    if (top) set.remove(id());
    return 0;
}

int GroupVersion_proxy::collectFilterSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<GroupFilter> filters = subgroupFilters();
    const ORB_Sequence<GroupVersion> candidates = loadedProxy(systemVersion)->groupVersions();
    if (errorCount() > before) return -1;
    for (int32_t i = 0; i < candidates.length; ++i) {
        GroupVersion_proxy* candidate = loadedProxy(candidates[i]);
        if (candidate == nullptr || candidate->id() == id()) continue;
        for (int32_t f = 0; f < filters.length; ++f) {
            if (loadedProxy(filters[f])->match(candidates[i]) != 0) {
                set.insert(candidate->id());
                break;
            }
        }
    }
    return 0;
}

int GroupVersion_proxy::collectExplicitSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    addToSet(set, explicitSubgroupVersions(systemVersion));
    return 0;
}

int GroupVersion_proxy::collectFilterFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<FileVersion> versions = filterFileVersions(systemVersion);
    if (errorCount() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const File file = version == nullptr ? File() : version->file();
        if (!file.isNull()) set.insert(handleId(file));
    }
    return 0;
}

int GroupVersion_proxy::collectExplicitFiles(OBIDSet& set) {
    FileIndex* index = explicitFileIndex();
    if (index == nullptr) return -1;
    addToSet(set, index->elements());
    return 0;
}

int GroupVersion_proxy::collectSubgroupFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        GroupVersion_proxy* subgroup = loadedProxy(subgroups[i]);
        if (subgroup->collectFilterFiles(set, systemVersion) != 0 || subgroup->collectExplicitFiles(set) != 0) return -1;
    }
    return 0;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::fileVersionsOf(const OBIDSet& files, const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> versions;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(files);
    for (OBID* file = walk.first(); file != nullptr; file = walk.next()) {
        const FileVersion version = holder->findFileVersion(handleOf<File>(*file));
        FileVersion_proxy* held = loadedProxy(version);
        // A version taken over by reuse is no member of a group's files.
        if (held != nullptr && held->status() != kMarked) *versions.at(versions.length, 1) = version;
    }
    return versions;
}

int GroupVersion_proxy::collectFilterItems(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<WorkItem> found = filterItems(systemVersion);
    if (errorCount() > before) return -1;
    addToSet(set, found);
    return 0;
}

int GroupVersion_proxy::collectSubgroupItems(OBIDSet& set, const SystemVersion& systemVersion) {
    const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        if (loadedProxy(subgroups[i])->collectFilterItems(set, systemVersion) != 0) return -1;
    }
    return 0;
}

int GroupVersion_proxy::collectItems(OBIDSet& set, const SystemVersion& systemVersion) {
    if (collectFilterItems(set, systemVersion) != 0) return -1;
    return collectSubgroupItems(set, systemVersion);
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::subgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet set;
    if (collectSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::explicitSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const int before = errorCount();
    const ORB_Sequence<Group> subgroups = explicitSubgroups();
    if (errorCount() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        const GroupVersion version = holder->findGroupVersion(subgroups[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::filterSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet set;
    if (collectFilterSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::fileVersions(const SystemVersion& systemVersion) {
    if (refusedNull(systemVersion) || readAccess() != 0) return ORB_Sequence<FileVersion>();
    OBIDSet files;
    if (collectFilterFiles(files, systemVersion) != 0 || collectSubgroupFiles(files, systemVersion) != 0 ||
        collectExplicitFiles(files) != 0) {
        return ORB_Sequence<FileVersion>();
    }
    return fileVersionsOf(files, systemVersion);
}

ORB_Sequence<FileVersion> GroupVersion_proxy::explicitFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const int before = errorCount();
    const ORB_Sequence<File> files = explicitFiles();
    if (errorCount() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < files.length; ++i) {
        const FileVersion version = holder->findFileVersion(files[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::filterFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = fileFilters();
    if (filters.length == 0) return result;
    const ORB_Sequence<FileVersion> candidates = loadedProxy(systemVersion)->localFileVersions();
    for (int32_t i = 0; i < candidates.length; ++i) {
        for (int32_t f = 0; f < filters.length; ++f) {
            if (loadedProxy(filters[f])->match(candidates[i]) != 0) {
                *result.at(result.length, 1) = candidates[i];
                break;
            }
        }
    }
    return result;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::subgroupFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet files;
    if (collectSubgroupFiles(files, systemVersion) != 0) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(files);
    for (OBID* file = walk.first(); file != nullptr; file = walk.next()) {
        const FileVersion version = holder->findFileVersion(handleOf<File>(*file));
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<WorkItem> GroupVersion_proxy::items(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet set;
    if (collectItems(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<WorkItem> GroupVersion_proxy::filterItems(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = itemFilters();
    if (filters.length == 0) return result;
    const ORB_Sequence<WorkItem> candidates = loadedProxy(systemVersion)->definedItems();
    for (int32_t i = 0; i < candidates.length; ++i) {
        for (int32_t f = 0; f < filters.length; ++f) {
            if (loadedProxy(filters[f])->match(candidates[i]) != 0) {
                *result.at(result.length, 1) = candidates[i];
                break;
            }
        }
    }
    return result;
}

ORB_Sequence<WorkItem> GroupVersion_proxy::subgroupItems(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet set;
    if (collectSubgroupItems(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

// ---- filters ----

// A failed query is reported: callers judge by the stack, and an unread table must not pass
// for a version without filters.
ORB_Sequence<GroupFilter> GroupVersion_proxy::filters() {
    ORB_Sequence<GroupFilter> result;
    if (readAccess() != 0) return result;
    const String table = projectTable(GroupFilter_proxy::tableBaseName());
    if (table.isEmpty() ||
        selectRows(result, table, id(), &GroupFilter_proxy::describeColumns, &GroupFilter_proxy::fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineFiltersNotRead) << objectHandle(this);
        return ORB_Sequence<GroupFilter>();
    }
    return result;
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::filtersOfType(GroupFilter::GroupFilterType type) {
    ORB_Sequence<GroupFilter> result;
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        if (loadedProxy(all[i])->filterType() == type) *result.at(result.length, 1) = all[i];
    }
    return result;
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::subgroupFilters() {
    return filtersOfType(GroupFilter::GroupFilterType(0));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::fileFilters() {
    return filtersOfType(GroupFilter::GroupFilterType(1));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::itemFilters() {
    return filtersOfType(GroupFilter::GroupFilterType(2));
}

GroupFilter GroupVersion_proxy::findFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                                           const String& typePattern, const String& propName,
                                           const String& propPattern) {
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        GroupFilter_proxy* filter = loadedProxy(all[i]);
        if (filter->filterType() == filterType && filter->namePattern() == namePattern &&
            filter->typePattern() == typePattern && filter->propName() == propName &&
            filter->propPattern() == propPattern) {
            return all[i];
        }
    }
    return GroupFilter();
}

GroupFilter GroupVersion_proxy::addFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                                          const String& typePattern, const String& propName,
                                          const String& propPattern) {
    if (changeAccess() != 0) return GroupFilter();
    const int before = errorCount();
    const GroupFilter present = findFilter(filterType, namePattern, typePattern, propName, propPattern);
    if (errorCount() > before) return GroupFilter();
    if (!present.isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineFilterPresent);
        return GroupFilter();
    }
    const GroupFilter made(
        new GroupFilter_proxy(GroupVersion(this), filterType, namePattern, typePattern, propName, propPattern));
    if (made.get()->insertRow() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFilterNotCreated) << objectHandle(made.get());
        return GroupFilter();
    }
    return made;
}

int GroupVersion_proxy::removeFilter(const GroupFilter& filter) {
    if (refusedNull(filter) || changeAccess() != 0) return -1;
    GroupFilter_proxy* held = loadedProxy(filter);
    if (held->groupVersion().get() != this) {
        raiseServerError(kMessageOtherVersion, kModule, kLineOtherFilter) << objectHandle(held) << objectHandle(this);
        return -1;
    }
    return held->deleteRow();
}

// ---- selectors ----

ORB_Sequence<GroupFileSelector> GroupVersion_proxy::fileSelectors() {
    FileSelectorIndex* index = readAccess() == 0 ? fileSelectorIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<GroupFileSelector>() : index->elements();
}

ORB_Sequence<GroupItemSelector> GroupVersion_proxy::itemSelectors() {
    ItemSelectorIndex* index = readAccess() == 0 ? itemSelectorIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<GroupItemSelector>() : index->elements();
}

GroupFileSelector GroupVersion_proxy::findFileSelector(const ItemType& itemType) {
    FileSelectorIndex* index = readAccess() == 0 ? fileSelectorIndex() : nullptr;
    return index == nullptr ? GroupFileSelector() : index->find(itemType);
}

GroupItemSelector GroupVersion_proxy::findItemSelector(const FileType& fileType, const ItemType& itemType) {
    ItemSelectorIndex* index = readAccess() == 0 ? itemSelectorIndex() : nullptr;
    return index == nullptr ? GroupItemSelector() : index->find(fileType, itemType);
}

ORB_Sequence<GroupItemSelector> GroupVersion_proxy::findItemSelectors(const FileType& fileType) {
    ORB_Sequence<GroupItemSelector> result;
    const ORB_Sequence<GroupItemSelector> all = itemSelectors();
    for (int32_t i = 0; i < all.length; ++i) {
        if (loadedProxy(all[i])->fileType() == fileType) *result.at(result.length, 1) = all[i];
    }
    return result;
}

GroupFileSelector GroupVersion_proxy::addFileSelector(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                                                      const ORB_Sequence<String>& fileTypes) {
    if (changeAccess() != 0) return GroupFileSelector();
    FileSelectorIndex* index = fileSelectorIndex();
    if (index == nullptr) return GroupFileSelector();
    if (!index->find(itemType).isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineFileSelectorPresent);
        return GroupFileSelector();
    }
    const GroupFileSelector made(new GroupFileSelector_proxy(GroupVersion(this), itemType, decompFlags, fileTypes));
    if (made.get()->insertRow() != 0 || index->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileSelectorNotCreated) << objectHandle(made.get());
        return GroupFileSelector();
    }
    return made;
}

GroupItemSelector GroupVersion_proxy::addItemSelector(const FileType& fileType, const ItemType& itemType,
                                                      ItemSelector::QualifiedType qualType) {
    if (changeAccess() != 0) return GroupItemSelector();
    ItemSelectorIndex* index = itemSelectorIndex();
    if (index == nullptr) return GroupItemSelector();
    if (!index->find(fileType, itemType).isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineItemSelectorPresent);
        return GroupItemSelector();
    }
    const GroupItemSelector made(new GroupItemSelector_proxy(GroupVersion(this), fileType, itemType, qualType));
    if (made.get()->insertRow() != 0 || index->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineItemSelectorNotCreated) << objectHandle(made.get());
        return GroupItemSelector();
    }
    return made;
}

// A selector this version's index does not hold (another version's, or one removed already)
// fails before its row is touched.
int GroupVersion_proxy::removeFileSelector(const GroupFileSelector& selector) {
    if (changeAccess() != 0) return -1;
    FileSelectorIndex* index = fileSelectorIndex();
    if (!refusedNull(selector) && index != nullptr && index->removeAll(selector) == 0 &&
        loadedProxy(selector)->deleteRow() == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineSelectorNotRemoved) << objectHandle(selector.get())
                                                                           << objectHandle(this);
    return -1;
}

int GroupVersion_proxy::removeFileSelector(const ItemType& itemType) {
    if (changeAccess() != 0) return -1;
    const GroupFileSelector selector = findFileSelector(itemType);
    return selector.isNull() ? -1 : removeFileSelector(selector);
}

int GroupVersion_proxy::removeItemSelector(const GroupItemSelector& selector) {
    if (changeAccess() != 0) return -1;
    ItemSelectorIndex* index = itemSelectorIndex();
    if (!refusedNull(selector) && index != nullptr && index->removeAll(selector) == 0 &&
        loadedProxy(selector)->deleteRow() == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineSelectorNotRemoved) << objectHandle(selector.get())
                                                                           << objectHandle(this);
    return -1;
}

int GroupVersion_proxy::removeItemSelector(const FileType& fileType, const ItemType& itemType) {
    if (changeAccess() != 0) return -1;
    const GroupItemSelector selector = findItemSelector(fileType, itemType);
    return selector.isNull() ? -1 : removeItemSelector(selector);
}

// ---- the selector closure ----

ORB_Sequence<FileVersion> GroupVersion_proxy::ownFileVersions(const SystemVersion& systemVersion) {
    OBIDSet files;
    if (collectFilterFiles(files, systemVersion) != 0 || collectExplicitFiles(files) != 0) {
        return ORB_Sequence<FileVersion>();
    }
    return fileVersionsOf(files, systemVersion);
}

ORB_Sequence<WorkItem> GroupVersion_proxy::localItems(const SystemVersion& systemVersion) {
    OBIDSet items;
    collectFilterItems(items, systemVersion);
    ORB_Sequence<WorkItem> result;
    setToSequence(items, result);
    return result;
}

OBIDSet GroupVersion_proxy::selectItems(OBIDSet& allItems, const OBIDSet& newFiles, const ConfigVersion& context) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newFiles);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const FileVersion version = handleOf<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        if (file == nullptr) continue;
        const ORB_Sequence<GroupItemSelector> selectors = findItemSelectors(file->type());
        for (int32_t s = 0; s < selectors.length; ++s) {
            const ORB_Sequence<WorkItem> items = loadedProxy(selectors[s])->process(version, context);
            for (int32_t i = 0; i < items.length; ++i) {
                if (items[i].isNull() || allItems.contains(handleId(items[i]))) continue;
                allItems.insert(handleId(items[i]));
                found.insert(handleId(items[i]));
            }
        }
    }
    return found;
}

OBIDSet GroupVersion_proxy::selectFiles(const SystemVersion& systemVersion, OBIDSet& allFiles,
                                        const OBIDSet& newItems) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newItems);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const WorkItem workItem = handleOf<WorkItem>(*id);
        Item_proxy* item = workItem.isNull() ? nullptr : loadedProxy(workItem.get()->item());
        if (item == nullptr) continue;
        const GroupFileSelector selector = findFileSelector(item->type());
        if (selector.isNull()) continue;
        const ORB_Sequence<FileVersion> versions = loadedProxy(selector)->process(workItem, systemVersion);
        for (int32_t i = 0; i < versions.length; ++i) {
            if (versions[i].isNull() || allFiles.contains(handleId(versions[i]))) continue;
            allFiles.insert(handleId(versions[i]));
            found.insert(handleId(versions[i]));
        }
    }
    return found;
}

// The start items reach the file selectors once, in the first iteration; afterwards only what
// an iteration found goes on. The files' own items join at the end and are not fed back.
int GroupVersion_proxy::runSelectors(const SystemVersion& systemVersion, const ConfigVersion& context,
                                     const ORB_Sequence<FileVersion>& startFiles,
                                     const ORB_Sequence<WorkItem>& startItems, ORB_Sequence<FileVersion>& outFiles,
                                     ORB_Sequence<WorkItem>& outItems) {
    OBIDSet allFiles;
    addToSet(allFiles, startFiles);
    OBIDSet newFiles = allFiles;
    OBIDSet allItems;
    addToSet(allItems, startItems);
    bool first = true;
    for (;;) {
        OBIDSet pending = selectItems(allItems, newFiles, context);
        if (first) {
            addToSet(pending, startItems);
            first = false;
        }
        if (pending.count() == 0) break;
        newFiles = selectFiles(systemVersion, allFiles, pending);
        if (newFiles.count() == 0) break;
    }
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(allFiles);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const FileVersion version = handleOf<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        const Item item = file == nullptr ? Item() : file->item();
        const WorkItem own = item.isNull() ? WorkItem() : holder->findDefinition(item, context);
        if (!own.isNull()) allItems.insert(handleId(own));
    }
    setToSequence(allFiles, outFiles);
    setToSequence(allItems, outItems);
    return 0;
}

int GroupVersion_proxy::collectLocalSelected(const SystemVersion& systemVersion, const ConfigVersion& context,
                                             OBIDSet& files, OBIDSet& items) {
    const ORB_Sequence<WorkItem> startItems = localItems(systemVersion);
    const ORB_Sequence<FileVersion> startFiles = ownFileVersions(systemVersion);
    ORB_Sequence<FileVersion> outFiles;
    ORB_Sequence<WorkItem> outItems;
    if (runSelectors(systemVersion, context, startFiles, startItems, outFiles, outItems) != 0) return -1;
    addToSet(files, outFiles);
    addToSet(items, outItems);
    return 0;
}

int GroupVersion_proxy::collectSelected(const SystemVersion& systemVersion, const ConfigVersion& context,
                                        OBIDSet& files, OBIDSet& items) {
    if (refusedNull(systemVersion) || collectLocalSelected(systemVersion, context, files, items) != 0) return -1;
    const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        if (loadedProxy(subgroups[i])->collectLocalSelected(systemVersion, context, files, items) != 0) return -1;
    }
    return 0;
}

ORB_Sequence<RepositoryObject> GroupVersion_proxy::localSelectorEngine(const SystemVersion& systemVersion,
                                                                       const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    if (refusedNull(systemVersion) || refusedNull(context) || readAccess() != 0) return result;
    const ORB_Sequence<FileVersion> startFiles = ownFileVersions(systemVersion);
    const ORB_Sequence<WorkItem> startItems = localItems(systemVersion);
    ORB_Sequence<FileVersion> outFiles;
    ORB_Sequence<WorkItem> outItems;
    runSelectors(systemVersion, context, startFiles, startItems, outFiles, outItems);
    for (int32_t i = 0; i < outItems.length; ++i) {
        *result.at(result.length, 1) = RepositoryObject(static_cast<RepositoryObject_proxy*>(outItems[i].get()));
    }
    for (int32_t i = 0; i < outFiles.length; ++i) {
        *result.at(result.length, 1) = RepositoryObject(static_cast<RepositoryObject_proxy*>(outFiles[i].get()));
    }
    return result;
}

ORB_Sequence<RepositoryObject> GroupVersion_proxy::selectorEngine(const SystemVersion& systemVersion,
                                                                  const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    if (refusedNull(systemVersion) || refusedNull(context) || readAccess() != 0) return result;
    OBIDSet objects;
    addToSet(objects, localSelectorEngine(systemVersion, context));
    const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        addToSet(objects, loadedProxy(subgroups[i])->localSelectorEngine(systemVersion, context));
    }
    setToSequence(objects, result);
    return result;
}

// ---- lineage ----

ORB_Sequence<GroupVersion> GroupVersion_proxy::derivedGroupVersions() {
    ORB_Sequence<GroupVersion> derived;
    Group_proxy* holder = loadedProxy(group());
    if (holder == nullptr) return derived;
    const GroupVersionList list = holder->groupVersionList();
    if (ORB_admin::findProxy(handleId(list)) != nullptr) {
        const ORB_Sequence<GroupVersion> versions = loadedProxy(list)->groupVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            GroupVersion_proxy* version = loadedProxy(versions[i]);
            if (static_cast<ORB_proxy*>(version->baseVersion().get()) == static_cast<ORB_proxy*>(this)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    const String table = projectTable(kTableBase);
    DatabaseObject row;
    describeColumns(row);
    const auto append = [&derived](const DatabaseObject& read) {
        const GroupVersion version = fromRow(read);
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    };
    if (table.isEmpty() || forEachRow(row, nullptr, {{table, nullptr}}, kOfBase, id(), nullptr, append) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineDerivedUnread)
            << textWith(kMessageVersionsText, holder->fullName());
        return ORB_Sequence<GroupVersion>();
    }
    return derived;
}

ORB_Sequence<Version> GroupVersion_proxy::derivedVersions() {
    return derivedAsVersions<GroupVersion>([this] { return derivedGroupVersions(); });
}

// The derived version keeps the copy's partial work when a later step fails: the enclosing
// transaction decides about it.
GroupVersion GroupVersion_proxy::deriveVersion(const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0) return GroupVersion();
    const GroupVersion self(this);
    ConfigVersion_proxy* context = refusedNull(configVersion) ? nullptr : loadedProxy(configVersion);
    const Config configuration = context == nullptr ? Config() : context->config();
    Group_proxy* holder = configuration.isNull() ? nullptr : loadedProxy(group());
    const GroupVersion made = holder == nullptr ? GroupVersion() : holder->createVersion(configuration, self);
    GroupVersion_proxy* derived = loadedProxy(made);
    if (derived != nullptr && derived->copy(self) == 0 &&
        (status() != kWorking || freeze(messageText(kMessageDeriveComment)) == 0)) {
        return made;
    }
    raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << objectHandle(this);
    return GroupVersion();
}

// ---- status ----

int GroupVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0 || freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kFollowingLink) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineNotFollowed) << objectHandle(this);
        return -1;
    }
    return 0;
}

int GroupVersion_proxy::activateIfDeactivated() {
    return status() == kDeactivated ? activate() : 0;
}

int GroupVersion_proxy::deactivateIfUnused() {
    if (checkNoActiveReferrer() != 0) return -1;
    return deactivate();
}

// ---- referrers ----

int GroupVersion_proxy::firstLinkingVersion(OBID& systemVersion) {
    const String links = projectTable(kLinkTableBase);
    if (links.isEmpty()) return -1;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kSystemVersionColumn, &systemVersion);
    db.from(links.chars());
    db.where(kOfVersion, id());
    db.execute(query);
    return db.status();
}

RepositoryObject GroupVersion_proxy::referrer() {
    OBID systemVersion;
    const int status = firstLinkingVersion(systemVersion);
    if (status < 0) raiseServerError(kMessageReferrersUnread, kModule, kLineReferrerUnread) << objectHandle(this);
    return status == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

RepositoryObject GroupVersion_proxy::frozenReferrer() {
    const String links = projectTable(kLinkTableBase);
    const String versions = projectTable(kSystemVersionAlias);
    int status = -1;
    OBID systemVersion;
    if (!links.isEmpty()) {
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select(kIdColumn, &systemVersion, kSystemVersionAlias);
        db.from(links.chars(), kLinkAlias);
        db.from(versions.chars(), kSystemVersionAlias);
        db.where(kLinkedToVersion, id());
        db.where(kLinkedSystemVersion);
        db.where(kStatusIsNot, kWorking);
        db.execute(query);
        status = db.status();
    }
    if (status < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineFrozenReferrerUnread) << objectHandle(this);
    }
    return status == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

int GroupVersion_proxy::referrerCount(int notDeactivatedOnly) {
    if (ensureLoaded() != 0) return -1;
    const String links = projectTable(kLinkTableBase);
    const String versions = projectTable(kSystemVersionAlias);
    int count = 0;
    int status = -1;
    if (!links.isEmpty()) {
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select(kCount, &count);
        db.from(links.chars(), kLinkAlias);
        if (notDeactivatedOnly != 0) db.from(versions.chars(), kSystemVersionAlias);
        db.where(kLinkedToVersion, id());
        if (notDeactivatedOnly != 0) {
            db.where(kLinkedSystemVersionAligned);
            db.where(kStatusIsNot, kDeactivated);
        }
        db.execute(query);
        status = db.status();
    }
    if (status < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineCountUnread) << objectHandle(this);
        return -1;
    }
    return status == 100 ? 0 : count;
}

ConfigVersion GroupVersion_proxy::findContext() {
    OBID systemVersion;
    if (firstLinkingVersion(systemVersion) != 0) return ConfigVersion();
    SystemVersion_proxy* holder = loadedProxy(SystemVersion(systemVersion));
    return holder == nullptr || holder->stateWord() != kPresent ? ConfigVersion()
                                                                : holder->Version_proxy::currentContext();
}

// ---- copy ----

int GroupVersion_proxy::copy(const GroupVersion& other) {
    const RepositoryObject source = objectHandle(other.get());
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLinePropertiesNotCopied) << source << objectHandle(this);
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    // A version copied onto itself already has its own properties: replacing them by
    // themselves would only risk them.
    const bool self = other.get() == this;
    if (checkCopy(Version(static_cast<Version_proxy*>(other.get()))) != 0 ||
        (!self && copyProperties(PropertyObject(other.get())) != 0)) {
        raiseServerError(kMessageNotCopied, kModule, kLinePropertiesNotCopied) << source << objectHandle(this);
        return -1;
    }
    return copyDefinition(loadedProxy(other));
}

// Everything of the source is read before the first addition, so that a copy onto itself
// meets only what was there before it started.
int GroupVersion_proxy::copyDefinition(GroupVersion_proxy* source) {
    const RepositoryObject from = objectHandle(source);
    const int before = errorCount();
    const ORB_Sequence<GroupFilter> sourceFilters = source->filters();
    const ORB_Sequence<File> sourceFiles = source->explicitFiles();
    const ORB_Sequence<Group> sourceSubgroups = source->explicitSubgroups();
    const ORB_Sequence<GroupFileSelector> sourceFileSelectors = source->fileSelectors();
    const ORB_Sequence<GroupItemSelector> sourceItemSelectors = source->itemSelectors();
    if (errorCount() > before) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << from << objectHandle(this);
        return -1;
    }
    bool added = true;
    for (int32_t i = 0; added && i < sourceFilters.length; ++i) {
        GroupFilter_proxy* filter = loadedProxy(sourceFilters[i]);
        added = !addFilter(filter->filterType(), filter->namePattern(), filter->typePattern(), filter->propName(),
                           filter->propPattern())
                     .isNull();
    }
    for (int32_t i = 0; added && i < sourceFiles.length; ++i) added = addExplicitFile(sourceFiles[i]) == 0;
    for (int32_t i = 0; added && i < sourceSubgroups.length; ++i) added = addExplicitSubgroup(sourceSubgroups[i]) == 0;
    // The file types go over as the selector holds them, so that no type changes on the way.
    for (int32_t i = 0; added && i < sourceFileSelectors.length; ++i) {
        GroupFileSelector_proxy* selector = loadedProxy(sourceFileSelectors[i]);
        added = !addFileSelector(selector->itemType(), static_cast<Item::DecompositionFlags>(selector->decompFlagBits()),
                                 selector->fileTypes())
                     .isNull();
    }
    for (int32_t i = 0; added && i < sourceItemSelectors.length; ++i) {
        GroupItemSelector_proxy* selector = loadedProxy(sourceItemSelectors[i]);
        added = !addItemSelector(selector->fileType(), selector->itemType(), selector->qualifiedType()).isNull();
    }
    if (added) return 0;
    raiseServerError(kMessageNotCopied, kModule, kLineNotAdded) << from << objectHandle(this);
    return -1;
}

// ---- snapshot ----

SavedGroupVersion GroupVersion_proxy::snapshot(const SystemVersion& systemVersion, const ConfigVersion& context,
                                               const String& comment) {
    const SavedGroupVersion made = refusedNull(systemVersion) || refusedNull(context) || ensureLoaded() != 0
                                       ? SavedGroupVersion()
                                       : snapshotSelection(systemVersion, context, comment);
    if (made.isNull()) raiseServerError(kMessageNoSnapshot, kModule, kLineNoSnapshot) << objectHandle(this);
    return made;
}

SavedGroupVersion GroupVersion_proxy::snapshotSelection(const SystemVersion& systemVersion,
                                                        const ConfigVersion& context, const String& comment) {
    OBIDSet fileSet;
    OBIDSet itemSet;
    if (collectSelected(systemVersion, context, fileSet, itemSet) != 0) return SavedGroupVersion();
    ORB_Sequence<FileVersion> fileVersions;
    ORB_Sequence<WorkItem> workItems;
    setToSequence(fileSet, fileVersions);
    setToSequence(itemSet, workItems);
    if (fileVersions.length == 0 && workItems.length == 0) {
        raiseServerError(kMessageNothingSelected, kModule, kLineNothingSelected) << objectHandle(this);
        return SavedGroupVersion();
    }
    if (freezeSelected(fileVersions, comment) != 0) return SavedGroupVersion();
    Group_proxy* holder = loadedProxy(group());
    SavedGroup_proxy* saved = holder == nullptr ? nullptr : loadedProxy(holder->findCreateSavedGroup());
    const User creator = saved == nullptr ? User() : currentUser();
    if (creator.isNull()) return SavedGroupVersion();
    return saved->createVersion(fileVersions, workItems, comment, creator);
}

int GroupVersion_proxy::freezeSelected(const ORB_Sequence<FileVersion>& versions, const String& comment) {
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        if (version == nullptr) return -1;
        if (version->status() != kWorking || version->incorporation() != 0) continue;
        if (Transaction::addItem(objectHandle(version), String(kSnapshotReason)) != 0 ||
            version->freeze(comment) != 0) {
            return -1;
        }
    }
    return 0;
}

User GroupVersion_proxy::currentUser() {
    const int before = errorCount();
    Project_proxy* tables = loadedProxy(project());
    Corporate_proxy* corporation = tables == nullptr ? nullptr : loadedProxy(tables->corporate());
    const User user = corporation == nullptr ? User() : corporation->currentUser();
    return errorCount() > before ? User() : user;
}
