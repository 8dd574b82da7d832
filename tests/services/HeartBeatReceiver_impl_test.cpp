// The serving side of HeartBeatReceiver: the interval and the limit read once under the tool
// name, beats from registered and unknown senders, the registration of senders, the check
// driven at chosen times against the stamped last beats (the strict threshold, the limit, the
// hooks after the scan, a hook that removes its own sender), starting and stopping the
// check with its log lines, and the served rows. The log is read in its long form.
#include "tests/services/ServiceWorld.h"

#include "base/ZQEnvironment.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "services/HeartBeatReceiver_impl.h"
#include "services/HeartBeatReceiver_proxy.h"
#include "services/HeartBeatSender.h"
#include "tests/orb/ConfigurationScope.h"
#include "tests/support/RecordingScheduler.h"

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace heart_beat_receiver_impl_test {

namespace {

using namespace servicetest;

// Given to the log as the program name and searched for again by logged(), which takes the text
// behind "hbrtest|" as the message.
const char* const kProgram = "hbrtest";

using testsupport::RecordingScheduler;

// What the senders' hooks saw, in the order they ran.
struct Notice {
    // The name the sender was constructed with, not its identifier.
    std::string sender;
    int missed;
    int othersMissed;  // the other sender's count when this hook ran (-1: no other)
};

// A sender that writes a Notice when it is given up and can, on request, take itself out of the
// receiver's table from within that hook.
class Sender : public HeartBeatSender {
public:
    Sender(const HeartBeatReceiver& receiver, const char* name, std::vector<Notice>& notices)
        : HeartBeatSender(receiver), name_(name), notices_(notices) {
        // The identifier's number is the first character of the name: "a" gives 97 and "b" gives
        // 98. Two senders with the same name therefore have equal identifiers, which the test with
        // the twin relies on.
        id_ = idOf("BrokerImplemServer", static_cast<uint32_t>(name[0]));
    }
    const OBID& senderId() const override { return id_; }
    void senderLost() override {
        // Written before the removal below, so the notice holds the counts as they stood when the
        // hook was entered.
        notices_.push_back({name_, missedBeats(), other != nullptr ? other->missedBeats() : -1});
        if (removeFrom != nullptr) removeFrom->removeSender(this);
    }

    // Not owned. When set, senderLost also notes this sender's count, which shows whether the scan
    // had already reached it.
    Sender* other = nullptr;
    // Not owned. When set, senderLost removes this sender from that receiver while checkSenders is
    // still running its hooks.
    HeartBeatReceiver_impl* removeFrom = nullptr;

private:
    OBID id_;
    std::string name_;
    // Refers to the fixture's vector, shared by the senders of a test, so the entries show the
    // order of the hooks across senders.
    std::vector<Notice>& notices_;
};

// Gives a test a receiver stub with a real implementation behind it, a scheduler that only
// records, and the captured log. Time is passed to checkSenders as an argument, so overdue beats
// need no waiting.
class HeartBeatReceiverImplTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        receiver = HeartBeatReceiver(idOf("HeartBeatReceiver", 1, kLocalImp));
        ASSERT_FALSE(receiver.isNull());
        implementation = new HeartBeatReceiver_impl(receiver.get());
        receiver.get()->setLocalObject(implementation);
        // The log has to go to stderr in its long form, since logged() finds the process number
        // and the program name in the line. The capture starts last, so output from before it does
        // not count.
        ORB_logOpen(kProgram, kLogOptStderr | kLogLongForm);
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        // Ends the capture and drops the text. Google Test permits one stderr capture at a time,
        // so one left open would collide with that of the next test.
        testing::internal::GetCapturedStderr();
        ORB_logOptions(0);
        // The stub is let go before the base class takes down the surroundings it was made in. It
        // owns the implementation, so `implementation` must not be used from here on.
        receiver = HeartBeatReceiver();
        ServiceTest::TearDown();
    }

    // The texts logged since the test began (or since the last call), each with its priority.
    std::vector<std::string> logged() {
        const std::string written = testing::internal::GetCapturedStderr();
        // Reading ended the capture, so a new one starts at once; the next call then returns only
        // what was written in between.
        testing::internal::CaptureStderr();
        const std::string marker = "@" + std::to_string(::getpid()) + "@";
        const std::string program = std::string(kProgram) + "|";
        std::vector<std::string> lines;
        std::istringstream in(written);
        for (std::string line; std::getline(in, line);) {
            // A line needs both the "@pid@" marker and the program name; other output on stderr is
            // skipped. The single character after the marker is the priority, so "@4711@4 ...
            // hbrtest|stopped" would give "4 stopped".
            const size_t at = line.find(marker);
            const size_t text = line.find(program);
            if (at == std::string::npos || text == std::string::npos) continue;
            lines.push_back(line.substr(at + marker.size(), 1) + " " + line.substr(text + program.size()));
        }
        return lines;
    }

    // A sender that has just beaten: its last beat is the answer.
    int32_t beat(Sender& sender) {
        // The sender has to be registered first, because a beat from an unknown one answers -1 and
        // fails this expectation. Tests build their check times from the returned seconds.
        EXPECT_EQ(implementation->handleBeat(sender.senderId()), 0);
        return sender.lastBeat().seconds();
    }

    // Takes the place of a real scheduler: no timer fires by itself, and the tests read the
    // scheduling and cancelling as text.
    RecordingScheduler scheduler;
    orbtest::ConfigurationScope configuration;
    HeartBeatReceiver receiver;
    HeartBeatReceiver_impl* implementation = nullptr;  // owned by the receiver's stub
    std::vector<Notice> notices;
};

