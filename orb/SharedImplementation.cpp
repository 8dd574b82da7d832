// SharedImplementation: the one connection of a shared implementation.
#include "orb/SharedImplementation.h"

#include "orb/ORB_object.h"
#include "orb/ServerConnection.h"

SharedImplementation::~SharedImplementation() {
    ServerConnection* held = connection_;
    // The member is cleared before the delete, so a call to connectionClosed or held made while
    // the connection is being destroyed finds null and not a dying object.
    connection_ = nullptr;
    delete held;
}

void SharedImplementation::subscribe(ORB_proxy* proxy) {
    if (connection_ != nullptr) connection_->subscribe(ORB_object(proxy));
}

void SharedImplementation::connectionClosed(ServerConnection* connection) {
    // Only the pointer is dropped, nothing is deleted; notice of another connection leaves the
    // held one in place.
    if (connection == connection_) connection_ = nullptr;
}

ServerConnection* SharedImplementation::connection(const OBID& target, methId_t method,
                                                   const String&) {
    if (connection_ == nullptr) connection_ = connect(target, method, String());
    return connection_;
}
