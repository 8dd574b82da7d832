// StubServiceSeam: the ORB's questions to the broker, the broker's administration and the
// servers (orb/ServiceSeam.h) answered through the generated service stubs, as real requests.
//
//   getImpById, getImpByName  the ORB's broker handle (a Broker)
//   getAddrFor                "Broker" method 4 as a host-specific request to the broker of
//                             the book's host
//   findImplementation        the broker's administration (Broker::proxy), then its record
//                             of the implementation (BrokerProxy::findImplementation)
//   servers                   the record's servers (BrokerImplem::servers)
//   findMe, findClient,       the server's administration (BrokerImplemServer)
//   disconnect
//   setCommandLine            the client record (ORBClient)
//   getObjectHost             the name server (ORB_admin::nameServer as a NameServer); an
//                             unbound name server answers -1 after ERROR 120093
//
// The stubs return no status, so a question whose stub left new messages on the error stack,
// or whose target handle cannot be made, answers -1; the messages stay for the caller.
//
// services_setUp is the library's one set-up function: a program calls it before ORB_open.
// Single-threaded, like the ORB.
#pragma once

#include "orb/ServiceSeam.h"

class StubServiceSeam : public ORB_ServiceSeam {
public:
    int getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out) override;
    int getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out) override;
    int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& out) override;
    int findImplementation(implemId_t id, OBID& record) override;
    int servers(const OBID& record, ORB_Sequence<OBID>& out) override;
    int findMe(const OBID& server, OBID& client) override;
    int findClient(const OBID& server, const String& host, int pid, OBID& client) override;
    int setCommandLine(const OBID& client, const String& commandLine) override;
    int disconnect(const OBID& server, const OBID& client) override;
    int getObjectHost(const OBID& object, String& host) override;

    // The seam that services_setUp installs.
    static StubServiceSeam& instance();
};

// Pushes the services library's class registrations, installs StubServiceSeam::instance()
// as the ORB's service seam, StubBOASeam::instance() as the object adapter's and
// ServerAdministration::instance() as the server side's administration seam. Call it once
// before ORB_open (and again after the class list was cleared).
void services_setUp();
