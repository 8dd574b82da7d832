// Corporate group versions (module crpgrpv). See repository/corporate/CorporateGroupVersion_proxy.h.
#include "repository/corporate/CorporateGroupVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/File.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/FileVersionCalls.h"
#include "repository/corporate/ProjectStateCalls.h"
#include "repository/corporate/SavedGroupVersionCalls.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"

namespace {

// The project tables read: the reuse links of system versions, the saved-group versions and
// their file links.
constexpr char kReuseLinkBase[] = "syscplink";
// This name and the next serve both as table base names and as aliases in takeBackMarks(), whose
// conditions spell them out. Changing one here means changing those conditions too.
constexpr char kSavedGroupVersionBase[] = "svdgrpv";
constexpr char kFileLinkBase[] = "sgrfilink";

// Answers 0 when the group, its corporate or the table owner is missing. It works on the group
// passed in because the constructor calls it before group_ is set.
uint32_t corporateTableIdOf(const CorporateGroup& group) {
    const Corporate corp = group.isNull() ? Corporate() : group.get()->corporate();
    TableOwner* owner = corp.isNull() ? nullptr : corp.get()->tableOwner();
    return owner != nullptr ? static_cast<uint32_t>(owner->tableId()) : 0;
}

FileVersionCalls* marksOf(const FileVersion& version) {
    return callsOf<FileVersionCalls>(version);
}

}  // namespace

// The message names the class of the missing object, taken from the handle's type, and the line
// tells the calling sites apart.
template <class Handle>
bool CorporateGroupVersion_proxy::present(const Handle& handle, int line) {
    if (!handle.isNull()) return true;
    raiseServerError(kMessageMissing, kModule, line) << Handle::descriptor().name;
    return false;
}

// Returns -1 after raising the message, so callers test for a negative value and add no message of
// their own.
int CorporateGroupVersion_proxy::tableIdOf(const Project& project, int line) {
    TableOwner* owner = project.isNull() ? nullptr : project.get()->tableOwner();
    if (owner != nullptr) return owner->tableId();
    raiseServerError(kMessageMissing, kModule, line) << Project_classInfo.name;
    return -1;
}

CorporateGroupVersion_proxy::CorporateGroupVersion_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

CorporateGroupVersion_proxy::CorporateGroupVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

// The identifier is drawn with the corporate's table id, while tableOwner() answers the project's
// owner. The creation time is that of construction, not of create().
CorporateGroupVersion_proxy::CorporateGroupVersion_proxy(const CorporateGroup& group, int versionNumber,
                                                         const SavedGroupVersion& savedGroupVersion,
                                                         const String& comments)
    : RepositoryObject_proxy(CorporateGroupVersion_classInfo, corporateTableIdOf(group)),
      group_(group),
      versionNumber_(versionNumber),
      savedGroupVersion_(savedGroupVersion),
      comments_(comments),
      createTime_(Date::now()) {}

CorporateGroupVersion_proxy::~CorporateGroupVersion_proxy() = default;

// The order of the insertions is the order of the message's arguments: the number first, then the
// group.
String CorporateGroupVersion_proxy::fullName(const CorporateGroup& group, int versionNumber) {
    FullName text(kMessageVersionText);
    text << versionNumber << objectHandle(group.get());
    return text.text();
}

String CorporateGroupVersion_proxy::fullName() {
    return fullName(corporateGroup(), versionNumber());
}

Corporate CorporateGroupVersion_proxy::corporate() {
    const CorporateGroup group = corporateGroup();
    return group.isNull() ? Corporate() : group.get()->corporate();
}

int CorporateGroupVersion_proxy::versionNumber() {
    return ensureLoaded() == 0 ? versionNumber_ : 0;
}

String CorporateGroupVersion_proxy::comments() {
    return ensureLoaded() == 0 ? comments_ : String();
}

Date CorporateGroupVersion_proxy::createTime() {
    return ensureLoaded() == 0 ? createTime_ : Date();
}

SavedGroupVersion CorporateGroupVersion_proxy::savedGroupVersion() {
    return ensureLoaded() == 0 ? savedGroupVersion_ : SavedGroupVersion();
}

CorporateGroup CorporateGroupVersion_proxy::corporateGroup() {
    return ensureLoaded() == 0 ? group_ : CorporateGroup();
}

// An empty sequence can mean no saved-group version, no files or a failed read. Callers that must
// know the difference compare the error count before and after the call.
ORB_Sequence<FileVersion> CorporateGroupVersion_proxy::fileVersions() {
    const SavedGroupVersion published = savedGroupVersion();
    return published.isNull() ? ORB_Sequence<FileVersion>() : published.get()->fileVersions();
}

Project CorporateGroupVersion_proxy::project() {
    const CorporateGroup group = corporateGroup();
    return group.isNull() ? Project() : group.get()->project();
}

