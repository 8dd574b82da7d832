// The level-custom-file link lists of custom level versions (module lvlcflinkl). See
// repository/version/LevelCustomFileLinkList_proxy.h.
#include "repository/version/LevelCustomFileLinkList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/version/ControlledMember.h"
#include "repository/version/LevelCustomFileLink_proxy.h"

#include <cstdint>

namespace {

// The joined SELECT of the members: the aliases and the WHERE pieces, blanks included.
constexpr char kLevelLinkAlias[] = "link";
constexpr char kFileAlias[] = "file";
constexpr char kCustomFileVersionAlias[] = "filev";
// The text stops at the equals sign because selectMembers passes the level version's id as a
// second argument: with id 42 the condition reads link.c_levelv = 42. The two joins below are
// complete and bring their own "and".
constexpr char kLevelVersionCondition[] = "    link.c_levelv = ";
// The aliases are written out inside these strings, so a change to one of the alias constants
// above needs the same change here.
constexpr char kFileJoin[] = "and file.c_id     = link.c_customf";
constexpr char kVersionJoin[] = "and filev.c_id    = link.c_customfv";

// The table owner of a level version (fetched first); null without one.
TableOwner* levelVersionTablesOf(const CustomLevelVersion& levelVersion) {
    CustomLevelVersion_proxy* level = loadedProxy(levelVersion);
    return level == nullptr ? nullptr : level->tableOwner();
}

uint32_t tableIdOfOwner(TableOwner* tables) {
    // Without a table owner the id is 0, so the constructors and selectMembers need no null test
    // of their own.
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

// The version part of a level version; null for the corporate and projects, which are none.
Version_proxy* versionPartOf(const CustomLevelVersion& levelVersion) {
    // Whether the proxy is also a Version_proxy is known only at run time, hence the dynamic_cast:
    // it gives null for another kind of proxy, and for a null handle too.
    return dynamic_cast<Version_proxy*>(static_cast<ORB_proxy*>(levelVersion.get()));
}

}  // namespace

// Each index gets the static functions of the link class through which it reads a link's keys.
// names_ takes two, and their order counts: name first, then type.
LevelCustomFileLinkList_proxy::LevelCustomFileLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      versions_(&LevelCustomFileLink_proxy::customFileVersionKey),
      files_(&LevelCustomFileLink_proxy::customFileKey),
      names_(&LevelCustomFileLink_proxy::customFileNameKey, &LevelCustomFileLink_proxy::customFileTypeKey) {
    linkIndexes();
}

// The list base is passed 0 so that it leaves the columns alone; readRow in the body reads them
// once, after the indexes are linked.
LevelCustomFileLinkList_proxy::LevelCustomFileLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      versions_(&LevelCustomFileLink_proxy::customFileVersionKey),
      files_(&LevelCustomFileLink_proxy::customFileKey),
      names_(&LevelCustomFileLink_proxy::customFileNameKey, &LevelCustomFileLink_proxy::customFileTypeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

// RepositoryObject_proxy is a virtual base, so it is this class that builds it, and the table id
// must be given here as well as to ControlledList_proxy. Both take it from the same owner.
LevelCustomFileLinkList_proxy::LevelCustomFileLinkList_proxy(const CustomLevelVersion& owner)
    : RepositoryObject_proxy(LevelCustomFileLinkList_classInfo, tableIdOfOwner(levelVersionTablesOf(owner))),
      ControlledList_proxy(LevelCustomFileLinkList_classInfo, controlledObjectOf(owner.get()),
                           tableIdOfOwner(levelVersionTablesOf(owner))),
      versions_(&LevelCustomFileLink_proxy::customFileVersionKey),
      files_(&LevelCustomFileLink_proxy::customFileKey),
      names_(&LevelCustomFileLink_proxy::customFileNameKey, &LevelCustomFileLink_proxy::customFileTypeKey) {
    linkIndexes();
}

LevelCustomFileLinkList_proxy::~LevelCustomFileLinkList_proxy() = default;

// Once linked, addAll, removeAll and clearAll on versions_ reach files_ and names_ as well, which
// is why members are changed only through versions_. A constructor must call this before a link
// can be added.
void LevelCustomFileLinkList_proxy::linkIndexes() {
    names_.link(&versions_);
    files_.link(&versions_);
}

// Static, so that the text can be made from a level version alone, without its list.
FullName LevelCustomFileLinkList_proxy::fullName(const CustomLevelVersion& levelVersion) {
    FullName text(kMessageCustomFileSelectionsOf);
    text << objectHandle(levelVersion.get());
    return text;
}

String LevelCustomFileLinkList_proxy::fullName() {
    return fullName(customLevelVersion()).text();
}

void LevelCustomFileLinkList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    versions_.clearAll();
}

TableOwner* LevelCustomFileLinkList_proxy::tableOwner() {
    // The table owner is not kept in the list but looked up through the level version at each
    // call, which may fetch that version.
    return levelVersionTablesOf(customLevelVersion());
}

CustomLevelVersion LevelCustomFileLinkList_proxy::customLevelVersion() {
    const ControlledObject holder = owner();
    // For a list without an owner the null handle runs on: levelVersionTablesOf finds no proxy and
    // gives null, and tableIdOfOwner turns that into 0.
    if (holder.isNull()) return CustomLevelVersion();
    return handleAs<CustomLevelVersion>(holder);
}

ORB_Sequence<LevelCustomFileLink> LevelCustomFileLinkList_proxy::links() {
    // An empty answer does not prove that the list has no members, since a failed read check gives
    // the same result.
    return readable() ? versions_.elements() : ORB_Sequence<LevelCustomFileLink>();
}

ORB_Sequence<LevelCustomFileLink> LevelCustomFileLinkList_proxy::linksByName() {
    return readable() ? names_.elements() : ORB_Sequence<LevelCustomFileLink>();
}

ORB_Sequence<ControlledObject> LevelCustomFileLinkList_proxy::members() {
    return asControlledObjects(links());
}

ORB_Sequence<CustomFileVersion> LevelCustomFileLinkList_proxy::customFileVersions() {
    const ORB_Sequence<LevelCustomFileLink> held = links();
    ORB_Sequence<CustomFileVersion> all(static_cast<unsigned>(held.length));
    // The slot at all.length is the one behind the last entry, so each pass appends: three links
    // fill the positions 0, 1 and 2, in the order of held.
    for (int32_t i = 0; i < held.length; ++i) *all.at(all.length, 1) = loadedProxy(held[i])->customFileVersion();
    return all;
}

LevelCustomFileLink LevelCustomFileLinkList_proxy::find(const CustomFileVersion& version) {
    return readable() ? versions_.find(version) : LevelCustomFileLink();
}

LevelCustomFileLink LevelCustomFileLinkList_proxy::find(const CustomFile& file) {
    return readable() ? files_.find(file) : LevelCustomFileLink();
}

LevelCustomFileLink LevelCustomFileLinkList_proxy::find(const String& name, const FileType& type) {
    return readable() ? names_.find(name, type) : LevelCustomFileLink();
}

int LevelCustomFileLinkList_proxy::selectById() {
    // The list's row comes first because the owner is taken from it, and the owner's id selects
    // the links. When it fails, loadMembers is not reached.
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// The level's links are read afresh, so that loading twice (the row's select, then
// loadWithMembers) files each link once.
int LevelCustomFileLinkList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Emptied only after begin has succeeded, so a transaction level that cannot be opened leaves
    // the earlier members in place.
    versions_.clearAll();
    if (selectMembers() != 0) return -1;
    return level.commit();
}

// A link that an index refuses stays out, with that index's message on the stack.
int LevelCustomFileLinkList_proxy::selectMembers() {
    DatabaseObject linkRow;
    DatabaseObject fileRow;
    DatabaseObject versionRow;
    // Each row object describes the columns of one table. selectRow then ties it to that table's
    // alias, so that one fetch fills all three.
    LevelCustomFileLink_proxy::describeColumns(linkRow);
    CustomFile_proxy::describeColumns(fileRow);
    CustomFileVersion_proxy::describeColumns(versionRow);
    // One table id serves all three names, because the links, files and file versions are read
    // from the tables of the same owner.
    const uint32_t tableId = tableIdOfOwner(tableOwner());
    const String linkTable = ::tableName(LevelCustomFileLink_proxy::tableBaseName(), tableId);
    const String fileTable = ::tableName(CustomFile_proxy::tableBaseName(), tableId);
    const String versionTable = ::tableName(CustomFileVersion_proxy::tableBaseName(), tableId);
    Database& db = theDatabase();
    // The selectRow, from and where calls name no query: they add to the select begun here, and
    // query is needed again only for the fetch.
    Query* query = db.newSelect();
    db.selectRow(linkRow, kLevelLinkAlias);
    db.selectRow(fileRow, kFileAlias);
    db.selectRow(versionRow, kCustomFileVersionAlias);
    db.from(linkTable.chars(), kLevelLinkAlias);
    db.from(fileTable.chars(), kFileAlias);
    db.from(versionTable.chars(), kCustomFileVersionAlias);
    db.where(kLevelVersionCondition, handleId(customLevelVersion()));
    db.where(kFileJoin);
    db.where(kVersionJoin);
    // The loop ends at the last row and on a database error alike; the status test after it tells
    // the two apart.
    while (db.fetch(query) == 0) {
        // The rows are reused for every fetch, so each is set back to its first column before
        // fromRow reads it.
        fileRow.rewind();
        versionRow.rewind();
        linkRow.rewind();
        // The two results are not used here. The calls come before the link's so that the file and
        // version are already built from this row when addAll asks the link for its keys.
        CustomFile_proxy::fromRow(fileRow);
        CustomFileVersion_proxy::fromRow(versionRow);
        const LevelCustomFileLink link = LevelCustomFileLink_proxy::fromRow(linkRow);
        // The result of addAll is left untested, unlike in insert, because one refused link must
        // not end the loading.
        if (!link.isNull()) versions_.addAll(link);
    }
    // A level version without links also ends here with 0 and an empty list; only a negative
    // status is a failure.
    if (db.status() >= 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

void LevelCustomFileLinkList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    raiseServerError(message, kModule, line) << member << objectHandle(this);
}

// The custom file version keeps the context only while it is working (setCurrentContext).
int LevelCustomFileLinkList_proxy::insert(const LevelCustomFileLink& link) {
    // The tests run from left to right and stop at the first failure: the null test guards
    // link.get(), and the indexes are tried only after the base has accepted the link.
    if (refusedNull(link) || ControlledList_proxy::insert(controlledObjectOf(link.get())) != 0 ||
        versions_.addAll(link) != 0) {
        refuse(kMessageNotInserted, kLineNotInserted, objectHandle(link.get()));
        return -1;
    }
    CustomFileVersion_proxy* version = loadedProxy(link->customFileVersion());
    Version_proxy* levelVersion = versionPartOf(link->customLevelVersion());
    // For a link of the corporate or a project levelVersion is null, and the file version's
    // context stays as it was. The insert has succeeded either way.
    if (version != nullptr && levelVersion != nullptr) version->setCurrentContext(levelVersion->currentContext());
    return 0;
}

int LevelCustomFileLinkList_proxy::removeMember(const ControlledObject& member) {
    const LevelCustomFileLink link = handleAs<LevelCustomFileLink>(member);
    // The base removal carries the permission check, so it comes before the indexes are touched;
    // removeAll then takes the link out of all three.
    if (refusedNull(member) || ControlledList_proxy::removeMember(member) != 0 || link.isNull() ||
        versions_.removeAll(link) != 0) {
        refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
        return -1;
    }
    // The handle still refers to the link after it has left the list, so its version can be
    // reached here. No owner test is made, unlike in insert.
    CustomFileVersion_proxy* version = loadedProxy(link->customFileVersion());
    if (version != nullptr) version->clearCurrentContext();
    return 0;
}

// The row code generated from the description (repository/generated/LevelCustomFileLinkList.orb).
#include "repository/rows/LevelCustomFileLinkList_row.inc"
