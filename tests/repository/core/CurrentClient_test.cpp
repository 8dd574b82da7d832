// Tests of the client access state over real roles, users and links of a top level and a
// project below it, with the client's name given by the principal of a served request: the
// user (by name, else "Guest", else 112146; asked once), the contexts it builds (links of use
// 2 and 3 and the enclosing context's roles, once each), SuperUser by exact name, activation
// and deactivation down the levels, the withdrawal of a destroyed link's role, the copy for a
// second connection, the process's default client, and the repository clients that own
// client states.
#include "LevelFixture.h"

#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyTransport.h"
#include "orb/RequestHeader.h"
#include "repository/core/Context.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/RepositoryClient.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace current_client_test {

using namespace coretest;

namespace {

// A served request of a client named user: the current reply context has its principal.
class Caller {
public:
    explicit Caller(const char* user) : context_(std::make_unique<Principal>(9001, 0, String("hostc"), String(user))) {
        // BOA is given the address of the member, so a Caller has to stay where it was built until
        // its destructor removes that same address. This is also why copying is ruled out.
        BOA::pushContext(&context_);
    }
    ~Caller() { BOA::removeContext(&context_); }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

private:
    ReplyContext context_;
};

// The fixture acts as a served request of "owner" unless a test replaces the caller. Roles A to D
// exist but are linked to nobody; each test makes the links it needs.
class CurrentClientTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        for (const char* name : {"A", "B", "C", "D"}) ASSERT_FALSE(makeRole(name).isNull()) << raisedText();
        // Tests compare the whole list of messages, so anything raised while the roles were made
        // has to go.
        ExceptionHandler::instance().clear();
    }
    // The request context goes first and the levels last. Resetting the current client drops a
    // pointer that may refer to a local of the test, for instance when a failed ASSERT ended the
    // test early.
    void TearDown() override {
        caller.reset();
        setCurrentClient(nullptr);
        destroyDefaultClient();
        LevelTest::TearDown();
    }

    // The names come in the index's own order, which the expected lists follow: capitals before
    // small letters, as in A, SuperUser, admin. A null index gives an empty list, so a test that
    // cares about the difference must check for null itself.
    static std::vector<std::string> namesOf(AccessClient::RoleIndex* roles) {
        std::vector<std::string> names;
        if (roles == nullptr) return names;
        const ORB_Sequence<Role> all = roles->elements();
        for (int32_t i = 0; i < all.length; ++i) names.emplace_back(all[i]->roleName().chars());
        return names;
    }
    std::vector<std::string> rolesAt(CurrentClient& client, const SecurityLevel& level) {
        Context* context = client.findContext(level);
        return context == nullptr ? std::vector<std::string>{"<none>"} : namesOf(&context->activeRoles());
    }
    // The walk covers the contexts of every client in the process, so tests compare the count with
    // an earlier one rather than with a fixed number.
    static int registeredCount() {
        int found = 0;
        IdentSetIter<Context> walk = Context::allContexts();
        for (Context* context = walk.first(); context != nullptr; context = walk.next()) ++found;
        return found;
    }

    // As a member initializer this runs before SetUp, so the levels, users and roles are already
    // made under the owner's request context.
    std::unique_ptr<Caller> caller = std::make_unique<Caller>("owner");
};

TEST_F(CurrentClientTest, TheClientsUserIsFoundByNameOnceAndKept) {
    CurrentClient client;
    EXPECT_EQ(client.clientName(), String("owner"));
    const int before = top->userLookups;
    EXPECT_EQ(client.currentUser(corp), owner);
    EXPECT_EQ(client.currentUser(corp), owner);
    // Two questions cost one lookup, so the second answer comes from the user the client kept.
    EXPECT_EQ(top->userLookups, before + 1);
}

