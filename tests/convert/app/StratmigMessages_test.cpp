// What stratmig tells an administrator when a run cannot start, each with its status: no
// stand-in at the broker's address (what to start said first), no home (neither ZQ_HOME nor
// one found from the program's path), the build's and an installed copy run without ZQ_HOME
// (the installed with-services.sh finding the installed stand-in), no password and no
// terminal, the new database's password asked twice on a terminal (empty and differing
// answers refused), a command-line error with its hint, "--help" and "--version", a mistyped
// setting that is warned about while the password prompt still works, and a setting of the
// environment that the installation's file replaced.
#include "tests/convert/app/StratmigRun.h"
#include "tests/support/TerminalProgram.h"

#include "base/ProgramHome.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"

#include <algorithm>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_messages_test {

namespace {

using namespace stratmigtest;
using testsupport::TerminalProgram;

constexpr char kPrompt[] = "Password for user DBA: ";
constexpr char kPromptAgain[] = "Password for user DBA, again: ";
constexpr char kUsageLine[] = "Usage: stratmig [options] databaseName repositoryDir";

SampleOptions withoutProjects() {
    SampleOptions options;
    options.withoutProjects = true;
    return options;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class StratmigMessagesTest : public StratmigTest {
protected:
    std::vector<std::string> conversion(const std::string& program, const std::string& database) {
        return {program, services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(), database, repository()};
    }
};

TEST_F(StratmigMessagesTest, WithoutAStandInTheStackSaysWhereTheBrokerWasAndWhatToStart) {
    writeSample(withoutProjects());
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    const ProgramResult run = testsupport::runProgram({stratmig(), "-ZQ_brokerport=" + std::to_string(port),
                                                       "-ZQ_orb_timeout=3000", "-d", dir.path(), "-P", kPassword,
                                                       "db", repository()});
    EXPECT_EQ(run.status, 1);
    const std::string line = "ERROR [120096]: No broker answers on localhost, port " + std::to_string(port) +
                             ": start the tool family's servers, or run the program through "
                             "scripts/with-services.sh.";
    // What to do is the stack's first line; the lines of the call that failed follow it: the
    // question whether the broker answers, before the password, so the run tries no server
    // definition.
    const std::vector<std::string> lines = linesOf(run.errors);
    ASSERT_GE(lines.size(), 3u) << run.errors;
    EXPECT_EQ(lines[0], line) << run.errors;
    EXPECT_EQ(lines[1], "ERROR [120057]: Waiting for the reply of qz_broker on localhost failed.") << run.errors;
    EXPECT_FALSE(contains(run.errors, "[112116]")) << run.errors;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << run.errors;
    EXPECT_EQ(lines.back(), "SYSERR [000111]: Connection refused") << run.errors;
}

// Neither ZQ_HOME nor a home beside the program, nor the built-in default: the messages say what
// to set instead of "(Message not available)".
TEST_F(StratmigMessagesTest, WithoutAnyHomeTheMessagesSayThatZqHomeMustNameIt) {
    if (ProgramHome::holdsCatalogue(ProgramHome::builtInDefault())) GTEST_SKIP() << "the built-in home exists here";
    fs::create_directories(dir.file("loose"));
    // The same program under another path (its own path is what it finds its home from).
    std::error_code linked;
    fs::create_hard_link(stratmig(), dir.file("loose/stratmig"), linked);
    if (linked) fs::copy_file(stratmig(), dir.file("loose/stratmig"));
    const ProgramResult run = testsupport::runProgram({dir.file("loose/stratmig"), "db"}, {}, {"ZQ_HOME"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.errors, ProgramHome::noCatalogueText())) << run.errors;
    EXPECT_FALSE(contains(run.errors, "(Message not available)\n")) << run.errors;
}

// The build's own program finds the checkout's home through <build>/home; an installed copy
// (cmake --install) finds the home installed beside its bin/ and converts with no ZQ_HOME.
TEST_F(StratmigMessagesTest, TheBuildsAndAnInstalledProgramRunWithoutZqHome) {
    const ProgramResult help = testsupport::runProgram({stratmig(), "-help"}, {}, {"ZQ_HOME"});
    EXPECT_EQ(help.status, 1);
    EXPECT_TRUE(hasLine(help.errors, kUsageLine)) << help.errors;

    const std::string prefix = dir.file("installed");
    const ProgramResult install = testsupport::runProgram(
        {"cmake", "--install", std::getenv("STRATMIG_BINARY_DIR"), "--prefix", prefix}, {}, {"DESTDIR"});
    ASSERT_EQ(install.status, 0) << install.output << install.errors;
    for (const char* file : {"bin/stratmig", "bin/dbinit", "bin/dberase", "bin/zqservices", "home/etc/zqenv.zqenv",
                             "scripts/with-services.sh"}) {
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    }
    writeSample(withoutProjects());
    std::vector<std::string> arguments = conversion(prefix + "/bin/stratmig", "installed");
    arguments.insert(arguments.end() - 2, {"-P", kPassword});
    const ProgramResult run = testsupport::runProgram(arguments, {}, {"ZQ_HOME"});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, kSuccessLine)) << run.errors;

