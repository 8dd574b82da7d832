// What stratmig checks before it asks for the password (tests/convert/app/StratmigRun.h runs
// it, here on a pseudo-terminal where the password would be asked): a missing or "." -d, a
// database directory or repository directory that does not exist, a repository without
// "DBDUMP", swapped names, an empty database name or one ending in ".db", an existing database
// file (a link that leads nowhere included), a file SQLite kept beside a database that is gone,
// and no broker each end the run with status 1 and their message before any prompt, in the
// order the checks run, the refused targets with "Repository not converted."; a folder the run
// writes into that its account may not write into or search, or that lies on a file system
// mounted read-only, likewise (the account's rights taken away under an unprivileged account,
// which root, as CI runs, becomes through setpriv); and the lines under a command-line error
// that name the real mistake.
#include "tests/convert/app/StratmigRun.h"
#include "tests/convert/app/UnprivilegedAccount.h"

#include "tests/support/DirectoryTree.h"
#include "tests/support/TerminalProgram.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_early_checks_test {

namespace {

using namespace stratmigtest;
using testsupport::TerminalProgram;

constexpr char kPrompt[] = "Password for user DBA: ";
constexpr char kNotConverted[] = "Repository not converted.";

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

// A folder's permission bits for the span of one case.
class FolderMode {
public:
    FolderMode(std::string folder, fs::perms mode)
        : folder_(std::move(folder)), kept_(fs::status(folder_).permissions()) {
        fs::permissions(folder_, mode);
    }
    ~FolderMode() { fs::permissions(folder_, kept_); }
    FolderMode(const FolderMode&) = delete;
    FolderMode& operator=(const FolderMode&) = delete;

private:
    std::string folder_;
    fs::perms kept_;
};

class StratmigEarlyChecksTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        fs::create_directory(databases());
        writeSample(withoutProjects());
        fs::create_directory(dir.file("plain"));
        // An old database under the name "old", which the run must leave as it is.
        dir.write("databases/old.db", "an old database");
        // What gone databases left: a link that leads nowhere under a database's name, and the
        // files SQLite keeps beside one.
        fs::create_symlink(dir.file("nowhere"), dir.file("databases/dangling.db"));
        for (const char* companion : {"wal.db-wal", "shm.db-shm", "journal.db-journal"}) {
            dir.write(std::string("databases/") + companion, "left by a database that is gone");
        }
        // A database a killed program left as it had it open: its log and the log's index beside it.
        for (const char* file : {"killed.db", "killed.db-wal", "killed.db-shm"}) {
            dir.write(std::string("databases/") + file, "left by a program that was killed");
        }
    }

    std::string databases() const { return dir.file("databases"); }

    // The program on words (after the broker's port, the stand-in's unless another is given,
    // and the time-out), on a terminal, through the words of through when given. When it asks
    // for the password it is answered with an empty one, which ends it at once.
    TerminalProgram::Result runOnTerminal(const std::vector<std::string>& words, bool& prompted,
                                          const std::string& brokerPort = "",
                                          const std::vector<std::string>& through = {}) {
        std::vector<std::string> arguments = through;
        for (const std::string& word :
             {stratmig(), brokerPort.empty() ? services.brokerPortArgument() : brokerPort, std::string(kOrbTimeout)}) {
            arguments.push_back(word);
        }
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
    // The broker's port for the run, when not the stand-in's.
    std::string brokerPort = "";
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
    const auto exists = [&](const std::string& file) {
        return "ERROR [195123]: The database file '" + file + "' exists already, and a conversion makes a new "
               "database: give another database name, or erase the old database first with " + dberase() + " '" +
               file + "' (it asks before it erases).";
    };
    const auto leftBeside = [](const std::string& file, const std::string& database) {
        return "ERROR [195146]: The file '" + file + "' is what an earlier database '" + database +
               "' left, and that database is gone: SQLite would take it into the new database. Remove it (rm '" +
               file + "') and run again.";
    };
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    const std::vector<LineCase> cases = {
        {"no -d", {"acme", repo}, {noDirectory}},
        {"-d .", {"-d", ".", "acme", repo}, {noDirectory}},
        {"-d names nothing", {"-d", missing, "acme", repo},
         {"ERROR [110012]: The database directory '" + missing + "' does not exist."}},
        {"-d names a file", {"-d", db + "/old.db", "acme", repo},
         {"ERROR [110012]: The database directory '" + db + "/old.db' does not exist."}},
        // A value that begins with '-' but is no option's word gets no hint that it took an option.
        {"-d names nothing that begins with '-'", {"-d", "-x", "acme", repo},
         {"ERROR [110012]: The database directory '-x' does not exist."}},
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
        {"the name \".db\" alone", {"-d", db, ".db", repo},
         {"ERROR [195122]: The database name '.db' ends in \".db\", which the database file adds to the name: "
          "give the name without it ('')."}},
        {"a name with a slash", {"-d", db, "a/b", repo},
         {"ERROR [110042]: The database name 'a/b' is not a plain file name: it is empty or holds '/', '\\' or "
          "'..'."}},
        {"an empty name", {"-d", db, "", repo}, {"ERROR [110007]: No database name is set for the new database."}},
        {"an existing database", {"-d", db, "old", repo}, {exists(db + "/old.db")}},
        {"a link that leads nowhere at the database's name", {"-d", db, "dangling", repo},
         {exists(db + "/dangling.db")}},
        {"a -wal file left", {"-d", db, "wal", repo}, {leftBeside(db + "/wal.db-wal", db + "/wal.db")}},
        {"a -shm file left", {"-d", db, "shm", repo}, {leftBeside(db + "/shm.db-shm", db + "/shm.db")}},
        {"a -journal file left", {"-d", db, "journal", repo},
         {leftBeside(db + "/journal.db-journal", db + "/journal.db")}},
        // Beside a database that is there, its log is the database's: the database is told, to be
        // erased with its files, never its log to be removed.
        {"an existing database with its -wal and -shm", {"-d", db, "killed", repo}, {exists(db + "/killed.db")}},
        {"no broker", {"-d", db, "acme", repo},
         {"ERROR [120096]: No broker answers on localhost, port " + std::to_string(port) +
              ": start the tool family's servers, or run the program through scripts/with-services.sh.",
          "ERROR [120057]: Waiting for the reply of qz_broker on localhost failed.",
          "ERROR [120013]: A socket operation of the ORB failed.", "SYSERR [000111]: Connection refused"},
         "-ZQ_brokerport=" + std::to_string(port)},
        // The checks run in their order: the first mistake is the one told.
        {"no -d and no repository", {"acme.db", missing}, {noDirectory}},
        {"no repository and a name ending in .db", {"-d", db, "old.db", missing}, {noRepository(missing)}},
        {"no repository and an empty name", {"-d", db, "", missing}, {noRepository(missing)}},
        {"an existing database and no broker", {"-d", db, "old", repo}, {exists(db + "/old.db")},
         "-ZQ_brokerport=" + std::to_string(port)},
    };
    const auto before = testsupport::treeOf(dir.path());
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool prompted = false;
        const TerminalProgram::Result result = runOnTerminal(c.words, prompted, c.brokerPort);
        EXPECT_FALSE(prompted) << result.terminal;
        EXPECT_EQ(result.status, 1) << result.terminal << result.errors;
        EXPECT_EQ(linesFrom(result.errors, c.lines.front(), c.lines.size()), c.lines) << result.errors;
        // Only its messages: nothing of the name server, the lock or a database.
        EXPECT_EQ(linesOf(result.errors).size(), c.lines.size()) << result.errors;
        // A refused target ends as a corporate that cannot be restored does; a run without a
        // broker as one whose server cannot be defined.
        const bool noBroker = c.lines.front().rfind("ERROR [120096]", 0) == 0;
        EXPECT_TRUE(endsWithEndBanner(result.terminal, noBroker ? "" : kNotConverted)) << result.terminal;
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
        // The parser takes no option once a name came: one between the names is among them too.
        {"an option between the names", {"-d", db, "acme", "-s", "server", repo},
         {tooMany, "Options go before databaseName and repositoryDir: '-s' comes after them."}},
        // A password option as the last word has no value to hide.
        {"a password option last, after the names", {"-d", db, "acme", repo, "-P"},
         {tooMany, "Options go before databaseName and repositoryDir: '-P' comes after them."}},
        {"a word too many", {"-d", db, "acme", "my", repo},
         {tooMany, "'" + repo + "' is a word too many: the command takes two names, databaseName and repositoryDir "
                                "(quote a name that holds blanks)."}},
        {"an option as a value, then too many", {"-d", "-P", "pw", "acme", repo}, {tooMany, valueHint}},
        // A password option's value is found before it is hidden: the hint names the word it took.
        {"an option as a password's value, then too many", {"-P", "-d", db, "acme", repo},
         {tooMany, "-P took '-d' as its value (plain password for DBA user): an option's value is always the word "
                   "after it, even one that begins with '-'."}},
        // Each option's value is stepped over: an option after another is looked at too.
        {"an option after another that took an option as its value, then too many",
         {"-d", db, "-P", "-s", "server", "acme", repo},
         {tooMany, "-P took '-s' as its value (plain password for DBA user): an option's value is always the word "
                   "after it, even one that begins with '-'."}},
        {"an option as a value, then no directory", {"-d", "-P", "acme", repo},
         {"ERROR [110012]: The database directory '-P' does not exist.", valueHint}},
        // Of two options that took an option as their value, the first is told.
        {"two options as values, then no directory", {"-d", "-P", "-s", "-h", "acme", repo},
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
        // An option error is no refused target: it ends without "Repository not converted.".
        EXPECT_TRUE(endsWithEndBanner(run.output, commandLineError ? "" : kNotConverted)) << run.output;
    }
    // With no name, or with the option's value missing, the parser's own lines say it all (a
    // password option's too, whose missing value is no word to hide).
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"-d", db}, {"-d"}, {"-P"}, {"-p"}}) {
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        EXPECT_EQ(run.status, 1) << words.front();
        EXPECT_EQ(linesOf(run.errors).size(), 3u) << words.front() << "\n" << run.errors;
    }
}

