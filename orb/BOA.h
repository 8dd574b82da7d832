// BOA: the basic object adapter, the process-wide operations (static members only) that make
// this process a server and keep the reply context in force.
//
// It installs the server side of registered classes, creates the local implementations (a
// TCP or UDP listener each, made by the installed BOA_ListenerFactory, orb/BOASeams.h),
// announces implementations and objects to the broker and the name server and withdraws them
// (through the installed BOA_ServiceSeam), keeps the stack of reply contexts whose top is the
// current context (orb/ReplyContext.h), runs the event loop with a default signal handler
// and the reaping of child processes, and ends the process on a fatal error.
//
// The context stack owns none of its contexts. While it is empty the default context (a
// plain context without connection, made on first use and never deleted) is current, so the
// current context is never null. Pushes are paired with pops by their callers.
//
// Every operation runs on the thread that runs the scheduler, except shutdown, which may be
// called from any thread. The process control (orb/WProcessControl.h) is made on that thread
// by the first run, watchProcess or unwatchProcess, starts a watcher thread, and must be
// closed (closeProcessControl) on that thread before the scheduler goes.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/INET_Addr.h"

#include <cstdint>
#include <memory>

class BOA_ListenerFactory;
class BOA_ServiceSeam;
class ImplementationDef;
class NameHandler;
class ORB_Scheduler;
class ORB_object;
class Process;
class ReplyContext;
class String;
class TimeOutHandler;
class TimeValue;

class BOA {
public:
    BOA() = delete;

    // Pops the context stack when it ends. Made with a context, it pushes that context first;
    // without one, whoever makes it has pushed a context just before.
    class ContextSwitch {
    public:
        ContextSwitch() = default;
        explicit ContextSwitch(ReplyContext* context);
        ContextSwitch(const ContextSwitch&) = delete;
        ContextSwitch& operator=(const ContextSwitch&) = delete;
        ~ContextSwitch();
    };

    // Gives the newest registration of the class name (exact comparison) the method table
    // (count rows) and the factory: 0, or -1 when no registered class has the name.
    static int setClassImplementation(const String& name, uint32_t count,
                                      const ORB_MethodEntry* methods, ORB_Factory factory);
    // Attaches the heartbeat sender (not owned) to the local implementation: 0, or -1 when
    // the implementation is not served here.
    static int setHeartBeatSender(const ImplementationDef& implementation,
                                  TimeOutHandler* sender);
    // Makes the implementation number.version a local one with a listener of the protocol
    // ("tcp" or "udp"): the remote implementation of the id is replaced by the listener,
    // which is not yet open. Null on failure: the id is already local (ERROR 120022), not
    // known, or the protocol is another one (ERROR 120011 with the protocol, ERROR 120035).
    static std::unique_ptr<ImplementationDef> createImplementation(uint16_t number,
                                                                   uint16_t version,
                                                                   const String& protocol);
    // Opens the implementation's listener on address (any address: the listener chooses a
    // port), registers it with the scheduler and tells the broker. The broker's result (0 or
    // more); -1 when the implementation is not local; FATAL 120019 and FATAL 120035 and a
    // negative value when the listener is already open or cannot be opened or registered; the
    // broker's negative answer (the listener then leaves the scheduler). Logs "implementation
    // <n>.<v> '<name>' is ready: contact at <protocol> port <port>" at level 4.
    static int implIsReady(const ImplementationDef& implementation,
                           const INET_Addr& address = INET_Addr());
    // Takes the listener out of the scheduler and deletes the local implementation: the
    // scheduler's result; ERROR 120022 and -1 when the implementation is not local.
    static int deactivateImplementation(const ImplementationDef& implementation);
    // As implIsReady, then the implementation's object becomes object, which is announced to
    // the broker and registered with the name server under this host's name. The name
    // server's result, or a negative value (the listener then leaves the scheduler). Logs
    // "object <n>.<v> '<class>' is ready: contact at <protocol> port <port>".
    static int objIsReady(const ORB_object& object, const ImplementationDef& implementation,
                          const INET_Addr& address = INET_Addr());
    // Withdraws the object from the name server and marks its proxy deleted (the broker is
    // not told): 0, or -1 for a null handle or a refusal. Logs "deactivated object '<class>'".
    static int deactivateObject(const ORB_object& object);
    // Marks the proxy of the object's identifier deleted, when the ORB holds one.
    static void markDeleted(const ORB_object& object);
    // The extra word of the object's identifier (0 for a null handle).
    static uint32_t extraOf(const ORB_object& object);

    // The current context (never null) and the default context.
    static ReplyContext* currentContext();
    static ReplyContext* defaultContext();
    // Appends context (not null) to the stack and makes it current; its activated hook is
    // called with the previous current context when that is another one.
    static void pushContext(ReplyContext* context);
    // Removes the top entry (nothing with an empty stack); the new top, or the default
    // context, becomes current, and is activated when it differs from the previous one.
    static void popContext();
    // Removes every occurrence of context from the stack; then as popContext.
    static void removeContext(ReplyContext* context);
    // The number of entries on the stack.
    static int contextDepth();

    // Registers the process's name handler (orb/NameServiceRequest.h): 0.
    static int setNameHandler(NameHandler* handler);
    // Makes the process control when there is none and lets it watch / stop watching the
    // process (failures are reported by the process control).
    static void watchProcess(Process* process);
    static void unwatchProcess(Process* process);
    // Stops and deletes the process control, when there is one.
    static void closeProcessControl();

    // Registers the default handler (which calls shutdown) for SIGINT and SIGTERM, each
    // unless the signal table has a handler for it already.
    static void installSignalHandlers();
    // The process's scheduler (ORB_admin's).
    static ORB_Scheduler* scheduler();

    // The event loop: passes of at most one second until shutdown, a console signal noted by
    // the server's signal handler (orb/ServerSignalHandler.h) or a failure. Exited child
    // processes are reaped after each pass. 0, or the negative result of a pass or of the
    // reaping that failed for another reason than an interrupted call.
    static int run();
    // As run, but each pass waits at most limit, and a pass that used its whole limit ends
    // the loop with 0; console signals are not looked at.
    static int run(const TimeValue& limit);
    // Ends the loop after the current pass (waking a waiting pass). Thread-safe.
    static void shutdown();
    // Logs the raised errors of the current context and ends the process with status 1
    // through the normal exit.
    [[noreturn]] static void fatalExit();
    // 1 once fatalExit has begun, else 0.
    static int exiting();

    // The seams; not owned (null: none). Each answers the previous one.
    static BOA_ListenerFactory* setListenerFactory(BOA_ListenerFactory* factory);
    static BOA_ServiceSeam* setServiceSeam(BOA_ServiceSeam* seam);
};
