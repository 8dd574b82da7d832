// The run state, the program's streams, the fatal-error functions and the per-module reset
// of the edit-history program. See convert/FscRun.h.
#include "convert/FscRun.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/TrackedMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

FILE* inStream = nullptr;
FILE* outStream = nullptr;
FILE* errStream = nullptr;

// The list is a local static, built on the first call, so a registration works whatever the order
// in which static objects are initialised. fscCleanup walks it without emptying it, so a reset
// stays registered for the rest of the process.
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> list;
    return list;
}

// Formats in two passes: the first only measures and uses up a copy of the arguments, because a
// va_list cannot be walked twice. The buffer has one character more than the measured length for
// the terminator, which the String leaves out.
String formatText(const char* format, va_list arguments) {
    va_list again;
    va_copy(again, arguments);
    int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n <= 0) return String();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, arguments);
    return String(text.data(), static_cast<unsigned>(n));
}

// Ends by throwing, so callers finish with their va_list and have the complete text before they
// come here.
[[noreturn]] void endModule(const String& text) {
    ExceptionHandler::instance().addLiteral(ERROR, text);
    fscEndModule();
}

}  // namespace

// These values repeat the member initialisers of FscRun, so a changed default has to be changed in
// both places.
void FscRun::resetRun() {
    history.discard();
    source.discard();
    output.discard();
    status = 0;
    verbosity = 1;
    quick = what = debug = forceWrite = noWrite = forceUpdate = false;
    keywordLines = 25;
    storageDirectory = "FSC_EDITS";
    hasRemarkFile = false;
    remarkFile = String();
    action = kFscNoAction;
    moduleName = basePath = sourcePath = historyPath = newPath = oldPath = String();
    firstEdit = latestEdit = tableOffset = 0;
    lastLineLength = 0;
    historyHeld = sourceHeld = nullptr;
}

// Module "a.c" in "FSC_EDITS" gets the source path "FSC_EDITS/a.c.s". The paths are computed here
// once, so a later change of storageDirectory does not reach them.
void FscRun::setModule(const String& module) {
    moduleName = module;
    basePath = fscJoinPath(storageDirectory, module);
    sourcePath = basePath + ".s";
    historyPath = basePath + ".e";
    newPath = basePath + ".n";
    oldPath = basePath + ".o";
}

FscRun& fsc() {
    static FscRun run;
    return run;
}

FILE* fscIn() { return inStream ? inStream : stdin; }
FILE* fscOut() { return outStream ? outStream : stdout; }
FILE* fscErr() { return errStream ? errStream : stderr; }

void setFscStreams(FILE* in, FILE* out, FILE* err) {
    inStream = in;
    outStream = out;
    errStream = err;
}

String fscJoinPath(const String& directory, const String& name) {
    if (!directory.isEmpty() && directory[directory.length() - 1] == '/') return directory + name;
    return directory + "/" + name;
}

bool fscIsDirectory(const String& path) {
    struct stat status;
    return ::stat(path.chars(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool fscFileExists(const char* name) {
    struct stat status;
    return ::stat(name, &status) == 0;
}

void fscPrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(fscOut(), format, arguments);
    va_end(arguments);
}

String fscFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String text = formatText(format, arguments);
    va_end(arguments);
    return text;
}

void fscFatal(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String text = formatText(format, arguments);
    va_end(arguments);
    endModule(text);
}

void fscSysFatal(RecordFile* file, const char* format, ...) {
    // The number is taken before the text is formatted, since formatting may change errno, and is
    // put back just before the system error is pushed.
    int number = file && file->error() != 0 ? file->error() : errno;
    va_list arguments;
    va_start(arguments, format);
    String text = formatText(format, arguments);
    va_end(arguments);
    errno = number;
    ExceptionHandler::instance().add(Message::systemError());
    endModule(text);
}

void fscAbandonModule() { throw FscModuleExit{true}; }

void fscEndModule() {
    fsc().status = 1;
    throw FscModuleExit{false};
}

void fscCleanup() {
    // The resets must come before cmreset: resetEngine, for one, drops pointers to hash buckets
    // and snakes in tracked memory, which the next module would otherwise follow after their
    // release. Options and paths are left alone here; resetRun restores those.
    for (void (*reset)() : resets()) reset();
    FscRun& run = fsc();
    run.history.discard();
    run.source.discard();
    run.output.discard();
    closeAll();
    RecordFile::forgetLineBuffer();
    cmreset();
    run.firstEdit = run.latestEdit = run.tableOffset = 0;
    run.lastLineLength = 0;
}

void fscOnModuleReset(void (*reset)()) {
    std::vector<void (*)()>& list = resets();
    // compareFiles registers its reset on every call, so without this search the list would grow
    // with each comparison.
    if (std::find(list.begin(), list.end(), reset) == list.end()) list.push_back(reset);
}

void fscReportException(const std::exception& exception) {
    bool memory = dynamic_cast<const std::bad_alloc*>(&exception) != nullptr;
    ExceptionHandler::instance().addLiteral(ERROR, memory ? String("Malloc failed") : String(exception.what()));
    fsc().status = 1;
}

void* allocOrDie(std::size_t n) {
    void* block = cmalloc(n);
    if (!block) {
        // With no file given, fscSysFatal reports errno, so it is set here instead of relying on
        // cmalloc to do it.
        errno = ENOMEM;
        fscSysFatal(nullptr, "Malloc failed");
    }
    return block;
}
