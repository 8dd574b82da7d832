// Tests of the fatal hook: the default line on standard error, installing and restoring a
// reporter, the arguments a reporter receives, and the abort after the messages are shown.
#include "base/FatalHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fatalhook_test {

namespace {

struct Recorded {
  int severity;
  int number;
  std::vector<std::string> arguments;
};

std::vector<Recorded> recorded;
int shows = 0;

void record(int severity, int number, const char* const* arguments, int argumentCount) {
  recorded.push_back({severity, number, std::vector<std::string>(arguments, arguments + argumentCount)});
}
void countShow() { ++shows; }

// Installs the recording reporter for one test and restores the one before.
class FatalHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded.clear();
    shows = 0;
    previous_ = setFatalReporter({record, countShow});
  }
  void TearDown() override { setFatalReporter(previous_); }
  FatalReporter previous_{};
};

TEST_F(FatalHookTest, ReporterReceivesSeverityNumberAndArguments) {
  reportFault(kFaultFatal, 11002, {"4", "abc"});
  reportFault(kFaultError, 11001, {});
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].severity, 5);
  EXPECT_EQ(recorded[0].number, 11002);
  EXPECT_EQ(recorded[0].arguments, (std::vector<std::string>{"4", "abc"}));
  EXPECT_EQ(recorded[1].severity, 2);
  EXPECT_EQ(recorded[1].number, 11001);
  EXPECT_TRUE(recorded[1].arguments.empty());
  EXPECT_EQ(shows, 0);
}

TEST_F(FatalHookTest, InstallingReturnsThePreviousReporterAndNullRestoresTheDefault) {
  const FatalReporter mine = setFatalReporter({nullptr, nullptr});
  EXPECT_EQ(mine.report, record);
  EXPECT_EQ(mine.show, countShow);
  const FatalReporter defaults = setFatalReporter({record, nullptr});
  EXPECT_NE(defaults.report, nullptr);
  EXPECT_NE(defaults.report, record);
  EXPECT_NE(defaults.show, nullptr);
  const FatalReporter mixed = setFatalReporter({record, countShow});
  EXPECT_EQ(mixed.report, record);
  EXPECT_EQ(mixed.show, defaults.show);
}

TEST(FatalHookDeathTest, DefaultWritesOneLinePerMessageAndAborts) {
  EXPECT_DEATH(
      {
        reportFault(kFaultFatal, 10000, {});
        reportFault(kFaultError, 11001, {});
        reportFault(kFaultFatal, 11002, {"4", "abc"});
        abortAfterFault();
      },
      "FATAL \\[10000\\]:\nERROR \\[11001\\]:\nFATAL \\[11002\\]: 4 abc\n$");
}

void showOnStderr() { std::fputs("stack shown\n", stderr); }

TEST(FatalHookDeathTest, AbortShowsTheReportedMessagesFirst) {
  EXPECT_DEATH(
      {
        setFatalReporter({nullptr, showOnStderr});
        reportFault(kFaultFatal, 11003, {"6:1"});
        abortAfterFault();
      },
      "FATAL \\[11003\\]: 6:1\nstack shown\n$");
}

void showThatFaultsAgain() {
  std::fputs("showing\n", stderr);
  abortAfterFault();
}

TEST(FatalHookDeathTest, AFaultWhileShowingAbortsWithoutShowingAgain) {
  EXPECT_DEATH(
      {
        setFatalReporter({nullptr, showThatFaultsAgain});
        abortAfterFault();
      },
      "^showing\n$");
}

}  // namespace

}  // namespace fatalhook_test