TEST_F(CurrentClientTest, AnUnknownNameFallsBackToTheGuestUser) {
    const User guest = makeUser("Guest");
    // The new Caller is built, and its context pushed, before the assignment destroys the old one.
    // The old context is thus removed from beneath the new one, which works because it is removed
    // by its address. The client is made afterwards, under the new name.
    caller = std::make_unique<Caller>("stranger");
    CurrentClient client;
    EXPECT_EQ(client.currentUser(corp), guest);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Without a user every question gets an empty answer: a null context, a null role index, or 0 from
// hasRole. Only activate reports failure as -1, adding its own 112120 after the 112146.
TEST_F(CurrentClientTest, WithoutUserOrGuestThereIsNoUserAndNoContext) {
    caller = std::make_unique<Caller>("stranger");
    CurrentClient client;
    EXPECT_TRUE(client.currentUser(corp).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112146}));
    EXPECT_EQ(client.contextFor(topLevel), nullptr);
    EXPECT_EQ(client.contextFor(project), nullptr);
    EXPECT_EQ(client.effectiveRoles(project), nullptr);
    EXPECT_EQ(client.hasRole(topLevel), 0);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(client.activate(topLevel, String("A")), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112146, 112120}));
}

TEST_F(CurrentClientTest, ANullLevelHasNoContext) {
    CurrentClient client;
    EXPECT_EQ(client.contextFor(SecurityLevel()), nullptr);
    EXPECT_EQ(client.effectiveRoles(SecurityLevel()), nullptr);
    EXPECT_EQ(client.hasRole(SecurityLevel()), 0);
    // The form without an argument works on the chosen level, which is still null here.
    EXPECT_EQ(client.effectiveRoles(), nullptr) << "no level chosen";
}

// A and C are linked for activation on request and so stay out. B is linked at both levels but
// appears once below. The owner's own role is present at both levels without a link made here.
TEST_F(CurrentClientTest, AContextHoldsTheRolesOfUseTwoAndThreeAndTheEnclosingOnesOnceEach) {
    ASSERT_FALSE(link(owner, role("B"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("C"), topLevel, UserRoleLink::ActivateOnRequest).isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("D"), project, UserRoleLink::AlwaysActive).isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("B"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("A"), project, UserRoleLink::ActivateOnRequest).isNull()) << raisedText();
    CurrentClient client;
    Context* below = client.contextFor(project);
    ASSERT_NE(below, nullptr) << raisedText();
    EXPECT_EQ(namesOf(&below->activeRoles()), (std::vector<std::string>{"B", "D", "owner"}));
    // The test asked for the project's context alone. The top level's was built along the way,
    // because the lower one takes over its roles.
    Context* above = client.findContext(topLevel);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(below->enclosingContext(), above);
    EXPECT_EQ(namesOf(&above->activeRoles()), (std::vector<std::string>{"B", "owner"}));
    EXPECT_EQ(client.contextFor(project), below);
    // The addresses are equal: the caller gets the context's live index, not a copy, and later
    // activations show through it.
    EXPECT_EQ(client.effectiveRoles(project), &below->activeRoles());
}

// The role "superuser" does not count, as the comparison minds case. The real SuperUser is linked
// at the project, so it counts there and does not rise to the top level: roles pass downwards
// only.
TEST_F(CurrentClientTest, SuperUserIsMatchedByItsExactName) {
    ASSERT_FALSE(makeRole("superuser").isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("superuser"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    CurrentClient client;
    EXPECT_EQ(client.hasRole(topLevel), 0);
    ASSERT_FALSE(link(owner, role("SuperUser"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    EXPECT_EQ(client.hasRole(project), 1);
    EXPECT_EQ(client.hasRole(topLevel), 0);
}

TEST_F(CurrentClientTest, TheChosenLevelAnswersTheRolesWithoutArgument) {
    CurrentClient client;
    client.setSecurityLevel(project);
    EXPECT_EQ(client.securityLevel(), project);
    // Choosing a level just records it. The context is built by the first question that needs it,
    // here effectiveRoles.
    EXPECT_EQ(client.findContext(project), nullptr) << "choosing builds no context";
    EXPECT_EQ(namesOf(client.effectiveRoles()), (std::vector<std::string>{"owner"}));
}

// Activating at the top builds the top context but not the project's. The project gets A later,
// when its context is built from the enclosing one. From then on, deactivating and activating at
// the top change both contexts.
TEST_F(CurrentClientTest, ActivatingReachesOnlySubLevelsThatHaveAContext) {
    ASSERT_FALSE(link(owner, role("A"), topLevel, UserRoleLink::ActivateOnRequest).isNull()) << raisedText();
    CurrentClient client;
    EXPECT_EQ(client.activate(topLevel, String("A")), 0) << raisedText();
    EXPECT_EQ(rolesAt(client, topLevel), (std::vector<std::string>{"A", "owner"}));
    EXPECT_EQ(client.findContext(project), nullptr);
    ASSERT_NE(client.contextFor(project), nullptr);
    EXPECT_EQ(client.deactivate(topLevel, String("A")), 0) << raisedText();
    EXPECT_EQ(rolesAt(client, topLevel), (std::vector<std::string>{"owner"}));
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"owner"}));
    EXPECT_EQ(client.activate(topLevel, String("A")), 0) << raisedText();
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"A", "owner"}));
}

