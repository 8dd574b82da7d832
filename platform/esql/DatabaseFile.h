// Making and erasing database files, the work of the engine tools dbinit and dberase. A new
// file has the engine's system tables and the DBA user; SQLite keeps its write-ahead log
// ("-wal", with "-shm") beside it, and a rollback journal ("-journal") when one is in use.
//
// The folder of a database file may be reached through symbolic links (the folder itself, or
// any folder above it): the files are made, opened and removed in the folder's real path, and
// only the file's own name is never followed when it is a link. Every message names the path
// as the caller gave it.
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

// The path at which the database file `path` is reached: the real path of its folder (every
// link on the way resolved) and its last name, which is not resolved. False with errno set
// when the folder cannot be resolved, or EISDIR when `path` ends in no file name ("", "." or
// "..").
bool realDatabasePath(const std::string& path, std::string& real);

// realDatabasePath for opening an existing database file: false with the reason in `error`
// (naming `path`) when the folder cannot be resolved or the file's own name is a symbolic link.
bool openableDatabasePath(const std::string& path, std::string& real, std::string& error);

// True when `pageSize` is one SQLite accepts.
bool isValidPageSize(int pageSize);

// For tests only: the publish step of createDatabaseFile puts the complete building file on disk
// with `sync` (fsync when null; it answers as fsync does), then calls `beforeLink` with the real
// paths of the building file and of the database, just before it links the one to the other
// (none when null); once linked, it puts the database's folder on disk with `sync` too. The
// process-wide seams of one thread.
using DatabaseSync = int (*)(int descriptor);
using BeforeDatabaseLink = void (*)(const std::string& building, const std::string& database);
void setPublishSeamsForTests(DatabaseSync sync, BeforeDatabaseLink beforeLink);

// For tests only: called with the building file's real path between its creation and its lock,
// the moment at which another dbinit may take it for a leftover (none when null). One thread.
using BeforeBuildingLocked = void (*)(const std::string& building);
void setBeforeBuildingLockedForTests(BeforeBuildingLocked hook);

// For tests only: called with the building file's real path when its creation found an entry
// there, just before that entry is opened as a leftover, the moment at which the dbinit that left
// it may remove it (none when null). One thread.
using BeforeLeftoverOpened = void (*)(const std::string& building);
void setBeforeLeftoverOpenedForTests(BeforeLeftoverOpened hook);

// For tests only: called with the building file's real path when a leftover found there was opened
// and locked, before the check that the name is still the leftover's decides its removal: the
// moment at which another dbinit may have put its own file at the name (none when null). One
// thread.
using BeforeLeftoverRemoved = void (*)(const std::string& building);
void setBeforeLeftoverRemovedForTests(BeforeLeftoverRemoved hook);

// For tests only: called with the real path of the file an erasure examines, once it was found
// a regular file and before its header is read, the moment at which another may put a link
// there (none when null). One thread.
using BeforeHeaderRead = void (*)(const std::string& file);
void setBeforeHeaderReadForTests(BeforeHeaderRead hook);

}  // namespace esql
