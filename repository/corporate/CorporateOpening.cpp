// Opening a repository and creating a new one (module corporate). See
// repository/corporate/CorporateOpening.h.
#include "repository/corporate/CorporateOpening.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "database/Database.h"
#include "database/SSADbHandler.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "orb/ORB_object.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/RepositoryServerDefinition.h"
#include "repository/files/FSActionLogFile.h"
#include "services/LockManager.h"

namespace {

constexpr char kModule[] = "corporate";
constexpr int kMaxNameLength = 80;

// The read action of the corporate's class record.
constexpr int kReadAction = 0x8;

// The lines of the raising sites.
constexpr int kLineNotConnected = 1181;
constexpr int kLineLockManager = 1187;
constexpr int kLineNoCorporateRow = 1200;
constexpr int kLineNoCorporateRowClose = 1201;
constexpr int kLineOtherRelease = 1206;
constexpr int kLineOtherReleaseClose = 1207;
constexpr int kLineNoObject = 1213;
constexpr int kLineNoObjectClose = 1214;
constexpr int kLineNoCorporate = 1220;
constexpr int kLineNoCorporateClose = 1221;
constexpr int kLineRowMissing = 1239;
constexpr int kLineRowNotRead = 1241;
constexpr int kLineRowNotReadClose = 1242;
constexpr int kLineNotReadable = 1249;
constexpr int kLineNotCached = 1259;
constexpr int kLineOpenGrowth = 1271;
constexpr int kLineBadCorporateName = 1300;
constexpr int kLineNoDirectory = 1314;
constexpr int kLineNotDefined = 1332;
constexpr int kLineNoCorporateObject = 1340;
constexpr int kLineCorporateObjectFailed = 1349;
constexpr int kLineDatabaseNotCreated = 1356;
constexpr int kLineTablesNotCreated = 1391;
constexpr int kLineStorageNotCreated = 1399;
constexpr int kLineCreationNotCommitted = 1408;

constexpr char kCorporateTable[] = "corporate0";
constexpr char kCorporateKind[] = "corporate";

// Releases the process-wide Database when it holds the connection, so that the connection
// values set next are the ones the next connect uses.
Database& releasedDatabase() {
    Database& db = theDatabase();
    if (Database::connected() == &db) SSADbHandler::of(db)->disconnect();
    return db;
}

Corporate notOpened(int line) {
    raiseServerError(kMessageNotOpened, kModule, line);
    return Corporate();
}

// 112159 at line naming the corporate table, then 112152 at closeLine.
Corporate unreadable(int line, int closeLine) {
    raiseServerError(kMessageNotRead, kModule, line) << Message(MESSAGE, kMessageCorporateTable).text();
    return notOpened(closeLine);
}

// The corporate whose identifier "corporate0" holds, when its release is this system's; null
// after the messages of the step that failed.
Corporate namedCorporate() {
    OBID id;
    String release;
    Database& db = theDatabase();
    db.newSelect();
    db.select("c_id", &id);
    db.select("c_release", &release);
    db.from(kCorporateTable);
    if (db.execute() != 0) return unreadable(kLineNoCorporateRow, kLineNoCorporateRowClose);
    if (release != Corporate_proxy::kRelease) {
        raiseServerError(kMessageOtherRelease, kModule, kLineOtherRelease);
        return notOpened(kLineOtherReleaseClose);
    }
    const ORB_object object(id);
    if (object.isNull()) return unreadable(kLineNoObject, kLineNoObjectClose);
    const Corporate corporate = Corporate::narrow(object);
    if (corporate.isNull()) return unreadable(kLineNoCorporate, kLineNoCorporateClose);
    return corporate;
}

// Replays what an interrupted transaction left in the file store's log: 0 or -1.
int recoverActionLog() {
    auto* log = dynamic_cast<FSActionLogFile*>(FSActionLog::installed());
    return log == nullptr ? 0 : log->recover();
}

// Whether the directory exists; when it does not, the system's error is on the stack.
bool directoryExists(const String& path) {
    const int found = isAccessible(path);
    if (found == 0) ExceptionHandler::instance().add(Message::systemError());
    return found == 1;
}

// The closing message of a failed creation, then the definition withdrawn: null.
Corporate withdrawn(RepositoryServerDefinition& definition, int number, int line) {
    raiseServerError(number, kModule, line);
    definition.cancel();
    return Corporate();
}

// The server defined under the name and the new corporate made and fetched; null after the
// closing message, with the definition withdrawn.
Corporate definedCorporate(RepositoryServerDefinition& definition, const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Any message fails the creation, also one from before it; a definition made all the same
    // is withdrawn, so that its name stays free.
    if (definition.define(name) == 0 || errors.count() > 0) {
        return withdrawn(definition, kMessageNotDefined, kLineNotDefined);
    }
    const Corporate made = Corporate::create(theImplemId, 0);
    if (made.isNull()) return withdrawn(definition, kMessageNoCorporateObject, kLineNoCorporateObject);
    Corporate_proxy* proxy = made.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->setStateWord(proxy->load());
    if (errors.count() > 0) return withdrawn(definition, kMessageNoCorporateObject, kLineCorporateObjectFailed);
    return made;
}

}  // namespace

