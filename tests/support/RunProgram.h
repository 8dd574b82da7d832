// Runs a program of the build or of the system for a test, with an argument vector (never
// through a shell), to its end or in the background, and answers its exit status and what it
// wrote. The program's standard input is empty; its output goes through files in a temporary
// directory.
#pragma once

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program could not run or did not exit
    std::string output;
    std::string errors;
};

// A program of the build or of the system running for a test: `arguments` (the first is the
// program, looked up in PATH when it has no '/'), with the process environment less every
// variable whose name is in `unset`, plus `extra` (NAME=value). finish waits for it; one
// that was not waited for is killed and reaped when the object goes away.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {},
                   const std::vector<std::string>& unset = {}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            bool drop = false;
            for (const std::string& name : unset) drop = drop || text.compare(0, name.size() + 1, name + "=") == 0;
            if (!drop) environment.push_back(text);
        }
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> argv, envp;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            startError_ = std::strerror(rc);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    // The process id; -1 when the program could not start.
    pid_t pid() const { return pid_; }

    // Waits for the program's end as finish does, as long as it keeps writing: a program whose
    // output and errors have not grown for `quiet` is taken to wait for good, killed and
    // reaped, and answers status -1 with what it wrote.
    ProgramResult finishUnlessQuietFor(std::chrono::milliseconds quiet) {
        using Clock = std::chrono::steady_clock;
        auto lastWrite = Clock::now();
        off_t written = -1;
        while (pid_ > 0) {
            int status = 0;
            const pid_t ended = waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                pid_ = -1;
                ProgramResult result = finished();
                if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
                return result;
            }
            if (ended < 0 && errno != EINTR) break;
            const off_t now = sizeOf(outPath()) + sizeOf(errPath());
            if (now != written) {
                written = now;
                lastWrite = Clock::now();
            } else if (Clock::now() - lastWrite > quiet) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        return finished();
    }

    // Waits for the program's end and answers what it did.
    ProgramResult finish() {
        ProgramResult result;
        if (pid_ <= 0) {
            result.errors = startError_;
            return result;
        }
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return result;
        }
        pid_ = -1;
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.output = testsupport::TempDir::read(outPath());
        result.errors = testsupport::TempDir::read(errPath());
        return result;
    }

private:
    // What the program wrote, with the status of a program that did not exit.
    ProgramResult finished() const {
        ProgramResult result;
        result.output = testsupport::TempDir::read(outPath());
        result.errors = testsupport::TempDir::read(errPath());
        return result;
    }
    static off_t sizeOf(const std::string& path) {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
    }

    std::string outPath() const { return capture_.file("out"); }
    std::string errPath() const { return capture_.file("err"); }

    testsupport::TempDir capture_;
    pid_t pid_ = -1;
    std::string startError_;
};

// Runs the program of `arguments` to its end (RunningProgram).
inline ProgramResult runProgram(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& extra = {},
                                const std::vector<std::string>& unset = {}) {
    return RunningProgram(arguments, extra, unset).finish();
}

// Runs the stock sqlite3 client on `database` with one statement; answers its standard output.
inline std::string sqlite3Output(const std::string& database, const std::string& statement) {
    return runProgram({"sqlite3", database, statement}).output;
}

}  // namespace testsupport
