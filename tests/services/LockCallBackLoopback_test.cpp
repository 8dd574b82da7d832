// The lock callback between two processes over 127.0.0.1: a forked child serves a test broker
// (which describes 99.1 as "lockcallback" over udp, unless a test makes it forget it) and a
// test name server through the generated served tables, and tells its parent every call over
// a pipe. This process runs the real ORB opened with the services' set-up: install announces
// the callback through the object adapter's stubs, a lock manager's giveUp datagrams reach the
// receiver while the test runs the scheduler, and uninstall withdraws the callback.
#include "tests/services/NameServerTestServices.h"
#include "tests/services/NotedLoopback.h"

#include "base/ZQHost.h"
#include "orb/ClientAuth.h"
#include "orb/ImplementationDef.h"
#include "orb/RequestHeader.h"
#include "services/LockCallBack.h"
#include "services/RawLockCallBack_proxy.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_call_back_loopback_test {

namespace {

using namespace brokertest;
using namespace nameservertest;
using namespace loopbacktest;

constexpr implemId_t kCallBackImp = (99u << 16) | 1;

OBID nameServerId() { return servedId("NameServer", 2, servingtest::kServedImp); }
OBID cacheLock(uint32_t sequence) { return servedId("Model", sequence, servingtest::kServedImp); }

// Whether the child's broker describes 99.1 (set before the child is forked).
bool& brokerKnowsCallBack() {
    static bool knows = true;
    return knows;
}

// The child's broker: it also describes the callback's implementation.
class CallBackBroker : public TestBroker {
public:
    int getImpById(implemId_t id, ImpDescriptor& descrip) override {
        if (id != kCallBackImp || !brokerKnowsCallBack()) return TestBroker::getImpById(id, descrip);
        note("getImpById " + std::to_string(id));
        descrip = orbtest::describe(kCallBackImp, "lockcallback", kPolicyShared, servingtest::kLoopback,
                                    ImpDescriptor::kHostFixed);
        descrip.protocol = "udp";
        return 0;
    }
    int objIsReady(const ImpDescriptor& descr, const OBID& obj, const AddrDescriptor& contact) override {
        note("objIsReady " + std::string(descr.name.chars()) + " " + text(obj));
        return TestBroker::objIsReady(descr, obj, contact);
    }
};

ORB_proxy* makeBroker(const OBID& id) {
    auto* broker = new CallBackBroker;
    broker->known = orbtest::describe(servingtest::kServedImp, "names", kPolicyShared, servingtest::kLoopback,
                                      ImpDescriptor::kHostFixed);
    broker->known.protocol = "tcp";
    INET_Addr address(childPort(), servingtest::kLoopback);
    broker->address = AddrDescriptor(address);
    return attached<Broker_proxy>(id, broker);
}

ORB_proxy* makeNameServer(const OBID& id) {
    return attached<NameServer_proxy>(id, new TestNameServer);
}

// A receiver that keeps the identifiers it is given.
class Receiver : public LockCallBack {
public:
    void giveUp(const OBID& lock) override { given.push_back(lock); }
    std::vector<OBID> given;
};

// A giveUp request datagram (row 1: one identifier, row 2: a sequence) for target, with the
// fixture's credential and no notices.
template <class Argument>
std::string giveUpDatagram(const OBID& target, methId_t method, const Argument& argument, uint32_t xid) {
    ORB_Arg<Argument> input(ORB_AbstractArgument::kInput);
    input.value = const_cast<Argument*>(&argument);
    ORB_AbstractArgument* list[] = {&input, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(target, RawLockCallBack_classInfo, method, &args);
    opaque_auth credential;
    ClientAuth::encode(wire::credentialFields(), credential);
    orbtest::Encoder message;
    RequestHeader::writeMessage(message.stream(), xid, credential, opaque_auth(), ORB_Sequence<ObjectDelta>(), request);
    return message.hex();
}

class LockCallBackLoopbackTest : public NotedLoopbackTest {
protected:
    void SetUp() override {
        brokerKnowsCallBack() = knowsCallBack();
        NotedLoopbackTest::SetUp();
        if (HasFatalFailure()) return;
        previousAdmin_ = ServerAdminSeam::install(&administration_);
    }
    void TearDown() override {
        LockCallBack::uninstall();
        ServerAdminSeam::install(previousAdmin_);
        NotedLoopbackTest::TearDown();
    }
    std::vector<ServedClass> servedClasses() const override {
        return brokerAndNameServer(&makeBroker, &makeNameServer);
    }
    void configure() override {
        configuration.put(ORB_admin::kNameServerIdKey, nameServerId().asString().chars());
    }

    virtual bool knowsCallBack() const { return true; }

    static std::string localHost() {
        const ZQ_Host host;
        return host.name() == nullptr ? "" : host.name();
    }
    // install, its log captured.
    int installLogged(LockCallBack* receiver, std::string& logged) {
        testing::internal::CaptureStderr();
        const int result = LockCallBack::install(receiver);
        logged = testing::internal::GetCapturedStderr();
        return result;
    }

private:
    servingtest::FakeAdmin administration_;
    ServerAdminSeam* previousAdmin_ = nullptr;
};

TEST_F(LockCallBackLoopbackTest, InstallAnnouncesTheCallBackWhichServesGiveUpsAndUninstallWithdrawsIt) {
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged << allNotes();
    EXPECT_EQ(numbers(), std::vector<int>{});
    std::smatch port;
    ASSERT_TRUE(std::regex_search(logged, port,
                                  std::regex("object 99\\.1 'RawLockCallBack' is ready: contact at udp port ([0-9]+)\n")))
        << logged;
    const OBID id = LockCallBack::callBackId();
    ASSERT_FALSE(id.isNil());
    collect();
    EXPECT_TRUE(noted("getImpById " + std::to_string(kCallBackImp))) << allNotes();
    EXPECT_TRUE(noted("objIsReady lockcallback " + text(id))) << allNotes();
    EXPECT_TRUE(noted("registerObjectHost " + text(id) + " " + localHost())) << allNotes();

    // A lock manager's call-backs, served while the test runs the scheduler.
    const auto callBackPort = static_cast<unsigned short>(std::stoi(port[1].str()));
    servingtest::UdpClient lockManager;
    auto exchange = [&](const std::string& datagram) {
        EXPECT_TRUE(lockManager.sendHex(datagram, callBackPort));
        servingtest::serveUntil([&] { return servingtest::readable(lockManager.fd(), 0); });
        return lockManager.receive(servingtest::kPatienceMs);
    };
    ORB_Sequence<OBID> three;
    for (uint32_t s = 1; s <= 3; ++s) *three.at(three.length, 1) = cacheLock(s);
    EXPECT_FALSE(exchange(giveUpDatagram(id, 2, three, 21)).empty()) << "a reply came";
    EXPECT_EQ(receiver.given, (std::vector<OBID>{cacheLock(1), cacheLock(2), cacheLock(3)}));
    EXPECT_FALSE(exchange(giveUpDatagram(id, 2, ORB_Sequence<OBID>(), 22)).empty());
    EXPECT_FALSE(exchange(giveUpDatagram(servedId("RawLockCallBack", 9, kCallBackImp), 1, cacheLock(4), 23)).empty());
    EXPECT_EQ(receiver.given.size(), 3u) << "neither the empty sequence nor an unserved target called it";

    testing::internal::CaptureStderr();
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("deactivated object 'RawLockCallBack'\n"), std::string::npos) << logged;
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    collect();
    EXPECT_TRUE(noted("unregisterObjectHost " + text(id))) << allNotes();
    EXPECT_EQ(LockCallBack::uninstall(), 0) << "a second uninstall has nothing to undo";
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(LockCallBackLoopbackTest, TheProtocolSetForTheCallBacksNameWinsOverTheGeneralOne) {
    configuration.put("ZQ_protocol", "udp");
    configuration.put("ZQ_protocol__lockcallback", "tcp");
    configuration.put("ZQ_protocol__names", "tcp");  // the child's name server listens on tcp only
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged << testing::PrintToString(numbers());
    EXPECT_NE(logged.find("object 99.1 'RawLockCallBack' is ready: contact at tcp port"), std::string::npos)
        << logged;
    EXPECT_EQ(ImplementationDef(kCallBackImp).protocol(), String("tcp"));
}

class UnknownCallBackLoopbackTest : public LockCallBackLoopbackTest {
protected:
    bool knowsCallBack() const override { return false; }
};

TEST_F(UnknownCallBackLoopbackTest, ABrokerThatDoesNotKnow99_1FailsTheInstallWith116001Last) {
    Receiver receiver;
    EXPECT_EQ(LockCallBack::install(&receiver), -1);
    const std::vector<int> found = numbers();
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(std::vector<int>(found.end() - 3, found.end()), (std::vector<int>{120071, 120033, 116001}));
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    collect();
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.rfind("registerObjectHost", 0) == 0; }),
              0)
        << allNotes();
}

}  // namespace

}  // namespace lock_call_back_loopback_test
