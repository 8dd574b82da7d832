// tcp_ServerConnection: the record exchange, the record reader with its waits, the probe and
// the command-line registration.
#include "orb/tcp_ServerConnection.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/TimeUnits.h"
#include "orb/ErrorList.h"
#include "orb/INET_Addr.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_open.h"
#include "orb/ORB_proxy.h"
#include "orb/PendingRequest.h"
#include "orb/Probe.h"
#include "orb/RecordMarking.h"
#include "orb/RemoteImp.h"
#include "orb/ReplyBuffer.h"
#include "orb/ReplyHeader.h"
#include "orb/RequestHeader.h"
#include "orb/ServiceSeam.h"
#include "orb/TimeValue.h"
#include "orb/Timer_Queue.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Record marking: the header of every fragment is one big-endian word.
constexpr uint32_t kFragmentLength = 0x7FFFFFFFu;
// The most bytes asked of the socket at once; a record grows by this much as bytes arrive.
constexpr uint32_t kReceivePiece = 64u * 1024u;

// The password options whose values are never sent, and what is sent instead.
constexpr char kPasswordOptions[] = "pP";
constexpr char kMasked[] = "***";

// The length test is needed because strchr also finds the terminating null, so a lone "-" would
// otherwise count as a password option. Only the first two characters decide: "-port" counts as
// "-p" with a value attached.
bool isPasswordOption(const std::string& argument) {
    return argument.size() >= 2 && argument[0] == '-' &&
           std::strchr(kPasswordOptions, argument[1]) != nullptr;
}

}  // namespace

// A constructor has no result, so a failed connection shows in the messages it pushes. Without an
// implementation the probe interval is 0, which switches probe() off.
tcp_ServerConnection::tcp_ServerConnection(RemoteImp* implementation, const INET_Addr& address,
                                           int family, int protocol, const OBID& target)
    : ServerConnection(implementation),
      message_(new MemRecStream(MemRecStream::kEncode)),
      reply_(new ReplyBuffer),
      target_(target),
      probeInterval_(implementation != nullptr ? implementation->descriptor().probeTimeout : 0) {
    if (connect(address, family, protocol) != 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(Message::systemError());
        errors.add(ERROR, 120013);
    }
    watch_.start();
}

tcp_ServerConnection::~tcp_ServerConnection() {
    if (getHandle() >= 0) close();
}

// Runs one request through its states: send, wait for the matching reply, read the answer, then
// read the error list that follows it. When readAnswer() asks for another attempt, the loop sends
// the request again; other paths return errorCode_.
int tcp_ServerConnection::call(PendingRequest& pending) {
    period_ = callTimeout();
    for (;;) {
        // The credential and verifier go into the message header, so a retry sets them up anew
        // before sendMessage() writes them.
        if ((pending.flags & PendingRequest::kRetrying) != 0) auth_.init();
        pending.state = PendingRequest::kSending;
        errorCode_ = kNoError;
        if (sendMessage(pending) != 0) return errorCode_;
        pending.state = PendingRequest::kSent;
        // The deltas travelled with the message just sent, so a retry does not send them twice.
        // After a failed send this line is not reached and they are kept.
        clearDeltas();
        if ((pending.flags & PendingRequest::kNoReply) != 0) {
            pending.state = PendingRequest::kDone;
            return kNoError;
        }
        ReplyHeader reply;
        if (awaitReply(pending, reply) != 0) return errorCode_;
        pending.state = PendingRequest::kAnswered;
        // The request's own error stack is current from here to restore(), so the server's
        // messages land there. On a retry restore() comes first, and a failure to read the
        // rejected error list goes to the caller's stack.
        CurrentErrorStack requestStack(pending.request->errors());
        if (readAnswer(pending, reply, *reply_, true)) {
            requestStack.restore();
            // The rejected reply's error list belongs to the attempt that is given up.
            if (readRecord() != 0) return errorCode_;
            continue;
        }
        // A reply that was read stays answered even when its error list is lost.
        const int answered = errorCode_;
        readServerErrors();
        errorCode_ = answered;
        pending.state = PendingRequest::kDone;
        requestStack.restore();
        // A server that the call stopped, and its broker with it, would leave the questions
        // of the registration to time out.
        if (commandLineSent_ == 0 && (pending.flags & PendingRequest::kStopsServer) == 0) {
            registerCommandLine();
        }
        return errorCode_;
    }
}

