// The versions of the groups (module groupv): the record and its member indexes, the explicit
// members and the rows that link the version, the members resolved in a system version, the
// filters and selectors, the selector closure, the lineage, status changes and referrers; the
// copy and snapshot are delegated to the class beside it. See
// repository/files/GroupVersion_proxy.h.
#include "repository/files/GroupVersion_proxy.h"

#include "base/ErrorStack.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/GroupFileLink.h"
#include "repository/GroupFilter.h"
#include "repository/GroupGroupLink.h"
#include "repository/GroupVersionList.h"
#include "repository/core/CachedRow.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionCopy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

namespace {

constexpr char kGroupVersionSeparator[] = ".";

// The tables of a new version of group: its project's, else those of table id 0.
TableOwner groupTables(const Group& group) {
    // The constructor of a new version calls this in its initializer list, once for the table id
    // and once for the version base. At that point the new version cannot be asked for its own
    // tables, so the answer is worked out from the group alone.
    Group_proxy* proxy = loadedProxy(group);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// Deletes the row of every element, each fetched first: 0, or -1 at the first failure.
template <class Handle>
int deleteRows(const ORB_Sequence<Handle>& elements) {
    // Rows deleted before the failing one are not restored here; the transaction of the caller
    // decides about them. An empty sequence counts as success.
    for (int32_t i = 0; i < elements.length; ++i) {
        auto* proxy = loadedProxy(elements[i]);
        if (proxy == nullptr || proxy->deleteRow() != 0) return -1;
    }
    return 0;
}

// The queries of other classes read group version rows through the row kind.
const bool kGroupVersionRowKind =
    (RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>}), true);

}  // namespace

GroupVersion_proxy::GroupVersion_proxy() : config_(this) {}

// The object is known by its identifier and no column has been read yet. Methods that need a
// column therefore call ensureLoaded() first, directly or through readAccess() and changeAccess().
GroupVersion_proxy::GroupVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Version_proxy(id), config_(this) {}

// The version base is handed 0 whatever read is. A constructor of a base class cannot reach an
// override in this class, so reading starts here, where readRow() takes the controlled, version
// and own columns in one pass.
GroupVersion_proxy::GroupVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Version_proxy(row, 0), config_(this) {
    if (read != 0) readRow(row);
}

GroupVersion_proxy::GroupVersion_proxy(const Group& group, const GroupVersion& base, const Config& config,
                                       const VersionNumber& number)
    : RepositoryObject_proxy(GroupVersion_classInfo, static_cast<uint32_t>(groupTables(group).tableId())),
      Version_proxy(GroupVersion_classInfo, groupTables(group), handleAs<Versionable>(group),
                    widened<Version>(base), number),
      config_(this, config) {}

// The indexes go before the configuration key leaves the indexes that hold it.
GroupVersion_proxy::~GroupVersion_proxy() = default;

// ---- attributes ----

String GroupVersion_proxy::versionName() {
    if (ensureLoaded() != 0) return String();
    Config_proxy* configuration = loadedProxy(config_.value());
    const String name = configuration == nullptr ? String() : configuration->name();
    // A configuration named main and a number whose text is 3 give main.3. When the configuration
    // cannot be had its name counts as empty, and the result is .3 rather than a failure.
    return name + kGroupVersionSeparator + versionNumber().text();
}

GroupVersion GroupVersion_proxy::baseGroupVersion() {
    const Version base = baseVersion();
    return handleAs<GroupVersion>(base);
}

// The version base keeps the owner as a Versionable; this narrows it to the group. The system,
// project, phase and table lookups below start from this answer, so it has to work before they
// can.
Group GroupVersion_proxy::group() {
    if (ensureLoaded() != 0) return Group();
    const Versionable holder = object();
    return handleAs<Group>(holder);
}

// Nothing of the system is stored in the version: it is asked of the group at each call. A group
// that cannot be loaded gives a null system, and phase() then answers null in turn.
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

// A version can be changed exactly while isWorking() says so; no right of the user enters into
// this answer. The methods that change members test changeAccess() instead.
int GroupVersion_proxy::isChangeable() {
    return isWorking();
}

// ---- tables and rows ----

TableOwner* GroupVersion_proxy::tableOwner() {
    // Null when the project cannot be reached. projectTable() turns that into an empty table name,
    // and the row methods test for the empty name before they build a statement.
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

// The controlled part, the version part and the own columns are written in the order in which
// readRow() takes them back. Keep the two methods in step when a part is added or moved.
void GroupVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

void GroupVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
    readColumns(row);
    // The indexes are owned through unique pointers, so this ends their life. An index pointer
    // obtained before the row is read again, or before clearCache(), must not be used afterwards;
    // ask the index method again.
    members_.forget();
}

void GroupVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    members_.forget();
    // The configuration is a key under which indexes can hold this version. Once the cached values
    // are dropped those indexes may not go on relying on the key, so they are told.
    config_.invalidateIndexes();
}

// The answer points into the proxy, not to a copy, so it is good for as long as the proxy lives.
// An index that orders versions by configuration reads the key through it.
KeyedValue<Config>* GroupVersion_proxy::configKey(const GroupVersion& version) {
    GroupVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->config_;
}

KeyedValue<VersionNumber>* GroupVersion_proxy::versionNumberKey(const GroupVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// ---- member indexes: GroupVersionMembers ----

GroupVersion_proxy::FileIndex* GroupVersion_proxy::explicitFileIndex() {
    // No right is checked here or in the three methods that follow. The public listings and
    // lookups call readAccess() first, and the changing methods changeAccess(); a new caller has
    // to do the same and be ready for null.
    return members_.files();
}

GroupVersion_proxy::SubgroupIndex* GroupVersion_proxy::explicitSubgroupIndex() {
    return members_.subgroups();
}

GroupVersion_proxy::FileSelectorIndex* GroupVersion_proxy::fileSelectorIndex() {
    return members_.fileSelectors();
}

GroupVersion_proxy::ItemSelectorIndex* GroupVersion_proxy::itemSelectorIndex() {
    return members_.itemSelectors();
}

// ---- creation and removal ----

int GroupVersion_proxy::create() {
    // The empty indexes are in place before any row is written, so code reached during creation
    // finds loaded indexes and sends no SELECT for a version that has no members yet. The version
    // part is created before the controlled part, and a failure of the first skips the second.
    members_.installEmpty();
    if (Version_proxy::create() != 0) return -1;
    return ControlledObject_proxy::create();
}

int GroupVersion_proxy::destroy() {
    // The row is loaded before the transaction level is opened, so a version that cannot be read
    // fails without one. The commit is reached only when every step of destroyInLevel() has
    // succeeded.
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || destroyInLevel() != 0) return -1;
    return level.commit();
}

