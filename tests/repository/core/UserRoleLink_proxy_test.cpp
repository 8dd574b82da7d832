// User-role links: their row, and who may create, destroy and change them.
#include "LevelFixture.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace user_role_link_proxy_test {
namespace {

// Initialising this constant registers the environment for this file during program start, before
// the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using UserRoleLinkTest = LevelTest;

// The expected row joins the ids of the user, the role and the level and the number of the use
// with '|'. ActivateOnRequest is stored as 1, ActiveByDefault as 2 and AlwaysActive as 3.
TEST_F(UserRoleLinkTest, ALinkIsStoredWithItsThreeReferencesAndUseAndReadBack) {
    const Role a = makeRole("A");
    const UserRoleLink made = link(owner, a, project, UserRoleLink::ActivateOnRequest);
    ASSERT_FALSE(made.isNull());
    const std::string expected = std::string(owner.get()->id().asString().chars()) + "|" +
                                 a.get()->id().asString().chars() + "|" + projectProxy->id().asString().chars() + "|1\n";
    EXPECT_EQ(rows("c_user, c_role, c_level, c_linkuse", "usrolink3"), expected);
    // Unloading drops the values the object got at creation, so the answers below have to come
    // from the row.
    made.get()->unload();
    EXPECT_EQ(made->use(), UserRoleLink::ActivateOnRequest);
    EXPECT_EQ(made->user().get(), owner.get());
    EXPECT_EQ(made->role().get(), a.get());
    EXPECT_EQ(made->level().get(), project.get());
    EXPECT_EQ(made->corporate().get(), top);
    EXPECT_STREQ(made->tableName().chars(), "usrolink3");
    EXPECT_EQ(made.get()->id().extra, kTableId);
    EXPECT_EQ(made->tableOwner(), projectProxy->tableOwner());
}

TEST_F(UserRoleLinkTest, UseNamesTheThreeUsesAndNothingElse) {
    EXPECT_STREQ(UserRoleLink_proxy::useName(0).text().chars(), "?");
    EXPECT_STREQ(UserRoleLink_proxy::useName(4).text().chars(), "?");
    for (int use = 1; use <= 3; ++use) {
        EXPECT_STRNE(UserRoleLink_proxy::useName(use).text().chars(), "?") << use;
        // use % 3 + 1 gives the next use in a circle, 1 to 2, 2 to 3 and 3 to 1, so the three
        // comparisons cover each pair of names once.
        EXPECT_STRNE(UserRoleLink_proxy::useName(use).text().chars(), UserRoleLink_proxy::useName(use % 3 + 1).text().chars());
    }
}

// The owner may link himself at the project if he has a link to the same role at the top level
// with use 1 or 2. An enclosing link with use 3 does not serve, nor does having none; both raise
// the same four messages.
TEST_F(UserRoleLinkTest, AnOwnLinkAtTheProjectRestsOnAnEnclosingLinkThatIsNotAlwaysActive) {
    struct Case {
        const char* name;
        int enclosingUse;  // 0: no enclosing link
        bool passes;
    } cases[] = {{"R2", 2, true}, {"R1", 1, true}, {"R3", 3, false}, {"R0", 0, false}};
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        const Role granted = makeRole(c.name);
        if (c.enclosingUse != 0) link(owner, granted, topLevel, static_cast<UserRoleLink::Use>(c.enclosingUse));
        const UserRoleLink made = project->createUserRoleLink(String("owner"), granted, UserRoleLink::ActiveByDefault);
        EXPECT_EQ(!made.isNull(), c.passes) << c.name;
        const std::vector<std::string> expected =
            c.passes ? std::vector<std::string>{}
                     : std::vector<std::string>{"112108 277", "112105 278", "112133 310", "112122 253"};
        EXPECT_EQ(raisedLines(), expected) << c.name;
    }
    // Only the links made for R2 and R1 count. The enclosing links belong to the top level and are
    // not in this table.
    EXPECT_EQ(count("usrolink3"), 2);
}

