// Tests of the edit-history program's entry: the usage text, the options and their
// combination checks, module names, the per-module dispatch with its recovery, and the
// actions this build does not provide.
#include "convert/FscMain.h"

#include "convert/EditHistory.h"
#include "convert/EditNames.h"
#include "convert/FscActions.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsc_main_test {

namespace {

using fsctest::errorTexts;
using fsctest::FscTest;
using fsctest::runArguments;

// The tests compare the program's output with this text as a whole, so a change of wording,
// spacing or order in the usage text must be made here too. -h, -c and -debug are accepted by the
// program but have no line in it.
const char* const kUsage =
    "\n"
    "Program to manipulate edit histories of modules.\n"
    "\n"
    "Usage is one of the following:\n"
    "sc modules -create    Create a new module from an initial file\n"
    "sc modules -e n       Extract a saved edit for a module to a file\n"
    "sc modules -t n       Type a saved edit for a module to the terminal\n"
    "sc modules -u         Update a module to create a new edit\n"
    "sc modules -cu        Update a module if there are any differences\n"
    "sc modules -d m n     Display differences between edits of a module\n"
    "sc modules -du        Display differences and then update if different\n"
    "sc modules -l m n     List the edits made to a module\n"
    "sc modules -prune n   Delete all edits from the edit history before edit n\n"
    "sc modules -clean     Delete file if module is up to date\n"
    "sc modules -check     Check to see if a file needs to be updated\n"
    "\n"
    "Additional options (with defaults if not specified):\n"
    "-all                 Do all modules in module storage directory\n"
    "-fu                  Do not check matching edit numbers when updating\n"
    "-fw                  Do not check overwriting of existing files\n"
    "-i filename          Input name for create or update (module name)\n"
    "-m count             Maximum lines to modify for edit sequences (25)\n"
    "-name editname       Specify a name for this edit (none)\n"
    "-nw                  Do not overwrite existing files\n"
    "-o filename          Output name for extract, display, or list\n"
    "-p pathname          Pathname for module storage (\"SC_EDITS\")\n"
    "-r filename          Name of file containing remarks (none)\n"
    "-q                   Only give a quick list of differences or edits\n"
    "-v level             Set verbosity level (1)\n"
    "-w                   Show what changes are when displaying differences\n";

// What the recording actions saw, one entry per call.
struct Call {
    // Holds copies of the texts, so a test can look at them after the run, when the pointers an
    // action was given may no longer be valid. What first, second and third mean depends on the
    // action, in the order record gets them.
    std::string action;
    std::string module;
    std::string first;
    std::string second;
    std::string third;
};

// One list for the whole process, created on first use. The recording actions capture nothing and
// reach it through this function.
std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}

// Keeps a null argument apart from an empty one in the recorded call.
std::string textOf(const char* text) { return text ? text : "(none)"; }

void record(const char* action, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr) {
    // The module name is taken from the run's state, since the actions do not get it as an
    // argument.
    calls().push_back({action, fsc().moduleName.chars(), textOf(a), textOf(b), textOf(c)});
}

// The answer the recording comparisons give.
int comparisonResult = 0;

// Fills the table with actions that record their call and do no work, so that a test sees the
// dispatch alone. A test that needs a special action sets its entry after this call, which would
// otherwise overwrite it.
void recordingActions() {
    FscActionTable& table = fscActions();
    table.createModule = [](const char* input, const char* name) { record("create", input, name); };
    table.updateModule = [](const char* input, const char* name) { record("update", input, name); };
    table.nameLatestEdit = [](const char* name) { record("name", name); };
    table.pruneEdits = [](const char* spec) { record("prune", spec); };
    // A result of 1 means that the texts differ and lets -cu go on to the update; showDifferences
    // does the same for -du.
    table.compareForUpdate = [](const char* input) {
        record("compare", input);
        return comparisonResult;
    };
    table.showDifferences = [](const char* input, const char* output, const char* m, const char* n, int always) {
        // A Call has three text fields, so the two edit specifiers share the last one, giving for
        // example 4 (none). The joined temporary lives until record has copied it.
        record(always ? "differences" : "differences-quiet", input, output, (textOf(m) + " " + textOf(n)).c_str());
        return comparisonResult;
    };
    table.extractEdit = [](const char* spec, const char* output, int announce) {
        record("extract", spec, output, announce ? "announce" : "quiet");
    };
    table.listEdits = [](const char* m, const char* n, const char* output) { record("list", m, n, output); };
    table.cleanModule = [](const char* file) { record("clean", file); };
    table.checkModule = [](const char* file) { record("check", file); };
    table.convertOldHistory = [] { record("convert"); };
}

