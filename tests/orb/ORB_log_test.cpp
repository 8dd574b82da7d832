// Tests of the ORB log on standard error: the long and short forms, the C and the extra
// directives, '*' arguments, the cut at the record's size, the exit directive, logRaised, and
// the peer's texts made fit for one line.
#include "tests/orb/LogFlagsKept.h"

#include "orb/ORB_log.h"

#include "base/ExceptionHandler.h"
#include "base/MessageTemplate.h"
#include "base/String.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_log_test {

namespace {

// Runs f and answers what it wrote on standard error.
template <class F>
std::string stderrOf(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Short form: the record's text alone.
class ORBLogShortTest : public testing::Test {
protected:
    void SetUp() override { ORB_logOptions(0); }
};

// Long form, as ORB_open opens the log.
class ORBLogLongTest : public testing::Test {
protected:
    void SetUp() override { ORB_logOpen("orbtest", 6); }
    void TearDown() override { ORB_logOptions(0); }
};

TEST_F(ORBLogLongTest, OptionsOfOrbOpenGiveStandardErrorAndLongForm) {
    EXPECT_EQ(kLogStderr | kLogLongForm, ORB_logFlags());
    ORB_logOptions(5);
    EXPECT_EQ(kLogStderr | kLogLongForm, ORB_logFlags());
    ORB_logOptions(1);
    EXPECT_EQ(kLogStderr, ORB_logFlags());
}

TEST_F(ORBLogLongTest, LongFormRecordHasTimeHostPidLevelAndProgram) {
    std::string line = stderrOf([] { ORB_log(kLogInfo, "accepted tcp connection on port %d\n", 1025); });
    std::string expectedTail = std::string("@localhost@") + std::to_string(getpid()) +
                               "@4@orbtest|accepted tcp connection on port 1025\n";
    ASSERT_GT(line.size(), expectedTail.size());
    EXPECT_EQ(expectedTail, line.substr(line.size() - expectedTail.size()));
    // The time text: month, day, time and year, 20 characters.
    std::string when = line.substr(0, line.size() - expectedTail.size());
    EXPECT_TRUE(testing::internal::RE::FullMatch(when, "[A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+"))
        << when;
}

// "%%" is one '%' in the record's text, so every form shows one: the long form and the
// messenger do not collapse pairs when they write the text.
TEST_F(ORBLogLongTest, APercentPairIsOnePercentInTheLongForm) {
    std::string line = stderrOf([] { ORB_log(kLogInfo, "100%% done, %d%%\n", 50); });
    std::string tail = "@4@orbtest|100% done, 50%\n";
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(tail, line.substr(line.size() - tail.size()));
}

TEST_F(ORBLogLongTest, LogRaisedWritesNewestFirstWithLevels) {
    ExceptionHandler stack;
    stack.add(Message(WARNING, 0, MessageTemplate("older warning")));
    stack.add(Message(ERROR, 120013, MessageTemplate("T")));
    std::string out = stderrOf([&] { logRaised(stack); });
    size_t error = out.find("@8@orbtest|ERROR [120013]: T\n");
    size_t warning = out.find("@5@orbtest|WARNING [000000]: older warning\n");
    ASSERT_NE(std::string::npos, error) << out;
    ASSERT_NE(std::string::npos, warning) << out;
    EXPECT_LT(error, warning);
    EXPECT_EQ(2, stack.count());  // the stack is not changed
}

TEST_F(ORBLogShortTest, ShortFormIsTheTextAlone) {
    EXPECT_EQ("plain 7 text\n", stderrOf([] { ORB_log(kLogInfo, "plain %d %s\n", 7, "text"); }));
}

TEST_F(ORBLogShortTest, CDirectivesKeepTheirFlagsWidthsAndLengths) {
    struct Case {
        std::string (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {[] { return stderrOf([] { ORB_log(4, "[%-5s]", "ab"); }); }, "[ab   ]"},
        {[] { return stderrOf([] { ORB_log(4, "[%05d]", -42); }); }, "[-0042]"},
        {[] { return stderrOf([] { ORB_log(4, "[%x %X %o %u]", 255, 255, 8, 3u); }); }, "[ff FF 10 3]"},
        {[] { return stderrOf([] { ORB_log(4, "[%ld %lu]", -5000000000L, 5000000000UL); }); }, "[-5000000000 5000000000]"},
        {[] { return stderrOf([] { ORB_log(4, "[%lld]", 1LL << 40); }); }, "[1099511627776]"},
        {[] { return stderrOf([] { ORB_log(4, "[%hd]", 65537); }); }, "[1]"},
        {[] { return stderrOf([] { ORB_log(4, "[%zu]", sizeof(int)); }); }, "[4]"},
        {[] { return stderrOf([] { ORB_log(4, "[%c%c]", 'o', 'k'); }); }, "[ok]"},
        {[] { return stderrOf([] { ORB_log(4, "[%.2f %e %g]", 3.14159, 1000.0, 0.5); }); }, "[3.14 1.000000e+03 0.5]"},
        {[] { return stderrOf([] { ORB_log(4, "[%*d]", 6, 42); }); }, "[    42]"},
        {[] { return stderrOf([] { ORB_log(4, "[%*.*f]", 8, 2, 2.5); }); }, "[    2.50]"},
        {[] { return stderrOf([] { ORB_log(4, "[100%%]"); }); }, "[100%]"},
        {[] { return stderrOf([] { ORB_log(4, "[%S]", 15); }); }, "[signal 15]"},
        {[] { return stderrOf([] { ORB_log(4, "[%t]"); }); }, "[1]"},
        {[] { return stderrOf([] { ORB_log(4, "[%kd]", 3); }); }, "[3]"},   // a letter without C meaning
        {[] { return stderrOf([] { ORB_log(4, "[%s]", static_cast<const char*>(nullptr)); }); }, "[(null)]"},
        {[] { return stderrOf([] { ORB_log(4, "[unfinished %-5"); }); }, "[unfinished "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.run());
}

TEST_F(ORBLogShortTest, MalformedDirectivesWriteNothingAndKeepTheArgumentsInStep) {
    // Each malformed directive takes its argument (and its '*' arguments) and writes nothing,
    // so the "%s" after it still receives "next".
    struct Case {
        const char* format;
        std::string (*run)(const char* format);
    };
    auto withInt = [](const char* format) { return stderrOf([&] { ORB_log(4, format, 42, "next"); }); };
    auto withLong = [](const char* format) { return stderrOf([&] { ORB_log(4, format, 42L, "next"); }); };
    auto withLongLong = [](const char* format) { return stderrOf([&] { ORB_log(4, format, 42LL, "next"); }); };
    auto withDouble = [](const char* format) { return stderrOf([&] { ORB_log(4, format, 2.5, "next"); }); };
    auto withStar = [](const char* format) { return stderrOf([&] { ORB_log(4, format, 6, 42, "next"); }); };
    const Case cases[] = {
        {"[%.2-d|%s]", withInt},     // a flag after the precision
        {"[%5-d|%s]", withInt},      // a flag after the width
        {"[%.-2d|%s]", withInt},     // a flag inside the precision
        {"[%..2d|%s]", withInt},     // two points
        {"[%5.2.1f|%s]", withDouble},
        {"[%l5d|%s]", withLong},     // a length letter before the width
        {"[%lhd|%s]", withLong},     // two kinds of length
        {"[%hhhd|%s]", withInt},     // three 'h'
        {"[%llld|%s]", withLongLong},  // three 'l'
        {"[%l-d|%s]", withLong},     // a flag after the length
        {"[%5*d|%s]", withStar},     // a '*' after width digits
        {"[%*5d|%s]", withStar},     // width digits after a '*'
    };
    for (const Case& c : cases) EXPECT_EQ("[|next]", c.run(c.format)) << c.format;
}

TEST_F(ORBLogShortTest, WellOrderedDirectivesAreFormatted) {
    struct Case {
        std::string (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {[] { return stderrOf([] { ORB_log(4, "[%-05d]", -42); }); }, "[-42  ]"},
        {[] { return stderrOf([] { ORB_log(4, "[%+ 4d]", 7); }); }, "[  +7]"},
        {[] { return stderrOf([] { ORB_log(4, "[%#x]", 255); }); }, "[0xff]"},
        {[] { return stderrOf([] { ORB_log(4, "[%08.3f]", 3.14159); }); }, "[0003.142]"},
        {[] { return stderrOf([] { ORB_log(4, "[%.3s]", "abcdef"); }); }, "[abc]"},
        {[] { return stderrOf([] { ORB_log(4, "[%-*d]", 4, 9); }); }, "[9   ]"},
        {[] { return stderrOf([] { ORB_log(4, "[%.*s]", 2, "abc"); }); }, "[ab]"},
        {[] { return stderrOf([] { ORB_log(4, "[%0*.*f]", 7, 1, 2.25); }); }, "[00002.2]"},
        {[] { return stderrOf([] { ORB_log(4, "[%5.d]", 3); }); }, "[    3]"},
        {[] { return stderrOf([] { ORB_log(4, "[%hhu]", 257); }); }, "[1]"},
        {[] { return stderrOf([] { ORB_log(4, "[%-8.2lf]", 1.5); }); }, "[1.50    ]"},
        {[] { return stderrOf([] { ORB_log(4, "[%12lld]", 1LL << 40); }); }, "[1099511627776]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.run());
}

TEST_F(ORBLogShortTest, ProgramNameAndProcessId) {
    ORB_logOpen("orbtest", 0);
    EXPECT_EQ("orbtest " + std::to_string(getpid()), stderrOf([] { ORB_log(4, "%n %P"); }));
}

TEST_F(ORBLogShortTest, SystemErrorDirective) {
    std::string known = stderrOf([] {
        errno = ENOENT;
        ORB_log(8, "%p|%d", "open", 5);
    });
    EXPECT_EQ("open: No such file or directory|5", known);
    // An errno without text writes only the number; the next directive still gets its own
    // argument after the text argument.
    std::string unknown = stderrOf([] {
        errno = 99999;
        ORB_log(8, "%p|%s", "ignored", "next");
    });
    EXPECT_EQ("<unknown error> 99999|next", unknown);
    std::string negative = stderrOf([] {
        errno = -3;
        ORB_log(8, "%p", "x");
    });
    EXPECT_EQ("<unknown error> -3", negative);
    // errno 0 has the C library's text like any other value in its table, so the caller's
    // text still names the call.
    std::string none = stderrOf([] {
        errno = 0;
        ORB_log(8, "%p|%d", "accept", 5);
    });
    EXPECT_EQ(std::string("accept: ") + strerrordesc_np(0) + "|5", none);
}

int callbackCalls = 0;

TEST_F(ORBLogShortTest, CallbackDirectiveCallsTheFunctionAndWritesNothing) {
    callbackCalls = 0;
    std::string out = stderrOf([] { ORB_log(4, "a%rb", static_cast<LogCallback>([] { ++callbackCalls; })); });
    EXPECT_EQ("ab", out);
    EXPECT_EQ(1, callbackCalls);
}

TEST_F(ORBLogShortTest, RecordTextIsCutAtItsLastCharacter) {
    std::string longText(3000, 'x');
    std::string out = stderrOf([&] { ORB_log(4, "%s tail", longText.c_str()); });
    EXPECT_EQ(std::string(kLogTextSize - 1, 'x'), out);
    std::string wide = stderrOf([] { ORB_log(4, "ab%5000dcd", 1); });
    EXPECT_EQ(static_cast<size_t>(kLogTextSize - 1), wide.size());
    EXPECT_EQ("ab   ", wide.substr(0, 5));
    std::string literal(2100, 'y');
    EXPECT_EQ(static_cast<size_t>(kLogTextSize - 1), stderrOf([&] { ORB_log(4, literal.c_str()); }).size());
}

TEST_F(ORBLogShortTest, ThirdStarMakesTheDirectiveWriteNothing) {
    EXPECT_EQ("[]", stderrOf([] { ORB_log(4, "[%***d]", 1, 2, 3); }));
}

TEST_F(ORBLogShortTest, NullFormatWritesNothing) {
    int result = 0;
    EXPECT_EQ("", stderrOf([&] { result = ORB_log(4, nullptr); }));
    EXPECT_EQ(-1, result);
}

TEST_F(ORBLogShortTest, LogRaisedOnAnEmptyStackWritesNothing) {
    ExceptionHandler empty;
    EXPECT_EQ("", stderrOf([&] { logRaised(empty); }));
}

TEST_F(ORBLogShortTest, MessagesOfSeverityMessageAreTheirTextAlone) {
    ExceptionHandler stack;
    stack.add(Message(MESSAGE, 0, MessageTemplate("just a note")));
    stack.add(Message(FATAL, 10000, MessageTemplate("gone")));
    EXPECT_EQ("FATAL [010000]: gone\njust a note\n", stderrOf([&] { logRaised(stack); }));
}

TEST(ORBLogTextTest, ControlCharactersOfAPeersTextBecomeQuestionMarks) {
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"hosta", "hosta"},
        {"", ""},
        {"evil\nhost", "evil?host"},
        {"a\r\nb", "a??b"},
        {"\x01start", "?start"},
        {"\x1b[2Jclear", "?[2Jclear"},
        {"tab\tdel\x7f", "tab?del?"},
        // Bytes from 0x80 on stay, so UTF-8 names pass.
        {"d\xc3\xa9" "f", "d\xc3\xa9" "f"},
        {" ~", " ~"},
    };
    for (const auto& c : cases) {
        const String logged = ORB_logText(String(c.text.data(), static_cast<unsigned>(c.text.size())));
        EXPECT_EQ(std::string(logged.chars(), logged.length()), c.logged) << c.text;
    }
}

TEST(ORBLogDeathTest, ExitDirectiveEndsTheProcessAfterTheRecord) {
    EXPECT_EXIT(
        {
            ORB_logOptions(0);
            ORB_log(9, "fatal condition%a\n", 3);
        },
        testing::ExitedWithCode(3), "fatal condition\n");
}

}  // namespace

}  // namespace orb_log_test
