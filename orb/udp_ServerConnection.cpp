// udp_ServerConnection: the datagram exchange with its resends and time-out.
#include "orb/udp_ServerConnection.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/TimeUnits.h"
#include "orb/Addr.h"
#include "orb/ErrorList.h"
#include "orb/INET_Addr.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_proxy.h"
#include "orb/ORB_stream.h"
#include "orb/PendingRequest.h"
#include "orb/ReplyBuffer.h"
#include "orb/ReplyHeader.h"
#include "orb/RequestHeader.h"
#include "orb/TimeValue.h"

#include <arpa/inet.h>
#include <rpc/xdr.h>

#include <cerrno>
#include <cstring>

namespace {


// What exchange answers besides -1.
constexpr int kReplied = 0;
// Positive, so that call can tell it from a failure with a plain test for below 0.
constexpr int kSentWithoutReply = 1;

// Reports a datagram that does not hold a reply and takes the messages its decoding pushed
// off the error stack again.
void dropDatagram(int mark) {
    // mark is the number of messages before decoding began; messages at or above it are removed,
    // and older ones stay for the caller.
    Messenger::report(Message::warning(120040));
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (errors.count() > mark) errors.removeFrom(mark);
}

}  // namespace

udp_ServerConnection::udp_ServerConnection(RemoteImp* implementation, const INET_Addr& address,
                                           int family, int protocol)
    : ServerConnection(implementation),
      sendBuffer_(kEncodeRoom),
      sendHandle_(new XDR),
      reply_(new ReplyBuffer) {
    std::memset(sendHandle_.get(), 0, sizeof(XDR));
    xdrmem_create(sendHandle_.get(), sendBuffer_.data(), kEncodeRoom, XDR_ENCODE);
    out_.reset(new ORB_ostream(sendHandle_.get()));
    if (open(address, Addr::anyAddress, family, protocol) != 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(Message::systemError());
        errors.add(FATAL, 120059) << static_cast<unsigned>(address.port());
        errors.add(ERROR, 120013);
        out_->setFlag(ORB_streamBase::kGrowBit);
    }
}

udp_ServerConnection::~udp_ServerConnection() {
    if (getHandle() >= 0) close();
    // The stream works on the XDR object, so it is deleted before that object is destroyed.
    out_.reset();
    xdr_destroy(sendHandle_.get());
}

// Each turn of the loop is one complete exchange with a newly encoded request. The loop turns
// again only when readAnswer asks for a retry; the resends after silence happen inside exchange
// and use the same bytes.
int udp_ServerConnection::call(PendingRequest& pending) {
    for (;;) {
        // Done before encoding, because the credential and verifier are written into the request
        // header.
        if ((pending.flags & PendingRequest::kRetrying) != 0) auth_.init();
        pending.state = PendingRequest::kSending;
        errorCode_ = kNoError;
        const int length = encodeRequest(pending);
        if (length < 0) return errorCode_;
        ReplyHeader reply;
        const int outcome = exchange(pending, length, reply);
        if (outcome < 0) return errorCode_;
        if (outcome == kSentWithoutReply) return kNoError;
        // The notices travelled in the request header. They are cleared only once a reply has
        // come, so a failed exchange leaves them for the next request.
        clearDeltas();
        pending.state = PendingRequest::kAnswered;
        // The answer is read with the request's own error stack current. The former stack is
        // current again before readServerErrors, which therefore appends the server's list to that
        // one.
        CurrentErrorStack requestStack(pending.request->errors());
        const bool retry = readAnswer(pending, reply, *reply_, false);
        requestStack.restore();
        if (retry) continue;
        readServerErrors();
        pending.state = PendingRequest::kDone;
        // Not simply kNoError: the code may have been set since the start of this turn.
        return errorCode_;
    }
}

