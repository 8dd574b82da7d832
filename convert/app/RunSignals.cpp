// The stop signals of a conversion run. See convert/app/RunSignals.h.
#include "convert/app/RunSignals.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/SafePoint.h"
#include "message/Messages195.h"
#include "orb/ORB_Scheduler.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t recorded = 0;
bool complete = false;
bool pushed = false;
// The stack that was current at install: a wait may come while a request's own is current.
ExceptionHandler* runStack = nullptr;
bool exiting = false;
// Whether a signal was recorded when the exit began.
bool stoppedBeforeExit = false;
bool stoppedInWait = false;

// Only records the first signal; a second one ends the process at once, by itself.
extern "C" void recordStop(int signalNumber) {
    if (recorded == 0) {
        recorded = signalNumber;
        return;
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// The ORB's wait hook: true gives the wait up.
bool answerWait() {
    if (recorded == 0) return false;
    if (exiting) return !stoppedBeforeExit;
    stoppedInWait = true;
    ExceptionHandler::setInstance(runStack);
    safePoint();
    return true;
}

}  // namespace

void RunSignals::install() {
    recorded = 0;
    complete = false;
    pushed = false;
    runStack = &ExceptionHandler::instance();
    exiting = false;
    stoppedBeforeExit = false;
    stoppedInWait = false;
    ORB_Scheduler::setWaitHook(&answerWait);
    struct sigaction action = {};
    action.sa_handler = &recordStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kStopSignals) sigaction(signalNumber, &action, nullptr);
}

int RunSignals::pending() {
    return recorded;
}

void RunSignals::setConverted() {
    complete = true;
}

void RunSignals::beginExit() {
    if (exiting) return;
    exiting = true;
    stoppedBeforeExit = recorded != 0;
}

bool RunSignals::converted() {
    return complete;
}

bool RunSignals::stoppedWhileWaiting() {
    return stoppedInWait;
}

bool RunSignals::pushStop(const String& databaseFile, bool databaseMade) {
    const int signalNumber = recorded;
    if (signalNumber == 0 || pushed) return false;
    pushed = true;
    const int number = !databaseMade ? kMessageStoppedBeforeDatabase
                       : complete    ? kMessageStoppedComplete
                                     : kMessageStoppedPartial;
    ExceptionHandler::instance().add(ERROR, number) << nameOf(signalNumber) << signalNumber << databaseFile;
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
