// Tests of child processes: start without a shell, exit codes, descriptors and signals the
// child does not inherit, attaching to a process this object did not start (never reaped
// here), and the failures with their messages.
#include "orb/WProcess.h"

#include "ProcessTestSupport.h"
#include "base/PathName.h"
#include "base/String.h"
#include "orb/Event.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Runs real /bin/sh and /bin/sleep children through WProcess and checks their exit codes, their
// handles and the entries left on the ExceptionHandler stack. The usual path is start or attach,
// then endedWithoutReaping to wait for the end while the status stays collectable, then exitCode,
// which collects it. That order matters: exitCode does not wait, and on a running child it answers
// -1 and pushes 120084. A later waitpid shows whether the child was reaped. The fixture clears the
// shared stack around each test, so an expected list of entries is the complete list.
extern char** environ;

// The file's names apart from those of the other files compiled in one unit with it.
namespace wprocess_test {

namespace {

using processtest::eventually;
using processtest::stackEntries;

const PathName kShell("/bin/sh");
const PathName kSleep("/bin/sleep");

// Waits (without reaping) until the child pid has ended.
bool endedWithoutReaping(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child waitable, so exitCode or a destructor can still reap it
    // afterwards. The call blocks without a deadline and gives false when pid is not a child of
    // this process.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
}

bool readable(int descriptor) {
    pollfd probe{descriptor, POLLIN, 0};
    // The zero timeout makes this a probe that does not wait. The revents check is needed because
    // poll also counts a descriptor that has only an error condition, such as POLLNVAL for a
    // closed one. A negative descriptor is skipped by poll and gives false.
    return poll(&probe, 1, 0) == 1 && (probe.revents & POLLIN) != 0;
}

// A child spawned directly, as the engine tools' runner spawns them.
pid_t spawnDirectly(const char* command) {
    // The argv of posix_spawn holds pointers to non-const char, so the words are local arrays and
    // a string copy instead of literals.
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    std::string text(command);
    char* argv[] = {shell, dashC, text.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number directly. A failure becomes pid 0, which the callers
    // rule out by asserting that the pid is greater than 0.
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return 0;
    return pid;
}

class WProcessTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(WProcessTest, ExitCodeOfAStartedChild) {
    struct Case {
        const char* command;
        int code;
    };
    const Case cases[] = {
        {"sh -c 'exit 0'", 0},
        {"sh -c 'exit 7'", 7},
        {"sh -c 'exit 255'", 255},
        {"sh -c 'kill -9 $$'", WProcess::kSignalExitBase + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WProcess process;
        ASSERT_EQ(0, process.start(kShell, c.command));
        EXPECT_TRUE(process.isChild());
        EXPECT_GT(process.pid(), 0);
        // Without this wait exitCode could come too early and answer -1.
        ASSERT_TRUE(endedWithoutReaping(process.pid()));
        EXPECT_EQ(c.code, process.exitCode());
        EXPECT_EQ(c.code, process.exitCode());  // kept once reaped
        // Reaped: the pid is no child any more.
        EXPECT_EQ(-1, waitpid(process.pid(), nullptr, WNOHANG));
        EXPECT_EQ(ECHILD, errno);
    }
    EXPECT_TRUE(stackEntries().empty());
}

TEST_F(WProcessTest, ArgumentsAreWordsNotShellText) {
    // With a shell the ';' would run a second command and exit 0; as a word it is the
    // argument of the script, which exits 3 when it sees it unchanged.
    WProcess process;
    // The word after the script becomes $0, so the quoted last word is $1. If it arrived changed,
    // the [ test would fail and the shell would exit with 1 instead of 3.
    ASSERT_EQ(0, process.start(kShell, "sh -c '[ \"$1\" = \"a;exit 0\" ] && exit 3' sh 'a;exit 0'"));
    ASSERT_TRUE(endedWithoutReaping(process.pid()));
    EXPECT_EQ(3, process.exitCode());
}

TEST_F(WProcessTest, HandleBecomesReadableWhenTheChildEnds) {
    WProcess process;
    EXPECT_EQ(-1, process.handle());
    ASSERT_EQ(0, process.start(kSleep, "sleep 30"));
    ASSERT_GE(process.handle(), 0);
    EXPECT_FALSE(readable(process.handle()));
    // Still running: no exit code yet.
    EXPECT_EQ(-1, process.exitCode());
    const std::vector<std::pair<int, int>> expected = {{ERROR, 120084}};
    EXPECT_EQ(expected, stackEntries());
    ASSERT_EQ(0, kill(process.pid(), SIGTERM));
    // kill returns before the child has necessarily ended, so the handle is polled repeatedly.
    // Once it is readable, exitCode can collect the status without a further wait.
    EXPECT_TRUE(eventually([&] { return readable(process.handle()); }));
    EXPECT_EQ(WProcess::kSignalExitBase + SIGTERM, process.exitCode());
}

TEST_F(WProcessTest, ChildInheritsNoDescriptorOfThisLayer) {
    // The event and the earlier process are open before the probe starts, so their descriptors
    // exist at the moment when they could be inherited.
    Event event;
    WProcess earlier;
    ASSERT_EQ(0, earlier.start(kSleep, "sleep 30"));
    const int eventDescriptor = event.handle();
    const int processDescriptor = earlier.handle();
    ASSERT_GE(eventDescriptor, 0);
    ASSERT_GE(processDescriptor, 0);
    // With descriptors 5 and 6, say, the shell tests that neither /proc/self/fd/5 nor
    // /proc/self/fd/6 exists in itself. It exits 0 only if both are absent.
    const std::string script = "sh -c '[ ! -e /proc/self/fd/" + std::to_string(eventDescriptor) +
                               " ] && [ ! -e /proc/self/fd/" + std::to_string(processDescriptor) +
                               " ]'";
    WProcess probe;
    ASSERT_EQ(0, probe.start(kShell, script.c_str()));
    ASSERT_TRUE(endedWithoutReaping(probe.pid()));
    EXPECT_EQ(0, probe.exitCode());
    kill(earlier.pid(), SIGKILL);
    ASSERT_TRUE(endedWithoutReaping(earlier.pid()));
    EXPECT_EQ(WProcess::kSignalExitBase + SIGKILL, earlier.exitCode());
}

TEST_F(WProcessTest, ChildStartsWithNoSignalBlockedOrIgnored) {
    // A blocked signal mask and ignored signals both survive exec. If start did not reset them,
    // the kills below would have no effect, and the children would sleep out their 30 seconds and
    // exit normally.
    sigset_t termOnly;
    sigemptyset(&termOnly);
    sigaddset(&termOnly, SIGTERM);
    sigset_t formerMask;
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &termOnly, &formerMask));
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction formerAction {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &ignore, &formerAction));

