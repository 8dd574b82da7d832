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
// The object adapter makes the listener for the protocol "tcp" (orb/BOA.h) and registers it
// with the scheduler, which calls it on its thread. Log lines go to the ORB log.
#pragma once

#include "base/QZList.h"
#include "orb/LocalImp.h"
#include "orb/SOCK_Listener.h"

class tcp_ClientConnection;

class tcp_Implementation : public LocalImp, public SOCK_Listener {
public:
    // Backlog of the listening socket.
    static constexpr int kBacklog = 5;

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
    // Accepts a waiting connection and registers it with the scheduler: 0; or -1 after
    // pushing the system error, ERROR 120013 and ERROR 120035 (accept) or ERROR 120035
    // (registration).
    int inputReady(int handle) override;
    // The listener left the scheduler: every connection leaves it too (and is deleted), the
    // closing is logged and the socket closed.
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

    QZList<tcp_ClientConnection> connections_;
};
