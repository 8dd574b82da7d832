// RemoteFileService: the remote-file objects of this process as the ORB's server side sees
// them (RemoteFileSeam, orb/ServingSeams.h): which identifiers name one, opening and closing
// the served object's file for a file request, and serving the transfer that follows
// (services/RFHandler.h).
//
// A served object is a remote file when a RemoteFile handle of its identifier is not null
// (services/RemoteFile_proxy.h); its file operations are the serving class's overrides. The
// file is opened inside the request: that is when the requester's principal is copied and
// kept with the file, together with the call time-out of the implementation that received
// the request, which bounds every wait of the transfer. The transfer comes later from the
// transfer listener, under another context, and hands both to the handler.
//
// Single-threaded, like the rest of the server side.
#pragma once

#include "orb/ServingSeams.h"

#include <map>
#include <memory>

class RemoteFileService : public RemoteFileSeam {
public:
    RemoteFileService();
    ~RemoteFileService() override;

    // A RemoteFile handle of target is not null.
    bool isRemoteFile(const OBID& target) override;
    // kServerReads: the object's openForWrite; kServerWrites: its openForRead.
    std::FILE* open(const OBID& target, int direction) override;
    // The object's closeFile with 0 (a transfer that never ran failed).
    void close(const OBID& target, std::FILE* file) override;
    // An RFHandler over the socket; a handler that cannot open is deleted (the file closed as
    // failed, the socket closed) and its messages logged.
    void transfer(const OBID& target, std::FILE* file, int direction, int mode,
                  int socket) override;

private:
    struct Opened;

    std::map<std::FILE*, std::unique_ptr<Opened>> opened_;
};

// Installs the process's remote-file service as the server side's RemoteFileSeam (made once,
// kept until exit); services_setUp calls it.
void installRemoteFileSeam();
