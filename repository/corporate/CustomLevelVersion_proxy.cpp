// The level versions' selections of custom file versions (module customlvlv). See
// repository/corporate/CustomLevelVersion_proxy.h.
#include "repository/corporate/CustomLevelVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ORB_admin.h"
#include "repository/Version.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// Stands in for the name in the error text of queryCustomFileNames, which asks by type alone and
// has no name to report.
constexpr char kAnyName[] = "*";
// The reason given to lockForRead while deselect works on a version.
constexpr char kDeselectReason[] = "deselecting";

// The tables of the queries and their aliases.
constexpr char kFileTable[] = "customf";
// Used both as the base of the real table name and as its alias. table() adds the level's table id
// to the name, while the alias stays fixed, so the conditions below can be constant texts.
constexpr char kVersionTable[] = "customfv";
constexpr char kLevelLinkTable[] = "lvlcflink";
constexpr char kLevelLinkTableAlias[] = "link";

// The conditions of the queries, as the link tables have always been asked, except that the
// version table names its custom file in "c_object" (it has no "c_customf").
constexpr char kVersionOfFile[] = "    customfv.c_object  = ";
// Conditions are added in the order of the where() calls. Those that begin with "and" must follow
// another one; those without it open the condition.
constexpr char kLevelLinkOfVersion[] = "and link.c_customfv    = customfv.c_id";
constexpr char kLinkOfLevel[] = "and link.c_levelv      = ";
constexpr char kFileName[] = "    customf.c_name     = ";
constexpr char kFileType[] = "and customf.c_type     = ";
constexpr char kVersionOfNamedFile[] = "and customfv.c_object  = customf.c_id";
// These two carry no alias because they serve the one query that reads the link table alone.
constexpr char kOwnLevel[] = "    c_levelv   = ";
constexpr char kOwnVersion[] = "and c_customfv = ";
// The names query has no condition on the name, so its condition on the type comes first and has
// no "and".
constexpr char kNamesType[] = "customf.c_type = ";
constexpr char kNamesVersionOfFile[] = "and customfv.c_object = customf.c_id";
constexpr char kNamesLinkOfVersion[] = "and link.c_customfv = customfv.c_id";
constexpr char kNamesLinkOfLevel[] = "and link.c_levelv = ";

// removeVersion's flag: a version that is not removable stays as it is.
constexpr int kKeepWhenKept = 0;

// Writes to the position just behind the last element: with length 3 the value goes to index 3,
// and at() is asked to make room for one.
template <class T>
void appendName(ORB_Sequence<T>& sequence, const T& value) {
    *sequence.at(sequence.length, 1) = value;
}

// The lookups answer null both for "not there" and for "failed". Callers note this count before a
// lookup and compare it afterwards: a higher count means that it failed, and the null must not be
// read as "not selected".
int stackSize() { return ExceptionHandler::instance().count(); }

// Compares identifiers, not proxies, so neither level has to be fetched for the answer.
bool sameLevel(const CustomLevel& a, const CustomLevel& b) { return handleId(a) == handleId(b); }

// The full name of a custom file.
String fileText(const String& name, const FileType& type) { return CustomFile_proxy::fullName(name, type).text(); }

}  // namespace

CustomLevelVersion_proxy::~CustomLevelVersion_proxy() = default;

// --- the row part -------------------------------------------------------------------------------

void CustomLevelVersion_proxy::writeLevelVersionRow(DatabaseObject& row) {
    writeColumns(row);
}

void CustomLevelVersion_proxy::readLevelVersionRow(const DatabaseObject& row) {
    readColumns(row);
}

void CustomLevelVersion_proxy::clearLevelVersionCache() {
    // Forgets the handle alone; the list and its links are untouched, and the next load of the row
    // brings the handle back.
    list_ = LevelCustomFileLinkList();
}

// The link list is made along with the level version, even though nothing is selected yet, because
// select() refuses to work without one.
int CustomLevelVersion_proxy::createLevelVersion() {
    list_ = LevelCustomFileLinkList(new LevelCustomFileLinkList_proxy(CustomLevelVersion(this)));
    if (list_.get()->create() == 0) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineListNotCreated) << objectHandle(this);
    return -1;
}

