// A SQLite file layer for tests that must see when database files are written and synced: it
// stands in front of SQLite's default one, made the default while a SyncRecorder lives, and
// notes every write and sync of every file with the kind of file ("database", "log" for the
// write-ahead log, "journal", "other"), in order. The client's directory syncs
// (platform/esql/DirectorySync.h) go through it too, noted as "sync directory". It can make the
// syncs of one kind fail.
//
//     platformtest::SyncRecorder recorder;
//     ... connect, write, commit, release ...
//     EXPECT_EQ(recorder.count("sync log"), 1);
//
// One recorder at a time; the main thread only.
#pragma once

#include "platform/esql/DirectorySync.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

namespace platformtest {

class SyncRecorder {
public:
    SyncRecorder() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = kName;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &open;
        vfs_.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
            return self(vfs)->real_->xDelete(self(vfs)->real_, name, syncDir);
        };
        vfs_.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* result) {
            return self(vfs)->real_->xAccess(self(vfs)->real_, name, flags, result);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            return self(vfs)->real_->xFullPathname(self(vfs)->real_, name, size, out);
        };
        current() = this;
        sqlite3_vfs_register(&vfs_, 1);
        previousSyncer_ = esql::setDirectorySyncer(&syncDirectory);
    }
    ~SyncRecorder() {
        esql::setDirectorySyncer(previousSyncer_);
        sqlite3_vfs_unregister(&vfs_);
        current() = nullptr;
    }
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    // "write database", "sync log" and so on, in the order they happened.
    const std::vector<std::string>& events() const { return events_; }
    int count(const std::string& event) const {
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    // The place of the last event of that text, -1 when there is none.
    int last(const std::string& event) const {
        for (size_t i = events_.size(); i > 0; --i) {
            if (events_[i - 1] == event) return static_cast<int>(i - 1);
        }
        return -1;
    }
    void clear() { events_.clear(); }
    // The syncs of files of that kind ("directory" for the directory syncs) fail with a disk
    // error from now on ("" for none).
    void failSyncsOf(const std::string& kind) { failing_ = kind; }

private:
    static constexpr const char* kName = "sync-recorder";

    struct File {
        sqlite3_file base;
        std::string kind;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static SyncRecorder* self(sqlite3_vfs* vfs) { return static_cast<SyncRecorder*>(vfs->pAppData); }
    static SyncRecorder*& current() {
        static SyncRecorder* recorder = nullptr;
        return recorder;
    }
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return file(f)->real(); }

    static std::string kindOf(int flags) {
        if (flags & SQLITE_OPEN_MAIN_DB) return "database";
        if (flags & SQLITE_OPEN_WAL) return "log";
        if (flags & SQLITE_OPEN_MAIN_JOURNAL) return "journal";
        return "other";
    }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        File* shim = new (f) File();
        shim->kind = kindOf(flags);
        const int rc = self(vfs)->real_->xOpen(self(vfs)->real_, name, shim->real(), flags, outFlags);
        shim->base.pMethods = shim->real()->pMethods ? &kMethods : nullptr;
        if (!shim->base.pMethods) shim->~File();
        return rc;
    }

    static int close(sqlite3_file* f) {
        const int rc = real(f)->pMethods->xClose(real(f));
        file(f)->~File();
        return rc;
    }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        current()->events_.push_back("write " + file(f)->kind);
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    }
    static int sync(sqlite3_file* f, int flags) {
        current()->events_.push_back("sync " + file(f)->kind);
        if (file(f)->kind == current()->failing_) return SQLITE_IOERR_FSYNC;
        return real(f)->pMethods->xSync(real(f), flags);
    }

    static int syncDirectory(const std::string& directory) {
        current()->events_.push_back("sync directory");
        if (current()->failing_ == "directory") return EIO;
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        const int result = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return result;
    }

    static const sqlite3_io_methods kMethods;

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_;
    std::vector<std::string> events_;
    std::string failing_;
    esql::DirectorySyncer previousSyncer_ = nullptr;
};

inline const sqlite3_io_methods SyncRecorder::kMethods = {
    3,
    &SyncRecorder::close,
    [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    },
    &SyncRecorder::write,
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    &SyncRecorder::sync,
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) { return real(f)->pMethods->xUnfetch(real(f), offset, page); },
};

}  // namespace platformtest
