// The explicit members of a group version and the rows that link it (module groupv). See
// repository/files/GroupVersionContents.h.
#include "repository/files/GroupVersionContents.h"

#include "message/Messages112.h"
#include "repository/GroupFilter.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

using namespace groupVersionRows;

namespace {

// These numbers go out with the raised messages and tell the raise sites apart. kLineLinkNotRead
// and kLineLinkNotRemoved serve both the subgroup and the file removal; the message's arguments
// show which was meant.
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

// Member files are named by their qualified name with this separator.
constexpr char kNameSeparator = '/';
// Both column fragments start with "and" because selectLink appends them to a condition that
// already names the group version.
constexpr char kSubgroupColumn[] = "and c_subgroup = ";
constexpr char kFileColumn[] = "and c_file = ";
// Serves as the base name of the table and as its alias in the SELECT. The join text below spells
// the alias out, so the two must change together.
constexpr char kSystemVersionAlias[] = "systemv";
constexpr char kSystemVersionJoin[] = "and link.c_systemv = systemv.c_id";

}  // namespace

ORB_Sequence<File> GroupVersionContents::explicitFiles() {
    // Read access is checked before the index is asked for. A refusal and an unavailable index
    // both end in an empty sequence, so the result alone does not tell them from a version without
    // explicit files.
    GroupVersion_proxy::FileIndex* index = version_.readAccess() == 0 ? version_.explicitFileIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<File>() : index->elements();
}

ORB_Sequence<Group> GroupVersionContents::explicitSubgroups() {
    GroupVersion_proxy::SubgroupIndex* index = version_.readAccess() == 0 ? version_.explicitSubgroupIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<Group>() : index->elements();
}

// The shared reader of rows that name this version: the caller supplies the table's base name, the
// column description, the row-to-handle function and the line for its error. Refused read access
// returns empty with no message added here; a missing table or a failed SELECT adds the not-read
// message.
template <class Handle>
ORB_Sequence<Handle> GroupVersionContents::rowsNamingVersion(const char* tableBase, void (*describe)(DatabaseObject&),
                                                             Handle (*fromRow)(const DatabaseObject&), int line) {
    ORB_Sequence<Handle> rows;
    if (version_.readAccess() != 0) return rows;
    const String table = version_.projectTable(tableBase);
    // The table name is tested first, so no SELECT is attempted without one.
    if (table.isEmpty() || selectRows(rows, table, version_.id(), describe, fromRow) != 0) {
        raiseServerError(kMessageNotRead, kModule, line) << objectHandle(&version_);
        // A new empty sequence is returned rather than rows, which may hold part of the result
        // when the SELECT fails midway; callers get the complete list or nothing.
        return ORB_Sequence<Handle>();
    }
    return rows;
}

// The filters read through the same loop as the link rows.
template ORB_Sequence<GroupFilter> GroupVersionContents::rowsNamingVersion(const char*,
                                                                           void (*)(DatabaseObject&),
                                                                           GroupFilter (*)(const DatabaseObject&),
                                                                           int);

ORB_Sequence<GroupFileLink> GroupVersionContents::fileLinks() {
    return rowsNamingVersion(GroupFileLink_proxy::tableBaseName(), &GroupFileLink_proxy::describeColumns,
                             &GroupFileLink_proxy::fromRow, kLineFileLinksNotRead);
}

ORB_Sequence<GroupGroupLink> GroupVersionContents::subgroupLinks() {
    return rowsNamingVersion(GroupGroupLink_proxy::tableBaseName(), &GroupGroupLink_proxy::describeColumns,
                             &GroupGroupLink_proxy::fromRow, kLineSubgroupLinksNotRead);
}

// Finds the system versions that contain this group version by joining two project tables: the
// link rows are narrowed to this version, and each one's c_systemv leads to the system version's
// row. The columns fetched are those of the system version; the link table serves the condition
// alone.
ORB_Sequence<SystemVersion> GroupVersionContents::systemVersions() {
    ORB_Sequence<SystemVersion> versions;
    const String links = version_.projectTable(SystemGroupLink_proxy::tableBaseName());
    const String table = version_.projectTable(kSystemVersionAlias);
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    const auto append = [&versions](const DatabaseObject& read) {
        const SystemVersion version = SystemVersion_proxy::fromRow(read);
        // The index length is one past the last element, so the row goes behind those already
        // read: with two versions held, the next is written at index 2. A row that yields no proxy
        // is left out.
        if (!version.isNull()) *versions.at(versions.length, 1) = version;
    };
    if (table.isEmpty() || forEachRow(row, kSystemVersionAlias, {{links, kLinkAlias}, {table, kSystemVersionAlias}},
                                      kLinkedToVersion, version_.id(), kSystemVersionJoin, append) != 0) {
        FullName selecting(kMessageLevelVersionsText);
        // The message names the selection that failed, described through this group version, since
        // there is no single system version to name.
        selecting << objectHandle(&version_);
        raiseServerError(kMessageNotRead, kModule, kLineSystemVersionsNotRead) << selecting.text();
        return ORB_Sequence<SystemVersion>();
    }
    return versions;
}