int CorporateGroupVersion_proxy::ownerId() {
    const CorporateGroup group = corporateGroup();
    return group.isNull() ? 0 : group.get()->ownerId();
}

SecurityLevel CorporateGroupVersion_proxy::securityLevel() {
    const Corporate corp = corporate();
    return corp.isNull() ? SecurityLevel() : corp.get()->securityLevel();
}

// A project whose state cannot be asked counts as not operable, and every nonzero online answer
// becomes 1.
int CorporateGroupVersion_proxy::isOperable() {
    ProjectStateCalls* state = callsOf<ProjectStateCalls>(project());
    return state != nullptr && state->isOnline() != 0 ? 1 : 0;
}

TableOwner* CorporateGroupVersion_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

void CorporateGroupVersion_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    group_ = CorporateGroup();
    versionNumber_ = 0;
    savedGroupVersion_ = SavedGroupVersion();
    comments_ = String();
    createTime_ = Date();
}

// Marks each offered file version as incorporated before the own row is stored. The first file
// version that cannot be marked ends the creation, so no row is written for it.
int CorporateGroupVersion_proxy::create() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const ORB_Sequence<FileVersion> offered = fileVersions();
    // The read returns no status, so a grown count is the only sign of failure: with 2 errors
    // before and 3 after, the creation stops. Without this test a failed read would look like a
    // version without files, and the row would be stored with nothing marked.
    if (errors.count() > mark) return -1;
    for (int32_t i = 0; i < offered.length; ++i) {
        FileVersionCalls* marks = marksOf(offered[i]);
        if (marks == nullptr || marks->incorporate() != 0) return -1;
    }
    return ControlledObject_proxy::create();
}

// Collects all it needs first, then opens a transaction level in which the reuse check, the marks,
// the saved-group version's link and the own row succeed or fail together.
int CorporateGroupVersion_proxy::destroy() {
    // The steps below read savedGroupVersion_ directly instead of through its accessor, so the row
    // must be loaded here.
    if (ensureLoaded() != 0) return -1;
    // Leaving the saved-group version releases its reference: the version lives on until the end.
    const CorporateGroupVersion self(this);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    // Read while the saved-group version is still linked, since destroyParts() cuts that link.
    const ORB_Sequence<FileVersion> offered = fileVersions();
    const Corporate corp = corporate();
    if (!present(corp, kLineDestroyNoCorporate) ||
        !present(savedGroupVersion_, kLineDestroyNoSavedGroupVersion)) {
        return -1;
    }
    const ORB_Sequence<Project> projects = corp.get()->projects();
    // The count was taken before the file versions were read, so this one test covers that read,
    // the corporate's and the projects'.
    if (errors.count() > mark) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Counted after the level has begun, so that the comparison below sees only messages raised by
    // the steps inside it.
    const int begun = errors.count();
    // The reuse check comes first, before anything is changed. The result is the commit's, so a
    // failed commit is reported as a failed destroy.
    if (checkNotReused(projects) == 0 && destroyParts(offered) == 0) return level.commit();
    // A step that failed without a message of its own must still roll the level back.
    if (errors.count() == begun) raiseServerError(kMessageNotDestroyed, kModule, kLineStepFailed) << id().asString();
    return -1;
}

int CorporateGroupVersion_proxy::destroyParts(const ORB_Sequence<FileVersion>& offered) {
    // The marks go first, while the saved-group version that leads to the project's tables is
    // still linked.
    if (takeBackMarks(offered) != 0) return -1;
    SavedGroupVersionCalls* published = callsOf<SavedGroupVersionCalls>(savedGroupVersion_);
    if (published == nullptr || published->clearCorporateGroupVersion() != 0) return -1;
    // The own rights and row go inside the level, so that a failure here also keeps the marks
    // and the saved-group version's link.
    return ControlledObject_proxy::destroy();
}

// Each project has its own table of reuse links, so all of them are searched, and a single link in
// one project is enough to refuse. Returns 0 only when every table was read and held no link.
int CorporateGroupVersion_proxy::checkNotReused(const ORB_Sequence<Project>& projects) {
    Database& db = theDatabase();
    for (int32_t i = 0; i < projects.length; ++i) {
        const int tableId = tableIdOf(projects[i], kLineDestroyNoTables);
        if (tableId < 0) return -1;
        const String table = ::tableName(kReuseLinkBase, tableId);
        OBID link;
        Query* query = db.newSelect();
        db.select("c_id", &link);
        db.from(table.chars());
        db.where("c_crpgrpv = ", id());
        // Here 0 means that a row was found, which is the refusing case. Any other result is
        // either no row or an error, and the status below tells which.
        if (db.execute(query) == 0) {
            raiseServerError(kMessageMarkedNotRemoved, kModule, kLineReused) << id().asString();
            return -1;
        }
        if (db.status() < 0) return -1;
    }
    return 0;
}

