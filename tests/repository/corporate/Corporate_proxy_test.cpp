// The corporate root object over the real database and a directory of repositories: its row
// and the installation's table scripts, the restored row read back with its directories, the
// users and the super user, roles, projects through the makers, models made and imported with
// their own table ids, the default class records,
// the storage's creation and removal, and the null-handle refusals.
#include "RootFixture.h"
#include "RowLayout.h"
#include "TemplateRoot.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/Model_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace roottest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_proxy_test {
namespace {

using corporatetest::columnNames;
using corporatetest::layout;

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Asks for the entry itself without following a link. Any failure of lstat reads as absent, so a
// false answer does not prove that the parent directory is readable.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Gives the list tables a describer with the plain signature that the table of expectations below
// stores as a function pointer.
void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

TEST(CorporateRow, ItsColumnsInOrder) {
    // Vectors are compared element by element, so a column that changes its place fails the test
    // as much as one that changes its name or number.
    EXPECT_EQ(layout(&Corporate_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfl 1", "c_customfvlinkl 1", "c_name 5",
                                        "c_tableid 12", "c_maxtableid 12", "c_release 5", "c_directory 5",
                                        "c_projectl 1", "c_modell 1"}));
    EXPECT_STREQ(Corporate_proxy::tableBaseName(), "corporate");
}

TEST(CorporateRow, UserKeys) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {{" Jo hn\t", "john"}, {"Guest", "Guest"}, {"guest", "guest"}, {"GUEST", "guest"}, {"Gu est", "Guest"}};
    // White space is dropped and letters are made small, except when what remains is exactly
    // "Guest". So "Gu est" gives "Guest", while "GUEST" gives "guest", and the guest account stays
    // apart from a user named guest.
    for (const auto& c : cases) EXPECT_EQ(Corporate_proxy::userKey(String(c.name)), String(c.key)) << c.name;
    const std::string longName(100, 'X');
    // A key is cut to 80 characters: 100 capital letters give 80 small ones.
    EXPECT_EQ(Corporate_proxy::userKey(String(longName.c_str())), String(std::string(80, 'x').c_str()));
}

TEST(CorporateRow, TheFactoryIdentifierIsNil) {
    Corporate_proxy corporate(OBID::create("Corporate", 1, 0));
    EXPECT_TRUE(corporate.getSMFactoryId().isNil());
    EXPECT_TRUE(theSMFactoryId().isNil());
}

// ---- the table scripts ----

TEST_F(RootTest, TheCreateScriptMakesEveryTableWithItsClassColumns) {
    ASSERT_EQ(newCorporate()->runCreateScript(), 0) << raisedText();
    // The transaction record has no describer in the table below, so its columns are written out
    // here.
    const std::vector<std::string> transactionRecord = {"c_id", "c_name"};
    const struct {
        const char* table;
        void (*describe)(DatabaseObject&);
        // Set where a table's columns are written out, and null where describe gives them. One of
        // the two must be present in each entry, because the loop calls describe whenever this is
        // null.
        const std::vector<std::string>* literal;
    } tables[] = {
        {"corporate0", &Corporate_proxy::describeColumns, nullptr},
        {"user0", &User_proxy::describeColumns, nullptr},
        {"role0", &Role_proxy::describeColumns, nullptr},
        {"usrolink0", &UserRoleLink_proxy::describeColumns, nullptr},
        {"controlc0", &ControlledClass_proxy::describeColumns, nullptr},
        {"roleright0", &RoleRight_proxy::describeColumns, nullptr},
        {"propval0", &PropertyValue_proxy::describeColumns, nullptr},
        {"propitr0", &PropertyItemRef_proxy::describeColumns, nullptr},
        {"transobj0", nullptr, &transactionRecord},
        {"project0", &Project_proxy::describeColumns, nullptr},
        {"projectl0", &listColumns, nullptr},
        {"crpgrp0", &CorporateGroup_proxy::describeColumns, nullptr},
        {"crpgrpv0", &CorporateGroupVersion_proxy::describeColumns, nullptr},
        {"model0", &Model_proxy::describeColumns, nullptr},
        {"modell0", &listColumns, nullptr},
        {"customf0", &CustomFile_proxy::describeColumns, nullptr},
        {"customfl0", &listColumns, nullptr},
        {"customfv0", &CustomFileVersion_proxy::describeColumns, nullptr},
        {"customfvl0", &listColumns, nullptr},
        {"lvlcflink0", &LevelCustomFileLink_proxy::describeColumns, nullptr},
        {"lvlcflinkl0", &listColumns, nullptr},
        {"mergelink0", &MergeLink_proxy::describeColumns, nullptr},
    };
    for (const auto& t : tables) {
        const std::vector<std::string> expected = t.literal != nullptr ? *t.literal : columnNames(t.describe);
        EXPECT_EQ(tableColumns(t.table), expected) << t.table;
    }
    // Counts the tables whose names end in 0. With 22 entries above, a table that the script makes
    // but the list lacks shows up here.
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE '%0'"), "22\n");
}

TEST_F(RootTest, ACreateScriptStopsAtItsFirstFailingStatement) {
    corporatetest::TemplateRoot templates;
    // The suffix variable becomes 0 for the corporate, so the first statement makes one0. The
    // second is malformed, and the third would make three0 if the script went on.
    templates.write("corp_create", "CREATE TABLE one~$tableSuffix (x INTEGER); CREATE TABLE broken (;\n"
                                   "CREATE TABLE three~$tableSuffix (x INTEGER);");
    templates.install();
    ExceptionHandler::instance().add(WARNING, 112173) << "earlier";
    EXPECT_EQ(newCorporate()->runCreateScript(), -1);
    const std::vector<Raised> messages = raised();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().number, 112134);
    EXPECT_NE(raisedText().find("corporate"), std::string::npos);
    // one0 is still there and three0 is missing: the script stops at the failure and does not undo
    // what it had already done.
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('one0', 'three0')"), "one0\n");

    ExceptionHandler::instance().clear();
    // A template that cannot be found ends with the same message as a failing statement, so
    // callers have one failure to handle.
    templates.remove("corp_create");
    EXPECT_EQ(newCorporate()->runCreateScript(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112134);
}

