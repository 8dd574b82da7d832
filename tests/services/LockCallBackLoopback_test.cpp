// The lock callback between two processes over 127.0.0.1: a forked child serves a test broker
// (which describes 99.1 as "lockcallback" over udp, unless a test makes it forget it) and a
// test name server through the generated served tables, and tells its parent every call over
// a pipe. This process runs the real ORB opened with the services' set-up: install announces
// the callback through the object adapter's stubs, a lock manager's giveUp datagrams reach the
// receiver while the test runs the scheduler, and uninstall withdraws the callback.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "tests/services/NameServerTestServices.h"

#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/ORB_open.h"
#include "orb/RequestHeader.h"
#include "services/LockCallBack.h"
#include "services/RawLockCallBack_proxy.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace brokertest;
using namespace nameservertest;

constexpr long kServeSeconds = 30;
constexpr implemId_t kBrokerImp = (2u << 16) | 1;
constexpr implemId_t kCallBackImp = (99u << 16) | 1;
constexpr char kEndOfNote = '\n';

OBID servedId(const char* className, uint32_t sequence, implemId_t imp) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = imp;
    return id;
}

OBID brokerId() { return servedId("Broker", 1, kBrokerImp); }
OBID nameServerId() { return servedId("NameServer", 2, servingtest::kServedImp); }
OBID cacheLock(uint32_t sequence) { return servedId("Model", sequence, servingtest::kServedImp); }

unsigned short& childPort() {
    static unsigned short port = 0;
    return port;
}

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
    auto* stub = new Broker_proxy(id);
    stub->setLocalObject(broker);
    return stub;
}

ORB_proxy* makeNameServer(const OBID& id) {
    auto* stub = new NameServer_proxy(id);
    stub->setLocalObject(new TestNameServer);
    return stub;
}

ORB_proxy* makeNone(const OBID&) {
    return nullptr;
}

struct ServedClass {
    const char* name;
    uint32_t count;
    const ORB_MethodEntry* table;
    ORB_Factory factory;
};

[[noreturn]] void serveInChild(int toParent, int fromParent, int notes) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    const ServedClass served[] = {
        {"Broker", Broker_servedCount, Broker_servedMethods, &makeBroker},
        {"NameServer", NameServer_servedCount, NameServer_servedMethods, &makeNameServer},
        {"BrokerImplemServer", BrokerImplemServer_servedCount, BrokerImplemServer_servedMethods, &makeNone},
        {"ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods, &makeNone},
        {"HeartBeatReceiver", HeartBeatReceiver_servedCount, HeartBeatReceiver_servedMethods, &makeNone},
    };
    for (const ServedClass& c : served) {
        if (BOA::setClassImplementation(c.name, c.count, c.table, c.factory) != 0) _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    noteHook() = [notes](const std::string& call) {
        const std::string line = call + kEndOfNote;
        if (::write(notes, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    };
    INET_Addr bound;
    std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    childPort() = bound.port();
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    services_destroyDispatchStatics();
    _exit(0);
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

class LockCallBackLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        ASSERT_EQ(::pipe(notes_), 0);
        const int noteEnd = notes_[1];
        brokerKnowsCallBack() = knowsCallBack();
        const unsigned short port = server_.start([noteEnd](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, noteEnd);
        });
        ::close(notes_[1]);
        notes_[1] = -1;
        ASSERT_NE(port, 0);
        configuration.put(ORB_admin::kBrokerIdKey, brokerId().asString().chars());
        configuration.put(ORB_admin::kNameServerIdKey, nameServerId().asString().chars());
        configuration.put("ZQ_brokerport", std::to_string(port).c_str());
        configuration.put("ZQ_protocol__qz_broker", "tcp");
        configuration.put("ZQ_orb_timeout", "3000");
        services_setUp();
        char* argv[] = {const_cast<char*>("stratmig"), nullptr};
        int argc = 1;
        ASSERT_EQ(ORB_open(argc, argv), 0);
        previousAdmin_ = ServerAdminSeam::install(&administration_);
    }
    void TearDown() override {
        LockCallBack::uninstall();
        ServerAdminSeam::install(previousAdmin_);
        ORB_close();
        server_.stop();
        if (notes_[0] >= 0) ::close(notes_[0]);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    virtual bool knowsCallBack() const { return true; }

    // Takes the notes the child wrote so far into `notes`.
    void collect() {
        char buffer[512];
        while (servingtest::readable(notes_[0], 0)) {
            const ssize_t n = ::read(notes_[0], buffer, sizeof buffer);
            if (n <= 0) break;
            pending_.append(buffer, static_cast<size_t>(n));
        }
        for (size_t end; (end = pending_.find(kEndOfNote)) != std::string::npos; pending_.erase(0, end + 1)) {
            notes.push_back(pending_.substr(0, end));
        }
    }
    bool noted(const std::string& call) const {
        return std::find(notes.begin(), notes.end(), call) != notes.end();
    }
    std::string allNotes() const {
        std::string all;
        for (const std::string& n : notes) all += n + "; ";
        return all;
    }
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

    orbtest::ConfigurationScope configuration;
    std::vector<std::string> notes;

private:
    servingtest::ForkedServer server_;
    servingtest::FakeAdmin administration_;
    ServerAdminSeam* previousAdmin_ = nullptr;
    int notes_[2] = {-1, -1};
    std::string pending_;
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
