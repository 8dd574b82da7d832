// DbTransaction: the scope object put around a group of database statements.
//
// The outermost scope begins a database transaction; when it ends, it commits if the error
// stack has not grown since it was made, and rolls back otherwise (a WARNING pushed inside
// counts as growth). Inner scopes join the outermost one's transaction and never commit or
// roll back when they end. Any scope may commit in the middle: with keep-open a new
// transaction begins at once; without it the database stays outside a transaction until
// the next scope is made, which then begins one even when it is an inner scope.
//
//     DbTransaction transaction(theDatabase());
//     if (transaction.status() != 0) return -1;   // could not begin; the cause is reported
//     ... statements; transaction.commit(1) every so often ...
//     return transaction.commit(0);
//
// Scopes end in the reverse order of their making (they live on the stack). All transaction
// control goes through the Database (beginTransaction, commit, rollback), which reports its
// own failures; a scope pushes no message. One thread: the innermost scope, the error-stack
// mark and the begin-pending flag are process-wide and unguarded.
#pragma once

#include <cstdint>

class Database;

class DbTransaction {
public:
    // Makes this the innermost scope. The outermost scope records the error stack's size;
    // it, or any scope made while a begin is pending, begins a transaction (lock mode 0).
    // status() then tells whether the begin succeeded.
    explicit DbTransaction(Database& database);
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    // The outermost scope, while the database is in a transaction, rolls back when the
    // error stack is larger than at its making and commits otherwise. Then the outer scope
    // is the innermost one again.
    ~DbTransaction();

    // Commits now when the database is in a transaction; then, with keepOpen, begins the
    // next transaction at once, else leaves it to the next scope made. 0, or -1 when the
    // status is not 0.
    int commit(int keepOpen);

    // 0, or -1 after the last failure of a begin, commit or rollback.
    std::int32_t status() const { return status_; }

    // The innermost live scope, or null.
    static DbTransaction* innermost();
    // Whether a commit without keep-open left the next scope to begin a transaction.
    static bool beginPending();

private:
    int begin();

    Database* database_;
    std::int32_t status_ = 0;
    DbTransaction* outer_;
};
