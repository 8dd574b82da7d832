// DbToolOptions over a Database: the declared argument and options with their texts, the
// four help notes, the user DBA and ZQ_dbms, lower-casing, the password rules (-P over -p
// over the prompt, the prompt through a pseudo-terminal and without a terminal on standard
// input, whatever standard output is; the later prompt only when no password came, a plain
// password too long to scramble refused), the ZQ_masterserver defaults, disconnecting the
// connected database before a parameter changes, and the database server's command line, read
// back into the same values.
#include "database/DbToolOptions.h"

#include "base/ArgVector.h"
#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "base/ZQVar.h"
#include "database/Database.h"
#include "database/SSADbHandler.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/database/PseudoTerminal.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace db_tool_options_test {

namespace {

using handlertest::stackNumbers;

constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;

std::string plainOf(const Database& database) {
    return database.crypted() ? unscramble(database.password()).chars() : database.password().chars();
}

// An option set whose tool never prompts.
class SilentOptions : public DbToolOptions {
public:
    using DbToolOptions::DbToolOptions;
    bool mayPrompt() override { return false; }
};

// A silent option set that asks later, as a tool does once its own checks passed, and that may
// take a password it read elsewhere.
class LaterOptions : public SilentOptions {
public:
    using SilentOptions::SilentOptions;
    using DbToolOptions::promptUnlessGiven;
    using DbToolOptions::takePlainPassword;
};

class DbToolOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SSADbHandler::install();
        environment_.unset("ZQ_masterserver");
        environment_.unset("ZQ_MASTERSERVER");
        previous_ = ZQUBEnvironment::setInstance(&configuration_);
        configuration_.reload();
        ExceptionHandler::instance().clear();
        database = std::make_unique<Database>();
    }
    void TearDown() override {
        if (Database::connected() != nullptr) SSADbHandler::of(*Database::connected())->disconnect();
        database.reset();
        ZQUBEnvironment::setInstance(previous_);
        ExceptionHandler::instance().clear();
    }

    // Parses "stratmig <words>" into database; answers parse's result.
    int parse(const std::string& words) {
        DbToolOptions options(*database, String(("stratmig " + words).c_str()));
        return options.parse();
    }

    // A database file in dir, connected through database.
    void connectDatabase() {
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(dir.file("repo.db"), kPageSize, kPassword, error)) << error;
        database->setDirectory(String(dir.path().c_str()));
        database->setDatabaseName("repo");
        database->setPassword(String(kPassword), 0);
        ASSERT_EQ(SSADbHandler::of(*database)->connect(), 0);
    }

    testsupport::TempDir dir;
    std::unique_ptr<Database> database;

private:
    testsupport::EnvironmentGuard environment_;
    ZQUBEnvironment configuration_;
    ZQUBEnvironment* previous_ = nullptr;
};

TEST_F(DbToolOptionsTest, DeclaresTheArgumentAndTheOptions) {
    DbToolOptions options(*database, String("stratmig"));
    struct Expected {
        const char* name;
        ToolValueKind kind;
        const char* description;
    };
    const Expected expected[] = {
        {"s", ToolValueKind::string, "database server name"},
        {"h", ToolValueKind::string, "database server hostname"},
        {"d", ToolValueKind::directory, "database directory"},
        {"p", ToolValueKind::string, "crypted password for DBA user"},
        {"P", ToolValueKind::string, "plain password for DBA user"},
    };
    for (const Expected& e : expected) {
        const ToolOption* option = options.findOption(e.name);
        ASSERT_NE(option, nullptr) << e.name;
        EXPECT_EQ(option->kind(), e.kind) << e.name;
        EXPECT_EQ(option->flags(), 0) << e.name;
        EXPECT_STREQ(option->description().chars(), e.description);
    }
    const std::string usage = options.usage(false).chars();
    EXPECT_NE(usage.find("databaseName"), std::string::npos) << usage;
    // The options in their declared order.
    size_t previous = 0;
    for (const Expected& e : expected) {
        size_t at = usage.find(e.description);
        ASSERT_NE(at, std::string::npos) << e.description;
        EXPECT_GT(at, previous) << e.description;
        previous = at;
    }
    EXPECT_EQ(std::string(database->userName().chars()), "DBA");
    ZQVar* dbms = ZQUBEnvironment::instance()->getVar(ZQKey::dbms);
    ASSERT_NE(dbms, nullptr);
    EXPECT_STREQ(dbms->value().chars(), "sqlany");
    EXPECT_EQ(dbms->mode(), ZQVar::PW);
}

