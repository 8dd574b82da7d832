// Tests of the ORB log in messenger mode (option 8), which a process cannot leave again:
// records go to the messenger as MESSAGE reports and no longer to standard error.
#include "tests/orb/LogFlagsKept.h"

#include "orb/ORB_log.h"

#include "base/Message.h"
#include "base/Messenger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_log_messenger_test {

namespace {

// Collects the texts the messenger is given.
class CollectingMessenger : public Messenger {
public:
    void message(const Message& m) override {
        texts.push_back(m.text().chars());
        severities.push_back(m.severity());
    }
    std::vector<std::string> texts;
    std::vector<int> severities;
};

TEST(ORBLogMessengerTest, RecordsGoToTheMessengerWithoutTheirNewline) {
    CollectingMessenger collector;
    ORB_logOpen("orbtest", kLogMessenger | kLogOptStderr);
    EXPECT_EQ(kLogMessenger, ORB_logFlags());  // option 2 is not looked at

    testing::internal::CaptureStderr();
    ORB_log(kLogInfo, "short %d\n", 1);
    ORB_logOptions(kLogMessenger | kLogLongForm);
    ORB_log(kLogWarning, "long %s\n", "two");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    ASSERT_EQ(2u, collector.texts.size());
    EXPECT_EQ(MESSAGE, collector.severities[0]);
    EXPECT_EQ("Info from ORB: short 1", collector.texts[0]);
    std::string tail = "@localhost@" + std::to_string(getpid()) + "@5@orbtest|long two";
    const std::string& long_text = collector.texts[1];
    ASSERT_GT(long_text.size(), tail.size());
    EXPECT_EQ(tail, long_text.substr(long_text.size() - tail.size()));
}

// "%%" is one '%' in the record's text, in the short and in the long messenger form alike.
TEST(ORBLogMessengerTest, APercentPairReachesTheMessengerAsOnePercent) {
    CollectingMessenger collector;
    ORB_logOpen("orbtest", kLogMessenger);
    ORB_log(kLogInfo, "short 100%%\n");
    ORB_logOptions(kLogMessenger | kLogLongForm);
    ORB_log(kLogInfo, "long 100%%\n");
    ASSERT_EQ(2u, collector.texts.size());
    EXPECT_EQ("Info from ORB: short 100%", collector.texts[0]);
    const std::string tail = "@4@orbtest|long 100%";
    const std::string& longText = collector.texts[1];
    ASSERT_GT(longText.size(), tail.size());
    EXPECT_EQ(tail, longText.substr(longText.size() - tail.size()));
}

}  // namespace

}  // namespace orb_log_messenger_test
