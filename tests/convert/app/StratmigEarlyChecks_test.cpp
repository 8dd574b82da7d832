// What stratmig checks before it asks for the password (tests/convert/app/StratmigRun.h runs
// it, here on a pseudo-terminal where the password would be asked): a missing or "." -d, a
// database directory or repository directory that does not exist, a repository without
// "DBDUMP", swapped names, a database name ending in ".db" and an existing database file each
// end the run with status 1 and their message before any prompt, in the order the checks run;
// and the lines under a command-line error that name the real mistake.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"
#include "tests/support/TerminalProgram.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_early_checks_test {

namespace {

using namespace stratmigtest;
using testsupport::TerminalProgram;

constexpr char kPrompt[] = "Password for user DBA: ";

SampleOptions withoutProjects() {
    SampleOptions options;
    options.withoutProjects = true;
    return options;
}

// count lines of text from the first one equal to first (fewer when the text ends before);
// none when no line is.
std::vector<std::string> linesFrom(const std::string& text, const std::string& first, std::size_t count) {
    const std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != first) continue;
        const std::size_t end = std::min(lines.size(), i + count);
        return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
    }
    return {};
}

class StratmigEarlyChecksTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        fs::create_directory(databases());
        writeSample(withoutProjects());
        fs::create_directory(dir.file("plain"));
        // An old database under the name "old", which the run must leave as it is.
        dir.write("databases/old.db", "an old database");
    }

    std::string databases() const { return dir.file("databases"); }
    std::string eraser() const { return std::string(std::getenv("STRATMIG_BINARY_DIR")) + "/bin/dberase"; }

    // The program on words (after the stand-in's port and the time-out), on a terminal. When
    // it asks for the password it is answered with an empty one, which ends it at once.
    TerminalProgram::Result runOnTerminal(const std::vector<std::string>& words, bool& prompted) {
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument(), kOrbTimeout};
        arguments.insert(arguments.end(), words.begin(), words.end());
        TerminalProgram run(arguments, TerminalProgram::kInputAndOutput);
        EXPECT_TRUE(run.started());
        prompted = run.waitFor(kPrompt);
        if (prompted) run.type("\n");
        return run.finish();
    }
};

// A command line (the words after the stand-in's port) and what its run prints.
struct LineCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> lines;  // consecutive lines of the error stack
};

TEST_F(StratmigEarlyChecksTest, EachMistakeEndsTheRunBeforeThePasswordIsAsked) {
    const std::string repo = repository();
    const std::string db = databases();
    const std::string missing = dir.file("nothing");
    const std::string noDirectory =
        "ERROR [110011]: No directory is set for the new database: give -d <directory> (the current directory, "
        "\".\", is not taken).";
    const auto noRepository = [](const std::string& path) {
        return "ERROR [195120]: The repository directory '" + path +
               "' does not exist or is no directory: give the directory of the 6.1 repository, the one that holds "
               "\"DBDUMP\", as repositoryDir.";
    };
    const std::vector<LineCase> cases = {
        {"no -d", {"acme", repo}, {noDirectory}},
        {"-d .", {"-d", ".", "acme", repo}, {noDirectory}},
        {"-d names nothing", {"-d", missing, "acme", repo},
         {"ERROR [110012]: The database directory '" + missing + "' does not exist."}},
        {"-d names a file", {"-d", db + "/old.db", "acme", repo},
         {"ERROR [110012]: The database directory '" + db + "/old.db' does not exist."}},
        {"no repository", {"-d", db, "acme", missing}, {noRepository(missing)}},
        {"a file as the repository", {"-d", db, "acme", db + "/old.db"}, {noRepository(db + "/old.db")}},
        {"no DBDUMP", {"-d", db, "acme", dir.file("plain")},
         {"ERROR [195002]: The dump directory '" + dir.file("plain") +
          "/DBDUMP' does not exist: the repository cannot be converted."}},
        {"swapped names", {"-d", db, repo, missing},
         {noRepository(missing),
          "'" + repo + "', given as databaseName, is itself a repository directory (it holds \"DBDUMP\"): the two "
                       "names seem swapped; give databaseName first, then repositoryDir."}},
        {"a name ending in .db", {"-d", db, "acme.db", repo},
         {"ERROR [195122]: The database name 'acme.db' ends in \".db\", which the database file adds to the name: "
          "give the name without it ('acme')."}},
        {"a name with a slash", {"-d", db, "a/b", repo},
         {"ERROR [110042]: The database name 'a/b' is not a plain file name: it is empty or holds '/', '\\' or "
          "'..'."}},
        {"an existing database", {"-d", db, "old", repo},
         {"ERROR [195123]: The database file '" + db + "/old.db' exists already, and a conversion makes a new "
          "database: give another database name, or erase the old database first with " + eraser() + " '" + db +
          "/old.db' (it asks before it erases)."}},
        // The checks run in their order: the first mistake is the one told.
        {"no -d and no repository", {"acme.db", missing}, {noDirectory}},
        {"no repository and a name ending in .db", {"-d", db, "old.db", missing}, {noRepository(missing)}},
    };
    const auto before = testsupport::treeOf(dir.path());
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool prompted = false;
        const TerminalProgram::Result result = runOnTerminal(c.words, prompted);
        EXPECT_FALSE(prompted) << result.terminal;
        EXPECT_EQ(result.status, 1) << result.terminal << result.errors;
        EXPECT_EQ(linesFrom(result.errors, c.lines.front(), c.lines.size()), c.lines) << result.errors;
        // Only its messages: nothing of the name server, the lock or a database.
        EXPECT_EQ(linesOf(result.errors).size(), c.lines.size()) << result.errors;
        EXPECT_TRUE(testsupport::treeOf(dir.path()) == before) << "the run changed a file";
        ServerRecord record;
        EXPECT_FALSE(definition(record));
    }
}

