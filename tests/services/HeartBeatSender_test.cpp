// The heartbeat sender against an in-process receiver: what start arms and logs, re-arming on
// a new interval (a second start, a linger change) within the timer, the beat and its failure
// report, the receiving side's missed-beat count, and a null or unreachable receiver. The
// timer calls are recorded on the scheduler; the log is read in its long form, which carries
// each record's priority.
#include "tests/services/ServiceWorld.h"

#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "services/HeartBeatReceiver_proxy.h"
#include "services/HeartBeatSender.h"
#include "tests/orb/ConfigurationScope.h"
#include "tests/orb/LocalImpTestSupport.h"
#include "tests/support/RecordingScheduler.h"

#include <unistd.h>

#include <sstream>

// The file's names apart from those of the other files compiled in one unit with it.
namespace heart_beat_sender_test {

namespace {

using namespace servicetest;

// Given to the log when it is opened and searched for again by logged(), so both must use this one
// constant.
const char* const kProgram = "hbtest";

using testsupport::RecordingScheduler;

// The receiving implementation: its answers, the questions it was asked and the beats.
class Receiver : public HeartBeatReceiver_interface {
public:
    String host() override { return "beathost"; }
    int pid() override { return 55; }
    String owner() override { return "erin"; }
    Date beatInterval() override {
        // The counters show when the sender really asks the receiver and when it uses the interval
        // it already holds.
        ++intervalQueries;
        return Date(interval);
    }
    int maxMissedBeats() override {
        ++maximumQueries;
        return maximum;
    }
    int handleBeat(const OBID& senderId) override {
        beats.push_back(senderId.asString().chars());
        // A failing beat puts its message on the error stack before answering -1, as a real failed
        // call would, so there is something for the sender to log and remove.
        if (beatAnswer == -1) ExceptionHandler::instance().add(ERROR, 120036);
        return beatAnswer;
    }

    int interval = 5;
    int maximum = 3;
    int beatAnswer = 0;
    int intervalQueries = 0;
    int maximumQueries = 0;
    std::vector<std::string> beats;
};

// Fills in the hooks the heartbeat base calls: who the sender is, and what happens when a beat
// fails. The hook notes the size of the error stack at that very moment, because a check after
// onTimeOut could not tell whether the messages were removed before or after it ran.
class Sender : public HeartBeatSender {
public:
    explicit Sender(const HeartBeatReceiver& receiver) : HeartBeatSender(receiver) {}
    const OBID& senderId() const override { return id; }
    void beatFailed() override {
        ++failures;
        stackAtFailure = ExceptionHandler::instance().count();
    }

    OBID id = idOf("BrokerImplemServer", 21);
    int failures = 0;
    // Stays -1 while the hook has not run, which no real count can be.
    int stackAtFailure = -1;
};

struct LogLine {
    int priority;
    std::string text;
    // Needed to compare whole vectors of lines; the stream operator below lets a failed comparison
    // print them readably.
    bool operator==(const LogLine& other) const { return priority == other.priority && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << line.priority << " \"" << line.text << "\"";
}

class HeartBeatSenderTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Timer calls are seen only if this fixture's scheduler is the current one; otherwise the
        // checks for an empty call list would pass without proving anything.
        ASSERT_EQ(ORB_Scheduler::current(), &scheduler);
        receiver = HeartBeatReceiver(idOf("HeartBeatReceiver", 1));
        ASSERT_FALSE(receiver.isNull());
        implementation = new Receiver;
        receiver.get()->setLocalObject(implementation);
        ORB_logOpen(kProgram, kLogOptStderr | kLogLongForm);
        testing::internal::CaptureStderr();
        // Set only once the capture is running. A failed assertion above leaves SetUp early, but
        // TearDown still runs and must not end a capture that never began.
        capturing = true;
    }
    void TearDown() override {
        if (capturing) testing::internal::GetCapturedStderr();
        ORB_logOptions(0);
        ServiceTest::TearDown();
    }

    // The records logged since the test began (or since the last call), with their priority.
    std::vector<LogLine> logged() {
        // Fetching the text also ends the capture, so a new one is started at once. Each record is
        // therefore returned by one call only, and a test can call this just to discard what came
        // before.
        const std::string written = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        // In the long form the priority follows the process id between two @ signs, and the
        // message follows the program name and a bar. With process id 123, a line holding "@123@4"
        // and later "hbtest|text" becomes priority 4 and "text" plus a newline.
        const std::string marker = "@" + std::to_string(::getpid()) + "@";
        const std::string program = std::string(kProgram) + "|";
        std::vector<LogLine> lines;
        std::istringstream in(written);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(marker);
            const size_t text = line.find(program);
            // Anything on stderr without both marks is not a log record and is skipped.
            if (at == std::string::npos || text == std::string::npos) continue;
            // stoi stops at the first character that is not a digit, so the rest of the line does
            // no harm. getline removed the newline, which is put back to match the messages as
            // they were logged.
            lines.push_back({std::stoi(line.substr(at + marker.size())), line.substr(text + program.size()) + "\n"});
        }
        return lines;
    }

