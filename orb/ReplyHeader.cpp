// ReplyHeader and AcceptedReply: building replies, the failure they stand for, and their
// wire form.
#include "orb/ReplyHeader.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

namespace {

// Rejection reasons of an authentication error that have a message of their own.
constexpr uint32_t kBadCredential = 1;
constexpr uint32_t kRejectedCredential = 2;
constexpr uint32_t kBadVerifier = 3;
constexpr uint32_t kRejectedVerifier = 4;
constexpr uint32_t kTooWeak = 5;

// A kind or status before it is read.
constexpr int kUnread = -1;

// Writer and reader share this test, so both refuse the same values, and a discriminant of 2 never
// crosses the wire in either direction.
bool knownDiscriminant(uint32_t discriminant) {
    return discriminant == ReplyHeader::kMismatch || discriminant == ReplyHeader::kAuthError;
}

// Maps reasons 1 to 5 onto consecutive messages, so reason 3 pushes 120004. Any other value, the
// initial reason 7 included, ends in 120008, which carries the number because it has no text of
// its own.
void raiseAuthError(uint32_t reason) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    switch (reason) {
        case kBadCredential:
            errors.add(ERROR, 120002);
            break;
        case kRejectedCredential:
            errors.add(ERROR, 120003);
            break;
        case kBadVerifier:
            errors.add(ERROR, 120004);
            break;
        case kRejectedVerifier:
            errors.add(ERROR, 120005);
            break;
        case kTooWeak:
            errors.add(ERROR, 120006);
            break;
        default:
            errors.add(ERROR, 120008) << static_cast<unsigned long>(reason);
            break;
    }
}

}  // namespace

ORB_ostream& operator<<(ORB_ostream& s, const AcceptedReply& reply) {
    if (!s.writable()) return s;
    s << reply.status << reply.verifier << reply.flag << reply.deltas;
    // A reply with another status ends after the notices, without even a zero length, so whoever
    // reads on must look at the status before expecting a counted block.
    if (reply.status == AcceptedReply::kSuccess) s.writeCounted(reply.result, reply.resultLength);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, AcceptedReply& reply) {
    if (!s.readable()) return s;
    // The status goes through a local so that a stream failing later, in the verifier or the
    // notices, leaves reply.status as it was. The other three fields are read in place and may be
    // left partly changed.
    int status = kUnread;
    s >> status >> reply.verifier >> reply.flag >> reply.deltas;
    if (s.good()) reply.status = status;
    return s;
}

// clear() has to run before kind changes, because it resets only the body that the current kind
// selects. The same order in the other two setters keeps the bodies not in use at their initial
// values. The verifier must not be this reply's own accepted.verifier, which clear() may reset
// before the copy.
void ReplyHeader::setAccepted(const opaque_auth& verifier) {
    clear();
    kind = kAccepted;
    accepted.verifier = verifier;
}

void ReplyHeader::setRejected(uint32_t newDiscriminant, uint32_t newReason) {
    clear();
    kind = kRejected;
    discriminant = newDiscriminant;
    reason = newReason;
}

void ReplyHeader::setInfo(const String& text) {
    clear();
    kind = kInfo;
    info = text;
}

// Leaves xid and kind alone. A cleared accepted reply therefore has status 1 again and counts as a
// success in isSuccess().
void ReplyHeader::clear() {
    switch (kind) {
        case kAccepted:
            accepted.status = AcceptedReply::kSuccess;
            accepted.verifier.reset();
            accepted.flag = 0;
            accepted.deltas.clear();
            // Only forgets the pointer; the bytes belong to whoever called setResult().
            accepted.setResult(nullptr, 0);
            break;
        case kRejected:
            discriminant = kMismatch;
            reason = kInitialReason;
            break;
        default:
            info = String();
            break;
    }
}

// The discriminant is tested before the reason because a mismatch has no meaningful reason: a new
// header {0, 7} pushes 120016, not 120008.
void ReplyHeader::raiseError() const {
    if (isSuccess()) return;
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (kind == kAccepted) {
        errors.add(ERROR, 120028) << accepted.status;
    } else if (kind == kRejected && discriminant == kAuthError) {
        raiseAuthError(reason);
    } else if (kind == kRejected) {
        errors.add(ERROR, 120016);
    } else {
        errors.add(ERROR, 120035);
    }
}

ORB_ostream& operator<<(ORB_ostream& s, const ReplyHeader& reply) {
    if (!s.writable()) return s;
    s << static_cast<unsigned long>(reply.xid) << reply.kind;
    switch (reply.kind) {
        case ReplyHeader::kAccepted:
            s << reply.accepted;
            break;
        case ReplyHeader::kRejected:
            // Xid and kind are already on the stream at this point, so a refused discriminant
            // leaves a partial message behind the failure flag.
            if (!knownDiscriminant(reply.discriminant)) {
                s.setFlag();
                break;
            }
            s << static_cast<unsigned int>(reply.discriminant);
            if (reply.discriminant == ReplyHeader::kAuthError) {
                s << static_cast<unsigned int>(reply.reason);
            }
            break;
        case ReplyHeader::kInfo:
            s << reply.info;
            break;
        default:
            s.setFlag();
            break;
    }
    return s;
}

namespace {

// Each value is stored only once it has been read. As the caller has just cleared the body, a
// mismatch keeps reason 7, and so does an authentication error whose reason could not be read.
void readRejected(ORB_istream& s, ReplyHeader& reply) {
    unsigned int discriminant = 0;
    s >> discriminant;
    if (!s.good()) return;
    if (!knownDiscriminant(discriminant)) {
        s.setFlag();
        return;
    }
    reply.discriminant = discriminant;
    if (discriminant != ReplyHeader::kAuthError) return;
    unsigned int reason = 0;
    s >> reason;
    if (s.good()) reply.reason = reason;
}

}  // namespace

ORB_istream& operator>>(ORB_istream& s, ReplyHeader& reply) {
    if (!s.readable()) return s;
    // Resets the body of the old kind while kind still names it. If xid or kind then fails to
    // read, the old xid and kind remain over an emptied body, so test the stream before
    // isSuccess().
    reply.clear();
    unsigned long xid = 0;
    int kind = kUnread;
    s >> xid >> kind;
    if (!s.good()) return s;
    reply.xid = static_cast<uint32_t>(xid);
    switch (kind) {
        case ReplyHeader::kAccepted:
            reply.kind = kind;
            // The first clear() worked on the old kind; this one resets the body of the new kind,
            // whose public fields may have been set directly.
            reply.clear();
            s >> reply.accepted;
            break;
        case ReplyHeader::kRejected:
            reply.kind = kind;
            reply.clear();
            readRejected(s, reply);
            break;
        case ReplyHeader::kInfo:
            reply.kind = kind;
            reply.clear();
            s >> reply.info;
            break;
        default:
            s.setFlag();
            break;
    }
    return s;
}
