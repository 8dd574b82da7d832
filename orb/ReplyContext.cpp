// Reply contexts: authentication of a request, building and sending its reply, the delta
// bookkeeping around an accepted reply, and the context's reports.
#include "orb/ReplyContext.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/DispatchLookup.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_log.h"
#include "orb/Principal.h"
#include "orb/ReplyTransport.h"
#include "orb/RequestHeader.h"

#include <arpa/inet.h>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unordered_set>

namespace {

// The largest text of a principal in a rejection warning, the terminating zero included.
constexpr size_t kPrincipalTextSize = 64;

// The handles of the live contexts; never destroyed, so that contexts ending during exit
// still find it.
std::unordered_set<uint32_t>& liveHandles() {
    static auto* handles = new std::unordered_set<uint32_t>;
    return *handles;
}

// A handle that no live context has (never 0).
uint32_t allocateHandle() {
    static uint32_t next = 0;
    std::unordered_set<uint32_t>& live = liveHandles();
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped, and goes on with 1, which is
    // passed over too if an old context still holds it.
    do {
        ++next;
    } while (next == 0 || live.count(next) != 0);
    // Entering the handle here reserves it; the context's destructor takes it out again, after
    // which it can be handed out anew.
    live.insert(next);
    return next;
}

// The verifier that hands out handle as the short credential.
opaque_auth shortCredentialOf(uint32_t handle) {
    // Network order makes the bytes the same on every machine: handle 5 becomes 0, 0, 0, 5.
    // Authentication encodes the handle through this same function to compare it.
    const uint32_t wire = htonl(handle);
    char bytes[ReplyContext::kHandleLength];
    std::memcpy(bytes, &wire, sizeof bytes);
    return opaque_auth(opaque_auth::kShortFlavor, bytes, sizeof bytes);
}

// The principal's text form, cut to what the warning's buffer holds. The warning may be
// logged, so the client's texts in it have their control characters replaced.
String principalText(const Principal* principal) {
    if (principal == nullptr) return String("<unknown>");
    std::ostringstream text;
    text << principal;
    const std::string cut = text.str().substr(0, kPrincipalTextSize - 1);
    return ORB_logText(String(cut.data(), static_cast<unsigned>(cut.size())));
}

}  // namespace

ReplyContext::ReplyContext(ReplyTransport* connection)
    : handle_(allocateHandle()), verifier_(shortCredentialOf(handle_)), connection_(connection),
      body_(MemRecStream::kEncode) {
    if (connection_ != nullptr) connection_->setContext(this);
}

ReplyContext::ReplyContext(std::unique_ptr<Principal> principal) : ReplyContext() {
    // Ownership passes from the unique_ptr to the raw member, which the destructor deletes.
    principal_ = principal.release();
}

ReplyContext::~ReplyContext() {
    // The connection may have been given another context meanwhile, and that one must stay in
    // place.
    if (connection_ != nullptr && connection_->context() == this) connection_->setContext(nullptr);
    BOA::removeContext(this);
    liveHandles().erase(handle_);
    delete principal_;
}

ReplyContext* ReplyContext::create(ReplyTransport* connection) {
    return new ReplyContext(connection);
}

void ReplyContext::activated(ReplyContext*) {}

int ReplyContext::authenticate(const RequestHeader& header, opaque_auth&) {
    const opaque_auth& credential = header.credential;
    if (credential.flavor == opaque_auth::kShortFlavor) {
        // A short credential stands for a principal learnt from an earlier full one, so without
        // that principal it proves nothing and the client has to send the full form.
        if (principal_ == nullptr || credential.length() != kHandleLength) {
            return kAuthBadCredential;
        }
        // Compared with the handle's own encoding and not with verifier_, which a subclass may
        // have filled with something else.
        return credential == shortCredentialOf(handle_) ? kAuthOk : kAuthRejectedCredential;
    }
    if (credential.flavor != ClientAuth::kOrbFlavor) return kAuthTooWeak;
    return authenticateFull(credential);
}

int ReplyContext::authenticateFull(const opaque_auth& credential) {
    AuthORB_parms fields;
    // Decoding goes into a local, so a credential that fails leaves the present principal
    // untouched.
    if (ClientAuth::decode(credential, fields) != 0) return kAuthBadCredential;
    // Keeping the object for the same process leaves pointers obtained from principal() valid; a
    // client with another pid or host replaces it below, and such pointers then dangle.
    if (principal_ != nullptr && principal_->pid() == fields.pid &&
        principal_->host() == fields.host) {
        return kAuthOk;
    }
    delete principal_;
    principal_ = new Principal(fields.pid, fields.parentPid, fields.host, fields.user);
    return kAuthOk;
}

void ReplyContext::requestDone(int) {}

int ReplyContext::replySent(int) {
    return 0;
}

void ReplyContext::connectionClosed() {}

void ReplyContext::connectionAborted() {}

