// Tests of FileForReading on real files: a regular file (also through a symbolic link) opens,
// with its size, and is read through the descriptor handed over; every other kind is refused
// at once, without a wait (a FIFO without a writer among them), with its kind's name and error
// number, and reported as the program set it; a path that cannot be opened gives the open's
// error and no report; what is judged is the file opened, whatever is put at its path after
// the open (through the hook between the open and the status), and a status that cannot be
// read fails with its error; a file opened on descriptor 0 is closed with its reader.
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StandardInputClosed.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_for_reading_test {

namespace {

using testsupport::SpecialCase;
using testsupport::SpecialFile;
using testsupport::TempDir;

ExceptionHandler& stack() { return ExceptionHandler::instance(); }

std::string textAt(int index) {
    const String text = stack().at(index).text();
    return std::string(text.chars(), text.length());
}

// The descriptors this process holds open.
long openDescriptors() {
    long count = 0;
    DIR* entries = ::opendir("/proc/self/fd");
    if (entries == nullptr) return -1;
    for (const dirent* entry = ::readdir(entries); entry != nullptr; entry = ::readdir(entries)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(entries);
    return count;
}

class FileForReadingTest : public ::testing::Test {
protected:
    void SetUp() override { stack().clear(); }
    void TearDown() override { stack().clear(); }

    TempDir dir_;
};

TEST_F(FileForReadingTest, ARegularFileOpensWithItsSizeAndIsReadThroughTheDescriptorHandedOver) {
    const std::string path = dir_.write("plain", "some bytes\n");
    ASSERT_EQ(::symlink(path.c_str(), dir_.file("link").c_str()), 0);
    for (const std::string& name : {path, dir_.file("link")}) {
        SCOPED_TRACE(name);
        int descriptor = -1;
        {
            FileForReading file(name.c_str());
            ASSERT_TRUE(file.isOpen());
            EXPECT_EQ(file.size(), 11);
            EXPECT_EQ(file.error(), 0);
            EXPECT_EQ(file.refusedKind(), nullptr);
            descriptor = file.release();
            EXPECT_FALSE(file.isOpen());
        }
        char bytes[32] = {};
        EXPECT_EQ(::read(descriptor, bytes, sizeof bytes), 11) << "the descriptor was closed";
        EXPECT_EQ(std::string(bytes), "some bytes\n");
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
        ::close(descriptor);
    }
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileForReadingTest, EveryOtherKindIsRefusedAtOnceWithItsKindAndReportedAsTheProgramSaid) {
    for (const int report : {0, testsupport::kRefusalMessage}) {
        FileForReading::reportRefusalsWith(report);
        for (const SpecialCase& c : testsupport::specialCases()) {
            SCOPED_TRACE(std::string(c.name) + ", report " + std::to_string(report));
            stack().clear();
            const SpecialFile special(c.kind, dir_.file("special"));
            ASSERT_TRUE(special.made());
            const long descriptors = openDescriptors();
            bool open = true;
            int error = 0;
            int errnoAfter = 0;
            std::string kind;
            const bool inTime = testsupport::returnsWithin(
                [&] {
                    FileForReading file(special.path().c_str());
                    errnoAfter = errno;
                    open = file.isOpen();
                    error = file.error();
                    kind = file.refusedKind() ? file.refusedKind() : "(none)";
                },
                testsupport::kRefusalPatience, special.path());
            EXPECT_TRUE(inTime) << "the open waited";
            if (inTime) {
                EXPECT_EQ(openDescriptors(), descriptors) << "the refused file was left open";
            }
            EXPECT_FALSE(open);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(errnoAfter, c.error);
            EXPECT_EQ(kind, c.name);
            if (report == 0) {
                EXPECT_EQ(stack().count(), 0);
                continue;
            }
            ASSERT_EQ(stack().count(), 1);
            EXPECT_EQ(stack().at(0).number(), testsupport::kRefusalMessage);
            EXPECT_EQ(stack().at(0).severity(), ERROR);
            EXPECT_NE(textAt(0).find("'" + special.path() + "' is a " + c.name + ","), std::string::npos)
                << textAt(0);
        }
    }
}

TEST_F(FileForReadingTest, APathThatCannotBeOpenedGivesTheOpensErrorAndNoReport) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    FileForReading missing(dir_.file("missing").c_str());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(missing.refusedKind(), nullptr);
    EXPECT_EQ(missing.release(), -1);
    const std::string file = dir_.write("file", "x");
    FileForReading below((file + "/below").c_str());
    EXPECT_EQ(below.error(), ENOTDIR);
    EXPECT_EQ(stack().count(), 0);
}

// The open asks for reading only: a file the account may read but not write opens; one it may
// not read fails with the open's error and is no refusal, since it is a regular file whatever
// its open met. Root passes every mode: the opens are made in a child as nobody.
TEST_F(FileForReadingTest, OnlyReadingIsAskedAndARegularFileThatCannotBeOpenedIsNoRefusal) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    const std::string readable = dir_.write("readable", "some bytes\n");
    const std::string unreadable = dir_.write("unreadable", "secret\n");
    ASSERT_EQ(::chmod(readable.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
    const std::string said = testsupport::runUnprivileged([&] {
        stack().clear();
        const FileForReading can(readable.c_str());
        const FileForReading cannot(unreadable.c_str());
        const int errnoAfter = errno;
        return std::to_string(can.isOpen()) + " " + std::to_string(can.size()) + ", " +
               std::to_string(cannot.isOpen()) + " " + std::strerror(cannot.error()) + " " +
               std::strerror(errnoAfter) + " " + (cannot.refusedKind() ? cannot.refusedKind() : "(none)") + ", " +
               std::to_string(stack().count()) + " reported";
    });
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(said, "1 11, 0 " + denied + " " + denied + " (none), 0 reported");
}

// The first block device of /dev, or "" when the system shows none.
std::string blockDevice() {
    const char* const folder = "/dev";
    DIR* entries = ::opendir(folder);
    if (entries == nullptr) return std::string();
    std::string found;
    for (const dirent* entry = ::readdir(entries); entry != nullptr && found.empty(); entry = ::readdir(entries)) {
        const std::string path = std::string(folder) + "/" + entry->d_name;
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) found = path;
    }
    ::closedir(entries);
    return found;
}

// The first of the character device numbers set aside for local use, which no driver serves
// unless the machine's own does.
constexpr unsigned kUnservedDeviceMajor = 240;

// A character device node at path that no driver serves, whose open the system refuses (ENXIO
// or ENODEV), as a device of a hardware that is gone; "" when none can be made (only root may
// make a device node) or its open does not fail.
std::string unservedDevice(const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(kUnservedDeviceMajor, 0)) != 0) return std::string();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && (errno == ENXIO || errno == ENODEV)) return path;
    if (descriptor >= 0) ::close(descriptor);
    ::unlink(path.c_str());
    return std::string();
}

