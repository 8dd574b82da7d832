// RFHandler: the serving end of one remote-file transfer, driven by the ORB's event loop.
//
// The transfer listener of a file request (orb/FileAccept.h) hands the accepted data
// connection, with the served object's file, to a handler through the remote-file service
// (services/RemoteFileService.h). The handler moves one block per input event with its block
// filter (services/RFFilter.h):
//   - upload (the client sends, direction RemoteFileSeam::kServerReads): on each incoming
//     block it receives the block into the file and acknowledges it;
//   - download (the client fetches, kServerWrites): it sends the first block as soon as it is
//     open, then on each acknowledgement of kind 0 the next one.
// When the last block has been sent (download) or acknowledged (upload) the handler closes
// the file through the served object's closeFile with success; any failure closes it with
// failure. The next input event (the client's final acknowledgement or its closing), or the
// failure itself, takes the handler out of the scheduler, which closes the connection and
// deletes the handler. A handler that sees no input for two periods of its patience gives up
// as failed, and every receive and send inside a step waits at most that patience, so a
// stalled client holds neither its file nor the event loop.
//
// closeFile runs with the requester's principal current: the handler is given a copy of it,
// taken when the file was opened inside the request, since the requester's own context goes
// with its connection, which may close before the data do. Messages raised by the transfer
// are logged and cleared when the file is closed (no request waits for them).
//
// Handlers are made, called and deleted on the scheduler's thread.
#pragma once

#include "orb/Event_Handler.h"
#include "orb/SOCK_Stream.h"
#include "orb/TimeValue.h"
#include "services/RemoteFile.h"

#include <cstdio>
#include <memory>

class Principal;
class RFFilter;
class ReplyContext;

class RFHandler : public Event_Handler, public SOCK_Stream {
public:
    // Whether a step was a data block or an acknowledgement (handleStatus).
    enum class Step { kData, kAcknowledgement };

    // A handler for the transfer of file (owned: closed through the served object's
    // closeFile) in direction with mode over the connected socket handle (owned), on behalf of
    // requester (owned; may be null). served (not null) is the remote file whose file
    // operations opened file. patience bounds every wait on the client.
    RFHandler(const RemoteFile& served, std::unique_ptr<Principal> requester, std::FILE* file,
              int direction, int mode, int socket, const TimeValue& patience);
    RFHandler(const RFHandler&) = delete;
    RFHandler& operator=(const RFHandler&) = delete;
    // Closes a file still open as failed, leaves the scheduler and closes the connection.
    ~RFHandler() override;

    // Registers for input and, for a download, sends the first block. 0: the handler now
    // belongs to the scheduler (it may already be gone). -1 when the mode has no filter or
    // the registration fails (ERROR 120017 with "rfhandler" and a line), or the connection's
    // waits cannot be bounded (SYSERR, ERROR 120013): the connection is closed, and the
    // caller deletes the handler.
    int open();

    int getHandle() override { return SOCK::getHandle(); }
    // One step of the transfer; once the file is closed, -1 (the scheduler removes the
    // handler).
    int inputReady(int handle) override;
    // A period of the patience passed: without input since the last one, the transfer fails
    // (logged while the file is open) and the handler leaves the scheduler.
    int timeOut(const TimeValue& now, const void* argument) override;
    // The scheduler let the handler go: the connection is closed and the handler deleted.
    int closed(int handle, short mask) override;

    // Acts on a filter state after a step: 2 or 3 fail the transfer and remove the handler
    // (it is gone afterwards); 1 closes the file with success after the last block was sent
    // (download) or acknowledged (upload); 0 does nothing.
    void handleStatus(int state, Step step);
    // Once: closes the file through closeFile with success, with the requester's context
    // current and the served object fetched first when its state word is 1; then logs and
    // clears the messages raised.
    void finish(int success);

private:
    // Fails the transfer and leaves the scheduler (the handler is gone afterwards).
    void fail();
    bool sends() const;

    RemoteFile served_;
    std::unique_ptr<ReplyContext> context_;
    std::FILE* file_;
    int direction_;
    std::unique_ptr<RFFilter> filter_;
    short mask_ = 0;
    int fileOpen_;
    int registered_ = 0;
    TimeValue patience_;
    bool timerScheduled_ = false;
    bool active_ = false;  // input arrived since the last period of the patience
};