// A is linked as always active at the project, so it cannot be deactivated there. The walk has
// already taken A from the top level by then and does not put it back: after a -1 the levels may
// differ.
TEST_F(CurrentClientTest, ARefusalAtASubLevelFailsTheWalkAndKeepsWhatWasDone) {
    ASSERT_FALSE(link(owner, role("A"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    ASSERT_FALSE(link(owner, role("A"), project, UserRoleLink::AlwaysActive).isNull()) << raisedText();
    CurrentClient client;
    ASSERT_NE(client.contextFor(project), nullptr) << raisedText();
    EXPECT_EQ(client.deactivate(topLevel, String("A")), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112107, 112135}));
    EXPECT_EQ(rolesAt(client, topLevel), (std::vector<std::string>{"owner"}));
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"A", "owner"}));
}

TEST_F(CurrentClientTest, ForgettingALevelDeletesItsContext) {
    CurrentClient client;
    ASSERT_NE(client.contextFor(project), nullptr) << raisedText();
    const int before = registeredCount();
    // Forgetting sub-levels spares the level itself, so the count falls by one and the top context
    // remains for the next call to delete.
    EXPECT_EQ(client.forgetSubLevels(topLevel), 0);
    EXPECT_EQ(client.findContext(project), nullptr);
    EXPECT_EQ(registeredCount(), before - 1);
    EXPECT_EQ(client.forgetLevel(topLevel), 0);
    EXPECT_EQ(client.findContext(topLevel), nullptr);
    // Forgetting a level that has no context is no error.
    EXPECT_EQ(client.forgetLevel(topLevel), 0);
}

