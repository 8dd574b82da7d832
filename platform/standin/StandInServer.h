// StandInServer: the part that the broker, the name server and the lock manager of the stand-in
// server share: each is the administration object of its own local implementation
// (services/BrokerImplemServer_impl.h), and each one's shutdown stops the whole stand-in.
//
// Shutdown and the command lines of server definitions are for the stand-in's own user: the
// server administration's permission check decides (a principal whose claim the kernel
// confirms for the request's TCP connection, or a request of this process itself).
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "services/BrokerImplemServer_impl.h"

class StandInServer : public BrokerImplemServer_impl {
public:
    explicit StandInServer(BrokerImplemServer_proxy* stub);
    ~StandInServer() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    // The caller may: the event loop ends once this request's reply has gone (stopServer), 0.
    // Otherwise the permission check's messages and -1.
    int shutdown() override;

    // Whether the caller of the current request is verified as the stand-in's own user. Pushes
    // nothing: a refusal's messages are taken off the error stack again.
    bool callerVerified();
};
