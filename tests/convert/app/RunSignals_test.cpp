// The stop signals of a run, each case in a child process of its own (the handlers and the
// record are process state): the first signal is only recorded, a second ends the process at
// once by that signal; the stop is named once, partial or complete; and the end comes by the
// recorded signal, or with the status when none came.
#include "convert/app/RunSignals.h"

#include "base/ExceptionHandler.h"

#include <gtest/gtest.h>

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
            if (RunSignals::pushStop(String("db/acme.db"))) _exit(2);
            std::raise(SIGHUP);
            if (!RunSignals::pushStop(String("db/acme.db"))) _exit(3);
            if (RunSignals::pushStop(String("db/acme.db"))) _exit(4);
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
            RunSignals::pushStop(String("acme.db"));
            std::cerr << ExceptionHandler::instance().at(0).number() << " "
                      << ExceptionHandler::instance().at(0).text().chars() << std::endl;
            RunSignals::endProcess(0);
        },
        ::testing::KilledBySignal(SIGTERM), "195061 .*after the conversion was complete: the database file "
                                           "'acme.db' is complete");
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

}  // namespace

}  // namespace run_signals_test
