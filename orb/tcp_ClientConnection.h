// tcp_ClientConnection: the TCP form of ClientConnection (orb/ClientConnection.h). Each message
// travels as one XDR record with record marking (RFC 1831) over the connection's socket: the
// connection reads a request, serves it and writes the reply, followed (unless the reply is an
// info notice) by a second record that carries the error stack.
//
// The server is one thread for every client, so the connection never waits on its peer.
// It takes what the socket holds (at most one chunk a readiness, and only while no whole
// request is buffered) whenever the scheduler says data are waiting, and serves a request
// only once its whole record has arrived; a record that has not arrived whole within the
// implementation's call time-out of its first byte ends the connection as aborted, with one
// log line, and so does a new connection that sends nothing within the silence time-out
// (kSilenceSetting; by default the call time-out). A client that sends nothing between its
// requests costs nothing: it waits without a time-out. A record mark announcing a record of
// more than kMaxRecordBytes closes the connection at once with ERROR 120094, before any of
// the record is kept. Replies go into an output queue that is sent as far as the socket takes
// it; while a rest is queued the connection reads no further requests and sends the rest
// when the socket is writable, and a rest not taken within the time-out of its queueing ends
// the connection as aborted too. So a connection holds at most one record and one chunk of
// received bytes, and the replies of one request. A header that does not decode closes the
// connection (it is recognised as soon as the bytes that spoil it have arrived); so does a
// failed read or write (a failed write, or a reset by the peer, marks the client aborted).
// Two requests in one segment are served one after the other.
//
// A connection accepted while the administration object is marked for shutdown serves no
// client without a client record. The administration hears of every connection's end, with a
// client record or without. Log lines go to the ORB log.
#pragma once

#include "orb/ClientConnection.h"
#include "orb/Event_Handler.h"
#include "orb/SOCK_Stream.h"
#include "orb/TimeValue.h"

#include <rpc/xdr.h>

#include <cstddef>
#include <memory>
#include <vector>

class Implementation;
class ORB_iostream;
class tcp_Implementation;

class tcp_ClientConnection : public SOCK_Stream, public Event_Handler, public ClientConnection {
public:
    static constexpr int kOpen = 0;
    static constexpr int kClosed = 2;
    // The stream's failure bit of a failed read or write on the socket.
    static constexpr uint32_t kTransportFailed = 4;
    // The largest request record: room for the largest file block or object image a client
    // sends, and the header around it.
    static constexpr size_t kMaxRecordBytes = 16u << 20;
    // The most bytes one readiness of the socket takes, so that one busy client cannot keep
    // the scheduler from the others.
    static constexpr size_t kReceiveChunk = 32 * 1024;
    // The milliseconds a new connection may stay silent before its first byte (read for the
    // implementation's host); unset or 0: the implementation's call time-out.
    static constexpr char kSilenceSetting[] = "ZQ_orb_silencetimeout";

    // The connection of owner (not owned) over the accepted socket handle; logs the peer's
    // port and arms the silence time-out.
    tcp_ClientConnection(tcp_Implementation* owner, int handle);
    // Cancels its deadline, destroys the record streams and closes a socket still open.
    ~tcp_ClientConnection() override;

    // Takes the waiting bytes and serves the first whole request: -1 to be closed; 1 when
    // another whole request is already buffered; else 0.
    int inputReady(int handle) override;
    // The socket takes more of the queued replies; when the queue is empty the connection
    // reads requests again.
    int outputReady(int handle) override;
    // The deadline of a silent new connection, of a partial request or of a queued reply
    // passed: the connection ends as aborted.
    int timeOut(const TimeValue& now, const void* argument) override;
    // The scheduler removed the connection's read interest: logged, the administration told
    // (the client record let go), the socket closed and the connection deleted by its owner;
    // a connection that stops the server then ends the event loop. Removing only the write
    // interest changes nothing.
    int closed(int handle, short mask) override;
    int getHandle() override;
    // The client's socket (-1 once closed).
    int peerSocket() override { return getHandle(); }

    LocalImp* implementation() override;
    // Starts the request's record and decodes the header: 0, or -1 (ERROR 120036 when it did
    // not decode on an open connection).
    int readHeader(RequestHeader& header) override;
    // Queues the reply record and, unless it is an info notice, the error-stack record, and
    // sends what the socket takes: 0, or -1 (ERROR 120018 when the reply did not encode; the
    // write failure when the socket refused).
    int sendReply(ReplyHeader& reply) override;
    ORB_Args* dispatch(ORB_DispatchFunction function, const OBID& target) override;
    // The long that follows a probe's header; -1 when closed.
    long readProbeValue() override;
    int requestAddresses(INET_Addr& local, INET_Addr& peer) override;

    // The connection closes after the current reply; a connection that is not the one being
    // served leaves the scheduler at once.
    void closeAfterReply();
    // As closeAfterReply, and the connection's end stops the server (BOA::shutdown): so the
    // server stops once the reply has gone. A reply the socket does not take waits at most
    // the implementation's linger seconds, not the call time-out.
    void stopAfterReply();

