// Client connections: serving one request (header, the deferred-reply refusal, the request's
// release notices, the kinds of request), the pending notices owed to the client, its
// subscriptions, and the connection's end.
#include "orb/ClientConnection.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/DispatchLookup.h"
#include "orb/FileAccept.h"
#include "orb/LocalImp.h"
#include "orb/MessageDrain.h"
#include "orb/NameServiceRequest.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_log.h"
#include "orb/Principal.h"
#include "orb/Probe.h"
#include "orb/ProbeAnswer.h"
#include "orb/ReplyContext.h"
#include "orb/ServerSide.h"
#include "orb/Timer_Queue.h"
#include "orb/UnknownText.h"
#include "templates/IndexIter.h"

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// File request methods.
constexpr methId_t kFileRead = 1;   // the client sends a file
constexpr methId_t kFileWrite = 2;  // the client fetches a file

const OBID* deltaKey(ObjectDelta* delta) {
    return &delta->id;
}

const OBID& idOf(const ORB_object& object) {
    return object.isNull() ? OBID::nil() : object.get()->id();
}

// Runs the end of a request on every way out of handleRequest: the implementation's request
// end, then the context leaves the stack.
class RequestScope {
public:
    RequestScope(LocalImp* implementation, ReplyContext* context) : implementation_(implementation) {
        BOA::pushContext(context);
    }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
    ~RequestScope() {
        implementation_->requestDone();
        BOA::popContext();
    }

private:
    LocalImp* implementation_;
};

// The description of a refused request: "(obj <target> meth <n>[ class "<name>"])" for object
// calls and file requests, empty otherwise.
String describeRequest(const RequestHeader& header) {
    if (header.kind != AbstractRequest::kObjectCall && header.kind != AbstractRequest::kFile) {
        return String();
    }
    char method[32];
    std::snprintf(method, sizeof method, "%lu", static_cast<unsigned long>(header.method));
    String text = String("(obj ") + header.target.asString() + " meth " + method;
    if (header.kind == AbstractRequest::kObjectCall) {
        text = text + " class \"" + header.className + "\"";
    }
    return text + ")";
}

// Who sent a refused request: the full credential's fields when it decodes, else the
// context's principal, else an unknown sender. A credential that does not decode leaves no
// message.
AuthORB_parms senderOf(const RequestHeader& header, const ReplyContext& context) {
    AuthORB_parms fields;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (header.credential.flavor == ClientAuth::kOrbFlavor &&
        ClientAuth::decode(header.credential, fields) == 0) {
        return fields;
    }
    errors.removeFrom(mark);
    const Principal* principal = context.principal();
    if (principal != nullptr) {
        fields.pid = principal->pid();
        fields.host = principal->host();
        fields.user = principal->user();
    } else {
        fields.host = kUnknownText;
        fields.user = kUnknownText;
    }
    return fields;
}

}  // namespace

ClientConnection::ClientConnection() : deltaIndex_(&deltaKey) {
    ServerSide::installLocalSide();
    BOA::currentContext()->create(this);
}

ClientConnection::~ClientConnection() {
    ReplyContext* ending = context();
    if (ending != nullptr) {
        BOA::pushContext(ending);
        ending->clearConnection();
        setContext(nullptr);
        if (aborted_ != 0) {
            ending->connectionAborted();
        } else {
            ending->connectionClosed();
        }
        BOA::popContext();
        delete ending;
    }
    releaseSubscriptions();
    for (IndexIter<ObjectDelta, OBID> walk(&deltaIndex_); walk.current() != nullptr; ++walk) {
        delete walk.current();
    }
    delete probes_;
}

void ClientConnection::releaseSubscriptions() {
    // Releasing the last reference deletes an object, which then leaves the very set being
    // walked: the pointers are copied first. Each one still holds this connection's
    // reference until it is released here, so none of them is gone before its turn.
    std::vector<ORB_proxy*> held;
    IdentSetIter<ORB_proxy> walk(proxies());
    for (ORB_proxy* proxy = walk.first(); proxy != nullptr; proxy = walk.next()) {
        held.push_back(proxy);
    }
    for (ORB_proxy* proxy : held) proxy->release();
}

void ClientConnection::objectChanged(const ORB_object& object) {
    deltaFor(idOf(object)).kind = ObjectDelta::kChanged;
}

void ClientConnection::objectDeleted(const ORB_object& object) {
    deltaFor(idOf(object)).kind = ObjectDelta::kDeleted;
}

void ClientConnection::objectReleased(const ORB_object&) {}

long ClientConnection::readProbeValue() {
    return -1;
}

void ClientConnection::requestUnreadable() {
    context()->logRaised();
    ExceptionHandler::instance().clear();
}

ObjectDelta& ClientConnection::deltaFor(const OBID& id) {
    ObjectDelta* delta = deltaIndex_.find(id);
    if (delta == nullptr) {
        delta = new ObjectDelta(id, ObjectDelta::kReported);
        deltaIndex_.add(delta);
    }
    return *delta;
}

void ClientConnection::dropDelta(const OBID& id) {
    delete deltaIndex_.removeKey(&id);
}

const ObjectDelta* ClientConnection::pendingDelta(const OBID& id) {
    return deltaIndex_.find(id);
}

int ClientConnection::pendingCount() {
    int count = 0;
    for (IndexIter<ObjectDelta, OBID> walk(&deltaIndex_); walk.current() != nullptr; ++walk) {
        ++count;
    }
    return count;
}

