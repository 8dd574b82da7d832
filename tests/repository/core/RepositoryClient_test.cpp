// Tests of the repository client, the reply context of a client of the repository: its
// authentication (the client state put in force, a new outermost transaction level per
// request, the refusal of a claimed user whom the kernel contradicts over a real loopback
// connection), the end of a request (a commit that fails there fails the reply, a level
// aborted for an error the request left fails it too, a warning it left neither aborts nor
// fails it), and the hooks of a connection that goes.
#include "ServedRequest.h"
#include "TransactionFixture.h"

#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/Principal.h"
#include "orb/ReplyTransport.h"
#include "orb/RequestHeader.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/RepositoryClient.h"
#include "repository/core/TransactionOnLevel.h"
#include "tests/support/LoopbackConnection.h"

#include <memory>
#include <string>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_client_test {

using namespace coretest;

namespace {

// A client connection that sends nothing and owes no notice; its socket is the test's.
class TransportDouble : public ReplyTransport {
public:
    int sendReply(ReplyHeader&) override {
        ++sent;
        return 0;
    }
    void collectDeltas(ORB_Sequence<ObjectDelta>&) override {}
    void deltasSent(ORB_Sequence<ObjectDelta>&) override {}
    void markAllClean() override {}
    // Read from the field at every call, so a test can put a socket in place after construction,
    // as long as it does so before the request is accepted.
    int peerSocket() override { return socket; }

    // -1 stands for no socket. With it a claimed user cannot be checked against the kernel, which
    // is why the tests that authenticate as "alice" pass whatever account runs them.
    int socket = -1;
    int sent = 0;
};

// A request header with the short credential that client handed out.
RequestHeader shortRequest(const ReplyContext& client, uint32_t xid = 8) {
    // The credential is taken from the client's verifier at the moment of the call, so the header
    // must be built after the full request it refers to. Built after a refused request, it carries
    // whatever verifier that refusal left.
    RequestHeader header;
    header.xid = xid;
    header.credential = client.verifier();
    return header;
}

// The fixture the other fixtures here derive from. A test gets a client already inside its first
// request from served(), then ends that request, drops the connection or destroys the client, and
// reads the outcome from the current client, the current level, the message stack and the sample
// table.
class RepositoryClientTest : public TransactionTestBase {
protected:
    void TearDown() override {
        // The client in force is reset before the default client is destroyed, so that the reset
        // does not meet a destroyed default client. The base fixture is torn down last.
        setCurrentClient(nullptr);
        destroyDefaultClient();
        TransactionTestBase::TearDown();
    }

    // A client of transport authenticated by a full credential of {pid, "hosta", user}.
    std::unique_ptr<RepositoryClient> served(TransportDouble& transport, uint32_t pid = 41,
                                             const std::string& user = "alice") {
        // The client keeps a plain pointer to the transport. Each test therefore declares its
        // transport before the client: locals are destroyed in reverse order, so the transport
        // outlives the client.
        auto client = std::make_unique<RepositoryClient>(&transport);
        // EXPECT rather than ASSERT, because googletest's fatal assertions need a function
        // returning void. After a failure here the test goes on with a client that has not been
        // authenticated.
        EXPECT_EQ(client->acceptRequest(fullRequest(pid, "hosta", user)), 0) << raisedText();
        return client;
    }
};

// The request is left without finishReply, so the last two checks show that replySent by itself
// puts the default client back in force.
TEST_F(RepositoryClientTest, AnAuthenticatedRequestRunsInItsOwnOutermostLevelWithItsClientInForce) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    ASSERT_NE(client->currentClient(), nullptr);
    EXPECT_EQ(theCurrentClient(), client->currentClient());
    EXPECT_EQ(AccessClient::current(), client->currentClient());
    // Fatal, because the next line dereferences the level.
    ASSERT_NE(client->transactionLevel(), nullptr);
    EXPECT_TRUE(client->transactionLevel()->isOutermost());
    EXPECT_EQ(TransactionOnLevel::current(), client->transactionLevel());
    EXPECT_TRUE(Transaction::active());
    EXPECT_EQ(client->replySent(1), 0);
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
}

// The first request ends in two steps with separate effects: finishReply ends the level, replySent
// takes the client state out of force. The second request then brings the same state back on the
// short credential alone.
TEST_F(RepositoryClientTest, EveryRequestGetsANewLevelAndKeepsTheClientState) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    CurrentClient* state = client->currentClient();
    client->finishReply(nullptr);
    // The level is checked to be gone between the requests. Comparing the old and new level
    // pointers later would prove nothing, since a new object may get the address of a deleted one.
    EXPECT_EQ(client->transactionLevel(), nullptr);
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
    client->replySent(1);
    ASSERT_EQ(client->acceptRequest(shortRequest(*client)), 0) << raisedText();
    EXPECT_EQ(client->currentClient(), state);
    EXPECT_EQ(theCurrentClient(), state);
    ASSERT_NE(client->transactionLevel(), nullptr);
    EXPECT_EQ(TransactionOnLevel::current(), client->transactionLevel());
}