// Reads the link rows themselves, so one table and the version condition are enough and no join is
// passed. A failure carries the same text as in systemVersions but its own line number.
ORB_Sequence<SystemGroupLink> GroupVersionContents::systemVersionLinks() {
    ORB_Sequence<SystemGroupLink> links;
    const String table = version_.projectTable(SystemGroupLink_proxy::tableBaseName());
    DatabaseObject row;
    SystemGroupLink_proxy::describeColumns(row);
    const auto append = [&links](const DatabaseObject& read) {
        const SystemGroupLink link = SystemGroupLink_proxy::fromRow(read);
        if (!link.isNull()) *links.at(links.length, 1) = link;
    };
    if (table.isEmpty() ||
        forEachRow(row, nullptr, {{table, kLinkAlias}}, kOfVersion, version_.id(), nullptr, append) != 0) {
        FullName selecting(kMessageLevelVersionsText);
        selecting << objectHandle(&version_);
        raiseServerError(kMessageNotRead, kModule, kLineSystemLinksNotRead) << selecting.text();
        return ORB_Sequence<SystemGroupLink>();
    }
    return links;
}

// Takes no group and refuses unconditionally: explicit subgroups can be listed, found and removed
// through this class, but not added.
int GroupVersionContents::addExplicitSubgroup() {
    raiseServerError(kMessageOperationRefused, kModule, kLineSubgroupNotAdded);
    return -1;
}

// Looks up the one link row of this version and the given member. It answers 0 with link set, 1
// when the SELECT succeeded without finding a row, and -1 on failure. Callers must keep 1 and -1
// apart: 1 lets a removal go on with the index alone, -1 stops it.
template <class Link>
int GroupVersionContents::selectLink(const char* tableBase, const char* column, const OBID& member, Link& link) {
    using LinkProxy = typename Link::Proxy;
    const String table = version_.projectTable(tableBase);
    if (table.isEmpty()) return -1;
    DatabaseObject row;
    LinkProxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kOfVersion, version_.id());
    // The second condition narrows the version's links to the one member; without it the first
    // link of the version would be taken, whatever its member.
    db.where(column, member);
    db.execute(query);
    // A negative status is a database error, any other value but 0 means that no row came back.
    if (db.status() < 0) return -1;
    if (db.status() != 0) return 1;
    // The columns are read in table order, so the row is set back to its start before fromRow
    // takes them.
    row.rewind();
    link = LinkProxy::fromRow(row);
    // A row that was found but gives no proxy counts as a failure, not as a missing row; otherwise
    // the caller would treat the member as having no link.
    return link.isNull() ? -1 : 0;
}

template <class Index, class Handle, class Link>
int GroupVersionContents::dropLink(Index& index, const Handle& member, const Link& link) {
    // The index goes first and && stops at its refusal, so a member that the index does not
    // release keeps its row.
    if (index.removeAll(member) == 0 && loadedProxy(link)->deleteRow() == 0) return 0;
    raiseServerError(kMessageLinkNotRemoved, kModule, kLineLinkNotRemoved) << objectHandle(link.get())
                                                                       << objectHandle(&version_);
    return -1;
}

// A group held by the index without a link row is a stale entry: it leaves the index, so the
// listing follows the table.
int GroupVersionContents::removeExplicitSubgroup(const Group& group) {
    // The null test comes first because the steps below load the group; change access is then
    // checked before anything is looked up or altered.
    if (refusedNull(group) || version_.changeAccess() != 0) return -1;
    GroupVersion_proxy::SubgroupIndex* index = version_.explicitSubgroupIndex();
    if (index == nullptr) return -1;
    Group_proxy* given = loadedProxy(group);
    // The index is searched by name, but the group found must also be the given one. Another group
    // of the same name, or no entry at all, is reported as missing.
    if (!(index->find(given->name()) == group)) {
        raiseServerError(kMessageMissing, kModule, kLineNoSubgroup) << objectHandle(given);
        return -1;
    }
    GroupGroupLink link;
    const int found = selectLink(GroupGroupLink_proxy::tableBaseName(), kSubgroupColumn, handleId(group), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupGroupLink_proxy::fullName(GroupVersion(&version_), group).text();
        return -1;
    }
    if (found > 0) return index->removeAll(group) == 0 ? 0 : -1;
    return dropLink(*index, group, link);
}

