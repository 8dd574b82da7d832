// Messenger: each severity reaches its stream with its prefix, and the process-wide
// messenger can be replaced by a subclass and falls back to a default one.
#include "base/Messenger.h"

#include "base/Message.h"
#include "base/MessageTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace messenger_test {

namespace {

// Checks how Messenger::report() sends a message to standard output or standard error by its
// severity, and how a subclass object takes over the process-wide role while it lives. Messages
// are built from an explicit number and text, and the printed result is caught by the test
// library's stream capture. The recorder test relies on object lifetime: construction makes the
// recorder current, and its destruction leaves no current messenger until the next report.
Message numbered(int severity, int number, const char* text) {
    return Message(severity, number, MessageTemplate(String(text)));
}

struct Printed {
    std::string out, err;
};

// Both streams are captured together so that a test can also show that the other one stayed empty.
// The library allows one capture per stream at a time, so each start here needs its matching read,
// which also ends the capture.
Printed reportCaptured(const Message& message) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Messenger::report(message);
    Printed printed;
    printed.out = testing::internal::GetCapturedStdout();
    printed.err = testing::internal::GetCapturedStderr();
    return printed;
}

// Each entry is a letter for the method called plus the message number, so one vector shows both
// routing and order: "W2" means that warning() received message 2.
class RecordingMessenger : public Messenger {
public:
    void message(const Message& m) override { seen.push_back("M" + std::to_string(m.number())); }
    void warning(const Message& m) override { seen.push_back("W" + std::to_string(m.number())); }
    void error(const Message& m) override { seen.push_back("E" + std::to_string(m.number())); }
    void fatal(const Message& m) override { seen.push_back("F" + std::to_string(m.number())); }
    std::vector<std::string> seen;
};

}  // namespace

TEST(Messenger, MessageGoesToStandardOutputAsTextAlone) {
    Printed printed = reportCaptured(numbered(MESSAGE, 195022, "Restoring table users0"));
    EXPECT_EQ(printed.out, "Restoring table users0\n");
    EXPECT_EQ(printed.err, "");
}

// System and internal errors have no prefix of their own and print as ERROR.
TEST(Messenger, OtherSeveritiesGoToStandardErrorWithPrefixAndPlainNumber) {
    struct Case {
        int severity;
        const char* line;
    } cases[] = {
        {WARNING, "WARNING [11036]: some text\n"},
        {ERROR, "ERROR [11036]: some text\n"},
        {SYSERR, "ERROR [11036]: some text\n"},
        {INTERNAL, "ERROR [11036]: some text\n"},
        {FATAL, "FATAL [11036]: some text\n"},
    };
    for (const Case& c : cases) {
        Printed printed = reportCaptured(numbered(c.severity, 11036, "some text"));
        EXPECT_EQ(printed.err, c.line) << c.severity;
        EXPECT_EQ(printed.out, "");
    }
}

TEST(Messenger, SubclassReceivesReportsUntilDestroyed) {
    {
        RecordingMessenger recorder;
        EXPECT_EQ(Messenger::current(), &recorder);
        Messenger::report(numbered(MESSAGE, 1, "a"));
        Messenger::report(numbered(WARNING, 2, "b"));
        // The recorder has no method for system errors; they arrive in error(), hence "E3".
        Messenger::report(numbered(SYSERR, 3, "c"));
        Messenger::report(numbered(FATAL, 4, "d"));
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"M1", "W2", "E3", "F4"}));
    }
    EXPECT_EQ(Messenger::current(), nullptr);
    // Reporting while current() is null installs the default messenger, which is why the pointer
    // is set again afterwards.
    Printed printed = reportCaptured(numbered(MESSAGE, 5, "back to default"));
    EXPECT_EQ(printed.out, "back to default\n");
    EXPECT_NE(Messenger::current(), nullptr);
}

}  // namespace messenger_test
