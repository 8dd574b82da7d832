// tcp_ClientConnection: the TCP form of ClientConnection (orb/ClientConnection.h). Each message
// travels as one XDR record with record marking (RFC 1831) over the connection's socket: the
// connection reads a request, serves it and writes the reply, followed (unless the reply is an
// info notice) by a second record that carries the error stack, in the same send.
//
// The socket is read only when the scheduler says data are waiting; within a message the
// reads wait at most the implementation's call time-out at a time (each expired wait is
// logged and the wait starts again), so a client that stops in the middle of a message holds
// the server until it goes on or goes away. A header that does not decode closes the
// connection; a failed read or write closes it too (a failed write marks the client aborted).
// Two requests in one segment are served one after the other.
//
// A connection accepted while the administration object is marked for shutdown serves no
// client without a client record. Log lines go to the ORB log.
#pragma once

#include "orb/ClientConnection.h"
#include "orb/Event_Handler.h"
#include "orb/SOCK_Stream.h"

#include <rpc/xdr.h>

#include <memory>

class ORB_iostream;
class tcp_Implementation;

class tcp_ClientConnection : public SOCK_Stream, public Event_Handler, public ClientConnection {
public:
    static constexpr int kOpen = 0;
    static constexpr int kClosed = 2;
    // The stream's failure bit of a failed read or write on the socket.
    static constexpr uint32_t kTransportFailed = 4;

    // The connection of owner (not owned) over the accepted socket handle; logs the peer's
    // port.
    tcp_ClientConnection(tcp_Implementation* owner, int handle);
    // Destroys the record stream and closes a socket still open.
    ~tcp_ClientConnection() override;

    // Serves the waiting request: -1 to be closed; 1 when another request is already
    // buffered; else 0.
    int inputReady(int handle) override;
    // The scheduler removed the connection: logged, the client record let go, the socket
    // closed and the connection deleted by its owner.
    int closed(int handle, short mask) override;
    int getHandle() override;

    LocalImp* implementation() override;
    // Starts the next record and decodes the header: 0, or -1 (ERROR 120036 when it did not
    // decode on an open connection).
    int readHeader(RequestHeader& header) override;
    // Sends the reply record and, unless it is an info notice, the error-stack record: 0, or
    // -1 (ERROR 120018 when the reply did not encode).
    int sendReply(ReplyHeader& reply) override;
    ORB_Args* dispatch(ORB_DispatchFunction function, const OBID& target) override;
    // The long that follows a probe's header; -1 when closed.
    long readProbeValue() override;
    int requestAddresses(INET_Addr& local, INET_Addr& peer) override;

    // The connection closes after the current reply; a connection that is not the one being
    // served leaves the scheduler at once.
    void closeAfterReply();

    // The record stream's callbacks (self is the connection).
    static int readRecordData(void* self, void* buffer, int length);
    static int writeRecordData(void* self, void* buffer, int length);

    int state() const { return state_; }

private:
    // The client's description in the closing line; empty without a client record.
    String clientDescription();
    // The failure of a read or write: the stream's bit and the closed state; -1.
    int transportFailed();

    XDR xdr_;
    std::unique_ptr<ORB_iostream> stream_;
    int state_ = kOpen;
    tcp_Implementation* owner_;
    int closing_ = 0;
    int refuseUnregistered_ = 0;
};
