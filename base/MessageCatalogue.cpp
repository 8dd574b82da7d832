// Loading and look-up of catalogue modules, and the built-in module 1.
#include "base/MessageCatalogue.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/ProgramHome.h"
#include "base/ZQEnvironment.h"
#include "base/ZQ_PathName.h"
#include "base/ZQVar.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int builtInModule = 1;
constexpr int statusLoaded = 0;
constexpr int statusFailed = -1;
constexpr const char* homeVariable = "ZQ_HOME";
constexpr const char* catalogueSubdirectory = "/etc/message";
constexpr const char* catalogueFileStem = "/message.";
// The catalogue's own message for a file that could not be opened for want of a descriptor.
constexpr int noDescriptorMessage = 1006;

// Whether an open failed because the process (or the system) has no file descriptor left.
bool lacksDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// The process's limit of open files, or -1 when it cannot be read.
long openFileLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long>(limit.rlim_cur);
}

using ModuleList = std::vector<std::unique_ptr<MessageModule>>;

// The modules in the order of their first use, the built-in module first. Never destroyed:
// messages may be built while the process exits.
ModuleList& moduleList() {
    static ModuleList* modules = new ModuleList;
    return *modules;
}

String& chosenDirectory() {
    static String* directory = new String;
    return *directory;
}

// Whether the directory of module's catalogue file exists.
bool catalogueDirectoryExists(int module) {
    const std::string file = messageCatalogueFile(module).chars();
    const std::size_t slash = file.find_last_of('/');
    struct stat status;
    return slash != std::string::npos && ::stat(file.substr(0, slash).c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace

const MessageTemplate& notAvailableTemplate() {
    static const MessageTemplate* notAvailable =
        new MessageTemplate(String("(Message not available)"));
    return *notAvailable;
}

String messageCatalogueDirectory() {
    const String& chosen = chosenDirectory();
    if (!chosen.isEmpty()) return chosen;
    // A process variable may carry a mode ("/x;PW"); the directory is the text before it.
    const char* home = std::getenv(homeVariable);
    if (home && *home) return ZQVar::withoutMode(home) + catalogueSubdirectory;
    const String& found = ProgramHome::found();
    return (found.isEmpty() ? String(ProgramHome::builtInDefault()) : found) + catalogueSubdirectory;
}

void setMessageCatalogueDirectory(const String& directory) {
    chosenDirectory() = directory;
    MessageModule::unloadAll();
}

// A directory chosen with setMessageCatalogueDirectory wins; otherwise the catalogue is looked
// for under the home roots, and then in the "etc/message" directory of ZQ_HOME.
String messageCatalogueFile(int module) {
    if (chosenDirectory().isEmpty()) {
        const ZQ_MsgName underRoots(module);
        if (underRoots.found()) return String(underRoots.fullName());
    }
    return messageCatalogueDirectory() + catalogueFileStem + String(std::to_string(module).c_str());
}

const MessageTemplate& noCatalogueTemplate() {
    static const MessageTemplate* noCatalogue = new MessageTemplate(String(ProgramHome::noCatalogueText()));
    return *noCatalogue;
}

const MessageTemplate& noDescriptorTemplate() {
    static const MessageTemplate* noDescriptor = new MessageTemplate(
        String("(Message not available: no file descriptor was left to read the message catalogue)"));
    return *noDescriptor;
}

// A message whose module has no file, where not even the catalogue's directory exists, says
// how to name the home instead of only that it is not available.
MessageTemplate Message::lookupTemplate(int module, int n) {
    const MessageModule* loaded = MessageModule::getModule(module);
    const MessageTemplate* found = loaded->find(n);
    if (found != nullptr) return *found;
    if (loaded->status() < 0 && loaded->lackedDescriptors()) return noDescriptorTemplate();
    if (loaded->status() < 0 && !catalogueDirectoryExists(module)) return noCatalogueTemplate();
    return notAvailableTemplate();
}

MessageModule::MessageModule(int module) : module_(module), status_(statusFailed) {}

MessageModule::~MessageModule() = default;

MessageModule* MessageModule::getModule(int module) {
    ModuleList& modules = moduleList();
    if (modules.empty()) {
        std::unique_ptr<MessageModule> builtIn(new MessageModule(builtInModule));
        builtIn->addBuiltIn(1, "Error while reading message file '%'.");
        builtIn->addBuiltIn(2, "Syntax error at line %, field %.");
        builtIn->addBuiltIn(3, "Duplicate message number at line %.");
        builtIn->addBuiltIn(4, "Module % not initialized.");
        builtIn->addBuiltIn(5, "Message % not found in module %.");
        builtIn->addBuiltIn(noDescriptorMessage % 1000,
                            "The message file '%' cannot be opened: the process has no file descriptor left "
                            "(its limit of open files, %, is used up; raise it with ulimit -n).");
        builtIn->status_ = statusLoaded;
        modules.push_back(std::move(builtIn));
    }
    for (const auto& known : modules) {
        if (known->module_ == module) return known.get();
    }
    // The module enters the list before its file is read and counts as not initialised until
    // loading ends, so that a message of this module pushed while reading (a malformed file
    // of module 11 reporting its own reading errors) finds it instead of loading it again.
    modules.emplace_back(new MessageModule(module));
    MessageModule* added = modules.back().get();
    added->status_ = added->load();
    return added;
}

void MessageModule::unloadAll() {
    ModuleList& modules = moduleList();
    if (!modules.empty()) modules.erase(modules.begin() + 1, modules.end());
}

void MessageModule::addBuiltIn(int n, const char* text) {
    entries_.emplace(n, MessageTemplate(String(text)));
}

const MessageTemplate* MessageModule::find(int n) const {
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (status_ < 0) {
        stack.add(ERROR, 1004) << module_;
        return nullptr;
    }
    auto found = entries_.find(n);
    if (found == entries_.end()) {
        stack.add(ERROR, 1005) << n << module_;
        return nullptr;
    }
    return &found->second;
}

int MessageModule::load() {
    const String path = messageCatalogueFile(module_);
    CustomInputFile in(path);
    const int openError = errno;
    bool duplicate = false;
    while (!in.eof()) {
        int n = 0;
        String text;
        in >> n >> text >> endRecord;
        if (in.fail()) break;
        if (entries_.count(n) == 0) {
            entries_.emplace(n, MessageTemplate(text));
        } else {
            duplicate = true;
            ExceptionHandler::instance().add(WARNING, 1003) << in.position().line;
        }
    }
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (in.bad()) {
        errno = openError;
        stack.add(Message::systemError());
        lackedDescriptors_ = lacksDescriptors(openError);
        if (lackedDescriptors_) stack.add(ERROR, noDescriptorMessage) << path << openFileLimit();
        else stack.add(ERROR, 1001) << path;
        return statusFailed;
    }
    if (in.fail()) {
        stack.add(ERROR, 1002) << in.position().line << in.position().field;
        stack.add(ERROR, 1001) << path;
        return statusFailed;
    }
    if (duplicate) stack.add(WARNING, 1001) << path;
    return statusLoaded;
}
