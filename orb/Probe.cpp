// Probes: the probe request, the sample window and the delay decision.
#include "orb/Probe.h"

#include "base/ExceptionHandler.h"
#include "orb/Implementation.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_proxy.h"
#include "orb/ORB_stream.h"
#include "orb/RemoteImp.h"
#include "orb/ServerConnection.h"
#include "orb/TransportSeam.h"
#include "orb/UnknownText.h"

#include <cstdlib>

namespace {

// The smallest window a collector keeps.
constexpr int kSmallestWindow = 1;
// The maximum instances that switches the delay test off.
constexpr int kSingleInstance = 1;

}  // namespace

ProbeRequest::ProbeRequest(ServerConnection* connection, long clientTime, ORB_Args* args)
    : AbstractRequest(kProbe),
      clientTime_(clientTime),
      body_(new MemRecStream(MemRecStream::kEncode)),
      connection_(connection),
      args_(args) {}

ProbeRequest::~ProbeRequest() = default;

void ProbeRequest::write(ORB_ostream& out) {
    if (!out.writable()) return;
    // The same body also receives the reply, so it is reset to encoding before each send. The
    // record is closed with nothing put in it: a probe carries no arguments.
    body_->setPackingOff();
    body_->reset(MemRecStream::kEncode);
    body_->endOfRecord();
    // Taken before anything goes out, so the client time is written only in front of a usable
    // body; send is told the outcome either way.
    const bool built = body_->good();
    if (built) out << clientTime_;
    ORB_RequestBody::send(out, *body_, built);
}

void ProbeRequest::read(ORB_istream& in) {
    if (!in.readable()) return;
    ORB_RequestBody::receive(in, *body_, args_);
}

void ProbeRequest::failed(int code) {
    // The connection and its implementation may each be null; the message below then uses the
    // unknown text as the name.
    RemoteImp* implementation = connection_ != nullptr ? connection_->implementation() : nullptr;
    raiseFailure(code, implementation, String());
    if (code <= ORB_TransportSeam::kSendFailed) {
        ExceptionHandler::instance().add(ERROR, 120052)
            << (implementation != nullptr ? implementation->name() : String(kUnknownText));
    }
}

// Raises a zero or negative capacity to 1, which also keeps the modulo in add from dividing by
// zero.
ProbeCollector::ProbeCollector(int capacity)
    : capacity_(capacity < kSmallestWindow ? kSmallestWindow : capacity) {}

ProbeCollector::~ProbeCollector() {
    samples_.clearAndDestroy();
}

// Stores the absolute difference, so the order of the two times does not matter. The window fills
// by appending, then new samples overwrite old ones in a ring.
void ProbeCollector::add(long a, long b) {
    Probe* sample = new Probe(static_cast<int>(std::labs(a - b)));
    if (samples_.count() < capacity_) {
        samples_.append(sample);
        return;
    }
    // The list holds plain pointers, so the replaced sample must be deleted before its slot is
    // overwritten.
    delete samples_.at(next_);
    samples_.set(next_, sample);
    // With a capacity of 3 the slot runs 0, 1, 2 and back to 0.
    next_ = (next_ + 1) % capacity_;
}

int ProbeCollector::spread() const {
    const int n = samples_.count();
    if (n == 0) return -1;
    unsigned sum = 0;
    int smallest = samples_.at(0)->delay;
    for (int i = 0; i < n; ++i) {
        const int delay = samples_.at(i)->delay;
        sum += static_cast<unsigned>(delay);
        if (delay < smallest) smallest = delay;
    }
    // The mean, rounded down, less the smallest delay: 10, 14 and 30 give 54 / 3 - 10 = 8. An
    // amount common to all delays, such as a fixed clock difference, cancels out.
    return static_cast<int>(sum / static_cast<unsigned>(n)) - smallest;
}

// The window and both limits are copied from the descriptor here, while maxInstances is read
// afresh at each decision.
ProbeAnalyzer::ProbeAnalyzer(Implementation& implementation)
    : implementation_(implementation),
      minSamples_(implementation.descriptor().probeMinSamples),
      maxDelay_(implementation.descriptor().probeMaxDelay),
      collector_(implementation.descriptor().probeWindow) {}

void ProbeAnalyzer::addSample(long clientTime, long serverTime) {
    collector_.add(clientTime, serverTime);
}

int ProbeAnalyzer::delayTooLarge() const {
    if (implementation_.descriptor().maxInstances == kSingleInstance) return 0;
    // The count must exceed the minimum: with 5, the test starts at six samples.
    if (collector_.count() <= minSamples_) return 0;
    return collector_.spread() >= maxDelay_ ? 1 : 0;
}
