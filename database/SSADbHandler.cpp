// SSADbHandler: the connection to the embedded-SQL engine, the classification of its result
// codes, the making of the engine's queries, the connection hooks, and the creation and
// erasure of database files.
#include "database/SSADbHandler.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/FileStatus.h"
#include "base/KeyNames.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "base/ZQVar.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/DatabaseTemplate.h"
#include "database/EngineTools.h"
#include "database/NilObidText.h"
#include "database/SecretWipe.h"
#include "database/SSAQuery.h"
#include "database/SSARowInsert.h"
#include "database/TraceSql.h"
#include "message/Messages110.h"
#include "platform/esql/esql.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// SQLCODEs that the classification treats by name.
constexpr std::int32_t kSqlOk = 0;
constexpr std::int32_t kSqlNoRow = 100;
constexpr std::int32_t kSqlTruncated = 101;
// An engine warning that the client reports with a negative code; it counts as success.
constexpr std::int32_t kSqlWarningAsError = -96;

constexpr const char* kReleaseStatement = "ROLLBACK WORK RELEASE";
// The release flag of dbpp_rollback that ends the connection.
constexpr int kReleaseConnection = 1;

constexpr const char* kLocalEngine = "DBENG50 ";
// The host name goes between this text and kRemoteClientEnd, which closes the brace: host db1
// gives DBCLIENT -x tcpip{DOBROAD=NO;HOST=db1} and a blank.
constexpr const char* kRemoteClientStart = "DBCLIENT -x tcpip{DOBROAD=NO;HOST=";
constexpr const char* kRemoteClientEnd = "} ";
// The quote of an identifier (a name) in a statement's text.
constexpr char kIdentifierQuote = '"';

// The hook templates and the variables every hook gets, in the order they are set.
constexpr const char* kConnectHook = "db_connect";
constexpr const char* kDisconnectHook = "db_disconnect";
constexpr const char* kCreateHook = "db_create";
constexpr const char* kNameVariable = "databaseName";
constexpr const char* kUserVariable = "databaseUser";
constexpr const char* kServerVariable = "databaseServer";
constexpr const char* kHostVariable = "databaseHost";
constexpr const char* kDirectoryVariable = "databaseDirectory";

// The directory text of a Database before one is set.
constexpr const char* kUnsetDirectory = ".";
constexpr const char* kLogExtension = "log";

// The isolation option of a new database.
constexpr int kPermanentOption = 0;
constexpr const char* kOptionUser = "PUBLIC";
constexpr const char* kIsolationOption = "Isolation_level";
// An array and not a pointer, so that sizeof gives the length with its closing zero, here 2.
constexpr const char kIsolationLevel[] = "1";

constexpr const char* kPathSeparators = "/\\";
constexpr const char* kParentDirectory = "..";

// The raw SQLCODE seen by the latest checkError, shared by all handlers of the process. It keeps
// its value until the next check, so a caller that needs it later must copy it first.
std::int32_t lastCode = 0;

// value in double quotes, every '"' inside doubled: the form the connect string reads back
// exactly, whatever the value holds.
std::string quotedValue(const char* value) {
    // For example, a"b becomes "a""b", and an empty value becomes a pair of quotes.
    std::string quoted(1, kIdentifierQuote);
    for (const char* c = value; *c != '\0'; ++c) {
        quoted += *c;
        if (*c == kIdentifierQuote) quoted += kIdentifierQuote;
    }
    quoted += kIdentifierQuote;
    return quoted;
}

// Writes the separator before the key, so the text must already hold a first key. The value must
// have gone through quotedValue, since nothing is quoted here.
void appendKey(std::string& text, const char* key, const std::string& quoted) {
    text += ';';
    text += key;
    text += '=';
    text += quoted;
}

// The message number of an engine code: its absolute value.
int engineMessageNumber(std::int32_t code) {
    long long magnitude = code < 0 ? -static_cast<long long>(code) : code;
    return static_cast<int>(magnitude);
}

bool traceRequested() {
    ZQVar* variable = ZQUBEnvironment::instance()->getVar(ZQKey::dbtracesql);
    return variable != nullptr && variable->intValue() > 0;
}

using DescriptorArea = std::unique_ptr<SQLDA, decltype(&free_sqlda)>;

// The status word of a failed engine step: the engine's code, or -1 when the step failed
// before reaching the engine.
std::int32_t failureStatus() {
    // Zero and positive codes also become -1, so a failed step never leaves a status that reads as
    // success or as "no row".
    return lastCode < 0 ? lastCode : -1;
}