// The later tests that set no variables count on these two values, for instance with check times
// such as last + 60 and last + 61.
TEST_F(HeartBeatReceiverImplTest, WithoutVariablesTheIntervalIs60AndTheLimit5) {
    EXPECT_EQ(implementation->beatInterval(), Date(60));
    EXPECT_EQ(implementation->maxMissedBeats(), 5);
}

TEST_F(HeartBeatReceiverImplTest, TheConfigurationsDefaultsFollowTheToolName) {
    ZQUBEnvironment defaults;
    defaults.reload();
    // The local environment is installed for the loop only. The previous one has to be put back
    // before the function ends, or the global pointer would be left on a destroyed object.
    ZQUBEnvironment* previous = ZQUBEnvironment::setInstance(&defaults);
    struct Case {
        const char* tool;
        int interval;
        int maximum;
    };
    for (const Case& c : {Case{"", 60, 5}, Case{"broker", 60, 5}, Case{"server", 300, 12}}) {
        // A fresh object for each case, because an implementation keeps the values it has read
        // once. The tool name is therefore set before the first question.
        HeartBeatReceiver_impl other(receiver.get());
        other.setToolName(c.tool);
        EXPECT_EQ(other.beatInterval(), Date(c.interval)) << c.tool;
        EXPECT_EQ(other.maxMissedBeats(), c.maximum) << c.tool;
    }
    ZQUBEnvironment::setInstance(previous);
}

TEST_F(HeartBeatReceiverImplTest, TheValuesAreReadOnceAndKeptWhenTheConfigurationChanges) {
    configuration.put("ZQ_heartbeat_interval", "7");
    configuration.put("ZQ_max_missed_heartbeats", "3");
    EXPECT_EQ(implementation->beatInterval(), Date(7));
    EXPECT_EQ(implementation->maxMissedBeats(), 3);
    configuration.put("ZQ_heartbeat_interval", "9");
    configuration.put("ZQ_max_missed_heartbeats", "8");
    EXPECT_EQ(implementation->beatInterval(), Date(7));
    EXPECT_EQ(implementation->maxMissedBeats(), 3);
}

TEST_F(HeartBeatReceiverImplTest, TheToolsVariableComesBeforeThePlainOne) {
    configuration.put("ZQ_heartbeat_interval", "7");
    configuration.put("ZQ_heartbeat_interval__server", "11");
    // There is no variable of the tool's own for the limit, so the plain one is read: each value
    // falls back by itself, and "abc" becomes 0 instead of the default 5.
    configuration.put("ZQ_max_missed_heartbeats", "abc");
    implementation->setToolName("server");
    EXPECT_EQ(implementation->beatInterval(), Date(11));
    EXPECT_EQ(implementation->maxMissedBeats(), 0) << "text without digits reads as 0";
}

TEST_F(HeartBeatReceiverImplTest, ABeatFromAnUnregisteredSenderIsRefusedNamingBothIdentifiers) {
    Sender sender(receiver, "a", notices);
    EXPECT_EQ(implementation->handleBeat(sender.senderId()), -1);
    ASSERT_EQ(numbers(), (std::vector<int>{122013}));
    const std::string text = errors().at(0).text().chars();
    const std::string senderText = sender.senderId().asString().chars();
    const std::string receiverText = receiver.get()->id().asString().chars();
    const size_t senderAt = text.find(senderText);
    const size_t receiverAt = text.find(receiverText);
    ASSERT_NE(senderAt, std::string::npos) << text;
    ASSERT_NE(receiverAt, std::string::npos) << text;
    EXPECT_LT(senderAt, receiverAt) << text;
    // Date(0) is the state of a sender that has never beaten; the refused beat has not changed it.
    EXPECT_EQ(sender.lastBeat(), Date(0));
}

