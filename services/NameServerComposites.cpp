// NameServerComposites: changing and removing a server definition at the name server, and
// telling every broker, whose record of the implementation would otherwise go stale. The
// brokers are asked through their administration stubs (BrokerProxy); identifiers that give
// no handle are skipped.
#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "services/BrokerProxy_proxy.h"
#include "services/NameServer_proxy.h"

namespace {

// Implementation numbers below this one belong to the tool family's own servers, which the
// brokers hold records of.
constexpr unsigned kFirstDefinedNumber = 1000;
// What a composite answers when one of its steps fails.
constexpr int kCompositeFailed = -1;

}  // namespace

int NameServer_proxy::changeServerDefinition(unsigned short imp, unsigned short vers, const String& name,
                                             const String& policy, const String& protocol, const String& exe,
                                             const String& cmdln, const String& host) {
    if (changeServerDefinitionStub(imp, vers, name, policy, protocol, exe, cmdln, host) < 0) return kCompositeFailed;
    errors().setMark(errors().count());
    const int mark = errors().mark();
    const implemId_t changed = (static_cast<implemId_t>(imp) << 16) | vers;
    const ORB_Sequence<OBID> ids = brokers();
    // Every broker is told, whatever an earlier one answered.
    ids.forEach([changed](const OBID& id) {
        const BrokerProxy broker(id);
        if (!broker.isNull()) broker->implementationChanged(changed);
        return true;
    });
    return errors().count() > mark ? kCompositeFailed : 0;
}

int NameServer_proxy::removeServerDefinition(implemId_t id) {
    const unsigned number = id >> 16;
    const unsigned version = id & 0xffff;
    if (number < kFirstDefinedNumber) {
        const ORB_Sequence<OBID> ids = brokers();
        // The first broker that refuses ends the removal: the later ones and the name server
        // keep the definition.
        const bool allRemoved = ids.forEach([id, number, version](const OBID& brokerId) {
            const BrokerProxy broker(brokerId);
            if (broker.isNull()) return true;
            errors().setMark(errors().count());
            const int mark = errors().mark();
            broker->removeImplementation(id);
            if (errors().count() <= mark) return true;
            const String brokerHost = broker->host();
            errors().add(ERROR, kMessageBrokerRefusedRemoval) << number << version << brokerHost;
            return false;
        });
        if (!allRemoved) return kCompositeFailed;
    }
    return removeServerDefinitionStub(id) < 0 ? kCompositeFailed : 0;
}
