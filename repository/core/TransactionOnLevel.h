// TransactionOnLevel: the scope through which a method takes part in the repository
// transaction (repository/core/Transaction.h).
//
// Levels nest: the first level made while none lives is the outermost one, and only it
// begins, commits or aborts; inner levels join its transaction. When the outermost level ends
// with the transaction still open, it aborts when an ERROR (or a heavier message) was pushed
// since the level was made, and commits otherwise: a method that succeeds with a WARNING or a
// MESSAGE keeps its work, and those stay on the stack for the caller.
//
//     TransactionOnLevel level;
//     if (level.begin() != 0) return -1;
//     ... changes ...
//     return level.commit();
//
// A failure of commit() is answered to the method; one of the ending's commit or abort stays
// on the error stack. Levels end in the reverse order of their making (they live on the
// stack). One thread: the level stack and the error-stack mark are process-wide.
#pragma once

class TransactionOnLevel {
public:
    // Pushes the level; the outermost one remembers the error stack's size.
    TransactionOnLevel();
    TransactionOnLevel(const TransactionOnLevel&) = delete;
    TransactionOnLevel& operator=(const TransactionOnLevel&) = delete;
    // At the outermost level with a transaction open: abort after an ERROR pushed since the
    // level was made, else commit. Then pops the level.
    ~TransactionOnLevel();

    // At the outermost level Transaction::begin(), else 0.
    int begin();
    // At the outermost level with a transaction open Transaction::commit(), else 0.
    int commit();

    bool isOutermost() const { return previous_ == nullptr; }
    // The innermost living level, or null.
    static TransactionOnLevel* current();

private:
    TransactionOnLevel* previous_;
};
