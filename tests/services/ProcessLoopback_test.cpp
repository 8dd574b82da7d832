// The serving side of the process, client and heartbeat services between two processes over
// 127.0.0.1: a forked child installs the server sides of ORBProcess, ORBClient and
// HeartBeatReceiver and serves, on the real TCP listener, a process object, two client
// records (one of this process, one of another pid) and a heartbeat receiver that checks
// every second and gives a sender up after two missed beats. The child reports over a pipe
// the identifiers of its client records and every sender it gives up, with its count.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/Implementation.h"
#include "orb/Principal.h"
#include "orb/tcp_Implementation.h"
#include "services/HeartBeatReceiver_impl.h"
#include "services/HeartBeatReceiver_proxy.h"
#include "services/HeartBeatSender.h"
#include "services/ORBClient_impl.h"
#include "services/ORBClient_proxy.h"
#include "services/ORBProcess_impl.h"
#include "services/ORBProcess_proxy.h"
#include "services/Registration.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace process_loopback_test {

namespace {

constexpr long kServeSeconds = 30;
// The child's receiver: a check every second, two beats may be missed.
const char* const kIntervalSeconds = "1";
const char* const kMaximum = "2";
// How long this process waits for the beats it sends and for the child to give it up.
constexpr int kBeatsWithinSeconds = 10;
constexpr int kLostWithinSeconds = 15;
constexpr int kBeatsToSend = 3;
constexpr char kEndOfLine = '\n';

OBID servedId(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = servingtest::kServedImp;
    return id;
}

const OBID& senderIdOfTheTest() {
    static const OBID id = servedId("BrokerImplemServer", 77);
    return id;
}

void report(int fd, const std::string& line) {
    const std::string text = line + kEndOfLine;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

// The child's record of the test's sender: when given up it reports its count and leaves
// the receiver's table.
class SenderRecord : public HeartBeatSender {
public:
    SenderRecord(const HeartBeatReceiver& receiver, HeartBeatReceiver_impl* table, int reportFd)
        : HeartBeatSender(receiver), table_(table), reportFd_(reportFd) {}
    const OBID& senderId() const override { return senderIdOfTheTest(); }
    void senderLost() override {
        report(reportFd_, "lost " + std::to_string(missedBeats()));
        table_->removeSender(this);
    }

private:
    HeartBeatReceiver_impl* table_;
    int reportFd_;
};

// A client record of implementation kServedImp for the process pid on this host.
ORBClient clientRecord(uint32_t pid) {
    const Principal* self = Principal::self();
    const Principal client(pid, 0, self->host(), self->user());
    return ORBClient_impl::create(servingtest::kServedImp, BrokerImplemServer(), nullptr, client);
}

[[noreturn]] void serveInChild(int toParent, int fromParent, int reportFd) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    if (ORBClient_impl::install() != 0 || HeartBeatReceiver_impl::installServerSide() != 0) _exit(2);
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    auto* processStub = new ORBProcess_proxy(servedId("ORBProcess", 1));
    processStub->setLocalObject(new ORBProcess_impl(processStub));
    const ORBProcess process(processStub);

    const ORBClient parent = clientRecord(static_cast<uint32_t>(::getppid()));
    const ORBClient stranger = clientRecord(static_cast<uint32_t>(::getppid()) + 1);
    if (parent.isNull() || stranger.isNull()) _exit(4);
    report(reportFd, parent.get()->id().asString().chars());
    report(reportFd, stranger.get()->id().asString().chars());

    auto* receiverStub = new HeartBeatReceiver_proxy(servedId("HeartBeatReceiver", 2));
    auto* receiving = new HeartBeatReceiver_impl(receiverStub);
    receiverStub->setLocalObject(receiving);
    const HeartBeatReceiver receiver(receiverStub);
    SenderRecord record(receiver, receiving, reportFd);
    if (receiving->addSender(&record) != 0) _exit(5);
    receiving->startChecking();
    if (!receiving->scheduled()) _exit(6);

    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    receiving->stopChecking();
    receiving->removeSender(&record);
    services_destroyDispatchStatics();
    _exit(0);
}

// The test's sender: counts the beats it sent and the ones that failed.
class Sender : public HeartBeatSender {
public:
    explicit Sender(const HeartBeatReceiver& receiver) : HeartBeatSender(receiver) {}
    const OBID& senderId() const override { return senderIdOfTheTest(); }
    void onTimeOut() override {
        HeartBeatSender::onTimeOut();
        ++sent;
    }
    void beatFailed() override { ++failures; }

