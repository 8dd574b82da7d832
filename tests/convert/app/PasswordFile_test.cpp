// Tests of the password file's reading: the first line without its LF or CR LF, at most the
// prompt's 127 characters, printable ASCII, not empty; a file others may read or write and
// anything but a regular file refused, a FIFO without waiting for a writer, a terminal without
// becoming the controlling one; the file opened without blocking and closed on exec, judged by
// its descriptor; links followed; standard input read no further than its first line end, a line in pieces put
// together, read again after a signal interrupted it, refused unread on a terminal and with the
// system's reason when it cannot be read; each refusal's words, the caller's password left empty;
// no descriptor left open.
#include "convert/app/PasswordFile.h"

#include "base/ExceptionHandler.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InterruptedRead.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace password_file_test {

namespace {

class PasswordFileTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    std::string file(const std::string& bytes, mode_t mode = 0600) {
        const std::string path = dir.write("password", bytes);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    // The numbers on the error stack, oldest first.
    static std::vector<int> numbers() {
        std::vector<int> found;
        ExceptionHandler& errors = ExceptionHandler::instance();
        for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
        return found;
    }

    // The descriptors the process holds open.
    static size_t openDescriptors() {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++count;
        }
        return count;
    }
    // The text of the only message on the error stack.
    static std::string onlyText() {
        ExceptionHandler& errors = ExceptionHandler::instance();
        EXPECT_EQ(errors.count(), 1);
        return errors.count() == 0 ? std::string() : errors.at(0).text().chars();
    }

    testsupport::TempDir dir;
};

TEST_F(PasswordFileTest, TheFirstLineWithoutItsLineEndIsThePassword) {
    const std::string longest(PasswordFile::kLongest, 'x');
    const struct {
        std::string bytes;
        std::string password;
    } cases[] = {
        {"secret\n", "secret"},
        {"secret\r\n", "secret"},
        {"secret", "secret"},
        {"with blanks ~ and tilde\nsecond\n", "with blanks ~ and tilde"},
        {longest + "\r\n" + "more", longest},
        {longest, longest},
    };
    const size_t descriptors = openDescriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string password;
        EXPECT_EQ(PasswordFile::read(String(file(c.bytes).c_str()), password), 0);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(numbers(), std::vector<int>());
        ExceptionHandler::instance().clear();
    }
    // The file read is closed again.
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(PasswordFileTest, AnUnusableLineOrFileIsRefusedWithItsReason) {
    const std::string longest(PasswordFile::kLongest, 'x');
    const struct {
        const char* name;
        std::string bytes;
        mode_t mode;
        int number;
    } cases[] = {
        {"empty file", "", 0600, 110071},
        {"empty first line", "\nsecret\n", 0600, 110071},
        {"only a CR LF", "\r\n", 0600, 110071},
        {"one character too many", longest + "x\n", 0600, 195132},
        {"too many without a line end", longest + "xx", 0600, 195132},
        {"a tab", "se\tcret\n", 0600, 195137},
        {"a zero byte", std::string("se\0cret\n", 8), 0600, 195137},
        {"a byte above '~'", "caf\xc3\xa9\n", 0600, 195137},
        {"the delete character, just above '~'", "secret\x7f\n", 0600, 195137},
        {"a control character just below blank", "secret\x1f\n", 0600, 195137},
        // The length is judged first: a line too long is told so, whatever it holds.
        {"a tab in a line too long", "\t" + longest + "\n", 0600, 195132},
        {"a CR without its LF", "secret\r", 0600, 195137},
        {"readable by others", "secret\n", 0604, 195130},
        {"writable by the group", "secret\n", 0620, 195130},
        {"readable by the group", "secret\n", 0640, 195130},
        {"writable by others", "secret\n", 0602, 195130},
    };
    const size_t descriptors = openDescriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string password = "left over";
        EXPECT_EQ(PasswordFile::read(String(file(c.bytes, c.mode).c_str()), password), -1);
        EXPECT_EQ(password, "");
        EXPECT_EQ(numbers(), std::vector<int>{c.number});
        ExceptionHandler::instance().clear();
    }
    // A file refused, for its mode or for its line, is closed all the same.
    EXPECT_EQ(openDescriptors(), descriptors);
    std::string password;
    ASSERT_EQ(PasswordFile::read(String(file("secret\n", 0640).c_str()), password), -1);
    EXPECT_NE(std::string(ExceptionHandler::instance().at(0).text().chars()).find(" has mode 0640: "),
              std::string::npos);
}

