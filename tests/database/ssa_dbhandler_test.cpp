// SSADbHandler against real database files in a temporary directory: the classification of
// SQLCODEs, connect and its refusals, the quoted connect string, disconnect, the connection
// hooks "db_connect" and "db_disconnect", the SQL trace, and commit and rollback as a second
// connection (the stock sqlite3 client) sees them.
#include "database/SSADbHandler.h"

#include "base/ExceptionHandler.h"
#include "base/Scrambler.h"
#include "base/ZQHost.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "database/Database.h"
#include "platform/esql/DatabaseFile.h"
#include "platform/esql/esql.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/platform/SyncRecorder.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace ssa_dbhandler_test {

namespace {

// Runs the handler on a real repo.db that the base fixture makes anew for each test and leaves
// unconnected. Tests connect through the Database object, run statements with run() and look at
// the same file through outside(), a second connection that sees only committed work. Failures are
// read from the error stack, where the cause comes first and the context after it. At most one
// database is connected in the process, so TearDown releases whichever one it is. FailedCommitTest
// puts a derived handler in place to reach the state after a failed commit.
constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;

using handlertest::sqlite3Output;
using Templates = std::map<std::string, std::string>;

// A copy of one message, so it stays valid after the error stack is cleared.
struct StackEntry {
    int severity;
    int number;
    std::string text;
};

// Copies the stack from index 0 up, the order in which messages were pushed: a wrong password
// gives the engine's 103 first and 110004 second.
std::vector<StackEntry> stackEntries() {
    std::vector<StackEntry> entries;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        const Message& message = errors.at(i);
        entries.push_back({message.severity(), message.number(), message.text().chars()});
    }
    return entries;
}

std::vector<int> stackNumbers() {
    std::vector<int> numbers;
    for (const StackEntry& entry : stackEntries()) numbers.push_back(entry.number);
    return numbers;
}

// The setting outlives the test, so callers put it back themselves. A failing ASSERT leaves only
// this function; the calling test goes on.
void setConfiguration(const char* name, const char* value) {
    ASSERT_EQ(ZQUBEnvironment::instance()->set(name, value, ZQVar::PW), 0);
}

class SSADbHandlerTest : public ::testing::Test {
protected:
    // The file is made without the handler, so connect() is the first handler call a test depends
    // on.
    void SetUp() override {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(dir.file("repo.db"), kPageSize, kPassword, error)) << error;
        db_ = makeDatabase(dir.path(), "repo", kPassword);
    }
    // The connection goes before db_ does, and the final clear also drops what the disconnect may
    // have pushed.
    void TearDown() override {
        if (Database::connected() != nullptr) SSADbHandler::of(*Database::connected())->disconnect();
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    // Builds the object only. Tests may name a file that does not exist or give a wrong password,
    // and meet the error on connect.
    static std::unique_ptr<Database> makeDatabase(const std::string& directory, const std::string& name,
                                                  const std::string& password) {
        auto database = std::make_unique<Database>(String(), String(), String(directory.c_str()),
                                                   String(name.c_str()), String("DBA"), String());
        database->setPassword(String(password.c_str()), 0);
        return database;
    }

    Database& db() { return *db_; }
    SSADbHandler& handler(Database& database) { return *SSADbHandler::of(database); }
    int connect() { return handler(db()).connect(); }
    int disconnect() { return handler(db()).disconnect(); }
    // Replaces the database's current statement and answers what execute() answers, 0 for success.
    // After beginTransaction the statement belongs to that transaction.
    int run(const char* statement) {
        db().newStatement(statement);
        return db().execute();
    }
    // Gives the client's output with a newline after each row, so a count of none reads "0\n".
    std::string outside(const std::string& statement) { return sqlite3Output(dir.file("repo.db"), statement); }

    testsupport::TempDir dir;
    std::unique_ptr<Database> db_;
};

// ---- classification ----

