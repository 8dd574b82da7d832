// TerminalProgram: runs a program of the build with some of its standard streams on a pseudo
// terminal, as an administrator at a terminal would, for the tests of what the program does
// only there (its password prompt, its progress display). The test reads what the terminal
// shows and types keys into it; the streams not on the terminal go to files. The terminal's
// output processing is off, so terminal() holds the bytes exactly as written.
//
//     TerminalProgram run({stratmig(), ...}, TerminalProgram::kInputAndOutput);
//     run.waitFor("Password for user DBA: ");
//     run.type("secret\n");
//     const TerminalProgram::Result result = run.finish();
#pragma once

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class TerminalProgram {
public:
    // Which streams are the terminal: standard input and output (a prompt), or standard error
    // alone (standard input is then empty).
    enum Streams { kInputAndOutput, kErrorsOnly };

    struct Result {
        int status = -1;  // the exit status; -1 when it did not exit in time
        std::string terminal;
        std::string output;  // standard output, when not on the terminal
        std::string errors;  // standard error, when not on the terminal
    };

    static constexpr std::chrono::seconds kPatience{120};
    static constexpr int kPollMilliseconds = 50;

    // Starts arguments (the first is the program's path) with the process environment less the
    // variables named in unset, plus extra (NAME=value).
    TerminalProgram(const std::vector<std::string>& arguments, Streams streams,
                    const std::vector<std::string>& extra = {}, const std::vector<std::string>& unset = {})
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        const int slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
        termios modes;
        if (slave < 0 || tcgetattr(slave, &modes) != 0) return;
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
        tcsetattr(slave, TCSANOW, &modes);
        std::vector<std::string> environment = environmentWith(extra, unset);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        const std::string outPath = files_.file("out"), errPath = files_.file("err");
        child_ = fork();
        if (child_ == 0) {
            close(master_);
            const int output = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errors = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int empty = open("/dev/null", O_RDONLY);
            const bool prompt = streams == kInputAndOutput;
            if (dup2(prompt ? slave : empty, STDIN_FILENO) < 0 || dup2(prompt ? slave : output, STDOUT_FILENO) < 0 ||
                dup2(prompt ? errors : slave, STDERR_FILENO) < 0) {
                _exit(127);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(slave);
    }
    ~TerminalProgram() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    bool started() const { return child_ > 0; }
    const std::string& terminal() const { return terminal_; }

    // Reads the terminal until it shows text; false when the time runs out or the program ended.
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (terminal_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!readTerminal(kPollMilliseconds) && ended_) return false;
        }
        return true;
    }

    void type(const std::string& keys) {
        std::size_t done = 0;
        while (done < keys.size()) {
            const ssize_t put = write(master_, keys.data() + done, keys.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;
            done += static_cast<std::size_t>(put);
        }
    }

    // Waits for the program's end (killing it when the time runs out) and collects everything.
    Result finish() {
        Result result;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (child_ > 0 && waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return result;
            readTerminal(kPollMilliseconds);
        }
        child_ = 0;
        while (readTerminal(0)) {
        }
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.terminal = terminal_;
        result.output = TempDir::read(files_.file("out"));
        result.errors = TempDir::read(files_.file("err"));
        return result;
    }

private:
    static std::vector<std::string> environmentWith(const std::vector<std::string>& extra,
                                                    const std::vector<std::string>& unset) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool drop = false;
            for (const std::string& name : unset) drop = drop || text.compare(0, name.size() + 1, name + "=") == 0;
            if (!drop) environment.push_back(text);
        }
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }
    static std::vector<char*> pointers(const std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
        result.push_back(nullptr);
        return result;
    }
    // Reads what the terminal has within the time: true when something was read.
    bool readTerminal(int milliseconds) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0) return false;
        if ((ready.revents & POLLIN) == 0) {
            ended_ = (ready.revents & (POLLHUP | POLLERR)) != 0;
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        terminal_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    TempDir files_;
    int master_ = -1;
    pid_t child_ = 0;
    bool ended_ = false;
    std::string terminal_;
};

}  // namespace testsupport
