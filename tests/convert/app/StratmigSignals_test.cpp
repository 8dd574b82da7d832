// The program stratmig stopped by SIGINT or SIGTERM in the middle of a run: while the projects
// are converted, before any rewrite and once a rewritten file waits beside its original, and
// while the 6.1 files are deleted after the success line; run directly beside a stand-in and
// through scripts/with-services.sh (its stand-in's state in the test's directory) with the
// signal sent to the whole process group as a terminal sends it. Each run ends through the
// program's exit path: the stack names the signal and what the database now is, the end banner
// comes last, no rewritten file is left waiting, and the process ends by the signal itself (the
// shell's 128 + the signal's number for the script).
//
// The program's standard error is a pipe of one page that the test stops reading at the line
// that marks the moment. The program cannot write more than a page beyond it, so a run that
// still has lines to write after that line waits in the middle of its work until the test,
// having sent the signal, reads on.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_signals_test {

namespace {

using namespace stratmigtest;

constexpr int kPipeBytes = 4096;
// How long a stopped run may take to end once the signal was sent.
constexpr auto kStopPatience = std::chrono::seconds(20);
// Enough deleted files that their lines fill the pipe many times over.
constexpr int kExtraVersions = 600;
constexpr char kBeforeLine[] = "Converting projects ...";
// The second project's line: the first project's "phases" file waits rewritten beside its
// original by then.
constexpr char kSecondProjectLine[] = "Converting project 'Plain'";

std::string withServicesScript() { return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/scripts/with-services.sh"; }

bool startsWith(const char* text, const std::string& prefix) {
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// The process environment, with the script's stand-in the one of this build and its state file
// stateFile (mode PW, so that no installation file moves it).
std::vector<std::string> environmentForScript(const std::string& stateFile) {
    const std::string program = "ZQSERVICES=";
    const std::string state = "ZQ_services_state=";
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!startsWith(*entry, program) && !startsWith(*entry, state)) entries.emplace_back(*entry);
    }
    entries.push_back(program + testsupport::ServicesProcess::program());
    entries.push_back(state + stateFile + ";PW");
    return entries;
}

// Whether the path ends in a waiting file's extension.
bool isWaitingFile(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".new") == 0;
}

struct StoppedRun {
    int signal = 0;     // the signal that ended the process, 0 when it exited
    int status = -1;    // its exit status, -1 when a signal ended it
    bool sawLine = false;
    std::string output;
    std::string errors;
    bool endedInTime = false;
};

// Runs arguments with standard error into a one-page pipe, reads it until line, stops the run
// (SIGSTOP) and runs atLine, sends signal (to the process group of the child when group is set,
// the child then leading a new one) and SIGCONT, and reads on to the end. The script's stand-in
// keeps its state in stateFile.
StoppedRun runAndStop(const std::vector<std::string>& arguments, const std::string& line, int signalNumber,
                      bool group, const std::string& outputPath, const std::string& stateFile,
                      const std::function<void()>& atLine) {
    StoppedRun run;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return run;
    ::fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = environmentForScript(stateFile);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return run;
    }
    char buffer[512];
    // Byte by byte up to the line, so that nothing beyond it is taken out of the pipe.
    for (char byte = 0; !run.sawLine && ::read(ends[0], &byte, 1) == 1;) {
        run.errors += byte;
        run.sawLine = run.errors.size() >= line.size() + 1 &&
                      run.errors.compare(run.errors.size() - line.size() - 1, line.size() + 1, line + "\n") == 0;
    }
    // The run is held still while atLine looks at the tree, so that what it sees is the moment
    // of the line: the pipe alone lets the run write a page on meanwhile, which may take it
    // past that moment (the rest of a conversion that prints little). The signal is then
    // pending when the run goes on.
    const pid_t target = group ? -child : child;
    if (run.sawLine) {
        ::kill(target, SIGSTOP);
        atLine();
    }
    const auto sent = std::chrono::steady_clock::now();
    if (run.sawLine) {
        ::kill(target, signalNumber);
        ::kill(target, SIGCONT);
    }
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.endedInTime = std::chrono::steady_clock::now() - sent < kStopPatience;
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = testsupport::TempDir::read(outputPath);
    return run;
}

struct SignalCase {
    const char* name;
    int signal;
    bool afterSuccess;  // stopped while the 6.1 files are deleted
    bool throughScript;
    bool afterRewrite = false;  // stopped while converting, a rewritten file waiting
};