    // The record streams' callbacks (self is the connection): the decoder reads the received
    // bytes of the request being decoded, the encoder appends to the output queue.
    static int readRecordData(void* self, void* buffer, int length);
    static int writeRecordData(void* self, void* buffer, int length);

    int state() const { return state_; }
    // The bytes the connection holds in memory for its peer: received and queued ones.
    size_t heldBytes() const { return receivedRoom_ + output_.capacity(); }
    // The silence time-out of implementation (kSilenceSetting).
    static TimeValue silenceTimeout(Implementation& implementation);

private:
    // What the front of the received bytes holds: nothing, part of a record, a whole record,
    // or the mark of a record larger than kMaxRecordBytes.
    enum class Front { kNothing, kPartial, kWhole, kTooLarge };

    // The client's description in the closing line; empty without a client record.
    String clientDescription();
    // The implementation's linger (seconds; none below 0).
    TimeValue lingerTime();
    // The failure of a read or write: the stream's bit and the closed state; -1.
    int transportFailed();

    // Receives what the socket holds, at most one chunk: 0, or -1 when the read failed.
    int receive();
    // Makes room for one chunk after the received bytes, when less is left.
    void makeRoomForChunk();
    // Whether more bytes are needed before a request can be served.
    bool needsBytes();
    // A record too large was announced: ERROR 120094 logged; -1.
    int refuseLargeRecord();
    // Serves the first buffered request when it is whole (or spoilt): the result of
    // inputReady.
    int serveBuffered();
    // The registration with the server administration after a served request: false when
    // the client record could not be made.
    bool registerClient();
    // Frames the received bytes from start_: what the front holds, and the length of a whole
    // record through *recordLength. The fragments framed already are not looked at again; a
    // fragment header that takes the record beyond kMaxRecordBytes answers kTooLarge.
    Front frontRecord(size_t* recordLength);
    // Decodes the header of a partial record to see whether its bytes already spoil it:
    // true when they do. Decodes again only when the part has doubled since the last try, so
    // that a record arriving in many pieces costs linear time.
    bool partialIsSpoilt();
    // Starts a fresh decoder over the received bytes from start_, fed up to limit bytes.
    void restartDecoder(size_t limit);
    // Drops the served record's bytes.
    void consumeRecord(size_t length);
    // Moves the unserved bytes to the front of the buffer (before more are received), and
    // lets a large buffer go once it is empty.
    void compact();

    // Sends what the socket takes of the queue: 0, or -1 when the write failed (logged,
    // the system error pushed, the client marked aborted).
    int flushOutput();
    // Pauses reading and waits for the socket to be writable / the opposite.
    void awaitWritable();
    void resumeReading();

    // Arms the deadline timer for the state the connection is in (silent since it was
    // accepted, a partial request or a queued reply), or cancels it when there is none.
    void updateDeadline();
    void cancelDeadline();
    // Leaves the scheduler as an aborted client (which deletes the connection).
    void abortConnection();

    XDR in_;   // decoder over received_
    XDR out_;  // encoder into output_
    std::unique_ptr<ORB_iostream> inStream_;
    std::unique_ptr<ORB_iostream> outStream_;
    int state_ = kOpen;
    tcp_Implementation* owner_;
    int closing_ = 0;
    bool stopsServer_ = false;
    int refuseUnregistered_ = 0;

    // The received bytes: a plain buffer of receivedRoom_ bytes, filled up to receivedEnd_
    // (what lies beyond is never cleared: the next read fills it); the next request starts at
    // start_. Room for a read is made only when too little is left, and a large buffer is let
    // go once it is empty.
    std::unique_ptr<char[]> received_;
    size_t receivedRoom_ = 0;
    size_t receivedEnd_ = 0;
    size_t start_ = 0;
    size_t framed_ = 0;           // the front record's fragments are framed up to framed_
    size_t fed_ = 0;              // the decoder has been given the received bytes up to fed_
    size_t feedLimit_ = 0;        // and may be given it up to feedLimit_
    bool ranOut_ = false;         // the decoder wanted bytes beyond feedLimit_
    size_t triedPartial_ = 0;     // the partial record's size at the last decoding try
    bool partialHeaderGood_ = false;
    bool peerEnded_ = false;      // the peer sent its last byte
    bool heard_ = false;          // a byte has arrived since the connection was accepted

    std::vector<char> output_;    // queued reply bytes; sent up to sent_
    size_t sent_ = 0;
    bool writing_ = false;        // reading paused, waiting for the socket to be writable

    // The deadline of a silent connection (from its acceptance), of the partial request (from
    // its first byte) or of the queued reply (from its queueing); a timer is armed for it while
    // armed_ is set.
    TimeValue acceptedAt_;
    TimeValue silence_;
    TimeValue partialSince_;
    bool partialSinceSet_ = false;
    TimeValue queuedSince_;
    TimeValue deadline_;
    bool armed_ = false;
};
