// ServerStartUp: a server's start-up steps (see services/ServerStartUp.h).
#include "services/ServerStartUp.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "orb/BOA.h"
#include "orb/ImpDescriptor.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"

#include <string>

namespace {

// The state word of a stub whose object is not yet bound.
constexpr int kNotFetched = 1;

// The name server's name in the message of a service that cannot be reached.
constexpr char kNameServerService[] = "name server";
// The name server's answer that a name is taken.
constexpr int kNameTaken = 120069;
// The fields of a server's definition.
constexpr unsigned short kDefinitionVersion = 1;
constexpr unsigned short kSharedPolicy = 0;
constexpr int kLifeTime = 1;
// What the definition steps answer when they fail.
constexpr int kDefinitionFailed = -1;

// The name server, or null after the unreachable-service message.
NameServer nameServerOrMessage() {
    NameServer names = nameServerHandle();
    if (names.isNull()) errors().add(ERROR, kMessageServiceUnreachable) << kNameServerService;
    return names;
}

// The n-th name of baseName's series at host.
String seriesName(const String& baseName, const String& host, int n) {
    String name = baseName + "@" + host;
    if (n > 1) name = name + "/" + std::to_string(n).c_str();
    return name;
}

// Whether the newest message since noted says that the name is taken.
bool nameTaken(int noted) {
    ExceptionHandler& stack = errors();
    return stack.count() > noted && stack.at(stack.count() - 1).number() == kNameTaken;
}

}  // namespace

std::unique_ptr<ImplementationDef> ServerStartUp::createServer(const String& baseName, const String& protocol,
                                                               const String& host) {
    NameServer names = nameServerOrMessage();
    if (names.isNull()) return nullptr;
    for (int n = 1; n <= kMaxNames; ++n) {
        const String name = seriesName(baseName, host, n);
        const int noted = errors().count();
        errors().setMark(noted);
        const implemId_t id = names->defineServer(name, kDefinitionVersion, kSharedPolicy, protocol, String(),
                                                  String(), host, static_cast<NameServer::LifeTime>(kLifeTime));
        if (id == 0) {
            const bool taken = nameTaken(noted);
            if (taken) errors().removeFrom(noted);
            if (taken && n < kMaxNames) continue;
            errors().add(ERROR, 122003) << name;
            return nullptr;
        }
        std::unique_ptr<ImplementationDef> created =
            BOA::createImplementation(static_cast<uint16_t>(implementationNumber(id)),
                                      static_cast<uint16_t>(implementationVersion(id)), protocol);
        if (created == nullptr) {
            names->cancelServerDefinition(id);
            errors().add(ERROR, 122004) << name;
        }
        return created;
    }
    return nullptr;
}

int ServerStartUp::serverIsReady(const ImplementationDef& implementation, const INET_Addr& address) {
    NameServer names = nameServerOrMessage();
    if (names.isNull()) return kDefinitionFailed;
    if (BOA::implIsReady(implementation, address) < 0) {
        errors().add(ERROR, 122005) << implementation.name();
        names->cancelServerDefinition(implementation.implemId());
        return kDefinitionFailed;
    }
    if (names->acknowledgeServerDefinition(implementation.implemId()) < 0) {
        errors().add(ERROR, 122003) << implementation.name();
        return kDefinitionFailed;
    }
    return 0;
}

int ServerStartUp::removeServer(const ImplementationDef& implementation) {
    NameServer names = nameServerOrMessage();
    if (names.isNull()) return kDefinitionFailed;
    const implemId_t id = implementation.implemId();
    BOA::deactivateImplementation(implementation);
    return names->removeServerDefinition(id);
}

OBID ServerStartUp::createAdminObject(const ORB_ClassInfo& descriptor, implemId_t adminId,
                                      implemId_t servedId) {
    const BrokerImplemServer administration(OBID::create(descriptor.className, adminId, 0));
    BrokerImplemServer_proxy* stub = administration.get();
    if (stub != nullptr && stub->stateWord() == kNotFetched) stub->fetched();
    // Without an implementation in this process the object could administer nothing.
    BrokerImplemServer_impl* local = BrokerImplemServer_impl::localImpl(stub);
    if (local == nullptr) {
        errors().add(ERROR, 122006) << descriptor.className
                                    << static_cast<unsigned short>(implementationNumber(servedId))
                                    << static_cast<unsigned short>(implementationVersion(servedId));
        return OBID::nil();
    }
    local->bindServedImplementation(servedId);
    return stub->id();
}
