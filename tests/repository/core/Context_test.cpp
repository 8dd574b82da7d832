// Tests of the access contexts over real roles, users and user-role links of a top level and
// a project below it: activating (an active role queries nothing; a link of the top level
// grants a role in the project's context; no link: 112173 and 112120), deactivating (a use-2
// link of the top level lets the project's context alone drop the role, use 3 refuses, an
// inactive role is refused), replacing and removing roles, copies for another client and the
// registry of every living context.
#include "LevelFixture.h"

#include "repository/core/Context.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace context_test {

using namespace coretest;

namespace {

// Every context in these tests has a null client, so what activate and deactivate answer rests on
// the roles, the stored links and the user passed in. Roles A and B exist before each test; no
// link does until a test makes one with link.
class ContextTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The ASSERT leaves SetUp at the first role that cannot be made, and the test body is then
        // skipped, so a test can rely on role("A") and role("B") being there.
        for (const char* name : {"A", "B"}) ASSERT_FALSE(makeRole(name).isNull()) << raisedText();
        // Set-up may leave messages, and the tests compare whole lists of raised numbers, so each
        // starts from an empty stack.
        ExceptionHandler::instance().clear();
    }

    // A context of level for no client, starting with the named roles.
    std::unique_ptr<Context> contextOf(const SecurityLevel& level, std::vector<const char*> names = {},
                                       Context* enclosing = nullptr) {
        // The index is keyed by role name through nameKey, which is how the context later finds a
        // role from a String. No names give a context with no active role.
        Context::RoleIndex roles(&Role_proxy::nameKey);
        for (const char* name : names) roles.add(role(name));
        return std::make_unique<Context>(nullptr, enclosing, level, roles);
    }

    // The names come in the order of the context's own index. Comparisons such as {"A", "B"}
    // therefore check the order as well as the content.
    static std::vector<std::string> namesOf(Context& context) {
        std::vector<std::string> names;
        const ORB_Sequence<Role> roles = context.activeRoles().elements();
        for (int32_t i = 0; i < roles.length; ++i) names.emplace_back(roles[i]->roleName().chars());
        return names;
    }

    // A set of addresses leaves the order of the registry's walk out of the comparison. The
    // pointers are borrowed: they serve as identities and are valid only while the contexts live.
    static std::set<Context*> registered() {
        std::set<Context*> found;
        IdentSetIter<Context> walk = Context::allContexts();
        for (Context* context = walk.first(); context != nullptr; context = walk.next()) found.insert(context);
        return found;
    }
};

