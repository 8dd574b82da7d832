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
// user with `password`, hashed with `rounds` rounds. Fails when the file exists, which is
// never touched. The database is built under the name `path` + ".dbinit" and linked to
// `path`, without replacing anything there, only once it is complete and on disk: a creation
// that fails or is killed leaves nothing under `path`. A building file left by a killed
// creation is removed by the next one (with its companions); one that a creation at work
// holds (it keeps it locked) makes another fail. Answers true, or false with the reason in
// `error`.
bool createDatabaseFile(const std::string& path, int pageSize, const std::string& password,
                        std::string& error, uint32_t rounds = kPasswordRounds);

// Removes the database file `path` and its companions. Refuses a file that is not a database
// of this engine. Answers true, or false with the reason in `error`.
bool eraseDatabaseFile(const std::string& path, std::string& error);

// True when `pageSize` is one SQLite accepts.
bool isValidPageSize(int pageSize);

}  // namespace esql
