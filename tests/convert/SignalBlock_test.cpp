// Tests of the signal hold around write sequences: SIGINT and SIGTERM are blocked, a signal
// raised meanwhile arrives at the release, and a module that ends with a fatal error leaves
// nothing blocked.
#include "convert/SignalBlock.h"

#include "tests/convert/FscTestRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

// The file's names apart from those of the other files compiled in one unit with it.
namespace signal_block_test {

namespace {

volatile std::sig_atomic_t terminations = 0;

void countTermination(int) { terminations = terminations + 1; }

bool isBlocked(int signal) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

class SignalBlockTest : public fsctest::FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        terminations = 0;
        previous_ = std::signal(SIGTERM, countTermination);
    }
    void TearDown() override {
        releaseSignals();
        std::signal(SIGTERM, previous_);
        FscTest::TearDown();
    }

    void (*previous_)(int) = SIG_DFL;
};

TEST_F(SignalBlockTest, HoldBlocksInterruptAndTerminationUntilReleased) {
    ASSERT_FALSE(isBlocked(SIGINT));
    holdSignals();
    EXPECT_TRUE(signalsHeld());
    EXPECT_TRUE(isBlocked(SIGINT));
    EXPECT_TRUE(isBlocked(SIGTERM));
    releaseSignals();
    EXPECT_FALSE(signalsHeld());
    EXPECT_FALSE(isBlocked(SIGINT));
    EXPECT_FALSE(isBlocked(SIGTERM));
}

TEST_F(SignalBlockTest, ASignalRaisedWhileHeldArrivesAtTheRelease) {
    {
        SignalBlock block;
        std::raise(SIGTERM);
        EXPECT_EQ(terminations, 0);
    }
    EXPECT_EQ(terminations, 1);
}

TEST_F(SignalBlockTest, HoldingTwiceKeepsTheMaskOfTheFirstHold) {
    holdSignals();
    holdSignals();
    releaseSignals();
    EXPECT_FALSE(isBlocked(SIGTERM)) << "the second hold must not save the blocked mask";
    releaseSignals();
    EXPECT_FALSE(isBlocked(SIGTERM));
}

TEST_F(SignalBlockTest, AFatalErrorOfTheModuleReleasesTheSignals) {
    testsupport::TempDir dir;
    int ended = inModule(dir.path(), "m", [] {
        holdSignals();
        fscFatal("stop here");
    });
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(signalsHeld());
    EXPECT_FALSE(isBlocked(SIGINT));
}

TEST_F(SignalBlockTest, TheModuleResetReleasesHeldSignals) {
    holdSignals();
    fscCleanup();
    EXPECT_FALSE(isBlocked(SIGTERM));
}

}  // namespace

}  // namespace signal_block_test