    // The installed script, run from another directory, starts the installed stand-in by
    // itself (no ZQSERVICES, no ZQ_HOME), its state file kept in the test's directory.
    fs::remove_all(repository());
    writeSample(withoutProjects());
    fs::create_directory(dir.file("elsewhere"));
    fs::create_directory(dir.file("state"));
    fs::permissions(dir.file("state"), fs::perms::owner_all);
    const ProgramResult script = testsupport::runProgram(
        {"bash", "-c",
         "cd \"$1\" && \"$2/scripts/with-services.sh\" \"$2/bin/stratmig\" -d \"$3\" -P \"$4\" script \"$5\"",
         "bash", dir.file("elsewhere"), prefix, dir.path(), kPassword, repository()},
        {"ZQ_services_state=" + dir.file("state/definitions") + ";PW"}, {"ZQ_HOME", "ZQSERVICES"});
    EXPECT_EQ(script.status, 0) << script.output << script.errors;
    EXPECT_TRUE(hasLine(script.errors, kSuccessLine)) << script.errors;
    EXPECT_TRUE(fs::exists(databaseFile("script")));
}

TEST_F(StratmigMessagesTest, WithoutAPasswordOrATerminalItSaysThatMinusPGivesIt) {
    writeSample(withoutProjects());
    const ProgramResult run = testsupport::runProgram(conversion(stratmig(), "db"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(hasLine(run.errors,
                        "ERROR [110070]: A password is needed and there is no terminal to ask for it on: give it "
                        "with -P <password>, or scrambled with -p <scrambled password>."))
        << run.errors;
    EXPECT_FALSE(fs::exists(databaseFile("db")));
}

// The new database's password on a terminal: an empty one is refused, two different ones
// fail, the same twice converts; a mistyped setting before them is warned about and leaves
// the prompt working.
TEST_F(StratmigMessagesTest, TheNewDatabasesPasswordIsAskedTwiceAndMustNotBeEmpty) {
    writeSample(withoutProjects());
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // typed after each prompt, in order
        int status;
        const char* line;  // a line of the error stack, or the success line
    };
    const Case cases[] = {
        {"empty", {"\n"}, 1, "ERROR [110071]: The password of a new database must not be empty."},
        {"differing", {"one\n", "two\n"}, 1, "ERROR [110072]: The two passwords typed differ; the new database was not made."},
        {"the same twice", {"same\n", "same\n"}, 0, kSuccessLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = "db" + std::to_string(&c - cases);
        if (c.status == 0) {
            fs::remove_all(repository());
            writeSample(withoutProjects());
        }
        std::vector<std::string> arguments = conversion(stratmig(), database);
        arguments.insert(arguments.begin() + 1, "-ZQ_orb_timout=5");
        TerminalProgram run(arguments, TerminalProgram::kInputAndOutput);
        ASSERT_TRUE(run.started());
        const char* prompts[] = {kPrompt, kPromptAgain};
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_TRUE(run.waitFor(prompts[i])) << run.terminal();
            run.type(c.keys[i]);
        }
        const TerminalProgram::Result result = run.finish();
        EXPECT_EQ(result.status, c.status) << result.terminal << result.errors;
        EXPECT_TRUE(hasLine(result.errors, c.line)) << result.errors;
        EXPECT_EQ(contains(result.terminal, kPromptAgain), c.keys.size() == 2) << result.terminal;
        EXPECT_EQ(fs::exists(databaseFile(database)), c.status == 0);
        EXPECT_TRUE(contains(result.errors, "WARNING [120097]: The setting ZQ_orb_timout")) << result.errors;
        ServerRecord record;
        if (definition(record)) {
            EXPECT_EQ(nameServerHandle()->removeServerDefinition(record.implemId()), 0);
        }
    }
}

TEST_F(StratmigMessagesTest, ACommandLineErrorEndsWithTheHintToTryHelp) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"-q", "db", "dir"}, {"db"}, {"-d"}}) {
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        SCOPED_TRACE(words.front());
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> lines = linesOf(run.errors);
        ASSERT_GE(lines.size(), 2u) << run.errors;
        EXPECT_EQ(lines.back(), "Try 'stratmig --help' for the usage and the options.") << run.errors;
        EXPECT_EQ(lines[lines.size() - 2], "ERROR [011042]: Invalid command line of stratmig.") << run.errors;
    }
    // "-h" typed for help: under the parser's line, what -h is and where the usage is.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{"-h"}, {"-d", "db", "-h"}}) {
        std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        SCOPED_TRACE(words.size());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(linesOf(run.errors),
                  (std::vector<std::string>{
                      "ERROR [011037]: Option -h needs a value.",
                      "-h names the database server's host and needs a value (-h <host>); --help shows the usage.",
                      "ERROR [011042]: Invalid command line of stratmig.",
                      "Try 'stratmig --help' for the usage and the options."}));
    }
    // Another option without its value gets no such line.
    const ProgramResult noDirectory = testsupport::runProgram({stratmig(), services.brokerPortArgument(), "-d"});
    EXPECT_FALSE(contains(noDirectory.errors, "195135")) << noDirectory.errors;
    EXPECT_FALSE(contains(noDirectory.errors, "-h names")) << noDirectory.errors;
    // The help request itself gets no hint.
    const ProgramResult help = testsupport::runProgram({stratmig(), services.brokerPortArgument(), "-help"});
    EXPECT_FALSE(contains(help.errors, "195070")) << help.errors;
}