TEST_F(RootTest, ASuccessfulCreateScriptClearsTheWholeStack) {
    // The warning has nothing to do with the script, yet success removes it too. A caller that
    // needs earlier messages must read them before the script runs.
    ExceptionHandler::instance().add(WARNING, 112173) << "earlier";
    ASSERT_EQ(newCorporate()->runCreateScript(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The probe left no row behind.
    EXPECT_EQ(query("SELECT COUNT(*) FROM corporate0"), "0\n");
}

// ---- the restored row ----

class RestoredRootTest : public RootTest {
protected:
    // "corporate0" restored from a dump of one row with the directory and name, answering
    // the corporate's identifier as this run's implementation id makes it.
    OBID restore(const char* directory, const char* name, int maxTableId) {
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // The restore goes on after a failure and the test reports it.
        EXPECT_EQ(newCorporate()->runCreateScript(), 0) << raisedText();
        // Lets go of the fixture's own corporate, so that the tests begin with the restored row
        // and not with an object already filled in.
        corp = Corporate();
        // The dump carries another implementation id than this run's. The restore has to replace
        // it, which is why the identifier answered at the end differs from this one.
        const OBID dumped = OBID::create("Corporate", 0x00050001u, 0);
        dumpwriter::DumpFile file;
        file.record(testsupport::DescribedRow(&Corporate_proxy::describeColumns)
                        .set("c_id", dumped)
                        .set("c_hasacl", 1)
                        .set("c_name", name)
                        .set("c_maxtableid", maxTableId)
                        .set("c_release", Corporate_proxy::kRelease)
                        .set("c_directory", directory)
                        .dumpRecord());
        EXPECT_TRUE(file.writeTo(dir.file("corporate0.tbl")));
        // Ends the transaction of the script's statements before the restore starts its own pass.
        run("COMMIT WORK");
        // The restore's printed output is caught and thrown away below, to keep it out of the
        // test's own report.
        testing::internal::CaptureStdout();
        {
            // The inner block ends the pass before the identifier is handed out, so the tests do
            // not read the row in the middle of the restore's transaction.
            DbTransaction pass(theDatabase());
            TableDump<Corporate_proxy> dump(0);
            EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
        }
        testing::internal::GetCapturedStdout();
        OBID id = dumped;
        // Only the implementation id is exchanged. The other parts of the identifier are the same
        // in the dump and in the restored row.
        id.implemId = kRunImplemId;
        return id;
    }
};

TEST_F(RestoredRootTest, ARestoredRowLoadsWithItsDirectories) {
    const Corporate restored(restore("/srv/r", "corp1", 7));
    ASSERT_FALSE(restored.isNull());
    // A handle made from an identifier reads nothing by itself, and get() shows the object as it
    // is. The next line goes through the arrow, which fetches the row, so this check has to come
    // first.
    EXPECT_EQ(restored.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(restored->directory(), Location("/srv/r"));
    EXPECT_EQ(restored.get()->name(), String("corp1"));
    EXPECT_EQ(restored->release(), String("QZ-7.1.1"));
    EXPECT_EQ(restored.get()->repositoryDirectory().path(), String("/srv/r/corp1"));
    EXPECT_EQ(restored.get()->tmpDirectory().path(), String("/srv/r/corp1/tmp"));
    EXPECT_EQ(restored.get()->databaseName(), String(kDatabaseName));
    EXPECT_EQ(restored.get()->tableName(), String("corporate0"));
    EXPECT_NE(restored.get()->fullName().chars(), std::string());
    // Two reservations give the next two ids and store each.
    EXPECT_EQ(restored.get()->reserveTableId(), 8);
    EXPECT_EQ(restored.get()->reserveTableId(), 9);
    EXPECT_EQ(query("SELECT c_maxtableid FROM corporate0"), "9\n");
}

TEST_F(RestoredRootTest, TheNetworkDriveRewriteTakesWhatFollowsTheFirstColon) {
    const struct {
        const char* directory;
        const char* share;
        const char* repository;
        const char* tmp;
    } cases[] = {
        {"d:\\repos", nullptr, "d:\\repos/corp1", "d:\\repos/corp1/tmp"},
        {"d:\\repos", "\\\\server\\share", "\\\\server\\share\\repos/corp1", "\\\\server\\share\\repos/corp1/tmp"},
        {"/srv/r", "\\\\server\\share", "/srv/r/corp1", "/srv/r/corp1/tmp"},
    };
    for (const auto& c : cases) {
        // The first case leaves the variable unset and expects the directory unchanged. In the
        // second, "d:\repos" keeps what follows the colon, "\repos", and the share goes in front
        // of it. The third has no colon, so the share is ignored.
        if (c.share != nullptr) {
            ZQUBEnvironment::instance()->set("ZQ_network_repository_drive_unc_path", c.share, ZQVar::PW);
        }
        const DatabaseObject row = testsupport::DescribedRow(&Corporate_proxy::describeColumns)
                                       .set("c_id", OBID::create("Corporate", kRunImplemId, 0))
                                       .set("c_name", "corp1")
                                       .set("c_release", Corporate_proxy::kRelease)
                                       .set("c_directory", c.directory)
                                       .row();
        const Corporate read(new Corporate_proxy(row, 1));
        EXPECT_EQ(read.get()->repositoryDirectory().path(), String(c.repository)) << c.directory;
        EXPECT_EQ(read.get()->tmpDirectory().path(), String(c.tmp)) << c.directory;
        // The rewrite affects only the paths derived from the directory. The attribute itself
        // still answers what the row holds, so storing the object again would not write the share
        // into it.
        EXPECT_EQ(read->directory(), Location(c.directory));
        // Reading the environment again drops the share set for this case, so it does not reach
        // the next one or a later test.
        ZQUBEnvironment::instance()->reload();
    }
}

TEST_F(RestoredRootTest, AMissingRowEndsTheProcess) {
    ASSERT_EQ(newCorporate()->runCreateScript(), 0);
    run("COMMIT WORK");
    const Corporate missing(OBID::create("Corporate", kRunImplemId, 0));
    // The table exists but has no such row, which is treated as fatal and not as an error to
    // return. The death test runs the call in a child process, so the test program itself goes on.
    EXPECT_DEATH(missing->release(), "FATAL \\[112173\\]");
}

TEST_F(RestoredRootTest, ADeletedCorporateLoadsAsDeleted) {
    Corporate_proxy* proxy = newCorporate();
    proxy->markDeleted();
    // No table was created in this test, so the answer comes from the state of the object. A
    // deleted corporate is reported with 112174 and is not looked up.
    EXPECT_EQ(proxy->load(), ORB_proxy::kDeleted);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112174});
}

TEST_F(RestoredRootTest, WithoutADatabaseNothingIsReadAndTheCheckFails) {
    const OBID id = restore("/srv/r", "corp1", 0);
    // The disconnect comes after the restore, so the row exists but cannot be reached. The handle
    // below is a new one that has nothing fetched yet.
    SSADbHandler::of(theDatabase())->disconnect();
    ExceptionHandler::instance().clear();
    const Corporate unconnected(id);
    // Not selected: present, with nothing read.
    EXPECT_EQ(unconnected.get()->load(), ORB_proxy::kPresent);
    // The directory of an object without its row is ".", the current directory. Code that removes
    // or creates paths must not take this value for a real repository.
    EXPECT_EQ(unconnected->directory(), Location("."));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112118});
    ExceptionHandler::instance().clear();
    // An empty list here means that nothing could be read, not that there are no projects. Only
    // the message tells the two cases apart.
    EXPECT_EQ(unconnected->projects().length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112118});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(unconnected->users().length, 0);
    EXPECT_EQ(unconnected->models().length, 0);
    EXPECT_TRUE(unconnected->findModel(String("m"), String("t")).isNull());
    EXPECT_TRUE(unconnected->release().isEmpty());
    // Without a connection the kind of database is still answered, and it is the value of this
    // variable.
    ZQUBEnvironment::instance()->set("ZQ_dbms", "SQLA", ZQVar::PW);
    EXPECT_EQ(unconnected->dbms(), String("SQLA"));
    ZQUBEnvironment::instance()->reload();
}