int GroupVersion_proxy::destroyInLevel() {
    // The lists answer an empty sequence both for no rows and for a failed SELECT; the error count
    // tells the two apart. If it was 0 here and fileLinks() fails, it is higher at the test below
    // and the removal stops. Without the comparison the unread link rows would be left behind by a
    // removal that looked complete.
    const int before = errors().count();
    const ORB_Sequence<GroupGroupLink> subgroupRows = subgroupLinks();
    const ORB_Sequence<GroupFileLink> fileRows = fileLinks();
    const ORB_Sequence<GroupFilter> filterRows = filters();
    // The indexes load at this call if they were not yet loaded. Null means that the selectors
    // could not be read, which the test below treats like an unread list.
    FileSelectorIndex* fileSelectorsHeld = fileSelectorIndex();
    ItemSelectorIndex* itemSelectorsHeld = itemSelectorIndex();
    if (errors().count() > before || fileSelectorsHeld == nullptr || itemSelectorsHeld == nullptr) return -1;
    const ORB_Sequence<GroupFileSelector> fileSelectorRows = fileSelectorsHeld->elements();
    const ORB_Sequence<GroupItemSelector> itemSelectorRows = itemSelectorsHeld->elements();
    // Both refusals of the removal come before the first row goes.
    if (isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineNotLeaf) << objectHandle(this);
        return -1;
    }
    // The right is asked only where supports() reports that the destroy operation is under control
    // for this object. For checkPermission() 0 means granted, so a value other than 0 is the
    // refusal.
    if (supports(Controlled::Destroy) != 0 && checkPermission(Controlled::Destroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << objectHandle(this);
        return -1;
    }
    // The rows that name this version go before the version's own row. The chain stops at its
    // first failure, and the -1 makes destroy() return without its commit.
    if (deleteRows(subgroupRows) != 0 || deleteRows(fileRows) != 0 || deleteRows(filterRows) != 0 ||
        deleteRows(fileSelectorRows) != 0 || deleteRows(itemSelectorRows) != 0) {
        return -1;
    }
    // The version part is removed first and the controlled part last, the same order in which
    // create() builds them.
    if (Version_proxy::destroy() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

// ---- access ----

int GroupVersion_proxy::readAccess() {
    // The answer is 0 for granted and -1 for refused or unreadable, so callers compare with 0 and
    // must not use it as a truth value. Loading comes first, and the right is not asked of a
    // version whose row could not be read.
    return ensureLoaded() == 0 && checkPermission(Controlled::Read) == 0 ? 0 : -1;
}

int GroupVersion_proxy::changeAccess() {
    // Same convention as readAccess(), with checkModify() in place of the read right. The changing
    // methods call it before they touch an index or a row.
    return ensureLoaded() == 0 && checkModify() == 0 ? 0 : -1;
}

String GroupVersion_proxy::projectTable(const char* base) {
    // The name is built from the base name and the table id of the version's project, so versions
    // of different projects can lie in different tables. Without a project the result is empty,
    // and callers have to test for that before using it in a statement.
    TableOwner* tables = tableOwner();
    return tables == nullptr ? String() : ::tableName(base, tables->tableId());
}

// ---- explicit members and links ----

namespace {

// These begin with "and" because they follow the condition on the version in selectLink(). For a
// file the two pieces read: c_groupv = (this version) and c_file = (the file). Neither can stand
// as the first condition of a statement.
constexpr char kSubgroupColumn[] = "and c_subgroup = ";
constexpr char kFileColumn[] = "and c_file = ";
// The system versions' table alias, for the linking versions and the referrers.
constexpr char kLinkingSystemVersionAlias[] = "systemv";
// The second condition of the join in systemVersions(), after the one that fixes link.c_groupv.
// Its two prefixes are the aliases given to the tables there, so an alias cannot be renamed
// without changing this text.
constexpr char kSystemVersionJoin[] = "and link.c_systemv = systemv.c_id";

}  // namespace

ORB_Sequence<File> GroupVersion_proxy::explicitFiles() {
    // A refused right and an index that could not be loaded both end in an empty sequence. Callers
    // that must not take this for a version without files compare the error count before and
    // after, as explicitFileVersions() does.
    FileIndex* index = readAccess() == 0 ? explicitFileIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<File>() : index->elements();
}

ORB_Sequence<Group> GroupVersion_proxy::explicitSubgroups() {
    SubgroupIndex* index = readAccess() == 0 ? explicitSubgroupIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<Group>() : index->elements();
}

// The shared body of the link and filter listings. The caller supplies the table, the column
// description, the function that turns a row into a handle, and the raise site under which a
// failure is reported. Rows gathered before a failure are thrown away, so the answer is the full
// list or nothing.
template <class Handle>
ORB_Sequence<Handle> GroupVersion_proxy::rowsNamingVersion(const char* tableBase, void (*describe)(DatabaseObject&),
                                                             Handle (*fromRow)(const DatabaseObject&), int line) {
    ORB_Sequence<Handle> rows;
    if (readAccess() != 0) return rows;
    const String table = projectTable(tableBase);
    if (table.isEmpty() || selectVersionRows(rows, table, id(), describe, fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, line) << objectHandle(this);
        return ORB_Sequence<Handle>();
    }
    return rows;
}

ORB_Sequence<GroupFileLink> GroupVersion_proxy::fileLinks() {
    return rowsNamingVersion(GroupFileLink_proxy::tableBaseName(), &GroupFileLink_proxy::describeColumns,
                             &GroupFileLink_proxy::fromRow, kLineFileLinksNotRead);
}

ORB_Sequence<GroupGroupLink> GroupVersion_proxy::subgroupLinks() {
    return rowsNamingVersion(GroupGroupLink_proxy::tableBaseName(), &GroupGroupLink_proxy::describeColumns,
                             &GroupGroupLink_proxy::fromRow, kLineSubgroupLinksNotRead);
}

ORB_Sequence<SystemVersion> GroupVersion_proxy::systemVersions() {
    ORB_Sequence<SystemVersion> versions;
    // Two tables take part: the link rows of this version, and the system versions they point to,
    // from which the columns are read. The row is described by SystemVersion_proxy and selected
    // under the alias systemv, so that link columns of the same name do not get in the way.
    const String links = projectTable(SystemGroupLink_proxy::tableBaseName());
    const String table = projectTable(kLinkingSystemVersionAlias);
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    const auto append = [&versions](const DatabaseObject& read) {
        const SystemVersion version = SystemVersion_proxy::fromRow(read);
        if (!version.isNull()) *versions.at(versions.length, 1) = version;
    };
    // Testing one of the two names is enough: both are built by projectTable() from the same
    // project, and they are empty for the same reason.
    if (table.isEmpty() || forEachRow(row, kLinkingSystemVersionAlias, {{links, kGroupLinkAlias}, {table, kLinkingSystemVersionAlias}},
                                      kLinkedToGroupVersion, id(), kSystemVersionJoin, append) != 0) {
        FullName selecting(kMessageLevelVersionsText);
        selecting << objectHandle(this);
        raiseServerError(kMessageNotRead, kModule, kLineSystemVersionsNotRead) << selecting.text();
        return ORB_Sequence<SystemVersion>();
    }
    return versions;
}

ORB_Sequence<SystemGroupLink> GroupVersion_proxy::systemVersionLinks() {
    ORB_Sequence<SystemGroupLink> links;
    // Unlike systemVersions() this reads the link rows themselves, so one table is enough and no
    // join is given. The version condition can go without the alias because there is no second
    // table in which its column could be meant.
    const String table = projectTable(SystemGroupLink_proxy::tableBaseName());
    DatabaseObject row;
    SystemGroupLink_proxy::describeColumns(row);
    const auto append = [&links](const DatabaseObject& read) {
        const SystemGroupLink link = SystemGroupLink_proxy::fromRow(read);
        if (!link.isNull()) *links.at(links.length, 1) = link;
    };
    if (table.isEmpty() ||
        forEachRow(row, nullptr, {{table, kGroupLinkAlias}}, kOfGroupVersion, id(), nullptr, append) != 0) {
        FullName selecting(kMessageLevelVersionsText);
        selecting << objectHandle(this);
        raiseServerError(kMessageNotRead, kModule, kLineSystemLinksNotRead) << selecting.text();
        return ORB_Sequence<SystemGroupLink>();
    }
    return links;
}

// The refusal holds for every group and comes before any null or access test; nothing is read or
// written. Explicit subgroups whose rows are in the table can still be listed, looked up and
// removed.
int GroupVersion_proxy::addExplicitSubgroup(const Group&) {
    raiseServerError(kMessageOperationRefused, kModule, kLineSubgroupNotAdded);
    return -1;
}

// Looks for the one link row that joins this version and member. The answer has three values: 0
// with link set, 1 when there is no such row, -1 when the table or the database failed or the row
// gave no link. Nothing is raised here; the callers name the member in their own message.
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
    db.where(kOfGroupVersion, id());
    db.where(column, member);
    db.execute(query);
    // The order of the two tests matters: a negative status is a failure, and any other value but
    // 0 means that no row was fetched. Swapped, a database failure would pass for a missing link,
    // and the callers would then drop the member from the index only.
    if (db.status() < 0) return -1;
    if (db.status() != 0) return 1;
    row.rewind();
    link = LinkProxy::fromRow(row);
    return link.isNull() ? -1 : 0;
}

// The index comes first: a member it does not hold makes removeAll() fail, and the link row is
// then left alone. Either failure is reported with the link and this version.
template <class Index, class Handle, class Link>
int GroupVersion_proxy::dropLink(Index& index, const Handle& member, const Link& link) {
    if (index.removeAll(member) == 0 && loadedProxy(link)->deleteRow() == 0) return 0;
    raiseServerError(kMessageLinkNotRemoved, kModule, kLineLinkNotRemoved) << objectHandle(link.get())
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
    // The index is asked by name, and the group it holds is then compared with the given one. A
    // different group that merely has the same name is therefore refused as missing, not removed
    // in place of the real member.
    if (!(index->find(given->name()) == group)) {
        raiseServerError(kMessageMissing, kModule, kLineNoSubgroup) << objectHandle(given);
        return -1;
    }
    GroupGroupLink link;
    const int found = selectLink(GroupGroupLink_proxy::tableBaseName(), kSubgroupColumn, handleId(group), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupGroupLink_proxy::fullName(GroupVersion(this), group).text();
        return -1;
    }
    // The answer 1 of selectLink() arrives here: there is no row to delete, so only the index is
    // corrected. With a row at hand dropLink() takes care of both.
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
    // If the version belongs to system A and the file to system B, the file of A with the same
    // qualified name and type becomes the target. From here on target is used, and file itself is
    // neither linked nor put into the index.
    if (!(given->system() == own)) {
        System_proxy* holder = loadedProxy(own);
        target = holder == nullptr ? File()
                                   : holder->findFile(given->qualifiedName(kQualifiedNameSeparator), given->type());
        if (target.isNull()) return 0;
    }
    FileIndex* index = explicitFileIndex();
    if (index == nullptr) return -1;
    File_proxy* member = loadedProxy(target);
    // The test uses the key of the index, qualified name and type together. Two files of one name
    // but different types can both be members; a second one with both parts equal is refused
    // before a link row is made.
    if (!index->find(member->qualifiedName(kQualifiedNameSeparator), member->type()).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFilePresent);
        return -1;
    }
    const GroupFileLink link(new GroupFileLink_proxy(GroupVersion(this), target));
    // The row is written before the index is extended. A failed insert thus leaves the index as it
    // was, and explicitFiles() does not list a file that has no link row.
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
    if (!(index->find(given->qualifiedName(kQualifiedNameSeparator), given->type()) == file)) {
        raiseServerError(kMessageMissing, kModule, kLineNoFile) << objectHandle(given);
        return -1;
    }
    GroupFileLink link;
    // Same three answers as for a subgroup: a failure is reported with the name of the link, a
    // missing row leads to a correction of the index alone, and a found one goes to dropLink().
    // The link is sought by the file's identifier, not by its name.
    const int found = selectLink(GroupFileLink_proxy::tableBaseName(), kFileColumn, handleId(file), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupFileLink_proxy::fullName(GroupVersion(this), file).text();
        return -1;
    }
    if (found > 0) return index->removeAll(file) == 0 ? 0 : -1;
    return dropLink(*index, file, link);
}