TEST_F(HeartBeatReceiverImplTest, ABeatStampsTheRegisteredSenderWithTheCurrentTime) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t before = Date::now();
    const int32_t stamped = beat(sender);
    // Dates count whole seconds, so the stamp is often equal to `before`; a strict comparison
    // would fail then.
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, Date::now());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(HeartBeatReceiverImplTest, SendersAreRegisteredOnceAndRemovedWithoutBeingDeleted) {
    Sender sender(receiver, "a", notices);
    // Same name, hence the same identifier as `sender`, but a different object.
    Sender twin(receiver, "a", notices);
    EXPECT_EQ(implementation->removeSender(&sender), -1);
    EXPECT_EQ(implementation->addSender(&sender), 0);
    EXPECT_EQ(implementation->addSender(&twin), -1) << "the same identifier";
    beat(sender);
    EXPECT_EQ(twin.lastBeat(), Date(0)) << "the table kept the first sender";
    // Removing the twin takes out the entry of `sender`, although the twin itself was never
    // entered; that is why the next removal fails.
    EXPECT_EQ(implementation->removeSender(&twin), 0) << "removal goes by identifier";
    EXPECT_EQ(implementation->removeSender(&sender), -1);
    EXPECT_EQ(implementation->handleBeat(sender.senderId()), -1);
    EXPECT_GT(sender.lastBeat().seconds(), 0) << "the sender is still there to ask";
}

TEST_F(HeartBeatReceiverImplTest, ASenderThatNeverBeatIsNeverMissing) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    // The checks go up to 20 * 3600 = 72000 seconds ahead. A last beat of 0 is exempt; measured as
    // a time, it would be overdue at the very first check.
    for (int check = 1; check <= 20; ++check) implementation->checkSenders(Date(Date::now() + check * 3600));
    EXPECT_EQ(sender.missedBeats(), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(HeartBeatReceiverImplTest, ALastBeatExactlyOneIntervalBackIsNotMissing) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t last = beat(sender);
    // With the interval of 60, a beat 60 seconds old is still in time and one of 61 seconds is
    // missing: the comparison is strictly greater.
    implementation->checkSenders(Date(last + 60));
    EXPECT_EQ(sender.missedBeats(), 0);
    implementation->checkSenders(Date(last + 61));
    EXPECT_EQ(sender.missedBeats(), 1);
}

TEST_F(HeartBeatReceiverImplTest, WithLimitFiveTheSixthMissedCheckGivesTheSenderUp) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t last = beat(sender);
    // The checks at last + 61 to last + 65 raise the count from 1 to 5. It grows by one per check
    // that finds the beat overdue, not per interval gone by, so checks one second apart suffice.
    for (int check = 1; check <= 5; ++check) implementation->checkSenders(Date(last + 60 + check));
    EXPECT_EQ(sender.missedBeats(), 5);
    EXPECT_TRUE(notices.empty()) << "five missed beats are allowed";
    // The sixth check makes the count 6, the first value above the limit of 5, and only then does
    // the hook run.
    implementation->checkSenders(Date(last + 66));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].missed, 6);
}

TEST_F(HeartBeatReceiverImplTest, ABeatBetweenChecksStartsTheCountAgain) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t last = beat(sender);
    for (int check = 1; check <= 3; ++check) implementation->checkSenders(Date(last + 60 + check));
    ASSERT_EQ(sender.missedBeats(), 3);
    const int32_t again = beat(sender);
    // Measured from the new beat this is exactly one interval, so the beat is in time and the
    // earlier count of 3 is gone.
    implementation->checkSenders(Date(again + 60));
    EXPECT_EQ(sender.missedBeats(), 0);
}

