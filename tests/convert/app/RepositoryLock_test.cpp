// The lock of a repository directory: a second lock on a held directory is refused with the
// directory named and nothing held, a released lock can be taken again, no child the holder
// starts keeps it after the holder gave it up, a lock taken again gives up what it held, and a
// directory that cannot be locked only warns.
#include "convert/app/RepositoryLock.h"

#include "tests/support/TempDir.h"

#include "base/ExceptionHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

extern char** environ;

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_lock_test {

namespace {

constexpr int kHeldElsewhere = 195040;
constexpr int kNotLockable = 195041;

class RepositoryLockTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    String repository() const { return String(dir.path().c_str()); }

    static std::string stackText() {
        std::ostringstream text;
        ExceptionHandler::instance().printTo(text);
        return text.str();
    }

    testsupport::TempDir dir;
};

TEST_F(RepositoryLockTest, ASecondLockOnAHeldDirectoryIsRefusedUntilTheFirstIsReleased) {
    RepositoryLock first;
    ASSERT_EQ(first.acquire(repository()), 0) << stackText();
    EXPECT_TRUE(first.held());

    RepositoryLock second;
    EXPECT_EQ(second.acquire(repository()), -1);
    EXPECT_FALSE(second.held());
    ASSERT_EQ(ExceptionHandler::instance().count(), 1) << stackText();
    const Message& refused = ExceptionHandler::instance().at(0);
    EXPECT_EQ(refused.severity(), ERROR);
    EXPECT_EQ(refused.number(), kHeldElsewhere);
    EXPECT_NE(stackText().find("'" + dir.path() + "'"), std::string::npos) << stackText();

    first.release();
    EXPECT_FALSE(first.held());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(second.acquire(repository()), 0) << stackText();
    EXPECT_TRUE(second.held());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

// A child started while the lock is held (as the run starts the database tools) does not
// inherit it: once the holder gives it up, the directory can be locked though the child lives.
// The child's exec has closed the inherited descriptors once the program it runs writes its
// first line.
TEST_F(RepositoryLockTest, AChildOfTheHolderDoesNotKeepTheLock) {
    RepositoryLock holder;
    ASSERT_EQ(holder.acquire(repository()), 0) << stackText();
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char shell[] = "/bin/sh";
    char command[] = "-c";
    char script[] = "echo started; exec sleep 30";
    char* argv[] = {shell, command, script, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, shell, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ASSERT_EQ(spawned, 0);
    holder.release();
    // Blocks until the child wrote its line, or ended without it.
    char first = 0;
    const ssize_t got = ::read(ends[0], &first, 1);
    ::close(ends[0]);

    RepositoryLock next;
    const int taken = next.acquire(repository());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(got, 1) << "the child did not start";
    EXPECT_EQ(taken, 0) << stackText();
    EXPECT_TRUE(next.held());
}

// A lock taken again by its holder, on the same directory or another, gives up the one it held
// first: neither is refused, and only the last directory stays locked.
TEST_F(RepositoryLockTest, ALockAcquiredAgainGivesUpTheDirectoryItHeld) {
    testsupport::TempDir other;
    RepositoryLock lock;
    ASSERT_EQ(lock.acquire(repository()), 0) << stackText();
    EXPECT_EQ(lock.acquire(repository()), 0) << stackText();
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.acquire(String(other.path().c_str())), 0) << stackText();

    RepositoryLock first;
    EXPECT_EQ(first.acquire(repository()), 0) << stackText();
    RepositoryLock second;
    EXPECT_EQ(second.acquire(String(other.path().c_str())), -1);
    EXPECT_EQ(ExceptionHandler::instance().count(), 1) << stackText();
    lock.release();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(second.acquire(String(other.path().c_str())), 0) << stackText();
}

TEST_F(RepositoryLockTest, ADirectoryThatCannotBeLockedOnlyWarns) {
    const String missing((dir.path() + "/missing").c_str());
    RepositoryLock lock;
    testing::internal::CaptureStderr();
    const int result = lock.acquire(missing);
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << stackText();
    EXPECT_NE(warned.find("WARNING [" + std::to_string(kNotLockable) + "]"), std::string::npos) << warned;
    EXPECT_NE(warned.find("'" + dir.path() + "/missing'"), std::string::npos) << warned;
}

}  // namespace

}  // namespace repository_lock_test