// A link is judged by what it leads to, whether the open fails (a socket, a device the system
// cannot open) or not: a link that leads nowhere is a missing file, not a refused one.
TEST_F(FileForReadingTest, ALinkIsJudgedByWhatItLeadsTo) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    const SpecialFile socket(testsupport::SpecialKind::socket, dir_.file("socket"));
    ASSERT_TRUE(socket.made());
    const std::string device = blockDevice();
    const struct {
        const char* what;
        std::string target;
        int error;
        const char* kind;
    } cases[] = {
        {"a link that leads nowhere", dir_.file("nothing"), ENOENT, nullptr},
        {"a link to a socket", socket.path(), EINVAL, "socket"},
        {"a link to a block device", device, EINVAL, "device"},
        {"a link to a device that no driver serves", unservedDevice(dir_.file("unserved")), EINVAL, "device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target.empty()) continue;  // no such device to be had here
        stack().clear();
        const std::string link = dir_.file("link");
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
        FileForReading file(link.c_str());
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.error(), c.error);
        EXPECT_STREQ(file.refusedKind() ? file.refusedKind() : "(none)", c.kind ? c.kind : "(none)");
        EXPECT_EQ(stack().count(), c.kind ? 1 : 0);
    }
}

// What the hook below puts at the path just opened, in place of what was there.
enum class PutAfterOpen { shorterFile, folder };

// The one path the hook acts on, once (a refusal's report may open the message catalogue
// through the same hook meanwhile), and what it puts there.
struct SwapAfterOpen {
    std::string path;
    PutAfterOpen put = PutAfterOpen::shorterFile;
};

SwapAfterOpen& swapAfterOpenState() {
    static SwapAfterOpen state;
    return state;
}

// The bytes of the shorter file the hook puts at the path.
const std::string kShorterBytes = "new";

