// Tests of the counted log of refusals: the first refusal written at once with its reasons and
// taken off the stack, later ones counted into one line when the interval has passed (the
// scheduler's timer), reasons told apart up to the limit, a flush, control characters in a
// reason, and an interval that has passed before the next refusal.
#include "orb/RefusalSummary.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_log.h"
#include "orb/Timer_Queue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace refusal_summary_test {

namespace {

constexpr char kProtocol[] = "udp";
constexpr implemId_t kImplementation = (8u << 16) | 1;
constexpr char kThings[] = "things refused";
// How long a test serves at most while it waits for the timer's line.
constexpr long kPatienceMs = 5000;

ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

std::string textOf(int number) {
    return Message(ERROR, number).text().chars();
}

// Pushes the system error of errno error and ERROR number, as a refused connection does.
void pushReason(int error, int number) {
    errno = error;
    errors().add(Message::systemError());
    errors().add(ERROR, number);
}

int lines(const std::string& log) {
    int count = 0;
    for (char c : log) count += c == '\n' ? 1 : 0;
    return count;
}

class RefusalSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_logOptions(0);
        errors().clear();
    }
    void TearDown() override {
        errors().clear();
        ORB_admin::destroy();
    }
    // Runs the scheduler until done answers true or the patience has passed.
    template <class Done>
    void serveUntil(Done done) {
        const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kPatienceMs / 1000, 0);
        while (!done() && Timer_Queue::currentTime() < deadline) {
            TimeValue step(0, 20000);
            BOA::scheduler()->handleEvents(step);
        }
    }
};

TEST_F(RefusalSummaryTest, TheFirstRefusalIsWrittenAtOnceAndOnlyItsMessagesAreRemoved) {
    RefusalSummary summary(kProtocol, kImplementation, kThings);
    errors().add(ERROR, 120013);  // pushed before, by someone else
    const int mark = errors().count();
    pushReason(EMFILE, 120095);
    testing::internal::CaptureStderr();
    summary.refuse(mark);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, std::string("udp implementation 8.1: things refused: 1 (1 for ERROR [120095]: ") + textOf(120095) +
                       " / SYSERR [000024]: Too many open files)\n");
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).number(), 120013);
    EXPECT_EQ(summary.pending(), 0);
}

TEST_F(RefusalSummaryTest, RefusalsWithinTheIntervalAreCountedIntoOneLineWhenItHasPassed) {
    const TimeValue interval(0, 300000);
    RefusalSummary summary(kProtocol, kImplementation, kThings, interval);
    testing::internal::CaptureStderr();
    const TimeValue first = Timer_Queue::currentTime();
    for (int i = 0; i < 50; ++i) {
        errors().add(ERROR, i % 2 == 0 ? 120018 : 120036);
        summary.refuse(0);
    }
    const std::string burst = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(burst), 1) << burst;
    EXPECT_EQ(summary.pending(), 49);
    EXPECT_EQ(errors().count(), 0);

    testing::internal::CaptureStderr();
    serveUntil([&] { return summary.pending() == 0; });
    const TimeValue written = Timer_Queue::currentTime();
    const std::string later = testing::internal::GetCapturedStderr();
    EXPECT_EQ(later, "udp implementation 8.1: things refused: 49 (25 for ERROR [120036]: " + textOf(120036) +
                         "; 24 for ERROR [120018]: " + textOf(120018) + ")\n");
    EXPECT_FALSE(written - first < interval);
}

TEST_F(RefusalSummaryTest, ReasonsBeyondTheLimitCountAsOtherReasons) {
    RefusalSummary summary(kProtocol, kImplementation, kThings);
    errors().add(ERROR, 120018);
    testing::internal::CaptureStderr();
    summary.refuse(0);
    const int numbers[] = {120013, 120035, 120036, 120040, 120063, 120064};
    for (int number : numbers) {
        errors().add(ERROR, number);
        summary.refuse(0);
    }
    summary.flush();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(lines(log), 2) << log;
    const std::string second = log.substr(log.find('\n') + 1);
    EXPECT_EQ(second.find("udp implementation 8.1: things refused: 6 (1 for ERROR [120013]"), 0u) << second;
    EXPECT_NE(second.find("; 1 for ERROR [120040]: "), std::string::npos) << second;
    EXPECT_EQ(second.find("[120063]"), std::string::npos) << second;
    EXPECT_NE(second.find("; 2 for other reasons)\n"), std::string::npos) << second;
    // A flush with nothing counted writes nothing.
    testing::internal::CaptureStderr();
    summary.flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RefusalSummaryTest, AReasonsControlCharactersAreReplaced) {
    RefusalSummary summary(kProtocol, kImplementation, kThings);
    errors().add(ERROR, String("forged\nWARNING [120001]: line"));
    testing::internal::CaptureStderr();
    summary.refuse(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(log), 1) << log;
    EXPECT_NE(log.find("forged?WARNING [120001]: line)"), std::string::npos) << log;
}

TEST_F(RefusalSummaryTest, ARefusalAfterAQuietIntervalIsWrittenAtOnce) {
    RefusalSummary summary(kProtocol, kImplementation, kThings, TimeValue::zero);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        errors().add(ERROR, 120018);
        summary.refuse(0);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(log), 3) << log;
    EXPECT_EQ(summary.pending(), 0);
}

}  // namespace

}  // namespace refusal_summary_test