TEST_F(HeartBeatReceiverImplTest, ANegativeLimitSkipsTheCheck) {
    // Set before the first question for the limit, since the value is then kept. A beat 3600
    // seconds old would be long overdue with any other limit.
    configuration.put("ZQ_max_missed_heartbeats", "-1");
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t last = beat(sender);
    implementation->checkSenders(Date(last + 3600));
    EXPECT_EQ(sender.missedBeats(), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(HeartBeatReceiverImplTest, TheHooksRunAfterTheWholeScan) {
    configuration.put("ZQ_max_missed_heartbeats", "1");
    Sender first(receiver, "a", notices);
    Sender second(receiver, "b", notices);
    first.other = &second;
    second.other = &first;
    ASSERT_EQ(implementation->addSender(&first), 0);
    ASSERT_EQ(implementation->addSender(&second), 0);
    // The two beats may fall into different seconds. Measured from the later one, both are overdue
    // at last + 61.
    const int32_t last = std::max(beat(first), beat(second));
    // Both counts become 1, which is not above the limit of 1; the check at last + 62 makes them 2
    // and gives both senders up.
    implementation->checkSenders(Date(last + 61));
    EXPECT_TRUE(notices.empty());
    implementation->checkSenders(Date(last + 62));
    ASSERT_EQ(notices.size(), 2u);
    // Only that both were reported is checked; the order of the two hooks is left open.
    EXPECT_NE(notices[0].sender, notices[1].sender);
    for (const Notice& notice : notices) {
        EXPECT_EQ(notice.missed, 2) << notice.sender;
        EXPECT_EQ(notice.othersMissed, 2) << notice.sender << ": both were counted before any hook ran";
    }
}

TEST_F(HeartBeatReceiverImplTest, AHookMayRemoveItsOwnSender) {
    // With a limit of 0 a single missed check is enough, as 1 is above 0. Unlike a negative limit,
    // 0 does not switch off a direct call of checkSenders.
    configuration.put("ZQ_max_missed_heartbeats", "0");
    Sender first(receiver, "a", notices);
    Sender second(receiver, "b", notices);
    first.removeFrom = implementation;
    second.removeFrom = implementation;
    ASSERT_EQ(implementation->addSender(&first), 0);
    ASSERT_EQ(implementation->addSender(&second), 0);
    const int32_t last = std::max(beat(first), beat(second));
    implementation->checkSenders(Date(last + 61));
    ASSERT_EQ(notices.size(), 2u) << "the removal of the first did not disturb the second";
    // Both hooks have emptied the table, so this check finds nobody and adds no notice.
    implementation->checkSenders(Date(last + 62));
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(implementation->handleBeat(first.senderId()), -1);
    EXPECT_EQ(implementation->handleBeat(second.senderId()), -1);
}

TEST_F(HeartBeatReceiverImplTest, EachExpiryOfTheTimerChecksAtTheCurrentTime) {
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const int32_t last = beat(sender);
    // A check time 61 seconds ahead gives a count of 1 without waiting. The timer's check then
    // uses the real time, finds the beat recent and sets the count back to 0, although no new beat
    // came.
    implementation->checkSenders(Date(last + 61));
    ASSERT_EQ(sender.missedBeats(), 1);
    EXPECT_EQ(implementation->timeOut(TimeValue(0, 0), nullptr), 0);
    EXPECT_EQ(sender.missedBeats(), 0) << "a beat of a moment ago is not missing now";
}

TEST_F(HeartBeatReceiverImplTest, StartingArmsTheIntervalAndStoppingDisarmsItEachLogged) {
    configuration.put("ZQ_heartbeat_interval", "7");
    configuration.put("ZQ_max_missed_heartbeats", "3");
    implementation->startChecking();
    EXPECT_TRUE(implementation->scheduled());
    EXPECT_EQ(implementation->interval(), TimeValue(7, 0));
    implementation->stopChecking();
    // Stopping again finds nothing scheduled: neither a second "cancel" nor a second log line
    // follows.
    implementation->stopChecking();
    EXPECT_FALSE(implementation->scheduled());
    EXPECT_EQ(scheduler.texts(), (std::vector<std::string>{"schedule 7/7", "cancel"}));
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "4 HeartBeatReceiver started heartbeat checking: interval 7 seconds, max 3 missed",
                            "4 HeartBeatReceiver stopped heartbeat checking"}));
}

TEST_F(HeartBeatReceiverImplTest, NoPositiveIntervalAndLimitStartsNoTimerAndLogsNothing) {
    struct Case {
        const char* interval;
        const char* maximum;
    };
    // The interval and the limit both have to be above 0. Each case breaks one of the two
    // conditions, with zero and with a negative number.
    for (const Case& c : {Case{"7", "0"}, Case{"7", "-2"}, Case{"0", "3"}, Case{"-7", "3"}}) {
        // A scope and an implementation per pass, so that neither a variable nor a value already
        // read carries over into the next case.
        orbtest::ConfigurationScope own;
        own.put("ZQ_heartbeat_interval", c.interval);
        own.put("ZQ_max_missed_heartbeats", c.maximum);
        HeartBeatReceiver_impl other(receiver.get());
        other.startChecking();
        EXPECT_FALSE(other.scheduled()) << c.interval << " " << c.maximum;
    }
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(logged().empty());
}

