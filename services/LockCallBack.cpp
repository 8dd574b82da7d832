// The lock callback: the receiver's base, the callback stub's hand-written members, and the
// install and uninstall steps with the module's state.
#include "services/LockCallBack.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"
#include "orb/BOA.h"
#include "orb/INET_Addr.h"
#include "orb/ImplementationDef.h"
#include "orb/ORB_object.h"
#include "orb/ReportHandler.h"
#include "services/RawLockCallBack_proxy.h"

#include <memory>

namespace {

constexpr implemId_t kCallBackImp =
    (static_cast<implemId_t>(LockCallBack::kImplementationNumber) << 16) | LockCallBack::kImplementationVersion;
// The implementation's name when the ORB knows none for 99.1.
constexpr char kDefaultName[] = "lockcallback";
// The protocol when ZQ_protocol is not set for that name.
constexpr char kDefaultProtocol[] = "udp";
// The implementation lingers not, reports never and takes any number of instances.
constexpr long kLinger = 0;
constexpr long kReport = -1;
constexpr int kMaxInstances = -1;

// What the module holds while a callback is installed; empty at start.
struct CallBackState {
    RawLockCallBack handle;
    std::unique_ptr<ImplementationDef> implementation;
    std::unique_ptr<ReportHandler> reporter;
};

// Made on first use and never destroyed: a receiver destroyed during process exit (the object
// cache's, say, after an uninstall that failed because the services were gone) still finds
// the handle it must cut.
CallBackState& module() {
    static CallBackState* state = new CallBackState;
    return *state;
}

// The name of implementation 99.1 as the ORB finds it (served here, else remote, asking the
// broker for it), or the default name.
String implementationName() {
    const String found = ImplementationDef(kCallBackImp).name();
    return found.length() == 0 ? String(kDefaultName) : found;
}

// ZQ_protocol for the implementation's name as tool name, else the default protocol.
String protocolFor(const String& name) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(ZQKey::protocol, name);
    return setting == nullptr ? String(kDefaultProtocol) : setting->value();
}

ORB_object objectOf(const RawLockCallBack& handle) {
    return ORB_object(static_cast<ORB_proxy*>(handle.get()));
}

}  // namespace

LockCallBack::~LockCallBack() {
    // A stub that outlived its receiver must not call it: cut it, then let the handle go.
    RawLockCallBack& handle = module().handle;
    if (handle.isNull() || handle.get()->target() != this) return;
    handle.get()->setTarget(nullptr);
    handle = nullptr;
}

void LockCallBack::giveUp(const OBID&) {
    ExceptionHandler::instance().add(ERROR, 116004);
}

int LockCallBack::install(LockCallBack* receiver) {
    CallBackState& state = module();
    // The callback's rows are served by this process from here on.
    BOA::setClassImplementation(RawLockCallBack_classInfo.className, RawLockCallBack_servedCount,
                                RawLockCallBack_servedMethods, &RawLockCallBack_proxy::factory);
    const String protocol = protocolFor(implementationName());
    RawLockCallBack handle(new RawLockCallBack_proxy(receiver));
    std::unique_ptr<ImplementationDef> implementation =
        BOA::createImplementation(kImplementationNumber, kImplementationVersion, protocol);
    if (implementation == nullptr) {
        // An installed callback keeps its record (a second install finds 99.1 local already).
        ExceptionHandler::instance().add(ERROR, 116001);
        return -1;
    }
    state.implementation = std::move(implementation);
    state.implementation->setLinger(kLinger);
    state.implementation->setReport(kReport);
    state.implementation->setMaxInstances(kMaxInstances);
    if (BOA::objIsReady(objectOf(handle), *state.implementation, INET_Addr()) < 0) {
        ExceptionHandler::instance().add(ERROR, 116002);
        // The adapter has taken the listener out of the scheduler already; the implementation
        // goes too, so that the next install can make it anew (a local 99.1 left behind would
        // refuse it) and uninstall has nothing left that fails.
        BOA::deactivateImplementation(*state.implementation);
        state.implementation.reset();
        return -1;
    }
    state.handle = handle;
    state.reporter = std::make_unique<ReportHandler>(*state.implementation);
    state.reporter->start();
    return 0;
}

int LockCallBack::uninstall() {
    CallBackState& state = module();
    if (state.reporter != nullptr) {
        state.reporter->stop();
        state.reporter.reset();
    }
    if (!state.handle.isNull()) {
        if (BOA::deactivateObject(objectOf(state.handle)) == -1) return -1;
        state.handle = nullptr;
    }
    if (state.implementation != nullptr) {
        if (BOA::deactivateImplementation(*state.implementation) == -1) return -1;
        state.implementation.reset();
    }
    return 0;
}

const OBID& LockCallBack::callBackId() {
    const RawLockCallBack& handle = module().handle;
    return handle.isNull() ? OBID::nil() : handle.get()->id();
}

// A new callback object of this process: a fresh identifier of implementation 99.1 with
// extra word 0, present at once, forwarding to receiver.
RawLockCallBack_proxy::RawLockCallBack_proxy(LockCallBack* receiver)
    : ORB_proxy(RawLockCallBack_classInfo, kCallBackImp, 0) {
    setTarget(receiver);
}

void RawLockCallBack_proxy::giveUp(const OBID& cacheLock) {
    if (LockCallBack* receiver = target()) {
        receiver->giveUp(cacheLock);
        return;
    }
    ExceptionHandler::instance().add(ERROR, 116005);
}

// One giveUp per identifier, first to last.
void RawLockCallBack_proxy::giveUp(const ORB_Sequence<OBID>& cacheLocks) {
    cacheLocks.forEach([this](const OBID& cacheLock) {
        giveUp(cacheLock);
        return true;
    });
}
