// The caller of a stand-in request as the kernel vouches for it, and the owners' rights.
#include "platform/standin/ServiceCaller.h"

#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyTransport.h"

#include <unistd.h>

// Turns the request being served into a caller of one of three kinds, then answers questions of
// rights from that kind, the user and the process. ofCurrentRequest picks the kind; mayRelease
// builds on mayChange, which in turn builds on isStandInUser.
ServiceCaller ServiceCaller::standIn() {
    return ServiceCaller(Kind::StandIn, geteuid(), static_cast<int>(getpid()));
}

ServiceCaller ServiceCaller::verified(uid_t uid, int pid) {
    return ServiceCaller(Kind::Verified, uid, pid);
}

ServiceCaller ServiceCaller::unverified(int pid) {
    return ServiceCaller(Kind::Unverified, kNoUser, pid);
}

ServiceCaller ServiceCaller::ofCurrentRequest() {
    const ReplyContext* context = BOA::currentContext();
    const Principal* principal = context == nullptr ? nullptr : context->principal();
    if (principal == nullptr) return standIn();
    const int pid = static_cast<int>(principal->pid());
    ReplyTransport* connection = context->connection();
    uid_t uid = kNoUser;
    if (connection == nullptr || connection->peerUid(uid) != 0) {
        return unverified(pid);
    }
    return verified(uid, pid);
}

bool ServiceCaller::isStandInUser() const {
    return kind_ == Kind::StandIn || (kind_ == Kind::Verified && uid_ == geteuid());
}

uid_t ServiceCaller::owner() const {
    return kind_ == Kind::Unverified ? kNoUser : uid_;
}

bool ServiceCaller::mayChange(uid_t owner) const {
    // The kind is tested besides the user because an unverified caller carries kNoUser, which
    // would otherwise match an owner of kNoUser.
    return isStandInUser() || (kind_ == Kind::Verified && uid_ == owner);
}

bool ServiceCaller::mayRelease(uid_t owner, int pid) const {
    return mayChange(owner) && (isStandInUser() || pid_ == pid);
}
