// ReplyTransport: what a reply context (orb/ReplyContext.h) asks of the client connection it
// serves: sending a reply, and the bookkeeping of the change notices (object deltas) that are
// still owed to that client.
//
// The server's client connections derive from it (one per client, over TCP or UDP); tests
// use transports of their own. The transport holds the pointer back to its reply context; the
// context sets it when it is made for the transport and clears it when it goes.
//
// Used on the scheduler's thread only.
#pragma once

#include "orb/ObjectDelta.h"
#include "orb/PeerIdentity.h"
#include "templates/ORB_Sequence.h"

class ReplyContext;
class ReplyHeader;

class ReplyTransport {
public:
    ReplyTransport() = default;
    ReplyTransport(const ReplyTransport&) = delete;
    ReplyTransport& operator=(const ReplyTransport&) = delete;
    virtual ~ReplyTransport() = default;

    // Sends the reply (followed, for an accepted or rejected reply, by the process's error
    // stack as its error list): 0, or -1 when it could not be sent.
    virtual int sendReply(ReplyHeader& reply) = 0;
    // Appends a copy {identifier, kind} of every pending notice of kind 3 (changed) or 4
    // (deleted), in the transport's order, to the list of an accepted reply.
    virtual void collectDeltas(ORB_Sequence<ObjectDelta>& list) = 0;
    // After the list was sent: each notice of the list still pending (matched by identifier)
    // goes from kind 3 to kind 2 (reported); one sent as kind 4 is dropped.
    virtual void deltasSent(ORB_Sequence<ObjectDelta>& list) = 0;
    // Every pending notice becomes kind 2 (after an all-stale reply was sent).
    virtual void markAllClean() = 0;
    // The connected socket to the client, for asking the kernel about the peer
    // (orb/PeerCredentials.h); -1 for a transport without one.
    virtual int peerSocket() { return -1; }
    // The user id that owns the peer's socket, and whether claimedUser is its login name, as
    // the kernel vouches for them (orb/PeerCredentials.h); asked once per socket and kept for
    // the transport's later requests.
    int peerUid(uid_t& uid) { return peer_.peerUid(peerSocket(), uid); }
    PeerCredentials::Verdict verifyPeerUser(const String& claimedUser) {
        return peer_.verifyUser(peerSocket(), claimedUser);
    }

    // The reply context of this transport (not owned here), or null.
    ReplyContext* context() const { return context_; }
    void setContext(ReplyContext* context) { context_ = context; }

private:
    ReplyContext* context_ = nullptr;
    PeerIdentity peer_;
};