TEST_F(RepositoryClientTest, ACommitFailingAtTheEndOfTheRequestFailsTheReplyWithItsMessages) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    created("refused", 1);
    // Refused from here on, after the object was created and just before the request ends, so that
    // the failure arises in the commit that finishReply makes.
    locks.answers["update"] = LockClientDouble::Answer::refuse;
    client->finishReply(nullptr);
    EXPECT_TRUE(replyFailed(*client));
    EXPECT_FALSE(raisedNumbers().empty()) << "the commit's messages travel with the reply";
    EXPECT_FALSE(Transaction::active());
    // An empty text means no rows: the object created during the request did not reach the table.
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(client->transactionLevel(), nullptr);
}

// The method's own answer was packed already: the failed reply carries no result, so the
// client never reads a success for work that was rolled back.
TEST_F(RepositoryClientTest, ARequestThatLeftAnErrorFailsItsReplyAndItsLevelAborts) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    created("aborted", 1);
    // The test adds the message itself and no operation fails. An error found on the stack at the
    // end of the request is enough to abort the level.
    ExceptionHandler::instance().add(ERROR, 112123);
    client->finishReply(nullptr);
    EXPECT_TRUE(replyFailed(*client));
    // Compared as a complete list, so the test also fails if the abort adds a message of its own
    // or drops the one that caused it.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112123}));
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "");
}

// One kind of message a method may leave. The field stored says whether the row should survive,
// and with it whether the reply should succeed, since both follow from the same decision.
struct InnerMethod {
    const char* name;
    int severity;
    bool stored;
};

class InnerMethodTest : public RepositoryClientTest, public ::testing::WithParamInterface<InnerMethod> {};

// A served method with a level of its own that stores a row, leaves a message and answers its
// level's commit (0: the request's level is the outermost one).
TEST_P(InnerMethodTest, OnlyAnErrorLeftByTheMethodAbortsTheRequestAndFailsItsReply) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    {
        // Nested in the level that served() opened for the request. The block ends this inner
        // level before finishReply ends the outer one.
        TransactionOnLevel method;
        ASSERT_EQ(method.begin(), 0);
        created("served", 1);
        ExceptionHandler::instance().add(GetParam().severity, "left by the method");
        // The inner commit answers 0 for an error too. With "Error" the row is committed here and
        // is still lost when finishReply aborts the outermost level.
        EXPECT_EQ(method.commit(), 0);
    }
    client->finishReply(nullptr);
    EXPECT_EQ(client->reply().isSuccess(), GetParam().stored);
    EXPECT_EQ(replyFailed(*client), !GetParam().stored);
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), GetParam().stored ? "served\n" : "");
    // Fatal, because the next line reads the first entry. A size of one also shows that neither
    // the commit nor the abort adds a message.
    ASSERT_EQ(raised().size(), 1u) << "the message travels with the reply: " << raisedText();
    EXPECT_EQ(raised()[0].severity, GetParam().severity);
}

// The name field becomes the last part of the test name, so a failure reads "Warning" or "Error"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Severities, InnerMethodTest,
                         ::testing::Values(InnerMethod{"Warning", WARNING, true}, InnerMethod{"Message", MESSAGE, true},
                                           InnerMethod{"Error", ERROR, false}),
                         [](const ::testing::TestParamInfo<InnerMethod>& info) { return std::string(info.param.name); });

// The counterpart of the failing cases: with no message on the stack the level is committed, and
// the row is read back from the table after the transaction has ended.
TEST_F(RepositoryClientTest, ARequestThatSucceedsCommitsItsLevel) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    created("kept", 1);
    client->finishReply(nullptr);
    EXPECT_TRUE(client->reply().isSuccess());
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "kept\n");
}

// The field ok is handed to replySent as its argument; cleared tells whether the message stack
// should be empty afterwards.
struct SentCase {
    const char* name;
    int ok;
    bool cleared;
};

class ReplySentTest : public RepositoryClientTest, public ::testing::WithParamInterface<SentCase> {};

// Both outcomes share the answer 0 and the return to the default client. They differ in the stack:
// after ok = 0 it is empty, after ok = 1 the error is still there.
TEST_P(ReplySentTest, AFailedSendLogsAndClearsTheErrorsASuccessfulOneLeavesThem) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    ExceptionHandler::instance().add(ERROR, 112123);
    EXPECT_EQ(client->replySent(GetParam().ok), 0);
    EXPECT_EQ(raisedNumbers().empty(), GetParam().cleared);
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
}

