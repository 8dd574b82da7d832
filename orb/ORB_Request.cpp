// Requests: invocation, failure reports and the body of an object call.
#include "orb/ORB_Request.h"

#include "orb/BrokerPort.h"
#include "orb/Implementation.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_stream.h"
#include "orb/TimeValue.h"
#include "orb/TransportSeam.h"
#include "orb/UnknownText.h"

namespace {

// Name of this file in internal-error messages.
constexpr char kRequestModule[] = "orb_request";
// Stands for the implementation's name and host when no implementation is known.
// No broker answers at a host and port.
constexpr int kNoBrokerMessage = 120096;
// The call time-out named when no implementation is known (the built-in ZQ_orb_timeout).
constexpr long kDefaultTimeoutMs = 60000;
// Shown for a method index without a row in the method table.
constexpr char kUnknownSignature[] = "?";

// The installed transport, or null after pushing INTERNAL 120017 for the line.
ORB_TransportSeam* transportFor(int line) {
    // Asked anew on each call, so a request uses whatever transport is installed at that moment.
    // instance() makes the ORB_admin on demand, but only open() gives it the standard transport; a
    // request made before that, with none installed, ends in the message below.
    ORB_TransportSeam* seam = ORB_admin::instance()->transportSeam();
    if (seam == nullptr) ExceptionHandler::instance().add(INTERNAL, 120017) << kRequestModule << line;
    return seam;
}

}  // namespace

AbstractRequest::~AbstractRequest() = default;

void AbstractRequest::write(ORB_ostream&) {}

void AbstractRequest::read(ORB_istream&) {}

void AbstractRequest::failed(int code) {
    raiseFailure(code, nullptr, String());
}

// Without a transport this answers -1 and does not call failed: INTERNAL 120017 has already given
// the reason, and there is no completion code to report.
int AbstractRequest::invoke(int flags) {
    ORB_TransportSeam* seam = transportFor(__LINE__);
    if (seam == nullptr) return -1;
    const int code = seam->invoke(*this, flags);
    // The request's own messages are kept whatever the outcome, so that no message the
    // server sent is lost; the failure report comes on top of them.
    if (errors_.count() > 0) {
        ExceptionHandler::instance().append(errors_);
        // Emptied after the copy, so that invoking the same request again does not append the old
        // messages a second time.
        errors_.clear();
    }
    if (code != ORB_TransportSeam::kAnswered) {
        failed(code);
        return -1;
    }
    return 0;
}

int AbstractRequest::send(int arg) {
    ORB_TransportSeam* seam = transportFor(__LINE__);
    return seam == nullptr ? -1 : seam->send(*this, arg);
}

int AbstractRequest::receive(int arg) {
    ORB_TransportSeam* seam = transportFor(__LINE__);
    return seam == nullptr ? -1 : seam->receive(*this, arg);
}

// Each text falls back on its own. With host "alpha" and no implementation the message names
// "<unknown>" at "alpha"; with an empty host and an implementation it names the implementation's
// name and host; with neither, both texts are "<unknown>".
void AbstractRequest::raiseFailure(int code, Implementation* imp, const String& host) {
    String where = host;
    if (where.length() == 0) where = imp != nullptr ? imp->host() : String(kUnknownText);
    const String name = imp != nullptr ? imp->name() : String(kUnknownText);
    ExceptionHandler& errors = ExceptionHandler::instance();
    switch (code) {
        case ORB_TransportSeam::kNoConnection:
            errors.add(ERROR, 120020);
            break;
        case ORB_TransportSeam::kSendFailed:
            errors.add(ERROR, 120056) << name << where;
            break;
        case ORB_TransportSeam::kReceiveFailed:
            errors.add(ERROR, 120057) << name << where;
            break;
        case ORB_TransportSeam::kTimedOut: {
            // The time-out is looked up for the implementation, not for the host text, so a
            // host-specific request may name one host here and show the time-out configured for
            // another. Without an implementation the message shows 60000.
            const long ms = imp != nullptr ? Implementation::timeout(*imp).milliseconds()
                                           : kDefaultTimeoutMs;
            errors.add(ERROR, 120014) << name << where << ms;
            break;
        }
        case ORB_TransportSeam::kConnectionLost:
            errors.add(ERROR, 120063) << name << where;
            break;
        default:  // 3 and 4: the reply's own messages say what happened
            // Returns instead of breaking, so these codes do not reach the broker hint below
            // either. invoke still answers -1 for them.
            return;
    }
    // The hint needs a known implementation. ORB_Request and ORB_HostSpecificRequest pass null for
    // kNoConnection, so their reports of that code stop at ERROR 120020.
    if (imp != nullptr && name == kBrokerServiceName) {
        // No broker, the first thing a new user meets: say where it was looked for and how
        // to have one.
        const int port = brokerPort(where, imp->protocol());
        errors.add(ERROR, kNoBrokerMessage) << where << port;
    }
}

