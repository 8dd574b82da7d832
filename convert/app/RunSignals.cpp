// The stop signals of a conversion run. See convert/app/RunSignals.h.
#include "convert/app/RunSignals.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMessageStoppedPartial = 195060;
constexpr int kMessageStoppedComplete = 195061;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile std::sig_atomic_t recorded = 0;
bool complete = false;
bool installed = false;
struct sigaction former[kSignalCount];

// Only records the first signal; a second one ends the process at once, by itself.
extern "C" void recordStop(int signalNumber) {
    if (recorded == 0) {
        recorded = signalNumber;
        return;
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void RunSignals::install() {
    recorded = 0;
    complete = false;
    struct sigaction action = {};
    action.sa_handler = &recordStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        // Installed once, so that the former actions kept are the program's own.
        sigaction(kStopSignals[i], &action, installed ? nullptr : &former[i]);
    }
    installed = true;
}

void RunSignals::uninstall() {
    if (installed) {
        for (int i = 0; i < kSignalCount; ++i) sigaction(kStopSignals[i], &former[i], nullptr);
    }
    installed = false;
    recorded = 0;
    complete = false;
}

int RunSignals::pending() {
    return recorded;
}

void RunSignals::setConverted() {
    complete = true;
}

bool RunSignals::converted() {
    return complete;
}

bool RunSignals::pushStop(const String& databaseFile) {
    const int signalNumber = recorded;
    if (signalNumber == 0) return false;
    ExceptionHandler::instance().add(ERROR, complete ? kMessageStoppedComplete : kMessageStoppedPartial)
        << nameOf(signalNumber) << signalNumber << databaseFile;
    return true;
}

void RunSignals::endProcess(int code) {
    const int signalNumber = recorded;
    if (signalNumber != 0) {
        std::signal(signalNumber, SIG_DFL);
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, signalNumber);
        sigprocmask(SIG_UNBLOCK, &mask, nullptr);
        std::raise(signalNumber);
    }
    std::exit(code);
}

String RunSignals::nameOf(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return String("SIGINT");
        case SIGTERM:
            return String("SIGTERM");
        case SIGHUP:
            return String("SIGHUP");
        default:
            return String(("signal " + std::to_string(signalNumber)).c_str());
    }
}
