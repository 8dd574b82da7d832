// Name requests: the client's request, the registered handler and the name dispatch.
#include "orb/NameServiceRequest.h"

#include "base/ExceptionHandler.h"
#include "orb/Implementation.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_admin.h"
#include "orb/TransportSeam.h"
#include "orb/ValueArgs.h"

namespace {

// Name of this file in internal-error messages.
constexpr char kNameServiceModule[] = "nameservice";
// The answer of a name request before (or without) a resolution.
constexpr int kNoAnswer = -1;

// Handing out a reference lets one function serve both lookup and assignment. The local static is
// null from its first use, whatever order the program's static objects are built in.
NameHandler*& registeredHandler() {
    static NameHandler* handler = nullptr;
    return handler;
}

// The static arguments of the name dispatch: result, name, text.
struct NameDispatchArgs {
    // Members are built in declaration order, so list already holds its null-terminated addresses
    // when args receives it; keep args declared last. The list points into this very object, so a
    // copy would still refer to the original's arguments.
    NameDispatchArgs() : list{&result, &name, &text, nullptr}, args(list, 0) {}

    ORB_IntValuedArg result{ORB_AbstractArgument::kOutput};
    ORB_StringValuedArg name{ORB_AbstractArgument::kInput};
    ORB_StringValuedArg text{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list[4];
    ORB_Args args;
};

}  // namespace

NameServiceRequest::NameServiceRequest(const String& service, const String& name, ORB_Args* args)
    : AbstractRequest(kName),
      service_(service),
      name_(name),
      args_(args),
      body_(new MemRecStream(MemRecStream::kEncode)) {}

NameServiceRequest::~NameServiceRequest() = default;

ServerConnection* NameServiceRequest::connection() {
    ORB_admin* admin = ORB_admin::instance();
    Implementation* implementation = admin->implementationByName(service_);
    if (implementation == nullptr || implementation->remote() == nullptr) return nullptr;
    ORB_TransportSeam* seam = admin->transportSeam();
    if (seam == nullptr) {
        ExceptionHandler::instance().add(INTERNAL, 120017) << kNameServiceModule << __LINE__;
        return nullptr;
    }
    return seam->connection(*implementation->remote(), implementation->object(), 0, String());
}

void NameServiceRequest::write(ORB_ostream& out) {
    if (!out.writable()) return;
    const bool packed = ORB_RequestBody::packInputs(*body_, args_);
    ORB_RequestBody::send(out, *body_, packed);
}

void NameServiceRequest::read(ORB_istream& in) {
    if (!in.readable()) return;
    ORB_RequestBody::receive(in, *body_, args_);
}

// The service is looked up only when a connection existed; with kNoConnection, raiseFailure gets a
// null implementation.
void NameServiceRequest::failed(int code) {
    Implementation* implementation = nullptr;
    if (code != ORB_TransportSeam::kNoConnection) {
        implementation = ORB_admin::instance()->implementationByName(service_);
    }
    raiseFailure(code, implementation, String());
    // Without a connection, or when sending failed, the service never saw the question.
    if (code <= ORB_TransportSeam::kSendFailed) {
        ExceptionHandler::instance().add(ERROR, 120051) << name_ << service_;
    }
}

// The arguments point at locals of this call, which outlive the synchronous invoke. The outputs
// land in answer and text first, so a reply that fails halfway changes neither result nor the
// returned -1. A handler that itself answers -1 looks the same to the caller, except that result
// is then replaced.
int NameServiceRequest::resolve(const String& service, const String& name, String& result) {
    int answer = kNoAnswer;
    String input = name;
    String text = result;
    ORB_IntArg answerArg(ORB_AbstractArgument::kOutput);
    ORB_StringArg nameArg(ORB_AbstractArgument::kInput);
    ORB_StringArg textArg(ORB_AbstractArgument::kOutput);
    answerArg.value = &answer;
    nameArg.value = &input;
    textArg.value = &text;
    ORB_AbstractArgument* list[] = {&answerArg, &nameArg, &textArg, nullptr};
    ORB_Args args(list, 0);
    NameServiceRequest request(service, name, &args);
    const int invoked = request.invoke(0);
    if (invoked == 0) result = text;
    return invoked == 0 ? answer : kNoAnswer;
}

NameHandler::~NameHandler() {
    // Only the current registration is cleared: if A was replaced by B, destroying A leaves B
    // registered.
    if (registeredHandler() == this) registeredHandler() = nullptr;
}

NameHandler* NameHandler::registered() {
    return registeredHandler();
}

void NameHandler::setRegistered(NameHandler* handler) {
    registeredHandler() = handler;
}

ORB_Args* ORB_nameDispatch(const OBID& target, ORB_istream& in) {
    static NameDispatchArgs statics;
    // The arguments outlive each request, so the outputs are reset first; otherwise a request that
    // finds no handler would return the previous client's answer and text.
    statics.result.value = kNoAnswer;
    statics.text.value = String();
    statics.args.unpack(in, ORB_AbstractArgument::kInput);
    // Checked before the handler runs, so that it never resolves a name that was not fully read.
    if (!in.good()) {
        ExceptionHandler::instance().add(ERROR, 120018);
        return nullptr;
    }
    NameHandler* handler = NameHandler::registered();
    if (handler == nullptr) {
        ExceptionHandler::instance().add(ERROR, 120065) << target.asString();
    } else {
        statics.result.value = handler->resolve(statics.name.value, statics.text.value);
    }
    // The caller gets a pointer to the static list and must pack it before the next dispatch
    // overwrites the values.
    return &statics.args;
}