TEST(CorporateRow, CheckNameTestsTheSlashFirst) {
    ExceptionHandler::instance().clear();
    EXPECT_EQ(Corporate_proxy::checkName(String("corporate"), String("abcd")), 0);
    // The name has both a slash and a backslash. One message, naming the slash, shows that the
    // slash is tested first and that the check ends there.
    EXPECT_EQ(Corporate_proxy::checkName(String("corporate"), String("ab/cd\\e")), -1);
    ASSERT_EQ(ExceptionHandler::instance().count(), 1);
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), 112300);
    EXPECT_NE(std::string(ExceptionHandler::instance().at(0).text().chars()).find("'/'"), std::string::npos);
    ExceptionHandler::instance().clear();
}

// ---- the storage ----

TEST_F(RootTest, CreateBuildsTheRecordsUsersListsRowAndDirectory) {
    // Set before the creation, which makes users and roles and asks whether the client may do so.
    client.superUser = true;
    Corporate_proxy* made = builtCorporate();
    EXPECT_TRUE(raised().empty()) << raisedText();
    ExceptionHandler::instance().clear();
    // Ordering by rowid gives the order in which the records were inserted. The test on failing
    // steps below depends on this order, where Model is the fifth.
    EXPECT_EQ(query("SELECT c_classid || '=' || c_name, c_actions FROM controlc0 ORDER BY rowid"),
              "Corporate=Corporate|25\nProjectList=ProjectList|121\nProject=Project|543\n"
              "ModelList=ModelList|121\nModel=Model|543\nCustomFileList=CustomFileList|121\n"
              "CustomFile=CustomFile|27\nCustomFileVersionList=CustomFileVersionList|121\n"
              "CustomFileVersion=CustomFileVersion|927\nLevelCustomFileLinkList=LevelCustomFileLinkList|121\n"
              "LevelCustomFileLink=LevelCustomFileLink|543\nCorporateGroup=CorporateGroup|25\n"
              "CorporateGroupVersion=CorporateGroupVersion|25\n");
    const std::string corporateId = made->id().asString().chars();
    EXPECT_EQ(query("SELECT COUNT(*) FROM controlc0 WHERE c_level = '" + corporateId + "'"), "13\n");
    // One right on each record, for the creating user's own role: type 1, allowed 1.
    EXPECT_EQ(query("SELECT COUNT(*), MIN(r.c_type), MAX(r.c_allowed), MAX(r.c_prohibited) FROM roleright0 r, "
                    "controlc0 c, role0 o WHERE r.c_object = c.c_id AND r.c_role = o.c_id AND o.c_name = 'owner'"),
              "13|1|1|0\n");
    // Counts the rights on these records without regard to the role. Together with the 13 for the
    // owner's role above, it proves that no other role was given one.
    EXPECT_EQ(query("SELECT COUNT(*) FROM roleright0 r, controlc0 c WHERE r.c_object = c.c_id"), "13\n");
    // The creating user and the guest are the two users. Each has a role of the same name, and
    // SuperUser is the third role.
    EXPECT_EQ(query("SELECT c_name FROM user0 ORDER BY c_name"), "Guest\nowner\n");
    EXPECT_EQ(query("SELECT c_name FROM role0 ORDER BY c_name"), "Guest\nSuperUser\nowner\n");
    EXPECT_EQ(query("SELECT c_name, c_release, c_directory, c_maxtableid FROM corporate0"),
              "corp1|QZ-7.1.1|" + reposDir + "|0\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM projectl0"), "1\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM modell0"), "1\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM customfl0"), "1\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM lvlcflinkl0"), "1\n");
    EXPECT_EQ(query("SELECT c_value_s FROM propval0 WHERE c_name = 'fileSystemPath'"), reposDir + "/corp1/USER\n");
    for (const char* part : {"", "/BACKUP", "/tmp"}) EXPECT_TRUE(exists(reposDir + "/corp1" + part)) << part;
    EXPECT_EQ(made->guestUser().get()->userName(), String("Guest"));
    // Called before the links are counted, so any link it added for the owner would be part of the
    // three expected below.
    EXPECT_FALSE(made->ensureSuperUser(String("owner")).isNull());
    EXPECT_EQ(query("SELECT COUNT(*) FROM usrolink0"), "3\n");
}