// The name is looked up among the explicit subgroups of this version alone; subgroups that come in
// through a filter or through another subgroup are not found here. The group found is then
// resolved to the version that systemVersion holds, which may be null.
GroupVersion GroupVersion_proxy::findExplicitSubgroupVersion(const SystemVersion& systemVersion,
                                                               const String& name) {
    if (refusedNull(systemVersion) || readAccess() != 0) return GroupVersion();
    SubgroupIndex* index = explicitSubgroupIndex();
    const Group found = index == nullptr ? Group() : index->find(name);
    return found.isNull() ? GroupVersion() : loadedProxy(systemVersion)->findGroupVersion(found);
}

GroupVersion GroupVersion_proxy::findExplicitSubgroupVersion(const SystemVersion& systemVersion,
                                                               const Group& group) {
    // Only the name of the given group is passed on, so the group that counts is the one the index
    // holds under that name. This differs from removeExplicitSubgroup(), which insists on the same
    // group.
    if (refusedNull(group)) return GroupVersion();
    return findExplicitSubgroupVersion(systemVersion, loadedProxy(group)->name());
}

FileVersion GroupVersion_proxy::findExplicitFileVersion(const SystemVersion& systemVersion, const String& name,
                                                          const FileType& type) {
    if (refusedNull(systemVersion) || readAccess() != 0) return FileVersion();
    FileIndex* index = explicitFileIndex();
    // The index decides membership and nothing more: the file it finds is not used further. The
    // version comes from systemVersion by the same name and type, so the result is what that
    // system version holds under this key.
    if (index == nullptr || index->find(name, type).isNull()) return FileVersion();
    return loadedProxy(systemVersion)->findFileVersion(name, type);
}