// The other user already has an enclosing link that would be enough for a link of his own, so the
// refusal comes from who is asking. With SuperUser held at the project the same call succeeds.
TEST_F(UserRoleLinkTest, AnotherUsersLinkNeedsSuperUserAtTheLevel) {
    const Role a = makeRole("A");
    link(admin, a, topLevel, UserRoleLink::ActiveByDefault);
    EXPECT_TRUE(project->createUserRoleLink(String("admin"), a, UserRoleLink::ActiveByDefault).isNull());
    EXPECT_EQ(raisedLines().front(), "112108 277");
    ExceptionHandler::instance().clear();
    hold(project, "SuperUser");
    EXPECT_FALSE(project->createUserRoleLink(String("admin"), a, UserRoleLink::ActiveByDefault).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Holding SuperUser does not help here: the personal role, which bears the user's own name, is
// refused below the top level with 112109, and no row is written.
TEST_F(UserRoleLinkTest, ASuperUserCannotLinkAUserToHisPersonalRoleBelowTheTop) {
    hold(project, "SuperUser");
    EXPECT_TRUE(project->createUserRoleLink(String("admin"), role("admin"), UserRoleLink::ActiveByDefault).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112109 251", "112133 310", "112122 253"}));
    EXPECT_EQ(count("usrolink3"), 0);
}

// The role the client holds through hold() is not a link, so the admin's link is still the last
// one. A second link, though to another user, frees the first for destruction and then becomes the
// last itself: what counts is how many remain, not whose they are.
TEST_F(UserRoleLinkTest, TheLastTopLevelSuperUserLinkStays) {
    hold(topLevel, "SuperUser");
    const UserRoleLink only = admin->findRoleLink(topLevel, String("SuperUser"));
    ASSERT_FALSE(only.isNull());
    EXPECT_EQ(only->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112249 374", "112140 395"}));
    ExceptionHandler::instance().clear();
    const UserRoleLink second = link(owner, role("SuperUser"), topLevel, UserRoleLink::ActiveByDefault);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(only->destroy(), 0) << raisedText();
    EXPECT_EQ(second->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112249 374", "112140 395"}));
}

// The link between a user and the role of the same name stays even for a SuperUser at the top
// level; the number of top-level links is unchanged.
TEST_F(UserRoleLinkTest, APersonalLinkCannotBeDestroyedOnItsOwn) {
    hold(topLevel, "SuperUser");
    const UserRoleLink personal = owner->findRoleLink(topLevel, String("owner"));
    ASSERT_FALSE(personal.isNull());
    EXPECT_EQ(personal->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112109 360", "112140 395"}));
    EXPECT_EQ(count("usrolink0"), 3);
}

// SuperUser is held at the top level, but the link belongs to the project. The role is needed at
// the link's own level, and holding it higher up does not count.
TEST_F(UserRoleLinkTest, DestroyingWithoutSuperUserAtTheLevelIsRefused) {
    const Role a = makeRole("A");
    const UserRoleLink made = link(owner, a, project, UserRoleLink::ActiveByDefault);
    hold(topLevel, "SuperUser");
    EXPECT_EQ(made->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 328", "112105 329", "112140 395"}));
}

TEST_F(UserRoleLinkTest, ADestroyedLinkLeavesBothIndexesAndTheContexts) {
    const Role a = makeRole("A");
    const UserRoleLink made = link(owner, a, project, UserRoleLink::ActiveByDefault);
    // These two calls load the indexes of the role and of the user, so that the destruction has
    // entries to remove from both.
    ASSERT_EQ(a->userLinks(project).length, 1);
    ASSERT_EQ(owner->roleLinks(project).length, 1);
    hold(project, "SuperUser");
    // Taken before the destruction, because the notice to the client is compared with the name
    // afterwards.
    const std::string name = made.get()->fullName().chars();
    const std::size_t since = traceLength();
    ASSERT_EQ(made->destroy(), 0) << raisedText();
    EXPECT_EQ(a->userLinks(project).length, 0);
    EXPECT_EQ(owner->roleLinks(project).length, 0);
    // No select on the link table since the mark means that the two empty answers came from the
    // indexes already loaded, corrected in place, and not from reading the table again.
    EXPECT_EQ(selects("usrolink3", since), 0);
    EXPECT_EQ(count("usrolink3"), 0);
    EXPECT_EQ(client.changes, std::vector<std::string>{"roleLinkRemoved " + name});
}

// Without SuperUser the owner may go from use 2 down to 1, but may not leave AlwaysActive. The
// refused call leaves the use as it was, and the same call succeeds once SuperUser is held at the
// project.
TEST_F(UserRoleLinkTest, AUserMayLowerTheUseOfHisOwnLinkUnlessItIsAlwaysActive) {
    const Role a = makeRole("A");
    const UserRoleLink byDefault = link(owner, a, project, UserRoleLink::ActiveByDefault);
    EXPECT_EQ(byDefault->use(UserRoleLink::ActivateOnRequest), 0) << raisedText();
    EXPECT_EQ(rows("c_linkuse", "usrolink3"), "1\n");
    const Role b = makeRole("B");
    const UserRoleLink always = link(owner, b, project, UserRoleLink::AlwaysActive);
    EXPECT_EQ(always->use(UserRoleLink::ActivateOnRequest), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112108 436", "112105 437", "112164 588"}));
    EXPECT_EQ(always->use(), UserRoleLink::AlwaysActive);
    ExceptionHandler::instance().clear();
    hold(project, "SuperUser");
    EXPECT_EQ(always->use(UserRoleLink::ActivateOnRequest), 0) << raisedText();
}

// Both links are set to AlwaysActive and stored as 3, but only the one of the client's own user
// activates its role. The notice names the project's id and the role.
TEST_F(UserRoleLinkTest, AlwaysActiveOnTheClientsOwnLinkActivatesTheRoleAtOnce) {
    const Role a = makeRole("A");
    const UserRoleLink own = link(owner, a, project, UserRoleLink::ActiveByDefault);
    const UserRoleLink others = link(admin, a, project, UserRoleLink::ActiveByDefault);
    hold(project, "SuperUser");
    EXPECT_EQ(others->use(UserRoleLink::AlwaysActive), 0) << raisedText();
    EXPECT_TRUE(client.changes.empty());
    EXPECT_EQ(own->use(UserRoleLink::AlwaysActive), 0) << raisedText();
    const std::string key = projectProxy->id().asString().chars();
    EXPECT_EQ(client.changes, std::vector<std::string>{"activate " + key + " A"});
    EXPECT_EQ(rows("c_linkuse", "usrolink3"), "3\n3\n");
}

// The use must fit a signed 16-bit value, -32768 to 32767, and must not be 0. 32768 and -32769 lie
// just outside. 65539 is 65536 + 3: cut to 16 bits it would become 3 and pass for AlwaysActive, so
// the range has to be checked before narrowing. A refused value changes neither the object nor the
// row.
TEST_F(UserRoleLinkTest, AUseTheColumnCannotHoldIsRefusedLikeZero) {
    const Role a = makeRole("A");
    const UserRoleLink made = link(owner, a, project, UserRoleLink::ActiveByDefault);
    hold(project, "SuperUser");
    for (int refused : {0, 65539, 32768, -32769}) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made->use(static_cast<UserRoleLink::Use>(refused)), -1) << refused;
        EXPECT_EQ(raisedLines(), std::vector<std::string>{"112164 588"}) << refused;
        EXPECT_EQ(made->use(), UserRoleLink::ActiveByDefault) << refused;
        EXPECT_EQ(rows("c_linkuse", "usrolink3"), "2\n") << refused;
    }
    ExceptionHandler::instance().clear();
    // Values without a name, such as 4 and -1, are accepted and read back unchanged; the setter
    // checks the range and zero, not membership in the three uses.
    for (int stored : {4, -1, 32767, -32768}) {
        EXPECT_EQ(made->use(static_cast<UserRoleLink::Use>(stored)), 0) << stored;
        made.get()->unload();
        EXPECT_EQ(static_cast<int>(made->use()), stored);
        EXPECT_EQ(rows("c_linkuse", "usrolink3"), std::to_string(stored) + "\n");
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(UserRoleLinkTest, ThePersonalLinksUseNeverChanges) {
    hold(topLevel, "SuperUser");
    const UserRoleLink personal = owner->findRoleLink(topLevel, String("owner"));
    EXPECT_EQ(personal->use(UserRoleLink::ActiveByDefault), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112109 463", "112164 588"}));
    EXPECT_EQ(personal->use(), UserRoleLink::AlwaysActive);
}

// The id is made up without inserting a row. The getters then answer 0 or null handles, so callers
// have to expect a null user, role or level.
TEST_F(UserRoleLinkTest, ALinkWhoseRowIsMissingAnswersEmptyValues) {
    const UserRoleLink missing(OBID::create("UserRoleLink", kRunImplemId, kTableId));
    EXPECT_EQ(static_cast<int>(missing->use()), 0);
    EXPECT_TRUE(missing->user().isNull());
    EXPECT_TRUE(missing->role().isNull());
    EXPECT_TRUE(missing->level().isNull());
    EXPECT_TRUE(missing->corporate().isNull());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(missing->destroy(), -1);
    EXPECT_EQ(missing->use(UserRoleLink::ActiveByDefault), -1);
    // destroy() and use() fail here without 112140 and 112164, the messages that close their other
    // refusals in these tests.
    for (const std::string& line : raisedLines()) {
        EXPECT_EQ(line.find("112140"), std::string::npos);
        EXPECT_EQ(line.find("112164"), std::string::npos);
    }
}

}  // namespace
}  // namespace user_role_link_proxy_test
}  // namespace coretest
