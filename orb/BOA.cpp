// The object adapter: class installation, local implementations and their announcement, the
// context stack, the event loop with its signal handling and process control, and the fatal
// exit.
#include "orb/BOA.h"

#include "base/ExceptionHandler.h"
#include "base/QZList.h"
#include "base/ZQHost.h"
#include "orb/AddrDescriptor.h"
#include "orb/BOASeams.h"
#include "orb/Event_Handler.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/NameServiceRequest.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_log.h"
#include "orb/ORB_object.h"
#include "orb/ReplyContext.h"
#include "orb/ServerSide.h"
#include "orb/ServerSignalHandler.h"
#include "orb/SignalTable.h"
#include "orb/TimeValue.h"
#include "orb/WProcessControl.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kBoaModule[] = "BOA";
// The budget of one pass of the unlimited event loop.
constexpr long kPassSeconds = 1;
// The signals the default handler answers.
constexpr int kDefaultSignals[] = {SIGINT, SIGTERM};

// The handler of the default signals: it ends the event loop.
class BOADefaultHandler : public Event_Handler {
public:
    int signalled(int) override {
        BOA::shutdown();
        return 0;
    }
};

// The object adapter's process control.
class ProcessControlImp : public WProcessControl {
public:
    explicit ProcessControlImp(Reactor* scheduler) : WProcessControl(scheduler) {}
    ~ProcessControlImp() override = default;
};

// current is initialised from defaultContext, so defaultContext must stay declared before it.
// services stays null until setServiceSeam is called, and until then each announcement fails with
// an INTERNAL error.
struct BOAState {
    BOAState() : defaultContext(new ReplyContext(nullptr)), current(defaultContext) {}

    ReplyContext* defaultContext;
    ReplyContext* current;
    QZList<ReplyContext> stack;
    // Atomic because shutdown may set it from another thread while run reads it; the other members
    // belong to the scheduler's thread.
    std::atomic<int> stop{0};
    int exiting = 0;
    BOADefaultHandler* defaultHandler = nullptr;
    ProcessControlImp* processControl = nullptr;
    BOA_ListenerFactory* listeners = &ServerSide::listeners();
    BOA_ServiceSeam* services = nullptr;
    // Descriptors with the method tables that setClassImplementation installed.
    std::vector<std::unique_ptr<ORB_ClassInfo>> installed;
};

// Made on first use and never destroyed: contexts that end during exit still remove
// themselves from the stack, and the default handler stays valid for the signal table.
BOAState& state() {
    static BOAState* boa = new BOAState;
    return *boa;
}

// line is the __LINE__ of the place that found the problem, passed down so that the message names
// that place and not this helper.
void pushInternal(int line) {
    ExceptionHandler::instance().add(INTERNAL, 120017) << kBoaModule << line;
}

BOA_ServiceSeam* servicesFor(int line) {
    BOA_ServiceSeam* seam = state().services;
    if (seam == nullptr) pushInternal(line);
    return seam;
}

// The local side of the implementation of id served here, or null.
LocalImp* localOf(implemId_t id) {
    // Only the implementation id is filled in, because the lookup is for an implementation and not
    // for one of its objects.
    OBID key;
    key.implemId = id;
    return ORB_admin::instance()->localImplementationFor(key);
}

// The new top of the stack (or the default context) becomes current; it is activated when it
// is another context than previous.
void settleCurrent(ReplyContext* previous) {
    // Callers save previous before they change the stack, since boa.current is overwritten here.
    // With two entries left, at(1) becomes current. If the same context was stacked twice and one
    // entry went, current equals previous and no hook runs.
    BOAState& boa = state();
    boa.current = boa.stack.isEmpty() ? boa.defaultContext : boa.stack.at(boa.stack.count() - 1);
    if (boa.current != previous) boa.current->activated(previous);
}

void pushStartFailure() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(FATAL, 120019);
    errors.add(FATAL, 120035);
}