TEST_F(SSADbHandlerTest, ClassifiesSqlCodes) {
    // One SQLCODE with the value checkError must answer and the number it must push.
    struct Case {
        std::int32_t sqlcode;
        int answer;
        int pushed;  // the number pushed, 0 for none
    };
    // 100 is handed back but not pushed, since it is no error; 101 and -96 are turned into 0. The
    // other codes come back unchanged and are pushed without their sign: -193 answers -193 and
    // pushes 193, while 7 answers and pushes 7.
    const Case cases[] = {
        {0, 0, 0},      {100, 100, 0},    {101, 0, 0},     {-96, 0, 0},
        {-193, -193, 193}, {-141, -141, 141}, {-103, -103, 103}, {7, 7, 7},
    };
    // A text with argument marks: the engine's text is pushed exactly as given.
    const char* engineText = "Primary key for table 'x%1' is not unique (100%)";
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        // The codes are written straight into the handler's SQLCA, so no connection or statement
        // is needed.
        SQLCA& area = SSADbHandler::sqlca();
        area.sqlcode = c.sqlcode;
        std::strcpy(area.sqlmessage, engineText);
        EXPECT_EQ(handler(db()).checkError(), c.answer) << c.sqlcode;
        // The raw code stays readable even where the answer hides it: 101 is answered with 0, yet
        // lastSqlCode() gives 101.
        EXPECT_EQ(SSADbHandler::lastSqlCode(), c.sqlcode);
        std::vector<StackEntry> entries = stackEntries();
        if (c.pushed == 0) {
            EXPECT_TRUE(entries.empty()) << c.sqlcode;
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << c.sqlcode;
        EXPECT_EQ(entries[0].severity, ERROR);
        EXPECT_EQ(entries[0].number, c.pushed);
        EXPECT_EQ(entries[0].text, engineText);
    }
    // The area is static and the last case left 7 in it; later tests must not find that.
    SSADbHandler::sqlca().sqlcode = 0;
}

TEST_F(SSADbHandlerTest, ConstantsOfTheBinding) {
    EXPECT_EQ(SSADbHandler::maxStringLength(), 255);
    // The text that a dbObid variable turns into a nil identifier on delivery.
    EXPECT_STREQ(SSADbHandler::nilObidText(), "0");
    EXPECT_NE(SSADbHandler::of(db()), nullptr);
}

// ---- connect ----

TEST_F(SSADbHandlerTest, ConnectsRunsAndDisconnects) {
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(Database::connected(), &db());
    EXPECT_EQ(db().status(), 0);
    ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
    EXPECT_EQ(disconnect(), 0);
    EXPECT_EQ(Database::connected(), nullptr);
    EXPECT_TRUE(stackEntries().empty());
    // The test never commits the CREATE itself, yet the table is in the file after the disconnect.
    EXPECT_EQ(outside("SELECT name FROM sqlite_master WHERE name = 't'"), "t\n");
    // Statements fail once the connection is gone.
    EXPECT_EQ(run("CREATE TABLE u (c INTEGER)"), -1);
    // Only the first number is checked, as it is the cause; others may follow it.
    EXPECT_EQ(stackNumbers().front(), 110001);
}

TEST_F(SSADbHandlerTest, ConnectsWithAScrambledPassword) {
    db().setPassword(scramble(String(kPassword)), 1);
    // The test for an empty stack keeps back() off an empty vector if connect fails without a
    // message.
    ASSERT_EQ(connect(), 0) << (stackEntries().empty() ? "" : stackEntries().back().text);
}