int ReplyContext::acceptRequest(const RequestHeader& header) {
    deferred_ = 0;
    reply_.xid = header.xid;
    // Noted before any check can fail, because a rejected one-way request must not be answered
    // either: transmit looks at oneWay_ for both kinds of reply.
    oneWay_ = header.kind == AbstractRequest::kObjectCall &&
              ORB_isOneWay(header.className, header.method);
    if (header.verifier.flavor != opaque_auth::kNullFlavor) return kAuthBadVerifier;
    const int status = authenticate(header, verifier_);
    // On any other status reply_ has the new xid but still the outcome of the request before, so
    // the caller has to follow with reject. The verifier is copied in after authenticate, which
    // may have filled it.
    if (status == kAuthOk) reply_.setAccepted(verifier_);
    return status;
}

void ReplyContext::reject(int reason) {
    reply_.setRejected(ReplyHeader::kAuthError, static_cast<uint32_t>(reason));
    if (reason == kAuthRejectedVerifier) return;
    ExceptionHandler::instance().add(WARNING, 120009)
        << static_cast<unsigned long>(reply_.xid) << principalText(principal_);
    // The warning is pushed first, so the log includes it; without a principal it stays on the
    // stack unlogged here.
    if (principal_ != nullptr) logRaised();
}

void ReplyContext::finishReply(ORB_Args* args) {
    // Emptied even when nothing will be packed, so bytes of the previous reply cannot end up in
    // this one.
    body_.reset(MemRecStream::kEncode);
    if (args != nullptr && deferred_ == 0 && reply_.isSuccess()) {
        body_.setPacking(true);
        args->pack(body_, ORB_AbstractArgument::kOutput);
        body_.endOfRecord();
    }
    // The values are released for deferred and rejected replies as well, so args must not be read
    // for output after this call.
    if (args != nullptr) args->release();
    const bool ok = body_.good();
    if (!ok) ExceptionHandler::instance().add(ERROR, 120018);
    if (reply_.isSuccess()) {
        if (ok) {
            reply_.accepted.setResult(body_.unreadData(), body_.unreadCount());
        } else {
            reply_.accepted.setResult(nullptr, 0);
        }
    }
    if (deferred_ == 0) requestDone(ok ? 1 : 0);
}

void ReplyContext::sendReply(ORB_Args* args) {
    // Must come first: with deferred still set, finishReply would pack nothing and transmit would
    // return without sending.
    deferred_ = 0;
    finishReply(args);
    transmit(reply_);
}

int ReplyContext::transmit(ReplyHeader& reply) {
    // Leaves before the context is pushed, so a deferred reply keeps its messages on the error
    // stack and replySent is not called.
    if (deferred_ != 0) return 0;
    BOA::pushContext(this);
    // Stays -1 when there is neither a one-way request nor a connection, and replySent is then
    // told 0.
    int result = -1;
    if (oneWay_) {
        result = dropOneWay(reply);
    } else if (connection_ != nullptr) {
        if (reply.kind == ReplyHeader::kAccepted) {
            result = sendAccepted(reply);
        } else {
            result = connection_->sendReply(reply);
        }
        allStale_ = 0;
    }
    // The hook runs while this context is still current and the messages are still on the stack;
    // only afterwards are they cleared and the context popped, which balances the push above.
    const int answer = replySent(result == 0 ? 1 : 0);
    ExceptionHandler::instance().clear();
    BOA::popContext();
    return answer;
}

int ReplyContext::dropOneWay(const ReplyHeader& reply) {
    // A rejection with a principal has logged its messages already.
    const bool logged = reply.kind == ReplyHeader::kRejected && principal_ != nullptr;
    if (!logged) logRaised();
    // Answering 0 lets transmit treat the dropped reply as sent, so replySent gets 1.
    return 0;
}

int ReplyContext::sendAccepted(ReplyHeader& reply) {
    // The flag covers every object, so single notices are not collected along with it.
    if (allStale_ != 0) {
        reply.accepted.flag = 1;
    } else {
        connection_->collectDeltas(reply.accepted.deltas);
    }
    const int result = connection_->sendReply(reply);
    // A failed send returns before the notices are marked, so the connection is not told that the
    // client has them.
    if (result != 0) return result;
    if (allStale_ != 0) {
        connection_->markAllClean();
    } else {
        connection_->deltasSent(reply.accepted.deltas);
    }
    return result;
}

void ReplyContext::markAllStale() {
    allStale_ = 1;
}

void ReplyContext::reportLocally() {
    // A rejection carries no result status to change, so it is left as it is and nothing is
    // logged.
    if (reply_.kind != ReplyHeader::kAccepted) return;
    reply_.accepted.status = AcceptedReply::kFailed;
    logRaised();
}

int ReplyContext::info(const String& text) {
    if (connection_ == nullptr) {
        std::cout << text.chars() << std::flush;
        return 0;
    }
    // A header of its own keeps the reply being built in reply_ intact. The notice goes straight
    // to the connection and not through transmit, so the error stack is not cleared and replySent
    // is not called in the middle of a request.
    ReplyHeader notice;
    notice.xid = reply_.xid;
    notice.setInfo(text);
    return connection_->sendReply(notice);
}

// The leading :: in the body selects the free function of the same name; without it the method
// would call itself without end.
void ReplyContext::logRaised() {
    ::logRaised();
}
