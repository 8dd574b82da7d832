// Reading and checking the command line of the edit-history program, and its usage text.
// See convert/FscOptions.h.
#include "convert/FscOptions.h"

#include "convert/EditNames.h"
#include "convert/FscRun.h"

#include <bitset>
#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

namespace {

// Default of -m, and the verbosity that -v without a number sets.
constexpr int kDefaultKeywordLines = 25;
// Also the level from which checkFscOptions prints the version line.
constexpr int kTraceVerbosity = 2;
// Edit arguments taken by -d and -l, and by -e, -t and -prune.
constexpr int kTwoEditArgs = 2;
constexpr int kOneEditArg = 1;
// The version the trace line names.
constexpr const char* kProgramVersion = "8.0";
constexpr const char* kProgramDate = "16-Feb-94";

// printUsage adds the line ends, so the entries carry none and an empty string gives a blank line.
const char* const kUsageLines[] = {
    "",
    "Program to manipulate edit histories of modules.",
    "",
    "Usage is one of the following:",
    "sc modules -create    Create a new module from an initial file",
    "sc modules -e n       Extract a saved edit for a module to a file",
    "sc modules -t n       Type a saved edit for a module to the terminal",
    "sc modules -u         Update a module to create a new edit",
    "sc modules -cu        Update a module if there are any differences",
    "sc modules -d m n     Display differences between edits of a module",
    "sc modules -du        Display differences and then update if different",
    "sc modules -l m n     List the edits made to a module",
    "sc modules -prune n   Delete all edits from the edit history before edit n",
    "sc modules -clean     Delete file if module is up to date",
    "sc modules -check     Check to see if a file needs to be updated",
    "",
    "Additional options (with defaults if not specified):",
    "-all                 Do all modules in module storage directory",
    "-fu                  Do not check matching edit numbers when updating",
    "-fw                  Do not check overwriting of existing files",
    "-i filename          Input name for create or update (module name)",
    "-m count             Maximum lines to modify for edit sequences (25)",
    "-name editname       Specify a name for this edit (none)",
    "-nw                  Do not overwrite existing files",
    "-o filename          Output name for extract, display, or list",
    "-p pathname          Pathname for module storage (\"SC_EDITS\")",
    "-r filename          Name of file containing remarks (none)",
    "-q                   Only give a quick list of differences or edits",
    "-v level             Set verbosity level (1)",
    "-w                   Show what changes are when displaying differences",
};

// Which of -i, -o, -r and -name an action accepts.
struct ActionRule {
    // A single kFsc action bit, compared as a whole by ruleOf and not as a mask.
    unsigned action;
    bool input;
    bool output;
    bool remarks;
    bool name;
};

// The flags follow the member order: input, output, remarks, name. The kFscDifferences row
// therefore allows -i and -o but refuses -r and -name. A new action needs a row here as well as a
// case in runAction.
const ActionRule kActionRules[] = {
    {kFscCreate, true, false, true, true},          {kFscUpdate, true, false, true, true},
    {kFscCompareUpdate, true, false, true, true},   {kFscDiffUpdate, true, false, true, true},
    {kFscDifferences, true, true, false, false},    {kFscExtract, false, true, false, false},
    {kFscType, false, false, false, false},         {kFscList, false, true, false, false},
    {kFscPrune, false, false, false, false},        {kFscClean, true, false, false, false},
    {kFscCheck, true, false, false, false},         {kFscConvert, true, false, true, true},
    {kFscNameLatest, false, false, false, true},    {kFscExtractLatest, false, true, false, false},
};

const ActionRule& ruleOf(unsigned action) {
    for (const ActionRule& rule : kActionRules) {
        if (rule.action == action) return rule;
    }
    // An action without a row gets the rule of the first row, so the order of the table matters
    // here.
    return kActionRules[0];
}

// Works on a copy, so the caller's argument vector stays unchanged. Only the letters A to Z are
// converted, whatever the locale.
String lowerCased(const char* text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return String(lower.c_str());
}

// Walks the argument vector once with next_ as its cursor. Settings that the actions read go
// straight into fsc(), while the module names, action bits, files and edit arguments go into the
// FscOptions of the caller. Conflicts between options are left to checkFscOptions, so options may
// come in any order.
class ArgumentReader {
public:
    ArgumentReader(int argc, char** argv, FscOptions& options)
        : argc_(argc), argv_(argv), options_(options), run_(fsc()) {}

