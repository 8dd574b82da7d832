// EngineTools: finding the engine tools and running them as child processes with an argument
// vector and an environment of their own.
#include "database/EngineTools.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "database/SecretWipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

// Locates the engine's tools, builds their argument vectors and runs one at a time, waiting for
// its exit status. Callers get a vector from initCommand or eraseCommand, may show it with
// commandLine, and pass it to runInit or run. Both runners end in run, which merges the
// environment, spawns the child and waits for it. System errors on that path go through
// pushSystemError, which pushes a message and gives -1.
extern char** environ;

namespace {

constexpr const char* kExecutableLink = "/proc/self/exe";
constexpr const char* kNullDevice = "/dev/null";
// Put before a relative file name that begins with '-', so that no tool reads it as an
// option.
constexpr const char* kHerePrefix = "./";
// Settings reach a child's environment as "value;MODE"; the tools drop the mode.
constexpr const char* kSettingMode = ";PW";

// A file name as a tool argument: never one that looks like an option.
std::string fileArgument(const String& path) {
    // The name "-a.db" becomes "./-a.db", which is the same file; "/data/-a.db" and an empty name
    // stay as they are.
    std::string argument = path.chars();
    if (!argument.empty() && argument[0] == '-') argument.insert(0, kHerePrefix);
    return argument;
}

std::string upperCase(const std::string& text) {
    std::string upper = text;
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string variableName(const std::string& entry) {
    // An entry without '=' counts as a name as a whole, since substr then takes everything.
    return entry.substr(0, entry.find('='));
}

// This process's environment with every variable named in extra replaced by extra's entry.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    // Names are compared in upper case on both sides, so an inherited "zq_dbinitialpassword=x" is
    // dropped when extra sets ZQ_dbinitialpassword. Otherwise the child could receive both.
    std::vector<std::string> replaced;
    for (const std::string& entry : extra) replaced.push_back(upperCase(variableName(entry)));
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string name = upperCase(variableName(*entry));
        bool dropped = false;
        for (const std::string& other : replaced) dropped = dropped || name == other;
        if (!dropped) environment.push_back(*entry);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// The pointers lead into the strings of texts, so texts must outlive the result and must not be
// changed in size meanwhile. The closing null is the end mark that posix_spawn expects of both
// vectors.
std::vector<char*> pointerVector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

int pushSystemError(int code) {
    // systemError takes no argument, so the code is put into errno first; posix_spawn returns its
    // error rather than setting errno.
    errno = code;
    ExceptionHandler::instance().add(Message::systemError());
    return -1;
}

// The file actions of a tool: standard input from the null device.
class SpawnActions {
public:
    SpawnActions() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, kNullDevice, O_RDONLY, 0);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    // A copy would destroy the same file actions twice.
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

int waitForExit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal handled by this process can interrupt the wait; the child is still to be
        // reaped, so the wait starts again.
        if (errno != EINTR) return pushSystemError(errno);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

String EngineTools::directory() {
    ZQVar* setting = ZQUBEnvironment::instance()->getVar(kToolDirectoryVariable);
    if (setting != nullptr && !setting->value().isEmpty()) return setting->value();
    char executable[PATH_MAX];
    // readlink writes no terminating zero; the byte held back leaves room for the one added below.
    ssize_t length = readlink(kExecutableLink, executable, sizeof executable - 1);
    if (length <= 0) return currentDirString();
    executable[length] = '\0';
    char* lastSeparator = std::strrchr(executable, '/');
    if (lastSeparator == nullptr) return currentDirString();
    // For "/server" cutting at the separator would leave an empty text, so the root is named
    // outright. "/opt/bin/server" gives "/opt/bin".
    if (lastSeparator == executable) return String("/");
    *lastSeparator = '\0';
    return String(executable);
}

String EngineTools::initialPassword() {
    ZQVar* setting = ZQUBEnvironment::instance()->getVar(kInitialPasswordVariable);
    // Unlike the tool directory, a setting that is present but empty is used as it stands; the
    // default applies only when there is none.
    return setting != nullptr ? setting->value() : String(kDefaultInitialPassword);
}

std::vector<std::string> EngineTools::initCommand(const String& databaseFile, const String& logFile) {
    const std::string program = std::string(directory().chars()) + "/" + kInitTool;
    return {program, "-c", "-p", std::to_string(kPageSize), "-t", fileArgument(logFile),
            fileArgument(databaseFile)};
}

std::vector<std::string> EngineTools::eraseCommand(const String& databaseFile) {
    const std::string program = std::string(directory().chars()) + "/" + kEraseTool;
    return {program, "-y", "-q", fileArgument(databaseFile)};
}

// Nothing is quoted, so a file name with blanks can't be told from two words; run needs the
// vector, not this text.
String EngineTools::commandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return String(line.c_str());
}

int EngineTools::run(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment) {
    if (arguments.empty()) return pushSystemError(EINVAL);
    // posix_spawn takes pointers to non-const char, hence a copy of the constant arguments.
    std::vector<std::string> words = arguments;
    std::vector<std::string> environment = childEnvironment(extraEnvironment);
    std::vector<char*> argv = pointerVector(words);
    std::vector<char*> envp = pointerVector(environment);
    SpawnActions actions;
    pid_t child = 0;
    int started = posix_spawn(&child, argv[0], actions.get(), nullptr, argv.data(), envp.data());
    // The merged environment holds its own copy of the password entry. It is wiped once
    // posix_spawn has returned, as envp points into it until then, and before the error check, so
    // that a failed start wipes it too.
    for (std::string& entry : environment) wipeSecret(entry);
    if (started != 0) return pushSystemError(started);
    return waitForExit(child);
}

int EngineTools::runInit(const std::vector<std::string>& arguments) {
    std::string entry = std::string(kInitialPasswordVariable) + "=" + initialPassword().chars() +
                        kSettingMode;
    std::vector<std::string> extra = {entry};
    // extra already holds its own copy, so this one can go before the long wait in run.
    wipeSecret(entry);
    int status = run(arguments, extra);
    // run gets extra as const and wipes only its merged copy, so this one is wiped here, whatever
    // the status.
    wipeSecret(extra.front());
    return status;
}
