// The parameter view of an implementation: the name table and the text forms of the values.
#include "orb/ORB_Parameters.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "base/TimeUnits.h"
#include "orb/Implementation.h"
#include "orb/TimeValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Parameter codes.
enum ParameterCode {
    kLinger = 0,
    kTimeout = 1,
    kReport = 2,
    kMaxInstances = 3,
    kMaxClients = 4,
    kProbeControl = 5,
    kProbeMaxDelay = 6,
    kProbeTimeout = 7,
    kUnknownParameter = -1
};

struct ParameterName {
    const char* name;
    ParameterCode code;
};

// Both get and set find a parameter through this table. A new parameter needs a code, a row here,
// a case in formatValue and one in setNumber; without the formatting case its value would read as
// empty text with no message.
constexpr ParameterName kParameterNames[] = {
    {"orb_linger", kLinger},
    {"orb_timeout", kTimeout},
    {"orb_report", kReport},
    {"orb_maxinstances", kMaxInstances},
    {"orb_maxclients", kMaxClients},
    {"probe_control", kProbeControl},
    {"probe_maxdelay", kProbeMaxDelay},
    {"probe_timeout", kProbeTimeout},
};

// Room for the decimal text of any long, or of two ints and a blank.
constexpr int kValueTextSize = 48;
// The numbers a probe control holds.
constexpr int kProbeControlNumbers = 2;

// Compares whole names by exact bytes, so a difference in case makes a name unknown.
ParameterCode codeOf(const String& name) {
    for (const ParameterName& entry : kParameterNames) {
        if (std::strcmp(entry.name, name.chars()) == 0) return entry.code;
    }
    return kUnknownParameter;
}

// The value of a known parameter as text.
String formatValue(ParameterCode code, Implementation& implementation) {
    const ImpDescriptor& d = implementation.descriptor();
    char text[kValueTextSize] = "";
    switch (code) {
        case kLinger: std::snprintf(text, sizeof text, "%ld", d.linger); break;
        case kReport: std::snprintf(text, sizeof text, "%ld", d.report); break;
        case kProbeMaxDelay: std::snprintf(text, sizeof text, "%ld", d.probeMaxDelay); break;
        case kProbeTimeout: std::snprintf(text, sizeof text, "%ld", d.probeTimeout); break;
        case kMaxInstances: std::snprintf(text, sizeof text, "%d", d.maxInstances); break;
        case kMaxClients: std::snprintf(text, sizeof text, "%d", d.maxClients); break;
        case kProbeControl:
            // Minimum samples first, then the window: the order setProbeControl reads, so this
            // text can be handed back to set.
            std::snprintf(text, sizeof text, "%d %d", d.probeMinSamples, d.probeWindow);
            break;
        case kTimeout: {
            // The timeout is asked of the implementation rather than taken from the descriptor,
            // and is given in milliseconds, the unit setNumber expects.
            const TimeValue timeout = Implementation::timeout(implementation);
            std::snprintf(text, sizeof text, "%ld", timeout.milliseconds());
            break;
        }
        case kUnknownParameter: break;
    }
    return text;
}

// Hands the probe-control text to the implementation: -1 when it holds no number.
int setProbeControl(const String& value, Implementation& implementation) {
    int first = 0;
    int second = 0;
    const int read = std::sscanf(value.chars(), "%d %d", &first, &second);
    // sscanf answers 0 when the text does not start with a number and EOF, which is negative, when
    // it is empty; both end here before any setter runs.
    if (read < 1) return -1;
    if (read < kProbeControlNumbers) {
        // A lone number is taken as the window, with half of it as the minimum samples: "10" gives
        // 5 and 10. The integer division drops an odd remainder, so "7" gives 3 and 6.
        first /= 2;
        second = first * 2;
    }
    implementation.setProbeMinSamples(first);
    implementation.setProbeWindow(second);
    return 0;
}

// Hands a single number to the implementation's setter of code.
void setNumber(ParameterCode code, long number, Implementation& implementation) {
    switch (code) {
        case kTimeout:
            // Splits milliseconds into whole seconds and the rest in microseconds: 2500 becomes 2
            // and 500000.
            implementation.setTimeout(TimeValue(number / kMillisecondsPerSecond,
                                                (number % kMillisecondsPerSecond) *
                                                    kMicrosecondsPerMillisecond));
            break;
        case kLinger: implementation.setLinger(number); break;
        case kReport: implementation.setReport(number); break;
        case kMaxInstances: implementation.setMaxInstances(static_cast<int>(number)); break;
        case kMaxClients: implementation.setMaxClients(static_cast<int>(number)); break;
        case kProbeMaxDelay: implementation.setProbeMaxDelay(number); break;
        case kProbeTimeout: implementation.setProbeTimeout(number); break;
        // Neither code arrives here from set, which sends the probe control to setProbeControl and
        // refuses unknown names first.
        case kProbeControl:
        case kUnknownParameter: break;
    }
}

}  // namespace

// The pointer must not be null: get and set dereference it without a test once the name is known.
ORB_Parameters::ORB_Parameters(Implementation* implementation) : implementation_(implementation) {}

ORB_Parameters::~ORB_Parameters() = default;

String ORB_Parameters::get(const String& name) const {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const ParameterCode code = codeOf(name);
    if (code == kUnknownParameter) {
        errors.add(ERROR, 120066) << name;
        return String();
    }
    // formatValue reports no status, so a failure shows only as a growth in the message count;
    // comparing with the count taken here keeps earlier messages from counting as one.
    const int before = errors.count();
    const String value = formatValue(code, *implementation_);
    if (errors.count() > before) {
        errors.add(ERROR, 120067) << name;
        return String();
    }
    return value;
}

int ORB_Parameters::set(const String& name, const String& value) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const ParameterCode code = codeOf(name);
    if (code == kUnknownParameter) {
        errors.add(ERROR, 120066) << name;
        return -1;
    }
    const int before = errors.count();
    if (code == kProbeControl) {
        if (setProbeControl(value, *implementation_) != 0) {
            // A probe control without a number gets the same message as an unknown name.
            errors.add(ERROR, 120066) << name;
            return -1;
        }
    } else {
        setNumber(code, std::atoi(value.chars()), *implementation_);
    }
    // The setters' outcome is likewise judged by new messages, so 120068 follows whatever they
    // pushed themselves.
    if (errors.count() > before) {
        errors.add(ERROR, 120068) << name;
        return -1;
    }
    return 0;
}
