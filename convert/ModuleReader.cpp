// The conversion's reads of the edit-history program's modules, from their files held in
// memory. See convert/ModuleReader.h.
#include "convert/ModuleReader.h"

#include "base/ErrorStack.h"
#include "base/FileForReading.h"
#include "base/Message.h"
#include "convert/EditHistory.h"
#include "convert/Extract.h"
#include "convert/FscMain.h"
#include "convert/FscOptions.h"
#include "convert/FscRun.h"
#include "message/Messages195.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>
#include <utility>

namespace {

// The files of the module held.
struct Held {
    String directory;
    String module;
    bool held = false;
    HeldFile history;
    HeldFile source;
};

Held& heldFiles() {
    static Held files;
    return files;
}

std::int64_t moduleHoldLimit = ModuleReader::kHoldLimit;
long moduleFilesByWindows = 0;
// The read of a file held whole (setWholeReadForTests).
ModuleReader::WholeRead moduleWholeRead = &::read;

// The bytes of the regular file open as descriptor, size bytes long when it was opened, read
// whole: false when a read fails or the file grew past the hold limit meanwhile (the program
// then reads the descriptor itself and meets what there is). Only a read that gives nothing is
// the end of the file: one that gives less than asked may be followed by an error (a disk that
// fails part way gives what it read, then EIO).
bool readWhole(int descriptor, std::int64_t size, std::string& bytes) {
    // One byte more than the size: a file that fills it grew since it was opened.
    const auto limit = static_cast<std::size_t>(moduleHoldLimit) + 1;
    const std::size_t step = static_cast<std::size_t>(size) + 1;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used == limit) return false;
            bytes.resize(std::min(limit, used + step));
        }
        const ssize_t got = moduleWholeRead(descriptor, &bytes[used], bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return true;
}

// Holds the file at path for the program (convert/RecordFile.h): whole when it may be and is
// no larger than the hold limit, else by its descriptor; a file that cannot be opened with
// its open's error, one larger than the formats address with EFBIG after ERROR 195091.
void holdFile(const char* path, HeldFile& held, bool mayHoldWhole) {
    FileForReading file(path);
    if (!file.isOpen()) {
        held.holdError(file.error());
        return;
    }
    if (file.size() > ModuleReader::kLargestAddressable) {
        errors().add(ERROR, kMessageBeyondFormat) << path << static_cast<long>(file.size())
                                                  << static_cast<long>(ModuleReader::kLargestAddressable);
        held.holdError(EFBIG);
        return;
    }
    std::string bytes;
    if (mayHoldWhole && file.size() <= moduleHoldLimit && readWhole(file.descriptor(), file.size(), bytes)) {
        held.holdBytes(std::move(bytes));
        return;
    }
    held.holdDescriptor(file.release());
    ++moduleFilesByWindows;
}

// Holds the files of the module set in fsc() (its paths built), unless they are held.
void hold(const String& directory, const String& module) {
    Held& files = heldFiles();
    if (ModuleReader::holds(directory, module)) return;
    ModuleReader::release();
    const FscRun& run = fsc();
    holdFile(run.historyPath.chars(), files.history, true);
    holdFile(run.sourcePath.chars(), files.source, true);
    files.directory = directory;
    files.module = module;
    files.held = true;
}

// Has the program read the files held for the module set in fsc().
void readFromHeld() {
    const Held& files = heldFiles();
    FscRun& run = fsc();
    run.historyHeld = &files.history;
    run.sourceHeld = &files.source;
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
    // A module not held is read for its position table only, through its history's windows.
    HeldFile history;
    if (holds(directory, module)) {
        readFromHeld();
    } else {
        holdFile(run.historyPath.chars(), history, false);
        run.historyHeld = &history;
    }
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
    files.history.reset();
    files.source.reset();
    files.directory = String();
    files.module = String();
    files.held = false;
}

bool ModuleReader::holds(const String& directory, const String& module) {
    const Held& files = heldFiles();
    return files.held && files.module == module && files.directory == directory;
}

long ModuleReader::filesReadByWindows() { return moduleFilesByWindows; }

void ModuleReader::lowerHoldLimitForTests(std::int64_t bytes) {
    moduleHoldLimit = bytes > 0 ? bytes : kHoldLimit;
}

void ModuleReader::setWholeReadForTests(WholeRead read) { moduleWholeRead = read != nullptr ? read : &::read; }