TEST_F(RootTest, CreateRefusesAnExistingDirectory) {
    Corporate_proxy* made = newCorporate();
    ASSERT_EQ(made->runCreateScript(), 0);
    // The directory is there before create runs. It is refused before any user or record is
    // stored, and it stays, because a failed creation may remove only what it made itself.
    ASSERT_EQ(::mkdir((reposDir + "/corp1").c_str(), 0755), 0);
    EXPECT_EQ(made->create(), -1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM user0"), "0\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM controlc0"), "0\n");
    EXPECT_TRUE(exists(reposDir + "/corp1"));
}

TEST_F(RootTest, AFailingStepRemovesTheDirectoryAtOnce) {
    struct Case {
        const char* what;
        std::string statement;
        // The number of class records expected to be in the table when the step fails. The lists
        // come after all 13 records, so a missing modell0 leaves 13. The trigger refuses Model,
        // the fifth record, and leaves the four before it.
        int records;
    } cases[] = {
        {"model list", "DROP TABLE modell0", 13},
        {"fifth record",
         "CREATE TRIGGER refuse BEFORE INSERT ON controlc0 WHEN NEW.c_name = 'Model' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         4},
    };
    for (const Case& c : cases) {
        // The first letter of the description picks the name, so "model list" uses corpm and
        // "fifth record" uses corpf, and the two cases have different directories.
        Corporate_proxy* made = newCorporate(c.what[0] == 'm' ? "corpm" : "corpf");
        ASSERT_EQ(made->runCreateScript(), 0) << raisedText();
        run(c.statement);
        EXPECT_EQ(made->create(), -1) << c.what;
        // The directory is gone although the rows are still there in the next check: files are
        // removed at the failure itself, while taking back the rows is left to the transaction.
        EXPECT_FALSE(exists(made->repositoryDirectory().path().chars())) << c.what;
        EXPECT_EQ(query("SELECT COUNT(*) FROM controlc0"), std::to_string(c.records) + "\n") << c.what << raisedText();
        run("DROP TABLE IF EXISTS refuse");
        run("DROP TRIGGER IF EXISTS refuse");
        // The cases share one database, and the create script needs the tables to be absent. Every
        // table it makes has to be listed here, or the second case fails in the script.
        for (const char* table : {"corporate0", "user0", "role0", "usrolink0", "controlc0", "roleright0", "propval0",
                                  "propitr0", "transobj0", "project0", "projectl0", "crpgrp0", "crpgrpv0", "model0",
                                  "modell0", "customf0", "customfl0", "customfv0", "customfvl0", "lvlcflink0",
                                  "lvlcflinkl0", "mergelink0"}) {
            run(std::string("DROP TABLE IF EXISTS ") + table);
        }
        ExceptionHandler::instance().clear();
    }
}

// A corporate that must be read again while nothing is stored loses its attributes in the
// failing step; the tree removed is still the one made, never the directory "." its
// attributes then name (the current directory, here a scratch directory with a marker).
TEST_F(RootTest, AFailingStepThatResetsTheAttributesRemovesOnlyTheTreeItMade) {
    Corporate_proxy* made = newCorporate();
    ASSERT_EQ(made->runCreateScript(), 0) << raisedText();
    const std::string scratch = dir.file("scratch");
    ASSERT_EQ(::mkdir(scratch.c_str(), 0755), 0);
    const std::string marker = dir.write("scratch/marker", "kept");
    // Marks the object as one to be fetched. No row is stored yet, so the first step that loads it
    // finds nothing and resets the directory and the name.
    made->setStateWord(ORB_proxy::kNotFetched);
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // Makes "." the scratch directory. If the clean-up followed the reset attributes, the marker
    // would vanish, and nothing else would be harmed.
    ASSERT_EQ(::chdir(scratch.c_str()), 0);
    // The answer is kept and the directory changed back before the first check, so a failed check
    // does not leave the process in the scratch directory.
    const int created = made->create();
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(created, -1);
    // Confirms that the attributes really were reset. Without this the next two checks would prove
    // nothing about which path the clean-up uses.
    EXPECT_EQ(made->repositoryDirectory().path(), String("."));
    EXPECT_TRUE(exists(marker));
    EXPECT_FALSE(exists(reposDir + "/corp1"));
}

TEST_F(RootTest, WithoutProjectMakersCreateFailsAtTheProjectList) {
    // The corporate reaches projects only through the installed makers, so without them create
    // cannot make its project list. The directory made by then must be removed again.
    ProjectMakers::install(nullptr);
    Corporate_proxy* made = newCorporate();
    ASSERT_EQ(made->runCreateScript(), 0);
    EXPECT_EQ(made->create(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112133);
    EXPECT_NE(raisedText().find("2400"), std::string::npos) << raisedText();
    EXPECT_FALSE(exists(reposDir + "/corp1"));
}

TEST_F(RootTest, DestroyWithoutTheRightDeletesNothing) {
    // The client is given no role on this corporate, so the refusal must come before the first
    // deletion: row, directory and database file are all still there.
    Corporate_proxy* made = builtCorporate();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->destroy(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112140);
    EXPECT_NE(raisedText().find("636"), std::string::npos);
    EXPECT_EQ(query("SELECT COUNT(*) FROM corporate0"), "1\n");
    EXPECT_TRUE(exists(reposDir + "/corp1"));
    EXPECT_TRUE(exists(dir.file(std::string(kDatabaseName) + ".db")));
}

TEST_F(RootTest, DestroyRefusesANameBeyondTheRepository) {
    for (const char* name : {"..", ".", "a/b", "a\\b"}) {
        Corporate_proxy* made = newCorporate(name);
        // The client holds the needed role, so the refusal can come only from the name. ".." and
        // "." would lead to the directory above or to reposDir itself, and a separator to some
        // other place.
        client.hold(made->securityLevel(), Role(new RoleDouble(String("SuperUser"))));
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made->destroy(), -1) << name;
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112405, 112140})) << name << raisedText();
        // Drops the role held on this corporate, since the next case builds another one and holds
        // the role on that.
        client.clear();
    }
    EXPECT_TRUE(exists(reposDir));
    EXPECT_TRUE(exists(dir.file(std::string(kDatabaseName) + ".db")));
}