const SignalCase kCases[] = {
    {"SIGINT while converting", SIGINT, false, false},
    {"SIGTERM while converting", SIGTERM, false, false},
    {"SIGINT while deleting", SIGINT, true, false},
    {"SIGTERM while deleting", SIGTERM, true, false},
    {"SIGINT to the script's group while converting", SIGINT, false, true},
    {"SIGTERM to the script's group while deleting", SIGTERM, true, true},
    {"SIGTERM while converting after a rewrite", SIGTERM, false, false, true},
    {"SIGINT to the script's group after a rewrite", SIGINT, false, true, true},
};

class StratmigSignalTest : public StratmigTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StratmigSignalTest, TheRunEndsThroughItsExitAndThenByTheSignal) {
    const SignalCase& c = GetParam();
    SampleOptions options;
    options.extraDeactivatedVersions = kExtraVersions;
    options.phaseFileNamedPhases = c.afterRewrite;
    const SampleManifest manifest = writeSample(options);
    const auto before = testsupport::treeOf(repository());
    const std::vector<std::string> program = {stratmig(), kOrbTimeout, "-d", dir.path(), "-P", kPassword, "stopped",
                                              repository()};
    std::vector<std::string> arguments = program;
    if (c.throughScript) {
        arguments = {"/bin/bash", withServicesScript()};
        arguments.insert(arguments.end(), program.begin(), program.end());
    } else {
        arguments.insert(arguments.begin() + 1, services.brokerPortArgument());
    }
    const char* line = c.afterSuccess ? kSuccessLine : c.afterRewrite ? kSecondProjectLine : kBeforeLine;
    // The waiting files when the signal goes: while converting, one only after the rewrite.
    int waitingAtStop = 0;
    const StoppedRun run = runAndStop(arguments, line, c.signal, c.throughScript, dir.file("output"),
                                      dir.file("services/definitions"), [&] {
                                          for (const auto& entry : fs::recursive_directory_iterator(repository())) {
                                              waitingAtStop += isWaitingFile(entry.path().string()) ? 1 : 0;
                                          }
                                      });
    ASSERT_TRUE(run.sawLine) << c.name << "\n" << run.output << run.errors;
    EXPECT_TRUE(run.endedInTime) << c.name;
    if (!c.afterSuccess) {
        EXPECT_EQ(waitingAtStop > 0, c.afterRewrite) << c.name << ": " << waitingAtStop;
    }

    if (c.throughScript) {
        EXPECT_EQ(run.status, 128 + c.signal) << c.name << "\n" << run.errors;
        EXPECT_TRUE(fs::exists(dir.file("services/definitions.lock")))
            << c.name << ": the script's stand-in kept its state elsewhere";
    } else {
        EXPECT_EQ(run.signal, c.signal) << c.name << ": status " << run.status << "\n" << run.errors;
    }
    EXPECT_TRUE(endsWithEndBanner(run.output)) << c.name << "\n" << run.output;
    const std::string signalName = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    Message stop(ERROR, c.afterSuccess ? 195061 : 195060);
    stop << String(signalName.c_str()) << c.signal << String(databaseFile("stopped").c_str());
    EXPECT_NE(run.errors.find(stop.text().chars()), std::string::npos) << c.name << "\n" << run.errors;
    // The stop's message names the database; the failed run's line would say it twice.
    EXPECT_EQ(run.errors.find("[195140]"), std::string::npos) << c.name << "\n" << run.errors;
    EXPECT_EQ(run.errors.find("[195141]"), std::string::npos) << c.name << "\n" << run.errors;
    EXPECT_EQ(hasLine(run.errors, kSuccessLine), c.afterSuccess) << c.name;

    // Stopped in the middle: while converting nothing was deleted; after the success line the
    // files not yet deleted are left (the signal may come before the first one, the pipe keeps
    // the run from getting through them all).
    const std::vector<std::string> removed = removedFiles(run.errors);
    if (c.afterSuccess) {
        EXPECT_LT(removed.size(), manifest.obsoleteFiles.size()) << c.name;
    } else {
        EXPECT_TRUE(removed.empty()) << c.name;
        // Every 6.1 file as it was, and no rewritten file left waiting beside its original.
        const auto after = testsupport::treeOf(repository());
        for (const auto& [path, bytes] : before) {
            const auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == bytes) << c.name << ": " << path;
        }
        for (const auto& entry : after) EXPECT_FALSE(isWaitingFile(entry.first)) << c.name << ": " << entry.first;
    }
    for (const std::string& path : manifest.obsoleteFiles) {
        const bool gone = std::find(removed.begin(), removed.end(), path) != removed.end();
        EXPECT_EQ(fs::exists(path), !gone) << path;
    }
    EXPECT_EQ(testsupport::sqlite3Output(databaseFile("stopped"), "PRAGMA integrity_check"), "ok\n") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, StratmigSignalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at != '\0'; ++at) {
                                 if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                             }
                             return name;
                         });

}  // namespace

}  // namespace stratmig_signals_test
