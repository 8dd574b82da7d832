// The corporate restore from end to end against the stand-in server as this process's broker
// and lock manager (tests/support/ServicesProcess.h), a new database made by the engine tools
// of this build and the installation's table scripts, and 6.1 dump files of a small
// repository: the corporate comes back opened from the row the first pass converted, pointed
// at the repository directory named, with the process's user made a super-user of it and the
// role active for the run whatever use its stored link has; without the super-user role
// among the restored roles no corporate comes back; and the check before the project passes
// names every project row that the corporate's project list does not yield, and fails when the
// project table cannot be read.
#include "convert/app/DatabaseRestore.h"
#include "convert/app/ProjectListCheck.h"

#include "tests/convert/app/ReaderFixture.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/repository/corporate/StandInOrb.h"

#include "base/ZQHost.h"
#include "database/EngineTools.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/Role_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FSActionLogFile.h"
#include "services/LockCallBack.h"
#include "services/LockManager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_restore_test {

namespace {

using namespace readertest;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

constexpr char kNewDatabase[] = "converted";
constexpr char kSuperUser[] = "SuperUser";
// The actions of the 6.1 class records of the project list and of projects.
constexpr short kListActions = 0x79;
constexpr short kProjectActions = 0x1f;

class CorporateRestoreTest : public ReaderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(services.start()) << services.errors();
        ReaderTest::SetUp();
        previousLog_ = FSActionLogFile::setUp();
        ASSERT_EQ(corporatetest::openStandInOrb(services, "restore_test"), 0) << raisedText();
        ExceptionHandler::instance().clear();
        ASSERT_EQ(::mkdir(repositoryDir().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dumpDir().c_str(), 0755), 0);
        ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
        theDatabase().setDatabaseName(String(kNewDatabase));
        writeRepository(kSuperUser);
        // The process's own client answers the access evaluation, as in the program.
        setCurrentClient(nullptr);
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        FSActionLogFile::instance().abort();
        FSActionLogFile::instance().releaseRecord();
        FSActionLog::install(previousLog_);
        restored = Corporate();
        // The process's own client keeps the user and the contexts the restore gave it; its
        // end takes it out of the access evaluation again.
        destroyDefaultClient();
        LockCallBack::uninstall();
        LockManager::releaseInstance();
        ReaderTest::TearDown();
        corporatetest::closeStandInOrb();
        ExceptionHandler::instance().clear();
        if (services.running()) {
            EXPECT_EQ(services.stop(), 0) << services.errors();
        }
    }

    std::string repositoryDir() const { return dir.file("acme"); }
    std::string dumpDir() const { return repositoryDir() + "/DBDUMP"; }
    void writeDump(const std::string& table, const DumpFile& file) {
        ASSERT_TRUE(file.writeTo(dumpDir() + "/" + table + ".tbl"));
    }

    // The dump files of a 6.1 repository "acme" with one user and the role of that name: every
    // table of the first pass, those that hold no row with the header only.
    void writeRepository(const char* roleName) {
        writeDump("user0", DumpFile().record(DumpRecord().obid(dumpedId("User")).string("alice").obid(corporate)));
        writeDump("controlc0", DumpFile());
        writeDump("corporate0", DumpFile().record(corporateRow(corporate, "acme")));
        for (const char* table : {"project0", "crpgrp0", "crpgrpv0", "projectl0", "usrolink0"}) {
            writeDump(table, DumpFile());
        }
        writeDump("role0", DumpFile().record(DumpRecord().obid(role).string(roleName).obid(corporate)));
    }

    // The class records of the project list and the projects, the corporate row with its
    // project list, the list's row, and a project row for each of projects (the first of each pair the identifier, the second its corporate), named
    // "P<table id>" with table ids from 1.
    void writeProjects(const std::vector<std::pair<OBID, OBID>>& projects) {
        DumpFile classes;
        const std::pair<const char*, short> records[] = {{"ProjectList", kListActions}, {"Project", kProjectActions}};
        for (const auto& record : records) {
            classes.record(DumpRecord()
                               .obid(dumpedId("ControlledClass"))
                               .integer(0)
                               .string(record.first)
                               .string(record.first)
                               .shortValue(record.second)
                               .obid(corporate));
        }
        writeDump("controlc0", classes);
        writeDump("corporate0", DumpFile().record(corporateRow(corporate, "acme", projectList)));
        writeDump("projectl0",
                  DumpFile().record(DumpRecord().obid(projectList).integer(0).obid(corporate).integer(0)));
        DumpFile rows;
        int tableId = 0;
        for (const auto& project : projects) {
            ++tableId;
            const std::string name = "P" + std::to_string(tableId);
            rows.record(DumpRecord()
                            .obid(project.first)
                            .integer(0)
                            .obid(OBID::nil())
                            .obid(OBID::nil())
                            .obid(project.second)
                            .integer(tableId)
                            .string(name)
                            .obid(OBID::nil())
                            .obid(OBID::nil()));
        }
        writeDump("project0", rows);
    }

    // The process's user with a link of use to the super-user role at the corporate.
    void writeProcessUser(int use) {
        writeDump("user0", DumpFile().record(DumpRecord().obid(me).string(ZQ_Host::userName()).obid(corporate)));
        writeDump("usrolink0", DumpFile().record(
                                   DumpRecord().obid(myLink).obid(me).obid(role).obid(corporate).shortValue(use)));
    }

    Corporate restore() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Corporate corporate = restoreCorporate(String(repositoryDir().c_str()), 0);
        output = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return corporate;
    }

    std::string outside(const std::string& sql) const {
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kNewDatabase) + ".db"), sql});
        return result.output + result.errors;
    }

    testsupport::ServicesProcess services;
    handlertest::Setting toolDirectory{EngineTools::kToolDirectoryVariable, STRATMIG_TOOL_DIR};
    const OBID corporate = dumpedId("Corporate");
    const OBID role = dumpedId("Role");
    const OBID projectList = dumpedId("ProjectList");
    const OBID me = dumpedId("User");
    const OBID myLink = dumpedId("UserRoleLink");
    Corporate restored;
    std::string output;

