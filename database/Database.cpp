// Database: connection parameters, the statement builders that forward to the current query,
// running statements and scripts, and transaction brackets.
#include "database/Database.h"
#include "database/DatabaseTemplate.h"

#include "base/CharClass.h"
#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"
#include "database/DatabaseHandler.h"
#include "database/DatabaseObject.h"
#include "database/Query.h"
#include "database/TraceSql.h"
#include "message/Messages110.h"

namespace {

constexpr char kStatementSeparator = ';';
// The value of ZQ_dblockmode that makes a transaction record the caller's lock mode.
constexpr int kLockModeRecorded = 1;

// The one database that check, beginTransaction, commit and rollback accept as connected. It is a
// plain pointer that owns nothing; the destructor clears it so that it never points at a destroyed
// database.
Database* connectedDatabase = nullptr;

// Answers -1 for the caller to pass on. As a free function it cannot reach the status word, which
// therefore keeps its earlier value.
int failNotConnected() {
    ExceptionHandler::instance().add(ERROR, kMessageNotConnected);
    return -1;
}

// An unset variable counts as not recorded, so beginTransaction then stores lock mode 0.
bool lockModeRecorded() {
    ZQVar* variable = ZQUBEnvironment::instance()->getVar(ZQKey::dblockmode);
    return variable != nullptr && variable->intValue() == kLockModeRecorded;
}

}  // namespace

// ---- construction ----

Database::Database() : directory_(currentDirString()), queries_(*this) {
    makeOwnHandler(nullptr);
}

// Delegating first gives the object its own handler before the parameters are filled in, so
// newDbHandler sees a database that does not yet hold them.
Database::Database(const String& host, const String& server, const String& directory,
                   const String& databaseName, const String& userName, const String& password)
    : Database() {
    host_ = host;
    server_ = server;
    directory_ = directory;
    databaseName_ = databaseName;
    userName_ = userName;
    password_ = password;
}

// Copies the connection parameters and the choice of handler. Running queries and an open
// transaction stay with the source; the new query list is bound to this object.
Database::Database(const Database& other)
    : host_(other.host_),
      server_(other.server_),
      directory_(other.directory_),
      databaseName_(other.databaseName_),
      userName_(other.userName_),
      password_(other.password_),
      crypted_(other.crypted_),
      queries_(*this) {
    makeOwnHandler(&other);
}

// Only parameters and the handler choice change. This database keeps its own handler object, its
// queries and its transaction state.
Database& Database::operator=(const Database& other) {
    if (this == &other) return *this;
    host_ = other.host_;
    server_ = other.server_;
    directory_ = other.directory_;
    databaseName_ = other.databaseName_;
    userName_ = other.userName_;
    password_ = other.password_;
    crypted_ = other.crypted_;
    // The other's own handler belongs to the other database: this one uses its own.
    activeHandler_ = other.activeHandler_ == other.ownHandler_ ? ownHandler_ : other.activeHandler_;
    return *this;
}

Database::~Database() {
    // The disconnect comes first because it needs the handler, which is deleted at the end. The
    // connected pointer is cleared in a separate test so that this also happens when there is no
    // active handler.
    if (connectedDatabase == this && activeHandler_ != nullptr) activeHandler_->disconnect();
    if (connectedDatabase == this) connectedDatabase = nullptr;
    current_ = nullptr;
    queries_.removeAll();
    // Only the own handler is deleted; an active handler taken over from another database is not
    // this object's to free.
    delete ownHandler_;
}

// A null source means a fresh database. If the source runs on its own handler, the copy runs on
// its own too; if the source was using some other handler, the copy shares that one.
void Database::makeOwnHandler(const Database* source) {
    ownHandler_ = newDbHandler(*this);
    bool sourceUsesOwn = source == nullptr || source->activeHandler_ == source->ownHandler_;
    activeHandler_ = sourceUsesOwn ? ownHandler_ : source->activeHandler_;
}

void Database::setPassword(const String& password, int crypted) {
    password_ = password;
    crypted_ = crypted;
}

// ---- handler and connection ----

