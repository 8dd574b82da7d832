// Thread: a thread of the process-control layer. A subclass puts the thread's work in run;
// start runs it on a new thread and join waits for that thread to end.
//
// The stop flag is a request that run is expected to poll: requestStop sets it, nothing
// else does. A subclass whose run uses members of its own must stop the thread in its own
// destructor (finish); the base destructor only joins a thread that is still running, as a
// last resort.
//
// The thread keeps a sticky error: the system error code of its first failure (0 while
// sound). Once it is set start and join answer -1 at once, until reportError pushes it on the
// error stack and clears it.
#pragma once

#include <atomic>
#include <thread>

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // The thread's work.
    virtual void run() = 0;

    // Starts a thread that calls run. 0, or -1 when the thread cannot be made or one was
    // started and not joined yet (EBUSY).
    int start();
    // Waits, without limit, until the started thread ends. 0, or -1 when no thread is
    // running (EINVAL) or the calling thread is that thread (EDEADLK).
    int join();
    // Whether a thread was started and not joined yet.
    bool isStarted() const { return thread_.joinable(); }

    // Asks run to end; run polls stopRequested.
    void requestStop() { stop_.store(1); }
    bool stopRequested() const { return stop_.load() != 0; }

    // The stored system error code, 0 while sound.
    int error() const { return error_.load(); }
    // When an error is stored: pushes SYSERR for it and ERROR 120081, then clears it.
    void reportError();

protected:
    // Sets the stop flag and waits for a running thread to end, whatever error is stored:
    // for the destructors of subclasses, after they have woken their run.
    void finish();

private:
    int fail(int code);

    std::thread thread_;
    std::atomic<int> stop_{0};
    std::atomic<int> error_{0};
};
