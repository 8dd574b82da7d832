// ServerAdministration: the server side's questions to the server administration
// (ServerAdminSeam, orb/ServingSeams.h) answered by the administration objects of this process
// (services/BrokerImplemServer_impl.h), and its statistics reported to the broker.
//
//   markedForShutdown, clientFor,   the local implementation behind the administration handle;
//   clientGone, connectionGone      an administration object served elsewhere is never
//                                   marked and makes no client record (INTERNAL 120017)
//   upTime                          the administration object's upTime()
//   clientInfo                      the client record's pid(), host() and owner()
//   reportServerStats               the one-way reportServerStats of the ORB's broker handle:
//                                   0 once sent; -1 without a broker or when the send left
//                                   messages (they stay for the caller)
//
// services_setUp installs instance(). Single-threaded, like the server side.
#pragma once

#include "orb/ServingSeams.h"

class ServerAdministration : public ServerAdminSeam {
public:
    bool markedForShutdown(const ORB_object& administration) override;
    ORB_object clientFor(const ORB_object& administration, ClientConnection* connection,
                         const Principal& principal) override;
    void clientGone(const ORB_object& administration, const ORB_object& client) override;
    void connectionGone(const ORB_object& administration) override;
    long upTime(const ORB_object& administration) override;
    ORBProcessInfo clientInfo(const ORB_object& client) override;
    int reportServerStats(const ServerStatistics& statistics) override;

    // The seam that services_setUp installs.
    static ServerAdministration& instance();
};
