// The served tables of ORBProcess and ORBClient between two processes over 127.0.0.1: a child
// process installs them with BOA::setClassImplementation (its factory attaches an
// implementation to each stub) and serves them through the real TCP listener; this process
// calls the generated stubs through the real client transport.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "orb/BOA.h"
#include "orb/tcp_Implementation.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_proxy.h"
#include "services/ORBProcess_proxy.h"
#include "services/Registration.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace service_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

OBID servedId(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = servingtest::kServedImp;
    return id;
}

// The command line the child's clients keep: a stub and its implementation live only while a
// request holds them, so the state lives beside them.
String& servedLine() {
    static String line("served -a");
    return line;
}

// The child's client implementation: its own pid, a fixed host and owner, the command line.
class ServedClient : public ORBClient_interface {
public:
    String host() override { return "servedhost"; }
    int pid() override { return static_cast<int>(::getpid()); }
    String owner() override { return "dora"; }
    BrokerImplemServer server() override { return BrokerImplemServer(); }
    String commandLine() override { return servedLine(); }
    int setCommandLine(const String& cmdLine) override {
        servedLine() = cmdLine;
        return 0;
    }
};

ORB_proxy* makeProcess(const OBID& id) {
    auto* stub = new ORBProcess_proxy(id);
    stub->setLocalObject(new ServedClient);
    return stub;
}

ORB_proxy* makeClient(const OBID& id) {
    auto* stub = new ORBClient_proxy(id);
    stub->setLocalObject(new ServedClient);
    return stub;
}

// The serving child: the services with their served tables and one TCP listener; the port
// goes to the parent through the pipe; serving ends when the parent closes its end.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    if (BOA::setClassImplementation("ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods,
                                    &makeProcess) != 0 ||
        BOA::setClassImplementation("ORBClient", ORBClient_servedCount, ORBClient_servedMethods,
                                    &makeClient) != 0) {
        _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    services_destroyDispatchStatics();
    _exit(0);
}

class ServiceLoopbackTest : public transporttest::TransportTest {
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
        startServer();
    }
    void TearDown() override {
        stopServer();
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    void startServer() {
        const unsigned short port = server_.start(serveInChild);
        ASSERT_NE(port, 0);
        serve("tcp", port);
    }
    int stopServer() { return server_.stop(); }

    pid_t childPid() const { return server_.pid(); }

    orbtest::ConfigurationScope configuration;

private:
    servingtest::ForkedServer server_;
};

TEST_F(ServiceLoopbackTest, TheServedTablesAnswerThroughTheGeneratedStubs) {
    const int served = static_cast<int>(childPid());
    ORBProcess process(servedId("ORBProcess", 1));
    ASSERT_FALSE(process.isNull());
    EXPECT_EQ(process->pid(), served);
    EXPECT_EQ(process->host(), String("servedhost"));
    EXPECT_EQ(process->owner(), String("dora"));
    EXPECT_EQ(errors().count(), 0);

    ORBClient client(servedId("ORBClient", 2));
    EXPECT_EQ(client->pid(), served) << "sent as ORBProcess method 2 for an ORBClient object";
    EXPECT_EQ(client->commandLine(), String("served -a"));
    EXPECT_EQ(client->setCommandLine("served -b"), 0);
    EXPECT_EQ(client->commandLine(), String("served -b"));
    EXPECT_TRUE(client->server().isNull());
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace

}  // namespace service_loopback_test
