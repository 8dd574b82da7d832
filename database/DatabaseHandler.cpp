// DatabaseHandler: the engine-independent behaviour of the handler (message reports,
// transaction statements) and the maker that the engine binding installs.
#include "database/DatabaseHandler.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"

#include <iomanip>
#include <iostream>

namespace {

constexpr const char* kCommitWork = "COMMIT WORK";
constexpr const char* kRollbackWork = "ROLLBACK WORK";
constexpr const char* kLogPrefix = "(DBMS): [";
constexpr int kLogNumberWidth = 6;

// Constant-initialised, so that a maker installed during static initialisation is kept.
DbHandlerMaker installedMaker = nullptr;

// newStatement makes the text the database's current query, and execute runs and removes it, so
// the status word afterwards is that of this statement. When no query could be made, execute
// answers -1.
int sendStatement(Database& database, const char* text) {
    database.newStatement(text);
    return database.execute();
}

}  // namespace

DatabaseHandler::~DatabaseHandler() = default;

bool DatabaseHandler::reusesQuery(const Query&) const {
    return false;
}

int DatabaseHandler::insertRow(const DatabaseObject&, const String&) {
    return kRowLeftToQuery;
}

void DatabaseHandler::report(const Message& message) {
    // Only these two severities go to the log; errors must reach the stack, where callers look for
    // the cause.
    if (message.severity() != MESSAGE && message.severity() != WARNING) {
        ExceptionHandler::instance().add(message);
        return;
    }
    std::ostream& log = std::clog;
    // The fill character stays set on a stream while setw lasts for one output, so only the fill
    // is put back. Number 42 is logged as "(DBMS): [000042]: ".
    char fill = log.fill('0');
    log << kLogPrefix << std::setw(kLogNumberWidth) << message.number();
    log.fill(fill);
    log << "]: " << message.text() << '\n';
    log.flush();
}

int DatabaseHandler::openTransaction() {
    // The call is virtual, so a derived handler's own commit also runs at the start of a
    // transaction.
    return commit();
}

int DatabaseHandler::commit() {
    return sendStatement(database(), kCommitWork);
}

int DatabaseHandler::rollback() {
    return sendStatement(database(), kRollbackWork);
}

int DatabaseHandler::disconnect() {
    // The connection of another database is left alone.
    if (Database::connected() == &database()) Database::setConnected(nullptr);
    return 0;
}

DbHandlerMaker setDbHandlerMaker(DbHandlerMaker maker) {
    DbHandlerMaker previous = installedMaker;
    installedMaker = maker;
    return previous;
}

DatabaseHandler* newDbHandler(Database& database) {
    return installedMaker != nullptr ? installedMaker(database) : nullptr;
}
