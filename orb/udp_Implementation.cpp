// The UDP listener: its socket, the table of sender connections, the reply datagram with its
// offset word, the server report and closing.
#include "orb/udp_Implementation.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/ErrorList.h"
#include "orb/ImpDescriptor.h"
#include "orb/MessageDrain.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/ORB_stream.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "orb/RequestHeader.h"
#include "orb/ServerStatistics.h"
#include "orb/ServingSeams.h"
#include "orb/SocketFailure.h"
#include "orb/Timer_Queue.h"
#include "orb/udp_ClientConnection.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr char kLimitVariable[] = "MAX_UDP_CLIENTCONNECTIONS";
// The offset word that begins every reply datagram.
constexpr int kOffsetSize = sizeof(uint32_t);

}  // namespace

udp_Implementation::udp_Implementation(const ImpDescriptor& descriptor)
    : LocalImp(descriptor), refusals_("udp", descriptor.implemId, "datagrams refused") {
    // sendTo passes the whole struct to one send, so padding between the offset word and the
    // buffer would shift every reply.
    static_assert(sizeof(Datagram) == kOffsetSize + kBufferSize, "the offset word and the buffer form one datagram");
    // The stream keeps working on this one XDR object for the listener's whole life; resetStream
    // rebuilds the object in place.
    xdrmem_create(&xdr_, datagram_.buffer, kBufferSize, XDR_DECODE);
    stream_.reset(new ORB_iostream(&xdr_));
}

// The socket goes first, then the connections, which point back to this object, and last the
// stream before the XDR object it works on. closed is called directly when the scheduler did not
// remove the handler.
udp_Implementation::~udp_Implementation() {
    ORB_Scheduler* scheduler = ORB_Scheduler::current();
    const bool removed = SOCK::getHandle() >= 0 && scheduler != nullptr &&
                         scheduler->removeHandler(this, kReadMask) == 0;
    if (!removed && SOCK::getHandle() >= 0) closed(SOCK::getHandle(), kReadMask);
    // closed leaves the socket open when its address cannot be read, so it is closed here.
    if (SOCK::getHandle() >= 0) SOCK::close();
    connections_.clearAndDestroy();
    stream_.reset();
    xdr_destroy(&xdr_);
}

const String& udp_Implementation::protocol() {
    static const String name("udp");
    return name;
}

// Text that is not a number counts as 0: "40" gives 40, while "0", "-3" and "abc" give the default
// of 16.
int udp_Implementation::connectionLimitFrom(const char* value) {
    const int limit = value == nullptr ? 0 : std::atoi(value);
    return limit < 1 ? kDefaultConnectionLimit : limit;
}

int udp_Implementation::connectionLimit() {
    static const int limit = connectionLimitFrom(std::getenv(kLimitVariable));
    return limit;
}

int udp_Implementation::open(const INET_Addr& address) {
    const INET_Addr local = address.isAny() ? INET_Addr() : address;
    const int result = SOCK_Dgram::open(local);
    if (result == 0) return 0;
    // Closing the socket can overwrite errno, so the value from the failed open is put back before
    // systemError makes its message.
    const int savedErrno = errno;
    if (SOCK::getHandle() >= 0) SOCK::close();
    errno = savedErrno;
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(FATAL, 120059) << address.port();
    errors.add(ERROR, 120013);
    return result;
}

int udp_Implementation::localAddress(INET_Addr& address) {
    return getLocalAddr(address);
}

int udp_Implementation::getHandle() {
    return SOCK::getHandle();
}

int udp_Implementation::clientCount() {
    return connections_.count();
}

ClientConnection* udp_Implementation::client(int index) {
    return connections_.at(index);
}

// Returns 0 even after a failed receive. A datagram is served to its end here, so the shared
// buffer is free again when the next one is received.
int udp_Implementation::inputReady(int) {
    INET_Addr peer;
    int got;
    // The socket is asked without waiting: a datagram that the system dropped after it
    // announced it leaves nothing to wait for.
    do {
        got = recv(datagram_.buffer, kBufferSize, peer, MSG_DONTWAIT);
    } while (got < 0 && errno == kSocketInterrupted);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (got < 0) {
        // The drain is made before the failure is pushed, so that it covers those messages.
        MessageDrain drain;
        pushSocketFailure();
        return 0;
    }
    received_ = static_cast<unsigned>(got);
    connectionFor(peer)->serve();
    return 0;
}

// The list order is the age order. With a limit of 2 and the list B, A, a datagram from A gives A,
// B; one from a new sender C then drops B and gives C, A.
udp_ClientConnection* udp_Implementation::connectionFor(const INET_Addr& peer) {
    for (int i = 0; i < connections_.count(); ++i) {
        udp_ClientConnection* known = connections_.at(i);
        if (!(known->peer() == peer)) continue;
        connections_.remove(known);
        connections_.insert(0, known);
        return known;
    }
    // A loop, because the list may have grown beyond the limit while the oldest connection was
    // waiting. With a limit of 16 and 17 connections, two are dropped, and the new one makes 16
    // again.
    while (connections_.count() >= connectionLimit()) {
        udp_ClientConnection* oldest = connections_.at(connections_.count() - 1);
        // Only the last connection is looked at: while it waits for a deferred reply, nothing is
        // dropped, not even idle connections ahead of it.
        if (oldest->context() != nullptr && oldest->context()->deferred() != 0) break;
        connections_.destroyLast();
    }
    auto* fresh = new udp_ClientConnection(this, peer);
    connections_.insert(0, fresh);
    report();
    return fresh;
}

