// Subscriber: the base of the connection classes, holding the proxies that came over one
// connection; and SwitchSubscriber, through which parts of a process learn that requests to an
// implementation now go over a new connection.
//
// A subscriber is an observer of each of its proxies (orb/ORB_proxy.h): it is told when a
// proxy changes, is deleted or is released (destroyed), and turns these events into notices
// for the other side: the client's connection announces a released proxy with a kind-0
// notice, the server's records kind-3 and kind-4 notices (orb/ObjectDelta.h). Here every event
// does nothing. When a subscriber goes, each of its proxies forgets it.
//
// Single-threaded. The sets and the switch registry have no locks.
#pragma once

#include "base/IdentSet.h"
#include "base/QZList.h"

class ORB_object;
class ORB_proxy;
class ServerConnection;

class Subscriber {
public:
    // Room for this many proxies before the set grows.
    static constexpr unsigned kInitialSize = 2;

    // Made out of line, where ORB_proxy is complete: building the set instantiates its
    // deleting entry hook, which must see the proxy's destructor.
    Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;
    // Every subscribed proxy forgets this subscriber.
    virtual ~Subscriber();

    // The object changed, was deleted, or its proxy is being destroyed.
    virtual void objectChanged(const ORB_object& object);
    virtual void objectDeleted(const ORB_object& object);
    virtual void objectReleased(const ORB_object& object);

    // Adds the object (fetched first when its state word is 1) to the set and this subscriber
    // to its observers: 0, or -1 for a null object or one already subscribed.
    int subscribe(const ORB_object& object);
    // Takes the object out of the set and this subscriber out of its observers: 0, or -1 for
    // a null object or one not subscribed. A fetch it makes (state word 1) leaves no message.
    int unsubscribe(const ORB_object& object);

    bool isSubscribed(const ORB_proxy* proxy) const { return proxies_.contains(proxy); }
    unsigned count() const { return proxies_.count(); }
    // The subscribed proxies; not to be changed while walking.
    const IdentSet<ORB_proxy>& proxies() const { return proxies_; }

private:
    IdentSet<ORB_proxy> proxies_;
};

// What a connection switch needs of the implementation behind the new connection: its use
// count, raised while the switch subscribers run so that their requests do not probe.
class UseCounted {
public:
    virtual void pin() = 0;
    virtual void unpin() = 0;

protected:
    ~UseCounted() = default;
};

class SwitchSubscriber {
public:
    SwitchSubscriber() = default;
    SwitchSubscriber(const SwitchSubscriber&) = delete;
    SwitchSubscriber& operator=(const SwitchSubscriber&) = delete;
    // Removes this subscriber's first occurrence from the registry.
    virtual ~SwitchSubscriber();

    // Requests to the implementation now go over connection.
    virtual void switched(ServerConnection* connection) = 0;

    // Appends this subscriber to the registry (for the constructors of derived classes).
    void subscribeSwitch();

    // Raises the implementation's use count, calls switched(connection) on every registered
    // subscriber, first to last, and lowers the count again.
    static void notifySwitch(ServerConnection* connection, UseCounted& implementation);
    // The registry (not owning).
    static const QZList<SwitchSubscriber>& registry();
};