// Writes from the start of the send buffer and returns the message length. The limit is checked
// after encoding, so that the message can name the real length.
int udp_ServerConnection::encodeRequest(PendingRequest& pending) {
    out_->clearFlags();
    xdr_setpos(sendHandle_.get(), 0);
    RequestHeader::writeMessage(*out_, pending.xid, auth_.credential, auth_.verifier, deltas_,
                                *pending.request);
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (!out_->good()) {
        errors.add(ERROR, 120036);
        errorCode_ = kSendFailed;
        return -1;
    }
    const int length = static_cast<int>(xdr_getpos(sendHandle_.get()));
    if (length > kMaxRequest) {
        errors.add(ERROR, 120092) << length << kMaxRequest << implementationName();
        errorCode_ = kSendFailed;
        return -1;
    }
    return length;
}

// Sends the request and waits in periods of kResendSeconds, sending the same bytes again after
// each silent period. All copies carry the same transaction id, so a reply to any of them ends the
// wait.
int udp_ServerConnection::exchange(PendingRequest& pending, int length, ReplyHeader& reply) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const long timeout = callTimeout().milliseconds();
    const TimeValue period(kResendSeconds, 0);
    long waited = 0;
    bool resend = true;
    for (;;) {
        if (resend) {
            if (send(sendBuffer_.data(), length) != length) {
                errors.add(Message::systemError());
                errorCode_ = kSendFailed;
                return -1;
            }
            if ((pending.flags & PendingRequest::kNoReply) != 0) {
                clearDeltas();
                pending.state = PendingRequest::kDone;
                return kSentWithoutReply;
            }
            pending.state = PendingRequest::kSent;
        }
        const int ready = waiter().waitForInput(getHandle(), period);
        if (ready == 0) {
            // Only silent periods count, in whole steps. If kResendSeconds were 5 and the time-out
            // 12000 ms, the sum would go 5000, 10000, 15000, and the call would give up after the
            // third period, with three copies sent.
            waited += kResendSeconds * kMillisecondsPerSecond;
            if (waited >= timeout) {
                errorCode_ = kTimedOut;
                return -1;
            }
            resend = true;
            continue;
        }
        // Something arrived, so if it turns out not to be the reply, the next turn waits again
        // without sending another copy.
        resend = false;
        const int received = ready < 0 ? -1 : receiveDatagram();
        // An error of kSocketMessageSize does not end the exchange: received stays negative, falls
        // below kOffsetSize and is dropped as an unusable datagram.
        if (received < 0 && (ready < 0 || errno != kSocketMessageSize)) {
            errors.add(Message::systemError());
            errors.add(ERROR, 120013);
            errorCode_ = kReceiveFailed;
            return -1;
        }
        const int mark = errors.count();
        if (received < kOffsetSize) {
            dropDatagram(mark);
            continue;
        }
        // Decoding starts behind the offset word, which readServerErrors reads later from the same
        // bytes.
        reply_->open(kOffsetSize);
        *reply_ >> reply;
        if (!reply_->good()) {
            dropDatagram(mark);
            continue;
        }
        if (reply.kind == ReplyHeader::kInfo) {
            showInfo(reply);
            continue;
        }
        // Any other id belongs to another request or to a late copy of an earlier answer; it is
        // skipped and the wait goes on.
        if (reply.xid == pending.xid) return kReplied;
    }
}

int udp_ServerConnection::receiveDatagram() {
    std::vector<char>& bytes = reply_->bytes();
    // Enlarged to the full size for the receive and then cut to what arrived, so that no bytes of
    // an earlier reply remain behind the new one. After a failure the buffer is empty.
    bytes.resize(kBufferSize);
    int received;
    do {
        received = recv(bytes.data(), kBufferSize);
    } while (received < 0 && errno == kSocketInterrupted);
    bytes.resize(received < 0 ? 0 : static_cast<size_t>(received));
    return received;
}

// Needs the datagram that exchange accepted still in reply_, since at least kOffsetSize bytes must
// be there to copy.
void udp_ServerConnection::readServerErrors() {
    uint32_t offset = 0;
    std::memcpy(&offset, reply_->bytes().data(), kOffsetSize);
    // Reading the answer may have left a failure flag, which would stop the error list from being
    // read.
    reply_->clearFlags();
    // An offset that cannot be reached ends the reading without adding a message.
    if (!reply_->seek(ntohl(offset))) return;
    ExceptionHandler serverErrors;
    *reply_ >> serverErrors;
    ExceptionHandler::instance().append(serverErrors);
}