FileVersion GroupVersion_proxy::findExplicitFileVersion(const SystemVersion& systemVersion, const File& file) {
    if (refusedNull(file)) return FileVersion();
    File_proxy* given = loadedProxy(file);
    return findExplicitFileVersion(systemVersion, given->qualifiedName(kQualifiedNameSeparator), given->type());
}

// ---- members resolved in a system version ----

namespace {

// Whether a filter of filters matches candidate, tried in the filters' order up to the first
// that does.
template <class Handle>
bool matchedByAny(const ORB_Sequence<GroupFilter>& filters, const Handle& candidate) {
    // With no filters the loop does not run and the answer is false: a version without filters of
    // a kind selects nothing of that kind, not everything. Filters add to each other, so one match
    // is enough whatever the others say.
    for (int32_t f = 0; f < filters.length; ++f) {
        if (loadedProxy(filters[f])->match(candidate) != 0) return true;
    }
    return false;
}

// The versions that systemVersion holds of the files, those of status 4 left out.
ORB_Sequence<FileVersion> fileVersionsOf(const OBIDSet& files, const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> versions;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(files);
    for (OBID* file = walk.first(); file != nullptr; file = walk.next()) {
        // The set holds identifiers of files, not of versions, so the version is chosen here by
        // systemVersion. A file of which it holds no version drops out without an error, because
        // the null handle leaves held null.
        const FileVersion version = holder->findFileVersion(fetchedSetMember<File>(*file));
        FileVersion_proxy* held = loadedProxy(version);
        // A version taken over by reuse is no member of a group's files.
        if (held != nullptr && held->status() != Version_proxy::kMarked) *versions.at(versions.length, 1) = version;
    }
    return versions;
}

}  // namespace

template <class Step>
int GroupVersion_proxy::eachSubgroupVersion(const SystemVersion& systemVersion, Step step) {
    // subgroupVersions() already returns the subgroups of subgroups, so step must take only the
    // own members of the version it is given. A step that went down again would repeat the work
    // for the lower levels. The first answer other than 0 ends the walk with -1.
    const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        if (step(loadedProxy(subgroups[i])) != 0) return -1;
    }
    return 0;
}

// The set holds the versions visited; the top call (an empty set) keeps this version in it for
// the whole walk, so the walk ends on a cycle and never lists the start.
int GroupVersion_proxy::collectSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    // Suppose A contains B, and B contains A and C. The call on A puts A into the set, finds B,
    // inserts it and goes down; B finds A already there and skips it, then adds C. Back at the top
    // A is removed and {B, C} remains. An outside caller has to pass an empty set, or the start is
    // not recognised as the top.
    const bool top = set.count() == 0;
    if (top) set.insert(id());
    OBIDSet direct;
    // Direct subgroups come from two sources, the filters and the explicit list, and are merged in
    // a set of their own. On failure the start can still be in the caller's set, so the set may be
    // used only when 0 is returned.
    if (collectFilterSubgroupVersions(direct, systemVersion) != 0) return -1;
    addToSet(direct, explicitSubgroupVersions(systemVersion));
    ValueSetIter<OBID> walk(direct);
    for (OBID* next = walk.first(); next != nullptr; next = walk.next()) {
        if (set.contains(*next)) continue;
        // The insertion must come before the descent. If B and C contain each other, C finds B in
        // the set and stops; inserted afterwards, the two would call each other without end.
        set.insert(*next);
        GroupVersion_proxy* subgroup = loadedProxy(fetchedSetMember<GroupVersion>(*next));
        if (subgroup == nullptr || subgroup->collectSubgroupVersions(set, systemVersion) != 0) {
            return -1;
        }
    }
    if (top) set.remove(id());
    return 0;
}

