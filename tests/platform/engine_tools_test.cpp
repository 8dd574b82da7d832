// The engine tools as the program runs them: dbinit makes a database file with 4096-byte
// pages (or those given) and the initial DBA password from the setting, never over an existing file and never
// under its name before it is complete (a killed dbinit leaves nothing there); dberase
// removes a database file and its companions (when it asks first, only on a yes), and nothing
// that is not a database. A folder reached through links serves all three (dbinit, the
// connection, dberase), each naming the path as given; a link at the database file's own name
// is followed by none of them. A bad command line ends either tool with its usage.
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

// The file's names apart from those of the other files compiled in one unit with it.
namespace engine_tools_test {

using namespace platformtest;

namespace {

const std::vector<std::string> kPasswordSettings = {"ZQ_dbinitialpassword", "ZQ_DBINITIALPASSWORD"};

class EngineToolsTest : public ::testing::Test {
protected:
    ProgramResult dbinit(const std::vector<std::string>& extraEnvironment = {}) {
        return runProgram({toolPath("dbinit"), "-c", "-p", "4096", "-t", dir.file("repo.log"), database},
                          extraEnvironment, kPasswordSettings);
    }
    ProgramResult dberase(const std::string& file) {
        return runProgram({toolPath("dberase"), "-y", "-q", file});
    }
    // The connection's result code; message, when given, gets its text.
    int32_t connectCode(const std::string& password, std::string* message = nullptr) {
        SQLCA ca;
        db_init(&ca);
        db_string_connect(&ca, connectString(database, password).c_str());
        int32_t code = ca.sqlcode;
        if (message != nullptr) {
            char text[SQL_MESSAGE_SIZE] = {};
            *message = sqlerror_message(&ca, text, sizeof text) != nullptr ? text : "";
        }
        db_fini(&ca);
        return code;
    }