int CustomLevelVersion_proxy::destroyLevelVersion() {
    const LevelCustomFileLinkList list = fetchedList();
    if (list.isNull() || list.get()->destroy() == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineListNotDestroyed) << objectHandle(this);
    return -1;
}

int CustomLevelVersion_proxy::copyLevelVersionRights(const RightsIndex& rights) {
    const LevelCustomFileLinkList list = fetchedList();
    if (list.isNull() || list.get()->copyRights(rights) == 0) return 0;
    raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << objectHandle(this);
    return -1;
}

// --- reading --------------------------------------------------------------------------------------

CustomLevel CustomLevelVersion_proxy::customLevel() {
    return CustomLevel();
}

int CustomLevelVersion_proxy::status() {
    return 0;
}

// The list handed out may itself be unfetched. Use fetchedList() to have it loaded, or
// listInMemory() to avoid fetching one that the ORB does not hold.
LevelCustomFileLinkList CustomLevelVersion_proxy::customFileVersionLinkList() {
    return ensureLoaded() == 0 ? list_ : LevelCustomFileLinkList();
}

LevelCustomFileLinkList CustomLevelVersion_proxy::fetchedList() {
    const LevelCustomFileLinkList list = customFileVersionLinkList();
    loadedProxy(list);
    return list;
}

// Decides how the find methods work. When the ORB already holds the list's proxy, they search the
// list; otherwise null sends them to a database query, which reads one row instead of the whole
// list. Null therefore means "ask the database", not "nothing is selected".
LevelCustomFileLinkList CustomLevelVersion_proxy::listInMemory() {
    const LevelCustomFileLinkList list = customFileVersionLinkList();
    if (list.isNull() || ORB_admin::findProxy(handleId(list)) == nullptr) return LevelCustomFileLinkList();
    loadedProxy(list);
    return list;
}

// The whole selection is wanted here, so the list is fetched even when it is not in memory.
ORB_Sequence<CustomFileVersion> CustomLevelVersion_proxy::customFileVersions() {
    const LevelCustomFileLinkList list = fetchedList();
    return list.isNull() ? ORB_Sequence<CustomFileVersion>() : list.get()->customFileVersions();
}

ORB_Sequence<LevelCustomFileLink> CustomLevelVersion_proxy::customFileVersionLinks() {
    const LevelCustomFileLinkList list = fetchedList();
    return list.isNull() ? ORB_Sequence<LevelCustomFileLink>() : list.get()->links();
}

String CustomLevelVersion_proxy::table(const char* base) {
    TableOwner* owner = tableOwner();
    // Without a table owner the table id 0 is used for the name.
    return ::tableName(base, owner == nullptr ? 0 : owner->tableId());
}

template <class Proxy, class Handle>
Handle CustomLevelVersion_proxy::queryOne(const char* alias, const std::function<void()>& build,
                                          const std::function<String()>& failedText) {
    // Runs a query for at most one object inside its own transaction level. The describeColumns
    // and fromRow of Proxy choose what is read, build adds the tables and conditions, and alias
    // names the table whose columns are selected, null when the query uses no alias.
    TransactionOnLevel level;
    if (level.begin() != 0) return Handle();
    DatabaseObject row;
    Proxy::describeColumns(row);
    Database& db = theDatabase();
    // The select must be opened before build() runs, because build() adds its parts to the same
    // database object without being given the query.
    Query* query = db.newSelect();
    db.selectRow(row, alias);
    build();
    db.execute(query);
    // A negative status is a failure, 0 means a row was found, and a positive one means no row,
    // which gives a null handle without an error. failedText is a function so that the text is put
    // together just when it is needed.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineQueryFailed) << failedText();
        return Handle();
    }
    Handle found;
    if (db.status() == 0) {
        row.rewind();
        found = Proxy::fromRow(row);
    }
    // An object that was found is still given up when the commit fails, so a caller never gets a
    // result from a level that did not close properly.
    return level.commit() == 0 ? found : Handle();
}

