// The command line of the edit-history program: reading the arguments into the run state
// (fsc(), convert/FscRun.h) and the options of one run, and checking their combination.
//
// Options begin with '-' and are case-insensitive. One letter after the '-' selects an
// option of the letter table (c d e h i l m o p q r t u v w); any other word is a word
// option (all check clean create cu debug du fu fw help name nw prune). Edit arguments
// follow -d, -e, -l, -t and -prune: the next argument when it does not begin with '-', or
// begins with '-' and a digit from 1 to 9 (-2: two before the latest edit). Every other
// argument names a module. Each fault ends the run's option checks through fscFatal with
// the program's own text.
#pragma once

#include "base/String.h"

#include <vector>

// Most module names one run takes.
constexpr int kFscModuleLimit = 1000;
// Longest module name.
constexpr unsigned kFscModuleNameLimit = 30;

struct FscOptions {
    // Every action option given (FscAction bits, convert/FscRun.h).
    unsigned actions = 0;
    // -all: every module of the storage directory.
    bool all = false;
    // -h or -help: the usage text has been printed; nothing else is done.
    bool help = false;
    bool hasInput = false;
    String input;
    bool hasOutput = false;
    String output;
    bool hasEditName = false;
    String editName;
    // Up to two edit arguments, lower-cased.
    int editArgCount = 0;
    String editArgs[2];
    std::vector<String> modules;

    // The edit arguments, null when absent.
    const char* editArg(int index) const { return index < editArgCount ? editArgs[index].chars() : nullptr; }
};

// Reads argv[1] to argv[argc - 1]. Flags and settings go into fsc(), the rest into options.
// Stops at -h or -help with options.help set after printing the usage text.
void parseFscArguments(int argc, char** argv, FscOptions& options);

// The checks after the arguments, in order: the version trace, the default action (set in
// fsc().action), one action only, the options the action accepts, -fw with -nw and -w with
// -q, module names or -all (implied by -check), directory inputs and outputs for -all and
// for several modules, and a readable storage directory.
void checkFscOptions(FscOptions& options);

// The last of those checks: the storage directory of fsc() can be read.
void checkStorageDirectory();

// Prints the usage text on the program's output stream.
void printUsage();