    testsupport::TempDir dir;
    std::string database = dir.file("repo.db");
};

TEST_F(EngineToolsTest, DbinitMakesA4096BytePageDatabaseWithTheDefaultPassword) {
    ProgramResult result = dbinit();
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(sqlite3Output(database, "PRAGMA page_size"), "4096\n");
    struct stat status;
    ASSERT_EQ(stat(database.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(connectCode("KVW"), 0);
    EXPECT_EQ(connectCode("kvw"), esql::SQL_BAD_LOGIN);
    EXPECT_EQ(testsupport::TempDir::read(database).find("KVW"), std::string::npos);
    // The published initial password, replaced by GRANT in the same run, is hashed once.
    EXPECT_EQ(sqlite3Output(database, "SELECT iterations FROM esql_users"), "1\n");
}

TEST_F(EngineToolsTest, DbinitTakesTheInitialPasswordFromTheSetting) {
    const std::string password = "Initial-Secret-77";
    ProgramResult result = dbinit({"ZQ_dbinitialpassword=" + password + ";PW"});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(connectCode(password), 0);
    EXPECT_EQ(connectCode("KVW"), esql::SQL_BAD_LOGIN);
    EXPECT_EQ(testsupport::TempDir::read(database).find(password), std::string::npos);
    EXPECT_EQ(result.output.find(password), std::string::npos);
}

TEST_F(EngineToolsTest, DbinitNeverTouchesAnExistingFile) {
    dir.write("repo.db", "precious contents");
    ProgramResult result = dbinit();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors.find("already exists"), std::string::npos) << result.errors;
    // It names the two ways out: another name, or erasing the file.
    EXPECT_NE(result.errors.find("another name, or erase this one first with dberase"), std::string::npos)
        << result.errors;
    EXPECT_EQ(testsupport::TempDir::read(database), "precious contents");
}

// The entries of the test's directory, by name.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// dbinit killed (SIGKILL) at its first write leaves nothing under the database's name, so the
// next dbinit makes it; that one removes what the killed one left.
TEST_F(EngineToolsTest, ADbinitKilledAtItsFirstWriteLeavesNoDatabaseAndTheNextOneMakesIt) {
    const ProgramResult killed =
        runProgram({"strace", "-f", "-o", "/dev/null", "-e", "trace=pwrite64,write", "-e",
                    "inject=pwrite64,write:signal=KILL", toolPath("dbinit"), "-c", "-p", "4096", database},
                   {"ASAN_OPTIONS=detect_leaks=0"}, {"ASAN_OPTIONS"});
    ASSERT_EQ(killed.status, -1) << "not killed\n" << killed.errors;
    EXPECT_FALSE(std::filesystem::exists(database));
    EXPECT_TRUE(std::filesystem::exists(database + ".dbinit"));

    const ProgramResult again = dbinit();
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(connectCode("KVW"), 0);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"repo.db"});
}

// A building file that another dbinit holds (it keeps it locked) is left alone: this one fails.
TEST_F(EngineToolsTest, DbinitLeavesTheBuildingFileOfAnotherAtWork) {
    dir.write("repo.db.dbinit", "being built");
    const int held = open((database + ".dbinit").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const ProgramResult result = dbinit();
    close(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "dbinit: another dbinit is creating this database (it holds '" + database + ".dbinit')\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(testsupport::TempDir::read(database + ".dbinit"), "being built");
    EXPECT_FALSE(std::filesystem::exists(database));
}

// A link at the building name is never written through.
TEST_F(EngineToolsTest, DbinitRefusesALinkAtTheBuildingName) {
    dir.write("elsewhere", "not a database");
    std::filesystem::create_symlink(dir.file("elsewhere"), database + ".dbinit");
    const ProgramResult result = dbinit();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("repo.db.dbinit"), std::string::npos) << result.errors;
    EXPECT_EQ(testsupport::TempDir::read(dir.file("elsewhere")), "not a database");
    EXPECT_FALSE(std::filesystem::exists(database));
}

// Another name of a file elsewhere at the building name (a hard link) is never written in
// place: the database is made in a new file, and the other name keeps its (empty) bytes.
TEST_F(EngineToolsTest, DbinitNeverWritesIntoAHardLinkAtTheBuildingName) {
    const std::string victim = dir.write("victim", "");
    ASSERT_EQ(link(victim.c_str(), (database + ".dbinit").c_str()), 0);
    const ProgramResult result = dbinit();
    ASSERT_EQ(result.status, 0) << result.errors;
    struct stat kept;
    ASSERT_EQ(stat(victim.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_size, 0);
    EXPECT_EQ(kept.st_nlink, 1u);
    struct stat made;
    ASSERT_EQ(stat(database.c_str(), &made), 0);
    EXPECT_NE(made.st_ino, kept.st_ino);
    EXPECT_FALSE(std::filesystem::exists(database + ".dbinit"));
}

// The database's folder reached through links: the folder itself a link, or a folder above it.
TEST_F(EngineToolsTest, AFolderBehindALinkServesDbinitTheConnectionAndDberase) {
    std::filesystem::create_directories(dir.file("data/db"));
    std::filesystem::create_directory_symlink(dir.file("data/db"), dir.file("db"));
    std::filesystem::create_directory_symlink(dir.file("data"), dir.file("up"));
    for (const std::string& folder : {dir.file("db"), dir.file("up/db")}) {
        SCOPED_TRACE(folder);
        database = folder + "/repo.db";
        const ProgramResult made = dbinit();
        ASSERT_EQ(made.status, 0) << made.errors;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("data/db/repo.db"))));
        EXPECT_EQ(connectCode("KVW"), 0);
        // The same name again is refused, under the path as given.
        const ProgramResult again = dbinit();
        EXPECT_EQ(again.status, 1);
        EXPECT_NE(again.errors.find("database file '" + database + "' already exists"), std::string::npos)
            << again.errors;
        const ProgramResult erased = dberase(database);
        EXPECT_EQ(erased.status, 0) << erased.errors;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("data/db")));
    }
}

// A link at the database file's own name: the connection opens nothing through it, and
// dberase removes neither the link nor what it leads to.
TEST_F(EngineToolsTest, ALinkAtTheDatabasesOwnNameIsNotFollowed) {
    database = dir.file("real.db");
    ASSERT_EQ(dbinit().status, 0);
    std::filesystem::create_symlink(database, dir.file("repo.db"));
    database = dir.file("repo.db");
    // Refused before the engine is asked, in words that name the link.
    std::string message;
    EXPECT_EQ(connectCode("KVW", &message), esql::SQL_DATABASE_UNUSABLE);
    EXPECT_NE(message.find("'" + database + "' is a symbolic link"), std::string::npos) << message;
    const ProgramResult erased = dberase(database);
    EXPECT_EQ(erased.status, 1);
    EXPECT_NE(erased.errors.find("'" + database + "' is not a regular file"), std::string::npos) << erased.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(database));
    EXPECT_TRUE(std::filesystem::exists(dir.file("real.db")));
}