    int sent = 0;
    int failures = 0;
};

class ProcessLoopbackTest : public transporttest::TransportTest {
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
        configuration.put("ZQ_heartbeat_interval", kIntervalSeconds);
        configuration.put("ZQ_max_missed_heartbeats", kMaximum);
        ASSERT_EQ(::pipe(reports_), 0);
        const int reportEnd = reports_[1];
        const unsigned short port = server_.start([reportEnd](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, reportEnd);
        });
        ::close(reports_[1]);
        reports_[1] = -1;
        ASSERT_NE(port, 0);
        serve("tcp", port);
        ASSERT_TRUE(nextReport(parentClient, 0));
        ASSERT_TRUE(nextReport(strangerClient, 0));
    }
    void TearDown() override {
        EXPECT_EQ(server_.stop(), 0) << "the child served to the end";
        if (reports_[0] >= 0) ::close(reports_[0]);
        TransportTest::TearDown();
    }

    // The next line the child reported, waiting at most seconds (and running this process's
    // scheduler meanwhile): false when none came.
    bool nextReport(std::string& line, int seconds) {
        const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(seconds, 0);
        for (;;) {
            const size_t end = pending_.find(kEndOfLine);
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            if (servingtest::readable(reports_[0], 0)) {
                char buffer[256];
                const ssize_t n = ::read(reports_[0], buffer, sizeof buffer);
                if (n <= 0) return false;
                pending_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (!(Timer_Queue::currentTime() < deadline)) return false;
            TimeValue step(0, 50000);
            BOA::scheduler()->handleEvents(step);
        }
    }

    OBID idFrom(const std::string& text) {
        OBID id;
        EXPECT_EQ(id.fromString(text.c_str()), 0) << text;
        return id;
    }

    pid_t childPid() const { return server_.pid(); }

    std::string parentClient;
    std::string strangerClient;

private:
    servingtest::ForkedServer server_;
    int reports_[2] = {-1, -1};
    std::string pending_;
};

TEST_F(ProcessLoopbackTest, TheChildsProcessObjectAnswersItsPidHostAndOwner) {
    const ORBProcess process(servedId("ORBProcess", 1));
    ASSERT_FALSE(process.isNull());
    EXPECT_EQ(process->pid(), static_cast<int>(childPid()));
    const ZQ_Host local;
    EXPECT_EQ(process->host(), local.name() != nullptr ? local.name() : kLocalHostName);
    EXPECT_EQ(process->owner(), ZQ_Host::userName());
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ProcessLoopbackTest, AClientRecordTakesTheCommandLineOfItsOwnProcessOnly) {
    const ORBClient own(idFrom(parentClient));
    const ORBClient other(idFrom(strangerClient));
    ASSERT_FALSE(own.isNull());
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(own->pid(), static_cast<int>(::getpid())) << "the record answers its client";
    EXPECT_EQ(own->setCommandLine("stratmig corp /repo"), 0);
    EXPECT_EQ(own->commandLine(), "stratmig corp /repo");
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(other->setCommandLine("stratmig corp /repo"), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{122012})) << "the server's refusal comes back";
    EXPECT_EQ(other->commandLine(), "");
    EXPECT_TRUE(own->server().isNull());
}

TEST_F(ProcessLoopbackTest, TheChildGivesTheSenderUpAtTheThirdMissedCheckAfterItStops) {
    HeartBeatReceiver receiver(servedId("HeartBeatReceiver", 2));
    ASSERT_FALSE(receiver.isNull());
    Sender sender(receiver);
    sender.start();
    ASSERT_TRUE(sender.scheduled()) << "the child answered the interval and the maximum";
    EXPECT_EQ(sender.interval(), TimeValue(1, 0));

    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kBeatsWithinSeconds, 0);
    while (sender.sent < kBeatsToSend && Timer_Queue::currentTime() < deadline) {
        TimeValue step(0, 50000);
        BOA::scheduler()->handleEvents(step);
    }
    std::string early;
    EXPECT_FALSE(nextReport(early, 0)) << "given up while beating: " << early;
    sender.stop();
    ASSERT_EQ(sender.sent, kBeatsToSend);
    EXPECT_EQ(sender.failures, 0) << "every beat reached a registered sender";

    std::string lost;
    ASSERT_TRUE(nextReport(lost, kLostWithinSeconds));
    EXPECT_EQ(lost, "lost 3") << "given up after the stop, at the third missed check";
    EXPECT_EQ(errors().count(), 0);
}

}  // namespace

}  // namespace process_loopback_test
