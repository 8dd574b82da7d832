// The server's console-signal handler and the runtime's signal installation (see
// orb/ServerSignalHandler.h).
#include "orb/ServerSignalHandler.h"

#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/Reactor.h"
#include "orb/SignalTable.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<ServerSignalHandler*> currentHandler{nullptr};

// The signals that stand for the console's events, and the further signals of a server.
constexpr int kConsoleSignals[] = {SIGINT, SIGQUIT, SIGHUP};
constexpr int kServerSignals[] = {SIGTERM, SIGUSR1, SIGUSR2, SIGSEGV};

// What reportEvent writes for an event, and whether the event asks the process to stop.
struct EventLine {
    int code;
    const char* text;
    int stops;
};

constexpr EventLine kEventLines[] = {
    {ServerSignalHandler::kUserBreak, "received user break\n", 1},
    {ServerSignalHandler::kControlBreak, "received control-break\n", 1},
    {ServerSignalHandler::kLogoff, "received user logoff signal\n", 0},
    {ServerSignalHandler::kClose, "received close event\n", 1},
    {ServerSignalHandler::kShutdown, "received shutdown event\n", 1},
    {ServerSignalHandler::kUserSignal1, "received user signal 1\n", 1},
    {ServerSignalHandler::kUserSignal2, "received user signal 2\n", 1},
};

// The name the fault catcher writes: copied before the catcher is installed, since the
// catcher may touch nothing that could be changing.
constexpr std::size_t kFatalNameSize = 256;
char fatalName[kFatalNameSize];

// The SIGSEGV action that the fault catcher replaced, and the handler that replaced it.
struct sigaction formerFaultAction;
ServerSignalHandler* faultActionOwner = nullptr;

// Room for "*** ", the name, ": got signal ", the number, " -- core dumped" and '\n'.
constexpr std::size_t kFatalLineSize = kFatalNameSize + 64;
constexpr int kDecimalBase = 10;

// Appends text to line at length, within kFatalLineSize. Async-signal-safe.
void appendText(char* line, std::size_t& length, const char* text) {
    for (; *text != '\0' && length < kFatalLineSize; ++text) line[length++] = *text;
}

// Appends the decimal digits of a non-negative number. Async-signal-safe.
void appendNumber(char* line, std::size_t& length, int number) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % kDecimalBase);
        number /= kDecimalBase;
    } while (number > 0 && count < static_cast<int>(sizeof digits));
    while (count > 0 && length < kFatalLineSize) line[length++] = digits[--count];
}