// Goes from the file by name and type to its versions, then to the links, and keeps the link of
// this level version. The name condition must stay first, as it is the one without "and". The same
// conditions serve version and link lookups; the alias passed to queryOne decides which of the two
// is read.
void CustomLevelVersion_proxy::whereNameAndType(const String& name, const FileType& type) {
    Database& db = theDatabase();
    db.from(table(kFileTable).chars(), kFileTable);
    db.from(table(kVersionTable).chars(), kVersionTable);
    db.from(table(kLevelLinkTable).chars(), kLevelLinkTableAlias);
    db.where(kFileName, name);
    db.where(kFileType, type);
    db.where(kVersionOfNamedFile);
    db.where(kLevelLinkOfVersion);
    db.where(kLinkOfLevel, id());
}

// The file table is not needed here: the version row names its file in c_object, which is compared
// with the file's identifier directly.
void CustomLevelVersion_proxy::whereOfFile(const CustomFile& file) {
    Database& db = theDatabase();
    db.from(table(kVersionTable).chars(), kVersionTable);
    db.from(table(kLevelLinkTable).chars(), kLevelLinkTableAlias);
    db.where(kVersionOfFile, handleId(file));
    db.where(kLevelLinkOfVersion);
    db.where(kLinkOfLevel, id());
}

// The lookups by file or by name pass a null version, since they know no version when they fail.
String CustomLevelVersion_proxy::linkText(const CustomFileVersion& version) {
    return LevelCustomFileLink_proxy::fullName(CustomLevelVersion(this), version).text();
}

CustomFileVersion CustomLevelVersion_proxy::findCustomFileVersion(const CustomFile& file) {
    if (refusedNull(file) || ensureLoaded() != 0) return CustomFileVersion();
    const LevelCustomFileLinkList list = listInMemory();
    // A list in memory gives the final answer: when it has no link for the file, the result is
    // null and the database is not asked as well.
    if (!list.isNull()) {
        const LevelCustomFileLink link = list.get()->find(file);
        return link.isNull() ? CustomFileVersion() : link.get()->customFileVersion();
    }
    // Selecting under the version table's alias returns the version itself; the link table just
    // narrows the rows to this level version.
    return queryOne<CustomFileVersion_proxy, CustomFileVersion>(
        kVersionTable, [&] { whereOfFile(file); }, [&] { return loadedProxy(file)->fullName(); });
}

CustomFileVersion CustomLevelVersion_proxy::findCustomFileVersion(const String& name, const FileType& type) {
    if (ensureLoaded() != 0) return CustomFileVersion();
    const LevelCustomFileLinkList list = listInMemory();
    if (!list.isNull()) {
        const LevelCustomFileLink link = list.get()->find(name, type);
        return link.isNull() ? CustomFileVersion() : link.get()->customFileVersion();
    }
    return queryOne<CustomFileVersion_proxy, CustomFileVersion>(
        kVersionTable, [&] { whereNameAndType(name, type); }, [&] { return fileText(name, type); });
}

LevelCustomFileLink CustomLevelVersion_proxy::findCustomFileVersionLink(const CustomFileVersion& version) {
    if (refusedNull(version) || ensureLoaded() != 0) return LevelCustomFileLink();
    const LevelCustomFileLinkList list = listInMemory();
    if (!list.isNull()) return list.get()->find(version);
    // The link row holds both identifiers, so one table is enough. With no second table no alias
    // is needed, hence the null alias and the conditions without a prefix.
    return queryOne<LevelCustomFileLink_proxy, LevelCustomFileLink>(
        nullptr,
        [&] {
            Database& db = theDatabase();
            db.from(table(kLevelLinkTable).chars());
            db.where(kOwnLevel, id());
            db.where(kOwnVersion, handleId(version));
        },
        [&] { return linkText(version); });
}

LevelCustomFileLink CustomLevelVersion_proxy::findCustomFileVersionLink(const CustomFile& file) {
    if (refusedNull(file) || ensureLoaded() != 0) return LevelCustomFileLink();
    const LevelCustomFileLinkList list = listInMemory();
    if (!list.isNull()) return list.get()->find(file);
    // The same join as for the version lookup, but read under the link's alias, so the row becomes
    // a link.
    return queryOne<LevelCustomFileLink_proxy, LevelCustomFileLink>(
        kLevelLinkTableAlias, [&] { whereOfFile(file); }, [&] { return linkText(CustomFileVersion()); });
}

