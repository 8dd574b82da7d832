// The TCP client connection: its record stream over the socket (reads that wait for data with
// the call time-out, whole sends), the request cycle with the client registration, the reply
// with its error-stack record, and the connection's close.
#include "orb/tcp_ClientConnection.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/BOA.h"
#include "orb/ErrorList.h"
#include "orb/INET_Addr.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/ORB_stream.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "orb/ServingSeams.h"
#include "orb/tcp_Implementation.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace {

// The record stream's buffer sizes: 0 takes the XDR library's defaults.
constexpr unsigned kDefaultBufferSize = 0;

// The peer's address of a connected socket into peer: 0, or -1 when it cannot be read.
int peerAddress(int handle, INET_Addr& peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    peer = INET_Addr(reinterpret_cast<sockaddr*>(&address), static_cast<int>(length));
    return 0;
}

void pushSystemError(int savedErrno) {
    errno = savedErrno;
    ExceptionHandler::instance().add(Message::systemError());
}

}  // namespace

tcp_ClientConnection::tcp_ClientConnection(tcp_Implementation* owner, int handle) : owner_(owner) {
    setHandle(handle);
    xdrrec_create(&xdr_, kDefaultBufferSize, kDefaultBufferSize, this,
                  &tcp_ClientConnection::readRecordData, &tcp_ClientConnection::writeRecordData);
    stream_.reset(new ORB_iostream(&xdr_));
    INET_Addr peer;
    if (peerAddress(handle, peer) == 0) {
        ORB_log(kLogInfo, "accepted tcp connection on port %d\n", peer.port());
    }
    const ORB_object& administration = owner_->administration();
    if (!administration.isNull() && ServerAdminSeam::current().markedForShutdown(administration)) {
        refuseUnregistered_ = 1;
    }
}

tcp_ClientConnection::~tcp_ClientConnection() {
    stream_.reset();
    xdr_destroy(&xdr_);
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
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (client().isNull() && refuseUnregistered_ != 0) {
        errors.add(ERROR, 122007) << owner_->name();
        logRaised();
        errors.clear();
        return -1;
    }
    if (handleRequest() < 0) {
        if (state_ == kClosed && context() != nullptr) context()->connectionAborted();
        return -1;
    }
    if (closing_ != 0 || state_ == kClosed) return -1;
    const ORB_object& administration = owner_->administration();
    if (client().isNull() && !administration.isNull() && context() != nullptr &&
        context()->principal() != nullptr) {
        const ORB_object record =
            ServerAdminSeam::current().clientFor(administration, this, *context()->principal());
        if (record.isNull()) {
            logRaised();
            errors.clear();
            return -1;
        }
        setClient(record);
        owner_->report();
    }
    xdr_.x_op = XDR_DECODE;
    return xdrrec_eof(&xdr_) ? 0 : 1;
}

int tcp_ClientConnection::readHeader(RequestHeader& header) {
    if (state_ == kClosed) return -1;
    xdr_.x_op = XDR_DECODE;
    stream_->clearFlags();
    if (!xdrrec_skiprecord(&xdr_)) return -1;
    *stream_ >> header;
    if (stream_->good()) return 0;
    if (state_ == kOpen) ExceptionHandler::instance().add(ERROR, 120036);
    return -1;
}

ORB_Args* tcp_ClientConnection::dispatch(ORB_DispatchFunction function, const OBID& target) {
    if (state_ == kClosed) return nullptr;
    xdr_.x_op = XDR_DECODE;
    MemRecStream body(MemRecStream::kDecode);
    if (body.readFrom(*stream_) == 0) body.skipRecord();
    return function(target, body);
}

long tcp_ClientConnection::readProbeValue() {
    if (state_ == kClosed) return -1;
    xdr_.x_op = XDR_DECODE;
    long clientTime = -1;
    *stream_ >> clientTime;
    return clientTime;
}