// Takes the incorporated mark only from file versions that no other published saved-group version
// of the project offers. If A and B both offer a file version, destroying A's corporate version
// leaves its mark because B is found; destroying B's later finds no other and takes the mark back.
int CorporateGroupVersion_proxy::takeBackMarks(const ORB_Sequence<FileVersion>& offered) {
    // With nothing offered there is no mark to take back, so the project and its tables are not
    // needed.
    if (offered.length == 0) return 0;
    const int tableId = tableIdOf(savedGroupVersion_.get()->project(), kLineMarksNoProject);
    if (tableId < 0) return -1;
    const String versions = ::tableName(kSavedGroupVersionBase, tableId);
    const String links = ::tableName(kFileLinkBase, tableId);
    Database& db = theDatabase();
    for (int32_t i = 0; i < offered.length; ++i) {
        OBID link;
        Query* query = db.newSelect();
        db.select("c_id", &link, kFileLinkBase);
        db.from(versions.chars(), kSavedGroupVersionBase);
        db.from(links.chars(), kFileLinkBase);
        // A nil link marks a saved-group version that is not published; such a version does not
        // keep the mark.
        db.where("svdgrpv.c_crpgrpv != ", OBID::nil());
        // The own saved-group version still carries its link at this point, as destroyParts()
        // clears it afterwards. Without this condition it would find itself and no mark would ever
        // be taken back.
        db.where("and svdgrpv.c_id != ", handleId(savedGroupVersion_));
        db.where("and sgrfilink.c_svdgrpv = svdgrpv.c_id");
        db.where("and sgrfilink.c_filev = ", handleId(offered[i]));
        // Another published saved-group version of the project still offers it.
        if (db.execute(query) == 0) continue;
        // A failed query must not pass for "no other offers it", or a mark still needed would be
        // removed.
        if (db.status() < 0) return -1;
        FileVersionCalls* marks = marksOf(offered[i]);
        if (marks == nullptr || marks->unincorporate() != 0) return -1;
    }
    return 0;
}

// Gathers the system versions from every project's reuse links. A failure in one project discards
// what was found so far, so the answer is never a partial list, but an empty one may also mean
// failure, told by the messages. Nothing here removes repeats: a system version with two links to
// this version appears twice.
ORB_Sequence<SystemVersion> CorporateGroupVersion_proxy::reusedIn() {
    if (ensureLoaded() != 0) return ORB_Sequence<SystemVersion>();
    const Corporate corp = corporate();
    if (!present(corp, kLineReusedInNoCorporate)) return ORB_Sequence<SystemVersion>();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const ORB_Sequence<Project> projects = corp.get()->projects();
    if (errors.count() > mark) return ORB_Sequence<SystemVersion>();
    ORB_Sequence<SystemVersion> users;
    Database& db = theDatabase();
    for (int32_t i = 0; i < projects.length; ++i) {
        const int tableId = tableIdOf(projects[i], kLineReusedInNoTables);
        if (tableId < 0) return ORB_Sequence<SystemVersion>();
        const String table = ::tableName(kReuseLinkBase, tableId);
        OBID user;
        Query* query = db.newSelect();
        db.select("c_systemv", &user);
        db.from(table.chars());
        db.where("c_crpgrpv = ", id());
        while (db.fetch(query) == 0) *users.at(users.length, 1) = SystemVersion(user);
        // The fetch loop ends in the same way after the last row and on an error; only a negative
        // status tells them apart.
        if (db.status() < 0) {
            raiseServerError(kMessageNotRead, kModule, kLineReusedInFailed) << id().asString();
            return ORB_Sequence<SystemVersion>();
        }
    }
    return users;
}

// Both the name and the type must match exactly, and the first match in the saved-group version's
// order wins.
FileVersion CorporateGroupVersion_proxy::findFileVersion(const String& qualifiedName, const String& type) {
    const ORB_Sequence<FileVersion> offered = fileVersions();
    for (int32_t i = 0; i < offered.length; ++i) {
        const File file = offered[i].isNull() ? File() : offered[i].get()->file();
        // A file version without its file ends the search with a message instead of being passed
        // over, so a null result with a message differs from a plain miss.
        if (!present(file, kLineNoFile)) return FileVersion();
        // The name is built with kQualifiedNameSeparator, so the caller's qualifiedName must use
        // the same separator to match.
        if (file.get()->qualifiedName(kQualifiedNameSeparator) == qualifiedName && file.get()->type() == type) {
            return offered[i];
        }
    }
    // Reached when nothing matched; this class raises no message for that.
    return FileVersion();
}

// The row code generated from the description (repository/generated/CorporateGroupVersion.orb).
#include "repository/rows/CorporateGroupVersion_row.inc"
