// Tests of the broker port: the setting per host first, then the plain setting, and the
// failure when neither the settings nor the services database know the broker.
#include "orb/BrokerPort.h"

#include "ConfigurationScope.h"
#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "base/ZQHost.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_port_test {

namespace {

class BrokerPortTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    orbtest::ConfigurationScope configuration;
};

TEST_F(BrokerPortTest, TheSettingOfTheHostWinsOverThePlainOne) {
    configuration.put("ZQ_brokerport", "7301");
    configuration.put("ZQ_brokerport__hosta", "7302");
    EXPECT_EQ(brokerPort("hosta", "udp"), 7302);
    EXPECT_EQ(brokerPort("hostb", "udp"), 7301);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(BrokerPortTest, WithoutSettingOrServiceEntryTheBrokerCannotBeFound) {
    // The services database of a test machine has no "qz_broker" entry.
    EXPECT_EQ(brokerPort("hosta", "udp"), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).number(), 120041);
    EXPECT_EQ(errors.at(0).severity(), FATAL);
    const std::string text = errors.at(0).text().chars();
    EXPECT_NE(text.find("qz_broker"), std::string::npos) << text;
    const ZQ_Host local;
    if (local.name() != nullptr) {
        EXPECT_NE(text.find(local.name()), std::string::npos) << text;
    }
}

TEST_F(BrokerPortTest, TheInstallationNamesAPort) {
    ZQUBEnvironment installation;
    ASSERT_EQ(installation.reload(), 0);
    const ZQVar* port = installation.getVar("ZQ_brokerport");
    ASSERT_NE(port, nullptr);
    EXPECT_GT(port->intValue(), 0);
    EXPECT_LT(port->intValue(), 65536);
}

}  // namespace

}  // namespace broker_port_test
