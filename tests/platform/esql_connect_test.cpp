// Connecting through the embedded-SQL client: connect strings, credentials kept as salted
// hashes, the engine's refusals, and the end of a connection.
#include "platform/esql/ConnectString.h"
#include "platform/esql/KeyDerivation.h"
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_connect_test {

using namespace platformtest;

namespace {

// This host's name in lower case, as the database layer's host facts give a resolvable name.
std::string ownHostName() {
    // One byte longer than the longest host name, zero-filled, and gethostname is told of one byte
    // less, so the last byte stays zero and the name ends even if the system cuts it without a
    // terminator.
    char own[HOST_NAME_MAX + 1] = {};
    if (gethostname(own, sizeof own - 1) != 0) return std::string();
    std::string name = own;
    // The cast matters because tolower is undefined for a negative char, which a byte above 127 is
    // where char is signed.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// One connect string and what parsing it must give. When parses is false the remaining fields are
// never compared; remote only says whether remoteHost ends up non-empty.
struct ParseCase {
    const char* text;
    bool parses;
    const char* user;
    const char* password;
    const char* file;
    bool remote;
};

}  // namespace

TEST(ConnectString, ReadsPairsQuotesAndBraces) {
    // Inside quotes a doubled quote stands for one and a semicolon does not end the pair, so
    // pwd="a""b;c" gives a"b;c. Blanks around keys and values go, and an empty pair between two
    // semicolons is skipped. The last four cases fail on an unclosed quote, text after the closing
    // quote, an unknown key and a key without a value.
    const ParseCase cases[] = {
        {"UID=DBA;PWD=sql;DBF=/d/r.db;DBN=r", true, "DBA", "sql", "/d/r.db", false},
        {"uid=\"DBA\";pwd=\"a\"\"b;c\";dbf=\"/x y/r.db\"", true, "DBA", "a\"b;c", "/x y/r.db", false},
        {"UID=DBA;PWD=\"\";DBF=f", true, "DBA", "", "f", false},
        {" UID = DBA ;;PWD=p;", true, "DBA", "p", "", false},
        {"UID=DBA;PWD=p;ENG=r;START=DBENG50 ;AutoStop=yes;DBN=r;DBF=f", true, "DBA", "p", "f", false},
        {"UID=DBA;START=DBCLIENT -x tcpip{DOBROAD=NO;HOST=far.example} ;DBF=f", true, "DBA", "", "f", true},
        {"UID=DBA;START=DBCLIENT -x tcpip{DOBROAD=NO;HOST=localhost} ;DBF=f", true, "DBA", "", "f", false},
        {"UID=DBA;HOST=far.example;DBF=f", true, "DBA", "", "f", true},
        {"UID=DBA;PWD=\"open", false, "", "", "", false},
        {"UID=DBA;PWD=\"p\"x;DBF=f", false, "", "", "", false},
        {"UID=DBA;Colour=blue", false, "", "", "", false},
        {"UID=DBA;PWD", false, "", "", "", false},
    };
    for (const ParseCase& c : cases) {
        esql::ConnectParameters parameters;
        std::string error;
        ASSERT_EQ(esql::parseConnectString(c.text, parameters, error), c.parses) << c.text << " " << error;
        if (!c.parses) continue;
        EXPECT_EQ(parameters.user, c.user) << c.text;
        EXPECT_EQ(parameters.password, c.password) << c.text;
        EXPECT_EQ(parameters.databaseFile, c.file) << c.text;
        EXPECT_EQ(!parameters.remoteHost.empty(), c.remote) << c.text;
    }
}

// The client names a host local by the database layer's rule: the empty name, "localhost"
// and this host's name, each exactly; everything else goes to the network and is not found.
TEST(ConnectString, OnlyTheLayersLocalNamesAreThisHost) {
    // Empty if gethostname failed; the case built from it then tests the empty name, which is
    // local as well, so the expectation still holds.
    const std::string own = ownHostName();
    std::string upper = own;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::pair<std::string, bool>> cases = {
        {"localhost", false}, {"LOCALHOST", true}, {"127.0.0.1", true}, {"::1", true},
        {"far.example", true}, {own, false},
    };
    // A host name without letters is the same in upper case, and adding it would expect one name
    // to be both local and remote.
    if (upper != own) cases.emplace_back(upper, true);
    for (const auto& [host, remote] : cases) {
        // A host can arrive as a pair of its own or inside the braces of START, and both ways must
        // give the same answer.
        for (const std::string& text :
             {"UID=DBA;HOST=" + host + ";DBF=f",
              "UID=DBA;START=DBCLIENT -x tcpip{DOBROAD=NO;HOST=" + host + "} ;DBF=f"}) {
            esql::ConnectParameters parameters;
            std::string error;
            ASSERT_TRUE(esql::parseConnectString(text, parameters, error)) << text << " " << error;
            // A remote name is kept exactly as written, so LOCALHOST stays in capitals, while a
            // local one leaves remoteHost empty.
            EXPECT_EQ(parameters.remoteHost, remote ? host : "") << text;
        }
    }
}

TEST(ConnectString, ErrorNeverRepeatsAPassword) {
    esql::ConnectParameters parameters;
    std::string error;
    // An unquoted semicolon cuts the password ab;secretpart=x in two: PWD becomes ab and the rest
    // reads as an unknown key. Naming that key in the error would therefore show part of the
    // password.
    ASSERT_FALSE(esql::parseConnectString("UID=DBA;PWD=ab;secretpart=x", parameters, error));
    EXPECT_EQ(error.find("secretpart"), std::string::npos) << error;
}

// GoogleTest builds a new fixture for each test, so every test has its own directory, a database
// fresh from createDatabaseFile and its own SQLCA, and a password changed in one test cannot reach
// another.
class EsqlConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(database, kPageSize, kStartPassword, error)) << error;
        db_init(&ca);
    }
    void TearDown() override { db_fini(&ca); }

    // Zero means refused, with the reason in ca.sqlcode; anything else means connected.
    unsigned connect(const std::string& text) { return db_string_connect(&ca, text.c_str()); }

    testsupport::TempDir dir;
    // Must stay below dir, since members are initialised in the order of declaration and this one
    // calls dir.file.
    std::string database = dir.file("repo.db");
    SQLCA ca;
};

