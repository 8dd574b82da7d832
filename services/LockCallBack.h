// LockCallBack: the receiver in this process of the lock manager's call-backs, and the
// install and uninstall steps that make the process reachable for them.
//
// A process that caches repository objects registers with the lock manager as a lock client,
// naming its callback object (callBackId); the lock manager calls that object when the
// process must give up a cache lock, and the callback's stub (RawLockCallBack_proxy) hands
// each identifier to the installed receiver's giveUp. The object cache derives its receiver
// from this class.
//
// install makes the local implementation 99.1 (its name as the broker knows it, else
// "lockcallback"; protocol "udp" unless ZQ_protocol is set for that name), announces the
// callback object to the broker and the name server, and starts the implementation's report
// handler; uninstall undoes it in reverse and stops at the first step that fails. The process
// has at most one callback; its handle is released at process exit.
//
// Single-threaded: used on the thread that runs the ORB.
#pragma once

class OBID;

class LockCallBack {
public:
    // The implementation of the callback: number 99, version 1.
    static constexpr unsigned short kImplementationNumber = 99;
    static constexpr unsigned short kImplementationVersion = 1;

    LockCallBack() = default;
    LockCallBack(const LockCallBack&) = delete;
    LockCallBack& operator=(const LockCallBack&) = delete;
    // When the process's callback forwards to this receiver, the callback is cut from it and
    // its handle released.
    virtual ~LockCallBack();

    // The cache lock to give up (the identifier of the object it was created for). This base
    // version pushes ERROR 116004 and does nothing else.
    virtual void giveUp(const OBID& cacheLock);

    // Makes the process reachable for call-backs to receiver: 0, or -1 with the errors on
    // the stack (ERROR 116001: no local implementation; ERROR 116002: the object could not
    // be made ready, and the implementation is withdrawn again, so a later install can
    // succeed).
    static int install(LockCallBack* receiver);
    // Stops the report handler, deactivates the callback object, then the implementation:
    // 0, or -1 at the first step that fails (what was undone before stays undone).
    static int uninstall();
    // The identifier of the process's callback object; the nil identifier while none is
    // installed.
    static const OBID& callBackId();
};
