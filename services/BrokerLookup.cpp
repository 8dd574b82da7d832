// BrokerLookup: the hand-written members of the server-administration and broker stubs. A
// server stub finds the broker of its server's host through the name server and its own entry
// at that broker; the broker's log arrives in pieces. They only call other stubs: a failed
// step answers its default (a null handle, an empty piece) with the ORB's messages stacked.
#include "services/BrokerImplemServer_proxy.h"
#include "services/BrokerImplem_proxy.h"
#include "services/BrokerProxy_proxy.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"

BrokerProxy BrokerImplemServer_proxy::broker() {
    const NameServer nameServer = nameServerHandle();
    if (nameServer.isNull()) return BrokerProxy();
    // The nil identifier of a failed look-up gives a null handle.
    return BrokerProxy(nameServer->findBroker(host()));
}

BrokerImplem BrokerImplemServer_proxy::implementation() {
    const BrokerProxy found = broker();
    if (found.isNull()) return BrokerImplem();
    return found->findImplementation(implemId());
}

String BrokerProxy_proxy::logFileContents() {
    String contents;
    // An empty piece ends the log, and is also what a failed request answers.
    for (String piece = logFileContentsStub(); !piece.isEmpty(); piece = logFileContentsStub()) {
        contents += piece;
    }
    return contents;
}
