// A server's statistics: the defaults, the record made from an implementation, busyness from
// the time of the last request, the client search and the wire form, where a list that fails
// half-way keeps the clients the record had.
#include "orb/ServerStatistics.h"

#include "orb/Implementation.h"
#include "orb/Timer_Queue.h"
#include "orb/TimeValue.h"
#include "XdrTestBuffer.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_statistics_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// The least that makes an implementation concrete: host and protocol come from the descriptor, the
// setters refuse with -1, and there is neither a remote nor a local side.
class UdpImplementation : public Implementation {
public:
    // The id packs number and version into one word: (5 << 16) | 1 is 0x00050001, the same id that
    // twoClients uses.
    UdpImplementation()
        : Implementation(ImpDescriptor((5u << 16) | 1, "svc", "hosta", "udp", kPolicyShared, 1,
                                       60, -1, -1, 4, 10, 5, 10, 0)) {}
    const String& host() override { return descriptor_.host; }
    int setHost(const String&) override { return -1; }
    const String& protocol() override { return descriptor_.protocol; }
    int setProtocol(const String&) override { return -1; }
    RemoteImp* remote() override { return nullptr; }
    LocalImp* local() override { return nullptr; }
    void subscribe(ORB_proxy*) override {}
};

// The record behind the expected bytes below: a change here needs the same change in
// kTwoClientsHex. The server and the UDP count keep their defaults and so appear as zeros. Calling
// at() with 1 as its second argument adds the missing element, while the tests pass 0 to look at
// one that exists.
ServerStatistics twoClients() {
    ServerStatistics st;
    st.implemId = 0x00050001;
    st.protocol = "tcp";
    st.startTime = 1000;
    st.lastActivity = 2000;
    *st.clients.at(0, 1) = ORBProcessInfo(1, "a", "u");
    *st.clients.at(1, 1) = ORBProcessInfo(2, "b", "v");
    st.tcpRequests = 17;
    return st;
}

// This must stay above kTwoClientsHex, which is built from it: strings at namespace scope in one
// file are initialised in the order of their definitions.
const std::string kNilObidHex = "00000000" "00000000" "00000000" "00000000" "00000000" "00000000";
// Numbers take one word, so 1000 is 000003e8 and 17 is 00000011. Texts are a length followed by
// bytes filled up to a multiple of four, so "tcp" is 00000003 74637000. A client is its process
// id, host and user.
const std::string kTwoClientsHex =
    "00050001" "00000003" "74637000" + kNilObidHex +
    "000003e8" "000007d0"                                   // start time, last activity
    "00000002"                                              // two clients
    "00000001" "00000001" "61000000" "00000001" "75000000"  // 1 a u
    "00000002" "00000001" "62000000" "00000001" "76000000"  // 2 b v
    "00000011" "00000000";                                  // tcp and udp requests

TEST(ServerStatisticsTest, DefaultRecordSaysNone) {
    const ServerStatistics st;
    EXPECT_EQ(st.implemId, 0u);
    EXPECT_EQ(st.protocol, String("none"));
    EXPECT_TRUE(st.server.isNil());
    EXPECT_EQ(st.startTime, 0);
    EXPECT_EQ(st.lastActivity, 0);
    EXPECT_EQ(st.clients.length, 0);
    EXPECT_EQ(st.tcpRequests + st.udpRequests, 0);
}

TEST(ServerStatisticsTest, RecordOfAnImplementationTakesIdProtocolAndObject) {
    UdpImplementation implementation;
    const OBID object = OBID::create("Server", implementation.implemId(), 0);
    // The object must be set before the record is made, since the constructor takes it from the
    // implementation at that moment.
    implementation.setObject(object);
    const ServerStatistics st(implementation);
    EXPECT_EQ(st.implemId, implementation.implemId());
    EXPECT_EQ(st.protocol, String("udp"));
    EXPECT_EQ(st.server, object);
    EXPECT_EQ(st.lastActivity, 0);
    EXPECT_EQ(st.clients.length, 0);
}

TEST(ServerStatisticsTest, CopiesHoldEveryField) {
    const ServerStatistics original = twoClients();
    ServerStatistics copy;
    copy = original;
    const ServerStatistics constructed(original);
    // The cast gives both pointers the same type, which the braced list needs to deduce its
    // element type. One points to an assigned copy, the other to a constructed one.
    for (const ServerStatistics* st : {static_cast<const ServerStatistics*>(&copy), &constructed}) {
        EXPECT_EQ(st->protocol, String("tcp"));
        EXPECT_EQ(st->clients.length, 2);
        EXPECT_EQ(st->indexOfClient(ORBProcessInfo(2, "b", "v")), 1);
        EXPECT_EQ(st->tcpRequests, 17);
    }
}

// The busyness the rule gives at the second now for a last request ended at lastActivity.
double expectedBusyness(long now, long lastActivity) {
    // Less than one second idle, or a time in the future, counts as fully busy, which also keeps
    // the division away from zero. Four seconds idle gives 1 / 4 = 0.25.
    const long idle = now - lastActivity;
    return idle < 1 ? 1.0 : 1.0 / static_cast<double>(idle);
}