// Installs the maker while the program starts, for every program that links this binding.
[[maybe_unused]] const bool installedAtStart = (SSADbHandler::install(), true);

// Whether path names a directory; true also when its status cannot be read (the system's
// error is then on the stack).
bool isDirectory(const String& path) {
    const FileStatus status(path);
    return status.valid == 0 || (status.exists != 0 && status.type == FileStatus::Directory);
}

}  // namespace

SSADbHandler::SSADbHandler(Database& database) : DatabaseHandler(database) {}

SSADbHandler::~SSADbHandler() = default;

DatabaseHandler* SSADbHandler::newDbHandler(Database& database) {
    return new SSADbHandler(database);
}

void SSADbHandler::install() {
    setDbHandlerMaker(&SSADbHandler::newDbHandler);
}

SSADbHandler* SSADbHandler::of(Database& database) {
    // Null when the database has no handler or one of another engine binding.
    return dynamic_cast<SSADbHandler*>(database.handler());
}

// ---- engine results ----

SQLCA& SSADbHandler::sqlca() {
    // The engine calls made here share this one area, so a result must be checked before the next
    // call overwrites it.
    static SQLCA* area = new SQLCA();  // lives until exit, also while statics are destroyed
    return *area;
}

std::int32_t SSADbHandler::lastSqlCode() {
    return lastCode;
}

int SSADbHandler::maxStringLength() {
    return kMaxShortStringLength;
}

const char* SSADbHandler::nilObidText() {
    return kNilObidText;
}

namespace {

// Reports the engine's message of a failed call; kept apart from the check, which every
// successful call passes through.
[[gnu::noinline]] void reportEngineError(Database& database, SQLCA& area, int code) {
    // The message is fetched from the same area that holds the failure, so no engine call may come
    // between the failed one and this.
    char text[SQL_MESSAGE_SIZE];
    sqlerror_message(&area, text, sizeof text);
    Message engineMessage(ERROR, engineMessageNumber(code), MessageTemplate::literal(String(text)));
    database.report(engineMessage);
}

}  // namespace

// Sorts the code in the shared area into three outcomes: 0 for success, which includes 101 and
// -96; 100 for no row, without a report; and any other code, reported and returned unchanged.
// lastCode takes the raw code in every case, so it can be 101 or -96 although the answer is 0.
int SSADbHandler::checkError() {
    SQLCA& area = sqlca();
    lastCode = area.sqlcode;
    if (lastCode == kSqlNoRow) return kSqlNoRow;
    if (lastCode == kSqlOk || lastCode == kSqlTruncated || lastCode == kSqlWarningAsError) return 0;
    reportEngineError(database(), area, lastCode);
    return lastCode;
}

Query* SSADbHandler::newQuery(int kind) {
    return new SSAQuery(kind);
}

bool SSADbHandler::reusesQuery(const Query& query) const {
    // Compares the exact dynamic type, which is the one newQuery makes. A query of a class derived
    // from SSAQuery is not reused, because restart could not turn it into a plain one.
    return typeid(query) == typeid(SSAQuery);
}

int SSADbHandler::insertRow(const DatabaseObject& row, const String& table) {
    return SSARowInsert::insertRow(row, table);
}

// ---- connect string ----

bool SSADbHandler::isLocalHost(const String& host) {
    // An unset host means this machine. Any other name is compared with the machine's own, and
    // when that name is not available the host counts as remote.
    if (host.isEmpty() || host == ZQ_Host::kLoopbackName) return true;
    ZQ_Host local;
    return local.name() != nullptr && host == local.name();
}

String SSADbHandler::databaseFilePath(const Database& database) {
    // Connecting, creating and erasing all take the path from here, so they agree on the file.
    PathName file(database.directory(), database.databaseName(), kDatabaseExtension);
    return String(file.fullName());
}

// Builds the key list for db_string_connect. With no host and no server set, a database named
// orders gets ENG="orders" and the local engine as START; a remote host gets no ENG key, and its
// name goes into START instead. The result holds the plain password, so the caller must wipe it
// after use.
std::string SSADbHandler::connectString(const Database& database, const String& password) {
    std::string text = "UID=" + quotedValue(kUser);
    appendKey(text, "PWD", quotedValue(password.chars()));
    if (isLocalHost(database.host())) {
        const String& engine =
            database.server().isEmpty() ? database.databaseName() : database.server();
        appendKey(text, "ENG", quotedValue(engine.chars()));
        appendKey(text, "START", quotedValue(kLocalEngine));
    } else {
        std::string start = kRemoteClientStart;
        start += database.host().chars();
        start += kRemoteClientEnd;
        appendKey(text, "START", quotedValue(start.c_str()));
    }
    // An installation setting: added exactly as written, separators included.
    ZQVar* options = ZQUBEnvironment::instance()->getVar(ZQKey::dboptions);
    if (options != nullptr) text += options->value().chars();
    text += ";AutoStop=yes";
    appendKey(text, "DBN", quotedValue(database.databaseName().chars()));
    appendKey(text, "DBF", quotedValue(databaseFilePath(database).chars()));
    return text;
}

