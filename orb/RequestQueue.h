// RequestQueue: the ORB's client transport. Every request that leaves the process passes
// through RequestQueue::invoke, which finds the request's connection, lets the connection
// probe its server, runs the exchange (orb/ServerConnection.h) and tries again on a fresh
// connection when the connection was lost, three attempts in all. It answers the completion
// codes of orb/TransportSeam.h, from which the request reports its failure.
//
// Messages of an attempt that is followed by another attempt are discarded: every attempt
// starts from the error stack as it was when invoke began. A probe (request kind 5) is sent
// on the connection it probes, is not probed itself and is not retried.
//
// Calls are synchronous, so the list of pending requests, with its operations, stays empty in
// this program: each exchange keeps its PendingRequest on its own stack. The asynchronous
// halves (send, receive) are refused with INTERNAL 120017.
//
// The queue is the ORB's transport seam (ORB_admin::setTransportSeam); standard() is the
// process's queue. Single-threaded.
#pragma once

#include "base/SList.h"
#include "orb/PendingRequest.h"
#include "orb/TransportSeam.h"

class RequestQueue : public ORB_TransportSeam {
public:
    RequestQueue() = default;
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;
    // Unlinks the pending requests (not owned).
    ~RequestQueue() override;

    // The process's queue.
    static RequestQueue& standard();

    // Prepares the request, then up to three attempts of: the connection (none: 0), the
    // probe (not for a probe; a failed probe leaves no message; an answer of 1 leaves that
    // server: the connection is deleted, a new one asked for and the switch subscribers
    // told), the exchange with a new PendingRequest. Answers 1 when preparing fails, 5 on a
    // time-out, 6 after three lost connections (or a probe's lost connection), else the
    // pending request's state (4 when answered).
    int invoke(AbstractRequest& request, int flags) override;
    // INTERNAL 120017 ("requestque" and the line); -1.
    int send(AbstractRequest& request, int arg) override;
    int receive(AbstractRequest& request, int arg) override;
    // The implementation's connection for method of target at host.
    ServerConnection* connection(RemoteImp& implementation, const OBID& target, methId_t method,
                                 const String& host) override;

    // The list of pending requests (it owns none of them unless remove or clear is used).
    void add(PendingRequest* pending) { pending_.append(pending); }
    // Takes pending from the list and deletes it.
    void remove(PendingRequest* pending);
    // Deletes every pending request and empties the list.
    void clear();
    // The first pending request of request, of transaction id xid, on connection (in state
    // kCreated or with kRetrying), or in state kDone; null when none.
    PendingRequest* findByRequest(const AbstractRequest* request) const;
    PendingRequest* findByXid(uint32_t xid) const;
    PendingRequest* findByConnection(const ServerConnection* connection) const;
    PendingRequest* findFinished() const;

    int pendingCount() const { return static_cast<int>(pending_.count()); }

private:
    template <class Test>
    PendingRequest* findFirst(Test test) const;

    SList<PendingRequest> pending_;
};
