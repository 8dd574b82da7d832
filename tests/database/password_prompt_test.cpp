// The terminal password prompt, driven through a pseudo-terminal: stars for typed
// characters and no echo, the editing keys, Enter, a 0 byte and a full buffer ending the
// input, Ctrl-C failing it, what was typed before the prompt discarded, the terminal's modes put
// back on every way out; and the failure without a terminal (its own system error, whatever the
// newline after it met), and a buffer without room; no blank without a prompt text; the one-byte
// read, its end of input and its read made again after a signal.
#include "database/PasswordPrompt.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "tests/database/PseudoTerminal.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InterruptedRead.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace password_prompt_test {

namespace {

using handlertest::PseudoTerminal;

constexpr char kPrompt[] = "Password:";
constexpr char kShownPrompt[] = "Password: ";
constexpr char kErase[] = "\b \b";

// The prompt's result as the child reports it: the stack's numbers, "|", the password.
std::string promptInChild() {
    ExceptionHandler::instance().clear();
    String password = PasswordPrompt::getPassword(kPrompt);
    std::string answer;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        answer += std::to_string(errors.at(i).number());
        answer += errors.at(i).severity() == SYSERR ? "S," : ",";
    }
    return answer + "|" + password.chars();
}

// getPass itself, given a buffer filled with a mark: its result and errno, "|", the text the
// buffer holds (up to its zero byte or its end), "|", and "typed" when the characters typed
// before the failure (see kTypedBeforeFailure) are still anywhere in it.
constexpr char kTypedBeforeFailure[] = "ab";
std::string bufferAfterPromptInChild() {
    char buffer[PasswordPrompt::kBufferSize];
    std::fill(buffer, buffer + sizeof buffer, '-');
    const int result = PasswordPrompt::getPass(kPrompt, buffer, sizeof buffer);
    const int error = errno;
    const std::string held(buffer, sizeof buffer);
    return std::to_string(result) + "," + std::to_string(error) + "|" + held.substr(0, held.find('\0')) + "|" +
           (held.find(kTypedBeforeFailure) != std::string::npos ? "typed" : "");
}

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

class PasswordPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(terminal.ok());
        ExceptionHandler::instance().clear();
    }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // Starts the prompt, types keys once it shows, and answers the child's report.
    std::string answerWith(const std::string& keys) {
        if (!terminal.start(promptInChild) || !terminal.waitFor(kShownPrompt)) return "no prompt";
        // While the prompt waits, the terminal neither echoes nor edits lines.
        modesWhileReading = terminal.modes().c_lflag;
        terminal.type(keys);
        return terminal.finish();
    }

    PseudoTerminal terminal;
    tcflag_t modesWhileReading = 0;
};

TEST_F(PasswordPromptTest, StarsBackspaceKillAndEnter) {
    EXPECT_EQ(answerWith("abc\b" "d\x15" "xy\r"), "|xy");
    // Three stars, one erased, one more, all three erased, two stars; Enter's newline and
    // the prompt's own newline after it. The typed characters never show.
    EXPECT_EQ(terminal.output(), std::string(kShownPrompt) + "***" + kErase + "*" + repeat(kErase, 3) + "**" + "\n\n");
    EXPECT_EQ(modesWhileReading & (ECHO | ICANON | ISIG), 0u);
    EXPECT_TRUE(terminal.inLineMode());
}

