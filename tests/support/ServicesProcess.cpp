// The stand-in server as a test's child process: started with an argument vector (no shell),
// its ready line read through a pipe with a bounded wait, stopped with SIGTERM.
#include "tests/support/ServicesProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the server as a child process and turns its first output line into the three ports. start
// spawns it with standard output on a pipe, gathers that output until a line end and hands the
// line to parseReadyLine. stop and waitForExit both collect the exit through reap, which polls
// against a monotonic deadline. The process id is shared by all of these: it is positive from a
// successful spawn until the child is reaped, and running() rests on it.
extern char** environ;

namespace testsupport {

namespace {

constexpr char kReadyPrefix[] = "zqservices: ready: ";
constexpr char kReadyFormat[] =
    "zqservices: ready: broker udp port %hu, name server tcp port %hu, lock manager tcp port %hu";
constexpr int kPollStepMs = 20;
constexpr int kSignalBase = 128;

// Monotonic, so a change of the system's clock can't stretch or cut a deadline. 2 s and 345000000
// ns give 2345.
long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ServicesProcess::ServicesProcess()
    : statePath_(directory_.file("definitions")), errorPath_(directory_.file("zqservices.log")) {}

ServicesProcess::~ServicesProcess() {
    if (running()) kill();
    closeOutput();
}

void ServicesProcess::closeOutput() {
    if (outputFd_ >= 0) ::close(outputFd_);
    outputFd_ = -1;
}

// Without the variable the path is relative to the working directory: ./bin/zqservices.
std::string ServicesProcess::program() {
    const char* binary = std::getenv("STRATMIG_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/bin/zqservices";
}

bool ServicesProcess::start(const std::vector<std::string>& extra) {
    if (running()) return false;
    output_.clear();
    exitStatus_ = -1;
    brokerPort_ = nameServerPort_ = lockManagerPort_ = 0;
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of the child, except for the dup2 copy on its standard
    // output. The parent closes its own write end after the spawn, or read would never report the
    // end of the output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> arguments = {program(), "-ZQ_brokerport=0",
                                          "-ZQ_services_state=" + statePath_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so the vector must be complete before this
    // loop and unchanged until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    pid_ = child;
    // Drops the pipe of an earlier run; the new read end stays open after the ready line, so that
    // later output doesn't raise SIGPIPE in the child.
    closeOutput();
    outputFd_ = pipeEnds[0];
    // Reads up to the first line end, waiting at most the time-out in all.
    const long long deadline = nowMs() + kReadyTimeoutMs;
    for (;;) {
        const size_t end = output_.find('\n');
        if (end != std::string::npos) return parseReadyLine(output_.substr(0, end));
        const long long left = deadline - nowMs();
        pollfd ready{outputFd_, POLLIN, 0};
        // The test of left comes first because poll takes a negative time-out as no limit. The
        // time left shrinks each round: a piece arriving after 3000 ms leaves 7000 for the next.
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
        if (n < 0) break;
        if (n == 0) {
            // Its standard output closed: it is ending, or has ended.
            exitStatus_ = reap(kExitTimeoutMs);
            break;
        }
        output_.append(buffer, static_cast<size_t>(n));
    }
    // Ended, silent or unreadable: whatever still runs is stopped.
    if (running()) kill();
    return false;
}

// Kills the child when the line doesn't fit or a port is 0, so a false answer from start leaves
// nothing running.
bool ServicesProcess::parseReadyLine(const std::string& line) {
    if (line.rfind(kReadyPrefix, 0) == 0 &&
        std::sscanf(line.c_str(), kReadyFormat, &brokerPort_, &nameServerPort_,
                    &lockManagerPort_) == 3 &&
        brokerPort_ != 0 && nameServerPort_ != 0 && lockManagerPort_ != 0) {
        return true;
    }
    kill();
    return false;
}

int ServicesProcess::stop(int signalNumber) {
    if (!running()) return -1;
    ::kill(pid_, signalNumber);
    exitStatus_ = reap(kExitTimeoutMs);
    if (exitStatus_ < 0) kill();
    return exitStatus_;
}

int ServicesProcess::waitForExit(int ms) {
    if (running()) exitStatus_ = reap(ms);
    return exitStatus_;
}

// Checks at least once, even for 0 ms. An end by SIGTERM (15) gives 128 + 15 = 143. On -1 at the
// deadline the process id stays set, so the caller can wait again or kill.
int ServicesProcess::reap(int ms) {
    const long long deadline = nowMs() + ms;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return WIFSIGNALED(status) ? kSignalBase + WTERMSIG(status) : -1;
        }
        if (done < 0 || nowMs() >= deadline) return -1;
        ::usleep(kPollStepMs * 1000);
    }
}

// Needs a running child: with a process id of -1, ::kill would signal every process it may reach.
// The exit status is left as it was.
void ServicesProcess::kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ServicesProcess::brokerPortArgument() const {
    return "-ZQ_brokerport=" + std::to_string(brokerPort_);
}

std::string ServicesProcess::errors() const {
    return TempDir::read(errorPath_);
}

}  // namespace testsupport
