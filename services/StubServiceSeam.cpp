// StubServiceSeam: the service seam over the generated stubs, and the library's set-up.
#include "services/StubServiceSeam.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "orb/AddrDescriptor.h"
#include "orb/BOA.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_admin.h"
#include "orb/ValueArgs.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/BrokerImplem_proxy.h"
#include "services/BrokerProxy_proxy.h"
#include "services/Broker_proxy.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"
#include "services/ORBClient_proxy.h"
#include "services/Registration.h"
#include "services/RemoteFileService.h"
#include "services/ServerAdministration.h"
#include "services/ServiceQuestions.h"
#include "services/StubBOASeam.h"

namespace {

// The broker's method that answers a server's address.
constexpr methId_t kGetAddrForMethod = 4;

// The broker behind the ORB's handle, or null after the unreachable-broker message.
Broker brokerOf(ORB_object& object) {
    Broker broker = Broker::narrow(object);
    // The message is pushed here so that both lookups by id and by name can answer kUnanswered
    // without adding anything.
    if (broker.isNull()) errors().add(ERROR, kMessageServiceUnreachable) << kBrokerService;
    return broker;
}

// Whether the stack holds more messages than before: the stub's call failed.
bool grew(int before) {
    // Compares with a count noted just before the call, because messages left by earlier work may
    // still be on the stack and must not make this call look failed.
    return errors().count() > before;
}

// The identifier of a handle, nil for a null one.
template <class Handle>
OBID idOf(const Handle& handle) {
    // A null handle has no object to ask for its identifier, so it is tested first.
    return handle.isNull() ? OBID::nil() : handle.get()->id();
}

}  // namespace

int StubServiceSeam::getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out) {
    Broker handle = brokerOf(broker);
    return handle.isNull() ? kUnanswered : handle->getImpById(id, out);
}

int StubServiceSeam::getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out) {
    Broker handle = brokerOf(broker);
    return handle.isNull() ? kUnanswered : handle->getImpByName(service, out);
}

int StubServiceSeam::getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth,
                                const String& proto, AddrDescriptor& out) {
    // Preset to the failure answer: if the request ends without storing a result, the caller still
    // gets -1.
    int result = kUnanswered;
    // The argument slot holds a pointer to unsigned long, so the method number is copied into a
    // variable of exactly that type.
    unsigned long method = meth;
    ORB_IntArg resultArg(ORB_AbstractArgument::kOutput);
    ORB_Arg<OBID> objArg(ORB_AbstractArgument::kInput);
    ORB_Arg<unsigned long> methArg(ORB_AbstractArgument::kInput);
    ORB_StringArg protoArg(ORB_AbstractArgument::kInput);
    ORB_Arg<AddrDescriptor> descripArg(ORB_AbstractArgument::kOutput);
    resultArg.value = &result;
    // The slots take pointers to non-const values. The casts serve only arguments marked as input;
    // the caller's out is the one slot besides the result that is marked as output.
    objArg.value = const_cast<OBID*>(&obj);
    methArg.value = &method;
    protoArg.value = const_cast<String*>(&proto);
    descripArg.value = &out;
    // The result slot comes first, then the arguments in the order of the remote method, then a
    // null that ends the list. Changing the order would pair values with the wrong parameters.
    ORB_AbstractArgument* list[] = {&resultArg, &objArg, &methArg, &protoArg, &descripArg, nullptr};
    ORB_Args args(list, 0);
    ORB_HostSpecificRequest request(book.broker(), book.host(), Broker_classInfo, kGetAddrForMethod, &args);
    // The slots point at locals and at the caller's objects, so these must stay alive until the
    // invocation returns.
    request.invoke(0);
    return result;
}

int StubServiceSeam::findImplementation(implemId_t id, OBID& record) {
    // Each step needs the handle from the one before: ORB, broker, administration, implementation
    // record. The first null ends the chain with -1, and no message is added here. The caller's
    // record is written only at the end, so it is unchanged on failure.
    ORB_admin* admin = ORB_admin::existing();
    if (admin == nullptr) return kUnanswered;
    ORB_object object = admin->broker();
    const Broker broker = Broker::narrow(object);
    if (broker.isNull()) return kUnanswered;
    const BrokerProxy administration = broker->proxy();
    if (administration.isNull()) return kUnanswered;
    const BrokerImplem found = administration->findImplementation(id);
    if (found.isNull()) return kUnanswered;
    record = found.get()->id();
    return 0;
}

int StubServiceSeam::servers(const OBID& record, ORB_Sequence<OBID>& out) {
    const BrokerImplem implementation(record);
    if (implementation.isNull()) return kUnanswered;
    const int before = errors().count();
    // The answer is stored before the failure test, so out is overwritten even when -1 is
    // returned. Callers must go by the return value.
    out = implementation->servers();
    return grew(before) ? kUnanswered : 0;
}

int StubServiceSeam::findMe(const OBID& server, OBID& client) {
    const BrokerImplemServer administration(server);
    if (administration.isNull()) return kUnanswered;
    const int before = errors().count();
    const ORBClient found = administration->findMe();
    // A null handle alone does not mean failure. If the stack went from 2 messages to 3, the
    // answer is -1 and client is untouched; if it stayed at 2, the answer is 0 and a null handle
    // becomes the nil identifier.
    if (grew(before)) return kUnanswered;
    client = idOf(found);
    return 0;
}

int StubServiceSeam::findClient(const OBID& server, const String& host, int pid, OBID& client) {
    const BrokerImplemServer administration(server);
    if (administration.isNull()) return kUnanswered;
    const int before = errors().count();
    const ORBClient found = administration->findClient(host, pid);
    if (grew(before)) return kUnanswered;
    // As in findMe, 0 means only that the question was answered. A caller must still check for a
    // nil client before using it.
    client = idOf(found);
    return 0;
}

int StubServiceSeam::setCommandLine(const OBID& client, const String& commandLine) {
    const ORBClient record(client);
    // This stub method has a result of its own, so it is passed on and the message count is not
    // compared. The same holds for disconnect.
    return record.isNull() ? kUnanswered : record->setCommandLine(commandLine);
}

int StubServiceSeam::disconnect(const OBID& server, const OBID& client) {
    const BrokerImplemServer administration(server);
    return administration.isNull() ? kUnanswered : administration->disconnect(client);
}

int StubServiceSeam::getObjectHost(const OBID& object, String& host) {
    // No handle is passed in for this question, so it is fetched on every call and the unreachable
    // message is added here.
    const NameServer nameServer = nameServerHandle();
    if (nameServer.isNull()) {
        errors().add(ERROR, kMessageServiceUnreachable) << kNameService;
        return kUnanswered;
    }
    return nameServer->getObjectHost(object, host);
}

StubServiceSeam& StubServiceSeam::instance() {
    static StubServiceSeam seam;
    return seam;
}

void services_setUp() {
    services_registerClasses();
    installRemoteFileSeam();
    // The installers receive pointers to function-local statics, which live until the program
    // ends. A repeated set-up therefore installs the same three objects again.
    ServerAdminSeam::install(&ServerAdministration::instance());
    ORB_ServiceSeam::install(&StubServiceSeam::instance());
    BOA::setServiceSeam(&StubBOASeam::instance());
}