TEST_F(EsqlConnectTest, ConnectsWithTheRightPassword) {
    EXPECT_NE(connect(connectString(database, kStartPassword)), 0u) << ca.sqlmessage;
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_NE(ca.connection, nullptr);
}

TEST_F(EsqlConnectTest, RefusesWhatTheEngineRefuses) {
    std::string missing = dir.file("missing.db");
    std::string text = dir.write("notes.txt", "not a database at all, just some text to read");
    std::string foreign = dir.file("foreign.db");
    // A sound SQLite file, but without the engine's own tables; it must be refused with the same
    // code as plain text.
    ASSERT_EQ(runProgram({"sqlite3", foreign, "CREATE TABLE t(a)"}).status, 0);
    struct Refusal {
        std::string connect;
        int32_t code;
    };
    // An unknown user gets the same code as a wrong password, so the answer does not tell which
    // was wrong. DBN without DBF finds no database. The far host is refused although DBF names an
    // existing file, and the unclosed quote swallows the DBF pair, which makes it a parse error.
    const Refusal refusals[] = {
        {connectString(database, "wrong-pw"), esql::SQL_BAD_LOGIN},
        {connectString(database, "START-PW"), esql::SQL_BAD_LOGIN},
        {connectString(database, kStartPassword, "someone"), esql::SQL_BAD_LOGIN},
        {connectString(missing, kStartPassword), esql::SQL_DATABASE_NOT_FOUND},
        {"UID=DBA;PWD=x;DBN=repo", esql::SQL_DATABASE_NOT_FOUND},
        {connectString(text, kStartPassword), esql::SQL_DATABASE_UNUSABLE},
        {connectString(foreign, kStartPassword), esql::SQL_DATABASE_UNUSABLE},
        {"UID=DBA;PWD=x;START=DBCLIENT -x tcpip{DOBROAD=NO;HOST=far.example} ;DBF=" + database,
         esql::SQL_SERVER_NOT_FOUND},
        {"UID=DBA;PWD=\"x;DBF=" + database, esql::SQL_CONNECT_PARSE},
    };
    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(connect(refusal.connect), 0u) << refusal.connect;
        EXPECT_EQ(ca.sqlcode, refusal.code) << refusal.connect << ": " << ca.sqlmessage;
        // The loop reuses one SQLCA, so each refusal must leave it unconnected; otherwise the next
        // connect would answer SQL_CONNECTED_ALREADY.
        EXPECT_EQ(ca.connection, nullptr);
    }
    // SQLite can create a file that it is asked to open, so this checks that the refused connect
    // left none behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(esql::sqlCodeText(esql::SQL_BAD_LOGIN), "Invalid user ID or password");
    EXPECT_EQ(esql::sqlCodeText(esql::SQL_SERVER_NOT_FOUND), "Database server not found");
}