TEST_F(SSADbHandlerTest, RefusedConnectionsReportTheEngineAndTheDatabase) {
    struct Case {
        const char* name;
        const char* password;
        int engineNumber;
    };
    const Case cases[] = {
        {"repo", "wrong", 103},   // wrong password
        {"absent", kPassword, 83},  // no such database file
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        std::unique_ptr<Database> database = makeDatabase(dir.path(), c.name, c.password);
        EXPECT_EQ(handler(*database).connect(), -1) << c.name;
        EXPECT_EQ(Database::connected(), nullptr);
        // The status holds the engine's code with its sign, such as -103, while connect() itself
        // answers a plain -1.
        EXPECT_EQ(database->status(), -c.engineNumber);
        std::vector<StackEntry> entries = stackEntries();
        ASSERT_EQ(entries.size(), 2u) << c.name;
        EXPECT_EQ(entries[0].number, c.engineNumber);
        EXPECT_FALSE(entries[0].text.empty());
        EXPECT_EQ(entries[1].number, 110004);
        EXPECT_NE(entries[1].text.find(c.name), std::string::npos) << entries[1].text;
        EXPECT_EQ(entries[0].text.find(c.password), std::string::npos) << "no password in messages";
    }
    ExceptionHandler::instance().clear();
    // A refused connect must leave nothing behind that blocks the next valid one.
    EXPECT_EQ(connect(), 0);
}

TEST_F(SSADbHandlerTest, EmptyDatabaseNameIsRefused) {
    db().setDatabaseName(String());
    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(db().status(), -1);
    // 110002 stands alone: without a name the engine is not asked, so there is neither an engine
    // number nor 110004.
    EXPECT_EQ(stackNumbers(), std::vector<int>{110002});
    EXPECT_EQ(Database::connected(), nullptr);
}

TEST_F(SSADbHandlerTest, ASecondConnectIsRefusedAndTheFirstStays) {
    ASSERT_EQ(connect(), 0);
    // Points at the same file with the right password, so only the existing connection can be the
    // reason for the refusal.
    std::unique_ptr<Database> other = makeDatabase(dir.path(), "repo", kPassword);
    EXPECT_EQ(handler(*other).connect(), -1);
    EXPECT_EQ(connect(), -1);
    // One entry per attempt: the other object's connect and then the connected object's own second
    // connect.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{110003, 110003}));
    EXPECT_NE(stackEntries()[0].text.find("repo"), std::string::npos);
    EXPECT_EQ(other->status(), -1);
    EXPECT_EQ(Database::connected(), &db());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
}

TEST_F(SSADbHandlerTest, QuotesAndSemicolonsInValuesStayValues) {
    // A password, a directory and a database name that would add keys to an unquoted string.
    const std::string password = "p\"w;DBF=/nowhere;UID=x";
    // Unquoted, the password would add DBF=/nowhere and UID=x, and this directory would add DBN=c,
    // so the connect would go to another file, user or database.
    const std::string directory = dir.file("a\"b;DBN=c");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    const std::string name = "r\"e;po";
    std::string error;
    ASSERT_TRUE(esql::createDatabaseFile(directory + "/" + name + ".db", kPageSize, password, error)) << error;
    std::unique_ptr<Database> database = makeDatabase(directory, name, password);
    ASSERT_EQ(handler(*database).connect(), 0)
        << (stackEntries().empty() ? "" : stackEntries().front().text);
    database->newStatement("CREATE TABLE t (c INTEGER)");
    EXPECT_EQ(database->execute(), 0);
    EXPECT_EQ(handler(*database).disconnect(), 0);
    // A count of 0, and not an error, shows that the table was created in exactly this file.
    EXPECT_EQ(sqlite3Output(directory + "/" + name + ".db", "SELECT count(*) FROM t"), "0\n");
}

