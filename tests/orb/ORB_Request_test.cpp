// Tests of requests: the golden messages of the request kinds this layer writes, bodies that
// do not pack or unpack, object images only in results, invocation and its failure reports.
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "WireLoopback.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Request.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_request_test {

namespace {

using orbtest::Encoder;

// An argument that fails the stream it is written to or read from.
class Breaking : public ORB_AbstractArgument {
public:
    explicit Breaking(uint32_t mode) : ORB_AbstractArgument(mode) {}
    // Setting the flag fails the stream without putting out a byte, so a test can see exactly what
    // the request wrote before its arguments.
    void write(ORB_ostream& out) override { out.setFlag(); }
    void read(ORB_istream& in) override { in.setFlag(); }
    void release() override {}
};

// Encodes a whole message, header and body, with an empty delta sequence, and answers it as hex
// text that can be compared with the fixtures or with a second encoding.
std::string messageOf(AbstractRequest& request, uint32_t xid = wire::kXid) {
    opaque_auth credential;
    ClientAuth::encode(wire::credentialFields(), credential);
    Encoder out;
    RequestHeader::writeMessage(out.stream(), xid, credential, opaque_auth(),
                                ORB_Sequence<ObjectDelta>(), request);
    return out.hex();
}

class RequestTest : public orbtest::OrbTest {
protected:
    void SetUp() override {
        orbtest::OrbTest::SetUp();
        // From here on the requests of a test reach the member transport, whose code, serve and
        // shapeReply settings decide how a call ends.
        admin()->setTransportSeam(&transport);
    }
    std::string text(int index) { return errors().at(index).text().chars(); }

