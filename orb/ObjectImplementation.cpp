// ObjectImplementation: one connection per object, each to the host of its own server.
#include "orb/ObjectImplementation.h"

#include "base/String.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"
#include "orb/ServerConnection.h"
#include "orb/ServiceSeam.h"

#include <vector>

// Maps each object to its own connection through a list of entries searched linearly by
// identifier. The first request for a target appends an entry and connects; later requests and
// subscriptions reuse what it holds. The implementation deletes the remaining connections at its
// end, while a connection reported closed only loses its entries.
ObjectImplementation::~ObjectImplementation() {
    while (ObjServAssoc* entry = entries_.first()) {
        ServerConnection* connection = entry->connection;
        entries_.remove(entry);
        delete entry;
        delete connection;
    }
}

ObjServAssoc* ObjectImplementation::entryOf(const OBID& object) const {
    SListIter<ObjServAssoc> walk(entries_);
    while (ObjServAssoc* entry = walk.next()) {
        if (entry->object == object) return entry;
    }
    return nullptr;
}

void ObjectImplementation::subscribe(ORB_proxy* proxy) {
    ObjServAssoc* entry = entryOf(proxy->id());
    if (entry != nullptr && entry->connection != nullptr) {
        entry->connection->subscribe(ORB_object(proxy));
    }
}

void ObjectImplementation::connectionClosed(ServerConnection* connection) {
    // Matches are collected first because destroying an entry during the walk would pull the list
    // from under the iterator.
    std::vector<ObjServAssoc*> gone;
    SListIter<ObjServAssoc> walk(entries_);
    while (ObjServAssoc* entry = walk.next()) {
        if (entry->connection == connection) gone.push_back(entry);
    }
    for (ObjServAssoc* entry : gone) entries_.destroy(entry);
}

ServerConnection* ObjectImplementation::connection(const OBID& target, methId_t method,
                                                   const String&) {
    ObjServAssoc* entry = entryOf(target);
    if (entry != nullptr && entry->connection != nullptr) return entry->connection;
    // The entry is added before the host lookup and stays with a null connection if that or
    // connect fails. The next request finds it, skips this block and tries again without adding a
    // duplicate.
    if (entry == nullptr) {
        entry = new ObjServAssoc;
        entry->object = target;
        entries_.append(entry);
    }
    String objectHost;
    if (ORB_ServiceSeam::current().getObjectHost(target, objectHost) < 0) return nullptr;
    entry->connection = connect(target, method, objectHost);
    return entry->connection;
}
