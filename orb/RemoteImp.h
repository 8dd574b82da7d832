// RemoteImp: an implementation (a server program) that runs in another process, as this
// process reaches it: its description and the connections over which requests to its
// objects travel.
//
// The kinds differ in how many connections they keep and how they find the host of a new
// one (orb/SharedImplementation.h, orb/ObjectImplementation.h, orb/BrokerImplementation.h):
//     policy "shared", "external"  SharedImplementation  one connection for all objects
//     policy "unshared"            ObjectImplementation  one per object, at the host the
//                                                        name server gives for the object
//     policy "broker"              BrokerImplementation  one per host text
// The ORB administration makes them through the seam remoteSeam() answers (orb/RemoteSeam.h)
// and keeps them by implementation id. A kind owns the connections it made; a connection
// tells its implementation when it goes (connectionClosed).
//
// Construction lets the configuration override the description, each setting looked up with
// the implementation's name as tool name (name + "__" + implementation name first):
// ZQ_protocol, ZQ_imphost (only when the host is not fixed), ZQ_orb_linger, ZQ_orb_report,
// ZQ_orb_maxinstances, ZQ_orb_maxclients, ZQ_probe_control ("min window", or one number n:
// n/2 and 2*(n/2)), ZQ_probe_maxdelay and ZQ_probe_timeout. A setting that is not there
// leaves the value.
//
// The use count (pin, unpin) switches the periodic probe of the TCP connections off while it
// is above 0.
//
// Single-threaded.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/Implementation.h"
#include "orb/Subscriber.h"

class OBID;
class ORB_RemoteSeam;
class ServerConnection;

class RemoteImp : public Implementation, public UseCounted {
public:
    // The description, overridden by the configuration as above; use count 0.
    explicit RemoteImp(const ImpDescriptor& descriptor);
    ~RemoteImp() override;

    const String& host() override { return descriptor_.host; }
    // Another host becomes this implementation's and is written to ZQ_imphost under its name
    // (WARNING 10100 when the configuration refuses it); a fixed host stays, with WARNING
    // 120016. The same host changes nothing. 0 in every case.
    int setHost(const String& host) override;
    const String& protocol() override { return descriptor_.protocol; }
    // As setHost, with ZQ_protocol and no fixed protocol.
    int setProtocol(const String& protocol) override;
    RemoteImp* remote() override { return this; }
    LocalImp* local() override { return nullptr; }

    // A connection of this implementation is going.
    virtual void connectionClosed(ServerConnection* connection) = 0;
    // The connection over which a request for method of target travels (host: the caller's
    // choice of server host, used by the broker kind only), made when needed; null when none
    // can be had (the reason is on the error stack, or an earlier attempt failed).
    virtual ServerConnection* connection(const OBID& target, methId_t method,
                                         const String& host) = 0;
    // A new connection for target at host (empty: this implementation's host) over this
    // implementation's protocol: for the broker's own identifier to the broker port of the
    // host, otherwise to the address the host's broker gives for the target. Null when the
    // address cannot be had (its messages, then ERROR 120033 or ERROR 120042), when the
    // protocol is neither "tcp" nor "udp" (no message), or when the error stack grew while
    // the connection was made (the connection is deleted). The caller owns the result.
    virtual ServerConnection* connect(const OBID& target, methId_t method, const String& host);

    void pin() override { ++useCount_; }
    void unpin() override { --useCount_; }
    // True while the use count is 0.
    bool probesAllowed() const { return useCount_ == 0; }
    int useCount() const { return useCount_; }

    // The ORB's remote side: it makes the kind a description's policy asks for; the broker's
    // questions go to the installed services (orb/ServiceSeam.h); image requests are sent as
    // ImageRequest.
    static ORB_RemoteSeam& remoteSeam();

private:
    // Applies the configuration overrides.
    void configure();

    int useCount_ = 0;
};
