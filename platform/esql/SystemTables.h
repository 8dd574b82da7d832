// The engine's own tables inside a database file: the users allowed to connect, each with a
// salted hash of the password (never the password itself), and the options stored with
// SET OPTION. A file is a database of this engine when it carries the engine's application id
// and these tables.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace esql {

// The mark of a database file of this engine, kept in SQLite's application id: "ESQ1".
constexpr int32_t kApplicationId = 0x45535131;
// The user every new database has.
constexpr char kDbaUser[] = "DBA";
// Rounds of the key derivation for a password stored by GRANT; the count is stored with the
// hash, so a hash of any count is checked.
constexpr uint32_t kPasswordRounds = 20000;
// Rounds for the initial password dbinit stores: the published default, which the program
// replaces by GRANT in the same run.
constexpr uint32_t kInitialPasswordRounds = 1;

// Makes the system tables and marks the file as a database of this engine. Answers an SQLite
// result code.
int createSystemTables(sqlite3* db);
// True when the file carries the engine's mark and the users table.
bool isEngineDatabase(sqlite3* db);

// Stores `user` with a fresh salt and the hash of `password` after `rounds` rounds, replacing
// an earlier entry of the user. The key is kept in the process's cache
// (platform/esql/KeyDerivation.h), so a connect with the new password derives nothing. Answers
// an SQLite result code.
int storeCredential(sqlite3* db, const std::string& user, const std::string& password, uint32_t rounds);
// Sets `accepted` when `user` exists and `password` is its password, its key taken from the
// process's cache when it was derived before. Answers an SQLite result code; a user who does
// not exist is not an error.
int checkCredential(sqlite3* db, const std::string& user, const std::string& password,
                    bool& accepted);

// Stores an option of a user ("PUBLIC" for everyone); an empty value removes it.
int storeOption(sqlite3* db, const std::string& user, const std::string& option,
                const std::string& value);

// Overwrites a text that held a secret before it is released.
void wipe(std::string& secret);

}  // namespace esql
