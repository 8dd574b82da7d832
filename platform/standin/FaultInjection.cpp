// The stand-in's faults on cue. See platform/standin/FaultInjection.h.
#include "platform/standin/FaultInjection.h"

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "message/Messages116.h"
#include "orb/BOA.h"

#include <string>

namespace {

struct Faults {
    // In both settings 0 means switched off, which is why countSetting refuses a written 0.
    uint64_t stopAfter = 0;
    uint64_t refuseLocksAfter = 0;
    uint64_t answered = 0;
};

Faults& faults() {
    static Faults state;
    return state;
}

// The count of the setting (0 when unset or empty): 0, or -1 after ERROR 116050.
int countSetting(const char* key, uint64_t& count) {
    count = 0;
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(key);
    const std::string text = setting == nullptr ? std::string() : setting->value().chars();
    if (text.empty()) return 0;
    size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        // stoull throws for text without a leading number and for one out of range. A used of 0
        // then fails the length check below, as the text is not empty.
        used = 0;
    }
    // "12x" is refused because stoull stops after 2 of 3 characters. "-5" needs its own test,
    // since stoull accepts the sign and wraps to a huge value.
    if (used != text.size() || text[0] == '-' || value == 0) {
        ExceptionHandler::instance().add(ERROR, kMessageBadSetting) << key << text.c_str();
        return -1;
    }
    count = value;
    return 0;
}

}  // namespace

int FaultInjection::configure() {
    clear();
    Faults& state = faults();
    if (countSetting(kStopAfterSetting, state.stopAfter) != 0 ||
        countSetting(kRefuseLocksAfterSetting, state.refuseLocksAfter) != 0) {
        clear();
        return -1;
    }
    return 0;
}

bool FaultInjection::active() {
    return faults().stopAfter != 0 || faults().refuseLocksAfter != 0;
}

void FaultInjection::callAnswered() {
    Faults& state = faults();
    ++state.answered;
    // Tested for equality after counting, so with 3 the shutdown comes at the third answer and is
    // not repeated at later ones.
    if (state.stopAfter != 0 && state.answered == state.stopAfter) BOA::shutdown();
}

bool FaultInjection::refuseLock() {
    const Faults& state = faults();
    // With 5, locks are granted until five calls are answered and refused from then on, until
    // clear resets the count.
    if (state.refuseLocksAfter == 0 || state.answered < state.refuseLocksAfter) return false;
    ExceptionHandler::instance().add(ERROR, kMessageLocksRefusedOnCue) << static_cast<unsigned long>(state.refuseLocksAfter);
    return true;
}

uint64_t FaultInjection::answered() {
    return faults().answered;
}

void FaultInjection::clear() {
    faults() = Faults();
}

ReplyContext* CountingContext::create(ReplyTransport* connection) {
    return new CountingContext(connection);
}

int CountingContext::replySent(int ok) {
    // Counted whatever ok says, before the base class does its part.
    FaultInjection::callAnswered();
    return ReplyContext::replySent(ok);
}