TEST_F(PasswordPromptTest, EditingKeys) {
    struct Case {
        const char* what;
        std::string keys;
        std::string password;
        std::string shown;  // after the prompt
    };
    const std::vector<Case> cases = {
        {"delete", "ab\x7f\n", "a", "**" + std::string(kErase) + "\n\n"},
        {"backspace on nothing", "\b\x7f" "a\n", "a", "*\n\n"},
        {"Ctrl-X", "abc\x18" "d\n", "d", "***" + repeat(kErase, 3) + "*\n\n"},
        {"Ctrl-G", "ab\x07\n", "", "**" + repeat(kErase, 2) + "\n\n"},
        {"other control keys are characters", "a\x04\x1b" "b\n", "a\x04\x1b" "b", "****\n\n"},
        {"a 0 byte ends the input", std::string("ab\0cd", 5), "ab", "**\n"},
        {"Enter at once", "\n", "", "\n\n"},
    };
    for (const Case& c : cases) {
        PseudoTerminal own;
        ASSERT_TRUE(own.ok());
        ASSERT_TRUE(own.start(promptInChild)) << c.what;
        ASSERT_TRUE(own.waitFor(kShownPrompt)) << c.what;
        own.type(c.keys);
        EXPECT_EQ(own.finish(), "|" + c.password) << c.what;
        EXPECT_EQ(own.output(), kShownPrompt + c.shown) << c.what;
        EXPECT_TRUE(own.inLineMode()) << c.what;
    }
}

TEST_F(PasswordPromptTest, AFullBufferEndsTheInputWithoutEnter) {
    const int most = PasswordPrompt::kBufferSize - 1;
    EXPECT_EQ(answerWith(std::string(most, 'x')), "|" + std::string(most, 'x'));
    EXPECT_EQ(terminal.output(), kShownPrompt + std::string(most, '*') + "\n");
    EXPECT_TRUE(terminal.inLineMode());
}

TEST_F(PasswordPromptTest, CtrlCFailsWithASystemErrorAndRestoresTheTerminal) {
    EXPECT_EQ(answerWith("ab\x03" "cd\n"), std::to_string(EINTR) + "S,|");
    EXPECT_EQ(terminal.output(), std::string(kShownPrompt) + "**\n");
    EXPECT_TRUE(terminal.inLineMode());
}

// A line typed before the prompt took the terminal (echoed there in clear, as the terminal still
// was in line mode) is no part of the password: the prompt discards what waits in the input.
TEST_F(PasswordPromptTest, WhatWasTypedBeforeThePromptTookTheTerminalIsNoPartOfThePassword) {
    ASSERT_TRUE(terminal.typeAhead("typed-ahead\n"));
    EXPECT_EQ(answerWith("ab\n"), "|ab");
    EXPECT_TRUE(terminal.inLineMode());
}

// A prompt that fails leaves the caller's buffer holding the empty text: nothing typed before
// the failure stays in it.
TEST_F(PasswordPromptTest, AFailedPromptLeavesNothingTypedInTheBuffer) {
    ASSERT_TRUE(terminal.start(bufferAfterPromptInChild));
    ASSERT_TRUE(terminal.waitFor(kShownPrompt));
    terminal.type(std::string(kTypedBeforeFailure) + "\x03");
    EXPECT_EQ(terminal.finish(), "-1," + std::to_string(EINTR) + "||");
    EXPECT_TRUE(terminal.inLineMode());
}

// A buffer that holds not even the closing zero byte is refused (EINVAL) before the terminal is
// looked at, and is not written.
TEST(PasswordPromptBufferTest, ABufferWithoutRoomIsRefusedBeforeTheTerminal) {
    char buffer[1] = {'x'};
    errno = 0;
    EXPECT_EQ(PasswordPrompt::getPass(kPrompt, buffer, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(buffer[0], 'x');
    errno = 0;
    EXPECT_EQ(PasswordPrompt::getPass(kPrompt, nullptr, PasswordPrompt::kBufferSize), -1);
    EXPECT_EQ(errno, EINVAL);
}

// One byte of standard input is read at a time, and the end of the input is EIO, not a byte:
// here a pipe that holds "ab", then its writer closed.
TEST(PasswordPromptReadTest, EachReadTakesOneByteAndTheEndOfTheInputIsEIO) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "ab", 2), 2);
    ::close(ends[1]);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    std::string read;
    std::vector<int> results;
    char c = 'x';
    for (int i = 0; i < 2; ++i) {
        results.push_back(PasswordPrompt::readConsoleChar(c));
        read += c;
    }
    errno = 0;
    results.push_back(PasswordPrompt::readConsoleChar(c));
    const int endError = errno;
    dup2(saved, STDIN_FILENO);
    for (const int fd : {saved, ends[0]}) ::close(fd);
    EXPECT_EQ(results, (std::vector<int>{0, 0, -1}));
    EXPECT_EQ(read, "ab");
    EXPECT_EQ(endError, EIO);
}

