// The SQLite side of a prepared statement, and the bounded store of idle ones that lets
// statements of one shape share one preparation.
//
// A statement text whose literal values were lifted into parameters (StatementText.h) is the
// key: the next text of the same shape takes the idle SQLite statement, has it reset and
// its parameters bound again, and skips SQLite's parsing and planning. The store holds at
// most its limit of statements and drops the least recently used one beyond it. The statement
// kept last waits beside the others, so that a run of statements of one shape takes it back
// and keeps it again without looking it up. A schema
// change makes every kept statement stale: `clear` drops them all, and statements prepared
// before it are not taken back.
#pragma once

#include "platform/esql/DeclaredWidths.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace esql {

// A prepared SQLite statement and what each of its parameters stands for.
struct SqliteStatement {
    enum class Role {
        Host,      // the next entry of the caller's input area
        Variable,  // a connection variable, bound from its value at every run
        Literal,   // a lifted literal, bound when the statement is prepared or taken
    };
    struct Parameter {
        Role role;
        size_t literal;        // Role::Literal: the literal's number, from 1
        std::string variable;  // Role::Variable: the variable's folded name
    };

    // Takes ownership of `handle` and reads its parameters. `key` is the text the handle was
    // prepared from when it may be kept for reuse, else empty.
    SqliteStatement(sqlite3_stmt* handle, std::string key, uint64_t generation);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Runs the statement one step; it then takes no binding until it is reset.
    int step();
    // Resets the statement when it has been stepped since it was prepared or last reset; one
    // that has not is ready for its bindings as it is, and SQLite's reset would only cost time.
    void reset();

    sqlite3_stmt* handle;
    std::string key;
    uint64_t generation;  // the store's generation when prepared
    uint64_t serial;      // unique among the statements of the process
    int hostCount = 0;    // parameters of Role::Host
    std::vector<Parameter> parameters;
    // What each parameter was last bound to, and what the client checks of those values.
    std::vector<BoundValue> values;
    StatementWidths widths;
    uint64_t lastUse = 0;
    bool stepped = false;  // stepped since it was prepared or last reset
};

class StatementCache {
public:
    // The most idle statements a connection keeps.
    static constexpr size_t kDefaultLimit = 64;

    // The idle statement prepared from `key`, taken out of the store; null when there is none.
    std::unique_ptr<SqliteStatement> take(const std::string& key);
    // Keeps a statement that its user is done with: reset, its values released. A statement
    // without a key, or prepared before the last clear, is finalized instead; so is one whose
    // key is already kept. Beyond the limit the least recently kept statement goes.
    void keep(std::unique_ptr<SqliteStatement> statement);
    // Finalizes every kept statement and starts a new generation.
    void clear();

    uint64_t generation() const { return generation_; }
    size_t size() const { return idle_.size() + (last_ ? 1 : 0); }
    size_t limit() const { return limit_; }
    // A limit of 0 keeps nothing.
    void setLimit(size_t limit);

private:
    using Store = std::unordered_map<std::string, std::unique_ptr<SqliteStatement>>;

    void dropOldest();

    // The statement kept last, whose key is not in idle_; null when there is none.
    std::unique_ptr<SqliteStatement> last_;
    // The serial of the statement last taken from last_, and the clock then: kept again before
    // any other statement is kept, it goes back into last_ without a look-up.
    uint64_t takenSerial_ = 0;
    uint64_t takenAt_ = 0;
    Store idle_;
    // The entry of the statement taken last, kept for the next one to be kept: a statement
    // taken and kept again costs no allocation.
    Store::node_type spare_;
    size_t limit_ = kDefaultLimit;
    uint64_t generation_ = 0;
    uint64_t clock_ = 0;
};

}  // namespace esql