// ---- names ----

bool SSADbHandler::isPlainFileName(const String& name) {
    // The name becomes part of a file path, so it must not lead out of the database's directory:
    // a/b, a\b and a..b are refused, while a.b passes.
    if (name.isEmpty()) return false;
    return std::strpbrk(name.chars(), kPathSeparators) == nullptr &&
           std::strstr(name.chars(), kParentDirectory) == nullptr;
}

// Only puts the message on the error stack; the database's status is left to the caller, as
// refusesName does.
int SSADbHandler::checkName(const String& name) {
    if (isPlainFileName(name)) return 0;
    ExceptionHandler::instance().add(ERROR, kMessageBadName) << name;
    return -1;
}

bool SSADbHandler::refusesName() {
    Database& db = database();
    if (checkName(db.databaseName()) == 0) return false;
    db.setStatus(-1);
    return true;
}

int SSADbHandler::checkNewDirectory(const String& directory, bool mustBeDirectory) {
    // The default directory text counts as not set, although it would be a valid path, so a
    // database is not created in whatever directory the program runs in.
    if (directory == kUnsetDirectory) {
        ExceptionHandler::instance().add(ERROR, kMessageNoDirectory);
        return -1;
    }
    // The flag chooses the test: either the path must be a directory, or it need only be
    // accessible. An unreadable status passes the directory test.
    if (mustBeDirectory ? !isDirectory(directory) : isAccessible(directory) == 0) {
        ExceptionHandler::instance().add(ERROR, kMessageNoSuchDirectory) << directory;
        return -1;
    }
    return 0;
}

// ---- connection ----

String SSADbHandler::plainPassword() const {
    const Database& db = database();
    // A scrambled text should be checked with isScrambledText beforehand, as connect does, because
    // this function has no way to answer a failure.
    return db.crypted() ? unscramble(db.password()) : db.password();
}

void SSADbHandler::openTrace() {
    if (!traceRequested()) return;
    TraceSql& trace = TraceSql::instance();
    trace.setFileName(TraceSql::kFileName);
    if (trace.open() != 0) {
        // A trace that cannot be opened does not fail the connection: its errors are printed and
        // taken off the stack, so they are not mistaken for errors of the connection.
        ExceptionHandler::instance().print();
        ExceptionHandler::instance().clear();
    }
    trace.write(TraceSql::connectedEntry(database().databaseName()));
}

// Loads the template, sets the variables, expands it and runs the resulting script, in that order.
// fileName is set before the first failure can occur, so a caller can name the file in its message
// whatever the result.
SSADbHandler::HookResult SSADbHandler::runHook(const char* name, String& fileName) {
    Database& db = database();
    DatabaseTemplate hook(name, DatabaseTemplate::kExtension);
    fileName = hook.fileName();
    if (!hook.loaded()) return HookResult::unusable;
    hook.setVariable(kNameVariable, db.databaseName());
    hook.setVariable(kUserVariable, db.userName());
    hook.setVariable(kServerVariable, db.server());
    hook.setVariable(kHostVariable, db.host());
    hook.setVariable(kDirectoryVariable, db.directory());
    if (hook.expand() != 0) return HookResult::unusable;
    return db.runScript(hook.text(), 0) == 0 ? HookResult::ran : HookResult::statementFailed;
}

