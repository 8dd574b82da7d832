// The run state of the edit-history program and its recovery structure.
//
// One run of the program (fscMain, convert/FscMain.h) at a time: its options, the module
// being processed with its paths, the header values of the open history and the three file
// slots live in one process-wide FscRun (fsc()). Every run starts from the defaults.
//
// Errors: a fatal error (fscFatal, fscSysFatal) pushes its text on the process-wide error
// stack, sets the run's status to 1 and throws FscModuleExit, which the recovery points
// catch: the one around the option checks of a run (the run answers -1) and the one around
// each module (the module is abandoned and the run goes on with the next one). The catching
// side runs the per-module reset (fscCleanup). Nothing is thrown past fscMain.
//
// Code that keeps per-module state outside tracked memory registers a reset for it with
// fscOnModuleReset the first time it holds such state; fscCleanup runs every registered
// reset before it releases the files and the tracked memory.
#pragma once

#include "base/String.h"
#include "convert/RecordFile.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

// The program's actions, one bit each (see convert/FscOptions.h for their options).
enum FscAction : unsigned {
    kFscNoAction = 0,
    kFscCreate = 1u << 0,          // -create
    kFscUpdate = 1u << 1,          // -u
    kFscCompareUpdate = 1u << 2,   // -cu
    kFscDiffUpdate = 1u << 3,      // -du
    kFscDifferences = 1u << 4,     // -d
    kFscExtract = 1u << 5,         // -e
    kFscType = 1u << 6,            // -t
    kFscList = 1u << 7,            // -l
    kFscPrune = 1u << 8,           // -prune
    kFscClean = 1u << 9,           // -clean
    kFscCheck = 1u << 10,          // -check
    kFscConvert = 1u << 11,        // -c
    kFscNameLatest = 1u << 12,     // no action, -name given
    kFscExtractLatest = 1u << 13,  // no action, no -name
};

// Thrown by the fatal-error functions to reach the current recovery point. Internal to the
// edit-history program: only fscMain and fscModuleScope catch it.
struct FscModuleExit {
    // Whether the module is abandoned without a message (fscAbandonModule).
    bool quiet = false;
};

struct FscRun {
    // 0 at the start of a run, 1 after any fatal error.
    int status = 0;
    // 0 silent, 1 informational lines, 2 and more trace lines in square brackets.
    int verbosity = 1;
    bool quick = false;        // -q
    bool what = false;         // -w
    bool debug = false;        // -debug
    bool forceWrite = false;   // -fw
    bool noWrite = false;      // -nw
    bool forceUpdate = false;  // -fu
    // -m: leading lines of a text searched for keyword sequences.
    int keywordLines = 25;
    // -p: the module storage directory.
    String storageDirectory = "FSC_EDITS";
    // -r: no remark file; with hasRemarkFile, an empty remarkFile means the terminal.
    bool hasRemarkFile = false;
    String remarkFile;
    // The action of the run (one FscAction bit).
    unsigned action = kFscNoAction;

    // The module being processed and its paths: base = storage directory '/' module;
    // source ".s", history ".e", new file ".n", old file ".o".
    String moduleName;
    String basePath;
    String sourcePath;
    String historyPath;
    String newPath;
    String oldPath;

    // Header values of the open history.
    long firstEdit = 0;
    long latestEdit = 0;
    long tableOffset = 0;
    // Length of the last record read by readRecord (see convert/EditHistory.h).
    int lastLineLength = 0;

    // The file slots of the actions.
    RecordFile history;
    RecordFile source;
    RecordFile output;
    // The module's history and source files opened before (convert/ModuleReader.h), read from
    // there instead of opening the files when set; the files are never written then.
    const HeldFile* historyHeld = nullptr;
    const HeldFile* sourceHeld = nullptr;

    // Every option and path back to its default; the slots are discarded.
    void resetRun();
    // Sets the module name and builds the paths from the storage directory.
    void setModule(const String& module);
};

// The state of the current run.
FscRun& fsc();
// Whether the run traces its steps (verbosity 2 and above).
inline bool tracing() { return fsc().verbosity >= 2; }

// The streams the program reads and writes: standard input, output and error unless set.
FILE* fscIn();
FILE* fscOut();
FILE* fscErr();
// Replaces the streams (null keeps the standard one); for tests and embedding.
void setFscStreams(FILE* in, FILE* out, FILE* err);

// Informational and trace lines on the program's output stream.
void fscPrint(const char* format, ...) __attribute__((format(__printf__, 1, 2)));
// directory, '/' and name (no second '/' after a directory that ends in one).
String fscJoinPath(const String& directory, const String& name);
// Whether path names a directory.
bool fscIsDirectory(const String& path);
// Whether a file of any kind exists under name.
bool fscFileExists(const char* name);

// printf-style formatting into a growable text.
String fscFormat(const char* format, ...) __attribute__((format(__printf__, 1, 2)));

// Pushes the formatted text as an ERROR (literally: paths and names may hold '%'), sets the
// status to 1 and ends the module (or the option checks of the run).
[[noreturn]] void fscFatal(const char* format, ...) __attribute__((format(__printf__, 1, 2)));
// The same after pushing the system error: the error number saved in file when it has one,
// else the current errno.
[[noreturn]] void fscSysFatal(RecordFile* file, const char* format, ...)
    __attribute__((format(__printf__, 2, 3)));
// Ends the module at once without a message; the status is not changed.
[[noreturn]] void fscAbandonModule();
// Sets the status to 1 and ends the module after the caller has pushed its own message.
[[noreturn]] void fscEndModule();

// The per-module reset: runs the registered resets, discards the file slots, closes every
// registered descriptor, forgets the shared line buffer and releases the tracked memory;
// the header values become 0.
void fscCleanup();
// Registers a reset to run in fscCleanup; registering the same function again does nothing.
void fscOnModuleReset(void (*reset)());

// Reports an exception that reached a recovery point: "Malloc failed" for exhausted memory,
// else its text; the status becomes 1.
void fscReportException(const std::exception& exception);

// cmalloc, ending the module with "Malloc failed" and the system error on exhaustion.
void* allocOrDie(std::size_t n);

// Runs body as one module: a fatal error inside it ends only body; the reset runs after the
// fatal error. Answers 0 when body completed, 1 when it ended with a fatal error or was
// abandoned. No exception leaves it.
template <class Body>
int fscModuleScope(Body&& body) {
    try {
        body();
        return 0;
    } catch (const FscModuleExit&) {
    } catch (const std::exception& exception) {
        fscReportException(exception);
    }
    fscCleanup();
    return 1;
}
