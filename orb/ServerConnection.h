// ServerConnection: the client's end of one connection to one server process.
//
// A connection sends one request at a time and waits for the reply that carries the same
// transaction id (orb/PendingRequest.h), shows the informational notices that arrive
// meanwhile, applies the change notices of an accepted reply, lets the request read its
// results and collects the server's messages. It carries this process's credential
// (orb/ClientAuth.h) and the change notices this process owes the server: a proxy that
// arrived over the connection and is destroyed here is announced with a kind-0 notice in the
// next request. It is the subscriber of every proxy that arrived over it; when it goes, those
// proxies become stale (state word 3) and its implementation is told (connectionClosed).
//
// The kinds: tcp_ServerConnection (one XDR record per message over a stream kept open) and
// udp_ServerConnection (one datagram per message, resent every 10 seconds until the call
// time-out). Remote implementations make them (orb/RemoteImp.h); the request queue drives
// them (orb/RequestQueue.h) and deletes one that was lost.
//
// Every wait for a reply goes through one Waiter, so that tests can run the waiting rules in
// milliseconds; the built-in one waits with the ORB scheduler (ORB_Scheduler::waitForInput).
//
// Single-threaded: an exchange blocks its caller.
#pragma once

#include "orb/ClientAuth.h"
#include "orb/ObjectDelta.h"
#include "orb/Subscriber.h"
#include "templates/ORB_Sequence.h"

class ExceptionHandler;
class ORB_istream;
class PendingRequest;
class RemoteImp;
class ReplyHeader;
class TimeValue;

class ServerConnection : public Subscriber {
public:
    // Error codes of the last exchange.
    static constexpr int kNoError = 0;
    static constexpr int kTimedOut = 1;
    static constexpr int kReceiveFailed = 2;  // receiving failed or the reply does not decode
    static constexpr int kSendFailed = 3;     // sending failed or the request does not encode
    static constexpr int kConnectionLost = 4;

    // The wait for a readable socket.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        // Waits at most period for socket to become readable (or at its end, or failed):
        // 1 ready, 0 when the period passed, -1 when the wait failed (errno tells why).
        virtual int waitForInput(int socket, const TimeValue& period) = 0;
    };
    // Installs waiter (not owned; null: the built-in one) and answers the previous one.
    static Waiter* setWaiter(Waiter* waiter);
    static Waiter& waiter();

    // A connection of implementation (not owned) with a freshly built credential.
    explicit ServerConnection(RemoteImp* implementation);
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;
    // Every subscribed proxy becomes stale, then the implementation's connectionClosed.
    ~ServerConnection() override;

    // Appends a kind-0 notice for the object (the nil identifier for a null handle).
    void objectReleased(const ORB_object& object) override;

    // Runs one exchange of the pending request, advancing its state; answers the error code.
    virtual int call(PendingRequest& pending) = 0;
    // Probes the server when a probe is due: 0 when none was due, -1 when the probe failed,
    // else the server's answer (1: the client should leave this server).
    virtual int probe() = 0;

    // Empties the outgoing notice list.
    void clearDeltas();
    // For an informational reply, reports MESSAGE 120037 (implementation name, the notice's
    // text) through the messenger. 0.
    int showInfo(const ReplyHeader& reply);
    // Asks the broker's administration for the servers of this connection's implementation
    // and has the first one that knows this process as a client drop it: that server's
    // answer; 0 when no server knew this process; -1 when the administration gave no answer.
    int leaveServer();
    // Applies a reply's change notices (ORB_applyDeltas).
    void applyDeltas(ORB_Sequence<ObjectDelta>& deltas);

    RemoteImp* implementation() const { return implementation_; }
    int errorCode() const { return errorCode_; }
    ClientAuth& auth() { return auth_; }
    // The notices the next request carries.
    const ORB_Sequence<ObjectDelta>& deltas() const { return deltas_; }

protected:
    // The name of the implementation, for messages.
    const String& implementationName() const;
    // The call time-out of the implementation (Implementation::timeout).
    TimeValue callTimeout() const;

    // Reads the answer of a reply that matched pending, with the request's own error stack
    // current: a reply that is not a success is raised, unless the pending request may
    // retry (then true is answered and nothing else happens); a success has its verifier
    // accepted and, when accepted, its notices applied (or, when honourAllStale and the
    // reply's flag is set, every proxy of the process made stale) and the results read from
    // in. A stream that failed meanwhile gives error code 2 and ERROR 120036.
    bool readAnswer(PendingRequest& pending, ReplyHeader& reply, ORB_istream& in,
                    bool honourAllStale);
    // A reply header that did not decode: the messages pushed since mark are taken off the
    // error stack (after being logged, when logThem is set).
    static void dropSince(int mark, bool logThem);

    int errorCode_ = kNoError;
    ClientAuth auth_;
    RemoteImp* implementation_;
    ORB_Sequence<ObjectDelta> deltas_;
};

// Makes a stack the process error stack for a scope (or until restore).
class CurrentErrorStack {
public:
    explicit CurrentErrorStack(ExceptionHandler& stack);
    CurrentErrorStack(const CurrentErrorStack&) = delete;
    CurrentErrorStack& operator=(const CurrentErrorStack&) = delete;
    ~CurrentErrorStack() { restore(); }
    // Makes the previous stack current again (once).
    void restore();

private:
    ExceptionHandler* previous_;
};