int GroupVersion_proxy::collectFilterSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    // Both reads below answer empty sequences when they fail, so the error count is what shows a
    // failure. Without it an unread filter table would look like a version without subgroups.
    const int before = errors().count();
    const ORB_Sequence<GroupFilter> filters = subgroupFilters();
    const ORB_Sequence<GroupVersion> candidates = loadedProxy(systemVersion)->groupVersions();
    if (errors().count() > before) return -1;
    for (int32_t i = 0; i < candidates.length; ++i) {
        GroupVersion_proxy* candidate = loadedProxy(candidates[i]);
        // A name pattern can easily match the group it belongs to. The version is left out by
        // identifier, so that it is not made a subgroup of itself by its own filter.
        if (candidate == nullptr || candidate->id() == id()) continue;
        if (matchedByAny(filters, candidates[i])) set.insert(candidate->id());
    }
    return 0;
}

int GroupVersion_proxy::collectFilterFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    // The filters are matched against file versions, but the set takes the identifiers of their
    // files. That puts them on one footing with the explicit files, which have no version of their
    // own, so both kinds can be merged and resolved together later.
    const int before = errors().count();
    const ORB_Sequence<FileVersion> versions = filterFileVersions(systemVersion);
    if (errors().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const File file = version == nullptr ? File() : version->file();
        if (!file.isNull()) set.insert(handleId(file));
    }
    return 0;
}

int GroupVersion_proxy::collectExplicitFiles(OBIDSet& set) {
    // The file index is read without a check of the read right; the public methods that lead here
    // have made it for this version beforehand. Null means that the link table could not be read,
    // and nothing is added.
    FileIndex* index = explicitFileIndex();
    if (index == nullptr) return -1;
    addToSet(set, index->elements());
    return 0;
}

int GroupVersion_proxy::collectSubgroupFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    // For each subgroup the filter files come first and the explicit files after them, all into
    // the same set. A file shared by several subgroups is therefore counted once. The first
    // failing subgroup stops the walk.
    return eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        return subgroup->collectFilterFiles(set, systemVersion) != 0 || subgroup->collectExplicitFiles(set) != 0 ? -1
                                                                                                              : 0;
    });
}

int GroupVersion_proxy::collectFilterItems(OBIDSet& set, const SystemVersion& systemVersion) {
    // The items found are added only after the count shows that no error came up, so a failure
    // leaves set as it was given.
    const int before = errors().count();
    const ORB_Sequence<WorkItem> found = filterItems(systemVersion);
    if (errors().count() > before) return -1;
    addToSet(set, found);
    return 0;
}

int GroupVersion_proxy::collectSubgroupItems(OBIDSet& set, const SystemVersion& systemVersion) {
    return eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        return subgroup->collectFilterItems(set, systemVersion);
    });
}