INSTANTIATE_TEST_SUITE_P(Sends, ReplySentTest,
                         ::testing::Values(SentCase{"Failed", 0, true}, SentCase{"Sent", 1, false}),
                         [](const ::testing::TestParamInfo<SentCase>& info) { return std::string(info.param.name); });

// The connection closes in the middle of a request, with a row created and no finishReply. The
// closing hook must end the level and drop the client state, so that the destructor that follows
// finds nothing left to end.
TEST_F(RepositoryClientTest, ReleaseThenDestructionEndsTheLevelOnce) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    created("released", 1);
    ExceptionHandler::instance().add(ERROR, 112123);
    client->connectionClosed();
    EXPECT_EQ(client->transactionLevel(), nullptr);
    EXPECT_EQ(client->currentClient(), nullptr);
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
    EXPECT_FALSE(Transaction::active());
    EXPECT_TRUE(raisedNumbers().empty()) << "release logs and clears the errors";
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
    client.reset();
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
    // Ending the level through the closing hook does not commit: the row created before it is not
    // in the table.
    EXPECT_EQ(sampleRows(), "");
}

// The two end hooks in either order, each twice: the locks go once, the state once.
class EndHooksTest : public RepositoryClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndHooksTest, BothEndHooksRunHarmlesslyInEitherOrder) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport, 52);
    // Two rounds of two hooks make four calls on one client, so each hook also runs when its work
    // is already done.
    for (int round = 0; round < 2; ++round) {
        if (GetParam()) {
            client->connectionClosed();
            client->connectionAborted();
        } else {
            client->connectionAborted();
            client->connectionClosed();
        }
    }
    // One entry after four calls. Its 52 is the pid passed to served() above, so the locks removed
    // are those of the client's own process and host.
    EXPECT_EQ(locks.callsOf("removeLocksFor"), (std::vector<std::string>{"removeLocksFor 52 hosta"}));
    EXPECT_EQ(client->currentClient(), nullptr);
    EXPECT_EQ(client->transactionLevel(), nullptr);
    client.reset();
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Orders, EndHooksTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ClosedFirst" : "AbortedFirst");
                         });

// This client has accepted no request, so it has no pid and host to remove locks for. The hook
// must cope with the missing principal and leave the lock service alone.
TEST_F(RepositoryClientTest, AClientWithoutPrincipalRemovesNoLocks) {
    TransportDouble transport;
    RepositoryClient client(&transport);
    client.connectionAborted();
    EXPECT_TRUE(locks.callsOf("removeLocksFor").empty());
}

// Neither an end hook nor finishReply runs first, so the destructor alone has to take the state
// out of force and end the level. Otherwise the current pointers would refer to destroyed objects.
TEST_F(RepositoryClientTest, DestroyingTheClientInForceLeavesTheDefaultClientInForce) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    ASSERT_EQ(theCurrentClient(), client->currentClient());
    client.reset();
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
    EXPECT_EQ(AccessClient::current(), theDefaultClient());
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
}

// The first client's request is ended completely before the second one is served. When the first
// client then goes, its state is no longer the one in force, and its hook and destructor must
// leave the other client's state alone.
TEST_F(RepositoryClientTest, AClientGoingWhileAnotherIsInForceLeavesThatOneInForce) {
    TransportDouble first;
    TransportDouble second;
    std::unique_ptr<RepositoryClient> going = served(first, 41);
    going->finishReply(nullptr);
    going->replySent(1);
    std::unique_ptr<RepositoryClient> staying = served(second, 42);
    going->connectionAborted();
    going.reset();
    EXPECT_EQ(theCurrentClient(), staying->currentClient());
}

TEST_F(RepositoryClientTest, BecomingCurrentPutsTheClientStateInForce) {
    TransportDouble transport;
    std::unique_ptr<RepositoryClient> client = served(transport);
    client->finishReply(nullptr);
    client->replySent(1);
    // Checked as a precondition: if the client state were still in force here, the check after
    // pushContext would pass without pushContext having done anything.
    ASSERT_EQ(theCurrentClient(), theDefaultClient());
    BOA::pushContext(client.get());
    EXPECT_EQ(theCurrentClient(), client->currentClient());
    BOA::removeContext(client.get());
    // A client without a transport has no client state to offer, so pushing it puts the default
    // client in force.
    RepositoryClient inProcess;
    BOA::pushContext(&inProcess);
    EXPECT_EQ(theCurrentClient(), theDefaultClient());
    // Taken off again before the local object is destroyed at the end of the test.
    BOA::removeContext(&inProcess);
}