TEST_F(SSADbHandlerTest, ConnectStringPieces) {
    // The strings below are compared as a whole, so options left in the environment would break
    // them.
    setConfiguration("ZQ_dboptions", "");
    Database local(String(), String(), String("/d"), String("repo"), String("DBA"), String());
    // Without a server name ENG falls back to the database name. No connection is made, so the
    // directory /d need not exist.
    EXPECT_EQ(SSADbHandler::connectString(local, "pw"),
              "UID=\"DBA\";PWD=\"pw\";ENG=\"repo\";START=\"DBENG50 \";AutoStop=yes;DBN=\"repo\";"
              "DBF=\"/d/repo.db\"");
    Database named(String("localhost"), String("srv"), String("/d"), String("re\"po"), String("DBA"), String());
    // A quote inside a value is doubled: re"po becomes re""po in both DBN and DBF. The server name
    // now supplies ENG.
    EXPECT_EQ(SSADbHandler::connectString(named, "p\"w"),
              "UID=\"DBA\";PWD=\"p\"\"w\";ENG=\"srv\";START=\"DBENG50 \";AutoStop=yes;DBN=\"re\"\"po\";"
              "DBF=\"/d/re\"\"po.db\"");
    // For a remote host START names the client with the host in it, and ENG is left out along with
    // the server name. The options are inserted as they stand between START and AutoStop, so they
    // bring their own leading semicolon.
    Database remote(String("far.example"), String("srv"), String("/d"), String("repo"), String("DBA"), String());
    setConfiguration("ZQ_dboptions", ";CommLinks=tcpip");
    EXPECT_EQ(SSADbHandler::connectString(remote, "pw"),
              "UID=\"DBA\";PWD=\"pw\";START=\"DBCLIENT -x tcpip{DOBROAD=NO;HOST=far.example} \""
              ";CommLinks=tcpip;AutoStop=yes;DBN=\"repo\";DBF=\"/d/repo.db\"");
    // The configuration outlives this test and would change the connect strings of later ones.
    setConfiguration("ZQ_dboptions", "");
}

TEST_F(SSADbHandlerTest, LocalHostNames) {
    EXPECT_TRUE(SSADbHandler::isLocalHost(String()));
    EXPECT_TRUE(SSADbHandler::isLocalHost(String("localhost")));
    EXPECT_FALSE(SSADbHandler::isLocalHost(String("LOCALHOST")));  // compared exactly
    EXPECT_FALSE(SSADbHandler::isLocalHost(String("far.example")));
}

TEST_F(SSADbHandlerTest, ARemoteHostIsNotFound) {
    db().setHost(String("far.example"));
    EXPECT_EQ(connect(), -1);
    // The file exists here and the password is right, yet a remote host must end in the engine's
    // 100, followed by 110004.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{100, 110004}));
    EXPECT_EQ(db().status(), -100);
    EXPECT_EQ(Database::connected(), nullptr);
}

// A host the handler takes for remote goes to the network client, which must not find the
// local file under it: an upper-case form of this host's name and the loopback addresses.
TEST_F(SSADbHandlerTest, HostsTheHandlerCallsRemoteAreNotConnectedLocally) {
    std::vector<std::string> hosts = {"LOCALHOST", "127.0.0.1", "::1"};
    ZQ_Host local;
    ASSERT_NE(local.name(), nullptr);
    std::string upper = local.name();
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A name that upper-casing leaves unchanged is still this host's own name and would count as
    // local, so it is left out.
    if (upper != local.name()) hosts.push_back(upper);
    for (const std::string& host : hosts) {
        // The rest of the pass means something only if the handler takes this host for remote.
        ASSERT_FALSE(SSADbHandler::isLocalHost(String(host.c_str()))) << host;
        db().setHost(String(host.c_str()));
        EXPECT_EQ(connect(), -1) << host;
        EXPECT_EQ(stackNumbers(), (std::vector<int>{100, 110004})) << host;
        EXPECT_EQ(Database::connected(), nullptr) << host;
        ExceptionHandler::instance().clear();
    }
    // The host's name as it is spelled counts as local. This connect succeeds, so the refusals
    // above were due to the host and not to the file or password.
    db().setHost(String(local.name()));
    EXPECT_EQ(connect(), 0);
}

// ---- disconnect ----

TEST_F(SSADbHandlerTest, DisconnectWithNothingConnectedDoesNothing) {
    // With nothing connected, a disconnect neither adds to the error stack nor clears it, so this
    // message must still be there.
    ExceptionHandler::instance().addLiteral(ERROR, "earlier");
    EXPECT_EQ(disconnect(), 0);
    EXPECT_EQ(stackEntries().size(), 1u);
    EXPECT_EQ(ExceptionHandler::instance().mark(), 1);
}

