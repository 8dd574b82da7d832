// tcp_Implementation: a local implementation whose clients reach it over TCP. It owns the
// listening socket, accepts connections, keeps one tcp_ClientConnection per accepted socket
// (newest first; it deletes a connection when that closes) and reports its state to the
// broker (through ServerAdminSeam, orb/ServingSeams.h).
//
// Opened on the "any" address (port 0 and address 0) the listener takes the port range of the
// configuration (ZQ_orb_minport, ZQ_orb_maxport, read on the first such open): without a range
// (a maximum not above the minimum, or a minimum below 1) it listens on every interface on a
// port the system chooses; with one it listens on the loopback address on the first free
// port of the range. Any other address is used as given. Every accepted connection is served.
//
// The listening socket does not block: each readiness accepts every waiting connection. An
// accept that fails for a passing reason (the connection was given up, the call interrupted,
// a network error the new connection carried) is logged and the listener goes on. The
// listener keeps one descriptor in reserve: when the process or the system has run out of
// descriptors, it gives the reserve up for a moment to accept the newest connection and
// close it at once (ERROR 120095 after the system error, counted and logged at most once per
// interval, orb/RefusalSummary.h), so that the client learns it is refused instead of
// waiting unanswered. Without the reserve, and when buffers have run out, the failure is
// logged and the listener rests from accepting for a while (starting at kFirstBackOff and
// doubling up to kLongestBackOff until an accept succeeds again) while the open connections
// are served. Only a listening socket that is itself unusable stops the listener. What a
// failed accept or a report pushes belongs to no client: it is logged and removed
// (orb/MessageDrain.h).
//
// The object adapter makes the listener for the protocol "tcp" (orb/BOA.h) and registers it
// with the scheduler, which calls it on its thread. Log lines go to the ORB log.
#pragma once

#include "base/QZList.h"
#include "orb/LocalImp.h"
#include "orb/RefusalSummary.h"
#include "orb/SOCK_Listener.h"
#include "orb/TimeValue.h"

#include <sys/socket.h>

class tcp_ClientConnection;

class tcp_Implementation : public LocalImp, public SOCK_Listener {
public:
    // Backlog of the listening socket: the system's largest.
    static constexpr int kBacklog = SOMAXCONN;
    // The rest from accepting while descriptors or buffers are exhausted.
    static const TimeValue kFirstBackOff;
    static const TimeValue kLongestBackOff;

    // A closed listener without connections.
    explicit tcp_Implementation(const ImpDescriptor& descriptor);
    // A listener still registered with the scheduler leaves it (which closes it and its
    // connections); one that is not is closed here.
    ~tcp_Implementation() override;

    // "tcp".
    const String& protocol() override;
    // Opens the listener (see above): 0; or negative after pushing the system error, then
    // FATAL 120058 ("ANY", or the port of a given address) or FATAL 122014 (the range's
    // bounds), then ERROR 120013.
    int open(const INET_Addr& address) override;
    int localAddress(INET_Addr& address) override;
    // Sends the server statistics to the broker: the implementation, "tcp", its object, its
    // start, its last request's end, one entry per connection with a client record, the
    // request count. Nothing when the report setting is negative or there is no
    // administration object.
    void report() override;
    int clientCount() override;
    ClientConnection* client(int index) override;

    // The listening socket, -1 when closed.
    int getHandle() override;
    // Accepts every waiting connection and registers it with the scheduler. A failure logs
    // the system error, ERROR 120013 and ERROR 120035 (accept) or ERROR 120035
    // (registration) and removes them from the stack. 0; -1 only when the listening socket
    // itself cannot accept any more.
    int inputReady(int handle) override;
    // The rest from accepting is over: the listener listens again.
    int timeOut(const TimeValue& now, const void* argument) override;
    // The listener left the scheduler: every connection leaves it too (and is deleted), the
    // refusals not yet logged and the closing are logged, the socket and the reserve closed.
    int closed(int handle, short mask) override;

    // Takes the connection out of the list, deletes it and reports.
    void connectionClosed(tcp_ClientConnection* connection);

    // Reads the port range from the configuration again (it is otherwise read once, by the
    // first open on the "any" address).
    static void readPortRange();
    static int minPort();
    static int maxPort();

private:
    // Opens the listening socket on address: 0 or -1 (errno tells why).
    int listenOn(const INET_Addr& address);
    // The tries of the port range on the loopback address.
    int openInRange();
    // Accepts one waiting connection: 1 when one was accepted or the failure passes, 0 when
    // none is waiting or the listener rests now, -1 when the listener cannot go on.
    int acceptOne();
    // A failed accept (error) logged: as acceptOne answers.
    int acceptFailed(int error);
    // Out of descriptors (error): the newest waiting connection is accepted on the reserve,
    // closed at once and counted in the refusals. As acceptOne answers.
    int refuseNewest(int error);
    // Takes the reserve descriptor (when it is not held).
    void holdReserve();
    void releaseReserve();
    // Stops listening for the current back-off, which then doubles.
    void restFromAccepting();
    // Ends a rest still in progress (the listener closes).
    void cancelRest();

    QZList<tcp_ClientConnection> connections_;
    TimeValue backOff_;
    bool resting_ = false;
    int reserve_ = -1;
    RefusalSummary refusals_;
};
