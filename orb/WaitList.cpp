// The wait list over poll (see orb/WaitList.h).
#include "orb/WaitList.h"

#include "base/ExceptionHandler.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

constexpr int kWaitForever = -1;

}  // namespace

WaitList::~WaitList() = default;

// Stores a code only while none is stored, so the first failure stays until reportError: ENOMEM
// followed by EBADF leaves ENOMEM. The result is -1, for a caller to return directly.
int WaitList::fail(int code) {
    int expected = 0;
    error_.compare_exchange_strong(expected, code);
    return -1;
}

// Stores the mutex's failure as the list's own.
int WaitList::failOnMutex() {
    int expected = 0;
    // EINVAL stands in for a mutex that gives no code, since storing 0 would leave the list
    // looking sound. The flag is raised only when this code was the one stored; otherwise
    // reportError would blame the mutex for an earlier failure.
    if (error_.compare_exchange_strong(expected, mutex_.error() != 0 ? mutex_.error() : EINVAL)) {
        mutexFailed_.store(true);
    }
    return -1;
}

// The caller holds the mutex, and the index is good only as long as it does.
int WaitList::indexOf(int handle) const {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].handle == handle) return static_cast<int>(k);
    }
    return -1;
}

int WaitList::indexOf(int handle, const void* data) const {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].handle == handle && entries_[k].data == data) return static_cast<int>(k);
    }
    return -1;
}

int WaitList::add(int handle, void* data) {
    if (error() != 0) return -1;
    MutexGuard hold(mutex_);
    if (!hold.locked()) return failOnMutex();
    // Room is made before the push, so push_back has nothing to allocate and bad_alloc can come
    // only from reserve. A list full at 32 entries asks for 64.
    if (entries_.size() == entries_.capacity()) {
        try {
            entries_.reserve(entries_.capacity() + kGrowth);
        } catch (const std::bad_alloc&) {
            return fail(ENOMEM);
        }
    }
    entries_.push_back(Entry{handle, data});
    return 0;
}

int WaitList::remove(int handle) {
    if (error() != 0) return -1;
    MutexGuard hold(mutex_);
    if (!hold.locked()) return failOnMutex();
    const int index = indexOf(handle);
    if (index >= 0) entries_.erase(entries_.begin() + index);
    return 0;
}

int WaitList::removeEntry(int handle, const void* data) {
    if (error() != 0) return -1;
    MutexGuard hold(mutex_);
    if (!hold.locked()) return failOnMutex();
    const int index = indexOf(handle, data);
    if (index < 0) return 0;
    entries_.erase(entries_.begin() + index);
    return 1;
}

void* WaitList::dataOf(int handle) {
    if (error() != 0) return nullptr;
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        failOnMutex();
        return nullptr;
    }
    const int index = indexOf(handle);
    return index >= 0 ? entries_[index].data : nullptr;
}

// Copies the descriptors under the mutex. False on failure (stored).
bool WaitList::snapshot(std::vector<int>& handles) {
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        failOnMutex();
        return false;
    }
    try {
        handles.clear();
        handles.reserve(entries_.size());
        for (const Entry& entry : entries_) handles.push_back(entry.handle);
    } catch (const std::bad_alloc&) {
        fail(ENOMEM);
        return false;
    }
    return true;
}

void* WaitList::wait(int* readyHandle) {
    if (error() != 0) return nullptr;
    std::vector<int> handles;
    // An empty list must return here: poll with no descriptors and no time limit would not wake
    // for an entry added later.
    if (!snapshot(handles) || handles.empty()) return nullptr;
    std::vector<pollfd> waits(handles.size());
    for (std::size_t k = 0; k < handles.size(); ++k) waits[k] = pollfd{handles[k], POLLIN, 0};
    int ready;
    do {
        // The mutex is not held during the wait, so an entry added meanwhile takes effect in the
        // next call. A signal merely restarts the wait.
        ready = poll(waits.data(), waits.size(), kWaitForever);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        fail(errno);
        return nullptr;
    }
    for (const pollfd& waited : waits) {
        // Closed descriptors are looked for first, so one of them fails the call even when another
        // descriptor is ready.
        if ((waited.revents & POLLNVAL) != 0) {
            dropClosed(waits);
            fail(EBADF);
            return nullptr;
        }
    }
    for (const pollfd& waited : waits) {
        // Any event counts, as poll also reports hang-ups and errors that were not asked for. The
        // data is looked up afresh by handle, because the entry may have gone during the wait; for
        // a handle listed twice the first entry answers.
        if (waited.revents == 0) continue;
        if (readyHandle != nullptr) *readyHandle = waited.fd;
        return dataOf(waited.fd);
    }
    return nullptr;
}

// Removes the entries of descriptors that were closed while listed: they can never become
// ready, and the next wait would fail on them again.
void WaitList::dropClosed(const std::vector<pollfd>& waits) {
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        failOnMutex();
        return;
    }
    for (const pollfd& waited : waits) {
        if ((waited.revents & POLLNVAL) == 0) continue;
        // A handle listed twice appears twice in waits, so each pass takes out one of its entries.
        const int index = indexOf(waited.fd);
        if (index >= 0) entries_.erase(entries_.begin() + index);
    }
}

void WaitList::closeAll() {
    if (error() != 0) return;
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        failOnMutex();
        return;
    }
    for (const Entry& entry : entries_) close(entry.handle);
    entries_.clear();
}

int WaitList::count() {
    if (error() != 0) return -1;
    MutexGuard hold(mutex_);
    if (!hold.locked()) return failOnMutex();
    return static_cast<int>(entries_.size());
}

void WaitList::reportError() {
    // Taking the code and clearing it in one step lets just one of several reporting threads push
    // the failure.
    const int code = error_.exchange(0);
    if (code == 0) return;
    if (mutexFailed_.exchange(false)) {
        mutex_.reportError();
    } else {
        errno = code;
        ExceptionHandler::instance().add(Message::systemError());
    }
    ExceptionHandler::instance().add(ERROR, 120082);
}