TEST_F(RootTest, DestroyRemovesTheRowTablesDatabaseAndDirectory) {
    Corporate_proxy* made = builtCorporate();
    // The role must be held on the corporate's own security level, because destroy asks for the
    // right there.
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->destroy(), 0) << raisedText();
    EXPECT_FALSE(exists(dir.file(std::string(kDatabaseName) + ".db")));
    EXPECT_FALSE(exists(reposDir + "/corp1"));
    EXPECT_TRUE(exists(reposDir));
}

// The repository transaction lives in the database connection that the erase ends, so the
// tree cannot wait for a commit: it goes at once.
TEST_F(RootTest, TheEraseEndsTheTransactionAndTheTreeGoesAtOnce) {
    Corporate_proxy* made = builtCorporate();
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    // With a transaction open, a removal of files could wait for its commit. The erase ends the
    // connection and the transaction with it, so such a commit would not come.
    ASSERT_EQ(Transaction::begin(), 0);
    EXPECT_EQ(made->destroy(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_FALSE(exists(reposDir + "/corp1"));
}

TEST_F(RootTest, AFailingDestroyScriptRunsTheRestAndKeepsTheFile) {
    corporatetest::TemplateRoot templates;
    // The installed templates replace the whole set, so the real create script is copied in. Only
    // the destroy script is different, with a failing statement in front of a good one.
    templates.write("corp_create",
                    testsupport::TempDir::read(corporatetest::TemplateRoot::installationHome() +
                                               "/templates/corp_create.dbt"));
    templates.write("corp_destroy", "DROP TABLE nosuch; DROP TABLE mergelink~$tableSuffix;");
    templates.install();
    Corporate_proxy* made = builtCorporate();
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->destroy(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112140);
    EXPECT_NE(raisedText().find("655"), std::string::npos);
    // The second statement ran although the first had failed. The destroy script goes through to
    // its end, unlike the create script, which stops at its first failure.
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'mergelink0'"), "0\n");
    // The database file is erased only after a destroy script without failures, so whatever the
    // script left behind can still be examined.
    EXPECT_TRUE(exists(dir.file(std::string(kDatabaseName) + ".db")));
}

// ---- users, the super user and roles ----

class BuiltRootTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        made = builtCorporate();
        // The tests below compare the stack with exact lists, so nothing from the building may
        // remain on it.
        ExceptionHandler::instance().clear();
    }
    Corporate_proxy* made = nullptr;
};

TEST_F(BuiltRootTest, UsersAreFoundByTheirKeys) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    ASSERT_FALSE(made->createUser(String("John")).isNull()) << raisedText();
    // Both the stored name and the one looked for are turned into keys: "John" is stored as
    // "john", and " Jo hn " gives the same. "guest" finds nobody, since the guest's key keeps its
    // capital.
    EXPECT_EQ(made->findUser(String(" Jo hn ")).get()->userName(), String("john"));
    EXPECT_FALSE(made->findUser(String("Guest")).isNull());
    EXPECT_TRUE(made->findUser(String("guest")).isNull());
    // The creating user, the guest and john.
    EXPECT_EQ(made->users().length, 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(BuiltRootTest, ADuplicateUserIsRefused) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    // "OWNER" has the key "owner", which the creating user already has. The duplicate is found by
    // the key and not by the spelling given.
    EXPECT_TRUE(made->createUser(String("OWNER")).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133}));
    EXPECT_NE(raisedText().find("owner"), std::string::npos);
    EXPECT_EQ(made->users().length, 2);
}

TEST_F(BuiltRootTest, ACreatorWithoutSuperUserLeavesNoUserInTheIndex) {
    EXPECT_TRUE(made->createUser(String("mallory")).isNull());
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    // The look-up after the refusal matters: a user left in the index would be found here and
    // counted below although no row was stored.
    EXPECT_TRUE(made->findUser(String("mallory")).isNull());
    EXPECT_EQ(made->users().length, 2);
}

