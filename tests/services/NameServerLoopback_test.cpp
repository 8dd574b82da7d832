// The name server between two processes over 127.0.0.1: a forked child serves a test name
// server and a test broker through the generated served tables on the real TCP listener and
// tells its parent every call over a pipe. This process runs the real ORB opened with the
// services' set-up, its broker and name-server settings naming the child's objects, and plays
// the conversion driver's road: define (a taken name falls back to the existing definition),
// acknowledge, cancel, change; then the object adapter announces and withdraws an object of
// its own through the installed seams.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "tests/services/NameServerTestServices.h"

#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/ORB_open.h"
#include "services/NameServerHandle.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brokertest;
using namespace nameservertest;

constexpr long kServeSeconds = 30;
constexpr implemId_t kBrokerImp = (2u << 16) | 1;
// The implementation of this process's own object, which the child's broker describes.
constexpr uint16_t kOwnNumber = 9;
constexpr uint16_t kOwnVersion = 1;
constexpr implemId_t kOwnImp = (static_cast<implemId_t>(kOwnNumber) << 16) | kOwnVersion;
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

unsigned short& childPort() {
    static unsigned short port = 0;
    return port;
}

// The child's broker: it also describes this process's implementation.
class LoopbackBroker : public TestBroker {
public:
    int getImpById(implemId_t id, ImpDescriptor& descrip) override {
        if (id != own.implemId) return TestBroker::getImpById(id, descrip);
        descrip = own;
        return 0;
    }
    ImpDescriptor own;
};

ORB_proxy* makeBroker(const OBID& id) {
    auto* broker = new LoopbackBroker;
    broker->known = orbtest::describe(servingtest::kServedImp, "names", kPolicyShared, servingtest::kLoopback,
                                      ImpDescriptor::kHostFixed);
    broker->known.protocol = "tcp";
    broker->own = orbtest::describe(kOwnImp, "own_objects", kPolicyShared, servingtest::kLoopback,
                                    ImpDescriptor::kHostFixed);
    broker->own.protocol = "tcp";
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

class NameServerLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        ASSERT_EQ(::pipe(notes_), 0);
        const int noteEnd = notes_[1];
        const unsigned short port = server_.start([noteEnd](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, noteEnd);
        });
        ::close(notes_[1]);
        notes_[1] = -1;
        ASSERT_NE(port, 0);
        configuration.put(ORB_admin::kBrokerIdKey, brokerId().asString().chars());
        configuration.put(ORB_admin::kNameServerIdKey, nameServerSetting().c_str());
        configuration.put("ZQ_brokerport", std::to_string(port).c_str());
        configuration.put("ZQ_protocol__qz_broker", "tcp");
        configuration.put("ZQ_orb_timeout", "3000");
        services_setUp();
        char* argv[] = {const_cast<char*>("stratmig"), nullptr};
        int argc = 1;
        ASSERT_EQ(ORB_open(argc, argv), 0);
    }
    void TearDown() override {
        ORB_close();
        server_.stop();
        if (notes_[0] >= 0) ::close(notes_[0]);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    virtual std::string nameServerSetting() const { return nameServerId().asString().chars(); }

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
    bool notedStart(const std::string& start) const {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.rfind(start, 0) == 0; });
    }
    std::string allNotes() const {
        std::string all;
        for (const std::string& n : notes) all += n + "; ";
        return all;
    }
    // Whether the scheduler still watches the listener of this process's implementation.
    static bool listening() {
        OBID key;
        key.implemId = kOwnImp;
        LocalImp* local = ORB_admin::instance()->localImplementationFor(key);
        return local != nullptr && local->getHandle() >= 0 &&
               BOA::scheduler()->findHandler(local->getHandle(), Event_Handler::kReadMask, nullptr) == 0;
    }
    static std::string localHost() {
        const ZQ_Host host;
        return host.name() == nullptr ? "" : host.name();
    }

    orbtest::ConfigurationScope configuration;
    std::vector<std::string> notes;

private:
    servingtest::ForkedServer server_;
    int notes_[2] = {-1, -1};
    std::string pending_;
};

TEST_F(NameServerLoopbackTest, ATakenNameAnswersZeroWith120069AndTheExistingDefinitionIsFoundByName) {
    const NameServer names = nameServerHandle();
    ASSERT_FALSE(names.isNull());
    const String here(localHost().c_str());
    EXPECT_EQ(names->defineServer(kTakenName, 1, 0, "tcp", "dbserver", "dbserver -q", here, NameServer::LifeTime(0)),
              0u);
    ASSERT_TRUE(errors().contains(120069)) << "the name server's message travels in the reply";
    const std::string message = errors().at(errors().count() - 1).text().chars();
    EXPECT_NE(message.find(kTakenName), std::string::npos) << message;
    errors().clear();
    ServerRecord record;
    EXPECT_EQ(names->getServerByName(kTakenName, record), 0);
    EXPECT_EQ(record.implemId(), kTakenId);
    EXPECT_EQ(record.host(), "dbhost.example");
    EXPECT_EQ(numbers(), std::vector<int>{});
    collect();
    EXPECT_TRUE(noted("defineServer " + std::string(kTakenName) + " 1 0 tcp dbserver dbserver -q " + localHost() +
                      " 0"))
        << allNotes();
    EXPECT_TRUE(noted("getServerByName " + std::string(kTakenName))) << allNotes();
}