// With every check passed the password is asked, and the run converts.
TEST_F(StratmigEarlyChecksTest, WithEveryCheckPassedThePasswordIsAskedAndTheRunConverts) {
    TerminalProgram run(
        {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", databases(), "new", repository()},
        TerminalProgram::kInputAndOutput);
    ASSERT_TRUE(run.waitFor(kPrompt)) << run.terminal();
    run.type("secret\n");
    ASSERT_TRUE(run.waitFor("Password for user DBA, again: ")) << run.terminal();
    run.type("secret\n");
    const TerminalProgram::Result result = run.finish();
    EXPECT_EQ(result.status, 0) << result.terminal << result.errors;
    EXPECT_TRUE(hasLine(result.errors, kSuccessLine)) << result.errors;
    EXPECT_TRUE(fs::exists(databases() + "/new.db"));
}

// Under the parser's count error (or the failed check), the line that names the mistake; the
// stack still ends with the hint to try --help after a command-line error.
TEST_F(StratmigEarlyChecksTest, TheLineUnderACommandLineErrorNamesTheMistake) {
    const std::string repo = repository();
    const std::string db = databases();
    const std::string tooMany = "ERROR [011040]: Too many arguments: at most 2 are accepted.";
    const std::string valueHint =
        "-d took '-P' as its value (database directory): an option's value is always the word after it, even one "
        "that begins with '-'.";
    const std::vector<LineCase> cases = {
        {"one name", {"-d", db, "acme"},
         {"ERROR [011039]: Missing required arguments: databaseName, repositoryDir.",
          "repositoryDir is missing: 'acme' is the only name given, and it was taken as databaseName."}},
        {"an option after the names", {"acme", repo, "-d", db},
         {tooMany, "Options go before databaseName and repositoryDir: '-d' comes after them."}},
        {"a word too many", {"-d", db, "acme", "my", repo},
         {tooMany, "'" + repo + "' is a word too many: the command takes two names, databaseName and repositoryDir "
                                "(quote a name that holds blanks)."}},
        {"an option as a value, then too many", {"-d", "-P", "pw", "acme", repo}, {tooMany, valueHint}},
        {"an option as a value, then no directory", {"-d", "-P", "acme", repo},
         {"ERROR [110012]: The database directory '-P' does not exist.", valueHint}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument()};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(linesFrom(run.errors, c.lines.front(), c.lines.size()), c.lines) << run.errors;
        const bool commandLineError = c.lines.front().rfind("ERROR [0110", 0) == 0;
        EXPECT_EQ(linesOf(run.errors).back() == "Try 'stratmig --help' for the usage and the options.",
                  commandLineError)
            << run.errors;
    }
    // With no name, or with the option's value missing, the parser's own lines say it all.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{"-d", db}, {"-d"}}) {
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(linesOf(run.errors).size(), 3u) << run.errors;
    }
}

}  // namespace

}  // namespace stratmig_early_checks_test
