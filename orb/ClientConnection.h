// ClientConnection: the server side of one client of this process. Every request that the
// client sends to a local implementation (orb/LocalImp.h) is read, authenticated, dispatched
// and answered through the connection that belongs to that client, within the connection's
// own reply context (orb/ReplyContext.h), which the connection owns.
//
// The connection also keeps, per client, the objects the client holds (its subscriptions: one
// reference on each, so that an object stays alive while the client holds it) and the change
// notices still owed to the client (an index of object deltas by identifier: kind 3 changed,
// 4 deleted, 2 already reported), and hands the owed notices to the next accepted reply.
// The client's release notices (kind 0) in a request drop a subscription, its pending notice
// and its reference.
//
// The class is abstract: tcp_ClientConnection and udp_ClientConnection supply the transport
// (reading the header, the counted body, sending the reply). A connection is entered only from
// the scheduler's dispatch of its listener or socket, on the scheduler's thread.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "orb/ObjectDelta.h"
#include "orb/ReplyTransport.h"
#include "orb/RequestHeader.h"
#include "orb/Subscriber.h"
#include "templates/Index.h"

class INET_Addr;
class LocalImp;
class ProbeAnalyzer;

class ClientConnection : public Subscriber, public ReplyTransport {
public:
    // An empty header, no client record, an empty delta index, and a new reply context made by
    // the factory of the context that is current now (so that a server whose current context
    // is of a derived kind gives each client a context of that kind).
    ClientConnection();
    // Tells the context, made current, that the connection is gone: its connectionAborted
    // hook when the client was marked aborted, else its connectionClosed hook, exactly one of
    // the two and only here. Then deletes the context, releases every subscription's
    // reference once, and deletes the pending notices and the probe analyser.
    ~ClientConnection() override;

    // A change or deletion of a subscribed object owes the client a notice of kind 3 or 4
    // (a later notice overwrites the kind of an earlier one). A release changes nothing.
    void objectChanged(const ORB_object& object) override;
    void objectDeleted(const ORB_object& object) override;
    void objectReleased(const ORB_object& object) override;

    // The local implementation the connection belongs to.
    virtual LocalImp* implementation() = 0;
    // Decodes the next request's header into header: 0, or -1 with the transport's message.
    virtual int readHeader(RequestHeader& header) = 0;
    // Reads the request's counted body and runs function over it for target: the function's
    // argument list (null when the connection is closed or the function answers none).
    virtual ORB_Args* dispatch(ORB_DispatchFunction function, const OBID& target) = 0;
    // The client time that a probe request carries; -1 here.
    virtual long readProbeValue();
    // The header of a request could not be read: the messages on the error stack are logged
    // and removed. A transport whose peers can send such requests as fast as they like counts
    // them instead.
    virtual void requestUnreadable();
    // The local address the current request arrived on and the client's address: 0, or -1
    // when they cannot be read.
    virtual int requestAddresses(INET_Addr& local, INET_Addr& peer) = 0;

    // Serves one request, starting from a clean error stack (messages left on it are logged
    // and dropped): -1 without a context or when the header cannot be read; 0 when the
    // request was ignored or refused without a reply (a reply of the context is still
    // deferred); otherwise the result of ReplyContext::transmit.
    int handleRequest();

    // Subscribes the client to the object; a new subscription fetches the object when its
    // state word says so and holds one reference on it.
    void subscribe(const ORB_object& object);

    // The delta bookkeeping of an accepted reply (orb/ReplyTransport.h).
    void collectDeltas(ORB_Sequence<ObjectDelta>& list) override;
    void deltasSent(ORB_Sequence<ObjectDelta>& list) override;
    void markAllClean() override;

    // The pending notice of an identifier, or null.
    const ObjectDelta* pendingDelta(const OBID& id);
    // The number of pending notices.
    int pendingCount();

    const RequestHeader& header() const { return header_; }
    // The client record (null until the server administration registered the client).
    const ORB_object& client() const { return client_; }
    void setClient(const ORB_object& client) { client_ = client; }
    int aborted() const { return aborted_; }
    void setAborted() { aborted_ = 1; }
    // The probe analyser, made on the connection's first probe; null before.
    ProbeAnalyzer* probes() const { return probes_; }

private:
    using DeltaIndex = Index<ObjectDelta, OBID>;

    // The pending notice of id, made (kind 2) when there is none.
    ObjectDelta& deltaFor(const OBID& id);
    // Drops and deletes the pending notice of id, when there is one.
    void dropDelta(const OBID& id);
    // Applies the release notices (kind 0) of the request.
    void applyRequestDeltas();
    // Drops the subscription of the object of id, with its notice and reference.
    void releaseObject(const OBID& id);
    // The second request while a reply is deferred: ignored (same xid) or refused. 0.
    int refuseWhileDeferred();
    // Serves the accepted request by its kind.
    void serve();
    void serveObjectCall();
    void serveFileRequest();
    void serveNameRequest();
    void serveProbe();
    // Releases each subscription's reference exactly once.
    void releaseSubscriptions();

    RequestHeader header_;
    ORB_object client_;
    int aborted_ = 0;
    ProbeAnalyzer* probes_ = nullptr;  // owned
    DeltaIndex deltaIndex_;            // owns its notices
};
