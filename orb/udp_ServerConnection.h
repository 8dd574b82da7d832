// udp_ServerConnection: a server connection over a connected datagram socket. Every message
// is one datagram: the request (at most kMaxRequest bytes, the most a server receives), and
// the reply, which starts with one big-endian word giving the offset of the server's error
// list counted from the fifth byte, then the reply and, at that offset, the error list.
//
// A request is encoded and its size checked before anything is sent: one larger than
// kMaxRequest is refused with ERROR 120092.
//
// An exchange sends the request and waits for the reply in periods of 10 seconds (through
// ServerConnection::waiter): a period without a datagram counts toward the call time-out
// (ZQ_orb_timeout for the implementation's host) and, while that has not passed, the request
// is sent again; a period ended by a datagram does not count. Datagrams of other transaction
// ids are skipped, informational notices shown (MESSAGE 120037) and datagrams that do not
// decode reported with WARNING 120040 through the messenger; none of these resends. When the
// time-out passes the error code is 1, which the request reports as ERROR 120014.
//
// Change notices this process owes the server are sent with every request and forgotten once
// a reply (or, for a request without reply, the send) took them along. There is no probe.
#pragma once

#include "orb/SOCK_CODgram.h"
#include "orb/ServerConnection.h"

#include <memory>
#include <vector>

typedef struct __rpc_xdr XDR;  // libtirpc's XDR handle (rpc/xdr.h)

class INET_Addr;
class ORB_ostream;
class ReplyBuffer;

class udp_ServerConnection : public ServerConnection, public SOCK_CODgram {
public:
    // Room of the receive buffer (a reply datagram of the largest size a server sends).
    static constexpr int kBufferSize = 4096;
    // Room in which a request is encoded before its size is checked, so that a request too
    // large for a datagram is refused with its size rather than as an encoding failure.
    static constexpr int kEncodeRoom = 64 * 1024;
    // The leading word of a reply datagram: the offset of the error list.
    static constexpr int kOffsetSize = 4;
    // The largest request a server receives.
    static constexpr int kMaxRequest = kBufferSize - kOffsetSize;
    // The waiting period between resends, in seconds.
    static constexpr long kResendSeconds = 10;

    // Opens a datagram socket connected to address. One that cannot be opened pushes the
    // system error, FATAL 120059 (the remote port) and ERROR 120013; its maker then deletes
    // the connection.
    udp_ServerConnection(RemoteImp* implementation, const INET_Addr& address, int family,
                         int protocol);
    // Closes the socket.
    ~udp_ServerConnection() override;

    int call(PendingRequest& pending) override;
    // No probe over datagrams: 0.
    int probe() override { return 0; }

private:
    // Encodes the request into the send buffer: its length, or -1 with error code 3 (ERROR
    // 120036 when it does not encode, ERROR 120092 when it is larger than kMaxRequest).
    int encodeRequest(PendingRequest& pending);
    // Sends the encoded request and waits for the reply to pending, resending as above: 0
    // with reply read from the receive buffer, 1 when a request without reply was sent, or
    // -1 with the error code.
    int exchange(PendingRequest& pending, int length, ReplyHeader& reply);
    // Receives one datagram into the receive buffer: its length, or -1 (the system error
    // left in errno).
    int receiveDatagram();
    // Appends the error list at the reply's offset word to the current error stack.
    void readServerErrors();

    std::vector<char> sendBuffer_;
    std::unique_ptr<XDR> sendHandle_;
    std::unique_ptr<ORB_ostream> out_;
    std::unique_ptr<ReplyBuffer> reply_;
};
