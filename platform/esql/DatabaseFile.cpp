// Creation and removal of database files for the engine tools.
#include "platform/esql/DatabaseFile.h"

#include "platform/esql/SystemTables.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace esql {
namespace {

// A new database file is readable and writable by its owner only: it holds password hashes.
constexpr mode_t kDatabaseFileMode = 0600;
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
// A new database is built under the database's name with this suffix and gets its own name
// only when it is complete.
constexpr char kBuildingSuffix[] = ".dbinit";
// How often a leftover building file is removed and the making tried again before giving up
// (another dbinit of the same database keeps taking it).
constexpr int kBuildAttempts = 3;

// The start of every SQLite file, and where its header keeps the application id.
constexpr char kSqliteMagic[] = "SQLite format 3";
constexpr size_t kMagicSize = sizeof kSqliteMagic;  // the text and its zero byte
constexpr off_t kApplicationIdOffset = 68;
constexpr size_t kApplicationIdSize = 4;
constexpr int kBitsPerByte = 8;

// The seams of the publish step (setPublishSeamsForTests).
DatabaseSync publishSync = nullptr;
BeforeDatabaseLink beforePublishLink = nullptr;
// The seam between the building file's creation and its lock (setBeforeBuildingLockedForTests).
BeforeBuildingLocked beforeBuildingLocked = nullptr;
// The seam between a building name found taken and the open of what is there
// (setBeforeLeftoverOpenedForTests).
BeforeLeftoverOpened beforeLeftoverOpened = nullptr;
// The seam between a leftover's lock and its removal (setBeforeLeftoverRemovedForTests).
BeforeLeftoverRemoved beforeLeftoverRemoved = nullptr;
// The seam between an erasure's look at the file and its header read (setBeforeHeaderReadForTests).
BeforeHeaderRead beforeHeaderRead = nullptr;

std::string systemError(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

std::string existsText(const std::string& path) {
    return "database file '" + path + "' already exists: give the new database another name, or erase this one "
           "first with dberase";
}

// The directory part of path ("." without one).
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last name of path, after its last '/'.
std::string lastNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A database file's path twice: where it is opened (its folder's real path) and as the caller
// wrote it, which every message names.
struct FilePath {
    std::string real;
    std::string shown;

    FilePath with(const char* suffix) const { return FilePath{real + suffix, shown + suffix}; }
};

bool run(sqlite3* db, const std::string& sql, std::string& error) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}

