// The name server between two processes over 127.0.0.1: a forked child serves a test name
// server and a test broker through the generated served tables on the real TCP listener and
// tells its parent every call over a pipe. This process runs the real ORB opened with the
// services' set-up, its broker and name-server settings naming the child's objects, and plays
// the conversion driver's road: define (a taken name falls back to the existing definition),
// acknowledge, cancel, change; then the object adapter announces and withdraws an object of
// its own through the installed seams.
#include "tests/services/NameServerTestServices.h"
#include "tests/services/NotedLoopback.h"

#include "base/ZQHost.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "services/NameServerHandle.h"

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace name_server_loopback_test {

namespace {

using namespace brokertest;
using namespace nameservertest;
using namespace loopbacktest;

// The implementation of this process's own object, which the child's broker describes.
constexpr uint16_t kOwnNumber = 9;
constexpr uint16_t kOwnVersion = 1;
constexpr implemId_t kOwnImp = (static_cast<implemId_t>(kOwnNumber) << 16) | kOwnVersion;

OBID nameServerId() { return servedId("NameServer", 2, servingtest::kServedImp); }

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
    return attached<Broker_proxy>(id, broker);
}

ORB_proxy* makeNameServer(const OBID& id) {
    return attached<NameServer_proxy>(id, new TestNameServer);
}

class NameServerLoopbackTest : public NotedLoopbackTest {
protected:
    std::vector<ServedClass> servedClasses() const override {
        return brokerAndNameServer(&makeBroker, &makeNameServer);
    }
    void configure() override { configuration.put(ORB_admin::kNameServerIdKey, nameServerSetting().c_str()); }

    virtual std::string nameServerSetting() const { return nameServerId().asString().chars(); }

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

}  // namespace name_server_loopback_test