TEST_F(SSADbHandlerTest, DisconnectOfAnotherDatabaseIsRefused) {
    ASSERT_EQ(connect(), 0);
    // The refusal rests on which object is connected; that other.db does not exist plays no part
    // in it.
    std::unique_ptr<Database> other = makeDatabase(dir.path(), "other", kPassword);
    EXPECT_EQ(handler(*other).disconnect(), -1);
    EXPECT_EQ(other->status(), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{110006});
    EXPECT_NE(stackEntries()[0].text.find("other"), std::string::npos);
    EXPECT_EQ(Database::connected(), &db());
}

TEST_F(SSADbHandlerTest, DisconnectRollsBackTheOpenTransaction) {
    ASSERT_EQ(connect(), 0);
    // Created before the transaction begins, so the rollback takes back only the row, and the
    // count below finds an empty table instead of failing.
    ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
    EXPECT_EQ(disconnect(), 0);
    EXPECT_EQ(db().inTransaction(), 0);
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");
}

// What the connection committed is on disk when disconnect answers: the log copied into the
// file and both synced. A sync that fails fails the disconnect, so that the conversion stops
// before it deletes anything.
TEST_F(SSADbHandlerTest, DisconnectAnswersOnceTheCommittedRowsAreSynced) {
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "the sync fails" : "the sync works");
        platformtest::SyncRecorder recorder;
        ASSERT_EQ(connect(), 0);
        // Both passes use the same file, so the second one finds the table already there.
        ASSERT_EQ(run("CREATE TABLE IF NOT EXISTS t (c INTEGER)"), 0);
        ASSERT_EQ(db().beginTransaction(0), 0);
        ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
        ASSERT_EQ(db().commit(), 0);
        // Drops what the commit wrote and synced, so the events checked below come from the
        // disconnect alone.
        recorder.clear();
        // Armed after the commit, which must still succeed.
        if (syncFails) recorder.failSyncsOf("database");
        const int disconnected = disconnect();
        // The connection is released in both passes, even when the disconnect answers -1.
        EXPECT_EQ(Database::connected(), nullptr);
        EXPECT_GE(recorder.last("sync log"), 0);
        // Order matters here: a write after the last sync might not be on disk when disconnect
        // answers.
        EXPECT_GT(recorder.last("sync database"), recorder.last("write database"));
        if (syncFails) {
            EXPECT_EQ(disconnected, -1);
            EXPECT_NE(handlertest::stackDump().find("disk I/O error"), std::string::npos) << handlertest::stackDump();
        } else {
            EXPECT_EQ(disconnected, 0) << handlertest::stackDump();
            EXPECT_EQ(outside("SELECT count(*) FROM t"), "1\n");
        }
        ExceptionHandler::instance().clear();
    }
}

TEST_F(SSADbHandlerTest, DestroyingTheConnectedDatabaseReleasesTheConnection) {
    ASSERT_EQ(connect(), 0);
    // No disconnect comes first; destroying the Database must itself release the connection, or
    // connected() would point to a dead object.
    db_.reset();
    EXPECT_EQ(Database::connected(), nullptr);
    db_ = makeDatabase(dir.path(), "repo", kPassword);
    EXPECT_EQ(connect(), 0);
}

// ---- transactions ----

