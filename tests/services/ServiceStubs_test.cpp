// The generated stubs of ORBProcess and ORBClient: the starting values of an unreachable
// service, an attached implementation answering without a request, an inherited method sent
// under its declaring class, a handle result, the images with one record per level and the
// base part once, and null handles on the wire.
#include "tests/services/ServiceWorld.h"

#include "orb/ORB_object.h"
#include "orb/PackedObject.h"
#include "orb/ValueArgs.h"
#include "orb/HandleArgs.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_proxy.h"
#include "services/ORBProcess_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace service_stubs_test {

namespace {

using namespace servicetest;

// An in-process ORBProcess with fixed answers, which differ from the starting values of the stub.
// It can report its own destruction through a flag of the test.
class Process : public ORBProcess_interface {
public:
    // The flag is optional and not owned; when given, it must outlive the stub that will own this
    // object.
    explicit Process(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Process() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }
    String host() override { return "processhost"; }
    int pid() override { return 77; }
    String owner() override { return "bob"; }

private:
    // Written once, by the destructor; null when the test does not care.
    bool* destroyed_;
};

// An in-process ORBClient that also answers the methods inherited from ORBProcess, with values
// different from Process's so that a mix-up would show.
class Client : public ORBClient_interface {
public:
    String host() override { return "clienthost"; }
    int pid() override { return 78; }
    String owner() override { return "carl"; }
    BrokerImplemServer server() override { return server_; }
    String commandLine() override { return line; }
    int setCommandLine(const String& cmdLine) override {
        line = cmdLine;
        return 0;
    }