    // Each signal ends its receiver, so the blocked and the ignored case need a child each.
    WProcess blockedHere;
    WProcess ignoredHere;
    // The results are kept and asserted only after the mask and the action are restored. A failing
    // ASSERT leaves the test at once and would pass the altered signal state on to later tests.
    const int startedBlocked = blockedHere.start(kSleep, "sleep 30");
    const int startedIgnored = ignoredHere.start(kSleep, "sleep 30");
    pthread_sigmask(SIG_SETMASK, &formerMask, nullptr);
    sigaction(SIGUSR1, &formerAction, nullptr);
    ASSERT_EQ(0, startedBlocked);
    ASSERT_EQ(0, startedIgnored);

    ASSERT_EQ(0, kill(blockedHere.pid(), SIGTERM));
    ASSERT_EQ(0, kill(ignoredHere.pid(), SIGUSR1));
    ASSERT_TRUE(endedWithoutReaping(blockedHere.pid()));
    ASSERT_TRUE(endedWithoutReaping(ignoredHere.pid()));
    EXPECT_EQ(WProcess::kSignalExitBase + SIGTERM, blockedHere.exitCode());
    EXPECT_EQ(WProcess::kSignalExitBase + SIGUSR1, ignoredHere.exitCode());
}

TEST_F(WProcessTest, StartOfAMissingProgramPushesTheSystemErrorAndItsName) {
    WProcess process;
    EXPECT_EQ(-1, process.start(PathName("/nonexistent/dir/tool"), "tool"));
    const std::vector<std::pair<int, int>> expected = {{SYSERR, ENOENT}, {ERROR, 120087}};
    ASSERT_EQ(expected, stackEntries());
    // Entry 0 is the system error; entry 1 is the message 120087, whose text must name the
    // program's path.
    EXPECT_NE(std::string::npos,
              std::string(ExceptionHandler::instance().at(1).text().chars()).find("/nonexistent/dir/tool"));
    // A failed start leaves the object with the pid and handle of one never started.
    EXPECT_EQ(0, process.pid());
    EXPECT_EQ(-1, process.handle());
}

TEST_F(WProcessTest, SecondStartOfOneObjectIsRefused) {
    WProcess process;
    ASSERT_EQ(0, process.start(kShell, "sh -c 'exit 0'"));
    EXPECT_EQ(-1, process.start(kShell, "sh -c 'exit 0'"));
    const std::vector<std::pair<int, int>> expected = {{SYSERR, EBUSY}, {ERROR, 120087}};
    EXPECT_EQ(expected, stackEntries());
    // The refused second start must not disturb the first child, whose pid and exit code are still
    // available.
    ASSERT_TRUE(endedWithoutReaping(process.pid()));
    EXPECT_EQ(0, process.exitCode());
}

TEST_F(WProcessTest, AttachedProcessIsWatchedButNeverReapedHere) {
    const pid_t tool = spawnDirectly("exit 5");
    ASSERT_GT(tool, 0);
    {
        // The inner scope destroys the object before the waitpid below, so the test also covers a
        // destructor that must leave an attached process alone.
        WProcess process;
        ASSERT_EQ(0, process.attach(tool));
        EXPECT_FALSE(process.isChild());
        EXPECT_EQ(tool, process.pid());
        EXPECT_TRUE(eventually([&] { return readable(process.handle()); }));
        // The process has ended, yet its code stays unavailable because it was attached, not
        // started, by this object.
        EXPECT_EQ(-1, process.exitCode());
        const std::vector<std::pair<int, int>> expected = {{ERROR, 120084}};
        EXPECT_EQ(expected, stackEntries());
    }
    // Its starter still reaps it, with its status.
    int status = 0;
    // Had the object reaped the process, waitpid would answer -1 here instead of the pid.
    ASSERT_EQ(tool, waitpid(tool, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(5, WEXITSTATUS(status));
}

TEST_F(WProcessTest, AttachToAMissingProcessPushesTheSystemErrorAndThePid) {
    // A child that has been reaped: its pid names no process.
    const pid_t gone = spawnDirectly("exit 0");
    ASSERT_GT(gone, 0);
    ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
    WProcess process;
    EXPECT_EQ(-1, process.attach(gone));
    const std::vector<std::pair<int, int>> expected = {{SYSERR, ESRCH}, {ERROR, 120086}};
    ASSERT_EQ(expected, stackEntries());
    EXPECT_NE(std::string::npos, std::string(ExceptionHandler::instance().at(1).text().chars())
                                     .find(std::to_string(gone)));
    // A failed attach also leaves pid 0 and handle -1.
    EXPECT_EQ(-1, process.handle());
    EXPECT_EQ(0, process.pid());
}

TEST_F(WProcessTest, ExitCodeOfAProcessNeverStartedIsUnavailable) {
    WProcess process;
    EXPECT_EQ(-1, process.exitCode());
    // 120084 stands alone, with no system error before it, just as for a child still running or an
    // attached process.
    const std::vector<std::pair<int, int>> expected = {{ERROR, 120084}};
    EXPECT_EQ(expected, stackEntries());
}

TEST_F(WProcessTest, DestroyingAnObjectReapsItsEndedChild) {
    pid_t pid = 0;
    {
        WProcess process;
        ASSERT_EQ(0, process.start(kShell, "sh -c 'exit 0'"));
        // The pid is copied out because the object no longer exists when it is checked.
        pid = process.pid();
        ASSERT_TRUE(endedWithoutReaping(pid));
    }
    // For an ended child not yet reaped, waitpid would return its pid; -1 with ECHILD shows that
    // the destructor collected it.
    EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
}

}  // namespace

}  // namespace wprocess_test
