// Tests of the parts every server connection shares, with a connection of the test's own:
// destruction (stale proxies, the implementation told), released proxies as notices,
// informational notices, leaving a server, and the server search over the broker's records.
#include "TransportTestSupport.h"

#include "orb/ORBProcessInfo.h"
#include "orb/ReplyBuffer.h"
#include "orb/ReplyHeader.h"
#include "orb/SharedImplementation.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_connection_test {

namespace {

using namespace transporttest;

// A remote implementation that records the connections that close.
class RecordingImplementation : public SharedImplementation {
public:
    RecordingImplementation() : SharedImplementation(orbtest::describe(orbtest::kRemoteImp, "svc", kPolicyShared)) {}
    // Runs while the connection is being destroyed, so the pointer is kept for comparison only and
    // must not be followed later.
    void connectionClosed(ServerConnection* connection) override { closed.push_back(connection); }
    std::vector<ServerConnection*> closed;
};

// A connection without a transport.
class BareConnection : public ServerConnection {
public:
    using ServerConnection::ServerConnection;
    // The tests use this connection only for its shared parts, so the exchange and the probe do
    // nothing but succeed.
    int call(PendingRequest&) override { return kNoError; }
    int probe() override { return 0; }
};

class ServerConnectionTest : public TransportTest {
protected:
    RecordingImplementation implementation;
};

TEST_F(ServerConnectionTest, DeletingAConnectionMakesItsProxiesStaleAndTellsItsImplementation) {
    // The fourth object is never subscribed; it shows that deletion changes only the connection's
    // own proxies.
    orbtest::Part a(numberedId(1)), b(numberedId(2)), c(numberedId(3)), untouched(numberedId(4));
    for (const orbtest::Part* part : {&a, &b, &c, &untouched}) {
        part->get()->setStateWord(ORB_proxy::kPresent);
    }
    auto* connection = new BareConnection(&implementation);
    for (const orbtest::Part* part : {&a, &b, &c}) connection->subscribe(ORB_object(part->get()));
    EXPECT_EQ(connection->count(), 3u);
    delete connection;
    for (const orbtest::Part* part : {&a, &b, &c}) {
        EXPECT_EQ(part->get()->stateWord(), ORB_proxy::kStale);
    }
    EXPECT_EQ(untouched.get()->stateWord(), ORB_proxy::kPresent);
    // The implementation is told exactly once, however many proxies were subscribed.
    ASSERT_EQ(implementation.closed.size(), 1u);
    EXPECT_EQ(implementation.closed[0], connection);
}

TEST_F(ServerConnectionTest, AReleasedProxyBecomesAKindZeroNotice) {
    BareConnection connection(&implementation);
    {
        // The inner scope ends the object's life while it is subscribed, and that is what produces
        // the first notice.
        orbtest::Part part(numberedId(7));
        connection.subscribe(ORB_object(part.get()));
    }
    // A direct call with an empty reference is recorded as well, under a nil identifier and after
    // the first notice, since notices keep their order.
    connection.objectReleased(ORB_object());
    ORB_Sequence<ObjectDelta> owed = connection.deltas();
    ASSERT_EQ(owed.length, 2);
    EXPECT_EQ(*owed.at(0, 0), ObjectDelta(numberedId(7), ObjectDelta::kReleased));
    EXPECT_EQ(*owed.at(1, 0), ObjectDelta(OBID::nil(), ObjectDelta::kReleased));
    // The released object no longer counts as subscribed, even though its notice is still owed.
    EXPECT_EQ(connection.count(), 0u);
    connection.clearDeltas();
    EXPECT_EQ(connection.deltas().length, 0);
}

// Both replies give 0, so the result does not tell whether anything was shown; only the message
// list does. The percent sign in the text must come through unchanged, not be taken as a format
// mark.
TEST_F(ServerConnectionTest, OnlyAnInformationalReplyIsShown) {
    BareConnection connection(&implementation);
    ReplyHeader accepted;
    accepted.setAccepted(opaque_auth());
    EXPECT_EQ(connection.showInfo(accepted), 0);
    EXPECT_TRUE(messenger.numbers.empty());
    ReplyHeader info;
    info.setInfo("50% copied");
    EXPECT_EQ(connection.showInfo(info), 0);
    ASSERT_EQ(messenger.numbers, std::vector<int>{120037});
    EXPECT_NE(messenger.texts[0].find("svc"), std::string::npos);
    EXPECT_NE(messenger.texts[0].find("50% copied"), std::string::npos);
}

// Three outcomes are kept apart: -1 without an administration record, 0 when no listed server
// knows this process, and otherwise the server's own answer, here 7. Server 10 has no client
// record, so only server 11 is asked to disconnect.
TEST_F(ServerConnectionTest, LeavingAServerAsksTheServerThatKnowsThisProcess) {
    BareConnection connection(&implementation);
    EXPECT_EQ(connection.leaveServer(), -1);  // no administration record
    services.record = numberedId(100);
    services.serverList = {numberedId(10)};
    EXPECT_EQ(connection.leaveServer(), 0);   // no server knows this process
    services.serverList = {numberedId(10), numberedId(11)};
    services.clients[11] = numberedId(200);
    services.disconnectAnswer = 7;
    EXPECT_EQ(connection.leaveServer(), 7);
    EXPECT_EQ(services.disconnected, std::vector<OBID>{numberedId(11)});
    EXPECT_TRUE(services.disconnectedClients[0].isNil());
    EXPECT_EQ(services.implementationQuestions.back(), orbtest::kRemoteImp);
}

// The nil entry in the list is skipped, so only 10 and 11 are asked. Server 11 knows the client,
// so it is the result, and its client record comes back through the last argument. Without a
// matching client, or without a server list, the result is nil.
TEST_F(ServerConnectionTest, TheServerSearchAsksForAGivenClientByHostAndProcess) {
    services.serverList = {OBID::nil(), numberedId(10), numberedId(11)};
    services.clients[11] = numberedId(200);
    const ORBProcessInfo client(4242, "hosta", "ann");
    OBID record;
    EXPECT_EQ(ORB_findServer(numberedId(100), &client, record), numberedId(11));
    EXPECT_EQ(record, numberedId(200));
    EXPECT_EQ(services.askedClientHost, "hosta");
    EXPECT_EQ(services.askedClientPid, 4242);
    EXPECT_EQ(services.asked, (std::vector<OBID>{numberedId(10), numberedId(11)}));
    services.clients.clear();
    EXPECT_TRUE(ORB_findServer(numberedId(100), &client, record).isNil());
    services.serversKnown = false;
    EXPECT_TRUE(ORB_findServer(numberedId(100), nullptr, record).isNil());
}

TEST(ServiceSeamTest, TheBuiltInServicesCannotBeReached) {
    ORB_ServiceSeam& services = ORB_ServiceSeam::current();
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The message list is shared by the whole process, so it is emptied first to make the counts
    // below exact.
    errors.clear();
    ORB_object none;
    ImpDescriptor description;
    String host;
    EXPECT_EQ(services.getImpById(none, 1, description), -1);
    EXPECT_EQ(services.getObjectHost(numberedId(1), host), -1);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).number(), 120093);
    EXPECT_EQ(errors.at(1).number(), 120093);
    errors.clear();
    OBID record;
    EXPECT_EQ(services.findImplementation(1, record), -1);
    EXPECT_EQ(errors.count(), 0);  // asked on the side: no message
}