// With every file descriptor taken the database cannot be opened: the code says so, not
// that the file is no database.
TEST_F(EsqlConnectTest, AnOpenWithoutADescriptorLeftSaysSo) {
    const std::string text = connectString(database, kStartPassword);
    std::vector<int> taken;
    // Duplicates standard error until dup fails, which leaves the process at its descriptor limit.
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    const unsigned connected = connect(text);
    // The descriptors go back before anything is checked, so that reporting a failure and the
    // later connect have some to use.
    for (const int fd : taken) close(fd);
    EXPECT_EQ(connected, 0u);
    EXPECT_EQ(ca.sqlcode, esql::SQL_NO_FILE_DESCRIPTORS) << ca.sqlmessage;
    EXPECT_EQ(std::string(ca.sqlmessage), "No file descriptor left to open '" + database +
                                              "': the process has used up its limit of open files (raise it with "
                                              "ulimit -n)");
    // The same string on the same SQLCA now connects, so the failed open left nothing lasting
    // behind.
    EXPECT_NE(connect(text), 0u) << ca.sqlmessage;
}

TEST_F(EsqlConnectTest, ErrorMessageOfARefusalIsTheEngineText) {
    ASSERT_EQ(connect(connectString(database, "wrong-pw")), 0u);
    char buffer[SQL_MESSAGE_SIZE];
    EXPECT_STREQ(sqlerror_message(&ca, buffer, sizeof buffer), "Invalid user ID or password");
    char small[8];
    // Eight bytes hold the seven letters of "Invalid" and the terminator: the text is cut to fit
    // and still ends properly.
    EXPECT_STREQ(sqlerror_message(&ca, small, sizeof small), "Invalid");
}

TEST_F(EsqlConnectTest, GrantReplacesThePasswordAndQuotingCarriesQuotesAndSemicolons) {
    // The quote and the semicolon are special in a connect string, and the password has to survive
    // both the GRANT statement and the connect string unchanged.
    const std::string password = "ne\"w;pw";
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u);
    dbpp_execute_imm(&ca, ("GRANT CONNECT TO \"DBA\" IDENTIFIED BY " + quoted(password)).c_str());
    ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    // With 1 as its second argument the rollback also ends the connection. The new password still
    // works afterwards, so the GRANT is not undone by it.
    dbpp_rollback(&ca, 1);
    ASSERT_EQ(ca.connection, nullptr);

    EXPECT_EQ(connect(connectString(database, kStartPassword)), 0u);
    EXPECT_EQ(ca.sqlcode, esql::SQL_BAD_LOGIN);
    EXPECT_NE(connect(connectString(database, password)), 0u) << ca.sqlmessage;
}

