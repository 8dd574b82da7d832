// Tests of the server's console-signal handler: the event of each signal and console event,
// the first event winning, the lines of reportEvent, real signals reaching the handler
// through the scheduler's pass, the fatal-signal line, and the runtime's signal installation.
#include "orb/ServerSignalHandler.h"

#include "orb/ORB_log.h"
#include "orb/Reactor.h"
#include "orb/TimeValue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_signal_handler_test {

namespace {

// Runs f and answers what it wrote on standard error.
template <class F>
std::string stderrOf(F f) {
    // The capture has to begin before f runs and is taken once f has returned, so the answer holds
    // the text of f alone. Google Test allows one capture of standard error at a time, so calls of
    // this must not be nested.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// A pass long enough for a signal already sent: the pass ends as soon as it is woken.
constexpr TimeValue kPassLimit(30, 0);

class ServerSignalHandlerTest : public testing::Test {
protected:
    // The tests compare the captured text as a whole, so each one begins with the same log
    // options.
    void SetUp() override { ORB_logOptions(0); }

    // Sends the signal to this process and runs one pass of the scheduler; true when the
    // pass was woken before its limit.
    bool deliver(int signalNumber) {
        // When kill fails no pass is run, so the test fails at once instead of waiting out the 30
        // seconds.
        if (kill(getpid(), signalNumber) != 0) return false;
        // The pass takes its limit as a variable and leaves in it the time that remains, so it
        // gets a copy of the constant. A pass woken at once leaves nearly 30 seconds and the
        // answer is true; one that runs out leaves zero and the answer is false.
        TimeValue limit = kPassLimit;
        scheduler.handleEvents(limit);
        return limit > TimeValue::zero;
    }

    // A fixture object is made for each test, so no registration carries over. The handlers are
    // locals of the test bodies and are gone before the scheduler they point to is destroyed.
    Reactor scheduler;
};

TEST_F(ServerSignalHandlerTest, EachSignalNotesItsEvent) {
    struct Case {
        int signalNumber;
        int event;
        const char* line;
    };
    const Case cases[] = {
        {SIGINT, ServerSignalHandler::kUserBreak, "received user break\n"},
        {SIGTERM, ServerSignalHandler::kUserBreak, "received user break\n"},
        {SIGQUIT, ServerSignalHandler::kControlBreak, "received control-break\n"},
        {SIGHUP, ServerSignalHandler::kClose, "received close event\n"},
        {SIGUSR1, ServerSignalHandler::kUserSignal1, "received user signal 1\n"},
        {SIGUSR2, ServerSignalHandler::kUserSignal2, "received user signal 2\n"},
    };
    // Each case needs a handler of its own: the first event wins, so a shared one would still hold
    // the SIGINT event when SIGTERM arrives.
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signalNumber));
        ServerSignalHandler handler("testserver", &scheduler);
        EXPECT_EQ(0, handler.pending());
        ASSERT_TRUE(deliver(c.signalNumber));
        EXPECT_EQ(1, handler.pending());
        EXPECT_EQ(c.event, handler.event());
        // The value -1 is neither of reportEvent's expected answers, so it shows that the lambda
        // really stored one.
        int stops = -1;
        EXPECT_EQ(c.line, stderrOf([&] { stops = handler.reportEvent(); }));
        EXPECT_EQ(1, stops);
    }
}

TEST_F(ServerSignalHandlerTest, BreakThenInterruptKeepsTheBreak) {
    ServerSignalHandler handler("testserver", &scheduler);
    // Each signal gets its own pass, which fixes the order. Two signals sent together could be
    // taken in either order, and the test would no longer say which came first.
    ASSERT_TRUE(deliver(SIGQUIT));
    ASSERT_TRUE(deliver(SIGINT));
    EXPECT_EQ(ServerSignalHandler::kControlBreak, handler.event());
    EXPECT_EQ("received control-break\n", stderrOf([&] { handler.reportEvent(); }));
}

