// StubBOASeam: the object adapter's announcements (orb/BOASeams.h) sent through the generated
// service stubs, as real requests: implIsReady and objIsReady to the ORB's broker (Broker),
// registerObjectHost and unregisterObjectHost to the name server (NameServer).
//
// A handle that is not of its service (the broker's or the name server's setting does not
// parse) answers -1 after ERROR 120093 with the service's name, as the ORB's built-in service
// seam does; the stubs' own answers pass through, with the messages of a failed request on
// the error stack. services_setUp installs it (BOA::setServiceSeam). Single-threaded.
#pragma once

#include "orb/BOASeams.h"

class StubBOASeam : public BOA_ServiceSeam {
public:
    int implIsReady(ORB_object& broker, const ImpDescriptor& implementation,
                    const AddrDescriptor& address) override;
    int objIsReady(ORB_object& broker, const ImpDescriptor& implementation, const OBID& object,
                   const AddrDescriptor& address) override;
    int registerObjectHost(ORB_object& nameServer, const OBID& object, const String& host) override;
    int unregisterObjectHost(ORB_object& nameServer, const OBID& object) override;

    // The seam that services_setUp installs.
    static StubBOASeam& instance();
};
