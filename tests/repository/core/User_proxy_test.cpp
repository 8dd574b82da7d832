// Users: their row, their personal role, their cached role links per level, and the rules of
// their creation and destruction.
#include "LevelFixture.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace user_proxy_test {
namespace {

// The constant exists for its initialiser, which registers the environment while statics are set
// up, before a test body runs.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using UserTest = LevelTest;

TEST_F(UserTest, CreatingWithoutChecksMakesTheUserItsPersonalRoleAndItsAlwaysActiveLink) {
    const User bo = makeUser("bo");
    ASSERT_FALSE(bo.isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    const Role personal = role("bo");
    ASSERT_FALSE(personal.isNull());
    EXPECT_EQ(bo->personalRole().get(), personal.get());
    // The link is looked up at the top level, where a personal role is linked, and not at a
    // project.
    const UserRoleLink own = topLevel->findUserRoleLink(bo, personal);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own->use(), UserRoleLink::AlwaysActive);
    // Zero calls show that this way of creating never asks the client for a role, unlike create()
    // called directly further down.
    EXPECT_EQ(client.hasRoleCalls, 0);
    // The line break in the pattern ends the value, so a longer name that merely starts with "bo"
    // does not match.
    EXPECT_NE(rows("c_name", "user0").find("bo\n"), std::string::npos);
    EXPECT_NE(rows("c_name", "role0").find("bo\n"), std::string::npos);
}

TEST_F(UserTest, AnExistingRoleOfTheNameBecomesThePersonalRole) {
    const Role before = makeRole("cy");
    // Counted after makeRole, so an equal count after makeUser shows that no second role row was
    // added.
    const int roles = count("role0");
    const User cy = makeUser("cy");
    EXPECT_EQ(count("role0"), roles);
    EXPECT_EQ(cy->personalRole().get(), before.get());
    EXPECT_FALSE(topLevel->findUserRoleLink(cy, before).isNull());
}

TEST_F(UserTest, CreatingWithTheCheckNeedsSuperUserAtTheCorporate) {
    // Built directly instead of through makeUser, because create() is the path that checks the
    // client's right.
    const User refused(new User_proxy(String("dee"), corp));
    EXPECT_EQ(refused.get()->create(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 250", "112105 251", "112133 315"}));
    EXPECT_EQ(rows("c_name", "user0").find("dee"), std::string::npos);
    // Empties the messages of the refusal, so that a failure of the second attempt prints only its
    // own.
    ExceptionHandler::instance().clear();
    // This role is the one thing that differs between the refused and the accepted attempt.
    hold(topLevel, "SuperUser");
    const User made(new User_proxy(String("dee"), corp));
    EXPECT_EQ(made.get()->create(), 0) << raisedText();
    EXPECT_FALSE(topLevel->findUserRoleLink(made, role("dee")).isNull());
}

TEST_F(UserTest, AUserReadsItsRowAndAnswersItsLinksPerLevel) {
    const Role a = makeRole("A");
    link(owner, a, project, UserRoleLink::ActivateOnRequest);
    // Drops what creation left in memory, so the answers below have to come from the row.
    owner.get()->unload();
    EXPECT_STREQ(owner->userName().chars(), "owner");
    EXPECT_EQ(owner->corporate().get(), top);
    EXPECT_STREQ(owner->tableName().chars(), "user0");
    // The mark is taken before the first question, so the counts below cover only these calls.
    const std::size_t since = traceLength();
    const ORB_Sequence<Role> atProject = owner->roles(project);
    ASSERT_EQ(atProject.length, 1);
    EXPECT_EQ(atProject[0].get(), a.get());
    EXPECT_EQ(owner->roles(project).length, 1);
    // Two calls for the project cost one select: the second is answered from the cached links.
    EXPECT_EQ(selects("usrolink3", since), 1);
    const ORB_Sequence<Role> atTop = owner->roles(topLevel);
    ASSERT_EQ(atTop.length, 1);
    EXPECT_EQ(atTop[0].get(), role("owner").get());
    // The top level has its own cache and table, so the project's cached links do not answer for
    // it.
    EXPECT_EQ(selects("usrolink0", since), 1);
}

TEST_F(UserTest, FindRoleLinkIgnoresWhiteSpaceAndCutsAtEightyCharacters) {
    // With the blanks removed the text is "SuperUser". Case still counts, as the lookup of
    // "superuser" below finds nothing.
    const UserRoleLink super = admin->findRoleLink(topLevel, String(" Super User "));
    ASSERT_FALSE(super.isNull());
    EXPECT_EQ(super->role().get(), role("SuperUser").get());
    EXPECT_TRUE(admin->findRoleLink(topLevel, String("superuser")).isNull());
    const std::string longName(80, 'r');
    const Role wide = makeRole(longName.c_str());
    link(admin, wide, topLevel, UserRoleLink::ActiveByDefault);
    // The text is 80 letters, a blank and "tail". Without the blank it has 84 characters, and the
    // cut at 80 leaves exactly the role's name.
    EXPECT_EQ(admin->findRoleLink(topLevel, String((longName + " tail").c_str()))->role().get(), wide.get());
}

TEST_F(UserTest, AUserWithoutLinksAtALevelAnswersNothing) {
    EXPECT_EQ(owner->roles(project).length, 0);
    EXPECT_EQ(owner->roleLinks(project).length, 0);
    // The owner's personal link lies at the top level, so not finding it here shows that a lookup
    // does not fall back to another level.
    EXPECT_TRUE(owner->findRoleLink(project, String("owner")).isNull());
}

TEST_F(UserTest, AUserWhoseRowIsMissingAnswersEmptyValues) {
    // The identifier is new and no row is inserted for it, so loading finds nothing and the
    // getters must cope.
    const User missing(OBID::create("User", kRunImplemId, 0));
    EXPECT_STREQ(missing->userName().chars(), "");
    EXPECT_TRUE(missing->corporate().isNull());
    EXPECT_EQ(missing->roles(topLevel).length, 0);
}

TEST_F(UserTest, AUserDestroyingHimselfStopsAtHisFirstLink) {
    const Role a = makeRole("A");
    link(owner, a, project, UserRoleLink::ActiveByDefault);
    EXPECT_EQ(owner->destroy(), -1);
    EXPECT_EQ(raisedLines(),
              (std::vector<std::string>{"112108 328", "112105 329", "112140 395", "112140 386"}));
    // The link survives the refusal, so the failed destruction has removed nothing here.
    EXPECT_EQ(count("usrolink3"), 1);
    // The mark is back at 0 after a failure, whereas a successful destruction leaves it at 1.
    EXPECT_EQ(owner.get()->destroying(), 0);
}

TEST_F(UserTest, DestroyingAnotherUserWithoutSuperUserIsRefusedAtOnce) {
    EXPECT_EQ(admin->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 333", "112105 334", "112140 386"}));
}

TEST_F(UserTest, ASuperUserDestroysAUserWithEveryLinkIncludingThePersonalOne) {
    const User bo = makeUser("bo");
    const Role a = makeRole("A");
    link(bo, a, project, UserRoleLink::ActiveByDefault);
    // The user has a link at each of the two levels, the personal one at the top, so the role is
    // held at both.
    hold(topLevel, "SuperUser");
    hold(project, "SuperUser");
    const std::size_t since = traceLength();
    ASSERT_EQ(bo->destroy(), 0) << raisedText();
    EXPECT_EQ(bo.get()->destroying(), 1);
    const std::string statements = traceSince(since);
    EXPECT_LT(statements.find("DELETE FROM usrolink3"), statements.find("DELETE FROM usrolink0"));
    EXPECT_EQ(count("usrolink3"), 0);
    EXPECT_EQ(rows("c_name", "user0").find("bo"), std::string::npos);
    EXPECT_EQ(a->users(project).length, 0);
    // The role is looked up by name again after its user is gone, and its own list of users must
    // be empty too.
    EXPECT_EQ(role("bo")->users(topLevel).length, 0);
}

TEST_F(UserTest, ThePersonalRoleIsAskedForUntilFound) {
    // The user is never created, so no role of its name exists yet.
    const User lone(new User_proxy(String("lone"), corp));
    const std::size_t asked = top->lookedUp.size();
    EXPECT_TRUE(lone->personalRole().isNull());
    EXPECT_TRUE(lone->personalRole().isNull());
    // Each null answer costs one lookup, so a missing role is not remembered as missing.
    EXPECT_EQ(top->lookedUp.size(), asked + 2);
    const Role made = makeRole("lone");
    EXPECT_EQ(lone->personalRole().get(), made.get());
    EXPECT_EQ(lone->personalRole().get(), made.get());
    // Four calls make three lookups: two found nothing, the third found the role, and the fourth
    // used the one kept.
    EXPECT_EQ(top->lookedUp.size(), asked + 3);
}

}  // namespace
}  // namespace user_proxy_test
}  // namespace coretest