// An XDR memory stream has its direction and length fixed when it is created, so it is made anew
// for each use. The flags are cleared because a failure of the previous use would otherwise stick.
void udp_Implementation::resetStream(enum xdr_op direction, unsigned length) {
    xdr_destroy(&xdr_);
    xdrmem_create(&xdr_, datagram_.buffer, length, direction);
    stream_->clearFlags();
}

void udp_Implementation::refuseDatagram() {
    refusals_.refuse(0);
}

int udp_Implementation::readRequestHeader(RequestHeader& header) {
    // Limiting the stream to the received bytes keeps the decoder from running into the rest of an
    // earlier, longer datagram.
    resetStream(XDR_DECODE, received_);
    *stream_ >> header;
    if (stream_->good()) return 0;
    ExceptionHandler::instance().add(ERROR, 120018);
    return -1;
}

// Overwrites the buffer that held the request, so nothing of the request can be decoded from it
// afterwards.
bool udp_Implementation::encodeReply(const ReplyHeader& reply) {
    resetStream(XDR_ENCODE, kBufferSize);
    datagram_.replyOffset = 0;
    *stream_ << reply;
    if (!stream_->good()) return false;
    if (reply.kind == ReplyHeader::kInfo) return true;
    // The position counts from the buffer, not from the offset word. A header of 40 bytes gives
    // offset 40, and the error list then starts at byte 44 of the datagram.
    const unsigned offset = XDR_GETPOS(&xdr_);
    datagram_.replyOffset = htonl(offset);
    *stream_ << ExceptionHandler::instance();
    if (stream_->good()) return true;
    // An error list that does not fit is replaced by its own failure.
    XDR_SETPOS(&xdr_, offset);
    stream_->clearFlags();
    // A separate stack holds the replacement message, so the datagram carries this one error in
    // place of the list that was too long.
    ExceptionHandler tooLong;
    tooLong.add(ERROR, 120018);
    *stream_ << tooLong;
    return stream_->good();
}

// Tries up to three forms, each smaller than the last: the full reply, an accepted reply without
// its result, and that reply without notices. A reply of another kind that does not fit is given
// up after the first try.
const char* udp_Implementation::sendTo(ReplyHeader& reply, const INET_Addr& peer, int& length) {
    if (!encodeReply(reply)) {
        // Added before the next try, so that the error list of the smaller reply carries it to the
        // client.
        ExceptionHandler::instance().add(ERROR, 120018);
        if (reply.kind != ReplyHeader::kAccepted) return nullptr;
        ReplyHeader withoutResult(reply);
        withoutResult.accepted.flag = reply.accepted.flag;
        withoutResult.accepted.deltas = reply.accepted.deltas;
        if (!encodeReply(withoutResult)) {
            // The notices are not sent: they stay owed for the next reply.
            withoutResult.accepted.deltas.clear();
            // The caller's reply is cleared too, so that it shows no notices as sent.
            reply.accepted.deltas.clear();
            if (!encodeReply(withoutResult)) return nullptr;
        }
    }
    // The encoded position leaves out the offset word: 100 bytes in the buffer make a datagram of
    // 104.
    length = static_cast<int>(XDR_GETPOS(&xdr_)) + kOffsetSize;
    if (send(&datagram_, length, peer) != length) {
        pushSocketFailure();
        return nullptr;
    }
    return reinterpret_cast<const char*>(&datagram_);
}

void udp_Implementation::report() {
    // Nothing is reported when the descriptor's report setting is negative or there is no
    // administration object.
    if (descriptor().report < 0 || administration().isNull()) return;
    MessageDrain drain;
    ServerAdminSeam& admin = ServerAdminSeam::current();
    ServerStatistics statistics(*this);
    const long now = Timer_Queue::currentTime().seconds();
    // The start time is worked out backwards from the up time: at second 1000 with an up time of
    // 60 it is 940.
    statistics.startTime = static_cast<int>(now - admin.upTime(administration()));
    statistics.lastActivity = static_cast<int>(lastRequestEnd().seconds());
    statistics.tcpRequests = requestCount();
    statistics.udpRequests = 0;
    admin.reportServerStats(statistics);
}

int udp_Implementation::closed(int, short) {
    // Flushed first, so that refusals still being counted reach the log ahead of the closing line.
    refusals_.flush();
    const unsigned number = implementationNumber(implemId());
    const unsigned version = implementationVersion(implemId());
    INET_Addr bound;
    int result = -1;
    if (SOCK::getHandle() >= 0 && getLocalAddr(bound) == 0) {
        ORB_log(kLogInfo, "udp implementation %u.%u: closing port %d\n", number, version,
                bound.port());
        result = SOCK::close();
    } else {
        ORB_log(kLogInfo, "udp implementation %u.%u: closing unknown port; fd = %d, errno = %d\n",
                number, version, SOCK::getHandle(), errno);
    }
    connections_.clearAndDestroy();
    return result;
}
