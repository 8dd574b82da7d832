// The program stratmig beside a stand-in that stops answering without closing its connections
// (stopped with SIGSTOP) while the projects are converted. The run then waits for a reply that
// does not come, saying so each period of its call time-out (MESSAGE 120060), and comes to no
// safe point; a SIGINT once it has said so and sleeps in its wait (its main thread in poll,
// ppoll or select, as /proc shows it) still ends it within 3 seconds through its exit: the
// stop named (195060), the end banner last, every 6.1 file as it was, no rewritten file left
// waiting, the process ended by SIGINT (the shell's status 130). And a stand-in stopped before
// the run begins: the run's question to the broker before the password waits, and a SIGINT
// ends it there, the stop named as one before any database, no password asked.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_stalled_services_test {

namespace {

using namespace stratmigtest;
using Clock = std::chrono::steady_clock;

// Periods of two seconds: the stalled call says so after the first.
constexpr char kShortOrbTimeout[] = "-ZQ_orb_timeout=2000";
constexpr char kStallLine[] = "Converting projects ...";
constexpr char kStillWaiting[] = "Still waiting for the reply of ";
constexpr auto kEndsWithin = std::chrono::seconds(3);
// How long the test waits for the run to come to its wait, and for a run that does not end
// before it kills it.
constexpr auto kPatience = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(20);

// The run's process: standard output into a file, standard error into a pipe the test reads.
struct StratmigProcess {
    pid_t pid = -1;
    int errors = -1;
};

StratmigProcess spawn(const std::vector<std::string>& arguments, const std::string& outputPath) {
    StratmigProcess run;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        run.pid = -1;
        return run;
    }
    run.errors = ends[0];
    return run;
}

// Reads fd byte by byte up to and with line: whether it came.
bool readUpTo(int fd, const std::string& line, std::string& text) {
    for (char byte = 0; ::read(fd, &byte, 1) == 1;) {
        text += byte;
        if (text.size() > line.size() && text.compare(text.size() - line.size() - 1, line.size() + 1, line + "\n") == 0) {
            return true;
        }
    }
    return false;
}

// Appends to text what fd holds now, without waiting for more.
void readReady(int fd, std::string& text) {
    char buffer[512];
    for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Whether a system call waits for input on descriptors.
bool isWaitCall(long number) {
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
#ifdef SYS_select
    if (number == SYS_select) return true;
#endif
    return number == SYS_ppoll || number == SYS_pselect6;
}

// Whether the main thread of pid sleeps in a wait for input: its system call ("running" while
// it runs), else (where the call cannot be read) its wait channel. The main thread's, since a
// sanitized program runs threads of its own beside it.
bool sleepsInItsWait(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream call(task + "/syscall");
    std::string word;
    if (call >> word) {
        char* end = nullptr;
        const long number = std::strtol(word.c_str(), &end, 10);
        return *end == '\0' && isWaitCall(number);
    }
    std::ifstream channel(task + "/wchan");
    std::string name;
    return std::getline(channel, name) &&
           (name.find("poll") != std::string::npos || name.find("select") != std::string::npos);
}

// How the run stood with the stand-in stopped.
enum class Stall {
    kWaiting,     // it said it still waits, and sleeps in its wait
    kEnded,       // it ended (its wait status in status)
    kNotWaiting,  // neither within the patience
};

// Polls the run until it has said that it still waits for the reply (in its standard output
// or errors, which collect into errors) and sleeps in its wait, or until it ends.
Stall awaitStall(const StratmigProcess& run, const std::string& outputPath, std::string& errors, int& status) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        const pid_t ended = ::waitpid(run.pid, &status, WNOHANG);
        if (ended == run.pid) return Stall::kEnded;
        if (ended < 0 && errno != EINTR) return Stall::kEnded;
        readReady(run.errors, errors);
        const bool said = (testsupport::TempDir::read(outputPath) + errors).find(kStillWaiting) != std::string::npos;
        if (said && sleepsInItsWait(run.pid)) return Stall::kWaiting;
        std::this_thread::sleep_for(kPollStep);
    }
    return Stall::kNotWaiting;
}

