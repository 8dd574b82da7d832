// StandInServiceSeam: the object adapter's announcements (orb/BOASeams.h) of the stand-in
// server itself. The stand-in is the broker and the name server, so it never asks itself over
// the network: implementations and objects made ready here are recorded with its own broker
// (the addresses of the name server and the lock manager become those getAddrFor answers),
// object hosts with its own name server.
#pragma once

#include "orb/BOASeams.h"

class StandInBroker;
class StandInNameServer;

class StandInServiceSeam : public BOA_ServiceSeam {
public:
    // Records with broker and nameServer (not owned; they outlive the seam).
    StandInServiceSeam(StandInBroker& broker, StandInNameServer& nameServer);

    int implIsReady(ORB_object& broker, const ImpDescriptor& implementation,
                    const AddrDescriptor& address) override;
    int objIsReady(ORB_object& broker, const ImpDescriptor& implementation, const OBID& object,
                   const AddrDescriptor& address) override;
    int registerObjectHost(ORB_object& nameServer, const OBID& object,
                           const String& host) override;
    int unregisterObjectHost(ORB_object& nameServer, const OBID& object) override;

private:
    StandInBroker& broker_;
    StandInNameServer& nameServer_;
};