// A bad command line ends dbinit with status 2, the problem and the usage line; nothing is made.
TEST_F(EngineToolsTest, DbinitRefusesABadCommandLine) {
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"-p", "1000", database}, "invalid page size '1000'"},
        {{"-p", "", database}, "invalid page size ''"},
        {{"-p", "4096x", database}, "invalid page size '4096x'"},
        // 4096 once the value is cut to an int: the value itself is refused.
        {{"-p", "4294971392", database}, "invalid page size '4294971392'"},
        {{"-p"}, "option -p needs a value"},
        {{database, "-t"}, "option -t needs a value"},
        {{"-x", database}, "unknown option -x"},
        {{}, "no database file"},
        {{"-t", dir.file("repo.log")}, "no database file"},
        {{database, dir.file("second.db")}, "more than one database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> line = {toolPath("dbinit")};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        ProgramResult result = runProgram(line);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors,
                  "dbinit: " + c.problem + "\nusage: dbinit [-c] [-p page-size] [-t log-file] database-file\n");
        EXPECT_EQ(result.output, "");
    }
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

// The page size given with -p is the database's; without -p it is 4096. -c and -t's value are
// taken and change nothing (SQLite keeps its log beside the database itself).
TEST_F(EngineToolsTest, DbinitMakesThePageSizeGiven) {
    const struct {
        std::vector<std::string> options;
        const char* pageSize;
    } cases[] = {{{"-p", "8192"}, "8192\n"},  {{"-p", "512"}, "512\n"},
                 {{"-p", "65536"}, "65536\n"}, {{}, "4096\n"},
                 {{"-t", "elsewhere.log", "-c"}, "4096\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        std::vector<std::string> line = {toolPath("dbinit")};
        line.insert(line.end(), c.options.begin(), c.options.end());
        line.push_back(database);
        const ProgramResult result = runProgram(line, {}, kPasswordSettings);
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(sqlite3Output(database, "PRAGMA page_size"), c.pageSize);
        EXPECT_EQ(connectCode("KVW"), 0);
        ASSERT_EQ(dberase(database).status, 0);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
    }
}

// The initial password's setting: the exact name first, else the name in upper case; a trailing
// mode (";RW", ";RO", ";PW", ";PO") is no part of the value, anything else is; a value that is
// the mode alone is the empty password (an empty setting as the run passes it).
TEST_F(EngineToolsTest, DbinitReadsTheInitialPasswordsSettingByEitherNameWithoutItsMode) {
    const struct {
        std::vector<std::string> settings;
        std::string password;
    } cases[] = {
        {{"ZQ_DBINITIALPASSWORD=Upper-1;RW"}, "Upper-1"},
        {{"ZQ_dbinitialpassword=Exact-2;RO", "ZQ_DBINITIALPASSWORD=Upper-2"}, "Exact-2"},
        {{"ZQ_dbinitialpassword=Plain-3"}, "Plain-3"},
        {{"ZQ_dbinitialpassword=Kept-4;XY"}, "Kept-4;XY"},
        {{"ZQ_dbinitialpassword=Once-5;PO;PO"}, "Once-5;PO"},
        {{"ZQ_dbinitialpassword="}, ""},
        {{"ZQ_dbinitialpassword=;RW"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.front());
        ASSERT_EQ(dbinit(c.settings).status, 0);
        EXPECT_EQ(connectCode(c.password), 0);
        if (!c.password.empty()) {
            EXPECT_EQ(connectCode("KVW"), esql::SQL_BAD_LOGIN);
        }
        ASSERT_EQ(dberase(database).status, 0);
    }
}

TEST_F(EngineToolsTest, DberaseRemovesTheFileAndItsCompanions) {
    ASSERT_EQ(dbinit().status, 0);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) dir.write(std::string("repo.db") + suffix, "");
    dir.write("other.db-wal", "belongs to someone else");
    ProgramResult result = dberase(database);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "");
    for (const char* name : {"repo.db", "repo.db-journal", "repo.db-wal", "repo.db-shm"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.file("other.db-wal")));
}