class FscMainTest : public FscTest {
protected:
    void SetUp() override {
        // The list and the comparison result outlive a test, so they are reset here, after the
        // base class has done its own set-up.
        FscTest::SetUp();
        calls().clear();
        comparisonResult = 0;
    }

    // Runs the arguments with "-p" and the test's storage directory at the end.
    int runInStore(std::vector<std::string> arguments) {
        // The closing -p also ends an option left without its value: an -i at the end of a case
        // meets an option and is reported as missing its file.
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return runArguments(arguments);
    }

    testsupport::TempDir store_;
};

// Usage.

TEST_F(FscMainTest, NoArgumentsPrintTheUsageTextAndAnswerMinusOne) {
    // The usage text appears here as well, but -1 tells the empty command from a request for help,
    // which answers 0.
    EXPECT_EQ(runArguments({}), -1);
    EXPECT_EQ(output(), kUsage);
    EXPECT_TRUE(errorTexts().empty());
}

TEST_F(FscMainTest, HelpPrintsTheUsageTextAndAnswersZeroAtOnce) {
    for (const char* help : {"-h", "-H", "-help", "-HELP"}) {
        std::string before = output();
        // -u and -e together would fail as two actions, so the answer 0 shows that help ends the
        // run before the options after it count.
        EXPECT_EQ(runArguments({"m", help, "-u", "-e"}), 0) << help;
        EXPECT_EQ(output().substr(before.size()), kUsage) << help;
    }
    EXPECT_TRUE(errorTexts().empty());
}

TEST_F(FscMainTest, RunFscPutsTheProgramNameFirst) {
    // The argument list ends with a null pointer. Given first, as below, it means no arguments,
    // the same case as the bare program name.
    EXPECT_EQ(runFsc("-h", static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(output(), kUsage);
    EXPECT_EQ(runFsc(static_cast<const char*>(nullptr)), -1) << "no argument after the program name";
}

// Combination checks.

struct CheckCase {
    // name becomes the end of the test's name, so it must be unique in the suite and hold no
    // blanks or punctuation.
    const char* name;
    std::vector<std::string> arguments;  // "@f" is a plain file, "@d" a directory
    std::string message;
};

class CombinationTest : public FscMainTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CombinationTest, FailsBeforeAnyModuleWithItsText) {
    recordingActions();
    // The paths are known only once the test runs, hence the placeholders. Just an argument equal
    // to @f or @d is replaced, not one that contains it.
    std::string file = store_.write("plain", "x\n");
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "@f") argument = file;
        if (argument == "@d") argument = store_.path();
    }
    // -1 marks a run refused before its first module; a module that fails makes the answer 1.
    EXPECT_EQ(runInStore(arguments), -1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(calls().empty()) << "no module is touched";
}

