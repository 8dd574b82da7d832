// StubBOASeam: the object adapter's announcements over the broker and name-server stubs.
#include "services/StubBOASeam.h"

#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "orb/AddrDescriptor.h"
#include "orb/ImpDescriptor.h"
#include "orb/ORB_object.h"
#include "services/Broker_proxy.h"
#include "services/NameServer_proxy.h"
#include "services/ServiceQuestions.h"

namespace {

// The object as the service's handle; null after the unreachable-service message.
template <class Handle>
Handle serviceOf(ORB_object& object, const char* service) {
    // Narrowing yields a null handle when the object is not of the wanted service. The message is
    // added here once for all four announcements, so the callers only have to test the handle and
    // must not add their own.
    Handle handle = Handle::narrow(object);
    if (handle.isNull()) ExceptionHandler::instance().add(ERROR, kMessageServiceUnreachable) << service;
    return handle;
}

}  // namespace

int StubBOASeam::implIsReady(ORB_object& broker, const ImpDescriptor& implementation,
                             const AddrDescriptor& address) {
    const Broker handle = serviceOf<Broker>(broker, kBrokerService);
    // The stub is reached only through a handle that is not null. Its answer is returned
    // unchanged, so a -1 can come from here or from the service, and the messages on the stack
    // tell which.
    return handle.isNull() ? kUnanswered : handle->implIsReady(implementation, address);
}

int StubBOASeam::objIsReady(ORB_object& broker, const ImpDescriptor& implementation, const OBID& object,
                            const AddrDescriptor& address) {
    const Broker handle = serviceOf<Broker>(broker, kBrokerService);
    return handle.isNull() ? kUnanswered : handle->objIsReady(implementation, object, address);
}

int StubBOASeam::registerObjectHost(ORB_object& nameServer, const OBID& object, const String& host) {
    const NameServer handle = serviceOf<NameServer>(nameServer, kNameService);
    // The service name given to serviceOf must match the handle type, since it is the only thing
    // in the message that tells a name-server failure from a broker failure.
    return handle.isNull() ? kUnanswered : handle->registerObjectHost(object, host);
}

int StubBOASeam::unregisterObjectHost(ORB_object& nameServer, const OBID& object) {
    const NameServer handle = serviceOf<NameServer>(nameServer, kNameService);
    return handle.isNull() ? kUnanswered : handle->unregisterObjectHost(object);
}

StubBOASeam& StubBOASeam::instance() {
    // Built on the first call and kept until the program ends, so a pointer to it stays valid
    // after installation.
    static StubBOASeam seam;
    return seam;
}
