// The database restore steps against real database files made by the engine tools of this
// build, the installation's table scripts (or a test's own in a home root searched first) and
// a repository tree in a temporary directory: the corporate restore's order of checks and
// messages, the corporate row pointed at the repository's location, the drop scripts of an
// existing database that only warn, the creation scripts that stop at their first failure, and
// the project restore's two directory checks before its scripts and its pass.
#include "convert/app/DatabaseRestore.h"

#include "tests/convert/app/PassTables.h"
#include "tests/convert/app/ReaderFixture.h"
#include "tests/convert/app/SampleRows.h"
#include "tests/database/HandlerTestSupport.h"

#include "database/EngineTools.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/diagram/Cell_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace database_restore_test {

namespace {

using namespace readertest;
using handlertest::CurrentDirectory;
using handlertest::HookRoot;
using passtest::PassTable;
using Templates = std::map<std::string, std::string>;

// The database the corporate restore creates, beside the fixture's "repo".
constexpr char kNewDatabase[] = "converted";
constexpr int kProjectTableId = 7;

// A script whose second statement fails, for the table id of the template.
constexpr char kFailingSecondStatement[] =
    "CREATE TABLE first~$tableSuffix (c INTEGER);\n"
    "CREATE TABLE first~$tableSuffix (c INTEGER);\n"
    "CREATE TABLE third~$tableSuffix (c INTEGER);\n";
// A drop script each of whose statements fails: the tables never existed.
constexpr char kFailingDrops[] =
    "DROP TABLE never~$tableSuffix;\n"
    "DROP TABLE nowhere~$tableSuffix;\n";

bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

std::string currentDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? path : "";
}

class RestoreStepTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        ASSERT_EQ(::mkdir(repositoryDir().c_str(), 0755), 0);
    }

    // The repository directory named on the command line, and its corporate dump directory.
    std::string repositoryDir() const { return dir.file("acme"); }
    std::string dumpDirectory() const { return repositoryDir() + "/DBDUMP"; }

    // The process-wide database released and named for a new database in the same directory.
    void forNewDatabase() {
        ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
        theDatabase().setDatabaseName(String(kNewDatabase));
    }

    // The stock client's answer on a database of the temporary directory.
    std::string outside(const std::string& database, const std::string& sql) const {
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(database + ".db"), sql});
        return result.output + result.errors;
    }
    bool hasTable(const std::string& database, const std::string& table) const {
        return outside(database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table +
                                     "'") == "1\n";
    }

    // Runs step with standard output and standard error (the log stream) captured.
    template <class Step>
    auto captured(Step step) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto result = step();
        output = testing::internal::GetCapturedStdout();
        errorOutput = testing::internal::GetCapturedStderr();
        return result;
    }

    handlertest::Setting toolDirectory{EngineTools::kToolDirectoryVariable, STRATMIG_TOOL_DIR};
    std::string output;
    std::string errorOutput;
};

// ---- restoreCorporate ----

TEST_F(RestoreStepTest, WithoutADumpDirectoryNoDatabaseIsCreated) {
    forNewDatabase();
    const Corporate corporate = captured([&] { return restoreCorporate(String(repositoryDir().c_str()), 0); });
    EXPECT_TRUE(corporate.isNull());
    EXPECT_EQ(output, "Restoring the corporate tables ...\n");
    ASSERT_EQ(raisedNumbers(), std::vector<int>{195002}) << raisedText();
    EXPECT_NE(raised().front().text.find(dumpDirectory()), std::string::npos) << raisedText();
    EXPECT_FALSE(exists(dir.file(std::string(kNewDatabase) + ".db")));
    EXPECT_EQ(Database::connected(), nullptr);
}

TEST_F(RestoreStepTest, AFirstPassWithoutTheUserDumpFailsWithNoCorporateTableFilled) {
    ASSERT_EQ(::mkdir(dumpDirectory().c_str(), 0755), 0);
    forNewDatabase();
    const Corporate corporate = captured([&] { return restoreCorporate(String(repositoryDir().c_str()), 0); });
    EXPECT_TRUE(corporate.isNull());
    EXPECT_EQ(output, "Restoring the corporate tables ...\nCreating the database ...\nConverting table user0 ...\n");
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().front().number, 195007) << raisedText();
    // The new database holds the empty corporate tables.
    for (const auto* tables : {&passtest::kCorporateConvertedTables, &passtest::kCorporateRestoredTables}) {
        for (const PassTable& table : *tables) {
            EXPECT_EQ(outside(kNewDatabase, std::string("SELECT COUNT(*) FROM ") + table.baseName + "0"), "0\n")
                << table.baseName;
        }
    }
}

// ---- recreateCorporateTables ----

