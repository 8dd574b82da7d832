// FileAccept: the handlers of the two remote-file requests (request kind 2: method 1, the
// client sends a file; method 2, the client fetches one). A handler opens the local file named
// by the remote-file object (through RemoteFileSeam, orb/ServingSeams.h), puts a listening
// socket in front of it and answers the client with that socket's address; the client then
// connects and the file travels over that connection.
//
// The transfer listener (FileTransferListener) binds the local address on which the request
// arrived (port chosen by the system), accepts a connection only from the address of the
// client that asked (connections from anywhere else are closed and the listener goes on
// waiting), hands the first accepted connection to the seam's transfer, and gives up after the
// implementation's call time-out (the file is then closed). It is registered with the ORB's
// scheduler and deletes itself when it leaves it.
//
// Both handlers share one process-wide argument list that owns its values: the result
// (int, output: 0, or -1 on any failure), the transfer mode (int, input: 0 or 1) and the
// address (AddrDescriptor, output). Failures push their messages, which travel back with the
// reply. Single-threaded: the listener is served by the scheduler's event loop.
#pragma once

#include "orb/Event_Handler.h"
#include "orb/INET_Addr.h"
#include "orb/OBID.h"
#include "orb/SOCK_Listener.h"
#include "orb/TimeValue.h"

#include <cstdio>

class ORB_Args;
class ORB_istream;

// The handler of file request 1 (the server will read the file from the transfer connection)
// and of file request 2 (the server will write it), for the remote-file object target, with
// the request's body in `in`. Both answer the shared argument list.
ORB_Args* acceptFileRead(const OBID& target, ORB_istream& in);
ORB_Args* acceptFileWrite(const OBID& target, ORB_istream& in);

// Whether target names a remote-file object; without an installed RemoteFileSeam pushes
// INTERNAL 120017 and answers false.
bool ORB_isRemoteFile(const OBID& target);

class FileTransferListener : public SOCK_Listener, public Event_Handler {
public:
    // A listener for the transfer of file (taken over: closed through the seam unless the
    // transfer takes it) of the remote-file object target in direction with the client's
    // transfer mode.
    FileTransferListener(const OBID& target, std::FILE* file, int direction, int mode);
    ~FileTransferListener() override;

    // Listens on local's address (any port), for connections from client's address only, and
    // registers with the scheduler for connections and for the time-out. 0; or -1 after
    // pushing the system error and ERROR 120013 (the socket), or ERROR 120017 (the
    // registration), with nothing left registered.
    int open(const INET_Addr& local, const INET_Addr& client, const TimeValue& timeout);

    int getHandle() override { return SOCK::getHandle(); }
    // Accepts a waiting connection: one from the client's address goes to the transfer and
    // ends the listener (-1); any other is closed and the listener goes on (0).
    int inputReady(int handle) override;
    // The time-out passed without a transfer: logged, the listener leaves the scheduler.
    int timeOut(const TimeValue& now, const void* argument) override;
    // The listener left the scheduler: its timer is cancelled, its socket closed, a file not
    // taken over is closed, and the listener deletes itself.
    int closed(int handle, short mask) override;

private:
    OBID target_;
    std::FILE* file_;  // owned until the transfer takes it
    int direction_;
    int mode_;
    INET_Addr client_;
};