TEST_F(HeartBeatReceiverImplTest, TheDestructorStopsARunningCheck) {
    configuration.put("ZQ_heartbeat_interval", "7");
    {
        // The inner block ends the object's life before the scheduler's record is read; the
        // "cancel" can then only come from the destructor.
        HeartBeatReceiver_impl other(receiver.get());
        other.startChecking();
        ASSERT_TRUE(other.scheduled());
    }
    EXPECT_EQ(scheduler.texts(), (std::vector<std::string>{"schedule 7/7", "cancel"}));
}

TEST_F(HeartBeatReceiverImplTest, TheImplementationIsAProcessAndAReceiver) {
    // The casts start from the common base, so they have to find the parts at run time. The
    // static_casts on the other side give the expected addresses, which may differ between base
    // classes.
    RTTI* object = implementation;
    EXPECT_EQ(rtti_cast<HeartBeatReceiver_impl>(object), implementation);
    EXPECT_EQ(rtti_cast<ORBProcess_impl>(object), static_cast<ORBProcess_impl*>(implementation));
    EXPECT_EQ(rtti_cast<HeartBeatReceiver_interface>(object),
              static_cast<HeartBeatReceiver_interface*>(implementation));
    EXPECT_EQ(rtti_cast<ORBProcess_interface>(object), static_cast<ORBProcess_interface*>(implementation));
    EXPECT_EQ(receiver->pid(), static_cast<int>(::getpid())) << "the stub reaches the process part";
}

TEST_F(HeartBeatReceiverImplTest, TheLocalImplementationOfAStub) {
    EXPECT_EQ(HeartBeatReceiver_impl::localImpl(receiver.get()), implementation);
    EXPECT_EQ(HeartBeatReceiver_impl::localImpl(nullptr), nullptr);
    // This stub never gets a local object, so the answer is null, as it is for a null stub.
    HeartBeatReceiver bare(idOf("HeartBeatReceiver", 2));
    EXPECT_EQ(HeartBeatReceiver_impl::localImpl(bare.get()), nullptr);
}

TEST_F(HeartBeatReceiverImplTest, TheServerSideServesTheProcessFirstAndTheReceiverWithoutAFactory) {
    ASSERT_EQ(HeartBeatReceiver_impl::installServerSide(), 0);
    const BindingDef* process = admin()->bindingFor("ORBProcess");
    const BindingDef* receiving = admin()->bindingFor("HeartBeatReceiver");
    ASSERT_NE(process, nullptr);
    ASSERT_NE(receiving, nullptr);
    EXPECT_EQ(process->descriptor->methods, ORBProcess_servedMethods);
    EXPECT_NE(process->factory, nullptr);
    EXPECT_EQ(receiving->descriptor->methods, HeartBeatReceiver_servedMethods);
    EXPECT_EQ(receiving->descriptor->methodCount, 4u);
    EXPECT_EQ(receiving->factory, nullptr);
    // The process binding does have a factory, but it yields no stub, so the reference stays
    // empty. The receiver's binding has none at all.
    EXPECT_EQ(ORBProcess(idOf("ORBProcess", 9)).get(), nullptr) << "the process side makes nothing";
}

TEST_F(HeartBeatReceiverImplTest, TheServedRowsAnswerTheIntervalAsSecondsTheLimitAndTheBeat) {
    const OBID target = receiver.get()->id();
    Sender sender(receiver, "a", notices);
    ASSERT_EQ(implementation->addSender(&sender), 0);
    const auto table = HeartBeatReceiver_servedMethods;
    const uint32_t count = HeartBeatReceiver_servedCount;
    // After the leading word comes the answer as a 32-bit number: 3c is 60, the default interval
    // in seconds, and 5 in the next row is the default limit.
    EXPECT_EQ(serve(table, count, 1, target).body, "80000004" "0000003c");
    EXPECT_EQ(serve(table, count, 2, target).body, "80000004" "00000005");
    const OBID id = sender.senderId();
    EXPECT_EQ(serve(table, count, 3, target, [&](ORB_ostream& out) { out << id; }).body, "80000004" "00000000");
    EXPECT_GT(sender.lastBeat().seconds(), 0);
    // The number 99 is that of no registered sender, as "a" stands for 97. The refusal travels
    // back as ffffffff, which is -1 in 32 bits, together with the error.
    const OBID stranger = idOf("BrokerImplemServer", 99);
    const Served refused = serve(table, count, 3, target, [&](ORB_ostream& out) { out << stranger; });
    EXPECT_EQ(refused.body, "80000004" "ffffffff");
    EXPECT_EQ(refused.errors, (std::vector<int>{122013}));
}

}  // namespace

}  // namespace heart_beat_receiver_impl_test