// The status of pid once it ended within limit (with wait's status in status), else false.
bool endsWithin(pid_t pid, Clock::duration limit, int& status) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return true;
        if (ended < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

// The bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:port, as the
// kernel lists it (/proc/net/udp: local address and port in hex, "tx_queue:rx_queue").
long datagramBytesWaitingAt(unsigned short port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream sockets("/proc/net/udp");
    std::string line;
    std::getline(sockets, line);
    while (std::getline(sockets, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address != local) continue;
        const std::size_t colon = queues.find(':');
        return colon == std::string::npos ? 0 : std::stol(queues.substr(colon + 1), nullptr, 16);
    }
    return 0;
}

class StratmigStalledServicesTest : public StratmigTest {
protected:
    void TearDown() override {
        // A stopped stand-in takes no SIGTERM until it goes on.
        if (services.running()) ::kill(services.pid(), SIGCONT);
        StratmigTest::TearDown();
    }
};

TEST_F(StratmigStalledServicesTest, ASigintEndsTheRunThatWaitsForAStoppedStandInWithinThreeSeconds) {
    writeSample();
    const auto before = testsupport::treeOf(repository());
    const std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument(), kShortOrbTimeout, "-d",
                                                dir.path(), "-P", kPassword, "stalled", repository()};
    const StratmigProcess run = spawn(arguments, dir.file("output"));
    ASSERT_GT(run.pid, 0);
    std::string errors;
    const bool sawLine = readUpTo(run.errors, kStallLine, errors);
    ::kill(services.pid(), SIGSTOP);
    int status = 0;
    const Stall stall = sawLine ? awaitStall(run, dir.file("output"), errors, status) : Stall::kNotWaiting;
    bool ended = stall == Stall::kEnded;
    Clock::duration took{};
    if (stall == Stall::kWaiting) {
        ::kill(run.pid, SIGINT);
        const auto sent = Clock::now();
        ended = endsWithin(run.pid, kPatience, status);
        took = Clock::now() - sent;
    }
    if (!ended) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, &status, 0);
    }
    char buffer[512];
    for (ssize_t n; (n = ::read(run.errors, buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    ::close(run.errors);
    const std::string output = testsupport::TempDir::read(dir.file("output"));

    ASSERT_TRUE(sawLine) << errors << output;
    ASSERT_TRUE(stall != Stall::kEnded) << "the run did not wait for the stopped stand-in\n" << errors << output;
    ASSERT_TRUE(stall != Stall::kNotWaiting) << "the run did not come to sleep in its wait within "
                                             << std::chrono::duration<double>(kPatience).count() << " s\n"
                                             << errors << output;
    // It was waiting for a reply, and said so each period.
    EXPECT_NE((output + errors).find(kStillWaiting), std::string::npos) << output << errors;
    ASSERT_TRUE(ended) << "the run did not end on SIGINT\n" << errors << output;
    EXPECT_LE(took, kEndsWithin) << std::chrono::duration<double>(took).count() << " s\n" << errors;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << WEXITSTATUS(status) << "\n" << errors;
    EXPECT_EQ(WTERMSIG(status), SIGINT);

    Message stop(ERROR, 195060);
    stop << String("SIGINT") << SIGINT << String(databaseFile("stalled").c_str());
    EXPECT_NE(errors.find(stop.text().chars()), std::string::npos) << errors;
    EXPECT_TRUE(endsWithEndBanner(output)) << output;
    EXPECT_FALSE(hasLine(errors, kSuccessLine));
    const auto after = testsupport::treeOf(repository());
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        EXPECT_TRUE(found != after.end() && found->second == bytes) << path;
    }
    for (const auto& entry : after) {
        EXPECT_FALSE(entry.first.size() > 4 && entry.first.compare(entry.first.size() - 4, 4, ".new") == 0)
            << entry.first;
    }
}

TEST_F(StratmigStalledServicesTest, ASigintEndsTheRunThatAsksAStoppedBrokerBeforeThePassword) {
    writeSample();
    ASSERT_EQ(::kill(services.pid(), SIGSTOP), 0);
    // No -P and no terminal: a run that reached the password would end at once (110070).
    const std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument(), kShortOrbTimeout, "-d",
                                                dir.path(), "asked", repository()};
    const StratmigProcess run = spawn(arguments, dir.file("output"));
    ASSERT_GT(run.pid, 0);
    // The run's request waits at the stopped broker, and the run sleeps in its wait for the reply.
    int status = 0;
    bool ended = false;
    bool asked = false;
    for (const auto deadline = Clock::now() + kPatience; !ended && Clock::now() < deadline;) {
        asked = datagramBytesWaitingAt(services.brokerPort()) > 0 && sleepsInItsWait(run.pid);
        if (asked) break;
        ended = endsWithin(run.pid, kPollStep, status);
    }
    Clock::duration took{};
    if (!ended) {
        ::kill(run.pid, SIGINT);
        const auto sent = Clock::now();
        ended = endsWithin(run.pid, kPatience, status);
        took = Clock::now() - sent;
    }
    if (!ended) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, &status, 0);
    }
    std::string errors;
    char buffer[512];
    for (ssize_t n; (n = ::read(run.errors, buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    ::close(run.errors);
    const std::string output = testsupport::TempDir::read(dir.file("output"));

    ASSERT_TRUE(asked) << "the run did not ask the broker\n" << errors << output;
    ASSERT_TRUE(ended) << "the run did not end on SIGINT\n" << errors << output;
    EXPECT_LE(took, kEndsWithin) << std::chrono::duration<double>(took).count() << " s\n" << errors;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << WEXITSTATUS(status) << "\n" << errors;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    Message stop(ERROR, 195142);
    stop << String("SIGINT") << SIGINT << String(databaseFile("asked").c_str());
    EXPECT_NE(errors.find(stop.text().chars()), std::string::npos) << errors;
    EXPECT_EQ(errors.find("[110070]"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("[195060]"), std::string::npos) << errors;
    EXPECT_TRUE(endsWithEndBanner(output)) << output;
    EXPECT_FALSE(fs::exists(databaseFile("asked")));
}

}  // namespace

}  // namespace stratmig_stalled_services_test
