// ServiceSeam: what the client side of the ORB asks of the tool family's services: the broker
// (implementation descriptions and server addresses), the broker's administration (the
// implementation records, their servers and the client records of the processes they serve)
// and the name server (the host of an object's server).
//
// These services are reached through their generated interfaces, which are built on top of
// the ORB. Until those install an object of this interface (ORB_ServiceSeam::install), the
// built-in one answers every question as a service that cannot be reached: the broker and
// name-server questions push ERROR 120093 (the service) and answer -1; the administration
// questions answer -1 without a message, since their callers only try them on the side (the
// command-line registration) or discard their messages (leaving a server). Tests install
// doubles.
//
// On top of the seam, ORB_findServer walks the servers of an implementation record for the
// one that serves a given client (the server search of the broker-implementation interface).
//
// Single-threaded, like the rest of the ORB.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ImpDescriptor.h"
#include "templates/ORB_Sequence.h"

class AddrBook;
class AddrDescriptor;
class OBID;
class ORB_object;
class String;
struct ORBProcessInfo;

class ORB_ServiceSeam {
public:
    virtual ~ORB_ServiceSeam() = default;

    // The broker's description of an implementation id, or of a service: 0 or more with out
    // filled, negative when the broker knows none (its messages on the error stack).
    virtual int getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out);
    virtual int getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out);
    // The broker of book's host: the address of obj's server for method meth over proto; 0
    // or more with out filled, negative on failure.
    virtual int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth,
                           const String& proto, AddrDescriptor& out);

    // The broker's administration record of implementation id (reached through the ORB's
    // broker handle): 0 with record set, or -1 when there is no administration or no record.
    virtual int findImplementation(implemId_t id, OBID& record);
    // The identifiers of the servers of an implementation record: 0, or -1.
    virtual int servers(const OBID& record, ORB_Sequence<OBID>& out);
    // The client record that server keeps of this process (findMe), or of the process of
    // pid on host (findClient): 0 with client set (nil when the server knows no such
    // client), or -1 when the server could not be asked.
    virtual int findMe(const OBID& server, OBID& client);
    virtual int findClient(const OBID& server, const String& host, int pid, OBID& client);
    // Stores the command line of the client record: 0, or -1.
    virtual int setCommandLine(const OBID& client, const String& commandLine);
    // Asks server to drop client (the nil identifier: the calling process): the server's
    // answer, or -1 when it could not be asked.
    virtual int disconnect(const OBID& server, const OBID& client);

    // The name server: the host on which object's server runs; 0 or more with host set,
    // negative when the name server does not know the object (its messages on the stack).
    virtual int getObjectHost(const OBID& object, String& host);

    // Installs seam (not owned; null: the built-in one) and answers the previous one (null
    // when the built-in one was in force).
    static ORB_ServiceSeam* install(ORB_ServiceSeam* seam);
    // The seam in force.
    static ORB_ServiceSeam& current();
};

// The first server of the implementation record that knows client as its client (a null
// client: this process, asked with findMe; otherwise findClient with its host and pid): its
// identifier, with its client record in clientRecord. The nil identifier when no server does
// or the servers cannot be listed. Nil server identifiers in the list are skipped.
OBID ORB_findServer(const OBID& record, const ORBProcessInfo* client, OBID& clientRecord);
