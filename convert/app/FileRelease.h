// FileRelease: the files the end of a run deletes, let go of on worker threads, so that the
// deletions do not wait one after another for the file system to free each file.
//
// A file system that discards the blocks it frees as it frees them (ext4 mounted with
// "discard" and without a journal does so inside the call that drops a file's last name)
// makes every deletion wait for the disk. So the deleting thread first holds the file (hold:
// an O_PATH descriptor, which opens nothing of the file and follows no link), then removes its
// name, which goes at once and in the deleting thread's order, and hands the descriptor over
// (release): the file itself is freed when the descriptor is closed, which kThreads workers do,
// several at once. At most kMostWaiting descriptors wait to be closed; release waits for room.
// finish, and the destructor, wait until every descriptor handed over is closed.
//
// The workers close descriptors and touch nothing else; everything else stays on the thread
// that deletes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class FileRelease {
public:
    // The workers: deletions of small files went some four times faster with eight on the
    // shared disk of the project's machine (sixteen gained little more).
    static constexpr unsigned kThreads = 8;
    // The descriptors that may wait to be closed, so that few stay open at a time.
    static constexpr std::size_t kMostWaiting = 64;

    FileRelease() = default;
    FileRelease(const FileRelease&) = delete;
    FileRelease& operator=(const FileRelease&) = delete;
    ~FileRelease();

    // A descriptor holding the entry name of the folder open as folder, not following a link
    // at it; -1 when none can be had (the entry is then deleted without one).
    static int hold(int folder, const char* name);
    // Closes descriptor on a worker (the workers start with the first); none for -1.
    void release(int descriptor);
    // Waits until every descriptor released is closed, and ends the workers.
    void finish();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable work_;  // a descriptor waits, or the end came
    std::condition_variable room_;  // the queue has room again
    std::deque<int> waiting_;
    std::vector<std::thread> workers_;
    bool finishing_ = false;
};