TEST_F(DbToolOptionsTest, TheHelpTextEndsWithTheFourNotes) {
    ZQ_Host local;
    const std::string host = local.name() != nullptr ? local.name() : "localhost";
    const std::string notes =
        "Note: the -s and -h options specify the name of the SSA-server\n"
        "      and the name of the host where the SSA-server is running;\n"
        "      the default for the -h option is the local host (" + host + "), the default for the -s\n"
        "      option is the name of the database.\n"
        "      The -d option specifies the name of the directory where the\n"
        "      database files reside.\n"
        "      When no password is specified, the Orvane tools will prompt\n"
        "      for it.\n"
        "\n"
        "Note for using the Orvane master/slave-server configuration:\n"
        "     The SSA-server (dbsrv50.exe) has to be started as an NT-service\n"
        "     on the master-server-host (Orvane option -h).\n"
        "     On slave-servers the dbclient.exe will be started automatically.\n"
        "     Note that when dbsrv50.exe is not started, the Orvane tools\n"
        "     will start dbeng50.exe instead, which prohibits several database servers.\n"
        "     Be sure to specify same server-name:\n"
        "          i.e. Orvane -s option == dbsrv50 -n option.\n"
        "\n"
        "Note for using the single server configuration:\n"
        "     Don't specify the -h option or be sure to specify your own\n"
        "     hostname after the Orvane -h option. The dbeng50.exe will\n"
        "     be started automatically.  When you specify the wrong value for\n"
        "     -h, dbclient.exe will be started which will be unable to find\n"
        "     a dbsrv50.exe.\n"
        "\n"
        "dbsrv50.exe, dbclient.exe and dbeng50.exe are programs of SQL Anywhere;\n"
        "see the SQL Anywhere documentation for details.\n";
    DbToolOptions options(*database, String("stratmig"));
    const std::string usage = options.usage(false).chars();
    ASSERT_GE(usage.size(), notes.size() + 2);
    EXPECT_EQ(usage.substr(usage.size() - notes.size() - 2), "\n\n" + notes);
}

TEST_F(DbToolOptionsTest, ValuesReachTheDatabaseAndNamesAreLowerCased) {
    ASSERT_EQ(parse("-s SrvName -h HOST.Example -d /Data/Dir -P pw MyRepo"), 0);
    EXPECT_STREQ(database->server().chars(), "srvname");
    EXPECT_STREQ(database->host().chars(), "host.example");
    EXPECT_STREQ(database->directory().chars(), "/Data/Dir");
    EXPECT_STREQ(database->databaseName().chars(), "MyRepo");
    EXPECT_STREQ(database->userName().chars(), "DBA");
}

TEST_F(DbToolOptionsTest, PasswordPrecedence) {
    const String crypted = scramble(String("from-p"));
    struct Case {
        std::string words;
        std::string plain;
    };
    const std::vector<Case> cases = {
        {"-p " + std::string(crypted.chars()) + " -P from-P repo", "from-P"},
        {"-P from-P -p " + std::string(crypted.chars()) + " repo", "from-P"},
    };
    for (const Case& c : cases) {
        database->setPassword(String("before"), 0);
        ASSERT_EQ(parse(c.words), 0) << c.words;
        EXPECT_EQ(database->crypted(), 1) << c.words;
        EXPECT_EQ(plainOf(*database), c.plain) << c.words;
        EXPECT_TRUE(stackNumbers().empty()) << c.words;
    }
    // An empty plain password is a password too: the prompt is not shown.
    std::vector<std::string> words = {"stratmig", "-P", "", "repo"};
    std::vector<char*> vector;
    for (std::string& word : words) vector.push_back(&word[0]);
    vector.push_back(nullptr);
    int count = static_cast<int>(words.size());
    char** arguments = vector.data();
    DbToolOptions options(*database, count, arguments);
    ASSERT_EQ(options.parse(), 0);
    EXPECT_EQ(database->crypted(), 1);
    EXPECT_EQ(plainOf(*database), "");
    // -p alone is taken as written.
    ASSERT_EQ(parse("-p " + std::string(crypted.chars()) + " repo"), 0);
    EXPECT_EQ(database->password(), crypted);
    EXPECT_EQ(database->crypted(), 1);
}

