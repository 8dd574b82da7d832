// Tests of the process control: watching children on the watcher thread, reaping them on the
// main thread in the order in which they ended, unwatching, processes never started, children
// spawned by someone else (never reaped here), and waking the scheduler's pass.
#include "orb/WProcessControl.h"

#include "ProcessTestSupport.h"
#include "base/PathName.h"
#include "base/String.h"
#include "orb/Reactor.h"
#include "orb/TimeValue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// The file's names apart from those of the other files compiled in one unit with it.
namespace wprocess_control_test {

namespace {

using processtest::eventually;
using processtest::stackEntries;

const PathName kShell("/bin/sh");
const PathName kSleep("/bin/sleep");

// A process that records, in one shared log, its name and exit code when it is reaped.
class RecordingProcess : public Process {
public:
    RecordingProcess(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void exited(int exitCode) override {
        log_.push_back(name_ + ":" + std::to_string(exitCode));
        onMainThread = std::this_thread::get_id() == mainThread;
    }

    static inline std::thread::id mainThread;
    bool onMainThread = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Waits (without reaping) until the child pid has ended.
bool endedWithoutReaping(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
}

pid_t spawnDirectly(const char* command) {
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    std::string text(command);
    char* argv[] = {shell, dashC, text.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return 0;
    return pid;
}

class WProcessControlTest : public testing::Test {
protected:
    void SetUp() override {
        ExceptionHandler::instance().clear();
        RecordingProcess::mainThread = std::this_thread::get_id();
    }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // Reaps until count processes were reaped (or the deadline passes).
    bool reapUntil(WProcessControl& control, std::size_t count) {
        return eventually([&] {
            if (control.hasExited() && control.reapExited() != 0) return true;
            return log.size() >= count;
        });
    }

    std::vector<std::string> log;
};

TEST_F(WProcessControlTest, WatchOfAProcessNeverStartedPushes120085) {
    WProcessControl control(nullptr);
    RecordingProcess never("never", log);
    EXPECT_EQ(-1, control.watch(&never));
    const std::vector<std::pair<int, int>> expected = {{ERROR, 120085}};
    EXPECT_EQ(expected, stackEntries());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(-1, control.unwatch(&never));
    EXPECT_EQ(expected, stackEntries());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(-1, control.watch(nullptr));
    EXPECT_EQ(expected, stackEntries());
}

TEST_F(WProcessControlTest, EndedChildIsReapedOnTheMainThreadWithItsExitCode) {
    WProcessControl control(nullptr);
    EXPECT_FALSE(control.hasExited());
    EXPECT_EQ(0, control.reapExited());
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'exit 4'"));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_TRUE(reapUntil(control, 1));
    EXPECT_EQ(std::vector<std::string>{"child:4"}, log);
    EXPECT_TRUE(child.onMainThread);
    EXPECT_FALSE(control.hasExited());
    EXPECT_TRUE(stackEntries().empty());
    // Reaped by its own pid.
    EXPECT_EQ(-1, waitpid(child.pid(), nullptr, WNOHANG));
}

TEST_F(WProcessControlTest, TwoChildrenEndingTogetherAreBothReapedInWatchOrder) {
    // Both have ended before they are watched, so the watcher finds them ready at once.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "second watched first" : "first watched first");
        log.clear();
        WProcessControl control(nullptr);
        RecordingProcess first("first", log);
        RecordingProcess second("second", log);
        ASSERT_EQ(0, first.start(kShell, "sh -c 'exit 1'"));
        ASSERT_EQ(0, second.start(kShell, "sh -c 'exit 2'"));
        ASSERT_TRUE(endedWithoutReaping(first.pid()));
        ASSERT_TRUE(endedWithoutReaping(second.pid()));
        ASSERT_EQ(0, control.watch(reversed ? &second : &first));
        ASSERT_EQ(0, control.watch(reversed ? &first : &second));
        ASSERT_TRUE(reapUntil(control, 2));
        const std::vector<std::string> expected =
            reversed ? std::vector<std::string>{"second:2", "first:1"}
                     : std::vector<std::string>{"first:1", "second:2"};
        EXPECT_EQ(expected, log);
    }
    EXPECT_TRUE(stackEntries().empty());
}

TEST_F(WProcessControlTest, ChildrenAreReapedInTheOrderInWhichTheyEnded) {
    WProcessControl control(nullptr);
    RecordingProcess early("early", log);
    RecordingProcess late("late", log);
    ASSERT_EQ(0, late.start(kSleep, "sleep 30"));
    ASSERT_EQ(0, early.start(kSleep, "sleep 30"));
    ASSERT_EQ(0, control.watch(&late));
    ASSERT_EQ(0, control.watch(&early));
    ASSERT_EQ(0, kill(early.pid(), SIGKILL));
    ASSERT_TRUE(eventually([&] { return control.hasExited(); }));
    ASSERT_EQ(0, kill(late.pid(), SIGTERM));
    ASSERT_TRUE(endedWithoutReaping(late.pid()));
    ASSERT_TRUE(reapUntil(control, 2));
    const std::vector<std::string> expected = {
        "early:" + std::to_string(WProcess::kSignalExitBase + SIGKILL),
        "late:" + std::to_string(WProcess::kSignalExitBase + SIGTERM)};
    EXPECT_EQ(expected, log);
}

TEST_F(WProcessControlTest, WatchingAProcessTwiceReapsItOnce) {
    WProcessControl control(nullptr);
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_TRUE(reapUntil(control, 1));
    RecordingProcess marker("marker", log);
    ASSERT_EQ(0, marker.start(kShell, "sh -c 'exit 9'"));
    ASSERT_EQ(0, control.watch(&marker));
    ASSERT_TRUE(reapUntil(control, 2));
    EXPECT_EQ((std::vector<std::string>{"child:0", "marker:9"}), log);
}

TEST_F(WProcessControlTest, UnwatchedProcessIsNotReapedByTheControl) {
    WProcessControl control(nullptr);
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_TRUE(eventually([&] { return control.hasExited(); }));
    ASSERT_EQ(0, control.unwatch(&child));
    EXPECT_FALSE(control.hasExited());
    EXPECT_EQ(0, control.reapExited());
    EXPECT_TRUE(log.empty());
    // Still a child of ours, waiting for its owner.
    EXPECT_EQ(0, child.exitCode());
}

TEST_F(WProcessControlTest, UnwatchBeforeTheEndKeepsTheProcessAwayFromTheWatcher) {
    WProcessControl control(nullptr);
    RecordingProcess child("child", log);
    RecordingProcess marker("marker", log);
    ASSERT_EQ(0, child.start(kSleep, "sleep 30"));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_EQ(0, control.unwatch(&child));
    ASSERT_EQ(0, kill(child.pid(), SIGKILL));
    ASSERT_TRUE(endedWithoutReaping(child.pid()));
    // A process watched afterwards is reaped alone.
    ASSERT_EQ(0, marker.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&marker));
    ASSERT_TRUE(reapUntil(control, 1));
    EXPECT_EQ(std::vector<std::string>{"marker:0"}, log);
    EXPECT_EQ(WProcess::kSignalExitBase + SIGKILL, child.exitCode());
}

TEST_F(WProcessControlTest, ChildSpawnedBySomeoneElseIsNeverReapedByTheControl) {
    WProcessControl control(nullptr);
    const pid_t tool = spawnDirectly("exit 3");  // as the engine tools are run
    ASSERT_GT(tool, 0);
    ASSERT_TRUE(endedWithoutReaping(tool));
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&child));
    ASSERT_TRUE(reapUntil(control, 1));
    int status = 0;
    ASSERT_EQ(tool, waitpid(tool, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
}

TEST_F(WProcessControlTest, AttachedChildOfSomeoneElseIsReportedButLeftToItsStarter) {
    WProcessControl control(nullptr);
    const pid_t tool = spawnDirectly("exit 6");
    ASSERT_GT(tool, 0);
    RecordingProcess attached("attached", log);
    ASSERT_EQ(0, attached.attach(tool));
    ASSERT_EQ(0, control.watch(&attached));
    ASSERT_TRUE(reapUntil(control, 1));
    EXPECT_EQ(std::vector<std::string>{"attached:-1"}, log);
    const std::vector<std::pair<int, int>> expected = {{ERROR, 120084}};
    EXPECT_EQ(expected, stackEntries());
    int status = 0;
    ASSERT_EQ(tool, waitpid(tool, &status, 0));
    EXPECT_EQ(6, WEXITSTATUS(status));
}

TEST_F(WProcessControlTest, ExitWakesAPassOfTheSchedulerInProgress) {
    Reactor scheduler;
    WProcessControl control(&scheduler);
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'sleep 0.2; exit 0'"));
    ASSERT_EQ(0, control.watch(&child));
    TimeValue limit(60, 0);
    scheduler.handleEvents(limit);
    EXPECT_GT(limit, TimeValue(30, 0));
    EXPECT_TRUE(control.hasExited());
    EXPECT_EQ(0, control.reapExited());
    EXPECT_EQ(std::vector<std::string>{"child:0"}, log);
}

TEST_F(WProcessControlTest, ExitBetweenTwoPassesStillEndsTheNextPass) {
    Reactor scheduler;
    WProcessControl control(&scheduler);
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&child));
    // The watcher wakes the scheduler while no pass is running.
    ASSERT_TRUE(eventually([&] { return control.hasExited(); }));
    TimeValue limit(60, 0);
    scheduler.handleEvents(limit);
    EXPECT_GT(limit, TimeValue(30, 0));
    EXPECT_EQ(0, control.reapExited());
    EXPECT_EQ(std::vector<std::string>{"child:0"}, log);
    // The notice was taken: idle passes run to their limit again (one late wake-up of the
    // watcher may still end the first of them early).
    constexpr int kIdlePasses = 3;
    bool ranToItsLimit = false;
    for (int pass = 0; pass < kIdlePasses && !ranToItsLimit; ++pass) {
        TimeValue idle(0, 50000);
        scheduler.handleEvents(idle);
        ranToItsLimit = idle == TimeValue::zero;
    }
    EXPECT_TRUE(ranToItsLimit);
}

TEST_F(WProcessControlTest, WatcherFailureIsReportedOnceAndTheWatcherGoesOn) {
    WProcessControl control(nullptr);
    RecordingProcess victim("victim", log);
    RecordingProcess marker("marker", log);
    ASSERT_EQ(0, victim.start(kSleep, "sleep 30"));
    ASSERT_EQ(0, marker.start(kShell, "sh -c 'exit 0'"));
    ASSERT_EQ(0, control.watch(&victim));
    // The victim's descriptor is closed behind the control's back; the next wait fails.
    const int victimDescriptor = victim.handle();
    ASSERT_EQ(0, close(victimDescriptor));
    // The watcher meets the closed descriptor at its next wait: the one the marker's watch
    // wakes it to, or, when it had not begun waiting again after the victim's watch, one
    // before it, and then the marker's watch is the call that reports the failure.
    const int markerWatched = control.watch(&marker);
    if (markerWatched == 0) {
        ASSERT_TRUE(eventually([&] { return control.error() != 0; }));
        EXPECT_EQ(-1, control.reapExited());
    }
    const std::vector<std::pair<int, int>> expected = {
        {SYSERR, EBADF}, {ERROR, 120082}, {ERROR, 120091}};
    EXPECT_EQ(expected, stackEntries());
    EXPECT_EQ(0, control.error());
    ExceptionHandler::instance().clear();
    if (markerWatched != 0) ASSERT_EQ(0, control.watch(&marker));

    // Reported: the watcher resumes without the closed descriptor and reaps the marker.
    ASSERT_TRUE(reapUntil(control, 1));
    EXPECT_EQ(std::vector<std::string>{"marker:0"}, log);
    EXPECT_TRUE(stackEntries().empty());

    const int nullDescriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nullDescriptor, 0);
    ASSERT_EQ(victimDescriptor, dup2(nullDescriptor, victimDescriptor));  // for its destructor
    close(nullDescriptor);
    kill(victim.pid(), SIGKILL);
    ASSERT_TRUE(endedWithoutReaping(victim.pid()));
    EXPECT_EQ(WProcess::kSignalExitBase + SIGKILL, victim.exitCode());
}

TEST_F(WProcessControlTest, DestroyingTheControlWhileProcessesRunStopsTheWatcher) {
    RecordingProcess child("child", log);
    ASSERT_EQ(0, child.start(kSleep, "sleep 30"));
    {
        WProcessControl control(nullptr);
        ASSERT_EQ(0, control.watch(&child));
    }
    EXPECT_TRUE(log.empty());
    kill(child.pid(), SIGKILL);
    ASSERT_TRUE(endedWithoutReaping(child.pid()));
    EXPECT_EQ(WProcess::kSignalExitBase + SIGKILL, child.exitCode());
}

}  // namespace

}  // namespace wprocess_control_test