// Steps shared by implIsReady and objIsReady: opens the listener of local on address,
// registers it with the scheduler and reads its address. 0, or the negative result.
int openListener(LocalImp* local, const INET_Addr& address, INET_Addr& bound) {
    // A handle other than -1 means that the listener is already open; it is refused before open is
    // called, so the running listener is left as it is.
    if (local->getHandle() != -1 || local->open(address) != 0) {
        pushStartFailure();
        return -1;
    }
    if (local->localAddress(bound) != 0) {
        // The scheduler does not know the listener yet, so it is closed directly and not through
        // removeHandler. The same holds when registration fails below.
        local->closed(local->getHandle(), Event_Handler::kReadMask);
        return -1;
    }
    const int registered = BOA::scheduler()->registerHandler(local, Event_Handler::kReadMask);
    if (registered < 0) {
        pushStartFailure();
        local->closed(local->getHandle(), Event_Handler::kReadMask);
        return registered;
    }
    return 0;
}

// A negative answer of the broker or name server takes the listener out of the scheduler.
int withdrawOnFailure(LocalImp* local, int result) {
    // Meant for a listener that openListener has already registered. Results of 0 or more pass
    // through unchanged, so callers can return this call's value directly.
    if (result < 0) BOA::scheduler()->removeHandler(local, Event_Handler::kReadMask);
    return result;
}

// Made on demand, also by the first reaping in run, and made anew if it is needed after
// closeProcessControl has cleared the pointer.
ProcessControlImp* processControl() {
    BOAState& boa = state();
    if (boa.processControl == nullptr) boa.processControl = new ProcessControlImp(BOA::scheduler());
    return boa.processControl;
}

// A pass result that ends the loop: negative, for another reason than an interrupted call.
bool failed(int result, int error) {
    // The caller passes errno as it stood right after the call, before anything else can overwrite
    // it. A result of -1 with EINTR is no failure, so the loop simply goes on to its next step.
    return result < 0 && error != EINTR;
}

// Reaps exited processes: 0, or the failing result.
int reapProcesses() {
    ProcessControlImp* control = processControl();
    if (!control->hasExited()) return 0;
    const int reaped = control->reapExited();
    // A positive count of reaped processes and an interrupted call both become 0; the loop calls
    // this again after its next pass, so processes missed by an interrupted call get another turn.
    return failed(reaped, errno) ? reaped : 0;
}

// The listener of protocol for the description, or null.
LocalImp* makeListener(const String& protocol, const ImpDescriptor& descriptor) {
    BOA_ListenerFactory* factory = state().listeners;
    const bool tcp = protocol == "tcp";
    // The protocol is checked before the factory, so an unknown protocol is reported as such even
    // when no factory is installed.
    if (!tcp && protocol != "udp") {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(ERROR, 120011) << protocol;
        errors.add(ERROR, 120035);
        return nullptr;
    }
    if (factory == nullptr) {
        pushInternal(__LINE__);
        return nullptr;
    }
    return tcp ? factory->makeTcp(descriptor) : factory->makeUdp(descriptor);
}

}  // namespace

// The context must not be null: pushContext ignores null, but the destructor pops in any case and
// would then remove an entry that belongs to someone else.
BOA::ContextSwitch::ContextSwitch(ReplyContext* context) {
    BOA::pushContext(context);
}

BOA::ContextSwitch::~ContextSwitch() {
    BOA::popContext();
}

int BOA::setClassImplementation(const String& name, uint32_t count,
                                const ORB_MethodEntry* methods, ORB_Factory factory) {
    for (BindingDef* node = ORB_classList(); node != nullptr; node = node->next) {
        if (name != node->descriptor->className) continue;
        // Descriptors are static constants: the node gets a copy with the new table.
        auto descriptor = std::make_unique<ORB_ClassInfo>(*node->descriptor);
        descriptor->methodCount = count;
        descriptor->methods = methods;
        // The node keeps a plain pointer while installed takes ownership; moving the unique_ptr
        // does not move the descriptor, so the pointer stays good. A later call for the same class
        // copies this copy and keeps both, so descriptor pointers taken earlier remain valid too.
        node->descriptor = descriptor.get();
        node->factory = factory;
        state().installed.push_back(std::move(descriptor));
        return 0;
    }
    return -1;
}

