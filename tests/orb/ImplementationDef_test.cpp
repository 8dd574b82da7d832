// The implementation handle: look-ups through the ORB administration on every use, the values
// answered for an id no implementation has, and the three find forms with the default
// protocol recognised by identity.
#include "orb/ImplementationDef.h"

#include "ConfigurationScope.h"
#include "LocalImpTestSupport.h"
#include "OrbTestWorld.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace implementation_def_test {

namespace {

using namespace orbtest;

// An id packs the number into the upper 16 bits and the version into the lower 16, so 99 and 1
// give 99 * 65536 + 1 = 6488065. The last test depends on this layout when it looks the same id up
// by number and version.
constexpr implemId_t kLocalId = (99u << 16) | 1;
// Number 77 is neither entered in the administration nor told to the broker, so a look-up fails at
// both.
constexpr implemId_t kUnknownId = (77u << 16) | 1;

// The fixture offers one implementation for each way a look-up can succeed: a local one held by
// the administration and a remote one that the broker knows.
class ImplementationDefTest : public OrbTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called by hand before its
        // world is used.
        OrbTest::SetUp();
        // The host "anyhost" differs from "localhost" on purpose: a test can then tell the fixed
        // local host from the described one.
        local = new TestLocalImp(describe(kLocalId, "callback", kPolicyShared, "anyhost"));
        admin()->enterLocalImplementation(local);
        ImpDescriptor remoteOne = describe(kRemoteImp, "remote_service", kPolicyShared);
        // The four values differ from one another, so a getter that answered the wrong field would
        // be noticed.
        remoteOne.linger = 3;
        remoteOne.report = 45;
        remoteOne.maxInstances = 2;
        remoteOne.maxClients = 9;
        brokerKnows(remoteOne);
    }

    ConfigurationScope configuration;
    TestLocalImp* local = nullptr;  // owned by the administration
};

TEST_F(ImplementationDefTest, ReadsTheFieldsOfTheImplementation) {
    const ImplementationDef def(kRemoteImp);
    EXPECT_EQ(def.implemId(), kRemoteImp);
    EXPECT_EQ(def.name(), String("remote_service"));
    EXPECT_EQ(def.host(), String("hosta"));
    EXPECT_EQ(def.protocol(), String("tcp"));
    EXPECT_EQ(def.linger(), 3);
    EXPECT_EQ(def.report(), 45);
    EXPECT_EQ(def.maxInstances(), 2);
    EXPECT_EQ(def.maxClients(), 9);
    EXPECT_EQ(errors().count(), 0);
}

// Both getters do a look-up, yet the broker's question count stays at zero, which shows that the
// administration's own entries are searched first.
TEST_F(ImplementationDefTest, ALocalImplementationIsFoundBeforeAskingTheBroker) {
    const ImplementationDef def(kLocalId);
    EXPECT_EQ(def.host(), String("localhost"));
    EXPECT_EQ(def.name(), String("callback"));
    EXPECT_EQ(remote.brokerQuestions, 0);
}

TEST_F(ImplementationDefTest, AnIdNoImplementationHasGivesEmptyAndMinusOne) {
    const ImplementationDef def(kUnknownId);
    EXPECT_TRUE(def.name().isEmpty());
    EXPECT_TRUE(def.host().isEmpty());
    EXPECT_TRUE(def.protocol().isEmpty());
    EXPECT_EQ(def.linger(), -1);
    EXPECT_EQ(def.report(), -1);
    EXPECT_EQ(def.maxInstances(), -1);
    EXPECT_EQ(def.maxClients(), -1);
    EXPECT_EQ(def.setHost("h"), -1);
    EXPECT_EQ(def.setProtocol("udp"), -1);
    EXPECT_EQ(def.setLinger(1), -1);
    EXPECT_EQ(def.setReport(1), -1);
    EXPECT_EQ(def.setMaxInstances(1), -1);
    EXPECT_EQ(def.setMaxClients(1), -1);
    // Only the broker look-up's own messages, once per operation.
    for (int i = 0; i < errors().count(); ++i) {
        const int number = errors().at(i).number();
        EXPECT_TRUE(number == 120071 || number == 120033) << number;
    }
    // Seven getters and six setters each look the id up afresh and push two messages, 26 in total.
    // A handle that remembered the failed look-up, or a constructor that did one of its own, would
    // change the count.
    EXPECT_EQ(errors().count(), 2 * 13);
}