Corporate CorporateOpening::open(const String& host, const String& server, const String& directory,
                                 const String& databaseName, const String& user, const String& password, int trusted) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    errors.setMark(mark);
    Database& db = releasedDatabase();
    db.setHost(host);
    db.setServer(server);
    db.setDirectory(directory);
    db.setDatabaseName(databaseName);
    db.setUserName(user);
    db.setPassword(password, 1);
    if (SSADbHandler::of(db)->connect() != 0) return notOpened(kLineNotConnected);
    LockManager::instance();
    if (errors.count() > mark) return notOpened(kLineLockManager);
    TransactionOnLevel level;
    if (level.begin() != 0) return Corporate();
    const Corporate corporate = namedCorporate();
    if (corporate.isNull() || CorporateOpening(*corporate.get()).openSteps(trusted) != 0) return Corporate();
    if (level.commit() != 0) return Corporate();
    if (errors.count() > mark) return notOpened(kLineOpenGrowth);
    return corporate;
}

int CorporateOpening::openSteps(int trusted) {
    if (corporate_.stateWord() == ORB_proxy::kNotFetched) corporate_.setStateWord(corporate_.load());
    corporate_.clearCache();
    corporate_.copyConnection();
    if (corporate_.selectById() != 0) {
        if (theDatabase().status() == Database::kNoRow) {
            raiseServerError(kMessageMissing, kModule, kLineRowMissing) << corporate_.id().asString();
        }
        raiseServerError(kMessageNotRead, kModule, kLineRowNotRead) << corporate_.id().asString();
        notOpened(kLineRowNotReadClose);
        return -1;
    }
    corporate_.setStateWord(ORB_proxy::kPresent);
    if (trusted == 0 && corporate_.checkPermission(kReadAction) != 0) {
        notOpened(kLineNotReadable);
        return -1;
    }
    Transaction::setLogDirectory(corporate_.repositoryDirectory_.path());
    if (trusted != 0) {
        corporate_.touchCache();
        if (corporate_.cacheEntry() == nullptr) {
            notOpened(kLineNotCached);
            return -1;
        }
    }
    return recoverActionLog() == 0 ? 0 : -1;
}

Corporate CorporateOpening::createCorporate(const String& name, const String& host, const String& server,
                                            const String& databaseDirectory, const String& databaseName,
                                            const String& user, const String& password, const String& directory) {
    const String corporateName = removeWhiteSpace(name, kMaxNameLength);
    if (Corporate_proxy::checkName(String(kCorporateKind), corporateName) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineBadCorporateName) << String("corporate ") + corporateName;
        return Corporate();
    }
    Database& db = releasedDatabase();
    db.setDatabaseName(databaseName);
    db.setHost(host);
    db.setServer(server);
    db.setUserName(user);
    db.setPassword(password, 0);
    db.setDirectory(databaseDirectory);
    if (!directoryExists(directory)) {
        raiseServerError(kMessageDirectoryMissing, kModule, kLineNoDirectory) << directory;
        return Corporate();
    }
    RepositoryServerDefinition definition;
    const Corporate made = definedCorporate(definition, corporateName);
    if (made.isNull()) return Corporate();
    if (SSADbHandler::of(db)->createDatabase() < 0) {
        raiseServerError(kMessageDatabaseNotCreated, kModule, kLineDatabaseNotCreated) << databaseName;
        definition.cancel();
        return Corporate();
    }
    Corporate_proxy* proxy = made.get();
    CorporateOpening(*proxy).takeNewRepository(corporateName, directory, password);
    Transaction::setLogDirectory(directory);
    if (CorporateOpening(*proxy).buildNewRepository(definition) != 0) return Corporate();
    Transaction::setLogDirectory(proxy->repositoryDirectory_.path());
    definition.acknowledge();
    return made;
}

void CorporateOpening::takeNewRepository(const String& name, const String& directory, const String& password) {
    corporate_.clearCache();
    // Nothing is stored yet: the attributes set here are the whole object.
    corporate_.setStateWord(ORB_proxy::kPresent);
    corporate_.name_ = name;
    corporate_.copyConnection();
    corporate_.databasePassword_ = password;
    String absolute = directory;
    makeAbsolute(absolute);
    corporate_.directory_ = absolute;
    String path = directory;
    corporate_.repositoryDirectory_ = joinPath(path, name);
    corporate_.tmpDirectory_ = corporate_.repositoryDirectory_.tmpDir();
    corporate_.release_ = Corporate_proxy::kRelease;
}

int CorporateOpening::buildNewRepository(RepositoryServerDefinition& definition) {
    // Kept apart: a failed commit unloads the corporate.
    const FSDir tree = corporate_.repositoryDirectory_;
    TransactionOnLevel level;
    if (level.begin() != 0) return abandonNewRepository(definition, 0);
    if (corporate_.runCreateScript() != 0) return abandonNewRepository(definition, kLineTablesNotCreated);
    if (corporate_.create() != 0) return abandonNewRepository(definition, kLineStorageNotCreated);
    if (level.commit() == 0) return 0;
    tree.remove(1);
    return abandonNewRepository(definition, kLineCreationNotCommitted);
}

int CorporateOpening::abandonNewRepository(RepositoryServerDefinition& definition, int line) {
    // The transaction goes before the database it runs in: erasing only disconnects, and the
    // objects it logged would otherwise be stored by the next one.
    if (Transaction::active()) Transaction::abort();
    SSADbHandler::of(theDatabase())->eraseDatabase();
    definition.cancel();
    if (line != 0) raiseServerError(kMessageNotCreated, kModule, line) << corporate_.id().asString();
    return -1;
}
