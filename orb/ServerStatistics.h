// ServerStatistics: what a server reports to the broker about itself, and what its
// administration interface computes its busyness from: the implementation id, protocol and
// object identifier, the start time, the time the last request ended, the connected clients
// (filled by TCP servers) and the request counts.
//
// Wire form: u_long implemId, string protocol, the server's OBID, long startTime, long
// lastActivity, the clients (an int count, then each ORBProcessInfo), long tcpRequests, long
// udpRequests. The client list read from a stream replaces the old one only when the whole
// list arrived; the other fields read before a failure keep their new values.
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "orb/ORBProcessInfo.h"
#include "templates/ORB_Sequence.h"

class Implementation;
class ORB_istream;
class ORB_ostream;

struct ServerStatistics {
    // implemId 0, protocol "none", nil server, times 0, no clients, counts 0.
    ServerStatistics();
    // implemId, protocol and server (its object) from implementation; the rest as above.
    explicit ServerStatistics(Implementation& implementation);
    ServerStatistics(const ServerStatistics& other) = default;
    ServerStatistics& operator=(const ServerStatistics& other) = default;

    // 1.0 when no request has ended yet (lastActivity 0) or the last one ended less than a
    // second ago (time of day); else 1.0 / the seconds since then.
    double busyness() const;
    // The index of the first client equal to info, or -1.
    int indexOfClient(const ORBProcessInfo& info) const;

    implemId_t implemId = 0;
    String protocol;
    OBID server;
    int startTime = 0;     // seconds since 1970 at which the server object started
    int lastActivity = 0;  // seconds since 1970 at which the last request ended; 0: none
    ORB_Sequence<ORBProcessInfo> clients;
    int tcpRequests = 0;  // requests served, protocol "tcp"
    int udpRequests = 0;  // requests served, any other protocol
};

ORB_ostream& operator<<(ORB_ostream& s, const ServerStatistics& statistics);
ORB_istream& operator>>(ORB_istream& s, ServerStatistics& statistics);
