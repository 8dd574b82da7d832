// ReplyContext: one client of this process as the server side sees it. It knows who the
// client is (its Principal, orb/Principal.h), accepts or rejects each of the client's requests
// after authenticating its credential, builds the reply with the packed results, and sends it
// over the client's connection (orb/ReplyTransport.h) together with the change notices owed
// to the client.
//
// Each client connection has its own context; the process's own work runs in a context
// without connection (the object adapter's default context, or one the program pushes). The
// context on top of the object adapter's stack (orb/BOA.h) is the current context: the object
// model asks it for the caller's principal and reports failures through it.
//
// Authentication follows the ONC RPC status numbering (RFC 5531): 0 accepted, 1 bad
// credential, 2 rejected credential, 3 bad verifier, 4 rejected verifier, 5 too weak, 7
// failed. A client authenticates with its full credential (orb/ClientAuth.h) once; the
// accepted reply hands it this context's verifier {flavor 2, the 4-byte context handle},
// which the client then sends as its short credential.
//
// Subclasses (the object model's repository client) override the hooks, in this order:
// create, activated, authenticate, requestDone, replySent, connectionClosed,
// connectionAborted.
//
// Every reply sent through transmit ends with the process's error stack cleared: the
// request's messages travel to the client with the reply, or are lost.
//
// Contexts are used on the scheduler's thread only.
#pragma once

#include "orb/MemRecStream.h"
#include "orb/OpaqueAuth.h"
#include "orb/ReplyHeader.h"

#include <cstdint>
#include <memory>

class ORB_Args;
class Principal;
class ReplyTransport;
class RequestHeader;
class String;

class ReplyContext {
public:
    // Authentication statuses, which are also the reasons of a rejection.
    static constexpr int kAuthOk = 0;
    static constexpr int kAuthBadCredential = 1;
    static constexpr int kAuthRejectedCredential = 2;
    static constexpr int kAuthBadVerifier = 3;
    static constexpr int kAuthRejectedVerifier = 4;
    static constexpr int kAuthTooWeak = 5;
    static constexpr int kAuthFailed = 7;
    // The length of the short credential's body: the context handle.
    static constexpr unsigned kHandleLength = 4;

    // No principal, a fresh handle and its verifier, a rejected reply of xid 0, an empty
    // body. A given connection gets this context as its context.
    explicit ReplyContext(ReplyTransport* connection = nullptr);
    // As above without a connection, holding principal (owned; may be null): the context of
    // work done later on behalf of a client whose own context may be gone by then.
    explicit ReplyContext(std::unique_ptr<Principal> principal);
    ReplyContext(const ReplyContext&) = delete;
    ReplyContext& operator=(const ReplyContext&) = delete;
    // Clears the connection's pointer to this context when it still names it, removes every
    // occurrence of this context from the object adapter's stack (which may make another
    // context current) and deletes the principal.
    virtual ~ReplyContext();

    // A new context of this one's kind for a new client connection (here: a plain one).
    virtual ReplyContext* create(ReplyTransport* connection);
    // Called when this context becomes current; previous is the context that was (does
    // nothing here).
    virtual void activated(ReplyContext* previous);
    // Authenticates the request's credential: a status. Here: a short credential (flavor 2)
    // is accepted when the context has a principal and the 4 bytes are its handle (else 2;
    // without a principal or with another length 1); the full credential is decoded (1 when
    // it does not decode) and keeps the principal of the same pid and host or replaces it by
    // a new one; any other flavor is too weak (5). verifier is the context's own verifier,
    // which an accepted reply carries (a subclass may fill it).
    virtual int authenticate(const RequestHeader& header, opaque_auth& verifier);
    // Called after the reply body was built, ok 0 when it could not be (does nothing here).
    virtual void requestDone(int ok);
    // Called after a reply was sent, ok 0 when sending failed; its result is transmit's (0
    // here).
    virtual int replySent(int ok);
    // The connection ended in order / the client aborted or a write to it failed (do
    // nothing here). The connection has already cleared this context's pointer to it.
    virtual void connectionClosed();
    virtual void connectionAborted();

