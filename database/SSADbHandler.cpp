// SSADbHandler: the connection to the embedded-SQL engine, the classification of its result
// codes, and the making of the engine's queries.
#include "database/SSADbHandler.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "base/ZQVar.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/SSAQuery.h"
#include "database/TraceSql.h"
#include "platform/esql/esql.h"

#include <cstdlib>
#include <cstring>

namespace {

// SQLCODEs that the classification treats by name.
constexpr std::int32_t kSqlOk = 0;
constexpr std::int32_t kSqlNoRow = 100;
constexpr std::int32_t kSqlTruncated = 101;
// An engine warning that the client reports with a negative code; it counts as success.
constexpr std::int32_t kSqlWarningAsError = -96;

constexpr int kMessageStatementFailed = 110032;
constexpr const char* kReleaseStatement = "ROLLBACK WORK RELEASE";
// The release flag of dbpp_rollback that ends the connection.
constexpr int kReleaseConnection = 1;

constexpr const char* kNilObidText = "0";
constexpr const char* kLoopbackHost = "localhost";
constexpr const char* kLocalEngine = "DBENG50 ";
constexpr const char* kRemoteClientStart = "DBCLIENT -x tcpip{DOBROAD=NO;HOST=";
constexpr const char* kRemoteClientEnd = "} ";
constexpr char kQuote = '"';

std::int32_t lastCode = 0;

// value in double quotes, every '"' inside doubled: the form the connect string reads back
// exactly, whatever the value holds.
std::string quotedValue(const char* value) {
    std::string quoted(1, kQuote);
    for (const char* c = value; *c != '\0'; ++c) {
        quoted += *c;
        if (*c == kQuote) quoted += kQuote;
    }
    quoted += kQuote;
    return quoted;
}

void appendKey(std::string& text, const char* key, const std::string& quoted) {
    text += ';';
    text += key;
    text += '=';
    text += quoted;
}

// Overwrites a text that held a password before it is given back.
void wipe(std::string& secret) {
    volatile char* c = secret.empty() ? nullptr : &secret[0];
    for (std::size_t i = 0; i < secret.size(); ++i) c[i] = '\0';
    secret.clear();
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

// Installs the maker while the program starts, for every program that links this binding.
[[maybe_unused]] const bool installedAtStart = (SSADbHandler::install(), true);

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
    return dynamic_cast<SSADbHandler*>(database.handler());
}

// ---- engine results ----

SQLCA& SSADbHandler::sqlca() {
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

int SSADbHandler::checkError() {
    SQLCA& area = sqlca();
    lastCode = area.sqlcode;
    if (lastCode == kSqlNoRow) return kSqlNoRow;
    if (lastCode == kSqlOk || lastCode == kSqlTruncated || lastCode == kSqlWarningAsError) return 0;
    char text[SQL_MESSAGE_SIZE];
    sqlerror_message(&area, text, sizeof text);
    Message engineMessage(ERROR, engineMessageNumber(lastCode),
                          MessageTemplate::literal(String(text)));
    database().report(engineMessage);
    return lastCode;
}

Query* SSADbHandler::newQuery(int kind) {
    return new SSAQuery(kind);
}

// ---- connect string ----

bool SSADbHandler::isLocalHost(const String& host) {
    if (host.isEmpty() || host == kLoopbackHost) return true;
    ZQ_Host local;
    return local.name() != nullptr && host == local.name();
}

String SSADbHandler::databaseFilePath(const Database& database) {
    PathName file(database.directory(), database.databaseName(), kDatabaseExtension);
    return String(file.fullName());
}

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

// ---- connection ----

String SSADbHandler::plainPassword() const {
    const Database& db = database();
    return db.crypted() ? unscramble(db.password()) : db.password();
}

void SSADbHandler::openTrace() {
    if (!traceRequested()) return;
    TraceSql& trace = TraceSql::instance();
    trace.setFileName(TraceSql::kFileName);
    if (trace.open() != 0) {
        ExceptionHandler::instance().print();
        ExceptionHandler::instance().clear();
    }
    trace.write(TraceSql::connectedEntry(database().databaseName()));
}

int SSADbHandler::connect() {
    Database& db = database();
    db.setStatus(0);
    if (db.databaseName().isEmpty()) {
        ExceptionHandler::instance().add(ERROR, 110002);
        db.setStatus(-1);
        return -1;
    }
    if (Database::connected() != nullptr) {
        ExceptionHandler::instance().add(ERROR, 110003) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    Database::setConnected(&db);
    SQLCA& area = sqlca();
    db_init(&area);
    std::string text = connectString(db, plainPassword());
    unsigned connected = db_string_connect(&area, text.c_str());
    wipe(text);
    if (connected == 0) {
        Database::check();
        ExceptionHandler::instance().add(ERROR, 110004) << db.databaseName();
        db.setStatus(lastCode);
        Database::setConnected(nullptr);
        return -1;
    }
    openTrace();
    return 0;
}

int SSADbHandler::disconnect() {
    Database& db = database();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    errors.setMark(before);
    db.setStatus(0);
    if (Database::connected() == nullptr) return 0;
    if (Database::connected() != &db) {
        errors.add(ERROR, 110006) << db.databaseName();
        db.setStatus(-1);
        return -1;
    }
    if (db.inTransaction()) db.rollback();
    SQLCA& area = sqlca();
    dbpp_rollback(&area, kReleaseConnection);
    if (Database::check() != 0) {
        errors.add(ERROR, kMessageStatementFailed) << kReleaseStatement;
        db.setStatus(lastCode);
    }
    Database::setConnected(nullptr);
    TraceSql& trace = TraceSql::instance();
    trace.write(TraceSql::disconnectedEntry(db.databaseName()));
    trace.close();
    db_fini(&area);
    return errors.count() > before ? -1 : 0;
}