int SSADbHandler::connect() {
    Database& db = database();
    ExceptionHandler& errors = ExceptionHandler::instance();
    db.setStatus(0);
    if (db.databaseName().isEmpty()) {
        errors.add(ERROR, kMessageNoName);
        db.setStatus(-1);
        return -1;
    }
    if (refusesName()) return -1;
    // The process holds one connection at a time, so a second connect is refused even when it is
    // for the same database.
    if (Database::connected() != nullptr) {
        errors.add(ERROR, kMessageAlreadyConnected) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    if (db.crypted() && !isScrambledText(db.password())) {
        unscramble(db.password());  // reports why the text is unusable
        errors.add(ERROR, kMessageConnectFailed) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    // From here on a failure must take this back: a refused connection resets it below, and a
    // failed hook does so through disconnect.
    Database::setConnected(&db);
    SQLCA& area = sqlca();
    // A statement kept from an earlier connection names nothing on the new one.
    SSARowInsert::forget(false);
    db_init(&area);
    std::string text = connectString(db, plainPassword());
    unsigned connected = db_string_connect(&area, text.c_str());
    // The text holds the plain password, so it is wiped before the result is looked at, on success
    // and failure alike.
    wipeSecret(text);
    if (connected == 0) {
        // Called for its effects, not its answer: it reports the engine's message and brings
        // lastCode up to date for the status set below.
        Database::check();
        errors.add(ERROR, kMessageConnectFailed) << db.databaseName();
        db.setStatus(lastCode);
        Database::setConnected(nullptr);
        return -1;
    }
    // Opened before the hook runs, so that the connected entry comes ahead of whatever the hook's
    // statements write to the trace.
    openTrace();
    String hookFile;
    HookResult hook = runHook(kConnectHook, hookFile);
    if (hook == HookResult::ran) return 0;
    if (hook == HookResult::statementFailed) errors.add(ERROR, kMessageTemplateFailed) << hookFile;
    // A hook that is unusable ends the connection as a failed statement does. The status is set
    // after disconnect, which would otherwise leave 0 there when the release went well.
    disconnect();
    db.setStatus(-1);
    return -1;
}

int SSADbHandler::disconnect() {
    Database& db = database();
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Failure is judged at the end by comparing with this count, so errors already on the stack do
    // not make the disconnect fail.
    const int before = errors.count();
    errors.setMark(before);
    db.setStatus(0);
    // Having nothing connected is a success, so a repeated disconnect does no harm. Another
    // database's connection, tested next, is an error and is left untouched.
    if (Database::connected() == nullptr) return 0;
    if (Database::connected() != &db) {
        errors.add(ERROR, kMessageNotTheConnected) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    if (db.inTransaction()) db.rollback();
    SQLCA& area = sqlca();
    SSARowInsert::forget(false);
    dbpp_rollback(&area, kReleaseConnection);
    std::int32_t status = 0;
    if (Database::check() != 0) {
        errors.add(ERROR, kMessageStatementFailed) << kReleaseStatement;
        // Kept now, because statements of the hook below may replace lastCode. A failed release
        // does not stop the steps that follow.
        status = lastCode;
    }
    // The connection is gone: the hook's statements fail as not connected.
    String hookFile;
    if (runHook(kDisconnectHook, hookFile) == HookResult::statementFailed) {
        errors.add(ERROR, kMessageTemplateFailed) << hookFile;
    }
    Database::setConnected(nullptr);
    TraceSql& trace = TraceSql::instance();
    trace.write(TraceSql::disconnectedEntry(db.databaseName()));
    trace.close();
    db_fini(&area);
    const bool failed = errors.count() > before;
    // The engine's code from the release comes first: a release failing with -85 gives -85, a
    // failure in the hook alone gives -1, and no new error gives 0.
    db.setStatus(status != 0 ? status : (failed ? -1 : 0));
    return failed ? -1 : 0;
}

// ---- creating and erasing ----

int SSADbHandler::callerPassword(String& plain, String& scrambled) {
    // Supplies the password in both forms, whichever one the database holds. An empty result
    // counts as failure only when the input was not empty, so an empty password is accepted.
    Database& db = database();
    if (db.crypted()) {
        plain = unscramble(db.password());
        if (plain.isEmpty() && !db.password().isEmpty()) return -1;
        scrambled = db.password();
        return 0;
    }
    plain = db.password();
    scrambled = scramble(plain);
    return scrambled.isEmpty() && !plain.isEmpty() ? -1 : 0;
}

int SSADbHandler::grantPassword(const String& plain) {
    // Quoting doubles any quote inside the password, so it stays a single value in the statement.
    // The statement is wiped before the check, as it holds the password in plain form.
    std::string statement = "GRANT CONNECT TO " + quotedValue(kUser) + " IDENTIFIED BY " +
                            quotedValue(plain.chars());
    dbpp_execute_imm(&sqlca(), statement.c_str());
    wipeSecret(statement);
    return Database::check() == 0 ? 0 : -1;
}

int SSADbHandler::setIsolationLevel() {
    DescriptorArea value(alloc_sqlda(1), &free_sqlda);
    if (!value) {
        ExceptionHandler::instance().add(ERROR, kMessageNoArea);
        return -1;
    }
    // The descriptor points at this local copy and does not own it, so it must stay in scope until
    // dbpp_setoption has returned.
    char level[sizeof kIsolationLevel];
    std::memcpy(level, kIsolationLevel, sizeof level);
    value->sqld = 1;
    value->sqlvar[0].sqltype = DT_STRING;
    value->sqlvar[0].sqllen = static_cast<std::int32_t>(sizeof level);
    value->sqlvar[0].sqldata = level;
    dbpp_setoption(&sqlca(), kPermanentOption, kOptionUser, kIsolationOption, value.get());
    return Database::check() == 0 ? 0 : -1;
}

// Expects the connection to be released already, which both callers see to. Success leaves the
// status as it was; failure sets -1.
int SSADbHandler::runErase() {
    Database& db = database();
    const String file = databaseFilePath(db);
    const std::vector<std::string> command = EngineTools::eraseCommand(file);
    if (EngineTools::run(command, {}) == 0) return 0;
    ExceptionHandler::instance().add(ERROR, kMessageEraseFailed) << file << EngineTools::commandLine(command);
    db.setStatus(-1);
    return -1;
}

void SSADbHandler::abandonNewDatabase(std::int32_t status) {
    Database& db = database();
    // disconnect always releases the connection; a hook failure in it must not keep the file.
    if (Database::connected() == &db) disconnect();
    runErase();
    // Set last, since both disconnect and runErase may write a status of their own and the
    // caller's cause has to remain.
    db.setStatus(status);
}

// Checks everything that can be checked first, then creates the files, connects with the initial
// password, grants the caller's password, sets the isolation level and runs the create hook. A
// failure after the files exist goes through abandonNewDatabase, which erases them again. On
// success the new database stays connected.
int SSADbHandler::createDatabase() {
    Database& db = database();
    ExceptionHandler& errors = ExceptionHandler::instance();
    db.setStatus(0);
    if (Database::connected() != nullptr) {
        errors.add(ERROR, kMessageCreateWhileConnected) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    // The files are made by a command run on this machine, so a database on another host cannot be
    // created from here.
    if (!isLocalHost(db.host())) {
        errors.add(ERROR, kMessageNotLocalHost);
        db.setStatus(-1);
        return -1;
    }
    if (db.databaseName().isEmpty()) {
        errors.add(ERROR, kMessageNoNewName);
        db.setStatus(-1);
        return -1;
    }
    if (refusesName()) return -1;
    if (checkNewDirectory(db.directory()) != 0) {
        db.setStatus(-1);
        return -1;
    }
    String plain;
    String scrambled;
    // Done before any file is made, so an unusable password leaves nothing to erase, and before
    // the database's own password is replaced below.
    if (callerPassword(plain, scrambled) != 0) {
        db.setStatus(-1);
        return -1;
    }

    const String databaseFile = databaseFilePath(db);
    const String logFile(PathName(db.directory(), db.databaseName(), kLogExtension).fullName());
    const std::vector<std::string> command = EngineTools::initCommand(databaseFile, logFile);
    if (EngineTools::runInit(command) != 0) {
        errors.add(ERROR, kMessageInitFailed) << databaseFile << EngineTools::commandLine(command);
        db.setStatus(-1);
        return -1;
    }

    // A new database knows only the initial password, so it stands in for the caller's during this
    // one connect. The scrambled form is put back whether or not the connect succeeded.
    db.setPassword(EngineTools::initialPassword(), 0);
    const int connected = connect();
    db.setPassword(scrambled, 1);
    if (connected != 0) {
        abandonNewDatabase(db.status());
        return -1;
    }
    if (grantPassword(plain) != 0) {
        // failureStatus is evaluated before abandonNewDatabase starts, so it still gives the code
        // of the failed grant and not one from the disconnect.
        abandonNewDatabase(failureStatus());
        errors.add(ERROR, kMessagePasswordNotSet);
        return -1;
    }
    if (setIsolationLevel() != 0) {
        abandonNewDatabase(failureStatus());
        errors.add(ERROR, kMessageIsolationNotSet);
        return -1;
    }
    String hookFile;
    HookResult hook = runHook(kCreateHook, hookFile);
    if (hook == HookResult::ran) return 0;
    abandonNewDatabase(-1);
    if (hook == HookResult::statementFailed) errors.add(ERROR, kMessageTemplateFailed) << hookFile;
    errors.add(ERROR, kMessageCreateHookFailed) << db.databaseName();
    return -1;
}

int SSADbHandler::eraseDatabase() {
    Database& db = database();
    db.setStatus(0);
    if (refusesName()) return -1;
    // Only this database's own connection is released. If disconnect reports any failure, even
    // just from its hook, the file is kept and the status it set remains.
    if (Database::connected() == &db && disconnect() != 0) return -1;
    return runErase();
}