TEST_F(BuiltRootTest, EnsureSuperUserCreatesAndLinksOnce) {
    // No user named admin exists yet, so this call makes the user, its own role and both links.
    // The second call below must find them and add nothing.
    const User admin = made->ensureSuperUser(String("admin"));
    ASSERT_FALSE(admin.isNull()) << raisedText();
    run("COMMIT WORK");
    const std::string links = "SELECT r.c_name || ':' || l.c_linkuse FROM usrolink0 l, user0 u, role0 r "
                              "WHERE l.c_user = u.c_id AND l.c_role = r.c_id AND u.c_name = 'admin' ORDER BY 1";
    EXPECT_EQ(query(links), "SuperUser:2\nadmin:3\n");
    EXPECT_EQ(made->ensureSuperUser(String("admin")), admin);
    EXPECT_EQ(query(links), "SuperUser:2\nadmin:3\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(RootTest, EnsureSuperUserWithoutTheRoleOrWithoutANameFails) {
    // A stored corporate without users or roles.
    Corporate_proxy* bare = newCorporate();
    ASSERT_EQ(bare->runCreateScript(), 0);
    // Stores just the corporate's row and skips create, which would have made the guest, the roles
    // and the directory.
    ASSERT_EQ(bare->insertStatement(), 0) << raisedText();
    run("COMMIT WORK");
    EXPECT_TRUE(bare->ensureSuperUser(String("admin")).isNull());
    EXPECT_EQ(raisedNumbers().back(), 112173);
    EXPECT_NE(raisedText().find("1568"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // The level rolled the new user back.
    EXPECT_EQ(query("SELECT COUNT(*) FROM user0"), "0\n");
    // A name of white space alone has an empty key. It is refused with one message, before a user
    // is made.
    EXPECT_TRUE(bare->ensureSuperUser(String(" \t")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112133});
    EXPECT_NE(raisedText().find("1510"), std::string::npos) << raisedText();
}

TEST_F(BuiltRootTest, RolesAreFoundWithoutWhiteSpaceAndRefusedTwice) {
    EXPECT_FALSE(made->findRole(String(" Super User ")).isNull());
    // The 0 leaves out the check of the client's right, which this client would fail. The refusal
    // is therefore due to the duplicate: "Super User" and "SuperUser" are the same key.
    EXPECT_TRUE(made->createRole(String("Super User"), 0).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133}));
    ExceptionHandler::instance().clear();
    // The checked form asks for "SuperUser": refused, and nothing stays in the index.
    EXPECT_TRUE(made->createRole(String("Editor")).isNull());
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(made->findRole(String("Editor")).isNull());
    EXPECT_EQ(made->roles().length, 3);
}

TEST_F(BuiltRootTest, TheCurrentUserAndTheGuestAreNotRemoved) {
    // The two refusals have different messages, one for the user who is working and one for the
    // guest. Neither needs the client to hold a role.
    EXPECT_EQ(made->removeUser(made->currentUser()), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112280});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->removeUser(made->guestUser()), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112109});
    EXPECT_EQ(made->users().length, 2);
}

TEST_F(BuiltRootTest, NullArgumentsAreRefusedAndChangeNothing) {
    const struct {
        const char* what;
        // The call is stored and made inside the loop, after the stack has been cleared, so each
        // case sees its own messages alone.
        std::function<int()> call;
        const char* className;
    } cases[] = {
        {"removeUser", [this] { return made->removeUser(User()); }, "User"},
        {"removeRole", [this] { return made->removeRole(Role()); }, "Role"},
        {"removeCorporateGroup", [this] { return made->removeCorporateGroup(CorporateGroup()); }, "CorporateGroup"},
    };
    for (const auto& c : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112155})) << c.what;
        EXPECT_NE(raisedText().find(c.className), std::string::npos) << c.what;
    }
    EXPECT_EQ(made->users().length, 2);
    EXPECT_EQ(made->roles().length, 3);
}

TEST_F(BuiltRootTest, TheClientLevelIsStoredUnchecked) {
    made->clientSecurityLevel(made->securityLevel());
    EXPECT_EQ(theCurrentClient()->securityLevel(), made->securityLevel());
    // A null level is accepted as well and replaces the one before, so this is also the way to
    // take the level away.
    made->clientSecurityLevel(SecurityLevel());
    EXPECT_TRUE(theCurrentClient()->securityLevel().isNull());
}

// ---- projects ----

TEST_F(BuiltRootTest, ProjectsTakeTheNextTableIdsAndRefuseADuplicate) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    const Project first = made->createProject(String("New Project"));
    ASSERT_FALSE(first.isNull()) << raisedText();
    // A project's name loses its white space but keeps its capitals. That is why "new project"
    // below becomes "newproject", a second project and not a duplicate.
    EXPECT_EQ(first.get()->name(), String("NewProject"));
    EXPECT_EQ(first.get()->ownerId(), 1);
    EXPECT_FALSE(made->createProject(String("new project")).isNull()) << raisedText();
    EXPECT_EQ(makers.log, (std::vector<std::string>{"newProjectList", "newProject NewProject 1", "addToIndex NewProject",
                                                    "newProject newproject 2", "addToIndex newproject"}));
    EXPECT_EQ(made->projects().length, 2);
    EXPECT_EQ(made->findProject(String("New Project")), first);
    // Both streams are caught and joined, so the check does not depend on which of them the
    // message is printed to.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(made->createProject(String("NewProject")).isNull());
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133}));
    EXPECT_NE(printed.find("112133"), std::string::npos) << printed;
    // The refused duplicate used up no table id: the two projects took 1 and 2, and the count is
    // still 2.
    EXPECT_EQ(made->maxTableId(), 2);
}

TEST_F(BuiltRootTest, AProjectWhoseCreateFailsIsNotPrinted) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    // Makes the project's own create fail without raising a message. Nothing may then be printed,
    // in contrast to the duplicate above, and the project must not be listed.
    makers.projectAnswer = -1;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(made->createProject(String("p")).isNull());
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, std::string());
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(made->projects().length, 0);
}