TEST_F(SSADbHandlerTest, CommitAndRollbackAsASecondConnectionSeesThem) {
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);

    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
    // The client opens the file on its own connection, so the open transaction's row is invisible
    // to it.
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");  // not yet committed
    ASSERT_EQ(db().commit(), 0);
    EXPECT_EQ(outside("SELECT c FROM t"), "1\n");

    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (2)"), 0);
    ASSERT_EQ(db().rollback(), 0);
    EXPECT_EQ(outside("SELECT c FROM t"), "1\n");

    // A transaction whose first statement starts it does not commit earlier work early:
    // the starting COMMIT WORK ends what came before, the statement belongs to the new one.
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (3)"), 0);
    // Row 3 was inserted outside a transaction, and beginning one commits it.
    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (4)"), 0);
    // Row 4 belongs to the open transaction and is not seen yet, while row 3 is; the rollback
    // below therefore removes only row 4.
    EXPECT_EQ(outside("SELECT c FROM t ORDER BY c"), "1\n3\n");
    ASSERT_EQ(db().rollback(), 0);
    EXPECT_EQ(outside("SELECT c FROM t ORDER BY c"), "1\n3\n");
    EXPECT_TRUE(stackEntries().empty());
}

// A handler whose commit, once armed, fails without sending COMMIT: the state that a failed
// COMMIT keeping the engine's transaction open leaves behind.
class CommitFailingOnce : public SSADbHandler {
public:
    using SSADbHandler::SSADbHandler;
    // The flag is cleared before the failure is reported, so exactly one commit fails and later
    // ones reach the engine. It pushes a message because a bare -1 would leave the error stack
    // empty.
    int commit() override {
        if (!failNext) return SSADbHandler::commit();
        failNext = false;
        ExceptionHandler::instance().addLiteral(ERROR, "commit failed");
        return -1;
    }
    // Counts the call and passes it on, so the engine's transaction really ends.
    int rollback() override {
        ++rollbacks;
        return SSADbHandler::rollback();
    }

    // Set by a test just before the commit that is to fail.
    bool failNext = false;
    int rollbacks = 0;
};

// Runs db() through a CommitFailingOnce that the fixture owns, connected and with an empty table
// t.
class FailedCommitTest : public SSADbHandlerTest {
protected:
    void SetUp() override {
        SSADbHandlerTest::SetUp();
        failing_ = std::make_unique<CommitFailingOnce>(db());
        // Set before connect, so the whole life of the connection goes through this handler.
        db().setHandler(failing_.get());
        ASSERT_EQ(connect(), 0);
        ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
    }
    // The order matters: disconnect while failing_ is still the handler, give db() its own handler
    // back, and only then destroy failing_. Otherwise the base TearDown would work on a Database
    // that points to a destroyed handler.
    void TearDown() override {
        if (Database::connected() == &db()) disconnect();
        db().setHandler(db().ownHandler());
        failing_.reset();
        SSADbHandlerTest::TearDown();
    }

    // The Database gets only a raw pointer to this, so it must live until setHandler has replaced
    // it.
    std::unique_ptr<CommitFailingOnce> failing_;
};

TEST_F(FailedCommitTest, TheEngineTransactionIsRolledBackAndTheNextCommitsOnlyItsOwnRows) {
    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
    // Armed after the begin and the insert, so nothing before db().commit() can use up the one
    // failure.
    failing_->failNext = true;
    EXPECT_EQ(db().commit(), -1);
    EXPECT_EQ(db().status(), -1);
    // The handler's commit sends nothing, so it is the Database that has to answer the failure
    // with one rollback.
    EXPECT_EQ(failing_->rollbacks, 1);
    EXPECT_EQ(db().inTransaction(), 0);
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");

    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (2)"), 0);
    ASSERT_EQ(db().commit(), 0) << handlertest::stackDump();
    // Had the first transaction stayed open, this commit would have written its row too and the
    // client would show "1\n2\n".
    EXPECT_EQ(outside("SELECT c FROM t"), "2\n");
    // Only the failed commit's own message.
    EXPECT_EQ(stackEntries().size(), 1u);
}

// The counterpart to the failure: the rollback must depend on the failed commit and not follow
// each one.
TEST_F(FailedCommitTest, AGoodCommitRollsNothingBack) {
    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
    EXPECT_EQ(db().commit(), 0);
    EXPECT_EQ(failing_->rollbacks, 0);
    EXPECT_EQ(outside("SELECT c FROM t"), "1\n");
}

// ---- trace ----