TEST_F(PasswordFileTest, OnlyARegularFileIsReadALinkToOneIncluded) {
    const std::string target = file("secret\n");
    std::filesystem::create_symlink(target, dir.file("link"));
    std::string password;
    EXPECT_EQ(PasswordFile::read(String(dir.file("link").c_str()), password), 0);
    EXPECT_EQ(password, "secret");

    // A FIFO that no one writes to is refused at once: the open does not wait for a writer.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Each refusal leaves the caller's password empty, the one before the open included.
    for (const std::string& path : {dir.file("fifo"), dir.path(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        password = "left over";
        EXPECT_EQ(PasswordFile::read(String(path.c_str()), password), -1);
        EXPECT_EQ(password, "");
        EXPECT_EQ(numbers(), std::vector<int>{195139});
        ExceptionHandler::instance().clear();
    }
    password = "left over";
    EXPECT_EQ(PasswordFile::read(String(dir.file("missing").c_str()), password), -1);
    EXPECT_EQ(password, "");
    EXPECT_EQ(numbers(), std::vector<int>{195131});
}

// "-" on a terminal is refused before anything is read, the caller's password left empty and
// standard input, the caller's, still open. The terminal does not block, so that a read of it
// would fail at once rather than wait for a line.
TEST_F(PasswordFileTest, StandardInputOnATerminalIsRefusedUnread) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const char* name = ::ptsname(master);
    ASSERT_NE(name, nullptr);
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    const int keptInput = ::dup(STDIN_FILENO);
    ASSERT_GE(keptInput, 0);
    ASSERT_EQ(::dup2(terminal, STDIN_FILENO), STDIN_FILENO);
    std::string password = "left over";
    const int read = PasswordFile::read(String(PasswordFile::kStandardInput), password);
    const bool inputOpen = ::fcntl(STDIN_FILENO, F_GETFD) >= 0;
    ::dup2(keptInput, STDIN_FILENO);
    for (const int fd : {keptInput, terminal, master}) ::close(fd);
    EXPECT_EQ(read, -1);
    EXPECT_EQ(password, "");
    EXPECT_EQ(numbers(), std::vector<int>{195138});
    EXPECT_TRUE(inputOpen);
}

// Only the group's and others' read and write bits refuse a file: its owner's bits, the execute
// bits and the special bits do not.
TEST_F(PasswordFileTest, AFileOnlyItsOwnerMayReadOrWriteIsReadWhateverItsOtherBits) {
    for (const mode_t mode : {0400, 0600, 0700, 0611, 04600, 01600}) {
        SCOPED_TRACE(mode);
        std::string password;
        EXPECT_EQ(PasswordFile::read(String(file("secret\n", mode).c_str()), password), 0);
        EXPECT_EQ(password, "secret");
        EXPECT_EQ(numbers(), std::vector<int>());
        ExceptionHandler::instance().clear();
    }
}

// A terminal named as the password file is refused as no regular file, and its open does not
// make it the controlling terminal of a process that has none (here a new session's leader,
// which the open of a terminal would give one).
TEST_F(PasswordFileTest, ATerminalNamedAsThePasswordFileDoesNotBecomeTheControllingTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const char* slave = ::ptsname(master);
    ASSERT_NE(slave, nullptr);
    const std::string terminal = slave;
    const std::string seen = testsupport::runInChild([&] {
        if (::setsid() < 0) return std::string("no new session");
        std::string password;
        const int read = PasswordFile::read(String(terminal.c_str()), password);
        const int controlling = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        const std::vector<int> found = numbers();
        std::string result = "read " + std::to_string(read) + ", " + std::to_string(found.empty() ? 0 : found.front());
        result += ", ";
        result += controlling >= 0 ? "a controlling terminal" : "none";
        return result;
    });
    ::close(master);
    EXPECT_EQ(seen, "read -1, 195139, none");
}

// The flags of the descriptor the open handed the hook below: its status flags, then its
// descriptor flags; -1 until it was called.
int openedFlags[2] = {-1, -1};

void noteOpenedFlags(int fd) {
    openedFlags[0] = ::fcntl(fd, F_GETFL);
    openedFlags[1] = ::fcntl(fd, F_GETFD);
}

// A password file is opened for reading only, without blocking, and closed on exec: a program
// started while it is open does not inherit it.
TEST_F(PasswordFileTest, APasswordFileIsOpenedForReadingWithoutBlockingAndClosedOnExec) {
    openedFlags[0] = openedFlags[1] = -1;
    PasswordFile::setAfterOpenForTests(&noteOpenedFlags);
    std::string password;
    const int read = PasswordFile::read(String(file("secret\n").c_str()), password);
    PasswordFile::setAfterOpenForTests(nullptr);
    EXPECT_EQ(read, 0);
    ASSERT_GE(openedFlags[0], 0) << "the hook was not called";
    EXPECT_EQ(openedFlags[0] & O_ACCMODE, O_RDONLY);
    EXPECT_NE(openedFlags[0] & O_NONBLOCK, 0);
    EXPECT_NE(openedFlags[1] & FD_CLOEXEC, 0);
}

// The file put at the password file's name once it was opened (by the hook below), and the name.
std::string swappedIn;
std::string swappedName;

void swapAfterOpen(int) { std::filesystem::rename(swappedIn, swappedName); }

// The file judged is the one opened: its mode is read from the descriptor, not from whatever
// file the name leads to a moment later. A file others may read is refused although one only
// its owner may read took its name after the open, and a private file is read although one
// others may read took its name.
TEST_F(PasswordFileTest, TheModeJudgedIsTheOpenedFilesNotTheOneAtItsNameLater) {
    const struct {
        const char* name;
        mode_t opened;
        mode_t later;
        int result;
        std::string password;
        std::vector<int> numbers;
    } cases[] = {
        {"readable by others, then private", 0644, 0600, -1, "", {195130}},
        {"private, then readable by others", 0600, 0644, 0, "opened", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swappedName = file("opened\n", c.opened);
        swappedIn = dir.write("later", "later\n");
        ASSERT_EQ(::chmod(swappedIn.c_str(), c.later), 0);
        PasswordFile::setAfterOpenForTests(&swapAfterOpen);
        std::string password;
        const int read = PasswordFile::read(String(swappedName.c_str()), password);
        PasswordFile::setAfterOpenForTests(nullptr);
        EXPECT_FALSE(std::filesystem::exists(swappedIn)) << "the hook did not swap the file";
        EXPECT_EQ(read, c.result);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(numbers(), c.numbers);
        ExceptionHandler::instance().clear();
    }
}

// Each refusal names the file as given and what is wrong, in its own words.
TEST_F(PasswordFileTest, EachRefusalNamesTheFileAndWhatIsWrong) {
    const std::string longest(PasswordFile::kLongest, 'x');
    const std::string missing = dir.file("missing");
    const std::string folder = dir.path();
    const struct {
        std::string path;
        std::string bytes;  // the file's, when path is empty
        mode_t mode;
        std::string text;   // with %1 for the file's name
    } cases[] = {
        {missing, "", 0600, "The password file '%1' cannot be read (" + std::string(std::strerror(ENOENT)) + ")."},
        {folder, "", 0600, "The password file '%1' is not a regular file: give a file whose first line is the password."},
        {"", "secret\n", 0606,
         "The password file '%1' has mode 0606: users other than its owner may read or write it. Make it readable by "
         "its owner only (chmod 600 '%1'), then run again."},
        {"", "secret\n", 02600 | 0040,
         "The password file '%1' has mode 2640: users other than its owner may read or write it. Make it readable by "
         "its owner only (chmod 600 '%1'), then run again."},
        {"", longest + "x\n", 0600,
         "The first line of the password file '%1' is longer than " + std::to_string(PasswordFile::kLongest) +
             " characters, the longest password a new database takes."},
        {"", "se\tcret\n", 0600,
         "The first line of the password file '%1' holds a character other than the printable ASCII ones (blank to "
         "'~'), which the password's scrambled form cannot carry."},
    };
    for (const auto& c : cases) {
        const std::string path = c.path.empty() ? file(c.bytes, c.mode) : c.path;
        SCOPED_TRACE(c.text);
        std::string password;
        EXPECT_EQ(PasswordFile::read(String(path.c_str()), password), -1);
        std::string text = c.text;
        for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + path.size()))
            text.replace(at, 2, path);
        EXPECT_EQ(onlyText(), text);
        ExceptionHandler::instance().clear();
    }
}

