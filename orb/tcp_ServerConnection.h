// tcp_ServerConnection: a server connection over a TCP stream that stays open between
// requests. Every message is one XDR record (RFC 1831 record marking): the request; the
// reply; after an accepted or rejected reply the server's error list as the next record.
//
// An exchange writes the request as one record and sends it at once, then reads whole
// records (bounded to what arrived, orb/ReplyBuffer.h) until the reply with the request's
// transaction id: replies of other transaction ids are skipped with their error lists (a reply
// that arrives after its own wait timed out), informational notices shown
// (MESSAGE 120037) and headers that do not decode dropped with WARNING 120040 in the ORB log.
// A reply that is not a success is answered by resending the request while the pending
// request may retry (orb/PendingRequest.h); an accepted one is read into the request with
// the request's own error stack current, and the server's error list is appended to it.
//
// The socket is read in pieces of up to kInboxSize bytes into the connection's inbox, and
// records are cut from it, so a reply and its error list that arrive together take one read;
// bytes beyond the current exchange (a notice or a stale reply sent early) stay in the inbox
// for the next one. A piece of a record at least as long as the inbox goes straight to the
// record.
//
// Every socket read first waits for data in periods of the call time-out (ZQ_orb_timeout for
// the implementation's host, looked up once at the start of each call, so that a changed
// setting takes effect at the next call): each period without data reports MESSAGE 120060, and data that
// arrives after such a period MESSAGE 120061, both through the messenger; the wait itself has
// no limit, unless the program's wait hook gives it up (orb/ORB_Scheduler.h). A server that closes the connection (or a failing socket) gives error code 4, and
// the request queue makes a new connection.
//
// After the first exchange that reached the server's error list, the connection registers
// this process's command line with the server's record of it at the broker (once, whatever
// the outcome); the values of the password options -p and -P are sent as "***". An exchange
// that stops the server (PendingRequest::kStopsServer) is followed by no registration: the
// server, and in the stand-in the broker with it, is going.
//
// probe sends a probe request (orb/Probe.h) when ZQ_probe_timeout seconds have passed since
// the connection was made or last probed, unless the implementation's use count is above 0.
#pragma once

#include "base/StopWatch.h"
#include "orb/OBID.h"
#include "orb/SOCK_Stream.h"
#include "orb/ServerConnection.h"
#include "orb/TimeValue.h"

#include <memory>
#include <vector>

class INET_Addr;
class MemRecStream;
class ReplyBuffer;

class tcp_ServerConnection : public ServerConnection, public SOCK_Stream {
public:
    // The most bytes a reply record may hold (the largest counted block and room for the
    // header around it).
    static constexpr uint32_t kMaxRecord = (64u << 20) + (64u << 10);
    // The most bytes one socket read brings into the inbox.
    static constexpr uint32_t kInboxSize = 16u * 1024u;

    // Connects to address (family and protocol as SOCK_Stream takes them) for requests to
    // target. A connection that cannot be made pushes the system error and ERROR 120013;
    // its maker then deletes it.
    tcp_ServerConnection(RemoteImp* implementation, const INET_Addr& address, int family,
                         int protocol, const OBID& target);
    // Closes the socket.
    ~tcp_ServerConnection() override;

    int call(PendingRequest& pending) override;
    int probe() override;

    // The command line as it is registered: the arguments joined with one blank, an
    // argument holding a blank enclosed in double quotes, and the value of -p and -P (the
    // next argument, or the rest of the option text when joined to it) replaced by "***".
    static String commandLineText(int argc, char* const* argv);

    const OBID& target() const { return target_; }

private:
    // Writes the request message as one record and sends it: 0, or -1 with the error code.
    int sendMessage(PendingRequest& pending);
    // Reads records until the reply to pending arrives: 0 with reply read, or -1 with the
    // error code.
    int awaitReply(PendingRequest& pending, ReplyHeader& reply);
    // Reads the next whole record into the reply buffer and opens it: 0, or -1 with the error
    // code (2 for a record that breaks the record marking, after which the socket is
    // closed, since the stream cannot be found again).
    int readRecord();
    // Takes exactly count bytes, first from the inbox, then from the socket: 0, or -1.
    int receiveAll(char* bytes, uint32_t count);
    // Refills the empty inbox with one socket read: 0, or -1.
    int fillInbox();
    // The read callback: waits for data, then one recv of at most count bytes. The bytes
    // received, or -1 (error code 4 for a closed or failing socket, 2 for a failed wait).
    int receiveSome(char* bytes, uint32_t count);
    // Waits for data in periods of the call time-out (period_): 0, or -1 with the error code 2.
    int waitForData();
    // Reads the closing record and appends the server's messages to the current stack.
    void readServerErrors();
    void registerCommandLine();

    std::unique_ptr<MemRecStream> message_;
    std::unique_ptr<ReplyBuffer> reply_;
    // Received bytes not yet taken: inbox_[inboxStart_, inboxEnd_).
    std::vector<char> inbox_;
    size_t inboxStart_ = 0;
    size_t inboxEnd_ = 0;
    OBID target_;
    // The call time-out of the call under way, the period of every wait for data in it.
    TimeValue period_;
    int commandLineSent_ = 0;
    long probeInterval_;
    StopWatch watch_;
};