TEST_F(ImplementationDefTest, SettersReachTheImplementationAndItsConfiguration) {
    const ImplementationDef def(kRemoteImp);
    EXPECT_EQ(def.setLinger(8), 0);
    EXPECT_EQ(def.setReport(-1), 0);
    EXPECT_EQ(def.setMaxInstances(1), 0);
    EXPECT_EQ(def.setMaxClients(4), 0);
    EXPECT_EQ(def.linger(), 8);
    // Here -1 is the stored value, while for an unknown id it means that nothing was found. The
    // result alone cannot tell the two apart.
    EXPECT_EQ(def.report(), -1);
    EXPECT_EQ(def.maxInstances(), 1);
    EXPECT_EQ(def.maxClients(), 4);
    EXPECT_EQ(configuration.value("ZQ_orb_maxclients__remote_service"), String("4"));
    EXPECT_EQ(def.setHost("hostz"), 0);
    EXPECT_EQ(def.host(), String("hostz"));
}

TEST_F(ImplementationDefTest, SetHostOnALocalImplementationAnswersItsRefusal) {
    const ImplementationDef def(kLocalId);
    EXPECT_EQ(def.setHost("hostz"), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
}

// A local implementation refuses any change of protocol with 120022, so the empty error stack
// proves that the default protocol leads to no set at all.
TEST_F(ImplementationDefTest, FindByIdWithTheDefaultProtocolKeepsTheProtocol) {
    auto found = ImplementationDef::find(kLocalId);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->implemId(), kLocalId);
    EXPECT_EQ(found->protocol(), String("tcp"));
    EXPECT_EQ(errors().count(), 0);
}

// The requested "tcp" is already the protocol in force, and the find still fails: the setter is
// called without comparing first.
TEST_F(ImplementationDefTest, FindByIdWithAnExplicitProtocolFailsOnALocalImplementation) {
    EXPECT_EQ(ImplementationDef::find(kLocalId, String("tcp")), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
}

// The string passed here has the same text as defaultProtocol() but is another object, so it
// counts as an explicit protocol and runs into the local refusal.
TEST_F(ImplementationDefTest, TheDefaultProtocolIsRecognisedByIdentityNotByText) {
    EXPECT_EQ(ImplementationDef::defaultProtocol(), String("default"));
    EXPECT_EQ(ImplementationDef::find(kLocalId, String("default")), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
}

TEST_F(ImplementationDefTest, FindByIdWithAProtocolSetsItOnARemoteImplementation) {
    auto found = ImplementationDef::find(kRemoteImp, String("udp"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->protocol(), String("udp"));
}

TEST_F(ImplementationDefTest, FindByIdOfAnUnknownImplementationIsNull) {
    EXPECT_EQ(ImplementationDef::find(kUnknownId), nullptr);
    EXPECT_EQ(numbers(), (std::vector<int>{120071, 120033}));
}

// Version 0 accepts whatever version the service has. Any other value must match it, and a
// mismatch gives null without pushing a message.
TEST_F(ImplementationDefTest, FindByNameChecksANonZeroVersion) {
    // kRemoteImp is version 1.
    struct Case {
        uint16_t version;
        bool found;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        auto found = ImplementationDef::find(String("remote_service"), c.version);
        EXPECT_EQ(found != nullptr, c.found) << c.version;
        if (found) {
            EXPECT_EQ(found->implemId(), kRemoteImp);
        }
    }
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ImplementationDefTest, FindByNameOfAServiceTheBrokerDoesNotKnowIsNull) {
    EXPECT_EQ(ImplementationDef::find(String("nobody"), 0), nullptr);
}

TEST_F(ImplementationDefTest, FindByNameHandsTheProtocolOn) {
    auto found = ImplementationDef::find(String("remote_service"), 0, String("udp"));
    ASSERT_NE(found, nullptr);
    // A second handle made from the id sees "udp", so the protocol was set on the implementation
    // and not merely kept in the handle that find returned.
    EXPECT_EQ(ImplementationDef(kRemoteImp).protocol(), String("udp"));
}

TEST_F(ImplementationDefTest, FindByNumberAndVersionUsesTheirId) {
    // The uint16_t casts select the form taking number and version, apart from the one taking a
    // whole id.
    auto found = ImplementationDef::find(uint16_t(99), uint16_t(1));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->implemId(), kLocalId);
    EXPECT_EQ(ImplementationDef::find(uint16_t(99), uint16_t(1), String("udp")), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
}

}  // namespace

}  // namespace implementation_def_test