TEST_F(DbToolOptionsTest, WithoutPromptingThePasswordStays) {
    database->setPassword(String("kept"), 0);
    SilentOptions options(*database, String("stratmig repo"));
    EXPECT_EQ(options.parse(), 0);
    EXPECT_STREQ(database->password().chars(), "kept");
    EXPECT_EQ(database->crypted(), 0);
}

// The later prompt asks only when no password came: not after -P, -p or a password taken from
// elsewhere. Standard input is no terminal here, so a prompt fails with ENOTTY and 110070.
TEST_F(DbToolOptionsTest, TheLaterPromptAsksOnlyWhenNoPasswordCame) {
    const std::string crypted = scramble(String("from-p")).chars();
    const struct {
        std::string words;
        const char* taken;  // given to takePlainPassword after the parse, when not null
        int asked;          // promptUnlessGiven's answer
        std::string plain;  // the database's password then
    } cases[] = {
        {"-p " + crypted + " repo", nullptr, 0, "from-p"},
        {"-P from-P repo", nullptr, 0, "from-P"},
        {"repo", "from-file", 0, "from-file"},
        {"repo", nullptr, -1, "kept"},
        {"repo", "", 0, ""},
    };
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(none, 0);
    ASSERT_EQ(dup2(none, STDIN_FILENO), STDIN_FILENO);
    close(none);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words + (c.taken != nullptr ? " and a password taken" : ""));
        ExceptionHandler::instance().clear();
        database->setPassword(String("kept"), 0);
        LaterOptions options(*database, String(("stratmig " + c.words).c_str()));
        EXPECT_EQ(options.parse(), 0);
        if (c.taken != nullptr) {
            EXPECT_EQ(options.takePlainPassword(String(c.taken)), 0);
        }
        EXPECT_EQ(options.promptUnlessGiven(), c.asked);
        EXPECT_EQ(plainOf(*database), c.plain);
        EXPECT_EQ(stackNumbers(), c.asked == 0 ? std::vector<int>{} : (std::vector<int>{ENOTTY, 110070}));
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// A plain password too long for its scrambled form fails, with ERROR 11081, whether -P gave it or
// the tool took it from elsewhere, and leaves the database's password as it was; the longest
// that fits is taken.
TEST_F(DbToolOptionsTest, APlainPasswordTooLongToScrambleIsRefused) {
    const std::string longest(scrambleMaxPlainLength, 'x');
    const std::string tooLong = longest + "x";
    for (const bool fromOption : {true, false}) {
        SCOPED_TRACE(fromOption ? "-P" : "taken");
        for (const std::string& plain : {longest, tooLong}) {
            ExceptionHandler::instance().clear();
            database->setPassword(String("kept"), 0);
            const bool fits = plain.size() == longest.size();
            LaterOptions options(*database, String(("stratmig " + (fromOption ? "-P " + plain + " " : "") + "repo").c_str()));
            const int parsed = options.parse();
            const int taken = fromOption ? parsed : options.takePlainPassword(String(plain.c_str()));
            EXPECT_EQ(taken, fits ? 0 : -1) << plain.size();
            EXPECT_EQ(plainOf(*database), fits ? plain : "kept") << plain.size();
            EXPECT_EQ(stackNumbers(), fits ? std::vector<int>{} : std::vector<int>{11081}) << plain.size();
        }
    }
}

TEST_F(DbToolOptionsTest, AFailingParseIsAnsweredAsIs) {
    database->setPassword(String("kept"), 0);
    EXPECT_EQ(parse("-P pw"), -1);  // no database name
    EXPECT_FALSE(stackNumbers().empty());
    EXPECT_STREQ(database->password().chars(), "kept");
}

