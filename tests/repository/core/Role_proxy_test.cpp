// Roles: their row, their cached user links per level, and the rules of their creation and
// destruction with what destroying one removes.
#include "LevelFixture.h"
#include "tests/support/SourceSelection.h"

#include <functional>

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace role_proxy_test {
namespace {

// Checks roles against a real database: how a role is stored, how it caches its user links, and
// who may create or destroy it. A role keeps the index of one level at a time, so the tests count
// the SELECT statements in the SQL trace to tell a cached answer from a query. Project rows lie in
// tables ending in 3 and corporate rows in tables ending in 0. Destruction is followed through the
// trace, the remaining rows and the changes told to the scripted client.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using RoleTest = LevelTest;

// A stored Door (table id 3) or Gate (table id 0) with a right allowing Read for each role.
Controlled guarded(const char* className, const char* table, uint32_t tableId, const std::vector<Role>& roles,
                   const std::function<void(const std::string&)>& run) {
    // The same table id goes into the identifiers of the object and its rights and into the name
    // of the roleright table, so they must agree with the table passed in. Rights are inserted in
    // the order of roles.
    const OBID id = OBID::create(className, kRunImplemId, tableId);
    run(std::string("INSERT INTO ") + table + " VALUES ('" + id.asString().chars() + "', 1)");
    for (const Role& role : roles) {
        const OBID right = OBID::create("RoleRight", kRunImplemId, tableId);
        // The values are given by position: right, object, role, type 1, allowed 8 and prohibited
        // 0. The order must match the columns of the table.
        run(std::string("INSERT INTO roleright") + std::to_string(tableId) + " VALUES ('" + right.asString().chars() +
            "', '" + id.asString().chars() + "', '" + static_cast<ORB_proxy*>(role.get())->id().asString().chars() +
            "', 1, 8, 0)");
    }
    return Controlled(id);
}

TEST_F(RoleTest, ARoleIsStoredWithItsNameAndCorporateAndReadBack) {
    const Role a = makeRole("A");
    ASSERT_FALSE(a.isNull()) << raisedText();
    EXPECT_NE(rows("c_name, c_corporate", "role0").find(std::string("A|") + top->id().asString().chars()),
              std::string::npos);
    // Unloading first makes the getters below answer from the stored row instead of the values
    // given at creation.
    a.get()->unload();
    EXPECT_STREQ(a->roleName().chars(), "A");
    EXPECT_EQ(a->corporate().get(), top);
    EXPECT_STREQ(a->tableName().chars(), "role0");
    EXPECT_EQ(a->tableOwner(), top->tableOwner());
    EXPECT_EQ(Role_proxy::nameKey(a)->value(), String("A"));
}

TEST_F(RoleTest, LinksAreReadOncePerLevelAndReplacedWhenAnotherLevelIsAsked) {
    const Role a = makeRole("A");
    link(owner, a, project, UserRoleLink::ActiveByDefault);
    // Starting from an empty cache makes the first users call below query the database.
    a.get()->clearCache();
    const std::size_t since = traceLength();
    EXPECT_EQ(a->users(project).length, 1);
    EXPECT_EQ(a->users(project).length, 1);
    EXPECT_EQ(selects("usrolink3", since), 1);
    // Asking for the corporate replaces the project's index, so the next question about the
    // project needs a second SELECT on usrolink3. That makes two there and one on usrolink0.
    EXPECT_EQ(a->users(topLevel).length, 0);
    EXPECT_EQ(a->users(project).length, 1);
    EXPECT_EQ(selects("usrolink3", since), 2);
    EXPECT_EQ(selects("usrolink0", since), 1);
}

TEST_F(RoleTest, ANewRoleAnswersNoLinksAtTheCorporateWithoutAQuery) {
    // The mark is set before the role is made, so a query during its creation would be counted
    // too. A role just created cannot have links yet, and its empty index needs no reading.
    const std::size_t since = traceLength();
    const Role a = makeRole("A");
    EXPECT_EQ(a->userLinks(topLevel).length, 0);
    EXPECT_EQ(a->users(topLevel).length, 0);
    EXPECT_EQ(selects("usrolink0", since), 0);
}

TEST_F(RoleTest, AFailedLinkQueryKeepsThePreviousIndex) {
    const Role a = makeRole("A");
    const UserRoleLink made = link(owner, a, topLevel, UserRoleLink::ActiveByDefault);
    // This loads the corporate index that must survive the failures below.
    ASSERT_EQ(a->userLinks(topLevel).length, 1);
    run("DROP TABLE usrolink3");
    // With the project's table gone, each look-up answers empty and the index of the corporate is
    // not replaced by an empty one.
    EXPECT_EQ(a->users(project).length, 0);
    EXPECT_EQ(a->userLinks(project).length, 0);
    EXPECT_TRUE(a->findUserLink(project, String("owner")).isNull());
    EXPECT_EQ(raisedLines().back(), "112159 247");
    const std::size_t since = traceLength();
    ASSERT_EQ(a->userLinks(topLevel).length, 1);
    EXPECT_EQ(a->userLinks(topLevel)[0].get(), made.get());
    EXPECT_EQ(selects("usrolink0", since), 0);
}

TEST_F(RoleTest, FindUserLinkIgnoresWhiteSpaceButNotLetterCase) {
    const User bo = makeUser("bo");
    const Role a = makeRole("A");
    const UserRoleLink made = link(bo, a, project, UserRoleLink::ActiveByDefault);
    // White space is ignored inside the name as well as around it, so " b o " finds "bo".
    EXPECT_EQ(a->findUserLink(project, String(" b o ")).get(), made.get());
    EXPECT_EQ(a->findUserLink(project, String("bo")).get(), made.get());
    EXPECT_TRUE(a->findUserLink(project, String("Bo")).isNull());
    EXPECT_TRUE(a->findUserLink(topLevel, String("bo")).isNull());
}

TEST_F(RoleTest, CreatingWithTheCheckNeedsSuperUserAtTheCorporate) {
    const Role refused = top->createRole(String("A"), 1);
    EXPECT_TRUE(refused.isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 273", "112105 274", "112133 303"}));
    // The count of 3 is the fixture's own roles, so the refused creation left no row.
    EXPECT_EQ(count("role0"), 3);
    ExceptionHandler::instance().clear();
    // SuperUser at the project is not enough, since the role belongs to the corporate. The
    // creation succeeds once it is held there.
    hold(project, "SuperUser");
    EXPECT_TRUE(top->createRole(String("A"), 1).isNull());
    ExceptionHandler::instance().clear();
    hold(topLevel, "SuperUser");
    EXPECT_FALSE(top->createRole(String("A"), 1).isNull()) << raisedText();
    EXPECT_EQ(count("role0"), 4);
}

TEST_F(RoleTest, BuiltInRolesCannotBeDestroyed) {
    // The client holds SuperUser, so the refusals below come from the roles being built in and not
    // from a missing permission.
    hold(topLevel, "SuperUser");
    const Role guest = makeRole("Guest");
    for (const char* name : {"SuperUser", "Guest"}) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(role(name)->destroy(), -1) << name;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112109 321", "112140 425"})) << name;
    }
    EXPECT_EQ(count("role0"), 4);
    EXPECT_EQ(count("usrolink0"), 3);
    // A refused destruction tells the client nothing.
    EXPECT_TRUE(client.changes.empty());
}

TEST_F(RoleTest, DestroyingWithoutSuperUserIsRefusedFirst) {
    const Role a = makeRole("A");
    link(owner, a, project, UserRoleLink::ActiveByDefault);
    EXPECT_EQ(a->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 339", "112105 340", "112140 425"}));
    EXPECT_NE(raisedText().find("owner"), std::string::npos);
    EXPECT_EQ(count("usrolink3"), 1);
}

TEST_F(RoleTest, DestroyingRemovesLinksRightsRowAndContextsProjectsFirst) {
    const Role a = makeRole("A");
    link(owner, a, project, UserRoleLink::ActiveByDefault);
    link(admin, a, topLevel, UserRoleLink::ActivateOnRequest);
    const Role b = makeRole("B");
    // The free function guarded has no access to the fixture's run, so it gets it as a callable. A
    // failed assertion in run leaves just run, not the test.
    const auto runner = [this](const std::string& statement) { run(statement); };
    const Controlled door = guarded("Door", "door3", kTableId, {a, b}, runner);
    // The roles stand in the opposite order to the Door's, so the right of A is first on one
    // object and second on the other.
    const Controlled gate = guarded("Gate", "gate0", 0, {b, a}, runner);
    hold(topLevel, "SuperUser");
    hold(project, "SuperUser");
    const std::size_t since = traceLength();
    ASSERT_EQ(a->destroy(), 0) << raisedText();
    const std::string statements = traceSince(since);
    const std::size_t projectRight = statements.find("DELETE FROM roleright3");
    const std::size_t corporateRight = statements.find("DELETE FROM roleright0");
    // find answers npos, the largest size, for a missing statement, so both positions are checked
    // before they are compared.
    ASSERT_NE(projectRight, std::string::npos) << statements;
    ASSERT_NE(corporateRight, std::string::npos) << statements;
    EXPECT_LT(projectRight, corporateRight);
    EXPECT_LT(statements.find("DELETE FROM usrolink3"), statements.find("DELETE FROM usrolink0"));
    // These counts show that both link deletes took effect: usrolink0 goes from 4 rows back to the
    // fixture's 3. The role table keeps B beside the three roles of the fixture.
    EXPECT_EQ(count("usrolink3"), 0);
    EXPECT_EQ(count("usrolink0"), 3);
    EXPECT_EQ(count("role0"), 4);
    const std::string bId = static_cast<ORB_proxy*>(b.get())->id().asString().chars();
    EXPECT_EQ(rows("c_role", "roleright3"), bId + "\n");
    EXPECT_EQ(rows("c_role", "roleright0"), bId + "\n");
    // The client hears of the removal as its last change, with the key of the destroyed role.
    EXPECT_EQ(client.changes.back(), "roleRemoved " + ScriptedClient::keyOf(a));
}

}  // namespace
}  // namespace role_proxy_test
}  // namespace coretest