int BOA::setHeartBeatSender(const ImplementationDef& implementation, TimeOutHandler* sender) {
    LocalImp* local = localOf(implementation.implemId());
    if (local == nullptr) return -1;
    local->setHeartBeatSender(sender);
    return 0;
}

std::unique_ptr<ImplementationDef> BOA::createImplementation(uint16_t number, uint16_t version,
                                                             const String& protocol) {
    std::unique_ptr<ImplementationDef> handle = ImplementationDef::find(number, version, protocol);
    if (handle == nullptr) return nullptr;
    ORB_admin* admin = ORB_admin::instance();
    Implementation* remote = admin->remoteEntryFor(handle->implemId());
    if (remote == nullptr) return nullptr;
    // Compares addresses, not text: only the object that defaultProtocol() returns selects the
    // protocol of the remote entry. Another String with the same text counts as an explicit
    // choice.
    const bool keepProtocol = &protocol == &ImplementationDef::defaultProtocol();
    LocalImp* local = makeListener(keepProtocol ? remote->protocol() : protocol,
                                   remote->descriptor());
    if (local == nullptr) return nullptr;
    // The remote entry goes only once the listener exists, so a wrong protocol or a missing
    // factory leaves the admin's tables as they were. The listener is also built from the remote
    // entry's descriptor, which has to be read before the removal.
    admin->removeImplementation(handle->implemId());
    admin->enterLocalImplementation(local);
    return handle;
}

// Opens and registers the listener before telling the broker, because the broker must be given the
// port really bound: asked for port 0, the listener may get 40123, and bound carries that number.
// A refusal by the broker undoes the registration through withdrawOnFailure.
int BOA::implIsReady(const ImplementationDef& implementation, const INET_Addr& address) {
    LocalImp* local = localOf(implementation.implemId());
    if (local == nullptr) return -1;
    INET_Addr bound;
    const int opened = openListener(local, address, bound);
    if (opened < 0) return opened;
    BOA_ServiceSeam* services = servicesFor(__LINE__);
    if (services == nullptr) return withdrawOnFailure(local, -1);
    ORB_object broker = ORB_admin::instance()->broker();
    const int result = services->implIsReady(broker, local->descriptor(), AddrDescriptor(bound));
    if (result < 0) return withdrawOnFailure(local, result);
    ORB_log(kLogInfo, "implementation %d.%d '%s' is ready: contact at %s port %d\n",
            implementationNumber(local->implemId()), implementationVersion(local->implemId()),
            local->name().chars(), local->protocol().chars(), bound.port());
    return result;
}

int BOA::deactivateImplementation(const ImplementationDef& implementation) {
    LocalImp* local = localOf(implementation.implemId());
    if (local == nullptr) {
        ExceptionHandler::instance().add(ERROR, 120022);
        return -1;
    }
    // The listener must leave the scheduler before it is deleted, or the scheduler would keep a
    // pointer to a dead handler. The deletion happens whatever removeHandler answers; that answer
    // is only passed on.
    const int result = scheduler()->removeHandler(local, Event_Handler::kReadMask);
    delete ORB_admin::instance()->removeLocalImplementation(implementation.implemId());
    return result;
}