int GroupVersion_proxy::collectItems(OBIDSet& set, const SystemVersion& systemVersion) {
    // The own items go first and those of the subgroups are added to the same set. On -1 the set
    // may hold part of the result, and items() accordingly uses it only on 0.
    if (collectFilterItems(set, systemVersion) != 0) return -1;
    return collectSubgroupItems(set, systemVersion);
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::subgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    // The fresh set makes this version the top of the walk in collectSubgroupVersions(). Should
    // the walk fail, the part already collected is dropped and the result stays empty.
    OBIDSet set;
    if (collectSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::explicitSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const int before = errors().count();
    const ORB_Sequence<Group> subgroups = explicitSubgroups();
    if (errors().count() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        // A subgroup of which systemVersion holds no version is passed over without an error. The
        // result can therefore be shorter than explicitSubgroups(), and positions in the two do
        // not correspond.
        const GroupVersion version = holder->findGroupVersion(subgroups[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<GroupVersion> GroupVersion_proxy::filterSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    // One level only: the matches are not searched for subgroups of their own. subgroupVersions()
    // is the method that goes all the way down.
    OBIDSet set;
    if (collectFilterSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::fileVersions(const SystemVersion& systemVersion) {
    if (refusedNull(systemVersion) || readAccess() != 0) return ORB_Sequence<FileVersion>();
    // Own filter files, subgroup files and explicit files share one set. A file that matches a
    // filter, sits in a subgroup and is listed explicitly as well has one identifier, and so gives
    // one version in the result.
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
    const int before = errors().count();
    const ORB_Sequence<File> files = explicitFiles();
    if (errors().count() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < files.length; ++i) {
        // The explicit files are resolved one by one in the order of the index, and those without
        // a version in systemVersion are left out. No status is looked at here, whereas
        // fileVersions() leaves out versions of status 4, so the two can differ for the same file.
        const FileVersion version = holder->findFileVersion(files[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<FileVersion> GroupVersion_proxy::filterFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = fileFilters();
    // With no file filters nothing could match, so the file versions of the system version are not
    // asked for at all. filterItems() takes the same short way for work items.
    if (filters.length == 0) return result;
    // The candidates are the local file versions of systemVersion. Those that match keep their
    // order, and each is taken at most once per candidate entry however many filters match it.
    const ORB_Sequence<FileVersion> candidates = loadedProxy(systemVersion)->localFileVersions();
    for (int32_t i = 0; i < candidates.length; ++i) {
        if (matchedByAny(filters, candidates[i])) *result.at(result.length, 1) = candidates[i];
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
        // The files come from the subgroups alone, without the members of this version itself.
        // Like explicitFileVersions() this takes the version whatever its status, which is why
        // fileVersionsOf() is not used interchangeably with it.
        const FileVersion version = holder->findFileVersion(fetchedSetMember<File>(*file));
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<WorkItem> GroupVersion_proxy::items(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    OBIDSet set;
    // The set removes items that match filters in more than one place, for example in this version
    // and in a subgroup.
    if (collectItems(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<WorkItem> GroupVersion_proxy::filterItems(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = itemFilters();
    if (filters.length == 0) return result;
    // The items tested are those that systemVersion defines. The early return above spares this
    // read when no item filter exists.
    const ORB_Sequence<WorkItem> candidates = loadedProxy(systemVersion)->definedItems();
    for (int32_t i = 0; i < candidates.length; ++i) {
        if (matchedByAny(filters, candidates[i])) *result.at(result.length, 1) = candidates[i];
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

// ---- filters and selectors ----

ORB_Sequence<GroupFilter> GroupVersion_proxy::subgroupFilters() {
    // The number says what the filters of this kind are matched against: 0 stands for group
    // versions, 1 for file versions and 2 for work items. match() receives a candidate of that
    // sort, so a filter fetched under the wrong number would be tried on the wrong kind of object.
    return filtersOfType(GroupFilter::GroupFilterType(0));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::fileFilters() {
    return filtersOfType(GroupFilter::GroupFilterType(1));
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::itemFilters() {
    return filtersOfType(GroupFilter::GroupFilterType(2));
}

// ---- filters ----

// A failed query is reported: callers judge by the stack, and an unread table must not pass
// for a version without filters.
ORB_Sequence<GroupFilter> GroupVersion_proxy::filters() {
    return rowsNamingVersion(GroupFilter_proxy::tableBaseName(),
                                                          &GroupFilter_proxy::describeColumns,
                                                          &GroupFilter_proxy::fromRow, kLineFiltersNotRead);
}

ORB_Sequence<GroupFilter> GroupVersion_proxy::filtersOfType(GroupFilter::GroupFilterType type) {
    ORB_Sequence<GroupFilter> result;
    // Filters have no index as links and selectors do: each call reads the whole table part of
    // this version and then keeps the wanted type. A filter added or removed is thus seen by the
    // next call with nothing to bring up to date, at the price of a SELECT each time.
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        if (loadedProxy(all[i])->filterType() == type) *result.at(result.length, 1) = all[i];
    }
    return result;
}

GroupFilter GroupVersion_proxy::findFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                                            const String& typePattern, const String& propName,
                                            const String& propPattern) {
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        GroupFilter_proxy* filter = loadedProxy(all[i]);
        // All five values together identify a filter. The patterns are compared as plain text, not
        // applied, so two patterns that match the same names but are written differently count as
        // two filters.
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
    const int before = errors().count();
    const GroupFilter present = findFilter(filterType, namePattern, typePattern, propName, propPattern);
    // findFilter() answers null both when there is no such filter and when the table could not be
    // read. The error count separates them; otherwise a failed read would let a second filter with
    // the same five values be inserted.
    if (errors().count() > before) return GroupFilter();
    if (!present.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFilterPresent);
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
    // Ownership is tested by comparing the proxies, so the row of a filter belonging to another
    // version is not deleted through this one.
    if (held->groupVersion().get() != this) {
        raiseServerError(kMessageOtherOwner, kModule, kLineOtherFilter) << objectHandle(held)
                                                                          << objectHandle(this);
        return -1;
    }
    // Deleting the row completes the removal, since no index holds filters that would need
    // correcting.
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
    // The index is keyed by file type and item type together, so the selectors of one file type
    // are picked out by a walk over all of them. With selectors for (c, x), (c, y) and (h, x), the
    // file type c gives the first two.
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
    // An item type can have one file selector per version. The flags and file types are not part
    // of the key, so a selector for the same item type with other file types is refused too; it
    // has to be removed first.
    if (!index->find(itemType).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFileSelectorPresent);
        return GroupFileSelector();
    }
    const GroupFileSelector made(new GroupFileSelector_proxy(GroupVersion(this), itemType, decompFlags, fileTypes));
    // Row first, index second, as with explicit files: when the insert fails the index does not
    // come to hold a selector that is not in the table.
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
    // The pair of file type and item type has to be new; either part alone may occur again. The
    // qualified type does not count, so it cannot be changed by adding the pair a second time.
    if (!index->find(fileType, itemType).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineItemSelectorPresent);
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
template <class Index, class Selector>
int GroupVersion_proxy::dropSelector(Index* index, const Selector& selector) {
    // The tests run from left to right and each protects the next: no index is asked with a null
    // selector, none is used when loading failed, and the row is deleted only after the index has
    // given the selector up. Whichever fails, one message reports it.
    if (!refusedNull(selector) && index != nullptr && index->removeAll(selector) == 0 &&
        loadedProxy(selector)->deleteRow() == 0) {
        return 0;
    }
    raiseServerError(kMessageLinkNotRemoved, kModule, kLineSelectorNotRemoved) << objectHandle(selector.get())
                                                                           << objectHandle(this);
    return -1;
}

int GroupVersion_proxy::removeFileSelector(const GroupFileSelector& selector) {
    if (changeAccess() != 0) return -1;
    return dropSelector(fileSelectorIndex(), selector);
}

int GroupVersion_proxy::removeFileSelector(const ItemType& itemType) {
    if (changeAccess() != 0) return -1;
    // The selector is found by its key and handed to the method above, which checks the right once
    // more and does the removal. When none is found the answer is -1 and this method raises no
    // message of its own.
    const GroupFileSelector selector = findFileSelector(itemType);
    return selector.isNull() ? -1 : removeFileSelector(selector);
}

int GroupVersion_proxy::removeItemSelector(const GroupItemSelector& selector) {
    if (changeAccess() != 0) return -1;
    return dropSelector(itemSelectorIndex(), selector);
}

int GroupVersion_proxy::removeItemSelector(const FileType& fileType, const ItemType& itemType) {
    if (changeAccess() != 0) return -1;
    // Both parts of the key are needed to name the selector. A missing one gives -1 without a
    // message from here, as for file selectors.
    const GroupItemSelector selector = findItemSelector(fileType, itemType);
    return selector.isNull() ? -1 : removeItemSelector(selector);
}

// ---- the selector closure ----

ORB_Sequence<FileVersion> GroupVersion_proxy::ownFileVersions(const SystemVersion& systemVersion) {
    OBIDSet files;
    // The explicit and filter files of this version only. Subgroups are left out on purpose of the
    // closure's shape: each of them runs its selectors from its own start files, and
    // fileVersions() would mix theirs in.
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

// The first half of a round. Several item selectors may apply to one file type, and each processes
// the file version in turn. For a file version that yields a and b while allItems holds a, only b
// goes into found; the next half is spared the item it has already seen.
OBIDSet GroupVersion_proxy::selectItems(OBIDSet& allItems, const OBIDSet& newFiles,
                                        const ConfigVersion& context) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newFiles);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const FileVersion version = fetchedSetMember<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        if (file == nullptr) continue;
        const ORB_Sequence<GroupItemSelector> selectors = findItemSelectors(file->type());
        for (int32_t s = 0; s < selectors.length; ++s) {
            const ORB_Sequence<WorkItem> items = loadedProxy(selectors[s])->process(version, context);
            for (int32_t i = 0; i < items.length; ++i) {
                // Looking in allItems rather than found is essential: found is new in each round,
                // and a test against it would let items from earlier rounds come back, so that
                // selectors leading in a circle would not end.
                if (items[i].isNull() || allItems.contains(handleId(items[i]))) continue;
                allItems.insert(handleId(items[i]));
                found.insert(handleId(items[i]));
            }
        }
    }
    return found;
}

// The second half of a round: the type of each new work item picks its file selector, and
// systemVersion determines which file versions that gives. Here allFiles is the memory of the run
// and the return value is the input of the next round.
OBIDSet GroupVersion_proxy::selectFiles(const SystemVersion& systemVersion, OBIDSet& allFiles,
                                        const OBIDSet& newItems) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newItems);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const WorkItem workItem = fetchedSetMember<WorkItem>(*id);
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
                                     const ORB_Sequence<WorkItem>& startItems,
                                     ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outItems) {
    OBIDSet allFiles;
    // Traced with start file f1 and start item w1: f1 selects w2, so pending is {w2} and the start
    // items make it {w2, w1}. If these select f1 and f2, newFiles is {f2}, as f1 is known. When f2
    // selects nothing new, pending is empty and the loop ends with files {f1, f2} and items {w1,
    // w2}.
    addToSet(allFiles, startFiles);
    OBIDSet newFiles = allFiles;
    OBIDSet allItems;
    addToSet(allItems, startItems);
    bool first = true;
    for (;;) {
        OBIDSet pending = selectItems(allItems, newFiles, context);
        if (first) {
            // selectItems() leaves out what allItems already holds, and that includes the start
            // items. They are added by hand in the first round, which also keeps the loop alive
            // when there are start items but no start files.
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
        const FileVersion version = fetchedSetMember<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        const Item item = file == nullptr ? Item() : file->item();
        const WorkItem own = item.isNull() ? WorkItem() : holder->findDefinition(item, context);
        // These items are added after the loop, so the file selectors do not see them. Moving this
        // walk into the loop would widen the closure, since each file's own item could then draw
        // in further files.
        if (!own.isNull()) allItems.insert(handleId(own));
    }
    setToSequence(allFiles, outFiles);
    setToSequence(allItems, outItems);
    return 0;
}

int GroupVersion_proxy::collectLocalSelected(const SystemVersion& systemVersion,
                                             const ConfigVersion& context, OBIDSet& files, OBIDSet& items) {
    // The start sets are built anew from this version for each call and the run works on its own
    // sets. The contents of files and items therefore do not influence what is selected; the
    // results are only added to them.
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
    // Each subgroup version runs with its own selectors and start sets. collectLocalSelected() is
    // called rather than this method, because the walk already includes the lower levels.
    return eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        return subgroup->collectLocalSelected(systemVersion, context, files, items);
    });
}

ORB_Sequence<RepositoryObject> GroupVersion_proxy::localSelectorEngine(const SystemVersion& systemVersion,
                                                                       const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    // The order of the tests lets a null argument be refused before the row is loaded or the right
    // is asked.
    if (refusedNull(systemVersion) || refusedNull(context) || readAccess() != 0) return result;
    const ORB_Sequence<FileVersion> startFiles = ownFileVersions(systemVersion);
    const ORB_Sequence<WorkItem> startItems = localItems(systemVersion);
    ORB_Sequence<FileVersion> outFiles;
    ORB_Sequence<WorkItem> outItems;
    runSelectors(systemVersion, context, startFiles, startItems, outFiles, outItems);
    for (int32_t i = 0; i < outItems.length; ++i) {
        *result.at(result.length, 1) = widened<RepositoryObject>(outItems[i]);
    }
    for (int32_t i = 0; i < outFiles.length; ++i) {
        *result.at(result.length, 1) = widened<RepositoryObject>(outFiles[i]);
    }
    return result;
}

ORB_Sequence<RepositoryObject> GroupVersion_proxy::selectorEngine(const SystemVersion& systemVersion,
                                                                  const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    if (refusedNull(systemVersion) || refusedNull(context) || readAccess() != 0) return result;
    // Objects from this version and from the subgroups are merged by identifier, so overlapping
    // closures do not produce duplicates. The sequence follows the order of the set, not the
    // items-then-files order of the parts.
    OBIDSet objects;
    addToSet(objects, localSelectorEngine(systemVersion, context));
    eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        // The engine of the subgroup checks the read right of that subgroup itself. If it is
        // refused the call adds nothing, and the 0 after it lets the remaining subgroups still be
        // merged.
        addToSet(objects, subgroup->localSelectorEngine(systemVersion, context));
        return 0;
    });
    setToSequence(objects, result);
    return result;
}

// ---- lineage, status and referrers ----

namespace {

// The referrers' statements.
constexpr char kGroupLinkTableBase[] = "sysgrlink";
// Supplies the pieces of SQL with which the version base searches for the system versions linked
// to a group version. Pieces that start with "and" follow another condition. The two forms of the
// join say the same and differ in spacing only. Their prefixes must agree with the aliases link
// and systemv.
constexpr Version_proxy::ReferrerLinks systemVersionReferrers() {
    Version_proxy::ReferrerLinks links{};
    links.referrerAlias = kLinkingSystemVersionAlias;
    links.referrerColumn = "c_systemv";
    links.ofVersion = kOfGroupVersion;
    links.linkOfVersion = kLinkedToGroupVersion;
    links.referrerOfLink = "and systemv.c_id = link.c_systemv";
    links.referrerOfLinkAligned = "and systemv.c_id      = link.c_systemv";
    links.referrerStatusIsNot = "and systemv.c_status != ";
    return links;
}
constexpr Version_proxy::ReferrerLinks kGroupReferrerLinks = systemVersionReferrers();
constexpr char kOfGroupBase[] = "c_basev = ";
// The link status that the configuration versions' links of a frozen version follow.
constexpr int kGroupFollowingLink = 2;

String groupVersionTextWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}

}  // namespace

ORB_Sequence<GroupVersion> GroupVersion_proxy::derivedGroupVersions() {
    ORB_Sequence<GroupVersion> derived;
    Group_proxy* holder = loadedProxy(group());
    if (holder == nullptr) return derived;
    const GroupVersionList list = holder->groupVersionList();
    // Two ways lead to the same answer. If the group's version list already has a proxy, its
    // versions are walked and their base versions compared; if not, the table is asked directly
    // for rows whose c_basev is this version, which avoids bringing up the whole list for it.
    if (ORB_admin::findProxy(handleId(list)) != nullptr) {
        const ORB_Sequence<GroupVersion> versions = loadedProxy(list)->groupVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            GroupVersion_proxy* version = loadedProxy(versions[i]);
            // Both sides are cast to ORB_proxy so that the comparison is made on the same base
            // part. With several base classes the pointers to one object can have different types
            // and addresses depending on the base.
            if (static_cast<ORB_proxy*>(version->baseVersion().get()) == static_cast<ORB_proxy*>(this)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    const String table = projectTable(GroupVersion_proxy::tableBaseName());
    DatabaseObject row;
    GroupVersion_proxy::describeColumns(row);
    const auto append = [&derived](const DatabaseObject& read) {
        const GroupVersion version = GroupVersion_proxy::fromRow(read);
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    };
    if (table.isEmpty() || forEachRow(row, nullptr, {{table, nullptr}}, kOfGroupBase, id(), nullptr, append) != 0) {
        // The message names the group and not this version. Rows collected before the failure are
        // discarded, so a partial list is not returned.
        raiseServerError(kMessageNotRead, kModule, kLineDerivedUnread)
            << groupVersionTextWith(kMessageVersionsText, holder->fullName());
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
    // Each step yields null when the one before it failed: no context, no configuration, no group,
    // no new version. They all arrive at the test of derived, so one message at the end covers
    // them and no step needs its own exit.
    ConfigVersion_proxy* context = refusedNull(configVersion) ? nullptr : loadedProxy(configVersion);
    const Config configuration = context == nullptr ? Config() : context->config();
    Group_proxy* holder = configuration.isNull() ? nullptr : loadedProxy(group());
    const GroupVersion made = holder == nullptr ? GroupVersion() : holder->createVersion(configuration, self);
    GroupVersion_proxy* derived = loadedProxy(made);
    // The copy must succeed before this version is frozen, so a failed copy does not cost it its
    // working status. A version that is no longer working skips the freeze and goes straight to
    // the return.
    if (derived != nullptr && derived->copy(self) == 0 &&
        (status() != Version_proxy::kWorking ||
         freeze(FullName(kMessageDeriveComment).text()) == 0)) {
        return made;
    }
    raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << objectHandle(this);
    return GroupVersion();
}

// ---- status ----

int GroupVersion_proxy::freeze(const String& comments) {
    // The version itself is frozen first, and then its project brings the links of the
    // configuration versions after it. The project is reached through its call interface; if it is
    // missing, that counts as a failure to follow and is reported like one.
    if (ensureLoaded() != 0 || freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kGroupFollowingLink) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineNotFollowed) << objectHandle(this);
        return -1;
    }
    return 0;
}

int GroupVersion_proxy::activateIfDeactivated() {
    // In every status other than deactivated there is nothing to do and the answer is 0, so
    // callers can use this without testing the status themselves.
    return status() == Version_proxy::kDeactivated ? activate() : 0;
}

int GroupVersion_proxy::deactivateIfUnused() {
    // The check has to come before the change: a version that a referrer still uses in an active
    // state is refused while its status is untouched.
    if (checkNoActiveReferrer() != 0) return -1;
    return deactivate();
}

// ---- referrers ----

int GroupVersion_proxy::firstLinkingVersion(OBID& systemVersion) {
    // Answers 0 when systemVersion has been filled in; findContext() treats every other value as
    // no link.
    return selectReferrer(kGroupReferrerLinks, projectTable(kGroupLinkTableBase), systemVersion);
}

RepositoryObject GroupVersion_proxy::referrer() {
    return answerReferrer(kGroupReferrerLinks, projectTable(kGroupLinkTableBase),
                          {kModule, kLineReferrerUnread, false});
}

RepositoryObject GroupVersion_proxy::frozenReferrer() {
    // The table of system versions is passed in addition to the links because the status is a
    // column of the system version. referrer() can do without it, as any link will serve there.
    return answerFrozenReferrer(kGroupReferrerLinks, projectTable(kGroupLinkTableBase),
                                projectTable(kLinkingSystemVersionAlias), {kModule, kLineFrozenReferrerUnread, false});
}

int GroupVersion_proxy::referrerCount(int notDeactivatedOnly) {
    // The system versions' table is needed here too, for the case in which notDeactivatedOnly asks
    // for a test of their status. The link table alone would be enough for a plain count.
    return answerReferrerCount(kGroupReferrerLinks, projectTable(kGroupLinkTableBase),
                               projectTable(kLinkingSystemVersionAlias), notDeactivatedOnly,
                               {kModule, kLineCountUnread, false});
}

ConfigVersion GroupVersion_proxy::findContext() {
    OBID systemVersion;
    // The context is borrowed from the first system version found to link this one; with none, the
    // answer is null.
    if (firstLinkingVersion(systemVersion) != 0) return ConfigVersion();
    SystemVersion_proxy* holder = loadedProxy(SystemVersion(systemVersion));
    // The row of the linking system version must really be present before it is asked. Naming
    // Version_proxy in the call selects that class's method even if a derived class overrides it.
    return holder == nullptr || holder->stateWord() != ORB_proxy::kPresent ? ConfigVersion()
                                                                           : holder->Version_proxy::currentContext();
}

// ---- copy and snapshot (repository/files/GroupVersionCopy.h) ----

int GroupVersion_proxy::copy(const GroupVersion& other) {
    // The helper holds a reference to this version and lives for this one call, so it keeps no
    // state between a copy and a later snapshot.
    return GroupVersionCopy(*this).copy(other);
}

SavedGroupVersion GroupVersion_proxy::snapshot(const SystemVersion& systemVersion, const ConfigVersion& context,
                                               const String& comment) {
    return GroupVersionCopy(*this).snapshot(systemVersion, context, comment);
}

// The row code generated from the description (repository/generated/GroupVersion.orb).
#include "repository/rows/GroupVersion_row.inc"