int Database::checkError() {
    // With no active handler there is nothing to ask, and the status becomes 0.
    status_ = activeHandler_ != nullptr ? activeHandler_->checkError() : 0;
    return status_;
}

// Asks the connected database, whichever object that is, and so updates that database's status
// word.
int Database::check() {
    if (connectedDatabase == nullptr) return failNotConnected();
    return connectedDatabase->checkError();
}

void Database::report(const Message& message) {
    if (activeHandler_ != nullptr) activeHandler_->report(message);
}

Database* Database::connected() {
    return connectedDatabase;
}

void Database::setConnected(Database* database) {
    connectedDatabase = database;
}

// ---- starting a statement ----

Query* Database::start(int kind) {
    // The new query becomes current, but earlier ones stay in the list, so several can be open at
    // once and be addressed by their pointers.
    current_ = queries_.newQuery(kind);
    return current_;
}

Query* Database::newSelect() {
    return start(querySelect);
}

Query* Database::newSelectDistinct() {
    return start(querySelectDistinct);
}

Query* Database::newInsert() {
    return start(queryInsert);
}

Query* Database::newUpdate() {
    return start(queryUpdate);
}

Query* Database::newDelete() {
    return start(queryDelete);
}

Query* Database::newStatement(const String& text) {
    Query* query = start(queryStatement);
    if (query != nullptr) query->appendText(text.chars());
    return query;
}

// ---- building: forwarded to the current query ----

// Each building operation extends the current query; without one it is ignored (the
// following execute or fetch reports that no query was started).

void Database::appendText(const char* text) {
    if (current_ != nullptr) current_->appendText(text);
}
void Database::appendText(int number) {
    if (current_ != nullptr) current_->appendText(number);
}

// The row receives the database rather than the current query, and adds its own parts through it;
// the same holds for the insert and update forms below.
void Database::selectRow(DatabaseObject& row, const char* qualifier) {
    row.addSelect(*this, qualifier);
}
void Database::insertRow(const DatabaseObject& row) {
    row.addInsert(*this);
}
void Database::updateRow(const DatabaseObject& row) {
    row.addUpdate(*this);
}

void Database::from(const char* table, const char* alias) {
    if (current_ != nullptr) current_->from(table, alias);
}
void Database::insertInto(const char* table) {
    if (current_ != nullptr) current_->insertInto(table);
}
void Database::update(const char* table) {
    if (current_ != nullptr) current_->update(table);
}
void Database::deleteFrom(const char* table) {
    if (current_ != nullptr) current_->deleteFrom(table);
}

void Database::where(const char* text) {
    if (current_ != nullptr) current_->where(text);
}

void Database::orderBy(const char* text) {
    if (current_ != nullptr) current_->orderBy(text);
}

// ---- running ----

Query* Database::queryToRun(Query* query) {
    // A query named by the caller wins over the current one. With neither, the status becomes -1
    // and the callers stop on the null answer.
    Query* chosen = query != nullptr ? query : current_;
    if (chosen == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoQuery);
        status_ = -1;
    }
    return chosen;
}

void Database::removeQuery(Query* query) {
    // Compared before the list lets go of the query. With A, B and C open and C current, removing
    // C makes B current, while removing A leaves C current.
    bool wasCurrent = query == current_;
    queries_.removeQuery(query);
    if (wasCurrent) current_ = queries_.isEmpty() ? nullptr : queries_.at(queries_.count() - 1);
}

// Runs the query once and removes it whatever the outcome, so the caller must not use its pointer
// afterwards. A skipped run leaves the status untouched, and the answer then follows that earlier
// status.
int Database::execute(Query* query) {
    Query* chosen = queryToRun(query);
    if (chosen == nullptr) return -1;
    if (!isSkipped()) {
        status_ = 0;
        // The query's own status is kept, sign included, because runScript and failInsert treat
        // positive and negative values differently. -1 stands in when a failed run left none.
        if (chosen->execute(*this, nullptr) != 0) status_ = chosen->status() != 0 ? chosen->status() : -1;
    }
    removeQuery(chosen);
    return status_ == 0 ? 0 : -1;
}