// RemarksWithExtract also misuses -i and still expects the one message for -r. In
// RemarksWithNaming, -r has no file name, and that is not what is reported. -0 is taken for an
// option here, although it resolves as a specifier and -2 is accepted after -e. An option where a
// value belongs counts as a missing value, as in InputIsAnOption. Unknown words and reserved names
// are reported in lower case.
INSTANTIATE_TEST_SUITE_P(
    Checks, CombinationTest,
    ::testing::Values(
        CheckCase{"TwoActions", {"m", "-u", "-e"}, "Multiple actions specified"},
        CheckCase{"RemarksWithExtract", {"m", "-e", "-r", "notes", "-i", "x"}, "Cannot use -r with specified action"},
        CheckCase{"RemarksWithNaming", {"m", "-name", "v1", "-r"}, "Cannot use -r with specified action"},
        CheckCase{"InputWithExtract", {"m", "-e", "-i", "x"}, "Cannot use -i with specified action"},
        CheckCase{"InputWithList", {"m", "-l", "-i", "x"}, "Cannot use -i with specified action"},
        CheckCase{"OutputWithUpdate", {"m", "-u", "-o", "x"}, "Cannot use -o with specified action"},
        CheckCase{"OutputWithType", {"m", "-t", "-o", "x"}, "Cannot use -o with specified action"},
        CheckCase{"NameWithType", {"m", "-t", "-name", "v1"}, "Cannot use -name with specified action"},
        CheckCase{"NameWithDifferences", {"m", "-d", "-name", "v1"}, "Cannot use -name with specified action"},
        CheckCase{"ForceAndNoWrite", {"m", "-fw", "-nw"}, "Cannot specify both -fw and -nw"},
        CheckCase{"WhatAndQuick", {"m", "-d", "-w", "-q"}, "Cannot specify both -w and -q"},
        CheckCase{"NoModule", {"-e"}, "No module name specified"},
        CheckCase{"ModulesWithAll", {"m", "-all"}, "Cannot specify module names with -all"},
        CheckCase{"AllWithInputFile", {"-all", "-u", "-i", "@f"}, "Input name must be a directory for -all"},
        CheckCase{"AllWithOutputFile", {"-all", "-e", "-o", "@f"}, "Output name must be a directory for -all"},
        CheckCase{"ModulesWithInputFile", {"a", "b", "-u", "-i", "@f"},
                  "Input name must be a directory for multiple modules"},
        CheckCase{"ModulesWithOutputFile", {"a", "b", "-e", "-o", "@f"},
                  "Output name must be a directory for multiple modules"},
        CheckCase{"UnknownLetter", {"m", "-x"}, "Unknown option \"-x\""},
        CheckCase{"UnknownWord", {"m", "-Frobnicate"}, "Unknown option \"-frobnicate\""},
        CheckCase{"MinusZeroIsNoEditArgument", {"m", "-e", "-0"}, "Unknown option \"-0\""},
        CheckCase{"InputMissing", {"m", "-u", "-i"}, "No input file supplied"},
        CheckCase{"InputIsAnOption", {"m", "-i", "-u"}, "No input file supplied"},
        CheckCase{"OutputMissing", {"m", "-o", "-e"}, "No output file supplied"},
        CheckCase{"DirectoryMissing", {"m", "-p", "-e"}, "No directory path supplied"},
        CheckCase{"NameMissing", {"m", "-name", "-u"}, "No edit name supplied"},
        CheckCase{"NameEmpty", {"m", "-name", ""}, "No edit name supplied"},
        CheckCase{"NameReserved", {"m", "-name", "Oldest"}, "Edit name \"oldest\" is reserved"},
        CheckCase{"NameWithDigit", {"m", "-name", "3x"}, "Edit name \"3x\" cannot begin with a digit"},
        CheckCase{"NameWithMinus", {"m", "-name", "a-b"}, "Edit name \"a-b\" cannot contain plus or minus signs"},
        CheckCase{"NameWithPlus", {"m", "-name", "a+b"}, "Edit name \"a+b\" cannot contain plus or minus signs"},
        CheckCase{"NameWithBlank", {"m", "-name", "a b"}, "Edit name \"a b\" cannot contain blanks or control characters"},
        CheckCase{"BadCount", {"m", "-m", "12x"}, "Bad numeric argument"},
        CheckCase{"HugeVerbosity", {"m", "-v", "99999999999"}, "Bad numeric argument"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(FscMainTest, TheChecksRunInTheirOrder) {
    // -r is checked before -i, the action before both, the module names after them.
    EXPECT_EQ(runInStore({"-e", "-r", "notes", "-i", "x"}), -1);
    // No module is named either, yet the -r text stands alone: the first check that fails ends the
    // run.
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Cannot use -r with specified action"});
    // Cleared so that the next comparison sees the second run's messages alone.
    ExceptionHandler::instance().clear();
    // Three faults at once: conflicting write flags, no module and a missing storage directory.
    // The flags are the one reported.
    EXPECT_EQ(runArguments({"-fw", "-nw", "-p", store_.file("missing")}), -1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Cannot specify both -fw and -nw"});
}

TEST_F(FscMainTest, AMissingStorageDirectoryNeedsToBeCreated) {
    std::string missing = store_.file("FSC_EDITS");
    EXPECT_EQ(runArguments({"m", "-e", "-p", missing}), -1);
    // A missing directory gives one plain message and no system error, unlike the access failures
    // in the next tests.
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Module storage directory \"" + missing + "\" needs to be created"});
    struct stat status;
    EXPECT_NE(::stat(missing.c_str(), &status), 0) << "the program never creates the storage directory";
}

TEST_F(FscMainTest, AnUnreadableStorageDirectoryIsASystemError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    std::string locked = store_.file("locked");
    // Mode 0 keeps out everyone but the superuser, hence the skip above.
    ASSERT_EQ(::mkdir(locked.c_str(), 0), 0);
    EXPECT_EQ(runArguments({"m", "-e", "-p", locked}), -1);
    ::chmod(locked.c_str(), 0755);
    // The mode is restored before this point, so a failing assertion below cannot leave the
    // directory locked.
    std::vector<std::string> texts = errorTexts();
    // The system error comes first and the program's own text second; the count is asserted before
    // texts[1] is read.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot access module storage directory \"" + locked + "\"");
}

TEST_F(FscMainTest, AStorageDirectoryBelowAPlainFileIsASystemError) {
    // Unlike a missing directory, any other access failure (here ENOTDIR, which holds for
    // the superuser too) is reported with the system error.
    std::string below = store_.write("plain", "x\n") + "/FSC_EDITS";
    EXPECT_EQ(runArguments({"m", "-e", "-p", below}), -1);
    std::vector<std::string> texts = errorTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot access module storage directory \"" + below + "\"");
}

TEST_F(FscMainTest, MoreThanAThousandModulesAreRefused) {
    std::vector<std::string> arguments;
    // The loop runs to 1000 inclusive and so makes 1001 names, one more than a thousand.
    for (int i = 0; i <= 1000; ++i) arguments.push_back("m" + std::to_string(i));
    EXPECT_EQ(runInStore(arguments), -1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Too many modules specified"});
}

TEST_F(FscMainTest, VersionLineAtVerbosityTwoAndOptionDefaults) {
    recordingActions();
    // Set after recordingActions, which fills the same entry. The action runs while the options
    // are in force, so it can record what they were set to.
    fscActions().extractEdit = [](const char*, const char*, int) {
        record("settings", std::to_string(fsc().verbosity).c_str(), std::to_string(fsc().keywordLines).c_str());
    };
    // -m appears twice: the second one, without a number, replaces the 7 by 25. -v is followed
    // directly by an option and so has no number either.
    EXPECT_EQ(runInStore({"m", "-e", "-m", "7", "-v", "-m"}), 0);
    EXPECT_EQ(output(), "[SC version 8.0 of 16-Feb-94]\n");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].first, "2") << "-v without a number sets 2";
    EXPECT_EQ(calls()[0].second, "25") << "-m without a number is 25";
    // No action is given, so the default extraction calls the same recorder.
    EXPECT_EQ(runInStore({"m", "-v", "0", "-m", "40"}), 0);
    EXPECT_EQ(calls()[1].first, "0");
    EXPECT_EQ(calls()[1].second, "40");
}