TEST(ServerStatisticsTest, BusynessFallsWithTheSecondsSinceTheLastRequest) {
    ServerStatistics st;
    EXPECT_EQ(st.busyness(), 1.0);  // no request yet
    struct Case {
        long secondsAgo;
        double busyness;
    };
    // The last case puts the request 30 seconds ahead of the clock; the idle time is then -30, and
    // the answer is capped at 1.0 instead of going negative.
    const Case cases[] = {{4, 0.25}, {10, 0.1}, {1, 1.0}, {0, 1.0}, {-30, 1.0}};
    for (const Case& c : cases) {
        // The clock is read on both sides of the call, because busyness() reads it too and a
        // second may begin in between.
        const long before = Timer_Queue::currentTime().seconds();
        st.lastActivity = static_cast<int>(before - c.secondsAgo);
        const double got = st.busyness();
        const long after = Timer_Queue::currentTime().seconds();
        if (after == before) {
            EXPECT_DOUBLE_EQ(got, c.busyness) << c.secondsAgo;
        } else {  // the clock moved on a second during the call
            // With a request 4 seconds ago, the call may have seen 4 or 5 seconds of idling, so
            // both 0.25 and 0.2 are right.
            EXPECT_TRUE(got == c.busyness || got == expectedBusyness(after, st.lastActivity))
                << c.secondsAgo << " " << got;
        }
    }
}

TEST(ServerStatisticsTest, IndexOfClientFindsTheFirstEqualOneAcrossChunks) {
    ServerStatistics st;
    // Ten clients with the ids 0 to 9 go in first, and the one added at index 10 equals that at
    // index 3. The search must answer 3, the earlier of the two.
    for (int i = 0; i < 10; ++i) *st.clients.at(i, 1) = ORBProcessInfo(i, "h", "o");
    *st.clients.at(10, 1) = ORBProcessInfo(3, "h", "o");
    EXPECT_EQ(st.indexOfClient(ORBProcessInfo(0, "h", "o")), 0);
    EXPECT_EQ(st.indexOfClient(ORBProcessInfo(3, "h", "o")), 3);
    EXPECT_EQ(st.indexOfClient(ORBProcessInfo(9, "h", "o")), 9);
    // Only the case of the user differs, which is enough to make the clients unequal.
    EXPECT_EQ(st.indexOfClient(ORBProcessInfo(9, "h", "O")), -1);
    EXPECT_EQ(ServerStatistics().indexOfClient(ORBProcessInfo()), -1);
}

TEST(ServerStatisticsTest, WritesItsFieldsInOrder) {
    Encoder out;
    out.stream() << twoClients();
    ASSERT_TRUE(out.stream().good());
    EXPECT_EQ(out.hex(), kTwoClientsHex);
}

TEST(ServerStatisticsTest, RoundTripsWithAServerObject) {
    ServerStatistics sent = twoClients();
    // A real object replaces the nil one, so the trip covers the server field with contents. The
    // request counts 17 and 3 differ, so swapping them would show.
    sent.server = OBID::create("Server", sent.implemId, 7);
    sent.udpRequests = 3;
    Encoder out;
    out.stream() << sent;
    Decoder in(out.bytes());
    ServerStatistics read;
    in.stream() >> read;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(read.implemId, sent.implemId);
    EXPECT_EQ(read.protocol, sent.protocol);
    EXPECT_EQ(read.server, sent.server);
    EXPECT_EQ(read.startTime, 1000);
    EXPECT_EQ(read.lastActivity, 2000);
    ASSERT_EQ(read.clients.length, 2);
    EXPECT_EQ(*read.clients.at(1, 0), ORBProcessInfo(2, "b", "v"));
    EXPECT_EQ(read.tcpRequests, 17);
    EXPECT_EQ(read.udpRequests, 3);
}

TEST(ServerStatisticsTest, AnEmptyListReadEmptiesTheClients) {
    std::string hex = kTwoClientsHex;
    const size_t list = hex.find("00000002" "00000001");
    const size_t after = hex.find("00000011");
    // The cut runs from the count up to the request counts, so both clients go with it, and a
    // count of zero takes their place. The record read into already has two clients, which must
    // disappear.
    hex.replace(list, after - list, "00000000");
    Decoder in(hex);
    ServerStatistics read = twoClients();
    in.stream() >> read;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(read.clients.length, 0);
}

TEST(ServerStatisticsTest, AListFailingHalfWayKeepsTheOldClients) {
    // The second client is cut inside its host.
    const std::string cut = kTwoClientsHex.substr(0, kTwoClientsHex.find("62000000"));
    Decoder in(cut);
    ServerStatistics read;
    *read.clients.at(0, 1) = ORBProcessInfo(99, "old", "keeper");
    // The stream would have brought 17, so a 5 afterwards shows that this field was not reached.
    read.tcpRequests = 5;
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    // Fields before the list took their new values...
    EXPECT_EQ(read.implemId, 0x00050001u);
    EXPECT_EQ(read.lastActivity, 2000);
    // ...the list and what follows it did not.
    ASSERT_EQ(read.clients.length, 1);
    EXPECT_EQ(*read.clients.at(0, 0), ORBProcessInfo(99, "old", "keeper"));
    EXPECT_EQ(read.tcpRequests, 5);
}

TEST(ServerStatisticsTest, AnAbsurdClientCountFailsWithoutTouchingTheClients) {
    std::string hex = kTwoClientsHex;
    // The count becomes 2147483647 while the bytes of only two clients follow, so the read must
    // fail.
    hex.replace(hex.find("00000002" "00000001"), 8, "7fffffff");
    Decoder in(hex);
    ServerStatistics read = twoClients();
    // One client unlike those on the wire is left as the list to keep, so a list replaced by two
    // clients, or by the wire's first, would be noticed.
    read.clients.clear();
    *read.clients.at(0, 1) = ORBProcessInfo(4, "x", "y");
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    ASSERT_EQ(read.clients.length, 1);
    EXPECT_EQ(read.clients.at(0, 0)->pid, 4);
}

}  // namespace

}  // namespace server_statistics_test
