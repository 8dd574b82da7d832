// Tests of the project list: its restored row, loading its members (duplicates left out, a
// failing query), finding by name, the order of its members as names change, inserting and
// removing, the read check, and the project classes' makers.
#include "ProjectFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/project/ProjectClassMakers.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace projecttest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace project_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// Keeps the order of the sequence, so comparing the result with a literal vector checks the
// sorting as well as the membership; an empty sequence gives an empty vector.
std::vector<std::string> namesOf(const ORB_Sequence<Project>& projects) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < projects.length; ++i) names.push_back(projects[i].get()->name().chars());
    return names;
}

// Adds a way to write project rows behind the list's back. storedProject enters its project in the
// list, whereas a row from insertProjectRow becomes a member only when the list next loads from
// "project0".
class ProjectListTest : public ProjectTest {
protected:
    // A "project0" row of this corporate written directly.
    OBID insertProjectRow(const char* name, int tableId) {
        const OBID id = OBID::create("Project", kRunImplemId, 0);
        run(testsupport::DescribedRow(&Project_proxy::describeColumns)
                .set("c_id", id)
                .set("c_corporate", corpProxy->id())
                .set("c_tableid", tableId)
                .set("c_name", name)
                .set("c_status", 1)
                .set("c_directory", "project" + std::to_string(tableId))
                .insert("project0"));
        run("COMMIT WORK");
        return id;
    }
};