TEST_F(ContextTest, ActivatingAnActiveRoleQueriesNothing) {
    std::unique_ptr<Context> context = contextOf(project, {"A"});
    // The mark is taken after the context is built, so only the statements of activate count. A is
    // already active, so no select on usrolink may appear even though no link grants it.
    const std::size_t mark = traceLength();
    EXPECT_EQ(context->activate(String("A"), owner), 0);
    EXPECT_EQ(selects("usrolink", mark), 0);
    EXPECT_EQ(namesOf(*context), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ContextTest, ARoleGrantedOnlyAtTheTopLevelActivatesInTheProjectsContext) {
    // The link stands at the top level alone while the context below is one of the project, so
    // activation succeeds only if the search goes on above the context's own level.
    ASSERT_FALSE(link(owner, role("A"), topLevel, UserRoleLink::ActivateOnRequest).isNull()) << raisedText();
    std::unique_ptr<Context> context = contextOf(project);
    EXPECT_EQ(context->activate(String("A"), owner), 0) << raisedText();
    EXPECT_EQ(namesOf(*context), (std::vector<std::string>{"A"}));
    EXPECT_EQ(context->findRole(String("A")), role("A"));
    // Role names are matched by case: A is active, yet "a" finds nothing.
    EXPECT_TRUE(context->findRole(String("a")).isNull());
}

TEST_F(ContextTest, ARoleNoLinkGrantsIsRefusedAndNotAdded) {
    std::unique_ptr<Context> context = contextOf(project);
    EXPECT_EQ(context->activate(String("A"), owner), -1);
    // The order counts here: 112173 is raised first, then 112120 for the activation that failed
    // because of it.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112120}));
    EXPECT_TRUE(namesOf(*context).empty());
}

// The two links differ in use so that the result shows which one was taken. AlwaysActive at the
// top level would make deactivate refuse with 112107; the project's ActivateOnRequest lets it
// return 0.
TEST_F(ContextTest, TheProjectsOwnLinkIsFoundBeforeTheTopLevels) {
    const UserRoleLink atProject = link(owner, role("A"), project, UserRoleLink::ActivateOnRequest);
    ASSERT_FALSE(link(owner, role("A"), topLevel, UserRoleLink::AlwaysActive).isNull()) << raisedText();
    std::unique_ptr<Context> context = contextOf(project, {"A"});
    EXPECT_EQ(context->findLink(String("A"), owner), atProject);
    EXPECT_EQ(context->deactivate(String("A"), owner), 0) << raisedText();
}

TEST_F(ContextTest, ANullUserHasNoLink) {
    std::unique_ptr<Context> context = contextOf(project);
    EXPECT_TRUE(context->findLink(String("A"), User()).isNull());
}

TEST_F(ContextTest, AUseTwoLinkOfTheTopLevelLetsTheProjectsContextAloneDropTheRole) {
    ASSERT_FALSE(link(owner, role("A"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    std::unique_ptr<Context> top = contextOf(topLevel, {"A"});
    // The context below gets the top one as its enclosing context. Both start with A active, so a
    // deactivation that spread upwards would show in top.
    std::unique_ptr<Context> below = contextOf(project, {"A"}, top.get());
    EXPECT_EQ(below->deactivate(String("A"), owner), 0) << raisedText();
    EXPECT_TRUE(namesOf(*below).empty());
    EXPECT_EQ(namesOf(*top), (std::vector<std::string>{"A"}));
}

// One case of a refused deactivation. The user and the role A are the same in all of them; only
// the starting state and the link vary.
struct Refusal {
    const char* name;
    bool active;       // the role is active in the context
    // The value is cast to UserRoleLink::Use when the link is made, so a case names a real use or
    // 0.
    int linkUse;       // 0: no link
    std::vector<int> messages;
};

class DeactivateRefusalTest : public ContextTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DeactivateRefusalTest, IsRefusedWithItsMessagesAndLeavesTheRoles) {
    const Refusal& refusal = GetParam();
    if (refusal.linkUse != 0) {
        ASSERT_FALSE(link(owner, role("A"), topLevel, static_cast<UserRoleLink::Use>(refusal.linkUse)).isNull())
            << raisedText();
    }
    // B is active in every case, so the comparison at the end also shows that a refusal leaves the
    // other roles alone: {"A", "B"} or {"B"} before and after.
    std::unique_ptr<Context> context = contextOf(project, refusal.active ? std::vector<const char*>{"A", "B"}
                                                                         : std::vector<const char*>{"B"});
    const std::vector<std::string> before = namesOf(*context);
    // Making the link and the context may have raised messages; clearing here leaves only those of
    // deactivate to compare.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(context->deactivate(String("A"), owner), -1);
    EXPECT_EQ(raisedNumbers(), refusal.messages);
    EXPECT_EQ(namesOf(*context), before);
}

// 112135 closes each refusal and the number before it gives the cause. In the second case the link
// would permit the deactivation, but only B is active, so 112106 is raised. The last function
// gives gtest the test names, which must be letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeactivateRefusalTest,
    ::testing::Values(Refusal{"AlwaysActiveLink", true, UserRoleLink::AlwaysActive, {112107, 112135}},
                      Refusal{"InactiveRoleThoughALinkGrantsIt", false, UserRoleLink::ActiveByDefault, {112106, 112135}},
                      Refusal{"ActiveRoleWithoutLink", true, 0, {112173, 112135}}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(ContextTest, TheRefusalsNameTheRoleTheUserAndTheLevel) {
    std::unique_ptr<Context> context = contextOf(project);
    EXPECT_EQ(context->activate(String("A"), owner), -1);
    const std::string text = raisedText();
    // The expected text is built by the same functions that name a role and a user, so the test
    // holds whatever their wording is, as long as the refusal contains it.
    EXPECT_NE(text.find(Role_proxy::roleFullName(String("A")).text().chars()), std::string::npos) << text;
    EXPECT_NE(text.find(User_proxy::userFullName(String("owner")).text().chars()), std::string::npos) << text;
}

TEST_F(ContextTest, ReplaceAndRemoveChangeOnlyTheActiveRoles) {
    std::unique_ptr<Context> context = contextOf(project, {"A"});
    // A leaves and B enters in one call, and the list afterwards is {"B"} alone. The level and the
    // registration are checked at the end, because changing roles must touch neither.
    context->replaceRole(role("A"), role("B"));
    EXPECT_EQ(namesOf(*context), (std::vector<std::string>{"B"}));
    context->removeRole(role("B"));
    EXPECT_TRUE(namesOf(*context).empty());
    EXPECT_EQ(context->level(), project);
    EXPECT_EQ(registered().count(context.get()), 1u);
}

TEST_F(ContextTest, ACopyForAnotherClientHasTheRolesAndNoEnclosingContext) {
    std::unique_ptr<Context> top = contextOf(topLevel, {"A"});
    std::unique_ptr<Context> below = contextOf(project, {"A", "B"}, top.get());
    // The copy is given a null client of its own and takes level and roles from below. The
    // enclosing context is not taken over, although below has one.
    Context copy(nullptr, *below);
    EXPECT_EQ(copy.enclosingContext(), nullptr);
    EXPECT_EQ(copy.level(), project);
    EXPECT_EQ(namesOf(copy), (std::vector<std::string>{"A", "B"}));
    // Removing A from the source after copying tells a copied index from a shared one: a shared
    // one would leave the copy with B only.
    below->removeRole(role("A"));
    EXPECT_EQ(namesOf(copy), (std::vector<std::string>{"A", "B"})) << "the copy has roles of its own";
}

TEST_F(ContextTest, EveryLivingContextIsRegisteredAndADeletedOneLeaves) {
    // Contexts living before the test are part of the expectation, so the test does not depend on
    // the registry starting empty.
    const std::set<Context*> before = registered();
    std::unique_ptr<Context> first = contextOf(topLevel);
    std::unique_ptr<Context> second = contextOf(project, {}, first.get());
    std::set<Context*> expected = before;
    expected.insert(first.get());
    expected.insert(second.get());
    EXPECT_EQ(registered(), expected);
    // The address is saved because first holds null after reset. From then on it is only a key to
    // erase from the set and is not dereferenced.
    Context* gone = first.get();
    first.reset();
    expected.erase(gone);
    EXPECT_EQ(registered(), expected);
    EXPECT_EQ(second->enclosingContext(), nullptr) << "a context below a deleted one loses its link";
}

}  // namespace

}  // namespace context_test
