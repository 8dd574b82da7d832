// Tests of remote implementations: the configuration overrides, host and protocol changes,
// making connections (to the broker port, or where the broker says), the three kinds and
// their connections, and the use count.
#include "TransportTestSupport.h"

#include "orb/BrokerImplementation.h"
#include "orb/ObjectImplementation.h"
#include "orb/SharedImplementation.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace remote_imp_test {

namespace {

using namespace transporttest;

// The broker's well-known identifier of the installation.
constexpr char kBrokerId[] = "Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA";
// Some port on 127.0.0.1; datagram connections need nobody listening there.
constexpr unsigned short kSomePort = 9;

ImpDescriptor described(uint16_t policy = kPolicyShared, uint16_t flags = 0,
                        const char* protocol = "udp") {
    ImpDescriptor d = orbtest::describe(orbtest::kRemoteImp, "svc", policy, "hosta", flags);
    d.protocol = protocol;
    d.linger = 11;
    d.probeMinSamples = 1;
    d.probeWindow = 2;
    return d;
}

class RemoteImpTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        services.address.set(kSomePort, kLoopback);
    }
};

TEST_F(RemoteImpTest, TheConfigurationOverridesTheDescriptionPerImplementationName) {
    configuration.put("ZQ_protocol__svc", "tcp");
    configuration.put("ZQ_imphost", "hostb");
    configuration.put("ZQ_orb_linger", "3");
    configuration.put("ZQ_orb_linger__svc", "9");
    configuration.put("ZQ_orb_report", "45");
    configuration.put("ZQ_orb_maxinstances__svc", "1");
    configuration.put("ZQ_orb_maxclients", "8");
    configuration.put("ZQ_probe_maxdelay", "6");
    configuration.put("ZQ_probe_timeout__svc", "0");
    SharedImplementation imp(described());
    EXPECT_EQ(imp.protocol(), String("tcp"));
    EXPECT_EQ(imp.host(), String("hostb"));
    const ImpDescriptor& d = imp.descriptor();
    EXPECT_EQ(d.linger, 9);
    EXPECT_EQ(d.report, 45);
    EXPECT_EQ(d.maxInstances, 1);
    EXPECT_EQ(d.maxClients, 8);
    EXPECT_EQ(d.probeMaxDelay, 6);
    EXPECT_EQ(d.probeTimeout, 0);
    // Nothing is written back by reading the settings.
    EXPECT_EQ(configuration.value("ZQ_orb_report__svc"), String("<unset>"));
}

TEST_F(RemoteImpTest, AFixedHostKeepsItsHostAgainstTheSetting) {
    configuration.put("ZQ_imphost", "hostb");
    SharedImplementation imp(described(kPolicyShared, ImpDescriptor::kHostFixed));
    EXPECT_EQ(imp.host(), String("hosta"));
    EXPECT_EQ(imp.setHost("hostc"), 0);
    EXPECT_EQ(imp.host(), String("hosta"));
    ASSERT_EQ(numbers(), std::vector<int>{120016});
    EXPECT_EQ(errors().at(0).severity(), WARNING);
}

TEST_F(RemoteImpTest, TheProbeControlSettingGivesMinimumSamplesAndWindow) {
    struct Case {
        const char* value;
        int minSamples;
        int window;
    };
    const Case cases[] = {
        {"7", 3, 6}, {"5", 2, 4}, {"4 10", 4, 10}, {"1", 0, 0}, {"", 1, 2}, {"many", 1, 2},
    };
    for (const Case& c : cases) {
        configuration.put("ZQ_probe_control__svc", c.value);
        SharedImplementation imp(described());
        EXPECT_EQ(imp.descriptor().probeMinSamples, c.minSamples) << c.value;
        EXPECT_EQ(imp.descriptor().probeWindow, c.window) << c.value;
    }
}

TEST_F(RemoteImpTest, AnotherHostIsWrittenToTheSettingAndTheSameHostChangesNothing) {
    SharedImplementation imp(described());
    EXPECT_EQ(imp.setHost("hosta"), 0);
    EXPECT_EQ(configuration.value("ZQ_imphost__svc"), String("<unset>"));
    EXPECT_EQ(imp.setHost("hostb"), 0);
    EXPECT_EQ(imp.host(), String("hostb"));
    EXPECT_EQ(configuration.value("ZQ_imphost__svc"), String("hostb"));
    EXPECT_EQ(configuration.mode("ZQ_imphost__svc"), ZQVar::PW);
    EXPECT_EQ(imp.setProtocol("tcp"), 0);
    EXPECT_EQ(configuration.value("ZQ_protocol__svc"), String("tcp"));
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(RemoteImpTest, ARefusedSettingIsWarnedOfAndTheValueKeptInMemory) {
    configuration.environment().setVar("ZQ_imphost__svc", "hostz", ZQVar::RO, false);
    configuration.put("ZQ_imphost", "hosta");
    SharedImplementation imp(described());
    ASSERT_EQ(imp.host(), String("hostz"));
    EXPECT_EQ(imp.setHost("hostb"), 0);
    EXPECT_EQ(imp.host(), String("hostb"));
    ASSERT_EQ(numbers(), std::vector<int>{10100});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("ZQ_imphost"), std::string::npos);
}

