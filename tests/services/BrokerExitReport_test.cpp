// The exit report to a broker that does not run, over the real transport: the ORB is opened
// with the services' set-up and its broker bound to a port of 127.0.0.1 that nobody listens
// on. Over UDP the one datagram goes out and nothing is awaited; over TCP the connection is
// refused, and only the failure's messages are left on the error stack.
#include "../orb/TransportTestSupport.h"

#include "orb/ORB_open.h"
#include "services/Broker_proxy.h"
#include "services/StubServiceSeam.h"

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_exit_report_test {

namespace {

using namespace transporttest;

// A port of 127.0.0.1 on which nothing listens: bound once, then closed.
unsigned short closedPort(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class BrokerExitReportTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        services_setUp();
        configuration.put(ORB_admin::kBrokerIdKey, "Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA");
        configuration.put("ZQ_orb_timeout", "3000");
    }
    void TearDown() override {
        ORB_close();
        TransportTest::TearDown();
    }
    // Opens the ORB with its broker at a closed port over protocol and reports exit code 1.
    void report(const char* protocol, int type) {
        configuration.put("ZQ_protocol__qz_broker", protocol);
        configuration.put("ZQ_brokerport", std::to_string(closedPort(type)).c_str());
        char* argv[] = {const_cast<char*>("stratmig"), nullptr};
        int argc = 1;
        ASSERT_EQ(ORB_open(argc, argv), 0);
        errors().clear();
        ORB_object object = admin()->broker();
        Broker broker = Broker::narrow(object);
        ASSERT_FALSE(broker.isNull());
        broker->reportServerExit(1);
    }

    orbtest::ConfigurationScope configuration;
};

TEST_F(BrokerExitReportTest, OverUdpTheReportIsSentAndNothingIsAwaited) {
    report("udp", SOCK_DGRAM);
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(BrokerExitReportTest, OverTcpARefusedConnectionLeavesOnlyItsMessages) {
    report("tcp", SOCK_STREAM);
    EXPECT_FALSE(numbers().empty()) << "the failure to send is on the stack";
    EXPECT_EQ(ORB_isOpen(), 1);
}

}  // namespace

}  // namespace broker_exit_report_test
