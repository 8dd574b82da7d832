// The TCP client connection: the received bytes and their framing into records, the decoder
// fed from them, the request cycle with the client registration, the output queue with its
// error-stack record, the deadlines of a partial request and of a queued reply, and the
// connection's close.
#include "orb/tcp_ClientConnection.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/TimeUnits.h"
#include "base/ZQEnvironment.h"
#include "orb/BOA.h"
#include "orb/ErrorList.h"
#include "orb/INET_Addr.h"
#include "orb/MemRecStream.h"
#include "orb/MessageDrain.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/ORB_stream.h"
#include "orb/RecordMarking.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "orb/ServingSeams.h"
#include "orb/Timer_Queue.h"
#include "orb/tcp_Implementation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The encoder's buffer sizes: 0 takes the XDR library's defaults.
constexpr unsigned kDefaultBufferSize = 0;
// The decoder never sends: the XDR library's smallest buffer for its unused side.
constexpr unsigned kUnusedBufferSize = 100;
// An empty receive buffer larger than this is let go, so that one large record does not
// keep its room for the life of the connection.
constexpr size_t kKeptCapacity = 64 * 1024;
// The most received bytes a connection holds: the part of one record and one chunk.
constexpr size_t kMaxHeld = tcp_ClientConnection::kMaxRecordBytes + tcp_ClientConnection::kReceiveChunk;

// The peer's address of a connected socket into peer: 0, or -1 when it cannot be read.
int peerAddress(int handle, INET_Addr& peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    peer = INET_Addr(reinterpret_cast<sockaddr*>(&address), static_cast<int>(length));
    return 0;
}

void pushSystemError(int savedErrno) {
    // The caller saved errno right after the failed call, since the logging in between may have
    // changed it.
    errno = savedErrno;
    ExceptionHandler::instance().add(Message::systemError());
}

