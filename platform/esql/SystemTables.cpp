// The users and options tables of a database file and the salted password hashes kept there.
#include "platform/esql/SystemTables.h"

#include "platform/esql/KeyDerivation.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <cstdint>
#include <memory>

namespace esql {
namespace {

// Bytes of random salt per stored password.
constexpr size_t kSaltSize = 16;

// NOCASE on the key columns makes names that differ only in ASCII case one entry: after a row for
// "DBA", storing "dba" replaces it and a lookup of "Dba" finds it. The primary keys are also what
// INSERT OR REPLACE conflicts on; without them a second store would add a row.
constexpr char kCreateTables[] =
    "CREATE TABLE esql_users(user_name TEXT PRIMARY KEY COLLATE NOCASE, salt BLOB NOT NULL,"
    " hash BLOB NOT NULL, iterations INTEGER NOT NULL);"
    "CREATE TABLE esql_options(user_name TEXT NOT NULL COLLATE NOCASE,"
    " option_name TEXT NOT NULL COLLATE NOCASE, option_value TEXT NOT NULL,"
    " PRIMARY KEY(user_name, option_name));";
constexpr char kSetApplicationId[] = "PRAGMA application_id = ";
constexpr char kGetApplicationId[] = "PRAGMA application_id";
constexpr char kUsersTableExists[] =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'esql_users'";
constexpr char kStoreUser[] =
    "INSERT OR REPLACE INTO esql_users(user_name, salt, hash, iterations) VALUES (?, ?, ?, ?)";
constexpr char kReadUser[] = "SELECT salt, hash, iterations FROM esql_users WHERE user_name = ?";
constexpr char kStoreOption[] =
    "INSERT OR REPLACE INTO esql_options(user_name, option_name, option_value) VALUES (?, ?, ?)";
constexpr char kRemoveOption[] =
    "DELETE FROM esql_options WHERE user_name = ? AND option_name = ?";

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// When preparing fails, SQLite leaves the pointer null and `rc` holds the error, so callers test
// `rc` before they bind or step.
Statement prepare(sqlite3* db, const char* text, int& rc) {
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, text, -1, &statement, nullptr);
    return Statement(statement);
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call.
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Runs a statement that gives no rows; answers SQLITE_OK or the error.
int runToEnd(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool randomSalt(std::string& salt) {
    salt.assign(kSaltSize, '\0');
    size_t filled = 0;
    while (filled < kSaltSize) {
        // getrandom may deliver fewer bytes than asked, so the next call asks only for the rest,
        // behind those already filled. A zero or negative result gives up, and storeCredential
        // then returns before it touches the table.
        ssize_t got = getrandom(&salt[filled], kSaltSize - filled, 0);
        if (got <= 0) return false;
        filled += size_t(got);
    }
    return true;
}

// Compares without an early exit, so that the time taken tells nothing about the hash.
bool sameBytes(const uint8_t* a, const void* b, size_t size) {
    const uint8_t* other = static_cast<const uint8_t*>(b);
    uint8_t difference = 0;
    // Differing bits are gathered and never cleared: 0x41 against 0x40 leaves 0x01 set to the end,
    // wherever in the hash it occurs. Both sides must hold `size` bytes, so the caller compares
    // the lengths first.
    for (size_t i = 0; i < size; ++i) difference |= uint8_t(a[i] ^ other[i]);
    return difference == 0;
}

}  // namespace

int createSystemTables(sqlite3* db) {
    int rc = sqlite3_exec(db, kCreateTables, nullptr, nullptr, nullptr);
    // The mark is written only after both tables exist. The CREATE statements have no IF NOT
    // EXISTS, so a second run on the same file ends here with an error.
    if (rc != SQLITE_OK) return rc;
    std::string mark = kSetApplicationId + std::to_string(kApplicationId);
    return sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr);
}

bool isEngineDatabase(sqlite3* db) {
    int rc = SQLITE_OK;
    Statement id = prepare(db, kGetApplicationId, rc);
    // A file that never set an application id reads as 0 and fails the comparison below. A file
    // SQLite cannot read fails here, so false does not tell a foreign file from an unreadable one.
    if (rc != SQLITE_OK || sqlite3_step(id.get()) != SQLITE_ROW) return false;
    if (sqlite3_column_int(id.get(), 0) != kApplicationId) return false;
    Statement users = prepare(db, kUsersTableExists, rc);
    return rc == SQLITE_OK && sqlite3_step(users.get()) == SQLITE_ROW;
}

int storeCredential(sqlite3* db, const std::string& user, const std::string& password, uint32_t rounds) {
    std::string salt;
    if (!randomSalt(salt)) return SQLITE_IOERR;
    // Salt and key are made before the statement is prepared, so a failure in either leaves an
    // earlier entry of the user as it was.
    DerivedKey hash;
    if (!cachedKey(password, salt, rounds, hash)) return SQLITE_ERROR;
    int rc = SQLITE_OK;
    Statement statement = prepare(db, kStoreUser, rc);
    if (rc != SQLITE_OK) return rc;
    bindText(statement.get(), 1, user);
    sqlite3_bind_blob(statement.get(), 2, salt.data(), int(salt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement.get(), 3, hash.data(), int(hash.size()), SQLITE_TRANSIENT);
    // Bound as 64 bits because a uint32_t above 2147483647 would turn negative in
    // sqlite3_bind_int, and checkCredential refuses counts that are not positive.
    sqlite3_bind_int64(statement.get(), 4, rounds);
    return runToEnd(statement.get());
}

int checkCredential(sqlite3* db, const std::string& user, const std::string& password,
                    bool& accepted) {
    // Set first, so that an early return below leaves the user refused.
    accepted = false;
    int rc = SQLITE_OK;
    Statement statement = prepare(db, kReadUser, rc);
    if (rc != SQLITE_OK) return rc;
    bindText(statement.get(), 1, user);
    rc = sqlite3_step(statement.get());
    // No row means an unknown user: the result is SQLITE_OK and only `accepted` says no, just as
    // for a wrong password.
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc != SQLITE_ROW) return rc;
    const char* salt = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
    // SQLite gives a null pointer for an empty blob, and std::string must not be built from null.
    std::string saltBytes(salt ? salt : "", size_t(sqlite3_column_bytes(statement.get(), 0)));
    sqlite3_int64 iterations = sqlite3_column_int64(statement.get(), 2);
    // Checked before the cast below, which would wrap a larger count: 4294967297 would become 1
    // round.
    if (iterations <= 0 || iterations > UINT32_MAX) return SQLITE_CORRUPT;
    DerivedKey hash;
    if (!cachedKey(password, saltBytes, uint32_t(iterations), hash)) return SQLITE_ERROR;
    const void* stored = sqlite3_column_blob(statement.get(), 1);
    // The length is compared before the bytes, so sameBytes never reads past the end of a shorter
    // stored blob.
    accepted = sqlite3_column_bytes(statement.get(), 1) == int(hash.size()) && stored &&
               sameBytes(hash.data(), stored, hash.size());
    return SQLITE_OK;
}

int storeOption(sqlite3* db, const std::string& user, const std::string& option,
                const std::string& value) {
    int rc = SQLITE_OK;
    // User and option are parameters 1 and 2 in both statements, so only the value's binding
    // depends on the choice. Removing an option that is not stored also succeeds, since a DELETE
    // that matches nothing still ends in SQLITE_DONE.
    Statement statement = prepare(db, value.empty() ? kRemoveOption : kStoreOption, rc);
    if (rc != SQLITE_OK) return rc;
    bindText(statement.get(), 1, user);
    bindText(statement.get(), 2, option);
    if (!value.empty()) bindText(statement.get(), 3, value);
    return runToEnd(statement.get());
}

void wipe(std::string& secret) {
    // Writes through a volatile pointer may not be optimized away, although nothing reads the
    // bytes afterwards. The loop has to come before clear(), which sets the size to 0.
    volatile char* bytes = secret.empty() ? nullptr : &secret[0];
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    secret.clear();
}

}  // namespace esql