// Works in stages: open and register the listener, attach the object, tell the broker, then the
// name server. A negative answer at either announcement takes the listener out of the scheduler
// and becomes the result, so the name server is not asked after the broker has refused.
int BOA::objIsReady(const ORB_object& object, const ImplementationDef& implementation,
                    const INET_Addr& address) {
    LocalImp* local = localOf(implementation.implemId());
    if (local == nullptr) return -1;
    INET_Addr bound;
    const int opened = openListener(local, address, bound);
    if (opened < 0) return opened;
    // A null handle is announced under the nil identifier. The id is a copy and is used for the
    // listener, both announcements and the log line.
    const OBID id = object.isNull() ? OBID::nil() : object.get()->id();
    local->setObject(id);
    BOA_ServiceSeam* services = servicesFor(__LINE__);
    if (services == nullptr) return withdrawOnFailure(local, -1);
    ORB_admin* admin = ORB_admin::instance();
    ORB_object broker = admin->broker();
    const AddrDescriptor contact(bound);
    const int announced = services->objIsReady(broker, local->descriptor(), id, contact);
    if (announced < 0) return withdrawOnFailure(local, announced);
    ORB_object nameServer = admin->nameServer();
    const ZQ_Host host;
    // The host name may be null; the name server is then given an empty string.
    const String hostName(host.name() == nullptr ? "" : host.name());
    const int registered = services->registerObjectHost(nameServer, id, hostName);
    if (registered < 0) return withdrawOnFailure(local, registered);
    ORB_log(kLogInfo, "object %d.%d '%s' is ready: contact at %s port %d\n",
            implementationNumber(local->implemId()), implementationVersion(local->implemId()),
            id.className.chars(), local->protocol().chars(), bound.port());
    return registered;
}

int BOA::deactivateObject(const ORB_object& object) {
    if (object.isNull()) return -1;
    BOA_ServiceSeam* services = servicesFor(__LINE__);
    if (services == nullptr) return -1;
    ORB_object nameServer = ORB_admin::instance()->nameServer();
    const OBID id = object.get()->id();
    // The name server comes first: if it refuses, the object is not marked deleted and the caller
    // can try again.
    if (services->unregisterObjectHost(nameServer, id) < 0) return -1;
    object->markDeleted();
    ORB_log(kLogInfo, "deactivated object '%s'\n", id.className.chars());
    return 0;
}

void BOA::markDeleted(const ORB_object& object) {
    // A null handle looks up the nil identifier; when no proxy is found, nothing happens.
    const OBID& id = object.isNull() ? OBID::nil() : object.get()->id();
    if (ORB_proxy* proxy = ORB_admin::findProxy(id)) proxy->markDeleted();
}

uint32_t BOA::extraOf(const ORB_object& object) {
    return object.isNull() ? 0 : object.get()->id().extra;
}

ReplyContext* BOA::currentContext() {
    return state().current;
}

ReplyContext* BOA::defaultContext() {
    return state().defaultContext;
}

void BOA::pushContext(ReplyContext* context) {
    if (context == nullptr) return;
    BOAState& boa = state();
    ReplyContext* previous = boa.current;
    // The new context is in place before its activated hook runs, so a hook that asks for
    // currentContext gets the new one. Pushing the context that is already current adds an entry,
    // which needs its own pop, but calls no hook.
    boa.current = context;
    boa.stack.append(context);
    if (context != previous) context->activated(previous);
}

void BOA::popContext() {
    BOAState& boa = state();
    if (boa.stack.isEmpty()) return;
    ReplyContext* previous = boa.current;
    boa.stack.removeLast();
    settleCurrent(previous);
}

void BOA::removeContext(ReplyContext* context) {
    BOAState& boa = state();
    ReplyContext* previous = boa.current;
    // Goes from the top down, so removeAt shifts only entries already checked. Removing A from [A,
    // B, A] takes out index 2, then index 0, and leaves [B]; B becomes current and is activated
    // with A as the previous context.
    for (int i = boa.stack.count() - 1; i >= 0; --i) {
        if (boa.stack.at(i) == context) boa.stack.removeAt(i);
    }
    settleCurrent(previous);
}

int BOA::contextDepth() {
    return state().stack.count();
}

int BOA::setNameHandler(NameHandler* handler) {
    NameHandler::setRegistered(handler);
    return 0;
}

void BOA::watchProcess(Process* process) {
    processControl()->watch(process);
}

void BOA::unwatchProcess(Process* process) {
    processControl()->unwatch(process);
}

