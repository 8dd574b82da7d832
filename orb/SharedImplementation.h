// SharedImplementation: a remote implementation of policy "shared" or "external": one
// connection, made when the first request needs it, carries the requests to all its objects.
// The connection goes to the implementation's own host (a host the caller names is not used);
// a failed attempt is tried again by the next request.
#pragma once

#include "orb/RemoteImp.h"

class SharedImplementation : public RemoteImp {
public:
    explicit SharedImplementation(const ImpDescriptor& descriptor) : RemoteImp(descriptor) {}
    // Deletes the connection.
    ~SharedImplementation() override;

    // Subscribes the proxy to the connection, when one is held.
    void subscribe(ORB_proxy* proxy) override;
    // Forgets the connection when it is the held one.
    void connectionClosed(ServerConnection* connection) override;
    // The held connection, made with connect (the empty host) when none is held.
    ServerConnection* connection(const OBID& target, methId_t method, const String& host) override;

    ServerConnection* held() const { return connection_; }

private:
    ServerConnection* connection_ = nullptr;
};