TEST_F(BuiltRootTest, WithoutProjectMakersANewProjectFailsAfter112133) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    // Removed after the corporate was built, so the project list exists and only the making of the
    // project itself fails.
    ProjectMakers::install(nullptr);
    EXPECT_TRUE(made->createProject(String("p")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112133});
    EXPECT_NE(raisedText().find("2401"), std::string::npos);
}

TEST_F(BuiltRootTest, AClientThatMayNotLockTheCorporateCreatesNoProject) {
    EXPECT_TRUE(made->createProject(String("p")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112170});
    EXPECT_EQ(made->maxTableId(), 0);
    // The list was made while the corporate was built. No newProject entry follows, so the lock is
    // asked for before the makers, and before a table id is reserved.
    EXPECT_EQ(makers.log, std::vector<std::string>{"newProjectList"});
}

// ---- models, rights, indexes and counts ----

TEST_F(BuiltRootTest, ModelsTakeTheNextTableIdsByNameAndType) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    // A model is identified by its name and type together, so "m" of type B is accepted next to
    // "m" of type A and takes the next id.
    const Model first = made->createModel(String("m"), String("A"));
    ASSERT_FALSE(first.isNull()) << raisedText();
    ASSERT_FALSE(made->createModel(String("m"), String("B")).isNull()) << raisedText();
    EXPECT_EQ(query("SELECT c_name || '/' || c_type || '/' || c_tableid FROM model0 ORDER BY c_tableid"),
              "m/A/1\nm/B/2\n");
    EXPECT_EQ(made->findModel(String("m"), String("A")), first);
    EXPECT_EQ(made->models().length, 2);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The refusal also prints its message, so the output is caught and dropped here. The messages
    // themselves are checked on the stack.
    EXPECT_TRUE(made->createModel(String("m"), String("A")).isNull());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133}));
    EXPECT_NE(raisedText().find("1973"), std::string::npos) << raisedText();
    EXPECT_EQ(made->maxTableId(), 2);
}

// A model row of the corporate named name of type "A" that carries the table id.
DatabaseObject modelRow(const Corporate_proxy& corporate, const char* name, long tableId) {
    // The table id goes into both c_tableid and the identifier of the open token. An import that
    // gives the model another table id starts from a row in which the two agree.
    return testsupport::DescribedRow(&Model_proxy::describeColumns)
        .set("c_id", OBID::create("Model", kRunImplemId, 0))
        .set("c_corporate", corporate.id())
        .set("c_tableid", static_cast<int>(tableId))
        .set("c_opentoken", OBID::create("ModelToken", kRunImplemId, static_cast<uint32_t>(tableId)))
        .set("c_name", name)
        .set("c_type", "A")
        .set("c_creator", "owner")
        .set("c_createtime", 1)
        .set("c_directory", name)
        .row();
}

TEST_F(BuiltRootTest, AnImportedModelKeepsItsOwnTables) {
    client.hold(made->securityLevel(), made->findRole(String("SuperUser")));
    ASSERT_FALSE(made->createModel(String("m"), String("A")).isNull()) << raisedText();
    // A table id that a model owns is given a fresh one; a free one is kept.
    DatabaseObject taken = modelRow(*made, "n", 1);
    const Model renumbered = made->importModel(taken);
    ASSERT_FALSE(renumbered.isNull()) << raisedText();
    EXPECT_EQ(renumbered.get()->ownerId(), 2);
    // 5 is free and is kept, which also moves the corporate's highest id to 5. When p asks for 5
    // as well it gets 6, so ids are not handed out from the gap between 2 and 5.
    DatabaseObject free = modelRow(*made, "o", 5);
    ASSERT_FALSE(made->importModel(free).isNull()) << raisedText();
    DatabaseObject takenByAnImport = modelRow(*made, "p", 5);
    ASSERT_FALSE(made->importModel(takenByAnImport).isNull()) << raisedText();
    EXPECT_EQ(query("SELECT c_name || '/' || c_tableid FROM model0 ORDER BY c_name"), "m/1\nn/2\no/5\np/6\n");
    EXPECT_EQ(made->maxTableId(), 6);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(BuiltRootTest, RightsPassDownToTheProjectList) {
    Controlled_proxy::RightsIndex rights(&RoleRight_proxy::roleKey);
    EXPECT_EQ(made->copyRights(rights), 0) << raisedText();
    // The project list's double now refuses the rights. The corporate must pass that failure on
    // and not report success for its own part.
    makers.list->refuseRights = true;
    EXPECT_EQ(made->copyRights(rights), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112125});
    EXPECT_NE(raisedText().find("682"), std::string::npos) << raisedText();
}

