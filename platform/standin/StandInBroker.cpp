// The stand-in's broker: fixed and stored implementation descriptions, the addresses of the
// stand-in's own servers, and the announcements and reports it accepts.
#include "platform/standin/StandInBroker.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_log.h"
#include "orb/Policy.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/BOA.h"
#include "platform/standin/DefinitionStore.h"
#include "services/BrokerProxy.h"
#include "services/Broker_proxy.h"

#include <algorithm>
#include <utility>

namespace {

// The host of every description this broker hands out.
constexpr char kDescribedHost[] = "localhost";
// The exit report's log line: the caller's pid (0 without a principal) and the code. The
// caller's host is the client's own text and is not written into the log.
constexpr char kExitReported[] = "process %d reported its exit with code %d\n";

// Looks id up in the store without leaving a message: the client's ORB reports what it missed.
bool storedDefinition(const DefinitionStore& store, implemId_t id, ServerRecord& record) {
    // The count taken before the lookup marks where its own messages begin, so a miss removes only
    // those. With two messages already present, a failed lookup that adds a third leaves the first
    // two in place.
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    if (store.getServerById(id, record) == 0) return true;
    errors.removeFrom(before);
    return false;
}

bool storedDefinition(const DefinitionStore& store, const String& name, ServerRecord& record) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    if (store.getServerByName(name, record) == 0) return true;
    errors.removeFrom(before);
    return false;
}

// Enters key's value, forgetting an arbitrary other entry first when the map is full.
template <class Map, class Key, class Value>
void keepBounded(Map& map, const Key& key, const Value& value, size_t limit) {
    // Replacing the value of a key already present does not grow the map, so nothing is erased for
    // it. With a limit of 3 and three keys entered, updating one keeps all three, while a fourth
    // key first pushes one out and the size stays 3.
    if (map.size() >= limit && map.find(key) == map.end()) map.erase(map.begin());
    map[key] = value;
}

}  // namespace

StandInBroker::StandInBroker(Broker_proxy* stub, std::vector<ImpDescriptor> fixed,
                             std::vector<implemId_t> servers, const DefinitionStore& definitions)
    : StandInServer(stub),
      fixed_(std::move(fixed)),
      servers_(std::move(servers)),
      definitions_(definitions) {}

StandInBroker::~StandInBroker() = default;

const std::type_info& StandInBroker::typeId() const {
    return typeid(StandInBroker);
}

void* StandInBroker::castTo(const std::type_info& type) {
    if (type == typeid(StandInBroker)) return this;
    // Any type other than this class is looked for in both bases, and the two answers are merged
    // into one.
    return mergeCasts(Broker_interface::castTo(type), StandInServer::castTo(type));
}

int StandInBroker::state() {
    return StandInServer::state();
}

int StandInBroker::shutdown() {
    return StandInServer::shutdown();
}

BrokerProxy StandInBroker::proxy() {
    return BrokerProxy();
}

ImpDescriptor StandInBroker::describe(const ServerRecord& record) {
    ImpDescriptor descriptor;
    // Number and version are packed into one identifier, the form in which fixed_, served_ and
    // ready_ are searched or keyed; implementationNumber and implementationVersion take it apart
    // again for messages.
    descriptor.implemId = makeImplemId(record.imp(), record.vers());
    descriptor.name = record.name();
    descriptor.host = kDescribedHost;
    descriptor.protocol = record.protocol();
    descriptor.policy = static_cast<uint16_t>(record.policy());
    return descriptor;
}

int StandInBroker::getImpById(implemId_t id, ImpDescriptor& descrip) {
    // Fixed descriptions are searched first, so a stored definition with the same identifier
    // cannot replace one of them. When neither place knows the identifier, descrip is left
    // untouched and -1 is returned without a message.
    for (const ImpDescriptor& known : fixed_) {
        if (known.implemId != id) continue;
        descrip = known;
        return 0;
    }
    ServerRecord record;
    if (!storedDefinition(definitions_, id, record)) return -1;
    descrip = describe(record);
    return 0;
}

int StandInBroker::getImpByName(const String& name, ImpDescriptor& descrip) {
    // The same order as in getImpById: the first fixed description with this name wins over a
    // stored one.
    for (const ImpDescriptor& known : fixed_) {
        if (known.name != name) continue;
        descrip = known;
        return 0;
    }
    ServerRecord record;
    if (!storedDefinition(definitions_, name, record)) return -1;
    descrip = describe(record);
    return 0;
}

int StandInBroker::getAddrFor(const OBID& obj, methId_t, const String&,
                              AddrDescriptor& descrip) {
    // Only served_ is consulted, which setServedAddress fills. An implementation that merely
    // announced itself through implIsReady is in ready_ and gets no address here: it ends in ERROR
    // 122040 with its number and version.
    const auto found = served_.find(obj.implemId);
    if (found == served_.end()) {
        ExceptionHandler::instance().add(ERROR, 122040)
            << implementationNumber(obj.implemId) << implementationVersion(obj.implemId);
        return -1;
    }
    descrip = found->second;
    return 0;
}

int StandInBroker::implIsReady(const ImpDescriptor& descr, const AddrDescriptor& contact) {
    // Keyed by implementation, so a repeated announcement replaces the earlier address instead of
    // adding an entry.
    keepBounded(ready_, descr.implemId, contact, kMaxAnnouncements);
    return 0;
}

int StandInBroker::objIsReady(const ImpDescriptor& descr, const OBID& obj,
                              const AddrDescriptor& contact) {
    keepBounded(ready_, descr.implemId, contact, kMaxAnnouncements);
    // The object leads to its implementation, and ready_ leads from there to the address. The two
    // maps are bounded separately, so an object's entry can outlast the address of its
    // implementation.
    keepBounded(objects_, obj, descr.implemId, kMaxAnnouncements);
    return 0;
}

void StandInBroker::reportServerStats(const ServerStatistics&) {}

void StandInBroker::reportServerFailure(const ExceptionHandler&) {}

void StandInBroker::reportServerExit(int exitCode) {
    const Principal* caller = BOA::currentContext()->principal();
    ORB_log(kLogInfo, kExitReported, caller == nullptr ? 0 : static_cast<int>(caller->pid()),
            exitCode);
}

int StandInBroker::registerServer(const OBID&, implemId_t implemId, const String&, const OBID&,
                                  methId_t) {
    // Refused for every implementation: nothing is recorded, and the message carries only the
    // number and version.
    ExceptionHandler::instance().add(ERROR, 122041)
        << implementationNumber(implemId) << implementationVersion(implemId);
    return -1;
}

int StandInBroker::unregisterServer(const OBID&, implemId_t implemId, const String&,
                                    const OBID&, methId_t) {
    ExceptionHandler::instance().add(ERROR, 122041)
        << implementationNumber(implemId) << implementationVersion(implemId);
    return -1;
}

void StandInBroker::setServedAddress(implemId_t id, const AddrDescriptor& address) {
    // An identifier outside the list given to the constructor is ignored without a message; for a
    // listed one, a later address replaces the earlier.
    if (std::find(servers_.begin(), servers_.end(), id) != servers_.end()) served_[id] = address;
}
