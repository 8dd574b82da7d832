// Creating and erasing database files through SSADbHandler with the engine tools of this
// build: the refusals that run nothing, dbinit with names that hold blanks, quotes and shell
// characters, the caller's password set with GRANT, the isolation option, the "db_create"
// hook and the clean-up after every failure, dberase, and what messages and the trace show.
#include "database/SSADbHandler.h"

#include "base/ExceptionHandler.h"
#include "base/Scrambler.h"
#include "database/Database.h"
#include "database/EngineTools.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace ssa_create_test {

namespace {

using handlertest::fileExists;
using handlertest::sqlite3Output;
using handlertest::stackDump;
using handlertest::stackNumbers;
using handlertest::stackTexts;
using Templates = std::map<std::string, std::string>;

// Drives createDatabase and eraseDatabase of the handler on a temporary directory, with the tool
// directory variable pointing at the tools of this build. After a call the tests compare the
// answer and the database's status, the numbers on the error stack, Database::connected() and the
// files left in the directory. The error stack and the connected database are shared by the whole
// process, so the fixture clears the one and releases the other around each test. Only one
// database can be connected at a time, which is why tests disconnect before they try a password
// with accepts().
constexpr char kPassword[] = "secret";
// Fails when a hook runs it, since no test creates this table; the engine then reports
// kTableNotFound.
constexpr char kFailingStatement[] = "INSERT INTO no_such_table (c) VALUES (1);\n";
// The engine's code for a table that does not exist, as a message number.
constexpr int kTableNotFound = 141;

// Gives the names without "." and "..". A directory that cannot be opened gives the same empty set
// as an empty one.
std::set<std::string> listing(const std::string& directory) {
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

class SSACreateTest : public ::testing::Test {
protected:
    // The handler is installed before the Database is made, because handler() dereferences what
    // SSADbHandler::of finds for it.
    void SetUp() override {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        db_ = makeDatabase(dir.path(), "repo", kPassword);
    }
    // Releases whichever database is connected, not just db_, and does so while db_ still exists.
    // The last clear drops messages that the disconnect itself may have pushed.
    void TearDown() override {
        if (Database::connected() != nullptr) SSADbHandler::of(*Database::connected())->disconnect();
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    // Builds the object only; no file is created. The password goes in through setPassword because
    // it needs the crypted flag: 0 for plain text, 1 for scrambled text.
    static std::unique_ptr<Database> makeDatabase(const std::string& directory, const std::string& name,
                                                  const std::string& password, int crypted = 0) {
        auto database = std::make_unique<Database>(String(), String(), String(directory.c_str()),
                                                   String(name.c_str()), String("DBA"), String());
        database->setPassword(String(password.c_str()), crypted);
        return database;
    }
    static SSADbHandler& handler(Database& database) { return *SSADbHandler::of(database); }

    Database& db() { return *db_; }
    int create() { return handler(db()).createDatabase(); }
    std::string file(const std::string& name = "repo") const { return dir.file(name + ".db"); }
    // Whether a database of this directory and name accepts password (connect and release).
    bool accepts(const std::string& name, const std::string& password) {
        // A Database object of its own keeps db()'s password and status unchanged. Nothing may be
        // connected at this point: a second connect is refused, so even the right password would
        // answer false. A refusal leaves its messages on the error stack.
        std::unique_ptr<Database> other = makeDatabase(dir.path(), name, password);
        bool connected = handler(*other).connect() == 0;
        if (connected) handler(*other).disconnect();
        return connected;
    }

    // Declared first, so it is destroyed after the setting and the database that depend on it.
    testsupport::TempDir dir;
    // A member, so the setting is in force before SetUp and for the whole test.
    handlertest::Setting toolDirectory{EngineTools::kToolDirectoryVariable, STRATMIG_TOOL_DIR};
    std::unique_ptr<Database> db_;
};

TEST_F(SSACreateTest, CreatesTheFileConnectsAndSetsTheCallersPassword) {
    ASSERT_EQ(create(), 0) << stackDump();
    EXPECT_EQ(Database::connected(), &db());
    EXPECT_EQ(db().status(), 0);
    EXPECT_TRUE(stackNumbers().empty()) << stackDump();
    // The database now holds the caller's password, scrambled.
    EXPECT_EQ(db().crypted(), 1);
    EXPECT_EQ(std::string(unscramble(db().password()).chars()), kPassword);
    // Pages of 4096 bytes and the PUBLIC isolation level 1, stored in the file.
    EXPECT_EQ(sqlite3Output(file(), "PRAGMA page_size"), "4096\n");
    EXPECT_EQ(sqlite3Output(file(), "SELECT user_name, option_value FROM esql_options "
                                    "WHERE option_name = 'Isolation_level'"),
              "PUBLIC|1\n");
    // Running a statement shows that the connection works and is not merely registered.
    db().newStatement("CREATE TABLE t (c INTEGER)");
    EXPECT_EQ(db().execute(), 0);
    ASSERT_EQ(handler(db()).disconnect(), 0);
    EXPECT_TRUE(accepts("repo", kPassword));
    // The password the file was initialised with must stop working once the caller's is set. This
    // refused connect leaves messages, hence the clear below.
    EXPECT_FALSE(accepts("repo", EngineTools::kDefaultInitialPassword));
    // The connection made with the stored, scrambled password works too.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(handler(db()).connect(), 0) << stackDump();
}

TEST_F(SSACreateTest, AScrambledCallerPasswordIsUnscrambledForTheGrant) {
    // If the scrambled text itself went into the GRANT, accepts() with the plain password would
    // fail.
    db().setPassword(scramble(String(kPassword)), 1);
    ASSERT_EQ(create(), 0) << stackDump();
    ASSERT_EQ(handler(db()).disconnect(), 0);
    EXPECT_TRUE(accepts("repo", kPassword));
}

// Each case departs from a valid request in one respect and must leave exactly its own number, no
// connection and an empty directory.
TEST_F(SSACreateTest, RefusalsRunNothing) {
    struct Case {
        const char* what;
        std::string host;
        std::string name;
        std::string directory;
        int number;
        std::string argument;  // a text the message shows, empty for none
    };
    // Never created; the message for 110012 has to show this path.
    const std::string missing = dir.file("missing");
    const std::vector<Case> cases = {
        {"remote host", "far.example", "repo", dir.path(), 110013, ""},
        {"empty name", "", "", dir.path(), 110007, ""},
        {"unset directory", "", "repo", ".", 110011, ""},
        {"missing directory", "", "repo", missing, 110012, missing},
        {"parent in name", "", "../repo", dir.path(), 110042, "../repo"},
        {"directory in name", "", "sub/repo", dir.path(), 110042, "sub/repo"},
        {"backslash in name", "", "sub\\repo", dir.path(), 110042, "sub\\repo"},
        {"dot dot", "", "..", dir.path(), 110042, ".."},
    };
    for (const Case& c : cases) {
        // Without this the numbers of the previous case would spoil the comparison with a single
        // expected number.
        ExceptionHandler::instance().clear();
        // Built directly because makeDatabase has no parameter for the host.
        auto database = std::make_unique<Database>(String(c.host.c_str()), String(), String(c.directory.c_str()),
                                                   String(c.name.c_str()), String("DBA"), String(kPassword));
        database->setPassword(String(kPassword), 0);
        EXPECT_EQ(handler(*database).createDatabase(), -1) << c.what;
        EXPECT_EQ(database->status(), -1) << c.what;
        EXPECT_EQ(stackNumbers(), std::vector<int>{c.number}) << c.what << "\n" << stackDump();
        // The number check above does not stop the test on failure, so an empty stack must not be
        // indexed here.
        if (!c.argument.empty() && !stackTexts().empty()) {
            EXPECT_NE(stackTexts()[0].find(c.argument), std::string::npos) << stackTexts()[0];
        }
        EXPECT_EQ(Database::connected(), nullptr) << c.what;
        // Also shows that the missing directory was not created on the way.
        EXPECT_TRUE(listing(dir.path()).empty()) << c.what;
        EXPECT_FALSE(fileExists(dir.file("repo.db"))) << c.what;
    }
}

TEST_F(SSACreateTest, AConnectedDatabaseIsRefusedAndStaysConnected) {
    std::string error;
    // Made without the handler's createDatabase, so the held connection does not depend on the
    // method under test.
    ASSERT_TRUE(esql::createDatabaseFile(file("held"), EngineTools::kPageSize, kPassword, error)) << error;
    std::unique_ptr<Database> held = makeDatabase(dir.path(), "held", kPassword);
    ASSERT_EQ(handler(*held).connect(), 0) << stackDump();
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{110010});
    EXPECT_NE(stackTexts()[0].find("repo"), std::string::npos);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(Database::connected(), held.get());
    EXPECT_FALSE(fileExists(file()));
    // held is a local and is gone before TearDown runs, so its connection is released here.
    ASSERT_EQ(handler(*held).disconnect(), 0);
}

TEST_F(SSACreateTest, AnExistingFileIsLeftAloneAndTheCommandIsReported) {
    std::string error;
    // The file gets a password of its own. That it still opens with "other" at the end shows that
    // it was neither replaced nor given the caller's password.
    ASSERT_TRUE(esql::createDatabaseFile(file(), EngineTools::kPageSize, "other", error)) << error;
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(db().status(), -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{110015}) << stackDump();
    const std::string text = stackTexts()[0];
    // The page size is written out as 4096, so the test also pins the value that kPageSize puts on
    // the command line.
    const std::string command = std::string(STRATMIG_TOOL_DIR) + "/dbinit -c -p 4096 -t " +
                                dir.file("repo.log") + " " + file();
    EXPECT_NE(text.find("'" + file() + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("'" + command + "'"), std::string::npos) << text;
    // Neither the caller's nor the initial password is shown.
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(EngineTools::kDefaultInitialPassword), std::string::npos);
    EXPECT_EQ(Database::connected(), nullptr);
    EXPECT_TRUE(accepts("repo", "other"));
}

TEST_F(SSACreateTest, NamesWithBlanksQuotesAndShellCharactersAreFileNames) {
    const std::vector<std::string> names = {"my repo", "it's \"quoted\"", "$(touch pwned)", "a;b`touch pwned`|c&d",
                                            "-starts-with-dash", "*"};
    // Each name goes through create, disconnect, connect and erase, so the tools and the engine
    // must all arrive at the same file name.
    for (const std::string& name : names) {
        ExceptionHandler::instance().clear();
        std::unique_ptr<Database> database = makeDatabase(dir.path(), name, kPassword);
        ASSERT_EQ(handler(*database).createDatabase(), 0) << name << "\n" << stackDump();
        ASSERT_EQ(handler(*database).disconnect(), 0) << name;
        EXPECT_TRUE(fileExists(file(name))) << name;
        EXPECT_TRUE(accepts(name, kPassword)) << name;
        EXPECT_EQ(handler(*database).eraseDatabase(), 0) << name << "\n" << stackDump();
        EXPECT_FALSE(fileExists(file(name))) << name;
    }
    // Nothing may remain, neither a database nor a file that part of a name created when run as a
    // command.
    EXPECT_TRUE(listing(dir.path()).empty());
    // A relative path: a "touch pwned" run by a shell started here would leave its file in the
    // current directory, not in the temporary one.
    EXPECT_FALSE(fileExists("pwned"));
}

TEST_F(SSACreateTest, ADirectoryWithBlanksAndQuotesIsAFileName) {
    const std::string directory = dir.file("data \"dir\" $(x)");
    // The directory has to exist beforehand; createDatabase refuses a missing one with 110012.
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    std::unique_ptr<Database> database = makeDatabase(directory, "repo", kPassword);
    ASSERT_EQ(handler(*database).createDatabase(), 0) << stackDump();
    // The database is still connected here, so the erase has to release it first.
    ASSERT_EQ(handler(*database).eraseDatabase(), 0) << stackDump();
    EXPECT_EQ(Database::connected(), nullptr);
    EXPECT_TRUE(listing(directory).empty());
}

TEST_F(SSACreateTest, AQuoteInThePasswordCannotChangeTheGrant) {
    // Put unchanged between double quotes, this would read "p"w" IDENTIFIED BY "other": the
    // password would end early and a second clause would follow. Kept as one value, the whole text
    // is the password and "other" is refused.
    const std::string password = "p\"w\" IDENTIFIED BY \"other";
    db().setPassword(String(password.c_str()), 0);
    ASSERT_EQ(create(), 0) << stackDump();
    ASSERT_EQ(handler(db()).disconnect(), 0);
    EXPECT_TRUE(accepts("repo", password));
    EXPECT_FALSE(accepts("repo", "other"));
}

TEST_F(SSACreateTest, TheInitialPasswordSettingReachesTheTool) {
    // A setting the tool's command line could not carry safely.
    handlertest::Setting initial(EngineTools::kInitialPasswordVariable, "in\"it;ial pw",
                                 EngineTools::kDefaultInitialPassword);
    // Succeeds only if dbinit and the connect after it use the same initial password; otherwise
    // the connect is refused before the caller's password can be set.
    ASSERT_EQ(create(), 0) << stackDump();
    ASSERT_EQ(handler(db()).disconnect(), 0);
    EXPECT_TRUE(accepts("repo", kPassword));
}

TEST_F(SSACreateTest, AFailingCreateHookLeavesNoFileAndNoConnection) {
    struct Case {
        const char* what;
        std::string hook;
        std::vector<int> ending;  // the last numbers on the stack
    };
    // The endings run from cause to context. A failing statement gives the engine's 141 and then
    // 110032; a template that does not expand gives 210048 and no 110032, as no statement was
    // reached. Both close with 110030 for the hook and 110031 for the creation.
    const std::vector<Case> cases = {
        {"failing statement", kFailingStatement, {kTableNotFound, 110032, 110030, 110031}},
        {"expansion error", "SELECT ~[error boom];\n", {210048, 110030, 110031}},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        // Lives for one pass of the loop, so each case has its own "db_create" template.
        handlertest::HookRoot root(Templates{{"db_create", c.hook}});
        // The second case reuses db(), so a failed creation must also leave the object fit for
        // another attempt.
        EXPECT_EQ(create(), -1) << c.what;
        EXPECT_EQ(db().status(), -1) << c.what;
        EXPECT_EQ(Database::connected(), nullptr) << c.what;
        EXPECT_TRUE(listing(dir.path()).empty()) << c.what;
        std::vector<int> numbers = stackNumbers();
        // With fewer numbers than expected, the subtraction from end() below would reach before
        // the start of the vector.
        ASSERT_GE(numbers.size(), c.ending.size()) << stackDump();
        EXPECT_EQ(std::vector<int>(numbers.end() - c.ending.size(), numbers.end()), c.ending)
            << c.what << "\n" << stackDump();
        const std::vector<std::string> texts = stackTexts();
        // Second from last is 110030, which names the template; the last is 110031, which names
        // the database.
        EXPECT_NE(texts[texts.size() - 2].find("db_create.dbt"), std::string::npos) << texts[texts.size() - 2];
        EXPECT_NE(texts.back().find("repo"), std::string::npos) << texts.back();
    }
}

TEST_F(SSACreateTest, AFailingConnectAfterInitErasesTheNewFile) {
    // The "db_connect" hook runs as part of connect, so the creation fails after dbinit has made
    // the file and before the caller's password is set.
    handlertest::HookRoot root(Templates{{"db_connect", kFailingStatement}});
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(Database::connected(), nullptr);
    // The new file held the initial DBA password: it is gone.
    EXPECT_TRUE(listing(dir.path()).empty());
    EXPECT_NE(db().status(), 0);
    EXPECT_TRUE(ExceptionHandler::instance().contains(110030)) << stackDump();
    // The database is left with the caller's password, not the initial one.
    EXPECT_EQ(db().crypted(), 1);
    EXPECT_EQ(std::string(unscramble(db().password()).chars()), kPassword);
}

TEST_F(SSACreateTest, AnUnusableScrambledPasswordRunsNothing) {
    // The flag 1 claims a scrambled text, so unscrambling fails. The stack then holds 11080 alone,
    // without the 110015 that a failed dbinit adds.
    db().setPassword(String("not a scrambled text"), 1);
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{11080});
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST_F(SSACreateTest, MissingToolsAreASystemErrorAndTheCommandIsReported) {
    // Overrides the fixture's tool directory with a path that is never created.
    handlertest::Setting nowhere(EngineTools::kToolDirectoryVariable, dir.file("no tools"));
    EXPECT_EQ(create(), -1);
    // The system's error comes first, then the command that met it; a tool that runs and fails
    // leaves 110015 alone. The inner parentheses keep the macro from splitting the list at its
    // comma.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{ENOENT, 110015})) << stackDump();
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_NE(stackTexts()[1].find(dir.file("no tools") + "/dbinit -c"), std::string::npos) << stackTexts()[1];
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST_F(SSACreateTest, EraseDisconnectsTheConnectedDatabaseAndRemovesItsFiles) {
    ASSERT_EQ(create(), 0) << stackDump();
    db().newStatement("CREATE TABLE t (c INTEGER)");
    ASSERT_EQ(db().execute(), 0);
    // Called without a disconnect before it: releasing the connection is part of the erase. The
    // empty listing below covers any file beside repo.db as well.
    EXPECT_EQ(handler(db()).eraseDatabase(), 0) << stackDump();
    EXPECT_EQ(db().status(), 0);
    EXPECT_EQ(Database::connected(), nullptr);
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST_F(SSACreateTest, EraseOfAMissingFileReportsTheCommand) {
    // Nothing was created, so dberase is run and fails. Unlike the refusals, this reports the
    // command.
    EXPECT_EQ(handler(db()).eraseDatabase(), -1);
    EXPECT_EQ(db().status(), -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{110016});
    const std::string command = std::string(STRATMIG_TOOL_DIR) + "/dberase -y -q " + file();
    EXPECT_NE(stackTexts()[0].find("'" + command + "'"), std::string::npos) << stackTexts()[0];
}

TEST_F(SSACreateTest, EraseRefusesANameThatIsNoPlainFileName) {
    std::string error;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    // The victim must really exist, or its survival would prove nothing. Joined as text, the
    // directory "other" and the name lead to other/../sub/victim.db.
    ASSERT_TRUE(esql::createDatabaseFile(dir.file("sub/victim.db"), EngineTools::kPageSize, kPassword, error));
    std::unique_ptr<Database> database = makeDatabase(dir.file("other"), "../sub/victim", kPassword);
    EXPECT_EQ(handler(*database).eraseDatabase(), -1);
    // Exactly 110042 and no 110016 after it: the name is refused before dberase is run.
    EXPECT_EQ(stackNumbers(), std::vector<int>{110042});
    EXPECT_TRUE(fileExists(dir.file("sub/victim.db")));
}

TEST_F(SSACreateTest, TheTraceShowsTheConnectionButNeverTheGrant) {
    // The trace goes to ssa.trace in the current directory, so the test moves into the temporary
    // one.
    handlertest::CurrentDirectory here(dir.path());
    ASSERT_TRUE(here.entered());
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    std::unique_ptr<Database> database = makeDatabase(dir.file("data"), "repo", kPassword);
    {
        // The block ends the tracing before the file is read.
        handlertest::Setting trace("ZQ_dbtracesql", "1", "0");
        ASSERT_EQ(handler(*database).createDatabase(), 0) << stackDump();
        ASSERT_EQ(handler(*database).disconnect(), 0);
    }
    const std::string separator(36, '=');
    const std::string traced = testsupport::TempDir::read(dir.file("ssa.trace"));
    // Compared as a whole, so an entry for the GRANT or for any other statement of the creation
    // would fail the test, even one without the password.
    EXPECT_EQ(traced, "\n" + separator + "\nCONNECTED DATABASE 'repo'\n" + "\n" + separator +
                          "\nDISCONNECTED DATABASE 'repo'\n");
    EXPECT_EQ(traced.find(kPassword), std::string::npos);
}

}  // namespace

}  // namespace ssa_create_test
