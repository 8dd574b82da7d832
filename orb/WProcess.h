// Processes a server starts or watches: VbProcess is the interface, WProcess the process of
// this platform, Process the element type of the process control (orb/WProcessControl.h).
//
// start runs a program as a child of this process: the program's path and one command-line
// text, which is split into the argument vector (its first word becomes the child's argv[0];
// no shell is involved). The child inherits the environment, the current directory and the
// standard descriptors; every descriptor of this layer is close-on-exec, and the child starts
// with no blocked signals and every signal at its default action.
//
// attach watches a process that this object did not start. Such a process is never reaped
// here, even when it is a child of this process (its starter reaps it, as the engine tools'
// runner does), so its exit code is not available.
//
// handle() is a process descriptor that becomes readable when the process ends; exitCode
// reaps a child that was started here (waitpid on its own pid, never on any other child).
// A subclass receives the exit code through exited when the process control reaps it.
#pragma once

#include <sys/types.h>

class PathName;
class String;

class VbProcess {
public:
    virtual ~VbProcess();
    // Starts program with the command-line text arguments. 0 or -1.
    virtual int start(const PathName& program, const String& arguments) = 0;
    // Watches the running process pid. 0 or -1.
    virtual int attach(pid_t pid) = 0;
    // The process id, 0 before start or attach.
    virtual pid_t pid() const = 0;
    // The process ended with exitCode (-1 when the code is not available).
    virtual void exited(int exitCode) = 0;
};

class WProcess : public VbProcess {
public:
    // The exit code of a child ended by a signal: kSignalExitBase plus the signal number.
    static constexpr int kSignalExitBase = 128;

    WProcess() = default;
    WProcess(const WProcess&) = delete;
    WProcess& operator=(const WProcess&) = delete;
    // Closes the process descriptor. A child that has ended and was not reaped yet is reaped
    // now; one still running is left running.
    ~WProcess() override;

    // Spawns the child. Failure (also when this object already has a process): SYSERR, then
    // ERROR 120087 with the program's full name; -1.
    int start(const PathName& program, const String& arguments) override;
    // Opens a process descriptor for pid. Failure: SYSERR, then ERROR 120086 with the pid;
    // -1.
    int attach(pid_t pid) override;
    pid_t pid() const override { return pid_; }
    // Does nothing; subclasses receive the code here.
    void exited(int exitCode) override;

    // The process descriptor: readable once the process has ended; -1 before start or
    // attach.
    int handle() const { return handle_; }
    // Whether the process was started by this object (and is reaped by it).
    bool isChild() const { return child_; }

    // The exit code of an ended child: its exit status, or kSignalExitBase plus the signal
    // that ended it. -1 after pushing ERROR 120084 when there is none: the process is still
    // running, was attached, or was never started (a failing system call first pushes
    // SYSERR).
    int exitCode();

private:
    int reap(int options);

    pid_t pid_ = 0;
    int handle_ = -1;
    bool child_ = false;
    bool reaped_ = false;
    int exitCode_ = -1;
};

// The processes that the process control lists: a WProcess with nothing added.
class Process : public WProcess {};
