// Heartbeats between two processes over 127.0.0.1: a child process serves a receiver through
// the generated served table of HeartBeatReceiver on the real TCP listener, and a sender of
// this process, started against the child's receiver, beats once per second while this
// process runs its scheduler. The child reports each beat it is handed over a pipe; its served
// table hands handleBeat only the requests of class "HeartBeatReceiver", method 3.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "orb/BOA.h"
#include "orb/tcp_Implementation.h"
#include "services/HeartBeatReceiver_proxy.h"
#include "services/HeartBeatSender.h"
#include "services/Registration.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace heart_beat_loopback_test {

namespace {

constexpr long kServeSeconds = 20;
// The child's receiver: a beat every second, three may be missed.
constexpr int kIntervalSeconds = 1;
constexpr int kMaximum = 3;
// How long this process runs its scheduler for two beats at most.
constexpr int kBeatsWithinSeconds = 10;
// The end of one reported beat.
constexpr char kEndOfBeat = '\n';

OBID servedId(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = servingtest::kServedImp;
    return id;
}

// Where the child's receivers report the beats: a pipe to the parent.
int& beatPipe() {
    static int fd = -1;
    return fd;
}

// The child's receiver: each beat's sender, as text, goes to the parent.
class CountingReceiver : public HeartBeatReceiver_interface {
public:
    String host() override { return "beathost"; }
    int pid() override { return static_cast<int>(::getpid()); }
    String owner() override { return "erin"; }
    Date beatInterval() override { return Date(kIntervalSeconds); }
    int maxMissedBeats() override { return kMaximum; }
    int handleBeat(const OBID& senderId) override {
        const std::string line = std::string(senderId.asString().chars()) + kEndOfBeat;
        return ::write(beatPipe(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : -1;
    }
};

ORB_proxy* makeReceiver(const OBID& id) {
    auto* stub = new HeartBeatReceiver_proxy(id);
    stub->setLocalObject(new CountingReceiver);
    return stub;
}

// The serving child: the receiver's served table and one TCP listener; the port goes to the
// parent through the pipe; serving ends when the parent closes its end.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    if (BOA::setClassImplementation("HeartBeatReceiver", HeartBeatReceiver_servedCount,
                                    HeartBeatReceiver_servedMethods, &makeReceiver) != 0) {
        _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    services_destroyDispatchStatics();
    _exit(0);
}

class Sender : public HeartBeatSender {
public:
    explicit Sender(const HeartBeatReceiver& receiver) : HeartBeatSender(receiver) {}
    const OBID& senderId() const override { return id; }
    void beatFailed() override { ++failures; }

    OBID id = servedId("BrokerImplemServer", 77);
    int failures = 0;
};

class HeartBeatLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "3000");
        ASSERT_EQ(::pipe(beats_), 0);
        const int beatEnd = beats_[1];
        const unsigned short port = server_.start([beatEnd](int toParent, int fromParent) {
            beatPipe() = beatEnd;
            serveInChild(toParent, fromParent);
        });
        ::close(beats_[1]);
        beats_[1] = -1;
        ASSERT_NE(port, 0);
        serve("tcp", port);
    }
    void TearDown() override {
        server_.stop();
        if (beats_[0] >= 0) ::close(beats_[0]);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    // Takes what the child reported into `reported`, without waiting.
    void collect() {
        char buffer[256];
        while (servingtest::readable(beats_[0], 0)) {
            const ssize_t n = ::read(beats_[0], buffer, sizeof buffer);
            if (n <= 0) return;
            pending_.append(buffer, static_cast<size_t>(n));
        }
        for (size_t end; (end = pending_.find(kEndOfBeat)) != std::string::npos; pending_.erase(0, end + 1)) {
            reported.push_back(pending_.substr(0, end));
        }
    }

    orbtest::ConfigurationScope configuration;
    std::vector<std::string> reported;

private:
    servingtest::ForkedServer server_;
    int beats_[2] = {-1, -1};
    std::string pending_;
};

TEST_F(HeartBeatLoopbackTest, TheChildReceivesABeatCarryingTheSenderEverySecond) {
    HeartBeatReceiver receiver(servedId("HeartBeatReceiver", 1));
    ASSERT_FALSE(receiver.isNull());
    Sender sender(receiver);
    sender.start();
    ASSERT_TRUE(sender.scheduled()) << "the child answered the interval and the maximum";
    EXPECT_EQ(sender.interval(), TimeValue(kIntervalSeconds, 0));

    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kBeatsWithinSeconds, 0);
    while (reported.size() < 2 && Timer_Queue::currentTime() < deadline) {
        TimeValue step(0, 50000);
        BOA::scheduler()->handleEvents(step);
        collect();
    }
    sender.stop();
    // The child's served table hands only method 3 of "HeartBeatReceiver" to handleBeat.
    ASSERT_GE(reported.size(), 2u);
    for (const std::string& beat : reported) EXPECT_EQ(beat, sender.id.asString().chars());
    EXPECT_EQ(sender.failures, 0);
    EXPECT_EQ(errors().count(), 0);
}

}  // namespace

}  // namespace heart_beat_loopback_test