// A read that a signal interrupts before the byte came is made again: the byte written after
// the signal is the one read.
TEST(PasswordPromptReadTest, AReadThatASignalInterruptsIsMadeAgain) {
    const std::string seen = testsupport::readInterruptedBefore("k", [] {
        char c = 'x';
        const int read = PasswordPrompt::readConsoleChar(c);
        return "read " + std::to_string(read) + " '" + c + "'";
    });
    EXPECT_EQ(seen, "interrupted, handled, read 0 'k'");
}

// Without a prompt text (none, or the empty one) nothing is written before the stars, not even
// the blank that follows a prompt.
TEST(PasswordPromptTextTest, WithoutAPromptTextOnlyTheStarsShow) {
    for (const char* prompt : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(prompt == nullptr ? "no prompt" : "the empty prompt");
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        ASSERT_TRUE(terminal.start([prompt] {
            char buffer[PasswordPrompt::kBufferSize];
            const int result = PasswordPrompt::getPass(prompt, buffer, sizeof buffer);
            return std::to_string(result) + "|" + buffer;
        }));
        ASSERT_TRUE(terminal.waitUntilHeld());
        terminal.type("ab\n");
        EXPECT_EQ(terminal.finish(), "0|ab");
        EXPECT_EQ(terminal.output(), "**\n");
    }
}

TEST_F(PasswordPromptTest, WithoutATerminalThePromptFailsWithASystemError) {
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int none = open("/dev/null", O_RDONLY);
    ASSERT_GE(none, 0);
    ASSERT_EQ(dup2(none, STDIN_FILENO), STDIN_FILENO);
    close(none);
    char buffer[PasswordPrompt::kBufferSize] = "old";
    const int direct = PasswordPrompt::getPass(kPrompt, buffer, sizeof buffer);
    const int directError = errno;
    String password = PasswordPrompt::getPassword(kPrompt);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(direct, -1);
    EXPECT_EQ(directError, ENOTTY);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(password.isEmpty());
    ASSERT_EQ(ExceptionHandler::instance().count(), 1);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ENOTTY);
}

// The system error pushed is the prompt's own, not one of the newline written after it: here
// standard output cannot be written (a descriptor open for reading only), and the stack still
// says ENOTTY, not EBADF. In a child, whose standard streams the test may break.
TEST(PasswordPromptErrorTest, TheSystemErrorIsThePromptsNotTheNewLinesAfterIt) {
    const std::string seen = testsupport::runInChild([] {
        const int none = open("/dev/null", O_RDONLY);
        if (none < 0 || dup2(none, STDIN_FILENO) != STDIN_FILENO || dup2(none, STDOUT_FILENO) != STDOUT_FILENO) {
            return std::string("no /dev/null");
        }
        ExceptionHandler::instance().clear();
        const String password = PasswordPrompt::getPassword(kPrompt);
        const bool newLineFailed = std::ferror(stdout) != 0;
        ExceptionHandler& errors = ExceptionHandler::instance();
        std::string answer = newLineFailed ? "unwritten" : "written";
        for (int i = 0; i < errors.count(); ++i) {
            answer += "," + std::to_string(errors.at(i).number()) + (errors.at(i).severity() == SYSERR ? "S" : "");
        }
        return answer + "|" + password.chars();
    });
    EXPECT_EQ(seen, "unwritten," + std::to_string(ENOTTY) + "S|");
}

}  // namespace

}  // namespace password_prompt_test
