// Tests of the release of deleted files on worker threads: every descriptor handed over is
// closed by the time finish returns, and no other; more than may wait at once; a held file
// stays whole until its descriptor is closed, and the hold follows no link.
#include "convert/app/FileRelease.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_release_test {

namespace {

bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

class FileReleaseTest : public ::testing::Test {
protected:
    // A descriptor held on a new file name of the directory, whose name is then removed.
    int heldAndUnlinked(const std::string& name) {
        dir.write(name, "bytes of " + name);
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int held = FileRelease::hold(folder, name.c_str());
        ::close(folder);
        EXPECT_EQ(::unlink(dir.file(name).c_str()), 0);
        return held;
    }

    testsupport::TempDir dir;
};

// Descriptors beyond what may wait at once, handed over in two rounds (the workers start again
// after a finish): all closed when finish returns, an unrelated one left open.
TEST_F(FileReleaseTest, EveryDescriptorReleasedIsClosedByFinishAndNoOther) {
    const int unrelated = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(unrelated, 0);
    FileRelease release;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> held;
        for (std::size_t i = 0; i < FileRelease::kMostWaiting * 3; ++i) {
            held.push_back(heldAndUnlinked("f" + std::to_string(round) + "-" + std::to_string(i)));
            ASSERT_GE(held.back(), 0);
            release.release(held.back());
        }
        release.release(-1);
        release.finish();
        for (int descriptor : held) {
            // A descriptor number may be had again only after it was closed: none is open now.
            EXPECT_FALSE(isOpen(descriptor)) << descriptor;
        }
        EXPECT_TRUE(isOpen(unrelated));
    }
    ::close(unrelated);
}

// The name goes at once; the file stays whole behind the descriptor held until it is closed.
TEST_F(FileReleaseTest, AHeldFileOutlivesItsNameUntilReleased) {
    dir.write("kept", "the bytes");
    const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int held = FileRelease::hold(folder, "kept");
    ASSERT_GE(held, 0);
    ASSERT_EQ(::unlinkat(folder, "kept", 0), 0);
    struct stat status;
    ASSERT_EQ(::fstat(held, &status), 0);
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_EQ(status.st_size, 9);
    FileRelease release;
    release.release(held);
    release.finish();
    EXPECT_FALSE(isOpen(held));
    ::close(folder);
}

// A link at the name is held as the link, never followed: its target is not kept open.
TEST_F(FileReleaseTest, TheHoldFollowsNoLink) {
    dir.write("target", "t");
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int held = FileRelease::hold(folder, "link");
    ASSERT_GE(held, 0);
    struct stat status;
    ASSERT_EQ(::fstatat(held, "", &status, AT_EMPTY_PATH), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(FileRelease::hold(folder, "missing"), -1);
    EXPECT_EQ(errno, ENOENT);
    ::close(held);
    ::close(folder);
}

}  // namespace

}  // namespace file_release_test
