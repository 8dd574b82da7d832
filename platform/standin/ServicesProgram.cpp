// The stand-in server's start, serving and stop.
#include "platform/standin/ServicesProgram.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "orb/BOA.h"
#include "orb/Event_Handler.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_open.h"
#include "orb/ORB_Scheduler.h"
#include "orb/Policy.h"
#include "platform/standin/DefinitionStore.h"
#include "platform/standin/FaultInjection.h"
#include "platform/standin/LockTable.h"
#include "platform/standin/StandInBroker.h"
#include "platform/standin/StandInLockManager.h"
#include "platform/standin/StandInNameServer.h"
#include "platform/standin/StandInServiceSeam.h"
#include "platform/standin/StateFile.h"
#include "services/Broker_proxy.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/NameServer_proxy.h"
#include "services/ORBClient_impl.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Brings up a broker, a name server and a lock manager in one process on the loopback address,
// runs their event loop and takes them down again. start fills Parts step by step and returns -1
// at the first step that fails; whatever was built by then is left to the destructor of Parts. The
// broker comes first, the name server second and the lock manager third in the implementations and
// in the ports, and readyLine relies on that order. start has to succeed before readyLine and
// serve are of use.
constexpr char kLoopback[] = "127.0.0.1";
constexpr char kLockManagerIdKey[] = "ZQ_lockmanager_id";
constexpr char kBrokerPortKey[] = "ZQ_brokerport";
constexpr char kLocalHost[] = "localhost";
constexpr char kTcp[] = "tcp";
constexpr char kUdp[] = "udp";
// The implementations of the stand-in's two servers and of every client's lock callback.
constexpr char kNameServerName[] = "nameserver";
constexpr char kLockManagerName[] = "lockmanager";
constexpr char kLockCallBackName[] = "lockcallback";
// Seconds between server reports: none (the stand-in is the broker they would go to).
constexpr long kNoReports = -1;
constexpr int kLargestPort = 65535;

ORB_proxy* makeNothing(const OBID&) {
    return nullptr;
}

ImpDescriptor described(implemId_t id, const char* name, const char* protocol, uint16_t policy) {
    ImpDescriptor descriptor;
    descriptor.implemId = id;
    descriptor.name = name;
    descriptor.host = kLocalHost;
    descriptor.protocol = protocol;
    descriptor.policy = policy;
    descriptor.report = kNoReports;
    return descriptor;
}

// The identifier the setting names: 0, or -1 after ERROR 120015 with its text.
int wellKnownId(const char* key, OBID& id) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(key);
    const String text = setting == nullptr ? String() : setting->value();
    if (id.fromString(text) == 0) return 0;
    errors().add(ERROR, 120015) << text;
    return -1;
}

// The broker port (ZQ_brokerport; unset: 0, any free port): 0, or -1 after ERROR 122045.
int brokerPortSetting(unsigned short& port) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kBrokerPortKey);
    const std::string text = setting == nullptr ? std::string() : setting->value().chars();
    if (text.empty()) {
        port = 0;
        return 0;
    }
    size_t used = 0;
    long value = -1;
    try {
        // stol stops at the first character that is no digit and sets used to the count it read:
        // "80x" gives 80 with used 2 against a size of 3, which the check below refuses. It throws
        // when there is no number at all or one too large for a long.
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        // The text is not empty here, so a count of 0 cannot equal its size and the check below
        // reports the error.
        used = 0;
    }
    if (used != text.size() || value < 0 || value > kLargestPort) {
        errors().add(ERROR, 122045) << text.c_str();
        return -1;
    }
    port = static_cast<unsigned short>(value);
    return 0;
}

// The port of a local implementation's open listener, 0 when it has none.
unsigned short portOf(const ImplementationDef& implementation) {
    OBID key;
    key.implemId = implementation.implemId();
    LocalImp* local = ORB_admin::instance()->localImplementationFor(key);
    INET_Addr bound;
    // The address is asked of the open listener, since a listener requested at port 0 gets its
    // real port only when it is bound.
    if (local == nullptr || local->localAddress(bound) != 0) return 0;
    return bound.port();
}

// A hang-up (the stand-in's terminal closed, its session ended) stops the stand-in as SIGTERM
// does: its loop ends, and everything is taken down in order.
class HangUpHandler : public Event_Handler {
public:
    int signalled(int) override {
        BOA::shutdown();
        return 0;
    }
};

}  // namespace

