// RepositoryLock: keeps a second conversion off the repository directory this run works on.
// Two runs on one directory would not be kept apart otherwise: one deletes the 6.1 histories
// that the other still reads.
//
// The lock is flock's exclusive lock on the directory itself, asked for without waiting. Its
// descriptor is opened close-on-exec, so that no child of the run (dbinit among them) holds
// it. It lasts until release, the destruction or the end of the process, so a killed run
// leaves nothing to clean up.
//
// A file system that cannot lock does not stop the run: the warning names the directory and
// the reason, and the run goes on unprotected. One thread.
#pragma once

#include "base/String.h"

class RepositoryLock {
public:
    RepositoryLock() = default;
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;
    // Releases the lock.
    ~RepositoryLock();

    // Locks directory. 0 when the lock is held, and also when the directory cannot be opened
    // or locked for another reason than another holder (WARNING 195041 with the directory and
    // the reason, printed at once and not kept on the error stack; nothing is held); -1 after
    // ERROR 195040 with the directory when another process holds its lock.
    int acquire(const String& directory);
    // Gives the lock up (nothing when none is held).
    void release();
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};
