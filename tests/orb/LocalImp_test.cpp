// Local implementations: the fixed host and protocol, request counting, the heartbeat sender
// following the linger value, and the hand-over of subscriptions and stale marks to the
// server side.
#include "orb/LocalImp.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_Scheduler.h"
#include "orb/TimeOutHandler.h"
#include "orb/Timer_Queue.h"
#include "ConfigurationScope.h"
#include "LocalImpTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace local_imp_test {

namespace {

using orbtest::ConfigurationScope;
using orbtest::TestLocalImp;

// The host "elsewhere" must never come back from host(), while the protocol "udp" must. The name
// "callback" is the suffix of the variables that the setters write.
ImpDescriptor localDescriptor() {
    return ImpDescriptor((99u << 16) | 1, "callback", "elsewhere", "udp", kPolicyShared, 1, -1, -1,
                         -1, 4, 10, 5, 10, 0);
}

// The callback does nothing, because the tests look at the interval and at whether the handler is
// scheduled, not at its firing.
class Sender : public TimeOutHandler {
public:
    explicit Sender(const TimeValue& interval) : TimeOutHandler(interval) {}
    void onTimeOut() override {}
};

// The server side, recording what it is asked.
class RecordingServerSide : public LocalImpServerSide {
public:
    // Null until a test sets it, which stands for a call made while no client is being served.
    ClientConnection* currentClient() override { return current; }
    // The pointers are recorded and compared, never followed, so tests may pass made-up addresses.
    void subscribe(ClientConnection* client, ORB_proxy* object) override {
        subscriptions.emplace_back(client, object);
    }
    void markAllStale(ClientConnection* client) override { stale.push_back(client); }

    ClientConnection* current = nullptr;
    std::vector<std::pair<ClientConnection*, ORB_proxy*>> subscriptions;
    std::vector<ClientConnection*> stale;
};

class LocalImpTest : public ::testing::Test {
protected:
    // Each test starts without a server side, whatever an earlier test installed, and puts
    // back what it found.
    void SetUp() override {
        errors().clear();
        // The server side is static, shared by all local implementations. The setter answers the
        // one installed before, which TearDown needs in order to put it back.
        previousSide = LocalImp::setServerSide(nullptr);
    }
    void TearDown() override {
        // The recording side is a member of the fixture and dies with it. Without this step the
        // static pointer would go on naming a destroyed object after the test.
        LocalImp::setServerSide(previousSide);
        errors().clear();
    }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    // Installing is left to the tests that need it; the others run with no server side at all.
    void installSide() { LocalImp::setServerSide(&side); }

