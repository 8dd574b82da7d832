// Tests of name requests: the request's golden message, the failure report of each completion
// code, a service nobody serves (through the ORB's own request queue), the name dispatch with
// and without a registered handler (through the loopback transport), and the handler
// registration.
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "WireLoopback.h"
#include "orb/NameServiceRequest.h"
#include "orb/RequestQueue.h"
#include "orb/ValueArgs.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace name_service_request_test {

namespace {

using orbtest::Decoder;

// A handler whose answers are known in advance: it keeps the name it was asked for and builds the
// result from it, so a test can tell whether the handler ran and whether its result came back. An
// empty asked means that resolve was never called with a name.
class Resolver : public NameHandler {
public:
    int resolve(const String& name, String& result) override {
        asked = name.chars();
        result = (std::string("resolved ") + name.chars()).c_str();
        return answer;
    }
    std::string asked;
    int answer = 3;
};

// Runs both ends of a name request in one process: the transport hands what the request sent to
// ORB_nameDispatch and gives its reply back to the caller. The service "names" is described as a
// remote implementation, so that requests for it find somewhere to go.
class NameRequestTest : public orbtest::OrbTest {
protected:
    void SetUp() override {
        orbtest::OrbTest::SetUp();
        // The registration is static and outlives a test, so it is cleared on both sides of each
        // one; otherwise a handler from elsewhere could answer in the test that expects none.
        NameHandler::setRegistered(nullptr);
        admin()->setTransportSeam(&transport);
        brokerKnows(orbtest::describe(orbtest::kRemoteImp, "names", kPolicyShared));
        transport.serve = [](const RequestHeader& header, ORB_istream& arguments) {
            return ORB_nameDispatch(header.target, arguments);
        };
    }
    void TearDown() override {
        NameHandler::setRegistered(nullptr);
        orbtest::OrbTest::TearDown();
    }

    wire::LoopbackTransport transport;
};

TEST_F(NameRequestTest, TheRequestIsItsPackedInputAlone) {
    int answer = -1;
    String name = "alpha";
    String text;
    ORB_IntArg answerArg(ORB_AbstractArgument::kOutput);
    ORB_StringArg nameArg(ORB_AbstractArgument::kInput);
    ORB_StringArg textArg(ORB_AbstractArgument::kOutput);
    answerArg.value = &answer;
    nameArg.value = &name;
    textArg.value = &text;
    // The argument list ends with a null pointer. Only nameArg carries the input flag, so of the
    // three values only "alpha" goes into the request.
    ORB_AbstractArgument* list[] = {&answerArg, &nameArg, &textArg, nullptr};
    // Flag 0 leaves the values with the caller. They are locals here, so a list that owned them
    // would free stack memory.
    ORB_Args args(list, 0);
    NameServiceRequest request("names", "alpha", &args);
    ASSERT_EQ(request.invoke(0), 0);
    EXPECT_EQ(transport.requestHex, wire::kNameRequest);
}

TEST_F(NameRequestTest, WithoutAHandlerTheAnswerIsMinusOneEmptyAnd120065) {
    String result = "before";
    EXPECT_EQ(admin()->resolveName("names", "alpha", result), -1);
    EXPECT_STREQ(result.chars(), "");
    EXPECT_EQ(numbers(), std::vector<int>{120065}) << "the server's message arrives in the error list";
    EXPECT_EQ(errors().at(0).severity(), ERROR);

    // The last two words are the packed outputs: ffffffff is the answer -1 and 00000000 the length
    // of the empty result.
    const std::string expectedReply = std::string("00000007" "00000000" "00000001") + wire::kNullAuth +
                                      "00000000" "00000000"
                                      "0000000c" "80000008" "ffffffff" "00000000";
    EXPECT_EQ(transport.replyHex, expectedReply);
    // 24 hex digits are the first three words of the error list; the third, 0001d501, is 120065 in
    // hexadecimal.
    EXPECT_EQ(transport.errorListHex.substr(0, 24), "00000001" "00000002" "0001d501");
}

TEST_F(NameRequestTest, ARegisteredHandlerResolvesTheName) {
    Resolver resolver;
    NameHandler::setRegistered(&resolver);
    String result;
    EXPECT_EQ(NameServiceRequest::resolve("names", "alpha", result), 3);
    EXPECT_EQ(resolver.asked, "alpha");
    EXPECT_STREQ(result.chars(), "resolved alpha");
    EXPECT_TRUE(numbers().empty());
}

// Without a reply there are no outputs to unpack, so the caller's string stays as it was. This
// differs from the case without a handler, where a reply does arrive and empties the result.
TEST_F(NameRequestTest, AFailedRequestLeavesTheResultAndAnswersMinusOne) {
    transport.code = ORB_TransportSeam::kConnectionLost;
    String result = "unchanged";
    EXPECT_EQ(NameServiceRequest::resolve("names", "alpha", result), -1);
    EXPECT_STREQ(result.chars(), "unchanged");
    EXPECT_EQ(numbers(), std::vector<int>{120063});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("names"), std::string::npos);
}