TEST_F(RemoteImpTest, AConnectionGoesWhereTheBrokerOfTheHostSays) {
    SharedImplementation imp(described());
    ServerConnection* made = imp.connect(wire::target(), 3, String());
    ASSERT_NE(made, nullptr);
    delete made;
    ASSERT_EQ(services.addrHosts, std::vector<std::string>{"hosta"});
    EXPECT_EQ(services.addrObjects[0], wire::target());
    EXPECT_EQ(services.addrMethods[0], 3u);
    EXPECT_EQ(services.addrProtocols[0], "udp");
    ServerConnection* elsewhere = imp.connect(wire::target(), 3, "hostq");
    delete elsewhere;
    EXPECT_EQ(services.addrHosts.back(), "hostq");
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(RemoteImpTest, AnAddressTheBrokerCannotGiveFailsTheConnection) {
    services.addrResult = -1;
    SharedImplementation imp(described());
    EXPECT_EQ(imp.connect(wire::target(), 1, String()), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120033});
}

TEST_F(RemoteImpTest, AnotherProtocolMakesNoConnectionAndNoMessage) {
    SharedImplementation imp(described(kPolicyShared, 0, "pipe"));
    EXPECT_EQ(imp.connect(wire::target(), 1, String()), nullptr);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(RemoteImpTest, AConnectionThatCannotBeMadeIsDeleted) {
    // Nothing listens on the TCP port: connecting fails.
    unsigned short closedPort = 0;
    {
        FakeTcpServer gone(0, [](TcpSession&, int) {});
        closedPort = gone.port();
    }
    services.address.set(closedPort, kLoopback);
    SharedImplementation imp(described(kPolicyShared, 0, "tcp"));
    EXPECT_EQ(imp.connection(wire::target(), 1, String()), nullptr);
    ASSERT_EQ(errors().count(), 2);
    EXPECT_EQ(errors().at(0).number(), ECONNREFUSED);
    EXPECT_EQ(errors().at(1).number(), 120013);
    EXPECT_EQ(imp.held(), nullptr);
}

class BrokerConnectTest : public RemoteImpTest {
protected:
    void SetUp() override {
        RemoteImpTest::SetUp();
        configuration.put(ORB_admin::kBrokerIdKey, kBrokerId);
        ASSERT_EQ(admin()->bindBroker(), 0);
    }
    // The ORB's broker implementation (the broker kind, over "udp", on the local host).
    RemoteImp* broker() { return admin()->remoteImplementationFor(ORB_admin::brokerId()); }
};

TEST_F(BrokerConnectTest, TheBrokerIsReachedAtTheBrokerPortWithoutAskingForAnAddress) {
    configuration.put("ZQ_brokerport", "7301");
    RemoteImp* imp = broker();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->protocol(), String("udp"));
    ServerConnection* made = imp->connection(ORB_admin::brokerId(), 4, kLoopback);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(services.addrHosts.empty());
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(BrokerConnectTest, ABrokerPortThatIsNoPortFailsTheConnection) {
    configuration.put("ZQ_brokerport", "70000");
    EXPECT_EQ(broker()->connection(ORB_admin::brokerId(), 4, kLoopback), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120042});
}

TEST_F(BrokerConnectTest, WithoutABrokerPortThereIsNoConnection) {
    EXPECT_EQ(broker()->connection(ORB_admin::brokerId(), 4, kLoopback), nullptr);
    ASSERT_EQ(numbers(), std::vector<int>{120041});
    EXPECT_EQ(errors().at(0).severity(), FATAL);
}

TEST_F(RemoteImpTest, ASharedImplementationKeepsOneConnectionForAllObjects) {
    SharedImplementation imp(described());
    ServerConnection* first = imp.connection(numberedId(1), 1, "hostq");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(imp.connection(numberedId(2), 1, String()), first);
    // The caller's host is not used: the connection goes to the implementation's host.
    EXPECT_EQ(services.addrHosts, std::vector<std::string>{"hosta"});
    orbtest::Part part(numberedId(1));
    imp.subscribe(part.get());
    EXPECT_TRUE(first->isSubscribed(part.get()));
    delete first;  // as the request queue does with a lost connection
    EXPECT_EQ(imp.held(), nullptr);
    EXPECT_NE(imp.connection(numberedId(1), 1, String()), nullptr);
    EXPECT_EQ(services.addrHosts.size(), 2u);
}

TEST_F(RemoteImpTest, AnUnsharedImplementationConnectsEachObjectToTheHostOfItsServer) {
    services.objectHosts[1] = "hosta";
    services.objectHosts[2] = "hostb";
    ObjectImplementation imp(described(kPolicyUnshared));
    ServerConnection* one = imp.connection(numberedId(1), 1, String());
    ServerConnection* two = imp.connection(numberedId(2), 1, String());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(imp.connection(numberedId(1), 1, String()), one);
    EXPECT_EQ(services.addrHosts, (std::vector<std::string>{"hosta", "hostb"}));
    EXPECT_EQ(services.objectHostQuestions.size(), 2u);
    delete one;
    EXPECT_EQ(imp.entries().count(), 1);
}