    ConfigurationScope configuration;
    // Declared ahead of the implementation, the scheduler is built before it and destroyed after
    // it. Senders that are local to a test body end earlier than both.
    ORB_Scheduler scheduler;
    TestLocalImp imp{localDescriptor()};
    RecordingServerSide side;
    LocalImpServerSide* previousSide = nullptr;
};

TEST_F(LocalImpTest, TheHostIsTheLocalHostNameWhateverTheDescriptionSays) {
    TestLocalImp other(localDescriptor());
    EXPECT_EQ(imp.host(), String("localhost"));
    // The addresses are compared, not the texts: all local implementations answer one shared
    // String.
    EXPECT_EQ(&imp.host(), &other.host());
    EXPECT_EQ(imp.local(), &imp);
    EXPECT_EQ(imp.remote(), nullptr);
}

TEST_F(LocalImpTest, HostAndProtocolCannotBeChanged) {
    EXPECT_EQ(imp.setHost("hostb"), -1);
    EXPECT_EQ(imp.setProtocol("tcp"), -1);
    ASSERT_EQ(errors().count(), 2);
    EXPECT_EQ(errors().at(0).number(), 120022);
    EXPECT_EQ(errors().at(0).severity(), ERROR);
    EXPECT_EQ(errors().at(1).number(), 120022);
    EXPECT_EQ(imp.host(), String("localhost"));
    EXPECT_EQ(imp.protocol(), String("udp"));
}

// The time-out variable is chosen by what host() answers, so 1200 milliseconds for "localhost"
// apply, and the 9000 set for the described host "elsewhere" is ignored.
TEST_F(LocalImpTest, TheTimeOutIsReadForTheLocalHost) {
    configuration.put("ZQ_orb_timeout__localhost", "1200");
    configuration.put("ZQ_orb_timeout__elsewhere", "9000");
    EXPECT_EQ(Implementation::timeout(imp), TimeValue(1, 200000));
}

// Starting a request raises the count and stamps the start; finishing it stamps only the end. The
// end is therefore still zero while the first request runs. The comparisons allow equal times,
// since the clock need not advance between two calls.
TEST_F(LocalImpTest, RequestsAreCountedWithTheirStartAndEndTimes) {
    EXPECT_EQ(imp.requestCount(), 0);
    EXPECT_EQ(imp.lastRequestStart(), TimeValue());
    EXPECT_EQ(imp.lastRequestEnd(), TimeValue());
    const TimeValue before = Timer_Queue::currentTime();
    imp.countRequest();
    EXPECT_EQ(imp.requestCount(), 1);
    EXPECT_GE(imp.lastRequestStart(), before);
    EXPECT_EQ(imp.lastRequestEnd(), TimeValue());
    imp.requestDone();
    EXPECT_GE(imp.lastRequestEnd(), imp.lastRequestStart());
    imp.countRequest();
    EXPECT_EQ(imp.requestCount(), 2);
    EXPECT_LE(imp.lastRequestStart(), Timer_Queue::currentTime());
}

TEST_F(LocalImpTest, WithoutASenderTheHeartBeatIntervalIsZero) {
    EXPECT_EQ(imp.heartBeatSender(), nullptr);
    EXPECT_EQ(imp.heartBeatInterval(), TimeValue());
}

// The linger value is taken as whole seconds, and the change of interval leaves the running sender
// scheduled.
TEST_F(LocalImpTest, LingerBecomesTheIntervalOfARunningSender) {
    Sender sender(TimeValue(60, 0));
    imp.setHeartBeatSender(&sender);
    sender.start();
    imp.setLinger(5);
    EXPECT_EQ(sender.interval(), TimeValue(5, 0));
    EXPECT_EQ(imp.heartBeatInterval(), TimeValue(5, 0));
    EXPECT_TRUE(sender.scheduled());
    // The base setter ran as well.
    EXPECT_EQ(imp.descriptor().linger, 5);
    EXPECT_EQ(configuration.value("ZQ_orb_linger__callback"), String("5"));
}

// The implementation holds one sender at a time. The earlier one is stopped, so two heartbeats
// never run for the same implementation, and passing null detaches the sender and brings the
// interval back to zero.
TEST_F(LocalImpTest, AttachingASenderStopsTheOneBefore) {
    Sender first(TimeValue(10, 0));
    Sender second(TimeValue(20, 0));
    imp.setHeartBeatSender(&first);
    first.start();
    imp.setHeartBeatSender(&second);
    EXPECT_FALSE(first.scheduled());
    EXPECT_EQ(imp.heartBeatSender(), &second);
    EXPECT_EQ(imp.heartBeatInterval(), TimeValue(20, 0));
    imp.setHeartBeatSender(nullptr);
    EXPECT_EQ(imp.heartBeatInterval(), TimeValue());
}

// Every client is handed to the server side once, in the order of its index.
TEST_F(LocalImpTest, InvalidateClientsMarksEveryConnection) {
    installSide();
    ClientConnection* a = imp.addClient();
    ClientConnection* b = imp.addClient();
    ClientConnection* c = imp.addClient();
    imp.invalidateClients();
    EXPECT_EQ(side.stale, (std::vector<ClientConnection*>{a, b, c}));
}

TEST_F(LocalImpTest, SubscribeGoesToTheCurrentClientOnly) {
    installSide();
    // The address of the recording side merely serves as a distinct proxy pointer. It is compared
    // and never used as a proxy.
    auto* proxy = reinterpret_cast<ORB_proxy*>(&side);
    imp.subscribe(proxy);
    // With no current client there is nobody to subscribe, and the request is dropped without
    // being kept for later.
    EXPECT_TRUE(side.subscriptions.empty());
    side.current = imp.addClient();
    imp.subscribe(proxy);
    ASSERT_EQ(side.subscriptions.size(), 1u);
    EXPECT_EQ(side.subscriptions[0].first, side.current);
    EXPECT_EQ(side.subscriptions[0].second, proxy);
}

// A client is added so that there would be something to mark. The recording side exists but is not
// installed, so both calls do nothing, and the missing side is not treated as an error.
TEST_F(LocalImpTest, WithoutAServerSideNothingIsHandedOver) {
    ASSERT_EQ(LocalImp::serverSide(), nullptr);
    imp.addClient();
    imp.invalidateClients();
    imp.subscribe(nullptr);
    EXPECT_TRUE(side.stale.empty());
    EXPECT_EQ(errors().count(), 0);
}

}  // namespace

}  // namespace local_imp_test
