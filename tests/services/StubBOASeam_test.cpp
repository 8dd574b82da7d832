// The object adapter's announcements over the broker and name-server stubs, on the in-memory
// transport: where each goes and what it answers, and a handle of another service (or none),
// which is an unreachable service.
#include "tests/services/ServiceWorld.h"

#include "orb/AddrDescriptor.h"
#include "orb/ImpDescriptor.h"
#include "orb/ORB_object.h"
#include "orb/ValueArgs.h"
#include "services/StubBOASeam.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace stub_boaseam_test {

namespace {

using namespace servicetest;

// Answers each request with one int result and notes the identifier read first from it, so a test
// can check both directions of an announcement.
class StubBOASeamTest : public ServiceTest {
protected:
    // The base SetUp runs first, as it builds the ORB and the transport that calls `answer`. The
    // list gets its argument before ORB_Args is made from it, which is why reply is a pointer
    // created here and not a plain member.
    void SetUp() override {
        ServiceTest::SetUp();
        result.value = kAnswer;
        list[0] = &result;
        reply = std::make_unique<ORB_Args>(list, 0);
        // Each request overwrites sentObject, so a test has to compare it directly after the call
        // it is interested in.
        answer = [this](ORB_istream& arguments) -> ORB_Args* {
            arguments >> sentObject;
            return reply.get();
        };
    }
    // Gives the text of the newest error, or an empty string when there is none, so a failing
    // check can print it without indexing an empty stack.
    std::string lastMessage() { return errors().count() == 0 ? "" : errors().at(errors().count() - 1).text().chars(); }

    // Neither 0 nor -1, so a passed-on server answer cannot be confused with a plain success or a
    // failure.
    static constexpr int kAnswer = 3;
    StubBOASeam seam;
    OBID sentObject;
    ImpDescriptor implementation = orbtest::describe(kRemoteImp, "objects", kPolicyShared);
    AddrDescriptor address;

private:
    ORB_IntValuedArg result{ORB_AbstractArgument::kOutput};
    // The second element stays null and ends the list.
    ORB_AbstractArgument* list[2] = {};
    std::unique_ptr<ORB_Args> reply;
};

// Registering and unregistering an object's host are rows 14 and 15 of NameServer. The readiness
// of an object and of an implementation are rows 6 and 5 of Broker. In each case the server's 3
// comes back unchanged.
TEST_F(StubBOASeamTest, TheObjectsHostGoesToTheNameServerAndItsReadinessToTheBroker) {
    ORB_object names(idOf("NameServer", 1));
    ORB_object broker(idOf("Broker", 2));
    const OBID object = idOf("Part", 3);
    EXPECT_EQ(seam.registerObjectHost(names, object, "here"), kAnswer);
    EXPECT_EQ(sentObject.compare(object), 0);
    EXPECT_EQ(seam.unregisterObjectHost(names, object), kAnswer);
    EXPECT_EQ(seam.objIsReady(broker, implementation, object, address), kAnswer);
    EXPECT_EQ(seam.implIsReady(broker, implementation, address), kAnswer);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"NameServer", "NameServer", "Broker", "Broker"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{14, 15, 6, 5}));
    EXPECT_TRUE(numbers().empty());
}

// A handle of the wrong class is treated like an empty one: the answer is -1 with the single error
// 120093, whose text names the service that was wanted, and no request leaves.
TEST_F(StubBOASeamTest, AnotherServiceOrNoneIsAnUnreachableServiceAndNothingIsSent) {
    ORB_object broker(idOf("Broker", 2));
    ORB_object names(idOf("NameServer", 1));
    ORB_object none;
    const OBID object = idOf("Part", 3);
    // The calls are wrapped in lambdas so that each runs after the errors of the previous case are
    // cleared, and its label can go into a failure message.
    const std::pair<const char*, std::function<int()>> nameServerCases[] = {
        {"register with a broker", [&] { return seam.registerObjectHost(broker, object, "here"); }},
        {"register with none", [&] { return seam.registerObjectHost(none, object, "here"); }},
        {"unregister with a broker", [&] { return seam.unregisterObjectHost(broker, object); }},
    };
    for (const auto& c : nameServerCases) {
        errors().clear();
        EXPECT_EQ(c.second(), -1) << c.first;
        EXPECT_EQ(numbers(), std::vector<int>{120093}) << c.first;
        EXPECT_NE(lastMessage().find("name server"), std::string::npos) << c.first << ": " << lastMessage();
    }
    const std::pair<const char*, std::function<int()>> brokerCases[] = {
        {"object with the name server", [&] { return seam.objIsReady(names, implementation, object, address); }},
        {"implementation with none", [&] { return seam.implIsReady(none, implementation, address); }},
    };
    for (const auto& c : brokerCases) {
        errors().clear();
        EXPECT_EQ(c.second(), -1) << c.first;
        EXPECT_EQ(numbers(), std::vector<int>{120093}) << c.first;
        EXPECT_NE(lastMessage().find("broker"), std::string::npos) << c.first << ": " << lastMessage();
    }
    EXPECT_EQ(transport.invocations, 0);
}

// Here the handle is right, so the request is tried once and fails in the transport, unlike the
// wrong handles above, which never get that far.
TEST_F(StubBOASeamTest, AFailedRequestAnswersMinusOneWithTheOrbsMessages) {
    transport.code = ORB_TransportSeam::kNoConnection;
    ORB_object names(idOf("NameServer", 1));
    EXPECT_EQ(seam.registerObjectHost(names, idOf("Part", 3), "here"), -1);
    EXPECT_FALSE(numbers().empty());
    EXPECT_EQ(transport.invocations, 1);
}

}  // namespace

}  // namespace stub_boaseam_test
