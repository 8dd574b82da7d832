// ReplyHeader: the reply to one request, as a server builds and sends it and as a client
// reads it back; AcceptedReply is the body of a reply that was accepted.
//
// Wire form (ORB streams):
//     xid     unsigned long   the request's transaction id
//     kind    int             0 accepted, 1 rejected, 2 info
//     body    per kind:
//       accepted  int status (1 success); verifier (orb/OpaqueAuth.h); int flag (0: apply
//                 the notices that follow; not 0: every object of the client is stale);
//                 notices (int count, then the ObjectDelta forms); then, for a success,
//                 the result as counted bytes (for an object call the packed output
//                 arguments as an XDR record image; length 0 when there is none)
//       rejected  int discriminant; when it is 1 (authentication error), int reason; a
//                 discriminant other than 0 and 1 is refused by writer and reader
//       info      a string that the client shows before it goes on waiting for the reply
// After every accepted or rejected reply the server sends its error list (orb/ErrorList.h);
// after an info reply it does not.
//
// The reader of a header stops before the result block: the request's read takes it.
//
// Headers are values of one exchange; single-threaded.
#pragma once

#include "base/String.h"
#include "orb/ObjectDelta.h"
#include "orb/OpaqueAuth.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

class ORB_istream;
class ORB_ostream;

class AcceptedReply {
public:
    static constexpr int kSuccess = 1;
    // The status of a reply whose request failed on the server after it was accepted.
    static constexpr int kFailed = 2;

    // Status 1, the null verifier, flag 0, no notices, no result.
    AcceptedReply() = default;
    // Keeps status and verifier only: flag 0, no notices, no result.
    AcceptedReply(const AcceptedReply& other) : status(other.status), verifier(other.verifier) {}
    AcceptedReply& operator=(const AcceptedReply&) = delete;

    // Sets the result bytes (not owned: they must live until the reply is written).
    void setResult(const char* bytes, uint32_t length) {
        result = bytes;
        resultLength = length;
    }

    int status = kSuccess;
    opaque_auth verifier;
    int flag = 0;
    ORB_Sequence<ObjectDelta> deltas;
    const char* result = nullptr;
    uint32_t resultLength = 0;
};

// Status, verifier, flag and notices, then for a success the result as counted bytes; only
// when the stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, const AcceptedReply& reply);
// Status, verifier, flag and notices; the result block is left for the request. The status is
// stored only when all of them read; an unknown notice kind fails the stream (ERROR 120036).
ORB_istream& operator>>(ORB_istream& s, AcceptedReply& reply);

class ReplyHeader {
public:
    static constexpr int kAccepted = 0;
    static constexpr int kRejected = 1;
    static constexpr int kInfo = 2;

    // Rejection discriminants and the reason of a new header.
    static constexpr uint32_t kMismatch = 0;
    static constexpr uint32_t kAuthError = 1;
    static constexpr uint32_t kInitialReason = 7;

    // Xid 0, rejected with {0, 7}.
    ReplyHeader() = default;
    // Copies xid, kind and the kind's body; a copied accepted body keeps only status and
    // verifier (flag 0, no notices, no result).
    ReplyHeader(const ReplyHeader& other) = default;
    ReplyHeader& operator=(const ReplyHeader&) = delete;

    // Kind 0: status 1, the verifier, flag 0, no notices, no result.
    void setAccepted(const opaque_auth& verifier);
    // Kind 1 with the discriminant and reason.
    void setRejected(uint32_t discriminant, uint32_t reason);
    // Kind 2 with the text.
    void setInfo(const String& text);
    // Frees the body of the current kind (an accepted body becomes status 1, the null
    // verifier, no notices and no result; a rejected one {0, 7}; an info text empty).
    void clear();

    // Kind 0 with status 1.
    bool isSuccess() const { return kind == kAccepted && accepted.status == AcceptedReply::kSuccess; }
    // Pushes the message that a failed reply stands for: accepted with another status ERROR
    // 120028; rejected with discriminant 1 and reason 1 to 5 ERROR 120002 to 120006, with
    // another reason ERROR 120008; rejected otherwise ERROR 120016; any other kind (an info
    // reply, which the client shows instead) ERROR 120035. A success pushes nothing.
    void raiseError() const;

    uint32_t xid = 0;
    int kind = kRejected;
    AcceptedReply accepted;
    uint32_t discriminant = kMismatch;
    uint32_t reason = kInitialReason;
    String info;
};

// Xid, kind and the kind's body; a kind or discriminant the format does not know fails the
// stream. Only when the stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, const ReplyHeader& reply);
// Frees the old body, then reads xid, kind and the body (an accepted body without its
// result); an unknown kind or discriminant fails the stream. Only when readable.
ORB_istream& operator>>(ORB_istream& s, ReplyHeader& reply);