    RecordingScheduler scheduler;
    HeartBeatReceiver receiver;
    Receiver* implementation = nullptr;  // owned by the receiver's stub
    bool capturing = false;
};

const LogLine kStarted5{4, "BrokerImplemServer started heartbeat to HeartBeatReceiver: interval 5 seconds\n"};
const LogLine kStopped{4, "BrokerImplemServer stopped heartbeat to HeartBeatReceiver\n"};

TEST_F(HeartBeatSenderTest, StartArmsOneRepeatingTimerOfTheReceiversIntervalAndStopDisarmsIt) {
    Sender sender(receiver);
    EXPECT_FALSE(sender.scheduled());
    EXPECT_EQ(sender.lastBeat(), Date(0));
    EXPECT_EQ(sender.missedBeats(), 0);
    sender.start();
    EXPECT_TRUE(sender.scheduled());
    EXPECT_EQ(sender.interval(), TimeValue(5, 0));
    EXPECT_EQ(implementation->maximumQueries, 1);
    EXPECT_EQ(implementation->intervalQueries, 1);
    sender.stop();
    // The second stop finds no timer and must do nothing: the lists below hold one cancel and one
    // stopped line.
    sender.stop();
    EXPECT_FALSE(sender.scheduled());
    EXPECT_EQ(scheduler.texts(), (std::vector<std::string>{"schedule 5/5", "cancel"}));
    EXPECT_EQ(logged(), (std::vector<LogLine>{kStarted5, kStopped}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(HeartBeatSenderTest, AReceiverWithoutAPositiveIntervalAndMaximumStartsNothing) {
    struct Case {
        const char* what;
        int interval;
        int maximum;
    };
    // Both values must be above zero, so each case spoils one and leaves the other good. Every
    // case gets a new sender, so no state carries over.
    for (const Case& c : {Case{"interval 0", 0, 3}, Case{"negative interval", -5, 3}, Case{"maximum 0", 5, 0},
                          Case{"negative maximum", 5, -1}}) {
        implementation->interval = c.interval;
        implementation->maximum = c.maximum;
        Sender sender(receiver);
        sender.start();
        EXPECT_FALSE(sender.scheduled()) << c.what;
        sender.stop();
    }
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(logged().empty()) << "neither start nor a stop of a sender never started logs";
}

TEST_F(HeartBeatSenderTest, AnUnreachableReceiverStartsNothingAndLeavesItsErrors) {
    transport.code = ORB_TransportSeam::kNoConnection;
    // Has no implementation attached, unlike the fixture's receiver, so its calls go to the
    // refusing transport.
    HeartBeatReceiver unreachable(idOf("HeartBeatReceiver", 2));
    Sender sender(unreachable);
    sender.start();
    EXPECT_FALSE(sender.scheduled());
    // The failed answer to the first question does not keep start from asking the second.
    EXPECT_EQ(transport.invocations, 2) << "the maximum, then the interval";
    EXPECT_GT(errors().count(), 0);
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(logged().empty());
}

TEST_F(HeartBeatSenderTest, WithoutAReceiverStartAndEachBeatLogAndSendNothing) {
    Sender sender{HeartBeatReceiver()};
    sender.start();
    EXPECT_FALSE(sender.scheduled());
    sender.onTimeOut();
    sender.onTimeOut();
    const LogLine none{6, "no heartbeat receiver for sender BrokerImplemServer\n"};
    // One line comes from start and one from each of the two beats.
    EXPECT_EQ(logged(), (std::vector<LogLine>{none, none, none}));
    EXPECT_EQ(sender.missedBeat(), -1);
    EXPECT_EQ(sender.missedBeats(), 1) << "counted before giving up";
    sender.stop();
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_EQ(transport.invocations, 0);
    // Having no receiver is not a failed beat, so the hook is not called.
    EXPECT_EQ(sender.failures, 0);
}

TEST_F(HeartBeatSenderTest, TheSenderIsGivenUpAfterMoreMissedBeatsThanTheMaximum) {
    Sender sender(receiver);
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(sender.missedBeat());
    // The count is raised first and then compared with the maximum of 3: counts 1, 2 and 3 still
    // answer 0, and 4 exceeds it and answers -1.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, -1}));
    EXPECT_EQ(sender.missedBeats(), 4);
    sender.resetMissedBeats();
    EXPECT_EQ(sender.missedBeats(), 0);
    EXPECT_EQ(sender.missedBeat(), 0);
    // Four checks before the reset and one after it make five, so a maximum changed on the
    // receiver takes effect at the next check.
    EXPECT_EQ(implementation->maximumQueries, 5) << "the maximum is asked at every check";
}

TEST_F(HeartBeatSenderTest, ABeatReceivedIsStampedNow) {
    Sender sender(receiver);
    // The clock may move on to the next second during the call, so the stamp is held between two
    // readings instead of being compared with one.
    const int32_t before = Date::now();
    sender.beatReceived();
    EXPECT_GE(sender.lastBeat().seconds(), before);
    EXPECT_LE(sender.lastBeat().seconds(), Date::now());
}

TEST_F(HeartBeatSenderTest, ABeatCarriesTheSenderAndLogsNothing) {
    Sender sender(receiver);
    // The beat is driven by calling the timer's handler directly; it needs no earlier start.
    sender.onTimeOut();
    EXPECT_EQ(implementation->beats, (std::vector<std::string>{sender.id.asString().chars()}));
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(sender.failures, 0);
}

TEST_F(HeartBeatSenderTest, AFailedBeatIsLoggedWithItsMessagesWhichAloneLeaveTheStack) {
    implementation->beatAnswer = -1;
    Sender sender(receiver);
    sender.start();
    // Discards the started line, so that only the beat's own records are read below.
    logged();
    // An unrelated message already on the stack. The beat adds 120036 on top of it, and the sender
    // must take off only what the beat added, leaving a count of 1.
    errors().add(ERROR, 120020);
    sender.onTimeOut();
    const std::vector<LogLine> lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (LogLine{6, "sender BrokerImplemServer failed to send heartbeat to receiver HeartBeatReceiver:\n"}));
    EXPECT_EQ(lines[1].priority, 8);
    // Only the start of the line is pinned, as rfind with position 0 matches nowhere else; the
    // message's wording is free to change.
    EXPECT_EQ(lines[1].text.rfind("ERROR [120036]: ", 0), 0u) << lines[1].text;
    EXPECT_EQ(sender.failures, 1);
    EXPECT_EQ(sender.stackAtFailure, 1) << "the beat's messages are gone before the hook";
    EXPECT_EQ(numbers(), (std::vector<int>{120020})) << "the message pushed before the beat stays";
    EXPECT_TRUE(sender.scheduled()) << "a failed beat keeps the timer";
}

TEST_F(HeartBeatSenderTest, StartingARunningSenderReArmsTheOneTimerWithTheNewInterval) {
    Sender sender(receiver);
    sender.start();
    implementation->interval = 7;
    // With a timer already running, start asks both questions again and replaces the timer, so
    // there is never a second one alongside it.
    sender.start();
    EXPECT_TRUE(sender.scheduled());
    EXPECT_EQ(sender.interval(), TimeValue(7, 0));
    EXPECT_EQ(scheduler.texts(), (std::vector<std::string>{"schedule 5/5", "cancel", "schedule 7/7"}));
    EXPECT_EQ(implementation->maximumQueries, 2);
    EXPECT_EQ(implementation->intervalQueries, 2);
    const LogLine started7{4, "BrokerImplemServer started heartbeat to HeartBeatReceiver: interval 7 seconds\n"};
    EXPECT_EQ(logged(), (std::vector<LogLine>{kStarted5, started7})) << "no stopped line from the re-arming";
}

TEST_F(HeartBeatSenderTest, TheLingerOfTheAttachedImplementationReArmsWithinTheTimer) {
    orbtest::ConfigurationScope configuration;
    Sender sender(receiver);
    orbtest::TestLocalImp imp(orbtest::describe(kLocalImp, "local", kPolicyShared));
    imp.setHeartBeatSender(&sender);
    sender.start();
    // The linger becomes the heartbeat interval directly. The running timer is cancelled and armed
    // anew with 9 seconds, without asking the receiver and without a log line, as the counters and
    // the log below show.
    imp.setLinger(9);
    EXPECT_TRUE(sender.scheduled());
    EXPECT_EQ(imp.heartBeatInterval(), TimeValue(9, 0));
    EXPECT_EQ(scheduler.texts(), (std::vector<std::string>{"schedule 5/5", "cancel", "schedule 9/9"}));
    EXPECT_EQ(implementation->maximumQueries, 1);
    EXPECT_EQ(implementation->intervalQueries, 1);
    EXPECT_EQ(logged(), (std::vector<LogLine>{kStarted5}));

    imp.setLinger(12);
    // The three calls so far plus another cancel and schedule make five.
    EXPECT_EQ(scheduler.calls.size(), 5u);
    imp.setHeartBeatSender(nullptr);
    EXPECT_FALSE(sender.scheduled());
    // The earlier records were already taken, so this also shows that the change to 12 logged
    // nothing.
    EXPECT_EQ(logged(), (std::vector<LogLine>{kStopped})) << "detaching stops the heartbeat";
}

TEST_F(HeartBeatSenderTest, ALingerChangeOfAStoppedSenderArmsNothing) {
    orbtest::ConfigurationScope configuration;
    Sender sender(receiver);
    orbtest::TestLocalImp imp(orbtest::describe(kLocalImp, "local", kPolicyShared));
    imp.setHeartBeatSender(&sender);
    imp.setLinger(9);
    EXPECT_FALSE(sender.scheduled());
    // The new interval is stored even though no timer is running; only the arming is left out.
    EXPECT_EQ(sender.interval(), TimeValue(9, 0));
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_EQ(implementation->intervalQueries, 0);
    imp.setHeartBeatSender(nullptr);
    // Detaching stops the heartbeat only if it was running, so there is no stopped line here.
    EXPECT_TRUE(logged().empty());
}

}  // namespace

}  // namespace heart_beat_sender_test