TEST_F(FscMainTest, EveryRunStartsFromTheDefaults) {
    recordingActions();
    fscActions().extractEdit = [](const char*, const char*, int) {
        FscRun& run = fsc();
        // The three flags are written as digits in a row: 111 when all are set, 000 when none is.
        record("flags", (std::to_string(run.quick) + std::to_string(run.forceWrite) + std::to_string(run.debug)).c_str(),
               run.storageDirectory.chars());
    };
    EXPECT_EQ(runInStore({"m", "-q", "-fw", "-debug"}), 0);
    // The second run gets no -p, so the default directory is made inside the store and the test
    // moves there.
    ASSERT_EQ(::mkdir(store_.file("FSC_EDITS").c_str(), 0755), 0);
    // Given a null buffer, getcwd allocates the result on Linux, so it is freed below.
    char* current = ::getcwd(nullptr, 0);
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(::chdir(store_.path().c_str()), 0);
    // EXPECT rather than ASSERT, so that the change back to the old directory is reached even on a
    // failure.
    EXPECT_EQ(runArguments({"m"}), 0) << "the default storage directory FSC_EDITS of the current directory";
    EXPECT_EQ(::chdir(current), 0);
    std::free(current);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].first, "111");
    EXPECT_EQ(calls()[1].first, "000");
    EXPECT_EQ(calls()[1].second, "FSC_EDITS");
}

// Dispatch.