private:
    FSActionLog* previousLog_ = nullptr;
};

TEST_F(CorporateRestoreTest, GivesTheOpenedCorporateWithTheProcesssUserAsSuperUser) {
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(output,
              "Restoring the corporate tables ...\nCreating the database ...\n"
              "Converting table user0 ...\nConverting table controlc0 ...\nConverting table corporate0 ...\n"
              "Converting table project0 ...\nConverting table crpgrp0 ...\nRestoring table crpgrpv0 ...\n"
              "Restoring table projectl0 ...\nRestoring table role0 ...\nRestoring table usrolink0 ...\n");
    // The corporate of the converted row, opened on the new database, found where it was named.
    EXPECT_EQ(restored.get()->id(), runId(corporate));
    EXPECT_EQ(Database::connected(), &theDatabase());
    EXPECT_EQ(restored.get()->release(), String(Corporate_proxy::kRelease));
    EXPECT_EQ(std::string(restored.get()->repositoryDirectory().path().chars()), repositoryDir());
    EXPECT_EQ(outside("SELECT c_directory, c_name FROM corporate0"), dir.path() + "|acme\n");
    // The process's user, new beside the converted one, linked to the super-user role.
    const std::string me = ZQ_Host::userName();
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(outside("SELECT COUNT(*) FROM user0 WHERE c_name = 'alice'"), "1\n");
    EXPECT_EQ(outside("SELECT COUNT(*) FROM usrolink0 l, user0 u WHERE l.c_user = u.c_id AND u.c_name = '" + me +
                      "' AND l.c_role = '" + stored(role) + "' AND l.c_level = '" + stored(corporate) + "'"),
              "1\n");
}

TEST_F(CorporateRestoreTest, WithoutTheSuperUserRoleNoCorporateComesBack) {
    writeRepository("Designer");
    EXPECT_TRUE(restore().isNull());
    const std::vector<int> numbers = raisedNumbers();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 112173), numbers.end()) << raisedText();
    EXPECT_EQ(outside("SELECT COUNT(*) FROM usrolink0"), "0\n");
}

// An administrator may keep a user's super-user link for activation on request (use 0 or 1):
// the run's own context has the role all the same, so the corporate's lists answer it, and
// the stored link keeps the use the administrator chose.
class LinkUseTest : public CorporateRestoreTest, public testing::WithParamInterface<int> {};

TEST_P(LinkUseTest, TheRunHasTheSuperUserRoleAndTheStoredLinkKeepsItsUse) {
    writeProcessUser(GetParam());
    writeProjects({{dumpedId("Project"), corporate}});
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    EXPECT_EQ(theCurrentClient()->hasRole(restored.get()->securityLevel()), 1);
    EXPECT_EQ(restored->projects().length, 1) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(outside("SELECT c_id, c_linkuse FROM usrolink0 WHERE c_user = '" + stored(me) + "'"),
              stored(myLink) + "|" + std::to_string(GetParam()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Uses, LinkUseTest, testing::Values(0, 1, 2, 3));

TEST_F(CorporateRestoreTest, EveryProjectRowTheListDoesNotYieldIsNamed) {
    const OBID listed = dumpedId("Project");
    const OBID foreign = dumpedId("Project");
    const OBID alsoForeign = dumpedId("Project");
    const OBID otherCorporate = dumpedId("Corporate");
    writeProjects({{listed, corporate}, {foreign, otherCorporate}, {alsoForeign, otherCorporate}});
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    const ORB_Sequence<Project> projects = restored->projects();
    ASSERT_EQ(projects.length, 1) << raisedText();

    EXPECT_EQ(checkProjectList(projects), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{195042, 195042})) << raisedText();
    const std::string text = raisedText();
    EXPECT_NE(text.find("'P2' (" + stored(foreign) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("'P3' (" + stored(alsoForeign) + ")"), std::string::npos) << text;
    EXPECT_EQ(text.find("'P1'"), std::string::npos) << text;
}

TEST_F(CorporateRestoreTest, AListYieldingEveryProjectRowPassesTheCheck) {
    writeProjects({{dumpedId("Project"), corporate}, {dumpedId("Project"), corporate}});
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    EXPECT_EQ(checkProjectList(restored->projects()), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A list refused or unreadable yields nothing: every row is named.
    EXPECT_EQ(checkProjectList(ORB_Sequence<Project>()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{195042, 195042})) << raisedText();
}

// A project table that cannot be read fails the check with the database layer's messages, also
// for a list that yields every project.
TEST_F(CorporateRestoreTest, AProjectTableThatCannotBeReadFailsTheCheck) {
    writeProjects({{dumpedId("Project"), corporate}});
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    const ORB_Sequence<Project> projects = restored->projects();
    ASSERT_EQ(projects.length, 1) << raisedText();
    ASSERT_EQ(theDatabase().runScript(String("DROP TABLE project0"), 0), 0) << raisedText();
    EXPECT_EQ(checkProjectList(projects), -1);
    EXPECT_TRUE(ExceptionHandler::instance().containsError()) << raisedText();
}

TEST_F(CorporateRestoreTest, ACorporateWithoutProjectsPassesTheCheck) {
    writeProjects({});
    restored = restore();
    ASSERT_FALSE(restored.isNull()) << raisedText();
    EXPECT_EQ(restored->projects().length, 0);
    EXPECT_EQ(checkProjectList(restored->projects()), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace

}  // namespace corporate_restore_test