LevelCustomFileLink CustomLevelVersion_proxy::findCustomFileVersionLink(const String& name, const FileType& type) {
    if (ensureLoaded() != 0) return LevelCustomFileLink();
    const LevelCustomFileLinkList list = listInMemory();
    if (!list.isNull()) return list.get()->find(name, type);
    return queryOne<LevelCustomFileLink_proxy, LevelCustomFileLink>(
        kLevelLinkTableAlias, [&] { whereNameAndType(name, type); }, [&] { return linkText(CustomFileVersion()); });
}

// Names come from the list when it is in memory, in the order of linksByName(), and otherwise from
// a query that sets no order. Callers should not rely on a sorted result.
ORB_Sequence<String> CustomLevelVersion_proxy::findCustomFileNames(const FileType& type) {
    ORB_Sequence<String> names;
    const LevelCustomFileLinkList list = listInMemory();
    if (list.isNull()) return queryCustomFileNames(type);
    const ORB_Sequence<LevelCustomFileLink> links = list.get()->linksByName();
    for (int32_t i = 0; i < links.length; ++i) {
        CustomFileVersion_proxy* version = loadedProxy(loadedProxy(links[i])->customFileVersion());
        CustomFile_proxy* file = version == nullptr ? nullptr : loadedProxy(version->customFile());
        // A link whose version or file cannot be loaded is passed over, and so is a file of
        // another type.
        if (file != nullptr && file->type() == type) appendName(names, file->name());
    }
    return names;
}

// Does its own fetching instead of using queryOne, because many rows may match. It reads version
// rows and takes the name from the file of each version.
ORB_Sequence<String> CustomLevelVersion_proxy::queryCustomFileNames(const FileType& type) {
    ORB_Sequence<String> names;
    DatabaseObject row;
    CustomFileVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kVersionTable);
    db.from(table(kFileTable).chars(), kFileTable);
    db.from(table(kVersionTable).chars(), kVersionTable);
    db.from(table(kLevelLinkTable).chars(), kLevelLinkTableAlias);
    db.where(kNamesType, type);
    db.where(kNamesVersionOfFile);
    db.where(kNamesLinkOfVersion);
    db.where(kNamesLinkOfLevel, id());
    while (db.fetch(query) == 0) {
        // One row object is reused for each fetch, so it has to be set back to its start before
        // the columns are read again.
        row.rewind();
        CustomFileVersion_proxy* version = loadedProxy(CustomFileVersion_proxy::fromRow(row));
        CustomFile_proxy* file = version == nullptr ? nullptr : loadedProxy(version->customFile());
        // Each fetched row adds one entry; when its file cannot be loaded, the entry is an empty
        // name.
        appendName(names, file == nullptr ? String() : file->name());
    }
    // The loop ends both at the last row and on an error, and the status tells which. After an
    // error the names gathered so far are dropped, so a partial list is not taken for a full one.
    if (db.status() >= 0) return names;
    raiseServerError(kMessageNotRead, kModule, kLineNamesFailed) << fileText(String(kAnyName), type);
    return ORB_Sequence<String>();
}

// Looks in this level version first and then outwards through the enclosing ones, so the innermost
// selection wins. The recursion ends at a hit, at an error, or when no enclosing level version is
// left.
CustomFileVersion CustomLevelVersion_proxy::searchCustomFileVersion(const String& name, const FileType& type,
                                                                    const ConfigVersion& configVersion) {
    const int before = stackSize();
    const CustomFileVersion found = findCustomFileVersion(name, type);
    // A failed lookup must not count as "not selected here": the search would go on and could
    // return an outer version although an inner one hides it.
    if (stackSize() > before) return CustomFileVersion();
    if (!found.isNull()) return found;
    const CustomLevelVersion outer = enclosingLevelVersion(configVersion);
    // The count is still compared with the one taken at the start, so an error in finding the
    // enclosing level version stops the search too.
    if (stackSize() > before || outer.isNull()) return CustomFileVersion();
    return loadedProxy(outer)->searchCustomFileVersion(name, type, configVersion);
}