struct DispatchCase {
    const char* name;
    std::vector<std::string> arguments;
    // Each call gives four entries in a row. The module name is not among them and shows through
    // the paths alone.
    std::vector<std::string> expected;  // action, first, second, third of each call
};

class DispatchTest : public FscMainTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, RunsTheActionWithItsFiles) {
    recordingActions();
    // Whether -i and -o name a directory is found on disk: the module name is added to in and out
    // because they exist as directories, while a name such as target is used as it stands.
    ASSERT_EQ(::mkdir(store_.file("in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(store_.file("out").c_str(), 0755), 0);
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "@in") argument = store_.file("in");
        if (argument == "@out") argument = store_.file("out");
    }
    EXPECT_EQ(runInStore(arguments), 0) << (errorTexts().empty() ? "" : errorTexts().back());
    std::vector<std::string> seen;
    for (const Call& call : calls()) {
        for (const std::string& part : {call.action, call.first, call.second, call.third}) {
            std::string text = part;
            // The store's path is different for each temporary directory, so it is replaced by @,
            // and the file m in the directory in is expected as @/in/m.
            std::string::size_type at = text.find(store_.path());
            if (at != std::string::npos) text.replace(at, store_.path().size(), "@");
            seen.push_back(text);
        }
    }
    EXPECT_EQ(seen, GetParam().expected);
}

// Edit names are lower-cased before dispatch, so V1 arrives as v1. Without -i the input is the
// module name; without -o the output is the module name for -e but null for -t, -l and -d. -name
// without an action names the latest edit instead of extracting it. With the comparison answering
// 0, -cu and -du stop after one call. -D is read as -d, and the -1 in that case is a second edit,
// not an option. Several modules are handled in the order given.
INSTANTIATE_TEST_SUITE_P(
    Actions, DispatchTest,
    ::testing::Values(
        DispatchCase{"Create", {"m", "-create", "-i", "empty", "-name", "V1"}, {"create", "empty", "v1", "(none)"}},
        DispatchCase{"UpdateDefaultInput", {"m", "-u"}, {"update", "m", "(none)", "(none)"}},
        DispatchCase{"UpdateFromDirectory", {"m", "-u", "-i", "@in"}, {"update", "@/in/m", "(none)", "(none)"}},
        DispatchCase{"ExtractNamed", {"m", "-e", "V3", "-o", "target", "-fw"}, {"extract", "v3", "target", "announce"}},
        DispatchCase{"ExtractToModuleName", {"m", "-e"}, {"extract", "(none)", "m", "announce"}},
        DispatchCase{"ExtractQuietly", {"m", "-e", "2", "-v", "0"}, {"extract", "2", "m", "quiet"}},
        DispatchCase{"ExtractIntoDirectory", {"m", "-e", "-2", "-o", "@out"}, {"extract", "-2", "@/out/m", "announce"}},
        DispatchCase{"Type", {"m", "-t", "oldest+1"}, {"extract", "oldest+1", "(none)", "quiet"}},
        DispatchCase{"DefaultExtractsTheLatest", {"m"}, {"extract", "(none)", "m", "announce"}},
        DispatchCase{"DefaultWithNameNamesTheLatest", {"m", "-name", "Rel2"}, {"name", "rel2", "(none)", "(none)"}},
        DispatchCase{"List", {"m", "-l", "3", "1", "-o", "listing"}, {"list", "3", "1", "listing"}},
        DispatchCase{"ListAll", {"m", "-l"}, {"list", "(none)", "(none)", "(none)"}},
        DispatchCase{"Differences", {"m", "-d", "4", "-o", "diffs"}, {"differences", "m", "diffs", "4 (none)"}},
        DispatchCase{"DifferencesOfTwoEdits", {"m", "-D", "4", "-1"}, {"differences", "m", "(none)", "4 -1"}},
        DispatchCase{"Prune", {"m", "-prune", "v2"}, {"prune", "v2", "(none)", "(none)"}},
        DispatchCase{"Clean", {"m", "-clean", "-i", "work"}, {"clean", "work", "(none)", "(none)"}},
        DispatchCase{"Check", {"m", "-check"}, {"check", "m", "(none)", "(none)"}},
        DispatchCase{"Convert", {"m", "-c", "-i", "x", "-r", "notes", "-name", "n"},
                     {"convert", "(none)", "(none)", "(none)"}},
        DispatchCase{"CompareUpToDate", {"m", "-cu"}, {"compare", "m", "(none)", "(none)"}},
        DispatchCase{"DifferencesUpToDate", {"m", "-du"}, {"differences-quiet", "m", "(none)", "(none) (none)"}},
        DispatchCase{"SeveralModules", {"a", "b", "-u", "-i", "@in"},
                     {"update", "@/in/a", "(none)", "(none)", "update", "@/in/b", "(none)", "(none)"}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST_F(FscMainTest, CompareUpdateStoresOnlyWhenTheTextsDiffer) {
    recordingActions();
    // comparisonResult is still 0 here, so the module counts as up to date and no update follows.
    EXPECT_EQ(runInStore({"m", "-cu"}), 0);
    EXPECT_EQ(output(), "Module \"m\" does not need updating\n");
    ASSERT_EQ(calls().size(), 1u);
    comparisonResult = 1;
    EXPECT_EQ(runInStore({"m", "-cu", "-i", "work", "-name", "v2"}), 0);
    // Three calls in all: the first run's comparison, then the second run's comparison and update.
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[2].action, "update");
    EXPECT_EQ(calls()[2].first, "work");
    EXPECT_EQ(calls()[2].second, "v2");
}

TEST_F(FscMainTest, DifferencesUpdatePrintsANewlineBeforeItStores) {
    recordingActions();
    comparisonResult = 1;
    EXPECT_EQ(runInStore({"m", "-du"}), 0);
    // The recorders print nothing, so the newline comes from the dispatch itself, between the
    // differences and the update.
    EXPECT_EQ(output(), "\n");
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].action, "update");
    comparisonResult = 0;
    EXPECT_EQ(runInStore({"m", "-du", "-v", "0"}), 0);
    EXPECT_EQ(output(), "\n") << "verbosity 0 keeps the up-to-date line back";
    // The unchanged module adds its comparison but no update, so 2 + 1 = 3.
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(FscMainTest, DifferencesRefuseAnInputWithTwoEdits) {
    recordingActions();
    // Two edit numbers already name both sides of the comparison, leaving no place for a file. The
    // answer is 1, not -1, because the conflict is found while the module is handled, after the
    // option checks.
    EXPECT_EQ(runInStore({"m", "-d", "3", "4", "-i", "work"}), 1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Conflicting options for differences"});
    EXPECT_TRUE(calls().empty());
}

TEST_F(FscMainTest, CheckWithoutModulesChecksEveryModuleOfTheStoreInNameOrder) {
    recordingActions();
    // Zeta, alpha and mid count, since a module is a name followed by exactly .e. A source, a bare
    // .e, a longer ending and a capital E are passed over.
    for (const char* name : {"zeta.e", "alpha.e", "mid.e", "alpha.s", ".e", "x.en", "b.E"}) store_.write(name, "");
    // -check may stand without a module name, where -e alone is refused for want of one.
    EXPECT_EQ(runInStore({"-check"}), 0);
    std::vector<std::string> modules;
    for (const Call& call : calls()) modules.push_back(call.module);
    // The files were written in another order, so this also shows the sorting.
    EXPECT_EQ(modules, (std::vector<std::string>{"alpha", "mid", "zeta"}));
    calls().clear();
    EXPECT_EQ(runInStore({"-all", "-l"}), 0);
    EXPECT_EQ(calls().size(), 3u);
}

// Module names and recovery.

TEST_F(FscMainTest, ModuleNamesOf30CharactersAreAcceptedAnd31Refused) {
    recordingActions();
    std::string thirty(30, 'n');
    std::string thirtyOne(31, 'n');
    EXPECT_EQ(runInStore({thirty, "-e"}), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].module, thirty);
    // A name that is too long fails as a module, with 1 rather than -1, and does not reach the
    // action.
    EXPECT_EQ(runInStore({thirtyOne, "-e"}), 1);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Module name \"" + thirtyOne + "\" is too long"});
}