// A file of another system stands for its namesake in the version's own system; without one
// nothing is added, and that is no failure (copying a version relies on it).
int GroupVersionContents::addExplicitFile(const File& file) {
    if (refusedNull(file) || version_.changeAccess() != 0) return -1;
    File_proxy* given = loadedProxy(file);
    const System own = version_.system();
    File target = file;
    if (!(given->system() == own)) {
        System_proxy* holder = loadedProxy(own);
        // The namesake is sought by qualified name and type. For example, src/main.c of system A,
        // added to a version in system B, becomes B's own src/main.c of the same type; from here
        // on target is the file that counts, not the one passed in.
        target = holder == nullptr ? File() : holder->findFile(given->qualifiedName(kNameSeparator), given->type());
        if (target.isNull()) return 0;
    }
    GroupVersion_proxy::FileIndex* index = version_.explicitFileIndex();
    if (index == nullptr) return -1;
    File_proxy* member = loadedProxy(target);
    // The index is keyed by qualified name and type, so a file with the same name but another type
    // does not count as present.
    if (!index->find(member->qualifiedName(kNameSeparator), member->type()).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFilePresent);
        return -1;
    }
    const GroupFileLink link(new GroupFileLink_proxy(GroupVersion(&version_), target));
    // The row is stored before the index learns of the file, so a refused insert leaves the
    // listing as it was.
    if (link.get()->insertRow() != 0 || index->addAll(target) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileNotAdded) << objectHandle(link.get());
        return -1;
    }
    return 0;
}

// Membership is this very file: a namesake of another system is no member.
int GroupVersionContents::removeExplicitFile(const File& file) {
    if (refusedNull(file) || version_.changeAccess() != 0) return -1;
    GroupVersion_proxy::FileIndex* index = version_.explicitFileIndex();
    if (index == nullptr) return -1;
    File_proxy* given = loadedProxy(file);
    // Unlike addExplicitFile, no namesake is substituted here. If the index holds system B's
    // src/main.c and system A's is passed, the lookup finds B's file, the comparison fails and the
    // removal is refused as missing.
    if (!(index->find(given->qualifiedName(kNameSeparator), given->type()) == file)) {
        raiseServerError(kMessageMissing, kModule, kLineNoFile) << objectHandle(given);
        return -1;
    }
    GroupFileLink link;
    const int found = selectLink(GroupFileLink_proxy::tableBaseName(), kFileColumn, handleId(file), link);
    if (found < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinkNotRead)
            << GroupFileLink_proxy::fullName(GroupVersion(&version_), file).text();
        return -1;
    }
    // As with subgroups, a result of 1 means there is no row to delete, and taking the file out of
    // the index completes the removal.
    if (found > 0) return index->removeAll(file) == 0 ? 0 : -1;
    return dropLink(*index, file, link);
}

// Goes from the name to the explicit subgroup and from there to that group's version in
// systemVersion. A group that systemVersion contains but that is not an explicit member here gives
// a null handle.
GroupVersion GroupVersionContents::findExplicitSubgroupVersion(const SystemVersion& systemVersion,
                                                               const String& name) {
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return GroupVersion();
    GroupVersion_proxy::SubgroupIndex* index = version_.explicitSubgroupIndex();
    const Group found = index == nullptr ? Group() : index->find(name);
    return found.isNull() ? GroupVersion() : loadedProxy(systemVersion)->findGroupVersion(found);
}

GroupVersion GroupVersionContents::findExplicitSubgroupVersion(const SystemVersion& systemVersion,
                                                               const Group& group) {
    if (refusedNull(group)) return GroupVersion();
    // The search continues by name alone, so a group of another system finds the explicit subgroup
    // that shares its name. A null systemVersion is refused in the called overload.
    return findExplicitSubgroupVersion(systemVersion, loadedProxy(group)->name());
}

FileVersion GroupVersionContents::findExplicitFileVersion(const SystemVersion& systemVersion, const String& name,
                                                          const FileType& type) {
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return FileVersion();
    GroupVersion_proxy::FileIndex* index = version_.explicitFileIndex();
    // The index only decides membership; the file it finds is not used further. The name must
    // therefore be the qualified one with "/" separators, as the index and findFileVersion are
    // both asked with it.
    if (index == nullptr || index->find(name, type).isNull()) return FileVersion();
    return loadedProxy(systemVersion)->findFileVersion(name, type);
}

FileVersion GroupVersionContents::findExplicitFileVersion(const SystemVersion& systemVersion, const File& file) {
    if (refusedNull(file)) return FileVersion();
    File_proxy* given = loadedProxy(file);
    // Builds the same key that addExplicitFile tests, so a file of another system finds the
    // version of its namesake here.
    return findExplicitFileVersion(systemVersion, given->qualifiedName(kNameSeparator), given->type());
}
