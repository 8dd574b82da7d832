// Mutex: the lock of the process-control layer, with the ownership rules of a system mutex.
//
// A thread that holds the mutex may lock it again (each lock needs its own unlock); only the
// owning thread may unlock it, and an unlock by any other thread fails. Like every wrapper of
// this layer (orb/Event.h, orb/Thread.h, orb/WaitList.h) the mutex keeps a sticky error:
// the system error code of its first failure. Once it is set every operation answers -1 at
// once, until reportError pushes it on the error stack and clears it.
//
// MutexGuard holds a mutex for one scope.
#pragma once

#include <atomic>
#include <memory>

class Mutex {
public:
    // Unowned. When the lock state cannot be made, the sticky error is set.
    Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex();

    // Waits, without limit, until the calling thread owns the mutex. 0 or -1.
    int lock();
    // Releases one lock of the calling thread. -1 (EPERM stored) when the thread does not own
    // the mutex.
    int unlock();

    // The stored system error code, 0 while sound.
    int error() const { return error_.load(); }
    // When an error is stored: pushes SYSERR for it and ERROR 120080, then clears it.
    void reportError();

private:
    struct State;

    int fail(int code);

    std::unique_ptr<State> state_;
    std::atomic<int> error_{0};
};

// Locks a mutex for the guard's scope and unlocks it on every way out.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& mutex) : mutex_(mutex), locked_(mutex.lock() == 0) {}
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;
    ~MutexGuard() {
        if (locked_) mutex_.unlock();
    }

    // False when the lock failed (the mutex holds the error).
    bool locked() const { return locked_; }

private:
    Mutex& mutex_;
    bool locked_;
};