TEST_F(RemoteImpTest, AnObjectWhoseHostIsUnknownIsAskedForAgainByItsNextRequest) {
    ObjectImplementation imp(described(kPolicyUnshared));
    EXPECT_EQ(imp.connection(numberedId(3), 1, String()), nullptr);
    EXPECT_EQ(imp.connection(numberedId(3), 1, String()), nullptr);
    EXPECT_EQ(services.objectHostQuestions.size(), 2u);
    EXPECT_EQ(imp.entries().count(), 1);
    services.objectHosts[3] = "hostc";
    EXPECT_NE(imp.connection(numberedId(3), 1, String()), nullptr);
    EXPECT_EQ(services.addrHosts, std::vector<std::string>{"hostc"});
}

TEST_F(RemoteImpTest, ABrokerImplementationKeepsAConnectionPerHostText) {
    BrokerImplementation imp(described(kPolicyBroker));
    ServerConnection* a = imp.connection(wire::target(), 4, "hostq");
    ServerConnection* b = imp.connection(wire::target(), 4, "hostr");
    ServerConnection* own = imp.connection(wire::target(), 4, String());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(imp.connection(wire::target(), 4, "hostq"), a);
    EXPECT_EQ(services.addrHosts, (std::vector<std::string>{"hostq", "hostr", "hosta"}));
    EXPECT_NE(imp.connections().lookup(String()), nullptr);  // filed under the empty text
    delete b;
    EXPECT_EQ(imp.connections().lookup("hostr"), nullptr);
    EXPECT_EQ(imp.connections().count(), 2u);
}

TEST_F(RemoteImpTest, ABrokerHostWhoseConnectionFailedIsNotTriedAgain) {
    services.addrResult = -1;
    BrokerImplementation imp(described(kPolicyBroker));
    EXPECT_EQ(imp.connection(wire::target(), 4, "hostq"), nullptr);
    services.addrResult = 0;
    EXPECT_EQ(imp.connection(wire::target(), 4, "hostq"), nullptr);
    EXPECT_EQ(services.addrHosts.size(), 1u);
    EXPECT_NE(imp.connection(wire::target(), 4, "hostr"), nullptr);
}

TEST_F(RemoteImpTest, DeletingAKindDeletesItsConnectionsAndTheirProxiesBecomeStale) {
    orbtest::Part p1(numberedId(1)), p2(numberedId(2)), p3(numberedId(3));
    {
        auto* imp = new BrokerImplementation(described(kPolicyBroker));
        imp->connection(wire::target(), 4, "hostq")->subscribe(ORB_object(p1.get()));
        imp->connection(wire::target(), 4, "hostr")->subscribe(ORB_object(p2.get()));
        imp->connection(wire::target(), 4, "hosts")->subscribe(ORB_object(p3.get()));
        delete imp;
    }
    for (const orbtest::Part* part : {&p1, &p2, &p3}) {
        EXPECT_EQ(part->get()->stateWord(), ORB_proxy::kStale);
    }
    {
        auto* imp = new ObjectImplementation(described(kPolicyUnshared));
        services.objectHosts[1] = "hosta";
        p1.get()->setStateWord(ORB_proxy::kPresent);
        imp->connection(numberedId(1), 1, String())->subscribe(ORB_object(p1.get()));
        imp->subscribe(p2.get());  // no connection for its object: nothing
        delete imp;
    }
    EXPECT_EQ(p1.get()->stateWord(), ORB_proxy::kStale);
}

TEST_F(RemoteImpTest, ProbesAreAllowedWhileNothingPinsTheImplementation) {
    SharedImplementation imp(described());
    EXPECT_TRUE(imp.probesAllowed());
    imp.pin();
    imp.pin();
    imp.unpin();
    EXPECT_FALSE(imp.probesAllowed());
    imp.unpin();
    EXPECT_TRUE(imp.probesAllowed());
    EXPECT_EQ(imp.remote(), &imp);
    EXPECT_EQ(imp.local(), nullptr);
}

TEST_F(RemoteImpTest, TheRemoteSideMakesTheKindThePolicyAsksFor) {
    services.byId[orbtest::kRemoteImp] = described(kPolicyUnshared);
    Implementation* made = admin()->remoteEntryFor(orbtest::kRemoteImp);
    EXPECT_NE(dynamic_cast<ObjectImplementation*>(made), nullptr);
    ImpDescriptor shared = described(kPolicyExternal);
    shared.implemId = orbtest::kRemoteImp + 1;
    services.byId[shared.implemId] = shared;
    EXPECT_NE(dynamic_cast<SharedImplementation*>(admin()->remoteEntryFor(shared.implemId)), nullptr);
}

}  // namespace

}  // namespace remote_imp_test
