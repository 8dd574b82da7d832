// The entry of the edit-history program: the run with its recovery point, the per-module
// dispatch with its own recovery point, and the -all listing. See convert/FscMain.h.
#include "convert/FscMain.h"

#include "base/ExceptionHandler.h"
#include "convert/FscActions.h"
#include "convert/FscOptions.h"
#include "convert/FscRun.h"
#include "convert/ModuleReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

// Takes a command line through parsing, checking and one action per module. runFsc builds an
// argument vector for fscMain, which resets the run state in fsc() and then lets runModules read
// the options and call processModule for each module. processModule works out the module's files
// and calls the action through the replaceable table. Errors inside a module stop at its own
// scope, while those raised earlier reach fscMain and make the result -1.
void checkModuleName(const String& module) {
    // The name is joined to directories to form paths, so a separator in it would lead to some
    // other directory.
    if (std::strpbrk(module.chars(), "/\\")) {
        fscFatal("Module name \"%s\" cannot contain path separators", module.chars());
    }
    if (module.length() > kFscModuleNameLimit) fscFatal("Module name \"%s\" is too long", module.chars());
}

namespace {

// The first entry of the argument vector.
constexpr const char* kProgramName = "fsc";
// The history suffix and the shortest entry name the -all listing takes.
constexpr const char* kHistorySuffix = ".e";
// Must stay the length of kHistorySuffix, as it is used both to find the suffix and to cut it off.
constexpr std::size_t kHistorySuffixLength = 2;
// One character plus the suffix: "m.e" is taken, a file called just ".e" is not.
constexpr std::size_t kShortestHistoryName = 3;

// The files one module's action uses: the input (-i, else the module's name in the current
// directory) and the output (-o, or none); a directory given for either stands for the file
// of the module's name in it.
struct ModuleFiles {
    String input;
    bool hasOutput = false;
    String output;

    // The pointer refers to this object's own string, so the object must outlive the action that
    // receives it.
    const char* outputOrNone() const { return hasOutput ? output.chars() : nullptr; }
};

// Worked out anew for each module, so one directory given with -i or -o yields a different file
// for each.
ModuleFiles filesOf(const FscOptions& options, const String& module) {
    ModuleFiles files;
    files.input = module;
    if (options.hasInput) {
        files.input = fscIsDirectory(options.input) ? fscJoinPath(options.input, module) : options.input;
    }
    if (options.hasOutput) {
        files.hasOutput = true;
        files.output = fscIsDirectory(options.output) ? fscJoinPath(options.output, module) : options.output;
    }
    return files;
}

void reportUpToDate() {
    if (fsc().verbosity != 0) fscPrint("Module \"%s\" does not need updating\n", fsc().moduleName.chars());
}

// Expects run.action to hold exactly one action bit, as checkFscOptions leaves it.
void runAction(const FscOptions& options, const ModuleFiles& files) {
    FscActionTable& actions = fscActions();
    FscRun& run = fsc();
    const char* input = files.input.chars();
    const char* editName = options.hasEditName ? options.editName.chars() : nullptr;
    // Without -o an extraction goes to a file with the module's name. Null cannot stand for that,
    // because the actions take a null output as standard output.
    const char* extractTarget = files.hasOutput ? files.output.chars() : run.moduleName.chars();
    switch (run.action) {
        case kFscCreate: actions.createModule(input, editName); break;
        case kFscUpdate: actions.updateModule(input, editName); break;
        case kFscCompareUpdate:
            // The comparison runs first, and the update is reached only when it reports a
            // difference, so an unchanged input adds no edit.
            if (!actions.compareForUpdate(input)) {
                reportUpToDate();
                break;
            }
            actions.updateModule(input, editName);
            break;
        case kFscDiffUpdate:
            // The null edits and output compare the input with the latest text and list on
            // standard output; the final 0 turns off listAlways.
            if (!actions.showDifferences(input, nullptr, nullptr, nullptr, 0)) {
                reportUpToDate();
                break;
            }
            fscPrint("\n");
            actions.updateModule(input, editName);
            break;
        case kFscDifferences:
            // The input file and a second edit would both be the newer side of the comparison, so
            // only one may be given.
            if (options.hasInput && options.editArg(1)) fscFatal("Conflicting options for differences");
            actions.showDifferences(input, files.outputOrNone(), options.editArg(0), options.editArg(1), 1);
            break;
        case kFscExtract: actions.extractEdit(options.editArg(0), extractTarget, run.verbosity != 0); break;
        case kFscType: actions.extractEdit(options.editArg(0), nullptr, 0); break;
        case kFscList: actions.listEdits(options.editArg(0), options.editArg(1), files.outputOrNone()); break;
        case kFscPrune: actions.pruneEdits(options.editArg(0)); break;
        case kFscClean: actions.cleanModule(input); break;
        case kFscCheck: actions.checkModule(input); break;
        case kFscConvert: actions.convertOldHistory(); break;
        // editName is not null here, since checkFscOptions picks this action only when -name was
        // given.
        case kFscNameLatest: actions.nameLatestEdit(editName); break;
        case kFscExtractLatest: actions.extractEdit(nullptr, extractTarget, run.verbosity != 0); break;
        default: break;
    }
}

// The module names of the storage directory's histories, sorted by name.
std::vector<String> historyModules() {
    const char* directory = fsc().storageDirectory.chars();
    DIR* listing = ::opendir(directory);
    if (!listing) fscSysFatal(nullptr, "Cannot open edit history directory \"%s\"", directory);
    std::vector<std::string> names;
    try {
        while (const dirent* entry = ::readdir(listing)) {
            std::size_t length = std::strlen(entry->d_name);
            // The length test comes first so that the suffix pointer cannot fall before the start
            // of a short name.
            if (length >= kShortestHistoryName &&
                std::strcmp(entry->d_name + length - kHistorySuffixLength, kHistorySuffix) == 0) {
                names.emplace_back(entry->d_name, length - kHistorySuffixLength);
            }
        }
    } catch (const std::bad_alloc&) {
        ::closedir(listing);
        // Raised only after the directory is closed, because fscFatal does not come back here.
        fscFatal("Cannot allocate memory for file names");
    }
    ::closedir(listing);
    // readdir promises no order; sorting by bytes gives a repeatable one in which "Z" comes before
    // "a".
    std::sort(names.begin(), names.end());
    std::vector<String> modules;
    modules.reserve(names.size());
    for (const std::string& name : names) modules.emplace_back(String(name.data(), static_cast<unsigned>(name.size())));
    return modules;
}

int runModules(int argc, char** argv) {
    FscOptions options;
    parseFscArguments(argc, argv, options);
    // Help ends the run before the checks, so it needs neither a module name nor a storage
    // directory.
    if (options.help) return 0;
    checkFscOptions(options);
    if (options.all) {
        processAllModules(options);
    } else {
        for (const String& module : options.modules) processModule(options, module);
    }
    return fsc().status;
}

}  // namespace

