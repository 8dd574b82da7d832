// udp_ClientConnection: the UDP form of ClientConnection (orb/ClientConnection.h), one per
// sender address of a udp_Implementation, which owns it. The request and the reply travel
// through the implementation's single datagram buffer; the connection's identity is the
// sender's address. Nothing on the wire tells the server that a UDP client has gone, and a UDP
// connection is never marked aborted.
#pragma once

#include "orb/ClientConnection.h"
#include "orb/INET_Addr.h"

class udp_Implementation;

class udp_ClientConnection : public ClientConnection {
public:
    // The connection of owner (not owned) for the sender peer.
    udp_ClientConnection(udp_Implementation* owner, const INET_Addr& peer);
    ~udp_ClientConnection() override;

    // Serves the received datagram (ClientConnection::handleRequest).
    int serve();

    LocalImp* implementation() override;
    // The owner's readRequestHeader: 0 or -1.
    int readHeader(RequestHeader& header) override;
    // Counted in the owner's refusals (udp_Implementation::refuseDatagram).
    void requestUnreadable() override;
    // The owner's sendTo the peer: 0, or -1 when nothing was sent.
    int sendReply(ReplyHeader& reply) override;
    ORB_Args* dispatch(ORB_DispatchFunction function, const OBID& target) override;
    // The local address is the owner's; when that is the any-address, the address from which
    // this host reaches the peer.
    int requestAddresses(INET_Addr& local, INET_Addr& peer) override;

    const INET_Addr& peer() const { return peer_; }

private:
    INET_Addr peer_;
    udp_Implementation* owner_;
};
