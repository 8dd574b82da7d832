// Tests of the project object: its column list and table scripts, rows restored and read (name,
// table id, directory, status), the directory names of new projects, the status writes, the
// name and state operations, taking projects off line with the projects that reuse what they
// define, and the default class records of a project's level.
#include "ProjectFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"
#include "tests/repository/corporate/RowLayout.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace projecttest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace project_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

using corporatetest::columnNames;

// Wraps the one column set that `ControlledList_proxy` describes in the function type the table of
// the create-script test holds. The list tables there are all checked against this set, so a list
// with columns of its own would need its own entry.
void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

TEST(ProjectRow, ItsColumnsInOrder) {
    // Each entry is a column name followed by a number that `layout` reports for it. The vector is
    // compared in order, so moving a column fails here just as renaming one does.
    EXPECT_EQ(corporatetest::layout(&Project_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfl 1", "c_customfvlinkl 1", "c_corporate 1",
                                        "c_tableid 12", "c_name 5", "c_configl 1", "c_phasel 1", "c_status 10",
                                        "c_directory 5"}));
    EXPECT_STREQ(Project_proxy::tableBaseName(), "project");
    EXPECT_EQ(corporatetest::layout(&ProjectList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(ProjectList_proxy::tableBaseName(), "projectl");
}

// ---- the table scripts ----

TEST_F(ProjectTest, TheCreateScriptMakesEveryProjectTableWithItsClassColumns) {
    // Asserted rather than expected, because everything below reads the tables this call makes.
    // The table id becomes the suffix of their names: id 7 gives "usrolink7", "controlc7" and so
    // on.
    ASSERT_EQ(runProjectScript("proj_create", 7), 0) << raisedText();
    const struct {
        const char* table;
        void (*describe)(DatabaseObject&);
    } tables[] = {
        {"usrolink7", &UserRoleLink_proxy::describeColumns},
        {"controlc7", &ControlledClass_proxy::describeColumns},
        {"roleright7", &RoleRight_proxy::describeColumns},
        {"propval7", &PropertyValue_proxy::describeColumns},
        {"propitr7", &PropertyItemRef_proxy::describeColumns},
        {"customf7", &CustomFile_proxy::describeColumns},
        {"customfl7", &listColumns},
        {"customfv7", &CustomFileVersion_proxy::describeColumns},
        {"customfvl7", &listColumns},
        {"lvlcflink7", &LevelCustomFileLink_proxy::describeColumns},
        {"lvlcflinkl7", &listColumns},
        {"mergelink7", &MergeLink_proxy::describeColumns},
        {"item7", &Item_proxy::describeColumns},
        {"itpropref7", &ItemPropertyReference_proxy::describeColumns},
        {"fipropref7", &FilePropertyReference_proxy::describeColumns},
        {"proprefl7", &listColumns},
        {"proprefst7", &PropertyReferenceStore_proxy::describeColumns},
        {"wrkitem7", &WorkItem_proxy::describeColumns},
        {"groupvl7", &listColumns},
        {"grpfilink7", &GroupFileLink_proxy::describeColumns},
        {"grpgrlink7", &GroupGroupLink_proxy::describeColumns},
        {"grpfilter7", &GroupFilter_proxy::describeColumns},
        {"grpfisel7", &GroupFileSelector_proxy::describeColumns},
        {"grpitsel7", &GroupItemSelector_proxy::describeColumns},
        {"syscplink7", &SystemCorporateLink_proxy::describeColumns},
        {"extlink7", &ExternalLink_proxy::describeColumns},
        {"extlinkl7", &listColumns},
        {"sgrfilink7", &SavedGroupFileLink_proxy::describeColumns},
        {"label7", &CompLabel_proxy::describeColumns},
        {"compitr7", &CompItemRef_proxy::describeColumns},
        {"node7", &Node_proxy::describeColumns},
        {"cono7", &ConnectedNode_proxy::describeColumns},
        {"conn7", &Connector_proxy::describeColumns},
        {"segment7", &Segment_proxy::describeColumns},
        {"row7", &Row_proxy::describeColumns},
        {"cell7", &Cell_proxy::describeColumns},
        {"phase7", &Phase_proxy::describeColumns},
        {"phasel7", &listColumns},
        {"phasevl7", &listColumns},
        {"config7", &Config_proxy::describeColumns},
        {"configl7", &listColumns},
        {"configvl7", &listColumns},
        {"cnfphlink7", &ConfigPhaseLink_proxy::describeColumns},
        {"cnfphlinkl7", &listColumns},
        {"configv7", &ConfigVersion_proxy::describeColumns},
        {"system7", &System_proxy::describeColumns},
        {"systeml7", &listColumns},
        {"phasev7", &PhaseVersion_proxy::describeColumns},
        {"phsyslink7", &PhaseSystemLink_proxy::describeColumns},
        {"phsyslinkl7", &listColumns},
        {"systemv7", &SystemVersion_proxy::describeColumns},
        {"systemvl7", &listColumns},
        {"sysfilink7", &SystemFileLink_proxy::describeColumns},
        {"sysfilinkl7", &listColumns},
        {"sysgrlink7", &SystemGroupLink_proxy::describeColumns},
        {"sysgrlinkl7", &listColumns},
        {"sysfiref7", &SystemFileReference_proxy::describeColumns},
        {"sysfirefl7", &listColumns},
        {"syscplinkl7", &listColumns},
        {"file7", &File_proxy::describeColumns},
        {"filel7", &listColumns},
        {"filev7", &FileVersion_proxy::describeColumns},
        {"filevl7", &listColumns},
        {"group7", &Group_proxy::describeColumns},
        {"groupl7", &listColumns},
        {"groupv7", &GroupVersion_proxy::describeColumns},
        {"svdgrp7", &SavedGroup_proxy::describeColumns},
        {"svdgrpv7", &SavedGroupVersion_proxy::describeColumns},
    };
    // Finds tables that are missing or whose column names differ from what the class describes. It
    // can't see a table the script makes but the array leaves out; the count below does that.
    for (const auto& t : tables) EXPECT_EQ(tableColumns(t.table), columnNames(t.describe)) << t.table;
    // The pattern wants a letter right before the 7, so "group7" counts but a table of project 17,
    // "group17", would not.
    const std::string count = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name GLOB '*[a-z]7'";
    // The count must equal the size of the array, so a table added to the create script needs an
    // entry above. `query` ends each row with a line break, which is why one is appended to the
    // number.
    EXPECT_EQ(query(count), std::to_string(std::size(tables)) + "\n");
    // The drop scripts remove every one of them, and a second drop finds nothing to fail on.
    for (const char* drop : {"proj_droptables", "proj_destroy"}) {
        // The tables are made afresh for each drop script, since the script before it has removed
        // them. Suffix 8 is used so that the tables of project 7 stay as witnesses.
        ASSERT_EQ(runProjectScript("proj_create", 8), 0) << raisedText();
        EXPECT_EQ(runProjectScript(drop, 8), 0) << drop << raisedText();
        EXPECT_EQ(runProjectScript(drop, 8), 0) << drop << raisedText();
        // There is no filter on the type here, unlike the count above, so an index or any other
        // named object ending in a letter and 8 would also show up as left behind.
        EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name GLOB '*[a-z]8'"), "0\n") << drop;
    }
    // The tables of project 7 are all still there, which shows that the drop scripts touch the
    // given suffix and nothing else.
    EXPECT_EQ(query(count), std::to_string(std::size(tables)) + "\n");
}

// ---- rows ----

// A "project0" row as the conversion writes it.
dumpwriter::DumpRecord projectRecord(const OBID& id, const OBID& corporate, int tableId, const char* name,
                                     int status, const char* directory) {
    // Sets the columns these tests read back. The four list columns (c_customfl, c_customfvlinkl,
    // c_configl, c_phasel) are not set and keep whatever `DescribedRow` gives a column by itself.
    return testsupport::DescribedRow(&Project_proxy::describeColumns)
        .set("c_id", id)
        .set("c_hasacl", 1)
        .set("c_corporate", corporate)
        .set("c_tableid", tableId)
        .set("c_name", name)
        .set("c_status", status)
        .set("c_directory", directory)
        .dumpRecord();
}

// Brings project rows in through a dump file and `TableDump` instead of storing objects, so the
// tests see a row that no `Project_proxy` of this run has written.
class RestoredProjectTest : public ProjectTest {
protected:
    // Restores "project0" from the records with the table engine, answering nothing.
    void restore(const std::vector<dumpwriter::DumpRecord>& records) {
        dumpwriter::DumpFile file;
        for (const auto& record : records) file.record(record);
        ASSERT_TRUE(file.writeTo(dir.file("project0.tbl")));
        // Commits what the fixture has done so far before `DbTransaction` starts its own work on
        // the same process-wide database.
        run("COMMIT WORK");
        // What the restore prints is captured and then thrown away, so it doesn't mix with the
        // test's own output. Each capture needs its matching `GetCapturedStdout` before another
        // one can start.
        testing::internal::CaptureStdout();
        {
            // The block ends the dump and then the transaction, in reverse order of declaration,
            // before the caller reads any row. The 0 given to `TableDump` is the table suffix:
            // project rows live in "project0" whatever their own table id is.
            DbTransaction pass(theDatabase());
            TableDump<Project_proxy> dump(0);
            EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
        }
        testing::internal::GetCapturedStdout();
    }
    // The identifier of a dumped one as this run reads it.
    static OBID asRead(OBID id) {
        // Only `implemId` changes. The dumps are written with 0x00050001 there, while the restored
        // rows are found under `kRunImplemId`. The argument is a copy, so the caller's dumped
        // identifier stays as it was.
        id.implemId = kRunImplemId;
        return id;
    }
    String corporateDirectory() const { return corpProxy->repositoryDirectory().path(); }
};

TEST_F(RestoredProjectTest, AConvertedRowLoadsItsNameTableIdAndDirectory) {
    const OBID dumped = OBID::create("Project", 0x00050001u, 0);
    OBID owner = corpProxy->id();
    // The owner is written with the same foreign `implemId` as the project. After the restore it
    // must again mean this run's corporate, which the comparison of `corporate()` with `corp`
    // below confirms.
    owner.implemId = 0x00050001u;
    restore({projectRecord(dumped, owner, 7, "Alpha", -1, "00000000000000000abc")});
    const Project read(asRead(dumped));
    ASSERT_FALSE(read.isNull()) << raisedText();
    // The handle was built from an identifier alone, so this checks that an object of the
    // project's own class was made for it.
    EXPECT_NE(dynamic_cast<Project_proxy*>(read.get()), nullptr);
    // Has to come before the getters. Building the handle leaves the row unread, and the call of
    // `name()` that follows is what loads it.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(read.get()->name(), String("Alpha"));
    // The 7 comes from c_tableid. It is the suffix of the tables that hold the project's contents,
    // not of the table that holds the project itself, which is "project0" as checked below.
    EXPECT_EQ(read.get()->ownerId(), 7);
    EXPECT_EQ(read.get()->tableOwner()->tableId(), 7);
    EXPECT_EQ(read.get()->corporate(), corp);
    // The full path is the corporate's directory, a slash and the stored name.
    // `repositoryDirectory()` gives the stored name alone, so the two can't be exchanged.
    EXPECT_EQ(read.get()->directory().path(), corporateDirectory() + "/00000000000000000abc");
    EXPECT_EQ(read.get()->levelDirectory().path(), read.get()->directory().path());
    EXPECT_EQ(read.get()->repositoryDirectory(), Location("00000000000000000abc"));
    EXPECT_EQ(read.get()->tableName(), String("project0"));
    // A negative short reads as itself.
    EXPECT_EQ(read.get()->projectStatus(), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(RestoredProjectTest, AnEmptyDirectoryReadsAsTheCorporatesDirectory) {
    const OBID dumped = OBID::create("Project", 0x00050001u, 0);
    // A nil corporate and an empty c_directory are combined: the empty name must turn into "." and
    // there is no corporate path to put in front of it.
    restore({projectRecord(dumped, OBID::nil(), 7, "Alpha", 1, "")});
    const Project read(asRead(dumped));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->repositoryDirectory(), Location("."));
    // Without a corporate the directory is the name alone.
    EXPECT_EQ(read.get()->directory().path(), String("."));
}

TEST_F(RestoredProjectTest, TheCorporatesProjectsComeInNameOrder) {
    OBID owner = corpProxy->id();
    owner.implemId = 0x00050001u;
    const OBID other = OBID::create("Corporate", 0x00050001u, 0);
    // The records are dumped as Gamma, Alpha, Beta, Delta, so a result in dump order would fail.
    // Beta belongs to another corporate and must not appear, which leaves three of the four.
    restore({projectRecord(OBID::create("Project", 0x00050001u, 0), owner, 3, "Gamma", 1, "project003"),
             projectRecord(OBID::create("Project", 0x00050001u, 0), owner, 1, "Alpha", 1, ""),
             projectRecord(OBID::create("Project", 0x00050001u, 0), other, 4, "Beta", 1, "project004"),
             projectRecord(OBID::create("Project", 0x00050001u, 0), owner, 2, "Delta", 1, "project002")});
    // The list reads its members whenever its row is fetched.
    list()->unload();
    const ORB_Sequence<Project> found = corpProxy->projects();
    std::vector<std::string> names;
    for (int32_t i = 0; i < found.length; ++i) names.push_back(found[i].get()->name().chars());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Delta", "Gamma"})) << raisedText();
    // Stops the test before the list is indexed at 0 and 2 if the number of projects is wrong.
    ASSERT_EQ(found.length, 3);
    // Alpha was dumped with an empty directory. With a corporate present, that gives the
    // corporate's directory itself, with no "/." added to it.
    EXPECT_EQ(found[0].get()->directory().path(), corporateDirectory());
    EXPECT_EQ(found[2].get()->directory().path(), corporateDirectory() + "/project003");
    EXPECT_EQ(corpProxy->subLevels().length, 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectTest, RowsWriteWhatTheyRead) {
    Project_proxy* made = storedProject("Alpha", 7, 3);
    // The corporate's identifier is compared inside the query and comes back as 1, so the expected
    // text needs no identifier that changes from run to run.
    EXPECT_EQ(query("SELECT c_corporate = '" + idText(corpProxy->id()) +
                    "', c_tableid, c_name, c_status, c_directory FROM project0"),
              "1|7|Alpha|3|project007\n");
    // Clearing the cache forgets everything until the row is read again.
    made->clearCache();
    // After `clearCache` the getters answer with the defaults, status 1 and table id 0, instead of
    // the stored 3 and 7. They don't go back to the row by themselves; the `unload` below is what
    // makes the next getter read it.
    EXPECT_EQ(made->projectStatus(), 1);
    EXPECT_EQ(made->ownerId(), 0);
    made->unload();
    EXPECT_EQ(made->name(), String("Alpha"));
    EXPECT_EQ(made->projectStatus(), 3);
    EXPECT_EQ(made->ownerId(), 7);
    EXPECT_EQ(made->corporate(), corp);
}

TEST_F(ProjectTest, AnAdoptedRowIsOffLineWithTheChosenTableId) {
    Project_proxy* stored = storedProject("Alpha", 7);
    DatabaseObject row;
    // Fills the row from the object in memory, so the adopted project is built from column values
    // and not from a read of "project0".
    stored->writeRow(row);
    // The name and directory are taken from the row, but the table id is the argument: 9 replaces
    // the row's 7. The directory therefore stays "project007" although the new id is 9.
    const Project adopted(new Project_proxy(corp, 9, row));
    EXPECT_EQ(adopted.get()->projectStatus(), Project_proxy::kOffline);
    EXPECT_EQ(adopted.get()->ownerId(), 9);
    EXPECT_EQ(adopted.get()->name(), String("Alpha"));
    EXPECT_EQ(adopted.get()->repositoryDirectory(), Location("project007"));
}

// ---- directory names ----

TEST_F(ProjectTest, ANewProjectTakesTheFirstFreeDirectoryName) {
    const std::string base = corpProxy->repositoryDirectory().path().chars();
    // The table id is padded to three digits, so 7 becomes "project007". Three is a minimum width:
    // 12345 below keeps all its digits.
    const Project seven(new Project_proxy(corp, 7, String("p")));
    EXPECT_EQ(seven.get()->repositoryDirectory(), Location("project007"));
    EXPECT_EQ(seven.get()->directory().path(), String((base + "/project007").c_str()));
    EXPECT_EQ(seven.get()->projectStatus(), Project_proxy::kOperable);
    // The project's identifier carries 0 here and not its table id 7, in keeping with its row
    // living in "project0".
    EXPECT_EQ(seven.get()->id().extra, 0u);
    EXPECT_TRUE(seven.get()->directoryKnown());
    const Project big(new Project_proxy(corp, 12345, String("p")));
    EXPECT_EQ(big.get()->repositoryDirectory(), Location("project12345"));
    // That `mkdir` succeeds also shows that building `seven` chose a name without creating the
    // directory; otherwise the call would fail because the directory exists.
    ASSERT_EQ(::mkdir((base + "/project007").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "/project007-1").c_str(), 0755), 0);
    // "project007" and "project007-1" are both taken by now, so the search goes on to
    // "project007-2".
    const Project third(new Project_proxy(corp, 7, String("p")));
    EXPECT_EQ(third.get()->repositoryDirectory(), Location("project007-2"));
    // Nothing was written.
    EXPECT_EQ(query("SELECT COUNT(*) FROM project0"), "0\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectTest, ADirectorySearchThatCannotTellEndsWithTheSystemError) {
    // A single path component of 5000 characters is longer than the system accepts. Looking for a
    // directory below it fails with an error other than "does not exist", so the search can't tell
    // whether the name is free.
    const std::string deep(5000, 'd');
    const Corporate far(new Corporate_proxy(String("far"), String(("/tmp/" + deep).c_str())));
    const Project lost(new Project_proxy(far, 7, String("p")));
    // The object is still made and still carries the first candidate name. `directoryKnown()` is
    // what tells a caller that the name was not confirmed, so it has to be asked before the name
    // is relied on.
    EXPECT_FALSE(lost.get()->directoryKnown());
    EXPECT_EQ(lost.get()->repositoryDirectory(), Location("project007"));
    EXPECT_FALSE(raised().empty());
}

// ---- status writes ----

TEST_F(ProjectTest, AnUnchangedStatusWritesNothing) {
    Project_proxy* made = storedProject("Alpha", 7, 1);
    // Remembers the length of the statement trace, so that `updatesOf` counts only the updates
    // made after this point and not those of `storedProject`.
    const std::size_t mark = trace().size();
    EXPECT_EQ(made->setStatus(1), 0);
    EXPECT_EQ(updatesOf("project0", mark), 0);
    // Marking replaces the 1 with 8 instead of adding to it, and clearing the mark leaves 0, not
    // the former 1. That makes two real changes and so two updates, while the `setStatus(1)` above
    // adds none.
    EXPECT_EQ(made->markNeedsCheck(), 0);
    EXPECT_EQ(made->projectStatus(), 8);
    EXPECT_EQ(made->clearNeedsCheck(), 0);
    EXPECT_EQ(made->projectStatus(), 0);
    EXPECT_EQ(updatesOf("project0", mark), 2);
    EXPECT_EQ(storedStatus(made), "0\n");
}

// ---- name ----

TEST_F(ProjectTest, ARenameStoresTheNameWithoutWhiteSpace) {
    Project_proxy* made = storedProject("Alpha", 7);
    // Inner white space goes as well as outer: " New  Name " is stored as "NewName". The directory
    // keeps its old name, so a rename moves nothing on disk.
    EXPECT_EQ(made->name(String(" New  Name ")), 0) << raisedText();
    EXPECT_EQ(made->name(), String("NewName"));
    EXPECT_EQ(query("SELECT c_name, c_directory FROM project0"), "NewName|project007\n");
    // The lookup ignores white space too, so "New Name" finds "NewName". It returns the very
    // object that was renamed, not a second one for the same row.
    EXPECT_EQ(corpProxy->findProject(String("New Name")).get(), made);
}

TEST_F(ProjectTest, ARenameToATakenNameLeavesTheRow) {
    Project_proxy* made = storedProject("Alpha", 7);
    storedProject("Beta", 8);
    const struct {
        const char* name;
        std::vector<int> numbers;
    } cases[] = {
        {"B eta", {112172, 112276}},
        {"Alpha", {112172, 112276}},
        {"a/b", {112300, 112276}},
        {"a\\b", {112300, 112276}},
    };
    for (const auto& c : cases) {
        // Without this the numbers of earlier cases would still be in the handler and the
        // comparison below would fail from the second case on.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made->name(String(c.name)), -1) << c.name;
        EXPECT_EQ(raisedNumbers(), c.numbers) << c.name << raisedText();
        EXPECT_EQ(made->name(), String("Alpha"));
    }
    // Looks at the exceptions left by the last case, whose refused name was "a\b": the text names
    // the project by the name it has.
    EXPECT_NE(raisedText().find("Alpha"), std::string::npos);
    EXPECT_EQ(query("SELECT c_name FROM project0 ORDER BY c_tableid"), "Alpha\nBeta\n");
}

// The project's rights are checked against the record "Project" at the corporate: without it
// nothing is allowed.
class UnrecordedProjectTest : public ProjectTest {
protected:
    // Removes the record and makes the corporate read itself again, so that a copy already in
    // memory can't go on granting rights. The tests call it after storing their project, and the
    // final clear leaves them an empty handler for their own checks.
    void dropRecord() {
        run("DELETE FROM controlc0 WHERE c_name = 'Project'");
        corpProxy->unload();
        ASSERT_EQ(corpProxy->ensureLoaded(), 0);
        ExceptionHandler::instance().clear();
    }
};

TEST_F(UnrecordedProjectTest, ARenameNeedsTheModifyRight) {
    Project_proxy* made = storedProject("Alpha", 7);
    dropRecord();
    EXPECT_EQ(made->name(String("Other")), -1);
    // A refused right raises 112173 first, then the same closing 112276 as a refused name.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112276}));
    EXPECT_EQ(query("SELECT c_name FROM project0"), "Alpha\n");
}

// ---- state ----

// The project's requirement of an operable project, asked through the operation that asks the
// project nothing else (the row loads first, as the requirement's own first step has it): 0
// when the operation gets through to the corporate's level version, -1 when it is refused.
int requireOperable(Project_proxy* project) {
    // An empty `ConfigVersion` is enough, because the callers look only at whether anything came
    // back.
    return project->enclosingLevelVersion(ConfigVersion()).isNull() ? -1 : 0;
}

TEST_F(ProjectTest, TheStateTableWithUsableSources) {
    // No corporate group version is reused, so the sources are usable.
    const struct {
        const char* what;
        int before;
        int (*operation)(Project_proxy*);
        // The meaning depends on the operation: 0 is success for the state changes, but for
        // `isOperable` 1 means yes and 0 means no.
        int result;
        // The numbers combine as bits. Going off line clears 1 and sets 2 (3 gives 2), and the
        // kept form also sets 4 (1 gives 6). Going on line clears 2, keeps 4 and sets 1 (6 gives
        // 5), except that with 8 set the 1 is withheld: 10 gives 8, and the call still returns 0.
        int after;
    } cases[] = {
        {"offline of an operable project", 1, [](Project_proxy* p) { return p->offline(); }, 0, 2},
        {"offline of 3", 3, [](Project_proxy* p) { return p->offline(); }, 0, 2},
        {"offline kept", 1, [](Project_proxy* p) { return p->takeOfflineKept(); }, 0, 6},
        {"offline of an off-line project", 2, [](Project_proxy* p) { return p->offline(); }, 0, 2},
        {"online of an off-line project", 2, [](Project_proxy* p) { return p->online(); }, 0, 1},
        {"online of exactly 4 passes through isOperable", 4, [](Project_proxy* p) { return p->online(); }, 0, 5},
        {"online of 6", 6, [](Project_proxy* p) { return p->online(); }, 0, 5},
        {"online of a project needing a check", 10, [](Project_proxy* p) { return p->online(); }, 0, 8},
        {"isOperable of 0", 0, [](Project_proxy* p) { return p->isOperable(); }, 1, 1},
        {"isOperable of 8", 8, [](Project_proxy* p) { return p->isOperable(); }, 0, 8},
        {"isOperable of 2", 2, [](Project_proxy* p) { return p->isOperable(); }, 0, 2},
        {"clearKeptOffline", 6, [](Project_proxy* p) { return p->clearKeptOffline(); }, 0, 2},
    };
    // Each case gets a project of its own, from table id 11 upwards, so no status carries over
    // from one case to the next.
    int tableId = 10;
    for (const auto& c : cases) {
        Project_proxy* made = storedProject(c.what, ++tableId, c.before);
        EXPECT_EQ(c.operation(made), c.result) << c.what << raisedText();
        EXPECT_EQ(made->projectStatus(), c.after) << c.what;
        // The status is compared in the object and in the row, since a change made only in memory
        // would pass the check above.
        EXPECT_EQ(storedStatus(made), std::to_string(c.after) + "\n") << c.what;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectTest, OnlineOfAnOperableProjectWritesNothing) {
    Project_proxy* made = storedProject("Alpha", 7, 1);
    // Taken after the project is stored, so an update counted below could only come from
    // `online()`.
    const std::size_t mark = trace().size();
    EXPECT_EQ(made->online(), 0);
    EXPECT_EQ(updatesOf("project0", mark), 0);
}

TEST_F(ProjectTest, TheRequirementsNameWhatIsMissing) {
    const struct {
        int status;
        // This is the result of `requireOnline`, while `numbers` belongs to `requireOperable`. The
        // two differ: status 8 is on line but not operable, and status 4 passes as operable yet is
        // refused by `requireOnline`.
        int online;
        std::vector<int> numbers;
    } cases[] = {
        {1, 0, {}},
        {0, 0, {}},
        {2, -1, {118010}},
        {6, -1, {118009}},
        {4, -1, {}},
        {8, 0, {118008}},
    };
    int tableId = 10;
    for (const auto& c : cases) {
        ++tableId;
        Project_proxy* made = storedProject(("p" + std::to_string(tableId)).c_str(), tableId, c.status);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(requireOperable(made), c.numbers.empty() ? 0 : -1) << c.status;
        EXPECT_EQ(raisedNumbers(), c.numbers) << c.status;
        ExceptionHandler::instance().clear();
        // Asking for an operable project can itself change the status, as `isOperable` turns 0
        // into 1. It is set back so that `requireOnline` is asked about the status the case names.
        made->setStatus(c.status);
        EXPECT_EQ(made->requireOnline(), c.online) << c.status;
    }
    // 118009 and 118010 come without module or line, with the name.
    Project_proxy* kept = storedProject("Kept", 30, 6);
    ExceptionHandler::instance().clear();
    kept->requireOnline();
    ASSERT_EQ(ExceptionHandler::instance().count(), 1);
    // The project is called "Kept" so that its own name can't supply the word searched for here.
    EXPECT_EQ(raisedText().find("project"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("Kept"), std::string::npos) << raisedText();
}

TEST_F(UnrecordedProjectTest, StateChangesNeedTheStatusRight) {
    Project_proxy* made = storedProject("Alpha", 7, 1);
    dropRecord();
    EXPECT_EQ(made->offline(), -1);
    // Only 112173 is raised, without the 112276 that closes a refused rename.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->takeOfflineKept(), -1);
    // The project is already on line, where a permitted call would return 0 and write nothing. It
    // is refused all the same, so the right counts even when there is nothing to change.
    EXPECT_EQ(made->online(), -1);
    EXPECT_EQ(storedStatus(made), "1\n");
}

// ---- corporate group versions ----

TEST_F(ProjectTest, DefinedAndReusedVersionsComeAsStored) {
    Project_proxy* a = storedProject("A", 7);
    Project_proxy* b = storedProject("B", 8);
    const OBID version = definedVersion(a);
    // A saved group version with '0' in its second column defines no corporate group version, so
    // the number of defined ones stays at 1.
    run("INSERT INTO svdgrpv7 VALUES ('" + idText(OBID::create("SavedGroupVersion", kRunImplemId, 7)) + "', '0')");
    reuse(b, version);
    reuse(b, version);
    reuse(b, OBID::nil());
    const ORB_Sequence<CorporateGroupVersion> defined = a->definedCorporateGroupVersions();
    ASSERT_EQ(defined.length, 1);
    EXPECT_EQ(defined[0].get()->id(), version);
    const ORB_Sequence<CorporateGroupVersion> reused = b->reusedCorporateGroupVersions();
    // Reused versions come one for each link: the repeated version appears twice and the nil link
    // gives a null handle. A caller has to expect duplicates and test each entry before using it.
    ASSERT_EQ(reused.length, 3);
    EXPECT_EQ(reused[0].get()->id(), version);
    EXPECT_EQ(reused[1].get()->id(), version);
    EXPECT_TRUE(reused[2].isNull());
    EXPECT_EQ(b->definedCorporateGroupVersions().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectTest, UnreadableVersionTablesGiveNothing) {
    Project_proxy* a = storedProject("A", 7);
    definedVersion(a);
    reuse(a, OBID::nil());
    run("DROP TABLE svdgrpv7");
    run("DROP TABLE syscplink7");
    // A failed read returns an empty sequence, just as a project without versions does. Only the
    // raised exceptions tell the two apart.
    EXPECT_EQ(a->definedCorporateGroupVersions().length, 0);
    // Only the last number is compared, as other exceptions may come before it. The texts tell the
    // two reads apart: "1840" and the table name here, "1864" and the class name for the reused
    // versions below.
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_NE(raisedText().find("1840"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("svdgrpv7"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(a->reusedCorporateGroupVersions().length, 0);
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_NE(raisedText().find("1864"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("SystemCorporateLink"), std::string::npos) << raisedText();
}

TEST_F(ProjectTest, OffLineMarksTheReusingProjectOnceAndOnLineClearsIt) {
    Project_proxy* a = storedProject("A", 7);
    Project_proxy* b = storedProject("B", 8);
    const OBID version = definedVersion(a);
    // The same version is linked twice on purpose: B must still be written only once when A goes
    // off line, which the count of two updates below confirms.
    reuse(b, version);
    reuse(b, version);
    EXPECT_EQ(b->isOperable(), 1);
    const std::size_t mark = trace().size();
    EXPECT_EQ(a->offline(), 0) << raisedText();
    EXPECT_EQ(storedStatus(a), "2\n");
    EXPECT_EQ(storedStatus(b), "8\n");
    // Both rows were written once: A's own status and B's mark.
    EXPECT_EQ(updatesOf("project0", mark), 2);
    // B's sources are not usable while A is off line.
    EXPECT_EQ(b->isOperable(), 0);
    EXPECT_EQ(requireOperable(b), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{118008});
    ExceptionHandler::instance().clear();
    // A second offline marks nobody.
    b->setStatus(1);
    EXPECT_EQ(a->offline(), 0);
    EXPECT_EQ(storedStatus(b), "1\n");
    // Coming on line clears the mark of the reusing project.
    b->setStatus(8);
    EXPECT_EQ(a->online(), 0) << raisedText();
    EXPECT_EQ(storedStatus(a), "1\n");
    // Coming on line only removes the mark, which leaves 0. The 1 is written later, when
    // `isOperable` on B finds its sources usable again.
    EXPECT_EQ(storedStatus(b), "0\n");
    EXPECT_EQ(b->isOperable(), 1);
    EXPECT_EQ(storedStatus(b), "1\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectTest, AReusedVersionWithoutItsRowMarksTheUser) {
    Project_proxy* b = storedProject("B", 8);
    // The identifier is made up here and no row is stored for it, so the link points to a version
    // that doesn't exist.
    reuse(b, OBID::create("CorporateGroupVersion", kRunImplemId, 0));
    EXPECT_EQ(b->reusedSourcesOperable(), 0);
    EXPECT_EQ(storedStatus(b), "8\n");
    // A version that is gone is an ordinary answer for `reusedSourcesOperable`: it returns 0 and
    // stores the mark silently. `requireOperableSources` is the call that turns the same state
    // into 118008.
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(b->requireOperableSources(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{118008});
}

TEST_F(ProjectTest, AFailedCountMeansTheVersionIsGone) {
    Project_proxy* a = storedProject("A", 7);
    Project_proxy* b = storedProject("B", 8);
    reuse(b, definedVersion(a));
    run("DROP TABLE crpgrpv0");
    // With the versions' table dropped the count itself fails. The result and the stored mark are
    // the same as for a missing version, but here the failed read has raised 112159.
    EXPECT_EQ(b->reusedSourcesOperable(), 0);
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_EQ(storedStatus(b), "8\n");
}

// ---- default class records ----

TEST_F(ProjectTest, TheDefaultClassRecordsComeInOrderWithTheirActionSets) {
    Project_proxy* made = storedProject("Alpha", 7);
    ASSERT_EQ(made->createControlledClasses(), 0) << raisedText();
    // Ordering by rowid gives the order in which the records were inserted. Identifiers are
    // compared inside the query, so the first and last columns are 1 when the class id equals the
    // name and the level is this project.
    const std::string rows = query("SELECT c_classid = c_name, c_name, c_actions, c_level = '" + idText(made->id()) +
                                   "' FROM controlc7 ORDER BY rowid");
    // The action sets follow the kind of class: 121 for the lists, 543 for links and references,
    // 927 for most versions and 27 for most other classes. CorporateGroup and SavedGroup have 29
    // and their versions 27, so a new class can't simply take the number its name suggests.
    const std::string expected =
        "1|ItemPropertyReference|543|1\n1|FilePropertyReference|543|1\n1|PropertyReferenceList|121|1\n"
        "1|Config|27|1\n1|ConfigList|121|1\n1|ConfigPhaseLink|543|1\n1|ConfigPhaseLinkList|121|1\n"
        "1|ConfigVersion|927|1\n1|ConfigVersionList|121|1\n1|CorporateGroup|29|1\n1|CorporateGroupVersion|27|1\n"
        "1|CustomFile|27|1\n1|CustomFileList|121|1\n1|CustomFileVersion|927|1\n1|CustomFileVersionList|121|1\n"
        "1|ExternalLink|543|1\n1|ExternalLinkList|121|1\n1|File|27|1\n1|FileList|121|1\n1|FileVersion|927|1\n"
        "1|FileVersionList|121|1\n1|Group|27|1\n1|GroupGroupLink|543|1\n1|GroupList|121|1\n1|GroupVersion|927|1\n"
        "1|GroupVersionList|121|1\n1|LevelCustomFileLink|543|1\n1|LevelCustomFileLinkList|121|1\n1|Phase|27|1\n"
        "1|PhaseList|121|1\n1|PhaseSystemLink|543|1\n1|PhaseSystemLinkList|121|1\n1|PhaseVersion|927|1\n"
        "1|PhaseVersionList|121|1\n1|SavedGroup|29|1\n1|SavedGroupVersion|27|1\n1|System|27|1\n"
        "1|SystemCorporateLink|543|1\n1|SystemCorporateLinkList|121|1\n1|SystemFileLink|543|1\n"
        "1|SystemFileLinkList|121|1\n1|SystemFileReference|543|1\n1|SystemFileReferenceList|121|1\n"
        "1|SystemGroupLink|543|1\n1|SystemGroupLinkList|121|1\n1|SystemList|121|1\n1|SystemVersion|927|1\n"
        "1|SystemVersionList|121|1\n";
    EXPECT_EQ(rows, expected);
    // Each record has one right: the current user's own role may change its rights.
    EXPECT_EQ(query("SELECT COUNT(*), COUNT(DISTINCT c_object), MIN(c_type), MAX(c_type), MIN(c_allowed), "
                    "MAX(c_allowed), MAX(c_prohibited) FROM roleright7"),
              "48|48|1|1|1|1|0\n");
    // The join keeps a right only if its object is one of the class records and its role is
    // "owner". A right pointing elsewhere would bring the count below 48.
    EXPECT_EQ(query("SELECT COUNT(*) FROM roleright7 r, controlc7 c, role0 o WHERE r.c_object = c.c_id "
                    "AND r.c_role = o.c_id AND o.c_name = 'owner'"),
              "48\n");
}

TEST_F(ProjectTest, WithoutARoleNamedAfterTheUserTheFirstRecordEndsTheRun) {
    Project_proxy* made = storedProject("Alpha", 7);
    // The role has to go after the project is stored and before the corporate is read again, so
    // that `createControlledClasses` finds no role with the user's name.
    run("DELETE FROM role0 WHERE c_name = 'owner'");
    corpProxy->unload();
    ASSERT_EQ(corpProxy->ensureLoaded(), 0);
    EXPECT_EQ(made->createControlledClasses(), -1);
    EXPECT_FALSE(raised().empty());
    // The first record is inserted before the missing role is noticed, and it stays in the table
    // when the call returns -1. A caller that wants all or nothing has to undo it through its own
    // transaction.
    EXPECT_EQ(query("SELECT c_name FROM controlc7"), "ItemPropertyReference\n");
}

// ---- rights ----

TEST_F(ProjectTest, TheProjectsRightsAreThoseOfItsRecordAtTheCorporate) {
    Project_proxy* made = storedProject("Alpha", 7);
    const ControlledClass record = made->controlledClass();
    ASSERT_FALSE(record.isNull()) << raisedText();
    EXPECT_EQ(record.get()->className(), String("Project"));
    EXPECT_EQ(made->superLevel(), corpProxy->securityLevel());
    // The project is its own security level, while its class record comes from the corporate. The
    // cast gives the project's address as a `SecurityLevel_proxy`, the type the handle points to.
    EXPECT_EQ(made->securityLevel().get(), static_cast<SecurityLevel_proxy*>(made));
    EXPECT_EQ(made->subLevels().length, 0);
    // Without the corporate's record the project has none.
    run("DELETE FROM controlc0 WHERE c_name = 'Project'");
    corpProxy->unload();
    ExceptionHandler::instance().clear();
    // The corporate was only unloaded, so this call makes it read itself again and finds the
    // record gone. The 112173 raised here is the number that opens the refusals of renames and
    // state changes above.
    EXPECT_TRUE(made->controlledClass().isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
}

}  // namespace
}  // namespace project_proxy_test
}  // namespace projecttest