// Standard input that cannot be read (a folder there, or a pipe that holds nothing yet and does
// not block) is refused under "-" with the system's reason; it stays open, the caller's.
TEST_F(PasswordFileTest, StandardInputThatCannotBeReadIsRefusedWithTheSystemsReason) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const struct {
        int input;
        int error;
    } cases[] = {{folder, EISDIR}, {ends[0], EAGAIN}};
    const int keptInput = ::dup(STDIN_FILENO);
    ASSERT_GE(keptInput, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        ASSERT_EQ(::dup2(c.input, STDIN_FILENO), STDIN_FILENO);
        std::string password = "left over";
        const int read = PasswordFile::read(String(PasswordFile::kStandardInput), password);
        const bool inputOpen = ::fcntl(STDIN_FILENO, F_GETFD) >= 0;
        ::dup2(keptInput, STDIN_FILENO);
        EXPECT_EQ(read, -1);
        EXPECT_EQ(password, "");
        EXPECT_TRUE(inputOpen);
        EXPECT_EQ(onlyText(), std::string("The password file '-' cannot be read (") + std::strerror(c.error) + ").");
        ExceptionHandler::instance().clear();
    }
    for (const int fd : {keptInput, folder, ends[0], ends[1]}) ::close(fd);
}

// A read of standard input that a signal interrupts before the line came is made again: the
// line that comes after the signal is the password.
TEST_F(PasswordFileTest, AReadOfStandardInputThatASignalInterruptsIsMadeAgain) {
    const std::string seen = testsupport::readInterruptedBefore("secret\n", [] {
        std::string password;
        const int read = PasswordFile::read(String(PasswordFile::kStandardInput), password);
        const std::vector<int> found = numbers();
        return "read " + std::to_string(read) + " '" + password + "', " +
               std::to_string(found.empty() ? 0 : found.front());
    });
    EXPECT_EQ(seen, "interrupted, handled, read 0 'secret', 0");
}