TEST(ReplyBufferTest, LengthsAreBoundedByTheBytesReceived) {
    ReplyBuffer buffer;
    // The length word 000f4240 is 1000000, but only 4 bytes follow it. With the length word itself
    // 8 bytes are unread, so the read must fail instead of trusting the claimed length.
    buffer.bytes() = bytesOf("000f4240" "41424344");  // a string that claims a million bytes
    buffer.open();
    EXPECT_EQ(buffer.unreadBound(), 8);
    String text;
    buffer >> text;
    EXPECT_FALSE(buffer.good());
    // A length of 2, the two letters padded to 4 bytes, and one more word make 12 bytes. Reading
    // the string uses 8 of them and leaves 4. Opening again also clears the earlier failure.
    buffer.bytes() = bytesOf("00000002" "6f6b0000" "00000009");
    buffer.open();
    buffer >> text;
    EXPECT_TRUE(buffer.good());
    EXPECT_EQ(text, String("ok"));
    EXPECT_EQ(buffer.unreadBound(), 4);
}

TEST(ReplyBufferTest, PositionsCountFromTheOpeningOffset) {
    ReplyBuffer buffer;
    buffer.bytes() = bytesOf("00000004" "00000007" "00000009");
    // Opening at 4 makes the second word position 0, so seek(4) lands on byte 8, where the 9 is.
    // seek(12) would be byte 16 of a 12-byte buffer; it fails and leaves the buffer in the failed
    // state.
    buffer.open(4);
    ASSERT_TRUE(buffer.seek(4));
    int value = 0;
    buffer >> value;
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(buffer.seek(12));
    EXPECT_FALSE(buffer.good());
}

}  // namespace

}  // namespace server_connection_test