void BOA::closeProcessControl() {
    BOAState& boa = state();
    // Deleting null does nothing, so a second close is harmless. Clearing the pointer keeps later
    // calls from using the deleted object.
    delete boa.processControl;
    boa.processControl = nullptr;
}

void BOA::installSignalHandlers() {
    BOAState& boa = state();
    // One handler serves both signals and is kept for later calls, since each run comes through
    // here.
    if (boa.defaultHandler == nullptr) boa.defaultHandler = new BOADefaultHandler;
    for (int signalNumber : kDefaultSignals) {
        // A handler that the program registered earlier wins. On a second run the default handler
        // itself is found here and is not registered twice.
        if (SignalTable::handler(signalNumber) != nullptr) continue;
        scheduler()->registerSignalHandler(signalNumber, boa.defaultHandler, nullptr);
    }
}

ORB_Scheduler* BOA::scheduler() {
    return ORB_admin::instance()->scheduler();
}

int BOA::run() {
    BOAState& boa = state();
    // Clears the flag left by an earlier shutdown, so that the loop can be run again; a shutdown
    // requested before this line does not stop the new loop.
    boa.stop = 0;
    installSignalHandlers();
    while (boa.stop == 0) {
        // Set afresh for each pass because handleEvents takes the budget by reference and may
        // change it. The one-second cap brings even an idle loop back to the reaping and the
        // console check.
        TimeValue budget(kPassSeconds, 0);
        const int pass = scheduler()->handleEvents(budget);
        // errno must be read directly after handleEvents; any call placed between them could
        // change it.
        if (failed(pass, errno)) return pass;
        const int reaped = reapProcesses();
        if (reaped < 0) return reaped;
        ServerSignalHandler* console = ServerSignalHandler::instance();
        // A pending console signal is only read here, not cleared, so the caller of run can still
        // find it after the loop has ended with 0.
        if (console != nullptr && console->pending() != 0) return 0;
    }
    return 0;
}

int BOA::run(const TimeValue& limit) {
    BOAState& boa = state();
    boa.stop = 0;
    installSignalHandlers();
    while (boa.stop == 0) {
        TimeValue budget = limit;
        const int pass = scheduler()->handleEvents(budget);
        if (failed(pass, errno)) return pass;
        // handleEvents leaves the unused time in budget. With a limit of 5 seconds, an event after
        // 2 leaves 3 and the loop goes on with a fresh 5; a pass without events leaves 0 and ends
        // it. The limit therefore bounds the waiting of one pass, not the whole run.
        if (budget == TimeValue()) return 0;
        const int reaped = reapProcesses();
        if (reaped < 0) return reaped;
    }
    return 0;
}

void BOA::shutdown() {
    // The flag must be set before the wake-up: a pass woken first could find stop still 0 and
    // start waiting again. Without a current scheduler only the flag is set.
    state().stop = 1;
    if (ORB_Scheduler* running = ORB_Scheduler::current()) running->notifyChange();
}

void BOA::fatalExit() {
    BOAState& boa = state();
    boa.current->logRaised();
    // Set before std::exit, so that destructors of static objects and exit handlers can ask
    // exiting(). std::exit does not unwind the stack: a ContextSwitch still open in a caller does
    // not pop its context.
    boa.exiting = 1;
    std::exit(EXIT_FAILURE);
}

int BOA::exiting() {
    return state().exiting;
}

// The previous factory is returned so that a caller can put it back later. With null installed,
// createImplementation fails with an INTERNAL error for "tcp" and "udp".
BOA_ListenerFactory* BOA::setListenerFactory(BOA_ListenerFactory* factory) {
    BOA_ListenerFactory* previous = state().listeners;
    state().listeners = factory;
    return previous;
}

// The seam is looked up anew by each operation, so a change takes effect with the next
// announcement. It is not owned and must outlive its use here.
BOA_ServiceSeam* BOA::setServiceSeam(BOA_ServiceSeam* seam) {
    BOA_ServiceSeam* previous = state().services;
    state().services = seam;
    return previous;
}