    // GoogleTest builds a new fixture object for each test, so what one test sets here does not
    // reach the next.
    wire::LoopbackTransport transport;
};

TEST_F(RequestTest, AnObjectCallIsWrittenByteForByte) {
    int n = 42;
    int result = -1;
    ORB_IntArg resultArg(ORB_AbstractArgument::kOutput);
    ORB_IntArg nArg(ORB_AbstractArgument::kInput);
    // The arguments hold pointers to the caller's variables and not the values, so n and result
    // must live as long as the request is used.
    resultArg.value = &result;
    nArg.value = &n;
    // The list ends with a null pointer. The result argument stands first and the inputs follow
    // it.
    ORB_AbstractArgument* list[] = {&resultArg, &nArg, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(wire::target(), wire::kPartClass, 1, &args);

    opaque_auth credential;
    ClientAuth::encode(wire::credentialFields(), credential);
    ORB_Sequence<ObjectDelta> deltas;
    *deltas.at(0, 1) = ObjectDelta(wire::target(), ObjectDelta::kReleased);
    Encoder out;
    RequestHeader::writeMessage(out.stream(), wire::kXid, credential, opaque_auth(), deltas, request);
    EXPECT_EQ(out.hex(), wire::kObjectCallRequest);
    EXPECT_TRUE(numbers().empty());

    EXPECT_EQ(messageOf(request), messageOf(request)) << "the body is built afresh for every write";
}

TEST_F(RequestTest, APlainRequestHasNoBody) {
    AbstractRequest plain(AbstractRequest::kPlain);
    EXPECT_EQ(messageOf(plain), wire::kPlainRequest);
}

TEST_F(RequestTest, ArgumentsThatDoNotPackFailTheMessageWith120018) {
    Breaking broken(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* list[] = {&broken, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(wire::target(), wire::kPartClass, 1, &args);
    Encoder out;
    // Streams the request alone, without the message header, so the hex text below holds only what
    // the request itself put out.
    out.stream() << request;
    EXPECT_FALSE(out.stream().good());
    // The kind is one word of four bytes, written before the arguments are packed. The later
    // failure fails the stream but does not take that word back.
    EXPECT_EQ(out.hex(), "00000001") << "nothing follows the kind";
    EXPECT_EQ(numbers(), std::vector<int>{120018});
}

TEST_F(RequestTest, RequestArgumentsCarryNoImagesAndResultsDo) {
    addLocal(orbtest::kLocalImp);
    orbtest::Part part(orbtest::newId("Part", orbtest::kLocalImp));
    // State and value are set by hand so that there is something an image could carry: 31 must
    // stay out of the request and come back with the reply.
    part.get()->setStateWord(ORB_proxy::kPresent);
    part.get()->value = 31;

    ORB_Arg<orbtest::Part> input(ORB_AbstractArgument::kInput);
    input.value = &part;
    orbtest::Part answer;
    ORB_Arg<orbtest::Part> output(ORB_AbstractArgument::kOutput);
    output.value = &answer;
    ORB_AbstractArgument* list[] = {&output, &input, nullptr};
    ORB_Args args(list, 0);

    std::string sentArguments;
    // Plays the server: it keeps a copy of the raw argument bytes, reads the reference into the
    // result and gives that back as the reply's arguments.
    transport.serve = [&](const RequestHeader&, ORB_istream& in) -> ORB_Args* {
        MemRecStream& block = dynamic_cast<MemRecStream&>(in);
        // Must come before the extraction below, which moves the read position past the argument
        // bytes.
        sentArguments = orbtest::toHex(block.unreadData(), block.unreadCount());
        // These are static because the reply is still used after the lambda has returned; locals
        // would be gone by then.
        static orbtest::Part served;
        static ORB_ValuedArg<orbtest::Part> result(ORB_AbstractArgument::kOutput);
        static ORB_AbstractArgument* replyList[] = {&result, nullptr};
        static ORB_Args reply(replyList, 0);
        in >> result.value;
        return &reply;
    };
    // Runs when the result is already packed but not yet read by the client. Setting the value to
    // 0 at that moment leaves the reply's image as the only source of the 31 checked below.
    transport.shapeReply = [&](ReplyHeader&) {
        part.get()->value = 0;  // the client's copy, until the reply's image arrives
        part.get()->setStateWord(ORB_proxy::kStale);
    };
    ORB_Request request(part.get()->id(), orbtest::kPartInfo, 1, &args);
    ASSERT_EQ(request.invoke(0), 0);

    Encoder bareId;
    bareId.stream() << part.get()->id();
    // Skips eight hex digits, the four bytes ahead of the identifier. All the rest must equal the
    // bare identifier, so neither an image nor an empty block may follow it.
    EXPECT_EQ(sentArguments.substr(8), bareId.hex()) << "a reference in a request is its identifier alone";
    // Both sides run in one process, so the reference in the reply leads back to the proxy the
    // client already has.
    EXPECT_EQ(answer.get(), part.get());
    EXPECT_EQ(part.get()->value, 31) << "the result carried the object's image";
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(RequestTest, AnAnsweredCallAppendsTheServersMessages) {
    // Client and server share one exception handler here. The exact list below therefore also
    // shows that each message arrives once, with no second copy left over from the serving side.
    transport.serve = [](const RequestHeader&, ORB_istream&) -> ORB_Args* {
        ExceptionHandler::instance().add(Message(WARNING, 120038, MessageTemplate::literal("first")));
        // The percent sign checks that a text from the server is taken literally and not as a
        // format.
        ExceptionHandler::instance().add(Message(ERROR, 120065, MessageTemplate::literal("100% second")));
        return nullptr;
    };
    AbstractRequest plain(AbstractRequest::kPlain);
    ASSERT_EQ(plain.invoke(0), 0);
    ASSERT_EQ(numbers(), (std::vector<int>{120038, 120065}));
    EXPECT_EQ(text(1), "100% second");
    EXPECT_EQ(plain.errors().count(), 0) << "the request's own list is emptied";

    errors().clear();
    // With no serve function the reply is accepted but carries no messages, so the cleared stack
    // has to stay empty.
    transport.serve = nullptr;
    ASSERT_EQ(plain.invoke(ORB_TransportSeam::kOneWay), 0);
    EXPECT_TRUE(numbers().empty()) << "an empty error list leaves the stack unchanged";
    EXPECT_EQ(transport.lastFlags, ORB_TransportSeam::kOneWay);
}

TEST_F(RequestTest, AResultThatDoesNotUnpackIs120018) {
    int result = -1;
    ORB_IntArg resultArg(ORB_AbstractArgument::kOutput);
    resultArg.value = &result;
    ORB_AbstractArgument* list[] = {&resultArg, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(wire::target(), wire::kPartClass, 1, &args);
    transport.serve = nullptr;  // an accepted reply without result bytes
    // The exchange itself succeeded, so invoke answers 0 even though the result is missing. The
    // caller learns of it only from the error stack, and result keeps its -1.
    EXPECT_EQ(request.invoke(0), 0);
    EXPECT_EQ(numbers(), std::vector<int>{120018});
    EXPECT_EQ(result, -1);
}

TEST_F(RequestTest, ARejectedReplyRaisesItsErrorThroughTheRequest) {
    transport.shapeReply = [](ReplyHeader& reply) { reply.setRejected(ReplyHeader::kAuthError, 2); };
    AbstractRequest plain(AbstractRequest::kPlain);
    // A rejection is still a reply that arrived, so the answer is 0 and only message 120003 tells
    // of the refusal.
    EXPECT_EQ(plain.invoke(0), 0);
    EXPECT_EQ(numbers(), std::vector<int>{120003});
}

TEST_F(RequestTest, FailedInvocationsReportTheirCode) {
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared, "hosta"));
    const OBID target = orbtest::newId("Part", orbtest::kRemoteImp);
    // Each row gives the transport's code and the messages expected from an ordinary request and
    // from one for a given host. After kSendFailed both begin with 120056, then 120048 turns into
    // 120049 when a host was given. After kFailedAfterReply invoke answers -1 without adding a
    // message.
    const struct {
        int code;
        std::vector<int> plain;
        std::vector<int> hostSpecific;
    } cases[] = {
        {ORB_TransportSeam::kNoConnection, {120020, 120048}, {120020, 120049}},
        {ORB_TransportSeam::kSendFailed, {120056, 120048}, {120056, 120049}},
        {ORB_TransportSeam::kReceiveFailed, {120057}, {120057}},
        {ORB_TransportSeam::kFailedAfterReply, {}, {}},
        {ORB_TransportSeam::kTimedOut, {120014}, {120014}},
        {ORB_TransportSeam::kConnectionLost, {120063}, {120063}},
    };
    for (const auto& c : cases) {
        transport.code = c.code;
        // Messages pile up and the checks compare the whole list, so it is emptied before each of
        // the two requests.
        errors().clear();
        ORB_Request request(target, orbtest::kPartInfo, 1, nullptr);
        EXPECT_EQ(request.invoke(0), -1) << c.code;
        EXPECT_EQ(numbers(), c.plain) << c.code;

        errors().clear();
        ORB_HostSpecificRequest atHost(target, "hostz", orbtest::kPartInfo, 1, nullptr);
        EXPECT_EQ(atHost.invoke(0), -1) << c.code;
        EXPECT_EQ(numbers(), c.hostSpecific) << c.code;
    }
}

TEST_F(RequestTest, FailureMessagesNameTheImplementationTheHostAndTheTimeOut) {
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared, "hosta"));
    const OBID target = orbtest::newId("Part", orbtest::kRemoteImp);

    // This code yields two messages: the first names the implementation and its host, the second
    // the method's signature and the class.
    transport.code = ORB_TransportSeam::kSendFailed;
    ORB_Request request(target, orbtest::kPartInfo, 1, nullptr);
    request.invoke(0);
    EXPECT_NE(text(0).find("remote_service"), std::string::npos);
    EXPECT_NE(text(0).find("hosta"), std::string::npos);
    EXPECT_NE(text(1).find("touch()"), std::string::npos);
    EXPECT_NE(text(1).find("Part"), std::string::npos);

    errors().clear();
    // The directory gives hosta for this implementation, so finding hostz in both texts shows that
    // the request's own host is used.
    ORB_HostSpecificRequest atHost(target, "hostz", orbtest::kPartInfo, 1, nullptr);
    atHost.invoke(0);
    EXPECT_NE(text(0).find("hostz"), std::string::npos) << "the given host wins";
    EXPECT_NE(text(1).find("hostz"), std::string::npos);

    errors().clear();
    transport.code = ORB_TransportSeam::kTimedOut;
    request.invoke(0);
    EXPECT_NE(text(0).find("60000"), std::string::npos) << text(0);

    errors().clear();
    // Called directly with a null pointer and an empty string, so there is nothing to take a name
    // from and the text has to show a placeholder.
    AbstractRequest::raiseFailure(ORB_TransportSeam::kConnectionLost, nullptr, String());
    EXPECT_NE(text(0).find("<unknown>"), std::string::npos);
}

TEST_F(RequestTest, AMethodIndexWithoutRowIsReportedAtConstruction) {
    // The class has no method row 9. The constructor already reports this, before any invoke, and
    // signature() answers a question mark instead of a null pointer.
    ORB_Request request(wire::target(), wire::kPartClass, 9, nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120045});
    EXPECT_STREQ(request.signature(), "?");
}

TEST_F(RequestTest, TheAsynchronousHalvesGoToTheTransport) {
    AbstractRequest plain(AbstractRequest::kPlain);
    EXPECT_EQ(plain.send(1), -1);
    EXPECT_EQ(plain.receive(1), -1);
    // The transport answers -1 to both calls, just as a missing transport would, so its counter is
    // what proves that they got there.
    EXPECT_EQ(transport.halves, 2);

    // Without a transport send, receive and invoke each answer -1 and report 120017. Exactly three
    // messages also means that the two calls above added none.
    admin()->setTransportSeam(nullptr);
    EXPECT_EQ(plain.send(1), -1);
    EXPECT_EQ(plain.receive(1), -1);
    EXPECT_EQ(plain.invoke(0), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120017, 120017, 120017}));
}

TEST_F(RequestTest, TheConnectionOfAnObjectCallIsTheLookUpsForItsTarget) {
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared));
    const OBID target = orbtest::newId("Part", orbtest::kRemoteImp);
    ORB_Request request(target, orbtest::kPartInfo, 1, nullptr);
    // The answer is ignored, because only the question matters: the transport's asked fields
    // record the target, the method index and the host it was called with.
    request.connection();
    EXPECT_EQ(transport.askedTarget, target);
    EXPECT_EQ(transport.askedMethod, 1u);
    // An ordinary request passes an empty host; the host-specific one below fills it in.
    EXPECT_EQ(transport.askedHost, "");

    ORB_HostSpecificRequest atHost(target, "hostz", orbtest::kPartInfo, 1, nullptr);
    atHost.connection();
    EXPECT_EQ(transport.askedHost, "hostz");
}

}  // namespace

}  // namespace orb_request_test
