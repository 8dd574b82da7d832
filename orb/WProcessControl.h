// The process control of a server: it watches child processes (or running processes it
// attached to) on a watcher thread of its own and hands each process that ended back to the
// main thread, where the event loop reaps it.
//
// ProcessControl is the interface; WProcessControl its form on this platform. The watcher
// waits on the process descriptors (orb/WProcess.h) and a wake-up event in one wait list
// (orb/WaitList.h). When a process ends, the watcher moves it from the wait list to the
// exited list and wakes the scheduler: through Reactor::notifyChange, and through a
// descriptor the scheduler watches, so that a wake-up that comes between two passes is not
// lost. reapExited, on the main thread, takes the exit code of each exited process, which
// reaps a child by its own pid (never any other child: the engine tools' runner reaps its
// own), and calls its exited.
//
// The control lists processes and never owns them; a process must be unwatched before it is
// destroyed. The control is made and destroyed on the scheduler's thread (it registers its
// notice with the scheduler), and the scheduler must outlive it. Failures are sticky like
// those of the wrappers: once one is stored, watch, unwatch and reapExited report it
// (reportError) and answer -1, and the watcher rests until the report.
#pragma once

#include "base/QZList.h"
#include "orb/Event.h"
#include "orb/Mutex.h"
#include "orb/Thread.h"
#include "orb/WProcess.h"
#include "orb/WaitList.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class Reactor;

class ProcessControl {
public:
    virtual ~ProcessControl();
    // Starts watching the process. 0 or -1.
    virtual int watch(Process* process) = 0;
    // Stops watching the process and forgets it if it has ended but was not reaped. 0 or -1.
    virtual int unwatch(Process* process) = 0;
    // Whether a watched process has ended and waits to be reaped.
    virtual bool hasExited() = 0;
    // Reaps every ended process in the order in which they ended. 0 or -1.
    virtual int reapExited() = 0;
};

class WProcessControl : public ProcessControl, public Thread {
public:
    // Builds the lists and starts the watcher thread; scheduler (may be null) is woken when
    // a process ends. A failure is stored and reported by the first operation.
    explicit WProcessControl(Reactor* scheduler);
    // Stops and joins the watcher and leaves the scheduler.
    ~WProcessControl() override;

    // Failures: ERROR 120085 for a process never started or attached; a failing member's
    // report, then ERROR 120088. Watching a process again changes nothing.
    int watch(Process* process) override;
    // Failures: ERROR 120085 as for watch; a failing member's report, then ERROR 120089.
    int unwatch(Process* process) override;
    bool hasExited() override;
    // For each ended process, in order: exitCode, then exited with it. A failure of the
    // exited list's mutex: its report, then ERROR 120090; -1.
    int reapExited() override;

    // When a failure is stored: the report of the member that failed (thread, wait list,
    // event or mutex), or SYSERR for the control's own; then ERROR 120091; the failure is
    // cleared and the watcher resumes.
    void reportError();
    // The stored system error code, 0 while sound.
    int error();

protected:
    // The watcher thread.
    void run() override;

private:
    class ExitNotice;
    enum class Failed { Nothing, Control, Thread, List, Event, Mutex };

    void storeError(Failed member, int code);
    void restUntilReported();
    bool usable(Process* process);
    bool ensureWatcher();
    int watchState(Process* process);
    void takeExited(Process* process, int handle);
    void wakeScheduler();

    Reactor* scheduler_;
    WaitList list_;
    Event wakeup_;
    Event exitedNotice_;  // set while exited processes wait; the scheduler watches it
    QZList<Process> exited_;
    Mutex mutex_;          // guards exited_ and inFlight_
    Process* inFlight_ = nullptr;  // ended, being moved from list_ to exited_
    std::unique_ptr<ExitNotice> notice_;

    std::mutex failureGuard_;  // guards failed_ and errorCode_; the watcher rests on it
    std::condition_variable reported_;
    Failed failed_ = Failed::Nothing;
    int errorCode_ = 0;
};