// After a query's run the current query is the last one left, as removeQuery leaves it.
void Database::forgetRemovedCurrent() {
    current_ = queries_.isEmpty() ? nullptr : queries_.at(queries_.count() - 1);
}

// newInsert makes the query current, the next two calls extend it, and execute without an argument
// runs and removes that same query.
int Database::insertByQuery(const DatabaseObject& row, const String& table) {
    newInsert();
    insertRow(row);
    insertInto(table.chars());
    return execute();
}

// Writes a row by the shorter way, straight through the handler, when it can, and otherwise
// through an ordinary insert query. Callers see the same answers and the same current query either
// way.
int Database::insertRowInto(const DatabaseObject& row, const String& table) {
    // The direct way needs a handler, this database being the connected one, no skipping and a
    // closed SQL trace; if one of these is lacking, the row goes through the query.
    const bool byHandler = activeHandler_ != nullptr && connectedDatabase == this && !isSkipped() &&
                           !TraceSql::instance().isOpen();
    if (!byHandler) return insertByQuery(row, table);
    status_ = 0;
    // A transaction begun but still pending must be started before the handler writes, or the row
    // would go in ahead of it.
    if (openTransaction() != 0) {
        status_ = -1;
        forgetRemovedCurrent();
        return -1;
    }
    const int result = activeHandler_->insertRow(row, table);
    // The handler may decline a row. The fallback does not start the transaction a second time,
    // because openTransaction has already cleared the pending flag.
    if (result == DatabaseHandler::kRowLeftToQuery) return insertByQuery(row, table);
    forgetRemovedCurrent();
    // Both must be 0: a handler that answers 0 but leaves a status still counts as failed.
    if (result == 0 && status_ == 0) return 0;
    return failInsert(row, table);
}

// A failed run always leaves a status; a failure of the engine names the statement, written
// as the query would have written it.
int Database::failInsert(const DatabaseObject& row, const String& table) {
    if (status_ == 0) status_ = -1;
    // A positive status is no engine failure: the caller gets -1 and can read the status, but no
    // message is added.
    if (status_ > 0) return -1;
    const std::int32_t failed = status_;
    // This insert is built only for its text and is never run. Removing it makes the last
    // remaining query current again.
    Query* query = newInsert();
    if (query != nullptr) {
        insertRow(row);
        insertInto(table.chars());
        ExceptionHandler::instance().add(ERROR, kMessageStatementFailed) << query->buildText(*this, 0);
        removeQuery(query);
    }
    // Restores the status saved above, so that building the text cannot hide the failure's own
    // value.
    status_ = failed;
    return -1;
}

// A successful fetch keeps the query for the next row; any other result removes it. A loop that
// runs until fetch fails therefore needs no clean-up, while one that stops earlier has to call
// dropQuery.
int Database::fetch(Query* query) {
    Query* chosen = queryToRun(query);
    if (chosen == nullptr) return -1;
    // Unlike execute, a skipped fetch answers -1 whatever the status, so that a fetch loop ends.
    if (isSkipped()) {
        removeQuery(chosen);
        return -1;
    }
    status_ = 0;
    if (chosen->fetch(*this) != 0) {
        status_ = chosen->status() != 0 ? chosen->status() : -1;
        removeQuery(chosen);
    }
    return status_ == 0 ? 0 : -1;
}

// Having no query to drop is no error: the answer is 0, and neither a message nor the status
// changes.
int Database::dropQuery(Query* query) {
    Query* chosen = query != nullptr ? query : current_;
    if (chosen != nullptr) removeQuery(chosen);
    return 0;
}

int Database::runTemplate(const String& name, const String& extension, const String& value) {
    // The leading :: picks the free function; without it the name would find this member, which
    // takes other arguments.
    return ::runTemplate(*this, name.chars(), extension.chars(), value);
}