TEST_F(ServerSignalHandlerTest, ConsoleBreakThenCtrlCKeepsTheBreak) {
    ServerSignalHandler handler("testserver", &scheduler);
    // No scheduler pass is needed here, because the call itself notes the event before it returns.
    // The second call also answers true although its event is dropped, and pending() stays 1
    // rather than counting both.
    EXPECT_TRUE(consoleControlHandler(ServerSignalHandler::kConsoleBreak));
    EXPECT_TRUE(consoleControlHandler(ServerSignalHandler::kConsoleCtrlC));
    EXPECT_EQ(1, handler.pending());
    EXPECT_EQ(ServerSignalHandler::kControlBreak, handler.event());
}

TEST_F(ServerSignalHandlerTest, SigtermNotesTheUserBreak) {
    ServerSignalHandler handler("testserver", &scheduler);
    ASSERT_TRUE(deliver(SIGTERM));
    EXPECT_EQ(ServerSignalHandler::kUserBreak, handler.event());
    int stops = 0;
    EXPECT_EQ("received user break\n", stderrOf([&] { stops = handler.reportEvent(); }));
    EXPECT_EQ(1, stops);
}

TEST_F(ServerSignalHandlerTest, ConsoleEventsNoteTheirCodes) {
    struct Case {
        int type;
        int event;
        const char* line;
        int stops;
    };
    // The events are written as numbers here, so renumbering the handler's constants breaks this
    // test even where the named comparisons elsewhere still hold. Logoff is the one case whose
    // report answers 0: its line is written, but the server is not told to stop.
    const Case cases[] = {
        {ServerSignalHandler::kConsoleCtrlC, 1, "received user break\n", 1},
        {ServerSignalHandler::kConsoleBreak, 2, "received control-break\n", 1},
        {ServerSignalHandler::kConsoleClose, 5, "received close event\n", 1},
        {ServerSignalHandler::kConsoleLogoff, 4, "received user logoff signal\n", 0},
        {ServerSignalHandler::kConsoleShutdown, 6, "received shutdown event\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ServerSignalHandler handler("testserver", &scheduler);
        EXPECT_TRUE(consoleControlHandler(c.type));
        EXPECT_EQ(1, handler.pending());
        EXPECT_EQ(c.event, handler.event());
        int stops = -1;
        EXPECT_EQ(c.line, stderrOf([&] { stops = handler.reportEvent(); }));
        EXPECT_EQ(c.stops, stops);
    }
}

TEST_F(ServerSignalHandlerTest, OtherConsoleEventTypesAreNotHandled) {
    ServerSignalHandler handler("testserver", &scheduler);
    EXPECT_FALSE(consoleControlHandler(3));
    EXPECT_FALSE(consoleControlHandler(7));
    // A type that is refused must leave no trace, or it would take the place of the first real
    // event.
    EXPECT_EQ(0, handler.pending());
}

TEST_F(ServerSignalHandlerTest, WithoutAnInstanceConsoleEventsAreLeftToTheSystem) {
    {
        ServerSignalHandler handler("testserver", &scheduler);
        EXPECT_EQ(&handler, ServerSignalHandler::instance());
    }
    // The end of the block destroys the handler, which must also withdraw itself as the instance;
    // otherwise the console function would go on using a dead object.
    EXPECT_EQ(nullptr, ServerSignalHandler::instance());
    EXPECT_FALSE(consoleControlHandler(ServerSignalHandler::kConsoleCtrlC));
}

TEST_F(ServerSignalHandlerTest, DestructionGivesTheSignalsTheirDefaultActionBack) {
    {
        ServerSignalHandler handler("testserver", &scheduler);
        struct sigaction routed {};
        // With a null new action, sigaction only reads the current one. This check proves that the
        // handler had replaced the default, without which the checks after the block would pass
        // even if destruction restored nothing.
        ASSERT_EQ(0, sigaction(SIGINT, nullptr, &routed));
        EXPECT_NE(SIG_DFL, routed.sa_handler);
    }
    for (int signalNumber : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signalNumber);
        struct sigaction current {};
        ASSERT_EQ(0, sigaction(signalNumber, nullptr, &current));
        EXPECT_EQ(SIG_DFL, current.sa_handler);
        // The entry starts out pointing at a real object, so a null afterwards must have been
        // written by the lookup. The lookup answers 0 even though no handler is left for the
        // signal.
        Event_Handler stranger;
        Event_Handler* entry = &stranger;
        ASSERT_EQ(0, scheduler.findSignalHandler(signalNumber, &entry));
        EXPECT_EQ(nullptr, entry);
    }
}