TEST_F(DbToolOptionsTest, MasterServerFillsAnEmptyHostAndServerAsWritten) {
    ZQUBEnvironment::instance()->set(ZQKey::masterserver, "Master1", ZQVar::PW);
    // Each into a database of its own: the host and the server are filled each on its own.
    const struct {
        const char* words;
        const char* host;
        const char* server;
    } cases[] = {
        {"-P pw repo", "Master1", "Master1"},
        {"-s OWN -P pw repo", "Master1", "own"},
        {"-h OwnHost -P pw repo", "ownhost", "Master1"},
        {"-s OWN -h OwnHost -P pw repo", "ownhost", "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        database = std::make_unique<Database>();
        ASSERT_EQ(parse(c.words), 0);
        EXPECT_STREQ(database->host().chars(), c.host);
        EXPECT_STREQ(database->server().chars(), c.server);
    }
}

TEST_F(DbToolOptionsTest, WithoutMasterServerHostAndServerStayEmpty) {
    ASSERT_EQ(parse("-P pw repo"), 0);
    EXPECT_TRUE(database->host().isEmpty());
    EXPECT_TRUE(database->server().isEmpty());
}

TEST_F(DbToolOptionsTest, SettingParametersOfTheConnectedDatabaseDisconnectsIt) {
    connectDatabase();
    {
        DbToolOptions options(*database, String("stratmig -P other repo"));
        EXPECT_EQ(Database::connected(), nullptr);  // the user name was set
    }
    ASSERT_EQ(SSADbHandler::of(*database)->connect(), 0);
    // The password set, plain or scrambled.
    for (const std::string& given : {std::string("-P other"), "-p " + std::string(scramble(String("other")).chars())}) {
        SCOPED_TRACE(given);
        database->setPassword(String(kPassword), 0);
        SilentOptions options(*database, String(("stratmig " + given + " repo").c_str()));
        ASSERT_EQ(SSADbHandler::of(*database)->connect(), 0);
        EXPECT_EQ(options.parse(), 0);
        EXPECT_EQ(Database::connected(), nullptr);
        EXPECT_EQ(plainOf(*database), "other");
        EXPECT_TRUE(stackNumbers().empty());
    }
    // A password the tool takes from elsewhere after the parse disconnects it too.
    LaterOptions later(*database, String("stratmig repo"));
    EXPECT_EQ(later.parse(), 0);
    database->setPassword(String(kPassword), 0);
    ASSERT_EQ(SSADbHandler::of(*database)->connect(), 0);
    EXPECT_EQ(later.takePlainPassword(String("taken")), 0);
    EXPECT_EQ(Database::connected(), nullptr);
    EXPECT_EQ(plainOf(*database), "taken");
    // The host and the server taken from ZQ_masterserver, or the server alone, the password left
    // as it was.
    ZQUBEnvironment::instance()->set(ZQKey::masterserver, "Master1", ZQVar::PW);
    for (const char* words : {"stratmig repo", "stratmig -h own repo"}) {
        SCOPED_TRACE(words);
        database->setPassword(String(kPassword), 0);
        database->setHost(String());
        database->setServer(String());
        SilentOptions options(*database, String(words));
        ASSERT_EQ(SSADbHandler::of(*database)->connect(), 0);
        EXPECT_EQ(options.parse(), 0);
        EXPECT_EQ(Database::connected(), nullptr);
        EXPECT_STREQ(database->server().chars(), "Master1");
        EXPECT_EQ(plainOf(*database), kPassword);
    }
}

TEST_F(DbToolOptionsTest, ThePromptAsksForTheUsersPasswordOnTheTerminal) {
    handlertest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    Database* target = database.get();
    ASSERT_TRUE(terminal.start([target] {
        DbToolOptions options(*target, String("stratmig repo"));
        const int result = options.parse();
        return std::to_string(result) + "|" + std::to_string(ExceptionHandler::instance().count()) + "|" +
               std::to_string(target->crypted()) + "|" + plainOf(*target);
    }));
    ASSERT_TRUE(terminal.waitFor("Password for user DBA: "));
    terminal.type("s3cr\x7f" "et\n");
    EXPECT_EQ(terminal.finish(), "0|0|1|s3cet");
    EXPECT_EQ(terminal.output(), "Password for user DBA: ****\b \b**\n\n");
}

// A message an earlier step left on the stack (a warning) is no failed prompt: the password
// typed is taken, and the message stays; for a new database, whose password is asked a second
// time, the second prompt too.
TEST_F(DbToolOptionsTest, AMessageLeftOnTheStackBeforeThePromptIsNoFailedPrompt) {
    for (const bool newDatabase : {false, true}) {
        SCOPED_TRACE(newDatabase ? "a new database" : "an existing database");
        handlertest::PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        Database* target = database.get();
        ASSERT_TRUE(terminal.start([target, newDatabase] {
            ExceptionHandler& stack = ExceptionHandler::instance();
            stack.add(WARNING, String("left by an earlier step"));
            LaterOptions options(*target, String("stratmig repo"));
            options.setNewDatabase(newDatabase);
            const int parsed = options.parse();
            const int asked = options.promptUnlessGiven();
            return std::to_string(parsed) + "|" + std::to_string(asked) + "|" + std::to_string(stack.count()) + "|" +
                   plainOf(*target);
        }));
        ASSERT_TRUE(terminal.waitFor("Password for user DBA: "));
        terminal.type("s3cret\n");
        if (newDatabase) {
            ASSERT_TRUE(terminal.waitFor("Password for user DBA, again: ")) << terminal.output();
            terminal.type("s3cret\n");
        }
        EXPECT_EQ(terminal.finish(), "0|0|1|s3cret");
    }
}

TEST_F(DbToolOptionsTest, WithoutATerminalThePromptFailsTheParse) {
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int none = open("/dev/null", O_RDONLY);
    ASSERT_GE(none, 0);
    ASSERT_EQ(dup2(none, STDIN_FILENO), STDIN_FILENO);
    close(none);
    database->setPassword(String("kept"), 0);
    const int result = parse("repo");
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(result, -1);
    // The system's error, and above it what to do: give -P or -p.
    ASSERT_EQ(stackNumbers(), (std::vector<int>{ENOTTY, 110070}));
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(ExceptionHandler::instance().at(1).severity(), ERROR);
    EXPECT_STREQ(database->password().chars(), "kept");
}

// Whether a failed prompt had a terminal is told by standard input, where the password is read,
// not by standard output, where the prompt shows: a terminal on standard output alone still gets
// 110070 under ENOTTY, and Ctrl-C on a terminal whose output goes elsewhere fails the prompt with
// EINTR alone. Each in a child on a pseudo-terminal, the other stream put on /dev/null.
TEST_F(DbToolOptionsTest, APromptsFailureIsToldWithoutATerminalByStandardInputAlone) {
    struct Case {
        const char* what;
        int elsewhere;     // the standard stream put on /dev/null
        const char* keys;  // typed once the prompt holds the terminal, or null
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"a terminal on standard output only", STDIN_FILENO, nullptr, {ENOTTY, 110070}},
        {"a terminal on standard input only, Ctrl-C", STDOUT_FILENO, "\x03", {EINTR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handlertest::PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        Database* target = database.get();
        const int stream = c.elsewhere;
        ASSERT_TRUE(terminal.start([target, stream] {
            const int none = open("/dev/null", O_RDWR);
            if (none < 0 || dup2(none, stream) != stream) return std::string("no /dev/null");
            close(none);
            DbToolOptions options(*target, String("stratmig repo"));
            std::string answer = std::to_string(options.parse());
            for (int number : stackNumbers()) answer += "," + std::to_string(number);
            return answer;
        }));
        if (c.keys != nullptr) {
            // The prompt shows nowhere to wait for: it holds the terminal once line input is off.
            ASSERT_TRUE(terminal.waitUntilHeld()) << "the prompt never took the terminal";
            terminal.type(c.keys);
        }
        std::string expected = "-1";
        for (int number : c.numbers) expected += "," + std::to_string(number);
        EXPECT_EQ(terminal.finish(), expected);
        EXPECT_TRUE(terminal.inLineMode());
    }
}

// For a new database the prompt refuses an empty password and asks a second time; two
// different answers fail. Each case types its keys after the prompts it waits for.
TEST_F(DbToolOptionsTest, ANewDatabasesPasswordIsAskedTwiceAndMustNotBeEmpty) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string answer;  // result|stack numbers|password
        const char* shown;
    };
    const Case cases[] = {
        {"the same twice", {"ab\n", "ab\n"}, "0||ab",
         "Password for user DBA: **\n\nPassword for user DBA, again: **\n\n"},
        {"differing", {"ab\n", "ac\n"}, "-1|110072|", "Password for user DBA: **\n\nPassword for user DBA, again: **\n\n"},
        {"empty", {"\n"}, "-1|110071|", "Password for user DBA: \n\n"},
        // A prompt that fails on a terminal says its system error alone: -P and -p are no help
        // to someone who pressed Ctrl-C.
        {"Ctrl-C", {"a\x03"}, "-1|" + std::to_string(EINTR) + "|", "Password for user DBA: *\n"},
        {"Ctrl-C at the second prompt", {"ab\n", "\x03"}, "-1|" + std::to_string(EINTR) + "|",
         "Password for user DBA: **\n\nPassword for user DBA, again: \n"},
    };
    const char* prompts[] = {"Password for user DBA: ", "Password for user DBA, again: "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handlertest::PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        Database* target = database.get();
        ASSERT_TRUE(terminal.start([target] {
            DbToolOptions options(*target, String("stratmig repo"));
            options.setNewDatabase(true);
            const int result = options.parse();
            std::string numbers;
            for (int i = 0; i < ExceptionHandler::instance().count(); ++i) {
                numbers += std::to_string(ExceptionHandler::instance().at(i).number());
            }
            return std::to_string(result) + "|" + numbers + "|" + (result == 0 ? plainOf(*target) : "");
        }));
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_TRUE(terminal.waitFor(prompts[i])) << terminal.output();
            terminal.type(c.keys[i]);
        }
        EXPECT_EQ(terminal.finish(), c.answer);
        EXPECT_EQ(terminal.output(), c.shown);
    }
}

