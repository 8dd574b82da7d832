// The implementation base: parameter setters with their configuration write-back, the call
// time-out and the application of a description's tuning values.
#include "orb/Implementation.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/TimeUnits.h"
#include "base/ZQEnvironment.h"
#include "orb/TimeValue.h"

#include <cstdio>

namespace {

// The time-out when the configuration gives none (or 0).
constexpr long kDefaultTimeoutSeconds = 60;

// Room for the decimal text of any long, or of two ints and a blank.
constexpr int kNumberTextSize = 48;

}  // namespace

// The parameter view is given this object while it is still being built, so it is bound to this
// one implementation for life.
Implementation::Implementation(const ImpDescriptor& descriptor)
    : descriptor_(descriptor), parameters_(this) {}

Implementation::~Implementation() = default;

String Implementation::getParameter(const String& name) {
    return parameters_.get(name);
}

int Implementation::setParameter(const String& name, const String& value) {
    return parameters_.set(name, value);
}

TimeValue Implementation::timeout(Implementation& implementation) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(ZQKey::orb_timeout,
                                                               implementation.host());
    const long milliseconds = setting == nullptr ? 0 : setting->intValue();
    // Zero covers both a missing variable and one whose text reads as 0, so a configured 0 cannot
    // mean "no waiting".
    if (milliseconds == 0) return TimeValue(kDefaultTimeoutSeconds, 0);
    // Splits the milliseconds into whole seconds and a remainder in microseconds: 2500 gives 2
    // seconds and 500000 microseconds.
    return TimeValue(milliseconds / kMillisecondsPerSecond,
                     (milliseconds % kMillisecondsPerSecond) * kMicrosecondsPerMillisecond);
}

TimeValue Implementation::setTimeout(const TimeValue& timeout) {
    // Read before the write below, which could otherwise change the answer.
    const TimeValue previous = Implementation::timeout(*this);
    // Anything finer than a millisecond is cut off: 2 seconds and 500999 microseconds is written
    // as 2500.
    writeNumber(ZQKey::orb_timeout, timeout.seconds() * kMillisecondsPerSecond +
                                        timeout.microseconds() / kMicrosecondsPerMillisecond);
    return previous;
}

void Implementation::setLinger(long seconds) {
    descriptor_.linger = seconds;
    writeNumber(ZQKey::orb_linger, seconds);
}

void Implementation::setReport(long seconds) {
    descriptor_.report = seconds;
    writeNumber(ZQKey::orb_report, seconds);
}

void Implementation::setMaxInstances(int count) {
    descriptor_.maxInstances = count;
    writeNumber(ZQKey::orb_maxinstances, count);
}

void Implementation::setMaxClients(int count) {
    descriptor_.maxClients = count;
    writeNumber(ZQKey::orb_maxclients, count);
}

// Both probe values share one variable, so the stored window is written again beside the new
// minimum.
void Implementation::setProbeMinSamples(int count) {
    descriptor_.probeMinSamples = count;
    writeProbeControl();
}

void Implementation::setProbeWindow(int count) {
    descriptor_.probeWindow = count;
    writeProbeControl();
}

void Implementation::setProbeMaxDelay(long seconds) {
    descriptor_.probeMaxDelay = seconds;
    writeNumber(ZQKey::probe_maxdelay, seconds);
}

void Implementation::setProbeTimeout(long seconds) {
    descriptor_.probeTimeout = seconds;
    writeNumber(ZQKey::probe_timeout, seconds);
}

// The setters are virtual, so a derived class's override, such as the one by which LocalImp
// adjusts its heartbeat, takes part here too. No setter's failure stops the ones after it.
int Implementation::setParameters(const ImpDescriptor& d) {
    // The setters return nothing, so growth of the error stack is the only sign of trouble.
    // Comparing with the count at entry keeps errors that were already there from counting.
    const int before = ExceptionHandler::instance().count();
    setLinger(d.linger);
    setReport(d.report);
    setMaxInstances(d.maxInstances);
    setMaxClients(d.maxClients);
    setProbeMinSamples(d.probeMinSamples);
    // Completes the pair: going from 3 and 10 to 5 and 20, the call before writes "5 10" and this
    // one "5 20".
    setProbeWindow(d.probeWindow);
    setProbeMaxDelay(d.probeMaxDelay);
    setProbeTimeout(d.probeTimeout);
    return ExceptionHandler::instance().count() > before ? -1 : 0;
}

// The setting is filed under the service name, not the id, so implementations that share a name
// share the setting.
void Implementation::writeSetting(const char* variable, const String& value) {
    ZQUBEnvironment::instance()->setForTool(variable, descriptor_.name, value, ZQVar::PW);
}

void Implementation::writeNumber(const char* variable, long value) {
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%ld", value);
    writeSetting(variable, text);
}

// Formats the descriptor's fields, so a setter must store its new value before calling this.
void Implementation::writeProbeControl() {
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%d %d", descriptor_.probeMinSamples, descriptor_.probeWindow);
    writeSetting(ZQKey::probe_control, text);
}