TEST_F(ServerSignalHandlerTest, NoEventReportsNothing) {
    ServerSignalHandler handler("testserver", &scheduler);
    int stops = -1;
    EXPECT_EQ("", stderrOf([&] { stops = handler.reportEvent(); }));
    EXPECT_EQ(0, stops);
}

TEST_F(ServerSignalHandlerTest, WithoutASchedulerTheConsoleHandlerIsNotSet) {
    std::string line;
    // The capture spans the handler's whole life, as the line comes from constructing it without a
    // scheduler. The close event adds no text because reportEvent is not called.
    line = stderrOf([&] {
        ServerSignalHandler handler("testserver", nullptr);
        // Console events still arrive through the console handler itself.
        EXPECT_TRUE(consoleControlHandler(ServerSignalHandler::kConsoleClose));
        EXPECT_EQ(ServerSignalHandler::kClose, handler.event());
    });
    EXPECT_EQ("Unable to set ctrl handler: 22\n", line);
}

TEST_F(ServerSignalHandlerTest, SegmentationFaultWritesTheCoreLineAndAborts) {
    // In this style the child runs the test binary afresh for this one test instead of continuing
    // from a bare fork. Google Test puts the flag back after the test.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // No scheduler pass runs after the raise, so the line has to be written while the signal
    // itself is being handled. The pattern is anchored at the start, so nothing may precede the
    // line on standard error.
    EXPECT_DEATH(
        {
            ServerSignalHandler handler("crashserver", &scheduler);
            raise(SIGSEGV);
        },
        "^\\*\\*\\* crashserver: got signal 11 -- core dumped\n");
}

TEST_F(ServerSignalHandlerTest, UnexpectedSignalReachingSignalledWritesTheCoreLineAndAborts) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The handler is called directly, without a real signal. SIGPIPE is not one of the six signals
    // that map to an event, so it takes the fatal path.
    EXPECT_DEATH(
        {
            ServerSignalHandler handler("oddserver", &scheduler);
            handler.signalled(SIGPIPE);
        },
        "^\\*\\*\\* oddserver: got signal 13 -- core dumped\n");
}

TEST(SetSignalActionTest, InstallsARealCatcherAndAnswersThePreviousOne) {
    // The variable is static so that the lambda can use it without a capture, since only a lambda
    // without captures converts to a plain function pointer. A signal handler may portably write
    // this type.
    static volatile sig_atomic_t caught = 0;
    const SignalAction catcher = [](int signalNumber) { caught = signalNumber; };
    const SignalAction other = [](int) {};
    EXPECT_EQ(nullptr, setSignalAction(SIGUSR2, catcher));  // the default before
    // A raise returns only after the handler has run, so the result can be read on the next line.
    ASSERT_EQ(0, raise(SIGUSR2));
    EXPECT_EQ(SIGUSR2, caught);
    EXPECT_EQ(catcher, setSignalAction(SIGUSR2, other));
    // Null installs the default action again, which also leaves SIGUSR2 as the test found it.
    EXPECT_EQ(other, setSignalAction(SIGUSR2, nullptr));
    struct sigaction current {};
    ASSERT_EQ(0, sigaction(SIGUSR2, nullptr, &current));
    EXPECT_EQ(SIG_DFL, current.sa_handler);
    // Null is also the answer for a failure: 0 is no signal and SIGKILL cannot be caught. A caller
    // therefore cannot tell a failure from a previous default by the answer alone.
    EXPECT_EQ(nullptr, setSignalAction(0, catcher));
    EXPECT_EQ(nullptr, setSignalAction(SIGKILL, catcher));
}

}  // namespace

}  // namespace server_signal_handler_test
