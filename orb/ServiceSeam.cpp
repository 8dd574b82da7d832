// ServiceSeam: the built-in answers of unreachable services, the installed seam and the
// server search over an implementation record's servers.
#include "orb/ServiceSeam.h"

#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "orb/OBID.h"
#include "orb/ORBProcessInfo.h"

namespace {

// The services' names in the message of a service that cannot be reached.
constexpr char kBrokerService[] = "broker";
constexpr char kNameService[] = "name server";
// The answer of a question that could not be asked.
constexpr int kUnanswered = -1;

ORB_ServiceSeam& builtIn() {
    // The base class itself serves as the built-in seam, so a derived seam that overrides only
    // some questions inherits the unreachable answers for the others.
    static ORB_ServiceSeam seam;
    return seam;
}

// Null means the built-in seam is in force. The pointer is not owned, so an installed seam must
// outlive its use or be replaced first.
ORB_ServiceSeam* installed = nullptr;

int unreachable(const char* service) {
    // Pushes the message before answering, so a caller can return this result directly.
    ExceptionHandler::instance().add(ERROR, kMessageServiceUnreachable) << service;
    return kUnanswered;
}

}  // namespace

int ORB_ServiceSeam::getImpById(ORB_object&, implemId_t, ImpDescriptor&) {
    return unreachable(kBrokerService);
}

int ORB_ServiceSeam::getImpByName(ORB_object&, const String&, ImpDescriptor&) {
    return unreachable(kBrokerService);
}

int ORB_ServiceSeam::getAddrFor(const AddrBook&, const OBID&, methId_t, const String&,
                                AddrDescriptor&) {
    return unreachable(kBrokerService);
}

int ORB_ServiceSeam::findImplementation(implemId_t, OBID&) {
    return kUnanswered;
}

int ORB_ServiceSeam::servers(const OBID&, ORB_Sequence<OBID>&) {
    return kUnanswered;
}

int ORB_ServiceSeam::findMe(const OBID&, OBID&) {
    return kUnanswered;
}

int ORB_ServiceSeam::findClient(const OBID&, const String&, int, OBID&) {
    return kUnanswered;
}

int ORB_ServiceSeam::setCommandLine(const OBID&, const String&) {
    return kUnanswered;
}

int ORB_ServiceSeam::disconnect(const OBID&, const OBID&) {
    return kUnanswered;
}

int ORB_ServiceSeam::getObjectHost(const OBID&, String&) {
    return unreachable(kNameService);
}

ORB_ServiceSeam* ORB_ServiceSeam::install(ORB_ServiceSeam* seam) {
    // Handing the answer back to install restores the former state, including null for the
    // built-in seam.
    ORB_ServiceSeam* previous = installed;
    installed = seam;
    return previous;
}

ORB_ServiceSeam& ORB_ServiceSeam::current() {
    return installed != nullptr ? *installed : builtIn();
}

OBID ORB_findServer(const OBID& record, const ORBProcessInfo* client, OBID& clientRecord) {
    ORB_ServiceSeam& services = ORB_ServiceSeam::current();
    ORB_Sequence<OBID> servers;
    // A list that cannot be had ends the search with clientRecord untouched.
    if (services.servers(record, servers) < 0) return OBID::nil();
    for (int32_t i = 0; i < servers.length; ++i) {
        const OBID server = *servers.at(i, 0);
        if (server.isNil()) continue;
        // Fresh for each server, so nothing an earlier server filled in can pass for this one's
        // answer.
        OBID found;
        const int asked = client == nullptr
                              ? services.findMe(server, found)
                              : services.findClient(server, client->host, client->pid, found);
        // Both tests are needed: a negative answer means the server could not be asked, while a
        // nil record means it does not know the client. Either way the search moves on. With
        // servers nil, S1 (not reachable), S2 (nil record) and S3 (record R), the result is S3
        // with R in clientRecord.
        if (asked >= 0 && !found.isNil()) {
            clientRecord = found;
            return server;
        }
    }
    // Servers that failed to answer and servers that do not know the client end alike here.
    // clientRecord keeps its old value, so callers must test the returned identifier first.
    return OBID::nil();
}