TEST_F(FscMainTest, ModuleNamesCannotHoldPathSeparators) {
    recordingActions();
    // Both names are reported, so the first failure does not end the run. The backslash is refused
    // as well, although it is an ordinary character in Linux file names.
    EXPECT_EQ(runInStore({"a/b", "c\\d", "-e"}), 1);
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Module name \"a/b\" cannot contain path separators",
                                                      "Module name \"c\\d\" cannot contain path separators"}));
    EXPECT_TRUE(calls().empty());
}

// An extraction that checks the module's header and edit specifier, like the real one.
void resolvingExtract(const char* spec, const char*, int) {
    // The latest edit number comes from the header, so the header is read before the specifier is
    // resolved.
    readHistoryHeader(0);
    long edit = resolveEditSpec(spec);
    // Closed by hand on the good path; when one of the calls above fails, control does not get
    // here and the recovery for the module closes the history.
    fsc().history.close();
    record("extract", std::to_string(edit).c_str());
}

TEST_F(FscMainTest, AFailingModuleEndsOnlyItselfAndTheRunAnswersOne) {
    recordingActions();
    fscActions().extractEdit = resolvingExtract;
    // The two stored modules have different latest edits, so the same -2 must be worked out anew
    // for each: 3 - 2 = 1 and 5 - 2 = 3.
    fsctest::writeModule(store_, "first", fsctest::unchangedHistory(1, 3).bytes(), "B 3\n");
    fsctest::writeModule(store_, "third", fsctest::unchangedHistory(1, 5).bytes(), "B 5\n");
    EXPECT_EQ(runInStore({"first", "second", "third", "-e", "-2"}), 1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Module \"second\" does not exist"});
    // The module second fails before it can record anything, and third still runs.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].module, "first");
    EXPECT_EQ(calls()[0].first, "1") << "-e -2 is two before the latest edit";
    EXPECT_EQ(calls()[1].module, "third");
    EXPECT_EQ(calls()[1].first, "3");
}