TEST_F(RepositoryClientTest, TheFactoryMakesARepositoryClientForTheConnection) {
    TransportDouble transport;
    RepositoryClient factory;
    // The plain pointer that create returns is owned by the test from here on and is deleted
    // through its base class.
    std::unique_ptr<ReplyContext> made(factory.create(&transport));
    EXPECT_NE(dynamic_cast<RepositoryClient*>(made.get()), nullptr);
    EXPECT_EQ(made->connection(), &transport);
    // The link runs both ways: the new context knows its transport, and the transport has been
    // told its context.
    EXPECT_EQ(transport.context(), made.get());
}

// The database is disconnected before the request, so the credential is acceptable but no level
// can begin. The answer is kAuthFailed, which differs from the two answers for a credential at
// fault.
TEST_F(RepositoryClientTest, ALevelThatCannotBeginFailsTheAuthentication) {
    ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
    TransportDouble transport;
    RepositoryClient client(&transport);
    EXPECT_EQ(client.acceptRequest(fullRequest(41, "hosta", "alice")), ReplyContext::kAuthFailed);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110001, 112123}));
}

// A claimed user over a real loopback connection: the kernel vouches for this process's user
// and contradicts any other.
class ClaimedUserTest : public RepositoryClientTest {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so no test here runs
    // without a connection or a user name.
    void SetUp() override {
        RepositoryClientTest::SetUp();
        ASSERT_TRUE(loopback.ok);
        // The effective user, since the sockets a process opens belong to that one. The test needs
        // the name the kernel's answer will lead to.
        own = testsupport::loginNameOf(geteuid());
        ASSERT_FALSE(own.empty());
        // The server end is lent to the transport; the connection is a member of the fixture and
        // stays open for the whole test.
        transport.socket = loopback.server.get();
    }

    testsupport::LoopbackConnection loopback{AF_INET};
    TransportDouble transport;
    std::string own;
};

TEST_F(ClaimedUserTest, TheSocketsOwnUserIsTaken) {
    RepositoryClient client(&transport);
    EXPECT_EQ(client.acceptRequest(fullRequest(41, "hosta", own)), 0) << raisedText();
    ASSERT_NE(client.principal(), nullptr);
    EXPECT_EQ(std::string(client.principal()->user().chars()), own);
}

TEST_F(ClaimedUserTest, AnotherUserIsRefusedAndLeavesNoPrincipalForAShortCredential) {
    RepositoryClient client(&transport);
    // Appending a letter gives a name that differs from the real one under whatever account the
    // tests run.
    EXPECT_EQ(client.acceptRequest(fullRequest(41, "hosta", own + "x")), ReplyContext::kAuthRejectedCredential);
    EXPECT_EQ(client.principal(), nullptr);
    EXPECT_EQ(client.currentClient(), nullptr);
    EXPECT_EQ(client.transactionLevel(), nullptr);
    // The answer changes from a rejected to a bad credential: the refused request left no
    // principal for a short credential to refer to.
    EXPECT_EQ(client.acceptRequest(shortRequest(client)), ReplyContext::kAuthBadCredential);
    EXPECT_EQ(client.principal(), nullptr);
}

// A refused claim leaves an earlier accepted principal as it was, whereas in the test before there
// was none to keep.
TEST_F(ClaimedUserTest, AClaimAfterTheOwnUserKeepsThatPrincipal) {
    RepositoryClient client(&transport);
    ASSERT_EQ(client.acceptRequest(fullRequest(41, "hosta", own)), 0) << raisedText();
    client.finishReply(nullptr);
    EXPECT_EQ(client.acceptRequest(fullRequest(41, "hosta", own + "x")), ReplyContext::kAuthRejectedCredential);
    ASSERT_NE(client.principal(), nullptr);
    EXPECT_EQ(std::string(client.principal()->user().chars()), own);
}

TEST_F(ClaimedUserTest, ACredentialThatDoesNotDecodeIsABadOneReportedOnce) {
    RepositoryClient client(&transport);
    RequestHeader header;
    // Two bytes under the expected flavor, too few to decode. The fault therefore lies in the
    // content and not in the kind of credential.
    header.credential = opaque_auth(ClientAuth::kOrbFlavor, "xy", 2);
    EXPECT_EQ(client.acceptRequest(header), ReplyContext::kAuthBadCredential);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{120030}));
}

// The same claim that ClaimedUserTest sees refused is accepted here, because without a socket
// there is no answer from the kernel to contradict it.
TEST_F(RepositoryClientTest, APeerThatCannotBeVerifiedIsTakenOnItsCredential) {
    TransportDouble transport;  // no socket: another host, UDP or a closed connection
    RepositoryClient client(&transport);
    EXPECT_EQ(client.acceptRequest(fullRequest(41, "hosta", "somebody-else")), 0) << raisedText();
    ASSERT_NE(client.principal(), nullptr);
    EXPECT_EQ(std::string(client.principal()->user().chars()), "somebody-else");
}

}  // namespace

}  // namespace repository_client_test