    // Starts the reply to a request: clears deferred, takes the request's xid and notes
    // whether the request calls a one-way method (orb/DispatchLookup.h); a request verifier
    // of another flavor than 0 answers 3; otherwise authenticate, and on 0 the reply becomes
    // an accepted success carrying this context's verifier. Answers the status.
    int acceptRequest(const RequestHeader& header);
    // The reply becomes a rejection (authentication error) with reason. Unless the reason is
    // 4, pushes WARNING 120009 with the xid and the principal's text form ("<unknown>"
    // without a principal, at most 63 characters), and with a principal logs the raised
    // errors.
    void reject(int reason);
    // Builds the reply body: empties it; with args, for an accepted success that is not
    // deferred, packs the output arguments (object images on, nothing packed yet) and closes
    // the record; args release their values. A body that failed pushes ERROR 120018 and the
    // success carries no result; otherwise a success carries the body's bytes. Unless
    // deferred, requestDone follows.
    void finishReply(ORB_Args* args);
    // Clears deferred, finishReply (args), then transmit of this context's reply.
    void sendReply(ORB_Args* args);
    // Sends reply over the connection with the context pushed as current. An accepted reply
    // carries the pending notices, or, when all-stale is set, the all-stale flag instead;
    // after a good send the notices are marked delivered (or all clean). Without a
    // connection nothing is sent. Then replySent (ok: the send answered 0), the error stack is
    // cleared and the context popped. A deferred reply is not sent: 0. The reply to a one-way
    // request is never sent (its client reads none): the messages it would carry are logged,
    // and replySent follows as after a good send. Answers replySent's result.
    int transmit(ReplyHeader& reply);
    // The next accepted reply tells the client that every object of this server is stale.
    void markAllStale();
    // A request in progress (an accepted reply) becomes a failure (status 2) and the raised
    // errors are logged; otherwise nothing happens.
    void reportLocally();
    // A progress text for the client: without a connection it is written to standard output
    // (flushed) and 0 answered; with one it is sent as an info reply with the current xid and
    // the send's result answered.
    int info(const String& text);
    // Logs every message of the error stack (the ORB log); the stack is unchanged.
    void logRaised();

    // The client's principal (owned by the context), or null before a full credential was
    // accepted.
    Principal* principal() const { return principal_; }
    // The handle that identifies this context among the live contexts of the process.
    uint32_t handle() const { return handle_; }
    // {flavor 2, the handle's 4 bytes in network order} unless a subclass's authenticate
    // filled it otherwise.
    const opaque_auth& verifier() const { return verifier_; }
    // The connection served (not owned), or null.
    ReplyTransport* connection() const { return connection_; }
    // Detaches the connection (its teardown does so before the end hooks).
    void clearConnection() { connection_ = nullptr; }
    ReplyHeader& reply() { return reply_; }
    const MemRecStream& body() const { return body_; }
    // While set, no reply is built or sent; acceptRequest and sendReply clear it.
    int deferred() const { return deferred_; }
    void setDeferred(int deferred) { deferred_ = deferred; }
    int allStale() const { return allStale_; }
    // Whether the request being answered calls a one-way method.
    bool oneWay() const { return oneWay_; }

private:
    // The outcome of a full credential: 0, or 1 when it does not decode.
    int authenticateFull(const opaque_auth& credential);
    // Delta bookkeeping of an accepted reply around its sending; the send's result.
    int sendAccepted(ReplyHeader& reply);
    // The end of a one-way request's reply, which is not sent: 0.
    int dropOneWay(const ReplyHeader& reply);

    Principal* principal_ = nullptr;
    uint32_t handle_;
    opaque_auth verifier_;
    ReplyTransport* connection_;
    ReplyHeader reply_;
    int deferred_ = 0;
    int allStale_ = 0;
    bool oneWay_ = false;
    MemRecStream body_;
};