// The modes the cases give a folder: no writing into it, no searching it.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kNotSearchable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read;

// Folders given a mode for a run, and the one line it prints (none: the checks pass, and the
// password is asked).
struct FolderCase {
    const char* name;
    std::vector<std::pair<std::string, fs::perms>> modes;
    std::vector<std::string> words;
    std::string line;
};

// Each folder the run writes into and may not write into or search ends the run before the
// password, the first in the checks' order told; deeper folders and a folder that is no project
// are left to the run.
TEST_F(StratmigEarlyChecksTest, AFolderTheAccountMayNotWriteIntoOrSearchEndsTheRunBeforeThePassword) {
    const std::string repo = repository();
    const std::string db = databases();
    ASSERT_TRUE(fs::is_directory(repo + "/BACKUP"));
    // Two projects by the tree's account: folders holding a "DBDUMP", with a "BACKUP"; and a
    // folder that holds no "DBDUMP".
    for (const char* folder : {"P1/DBDUMP", "P1/BACKUP", "P2/DBDUMP", "P2/BACKUP", "notes/deeper/BACKUP"}) {
        fs::create_directories(repo + "/" + folder);
    }
    Unprivileged account;
    const std::string unusable = account.prepare(dir.path(), db);
    if (!unusable.empty()) GTEST_SKIP() << unusable;
    const auto refused = [&](const std::string& right, const std::string& what, const std::string& folder) {
        return "ERROR [195143]: This run's account (" + account.name() + ") may not " + right + " the " + what +
               " '" + folder + "', where the conversion writes: give the account that right, or run the conversion "
               "as the account that owns the repository, and run again.";
    };
    const std::vector<std::string> words = {"-d", db, "acme", repo};
    const std::vector<FolderCase> cases = {
        {"-d", {{db, kReadOnly}}, words, refused("write into", "database directory", db)},
        {"the repository directory", {{repo, kReadOnly}}, words, refused("write into", "repository directory", repo)},
        {"its dump directory", {{repo + "/DBDUMP", kReadOnly}}, words,
         refused("write into", "dump directory", repo + "/DBDUMP")},
        {"its history directory, not searchable", {{repo + "/BACKUP", kNotSearchable}}, words,
         refused("search (x)", "history directory", repo + "/BACKUP")},
        {"a project directory", {{repo + "/P2", kReadOnly}}, words,
         refused("write into", "project directory", repo + "/P2")},
        {"a project's history directory", {{repo + "/P1/BACKUP", kReadOnly}}, words,
         refused("write into", "history directory", repo + "/P1/BACKUP")},
        {"neither writable nor searchable", {{repo + "/P1/BACKUP", fs::perms::owner_read}}, words,
         refused("write into or search (x)", "history directory", repo + "/P1/BACKUP")},
        // In the checks' order, the first refused is told.
        {"-d and the repository", {{repo, kReadOnly}, {db, kReadOnly}}, words,
         refused("write into", "database directory", db)},
        {"two projects", {{repo + "/P2", kReadOnly}, {repo + "/P1", kReadOnly}}, words,
         refused("write into", "project directory", repo + "/P1")},
        // Left to the run: a folder that is no project, and the folders below one.
        {"a folder that is no project", {{repo + "/notes", kReadOnly}, {repo + "/notes/deeper/BACKUP", kReadOnly}},
         words, ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<FolderMode>> modes;
        for (const auto& [folder, mode] : c.modes) modes.push_back(std::make_unique<FolderMode>(folder, mode));
        bool prompted = false;
        const TerminalProgram::Result result = runOnTerminal(c.words, prompted, "", account.through());
        EXPECT_EQ(result.status, 1) << result.terminal << result.errors;
        if (c.line.empty()) {
            EXPECT_TRUE(prompted) << result.terminal << result.errors;
            continue;
        }
        EXPECT_FALSE(prompted) << result.terminal;
        EXPECT_EQ(linesOf(result.errors), std::vector<std::string>{c.line}) << result.errors;
        EXPECT_TRUE(endsWithEndBanner(result.terminal, kNotConverted)) << result.terminal;
        EXPECT_FALSE(fs::exists(db + "/acme.db"));
    }
}

// The rights checked are those the run acts with (its effective account), not those of the
// account that started it: a run whose real account is nobody while it acts as root passes the
// check of a folder that only root may write into.
TEST_F(StratmigEarlyChecksTest, TheRightsCheckedAreThoseTheRunActsWith) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root acts as itself with another real account";
    const passwd* nobody = ::getpwnam("nobody");
    const std::string setpriv = onPath("setpriv");
    if (nobody == nullptr || setpriv.empty()) GTEST_SKIP() << "no setpriv or no account nobody";
    const std::string db = databases();
    const FolderMode onlyRoot(db, kReadOnly | fs::perms::owner_write);
    bool prompted = false;
    const TerminalProgram::Result result = runOnTerminal({"-d", db, "acme", repository()}, prompted, "",
                                                         {setpriv, "--ruid=" + std::to_string(nobody->pw_uid)});
    EXPECT_TRUE(prompted) << result.terminal << result.errors;
}