TEST_F(DbToolOptionsTest, ServerCommandLine) {
    struct Case {
        const char* what;
        const char* server;
        const char* host;
        const char* directory;
        const char* password;
        int crypted;
        std::string expected;
    };
    const String scrambled = scramble(String("pw"));
    const std::vector<Case> cases = {
        {"server and host only", "srv", "hst", ".", "", 1, "zqdbsrv -s srv -h hst repo"},
        {"nothing set", "", "", ".", "", 1, "zqdbsrv repo"},
        {"directory and crypted password", "", "", "/data", scrambled.chars(), 1,
         "zqdbsrv -d /data -p " + std::string(scrambled.chars()) + " repo"},
    };
    for (const Case& c : cases) {
        Database db(String(c.host), String(c.server), String(c.directory), String("repo"), String("DBA"), String());
        db.setPassword(String(c.password), c.crypted);
        EXPECT_EQ(std::string(DbToolOptions::serverCommandLine(db, "zqdbsrv").chars()), c.expected) << c.what;
    }
    // A plain password is scrambled for the command line.
    Database plain(String(), String(), String("."), String("repo"), String("DBA"), String());
    plain.setPassword(String("pw"), 0);
    const std::string line = DbToolOptions::serverCommandLine(plain, "zqdbsrv").chars();
    const std::string prefix = "zqdbsrv -p ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    ASSERT_EQ(line.substr(line.size() - 5), " repo");
    const std::string carried = line.substr(prefix.size(), line.size() - prefix.size() - 5);
    EXPECT_NE(carried, "pw");
    EXPECT_STREQ(unscramble(String(carried.c_str())).chars(), "pw");
}

