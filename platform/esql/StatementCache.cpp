// The bounded store of idle prepared SQLite statements.
#include "platform/esql/StatementCache.h"

#include "platform/esql/StatementText.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace esql {

namespace {

// SQLite gives no name for a plain "?", so the null check lets such a parameter match neither
// prefix and count as a host parameter.
bool hasPrefix(const char* name, const char* prefix) {
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The serial of the last statement made; serials start at 1. Connections of other threads
// make statements too.
std::atomic<uint64_t> lastSerial{0};

}  // namespace

SqliteStatement::SqliteStatement(sqlite3_stmt* statement, std::string textKey, uint64_t prepared)
    : handle(statement), key(std::move(textKey)), generation(prepared), serial(lastSerial.fetch_add(1) + 1) {
    int count = sqlite3_bind_parameter_count(handle);
    parameters.reserve(size_t(count));
    // SQLite numbers parameters from 1 and the vectors from 0: parameter i is described by
    // parameters[i - 1], and values runs parallel to it.
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(handle, i);
        if (hasPrefix(name, kVariableParameterPrefix)) {
            parameters.push_back({Role::Variable, 0, name + std::strlen(kVariableParameterPrefix)});
        } else if (hasPrefix(name, kLiteralParameterPrefix)) {
            // The literal's number comes from the name because it can differ from the parameter's
            // index: after one host "?", literal 1 is SQLite parameter 2.
            size_t number = std::strtoul(name + std::strlen(kLiteralParameterPrefix), nullptr, 10);
            parameters.push_back({Role::Literal, number, std::string()});
        } else {
            parameters.push_back({Role::Host, 0, std::string()});
            ++hostCount;
        }
    }
    values.resize(parameters.size());
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(handle); }

int SqliteStatement::step() {
    // Set before the call, so that a step that fails also leaves the statement due for a reset.
    stepped = true;
    return sqlite3_step(handle);
}

void SqliteStatement::reset() {
    if (!stepped) return;
    sqlite3_reset(handle);
    stepped = false;
}

std::unique_ptr<SqliteStatement> StatementCache::take(const std::string& key) {
    if (last_ && last_->key == key) {
        takenSerial_ = last_->serial;
        takenAt_ = clock_;
        return std::move(last_);
    }
    auto found = idle_.find(key);
    if (found == idle_.end()) return nullptr;
    // Extracting unhooks the map node without freeing it. Once the statement is moved out, spare_
    // holds an old key and a null pointer, so `keep` overwrites both before it inserts the node
    // again.
    spare_ = idle_.extract(found);
    return std::move(spare_.mapped());
}

void StatementCache::keep(std::unique_ptr<SqliteStatement> statement) {
    if (!statement || statement->key.empty() || statement->generation != generation_ || limit_ == 0)
        return;
    statement->reset();
    // A reset leaves SQLite's bindings in place, so they are cleared separately; otherwise an idle
    // statement would hold on to its last values.
    sqlite3_clear_bindings(statement->handle);
    // Taken from last_ with no statement kept since: its key is kept nowhere.
    const bool comesBack = !last_ && statement->serial == takenSerial_ && takenAt_ == clock_;
    // Serials start at 1, so 0 matches no statement and the shortcut serves one return per take.
    takenSerial_ = 0;
    statement->lastUse = ++clock_;
    if (!comesBack) {
        if (last_ && last_->key == statement->key) return;
        if (idle_.count(statement->key)) return;
        if (last_) {
            std::unique_ptr<SqliteStatement> earlier = std::move(last_);
            if (spare_.empty()) {
                idle_.emplace(earlier->key, std::move(earlier));
            } else {
                spare_.key() = earlier->key;
                spare_.mapped() = std::move(earlier);
                idle_.insert(std::move(spare_));
            }
        }
    }
    last_ = std::move(statement);
    // One drop is enough, as a call adds at most one statement. With a limit of 1 and A in last_,
    // keeping B moves A to idle_, makes the size 2 and drops A.
    if (size() > limit_) dropOldest();
}

void StatementCache::dropOldest() {
    // last_ is the newest: it goes only when nothing else is kept.
    if (idle_.empty()) {
        last_.reset();
        return;
    }
    auto oldest = idle_.begin();
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
    }
    idle_.erase(oldest);
}

void StatementCache::clear() {
    last_.reset();
    takenSerial_ = 0;
    idle_.clear();
    spare_ = Store::node_type();
    ++generation_;
}

void StatementCache::setLimit(size_t limit) {
    limit_ = limit;
    while (size() > limit_) dropOldest();
}

}  // namespace esql