// "--help" answers with this platform's text, at most 40 lines: the usage marking -d and the
// two names as required, the options, the settings, the statuses and an example. The tool
// family's text, with the database tools' notes, stays the answer to "-help".
TEST_F(StratmigMessagesTest, DoubleDashHelpAndVersionPrintOnStandardOutputAndEndWithZero) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--help"}, {"-d", "x", "db", "--help"}, {"--version", "--help"}}) {
        std::vector<std::string> arguments = {stratmig()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        SCOPED_TRACE(words.back());
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const std::vector<std::string> lines = linesOf(run.output);
        EXPECT_LE(lines.size(), 40u) << run.output;
        EXPECT_EQ(lines.front(), "Usage: stratmig -d <directory> [options] databaseName repositoryDir") << run.output;
        EXPECT_TRUE(contains(run.output, "Required: -d, databaseName")) << run.output;
        bool dRequired = false;
        for (const std::string& line : lines) {
            if (line.rfind("  -d <directory>", 0) == 0) dRequired = contains(line, "required");
        }
        EXPECT_TRUE(dRequired) << run.output;
        for (const char* part : {"  --password-file <file>", "  -P <password>", "  -p <scrambled>", "  -s <server>",
                                 "  -h <host>", "--help",
                                 "--version", "-ZQ_name=value", "ZQ_HOME", "ZQ_brokerport", "ZQ_orb_timeout",
                                 "ZQ_progress_delay", "130 SIGINT", "143 SIGTERM", "129 SIGHUP", "Example"}) {
            EXPECT_TRUE(contains(run.output, part)) << part << "\n" << run.output;
        }
        EXPECT_FALSE(contains(run.output, "dbsrv50")) << run.output;
    }
    const ProgramResult family = testsupport::runProgram({stratmig(), services.brokerPortArgument(), "-help"});
    EXPECT_EQ(family.status, 1);
    EXPECT_TRUE(hasLine(family.errors, kUsageLine)) << family.errors;
    // The four notes of the database tools, and the line after them.
    EXPECT_TRUE(contains(family.errors, "Note for using the single server configuration:")) << family.errors;
    EXPECT_TRUE(hasLine(family.errors,
                        "Here -s and -h are only kept in the server definition; the database is the local file "
                        "<directory>/<databaseName>.db."))
        << family.errors;
    const ProgramResult version = testsupport::runProgram({stratmig(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.errors, "");
    ASSERT_EQ(linesOf(version.output).size(), 1u) << version.output;
    EXPECT_EQ(version.output.rfind("Stratmig V7.1.1-F\t", 0), 0u) << version.output;

    // After "--" the word is a positional value like any other, either request's.
    for (const char* request : {"--help", "--version"}) {
        SCOPED_TRACE(request);
        const ProgramResult after = testsupport::runProgram({stratmig(), services.brokerPortArgument(), "--", request});
        EXPECT_EQ(after.status, 1);
        EXPECT_TRUE(contains(after.errors, "11039")) << after.errors;
        EXPECT_FALSE(contains(after.output, "Usage: stratmig")) << after.output;
    }
}

// A plain setting of the environment that the installation's file replaces is warned about
// once, naming the value in force and both ways to have the environment's; the run goes on as
// before. A setting of mode PW there, or the same setting on the command line, is in force and
// warned about by no one.
TEST_F(StratmigMessagesTest, ASettingOfTheEnvironmentThatTheInstallationsFileReplacedIsWarnedAbout) {
    const char* home = std::getenv("ZQ_HOME");
    ASSERT_NE(home, nullptr);
    ZQFileEnvironment file(ZQBaseEnvPart::installationFile(String(home)));
    ASSERT_EQ(file.reload(), 0);
    const ZQVar* port = file.getVar("ZQ_brokerport");
    ASSERT_NE(port, nullptr);
    const std::string filePath = ZQBaseEnvPart::installationFile(String(home)).fullName();
    const std::string warning = "WARNING [195124]: The setting ZQ_brokerport=7400 of the environment gives way to " +
                                std::string(port->value().chars()) + " from the installation's file '" + filePath +
                                "': to use 7400, set ZQ_brokerport='7400;PW' in the environment, or give "
                                "-ZQ_brokerport=7400 on the command line.";
    struct Case {
        const char* name;
        std::string environment;
        std::vector<std::string> words;
        int warnings;
    };
    const Case cases[] = {
        {"plain", "ZQ_brokerport=7400", {"-help"}, 1},
        {"of mode PW", "ZQ_brokerport=7400;PW", {"-help"}, 0},
        {"given again on the command line", "ZQ_brokerport=7400", {"-ZQ_brokerport=7400", "-help"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {stratmig()};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        const ProgramResult run = testsupport::runProgram(arguments, {c.environment});
        EXPECT_EQ(run.status, 1) << run.errors;
        const std::vector<std::string> lines = linesOf(run.errors);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), c.warnings) << run.errors;
        EXPECT_EQ(contains(run.errors, "195124"), c.warnings > 0) << run.errors;
        EXPECT_TRUE(hasLine(run.errors, kUsageLine)) << run.errors;
    }
    // A whole run: warned once, and converted as ever.
    writeSample(withoutProjects());
    std::vector<std::string> arguments = conversion(stratmig(), "warned");
    arguments.insert(arguments.end() - 2, {"-P", kPassword});
    const ProgramResult run = testsupport::runProgram(arguments, {"ZQ_reposerver_program=elsewhere"});
    EXPECT_EQ(run.status, 0) << run.errors;
    int warnings = 0;
    for (const std::string& line : linesOf(run.errors)) {
        warnings += line.rfind("WARNING [195124]: The setting ZQ_reposerver_program=elsewhere ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1) << run.errors;
    EXPECT_TRUE(hasLine(run.errors, kSuccessLine)) << run.errors;
}

}  // namespace

}  // namespace stratmig_messages_test
