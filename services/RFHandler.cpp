// The serving end of a remote-file transfer: one block per input event, the file closed once
// with the outcome under the requester's principal.
#include "services/RFHandler.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/BOA.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/ServingSeams.h"
#include "services/RFFilter.h"
#include "services/RemoteFile_proxy.h"

namespace {

// The source name that the handler's internal errors carry.
constexpr char kSourceName[] = "rfhandler";

void pushInternal(int line) {
    ExceptionHandler::instance().add(ERROR, 120017) << kSourceName << line;
}

void pushSocketFailure() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(ERROR, 120013);
}

}  // namespace

// The filter keeps a reference to this object as its connection. A mode without a filter leaves
// filter_ null, which open() turns into an error.
RFHandler::RFHandler(const RemoteFile& served, std::unique_ptr<Principal> requester,
                     std::FILE* file, int direction, int mode, int socket,
                     const TimeValue& patience)
    : served_(served), context_(new ReplyContext(std::move(requester))),
      file_(file), direction_(direction), fileOpen_(file != nullptr ? 1 : 0),
      patience_(patience) {
    setHandle(socket);
    filter_ = RFFilter::create(mode, file_, *this);
}

RFHandler::~RFHandler() {
    filter_.reset();
    finish(0);
    ORB_Scheduler* scheduler = ORB_Scheduler::current();
    if (scheduler != nullptr && timerScheduled_) scheduler->cancelTimer(this);
    if (registered_ && scheduler != nullptr) {
        // Cleared before the removal, because closed() deletes the handler while registered_ is
        // set and would delete it a second time here.
        registered_ = 0;
        scheduler->removeHandler(this, kReadMask);
    }
    if (SOCK::getHandle() >= 0) SOCK::close();
}

bool RFHandler::sends() const {
    return direction_ == RemoteFileSeam::kServerWrites;
}

int RFHandler::open() {
    mask_ = kReadMask;
    ORB_Scheduler* scheduler = BOA::scheduler();
    if (filter_ == nullptr) {
        pushInternal(__LINE__);
    } else if (limitWaits(*this, patience_) != 0) {
        pushSocketFailure();
    } else if (scheduler->registerHandler(this, kReadMask) != 0) {
        pushInternal(__LINE__);
    } else {
        registered_ = 1;
        timerScheduled_ = scheduler->scheduleTimer(this, nullptr, patience_, patience_) == 0;
        // Registration comes first because a failed send ends in fail(), which relies on the
        // scheduler to delete the handler. No member may be touched after this call, and 0 keeps
        // the caller from deleting it again.
        if (sends()) handleStatus(filter_->send(), Step::kData);
        return 0;
    }
    SOCK::close();
    mask_ = 0;
    return -1;
}

int RFHandler::inputReady(int) {
    if (!fileOpen_) return -1;
    active_ = true;
    if (!sends()) {
        // The result can be ignored: the filter keeps its state, and writeHeader sends it on, so a
        // failed store reaches the client as kind 3.
        filter_->receive();
        handleStatus(filter_->writeHeader(0), Step::kAcknowledgement);
        return 0;
    }
    unsigned count = 0;
    // Kept in a local because handleStatus may delete the handler; filter_ is used again only for
    // state 0, which handleStatus leaves alone.
    const int acknowledged = filter_->readHeader(count);
    handleStatus(acknowledged, Step::kAcknowledgement);
    if (acknowledged == RFFilter::kMore) handleStatus(filter_->send(), Step::kData);
    return 0;
}

// With a patience of 30 s, input at 10 s lets the tick at 30 s pass and clear active_; without
// more input the tick at 60 s fails the transfer.
int RFHandler::timeOut(const TimeValue&, const void*) {
    if (active_) {
        active_ = false;
        return 0;
    }
    if (fileOpen_) {
        ORB_log(kLogWarning, "file transfer on fd %d: the client went silent\n", SOCK::getHandle());
    }
    fail();
    return 0;
}

void RFHandler::handleStatus(int state, Step step) {
    if (state >= RFFilter::kFailed) {
        fail();
        return;
    }
    if (state != RFFilter::kDone) return;
    const Step last = sends() ? Step::kData : Step::kAcknowledgement;
    if (step == last) finish(1);
}

void RFHandler::fail() {
    // The file must be closed first, since the removal deletes the handler.
    finish(0);
    BOA::scheduler()->removeHandler(this, kReadMask);
}

void RFHandler::finish(int success) {
    if (!fileOpen_) return;
    // Cleared first so that the outcome is reported once: after finish(1), the destructor's
    // finish(0) returns at the test above.
    fileOpen_ = 0;
    const BOA::ContextSwitch requester(context_.get());
    RemoteFile_proxy* proxy = served_.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->refresh();
    proxy->closeFile(file_, success);
    file_ = nullptr;
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (errors.count() == 0) return;
    context_->logRaised();
    errors.clear();
}

int RFHandler::closed(int, short) {
    if (mask_ != 0 && SOCK::close() != 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(Message::systemError());
        BOA::currentContext()->logRaised();
        errors.clear();
    }
    mask_ = 0;
    // Set only when the scheduler drops the handler on its own account; during destruction it is
    // already 0. The delete also closes a still open file as failed.
    if (registered_) {
        registered_ = 0;
        delete this;
    }
    return 0;
}