TEST_F(DbToolOptionsTest, TheServerCommandLineReadsBackIntoTheSameValues) {
    // A directory with a blank, a database name with a quote, and a scrambled password (as
    // -p takes it) holding a blank and a backslash.
    const String password("pass word\\x");
    Database given(String("hst"), String("srv"), String("/data/my repos"), String("it's\"db"), String("DBA"), String());
    given.setPassword(password, 1);
    const String line = DbToolOptions::serverCommandLine(given, "zqdbsrv");

    ArgVector words;
    splitArgs(line.chars(), words);
    std::vector<std::string> split;
    for (int i = 0; i < words.count(); ++i) split.push_back(words[i]);
    const std::vector<std::string> expected = {"zqdbsrv", "-s", "srv", "-h", "hst", "-d",
                                               "/data/my repos", "-p", "pass word\\x", "it's\"db"};
    EXPECT_EQ(split, expected) << line;

    // The same line given to an option set fills a database with exactly those values.
    SilentOptions options(*database, line);
    ASSERT_EQ(options.parse(), 0) << line;
    EXPECT_STREQ(database->directory().chars(), "/data/my repos");
    EXPECT_STREQ(database->databaseName().chars(), "it's\"db");
    EXPECT_STREQ(database->password().chars(), password.chars());
    EXPECT_EQ(database->crypted(), 1);
    EXPECT_STREQ(database->server().chars(), "srv");
    EXPECT_STREQ(database->host().chars(), "hst");
}

}  // namespace

}  // namespace db_tool_options_test