TEST_F(ProjectListTest, ARestoredRowLoadsAsTheCorporatesList) {
    // The dumped ids carry an implementation id that is not the run's own. The restore has to
    // replace it in both c_id and c_owner, which the query below checks against kRunImplemId.
    const OBID dumped = OBID::create("ProjectList", 0x00050001u, 0);
    OBID owner = corpProxy->id();
    owner.implemId = 0x00050001u;
    dumpwriter::DumpFile file;
    file.record(testsupport::DescribedRow(&ProjectList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_hasacl", 1)
                    .set("c_owner", owner)
                    .dumpRecord());
    ASSERT_TRUE(file.writeTo(dir.file("projectl0.tbl")));
    // The corporate's own list row has to go first: the query further down has no WHERE clause and
    // expects the restored row alone.
    run("DELETE FROM projectl0");
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The transaction object lives just for the restore, so its scope has ended before the row
        // is queried.
        DbTransaction pass(theDatabase());
        TableDump<ProjectList_proxy> dump(0);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    // Ends the capture and drops what the restore printed.
    testing::internal::GetCapturedStdout();
    OBID id = dumped;
    id.implemId = kRunImplemId;
    // c_hasncacl was not set in the dumped record and is expected as 0, while c_hasacl keeps its
    // 1.
    EXPECT_EQ(query("SELECT c_id = '" + idText(id) + "', c_hasacl, c_owner = '" + idText(corpProxy->id()) +
                    "', c_hasncacl FROM projectl0"),
              "1|1|1|0\n");
    // The row is written before the restored list is first used, so the list finds Alpha when it
    // loads its members.
    insertProjectRow("Alpha", 1);
    const ProjectList restored(id);
    ASSERT_FALSE(restored.isNull());
    // The cast brings both sides to the same base class, so this compares object identity and not
    // merely equal ids.
    EXPECT_EQ(restored->owner().get(), static_cast<ControlledObject_proxy*>(corpProxy));
    EXPECT_EQ(namesOf(restored.get()->projects()), std::vector<std::string>{"Alpha"}) << raisedText();
    EXPECT_EQ(restored.get()->tableName(), String("projectl0"));
    EXPECT_EQ(restored.get()->tableOwner()->tableId(), 0);
    EXPECT_EQ(restored.get()->fullName(), ProjectList_proxy::listFullName(corp));
}

TEST_F(ProjectListTest, NamesAreFoundWithoutWhiteSpaceAndCutTo80) {
    const std::string eighty(80, 'n');
    storedProject(eighty.c_str(), 7);
    Project_proxy* plain = storedProject("MyProject", 8);
    // Spaces, the tab and the newline are dropped wherever they stand, which turns " My\tPro ject
    // \n" into "MyProject".
    EXPECT_EQ(list()->find(String(" My\tPro ject \n")).get(), plain);
    // The 100 characters searched for are cut to the first 80, which are exactly the stored name
    // of project 7.
    EXPECT_EQ(list()->find(String((eighty + std::string(20, 'x')).c_str())).get()->ownerId(), 7);
    EXPECT_TRUE(list()->find(String("Other")).isNull());
    EXPECT_EQ(corpProxy->findProject(String("My Project")).get(), plain);
    // A name that is not found is an ordinary answer: find returns null and raises nothing.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectListTest, ASecondRowOfOneNameStaysOut) {
    insertProjectRow("Twin", 1);
    insertProjectRow("Twin", 2);
    insertProjectRow("Single", 3);
    // The rows were written directly, so the list must forget its members to read them from the
    // table.
    list()->unload();
    // A duplicate raises 112092 but does not fail the load: of the three rows, one "Twin" and
    // "Single" become members and the answer is still 0.
    EXPECT_EQ(list()->ensureLoaded(), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(namesOf(list()->projects()), (std::vector<std::string>{"Single", "Twin"}));
    // Reading the row again loads the members the same way and answers 0.
    EXPECT_EQ(list()->selectById(), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
    EXPECT_EQ(list()->projects().length, 2);
}

TEST_F(ProjectListTest, AFailingQueryLoadsNothing) {
    insertProjectRow("Alpha", 1);
    // With the table renamed the member query cannot run; this is the failure under test.
    run("ALTER TABLE project0 RENAME TO project0old");
    list()->clearCache();
    EXPECT_EQ(list()->loadMembers(), -1);
    // Messages from the database come before the list's own, so the last number is the one to
    // check.
    EXPECT_EQ(raisedNumbers().back(), 112159);
    EXPECT_NE(raisedText().find("127"), std::string::npos) << raisedText();
    EXPECT_EQ(list()->projects().length, 0);
}

TEST_F(ProjectListTest, ARenameMovesTheProjectWithoutReloading) {
    Project_proxy* alpha = storedProject("Alpha", 7);
    storedProject("Beta", 8);
    storedProject("Gamma", 9);
    EXPECT_EQ(namesOf(corpProxy->projects()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    ASSERT_EQ(alpha->name(String("Zeta")), 0) << raisedText();
    // Remembers the length of the trace, so that only statements issued after the rename are
    // searched for a read of "project0".
    const std::size_t mark = trace().size();
    // Alpha was first and, as Zeta, is now last: the rename alone has to re-sort the list in
    // memory.
    EXPECT_EQ(namesOf(corpProxy->projects()), (std::vector<std::string>{"Beta", "Gamma", "Zeta"}));
    EXPECT_EQ(traceSince(mark).find("FROM project0"), std::string::npos);
    EXPECT_EQ(list()->find(String("Zeta")).get(), alpha);
    EXPECT_TRUE(list()->find(String("Alpha")).isNull());
    // The members in the same order as controlled objects and as security levels.
    const ORB_Sequence<ControlledObject> members = list()->members();
    const ORB_Sequence<SecurityLevel> levels = corpProxy->subLevels();
    ASSERT_EQ(members.length, 3);
    ASSERT_EQ(levels.length, 3);
    // Index 2 is the renamed project, so both views follow the new order and give the very same
    // object.
    EXPECT_EQ(members[2].get(), static_cast<ControlledObject_proxy*>(alpha));
    EXPECT_EQ(levels[2].get(), static_cast<SecurityLevel_proxy*>(alpha));
}

TEST_F(ProjectListTest, WhatCannotBeReadIsEmpty) {
    storedProject("Alpha", 7);
    // Without the list's class record at the corporate nothing may be read from the list.
    run("DELETE FROM controlc0 WHERE c_name = 'ProjectList'");
    // The corporate is read anew so that it works with the class records as they now stand,
    // without the deleted one.
    corpProxy->unload();
    ASSERT_EQ(corpProxy->ensureLoaded(), 0);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->projects().length, 0);
    // Keeps the numbers projects() raised; find must be refused with exactly the same ones,
    // whatever they are.
    const std::vector<int> refusal = raisedNumbers();
    EXPECT_FALSE(refusal.empty());
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(list()->find(String("Alpha")).isNull());
    EXPECT_EQ(raisedNumbers(), refusal);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->members().length, 0);
    EXPECT_EQ(list()->securityLevels().length, 0);
}

TEST_F(ProjectListTest, InsertAndRemoveKeepTheIndex) {
    storedProject("Alpha", 7);
    // Same name as the member but another table id, so the clash is on the name alone.
    const Project twin(new ProjectD(corp, 8, String("Alpha")));
    EXPECT_EQ(list()->insert(twin), -1);
    // 112092 is the number loading raises for a duplicate too; insert adds 112147 and, unlike
    // loading, fails.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112092, 112147}));
    EXPECT_NE(raisedText().find("143"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    const Project beta(new ProjectD(corp, 9, String("Beta")));
    EXPECT_EQ(list()->insert(beta), 0) << raisedText();
    EXPECT_EQ(list()->find(String("Beta")), beta);
    EXPECT_EQ(list()->remove(beta), 0) << raisedText();
    EXPECT_TRUE(list()->find(String("Beta")).isNull());
    // A project that is no member, and a null one, are refused.
    EXPECT_EQ(list()->remove(beta), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112156});
    EXPECT_NE(raisedText().find("175"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->remove(Project()), -1);
    // A null project raises 112173 first and then the same closing number as any refused call:
    // 112156 for remove, 112147 for insert.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112156}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->insert(Project()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
    // None of the refused calls changed the list, and Beta was taken out again, so Alpha alone is
    // left.
    EXPECT_EQ(namesOf(list()->projects()), std::vector<std::string>{"Alpha"});
}

TEST_F(ProjectListTest, RemovingNeedsTheModifyListRight) {
    Project_proxy* alpha = storedProject("Alpha", 7);
    // Drops the role the fixture gave the client, leaving it without the right to change the list.
    client.clear();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->remove(Project(alpha)), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156);
    // The role is needed again before the check, because find refuses a client without the read
    // right and would return null even for a member.
    client.hold(corpProxy->securityLevel(), corpProxy->findRole(String("SuperUser")));
    EXPECT_EQ(list()->find(String("Alpha")).get(), alpha);
}

TEST_F(ProjectListTest, TheProgramsMakersMakeListsAndProjects) {
    // Must come before current(), so that the makers fetched are the program's own.
    ProjectClassMakers::install();
    ProjectMakers& makers = ProjectMakers::current();
    const ProjectList made = makers.newProjectList(corp);
    ASSERT_NE(dynamic_cast<ProjectList_proxy*>(made.get()), nullptr);
    EXPECT_EQ(made->owner().get(), static_cast<ControlledObject_proxy*>(corpProxy));
    // A new project is the project class's, present and not yet stored.
    const Project fresh = makers.newProject(corp, 5, String("p"));
    ASSERT_NE(dynamic_cast<Project_proxy*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(fresh->ownerId(), 5);
    EXPECT_EQ(fresh->name(), String("p"));
    // The makers only build objects; neither call has stored a row.
    EXPECT_EQ(query("SELECT count(*) FROM project0"), "0\n");
    // A project taken over from a row keeps the row's name, off line, with the table id given.
    Project_proxy* stored = storedProject("Row", 7);
    DatabaseObject row;
    // The row needs its columns described before it is selected into; execute then fills it, and
    // only then can projectFromRow take the name from it.
    Project_proxy::describeColumns(row);
    theDatabase().newSelect();
    theDatabase().selectRow(row);
    theDatabase().from("project0");
    theDatabase().where("c_id = ", stored->id());
    ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    const Project taken = makers.projectFromRow(corp, 11, row);
    ASSERT_NE(dynamic_cast<Project_proxy*>(taken.get()), nullptr);
    // The id comes from the argument, 11, and not from the selected row, whose project has table
    // id 7.
    EXPECT_EQ(taken->ownerId(), 11);
    EXPECT_EQ(taken->name(), String("Row"));
    EXPECT_EQ(taken.get()->isOnline(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A project the corporate inserted goes into the list's index.
    const Project beta(new Project_proxy(corp, 9, String("Beta")));
    EXPECT_EQ(makers.addToIndex(corpProxy->projectList(), beta), 0) << raisedText();
    // Beta was never stored in "project0", yet it is listed, in sorted order. The project taken
    // over from the row is absent, since projectFromRow does not enter it.
    EXPECT_EQ(namesOf(list()->projects()), (std::vector<std::string>{"Beta", "Row"}));
    EXPECT_EQ(makers.securityLevels(corpProxy->projectList()).length, 2);
    // A null list is accepted and gives an empty sequence.
    EXPECT_EQ(makers.securityLevels(ProjectList()).length, 0);
}

}  // namespace
}  // namespace project_list_proxy_test
}  // namespace projecttest