// Writes "*** <name>: got signal <n> -- core dumped\n" on standard error with write(2), the
// only output that is safe inside a signal catcher.
void writeFatalLine(const char* name, int signalNumber) {
    char line[kFatalLineSize];
    std::size_t length = 0;
    appendText(line, length, "*** ");
    appendText(line, length, name);
    appendText(line, length, ": got signal ");
    appendNumber(line, length, signalNumber < 0 ? 0 : signalNumber);
    appendText(line, length, " -- core dumped\n");
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = write(STDERR_FILENO, line + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

// Installs action (null: the default action), storing the former action. sigaction's result.
int installAction(int signalNumber, SignalAction action, struct sigaction* former) {
    struct sigaction replacement {};
    replacement.sa_handler = action != nullptr ? action : SIG_DFL;
    sigemptyset(&replacement.sa_mask);
    replacement.sa_flags = SA_RESTART;
    return sigaction(signalNumber, &replacement, former);
}

// The SIGSEGV catcher: the default action comes back first (a fault in here then ends the
// process at once), then the line, then abort.
void faultCatcher(int signalNumber) {
    installAction(signalNumber, nullptr, nullptr);
    writeFatalLine(fatalName, signalNumber);
    std::abort();
}

void copyFatalName(const String& name) {
    std::strncpy(fatalName, name.chars(), kFatalNameSize - 1);
    fatalName[kFatalNameSize - 1] = '\0';
}

}  // namespace

ServerSignalHandler::ServerSignalHandler(const String& name, Reactor* scheduler) : name_(name) {
    currentHandler.store(this);
    copyFatalName(name_);
    registerSignals(scheduler != nullptr ? scheduler : ORB_Scheduler::current());
}

ServerSignalHandler::~ServerSignalHandler() {
    leaveSignals();
    ServerSignalHandler* self = this;
    currentHandler.compare_exchange_strong(self, nullptr);
}

ServerSignalHandler* ServerSignalHandler::instance() { return currentHandler.load(); }

// Routes the console signals, then the server signals, to this handler through the
// scheduler's signal table, and puts the fault catcher on SIGSEGV. This platform has no
// shutdown parameters to set.
void ServerSignalHandler::registerSignals(Reactor* scheduler) {
    int consoleFailure = 0;
    for (int signalNumber : kConsoleSignals) {
        errno = 0;
        if (scheduler != nullptr && scheduler->registerSignalHandler(signalNumber, this, nullptr) == 0) {
            continue;
        }
        if (consoleFailure == 0) consoleFailure = errno != 0 ? errno : EINVAL;
    }
    if (consoleFailure != 0) ORB_log(kLogWarningHigh, "Unable to set ctrl handler: %d\n", consoleFailure);
    if (scheduler != nullptr) {
        for (int signalNumber : kServerSignals) {
            scheduler->registerSignalHandler(signalNumber, this, nullptr);
        }
    }
    if (faultActionOwner == nullptr &&
        installAction(SIGSEGV, &faultCatcher, &formerFaultAction) == 0) {
        faultActionOwner = this;
    }
}

// Clears the signal-table entries that still name this handler and gives SIGSEGV back its
// former action.
void ServerSignalHandler::leaveSignals() {
    for (int signalNumber : kConsoleSignals) {
        if (SignalTable::handler(signalNumber) == this) SignalTable::remove(signalNumber);
    }
    for (int signalNumber : kServerSignals) {
        if (SignalTable::handler(signalNumber) == this) SignalTable::remove(signalNumber);
    }
    if (faultActionOwner == this) {
        sigaction(SIGSEGV, &formerFaultAction, nullptr);
        faultActionOwner = nullptr;
    }
}

int ServerSignalHandler::signalled(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
    case SIGTERM: noteEvent(kUserBreak); break;
    case SIGQUIT: noteEvent(kControlBreak); break;
    case SIGHUP: noteEvent(kClose); break;
    case SIGUSR1: noteEvent(kUserSignal1); break;
    case SIGUSR2: noteEvent(kUserSignal2); break;
    default:
        writeFatalLine(name_.chars(), signalNumber);
        std::abort();
    }
    return 0;
}

void ServerSignalHandler::noteEvent(int code) {
    int unclaimed = 0;
    if (!claimed_.compare_exchange_strong(unclaimed, 1)) return;
    event_.store(code);
    pending_.store(1);
}

int ServerSignalHandler::reportEvent() {
    if (pending() == 0) return 0;
    const int code = event();
    for (const EventLine& line : kEventLines) {
        if (line.code != code) continue;
        ORB_log(kLogInfo, "%s", line.text);
        return line.stops;
    }
    return 0;
}

bool consoleControlHandler(int eventType) {
    ServerSignalHandler* handler = ServerSignalHandler::instance();
    if (handler == nullptr) return false;
    switch (eventType) {
    case ServerSignalHandler::kConsoleCtrlC: handler->noteEvent(ServerSignalHandler::kUserBreak); break;
    case ServerSignalHandler::kConsoleBreak: handler->noteEvent(ServerSignalHandler::kControlBreak); break;
    case ServerSignalHandler::kConsoleClose: handler->noteEvent(ServerSignalHandler::kClose); break;
    case ServerSignalHandler::kConsoleLogoff: handler->noteEvent(ServerSignalHandler::kLogoff); break;
    case ServerSignalHandler::kConsoleShutdown: handler->noteEvent(ServerSignalHandler::kShutdown); break;
    default: return false;
    }
    return true;
}

SignalAction setSignalAction(int signalNumber, SignalAction action) {
    struct sigaction former {};
    if (installAction(signalNumber, action, &former) != 0) return nullptr;
    if ((former.sa_flags & SA_SIGINFO) != 0) return nullptr;
    if (former.sa_handler == SIG_DFL || former.sa_handler == SIG_IGN) return nullptr;
    return former.sa_handler;
}
