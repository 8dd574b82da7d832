// TransportSeam: what the requests and the connection look-up ask of the ORB's client
// transport (the request queue, and the remote implementations' connections), as one
// interface.
//
// The transport installs one object of this interface (ORB_admin::setTransportSeam); until
// one is installed, invoking a request and looking up a connection fail with INTERNAL 120017.
// Tests install doubles.
#pragma once

#include "orb/ClassRegistry.h"

class AbstractRequest;
class OBID;
class RemoteImp;
class ServerConnection;
class String;

class ORB_TransportSeam {
public:
    // Completion codes of invoke (the request reports every code but kAnswered as its
    // failure): 0 no connection, 1 preparing or sending failed, 2 waiting for the reply
    // failed, 3 the exchange failed after the reply, 4 answered, 5 no reply within the
    // time-out, 6 the connection was lost on every attempt.
    static constexpr int kNoConnection = 0;
    static constexpr int kSendFailed = 1;
    static constexpr int kReceiveFailed = 2;
    static constexpr int kFailedAfterReply = 3;
    static constexpr int kAnswered = 4;
    static constexpr int kTimedOut = 5;
    static constexpr int kConnectionLost = 6;

    // Flags of invoke: no reply is expected (the exchange ends when the request is sent);
    // the call stops the server (nothing more is asked of it after the reply, so the TCP
    // connection registers no command line then).
    static constexpr int kOneWay = 0x10;
    static constexpr int kStopsServer = 0x20;

    virtual ~ORB_TransportSeam() = default;

    // The request queue's invoke: sends the request over its connection, waits for the reply
    // with the same transaction id and lets the request read it (its messages land in the
    // request's own list). Answers a completion code.
    virtual int invoke(AbstractRequest& request, int flags) = 0;
    // The queue's asynchronous halves: 0, or -1 with the reason pushed.
    virtual int send(AbstractRequest& request, int arg) = 0;
    virtual int receive(AbstractRequest& request, int arg) = 0;

    // The connection over which implementation carries a request for method of target, at
    // host (empty: the implementation's own choice); null with the reason pushed.
    virtual ServerConnection* connection(RemoteImp& implementation, const OBID& target,
                                         methId_t method, const String& host) = 0;
};