int tcp_ClientConnection::sendReply(ReplyHeader& reply) {
    if (state_ == kClosed) return -1;
    xdr_.x_op = XDR_ENCODE;
    stream_->clearFlags();
    *stream_ << reply;
    if (reply.kind == ReplyHeader::kInfo) {
        if (!xdrrec_endofrecord(&xdr_, TRUE)) stream_->setFlag();
        return stream_->good() ? 0 : -1;
    }
    const bool replyEncoded = stream_->good();
    if (!replyEncoded) ExceptionHandler::instance().add(ERROR, 120018);
    stream_->clearFlags();
    if (!xdrrec_endofrecord(&xdr_, FALSE)) stream_->setFlag();
    *stream_ << ExceptionHandler::instance();
    if (!xdrrec_endofrecord(&xdr_, TRUE)) stream_->setFlag();
    return replyEncoded && stream_->good() ? 0 : -1;
}

int tcp_ClientConnection::requestAddresses(INET_Addr& local, INET_Addr& peer) {
    if (getLocalAddr(local) != 0) return -1;
    return peerAddress(SOCK::getHandle(), peer);
}

int tcp_ClientConnection::transportFailed() {
    stream_->setFlag(kTransportFailed);
    state_ = kClosed;
    return -1;
}

int tcp_ClientConnection::readRecordData(void* self, void* buffer, int length) {
    auto* connection = static_cast<tcp_ClientConnection*>(self);
    if (length == 0) return 0;
    const int handle = connection->SOCK::getHandle();
    const int ready =
        BOA::scheduler()->waitForInput(handle, Implementation::timeout(*connection->owner_));
    if (ready < 0) {
        const int savedErrno = errno;
        pushSystemError(savedErrno);
        ORB_log(kLogFailureHigh, "wait failed on fd %d\n", handle);
        return connection->transportFailed();
    }
    if (ready == 0) {
        ORB_log(kLogWarning, "wait timed out on fd %d\n", handle);
        return 0;
    }
    ssize_t got;
    do {
        got = ::recv(handle, buffer, static_cast<size_t>(length), 0);
    } while (got < 0 && errno == kSocketInterrupted);
    if (got > 0) return static_cast<int>(got);
    if (got == 0 || errno == kSocketConnectionReset) return connection->transportFailed();
    const int savedErrno = errno;
    ORB_log(kLogFailureHigh, "read failed on fd %d\n", handle);
    pushSystemError(savedErrno);
    return connection->transportFailed();
}

int tcp_ClientConnection::writeRecordData(void* self, void* buffer, int length) {
    auto* connection = static_cast<tcp_ClientConnection*>(self);
    const int handle = connection->SOCK::getHandle();
    errno = 0;
    if (::sendN(handle, buffer, length) == length) return length;
    const int savedErrno = errno;
    ORB_log(kLogFailureHigh, "fd %d: %p\n", handle, "write failed");
    pushSystemError(savedErrno);
    connection->setAborted();
    return connection->transportFailed();
}

String tcp_ClientConnection::clientDescription() {
    if (client().isNull()) return String();
    const ORBProcessInfo info = ServerAdminSeam::current().clientInfo(client());
    char pid[16];
    std::snprintf(pid, sizeof pid, "%u", static_cast<unsigned>(info.pid));
    return String(" process ") + pid + " of user '" + info.owner + "' at host '" + info.host + "'";
}

int tcp_ClientConnection::closed(int, short) {
    const String description = clientDescription();
    INET_Addr peer;
    if (peerAddress(SOCK::getHandle(), peer) == 0) {
        const String with = description.isEmpty() ? String() : String(" with client") + description;
        ORB_log(kLogInfo, "closing tcp connection on port %d%s\n", peer.port(), with.chars());
    } else {
        ORB_log(kLogInfo, "closing tcp connection with aborting client%s\n", description.chars());
        setAborted();
    }
    if (!client().isNull()) {
        ServerAdminSeam::current().clientGone(owner_->administration(), client());
        setClient(ORB_object());
    }
    SOCK::close();
    state_ = kClosed;
    owner_->connectionClosed(this);
    return 0;
}

void tcp_ClientConnection::closeAfterReply() {
    closing_ = 1;
    if (BOA::currentContext() != context()) BOA::scheduler()->removeHandler(this, kReadMask);
}