// Whether the pipe whose reading end is fd holds no byte (the reader took everything written);
// false after 30 s.
bool drained(int fd) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int held = 1; ::ioctl(fd, FIONREAD, &held) == 0; std::this_thread::yield()) {
        if (held == 0) return true;
        if (std::chrono::steady_clock::now() > bound) return false;
    }
    return false;
}

// A line that comes in pieces, each taken by a read of its own (a helper writes the next once
// the pipe is drained), is put together in its order; the bytes read are bounded by what is left
// of the buffer, so that a long line in pieces is refused as too long, not written past it. The
// line end is seen in whichever piece brings it: what the writer sends once that piece was read
// stays in the pipe, unread.
TEST_F(PasswordFileTest, ALineThatComesInPiecesIsPutTogether) {
    const std::string longest(PasswordFile::kLongest, 'x');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string password;  // or the number refused
        int number;
        std::string after;  // written once the line's last piece was read
    } cases[] = {
        {"two pieces", {"sec", "ret\n"}, "secret", 0, ""},
        {"three pieces, the CR before the LF's", {"s", "ecret\r", "\n"}, "secret", 0, ""},
        {"a long line in two pieces", {std::string(100, 'x'), std::string(100, 'x') + "\n"}, "", 195132, ""},
        {"the longest line, its line end apart", {longest, "\r\n"}, longest, 0, ""},
        {"the line end in the second piece, more input after it", {"sec", "ret\n"}, "secret", 0, "more\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_EQ(::write(ends[1], c.pieces[0].data(), c.pieces[0].size()), static_cast<ssize_t>(c.pieces[0].size()));
        const int keptInput = ::dup(STDIN_FILENO);
        ASSERT_GE(keptInput, 0);
        ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
        std::string helper = "written";
        std::thread writer([&] {
            for (size_t i = 1; i < c.pieces.size(); ++i) {
                if (!drained(ends[0])) helper = "a piece was never read";
                const std::string& piece = c.pieces[i];
                if (::write(ends[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) helper = "no write";
            }
            if (!c.after.empty() && !drained(ends[0])) helper = "the last piece was never read";
            if (::write(ends[1], c.after.data(), c.after.size()) != static_cast<ssize_t>(c.after.size())) helper = "no write";
            ::close(ends[1]);
        });
        std::string password = "left over";
        const int read = PasswordFile::read(String(PasswordFile::kStandardInput), password);
        writer.join();
        int unread = -1;
        const bool counted = ::ioctl(ends[0], FIONREAD, &unread) == 0;
        ::dup2(keptInput, STDIN_FILENO);
        for (const int fd : {keptInput, ends[0]}) ::close(fd);
        EXPECT_EQ(helper, "written");
        EXPECT_TRUE(counted);
        // (A line refused as too long leaves what did not fit.)
        if (c.number == 0) {
            EXPECT_EQ(unread, static_cast<int>(c.after.size()));
        }
        EXPECT_EQ(read, c.number == 0 ? 0 : -1);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(numbers(), c.number == 0 ? std::vector<int>() : std::vector<int>{c.number});
        ExceptionHandler::instance().clear();
    }
}

// Standard input is read up to its first line end and no further: a writer that keeps the pipe
// open after the line would make a read past it wait for good. The pipe here does not block, so
// that such a read fails (EAGAIN) at once instead of waiting. Standard input is the caller's: it
// stays open on the same pipe after the read.
TEST_F(PasswordFileTest, StandardInputIsReadNoFurtherThanItsFirstLineEnd) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const std::string line = "secret\n";
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const int keptInput = ::dup(STDIN_FILENO);
    ASSERT_GE(keptInput, 0);
    ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    std::string password;
    const int read = PasswordFile::read(String(PasswordFile::kStandardInput), password);
    struct stat input {};
    struct stat pipeEnd {};
    const bool inputOpen = ::fstat(STDIN_FILENO, &input) == 0;
    const bool pipeSeen = ::fstat(ends[0], &pipeEnd) == 0;
    ::dup2(keptInput, STDIN_FILENO);
    for (const int fd : {keptInput, ends[0], ends[1]}) ::close(fd);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(numbers(), std::vector<int>());
    ASSERT_TRUE(inputOpen && pipeSeen);
    EXPECT_EQ(input.st_ino, pipeEnd.st_ino);
}

}  // namespace

}  // namespace password_file_test