// The record streams' unused directions.
int refuseRecordData(void*, void*, int) {
    return -1;
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

tcp_ClientConnection::tcp_ClientConnection(tcp_Implementation* owner, int handle) : owner_(owner) {
    setHandle(handle);
    xdrrec_create(&in_, kUnusedBufferSize, kDefaultBufferSize, this,
                  &tcp_ClientConnection::readRecordData, &refuseRecordData);
    in_.x_op = XDR_DECODE;
    xdrrec_create(&out_, kDefaultBufferSize, kUnusedBufferSize, this, &refuseRecordData,
                  &tcp_ClientConnection::writeRecordData);
    out_.x_op = XDR_ENCODE;
    // The stream wrappers hold the addresses of in_ and out_, which is why restartDecoder rebuilds
    // in_ in place.
    inStream_.reset(new ORB_iostream(&in_));
    outStream_.reset(new ORB_iostream(&out_));
    INET_Addr peer;
    if (peerAddress(handle, peer) == 0) {
        ORB_log(kLogInfo, "accepted tcp connection on port %d\n", peer.port());
    }
    const ORB_object& administration = owner_->administration();
    if (!administration.isNull() && ServerAdminSeam::current().markedForShutdown(administration)) {
        // The connection is still accepted; inputReady turns it away at its first input, as long
        // as it has no client record.
        refuseUnregistered_ = 1;
    }
    acceptedAt_ = Timer_Queue::currentTime();
    silence_ = silenceTimeout(*owner_);
    updateDeadline();
}

// The time a new connection may stay without sending a byte. The setting is in milliseconds, so
// 1500 gives 1 second and 500000 microseconds; an unset, zero or negative value falls back to the
// implementation's general timeout.
TimeValue tcp_ClientConnection::silenceTimeout(Implementation& implementation) {
    const ZQVar* setting =
        ZQUBEnvironment::instance()->getVar(kSilenceSetting, implementation.host());
    const long milliseconds = setting == nullptr ? 0 : setting->intValue();
    if (milliseconds <= 0) return Implementation::timeout(implementation);
    return TimeValue(milliseconds / kMillisecondsPerSecond,
                     (milliseconds % kMillisecondsPerSecond) * kMicrosecondsPerMillisecond);
}

tcp_ClientConnection::~tcp_ClientConnection() {
    // The timer goes first, so that the scheduler keeps none for a deleted object, and the stream
    // wrappers go before the XDR streams they point to.
    cancelDeadline();
    inStream_.reset();
    outStream_.reset();
    xdr_destroy(&in_);
    xdr_destroy(&out_);
    if (SOCK::getHandle() >= 0) SOCK::close();
}

int tcp_ClientConnection::getHandle() {
    return SOCK::getHandle();
}

LocalImp* tcp_ClientConnection::implementation() {
    return owner_;
}

int tcp_ClientConnection::inputReady(int) {
    if (state_ == kClosed) return -1;
    if (client().isNull() && refuseUnregistered_ != 0) {
        MessageDrain drain;
        ExceptionHandler::instance().add(ERROR, 122007) << owner_->name();
        return -1;
    }
    // More bytes are read only when the front record is incomplete. Records already buffered are
    // served first, which keeps the held bytes within one partial record and one chunk.
    if (needsBytes() && receive() < 0) return -1;
    return serveBuffered();
}

// A record that is too large needs no more bytes either: serveBuffered refuses it from its header.
bool tcp_ClientConnection::needsBytes() {
    size_t length = 0;
    const Front front = frontRecord(&length);
    return front == Front::kNothing || front == Front::kPartial;
}

// Reads at most one chunk without blocking. 0 means that the connection goes on, even when nothing
// came or the peer has ended; -1 means that the transport failed and the state is closed.
int tcp_ClientConnection::receive() {
    if (peerEnded_) return 0;
    compact();
    makeRoomForChunk();
    const int handle = SOCK::getHandle();
    ssize_t got;
    do {
        got = ::recv(handle, received_.get() + receivedEnd_, kReceiveChunk, MSG_DONTWAIT);
    } while (got < 0 && errno == kSocketInterrupted);
    if (got > 0) {
        receivedEnd_ += static_cast<size_t>(got);
        heard_ = true;
        return 0;
    }
    if (got == 0) {
        // The end of the stream is no failure here, because whole records may still be buffered.
        // serveBuffered gives the connection up once they are served.
        peerEnded_ = true;
        return 0;
    }
    if (wouldBlock(errno)) return 0;
    if (errno == kSocketConnectionReset) {
        setAborted();
        return transportFailed();
    }
    const int savedErrno = errno;
    MessageDrain drain;
    ORB_log(kLogFailureHigh, "read failed on fd %d\n", handle);
    pushSystemError(savedErrno);
    return transportFailed();
}

void tcp_ClientConnection::makeRoomForChunk() {
    // Only the front record's part is held here, so the room stays below kMaxHeld.
    const size_t wanted = receivedEnd_ + kReceiveChunk;
    if (receivedRoom_ >= wanted) return;
    // Doubling keeps the number of copies small as a record grows: with room for 16000 bytes and
    // 20000 wanted, 32000 are taken if kMaxHeld allows it. The outer max guarantees the chunk its
    // room even where the doubled size falls short, as it does from an empty buffer.
    const size_t room = std::max(wanted, std::min(2 * receivedRoom_, kMaxHeld));
    // Not value-initialised: no byte of the new room is cleared.
    std::unique_ptr<char[]> larger(new char[room]);
    if (receivedEnd_ > 0) std::memcpy(larger.get(), received_.get(), receivedEnd_);
    received_ = std::move(larger);
    receivedRoom_ = room;
}

// Serves at most one record. 1 means that another whole record is already buffered and the call
// should be repeated, 0 that the connection waits for input or for its queued reply, and -1 that
// it must leave the scheduler.
int tcp_ClientConnection::serveBuffered() {
    // No request is served while a reply is queued, so replies keep their order and the output
    // does not pile up; outputReady calls again once the queue is empty.
    if (writing_) return 0;
    size_t length = 0;
    Front front = frontRecord(&length);
    if (front == Front::kTooLarge) return refuseLargeRecord();
    if (front == Front::kPartial && partialIsSpoilt()) {
        // Served as it is: its header fails to decode the same way again.
        front = Front::kWhole;
        length = receivedEnd_ - start_;
    }
    if (front != Front::kWhole) {
        if (peerEnded_) return -1;
        updateDeadline();
        return 0;
    }
    // The decoder may read up to the end of this record and no further, so its read-ahead cannot
    // swallow the start of the next one.
    restartDecoder(start_ + length);
    if (handleRequest() < 0) return -1;
    if (state_ == kClosed) return -1;
    // A reply still queued keeps the connection alive for now; outputReady ends it after the last
    // byte is sent.
    if (closing_ != 0) return writing_ ? 0 : -1;
    if (!registerClient()) return -1;
    // The record is dropped only now, because compact may move or release the bytes that the
    // decoder reads from.
    consumeRecord(length);
    if (writing_) return 0;
    if (frontRecord(&length) == Front::kWhole) return 1;
    if (peerEnded_ && start_ == receivedEnd_) return -1;
    updateDeadline();
    return 0;
}

int tcp_ClientConnection::refuseLargeRecord() {
    MessageDrain drain;
    ExceptionHandler::instance().add(ERROR, 120094) << static_cast<unsigned long>(kMaxRecordBytes);
    return -1;
}

// Makes the client record after the first served request that names a principal. True also when
// there is nothing to register; false, which ends the connection, only when the administration
// gives no record.
bool tcp_ClientConnection::registerClient() {
    const ORB_object& administration = owner_->administration();
    if (!client().isNull() || administration.isNull() || context() == nullptr ||
        context()->principal() == nullptr) {
        return true;
    }
    MessageDrain drain;
    const ORB_object record =
        ServerAdminSeam::current().clientFor(administration, this, *context()->principal());
    if (record.isNull()) return false;
    setClient(record);
    owner_->report();
    return true;
}

// Walks the fragment headers of the record at start_. framed_ remembers the header reached, so a
// record that arrives in many pieces is not scanned from its start each time. recordLength is set
// only for kWhole: fragments of 100 and 50 bytes with their 4-byte headers give 158.
tcp_ClientConnection::Front tcp_ClientConnection::frontRecord(size_t* recordLength) {
    const size_t end = receivedEnd_;
    if (start_ == end) return Front::kNothing;
    if (framed_ < start_) framed_ = start_;
    for (;;) {
        if (end - framed_ < kFragmentHeaderSize) return Front::kPartial;
        uint32_t word;
        // The header may lie at any offset, so it is copied out instead of being read through a
        // cast pointer.
        std::memcpy(&word, received_.get() + framed_, sizeof word);
        word = ntohl(word);
        const size_t fragment = word & ~kLastFragment;
        // The size is checked before the fragment's bytes are awaited, so an oversized record is
        // refused as soon as its header announces it.
        if (framed_ - start_ + kFragmentHeaderSize + fragment > kMaxRecordBytes) {
            return Front::kTooLarge;
        }
        if (end - framed_ - kFragmentHeaderSize < fragment) return Front::kPartial;
        if ((word & kLastFragment) != 0) {
            *recordLength = framed_ + kFragmentHeaderSize + fragment - start_;
            return Front::kWhole;
        }
        framed_ += kFragmentHeaderSize + fragment;
    }
}

// Tries to decode the request header from an incomplete record, so that a record with a bad header
// is answered without waiting for the rest. After a failed try at 100 bytes the next comes at 200
// or more, which bounds the repeated work; once the header has decoded well, no further try is
// made.
bool tcp_ClientConnection::partialIsSpoilt() {
    const size_t part = receivedEnd_ - start_;
    if (partialHeaderGood_ || part < 2 * triedPartial_) return false;
    triedPartial_ = part;
    restartDecoder(receivedEnd_);
    RequestHeader header;
    inStream_->clearFlags();
    if (!xdrrec_skiprecord(&in_)) return false;
    *inStream_ >> header;
    if (inStream_->good()) {
        partialHeaderGood_ = true;
        return false;
    }
    // If the decoder ran out of bytes, the header is merely not complete yet; a failure with bytes
    // left over means that it is bad.
    return !ranOut_;
}

// Points the decoder at the front record. The XDR stream keeps read-ahead bytes and its own
// fragment state, so it is rebuilt rather than moved back. limit is an offset into the receive
// buffer, not a length.
void tcp_ClientConnection::restartDecoder(size_t limit) {
    xdr_destroy(&in_);
    xdrrec_create(&in_, kUnusedBufferSize, kDefaultBufferSize, this,
                  &tcp_ClientConnection::readRecordData, &refuseRecordData);
    in_.x_op = XDR_DECODE;
    fed_ = start_;
    feedLimit_ = limit;
    ranOut_ = false;
}

void tcp_ClientConnection::consumeRecord(size_t length) {
    start_ += length;
    framed_ = start_;
    triedPartial_ = 0;
    partialHeaderGood_ = false;
    // The next partial record gets a full timeout of its own.
    partialSinceSet_ = false;
    // Records that remain stay where they are until receive needs room, which saves a move for
    // each record served.
    if (start_ == receivedEnd_) compact();
}

void tcp_ClientConnection::compact() {
    if (start_ == 0) return;
    receivedEnd_ -= start_;
    if (receivedEnd_ > 0) std::memmove(received_.get(), received_.get() + start_, receivedEnd_);
    // consumeRecord sets framed_ to start_ and frontRecord only moves it forward, so this cannot
    // drop below zero.
    framed_ -= start_;
    start_ = 0;
    if (receivedEnd_ == 0 && receivedRoom_ > kKeptCapacity) {
        received_.reset();
        receivedRoom_ = 0;
    }
}

// The decoder's source: it copies from the receive buffer and does not touch the socket. At the
// limit it notes ranOut_ for partialIsSpoilt and fails the read.
int tcp_ClientConnection::readRecordData(void* self, void* buffer, int length) {
    auto* connection = static_cast<tcp_ClientConnection*>(self);
    if (length <= 0) return 0;
    const size_t available = connection->feedLimit_ - connection->fed_;
    if (available == 0) {
        connection->ranOut_ = true;
        return -1;
    }
    const size_t n = std::min(available, static_cast<size_t>(length));
    std::memcpy(buffer, connection->received_.get() + connection->fed_, n);
    connection->fed_ += n;
    return static_cast<int>(n);
}

// The encoder's sink: it only appends to the queue and accepts everything, so encoding does not
// wait for the peer. flushOutput does the sending.
int tcp_ClientConnection::writeRecordData(void* self, void* buffer, int length) {
    auto* connection = static_cast<tcp_ClientConnection*>(self);
    if (length <= 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    connection->output_.insert(connection->output_.end(), bytes, bytes + length);
    return length;
}

int tcp_ClientConnection::readHeader(RequestHeader& header) {
    if (state_ == kClosed) return -1;
    inStream_->clearFlags();
    // An XDR record stream must be moved to the start of a record before anything is decoded from
    // it.
    if (!xdrrec_skiprecord(&in_)) return -1;
    *inStream_ >> header;
    if (inStream_->good()) return 0;
    if (state_ == kOpen) ExceptionHandler::instance().add(ERROR, 120036);
    return -1;
}

ORB_Args* tcp_ClientConnection::dispatch(ORB_DispatchFunction function, const OBID& target) {
    if (state_ == kClosed) return nullptr;
    MemRecStream body(MemRecStream::kDecode);
    // The arguments are copied out of the record first, so the called function decodes from memory
    // and not from the connection's stream.
    if (body.readFrom(*inStream_) == 0) body.skipRecord();
    return function(target, body);
}

long tcp_ClientConnection::readProbeValue() {
    if (state_ == kClosed) return -1;
    long clientTime = -1;
    *inStream_ >> clientTime;
    return clientTime;
}

// An information reply is a single record; any other reply is followed by a second record with the
// error stack. 0 means sent or queued, not that the peer has it.
int tcp_ClientConnection::sendReply(ReplyHeader& reply) {
    if (state_ == kClosed) return -1;
    outStream_->clearFlags();
    *outStream_ << reply;
    if (reply.kind == ReplyHeader::kInfo) {
        if (!xdrrec_endofrecord(&out_, TRUE)) outStream_->setFlag();
        const bool sent = outStream_->good();
        // The flush comes first in the condition, so that it runs even when the encoding failed.
        return flushOutput() == 0 && sent ? 0 : -1;
    }
    const bool replyEncoded = outStream_->good();
    // Added before the stack is encoded, so that the client receives this error in the second
    // record.
    if (!replyEncoded) ExceptionHandler::instance().add(ERROR, 120018);
    // Without this, a reply that failed to encode would also spoil the error-stack record.
    outStream_->clearFlags();
    // FALSE ends the record without pushing it out; the TRUE below hands over both together.
    if (!xdrrec_endofrecord(&out_, FALSE)) outStream_->setFlag();
    *outStream_ << ExceptionHandler::instance();
    if (!xdrrec_endofrecord(&out_, TRUE)) outStream_->setFlag();
    const bool errorsEncoded = outStream_->good();
    return flushOutput() == 0 && replyEncoded && errorsEncoded ? 0 : -1;
}

// Sends as much as the socket takes and leaves the rest queued: of 1000 bytes with 600 taken,
// sent_ is 600 and the connection turns to writing. 0 covers both outcomes, so callers look at
// writing_ to tell them apart.
int tcp_ClientConnection::flushOutput() {
    const int handle = SOCK::getHandle();
    while (sent_ < output_.size()) {
        const ssize_t put = ::send(handle, output_.data() + sent_, output_.size() - sent_,
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) {
            sent_ += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == kSocketInterrupted) continue;
        if (put == 0 || wouldBlock(errno)) break;
        const int savedErrno = errno;
        ORB_log(kLogFailureHigh, "fd %d: %p\n", handle, "write failed");
        pushSystemError(savedErrno);
        setAborted();
        output_.clear();
        sent_ = 0;
        return transportFailed();
    }
    if (sent_ == output_.size()) {
        output_.clear();
        sent_ = 0;
        if (writing_) resumeReading();
    } else if (!writing_) {
        // Set once, when the queue starts to wait. Partial progress does not renew it, so a peer
        // that reads very slowly still meets the deadline.
        queuedSince_ = Timer_Queue::currentTime();
        awaitWritable();
    }
    updateDeadline();
    return 0;
}

// Reading is suspended while output waits, so a peer that does not take its replies cannot add
// requests. resumeReading undoes the two steps in reverse order.
void tcp_ClientConnection::awaitWritable() {
    writing_ = true;
    ORB_Scheduler* scheduler = BOA::scheduler();
    scheduler->suspendHandle(SOCK::getHandle());
    scheduler->attachHandler(SOCK::getHandle(), this, kWriteMask);
}

void tcp_ClientConnection::resumeReading() {
    writing_ = false;
    ORB_Scheduler* scheduler = BOA::scheduler();
    scheduler->detachHandler(SOCK::getHandle(), kWriteMask);
    scheduler->resumeHandle(SOCK::getHandle());
}

int tcp_ClientConnection::outputReady(int) {
    MessageDrain drain;
    if (state_ == kClosed) return 0;
    int served = flushOutput();
    // Part of the reply is still queued, so the write registration stays.
    if (served == 0 && writing_) return 0;
    if (served == 0 && closing_ != 0) served = -1;
    // Reading again: the requests that arrived meanwhile are already buffered, and the
    // socket may have nothing more to announce.
    if (served == 0) {
        do {
            // Stops by itself when a new reply has to be queued, since serveBuffered then answers
            // 0.
            served = serveBuffered();
        } while (served > 0);
    }
    // Leaving the scheduler deletes the connection: nothing of it is touched afterwards.
    if (served < 0) BOA::scheduler()->removeHandler(this, kReadMask);
    return 0;
}

// Keeps one timer for whichever deadline applies first: a queued reply, then an incomplete
// request, then the silence of a new connection. It is called after each change of these states
// and leaves the timer alone when the due time is the same.
void tcp_ClientConnection::updateDeadline() {
    bool wanted = false;
    TimeValue due;
    if (state_ == kOpen && writing_) {
        wanted = true;
        due = queuedSince_ + (stopsServer_ ? lingerTime() : Implementation::timeout(*owner_));
    } else if (state_ == kOpen && start_ < receivedEnd_) {
        // The start is noted once per partial record. With a timeout of 30 seconds, a record begun
        // at second 10 is due at 40, even if more of it arrives at 35.
        if (!partialSinceSet_) {
            partialSince_ = Timer_Queue::currentTime();
            partialSinceSet_ = true;
        }
        wanted = true;
        due = partialSince_ + Implementation::timeout(*owner_);
    } else if (state_ == kOpen && !heard_) {
        wanted = true;
        due = acceptedAt_ + silence_;
    }
    if (!wanted) {
        cancelDeadline();
        return;
    }
    if (armed_ && deadline_ == due) return;
    cancelDeadline();
    const TimeValue now = Timer_Queue::currentTime();
    // A due time already past gives a zero delay, not a negative one. If scheduling fails, armed_
    // stays false and the next update tries again.
    const TimeValue delay = now < due ? due - now : TimeValue::zero;
    if (BOA::scheduler()->scheduleTimer(this, nullptr, delay, TimeValue::zero) == 0) {
        armed_ = true;
        deadline_ = due;
    }
}

void tcp_ClientConnection::cancelDeadline() {
    if (!armed_) return;
    armed_ = false;
    // The scheduler may already be gone when the destructor gets here, hence the null test.
    if (ORB_Scheduler* scheduler = ORB_Scheduler::current()) scheduler->cancelTimer(this);
}

int tcp_ClientConnection::timeOut(const TimeValue& now, const void*) {
    // The timer fires once and is now spent. Were armed_ left set, updateDeadline below would take
    // it for a running timer and schedule nothing.
    armed_ = false;
    if (state_ == kClosed) return 0;
    if (now < deadline_) {
        updateDeadline();
        return 0;
    }
    const int handle = SOCK::getHandle();
    if (writing_) {
        // No system call failed here, so errno is set by hand for the log line.
        errno = kSocketTimedOut;
        ORB_log(kLogFailureHigh, "fd %d: %p\n", handle, "write failed");
    } else {
        ORB_log(kLogWarning, "wait timed out on fd %d\n", handle);
    }
    abortConnection();
    return 0;
}

void tcp_ClientConnection::abortConnection() {
    setAborted();
    // Leaving the scheduler deletes the connection, so a caller must not touch it after this
    // returns.
    BOA::scheduler()->removeHandler(this, kReadMask);
}

int tcp_ClientConnection::requestAddresses(INET_Addr& local, INET_Addr& peer) {
    if (getLocalAddr(local) != 0) return -1;
    return peerAddress(SOCK::getHandle(), peer);
}

// Marks both streams failed and the state closed, so later reads, dispatches and replies stop at
// once. The socket itself stays open until closed runs.
int tcp_ClientConnection::transportFailed() {
    inStream_->setFlag(kTransportFailed);
    outStream_->setFlag(kTransportFailed);
    state_ = kClosed;
    return -1;
}

String tcp_ClientConnection::clientDescription() {
    if (client().isNull()) return String();
    const ORBProcessInfo info = ServerAdminSeam::current().clientInfo(client());
    char pid[16];
    std::snprintf(pid, sizeof pid, "%u", static_cast<unsigned>(info.pid));
    return String(" process ") + pid + " of user '" + ORB_logText(info.owner) + "' at host '" +
           ORB_logText(info.host) + "'";
}

// Ends the connection when it leaves the scheduler for reading. A call for the write mask alone,
// as when a queued reply has been sent, changes nothing.
int tcp_ClientConnection::closed(int handle, short mask) {
    if ((mask & kReadMask) == 0) return 0;
    MessageDrain drain;
    cancelDeadline();
    if (writing_) {
        writing_ = false;
        // The write registration is taken back here unless it is already leaving with this call.
        if ((mask & kWriteMask) == 0) BOA::scheduler()->detachHandler(handle, kWriteMask);
    }
    // The description and the peer's address are taken now, before the client record is cleared
    // and the socket closed.
    const String description = clientDescription();
    INET_Addr peer;
    if (peerAddress(SOCK::getHandle(), peer) == 0) {
        const String with = description.isEmpty() ? String() : String(" with client") + description;
        ORB_log(kLogInfo, "closing tcp connection on port %d%s\n", peer.port(), with.chars());
    } else {
        ORB_log(kLogInfo, "closing tcp connection with aborting client%s\n", description.chars());
        setAborted();
    }
    const ORB_object& administration = owner_->administration();
    // The administration is told either that a registered client has gone or that a connection
    // without a client record has.
    if (!client().isNull()) {
        ServerAdminSeam::current().clientGone(administration, client());
        setClient(ORB_object());
    } else if (!administration.isNull()) {
        ServerAdminSeam::current().connectionGone(administration);
    }
    SOCK::close();
    state_ = kClosed;
    // Copied to a local because the member is gone once the owner has deleted the connection.
    const bool stopsServer = stopsServer_;
    // The owner deletes the connection.
    owner_->connectionClosed(this);
    if (stopsServer) BOA::shutdown();
    return 0;
}

void tcp_ClientConnection::closeAfterReply() {
    closing_ = 1;
    // Inside a request of this connection, closing_ is enough: serveBuffered or outputReady ends
    // it after the reply. From anywhere else it leaves at once and is deleted by this call.
    if (BOA::currentContext() != context()) BOA::scheduler()->removeHandler(this, kReadMask);
}

void tcp_ClientConnection::stopAfterReply() {
    // Set first, because closeAfterReply may delete the connection, and closed reads the flag on
    // the way.
    stopsServer_ = true;
    closeAfterReply();
}

TimeValue tcp_ClientConnection::lingerTime() {
    // Whole seconds; a negative linger counts as 0, so the deadline of a queued last reply is then
    // due at once.
    return TimeValue(std::max(owner_->descriptor().linger, 0L), 0);
}