// A folder on a file system mounted read-only (here the folder mounted read-only over itself,
// in a mount namespace of the run's own) is told as such.
TEST_F(StratmigEarlyChecksTest, AFolderOnAReadOnlyFileSystemEndsTheRunBeforeThePassword) {
    const std::string unshare = onPath("unshare");
    if (unshare.empty()) GTEST_SKIP() << "no unshare to mount a folder read-only";
    // The words that run a program with folder mounted read-only over itself.
    const auto readOnly = [&](const std::string& folder) {
        std::vector<std::string> words = {unshare, "--mount"};
        if (::geteuid() != 0) words.push_back("--map-root-user");
        for (const std::string& word : {std::string("/bin/sh"), std::string("-c"),
                                        std::string("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                                                    "exec \"$@\""),
                                        folder}) {
            words.push_back(word);
        }
        return words;
    };
    std::vector<std::string> probe = readOnly(databases());
    for (const std::string& word :
         {std::string("/bin/sh"), std::string("-c"), std::string("! touch \"$0/x\""), databases()}) {
        probe.push_back(word);
    }
    const ProgramResult mounted = testsupport::runProgram(probe);
    if (mounted.status != 0) GTEST_SKIP() << "cannot mount a folder read-only here: " << mounted.errors;
    const auto readOnlyLine = [](const std::string& what, const std::string& folder) {
        return "ERROR [195144]: The " + what + " '" + folder + "' is on a file system mounted read-only, where the "
               "conversion cannot write: mount it read-write, or convert a copy on a writable file system, and run "
               "again.";
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {databases(), readOnlyLine("database directory", databases())},
        {repository(), readOnlyLine("repository directory", repository())},
    };
    for (const auto& [folder, line] : cases) {
        SCOPED_TRACE(folder);
        bool prompted = false;
        const TerminalProgram::Result result =
            runOnTerminal({"-d", databases(), "acme", repository()}, prompted, "", readOnly(folder));
        EXPECT_FALSE(prompted) << result.terminal;
        EXPECT_EQ(result.status, 1) << result.terminal << result.errors;
        EXPECT_EQ(linesOf(result.errors), std::vector<std::string>{line}) << result.errors;
        EXPECT_TRUE(endsWithEndBanner(result.terminal, kNotConverted)) << result.terminal;
    }
}

}  // namespace

}  // namespace stratmig_early_checks_test