TEST_F(SSADbHandlerTest, TraceRecordsConnectionStatementsAndDisconnection) {
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The trace is written to ssa.trace in the current directory, so the process moves into the
    // temporary one for a while.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setConfiguration("ZQ_dbtracesql", "1");
    // The three results are kept and compared only after tracing is off and the old directory is
    // back. An ASSERT failing in between would leave the test early and carry both over into later
    // tests.
    int connected = connect();
    int created = run("CREATE TABLE t (c INTEGER)");
    int disconnected = disconnect();
    setConfiguration("ZQ_dbtracesql", "0");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(disconnected, 0);
    const std::string separator(36, '=');
    // Each entry starts with a newline and the separator line. A statement is followed by a blank
    // before its newline, the connection entries are not.
    EXPECT_EQ(testsupport::TempDir::read(dir.file("ssa.trace")),
              "\n" + separator + "\nCONNECTED DATABASE 'repo'\n" +
              "\n" + separator + "\nCREATE TABLE t (c INTEGER) \n" +
              "\n" + separator + "\nDISCONNECTED DATABASE 'repo'\n");
}

// ---- names and passwords ----

TEST_F(SSADbHandlerTest, ANameThatIsNoPlainFileNameIsRefused) {
    // The name "a..b" shows that two dots are refused anywhere in a name, not just as a path step
    // of their own.
    for (const char* name : {"../repo", "sub/repo", "sub\\repo", "..", "a..b"}) {
        ExceptionHandler::instance().clear();
        std::unique_ptr<Database> database = makeDatabase(dir.path(), name, kPassword);
        EXPECT_EQ(handler(*database).connect(), -1) << name;
        EXPECT_EQ(database->status(), -1);
        // Only 110042: the name is refused before the engine is asked, so 110004 does not follow.
        ASSERT_EQ(stackNumbers(), std::vector<int>{110042}) << name;
        EXPECT_NE(stackEntries()[0].text.find(name), std::string::npos) << stackEntries()[0].text;
        EXPECT_EQ(Database::connected(), nullptr);
    }
}

TEST_F(SSADbHandlerTest, APasswordHeldScrambledThatIsNoScrambledTextIsRefused) {
    // A plain text flagged as scrambled. It has to be refused, not sent to the engine as it is.
    db().setPassword(String(kPassword), 1);
    EXPECT_EQ(connect(), -1);
    // connect adds its own 110004 to the unscrambling error, whereas createDatabase leaves 11080
    // alone.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{11080, 110004}));
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(Database::connected(), nullptr);
}

// ---- hooks ----

TEST_F(SSADbHandlerTest, TheConnectHookGetsTheConnectionParameters) {
    // The hook stores what its variables hold, each quoted as an SQL value, in a table the test
    // can read afterwards. Its COMMIT WORK makes the row last, since a disconnect rolls back open
    // work.
    handlertest::HookRoot root(Templates{{"db_connect",
        "# records what the hook was given\n"
        "CREATE TABLE IF NOT EXISTS hook (n TEXT, u TEXT, s TEXT, h TEXT, d TEXT);\n"
        "INSERT INTO hook VALUES (~[sqlQuote $databaseName], ~[sqlQuote $databaseUser],\n"
        "  ~[sqlQuote $databaseServer], ~[sqlQuote $databaseHost], ~[sqlQuote $databaseDirectory]);\n"
        "COMMIT WORK;\n"}});
    // The server gets a value different from the host, so swapped parameters would show in the
    // row.
    db().setServer(String("srv"));
    db().setHost(String("localhost"));
    ASSERT_EQ(connect(), 0) << (stackEntries().empty() ? "" : stackEntries().back().text);
    EXPECT_EQ(disconnect(), 0);
    EXPECT_EQ(outside("SELECT * FROM hook"), "repo|DBA|srv|localhost|" + dir.path() + "\n");
}