TEST_F(NameRequestTest, ARequestTheServiceNeverSawNamesTheNameAndTheService) {
    struct Case {
        int code;
        std::vector<int> expected;
    };
    // The first two codes mean that the request never left, and only these end with 120051. After
    // the other three the service may have seen the request, so a single error reports the code
    // itself.
    const Case cases[] = {
        {ORB_TransportSeam::kNoConnection, {120020, 120051}},
        {ORB_TransportSeam::kSendFailed, {120056, 120051}},
        {ORB_TransportSeam::kReceiveFailed, {120057}},
        {ORB_TransportSeam::kTimedOut, {120014}},
        {ORB_TransportSeam::kConnectionLost, {120063}},
    };
    for (const Case& c : cases) {
        // The error list gathers across calls, so each case starts with an empty one.
        errors().clear();
        transport.code = c.code;
        String result;
        EXPECT_EQ(NameServiceRequest::resolve("names", "alpha", result), -1) << c.code;
        EXPECT_EQ(numbers(), c.expected) << c.code;
        if (c.expected.back() == 120051) {
            const std::string text = errors().at(errors().count() - 1).text().chars();
            // The search for the service starts where the name was found, which checks the order
            // of the two in the text.
            const size_t name = text.find("alpha");
            ASSERT_NE(name, std::string::npos) << text;
            EXPECT_NE(text.find("names", name), std::string::npos) << "the name, then the service";
            EXPECT_EQ(errors().at(errors().count() - 1).severity(), ERROR);
        }
    }
}

// The ORB's request queue, counting the connections it is asked to make.
class CountingQueue : public RequestQueue {
public:
    // Counts the call and then lets the real queue do its work, so the test sees the queue's true
    // behaviour.
    ServerConnection* connection(RemoteImp& implementation, const OBID& target, methId_t method,
                                 const String& host) override {
        ++asked;
        return RequestQueue::connection(implementation, target, method, host);
    }
    int asked = 0;
};

TEST_F(NameRequestTest, AServiceNoImplementationServesSendsNothingAndEndsWith120051) {
    CountingQueue queue;
    admin()->setTransportSeam(&queue);
    String result = "unchanged";
    EXPECT_EQ(NameServiceRequest::resolve("nobody", "alpha", result), -1);
    // The queue is a local, so the loopback transport goes back in before the queue is destroyed
    // and admin() would keep a dangling pointer.
    admin()->setTransportSeam(&transport);
    EXPECT_EQ(queue.asked, 0) << "no connection is made, so nothing can be sent";
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_STREQ(result.chars(), "unchanged");
    // The errors stand in the order they were pushed: first the failed search for an
    // implementation, then 120020 and 120051, the same pair that kNoConnection gives.
    EXPECT_EQ(numbers(), (std::vector<int>{120072, 120033, 120020, 120051}));
    const std::string text = errors().at(errors().count() - 1).text().chars();
    EXPECT_NE(text.find("nobody"), std::string::npos) << text;
}

TEST_F(NameRequestTest, TheConnectionIsTheNamedServicesOne) {
    NameServiceRequest request("names", "alpha", nullptr);
    request.connection();
    EXPECT_EQ(transport.connectionCalls, 1);
    EXPECT_EQ(transport.askedMethod, 0u);

    NameServiceRequest unknown("nobody", "alpha", nullptr);
    EXPECT_EQ(unknown.connection(), nullptr);
    EXPECT_EQ(numbers(), (std::vector<int>{120072, 120033}));
    // Still 1 from the first request: for an unknown service the transport is not even asked.
    EXPECT_EQ(transport.connectionCalls, 1);
}

TEST_F(NameRequestTest, AnInputThatDoesNotReadGivesNoList) {
    Resolver resolver;
    NameHandler::setRegistered(&resolver);
    // The string claims 9 bytes but only the three of "abc" follow, so reading the name fails.
    Decoder in(std::string("00000009" "616263"));
    EXPECT_EQ(ORB_nameDispatch(OBID::nil(), in.stream()), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120018});
    EXPECT_EQ(resolver.asked, "") << "the handler is not asked";
}

TEST(NameHandlerTest, DestroyingTheRegisteredHandlerLeavesNone) {
    // Made on the heap so that the test can destroy it midway and look at the registration
    // afterwards.
    auto* registered = new Resolver;
    NameHandler::setRegistered(registered);
    {
        Resolver other;
    }
    EXPECT_EQ(NameHandler::registered(), registered) << "another handler leaves the registration alone";
    delete registered;
    EXPECT_EQ(NameHandler::registered(), nullptr);
}

}  // namespace

}  // namespace name_service_request_test