void ClientConnection::collectDeltas(ORB_Sequence<ObjectDelta>& list) {
    for (IndexIter<ObjectDelta, OBID> walk(&deltaIndex_); walk.current() != nullptr; ++walk) {
        const ObjectDelta& delta = *walk.current();
        if (delta.kind == ObjectDelta::kChanged || delta.kind == ObjectDelta::kDeleted) {
            *list.at(list.length, 1) = delta;
        }
    }
}

void ClientConnection::deltasSent(ORB_Sequence<ObjectDelta>& list) {
    for (int32_t i = 0; i < list.length; ++i) {
        const ObjectDelta sent = *list.at(i, 0);
        ObjectDelta* pending = deltaIndex_.find(sent.id);
        if (pending == nullptr) continue;
        if (sent.kind == ObjectDelta::kChanged) pending->kind = ObjectDelta::kReported;
        if (sent.kind == ObjectDelta::kDeleted) dropDelta(sent.id);
    }
}

void ClientConnection::markAllClean() {
    for (IndexIter<ObjectDelta, OBID> walk(&deltaIndex_); walk.current() != nullptr; ++walk) {
        walk.current()->kind = ObjectDelta::kReported;
    }
}

void ClientConnection::subscribe(const ORB_object& object) {
    // Subscriber::subscribe fetches a new subscription's object when its state word is 1.
    if (Subscriber::subscribe(object) != 0) return;
    object.get()->addReference();
}

int ClientConnection::handleRequest() {
    // Each request starts from a clean stack, so that its reply carries its own messages
    // only; what work outside any request left there is logged, not lost.
    MessageDrain::logAndDropFrom(0);
    LocalImp* served = implementation();
    served->countRequest();
    ReplyContext* serving = context();
    if (serving == nullptr) {
        std::clog << "handleRequest called without a context" << std::endl;
        served->requestDone();
        return -1;
    }
    RequestScope scope(served, serving);
    const int read = readHeader(header_);
    if (read < 0) {
        requestUnreadable();
        return read;
    }
    if (serving->deferred() != 0) return refuseWhileDeferred();
    const int status = serving->acceptRequest(header_);
    if (status != ReplyContext::kAuthOk) {
        serving->reject(status);
    } else {
        applyRequestDeltas();
        serve();
    }
    return serving->transmit(serving->reply());
}

int ClientConnection::refuseWhileDeferred() {
    ReplyContext* serving = context();
    const ReplyHeader& inProgress = serving->reply();
    if (header_.xid == inProgress.xid) return 0;
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(MESSAGE, 120074) << inProgress.kind;
    const AuthORB_parms sender = senderOf(header_, *serving);
    // The refusal is logged: the sender's texts go in with their control characters replaced.
    errors.add(MESSAGE, 120075) << header_.kind << static_cast<int>(sender.pid)
                                << ORB_logText(sender.host) << ORB_logText(sender.user)
                                << ORB_logText(describeRequest(header_));
    errors.add(INTERNAL, 120076) << static_cast<unsigned long>(inProgress.xid)
                                 << static_cast<unsigned long>(header_.xid);
    serving->logRaised();
    errors.clear();
    return 0;
}

void ClientConnection::applyRequestDeltas() {
    for (int32_t i = 0; i < header_.deltas.length; ++i) {
        const ObjectDelta delta = *header_.deltas.at(i, 0);
        if (delta.kind == ObjectDelta::kReleased) releaseObject(delta.id);
    }
}

void ClientConnection::releaseObject(const OBID& id) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    ORB_object object(id);
    const bool wasSubscribed = !object.isNull() && unsubscribe(object) == 0;
    errors.removeFrom(mark);
    if (!wasSubscribed) return;
    dropDelta(id);
    object.get()->fetched();
    object.get()->release();
}

void ClientConnection::serve() {
    switch (header_.kind) {
        case AbstractRequest::kPlain:
            break;
        case AbstractRequest::kObjectCall:
            serveObjectCall();
            break;
        case AbstractRequest::kFile:
            serveFileRequest();
            break;
        case AbstractRequest::kName:
            serveNameRequest();
            break;
        case AbstractRequest::kProbe:
            serveProbe();
            break;
        default:
            // The header reader turns every other kind away.
            ExceptionHandler::instance().add(ERROR, 120035);
            break;
    }
}

void ClientConnection::serveObjectCall() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (header_.target.isNil()) {
        errors.add(FATAL, 120015) << header_.target.asString();
        errors.add(ERROR, 120035);
        return;
    }
    ORB_DispatchFunction function = ORB_dispatchFunction(header_.className, header_.method);
    if (function == nullptr) {
        errors.add(ERROR, 120035);
        return;
    }
    context()->finishReply(dispatch(function, header_.target));
}

void ClientConnection::serveFileRequest() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (!ORB_isRemoteFile(header_.target)) {
        errors.add(FATAL, 120015) << header_.target.asString();
        errors.add(ERROR, 120035);
        return;
    }
    ORB_DispatchFunction handler = nullptr;
    if (header_.method == kFileRead) handler = &acceptFileRead;
    if (header_.method == kFileWrite) handler = &acceptFileWrite;
    if (handler == nullptr) {
        errors.add(ERROR, 120011) << static_cast<unsigned long>(header_.method);
        errors.add(ERROR, 120035);
        return;
    }
    context()->finishReply(dispatch(handler, header_.target));
}

void ClientConnection::serveNameRequest() {
    context()->finishReply(dispatch(&ORB_nameDispatch, header_.target));
}

void ClientConnection::serveProbe() {
    if (probes_ == nullptr) probes_ = new ProbeAnalyzer(*implementation());
    const long clientTime = readProbeValue();
    const long now = Timer_Queue::currentTime().seconds();
    context()->finishReply(ORB_answerProbe(*probes_, clientTime, now));
}