TEST_F(RestoreStepTest, ANewDatabaseGetsTheCorporateTables) {
    forNewDatabase();
    EXPECT_EQ(captured([&] { return recreateCorporateTables(theDatabase(), 0); }), 0) << raisedText();
    EXPECT_EQ(output, "Creating the database ...\n");
    EXPECT_EQ(Database::connected(), &theDatabase());
    EXPECT_TRUE(hasTable(kNewDatabase, "corporate0"));
    EXPECT_TRUE(hasTable(kNewDatabase, "roleright0"));
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
    EXPECT_EQ(theDatabase().inTransaction(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(RestoreStepTest, DropsThatAllFailOnAnExistingDatabaseWarnOnceAndTheCreationGoesOn) {
    const HookRoot templates(Templates{{"corp_droptables", kFailingDrops}});
    ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
    EXPECT_EQ(captured([&] { return recreateCorporateTables(theDatabase(), 1); }), 0) << raisedText();
    // Connected to the existing database, not a new one.
    EXPECT_EQ(output, "");
    EXPECT_EQ(Database::connected(), &theDatabase());
    EXPECT_TRUE(hasTable(coretest::kDatabaseName, "corporate0"));
    EXPECT_TRUE(hasTable(coretest::kDatabaseName, "sample3"));
    // One warning printed alone (what the statements raised is gone), and an empty stack.
    EXPECT_TRUE(raised().empty()) << raisedText();
    std::size_t warnings = 0;
    for (std::size_t at = errorOutput.find("195012"); at != std::string::npos; at = errorOutput.find("195012", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << errorOutput;
    EXPECT_EQ(errorOutput.find("never0"), std::string::npos) << errorOutput;
}

TEST_F(RestoreStepTest, TheInstallationsDropScriptClearsTheOldCorporateTables) {
    ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
    ASSERT_EQ(captured([&] { return recreateCorporateTables(theDatabase(), 1); }), 0) << raisedText();
    run("INSERT INTO user0 (c_id, c_name, c_corporate) VALUES ('u', 'old', '0')");
    run("COMMIT WORK");
    ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();

    EXPECT_EQ(captured([&] { return recreateCorporateTables(theDatabase(), 1); }), 0) << raisedText();
    EXPECT_EQ(outside(coretest::kDatabaseName, "SELECT COUNT(*) FROM user0"), "0\n");
    EXPECT_EQ(errorOutput.find("195012"), std::string::npos) << errorOutput;
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(RestoreStepTest, ACreationScriptStopsAtItsFirstFailingStatement) {
    const HookRoot templates(Templates{{"corp_create", kFailingSecondStatement}});
    forNewDatabase();
    EXPECT_EQ(captured([&] { return recreateCorporateTables(theDatabase(), 0); }), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112134) << raisedText();
    EXPECT_FALSE(hasTable(kNewDatabase, "third0"));
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

// ---- updateCorporateRow ----

class CorporateRowTest : public RestoreStepTest {
protected:
    void SetUp() override {
        RestoreStepTest::SetUp();
        createTable("corporate0", &Corporate_proxy::describeColumns);
        run("INSERT INTO corporate0 (c_id, c_name, c_directory) VALUES ('c', 'converted', '/was')");
        run("COMMIT WORK");
    }

    std::string row() { return single("SELECT c_directory, c_name FROM corporate0"); }
};

TEST_F(CorporateRowTest, TheRowNamesTheRepositoryDirectoryInItsAbsoluteParent) {
    const CurrentDirectory here(dir.path());
    ASSERT_TRUE(here.entered());
    const std::string cwd = currentDirectory();
    const struct {
        const char* given;
        std::string directory;
        const char* name;
    } cases[] = {
        {"acme", cwd, "acme"},
        {"repos/acme", cwd + "/repos", "acme"},
        // Read with either separator; the directory is written with '/'.
        {"repos\\acme", cwd + "/repos", "acme"},
        // Separators that end the text name no component.
        {"repos/acme/", cwd + "/repos", "acme"},
        {"/srv/repos/acme//", "/srv/repos", "acme"},
        // The root's own name is empty: the converted name stays.
        {"/", "/", "converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        run("UPDATE corporate0 SET c_name = 'converted', c_directory = '/was'");
        run("COMMIT WORK");
        EXPECT_EQ(updateCorporateRow(theDatabase(), String(c.given)), 0) << raisedText();
        EXPECT_EQ(row(), c.directory + "|" + c.name);
        EXPECT_EQ(theDatabase().inTransaction(), 0);
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateRowTest, AFailingUpdateFails) {
    run("DROP TABLE corporate0");
    run("COMMIT WORK");
    EXPECT_EQ(updateCorporateRow(theDatabase(), String(repositoryDir().c_str())), -1);
    EXPECT_FALSE(raised().empty());
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

// ---- convertProject ----

// A project "alpha" of table id 7 of a corporate whose repository directory is corporateDir:
// its own directory is corporateDir/project007.
class ProjectStepTest : public RestoreStepTest {
protected:
    void SetUp() override {
        RestoreStepTest::SetUp();
        corporate = Corporate(new Corporate_proxy(String("acme"), String(dir.path().c_str())));
        project = Project(new Project_proxy(corporate, kProjectTableId, String("alpha")));
        ASSERT_EQ(std::string(project.get()->directory().path().chars()), ownDirectory());
    }

    std::string ownDirectory() const { return repositoryDir() + "/project007"; }

    // The project's own directory, which is also its directory under repositoryDir, with its
    // dump directory.
    void makeProjectDirectories() {
        ASSERT_EQ(::mkdir(ownDirectory().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((ownDirectory() + "/DBDUMP").c_str(), 0755), 0);
    }

    int convert(const std::string& repository, int existingDatabase = 0) {
        run("COMMIT WORK");
        return captured([&] { return convertProject(String(repository.c_str()), project, existingDatabase); });
    }

    Corporate corporate;
    Project project;
};

TEST_F(ProjectStepTest, AMissingDumpDirectoryIsReportedBeforeTheProjectsOwnDirectory) {
    EXPECT_EQ(convert(repositoryDir()), -1);
    EXPECT_EQ(output, "Converting the tables of project 'alpha' ...\n");
    ASSERT_EQ(raisedNumbers(), std::vector<int>{195004}) << raisedText();
    EXPECT_NE(raised().front().text.find("'alpha'"), std::string::npos) << raisedText();
    EXPECT_NE(raised().front().text.find(repositoryDir()), std::string::npos) << raisedText();
    EXPECT_FALSE(hasTable(coretest::kDatabaseName, "cell7"));
}

TEST_F(ProjectStepTest, ADumpDirectoryWithoutTheProjectsOwnDirectoryFails) {
    // The dump directory lies under the directory named on the command line; the project's own
    // directory under the corporate's repository directory does not exist.
    const std::string named = dir.file("named");
    ASSERT_EQ(::mkdir(named.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((named + "/project007").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((named + "/project007/DBDUMP").c_str(), 0755), 0);
    EXPECT_EQ(convert(named), -1);
    ASSERT_EQ(raisedNumbers(), std::vector<int>{195005}) << raisedText();
    EXPECT_NE(raised().front().text.find("'alpha'"), std::string::npos) << raisedText();
    EXPECT_FALSE(hasTable(coretest::kDatabaseName, "cell7"));
}

TEST_F(ProjectStepTest, ACreationScriptThatFailsEndsTheStepBeforeThePass) {
    const HookRoot templates(Templates{{"proj_create", kFailingSecondStatement}});
    makeProjectDirectories();
    EXPECT_EQ(convert(repositoryDir()), -1);
    EXPECT_EQ(output, "Converting the tables of project 'alpha' ...\n");
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112134) << raisedText();
    EXPECT_FALSE(hasTable(coretest::kDatabaseName, "third7"));
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(ProjectStepTest, OnAnExistingDatabaseFailingDropsWarnAndTheTablesAndThePassFollow) {
    const HookRoot templates(Templates{{"proj_droptables", kFailingDrops}});
    makeProjectDirectories();
    // The pass reads the project's dump directory with its table id: the first table's dump
    // is there, the second's is not.
    const sampletest::SampleRow cell =
        sampletest::sampleRow(&Cell_proxy::describeColumns, kProjectTableId, kDumpImplemId, kRunImplemId);
    ASSERT_TRUE(dumpwriter::DumpFile().record(cell.record).writeTo(ownDirectory() + "/DBDUMP/cell7.tbl"));
    EXPECT_EQ(convert(repositoryDir(), 1), -1);
    EXPECT_EQ(output,
              "Converting the tables of project 'alpha' ...\nRestoring table cell7 ...\nRestoring table compitr7 ...\n");
    EXPECT_NE(errorOutput.find("195012"), std::string::npos) << errorOutput;
    EXPECT_EQ(errorOutput.find("never7"), std::string::npos) << errorOutput;
    EXPECT_EQ(raisedNumbers().front(), 195007) << raisedText();
    // Every table made; the table finished before the failure stays committed.
    EXPECT_TRUE(hasTable(coretest::kDatabaseName, "propval7"));
    EXPECT_EQ(outside(coretest::kDatabaseName, "SELECT c_id FROM cell7"), stored(cell.firstId) + "\n");
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(ProjectStepTest, ANullProjectIsRefused) {
    EXPECT_EQ(captured([&] { return convertProject(String(repositoryDir().c_str()), Project(), 0); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    EXPECT_EQ(output, "");
}

// A project whose row cannot be fetched has no directory of its own to go by: the corporate's
// dump directory is not taken for its.
TEST_F(ProjectStepTest, AProjectWhoseRowCannotBeFetchedIsNotConverted) {
    ASSERT_EQ(::mkdir(dumpDirectory().c_str(), 0755), 0);
    const Project unreadable(new Project_proxy(OBID::create(String("Project"), kRunImplemId, 0)));
    EXPECT_EQ(captured([&] { return convertProject(String(repositoryDir().c_str()), unreadable, 0); }), -1);
    EXPECT_EQ(output, "Converting the tables of project '' ...\n");
    EXPECT_FALSE(raised().empty());
    EXPECT_FALSE(hasTable(coretest::kDatabaseName, "cell0"));
}

}  // namespace

}  // namespace database_restore_test