struct ServicesProgram::Parts {
    // Undoes start from any point it reached: the flags and null tests skip what was never set up.
    // The order matters, because a registered pointer has to be withdrawn before its object goes,
    // and the ORB is closed only after the implementations and stubs that use it are released.
    ~Parts() {
        // The scheduler was given a pointer to hangUp, a member of Parts, so it has to drop it
        // before the members are destroyed.
        if (hangUpRouted) ORB_admin::instance()->scheduler()->removeSignalHandler(SIGHUP);
        for (std::unique_ptr<ImplementationDef>& implementation : implementations) {
            if (implementation != nullptr) BOA::deactivateImplementation(*implementation);
        }
        implementations.clear();
        counting.reset();
        FaultInjection::clear();
        // BOA was given a plain pointer to the seam, so it is unset before the seam is destroyed.
        // The seam in turn was built on the broker and name server objects, hence it goes before
        // their stubs are let go.
        BOA::setServiceSeam(nullptr);
        seam.reset();
        // The server objects behind these stubs were handed the definitions and the lock table.
        // Both are still alive here, as members are destroyed only after this body has run.
        broker = nullptr;
        nameServer = nullptr;
        lockManager = nullptr;
        if (orbOpen) {
            BOA::closeProcessControl();
            ORB_close();
        }
        services_destroyDispatchStatics();
        ORB_clearClassList();
    }

    bool orbOpen = false;
    HangUpHandler hangUp;
    bool hangUpRouted = false;
    DefinitionStore definitions;
    std::unique_ptr<LockTable> locks;
    Broker broker;
    NameServer nameServer;
    LockManager lockManager;
    // Plain pointers for start's own use; the destructor above deletes none of the three.
    StandInBroker* brokerImpl = nullptr;
    StandInNameServer* nameServerImpl = nullptr;
    StandInLockManager* lockManagerImpl = nullptr;
    std::unique_ptr<StandInServiceSeam> seam;
    // The broker's, the name server's and the lock manager's local implementations.
    std::vector<std::unique_ptr<ImplementationDef>> implementations;
    // Filled by start once each implementation is ready; a port stays 0 until then.
    unsigned short ports[3] = {0, 0, 0};
    // The current context while a fault is set, whose kind every connection's context takes.
    std::unique_ptr<CountingContext> counting;
};

ServicesProgram::ServicesProgram() : parts_(std::make_unique<Parts>()) {}

// Defaulted here rather than in the header because unique_ptr can delete Parts only where that
// type is complete.
ServicesProgram::~ServicesProgram() = default;

