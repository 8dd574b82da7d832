// The edit-history program, run in process: "Program to manipulate edit histories of
// modules."
//
// Each stored file of the 6.1 file store is a module of this program: a history (".e")
// and a source file (".s") in a module storage directory. runFsc and fscMain parse a
// command line (convert/FscOptions.h), check it, and run the one action of the run for
// every module named (or, with -all, every module of the storage directory), each module
// under its own recovery point: a fatal error abandons that module with status 1 and the
// run goes on with the next. The program never ends the process; its messages are on the
// process-wide error stack. Runs must not overlap or nest.
//
// The conversion's reader of the 6.1 file store runs, with the module name first:
//     "-create" "-i" <empty file> "-p" <dir> "-v" "0"
//     "-u" "-i" <working file> "-name" "V<n>" "-p" <dir> "-v" "0"
//     "-e" "V<n>" "-o" <target> "-fw" "-p" <dir> "-v" "0"
#pragma once

struct FscOptions;
class String;

// Most entries of the argument vector runFsc builds ("fsc" and 999 arguments).
constexpr int kFscArgumentLimit = 1000;

// The in-process entry: the arguments are C strings ending with a null pointer; the vector
// is "fsc" and then the arguments. Answers fscMain's result; more than 999 arguments: -1
// after an ERROR on the error stack.
int runFsc(const char* first, ...);

// -1 when no argument follows the program name (after the usage text) and when the run
// fails before any module is processed; 0 when every module was processed, and after -h;
// 1 when at least one module ended with a fatal error.
int fscMain(int argc, char** argv);

// Ends the module when its name holds a path separator or is longer than 30 characters.
void checkModuleName(const String& module);

// Runs the run's action for one module (its own recovery point and reset).
void processModule(const FscOptions& options, const String& module);
// -all: every module of the storage directory, in the order of their names.
void processAllModules(const FscOptions& options);
