// The stand-in's own announcements, recorded in process.
#include "platform/standin/StandInServiceSeam.h"

#include "orb/ImpDescriptor.h"
#include "platform/standin/StandInBroker.h"
#include "platform/standin/StandInNameServer.h"

// Passes the object adapter's announcements straight to the broker and name server objects of this
// process, leaving the ORB_object arguments unused.
StandInServiceSeam::StandInServiceSeam(StandInBroker& broker, StandInNameServer& nameServer)
    : broker_(broker), nameServer_(nameServer) {}

int StandInServiceSeam::implIsReady(ORB_object&, const ImpDescriptor& implementation,
                                    const AddrDescriptor& address) {
    // Sets the address getAddrFor answers before the announcement is recorded; for an
    // implementation outside the broker's servers this changes nothing. It returns no result, so
    // the answer is that of the recording alone.
    broker_.setServedAddress(implementation.implemId, address);
    return broker_.implIsReady(implementation, address);
}

int StandInServiceSeam::objIsReady(ORB_object&, const ImpDescriptor& implementation,
                                   const OBID& object, const AddrDescriptor& address) {
    broker_.setServedAddress(implementation.implemId, address);
    return broker_.objIsReady(implementation, object, address);
}

int StandInServiceSeam::registerObjectHost(ORB_object&, const OBID& object, const String& host) {
    return nameServer_.registerObjectHost(object, host);
}

int StandInServiceSeam::unregisterObjectHost(ORB_object&, const OBID& object) {
    return nameServer_.unregisterObjectHost(object);
}
