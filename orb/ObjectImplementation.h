// ObjectImplementation: a remote implementation of policy "unshared": every object has a
// server of its own, so each object identifier gets its own connection, to the host the name
// server gives for that object (orb/ServiceSeam.h, getObjectHost). An object whose host or
// connection could not be had is asked for again by its next request.
#pragma once

#include "base/SList.h"
#include "orb/OBID.h"
#include "orb/RemoteImp.h"

// One object and its connection (not owned; null until made).
struct ObjServAssoc {
    OBID object;
    ServerConnection* connection = nullptr;
};

class ObjectImplementation : public RemoteImp {
public:
    explicit ObjectImplementation(const ImpDescriptor& descriptor) : RemoteImp(descriptor) {}
    // Deletes every entry, then its connection.
    ~ObjectImplementation() override;

    // Subscribes the proxy to the connection of its object, when there is one.
    void subscribe(ORB_proxy* proxy) override;
    // Removes (and deletes) every entry of the connection.
    void connectionClosed(ServerConnection* connection) override;
    // The connection of target (the caller's host is not used): the entry's, else a new one
    // to the host the name server gives for target.
    ServerConnection* connection(const OBID& target, methId_t method, const String& host) override;

    const SList<ObjServAssoc>& entries() const { return entries_; }

private:
    ObjServAssoc* entryOf(const OBID& object) const;

    SList<ObjServAssoc> entries_;
};
