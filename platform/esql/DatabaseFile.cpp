// Creation and removal of database files for the engine tools.
#include "platform/esql/DatabaseFile.h"

#include "platform/esql/SystemTables.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace esql {
namespace {

// A new database file is readable and writable by its owner only: it holds password hashes.
constexpr mode_t kDatabaseFileMode = 0600;
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// The start of every SQLite file, and where its header keeps the application id.
constexpr char kSqliteMagic[] = "SQLite format 3";
constexpr size_t kMagicSize = sizeof kSqliteMagic;  // the text and its zero byte
constexpr off_t kApplicationIdOffset = 68;
constexpr size_t kApplicationIdSize = 4;
constexpr int kBitsPerByte = 8;

std::string systemError(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

bool run(sqlite3* db, const std::string& sql, std::string& error) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}

bool fillDatabase(const std::string& path, int pageSize, const std::string& password, uint32_t rounds,
                  std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool done = rc == SQLITE_OK &&
                run(db, "PRAGMA page_size = " + std::to_string(pageSize), error) &&
                run(db, "PRAGMA journal_mode = WAL", error) && run(db, "BEGIN", error);
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
    if (done) {
        rc = createSystemTables(db);
        if (rc == SQLITE_OK) rc = storeCredential(db, kDbaUser, password, rounds);
        done = rc == SQLITE_OK && run(db, "COMMIT", error);
        if (rc != SQLITE_OK) error = sqlite3_errstr(rc);
    }
    if (sqlite3_close(db) != SQLITE_OK && done) {
        error = "cannot close the new database";
        done = false;
    }
    return done;
}

// Removes the companions of `path`; a companion that is not there is no failure.
bool removeCompanions(const std::string& path, std::string& error) {
    bool removed = true;
    for (const char* suffix : kCompanionSuffixes) {
        std::string companion = path + suffix;
        if (unlink(companion.c_str()) != 0 && errno != ENOENT) {
            error = systemError("cannot remove", companion);
            removed = false;
        }
    }
    return removed;
}

// True when the file begins with SQLite's header and carries the engine's application id.
bool hasEngineHeader(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot read", path);
        return false;
    }
    char magic[kMagicSize] = {};
    unsigned char id[kApplicationIdSize] = {};
    bool read = pread(fd, magic, kMagicSize, 0) == ssize_t(kMagicSize) &&
                pread(fd, id, kApplicationIdSize, kApplicationIdOffset) == ssize_t(kApplicationIdSize);
    close(fd);
    uint32_t value = 0;
    for (unsigned char byte : id) value = (value << kBitsPerByte) | byte;
    if (read && std::memcmp(magic, kSqliteMagic, kMagicSize) == 0 && value == uint32_t(kApplicationId))
        return true;
    error = "'" + path + "' is not a database of this engine";
    return false;
}

}  // namespace

bool isValidPageSize(int pageSize) {
    return pageSize >= kMinPageSize && pageSize <= kMaxPageSize && (pageSize & (pageSize - 1)) == 0;
}

bool createDatabaseFile(const std::string& path, int pageSize, const std::string& password,
                        std::string& error, uint32_t rounds) {
    if (!isValidPageSize(pageSize)) {
        error = "invalid page size " + std::to_string(pageSize);
        return false;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kDatabaseFileMode);
    if (fd < 0) {
        error = errno == EEXIST ? "database file '" + path + "' already exists: give the new database another " +
                                      "name, or erase this one first with dberase"
                                : systemError("cannot create", path);
        return false;
    }
    close(fd);
    if (fillDatabase(path, pageSize, password, rounds, error)) return true;
    std::string ignored;
    unlink(path.c_str());
    removeCompanions(path, ignored);
    return false;
}

bool eraseDatabaseFile(const std::string& path, std::string& error) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        error = errno == ENOENT ? "database file '" + path + "' not found"
                                : systemError("cannot examine", path);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "'" + path + "' is not a regular file";
        return false;
    }
    if (!hasEngineHeader(path, error)) return false;
    if (unlink(path.c_str()) != 0) {
        error = systemError("cannot remove", path);
        return false;
    }
    return removeCompanions(path, error);
}

}  // namespace esql