// Encodes the whole request into message_ before the first byte goes out, so an encoding failure
// leaves the connection at a record boundary.
int tcp_ServerConnection::sendMessage(PendingRequest& pending) {
    message_->clearFlags();
    message_->reset(MemRecStream::kEncode);
    RequestHeader::writeMessage(*message_, pending.xid, auth_.credential, auth_.verifier, deltas_,
                                *pending.request);
    message_->endOfRecord();
    if (!message_->good()) {
        // Nothing of a request that did not encode is sent: the server would read garbage.
        ExceptionHandler::instance().add(ERROR, 120036);
        errorCode_ = kSendFailed;
        message_->reset(MemRecStream::kRelease);
        return -1;
    }
    const int length = static_cast<int>(message_->unreadCount());
    const int sent = sendN(message_->unreadData(), length);
    message_->reset(MemRecStream::kEncode);
    // A short count is a failure as well: the server would take the start of the next message for
    // the missing end of this one.
    if (sent != length) {
        ExceptionHandler::instance().add(Message::systemError());
        errorCode_ = kConnectionLost;
        return -1;
    }
    return 0;
}

// Reads records until the reply to this request comes. Waiting for xid 8, with reply 7, its error
// list, an info notice for 8 and reply 8 arriving, it drops the first two, shows the notice and
// returns on the last. The error list of reply 8 is then still unread, and call() must read it
// before the next request.
int tcp_ServerConnection::awaitReply(PendingRequest& pending, ReplyHeader& reply) {
    const int mark = ExceptionHandler::instance().count();
    for (;;) {
        if (readRecord() != 0) return -1;
        *reply_ >> reply;
        if (!reply_->good()) {
            ExceptionHandler::instance().add(WARNING, 120040);
            dropSince(mark, true);
            continue;
        }
        if (reply.xid != pending.xid) {
            // Another request's reply (one whose wait timed out): its error list goes with it.
            if (reply.kind != ReplyHeader::kInfo && readRecord() != 0) return -1;
            continue;
        }
        // An info notice has no error list behind it, so no second record is read: that would
        // swallow the reply itself.
        if (reply.kind == ReplyHeader::kInfo) {
            showInfo(reply);
            continue;
        }
        return 0;
    }
}

// Joins the fragments of one record in reply_, replacing the previous record. On -1 errorCode_ is
// already set and the bytes are incomplete.
int tcp_ServerConnection::readRecord() {
    std::vector<char>& bytes = reply_->bytes();
    bytes.clear();
    for (bool last = false; !last;) {
        uint32_t header = 0;
        if (receiveAll(reinterpret_cast<char*>(&header), kFragmentHeaderSize) != 0) return -1;
        // The top bit marks the last fragment and the other 31 give its length: 0x80000064
        // announces a last fragment of 100 bytes.
        header = ntohl(header);
        last = (header & kLastFragment) != 0;
        uint32_t left = header & kFragmentLength;
        // Written as a subtraction, which can't go below zero because the earlier fragments passed
        // the same test. The limit thus holds for the whole record and not for each fragment.
        if (left > kMaxRecord - bytes.size()) {
            ExceptionHandler::instance().add(ERROR, 120036);
            errorCode_ = kReceiveFailed;
            // The refused fragment is still in the stream, so the next record mark could not be
            // found. The connection is closed and the bytes read ahead are dropped.
            close();
            inboxStart_ = inboxEnd_ = 0;
            return -1;
        }
        while (left > 0) {
            // The buffer grows only as bytes arrive, so a large announced length alone takes no
            // memory. A fragment of 200000 bytes is read as three pieces of 65536 and one of 3392.
            const uint32_t piece = std::min(left, kReceivePiece);
            const size_t at = bytes.size();
            bytes.resize(at + piece);
            if (receiveAll(bytes.data() + at, piece) != 0) return -1;
            left -= piece;
        }
    }
    reply_->open(0);
    return 0;
}

// Serves the bytes read ahead first, which keeps the stream in order. With the inbox empty, a
// large rest goes straight to the caller's buffer, and a small one fills the inbox. If the fill
// for a 4-byte mark brings 104 bytes, a fragment of 100 then needs no further receive.
int tcp_ServerConnection::receiveAll(char* bytes, uint32_t count) {
    while (count > 0) {
        if (inboxStart_ < inboxEnd_) {
            const size_t taken = std::min<size_t>(count, inboxEnd_ - inboxStart_);
            std::memcpy(bytes, inbox_.data() + inboxStart_, taken);
            inboxStart_ += taken;
            bytes += taken;
            count -= static_cast<uint32_t>(taken);
        } else if (count >= kInboxSize) {
            const int got = receiveSome(bytes, count);
            if (got < 0) return -1;
            bytes += got;
            count -= static_cast<uint32_t>(got);
        } else if (fillInbox() != 0) {
            return -1;
        }
    }
    return 0;
}