TEST_F(FscMainTest, NoDescriptorOrTrackedBlockIsLeftAfterAFatalError) {
    // Counts the entries of Linux's /proc/self/fd. The dot entries and the descriptor of the
    // listing itself are included, but equally in both counts, so the comparison holds.
    auto openDescriptors = [] {
        int count = 0;
        if (DIR* listing = ::opendir("/proc/self/fd")) {
            while (::readdir(listing)) ++count;
            ::closedir(listing);
        }
        return count;
    };
    recordingActions();
    fscActions().extractEdit = [](const char*, const char*, int) {
        FscRun& run = fsc();
        // Files are left open on purpose in the run's state and in a local object, with a pool
        // block beside them, so the recovery has to release each kind when the header read fails.
        ASSERT_EQ(run.output.open(run.newPath.chars(), 1), 0);
        ASSERT_EQ(run.source.open(run.sourcePath.chars(), 0), 0);
        RecordFile local;
        ASSERT_EQ(local.open(run.sourcePath.chars(), 0), 0);
        ASSERT_NE(poolAlloc(100), nullptr);
        readHistoryHeader(2);  // the header holds a carriage return
    };
    fsctest::HistoryFixture history;
    history.edit(fsctest::latestEditLines(1));
    std::string bytes = history.bytes();
    // The added carriage return makes the header line one character too long, which is the fatal
    // error the test needs.
    bytes.insert(kHeaderLineLength - 1, "\r");
    fsctest::writeModule(store_, "m", bytes, "B 1\n");
    // Counted after the module is written and before the run, so a difference would be the run's
    // alone.
    int before = openDescriptors();
    EXPECT_EQ(runInStore({"m", "-e"}), 1);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Header line has wrong length"});
    EXPECT_EQ(openDescriptors(), before);
    // The program's own books are checked beside the system's count: no registered descriptor, no
    // tracked block and no open history or output may remain.
    EXPECT_EQ(registeredDescriptorCount(), 0);
    EXPECT_EQ(cmblockCount(), 0);
    EXPECT_FALSE(fsc().history.isOpen());
    EXPECT_FALSE(fsc().output.isOpen());
}

TEST_F(FscMainTest, AnAbandonedModuleAddsNoMessage) {
    recordingActions();
    // Leaving a module this way is no failure: the run answers 0 although neither module was
    // updated.
    fscActions().updateModule = [](const char*, const char*) { fscAbandonModule(); };
    EXPECT_EQ(runInStore({"a", "b", "-u"}), 0);
    EXPECT_TRUE(errorTexts().empty());
}

}  // namespace

}  // namespace fsc_main_test
