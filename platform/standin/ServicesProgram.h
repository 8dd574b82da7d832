// ServicesProgram: the stand-in server zqservices as one object: the family's broker, name
// server and lock manager served by this process on 127.0.0.1, from start to stop.
//
// start, in this order: the services' registrations and ORB_open (the command-line settings,
// -ZQ_brokerport=N and -ZQ_services_state=PATH among them, apply from here on); the state file
// opened and loaded (platform/standin/DefinitionStore.h); the lock table with its limit; the
// stubs of the well-known identifiers of ZQ_broker_id, ZQ_nameserver_id and ZQ_lockmanager_id
// with the stand-in's implementations attached; the server sides of the process, client,
// heartbeat and administration services and the served tables of the three services, whose
// factories make nothing (only the objects made here are served); the descriptions of the
// name server (2.1) and the lock manager (3.1) entered; the local implementations of the
// broker (1.1, UDP at the broker port, 0 for any free one) and of both servers (TCP, any free
// port), none of them reporting to a broker; each made ready on 127.0.0.1, the announcements
// going to the stand-in's own broker and name server (platform/standin/StandInServiceSeam.h).
//
// The faults of platform/standin/FaultInjection.h are read right after ORB_open; with one set,
// its counting context becomes current for the whole process, and serve writes the count of
// answered calls on standard error once the loop ended.
//
// The stand-in is the broker: it never sends a request to itself. serve runs the event loop
// until SIGINT, SIGTERM, SIGHUP (a closed terminal or session: handled as SIGTERM) or a
// permitted shutdown request; the destructor takes everything down and closes the ORB.
// Single-threaded.
#pragma once

#include "base/String.h"

#include <memory>

class ServicesProgram {
public:
    ServicesProgram();
    ~ServicesProgram();
    ServicesProgram(const ServicesProgram&) = delete;
    ServicesProgram& operator=(const ServicesProgram&) = delete;

    // Everything up to serving: 0, or -1 with the reasons on the error stack (a busy port, a
    // state file refused or in use by another stand-in, a setting that does not parse, an
    // argument other than a setting: ERROR 122044).
    int start(int& argc, char** argv);
    // "zqservices: ready: broker udp port B, name server tcp port N, lock manager tcp port L"
    // (no line end), once started.
    String readyLine() const;
    // Serves until a signal or a shutdown ends the loop: the loop's result (0, or negative).
    int serve();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
