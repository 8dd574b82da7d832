// ServiceCaller: who asks the stand-in server to change something, as far as the kernel vouches
// for it: the user id that owns the peer's socket of the request's TCP connection
// (orb/PeerCredentials.h) and the process id of the request's credential. A caller the kernel
// cannot vouch for (a datagram, a peer gone) has no user.
//
// The owners' rules of the stand-in rest on it: what a caller makes (a server definition, a
// lock, a lock client) is owned by its user, and only that user (for a lock: that user's
// holding process) or the stand-in's own user changes or removes it. The stand-in's own user
// is the effective user of the stand-in process; a request the stand-in makes of itself has
// every right too.
#pragma once

#include <sys/types.h>

class ServiceCaller {
public:
    // The owner of what a caller without a user makes: nobody but the stand-in's user may
    // change it.
    static constexpr uid_t kNoUser = static_cast<uid_t>(-1);

    // The stand-in process itself.
    static ServiceCaller standIn();
    // Process pid of user uid, as the kernel vouches for uid.
    static ServiceCaller verified(uid_t uid, int pid);
    // Process pid, whose user the kernel cannot vouch for.
    static ServiceCaller unverified(int pid);
    // The caller of the request being served: without a principal (no request, or one of
    // this process) the stand-in itself; else the principal's pid with the user that owns
    // the peer's socket, when the kernel can tell it.
    static ServiceCaller ofCurrentRequest();

    // The stand-in itself, or a caller of the stand-in's own user.
    bool isStandInUser() const;
    // The user that owns what this caller makes: its user, the stand-in's for the stand-in,
    // kNoUser without one.
    uid_t owner() const;
    // Whether the caller may change what owner owns.
    bool mayChange(uid_t owner) const;
    // Whether the caller may release or change what process pid holds for owner.
    bool mayRelease(uid_t owner, int pid) const;

private:
    enum class Kind { StandIn, Verified, Unverified };
    ServiceCaller(Kind kind, uid_t uid, int pid) : kind_(kind), uid_(uid), pid_(pid) {}

    Kind kind_;
    uid_t uid_;
    int pid_;
};
