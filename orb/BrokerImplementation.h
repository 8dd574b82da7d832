// BrokerImplementation: a remote implementation of policy "broker": a broker runs on every
// host, so a connection is kept per host text (the empty text stands for the implementation's
// own host). A host whose connection could not be made keeps its empty entry and is not
// tried again for as long as the implementation lives.
#pragma once

#include "base/Dictionary.h"
#include "base/String.h"
#include "orb/RemoteImp.h"

// One host and its connection (not owned; null when it could not be made).
struct BrokerConnection {
    String host;
    ServerConnection* connection = nullptr;
};

class BrokerImplementation : public RemoteImp {
public:
    explicit BrokerImplementation(const ImpDescriptor& descriptor);
    // Deletes every connection (their closing notices are then ignored) and the entries.
    ~BrokerImplementation() override;

    // Nothing: the broker's objects are not followed.
    void subscribe(ORB_proxy* proxy) override;
    // Removes the first entry of the connection, unless the implementation is being deleted.
    void connectionClosed(ServerConnection* connection) override;
    // The connection of the host text: the entry's, else a new entry whose connection connect
    // makes with the same arguments.
    ServerConnection* connection(const OBID& target, methId_t method, const String& host) override;

    const Dictionary<String, BrokerConnection>& connections() const { return connections_; }

private:
    Dictionary<String, BrokerConnection> connections_;
    int closing_ = 0;
};
