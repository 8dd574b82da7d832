// The stop signals of a run, each case in a child process of its own (the handlers and the
// record are process state): the first signal is only recorded, a second ends the process at
// once by that signal; the stop is named once, the database not made yet, partial or
// complete; the end comes by the recorded signal, or with the status when none came; and a
// wait for a peer that does not answer ends the run at the safe point's action on a signal,
// but only before the exit.
#include "convert/app/RunSignals.h"

#include "base/ExceptionHandler.h"
#include "convert/SafePoint.h"
#include "orb/ORB_Scheduler.h"
#include "orb/TimeValue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace run_signals_test {

namespace {

using RunSignalsDeathTest = ::testing::Test;

TEST_F(RunSignalsDeathTest, TheFirstSignalIsRecordedAndASecondEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            std::raise(SIGTERM);
            if (RunSignals::pending() != SIGTERM) _exit(2);
            std::raise(SIGINT);
            _exit(3);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(RunSignalsDeathTest, TheStopIsNamedOnceAndTheProcessEndsByItsSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            ExceptionHandler::instance().clear();
            if (RunSignals::pushStop(String("db/acme.db"), true)) _exit(2);
            std::raise(SIGHUP);
            if (!RunSignals::pushStop(String("db/acme.db"), true)) _exit(3);
            if (RunSignals::pushStop(String("db/acme.db"), true)) _exit(4);
            const ExceptionHandler& stack = ExceptionHandler::instance();
            if (stack.count() != 1 || stack.at(0).number() != 195060) _exit(5);
            std::cerr << stack.at(0).text().chars() << std::endl;
            RunSignals::endProcess(1);
        },
        ::testing::KilledBySignal(SIGHUP), "stopped by SIGHUP \\(signal 1\\) before the conversion was complete: "
                                          "the database file 'db/acme.db' is partial");
}

TEST_F(RunSignalsDeathTest, AfterTheSuccessLineTheDatabaseIsNamedComplete) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            ExceptionHandler::instance().clear();
            RunSignals::setConverted();
            std::raise(SIGTERM);
            RunSignals::pushStop(String("acme.db"), true);
            std::cerr << ExceptionHandler::instance().at(0).number() << " "
                      << ExceptionHandler::instance().at(0).text().chars() << std::endl;
            RunSignals::endProcess(0);
        },
        ::testing::KilledBySignal(SIGTERM), "195061 .*after the conversion was complete: the database file "
                                           "'acme.db' is complete");
}

// Before the database exists the stop names no partial database for dberase to erase.
TEST_F(RunSignalsDeathTest, BeforeTheDatabaseWasMadeTheStopSaysTheRepositoryIsAsItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            ExceptionHandler::instance().clear();
            std::raise(SIGINT);
            if (!RunSignals::pushStop(String("db/acme.db"), false)) _exit(2);
            const ExceptionHandler& stack = ExceptionHandler::instance();
            if (stack.count() != 1 || stack.at(0).number() != 195142) _exit(3);
            std::cerr << stack.at(0).text().chars() << std::endl;
            RunSignals::endProcess(1);
        },
        ::testing::KilledBySignal(SIGINT), "stopped by SIGINT \\(signal 2\\) before it made the database file "
                                          "'db/acme.db': the repository is as it was");
}

TEST_F(RunSignalsDeathTest, WithoutASignalTheProcessEndsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            RunSignals::endProcess(1);
        },
        ::testing::ExitedWithCode(1), "");
}

// A peer that never answers: one end of a socket pair whose other end stays silent.
int silentPeer() {
    static int ends[2] = {-1, -1};
    if (ends[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(90);
    return ends[0];
}

// Far longer than the wait hook's interval: a wait that ends early was ended by the hook.
const TimeValue kLongWait(30, 0);
// A few of the hook's intervals: a wait that lasts it was left to go on.
const TimeValue kSomeIntervals(0, 3 * ORB_Scheduler::kHookIntervalMs * 1000);

// The safe point's action of these children: it would end the run; here it says so.
ExceptionHandler* runStack = nullptr;
void endAtSafePoint() {
    std::cerr << "ended at the safe point" << (RunSignals::stoppedWhileWaiting() ? " while waiting" : "")
              << (&ExceptionHandler::instance() == runStack ? " on the run's stack" : "") << std::endl;
    _exit(7);
}

TEST_F(RunSignalsDeathTest, ASignalDuringAWaitEndsTheRunThereAsAtASafePointOnTheRunsStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            runStack = &ExceptionHandler::instance();
            setSafePointAction(&endAtSafePoint);
            // A request's own stack is current while the server's error list is awaited.
            ExceptionHandler requestStack;
            ExceptionHandler::setInstance(&requestStack);
            ORB_Scheduler scheduler;
            std::raise(SIGTERM);
            scheduler.waitForInput(silentPeer(), kLongWait);
            _exit(2);
        },
        ::testing::ExitedWithCode(7), "ended at the safe point while waiting on the run's stack");
}

TEST_F(RunSignalsDeathTest, WithoutASignalAWaitGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            setSafePointAction(&endAtSafePoint);
            ORB_Scheduler scheduler;
            if (scheduler.waitForInput(silentPeer(), kSomeIntervals) != 0) _exit(2);
            _exit(RunSignals::stoppedWhileWaiting() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The exit's own calls: a signal that came after the exit began gives their waits up; the stop
// that the exit began for lets them wait as always.
TEST_F(RunSignalsDeathTest, DuringTheExitOnlyASignalThatCameAfterItBeganGivesAWaitUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSignals::install();
            setSafePointAction(&endAtSafePoint);
            ORB_Scheduler scheduler;
            RunSignals::beginExit();
            std::raise(SIGINT);
            errno = 0;
            if (scheduler.waitForInput(silentPeer(), kLongWait) != -1 || errno != EINTR) _exit(2);
            _exit(RunSignals::stoppedWhileWaiting() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            RunSignals::install();
            setSafePointAction(&endAtSafePoint);
            ORB_Scheduler scheduler;
            std::raise(SIGINT);
            RunSignals::beginExit();
            if (scheduler.waitForInput(silentPeer(), kSomeIntervals) != 0) _exit(2);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace run_signals_test