    void readAll() {
        while (more()) {
            const char* argument = take();
            // Whatever has no leading '-' and was not taken by the option before it is a module
            // name. In "m -e 3 n", 3 is the edit and both m and n are modules.
            if (argument[0] != '-') {
                addModule(argument);
                continue;
            }
            String option = lowerCased(argument + 1);
            // The length decides between the two option tables. A lone "-" has length 0, goes to
            // wordOption and ends there as an unknown option.
            if (option.length() == 1) {
                letterOption(option[0]);
            } else {
                wordOption(option);
            }
            // Stops at once, so mistakes later on the command line are not reported after the
            // usage text.
            if (options_.help) return;
        }
    }

private:
    bool more() const { return next_ < argc_; }
    const char* peek() const { return argv_[next_]; }
    const char* take() { return argv_[next_++]; }
    // A value cannot begin with '-', so in "-o -fw" the -o has no value and -fw stays an option.
    bool nextIsValue() const { return more() && peek()[0] != '-'; }

    // The next argument as the value of an option, or the run ends with message.
    const char* value(const char* message) {
        // The message goes through "%s" so that it is never read as a format itself.
        if (!nextIsValue()) fscFatal("%s", message);
        return take();
    }

    // The next argument as a number when it does not begin with '-'; false when absent.
    bool number(int* result) {
        // Nothing is consumed in this case, so in "-v -q" the -q is still read as an option and
        // the caller sets its default.
        if (!nextIsValue()) return false;
        const char* text = take();
        long n = 0;
        for (const char* c = text; *c; ++c) {
            // A following argument that is not a number is an error and not a module name: "-v
            // sort" ends the run, so module names belong before such an option.
            if (*c < '0' || *c > '9') fscFatal("Bad numeric argument");
            n = n * 10 + (*c - '0');
            // Checked after each digit, so n is refused as soon as it passes INT_MAX and cannot
            // grow until it overflows.
            if (n > INT_MAX) fscFatal("Bad numeric argument");
        }
        // An empty argument skips the loop and would otherwise count as 0.
        if (*text == '\0') fscFatal("Bad numeric argument");
        *result = static_cast<int>(n);
        return true;
    }

    void editArgs(int most) {
        // Starting from zero lets a repeated option replace its earlier edits: "-e 1 -e 2"
        // extracts edit 2.
        options_.editArgCount = 0;
        while (options_.editArgCount < most && more()) {
            const char* text = peek();
            // A minus sign followed by 1 to 9 is a count back from the latest edit, not an option.
            // "-d -2 -1" takes both as edits, while "-e -o out" takes none and leaves -o to be
            // read next.
            bool isEditArg = text[0] != '-' || (text[1] >= '1' && text[1] <= '9');
            if (!isEditArg) return;
            // Edit names are stored in lower case and compared exactly, so "V5" has to become "v5"
            // before the look-up.
            options_.editArgs[options_.editArgCount++] = lowerCased(take());
        }
    }

    void action(unsigned bit, int editArgCount = 0) {
        // Bits are collected and not overwritten, so checkFscOptions can see that two different
        // actions were given. Giving the same action twice is no conflict.
        options_.actions |= bit;
        if (editArgCount > 0) editArgs(editArgCount);
    }

    void letterOption(char letter) {
        switch (letter) {
            case 'c': action(kFscConvert); break;
            case 'd': action(kFscDifferences, kTwoEditArgs); break;
            case 'e': action(kFscExtract, kOneEditArg); break;
            case 'h': help(); break;
            case 'i':
                options_.input = value("No input file supplied");
                options_.hasInput = true;
                break;
            case 'l': action(kFscList, kTwoEditArgs); break;
            case 'm':
                // A plain -m sets the default again, which also undoes a count given earlier on
                // the line.
                if (!number(&run_.keywordLines)) run_.keywordLines = kDefaultKeywordLines;
                break;
            case 'o':
                options_.output = value("No output file supplied");
                options_.hasOutput = true;
                break;
            case 'p': run_.storageDirectory = value("No directory path supplied"); break;
            case 'q': run_.quick = true; break;
            case 'r':
                // The flag is kept apart from the name because -r may come without a file, and
                // checkFscOptions must still see that it was used.
                run_.hasRemarkFile = true;
                run_.remarkFile = nextIsValue() ? String(take()) : String();
                break;
            case 't': action(kFscType, kOneEditArg); break;
            case 'u': action(kFscUpdate); break;
            case 'v':
                if (!number(&run_.verbosity)) run_.verbosity = kTraceVerbosity;
                break;
            case 'w': run_.what = true; break;
            default: fscFatal("Unknown option \"-%c\"", letter);
        }
    }

