// The server side behind the local implementations and the object adapter's listeners.
#include "orb/ServerSide.h"

#include "orb/BOA.h"
#include "orb/BOASeams.h"
#include "orb/ClientConnection.h"
#include "orb/LocalImp.h"
#include "orb/ReplyContext.h"
#include "orb/tcp_Implementation.h"
#include "orb/udp_Implementation.h"

namespace {

// Connects two seam interfaces to the server's connection and listener classes. ConnectionSide
// forwards to a ClientConnection, Listeners creates one implementation per descriptor, and
// ServerSide hands out one shared object of each; neither holds any state.
class ConnectionSide : public LocalImpServerSide {
public:
    ClientConnection* currentClient() override {
        // The cast gives null when the context's connection is not a ClientConnection, so callers
        // must allow for null.
        return dynamic_cast<ClientConnection*>(BOA::currentContext()->connection());
    }
    void subscribe(ClientConnection* client, ORB_proxy* object) override {
        client->subscribe(ORB_object(object));
    }
    void markAllStale(ClientConnection* client) override {
        ReplyContext* context = client->context();
        // A connection without a reply context has nothing to mark.
        if (context != nullptr) context->markAllStale();
    }
};

class Listeners : public BOA_ListenerFactory {
public:
    LocalImp* makeTcp(const ImpDescriptor& descriptor) override {
        return new tcp_Implementation(descriptor);
    }
    LocalImp* makeUdp(const ImpDescriptor& descriptor) override {
        return new udp_Implementation(descriptor);
    }
};

}  // namespace

void ServerSide::installLocalSide() {
    if (LocalImp::serverSide() == nullptr) LocalImp::setServerSide(&localSide());
}

LocalImpServerSide& ServerSide::localSide() {
    // Created on the first call and never deleted, so the reference stays valid even while other
    // statics are destroyed at exit.
    static ConnectionSide* side = new ConnectionSide;
    return *side;
}

BOA_ListenerFactory& ServerSide::listeners() {
    static Listeners* factory = new Listeners;
    return *factory;
}
