// BrokerImplementation: the connections to the brokers of the hosts, one per host text.
#include "orb/BrokerImplementation.h"

#include "base/HashTable.h"
#include "orb/ORB_proxy.h"
#include "orb/ServerConnection.h"

#include <vector>

namespace {

// Entries the dictionary is made for.
constexpr unsigned kInitialHosts = 2;

uint32_t hashHost(const String& host) {
    return hashString(host);
}

}  // namespace

BrokerImplementation::BrokerImplementation(const ImpDescriptor& descriptor)
    : RemoteImp(descriptor), connections_(&hashHost, kInitialHosts) {}

BrokerImplementation::~BrokerImplementation() {
    // Must be set before the deletes below: connectionClosed returns at once when it sees the
    // flag, so the closing notices leave the dictionary alone.
    closing_ = 1;
    // The pointers are gathered first, so that no walk over the dictionary is under way while
    // connections are being deleted. Entries with a null connection have nothing to delete.
    std::vector<ServerConnection*> made;
    DictIter<String, BrokerConnection> walk(connections_);
    for (auto* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (entry->value->connection != nullptr) made.push_back(entry->value->connection);
    }
    for (ServerConnection* connection : made) delete connection;
    connections_.clear(kDeleteValuesMode);
}

void BrokerImplementation::subscribe(ORB_proxy*) {}

void BrokerImplementation::connectionClosed(ServerConnection* connection) {
    if (closing_ != 0) return;
    DictIter<String, BrokerConnection> walk(connections_);
    for (auto* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (entry->value->connection == connection) {
            // A copy, because removeKey deletes the entry that holds the key. The walk stands on
            // that entry too, hence the return straight after.
            const String host = entry->key;
            connections_.removeKey(host, kDeleteValuesMode);
            return;
        }
    }
}

ServerConnection* BrokerImplementation::connection(const OBID& target, methId_t method,
                                                   const String& host) {
    BrokerConnection* entry = connections_.lookup(host);
    if (entry == nullptr) {
        entry = new BrokerConnection;
        entry->host = host;
        connections_.insert(host, entry);
        // The entry is already in the dictionary while connect runs, so a nested request for the
        // same host finds it and gets null instead of starting a second connect.
        entry->connection = connect(target, method, host);
    }
    return entry->connection;
}