bool fillDatabase(const std::string& path, int pageSize, const std::string& password, uint32_t rounds,
                  std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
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
bool removeCompanions(const FilePath& path, std::string& error) {
    bool removed = true;
    for (const char* suffix : kCompanionSuffixes) {
        const FilePath companion = path.with(suffix);
        if (unlink(companion.real.c_str()) != 0 && errno != ENOENT) {
            error = systemError("cannot remove", companion.shown);
            removed = false;
        }
    }
    return removed;
}

// True when the file begins with SQLite's header and carries the engine's application id.
bool hasEngineHeader(const FilePath& path, std::string& error) {
    int fd = open(path.real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot read", path.shown);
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
    error = "'" + path.shown + "' is not a database of this engine";
    return false;
}

// The building file of a dbinit at work: created anew (mode 0600, never through a link) and
// locked (flock) for as long as that dbinit runs, so that a later one can tell it from the
// leftover of a dbinit that was killed, which it removes with its companions.
class BuildingFile {
public:
    explicit BuildingFile(const FilePath& database) : path_(database.with(kBuildingSuffix)) {}
    BuildingFile(const BuildingFile&) = delete;
    BuildingFile& operator=(const BuildingFile&) = delete;
    ~BuildingFile() {
        if (fd_ >= 0) close(fd_);
    }

    const std::string& path() const { return path_.real; }

    // Creates and locks the file, removing a leftover one first. False with the reason.
    bool create(std::string& error) {
        for (int attempt = 0; attempt < kBuildAttempts; ++attempt) {
            fd_ = open(path_.real.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDatabaseFileMode);
            if (fd_ >= 0) {
                if (beforeBuildingLocked != nullptr) beforeBuildingLocked(path_.real);
                if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && names(fd_)) return true;
                close(fd_);
                fd_ = -1;
            } else if (errno != EEXIST) {
                error = systemError("cannot create", path_.shown);
                return false;
            } else if (!removeLeftover(error)) {
                return false;
            }
        }
        error = inUseText();
        return false;
    }

    // Puts the complete file on disk, then gives it the database's name, which must be free;
    // the building name goes. False with the reason (the file is removed).
    bool publish(const FilePath& database, std::string& error) {
        if ((publishSync != nullptr ? publishSync(fd_) : fsync(fd_)) != 0) {
            error = systemError("cannot write", path_.shown);
            remove();
            return false;
        }
        beforeLink(database);
        if (link(path_.real.c_str(), database.real.c_str()) != 0) {
            error = errno == EEXIST ? existsText(database.shown) : systemError("cannot create", database.shown);
            remove();
            return false;
        }
        unlink(path_.real.c_str());
        syncDirectory(database.real);
        return true;
    }

    // The test seam between the sync and the link.
    void beforeLink(const FilePath& database) const {
        if (beforePublishLink != nullptr) beforePublishLink(path_.real, database.real);
    }

    // Removes the file and its companions.
    void remove() {
        std::string ignored;
        unlink(path_.real.c_str());
        removeCompanions(path_, ignored);
    }

private:
    // Whether the building name still names the file open as fd.
    bool names(int fd) const {
        struct stat held;
        struct stat named;
        return fstat(fd, &held) == 0 && lstat(path_.real.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
               held.st_ino == named.st_ino;
    }

    // A building file that no dbinit holds is removed (unless another took its name
    // meanwhile); one that another holds is in use. The open never waits (a FIFO at the name
    // is refused as no regular file, not waited on for a writer).
    bool removeLeftover(std::string& error) {
        if (beforeLeftoverOpened != nullptr) beforeLeftoverOpened(path_.real);
        const int fd = open(path_.real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return true;
            error = systemError("cannot open", path_.shown);
            return false;
        }
        struct stat status;
        const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        const bool free = regular && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free && beforeLeftoverRemoved != nullptr) beforeLeftoverRemoved(path_.real);
        if (free && names(fd)) remove();
        close(fd);
        if (!regular) error = "'" + path_.shown + "' is not a regular file";
        else if (!free) error = inUseText();
        return free;
    }

    std::string inUseText() const {
        return "another dbinit is creating this database (it holds '" + path_.shown + "')";
    }

    // The new name is on disk too; a failure here leaves a complete database all the same.
    static void syncDirectory(const std::string& database) {
        const int fd = open(directoryOf(database).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        static_cast<void>(publishSync != nullptr ? publishSync(fd) : fsync(fd));
        close(fd);
    }

    FilePath path_;
    int fd_ = -1;
};

// path as a FilePath; false with errno set when its folder cannot be resolved.
bool resolve(const std::string& path, FilePath& file) {
    std::string real;
    if (!realDatabasePath(path, real)) return false;
    file = FilePath{real, path};
    return true;
}

}  // namespace

void setPublishSeamsForTests(DatabaseSync sync, BeforeDatabaseLink beforeLink) {
    publishSync = sync;
    beforePublishLink = beforeLink;
}

void setBeforeBuildingLockedForTests(BeforeBuildingLocked hook) {
    beforeBuildingLocked = hook;
}

void setBeforeLeftoverOpenedForTests(BeforeLeftoverOpened hook) {
    beforeLeftoverOpened = hook;
}

void setBeforeLeftoverRemovedForTests(BeforeLeftoverRemoved hook) {
    beforeLeftoverRemoved = hook;
}

void setBeforeHeaderReadForTests(BeforeHeaderRead hook) {
    beforeHeaderRead = hook;
}

bool isValidPageSize(int pageSize) {
    return pageSize >= kMinPageSize && pageSize <= kMaxPageSize && (pageSize & (pageSize - 1)) == 0;
}

bool realDatabasePath(const std::string& path, std::string& real) {
    const std::string name = lastNameOf(path);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return false;
    }
    char* folder = realpath(directoryOf(path).c_str(), nullptr);
    if (folder == nullptr) return false;
    real = folder;
    std::free(folder);
    if (real.back() != '/') real += '/';
    real += name;
    return true;
}

bool openableDatabasePath(const std::string& path, std::string& real, std::string& error) {
    if (!realDatabasePath(path, real)) {
        error = systemError("cannot open", path);
        return false;
    }
    struct stat status;
    if (lstat(real.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error = "'" + path + "' is a symbolic link: a database file is never opened through a link at its own name";
        return false;
    }
    return true;
}

bool createDatabaseFile(const std::string& path, int pageSize, const std::string& password,
                        std::string& error, uint32_t rounds) {
    if (!isValidPageSize(pageSize)) {
        error = "invalid page size " + std::to_string(pageSize);
        return false;
    }
    FilePath file;
    if (!resolve(path, file)) {
        error = systemError("cannot create", path);
        return false;
    }
    struct stat status;
    if (lstat(file.real.c_str(), &status) == 0) {
        error = existsText(path);
        return false;
    }
    if (errno != ENOENT) {
        error = systemError("cannot create", path);
        return false;
    }
    BuildingFile building(file);
    if (!building.create(error)) return false;
    if (!fillDatabase(building.path(), pageSize, password, rounds, error)) {
        building.remove();
        return false;
    }
    return building.publish(file, error);
}

bool eraseDatabaseFile(const std::string& path, std::string& error) {
    FilePath file;
    struct stat status;
    if (!resolve(path, file) || lstat(file.real.c_str(), &status) != 0) {
        error = errno == ENOENT ? "database file '" + path + "' not found"
                                : systemError("cannot examine", path);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "'" + path + "' is not a regular file";
        return false;
    }
    if (beforeHeaderRead != nullptr) beforeHeaderRead(file.real);
    if (!hasEngineHeader(file, error)) return false;
    if (unlink(file.real.c_str()) != 0) {
        error = systemError("cannot remove", path);
        return false;
    }
    return removeCompanions(file, error);
}

}  // namespace esql
