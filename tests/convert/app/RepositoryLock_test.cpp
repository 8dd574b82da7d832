// The lock of a repository directory: a second lock on a held directory is refused with the
// directory named and nothing held, a released lock can be taken again, no child the holder
// starts keeps it after the holder gave it up, and a directory that cannot be locked only
// warns.
#include "convert/app/RepositoryLock.h"

#include "tests/support/TempDir.h"

#include "base/ExceptionHandler.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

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
TEST_F(RepositoryLockTest, AChildOfTheHolderDoesNotKeepTheLock) {
    RepositoryLock holder;
    ASSERT_EQ(holder.acquire(repository()), 0) << stackText();
    char sleepProgram[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepProgram, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    holder.release();

    // The kernel lets the parent go on before the child's exec has closed its inherited
    // descriptors: a child that holds the lock for a moment is not one that keeps it.
    RepositoryLock next;
    int taken = next.acquire(repository());
    for (int tries = 0; taken != 0 && tries < 200; ++tries) {
        ExceptionHandler::instance().clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        taken = next.acquire(repository());
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(taken, 0) << stackText();
    EXPECT_TRUE(next.held());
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