TEST_F(BuiltRootTest, AnUnreadableUserTableFailsTheLookUp) {
    // The corporate is emptied and loaded again before its user table is dropped. The object
    // itself is then sound, but the users have to be read from a table that is gone.
    made->clearCache();
    ASSERT_EQ(made->ensureLoaded(), 0);
    run("DROP TABLE user0");
    EXPECT_TRUE(made->findUser(String("owner")).isNull());
    EXPECT_EQ(raisedNumbers().back(), 112143);
    EXPECT_NE(raisedText().find("818"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("1465"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // The list of users is simply empty on such a failure, so a length of 0 does not prove that
    // there are no users.
    EXPECT_EQ(made->users().length, 0);
}

TEST_F(RootTest, WithoutAGuestEveryLookUpReportsIt) {
    Corporate_proxy* bare = newCorporate();
    ASSERT_EQ(bare->runCreateScript(), 0);
    ASSERT_EQ(bare->insertStatement(), 0) << raisedText();
    // Asked twice to show that the failure is not remembered: the second call looks again and
    // raises the same single message.
    for (int call = 0; call < 2; ++call) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(bare->guestUser().isNull());
        EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << call;
        EXPECT_NE(raisedText().find("459"), std::string::npos);
    }
}

TEST_F(BuiltRootTest, GroupVersionsAreCountedByIdentifier) {
    const CorporateGroupVersion version(OBID::create("CorporateGroupVersion", kRunImplemId, 0));
    EXPECT_EQ(made->corporateGroupVersionCount(version), 0);
    run("INSERT INTO crpgrpv0 (c_id, c_hasacl, c_versionnr) VALUES ('" +
        std::string(version.objectId().asString().chars()) + "', 0, 1)");
    EXPECT_EQ(made->corporateGroupVersionCount(version), 1);
    run("DROP TABLE crpgrpv0");
    // An unreadable table gives 0, the same answer as a version that is not stored. A caller has
    // to look at the messages to tell the two apart.
    EXPECT_EQ(made->corporateGroupVersionCount(version), 0);
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_NE(raisedText().find("1595"), std::string::npos);
}

TEST_F(BuiltRootTest, AnUnreadableGroupTableGivesNoGroups) {
    run("DROP TABLE crpgrp0");
    // The groups must be forgotten after the table is dropped, so that the calls below have to
    // read them. Loading the corporate still succeeds, as its own row does not depend on that
    // table.
    made->clearCache();
    ASSERT_EQ(made->ensureLoaded(), 0);
    EXPECT_EQ(made->corporateGroups().length, 0);
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_NE(raisedText().find("885"), std::string::npos);
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(made->findCorporateGroup(String("g")).isNull());
    EXPECT_EQ(raisedNumbers().back(), 112143);
}

TEST_F(BuiltRootTest, TheCorporateAnswersForItsOwnLevels) {
    EXPECT_EQ(made->corporate().get(), made);
    // The cast gives the address of the base part inside the object, which need not be the address
    // of the object itself.
    EXPECT_EQ(made->securityLevel().get(), static_cast<SecurityLevel_proxy*>(made));
    EXPECT_EQ(made->customLevel().get(), static_cast<CustomLevel_proxy*>(made));
    // The corporate is the top of the chain of levels, so code that climbs through superLevel ends
    // here with a null handle.
    EXPECT_TRUE(made->superLevel().isNull());
    EXPECT_TRUE(made->enclosingLevelVersion(ConfigVersion()).isNull());
    EXPECT_EQ(made->levelDirectory().path(), String((reposDir + "/corp1").c_str()));
    EXPECT_EQ(made->status(), 0);
    EXPECT_EQ(made->subLevels().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// A saved group of project 7, which its corporate groups name.
class SavedGroupD : public SavedGroup_proxy {
public:
    // ORB_proxy is a virtual base, so this most derived class has to construct it. The state
    // kPresent keeps the object from being fetched from a table that does not exist.
    explicit SavedGroupD(const Project& project)
        : ORB_proxy(OBID::create("SavedGroup", kRunImplemId, 7), kPresent), project_(project) {}
    // The 7 matches the project's table id and the tables roleright7 and propval7 that the tests
    // create.
    String tableName() override { return String("svdgrp7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    Project project() override { return project_; }
    // Its own row is not the test's concern.
    int clearCorporateGroup() override { return 0; }

private:
    Project project_;
};

TEST_F(BuiltRootTest, ACorporateGroupIsPublishedOncePerName) {
    // The group's rights live in its project's tables.
    run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
    const Project project(new ProjectD(String("p"), 7));
    const SavedGroup published(new SavedGroupD(project));
    // The same project and a different object: the two saved groups let the test tell a repeated
    // publication from a clash of names.
    const SavedGroup other(new SavedGroupD(project));
    const CorporateGroup group = made->rolesAndGroups().createCorporateGroup(published, String(" My Group "));
    ASSERT_FALSE(group.isNull()) << raisedText();
    EXPECT_EQ(group.get()->groupName(), String("MyGroup"));
    // Publishing the same saved group under the same name again answers the existing corporate
    // group and makes no second row. With the other saved group the name counts as taken, and the
    // answer is null.
    EXPECT_EQ(made->rolesAndGroups().createCorporateGroup(published, String("MyGroup")), group);
    EXPECT_TRUE(made->rolesAndGroups().createCorporateGroup(other, String("My Group")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112245});
    EXPECT_NE(raisedText().find("709"), std::string::npos);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->findCorporateGroup(String("My Group")), group);
    EXPECT_EQ(made->corporateGroups().length, 1);
    EXPECT_EQ(query("SELECT c_name FROM crpgrp0"), "MyGroup\n");
}

TEST_F(BuiltRootTest, ARemovedCorporateGroupLeavesTheNameIndex) {
    // The group's rights and properties live in its project's tables.
    run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
    // Removing the group also touches its properties, so this test needs the project's property
    // table as well as the one for rights.
    run(testsupport::DescribedRow::createTable("propval7", &PropertyValue_proxy::describeColumns));
    const Project project(new ProjectD(String("p"), 7));
    const SavedGroup published(new SavedGroupD(project));
    const CorporateGroup group = made->rolesAndGroups().createCorporateGroup(published, String("Gone"));
    ASSERT_FALSE(group.isNull()) << raisedText();
    // Looks the group up once before the removal, so that the name is known to the index and the
    // later null answer shows it was taken out.
    ASSERT_EQ(made->findCorporateGroup(String("Gone")), group);
    ASSERT_EQ(made->removeCorporateGroup(group), 0) << raisedText();
    EXPECT_TRUE(made->findCorporateGroup(String("Gone")).isNull());
    EXPECT_EQ(made->corporateGroups().length, 0);
    // The index, the list and the table are checked separately, since a group that stayed in one
    // of them would still block its name or appear again after a reload.
    EXPECT_EQ(query("SELECT count(*) FROM crpgrp0"), "0\n");
    // The name is free again.
    const SavedGroup again(new SavedGroupD(project));
    EXPECT_FALSE(made->rolesAndGroups().createCorporateGroup(again, String("Gone")).isNull()) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace corporate_proxy_test
}  // namespace roottest