ORB_ostream& operator<<(ORB_ostream& s, AbstractRequest& request) {
    if (!s.writable()) return s;
    s << request.kind();
    request.write(s);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, AbstractRequest& request) {
    request.read(s);
    return s;
}

bool ORB_RequestBody::packInputs(MemRecStream& body, ORB_Args* args) {
    // The mode is set for each direction because one body serves both: receive turns packing on,
    // and a request that is written again must not send its arguments with images.
    body.setPackingOff();
    body.reset(MemRecStream::kEncode);
    if (args != nullptr) args->pack(body, ORB_AbstractArgument::kInput);
    // The record is closed even when args is null, so a call without arguments has a body of the
    // same form as one with them.
    body.endOfRecord();
    return body.good();
}

void ORB_RequestBody::send(ORB_ostream& out, MemRecStream& body, bool packed) {
    if (packed) {
        body.writeTo(out);
    } else {
        ExceptionHandler::instance().add(ERROR, 120018);
        // write has no result, so the failure is passed on through the state of the stream.
        out.setFlag();
    }
    body.reset(MemRecStream::kRelease);
}

void ORB_RequestBody::receive(ORB_istream& in, MemRecStream& body, ORB_Args* args) {
    body.setPacking(true);
    body.reset(MemRecStream::kDecode);
    // There is no early exit when the block does not read: unpack runs all the same, and the
    // single good() test below catches both kinds of failure.
    if (body.readFrom(in) == 0) body.skipRecord();
    if (args != nullptr) args->unpack(body, ORB_AbstractArgument::kOutput);
    if (!body.good()) {
        // While the transport reads a reply, the request's own list is the current error stack.
        // This message therefore lands there first and reaches the process stack when invoke
        // appends that list.
        ExceptionHandler::instance().add(ERROR, 120018);
        in.setFlag();
    }
    body.reset(MemRecStream::kRelease);
}

// The target is copied, but the descriptor and args are held by address and must outlive the
// request. An index without a row leaves method_ null; the request can still be written, since
// write sends the index and not the row.
ORB_Request::ORB_Request(const OBID& target, const ORB_ClassInfo& descriptor,
                         methId_t methodIndex, ORB_Args* args)
    : AbstractRequest(kObjectCall),
      target_(target),
      descriptor_(&descriptor),
      methodIndex_(methodIndex),
      method_(descriptor.method(methodIndex)),
      args_(args),
      body_(new MemRecStream(MemRecStream::kEncode)) {}

ORB_Request::~ORB_Request() = default;

ServerConnection* ORB_Request::connection() {
    return ORB_admin::instance()->connectionFor(target_, methodIndex_, String());
}

void ORB_Request::write(ORB_ostream& out) {
    if (!out.writable()) return;
    // The arguments are packed before anything of the body is written, so a failed packing leaves
    // no target, index or class name on the stream. The kind is already there by then, written by
    // operator<<.
    const bool packed = ORB_RequestBody::packInputs(*body_, args_);
    if (packed) {
        out << target_ << static_cast<unsigned long>(methodIndex_) << descriptor_->className;
    }
    ORB_RequestBody::send(out, *body_, packed);
}

void ORB_Request::read(ORB_istream& in) {
    if (!in.readable()) return;
    ORB_RequestBody::receive(in, *body_, args_);
}

const char* ORB_Request::signature() const {
    return method_ != nullptr ? method_->signature : kUnknownSignature;
}

// For kNoConnection the lookup is skipped: implementationFor asks the broker about an identifier
// it does not hold, which could add another remote call and more messages to the report. For the
// other codes such messages come before the failure report, because the lookup runs first.
Implementation* ORB_Request::implementationForFailure(int code) const {
    if (code == ORB_TransportSeam::kNoConnection) return nullptr;
    return ORB_admin::instance()->implementationFor(target_);
}

void ORB_Request::failed(int code) {
    raiseFailure(code, implementationForFailure(code), String());
    // Relies on the order of the codes: 0 and 1 pass, while a failed receive (2) or a time-out (5)
    // gets only the message of raiseFailure.
    if (code <= ORB_TransportSeam::kSendFailed) {
        ExceptionHandler::instance().add(ERROR, 120048) << descriptor_->name << signature();
    }
}

ORB_HostSpecificRequest::ORB_HostSpecificRequest(const OBID& target, const String& host,
                                                 const ORB_ClassInfo& descriptor,
                                                 methId_t methodIndex, ORB_Args* args)
    : ORB_Request(target, descriptor, methodIndex, args), host_(host) {}

ServerConnection* ORB_HostSpecificRequest::connection() {
    return ORB_admin::instance()->connectionFor(target(), methodIndex(), host_);
}

// Calls raiseFailure directly and not ORB_Request::failed, which would add ERROR 120048 beside the
// 120049 that also names the host.
void ORB_HostSpecificRequest::failed(int code) {
    raiseFailure(code, implementationForFailure(code), host_);
    if (code <= ORB_TransportSeam::kSendFailed) {
        ExceptionHandler::instance().add(ERROR, 120049)
            << descriptor().name << signature() << host_;
    }
}
