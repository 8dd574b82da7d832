// ServingSeams: what the server side of the ORB (the client connections, the TCP and UDP
// listeners and the remote-file accept handlers) asks of the tool family's services, which are
// generated interfaces built on top of the ORB: the server administration with its client
// records and the broker's statistics report (ServerAdminSeam), and the remote-file objects
// with their file transfers (RemoteFileSeam).
//
// The services install objects of these interfaces (install); tests install doubles. Until
// one is installed:
//   - the administration seam answers as a server without administration: nothing is marked
//     for shutdown, no client record can be made (INTERNAL 120017), up time 0, no client
//     facts, and reports go nowhere;
//   - there is no remote-file seam: the file handlers push INTERNAL 120017 and refuse.
//
// Single-threaded, like the rest of the server side.
#pragma once

#include "orb/ORBProcessInfo.h"

#include <cstdio>

class ClientConnection;
class OBID;
class ORB_object;
class Principal;
struct ServerStatistics;

class ServerAdminSeam {
public:
    virtual ~ServerAdminSeam() = default;

    // Whether the administration object of an implementation is marked for shutdown.
    virtual bool markedForShutdown(const ORB_object& administration);
    // The client record of the connection's authenticated principal (clientFor): a non-null
    // handle, or null after pushing the reason.
    virtual ORB_object clientFor(const ORB_object& administration, ClientConnection* connection,
                                 const Principal& principal);
    // The client of a record has gone (clientGone).
    virtual void clientGone(const ORB_object& administration, const ORB_object& client);
    // A connection without a client record has gone (connectionGone).
    virtual void connectionGone(const ORB_object& administration);
    // Seconds since the administration object started (upTime).
    virtual long upTime(const ORB_object& administration);
    // The pid, host and owner of a client record.
    virtual ORBProcessInfo clientInfo(const ORB_object& client);
    // The broker's reportServerStats: its answer, which the callers do not examine.
    virtual int reportServerStats(const ServerStatistics& statistics);

    // Installs seam (not owned; null: the built-in one) and answers the previous one (null
    // when the built-in one was in force).
    static ServerAdminSeam* install(ServerAdminSeam* seam);
    // The seam in force.
    static ServerAdminSeam& current();
};

class RemoteFileSeam {
public:
    // Directions of a transfer, as the server sees it.
    static constexpr int kServerReads = 0;   // the client sends a file
    static constexpr int kServerWrites = 1;  // the client fetches a file

    virtual ~RemoteFileSeam() = default;

    // Whether target names a remote-file object (the nil identifier and objects of other
    // classes do not).
    virtual bool isRemoteFile(const OBID& target) = 0;
    // Opens the local file of the remote-file object for direction (its second open
    // operation for kServerReads, its first for kServerWrites): the open file, or null after
    // pushing the system error and the object's message.
    virtual std::FILE* open(const OBID& target, int direction) = 0;
    // Closes a file that open answered and no transfer took over.
    virtual void close(const OBID& target, std::FILE* file) = 0;
    // Serves the transfer over the connected socket: takes over both the file and the socket
    // (and closes them when the transfer ends). mode is the client's transfer mode (0 or 1).
    virtual void transfer(const OBID& target, std::FILE* file, int direction, int mode,
                          int socket) = 0;

    // Installs seam (not owned; null: none) and answers the previous one.
    static RemoteFileSeam* install(RemoteFileSeam* seam);
    // The seam in force, or null.
    static RemoteFileSeam* current();
};
