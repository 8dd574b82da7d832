// PendingRequest: the record of one exchange of a request over a server connection: the
// request, the connection, the transaction id and how far the exchange has come.
//
// Every exchange takes a new transaction id from one process-wide counter that starts at 1;
// the reply that answers the exchange carries the same id. A connection advances the state
// while it sends the request and reads the reply (orb/ServerConnection.h). A reply that is
// not a success may be answered by resending the request: mayRetry allows that four times
// (with the initial kInitialRetries of 3, five sends in all), each resend with a freshly
// built credential and the same transaction id.
//
// A pending request lives on the stack of one attempt of RequestQueue::invoke. Single-threaded.
#pragma once

#include <cstdint>

class AbstractRequest;
class ServerConnection;

class PendingRequest {
public:
    // Flags. kNoReply: the exchange ends when the request is sent (given by the caller);
    // kStopsServer: the request stops its server, which is asked nothing after the reply
    // (given by the caller); kRetrying: set by mayRetry, the credential is built again before
    // the next send.
    static constexpr int kNoReply = 0x10;
    static constexpr int kStopsServer = 0x20;
    static constexpr int kRetrying = 0x200;

    // States of the exchange.
    static constexpr int kCreated = 0;
    static constexpr int kSending = 1;
    static constexpr int kSent = 2;
    static constexpr int kAnswered = 3;
    static constexpr int kDone = 4;

    static constexpr int kInitialRetries = 3;

    // An exchange of request (not owned) over connection (not owned) with the caller's
    // flags, in state kCreated, with the next transaction id of the process.
    PendingRequest(AbstractRequest* request, ServerConnection* connection, int flags);
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    // 1 while a resend is allowed (and then kRetrying is set), else 0. Each call uses up one
    // retry; the answer is 0 once the count before the call was negative.
    int mayRetry();

    int flags;
    int state = kCreated;
    int retries = kInitialRetries;
    uint32_t xid;
    AbstractRequest* request;
    ServerConnection* connection;
};
