// The UDP client connection: the request cycle over its owner's datagram buffer.
#include "orb/udp_ClientConnection.h"

#include "orb/MemRecStream.h"
#include "orb/SOCK_Dgram.h"
#include "orb/udp_Implementation.h"

namespace {

// The local address from which this host sends to peer (a datagram socket connected to it,
// which sends nothing): 0, or -1.
int routeTo(const INET_Addr& peer, INET_Addr& local) {
    // The probe socket lives only for this call. Connecting a datagram socket makes the system
    // pick the route and bind a local address, and getLocalAddr then reads that address.
    SOCK probe;
    if (probe.open(SOCK_DGRAM, AF_INET, 0) != 0) return -1;
    INET_Addr target(peer);
    const int connected = ::connect(probe.getHandle(), target.getAddr(), target.size());
    const int result = connected == 0 ? probe.getLocalAddr(local) : -1;
    probe.close();
    return result;
}

}  // namespace

udp_ClientConnection::udp_ClientConnection(udp_Implementation* owner, const INET_Addr& peer)
    : peer_(peer), owner_(owner) {}

udp_ClientConnection::~udp_ClientConnection() = default;

int udp_ClientConnection::serve() {
    return handleRequest();
}

LocalImp* udp_ClientConnection::implementation() {
    return owner_;
}

// Folds any negative result of the owner into -1 and everything else into 0.
int udp_ClientConnection::readHeader(RequestHeader& header) {
    return owner_->readRequestHeader(header) < 0 ? -1 : 0;
}

void udp_ClientConnection::requestUnreadable() {
    owner_->refuseDatagram();
}

// The owner may clear the notices in reply when even they do not fit, so reply is passed on as a
// changeable object. The length is not needed here.
int udp_ClientConnection::sendReply(ReplyHeader& reply) {
    int length = 0;
    return owner_->sendTo(reply, peer_, length) == nullptr ? -1 : 0;
}

// The owner's stream must still stand just behind the request header, since the body is read from
// that position. So readHeader has to come first, with no reply encoded in between, because a
// reply is written into the same buffer.
ORB_Args* udp_ClientConnection::dispatch(ORB_DispatchFunction function, const OBID& target) {
    MemRecStream body(MemRecStream::kDecode);
    if (body.readFrom(owner_->requestStream()) == 0) body.skipRecord();
    return function(target, body);
}

int udp_ClientConnection::requestAddresses(INET_Addr& local, INET_Addr& peer) {
    peer = peer_;
    if (owner_->localAddress(local) != 0) return -1;
    // An address of 0 means the listener is bound to every interface, which does not tell the
    // client where it was reached.
    if (local.address() != 0) return 0;
    return routeTo(peer_, local);
}