// Between the open and the status: the entry at the test's path removed, and another put at
// its name.
void swapAfterOpen(const char* path) {
    SwapAfterOpen& state = swapAfterOpenState();
    if (state.path != path) return;
    state.path.clear();
    ::unlink(path);
    if (state.put == PutAfterOpen::folder) {
        ::mkdir(path, 0700);
        return;
    }
    std::ofstream(path, std::ios::binary) << kShorterBytes;
}

// The file judged is the file opened: another entry put at its path between the open and the
// status changes neither the verdict nor the size, and the descriptor handed over reads what
// was opened.
TEST_F(FileForReadingTest, WhatIsJudgedIsTheFileOpenedNotWhatIsAtItsPathAfterwards) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    const struct {
        const char* what;
        bool fifo;  // else a regular file of "some bytes\n"
        PutAfterOpen put;
        const char* kind;  // the refusal's, null for a file that opens
    } cases[] = {
        {"a FIFO, then a regular file at its name", true, PutAfterOpen::shorterFile, "FIFO"},
        {"a regular file, then a shorter one at its name", false, PutAfterOpen::shorterFile, nullptr},
        {"a regular file, then a folder at its name", false, PutAfterOpen::folder, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stack().clear();
        const std::string path = dir_.file("swapped");
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            dir_.write("swapped", "some bytes\n");
        }
        swapAfterOpenState() = SwapAfterOpen{path, c.put};
        FileForReading::setAfterOpenForTests(&swapAfterOpen);
        FileForReading file(path.c_str());
        FileForReading::setAfterOpenForTests(nullptr);
        EXPECT_TRUE(swapAfterOpenState().path.empty()) << "the hook was not called";
        EXPECT_STREQ(file.refusedKind() ? file.refusedKind() : "(none)", c.kind ? c.kind : "(none)");
        if (c.kind != nullptr) {
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(file.error(), EINVAL);
            EXPECT_EQ(stack().count(), 1);
            continue;
        }
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.size(), 11);
        char bytes[32] = {};
        EXPECT_EQ(::read(file.descriptor(), bytes, sizeof bytes), 11);
        EXPECT_EQ(std::string(bytes), "some bytes\n");
        EXPECT_EQ(stack().count(), 0);
    }
    ::rmdir(dir_.file("swapped").c_str());
}

// A program started with its standard input closed gets descriptor 0 for the first file it
// opens: the file is open on it, and it is closed with the reader.
TEST_F(FileForReadingTest, DescriptorZeroIsADescriptorAsAnyOther) {
    const std::string path = dir_.write("plain", "some bytes\n");
    const testsupport::StandardInputClosed closed;
    {
        FileForReading file(path.c_str());
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.descriptor(), 0);
        EXPECT_EQ(file.size(), 11);
        EXPECT_EQ(file.error(), 0);
    }
    EXPECT_FALSE(testsupport::StandardInputClosed::zeroOpen()) << "the reader left its file open";
}

// The descriptor of the one path the hook below acts on, closed between the open and the
// status: a status that cannot be read.
std::string& pathToCloseAfterOpen() {
    static std::string path;
    return path;
}

void closeTheDescriptorOpened(const char* path) {
    if (pathToCloseAfterOpen() != path) return;
    pathToCloseAfterOpen().clear();
    std::error_code failed;
    const std::filesystem::path opened = std::filesystem::canonical(path, failed);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (failed || std::filesystem::read_symlink(entry.path(), failed) != opened || failed) continue;
        ::close(std::stoi(entry.path().filename().string()));
    }
}

// A status that cannot be read from the descriptor opened fails the reader with the system's
// error, in error() and errno alike; nothing is reported or left open.
TEST_F(FileForReadingTest, AStatusThatCannotBeReadFailsWithItsError) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    const std::string path = dir_.write("plain", "some bytes\n");
    const long descriptors = openDescriptors();
    pathToCloseAfterOpen() = path;
    FileForReading::setAfterOpenForTests(&closeTheDescriptorOpened);
    errno = 0;
    FileForReading file(path.c_str());
    const int errnoAfter = errno;
    FileForReading::setAfterOpenForTests(nullptr);
    EXPECT_TRUE(pathToCloseAfterOpen().empty()) << "the hook was not called";
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), EBADF);
    EXPECT_EQ(errnoAfter, EBADF);
    EXPECT_EQ(file.refusedKind(), nullptr);
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace

}  // namespace file_for_reading_test
