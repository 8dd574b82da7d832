// FileRequest: the body of a file request, its result and its failure report.
#include "orb/FileRequest.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/Addr.h"
#include "orb/AddrDescriptor.h"
#include "orb/INET_Addr.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_stream.h"
#include "orb/TransportSeam.h"

namespace {

// The status with which a server agrees, and the status of a result that does not read.
constexpr int kAgreed = 0;
// Differs from kAgreed, so a status that was never read counts as a refusal.
constexpr int kNoStatus = -1;

}  // namespace

FileRequest::FileRequest(const OBID& target, int upload, int parameter)
    : AbstractRequest(kFile),
      target_(target),
      upload_(upload),
      parameter_(parameter),
      body_(new MemRecStream(MemRecStream::kEncode)) {}

FileRequest::~FileRequest() = default;

ServerConnection* FileRequest::connection() {
    return ORB_admin::instance()->connectionFor(target_, static_cast<methId_t>(method()), String());
}

void FileRequest::write(ORB_ostream& out) {
    if (!out.writable()) return;
    body_->setPackingOff();
    body_->reset(MemRecStream::kEncode);
    *body_ << parameter_;
    body_->endOfRecord();
    // The record is completed and checked before anything goes to out, so a record that cannot be
    // built leaves no target or method behind in the stream.
    if (body_->good()) {
        out << target_ << method();
        body_->writeTo(out);
    } else {
        ExceptionHandler::instance().add(ERROR, 120018);
        out.setFlag();
    }
    body_->reset(MemRecStream::kRelease);
}

void FileRequest::read(ORB_istream& in) {
    if (!in.readable()) return;
    body_->setPacking(true);
    body_->reset(MemRecStream::kDecode);
    if (body_->readFrom(in) == 0) body_->skipRecord();
    std::unique_ptr<AddrDescriptor> answered(new AddrDescriptor);
    // Preset in case the read below fails and leaves the variable untouched.
    int status = kNoStatus;
    *body_ >> status;
    *body_ >> *answered;
    if (!body_->good()) {
        ExceptionHandler::instance().add(ERROR, 120018);
        in.setFlag();
    }
    body_->reset(MemRecStream::kRelease);
    // The stream is tested after the failure branch has flagged it, so a body with status 0 but an
    // unreadable address still gives accepted 0.
    accepted_ = status == kAgreed && in.good() ? 1 : 0;
    // On acceptance ownership moves to address_. Otherwise address_ becomes null, dropping the
    // address of any earlier reply, and answered frees its own object.
    address_.reset(accepted_ == 1 ? answered.release() : nullptr);
}

void FileRequest::failed(int code) {
    // Without a connection no implementation is looked up, and raiseFailure gets null.
    Implementation* implementation = code == ORB_TransportSeam::kNoConnection
                                         ? nullptr
                                         : ORB_admin::instance()->implementationFor(target_);
    raiseFailure(code, implementation, String());
    // Codes 0 and 1 also name the direction and the target; higher codes get only what
    // raiseFailure reports.
    if (code <= ORB_TransportSeam::kSendFailed) {
        const Message direction = upload_ == 1 ? Message(MESSAGE, 120054) : Message(MESSAGE, 120055);
        ExceptionHandler::instance().add(ERROR, 120053) << direction.text() << target_.asString();
    }
}

const Addr& FileRequest::address() const {
    // The reference points into address_, so a later read() ends its validity.
    if (address_ == nullptr) return Addr::anyAddress;
    return address_->inetAddr();
}