TEST_F(SSADbHandlerTest, AFailingConnectHookStatementDisconnectsAgain) {
    handlertest::HookRoot root(Templates{{"db_connect", "INSERT INTO no_such_table (c) VALUES (1);\n"}});
    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(Database::connected(), nullptr);
    // From cause to context: the engine's 141, then 110032, then 110030, whose text names the
    // template.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{141, 110032, 110030}));
    EXPECT_NE(stackEntries().back().text.find("'db_connect.dbt'"), std::string::npos) << stackEntries().back().text;
}

TEST_F(SSADbHandlerTest, AConnectHookThatDoesNotExpandDisconnectsAgain) {
    handlertest::HookRoot root(Templates{{"db_connect", "SELECT ~[error boom];\n"}});
    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(Database::connected(), nullptr);
    // No statement was reached, so 110032 is absent and 110030 follows the expansion error
    // directly.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{210048, 110030}));
}

TEST_F(SSADbHandlerTest, AMissingDisconnectHookFailsTheDisconnectAfterTheRelease) {
    // The connect hook holds only a comment and runs no statement, so the connect succeeds; no
    // template is supplied for "db_disconnect".
    handlertest::HookRoot root(Templates{{"db_connect", "# nothing to do\n"}}, false);
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
    EXPECT_EQ(disconnect(), -1);
    EXPECT_EQ(db().status(), -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{110027});
    EXPECT_NE(stackEntries()[0].text.find("db_disconnect.dbt"), std::string::npos);
    // The connection is released all the same.
    EXPECT_EQ(Database::connected(), nullptr);
    // Removes 110027, so that front() below is the failed statement's own first number.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(run("CREATE TABLE u (c INTEGER)"), -1);
    EXPECT_EQ(stackNumbers().front(), 110001);
    EXPECT_EQ(outside("SELECT name FROM sqlite_master WHERE name = 't'"), "t\n");
}

TEST_F(SSADbHandlerTest, TheDisconnectHookFindsNoConnection) {
    // Would empty the table if it still ran on the connection; the row that survives at the end
    // shows that it did not.
    handlertest::HookRoot root(Templates{{"db_disconnect", "DELETE FROM t;\n"}});
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(run("CREATE TABLE t (c INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t (c) VALUES (1)"), 0);
    // Commits the row first, so that its survival does not depend on how the disconnect treats
    // open work.
    ASSERT_EQ(run("COMMIT WORK"), 0);
    EXPECT_EQ(disconnect(), -1);
    EXPECT_EQ(Database::connected(), nullptr);
    // 101 is what the engine reports for the hook's statement once the connection is gone; 110032
    // and 110030 add the context, as they do for the connect hook.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{101, 110032, 110030}));
    EXPECT_NE(stackEntries().back().text.find("'db_disconnect.dbt'"), std::string::npos);
    EXPECT_EQ(outside("SELECT c FROM t"), "1\n");
}

TEST_F(SSADbHandlerTest, HookStatementsAreTracedBetweenTheConnectionEntries) {
    handlertest::HookRoot root(Templates{{"db_connect", "CREATE TABLE IF NOT EXISTS traced (c INTEGER);\n"}});
    handlertest::CurrentDirectory here(dir.path());
    ASSERT_TRUE(here.entered());
    // Declared outside the block so that the results are still there once tracing has ended.
    int connected = -1;
    int disconnected = -1;
    {
        handlertest::Setting trace("ZQ_dbtracesql", "1", "0");
        connected = connect();
        disconnected = disconnect();
    }
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(disconnected, 0);
    const std::string separator(36, '=');
    // The connection is traced before its hook runs, so the hook's statement stands between the
    // two connection entries.
    EXPECT_EQ(testsupport::TempDir::read(dir.file("ssa.trace")),
              "\n" + separator + "\nCONNECTED DATABASE 'repo'\n" +
              "\n" + separator + "\nCREATE TABLE IF NOT EXISTS traced (c INTEGER) \n" +
              "\n" + separator + "\nDISCONNECTED DATABASE 'repo'\n");
}

}  // namespace

}  // namespace ssa_dbhandler_test
