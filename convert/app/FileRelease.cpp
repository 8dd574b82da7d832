// The deleted files let go of on worker threads. See convert/app/FileRelease.h.
#include "convert/app/FileRelease.h"

#include <fcntl.h>
#include <unistd.h>

// Feeds a bounded queue of descriptors from the deleting thread to a pool of workers. The first
// release starts the pool, later ones block while the queue is full, and finish lets the workers
// drain it before joining them. The mutex guards the queue and finishing_.
FileRelease::~FileRelease() { finish(); }

int FileRelease::hold(int folder, const char* name) {
    return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

void FileRelease::release(int descriptor) {
    if (descriptor < 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (workers_.empty()) {
        // An earlier finish leaves this true, and new workers would then end as soon as they found
        // the queue empty.
        finishing_ = false;
        for (unsigned i = 0; i < kThreads; ++i) workers_.emplace_back(&FileRelease::work, this);
    }
    room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(descriptor);
    work_.notify_one();
}

void FileRelease::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void FileRelease::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return finishing_ || !waiting_.empty(); });
        // An empty queue gets past the wait only when finishing_ is set, so descriptors queued
        // before the end are still closed.
        if (waiting_.empty()) return;
        const bool wasFull = waiting_.size() == kMostWaiting;
        const int descriptor = waiting_.front();
        waiting_.pop_front();
        // Only a full queue keeps the deleting thread waiting.
        if (wasFull) room_.notify_one();
        lock.unlock();
        ::close(descriptor);
        lock.lock();
    }
}
