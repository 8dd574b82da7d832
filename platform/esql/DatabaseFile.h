// Making and erasing database files, the work of the engine tools dbinit and dberase. A new
// file has the engine's system tables and the DBA user; SQLite keeps its write-ahead log
// ("-wal", with "-shm") beside it, and a rollback journal ("-journal") when one is in use.
#pragma once

#include "platform/esql/SystemTables.h"

#include <cstdint>
#include <string>

namespace esql {

// The page sizes SQLite accepts: powers of two from kMinPageSize to kMaxPageSize.
constexpr int kMinPageSize = 512;
constexpr int kMaxPageSize = 65536;

// Creates `path` (mode 0600) with pages of `pageSize` bytes, the system tables and the DBA
// user with `password`, hashed with `rounds` rounds. Fails when the file exists; a file made
// before a failure is removed. Answers true, or false with the reason in `error`.
bool createDatabaseFile(const std::string& path, int pageSize, const std::string& password,
                        std::string& error, uint32_t rounds = kPasswordRounds);

// Removes the database file `path` and its companions. Refuses a file that is not a database
// of this engine. Answers true, or false with the reason in `error`.
bool eraseDatabaseFile(const std::string& path, std::string& error);

// True when `pageSize` is one SQLite accepts.
bool isValidPageSize(int pageSize);

}  // namespace esql
