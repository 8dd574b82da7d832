// Opening the ORB: saved arguments, command-line settings, the ORB log and the ORB
// administration.
#include "orb/ORB_open.h"

#include "base/ExceptionHandler.h"
#include "base/KnownSettings.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "orb/BOA.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_log.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The setting that names the logger key.
constexpr char kLoggerKeySetting[] = "ZQ_logger_key";
// Log options: the key was known before this open; it was found now; it is not set.
constexpr int kLogOptionsKeyKnown = 4;
constexpr int kLogOptionsKeyNotSet = 5;
constexpr int kLogOptionsKeyFound = 6;

// Command-line setting forms.
constexpr char kEndOfSettings[] = "--";
constexpr char kSetOnPrefix[] = "+ZQ_";
constexpr char kSetOffPrefix[] = "-ZQ_";
constexpr size_t kPrefixLength = sizeof kSetOnPrefix - 1;
constexpr char kOnValue[] = "1";
constexpr char kOffValue[] = "0";
// A command-line setting that names no known setting.
constexpr int kUnknownSettingMessage = 120097;

// Copies of the arguments ORB_open received, with a null pointer after the last, and where
// each copy came from (the caller's own argument, found again by hide).
class SavedArguments {
public:
    void save(int argc, char** argv) {
        clear();
        for (int i = 0; i < argc; ++i) {
            const size_t size = std::strlen(argv[i]) + 1;
            copies_.emplace_back(new char[size]);
            std::memcpy(copies_.back().get(), argv[i], size);
            vector_.push_back(copies_.back().get());
            originals_.push_back(argv[i]);
        }
        vector_.push_back(nullptr);
    }
    void clear() {
        vector_.clear();
        copies_.clear();
        originals_.clear();
    }
    // Overwrites the copy of original with mask characters (through a volatile pointer, so that
    // the stores are kept).
    void hide(const char* original, char mask) {
        for (size_t i = 0; i < originals_.size(); ++i) {
            if (originals_[i] != original) continue;
            volatile char* copy = copies_[i].get();
            for (size_t at = 0; copy[at] != '\0'; ++at) copy[at] = mask;
        }
    }
    int count() const { return static_cast<int>(copies_.size()); }
    char** vector() { return vector_.empty() ? nullptr : vector_.data(); }

private:
    std::vector<std::unique_ptr<char[]>> copies_;
    std::vector<char*> vector_;
    std::vector<const char*> originals_;
};

struct OpenState {
    int opened = 0;
    SavedArguments arguments;
    // The ORB log keeps a pointer to this text: it is replaced only right before the log is
    // opened again, and never freed.
    std::string programName;
    bool loggerKeyKnown = false;
    String loggerKey;
};

OpenState& openState() {
    static OpenState* open = new OpenState;  // lives as long as the ORB log may use it
    return *open;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A setting no program of the family reads is most likely mistyped: the warning is printed at
// once and leaves nothing on the error stack, which the caller's next steps (a password prompt
// among them) find as it was.
void warnWhenUnknown(const char* name) {
    if (KnownSettings::isKnown(name)) return;
    ExceptionHandler warning;
    warning.add(WARNING, kUnknownSettingMessage) << name;
    warning.print();
}

void setFromCommandLine(const char* name, const char* value) {
    warnWhenUnknown(name);
    ZQUBEnvironment::instance()->setVar(name, value, ZQVar::PW, false);
}

// Applies one argument when it is a setting: true when it was one.
bool applySetting(char* argument) {
    if (startsWith(argument, kSetOnPrefix)) {
        setFromCommandLine(argument + 1, kOnValue);
        return true;
    }
    if (!startsWith(argument, kSetOffPrefix)) return false;
    char* equals = std::strchr(argument + kPrefixLength, '=');
    if (equals == nullptr) {
        setFromCommandLine(argument + 1, kOffValue);
        return true;
    }
    *equals = '\0';
    setFromCommandLine(argument + 1, equals + 1);
    return true;
}

// The log options, finding the logger key when it is not known yet.
int logOptions(OpenState& open) {
    if (open.loggerKeyKnown) return kLogOptionsKeyKnown;
    const ZQVar* key = ZQUBEnvironment::instance()->getVar(kLoggerKeySetting);
    if (key == nullptr) return kLogOptionsKeyNotSet;
    open.loggerKeyKnown = true;
    open.loggerKey = key->value();
    return kLogOptionsKeyFound;
}

}  // namespace

int applyCommandLine(int& argc, char** argv) {
    int kept = 1;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], kEndOfSettings) == 0) break;
        if (!applySetting(argv[i])) argv[kept++] = argv[i];
    }
    for (; i < argc; ++i) argv[kept++] = argv[i];
    if (kept < argc) {
        argv[kept] = nullptr;  // the vector ends where the kept arguments end
        argc = kept;
    }
    return 0;
}

int ORB_open(int& argc, char** argv) {
    OpenState& open = openState();
    if (open.opened != 0) return 0;
    open.arguments.save(argc, argv);
    applyCommandLine(argc, argv);
    open.programName =
        argc > 0 && argv[0] != nullptr ? PathName(argv[0]).nameAndExtension().chars() : "";
    const int options = logOptions(open);
    ORB_logOpen(open.programName.c_str(), options);
    if (ORB_admin::instance()->open() == -1) {
        // A closed ORB has no saved arguments.
        open.arguments.clear();
        return -1;
    }
    open.opened = 1;
    return 0;
}

void ORB_close() {
    OpenState& open = openState();
    // The process watcher wakes the scheduler, so it stops before the scheduler goes.
    BOA::closeProcessControl();
    ORB_admin::destroy();
    open.arguments.clear();
    open.opened = 0;
}

int ORB_isOpen() {
    return openState().opened;
}

int ORB_argc() {
    return openState().arguments.count();
}

char** ORB_argv() {
    return openState().arguments.vector();
}

void ORB_hideArgument(const char* argument, char mask) {
    openState().arguments.hide(argument, mask);
}
