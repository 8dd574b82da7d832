// The conversion's reads of the edit-history program's modules, from their files held in
// memory. See convert/ModuleReader.h.
#include "convert/ModuleReader.h"

#include "convert/EditHistory.h"
#include "convert/Extract.h"
#include "convert/FscMain.h"
#include "convert/FscOptions.h"
#include "convert/FscRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <sstream>

namespace {

// The files of the module held, each with whether it was read whole.
struct Held {
    String directory;
    String module;
    bool held = false;
    bool historyRead = false;
    bool sourceRead = false;
    std::string history;
    std::string source;
};

Held& heldFiles() {
    static Held files;
    return files;
}

// The bytes of the regular file path, read whole: false, with nothing kept, when any step
// fails (the program then meets the failure itself, with its own message).
bool readWhole(const char* path, std::string& bytes) {
    bytes.clear();
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status;
    bool read = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // One byte more than the size: a read that fills less has met the end of the file.
    std::size_t room = read ? static_cast<std::size_t>(status.st_size) + 1 : 0;
    std::size_t used = 0;
    while (read) {
        bytes.resize(used + room);
        const ssize_t got = ::read(descriptor, &bytes[used], room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read = false;
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < room) break;
    }
    ::close(descriptor);
    bytes.resize(read ? used : 0);
    if (!read) bytes.shrink_to_fit();
    return read;
}

// Holds the files of the module set in fsc() (its paths built), unless they are held.
void hold(const String& directory, const String& module) {
    Held& files = heldFiles();
    if (ModuleReader::holds(directory, module)) return;
    ModuleReader::release();
    const FscRun& run = fsc();
    files.historyRead = readWhole(run.historyPath.chars(), files.history);
    files.sourceRead = readWhole(run.sourcePath.chars(), files.source);
    files.directory = directory;
    files.module = module;
    files.held = true;
}

// Has the program read the files held for the module set in fsc().
void readFromHeld() {
    const Held& files = heldFiles();
    FscRun& run = fsc();
    run.historyImage = files.historyRead ? &files.history : nullptr;
    run.sourceImage = files.sourceRead ? &files.source : nullptr;
}

// The run state of one read: quiet, in directory, with every option at its default.
FscRun& startRun(const String& directory) {
    FscRun& run = fsc();
    run.resetRun();
    run.verbosity = 0;
    run.storageDirectory = directory;
    return run;
}

// The edit argument as the program's command line takes it: lower-cased.
std::string editArgument(const String& spec) {
    std::string text = spec.chars();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

int ModuleReader::extract(const String& directory, const String& module, const String& spec, const char* shown,
                          std::string& text) {
    text.clear();
    FscRun& run = startRun(directory);
    run.forceWrite = true;
    run.action = kFscExtract;
    const std::string edit = editArgument(spec);
    const bool checked = holds(directory, module) || fscModuleScope([] { checkStorageDirectory(); }) == 0;
    const int failed = checked ? fscModuleScope([&] {
        fscCleanup();
        checkModuleName(module);
        run.setModule(module);
        hold(directory, module);
        readFromHeld();
        extractToText(edit.c_str(), shown, &text);
    })
                               : 1;
    fscCleanup();
    run.resetRun();
    if (failed == 0) return 0;
    // A failed extraction may have written part of the text.
    text.clear();
    return -1;
}

int ModuleReader::editNames(const String& directory, const String& module, std::vector<std::string>& names) {
    FscRun& run = startRun(directory);
    run.setModule(module);
    if (holds(directory, module)) readFromHeld();
    const int failed = fscModuleScope([&run, &names] {
        readHistoryHeader(0);
        const PositionTable table = readPositionTable(&run.history);
        for (std::size_t i = 1; i < table.entries.size(); ++i) {
            std::istringstream words(table.entries[i].names.chars());
            std::string word;
            while (words >> word) names.push_back(word);
        }
    });
    if (failed == 0) fscCleanup();
    run.resetRun();
    return failed == 0 ? 0 : -1;
}

void ModuleReader::release() {
    Held& files = heldFiles();
    files = Held();
}

bool ModuleReader::holds(const String& directory, const String& module) {
    const Held& files = heldFiles();
    return files.held && files.module == module && files.directory == directory;
}
