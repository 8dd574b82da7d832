// LocalImp: an implementation served by this process, through a listener that the ORB's
// scheduler calls (its Event_Handler side). The TCP and UDP listeners derive from it and own
// their client connections.
//
// A local implementation keeps its host (the local-host name, kLocalHostName) and its
// protocol (that of its listener): changing either is refused with ERROR 120022. It counts
// the requests it serves and the times the last one started and ended, for the server
// administration, and may have a heartbeat sender attached whose interval follows the linger
// value.
//
// Subscriptions and the all-stale mark belong to the server side (the client connections and
// their reply contexts), which reaches this class through one installed LocalImpServerSide;
// until one is installed, subscribe and invalidateClients have no one to tell and do nothing.
#pragma once

#include "orb/Event_Handler.h"
#include "orb/Implementation.h"
#include "orb/ORB_object.h"
#include "orb/TimeValue.h"

class ClientConnection;
class INET_Addr;
class TimeOutHandler;

// What a local implementation asks of the server side.
class LocalImpServerSide {
public:
    virtual ~LocalImpServerSide() = default;
    // The client connection of the current reply context, or null when there is none.
    virtual ClientConnection* currentClient() = 0;
    // Adds the object to the subscriptions of client (which keeps it as an ORB_object
    // handle).
    virtual void subscribe(ClientConnection* client, ORB_proxy* object) = 0;
    // Marks the reply context of client all-stale, so that its next accepted reply tells the
    // client that every object of this server is stale.
    virtual void markAllStale(ClientConnection* client) = 0;
};

class LocalImp : public Implementation, public Event_Handler {
public:
    explicit LocalImp(const ImpDescriptor& descriptor);
    ~LocalImp() override;

    // The local-host name, one process-wide text.
    const String& host() override;
    // Refused: ERROR 120022, -1, nothing changed.
    int setHost(const String& host) override;
    int setProtocol(const String& protocol) override;
    RemoteImp* remote() override { return nullptr; }
    LocalImp* local() override { return this; }
    // Adds the object to the subscriptions of the current reply context's client
    // connection, when there is one.
    void subscribe(ORB_proxy* proxy) override;
    // An attached heartbeat sender gets an interval of seconds; then the base setter runs.
    void setLinger(long seconds) override;

    // Marks the reply context of every client connection all-stale.
    virtual void invalidateClients();
    // Opens the listener on address: 0, or -1.
    virtual int open(const INET_Addr& address) = 0;
    // The listener's own address into address: 0, or -1.
    virtual int localAddress(INET_Addr& address) = 0;
    // Sends the server report.
    virtual void report() = 0;
    virtual int clientCount() = 0;
    // The client connection at index (0 to clientCount - 1).
    virtual ClientConnection* client(int index) = 0;

    // A request starts: one more request, started now (time of day).
    void countRequest();
    // The request ended now (called on every way out of serving it).
    void requestDone();
    int requestCount() const { return requestCount_; }
    const TimeValue& lastRequestStart() const { return lastRequestStart_; }
    const TimeValue& lastRequestEnd() const { return lastRequestEnd_; }

    // Attaches the heartbeat sender (not owned; null detaches); one attached before is
    // stopped first.
    void setHeartBeatSender(TimeOutHandler* sender);
    TimeOutHandler* heartBeatSender() const { return heartBeatSender_; }
    // The sender's interval, or 0 seconds without one.
    TimeValue heartBeatInterval() const;

    // The administration object of this implementation (null until one is bound).
    const ORB_object& administration() const { return administration_; }
    void setAdministration(const ORB_object& administration) { administration_ = administration; }

    // Installs the server side (not owned; null: none); answers the previous one.
    static LocalImpServerSide* setServerSide(LocalImpServerSide* side);
    static LocalImpServerSide* serverSide();

private:
    TimeOutHandler* heartBeatSender_ = nullptr;
    int requestCount_ = 0;
    TimeValue lastRequestStart_;
    TimeValue lastRequestEnd_;
    ORB_object administration_;
};
