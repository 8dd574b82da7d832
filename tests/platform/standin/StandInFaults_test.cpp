// The stand-in's faults on cue: with ZQ_services_stopafter=K it answers its K-th call and then
// ends with status 0, the next call finding it gone; with ZQ_services_refuselocksafter=K every
// lock request after the K-th call answers its failure value with 116051 while the other
// requests are served; with either, it reports the calls it answered when it stops; and a count
// that is not a positive number refuses the start.
#include "tests/platform/standin/StandInClient.h"

#include "services/LockManager_proxy.h"

#include <unistd.h>

#include <regex>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stand_in_faults_test {

namespace {

using standintest::errors;
using standintest::objectId;
using standintest::stackText;

constexpr int kPatienceMs = 5000;
constexpr char kLocalHost[] = "localhost";
constexpr int kStopAfter = 6;
constexpr int kRefuseAfter = 12;
constexpr int kTries = 3 * kRefuseAfter;

// The count the stand-in reported when it stopped, or -1.
int answeredCalls(const std::string& log) {
    static const std::regex line("zqservices: answered ([0-9]+) calls");
    std::smatch found;
    return std::regex_search(log, found, line) ? std::stoi(found[1].str()) : -1;
}

class StopAfterTest : public standintest::StandInTest {
protected:
    StopAfterTest() { startArguments = {"-ZQ_services_stopafter=" + std::to_string(kStopAfter)}; }
};

TEST_F(StopAfterTest, TheKthCallIsAnsweredAndThenTheStandInEnds) {
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    int answered = 0;
    for (int call = 0; call < 2 * kStopAfter; ++call) {
        errors().clear();
        manager->findLockClient(pid, kLocalHost);
        if (errors().count() > 0) break;
        ++answered;
    }
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, kStopAfter + 1) << "answered beyond its count";
    EXPECT_GT(errors().count(), 0) << "the call after the last found the stand-in gone";
    EXPECT_EQ(services.waitForExit(kPatienceMs), 0) << services.errors();
    EXPECT_EQ(answeredCalls(services.errors()), kStopAfter) << services.errors();
}

class RefuseLocksTest : public standintest::StandInTest {
protected:
    RefuseLocksTest() { startArguments = {"-ZQ_services_refuselocksafter=" + std::to_string(kRefuseAfter)}; }
};

TEST_F(RefuseLocksTest, LockRequestsAfterTheKthCallAreRefusedAndTheRestIsServed) {
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    // Registering again answers the same client, until the refusals begin.
    LockClientId client = 0;
    int granted = 0;
    for (int call = 0; call < kTries; ++call) {
        errors().clear();
        const LockClientId answer = manager->registerLockClient(pid, kLocalHost, OBID::nil());
        if (answer == 0) break;
        client = answer;
        ++granted;
    }
    ASSERT_NE(client, 0u) << "the first requests are served";
    EXPECT_LE(granted, kRefuseAfter) << "served beyond its count";
    EXPECT_TRUE(errors().contains(116051)) << stackText();

    errors().clear();
    EXPECT_EQ(manager->findLockClient(pid, kLocalHost), client) << stackText();
    EXPECT_EQ(errors().count(), 0) << stackText();
    EXPECT_EQ(manager->lock(objectId(1), 3, pid, kLocalHost, "test", "writing"), 0u);
    EXPECT_TRUE(errors().contains(116051)) << stackText();
    errors().clear();
    EXPECT_EQ(manager->createCacheLock(objectId(2), client), 0u);
    EXPECT_TRUE(errors().contains(116051)) << stackText();

    errors().clear();
    closeOrb();
    EXPECT_EQ(services.stop(), 0) << services.errors();
    EXPECT_GE(answeredCalls(services.errors()), kRefuseAfter + 4) << services.errors();
}

TEST(StandInFaultSettingTest, ACountThatIsNoPositiveNumberRefusesTheStart) {
    for (const char* setting : {"-ZQ_services_stopafter=0", "-ZQ_services_refuselocksafter=-3",
                                "-ZQ_services_stopafter=many"}) {
        testsupport::ServicesProcess services;
        EXPECT_FALSE(services.start({setting})) << setting;
        EXPECT_EQ(services.exitStatus(), 1) << setting;
        EXPECT_NE(services.errors().find("is not a positive number"), std::string::npos)
            << setting << "\n" << services.errors();
    }
}

}  // namespace

}  // namespace stand_in_faults_test
