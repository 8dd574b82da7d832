// WaitList: a set of descriptors, each with a data pointer, that one thread waits on while
// other threads add and remove entries.
//
// wait blocks until one of the descriptors becomes readable (a process descriptor of
// orb/WProcess.h when its process has ended, the handle of an orb/Event.h while the event is
// set) and answers the data of that entry. Entries keep their order; when several are ready
// at once the earliest entry wins. The list grows by kGrowth entries at a time.
//
// Every operation holds the list's mutex (orb/Mutex.h), except the wait itself, which waits
// on a copy of the descriptors. The list keeps a sticky error like every wrapper of this
// layer: once an operation failed (its own system call, or its mutex) every operation answers
// -1 (or null) at once, until reportError pushes the failure and clears it.
#pragma once

#include "orb/Mutex.h"

#include <atomic>
#include <vector>

struct pollfd;

class WaitList {
public:
    // The number of entries the list grows by when it is full.
    static constexpr int kGrowth = 32;

    WaitList() = default;
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;
    // Closes nothing: the descriptors belong to their owners (see closeAll).
    ~WaitList();

    // Appends the entry (handle, data). 0 or -1.
    int add(int handle, void* data);
    // Removes the first entry of handle, closing the gap; a handle not in the list leaves the
    // list unchanged. 0 or -1.
    int remove(int handle);
    // Removes the first entry (handle, data): 1 when there was one, 0 when not, -1 on failure.
    int removeEntry(int handle, const void* data);
    // Waits without limit until one descriptor is readable and answers the data of its entry;
    // the descriptor is stored through readyHandle when that is not null. Null at once for
    // an empty list, null after a failure (the error is stored), and null for an entry whose
    // data is null or that was removed while the wait went on. A descriptor that was closed
    // while listed fails the wait with EBADF, and its entry is dropped.
    void* wait(int* readyHandle = nullptr);
    // The data of the first entry of handle; null when there is none (or on failure).
    void* dataOf(int handle);
    // Closes every descriptor in the list and empties it.
    void closeAll();
    // The number of entries, -1 on failure.
    int count();

    // The stored system error code, 0 while sound.
    int error() const { return error_.load(); }
    // When an error is stored: a failure of the list's mutex is reported by the mutex first;
    // otherwise SYSERR for the code. Then ERROR 120082; the error is cleared.
    void reportError();

protected:
    // The mutex every operation holds.
    Mutex& mutex() { return mutex_; }

private:
    struct Entry {
        int handle;
        void* data;
    };

    int fail(int code);
    int failOnMutex();
    int indexOf(int handle) const;
    int indexOf(int handle, const void* data) const;
    bool snapshot(std::vector<int>& handles);
    void dropClosed(const std::vector<pollfd>& waits);

    Mutex mutex_;
    std::vector<Entry> entries_;  // capacity grows by kGrowth
    std::atomic<int> error_{0};
    std::atomic<bool> mutexFailed_{false};
};
