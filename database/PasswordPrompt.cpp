// PasswordPrompt: the terminal password prompt over termios.
#include "database/PasswordPrompt.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/String.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr unsigned char kNullCharacter = 0;  // ends the input like a line end, unechoed
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kCancel = 24;     // Ctrl-X
constexpr unsigned char kKillLine = 21;   // Ctrl-U
constexpr unsigned char kBell = 7;        // Ctrl-G
constexpr unsigned char kInterrupt = 3;   // Ctrl-C

constexpr const char* kErase = "\b \b";
constexpr const char* kHidden = "*";
constexpr const char* kNewLine = "\n";

void show(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Holds the terminal of standard input in password mode while it lives: one byte per read,
// no echo, no line editing, no signal keys. The mode read at the start is put back at the end.
class TerminalMode {
public:
    TerminalMode() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        held_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~TerminalMode() {
        if (!held_) return;
        // Put back even when a signal interrupts the call; errno of the caller survives.
        const int callerError = errno;
        while (tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_) != 0 && errno == EINTR) {
        }
        errno = callerError;
    }
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    bool held() const { return held_; }

private:
    termios saved_{};
    bool held_ = false;
};

void eraseLast(int& held) {
    --held;
    show(kErase);
}

// The prompt's reading loop, with the terminal held. 0 or -1 (errno set).
int readHidden(char* buffer, int size) {
    int held = 0;
    while (held < size - 1) {
        char c = 0;
        if (PasswordPrompt::readConsoleChar(c) != 0) return -1;
        const unsigned char key = static_cast<unsigned char>(c);
        if (key == kNullCharacter) break;
        if (key == kLineFeed || key == kCarriageReturn) {
            show(kNewLine);
            break;
        }
        if (key == kBackspace || key == kDelete) {
            if (held > 0) eraseLast(held);
        } else if (key == kCancel || key == kKillLine || key == kBell) {
            while (held > 0) eraseLast(held);
        } else if (key == kInterrupt) {
            errno = EINTR;
            return -1;
        } else {
            buffer[held++] = c;
            show(kHidden);
        }
    }
    buffer[held] = '\0';
    return 0;
}

void wipe(char* buffer, int size) {
    volatile char* c = buffer;
    for (int i = 0; i < size; ++i) c[i] = '\0';
}

}  // namespace

int PasswordPrompt::readConsoleChar(char& c) {
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got == 1) return 0;
        if (got == 0) {
            errno = EIO;
            return -1;
        }
        if (errno != EINTR) return -1;
    }
}

int PasswordPrompt::getPass(const char* prompt, char* buffer, int size) {
    if (buffer == nullptr || size < 1) {
        errno = EINVAL;
        return -1;
    }
    buffer[0] = '\0';
    TerminalMode terminal;
    if (!terminal.held()) return -1;
    if (prompt != nullptr && *prompt != '\0') {
        std::printf("%s ", prompt);
        std::fflush(stdout);
    }
    if (readHidden(buffer, size) == 0) return 0;
    const int failure = errno;
    wipe(buffer, size);
    errno = failure;
    return -1;
}

String PasswordPrompt::getPassword(const String& prompt) {
    char buffer[kBufferSize];
    const int result = getPass(prompt.chars(), buffer, kBufferSize);
    const int failure = errno;
    show(kNewLine);
    if (result != 0) {
        errno = failure;
        ExceptionHandler::instance().add(Message::systemError());
        return String();
    }
    String password(buffer);
    wipe(buffer, kBufferSize);
    return password;
}
