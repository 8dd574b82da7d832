// udp_Implementation: a local implementation whose clients reach it with UDP datagrams. One
// datagram socket receives every request (one datagram of at most kBufferSize bytes each) and
// each reply is one datagram back to the sender's address: four bytes of offset (0 for an info
// notice, else the length of the reply header in network order), the reply header and, unless
// it is an info notice, the error stack.
//
// There is no connection on the wire, so the implementation keeps one udp_ClientConnection per
// sender address, most recently heard first, and drops the least recently heard one when a new
// sender would exceed the limit (the process environment variable MAX_UDP_CLIENTCONNECTIONS,
// default 16); a connection whose context still waits for a deferred reply is never dropped,
// so the limit can be exceeded then.
//
// A datagram whose header does not decode is dropped without a reply; such refusals are
// counted and logged in one line per interval at most (orb/RefusalSummary.h), so that a flood
// of them cannot fill the log. A reply that does not fit is never sent cut: it is replaced by
// an accepted reply without a result (the notices stay owed when even they do not fit) and
// ERROR 120018 goes with it.
//
// One buffer and one stream serve all connections: a request is decoded, served and answered
// before the next datagram is received. Single-threaded, on the scheduler's thread.
#pragma once

#include "base/QZList.h"
#include "orb/LocalImp.h"
#include "orb/RefusalSummary.h"
#include "orb/SOCK_Dgram.h"

#include <rpc/xdr.h>

#include <cstdint>
#include <memory>

class ORB_iostream;
class ReplyHeader;
class RequestHeader;
class udp_ClientConnection;

class udp_Implementation : public LocalImp, public SOCK_Dgram {
public:
    // The most bytes of a request, and of a reply after its offset word.
    static constexpr unsigned kBufferSize = 4092;
    // The connection limit without (or with a value below 1 of) MAX_UDP_CLIENTCONNECTIONS.
    static constexpr int kDefaultConnectionLimit = 16;

    // A closed socket, a decoding stream over the buffer, no connections.
    explicit udp_Implementation(const ImpDescriptor& descriptor);
    // An open socket is closed first (closed).
    ~udp_Implementation() override;

    // "udp".
    const String& protocol() override;
    // Binds the socket: port 0 on every interface for the "any" address, else the address as
    // given. 0; or negative after pushing the system error, FATAL 120059 (the given port) and
    // ERROR 120013.
    int open(const INET_Addr& address) override;
    int localAddress(INET_Addr& address) override;
    // As the TCP listener's report, with "udp" and no client entries.
    void report() override;
    int clientCount() override;
    ClientConnection* client(int index) override;

    int getHandle() override;
    // Receives one datagram (without waiting) and serves it through its sender's connection;
    // a failing receive is logged and its messages removed. 0.
    int inputReady(int handle) override;
    // The socket left the scheduler: the refusals not yet logged and the closing logged, the
    // socket closed (left when its address cannot be read) and every connection deleted. The
    // result of closing, -1 when the address was unreadable.
    int closed(int handle, short mask) override;

    // Decodes the header of the received request: 0, or -1 after pushing ERROR 120018.
    int readRequestHeader(RequestHeader& header);
    // The received datagram is dropped for the messages on the error stack: counted in the
    // refusals, the messages removed.
    void refuseDatagram();
    // The refusals of this listener.
    RefusalSummary& refusals() { return refusals_; }
    // The body that follows the header, for a dispatch.
    ORB_iostream& requestStream() { return *stream_; }
    // Builds and sends the reply datagram to peer; length becomes its size. The sent bytes,
    // or null after pushing the system error and ERROR 120013 (not sent whole) or ERROR 120018
    // (no reply fits).
    const char* sendTo(ReplyHeader& reply, const INET_Addr& peer, int& length);

    // The connection limit (read from the process environment once).
    static int connectionLimit();
    // The limit that a value of MAX_UDP_CLIENTCONNECTIONS gives (null: not set).
    static int connectionLimitFrom(const char* value);

private:
    // The connection of peer moved to the front, or a new one (dropping the least recently
    // heard ones above the limit).
    udp_ClientConnection* connectionFor(const INET_Addr& peer);
    // Encodes the reply and its error list into the datagram: false when they do not fit.
    bool encodeReply(const ReplyHeader& reply);
    // Points the XDR memory stream at the buffer: the received bytes to decode, or the whole
    // buffer to encode.
    void resetStream(enum xdr_op direction, unsigned length);

    // The reply datagram: the offset word directly followed by the buffer.
    struct Datagram {
        uint32_t replyOffset;
        char buffer[kBufferSize];
    };

    XDR xdr_;
    Datagram datagram_{};
    unsigned received_ = 0;
    std::unique_ptr<ORB_iostream> stream_;
    QZList<udp_ClientConnection> connections_;
    RefusalSummary refusals_;
};