TEST_F(NameServerLoopbackTest, AFreshNameGetsANewIdThatIsAcknowledgedCancelledAndChanged) {
    const NameServer names = nameServerHandle();
    ASSERT_FALSE(names.isNull());
    const String here(localHost().c_str());
    const implemId_t id = names->defineServer("fresh", 1, 0, "tcp", "dbserver", "dbserver -q", here,
                                              NameServer::LifeTime(0));
    EXPECT_EQ(id, kFreshId);
    EXPECT_EQ(names->acknowledgeServerDefinition(id), 0);
    EXPECT_EQ(names->cancelServerDefinition(id), 0);
    EXPECT_EQ(names->changeServerDefinition(id >> 16, id & 0xffff, "fresh", "shared", "tcp", "dbserver",
                                            "dbserver -q", here),
              0);
    EXPECT_EQ(numbers(), std::vector<int>{});
    collect();
    const std::string number = std::to_string(id);
    EXPECT_TRUE(noted("acknowledgeServerDefinition " + number)) << allNotes();
    EXPECT_TRUE(noted("cancelServerDefinition " + number)) << allNotes();
    EXPECT_TRUE(noted("changeServerDefinitionStub 1007 1 fresh shared tcp dbserver dbserver -q " + localHost()))
        << allNotes();
    EXPECT_TRUE(noted("brokers")) << allNotes();
}

TEST_F(NameServerLoopbackTest, TheObjectAdapterAnnouncesAnObjectAndItsHostAndWithdrawsIt) {
    std::unique_ptr<ImplementationDef> own = BOA::createImplementation(kOwnNumber, kOwnVersion, "tcp");
    ASSERT_NE(own, nullptr) << allNotes();
    const OBID id = OBID::create("Part", kOwnImp, 5);
    ORB_object object(id);
    ASSERT_FALSE(object.isNull());
    testing::internal::CaptureStderr();
    EXPECT_GE(BOA::objIsReady(object, *own), 0);
    EXPECT_EQ(numbers(), std::vector<int>{});
    EXPECT_TRUE(listening());
    EXPECT_EQ(BOA::deactivateObject(object), 0);
    testing::internal::GetCapturedStderr();
    String host;
    EXPECT_EQ(ORB_ServiceSeam::current().getObjectHost(id, host), 0);
    EXPECT_EQ(host, kObjectHost);
    EXPECT_EQ(numbers(), std::vector<int>{});
    collect();
    EXPECT_TRUE(noted("objIsReady own_objects " + text(id))) << allNotes();
    EXPECT_TRUE(noted("registerObjectHost " + text(id) + " " + localHost())) << allNotes();
    EXPECT_TRUE(noted("unregisterObjectHost " + text(id))) << allNotes();
    EXPECT_TRUE(noted("getObjectHost " + text(id))) << allNotes();
    BOA::deactivateImplementation(*own);
}

// The name server's setting does not parse: the broker still hears of the object, the name
// server cannot be asked, and the listener is withdrawn.
class UnboundNameServerLoopbackTest : public NameServerLoopbackTest {
protected:
    std::string nameServerSetting() const override { return "not an identifier"; }
};

TEST_F(UnboundNameServerLoopbackTest, ObjIsReadyFailsWith120093AndWithdrawsTheListener) {
    std::unique_ptr<ImplementationDef> own = BOA::createImplementation(kOwnNumber, kOwnVersion, "tcp");
    ASSERT_NE(own, nullptr);
    const OBID id = OBID::create("Part", kOwnImp, 6);
    ORB_object object(id);
    EXPECT_LT(BOA::objIsReady(object, *own), 0);
    EXPECT_EQ(numbers(), std::vector<int>{120093});
    const std::string message = errors().at(0).text().chars();
    EXPECT_NE(message.find("name server"), std::string::npos) << message;
    EXPECT_FALSE(listening());
    errors().clear();
    EXPECT_EQ(BOA::deactivateObject(object), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120093});
    collect();
    EXPECT_TRUE(noted("objIsReady own_objects " + text(id))) << allNotes();
    EXPECT_FALSE(notedStart("registerObjectHost")) << allNotes();
    BOA::deactivateImplementation(*own);
}

}  // namespace
