// Tests of the client connection's request handling and bookkeeping through an in-memory
// connection: no context, a header failure, the kinds that fail before dispatch (nil target,
// unregistered class, missing method row, a method this process only calls, file requests),
// the pending notices, release notices, subscriptions and what the connection's end releases.
#include "LocalImpTestSupport.h"
#include "ServingTestSupport.h"
#include "orb/DispatchLookup.h"
#include "orb/ORB_Request.h"
#include "orb/Probe.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace client_connection_test {

namespace {

using namespace servingtest;

// A connection whose header comes from the test and whose replies are kept decoded.
class MemoryConnection : public ClientConnection {
public:
    explicit MemoryConnection(LocalImp* owner) : owner_(owner) {}

    LocalImp* implementation() override { return owner_; }
    // With failHeader set, the error goes on the stack before the -1, as the connection logs what
    // it finds there. Otherwise the header is a copy of next, so a second call without a new next
    // serves the same request and xid again.
    int readHeader(RequestHeader& header) override {
        if (failHeader) {
            ExceptionHandler::instance().add(ERROR, 120036);
            return -1;
        }
        header = next;
        return 0;
    }
    // The argument stream is empty, so only functions that need no decoded arguments can be served
    // here. The count goes up before the call and so shows whether a request reached its function
    // at all.
    ORB_Args* dispatch(ORB_DispatchFunction function, const OBID& target) override {
        ++dispatches;
        MemRecStream body(MemRecStream::kDecode);
        return function(target, body);
    }
    // The errors are copied at the moment of sending because the connection clears the stack after
    // the reply. The accepted part is read only for an accepted reply; a rejected one is recorded
    // with 0 deltas and 0 result bytes. All four vectors grow by one per reply, so one index
    // describes one reply in each of them.
    int sendReply(ReplyHeader& reply) override {
        sent.push_back(ReplyHeader(reply));
        sentErrors.push_back(numbersOf(ExceptionHandler::instance()));
        const bool accepted = reply.kind == ReplyHeader::kAccepted;
        sentDeltas.push_back(accepted ? reply.accepted.deltas.length : 0);
        sentResults.push_back(accepted ? reply.accepted.resultLength : 0);
        return 0;
    }
    // Both ends are loopback with port 0, since no socket stands behind this connection.
    int requestAddresses(INET_Addr& local, INET_Addr& peer) override {
        local.set(0, kLoopback);
        peer.set(0, kLoopback);
        return 0;
    }

    // The header of the coming request; a test sets it before each handleRequest, or has serve do
    // it.
    RequestHeader next;
    bool failHeader = false;
    int dispatches = 0;
    std::vector<ReplyHeader> sent;
    std::vector<std::vector<int>> sentErrors;
    std::vector<int> sentDeltas;
    std::vector<uint32_t> sentResults;

private:
    // Not owned: the fixture's owner is declared outside the test bodies and outlives the
    // connections made in them.
    LocalImp* owner_;
};

class ClientConnectionTest : public ServingTest {
protected:
    // The base fixture is set up first, then one credential is encoded for all requests. A test of
    // refusal replaces the credential in its own header.
    void SetUp() override {
        ServingTest::SetUp();
        ClientAuth::encode(wire::credentialFields(), credential);
    }
    // Each call takes a new xid, starting at 1, and the member keeps the latest one for comparison
    // with a reply. The class name is passed apart from the target, so a test that changes the
    // class in the target must also pass it here if the header is to agree.
    RequestHeader request(int kind, const OBID& target = wire::target(), methId_t method = 1,
                          const char* className = "Part") {
        RequestHeader header;
        header.xid = ++xid;
        header.credential = credential;
        header.kind = kind;
        header.target = target;
        header.method = method;
        header.className = className;
        return header;
    }
    // Serves one request through connection and answers the errors its reply carried.
    std::vector<int> serve(MemoryConnection& connection, const RequestHeader& header) {
        connection.next = header;
        const size_t before = connection.sent.size();
        connection.handleRequest();
        // Exactly one reply is expected, so one-way requests must call handleRequest directly. The
        // check doesn't stop the function: with no new reply, the errors returned below would be
        // those of the reply before.
        EXPECT_EQ(connection.sent.size(), before + 1);
        return connection.sentErrors.empty() ? std::vector<int>() : connection.sentErrors.back();
    }