ORB_Sequence<String> CustomLevelVersion_proxy::searchCustomFileNames(const FileType& type,
                                                                     const ConfigVersion& configVersion) {
    const int before = stackSize();
    ORB_Sequence<String> names = findCustomFileNames(type);
    if (stackSize() > before) return ORB_Sequence<String>();
    const CustomLevelVersion outer = enclosingLevelVersion(configVersion);
    if (stackSize() > before) return ORB_Sequence<String>();
    if (outer.isNull()) return names;
    // Names of this level come first, those of the outer ones after them. Nothing here removes
    // doubles: a file "a" selected at two levels is appended from both. When an outer level fails,
    // its part is empty and the raised error is the sign of it.
    names.append(loadedProxy(outer)->searchCustomFileNames(type, configVersion));
    return names;
}

// --- changing the selection ---------------------------------------------------------------------

CustomFileVersion CustomLevelVersion_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    return createAndSelectCustomFileVersion(name, type);
}

// A failed lookup also gives null here. createAndSelectCustomFileVersion repeats the lookup and
// refuses when that one fails, so the null alone does not lead to a new version.
CustomFileVersion CustomLevelVersion_proxy::findOrCreateCustomFileVersion(const String& name, const FileType& type) {
    const CustomFileVersion found = findCustomFileVersion(name, type);
    return found.isNull() ? createAndSelectCustomFileVersion(name, type) : found;
}

// Makes sure nothing is selected under the name and type, finds or creates the file in the level,
// gives it a new version and selects that. Each failure is closed with a "not created" message
// naming the file.
CustomFileVersion CustomLevelVersion_proxy::createAndSelectCustomFileVersion(const String& name,
                                                                             const FileType& type) {
    int before = stackSize();
    const CustomFileVersion selected = findCustomFileVersion(name, type);
    if (stackSize() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateLookup) << fileText(name, type);
        return CustomFileVersion();
    }
    // An existing selection is an error here; findOrCreateCustomFileVersion is the way in for
    // callers who accept one.
    if (!selected.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineCreateSelected);
        raiseServerError(kMessageNotCreated, kModule, kLineCreateSelectedClosed) << fileText(name, type);
        return CustomFileVersion();
    }
    CustomLevel_proxy* level = loadedProxy(customLevel());
    // The count is taken afresh so that the test below covers findCustomFile alone. A null from a
    // failed search must not lead to creating a file that may already exist.
    before = stackSize();
    CustomFile file = level == nullptr ? CustomFile() : level->findCustomFile(name, type);
    if (stackSize() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateFile) << fileText(name, type);
        return CustomFileVersion();
    }
    // The level may already know the file while this level version selects none of its versions;
    // then the file is kept and just gets another version. Without a level, file stays null and
    // the next test refuses.
    if (file.isNull() && level != nullptr) file = level->createCustomFile(name, type);
    if (file.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateFile) << fileText(name, type);
        return CustomFileVersion();
    }
    // Called without a base, so the number is the next free one counted from an empty number, also
    // when the file already has versions.
    const CustomFileVersion version = loadedProxy(file)->createCustomFileVersion();
    if (version.isNull() || select(version) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateVersion) << fileText(name, type);
        return CustomFileVersion();
    }
    return version;
}

int CustomLevelVersion_proxy::copyCustomFileVersionsFrom(const CustomLevelVersion& other) {
    return copyCustomFileVersions(other);
}

// Copies the versions one after another and stops at the first that fails. Each copy() runs in its
// own transaction level, and the copies made before a failure are not taken back here.
int CustomLevelVersion_proxy::copyCustomFileVersions(const CustomLevelVersion& other) {
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopiesUnlisted) << objectHandle(this);
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    const int before = stackSize();
    const ORB_Sequence<CustomFileVersion> versions = loadedProxy(other)->customFileVersions();
    // An unreadable selection comes back empty, which would otherwise pass as a successful copy of
    // nothing.
    if (stackSize() > before) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopiesUnlisted) << objectHandle(other.get())
                                                                           << objectHandle(this);
        return -1;
    }
    for (int32_t i = 0; i < versions.length; ++i) {
        if (!copy(versions[i]).isNull()) continue;
        raiseServerError(kMessageNotCopied, kModule, kLineCopyFailed) << objectHandle(other.get())
                                                                       << objectHandle(this);
        return -1;
    }
    return 0;
}

