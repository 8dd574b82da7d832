// PseudoTerminal: a terminal for tests of the password prompt. A child process runs the
// step under test with the terminal as its standard input and output, while the test reads
// what it shows and types keys into it, as a user at a terminal would.
//
//     PseudoTerminal terminal;
//     terminal.start([] { return std::string(PasswordPrompt::getPassword("Password:").chars()); });
//     terminal.waitFor("Password: ");
//     terminal.type("abc\n");
//     std::string typed = terminal.finish();   // the child's answer
//     terminal.output();                       // everything the child showed
//
// The terminal's output processing is off, so output() holds the bytes exactly as written.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace handlertest {

class PseudoTerminal {
public:
    // How long the test waits for the child's output or its end.
    static constexpr std::chrono::seconds kPatience{20};
    static constexpr int kPollMilliseconds = 50;

    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        termios modes;
        if (slave_ < 0 || tcgetattr(slave_, &modes) != 0) return;
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
        ok_ = tcsetattr(slave_, TCSANOW, &modes) == 0;
    }
    ~PseudoTerminal() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        closeFd(resultRead_);
        closeFd(slave_);
        closeFd(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return ok_; }
    const std::string& output() const { return output_; }

    // The terminal's current modes (as the test sees them from outside the child).
    termios modes() const {
        termios current{};
        tcgetattr(slave_, &current);
        return current;
    }
    // Whether echo, line input and signal keys are all on.
    bool inLineMode() const {
        const tcflag_t line = ECHO | ICANON | ISIG;
        return (modes().c_lflag & line) == line;
    }

    // Runs work in a child process whose standard input and output are the terminal; the
    // text work answers is what finish() answers.
    bool start(const std::function<std::string()>& work) {
        int ends[2];
        if (!ok_ || pipe(ends) != 0) return false;
        std::fflush(nullptr);
        child_ = fork();
        if (child_ < 0) return false;
        if (child_ == 0) {
            close(ends[0]);
            close(master_);
            if (dup2(slave_, STDIN_FILENO) < 0 || dup2(slave_, STDOUT_FILENO) < 0) _exit(1);
            const std::string answer = work();
            std::fflush(stdout);
            writeAll(ends[1], answer);
            _exit(0);
        }
        close(ends[1]);
        resultRead_ = ends[0];
        return true;
    }

    // Reads the terminal's output until it contains text; false when the time runs out.
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            readOutput(kPollMilliseconds);
        }
        return true;
    }

    // Types keys into the terminal.
    void type(const std::string& keys) { writeAll(master_, keys); }

    // Waits (within the patience) until a prompt in the child holds the terminal, which it shows
    // by taking line input off: for a prompt that shows no text to wait for. False when it never
    // does.
    bool waitUntilHeld() const {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while ((modes().c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            poll(nullptr, 0, kPollMilliseconds);
        }
        return true;
    }

    // Types a whole line before the child reads, and waits (within the patience) until the
    // terminal holds it as input: the kernel hands what is typed on to the reading side a
    // moment later, so a child started at once could find it not there yet. False when the
    // line never arrives.
    bool typeAhead(const std::string& line) {
        type(line);
        pollfd input{slave_, POLLIN, 0};
        const int patience = static_cast<int>(std::chrono::milliseconds(kPatience).count());
        return poll(&input, 1, patience) == 1 && (input.revents & POLLIN) != 0;
    }

    // Waits for the child to end (killing it when the time runs out), collects the rest of
    // its output and answers its text ("" when it did not end by itself).
    std::string finish() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return std::string();
            readOutput(kPollMilliseconds);
        }
        child_ = 0;
        while (readOutput(0)) {
        }
        std::string answer;
        char buffer[512];
        ssize_t got = 0;
        while ((got = read(resultRead_, buffer, sizeof buffer)) > 0) answer.append(buffer, size_t(got));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : std::string();
    }

private:
    static void closeFd(int fd) {
        if (fd >= 0) close(fd);
    }
    static void writeAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;
            done += size_t(put);
        }
    }
    // Reads what the terminal has within the time; true when something was read.
    bool readOutput(int milliseconds) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0 || (ready.revents & POLLIN) == 0) return false;
        char buffer[512];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, size_t(got));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    int resultRead_ = -1;
    pid_t child_ = 0;
    bool ok_ = false;
    std::string output_;
};

}  // namespace handlertest