    // Left as the default null handle, so server() answers null from the implementation as well.
    BrokerImplemServer server_;
    // Public so that a test can compare what setCommandLine() stored with what commandLine() gives
    // back.
    String line = "tool -x";
};

// Adds nothing to the service world; it gives these tests a suite name of their own.
class ServiceStubsTest : public ServiceTest {};

// A call that cannot be sent returns the value its result started with: -1 for an int, an empty
// string, a null handle. Three calls on the process and four on the client make the 7 invocations.
TEST_F(ServiceStubsTest, AnUnreachableServiceAnswersTheStartingValuesWithItsErrors) {
    transport.code = ORB_TransportSeam::kNoConnection;
    ORBProcess process(idOf("ORBProcess", 1));
    ASSERT_FALSE(process.isNull());
    EXPECT_EQ(process->stateWord(), ORB_proxy::kStale);
    EXPECT_EQ(process->pid(), -1);
    // One failed call leaves two errors, so the four client calls counted below give 8.
    EXPECT_EQ(numbers(), (std::vector<int>{120020, 120048}));
    EXPECT_EQ(process->host(), String(""));
    EXPECT_EQ(process->owner(), String(""));

    ORBClient client(idOf("ORBClient", 2));
    // Drops the errors of the three process calls, which would otherwise add to the count of 8.
    errors().clear();
    EXPECT_TRUE(client->server().isNull());
    EXPECT_EQ(client->commandLine(), String(""));
    EXPECT_EQ(client->setCommandLine("tool"), -1);
    EXPECT_EQ(client->pid(), -1);
    EXPECT_EQ(errors().count(), 8) << "each call left its failure";
    EXPECT_EQ(transport.invocations, 7);
}

// With an implementation attached neither a request nor an image is needed. The state word stays
// kNotFetched until state2() is asked, which then gives kPresent without fetching.
TEST_F(ServiceStubsTest, AnAttachedImplementationAnswersWithoutARequest) {
    ORBProcess process(idOf("ORBProcess", 1));
    process.get()->setLocalObject(new Process);
    EXPECT_EQ(process.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(process->pid(), 77);
    EXPECT_EQ(process->host(), String("processhost"));
    EXPECT_EQ(process->owner(), String("bob"));
    EXPECT_EQ(process.get()->state2(), ORB_proxy::kPresent);
    EXPECT_NE(process.get()->localInterface(), nullptr);

    ORBClient client(idOf("ORBClient", 2));
    // The stub owns the object; the plain pointer is kept to look at the line it stores.
    auto* implementation = new Client;
    client.get()->setLocalObject(implementation);
    EXPECT_EQ(client->host(), String("clienthost")) << "the base stub's method reaches the client implementation";
    EXPECT_EQ(client->pid(), 78);
    EXPECT_EQ(client->setCommandLine("tool -y"), 0);
    EXPECT_EQ(implementation->line, String("tool -y"));
    EXPECT_EQ(client->commandLine(), String("tool -y"));
    EXPECT_TRUE(client->server().isNull());
    EXPECT_EQ(client.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_EQ(remote.imageRequests, 0);
    EXPECT_TRUE(numbers().empty());
}

// The counterpart of the test above: with nothing attached, state2() reaches kPresent by
// requesting the image once from the remote side.
TEST_F(ServiceStubsTest, WithoutAnImplementationState2FetchesTheImage) {
    ORBProcess process(idOf("ORBProcess", 1));
    // ORBProcess is the one level with a record here, so a single closed record makes a complete
    // image.
    remote.serveImage = [](const OBID&, PackedObject& image) {
        image.putClassName("ORBProcess");
        image.endOfRecord();
    };
    EXPECT_EQ(process.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(remote.imageRequests, 1);
}

// The handle is the stub's one holder, so the end of the block destroys the stub, the
// implementation with it, and the ORB's entry for the identifier.
TEST_F(ServiceStubsTest, TheImplementationIsDestroyedWithTheStub) {
    // Declared outside the block because the implementation's destructor writes to it when the
    // block ends.
    bool destroyed = false;
    {
        ORBProcess process(idOf("ORBProcess", 1));
        process.get()->setLocalObject(new Process(&destroyed));
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(admin()->findProxy(idOf("ORBProcess", 1)), nullptr);
}

// pid() is declared by ORBProcess and goes out as its row 2, though it is called on a client.
// setCommandLine() goes out as row 3 of ORBClient. Both have an int result, so one reply serves
// both calls.
TEST_F(ServiceStubsTest, AnInheritedMethodGoesOutUnderTheDeclaringClass) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    // The list ends with a null pointer. The list, the argument and args are locals that the
    // answer refers to, so they have to live until the last call.
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    result.value = 4242;
    answer = [&](ORB_istream&) -> ORB_Args* { return &args; };
    ORBClient client(idOf("ORBClient", 2));
    EXPECT_EQ(client->pid(), 4242);
    EXPECT_EQ(client->setCommandLine("tool"), 4242);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"ORBProcess", "ORBClient"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{2, 3}));
    EXPECT_TRUE(numbers().empty());
}

// One answer serves both requests: it reads a string and replies with a handle. The int result of
// setCommandLine() is left unchecked, since the reply is made for server().
TEST_F(ServiceStubsTest, AnInputReachesTheServerAndAHandleResultComesBack) {
    std::string received;
    const OBID server = idOf("BrokerImplemServer", 9);
    ORB_ValuedObjArg<BrokerImplemServer> result(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        String line;
        arguments >> line;
        received = line.chars();
        result.value = BrokerImplemServer(server);
        return &args;
    };
    ORBClient client(idOf("ORBClient", 2));
    client->setCommandLine("tool -z");
    // Compared before server() is called, because that call runs the answer again and overwrites
    // the received text.
    EXPECT_EQ(received, "tool -z");
    const BrokerImplemServer answered = client->server();
    ASSERT_FALSE(answered.isNull());
    EXPECT_EQ(answered.get()->id().compare(server), 0);
    EXPECT_TRUE(numbers().empty());
    result.value = BrokerImplemServer();
}

// Packing twice into one image writes the class records twice but the ORB_proxy part once, seen in
// the single subscription at the local implementation.
TEST_F(ServiceStubsTest, AnImageHoldsOneRecordPerLevelAndTheBasePartOnce) {
    // The identifier names the local implementation, which is where the subscription made by
    // packing is recorded.
    ORBClient client(idOf("ORBClient", 2, kLocalImp));
    PackedObject image(PackedObject::kEncode);
    client.get()->packObject(image);
    client.get()->packObject(image);
    EXPECT_EQ(local->subscribed.size(), 1u) << "the ORB_proxy part is packed once per image";

    PackedObject expected(PackedObject::kEncode);
    // The image must hold ORBProcess and then ORBClient, two times over, with nothing between
    // them.
    for (int twice = 0; twice < 2; ++twice) {
        expected.putClassName("ORBProcess");
        expected.endOfRecord();
        expected.putClassName("ORBClient");
        expected.endOfRecord();
    }
    ASSERT_TRUE(image.good());
    EXPECT_EQ(orbtest::toHex(image.unreadData(), image.unreadCount()),
              orbtest::toHex(expected.unreadData(), expected.unreadCount()));

    // The packed bytes are copied into an image opened for decoding and unpacked into a stub with
    // another identifier, which brings the subscriptions to 2.
    std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    PackedObject read(PackedObject::kDecode);
    orbtest::FakeRemote::appendBytes(read, bytes);
    ORBClient other(idOf("ORBClient", 3, kLocalImp));
    other.get()->unpackObject(read);
    EXPECT_TRUE(read.good());
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(local->subscribed.size(), 2u) << "the unpacked stub's ORB_proxy part once";
}

// The image ends after the base level. Unpacking then finds no record for the ORBClient level, and
// the failure is left in the stream's state.
TEST_F(ServiceStubsTest, AnImageWithoutTheClientRecordFails) {
    PackedObject sent(PackedObject::kEncode);
    sent.putClassName("ORBProcess");
    sent.endOfRecord();
    std::vector<char> bytes(sent.unreadData(), sent.unreadData() + sent.unreadCount());
    PackedObject read(PackedObject::kDecode);
    orbtest::FakeRemote::appendBytes(read, bytes);
    ORBClient client(idOf("ORBClient", 3));
    client.get()->unpackObject(read);
    EXPECT_FALSE(read.good());
}

// A null handle is written as the nil identifier, byte for byte, and a handle with a stub as that
// stub's identifier.
TEST_F(ServiceStubsTest, ANullHandleTravelsAsTheNilIdentifierAndReadsBackNull) {
    EXPECT_EQ(hexOf(ORBClient()), hexOf(OBID::nil()));
    orbtest::Decoder in(hexOf(OBID::nil()));
    // Starts with a stub, so the null found afterwards shows that reading replaced the old handle.
    ORBClient read(idOf("ORBClient", 4));
    in.stream() >> read;
    EXPECT_TRUE(in.stream().good());
    EXPECT_TRUE(read.isNull());

    ORBProcess process(idOf("ORBProcess", 5));
    EXPECT_EQ(hexOf(process), hexOf(idOf("ORBProcess", 5)));
}

// Narrowing to the base class gives a handle on the same stub, not a new one. Narrowing a plain
// process to ORBClient gives null, and so does building an ORBClient from an identifier whose
// class is ORBProcess.
TEST_F(ServiceStubsTest, AClientIsAProcessButNotTheOtherWayRound) {
    ORBClient client(idOf("ORBClient", 2));
    const ORBProcess asProcess = ORBProcess::narrow(ORB_object(client.get()));
    ASSERT_FALSE(asProcess.isNull());
    EXPECT_EQ(asProcess.get(), static_cast<ORBProcess_proxy*>(client.get()));
    ORBProcess process(idOf("ORBProcess", 1));
    EXPECT_TRUE(ORBClient::narrow(ORB_object(process.get())).isNull());
    EXPECT_TRUE(ORBClient(idOf("ORBProcess", 1)).isNull()) << "an identifier of another class";
}

}  // namespace

}  // namespace service_stubs_test