// Checks the input and holds the transaction level around copyInLevel, which does the work. The
// commit is reached only when a version came back; otherwise the method leaves without it.
CustomFileVersion CustomLevelVersion_proxy::copy(const CustomFileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopy) << objectHandle(this);
        return CustomFileVersion();
    }
    if (ensureLoaded() != 0) return CustomFileVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion selected = copyInLevel(version);
    if (selected.isNull()) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopy) << objectHandle(version.get()) << objectHandle(this);
        return CustomFileVersion();
    }
    return level.commit() == 0 ? selected : CustomFileVersion();
}

// Three outcomes are possible. With nothing selected under the name and type, a version of the
// same level is selected as it is, and one of another level gets a new version here that takes its
// content. With a version already selected, that one stays selected and takes over the content.
CustomFileVersion CustomLevelVersion_proxy::copyInLevel(const CustomFileVersion& version) {
    CustomFile_proxy* file = loadedProxy(loadedProxy(version)->customFile());
    if (file == nullptr) return CustomFileVersion();
    const String name = file->name();
    const FileType type = file->type();
    const int before = stackSize();
    // The search goes by name and type, not by file, because the source may belong to another
    // level, where the file of the same name is a different object.
    CustomFileVersion selected = findCustomFileVersion(name, type);
    if (stackSize() > before) return CustomFileVersion();
    if (selected.isNull()) {
        // select() accepts versions of files of the own level alone, so a foreign version cannot
        // be linked and its content has to be copied instead.
        if (sameLevel(file->customLevel(), customLevel())) {
            return select(version) == 0 ? version : CustomFileVersion();
        }
        selected = createAndSelectCustomFileVersion(name, type);
        if (selected.isNull()) return CustomFileVersion();
    }
    // The version to copy is already the selected one; copying it onto itself is skipped.
    if (handleId(selected) == handleId(version)) return selected;
    // The content is taken over whatever rights the source has here: the level version
    // chose it and owns the selected version.
    return loadedProxy(selected)->copyContent(version) == 0 ? selected : CustomFileVersion();
}

// Derives a new version and selects it in one transaction level. When another version of the same
// file was selected, select() replaces it by the derived one.
CustomFileVersion CustomLevelVersion_proxy::derive(const CustomFileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNoVersionDerived, kModule, kLineDerive) << objectHandle(this);
        return CustomFileVersion();
    }
    if (ensureLoaded() != 0) return CustomFileVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion derived = loadedProxy(version)->deriveVersion();
    if (derived.isNull() || select(derived) != 0) {
        raiseServerError(kMessageNoVersionDerived, kModule, kLineDerive) << objectHandle(version.get()) << objectHandle(this);
        return CustomFileVersion();
    }
    return level.commit() == 0 ? derived : CustomFileVersion();
}

// Keeps the rule of one selected version per file: a version selected earlier is deselected before
// the new link is made. With version 1 selected, select() of version 2 first drops the link to 1,
// then creates and inserts the link to 2.
int CustomLevelVersion_proxy::select(const CustomFileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotSelected, kModule, kLineSelect) << objectHandle(this);
        return -1;
    }
    // Closes a failure with the message naming the version and this level version, after the more
    // exact message raised by the step that failed.
    const auto refuse = [&] {
        raiseServerError(kMessageNotSelected, kModule, kLineSelect) << objectHandle(version.get())
                                                                     << objectHandle(this);
        return -1;
    };
    if (ensureLoaded() != 0 || checkModify() != 0) return refuse();
    CustomFileVersion_proxy* proxy = loadedProxy(version);
    CustomFile_proxy* file = loadedProxy(proxy->customFile());
    // A level version links versions of its own level's files alone; copyInLevel relies on this
    // and tests the level before it calls.
    if (file == nullptr || !sameLevel(file->customLevel(), customLevel())) {
        raiseServerError(kMessageOtherLevel, kModule, kLineSelectOtherLevel);
        return refuse();
    }
    const LevelCustomFileLinkList list = fetchedList();
    if (list.isNull()) return refuse();
    // Selecting a version twice succeeds without a change, and no second link is made.
    if (!list.get()->find(version).isNull()) return 0;
    const int before = stackSize();
    const LevelCustomFileLink other = list.get()->find(proxy->customFile());
    // A failed search must not pass for "no other version selected", or the file could end up with
    // two links.
    if (stackSize() > before) return refuse();
    if (!other.isNull() && deselect(loadedProxy(other)->customFileVersion()) != 0) return refuse();
    const LevelCustomFileLink link(new LevelCustomFileLink_proxy(CustomLevelVersion(this), version));
    // The link's row is created before the link enters the list, so a link that could not be
    // created is not listed.
    if (link.get()->create() != 0 || list.get()->insert(link) != 0) return refuse();
    // Undoes the deactivation that deselectLocked makes when a version loses its last active
    // referrer.
    if (proxy->status() == Version_proxy::kDeactivated && proxy->activate() != 0) return refuse();
    return 0;
}

