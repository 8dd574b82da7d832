// Where a service of the tool family is found. See convert/app/ServiceAddress.h.
#include "convert/app/ServiceAddress.h"

#include "base/ExceptionHandler.h"
#include "orb/BrokerPort.h"
#include "orb/Implementation.h"
#include "orb/OBID.h"
#include "orb/ORB_admin.h"

#include <string>

namespace {

constexpr char kDefaultHost[] = "localhost";
// The ORB's messages of a peer that did not answer or could not be reached.
constexpr int kPeerLostMessages[] = {120014, 120020, 120056, 120057, 120063};

}  // namespace

String serviceAddress(const OBID& service) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    String host(kDefaultHost);
    if (ORB_admin* orb = ORB_admin::existing()) {
        if (Implementation* served = orb->implementationFor(service)) host = served->host();
    }
    const int port = brokerPort(host, String("udp"));
    errors.removeFrom(mark);
    return host + " (broker port " + String(std::to_string(port).c_str()) + ")";
}

bool peerLost(int from) {
    const ExceptionHandler& errors = ExceptionHandler::instance();
    for (const int number : kPeerLostMessages) {
        if (errors.contains(number, from)) return true;
    }
    return false;
}