void processModule(const FscOptions& options, const String& module) {
    fscModuleScope([&] {
        fscCleanup();
        // Done before filesOf and setModule, so no path is built from a name that is refused.
        checkModuleName(module);
        ModuleFiles files = filesOf(options, module);
        fsc().setModule(module);
        runAction(options, files);
    });
}

void processAllModules(const FscOptions& options) {
    // The list is complete before the first module runs, so files that the actions create or
    // delete cannot disturb the directory scan.
    for (const String& module : historyModules()) processModule(options, module);
}

int fscMain(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return -1;
    }
    // The run may change a module whose files the conversion holds.
    ModuleReader::release();
    // Must come before parsing, which stores settings such as the verbosity and the storage
    // directory straight into fsc().
    fsc().resetRun();
    int result = -1;
    try {
        result = runModules(argc, argv);
    } catch (const FscModuleExit&) {
        result = -1;
    } catch (const std::exception& exception) {
        fscReportException(exception);
        result = -1;
    }
    // Reached after success and after each of the caught errors alike.
    fscCleanup();
    return result;
}

int runFsc(const char* first, ...) {
    std::vector<std::string> arguments;
    std::vector<char*> vector;
    try {
        arguments.emplace_back(kProgramName);
        va_list list;
        va_start(list, first);
        for (const char* argument = first; argument; argument = va_arg(list, const char*)) {
            // The size includes the program name, so at 1000 entries 999 arguments are stored and
            // one more is refused.
            if (arguments.size() == static_cast<std::size_t>(kFscArgumentLimit)) {
                va_end(list);
                ExceptionHandler::instance().addLiteral(ERROR, "Too many arguments for the edit-history program");
                return -1;
            }
            arguments.emplace_back(argument);
        }
        va_end(list);
        // Pointers are taken only once all strings are in place, since a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (std::string& argument : arguments) vector.push_back(&argument[0]);
        // Ends the vector as argv does by convention; it is not counted in argc.
        vector.push_back(nullptr);
    } catch (const std::exception& exception) {
        fscReportException(exception);
        return -1;
    }
    return fscMain(static_cast<int>(arguments.size()), vector.data());
}