// Removes the link to a version under a lock on that version. A version that is not selected is an
// error here, unlike in remove(), which accepts it.
int CustomLevelVersion_proxy::deselect(const CustomFileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotDeselected, kModule, kLineDeselect) << objectHandle(this);
        return -1;
    }
    const auto refuse = [&] {
        raiseServerError(kMessageNotDeselected, kModule, kLineDeselect) << objectHandle(version.get())
                                                                         << objectHandle(this);
        return -1;
    };
    if (ensureLoaded() != 0 || checkModify() != 0) return refuse();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const LevelCustomFileLinkList list = fetchedList();
    const int before = stackSize();
    const LevelCustomFileLink link = list.isNull() ? LevelCustomFileLink() : list.get()->find(version);
    // Tested before the null link, so that a failed search is not reported as a missing link.
    if (stackSize() > before) return refuse();
    if (link.isNull()) {
        ExceptionHandler::instance().add(ERROR, kMessageMissing) << linkText(version);
        return refuse();
    }
    CustomFileVersion_proxy* proxy = loadedProxy(version);
    if (proxy->lockForRead(String(kDeselectReason)) != 0) {
        raiseServerError(kMessageNotDerived, kModule, kLineDeselectLock) << objectHandle(this);
        return -1;
    }
    // From here on the result is kept in a variable instead of being returned at once, because the
    // lock has to be released on success and on failure alike. The commit comes before the unlock,
    // so the version stays locked until the change is closed.
    int result = deselectLocked(proxy, link);
    if (result == 0 && level.commit() != 0) result = -1;
    // The qualified name calls this base's unlock directly, without virtual dispatch.
    proxy->RepositoryObject_proxy::unlock();
    return result;
}

int CustomLevelVersion_proxy::deselectLocked(CustomFileVersion_proxy* version, const LevelCustomFileLink& link) {
    const auto refuse = [&] {
        raiseServerError(kMessageNotDeselected, kModule, kLineDeselect) << objectHandle(version) << objectHandle(this);
        return -1;
    };
    // A count of 1 means that the link about to go is the last active referrer, so the version is
    // deactivated. With a count of 2 another one still uses it and it stays active. The count must
    // be read before dropLink changes it.
    if (version->activeReferrerCount() == 1 && version->deactivate() != 0) return refuse();
    return dropLink(link) == 0 ? 0 : refuse();
}

// The link leaves the list first and is destroyed afterwards. When the list refuses, the link's
// row is kept, so list and table still agree.
int CustomLevelVersion_proxy::dropLink(const LevelCustomFileLink& link) {
    const LevelCustomFileLinkList list = fetchedList();
    const ControlledObject member(static_cast<ControlledObject_proxy*>(link.get()));
    if (list.isNull() || list.get()->removeMember(member) != 0) return -1;
    return link.get()->destroy();
}

// The file owns its versions, so the removal goes through it. The flag lets a version that cannot
// be removed stay as it is.
int CustomLevelVersion_proxy::removeFromFile(CustomFileVersion_proxy* version) {
    CustomFile_proxy* file = loadedProxy(version->customFile());
    if (file == nullptr) return -1;
    return file->removeVersion(Version(static_cast<Version_proxy*>(version)), kKeepWhenKept);
}