TEST_F(EsqlConnectTest, StoresNoPasswordInClear) {
    const std::string password = "Plain-Text-Secret-4711";
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u);
    dbpp_execute_imm(&ca, ("GRANT CONNECT TO DBA IDENTIFIED BY " + quoted(password)).c_str());
    ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    // The connection is still open here, so the granted row may so far be only in the write-ahead
    // log; the database file alone could miss it.
    std::string stored = testsupport::TempDir::read(database) + testsupport::TempDir::read(database + "-wal");
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find(kStartPassword), std::string::npos);
    std::string table = sqlite3Output(database, "SELECT user_name, length(salt), length(hash) FROM esql_users");
    // A single row shows that GRANT replaced DBA's entry instead of adding one; the salt has
    // length 16 and the hash 32.
    EXPECT_EQ(table, "DBA|16|32\n");
}

// A password stored by GRANT is hashed with the full rounds, and neither the connects after the
// first nor a connect with the password just granted derive a key again.
TEST_F(EsqlConnectTest, AReconnectDerivesNoKey) {
    const std::string password = "granted-pw";
    // Keys remembered from creating the database or from earlier tests in this process would hide
    // the first derivation. The counts below are compared with before, not with zero.
    esql::forgetDerivedKeys();
    const uint64_t before = esql::derivedKeyCount();
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u) << ca.sqlmessage;
    dbpp_rollback(&ca, 1);
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u) << ca.sqlmessage;
    // Two connects, one derivation: the second reuses the key of the first.
    EXPECT_EQ(esql::derivedKeyCount(), before + 1);
    dbpp_execute_imm(&ca, ("GRANT CONNECT TO DBA IDENTIFIED BY " + quoted(password)).c_str());
    ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    dbpp_rollback(&ca, 1);
    // The GRANT adds the second derivation, and the connect with the granted password below leaves
    // the count there.
    EXPECT_EQ(esql::derivedKeyCount(), before + 2);
    ASSERT_NE(connect(connectString(database, password)), 0u) << ca.sqlmessage;
    EXPECT_EQ(esql::derivedKeyCount(), before + 2);
    dbpp_rollback(&ca, 1);
    EXPECT_EQ(sqlite3Output(database, "SELECT iterations FROM esql_users"),
              std::to_string(esql::kPasswordRounds) + "\n");
    // A wrong password is derived, never taken for the right one's key.
    EXPECT_EQ(connect(connectString(database, kStartPassword)), 0u);
    EXPECT_EQ(ca.sqlcode, esql::SQL_BAD_LOGIN);
    // Leaves no remembered keys to tests that run later in the same process.
    esql::forgetDerivedKeys();
}

TEST_F(EsqlConnectTest, OneConnectionPerArea) {
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u);
    esql::Connection* first = ca.connection;
    // Even the right password is refused while the area is connected, and the first connection
    // stays in place instead of being dropped or replaced.
    EXPECT_EQ(connect(connectString(database, kStartPassword)), 0u);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CONNECTED_ALREADY);
    EXPECT_EQ(ca.connection, first);
}

TEST_F(EsqlConnectTest, ReleaseEndsTheConnection) {
    ASSERT_NE(connect(connectString(database, kStartPassword)), 0u);
    dbpp_execute_imm(&ca, "ROLLBACK WORK RELEASE");
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    EXPECT_EQ(ca.connection, nullptr);
    dbpp_execute_imm(&ca, "SELECT 1");
    EXPECT_EQ(ca.sqlcode, esql::SQL_NOT_CONNECTED);
    // With no connection left, a rollback reports the same code as a statement does instead of
    // passing silently.
    dbpp_rollback(&ca, 1);
    EXPECT_EQ(ca.sqlcode, esql::SQL_NOT_CONNECTED);
}

}  // namespace esql_connect_test
