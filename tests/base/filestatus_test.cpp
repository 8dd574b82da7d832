// Tests of FileStatus on real paths: missing paths are valid, the type, size, real
// permission bits, owner and modification time of files and directories, links described
// or followed, and the report when the status of a path cannot be read.
#include "base/ExceptionHandler.h"
#include "base/FileStatus.h"
#include "base/PathName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace filestatus_test {

namespace {

class FileStatusTest : public ::testing::Test {
protected:
    // Some tests expect an empty stack and others read messages by absolute index, so leftovers of
    // an earlier test would falsify both.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
    testsupport::TempDir dir_;
};

TEST_F(FileStatusTest, AMissingPathIsValidAndAbsent) {
    const FileStatus status(dir_.file("none").c_str());
    // valid says whether the status could be determined and exists what came out of it. That a
    // path is missing is a proper answer, so it leaves no message either.
    EXPECT_EQ(status.valid, 1);
    EXPECT_EQ(status.exists, 0);
    EXPECT_EQ(status.type, FileStatus::Unknown);
    EXPECT_EQ(status.size, 0);
    EXPECT_EQ(status.modified.seconds(), 0);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
    // A path through a regular file does not exist either.
    dir_.write("file", "x");
    EXPECT_EQ(FileStatus(dir_.file("file/below").c_str()).valid, 1);
    EXPECT_EQ(FileStatus(dir_.file("file/below").c_str()).exists, 0);
}

TEST_F(FileStatusTest, ARegularFile) {
    const std::string file = dir_.write("data.bin", std::string(1234, 'x'));
    // 0641 gives owner, group and others different rights: 6 is read and write, 4 read, 1 execute.
    // Flags taken from the wrong group of bits would therefore show up in the nine checks below.
    ASSERT_EQ(chmod(file.c_str(), 0641), 0);
    // The first entry is the access time and the second the modification time; only the latter is
    // checked.
    const timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    const FileStatus status{PathName(file.c_str())};
    EXPECT_EQ(status.valid, 1);
    EXPECT_EQ(status.exists, 1);
    EXPECT_EQ(status.type, FileStatus::Regular);
    EXPECT_EQ(status.size, 1234);
    EXPECT_EQ(status.mode, 0641);
    EXPECT_EQ(status.modified.seconds(), 1234567890);
    EXPECT_EQ(status.ownerRead, 1);
    EXPECT_EQ(status.ownerWrite, 1);
    EXPECT_EQ(status.ownerExecute, 0);
    EXPECT_EQ(status.groupRead, 1);
    EXPECT_EQ(status.groupWrite, 0);
    EXPECT_EQ(status.groupExecute, 0);
    EXPECT_EQ(status.otherRead, 0);
    EXPECT_EQ(status.otherWrite, 0);
    EXPECT_EQ(status.otherExecute, 1);
}

TEST_F(FileStatusTest, ADirectoryHasNoSize) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0750), 0);
    const FileStatus status(String(dir_.path().c_str()));
    EXPECT_EQ(status.type, FileStatus::Directory);
    // The file system usually gives a directory a size of its own, but FileStatus reports 0 for
    // it.
    EXPECT_EQ(status.size, 0);
    EXPECT_EQ(status.mode, 0750);
    EXPECT_EQ(status.ownerExecute, 1);
    EXPECT_EQ(status.groupExecute, 1);
    EXPECT_EQ(status.otherRead, 0);
}

TEST_F(FileStatusTest, TheOwnerIsTheLowerCaseAccountName) {
    const std::string file = dir_.write("mine", "x");
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // Copied at once, because the lookup of the owner inside FileStatus may reuse the static
    // storage me points to.
    std::string expected = me->pw_name;
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const FileStatus status(file.c_str());
    EXPECT_EQ(std::string(status.owner.chars()), expected);
}

TEST_F(FileStatusTest, AnOwnerWithoutAnAccountIsEmpty) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    const std::string file = dir_.write("orphan", "x");
    const uid_t unused = 54321;
    if (getpwuid(unused) != nullptr) GTEST_SKIP() << "uid 54321 has an account here";
    // A group of -1 tells chown to leave the group as it is, so only the owner changes.
    ASSERT_EQ(chown(file.c_str(), unused, static_cast<gid_t>(-1)), 0);
    const FileStatus status(file.c_str());
    // An owner that has no account does not make the status invalid; only the name stays empty.
    EXPECT_EQ(status.valid, 1);
    EXPECT_EQ(status.owner.length(), 0u);
}

TEST_F(FileStatusTest, LinksAreFollowedOrDescribed) {
    const std::string link = dir_.file("link");
    ASSERT_EQ(symlink(dir_.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(FileStatus(link.c_str()).type, FileStatus::Directory);
    // The default follows the link and finds a directory. With Links::Describe the link itself is
    // examined, and it is neither a regular file nor a directory.
    EXPECT_EQ(FileStatus(link.c_str(), FileStatus::Links::Describe).type, FileStatus::Other);

    const std::string dangling = dir_.file("dangling");
    ASSERT_EQ(symlink(dir_.file("gone").c_str(), dangling.c_str()), 0);
    // Following a dangling link ends at a missing path, so the same name exists or not depending
    // on the mode. Code that wants to remove such a link has to ask with Describe.
    EXPECT_EQ(FileStatus(dangling.c_str()).exists, 0);
    EXPECT_EQ(FileStatus(dangling.c_str(), FileStatus::Links::Describe).exists, 1);
}

TEST_F(FileStatusTest, AnUnreadableStatusReportsThePath) {
    // A link that points to itself: the path is there, but its status cannot be read.
    const std::string loop = dir_.file("loop");
    // Following this link never reaches an end, so the system gives up with ELOOP. Unlike a
    // missing path, this leaves valid at 0.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const FileStatus status(loop.c_str());
    EXPECT_EQ(status.valid, 0);
    EXPECT_EQ(status.exists, 1);
    ExceptionHandler& stack = ExceptionHandler::instance();
    // An ASSERT, since the lines below read both messages by index and need them to be there.
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.at(0).severity(), SYSERR);
    EXPECT_EQ(stack.at(0).number(), ELOOP);
    EXPECT_EQ(stack.at(1).number(), 11015);
    EXPECT_NE(std::string(stack.at(1).text().chars()).find(loop), std::string::npos);
}

}  // namespace

}  // namespace filestatus_test