    void wordOption(const String& word) {
        if (word == "debug") {
            run_.debug = true;
        } else if (word == "create") {
            action(kFscCreate);
        } else if (word == "du") {
            action(kFscDiffUpdate);
        } else if (word == "cu") {
            action(kFscCompareUpdate);
        } else if (word == "clean") {
            action(kFscClean);
        } else if (word == "check") {
            action(kFscCheck);
        } else if (word == "fu") {
            run_.forceUpdate = true;
        } else if (word == "fw") {
            run_.forceWrite = true;
        } else if (word == "all") {
            options_.all = true;
        } else if (word == "help") {
            help();
        } else if (word == "name") {
            // A copy of its own is needed because validateEditName lower-cases in place and
            // value() hands out a pointer to const.
            std::string name = value("No edit name supplied");
            // Checked while parsing, so a bad name ends the whole run before any module is
            // touched.
            validateEditName(&name[0]);
            options_.editName = String(name.c_str());
            options_.hasEditName = true;
        } else if (word == "nw") {
            run_.noWrite = true;
        } else if (word == "prune") {
            action(kFscPrune, kOneEditArg);
        } else {
            fscFatal("Unknown option \"-%s\"", word.chars());
        }
    }

    void help() {
        printUsage();
        // Seen by readAll, which stops reading, and by runModules, which then answers 0.
        options_.help = true;
    }

    void addModule(const char* name) {
        // Tested before adding, so exactly kFscModuleLimit names are accepted.
        if (options_.modules.size() >= static_cast<std::size_t>(kFscModuleLimit)) {
            fscFatal("Too many modules specified");
        }
        options_.modules.emplace_back(name);
    }

    int argc_;
    char** argv_;
    FscOptions& options_;
    FscRun& run_;
    // Starts at 1 because entry 0 is the program name.
    int next_ = 1;
};

}  // namespace

void checkStorageDirectory() {
    const char* directory = fsc().storageDirectory.chars();
    if (::access(directory, R_OK) == 0) return;
    // errno still belongs to access() here; a call placed in between could change it. A missing
    // directory gets its own message, and other failures are reported as system errors.
    if (errno == ENOENT) fscFatal("Module storage directory \"%s\" needs to be created", directory);
    fscSysFatal(nullptr, "Cannot access module storage directory \"%s\"", directory);
}

void parseFscArguments(int argc, char** argv, FscOptions& options) { ArgumentReader(argc, argv, options).readAll(); }

// Settles the single action of the run and refuses combinations that make no sense, all before the
// first module is processed. It also changes its inputs: run.action is set, and options.all may be
// switched on.
void checkFscOptions(FscOptions& options) {
    FscRun& run = fsc();
    if (run.verbosity >= kTraceVerbosity) fscPrint("[SC version %s of %s]\n", kProgramVersion, kProgramDate);
    unsigned actions = options.actions;
    // Without an action, -name alone names the latest edit, and otherwise the latest edit is
    // extracted. Together with an action such as -u, -name only supplies the name for that action.
    if (actions == kFscNoAction) actions = options.hasEditName ? kFscNameLatest : kFscExtractLatest;
    // Each action has its own bit, so more than one set bit means that different actions were
    // given.
    if (std::bitset<32>(actions).count() > 1) fscFatal("Multiple actions specified");
    run.action = actions;
    const ActionRule& rule = ruleOf(actions);
    if (run.hasRemarkFile && !rule.remarks) fscFatal("Cannot use -r with specified action");
    if (options.hasInput && !rule.input) fscFatal("Cannot use -i with specified action");
    if (options.hasOutput && !rule.output) fscFatal("Cannot use -o with specified action");
    if (options.hasEditName && !rule.name) fscFatal("Cannot use -name with specified action");
    if (run.forceWrite && run.noWrite) fscFatal("Cannot specify both -fw and -nw");
    if (run.what && run.quick) fscFatal("Cannot specify both -w and -q");
    // A -check without modules covers the whole storage directory. This has to come before the
    // next test, which would refuse the empty list, and before the -all checks, which then apply
    // to it too.
    if (options.modules.empty() && actions == kFscCheck) options.all = true;
    if (options.modules.empty() && !options.all) fscFatal("No module name specified");
    if (options.all) {
        if (!options.modules.empty()) fscFatal("Cannot specify module names with -all");
        // A single file cannot serve every module; with a directory, filesOf picks the file of
        // each module in it.
        if (options.hasInput && !fscIsDirectory(options.input)) fscFatal("Input name must be a directory for -all");
        if (options.hasOutput && !fscIsDirectory(options.output)) fscFatal("Output name must be a directory for -all");
    }
    // The same rule for several named modules: with one output file, each module would write over
    // the one before.
    if (options.modules.size() > 1) {
        if (options.hasInput && !fscIsDirectory(options.input)) {
            fscFatal("Input name must be a directory for multiple modules");
        }
        if (options.hasOutput && !fscIsDirectory(options.output)) {
            fscFatal("Output name must be a directory for multiple modules");
        }
    }
    // Comes last, so mistakes in the options are reported before a missing or unreadable
    // directory.
    checkStorageDirectory();
}

void printUsage() {
    for (const char* line : kUsageLines) fscPrint("%s\n", line);
}
