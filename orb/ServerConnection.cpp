// ServerConnection: the parts both connection kinds share: the credential and the outgoing
// notices, the answer of a matching reply, informational notices, leaving a server and the
// destruction that makes the connection's proxies stale.
#include "orb/ServerConnection.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "orb/MessageDrain.h"
#include "orb/OBID.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_stream.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"
#include "orb/PendingRequest.h"
#include "orb/RemoteImp.h"
#include "orb/ReplyHeader.h"
#include "orb/ServiceSeam.h"
#include "orb/TimeValue.h"

#include <vector>

namespace {

// The built-in wait: the ORB scheduler's.
class SchedulerWaiter : public ServerConnection::Waiter {
public:
    // The scheduler is looked up at every wait and not kept.
    int waitForInput(int socket, const TimeValue& period) override {
        return ORB_admin::instance()->scheduler()->waitForInput(socket, period);
    }
};

SchedulerWaiter& builtInWaiter() {
    static SchedulerWaiter waiter;
    return waiter;
}

ServerConnection::Waiter* installedWaiter = nullptr;

}  // namespace

// setInstance answers the stack it replaces, which is kept for restore. Nested scopes must
// therefore end in the reverse order of their start.
CurrentErrorStack::CurrentErrorStack(ExceptionHandler& stack)
    : previous_(ExceptionHandler::setInstance(&stack)) {}

void CurrentErrorStack::restore() {
    // A null previous_ marks a scope already restored, so the destructor does nothing after an
    // explicit restore and cannot displace a stack installed since.
    if (previous_ == nullptr) return;
    ExceptionHandler::setInstance(previous_);
    previous_ = nullptr;
}

ServerConnection::Waiter* ServerConnection::setWaiter(Waiter* waiter) {
    // The previous pointer is null when the built-in waiter was in use; handing it back to
    // setWaiter restores that state.
    Waiter* previous = installedWaiter;
    installedWaiter = waiter;
    return previous;
}

ServerConnection::Waiter& ServerConnection::waiter() {
    return installedWaiter != nullptr ? *installedWaiter : builtInWaiter();
}

ServerConnection::ServerConnection(RemoteImp* implementation) : implementation_(implementation) {}

ServerConnection::~ServerConnection() {
    // The proxies are gathered first and changed afterwards, so the walk over the set has ended
    // before setStateWord runs on its members.
    std::vector<ORB_proxy*> held;
    IdentSetIter<ORB_proxy> walk(proxies());
    for (ORB_proxy* proxy = walk.first(); proxy != nullptr; proxy = walk.next()) {
        held.push_back(proxy);
    }
    for (ORB_proxy* proxy : held) proxy->setStateWord(ORB_proxy::kStale);
    // Told last, when the proxies are already stale. The implementation gets this pointer while
    // the object is being destroyed, so it may use it to forget the connection but not keep it.
    if (implementation_ != nullptr) implementation_->connectionClosed(this);
}

void ServerConnection::objectReleased(const ORB_object& object) {
    const OBID& id = object.isNull() ? OBID::nil() : object.get()->id();
    *deltas_.at(deltas_.length, 1) = ObjectDelta(id, ObjectDelta::kReleased);
}

void ServerConnection::clearDeltas() {
    deltas_.clear();
}

int ServerConnection::showInfo(const ReplyHeader& reply) {
    if (reply.kind == ReplyHeader::kInfo) {
        Messenger::report(Message::info(120037) << implementationName() << reply.info);
    }
    return 0;
}

int ServerConnection::leaveServer() {
    ORB_ServiceSeam& services = ORB_ServiceSeam::current();
    OBID record;
    // The null test must come first, as the lookup takes its identifier from the implementation.
    // Either failure means there is no record to search for servers.
    if (implementation_ == nullptr ||
        services.findImplementation(implementation_->implemId(), record) != 0) {
        return -1;
    }
    OBID client;
    const OBID server = ORB_findServer(record, nullptr, client);
    // ORB_findServer also fills client, which is not needed here; a nil server means none knew
    // this process, so there is nothing to disconnect.
    if (server.isNil()) return 0;
    return services.disconnect(server, OBID::nil());
}

void ServerConnection::applyDeltas(ORB_Sequence<ObjectDelta>& deltas) {
    ORB_applyDeltas(deltas);
}

const String& ServerConnection::implementationName() const {
    // Static because the method answers a reference, which has to outlive the call.
    static const String unknown("<unknown>");
    return implementation_ != nullptr ? implementation_->name() : unknown;
}

TimeValue ServerConnection::callTimeout() const {
    static const TimeValue builtIn(60, 0);
    return implementation_ != nullptr ? Implementation::timeout(*implementation_) : builtIn;
}

// True means only that the request may be tried again. False covers both a raised error and a
// reply that was read, so the caller tells these apart by the error stack and errorCode_.
bool ServerConnection::readAnswer(PendingRequest& pending, ReplyHeader& reply, ORB_istream& in,
                                  bool honourAllStale) {
    if (!reply.isSuccess()) {
        // Tested before raiseError, so that a reply leading to a retry leaves no message on the
        // error stack.
        if (pending.mayRetry() != 0) return true;
        reply.raiseError();
        return false;
    }
    // Only an answer of 0 lets the reply's notices and results through; otherwise neither is
    // touched.
    if (acceptVerifier(auth_.credential, reply.accepted.verifier) == 0) {
        if (honourAllStale && reply.accepted.flag != 0) {
            // Takes the place of the single notices. It runs before the results are read, so
            // proxies that the results create afterwards are not reached by it.
            ORB_admin::instance()->objects().invalidateAll();
        } else {
            applyDeltas(reply.accepted.deltas);
        }
        in >> *pending.request;
    }
    // An error code set earlier in the exchange is kept, and the message is added only together
    // with the code set here.
    if (errorCode_ == kNoError && !in.good()) {
        errorCode_ = kReceiveFailed;
        ExceptionHandler::instance().add(ERROR, 120036);
    }
    return false;
}

void ServerConnection::dropSince(int mark, bool logThem) {
    if (logThem) {
        MessageDrain::logAndDropFrom(mark);
        return;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    // mark is the message count from before the decoding: with a mark of 3 and a count of 5, two
    // messages were pushed since and go. With nothing new, removeFrom is not called.
    if (errors.count() > mark) errors.removeFrom(mark);
}
