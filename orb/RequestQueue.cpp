// RequestQueue: the attempts of one invocation, the probe before each, and the list of
// pending requests.
#include "orb/RequestQueue.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_proxy.h"
#include "orb/RemoteImp.h"
#include "orb/ServerConnection.h"
#include "orb/Subscriber.h"

namespace {

// Name of this file in internal-error messages.
constexpr char kQueueModule[] = "requestque";
// Attempts of one invocation.
constexpr int kAttempts = 3;
// Probe answers.
constexpr int kProbeFailed = -1;
constexpr int kLeaveServer = 1;

}  // namespace

RequestQueue::~RequestQueue() {
    pending_.clear();
}

RequestQueue& RequestQueue::standard() {
    static RequestQueue queue;
    return queue;
}

// Makes up to three attempts, asking the request for its connection anew each time. Only a lost
// connection leads to another attempt; a timeout or any other outcome of the call ends the loop at
// once.
int RequestQueue::invoke(AbstractRequest& request, int flags) {
    int result = kSendFailed;
    if (request.prepare() == -1) return result;
    ExceptionHandler& errors = ExceptionHandler::instance();
    ExceptionHandler before;
    // Taken after prepare(), so messages pushed there survive. Restoring this copy at the start of
    // each attempt drops what the previous one pushed.
    before = errors;
    const bool isProbe = request.kind() == AbstractRequest::kProbe;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        errors = before;
        ServerConnection* connection = request.connection();
        if (connection == nullptr) return kNoConnection;
        // A probe request is not itself preceded by a probe, which would otherwise repeat without
        // end.
        if (!isProbe) {
            const int mark = errors.count();
            const int answer = connection->probe();
            if (answer == kProbeFailed) {
                // A failed probe does not stop the attempt: its messages are removed down to the
                // mark and the call goes ahead on the same connection.
                errors.removeFrom(mark);
            } else if (answer == kLeaveServer) {
                if (connection->leaveServer() == -1) errors.removeFrom(mark);
                // The old connection goes whether or not leaveServer() succeeded, so
                // request.connection() must not hand the same pointer out again.
                delete connection;
                connection = request.connection();
                // The result depends on the attempt: kSendFailed on the first, kConnectionLost
                // after an earlier loss.
                if (connection == nullptr) return result;
                if (RemoteImp* implementation = connection->implementation()) {
                    SwitchSubscriber::notifySwitch(connection, *implementation);
                }
            }
        }
        // Lives on the stack for this attempt only, so it must not reach remove(), which deletes
        // its argument.
        PendingRequest pending(&request, connection, flags);
        const int code = connection->call(pending);
        if (code == ServerConnection::kTimedOut) return kTimedOut;
        if (code != ServerConnection::kConnectionLost) return pending.state;
        // A lost probe returns without a retry and without deleting the connection.
        if (isProbe) return kConnectionLost;
        delete connection;
        result = kConnectionLost;
    }
    return kConnectionLost;
}

int RequestQueue::send(AbstractRequest&, int) {
    // The message includes the source line, so moving this code changes its text.
    ExceptionHandler::instance().add(INTERNAL, 120017) << kQueueModule << __LINE__;
    return -1;
}

int RequestQueue::receive(AbstractRequest&, int) {
    ExceptionHandler::instance().add(INTERNAL, 120017) << kQueueModule << __LINE__;
    return -1;
}

ServerConnection* RequestQueue::connection(RemoteImp& implementation, const OBID& target,
                                           methId_t method, const String& host) {
    return implementation.connection(target, method, host);
}

void RequestQueue::remove(PendingRequest* pending) {
    pending_.remove(pending);
    delete pending;
}

void RequestQueue::clear() {
    pending_.clearAndDestroy();
}

// Returns the first match in list order, or null. The entry stays in the list, so the caller must
// not delete it directly.
template <class Test>
PendingRequest* RequestQueue::findFirst(Test test) const {
    SListIter<PendingRequest> walk(pending_);
    while (PendingRequest* pending = walk.next()) {
        if (test(*pending)) return pending;
    }
    return nullptr;
}

PendingRequest* RequestQueue::findByRequest(const AbstractRequest* request) const {
    return findFirst([request](const PendingRequest& p) { return p.request == request; });
}

PendingRequest* RequestQueue::findByXid(uint32_t xid) const {
    return findFirst([xid](const PendingRequest& p) { return p.xid == xid; });
}

// Matching the connection is not enough: a kDone entry without the kRetrying flag is passed over,
// while one with the flag is found.
PendingRequest* RequestQueue::findByConnection(const ServerConnection* connection) const {
    return findFirst([connection](const PendingRequest& p) {
        return p.connection == connection &&
               (p.state == PendingRequest::kCreated || (p.flags & PendingRequest::kRetrying) != 0);
    });
}

PendingRequest* RequestQueue::findFinished() const {
    return findFirst([](const PendingRequest& p) { return p.state == PendingRequest::kDone; });
}