    orbtest::TestLocalImp owner{servedDescriptor("tcp")};
    opaque_auth credential;
    uint32_t xid = 0;
};

TEST_F(ClientConnectionTest, EachConnectionGetsAContextOfTheCurrentContextsKind) {
    MemoryConnection connection(&owner);
    ASSERT_NE(connection.context(), nullptr);
    // The connection builds its own context, but of the kind the fixture installed as current; the
    // cast proves the kind and the next check the link back to the connection.
    EXPECT_NE(dynamic_cast<FixtureContext*>(connection.context()), nullptr);
    EXPECT_EQ(connection.context()->connection(), &connection);
}

TEST_F(ClientConnectionTest, WithoutAContextTheRequestIsCountedLoggedAndRefused) {
    MemoryConnection connection(&owner);
    // The context is deleted from outside, and the connection has to notice: both the request
    // below and the connection's own destruction would otherwise use a dangling pointer.
    delete connection.context();
    testing::internal::CaptureStderr();
    EXPECT_EQ(connection.handleRequest(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "handleRequest called without a context\n");
    EXPECT_EQ(owner.requestCount(), 1);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(ClientConnectionTest, AHeaderFailureIsLoggedClearedAndAnswersMinusOne) {
    MemoryConnection connection(&owner);
    connection.failHeader = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(connection.handleRequest(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR [120036]"), std::string::npos);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_TRUE(connection.sent.empty());
    // The context is current only while the request is served.
    EXPECT_EQ(BOA::currentContext(), &prototype);
}

TEST_F(ClientConnectionTest, RequestsThatCannotBeDispatchedAreAnsweredWithTheirErrors) {
    // Only the class name differs from the served target. The second row also passes the name to
    // the header, while the last row leaves the header's class at Part and relies on the target
    // alone to match no remote file.
    OBID unknownClass = wire::target();
    unknownClass.className = "Unknown";
    // The errors are listed in the order they were pushed. Every row ends with 120035, and the
    // numbers before it tell the causes apart; method 5 has a row but no function here, which by
    // itself pushes nothing, so 120035 stands alone.
    const struct {
        const char* what;
        RequestHeader header;
        std::vector<int> errors;
    } cases[] = {
        {"nil target", request(AbstractRequest::kObjectCall, OBID()), {120015, 120035}},
        {"unregistered class", request(AbstractRequest::kObjectCall, unknownClass, 1, "Unknown"),
         {120044, 120032, 120035}},
        {"no method row", request(AbstractRequest::kObjectCall, wire::target(), 9), {120045, 120032, 120035}},
        {"a method only called", request(AbstractRequest::kObjectCall, wire::target(), 5), {120035}},
        {"file request method 3", request(AbstractRequest::kFile, wire::target(), 3), {120011, 120035}},
        {"file request for no remote file", request(AbstractRequest::kFile, unknownClass, 1), {120015, 120035}},
    };
    // One connection serves all the rows, so an error left over from one request would show up in
    // the list of the next.
    MemoryConnection connection(&owner);
    for (const auto& c : cases) {
        EXPECT_EQ(serve(connection, c.header), c.errors) << c.what;
        // A failed dispatch still gives an accepted reply: the failure travels as errors beside an
        // empty result, not as a rejection.
        EXPECT_TRUE(connection.sent.back().isSuccess()) << c.what;
        EXPECT_EQ(connection.sentResults.back(), 0u) << c.what;
    }
    EXPECT_EQ(connection.dispatches, 0);
    // The stack is cleared after every reply.
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ClientConnectionTest, DispatchLookUpSeverities) {
    EXPECT_EQ(ORB_dispatchFunction(String("Part"), 1), &Service::touch);
    EXPECT_EQ(errors().count(), 0);
    // A null function has two meanings. For method 5 the row exists without a function and the
    // stack stays empty; for an unregistered class errors are pushed, so a caller must look at the
    // stack to tell the two apart.
    EXPECT_EQ(ORB_dispatchFunction(String("Part"), 5), nullptr);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(ORB_dispatchFunction(String("Nope"), 1), nullptr);
    ASSERT_EQ(numbersOf(errors()), (std::vector<int>{120044, 120032}));
    // Index 0 is the oldest message, so the cause comes first with the higher severity and the
    // general failure follows it.
    EXPECT_EQ(errors().at(0).severity(), FATAL);
    EXPECT_EQ(errors().at(1).severity(), ERROR);
}

TEST_F(ClientConnectionTest, OnlyAOneWayRowOfARegisteredClassIsOneWay) {
    // Beside the one-way row 6 and the ordinary row 1, the table has a row without a function (5),
    // a method without a row (9) and a class that isn't registered. The doubtful ones answer
    // false, which means they are still owed a reply.
    const struct {
        const char* className;
        methId_t method;
        bool oneWay;
    } cases[] = {
        {"Part", 6, true}, {"Part", 1, false}, {"Part", 5, false}, {"Part", 9, false}, {"Nope", 6, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ORB_isOneWay(String(c.className), c.method), c.oneWay) << c.className << " " << c.method;
        EXPECT_EQ(errors().count(), 0) << "the look-up pushes nothing";
    }
}

TEST_F(ClientConnectionTest, AOneWayRequestIsServedWithoutAReplyItsMessagesLogged) {
    MemoryConnection connection(&owner);
    OBID other = wire::target();
    other.sequence = 2;
    // A notice is queued before the one-way request to show that a request without a reply doesn't
    // use it up.
    connection.objectChanged(ORB_object(other));
    connection.next = request(AbstractRequest::kObjectCall, wire::target(), 6);
    testing::internal::CaptureStderr();
    // Called directly because serve expects a reply.
    connection.handleRequest();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Service::notes(), 1);
    EXPECT_TRUE(connection.sent.empty());
    // With no reply to carry it, the message of the served method goes to the log, and the stack
    // must still end up empty for the next request.
    EXPECT_NE(log.find("Message from noted: -1"), std::string::npos) << log;
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(BOA::currentContext(), &prototype);
    // The notice is still owed: the next reply carries it.
    EXPECT_EQ(connection.pendingDelta(other)->kind, ObjectDelta::kChanged);
    EXPECT_TRUE(serve(connection, request(AbstractRequest::kPlain)).empty());
    EXPECT_EQ(connection.sentDeltas.back(), 1);
    // The one-way request had xid 1 and the plain one has xid 2, so this ties the only reply to
    // the second request.
    EXPECT_EQ(connection.sent.back().xid, xid);
}

TEST_F(ClientConnectionTest, ARefusedOneWayRequestGetsNoRejectionEither) {
    MemoryConnection connection(&owner);
    RequestHeader refused = request(AbstractRequest::kObjectCall, wire::target(), 6);
    // The length is given explicitly because the body starts with zero bytes, at which a C string
    // would end.
    refused.credential = opaque_auth(opaque_auth::kShortFlavor, "\0\0\0\x07", 4);
    connection.next = refused;
    testing::internal::CaptureStderr();
    connection.handleRequest();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(connection.sent.empty());
    // The count of served notes proves the refusal came before dispatch, which the missing reply
    // alone can't show for a one-way method.
    EXPECT_EQ(Service::notes(), 0) << "a refused request is not served";
    EXPECT_NE(log.find("WARNING [120009]"), std::string::npos) << log;
    EXPECT_EQ(errors().count(), 0);
    // A two-way request with the same credential is refused with a reply.
    RequestHeader twoWay = request(AbstractRequest::kObjectCall, wire::target(), 1);
    // Credential, target and class are the same as before and only the method differs, so the
    // reply here comes from the method not being one-way.
    twoWay.credential = refused.credential;
    serve(connection, twoWay);
    EXPECT_EQ(connection.sent.back().kind, ReplyHeader::kRejected);
}

TEST_F(ClientConnectionTest, ANullRequestIsAnsweredEmptyWithThePendingNotices) {
    MemoryConnection connection(&owner);
    OBID other = wire::target();
    other.sequence = 2;
    connection.objectChanged(ORB_object(other));
    EXPECT_TRUE(serve(connection, request(AbstractRequest::kPlain)).empty());
    EXPECT_TRUE(connection.sent.back().isSuccess());
    EXPECT_EQ(connection.sentDeltas.back(), 1);
    // Sending doesn't remove the entry of a changed object: it stays on record as reported and is
    // no longer owed.
    EXPECT_EQ(connection.pendingDelta(other)->kind, ObjectDelta::kReported);
}

TEST_F(ClientConnectionTest, NoticesKeepTheLastKindAndAreReportedOnce) {
    MemoryConnection connection(&owner);
    OBID a = wire::target(), b = wire::target(), c = wire::target();
    b.sequence = 2;
    c.sequence = 3;
    // Two changes of a make one notice, and the deletion of b replaces its change. The release of
    // c creates no entry, so three objects leave two pending notices.
    connection.objectChanged(ORB_object(a));
    connection.objectChanged(ORB_object(a));
    connection.objectChanged(ORB_object(b));
    connection.objectDeleted(ORB_object(b));
    connection.objectReleased(ORB_object(c));
    EXPECT_EQ(connection.pendingCount(), 2);
    EXPECT_EQ(connection.pendingDelta(a)->kind, ObjectDelta::kChanged);
    EXPECT_EQ(connection.pendingDelta(b)->kind, ObjectDelta::kDeleted);
    EXPECT_EQ(connection.pendingDelta(c), nullptr);

    ORB_Sequence<ObjectDelta> list;
    connection.collectDeltas(list);
    ASSERT_EQ(list.length, 2);
    connection.deltasSent(list);
    // A sent change is reported; a sent deletion is gone.
    EXPECT_EQ(connection.pendingDelta(a)->kind, ObjectDelta::kReported);
    EXPECT_EQ(connection.pendingDelta(b), nullptr);
    ORB_Sequence<ObjectDelta> next;
    // The entry of a still exists as reported, yet a second collection must skip it, or each later
    // reply would repeat the notice.
    connection.collectDeltas(next);
    EXPECT_EQ(next.length, 0);
    // A new change of a reported object is owed again; markAllClean reports everything.
    connection.objectChanged(ORB_object(a));
    connection.markAllClean();
    EXPECT_EQ(connection.pendingDelta(a)->kind, ObjectDelta::kReported);
}

TEST_F(ClientConnectionTest, AReleaseNoticeDropsASubscriptionItsNoticeAndItsReference) {
    MemoryConnection connection(&owner);
    OBID other = wire::target();
    other.sequence = 2;
    orbtest::Part held(wire::target());
    orbtest::Part stranger(other);
    // Counts are compared with this starting value rather than a fixed number, so references held
    // by the fixture's own objects don't matter.
    const int32_t references = held.get()->referenceCount();
    connection.subscribe(ORB_object(held.get()));
    // Subscribing twice must take a single reference, because a single release notice gives it
    // back.
    connection.subscribe(ORB_object(held.get()));
    EXPECT_EQ(held.get()->referenceCount(), references + 1);
    // The change reaches the connection through the subscription, without a direct call of
    // objectChanged.
    held.get()->notifyChanged();
    ASSERT_NE(connection.pendingDelta(wire::target()), nullptr);

    // A release of an object never subscribed changes nothing.
    RequestHeader header = request(AbstractRequest::kPlain);
    *header.deltas.at(0, 1) = ObjectDelta(other, ObjectDelta::kReleased);
    serve(connection, header);
    EXPECT_EQ(stranger.get()->referenceCount(), 1);
    EXPECT_EQ(connection.count(), 1u);

    header = request(AbstractRequest::kPlain);
    *header.deltas.at(0, 1) = ObjectDelta(wire::target(), ObjectDelta::kReleased);
    *header.deltas.at(1, 1) = ObjectDelta(wire::target(), ObjectDelta::kChanged);
    // The release comes first in the list and a change of the same object follows. The change must
    // not bring back the entry the release has dropped.
    serve(connection, header);
    EXPECT_EQ(connection.count(), 0u);
    EXPECT_EQ(connection.pendingDelta(wire::target()), nullptr);
    EXPECT_EQ(held.get()->referenceCount(), references);
}

TEST_F(ClientConnectionTest, TheEndReleasesEachSubscriptionOnceAndTellsTheContext) {
    std::vector<OBID> ids;
    for (uint32_t sequence = 10; sequence < 14; ++sequence) {
        OBID id = wire::target();
        id.sequence = sequence;
        ids.push_back(id);
    }
    // This object is held outside the inner scope, so it survives the connection and its count can
    // show whether exactly one reference was given back.
    orbtest::Part kept(ids[0]);
    const int32_t keptReferences = kept.get()->referenceCount();
    {
        MemoryConnection connection(&owner);
        // The temporary reference dies with each pass of the loop, which leaves the connection as
        // the only holder of the last three objects.
        for (const OBID& id : ids) connection.subscribe(ORB_object(id));
        for (size_t i = 1; i < ids.size(); ++i) ASSERT_NE(ORB_admin::findProxy(ids[i]), nullptr);
        connection.objectChanged(ORB_object(ids[1]));
        // The abort is set before the scope destroys the connection, so the context hears of an
        // aborted end and not of a closed one. The pending change above checks that an unsent
        // notice doesn't keep its object alive.
        connection.setAborted();
    }
    // The objects the connection alone held are gone; the one held elsewhere lost exactly
    // the connection's reference.
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ORB_admin::findProxy(ids[i]), nullptr);
    EXPECT_EQ(kept.get()->referenceCount(), keptReferences);
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
    EXPECT_EQ(FixtureContext::counts()["closed"], 0);
    EXPECT_EQ(BOA::currentContext(), &prototype);
}

TEST_F(ClientConnectionTest, ProbesAreCollectedPerConnection) {
    MemoryConnection connection(&owner);
    // The three probes go through the same connection, so its collector must hold three samples
    // rather than start anew with each request.
    for (int i = 0; i < 3; ++i) serve(connection, request(AbstractRequest::kProbe));
    ASSERT_NE(connection.probes(), nullptr);
    // The base connection reads no client time: -1 against the server's clock.
    EXPECT_EQ(connection.probes()->collector().count(), 3);
    EXPECT_TRUE(connection.sent.back().isSuccess());
    EXPECT_GT(connection.sentResults.back(), 0u);
}

}  // namespace

}  // namespace client_connection_test