// Cuts the text at each ';' and runs the pieces in order. For "a;b", the first piece ends at 1 and
// the next starts at 2; no further separator is found, so "b" runs to the end at 3, and position 4
// ends the loop.
int Database::runScript(const String& text, int continueOnFailure) {
    int result = 0;
    unsigned length = text.length();
    unsigned position = 0;
    while (position < length) {
        // Skipping white space first means that a blank tail, or blanks between two separators,
        // leaves end equal to position and starts no statement.
        while (position < length && CharClass::isspace(static_cast<unsigned char>(text[position]))) {
            ++position;
        }
        int separator = text.index(kStatementSeparator, position);
        unsigned end = separator < 0 ? length : static_cast<unsigned>(separator);
        if (end > position) {
            newStatement(String(text.chars() + position, end - position));
            // Only a negative status counts as a failure here; execute also answers -1 for a
            // positive one, and the script goes on.
            if (execute() != 0 && status_ < 0) {
                result = -1;
                // Stopping leaves the remaining statements unrun. When continuing, result
                // remembers the failure, so the final answer is -1 even if later statements
                // succeed.
                if (!continueOnFailure) return -1;
            }
        }
        position = end + 1;
    }
    return result;
}

// ---- transactions ----

int Database::beginTransaction(int lockMode) {
    if (connectedDatabase != this) return failNotConnected();
    status_ = 0;
    // Transactions do not nest: a second begin fails with status -1 and leaves the first one open.
    if (inTransaction_) {
        ExceptionHandler::instance().add(ERROR, kMessageTransactionOpen);
        status_ = -1;
        return -1;
    }
    lockMode_ = lockModeRecorded() ? lockMode : 0;
    // Nothing is sent to the engine yet. The flag makes openTransaction start the transaction
    // later, so a begin followed directly by a commit never reaches the handler.
    pending_ = 1;
    inTransaction_ = 1;
    return 0;
}

int Database::openTransaction() {
    // Answers 0 when nothing is pending, so it can be called before every statement at no cost.
    if (!pending_) return 0;
    // Cleared first, so that the statement that starts the transaction does not start
    // another one.
    pending_ = 0;
    return activeHandler_ != nullptr ? activeHandler_->openTransaction() : 0;
}

int Database::endTransaction(bool commitWork) {
    if (connectedDatabase != this) return failNotConnected();
    // Still pending means the engine never started the transaction, so commit and rollback both
    // just clear the flags.
    if (pending_) {
        pending_ = 0;
        inTransaction_ = 0;
        return 0;
    }
    status_ = 0;
    if (!inTransaction_) {
        if (commitWork) {
            ExceptionHandler::instance().add(ERROR, kMessageNoCommitTransaction);
        } else {
            ExceptionHandler::instance().add(ERROR, kMessageNoRollbackTransaction);
        }
        status_ = -1;
        return -1;
    }
    // Open queries do not outlive the transaction: they are removed before the handler ends it,
    // and Query pointers from before must not be used again.
    current_ = nullptr;
    queries_.removeAll();
    // Cleared before the handler is called, so that even a failed commit or rollback leaves the
    // database ready for a new beginTransaction.
    inTransaction_ = 0;
    if (activeHandler_ == nullptr) return 0;
    if (!commitWork) return activeHandler_->rollback();
    if (activeHandler_->commit() == 0) return 0;
    abandonFailedCommit();
    return -1;
}

// A failed COMMIT may leave the engine's transaction open (a deferred constraint always does,
// a full disk or an I/O error may). Left so, the next transaction's opening "COMMIT WORK"
// would store the failed rows; they are rolled back here instead. The status word stays the
// failed commit's (-1 when the handler left none).
void Database::abandonFailedCommit() {
    // Taken before the rollback, which may set the status word itself.
    const std::int32_t failedStatus = status_;
    activeHandler_->rollback();
    status_ = failedStatus != 0 ? failedStatus : -1;
}

int Database::commit() {
    return endTransaction(true);
}

int Database::rollback() {
    return endTransaction(false);
}

// The object is created on the first call, and every later call answers the same one.
Database& theDatabase() {
    // Never destroyed: the engine binding's state may be gone when static objects end.
    static Database* global = new Database;
    return *global;
}