TEST_F(CurrentClientTest, ARemovedOrReplacedRoleReachesTheContextsOfEveryClient) {
    ASSERT_FALSE(link(owner, role("A"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    CurrentClient first;
    CurrentClient second;
    ASSERT_NE(first.contextFor(project), nullptr) << raisedText();
    ASSERT_NE(second.contextFor(project), nullptr) << raisedText();
    // The replacement is a static call that names a level: it reaches both clients' project
    // contexts and leaves the top one as it was.
    CurrentClient::roleReplaced(role("A"), role("B"), project);
    EXPECT_EQ(rolesAt(first, project), (std::vector<std::string>{"B", "owner"}));
    EXPECT_EQ(rolesAt(second, project), (std::vector<std::string>{"B", "owner"}));
    EXPECT_EQ(rolesAt(first, topLevel), (std::vector<std::string>{"owner"}));
    // Although called on one client, the removal takes B from the other client's context as well.
    EXPECT_EQ(first.roleRemoved(role("B")), 0);
    EXPECT_EQ(rolesAt(first, project), (std::vector<std::string>{"owner"}));
    EXPECT_EQ(rolesAt(second, project), (std::vector<std::string>{"owner"}));
}

// The admin's link names the same role at the same level as the owner's. The client compares the
// link's user with its own, so A stays.
TEST_F(CurrentClientTest, AnotherUsersRemovedLinkChangesNothing) {
    const UserRoleLink adminsLink = link(admin, role("A"), project, UserRoleLink::ActiveByDefault);
    ASSERT_FALSE(link(owner, role("A"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    CurrentClient client;
    ASSERT_NE(client.contextFor(project), nullptr) << raisedText();
    EXPECT_EQ(client.roleLinkRemoved(adminsLink), 0);
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"A", "owner"}));
}

// Asking for the project's context builds both levels. When B's project link is withdrawn, B
// stays, since the enclosing context still has it. When A's top link is withdrawn, A leaves both
// levels, because nothing else supplies it to the project.
TEST_F(CurrentClientTest, AnOwnRemovedLinkWithdrawsTheRoleDownTheLevelsUnlessHeldAboveOrLinkedBelow) {
    const UserRoleLink topLink = link(owner, role("A"), topLevel, UserRoleLink::ActiveByDefault);
    const UserRoleLink projectLink = link(owner, role("B"), project, UserRoleLink::ActiveByDefault);
    ASSERT_FALSE(link(owner, role("B"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    CurrentClient client;
    ASSERT_NE(client.contextFor(project), nullptr) << raisedText();
    EXPECT_EQ(client.roleLinkRemoved(projectLink), 0);
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"A", "B", "owner"})) << "held above";
    EXPECT_EQ(client.roleLinkRemoved(topLink), 0);
    EXPECT_EQ(rolesAt(client, topLevel), (std::vector<std::string>{"B", "owner"}));
    EXPECT_EQ(rolesAt(client, project), (std::vector<std::string>{"B", "owner"}));
}

TEST_F(CurrentClientTest, ARemovedLinkLeavesTheContextsOfOtherUsersAlone) {
    const UserRoleLink ownersLink = link(owner, role("A"), project, UserRoleLink::ActiveByDefault);
    ASSERT_FALSE(link(admin, role("A"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    CurrentClient ownersClient;
    ASSERT_NE(ownersClient.contextFor(project), nullptr) << raisedText();
    // The second client must be made and must build its context while admin is the caller, since
    // its user comes from the principal of the current request.
    caller = std::make_unique<Caller>("admin");
    CurrentClient adminsClient;
    ASSERT_NE(adminsClient.contextFor(project), nullptr) << raisedText();
    EXPECT_EQ(ownersClient.roleLinkRemoved(ownersLink), 0);
    EXPECT_EQ(rolesAt(ownersClient, project), (std::vector<std::string>{"owner"}));
    // The admin has A through a link of its own. Withdrawing a link stops at contexts of the
    // link's user, unlike the removal of a role, which reaches every client.
    EXPECT_EQ(rolesAt(adminsClient, project), (std::vector<std::string>{"A", "SuperUser", "admin"}));
}

TEST_F(CurrentClientTest, ACopyDropsTheContextsOfDeletedLevelsFromBothAndLinksItsContexts) {
    ASSERT_FALSE(link(owner, role("A"), project, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
    // This level is marked deleted after the parent has built a context for it, which leaves a
    // stale context for the copying to find.
    const SecurityLevel gone(static_cast<SecurityLevel_proxy*>(new ProjectLevel(corp)));
    CurrentClient parent;
    ASSERT_NE(parent.contextFor(project), nullptr) << raisedText();
    ASSERT_NE(parent.contextFor(gone), nullptr) << raisedText();
    static_cast<ORB_proxy*>(gone.get())->markDeleted();
    // Copying changes its source too: the stale context disappears from the parent as well as from
    // the copy.
    CurrentClient copy(parent);
    EXPECT_EQ(parent.findContext(gone), nullptr);
    EXPECT_EQ(copy.findContext(gone), nullptr);
    Context* copied = copy.findContext(project);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, parent.findContext(project));
    EXPECT_EQ(copied->owner(), &copy);
    // The copied contexts must be linked among themselves. A link into the parent's contexts would
    // dangle once the parent is destroyed.
    EXPECT_EQ(copied->enclosingContext(), copy.findContext(topLevel));
    // The comparison above would also hold if both sides were null, so the link is checked on its
    // own.
    EXPECT_NE(copied->enclosingContext(), nullptr);
    EXPECT_EQ(rolesAt(copy, project), (std::vector<std::string>{"A", "owner"}));
    EXPECT_EQ(copy.currentUser(corp), owner) << "found again by the copy's own principal";
}

// The default client is made once and then returned again. A client that is set takes precedence
// in both theCurrentClient and AccessClient::current, and setting null brings the default back.
// That must happen before the local client goes out of scope.
TEST_F(CurrentClientTest, TheDefaultClientIsInForceOutsideRequests) {
    CurrentClient* made = theDefaultClient();
    EXPECT_EQ(theDefaultClient(), made);
    EXPECT_EQ(theCurrentClient(), made);
    CurrentClient other;
    setCurrentClient(&other);
    EXPECT_EQ(theCurrentClient(), &other);
    EXPECT_EQ(AccessClient::current(), &other);
    setCurrentClient(nullptr);
    EXPECT_EQ(theCurrentClient(), made);
    EXPECT_EQ(AccessClient::current(), made);
}

// Repository clients over a connection double that sends nothing.
class Connection : public ReplyTransport {
public:
    // Returning 0 reports the reply as sent, so the clients under test see a connection that
    // works.
    int sendReply(ReplyHeader&) override { return 0; }
    void collectDeltas(ORB_Sequence<ObjectDelta>&) override {}
    void deltasSent(ORB_Sequence<ObjectDelta>&) override {}
    void markAllClean() override {}
};

class ClientStateTest : public CurrentClientTest {
protected:
    // The clients name themselves: each is the current reply context while it builds.
    void SetUp() override {
        CurrentClientTest::SetUp();
        // The fixture's "owner" request must not stay current, or it could supply the name in
        // place of the repository client under test.
        caller.reset();
    }

    // The client's context of level, built as while it serves a request.
    Context* contextAt(RepositoryClient& client, const SecurityLevel& level) {
        // The client is the current reply context just for this call. It is removed before
        // returning, so BOA keeps no pointer to a client that the test may destroy later.
        BOA::pushContext(&client);
        Context* made = client.currentClient()->contextFor(level);
        BOA::removeContext(&client);
        return made;
    }

    // A client of connection authenticated as {pid, "hostc", user}, its request ended.
    std::unique_ptr<RepositoryClient> served(Connection& connection, const char* user, uint32_t pid = 77) {
        auto client = std::make_unique<RepositoryClient>(&connection);
        RequestHeader header;
        AuthORB_parms fields;
        // Process and host are the same for every client unless a test says otherwise, so two
        // connections look like one program, told apart by the user name.
        fields.pid = pid;
        fields.host = String("hostc");
        fields.user = String(user);
        // These are EXPECTs because an ASSERT needs a function returning void, and this one
        // returns the client.
        EXPECT_EQ(ClientAuth::encode(fields, header.credential), 0);
        EXPECT_EQ(client->acceptRequest(header), 0) << raisedText();
        client->finishReply(nullptr);
        return client;
    }
};

// The connections are declared before the clients that keep their addresses, so they are destroyed
// after them. The second client has built no context itself when the project's is found in it, so
// that context can only come from the first one's state.
TEST_F(ClientStateTest, ASecondConnectionOfTheSameClientAndUserContinuesItsState) {
    Connection first;
    Connection second;
    std::unique_ptr<RepositoryClient> one = served(first, "owner");
    ASSERT_NE(one->currentClient(), nullptr);
    ASSERT_NE(contextAt(*one, project), nullptr) << raisedText();
    one->replySent(1);
    std::unique_ptr<RepositoryClient> two = served(second, "owner");
    ASSERT_NE(two->currentClient(), nullptr);
    EXPECT_NE(two->currentClient(), one->currentClient());
    EXPECT_NE(two->currentClient()->findContext(project), nullptr) << "a copy of the first one's state";
}

TEST_F(ClientStateTest, AConnectionClaimingAnotherUserGetsAStateOfItsOwn) {
    Connection first;
    Connection second;
    std::unique_ptr<RepositoryClient> one = served(first, "owner");
    ASSERT_NE(contextAt(*one, project), nullptr) << raisedText();
    one->replySent(1);
    // Process and host match the first connection and only the user differs. That is enough to
    // keep the first one's contexts, at either level, out of the new state.
    std::unique_ptr<RepositoryClient> two = served(second, "admin");
    ASSERT_NE(two->currentClient(), nullptr);
    EXPECT_EQ(two->currentClient()->findContext(project), nullptr);
    EXPECT_EQ(two->currentClient()->findContext(topLevel), nullptr);
}

TEST_F(ClientStateTest, AnAbortedConnectionLeavesNoContext) {
    const int before = registeredCount();
    Connection connection;
    std::unique_ptr<RepositoryClient> client = served(connection, "owner");
    ASSERT_NE(contextAt(*client, project), nullptr) << raisedText();
    // Building the project's context adds two: its own and that of the enclosing top level.
    EXPECT_EQ(registeredCount(), before + 2);
    client->connectionAborted();
    client.reset();
    EXPECT_EQ(registeredCount(), before);
    // With the connection's client gone, the current client is again the default one and not a
    // pointer to the destroyed state.
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
}

}  // namespace

}  // namespace current_client_test