int ServicesProgram::start(int& argc, char** argv) {
    Parts& p = *parts_;
    services_setUp();
    if (ORB_open(argc, argv) != 0) return -1;
    p.orbOpen = true;
    // The program name alone makes argc 1, so a larger count means an argument that ORB_open did
    // not take as a setting.
    if (argc > 1) {
        errors().add(ERROR, 122044);
        return -1;
    }
    if (FaultInjection::configure() != 0) return -1;
    if (FaultInjection::active()) {
        p.counting = std::make_unique<CountingContext>();
        BOA::pushContext(p.counting.get());
    }
    String statePath;
    unsigned short brokerPort = 0;
    LockTable::Options lockOptions;
    // The conditions run from left to right and stop at the first failure: the path has to be
    // known before the store is opened with it, and the limit and port are read only once the
    // store is open.
    if (StateFile::configuredPath(statePath) != 0 || p.definitions.open(statePath) != 0 ||
        LockTable::configuredMaxLocks(lockOptions.maxLocks) != 0 ||
        brokerPortSetting(brokerPort) != 0) {
        return -1;
    }
    p.locks = std::make_unique<LockTable>(lockOptions);

    OBID nameServerId, lockManagerId;
    if (wellKnownId(ORB_admin::kNameServerIdKey, nameServerId) != 0 ||
        wellKnownId(kLockManagerIdKey, lockManagerId) != 0) {
        return -1;
    }
    const OBID brokerId = ORB_admin::brokerId();
    // Positions count: fixed[1] and fixed[2] are entered in ORB_admin below, so the name server
    // and the lock manager have to stay second and third.
    const std::vector<ImpDescriptor> fixed = {
        described(brokerId.implemId, ORB_admin::kBrokerService, kUdp, kPolicyBroker),
        described(nameServerId.implemId, kNameServerName, kTcp, kPolicyShared),
        described(lockManagerId.implemId, kLockManagerName, kTcp, kPolicyShared),
        described(StandInBroker::kLockCallBackImp, kLockCallBackName, kUdp, kPolicyShared)};

    // The stubs of the well-known identifiers, each with its implementation attached.
    p.broker = Broker(brokerId);
    p.nameServer = NameServer(nameServerId);
    p.lockManager = LockManager(new StandInLockManager_proxy(lockManagerId));
    if (p.broker.isNull() || p.nameServer.isNull() || p.lockManager.isNull()) return -1;
    // The list in braces names the identifiers for which setServedAddress will take an address;
    // the broker's own is not among them.
    p.brokerImpl = new StandInBroker(p.broker.get(), fixed,
                                     {nameServerId.implemId, lockManagerId.implemId},
                                     p.definitions);
    p.broker->setLocalObject(p.brokerImpl);
    p.nameServerImpl = new StandInNameServer(p.nameServer.get(), p.definitions);
    p.nameServer->setLocalObject(p.nameServerImpl);
    p.lockManagerImpl = new StandInLockManager(p.lockManager.get(), *p.locks);
    p.lockManager->setLocalObject(p.lockManagerImpl);

    p.seam = std::make_unique<StandInServiceSeam>(*p.brokerImpl, *p.nameServerImpl);
    // Set before the implementations are made ready below, since the announcements made there go
    // through the seam to these two objects.
    BOA::setServiceSeam(p.seam.get());
    if (ORBClient_impl::install() != 0 ||
        BrokerImplemServer_impl::installServerSide(&makeNothing) != 0 ||
        BOA::setClassImplementation("Broker", Broker_servedCount, Broker_servedMethods,
                                    &makeNothing) != 0 ||
        BOA::setClassImplementation("NameServer", NameServer_servedCount,
                                    NameServer_servedMethods, &makeNothing) != 0 ||
        BOA::setClassImplementation("LockManager", LockManager_servedCount,
                                    LockManager_servedMethods, &makeNothing) != 0) {
        return -1;
    }

    ORB_admin* admin = ORB_admin::instance();
    admin->addImplementation(fixed[1]);
    admin->addImplementation(fixed[2]);
    // One row for each server, in the order of p.implementations and p.ports; the loops below pair
    // them by index. Only the broker has a configurable port, the other two pass 0 for any free
    // one.
    const struct {
        implemId_t id;
        const char* protocol;
        unsigned short port;
        StandInServer* server;
    } served[] = {{brokerId.implemId, kUdp, brokerPort, p.brokerImpl},
                  {nameServerId.implemId, kTcp, 0, p.nameServerImpl},
                  {lockManagerId.implemId, kTcp, 0, p.lockManagerImpl}};
    for (const auto& s : served) {
        // The identifier is split into its number and version here: 2.1 is passed as 2 and 1.
        std::unique_ptr<ImplementationDef> implementation = BOA::createImplementation(
            static_cast<uint16_t>(implementationNumber(s.id)),
            static_cast<uint16_t>(implementationVersion(s.id)), s.protocol);
        if (implementation == nullptr) return -1;
        implementation->setReport(kNoReports);
        p.implementations.push_back(std::move(implementation));
        // Binds the server object to its implementation, whose administration it becomes.
        s.server->state();
    }
    // A second pass, so that all three server objects are bound to their implementations before
    // the first one is made ready.
    for (size_t i = 0; i < p.implementations.size(); ++i) {
        // Only a negative result is a failure. Implementations already made ready stay in
        // p.implementations, where the destructor of Parts deactivates them.
        if (BOA::implIsReady(*p.implementations[i], INET_Addr(served[i].port, kLoopback)) < 0) {
            return -1;
        }
        p.ports[i] = portOf(*p.implementations[i]);
    }
    BOA::installSignalHandlers();
    // A failed registration does not fail start; the flag only records whether the destructor has
    // a handler to remove.
    p.hangUpRouted = ORB_admin::instance()->scheduler()->registerSignalHandler(SIGHUP, &p.hangUp, nullptr) == 0;
    return 0;
}

String ServicesProgram::readyLine() const {
    const std::string line = "zqservices: ready: broker udp port " + std::to_string(parts_->ports[0]) +
                             ", name server tcp port " + std::to_string(parts_->ports[1]) +
                             ", lock manager tcp port " + std::to_string(parts_->ports[2]);
    return String(line.c_str());
}

int ServicesProgram::serve() {
    const int result = BOA::run();
    // Read after the loop has ended but before the destructor of Parts clears the fault settings.
    if (FaultInjection::active()) {
        std::cerr << "zqservices: answered " << FaultInjection::answered() << " calls" << std::endl;
    }
    return result;
}
