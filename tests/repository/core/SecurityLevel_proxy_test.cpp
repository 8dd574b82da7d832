// Security levels: their class records, the creation and look-up of user-role links at a
// level, the client's roles there, and their own creation and destruction.
#include "LevelFixture.h"

#include "repository/core/Transaction.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <functional>

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace security_level_proxy_test {
namespace {

// Checks what a security level does with its class records, its user-role links and the client's
// roles, on a project below a corporate. Each level reads its class records once into an index,
// which the tests expose by writing rows behind its back and then asking again. Links are created
// through checked and unchecked calls, and failures are recognised by the messages they stack. The
// last test joins the parts: rights stored for real roles are evaluated with the roles the client
// holds at the project.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using SecurityLevelTest = LevelTest;

// A "controlc3" row of classId at the project.
void insertRecord(RowTest& test, const char* classId, const char* name, const SecurityLevel& at) {
    // The row is written straight to the database, so a level that has already read its records
    // does not notice it. The table is controlc3 whatever level is passed, and at fills just the
    // c_level column.
    const OBID id = OBID::create("ControlledClass", kRunImplemId, kTableId);
    DatabaseObject row;
    row.add("c_id", id);
    row.add("c_hasacl", 0);
    row.add("c_classid", classId);
    row.add("c_name", name);
    // 0x3ff sets the ten bits 0 to 9, one for each named action, and still fits a short.
    row.add("c_actions", static_cast<short>(0x3ff));
    row.add("c_level", static_cast<ORB_proxy*>(at.get())->id());
    theDatabase().newInsert();
    theDatabase().insertInto("controlc3");
    theDatabase().insertRow(row);
    EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
    (void)test;
}

TEST_F(SecurityLevelTest, AnEmptyClassTableIsReadOnceAndAnswersNothing) {
    // An index that was read and found empty is kept like a filled one, so three questions cost a
    // single SELECT.
    const std::size_t since = traceLength();
    EXPECT_EQ(project->controlledClasses().length, 0);
    EXPECT_TRUE(project->findControlledClass(String("Door")).isNull());
    EXPECT_EQ(project->controlledClasses().length, 0);
    EXPECT_EQ(selects("controlc3", since), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SecurityLevelTest, TheFirstOfTwoRecordsOfOneClassIsKeptAndTheSecondReported) {
    insertRecord(*this, "Door", "first", project);
    insertRecord(*this, "Door", "second", project);
    insertRecord(*this, "Item", "items", project);
    // This first question reads the whole table, and the duplicate is reported during that
    // reading. The later calls use the index and add no second message.
    const ControlledClass found = project->findControlledClass(String("Door"));
    ASSERT_FALSE(found.isNull());
    EXPECT_STREQ(found.get()->className().chars(), "first");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
    const ORB_Sequence<ControlledClass> all = project->controlledClasses();
    // Three rows give two records, because the second Door is left out of the index.
    ASSERT_EQ(all.length, 2);
    EXPECT_STREQ(all[0].get()->classId().chars(), "Door");
    EXPECT_STREQ(all[1].get()->classId().chars(), "Item");
    // The look-up by class id distinguishes letter case.
    EXPECT_TRUE(project->findControlledClass(String("door")).isNull());
}

TEST_F(SecurityLevelTest, AFailedClassQueryKeepsNoIndexSoTheNextUseQueriesAgain) {
    run("DROP TABLE controlc3");
    EXPECT_EQ(project->controlledClasses().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 207");
    ExceptionHandler::instance().clear();
    // The table comes back with the columns ControlledClass_proxy describes. Had the failed
    // reading been remembered as an empty index, the Door inserted next would not be found.
    run(testsupport::DescribedRow::createTable("controlc3", &ControlledClass_proxy::describeColumns));
    insertRecord(*this, "Door", "doors", project);
    EXPECT_FALSE(project->findControlledClass(String("Door")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SecurityLevelTest, CreatingAnAlreadyLinkedPairAnswersThatLinkWithItsUseUnchanged) {
    const Role a = makeRole("A");
    const UserRoleLink first = link(owner, a, project, UserRoleLink::ActivateOnRequest);
    ASSERT_FALSE(first.isNull()) << raisedText();
    // createUserRoleLink checks the client's permission, so SuperUser is needed at the project
    // even though the pair is already linked.
    hold(project, "SuperUser");
    const UserRoleLink again = project->createUserRoleLink(String("owner"), a, UserRoleLink::AlwaysActive);
    EXPECT_EQ(again.get(), first.get());
    // The requested AlwaysActive is ignored for an existing link. A caller who wants another use
    // must not expect this call to change it.
    EXPECT_EQ(again.get()->use(), UserRoleLink::ActivateOnRequest);
    EXPECT_EQ(count("usrolink3"), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SecurityLevelTest, ANameOfNoUserIsReportedWithoutAnyStatement) {
    const Role a = makeRole("A");
    const std::size_t since = traceLength();
    // The user's name is resolved before any permission check: no SuperUser is held here, yet the
    // messages speak of the missing user. Nothing is sent to the database and no transaction is
    // left open.
    EXPECT_TRUE(project->createUserRoleLink(String("nobody"), a, UserRoleLink::ActiveByDefault).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 463", "112122 464"}));
    EXPECT_EQ(traceSince(since), "");
    EXPECT_FALSE(Transaction::active());
}

TEST_F(SecurityLevelTest, ReadingTheRowOrClearingTheCacheDropsTheClassRecords) {
    struct Case {
        const char* name;
        // The drops name SecurityLevel_proxy explicitly, which bypasses virtual dispatch and runs
        // that class's part without the project's override.
        std::function<void(SecurityLevel_proxy*)> drop;
    } cases[] = {
        {"readRow", [](SecurityLevel_proxy* p) { p->SecurityLevel_proxy::readRow(DatabaseObject()); }},
        {"clearCache", [](SecurityLevel_proxy* p) { p->SecurityLevel_proxy::clearCache(); }},
    };
    // The project's row, for its reload after the cache is cleared.
    run(testsupport::DescribedRow::createTable("project3", &Project_proxy::describeColumns));
    ASSERT_EQ(projectProxy->insertStatement(), 0) << raisedText();
    for (const Case& c : cases) {
        // This call makes sure the index is loaded before the row is added. The count then stays
        // the same until the drop and grows by one after it: 0 to 1 in the first round, 1 to 2 in
        // the second.
        const int before = project->controlledClasses().length;
        insertRecord(*this, c.name, c.name, project);
        EXPECT_EQ(project->controlledClasses().length, before) << c.name;
        c.drop(projectProxy);
        EXPECT_EQ(project->controlledClasses().length, before + 1) << c.name;
    }
    DatabaseObject row;
    // A security level adds no columns of its own to a row, which is also why its readRow above
    // can be given an empty one.
    projectProxy->SecurityLevel_proxy::writeRow(row);
    EXPECT_EQ(row.count(), 0);
}

TEST_F(SecurityLevelTest, ACheckedLinkRefusedAndAnUncheckedOneThatCannotBeStoredNameTheirLines) {
    const Role a = makeRole("A");
    // No SuperUser is held, so the checked call is refused. The table still exists at this point,
    // which keeps the refusal apart from the storage failure tested next.
    EXPECT_TRUE(project->createUserRoleLink(String("admin"), a, UserRoleLink::ActiveByDefault).isNull());
    EXPECT_EQ(raisedLines().back(), "112122 253");
    ExceptionHandler::instance().clear();
    run("DROP TABLE usrolink3");
    // The last argument 0 switches the check off, so the call gets as far as the insert and fails
    // on the dropped table.
    EXPECT_TRUE(projectProxy->createUserRoleLinkLocal(admin, a, UserRoleLink::ActiveByDefault, 0).isNull());
    EXPECT_EQ(raisedLines().back(), "112122 248");
}

TEST_F(SecurityLevelTest, ALinkOfAGivenIdentifierIsStoredWithoutTheCheck) {
    const Role a = makeRole("A");
    const OBID id = OBID::create("UserRoleLink", kRunImplemId, kTableId);
    // The given identifier becomes the link's own, and AlwaysActive is stored as 3. The call
    // succeeds although the client holds no role.
    const UserRoleLink made = projectProxy->createUserRoleLinkLocal(id, owner, a, UserRoleLink::AlwaysActive);
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made.get()->id(), id);
    EXPECT_EQ(rows("c_id, c_linkuse", "usrolink3"), std::string(id.asString().chars()) + "|3\n");
    // For a pair already linked the new identifier goes unused and the existing link is answered.
    EXPECT_EQ(projectProxy->createUserRoleLinkLocal(OBID::create("UserRoleLink", kRunImplemId, kTableId), owner, a,
                                                    UserRoleLink::ActiveByDefault)
                  .get(),
              made.get());
    // A second role is needed for the failing insert, since the pair with A would be answered with
    // its link.
    const Role b = makeRole("B");
    run("DROP TABLE usrolink3");
    EXPECT_TRUE(projectProxy->createUserRoleLinkLocal(OBID::create("UserRoleLink", kRunImplemId, kTableId), owner, b,
                                                      UserRoleLink::ActiveByDefault)
                    .isNull());
    EXPECT_EQ(raisedLines().back(), "112122 289");
}

TEST_F(SecurityLevelTest, ACreatedLinkClearsTheCachesOfItsUserAndRole) {
    const Role a = makeRole("A");
    // Both sides are asked beforehand so that each caches an empty answer. If creating the link
    // did not clear them, the lengths below would still be 0.
    EXPECT_EQ(owner->roleLinks(project).length, 0);
    EXPECT_EQ(a->userLinks(project).length, 0);
    const UserRoleLink made = link(owner, a, project, UserRoleLink::ActiveByDefault);
    ASSERT_FALSE(made.isNull());
    ASSERT_EQ(owner->roleLinks(project).length, 1);
    EXPECT_EQ(owner->roleLinks(project)[0].get(), made.get());
    ASSERT_EQ(a->userLinks(project).length, 1);
    EXPECT_EQ(project->findUserRoleLink(owner, a).get(), made.get());
    EXPECT_EQ(project->roleLinks(owner).length, 1);
    // ActiveByDefault is stored as 2.
    EXPECT_EQ(rows("c_linkuse", "usrolink3"), "2\n");
}

TEST_F(SecurityLevelTest, NullArgumentsAnswerEmptyResults) {
    using Lines = std::vector<std::string>;
    // The number of links is taken before the calls and compared after them, to show that no null
    // argument led to a row.
    const int links = count("usrolink3");
    EXPECT_EQ(project->roleLinks(User()).length, 0);
    EXPECT_EQ(raisedLines(), Lines{"112173 0"});
    EXPECT_EQ(raised()[0].text, "User no longer exists in the database.");
    ExceptionHandler::instance().clear();
    // A null user and a null role give the same message number, and the text tells which of them
    // is missing.
    EXPECT_TRUE(project->findUserRoleLink(User(), role("SuperUser")).isNull());
    EXPECT_EQ(raisedLines(), Lines{"112173 0"});
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(project->findUserRoleLink(owner, Role()).isNull());
    EXPECT_EQ(raisedLines(), Lines{"112173 0"});
    EXPECT_EQ(raised()[0].text, "Role no longer exists in the database.");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(project->createUserRoleLink(String("owner"), Role(), UserRoleLink::ActiveByDefault).isNull());
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments. The single-element lists above do without them.
    EXPECT_EQ(raisedLines(), (Lines{"112173 0", "112122 464"}));
    ExceptionHandler::instance().clear();
    // Switching the check off does not skip the test for null: the missing user is still reported,
    // followed by the failure of the creation.
    EXPECT_TRUE(project->createUserRoleLinkLocal(User(), role("SuperUser"), UserRoleLink::ActiveByDefault, 0).isNull());
    EXPECT_EQ(raisedLines(), (Lines{"112173 0", "112122 248"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(count("usrolink3"), links);
    // A null level of a look-up is no object of the look-up: the answer stays empty, silently.
    EXPECT_EQ(role("SuperUser")->users(SecurityLevel()).length, 0);
    EXPECT_EQ(owner->roles(SecurityLevel()).length, 0);
    EXPECT_TRUE(owner->findRoleLink(SecurityLevel(), String("owner")).isNull());
}

TEST_F(SecurityLevelTest, TheClientsRolesAndActivationGoThroughTheClientInForce) {
    // The role is held at the project alone, so the corporate answers no effective roles. Roles at
    // one level do not carry over to the level above.
    hold(project, "SuperUser");
    const ORB_Sequence<Role> roles = project->effectiveRoles();
    ASSERT_EQ(roles.length, 1);
    EXPECT_EQ(roles[0].get(), role("SuperUser").get());
    EXPECT_EQ(topLevel->effectiveRoles().length, 0);
    EXPECT_EQ(project->activate(String("A")), 0);
    EXPECT_EQ(project->deactivate(String("B")), 0);
    // The level's own part of a destruction (a project's whole one removes the project).
    EXPECT_EQ(projectProxy->SecurityLevel_proxy::destroy(), 0);
    const std::string key = projectProxy->id().asString().chars();
    // The whole list is compared, so both the order and the level's key in each entry matter, and
    // hold itself leaves no entry.
    EXPECT_EQ(client.changes,
              (std::vector<std::string>{"activate " + key + " A", "deactivate " + key + " B", "forgetLevel " + key}));
}

TEST_F(SecurityLevelTest, CreatingALevelDropsItsRecordsAndReportsFailedDefaults) {
    insertRecord(*this, "Door", "doors", topLevel);
    // insertRecord writes to the project's table, so the row is copied to controlc0, where the
    // corporate reads its records.
    run("INSERT INTO controlc0 SELECT * FROM controlc3");
    EXPECT_EQ(topLevel->controlledClasses().length, 1);
    // The level still has its record in the index after this direct delete. That it answers 0
    // further down shows that create dropped the index.
    run("DELETE FROM controlc0");
    EXPECT_EQ(top->SecurityLevel_proxy::create(), 0);
    EXPECT_EQ(topLevel->controlledClasses().length, 0);
    // The fixture's corporate now reports failure for its default classes. create passes this on
    // as -1 and adds its own message.
    top->classesResult = -1;
    EXPECT_EQ(top->SecurityLevel_proxy::create(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112133 157"}));
}

TEST_F(SecurityLevelTest, SubLevelsAndLevelsAbove) {
    EXPECT_EQ(project->subLevels().length, 0);
    ASSERT_EQ(topLevel->subLevels().length, 1);
    EXPECT_EQ(topLevel->subLevels()[0].get(), project.get());
    // The two levels refer to each other by the same proxies, and the chain upwards ends at the
    // corporate with a null level.
    EXPECT_EQ(project->superLevel().get(), topLevel.get());
    EXPECT_TRUE(topLevel->superLevel().isNull());
}

}  // namespace
}  // namespace security_level_proxy_test
}  // namespace coretest

namespace coretest {
namespace security_level_proxy_test {
namespace {

// The evaluation of a controlled object's rights at the project with the roles of the
// corporate and the client's roles at that level.
TEST_F(SecurityLevelTest, RightsOfRealRolesAreEvaluatedWithTheClientsRolesAtTheProject) {
    const Role a = makeRole("A");
    const Role b = makeRole("B");
    // role points at one of the two handles above, which live until the end of the test and so
    // outlast the cases.
    struct Right {
        const Role* role;
        int allowed;
        int prohibited;
    };
    struct Case {
        const char* name;
        std::vector<Right> rights;
        std::vector<const char*> held;
        // 1 grants, 0 refuses and -1 means the client has no role at the level, which is answered
        // without a message. A refusal says why: 112104 when no held role is allowed the action,
        // 112105 when a held role is prohibited it. With A allowed 0x10 and B prohibited 0x10,
        // holding both gives 0, since the prohibition wins. SuperUser overrides the prohibition of
        // A, and an object without rights is open to a client holding A.
        int expected;
        std::vector<int> messages;
    } cases[] = {
        {"no rights", {}, {"A"}, 1, {}},
        {"allowed to a held role", {{&a, 0x10, 0}}, {"A"}, 1, {}},
        {"allowed to another role only", {{&a, 0x10, 0}}, {"B"}, 0, {112104}},
        {"a held role prohibits", {{&a, 0x10, 0}, {&b, 0, 0x10}}, {"A", "B"}, 0, {112105}},
        {"SuperUser at the level", {{&a, 0, 0x10}}, {"A", "SuperUser"}, 1, {}},
        {"no role at the level", {{&a, 0x10, 0}}, {}, -1, {}},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        // Roles held in the previous case must go, or B would remain in force in the case of
        // SuperUser.
        client.clear();
        for (const char* name : c.held) hold(project, name);
        // A new identifier for each case keeps the rights stored for earlier Doors from applying
        // to this one.
        const OBID id = OBID::create("Door", kRunImplemId, kTableId);
        // The second column tells whether the object has rights, so it must agree with the rows
        // inserted below.
        run(std::string("INSERT INTO door3 VALUES ('") + id.asString().chars() + "', " +
            (c.rights.empty() ? "0" : "1") + ")");
        for (const Right& right : c.rights) {
            const OBID rightId = OBID::create("RoleRight", kRunImplemId, kTableId);
            run(testsupport::DescribedRow(&RoleRight_proxy::describeColumns)
                    .set("c_id", rightId)
                    .set("c_object", id)
                    .set("c_role", right.role->get()->id())
                    .set("c_type", 1)
                    .set("c_allowed", right.allowed)
                    .set("c_prohibited", right.prohibited)
                    .insert("roleright3"));
        }
        const Controlled door(id);
        // The level is given to the Door here, before access is asked with the same project.
        dynamic_cast<Door_proxy*>(door.get())->setLevel(project);
        EXPECT_EQ(door.get()->access(Controlled::Modify, project, 1), c.expected) << c.name;
        EXPECT_EQ(raisedNumbers(), c.messages) << c.name << "\n" << raisedText();
    }
}

}  // namespace
}  // namespace security_level_proxy_test
}  // namespace coretest