int CustomLevelVersion_proxy::remove(const CustomFileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemove) << objectHandle(this);
        return -1;
    }
    if (ensureLoaded() != 0 || checkModify() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemove) << objectHandle(version.get())
                                                                        << objectHandle(this);
        return -1;
    }
    const LevelCustomFileLinkList list = fetchedList();
    // A null link is allowed: the version may not be selected here, and removeInLevel has its own
    // case for that.
    const LevelCustomFileLink link = list.isNull() ? LevelCustomFileLink() : list.get()->find(version);
    CustomFileVersion_proxy* proxy = loadedProxy(version);
    // Only a leaf can go. This is tested before the transaction level begins, so a refusal leaves
    // nothing changed.
    if (proxy->isLeaf() == 0) {
        raiseServerError(kMessageNotLeaf, kModule, kLineRemoveNotLeaf) << objectHandle(proxy);
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotLeafClosed) << objectHandle(proxy);
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (removeInLevel(proxy, link) != 0) {
        raiseServerError(kMessageNotDeselected, kModule, kLineRemoveFailed) << objectHandle(proxy) << objectHandle(this);
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}

// Acts by how often the version is selected. Not linked here: it is removed from its file when
// nobody selects it, and left alone otherwise. Linked here and elsewhere, say 3 selections: it is
// just deselected. Linked here alone: the link is dropped, and a frozen version is then removed
// from its file.
int CustomLevelVersion_proxy::removeInLevel(CustomFileVersion_proxy* version, const LevelCustomFileLink& link) {
    const int selections = version->referrerCount(0);
    if (link.isNull()) return selections == 0 ? removeFromFile(version) : 0;
    if (selections != 1) return deselect(CustomFileVersion(version));
    // The status is taken before the link is dropped, so that the decision below rests on the
    // state the version had when the call came.
    const int status = version->status();
    if (dropLink(link) != 0) return -1;
    return status == Version_proxy::kFrozen ? removeFromFile(version) : 0;
}

// --- the status loops ---------------------------------------------------------------------------

int CustomLevelVersion_proxy::eachSelected(const std::function<bool(CustomFileVersion_proxy*)>& wanted,
                                           const std::function<int(CustomFileVersion_proxy*)>& step, int message,
                                           int line) {
    // The shared loop of the three status methods: wanted picks the versions, step changes one,
    // and message and line say how a failure is reported. An unreadable selection gives -1 instead
    // of passing as an empty one.
    const int before = stackSize();
    const ORB_Sequence<CustomFileVersion> versions = customFileVersions();
    if (stackSize() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        CustomFileVersion_proxy* version = loadedProxy(versions[i]);
        // Versions that are not loaded or not wanted are passed over, and step runs for the
        // others. Of three wanted versions where the second fails, the first stays changed and the
        // third is not reached.
        if (version == nullptr || !wanted(version) || step(version) == 0) continue;
        raiseServerError(message, kModule, line) << objectHandle(this);
        return -1;
    }
    return 0;
}

int CustomLevelVersion_proxy::freezeCustomFileVersions(const String& comments) {
    // Versions already frozen are skipped, so a call repeated after a failure goes on with the
    // rest.
    return eachSelected([](CustomFileVersion_proxy* v) { return v->status() != Version_proxy::kFrozen; },
                        [&](CustomFileVersion_proxy* v) { return v->freeze(comments); }, kMessageNotFrozen, kLineFreeze);
}

int CustomLevelVersion_proxy::activateCustomFileVersions() {
    // Versions in another state than deactivated, frozen ones among them, are left as they are.
    return eachSelected([](CustomFileVersion_proxy* v) { return v->status() == Version_proxy::kDeactivated; },
                        [](CustomFileVersion_proxy* v) { return v->activate(); }, kMessageNotActivated, kLineActivate);
}

int CustomLevelVersion_proxy::deactivateCustomFileVersions() {
    // A version that still has an active referrer is skipped, so one in use elsewhere is not
    // switched off from here.
    return eachSelected([](CustomFileVersion_proxy* v) { return v->activeReferrerCount() == 0; },
                        [](CustomFileVersion_proxy* v) { return v->deactivate(); }, kMessageNotDeactivated,
                        kLineDeactivate);
}

// The row code generated from the description (repository/generated/CustomLevelVersion.orb).
#include "repository/rows/CustomLevelVersion_row.inc"