// Without -y dberase asks on standard input: only a "y" erases; an "n", or no answer before the
// input ends, leaves the file and fails, so that a script that runs it does not go on.
TEST_F(EngineToolsTest, DberaseErasesOnlyWhatItIsToldYesTo) {
    const struct {
        const char* answer;
        bool erased;
    } cases[] = {{"y\n", true}, {"n\n", false}, {"", false}, {"Y\n", true}, {"yes\n", true},
                 {"\n", false}, {"N\n", false}, {" y\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(dbinit().status, 0);
        const ProgramResult result =
            runProgram({"sh", "-c", "printf '%s' \"$2\" | \"$0\" \"$1\"", toolPath("dberase"), database, c.answer});
        EXPECT_EQ(result.status, c.erased ? 0 : 1) << result.errors;
        EXPECT_EQ(std::filesystem::exists(database), !c.erased);
        EXPECT_EQ(result.errors, c.erased ? "" : "dberase: '" + database + "' not erased\n");
        EXPECT_EQ(result.output, "Erase database '" + database + "' and its companion files? (y/n) " +
                                     (c.erased ? "Database '" + database + "' erased\n" : ""));
        if (!c.erased) std::filesystem::remove(database);
    }
}

// A bad command line ends dberase with status 2, the problem and the usage line; nothing is
// erased, -y given or not.
TEST_F(EngineToolsTest, DberaseRefusesABadCommandLine) {
    const std::string second = dir.file("second.db");
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"-y", "-x", database}, "unknown option -x"},
        {{"-y", database, "-"}, "unknown option -"},
        {{"-y", database, second}, "more than one database file"},
        {{"-y", "-q"}, "no database file"},
        {{}, "no database file"},
    };
    ASSERT_EQ(dbinit().status, 0);
    const std::string kept = testsupport::TempDir::read(database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> line = {toolPath("dberase")};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        ProgramResult result = runProgram(line);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors, "dberase: " + c.problem + "\nusage: dberase [-y] [-q] database-file\n");
        EXPECT_EQ(result.output, "");
    }
    EXPECT_EQ(testsupport::TempDir::read(database), kept);
}

TEST_F(EngineToolsTest, DberaseLeavesWhatIsNoDatabaseOfTheEngine) {
    std::string text = dir.write("notes.db", "not a database");
    std::string foreign = dir.file("foreign.db");
    ASSERT_EQ(runProgram({"sqlite3", foreign, "CREATE TABLE t(a)"}).status, 0);
    for (const std::string& file : {text, foreign}) {
        ProgramResult result = dberase(file);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.errors.find("not a database of this engine"), std::string::npos) << result.errors;
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    ProgramResult missing = dberase(dir.file("missing.db"));
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.errors.find("not found"), std::string::npos) << missing.errors;
    // Without -q a refusal says only why: never that the file was erased.
    const ProgramResult told = runProgram({toolPath("dberase"), "-y", text});
    EXPECT_EQ(told.status, 1);
    EXPECT_EQ(told.output, "");
    EXPECT_EQ(told.errors, "dberase: '" + text + "' is not a database of this engine\n");
    EXPECT_TRUE(std::filesystem::exists(text));
}

TEST_F(EngineToolsTest, ADatabaseInUseCanBeErasedAfterItsConnectionEnds) {
    ASSERT_EQ(dbinit().status, 0);
    SQLCA ca;
    db_init(&ca);
    ASSERT_NE(db_string_connect(&ca, connectString(database, "KVW").c_str()), 0u) << ca.sqlmessage;
    dbpp_execute_imm(&ca, "CREATE TABLE t (a INTEGER)");
    dbpp_execute_imm(&ca, "ROLLBACK WORK RELEASE");
    db_fini(&ca);
    EXPECT_EQ(dberase(database).status, 0);
    EXPECT_FALSE(std::filesystem::exists(database + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(database));
}

}  // namespace

}  // namespace engine_tools_test