// May only be called when the inbox is used up, since unread bytes would be lost. Both positions
// are reset before the receive, so a failure leaves it empty.
int tcp_ServerConnection::fillInbox() {
    if (inbox_.empty()) inbox_.resize(kInboxSize);
    inboxStart_ = 0;
    inboxEnd_ = 0;
    const int got = receiveSome(inbox_.data(), kInboxSize);
    if (got < 0) return -1;
    inboxEnd_ = static_cast<size_t>(got);
    return 0;
}

int tcp_ServerConnection::receiveSome(char* bytes, uint32_t count) {
    // A receive of no bytes would answer 0, which below means that the peer has closed.
    if (count == 0) return 0;
    if (waitForData() != 0) return -1;
    ssize_t got;
    do {
        got = ::recv(getHandle(), bytes, count, 0);
    } while (got < 0 && errno == kSocketInterrupted);
    if (got > 0) return static_cast<int>(got);
    // An orderly close by the peer sets no errno, so one is supplied for the system error pushed
    // next.
    if (got == 0) errno = kSocketConnectionReset;
    ExceptionHandler::instance().add(Message::systemError());
    errorCode_ = kConnectionLost;
    return -1;
}

// Silence does not end the call: each period without data reports 120060 and the wait begins
// again. After three silent periods there have been three such notices, and the arrival of data
// adds one 120061.
int tcp_ServerConnection::waitForData() {
    int silentPeriods = 0;
    for (;;) {
        const int ready = waiter().waitForInput(getHandle(), period_);
        if (ready > 0) {
            if (silentPeriods > 0) Messenger::report(Message::info(120061) << implementationName());
            return 0;
        }
        if (ready < 0) {
            ExceptionHandler& errors = ExceptionHandler::instance();
            errors.add(Message::systemError());
            errors.add(ERROR, 120013);
            errorCode_ = kReceiveFailed;
            return -1;
        }
        ++silentPeriods;
        Messenger::report(Message::info(120060) << implementationName());
    }
}

// The list is decoded into a local stack and then appended, so messages already on the current
// stack stay. A failed read changes errorCode_, which call() puts back.
void tcp_ServerConnection::readServerErrors() {
    if (readRecord() != 0) return;
    ExceptionHandler serverErrors;
    *reply_ >> serverErrors;
    ExceptionHandler::instance().append(serverErrors);
}

int tcp_ServerConnection::probe() {
    if (implementation_ == nullptr || !implementation_->probesAllowed()) return 0;
    watch_.stop();
    const long elapsed = watch_.elapsed();
    // The interval is in seconds and the watch in milliseconds: with 60, a probe is due from 60000
    // on. Until then the answer is 0, the same as when probes are off.
    if (probeInterval_ == 0 || elapsed < probeInterval_ * kMillisecondsPerSecond) {
        watch_.start();
        return 0;
    }
    watch_.reset();
    ORB_ValuedArg<int> answer(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&answer, nullptr};
    ORB_Args args(list, 0);
    ProbeRequest request(this, Timer_Queue::currentTime().seconds(), &args);
    // The watch stays stopped during the probe, so the time the probe itself takes does not count
    // towards the next interval.
    const int invoked = request.invoke(0);
    watch_.start();
    return invoked != 0 ? -1 : answer.value;
}

// Joins the arguments with spaces, masks password values and quotes arguments that hold a space.
// The arguments prog, -p, secret, -Pabc and "a b" give: prog -p *** -P*** "a b". The program name
// is not tested as an option.
String tcp_ServerConnection::commandLineText(int argc, char* const* argv) {
    std::string text;
    bool maskNext = false;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        std::string argument = argv[i];
        // Tested first, so a value that itself looks like an option is still masked.
        if (maskNext) {
            argument = kMasked;
            maskNext = false;
        } else if (i > 0 && isPasswordOption(argument)) {
            if (argument.size() == 2) {
                maskNext = true;
            } else {
                argument = argument.substr(0, 2) + kMasked;
            }
        }
        if (i > 0) text += ' ';
        if (argument.find(' ') != std::string::npos) {
            text += '"' + argument + '"';
        } else {
            text += argument;
        }
    }
    return String(text.c_str());
}

void tcp_ServerConnection::registerCommandLine() {
    // Set before the lookups, so that a call they make over this connection does not start the
    // registration again. It also means that a failed registration is not tried a second time.
    commandLineSent_ = 1;
    ORB_ServiceSeam& services = ORB_ServiceSeam::current();
    OBID record;
    if (services.findImplementation(target_.implemId, record) != 0) return;
    OBID client;
    // Without a client object there is nothing to attach the command line to, so the registration
    // ends quietly.
    if (ORB_findServer(record, nullptr, client).isNil()) return;
    services.setCommandLine(client, commandLineText(ORB_argc(), ORB_argv()));
}
