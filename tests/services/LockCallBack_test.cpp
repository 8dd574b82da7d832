// The lock callback in one process: the stub made from a receiver and the one the factory
// makes, forwarding one identifier or a sequence in order, the receiver's base giveUp, the
// served rows of the older form, and install and uninstall with the real listeners and a
// double of the broker and name-server announcements.
#include "tests/services/ServiceWorld.h"

#include "tests/orb/ServingTestSupport.h"

#include "orb/BOA.h"
#include "orb/BOASeams.h"
#include "orb/ImplementationDef.h"
#include "orb/ClientAuth.h"
#include "orb/PackedObject.h"
#include "orb/RequestHeader.h"
#include "services/LockCallBack.h"
#include "services/RawLockCallBack_proxy.h"
#include "tests/orb/ConfigurationScope.h"

#include <algorithm>
#include <regex>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_call_back_test {

namespace {

using namespace servicetest;

// The upper 16 bits hold 99 and the lower 16 hold 1, so the value is 0x00630001, which the log and
// the test names write as 99.1.
constexpr implemId_t kCallBackImp = (99u << 16) | 1;

// A receiver that keeps the identifiers it is given.
class Receiver : public LockCallBack {
public:
    // Only the form for one identifier is overridden. A sequence reaches the receiver as one such
    // call per element, so this vector shows the order of both forms.
    void giveUp(const OBID& cacheLock) override { given.push_back(cacheLock); }
    std::vector<OBID> given;
};

// The broker's and name server's side of the object adapter: records the calls.
class Announcements : public BOA_ServiceSeam {
public:
    int implIsReady(ORB_object&, const ImpDescriptor&, const AddrDescriptor&) override {
        // Each method appends its own name before answering, so a test can compare the whole order
        // of calls and can also see that none were made.
        calls.push_back("implIsReady");
        return 0;
    }
    int objIsReady(ORB_object&, const ImpDescriptor& d, const OBID& o, const AddrDescriptor&) override {
        calls.push_back("objIsReady");
        readyImp = d.implemId;
        readyObject = o;
        // The identifier is recorded even when the answer is a refusal, because the answer is
        // given last.
        return objAnswer;
    }
    int registerObjectHost(ORB_object&, const OBID& o, const String&) override {
        calls.push_back("registerObjectHost");
        registered = o;
        return 0;
    }
    int unregisterObjectHost(ORB_object&, const OBID& o) override {
        calls.push_back("unregisterObjectHost");
        unregistered = o;
        return unregisterAnswer;
    }

    std::vector<std::string> calls;
    implemId_t readyImp = 0;
    OBID readyObject, registered, unregistered;
    // With 0 the announcement is accepted; with -1 install fails and leaves 116002. Set it before
    // calling install.
    int objAnswer = 0;
    // With -1 uninstall returns -1 and keeps the call-back. TearDown sets it back to 0 so that its
    // own uninstall can get through.
    int unregisterAnswer = 0;
};

// Equal sequence numbers give equal identifiers, so a test can build an expected value again
// instead of keeping the one it sent.
OBID cacheLock(uint32_t sequence) {
    return idOf("Model", sequence);
}

ORB_Sequence<OBID> cacheLocks(std::initializer_list<uint32_t> sequences) {
    ORB_Sequence<OBID> all;
    // Asking for one element at the current length makes room for it at the end. For {2, 3, 4} the
    // positions are 0, 1 and 2, so the order of the list is kept; an empty list leaves length at
    // 0.
    for (uint32_t s : sequences) *all.at(all.length, 1) = cacheLock(s);
    return all;
}

// A request datagram of a giveUp row (1: one identifier, 2: a sequence) for target, as a lock
// manager sends it: the fixture's credential, no notices.
template <class Argument>
std::string giveUpDatagram(const OBID& target, methId_t method, const Argument& argument, uint32_t xid) {
    ORB_Arg<Argument> input(ORB_AbstractArgument::kInput);
    // The argument's value pointer is not const, hence the cast. The argument is an input and is
    // only encoded here, so the caller's object is not changed.
    input.value = const_cast<Argument*>(&argument);
    // The null pointer ends the argument list; each giveUp row has exactly one argument.
    ORB_AbstractArgument* list[] = {&input, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(target, RawLockCallBack_classInfo, method, &args);
    opaque_auth credential;
    ClientAuth::encode(wire::credentialFields(), credential);
    // The message is encoded in memory and returned as hex text, the form that the UDP client's
    // sendHex takes.
    orbtest::Encoder message;
    RequestHeader::writeMessage(message.stream(), xid, credential, opaque_auth(), ORB_Sequence<ObjectDelta>(), request);
    return message.hex();
}

// Every test runs with the announcements double in place of the real broker and name-server side.
// The installed call-back is static state of LockCallBack, not of the fixture, so it would outlast
// a test if TearDown did not remove it.
class LockCallBackTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The seam that was there before is kept, because the double lives only as long as this
        // fixture and must not stay installed after it.
        previous_ = BOA::setServiceSeam(&announcements);
    }
    void TearDown() override {
        // The order matters: first the double is made to accept withdrawals, then uninstall runs
        // while the double still receives them, and only then is the earlier seam put back. A
        // call-back left installed would make the next test's install fail with 116001.
        announcements.unregisterAnswer = 0;
        LockCallBack::uninstall();
        BOA::setServiceSeam(previous_);
        ServiceTest::TearDown();
    }

    // The broker describes 99.1 under name, over udp.
    void brokerKnowsCallBack(const char* name = "lockcallback") {
        // Without this entry install fails at the lookup of 99.1. The name also matters, since it
        // is the suffix of the settings read for the implementation, as in
        // ZQ_protocol__lockcallback.
        ImpDescriptor d = orbtest::describe(kCallBackImp, name, kPolicyShared, "localhost");
        d.protocol = "udp";
        remote.byId[kCallBackImp] = d;
    }
    // install, its log captured.
    int installLogged(LockCallBack* receiver, std::string& logged) {
        // The capture surrounds only install, so the text returned holds nothing from earlier
        // steps. The result is kept until the capture has ended, so stderr is released on failure
        // too.
        testing::internal::CaptureStderr();
        const int result = LockCallBack::install(receiver);
        logged = testing::internal::GetCapturedStderr();
        return result;
    }

    // The object adapter holds a pointer to this member between SetUp and TearDown.
    Announcements announcements;
    orbtest::ConfigurationScope configuration;

private:
    BOA_ServiceSeam* previous_ = nullptr;
};

// Two stubs over one receiver show that the identifier belongs to the stub and not to the
// receiver. Both carry implementation 99.1, so they differ in another part of the identifier.
TEST_F(LockCallBackTest, AStubMadeFromAReceiverIsAFreshPresentObjectOf99_1) {
    Receiver receiver;
    RawLockCallBack first(new RawLockCallBack_proxy(&receiver));
    RawLockCallBack second(new RawLockCallBack_proxy(&receiver));
    const OBID& id = first.get()->id();
    EXPECT_STREQ(id.className.chars(), "RawLockCallBack");
    EXPECT_EQ(id.implemId, 0x00630001u);
    EXPECT_EQ(id.extra, 0u);
    EXPECT_EQ(first.get()->stateWord(), ORB_proxy::kPresent);
    // The dictionary returns the very stub, not a copy; the served rows depend on this to get from
    // an identifier in a request to the receiver.
    EXPECT_EQ(admin()->findProxy(id), first.get()) << "entered in the dictionary";
    EXPECT_NE(second.get()->id(), id) << "each stub has an identifier of its own";
    EXPECT_EQ(first.get()->target(), &receiver);
}

// Three calls with one, three and no identifiers give four calls of the receiver: the sequence is
// taken apart in order, and the empty one calls nothing and reports no error.
TEST_F(LockCallBackTest, TheStubForwardsOneIdentifierOrASequenceInOrder) {
    Receiver receiver;
    RawLockCallBack callBack(new RawLockCallBack_proxy(&receiver));
    callBack->giveUp(cacheLock(1));
    callBack->giveUp(cacheLocks({2, 3, 4}));
    callBack->giveUp(ORB_Sequence<OBID>());
    EXPECT_EQ(receiver.given, (std::vector<OBID>{cacheLock(1), cacheLock(2), cacheLock(3), cacheLock(4)}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(LockCallBackTest, AStubWithoutReceiverAndTheBaseReceiverOnlySaySo) {
    // Building the handle from an identifier goes through the factory, which knows no receiver.
    // The stub therefore exists but has a null target.
    RawLockCallBack made(idOf("RawLockCallBack", 4));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kDeleted) << "the factory's state";
    EXPECT_EQ(made.get()->target(), nullptr);
    made.get()->giveUp(cacheLocks({1, 2}));
    // One 116005 is reported per identifier, so a sequence of two gives two messages, not one for
    // the call.
    EXPECT_EQ(numbers(), (std::vector<int>{116005, 116005}));

    // The two messages above are dropped so that the next check sees only what the base receiver
    // reports.
    errors().clear();
    LockCallBack base;
    RawLockCallBack toBase(new RawLockCallBack_proxy(&base));
    toBase->giveUp(cacheLock(1));
    // 116004 comes from the base receiver's own giveUp, 116005 from a stub with no receiver. The
    // number thus tells whether the call got as far as a receiver.
    EXPECT_EQ(numbers(), (std::vector<int>{116004}));
    EXPECT_EQ(errors().at(0).severity(), ERROR);
}

TEST_F(LockCallBackTest, TheImageHoldsTheProxyPartThenTheClassRecord) {
    Receiver receiver;
    RawLockCallBack callBack(new RawLockCallBack_proxy(&receiver));
    PackedObject image(PackedObject::kEncode);
    callBack.get()->packObject(image);
    // The expected image is built by hand from a class name and an end of record. Equal bytes show
    // that the stub adds no data of its own, and so nothing about its receiver is packed.
    PackedObject expected(PackedObject::kEncode);
    expected.putClassName("RawLockCallBack");
    expected.endOfRecord();
    ASSERT_TRUE(image.good());
    EXPECT_EQ(orbtest::toHex(image.unreadData(), image.unreadCount()),
              orbtest::toHex(expected.unreadData(), expected.unreadCount()));
}

TEST_F(LockCallBackTest, TheServedRowsReachTheReceiverAndAnUnservedTargetCallsNothing) {
    Receiver receiver;
    RawLockCallBack callBack(new RawLockCallBack_proxy(&receiver));
    const OBID id = callBack.get()->id();
    // Row 1 takes one identifier and row 2 a sequence. The request is decoded, the stub is found
    // by its identifier, and its giveUp passes the call to the receiver.
    Served one = serve(RawLockCallBack_servedMethods, RawLockCallBack_servedCount, 1, id,
                       [](ORB_ostream& in) { in << cacheLock(7); });
    EXPECT_TRUE(one.list);
    // The record mark has its top bit set for the last fragment and a length of 0 in the remaining
    // 31 bits.
    EXPECT_EQ(one.body, "80000000") << "no result: an empty record";
    Served three = serve(RawLockCallBack_servedMethods, RawLockCallBack_servedCount, 2, id,
                         [](ORB_ostream& in) { in << cacheLocks({8, 9, 10}); });
    EXPECT_TRUE(three.list);
    // An empty sequence is a valid request: it is answered like the others, but adds nothing to
    // the receiver's list.
    Served none = serve(RawLockCallBack_servedMethods, RawLockCallBack_servedCount, 2, id,
                        [](ORB_ostream& in) { in << ORB_Sequence<OBID>(); });
    EXPECT_TRUE(none.list);
    EXPECT_EQ(receiver.given, (std::vector<OBID>{cacheLock(7), cacheLock(8), cacheLock(9), cacheLock(10)}));
    EXPECT_TRUE(numbers().empty());

    // Identifier 77 has the right class and implementation, but no stub was made for it.
    Served unserved = serve(RawLockCallBack_servedMethods, RawLockCallBack_servedCount, 1,
                            idOf("RawLockCallBack", 77, kCallBackImp),
                            [](ORB_ostream& in) { in << cacheLock(11); });
    EXPECT_TRUE(unserved.list) << "the older form answers its list";
    EXPECT_EQ(receiver.given.size(), 4u);
    // A stub made by the factory for the unknown identifier would have reported 116005 when
    // called. Its absence shows that giveUp was not called on such a stub, which the unchanged
    // receiver alone would not show.
    EXPECT_EQ(std::count(unserved.errors.begin(), unserved.errors.end(), 116005), 0)
        << "no stub's giveUp was called";
}

TEST_F(LockCallBackTest, InstallAnnouncesTheCallBackAndUninstallWithdrawsIt) {
    brokerKnowsCallBack();
    Receiver receiver;
    // The identifier is nil while nothing is installed; tests use this to tell the two states
    // apart.
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    const OBID id = LockCallBack::callBackId();
    EXPECT_FALSE(id.isNil());
    EXPECT_EQ(id.implemId, kCallBackImp);
    std::smatch port;
    // The pattern refuses a port that starts with 0, so the log must name the port really bound
    // and not the 0 that asks the system to choose one.
    EXPECT_TRUE(std::regex_search(logged, port, std::regex("object 99\\.1 'RawLockCallBack' is ready: contact at udp port ([1-9][0-9]*)\n")))
        << logged;
    // The object is announced as ready before its host is registered, and both calls carry the
    // identifier that callBackId returns.
    EXPECT_EQ(announcements.calls, (std::vector<std::string>{"objIsReady", "registerObjectHost"}));
    EXPECT_EQ(announcements.readyObject, id);
    EXPECT_EQ(announcements.registered, id);

    // The definition is read after install, so it shows the values in force for the running
    // listener.
    ImplementationDef implementation(kCallBackImp);
    EXPECT_NE(admin()->localImplementationFor(id), nullptr) << "99.1 is served here";
    EXPECT_EQ(implementation.protocol(), String("udp"));
    EXPECT_EQ(implementation.linger(), 0);
    EXPECT_EQ(implementation.report(), -1);
    EXPECT_EQ(implementation.maxInstances(), -1);

    // The capture in installLogged has already ended, so uninstall needs one of its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("deactivated object 'RawLockCallBack'\n"), std::string::npos) << logged;
    EXPECT_EQ(announcements.unregistered, id);
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    EXPECT_EQ(admin()->localImplementationFor(id), nullptr);
    EXPECT_EQ(admin()->findProxy(id), nullptr) << "the stub went with its handle";

    // The record is emptied so that a second uninstall can be shown to announce nothing.
    // Uninstalling when nothing is installed is a success, which lets TearDown call it after every
    // test.
    announcements.calls.clear();
    EXPECT_EQ(LockCallBack::uninstall(), 0) << "nothing left to undo";
    EXPECT_TRUE(announcements.calls.empty());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(LockCallBackTest, AGiveUpSentToTheCallBacksPortReachesTheReceiverInOrder) {
    servingtest::FakeAdmin administration;
    // The fake administration stays in place for the whole exchange and is replaced only after
    // uninstall at the end of the test.
    ServerAdminSeam* previousAdmin = ServerAdminSeam::install(&administration);
    brokerKnowsCallBack();
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    const OBID id = LockCallBack::callBackId();
    LocalImp* listener = admin()->localImplementationFor(id);
    ASSERT_NE(listener, nullptr);
    INET_Addr bound;
    // The port is chosen when the listener is bound, so the client has to ask for it before it can
    // send.
    ASSERT_EQ(listener->localAddress(bound), 0);

    servingtest::UdpClient lockManager;
    // Client and server share one thread. After sending, the server has to be run by hand until
    // the client's socket has something to read; the zero wait in the condition only polls.
    // Waiting for the reply at once would leave nobody to serve the request.
    auto exchange = [&](const std::string& datagram) {
        EXPECT_TRUE(lockManager.sendHex(datagram, bound.port()));
        servingtest::serveUntil([&] { return servingtest::readable(lockManager.fd(), 0); });
        return lockManager.receive(servingtest::kPatienceMs);
    };
    const std::string reply = exchange(giveUpDatagram(id, 2, cacheLocks({1, 2, 3}), 11));
    EXPECT_FALSE(reply.empty()) << "a reply came";
    EXPECT_EQ(receiver.given, (std::vector<OBID>{cacheLock(1), cacheLock(2), cacheLock(3)}));
    EXPECT_FALSE(exchange(giveUpDatagram(id, 2, ORB_Sequence<OBID>(), 12)).empty());
    // A request for identifier 99, which no stub has, is still answered, so the sender is not left
    // waiting; the receiver is simply not called.
    EXPECT_FALSE(exchange(giveUpDatagram(idOf("RawLockCallBack", 99, kCallBackImp), 1, cacheLock(4), 13)).empty());
    EXPECT_EQ(receiver.given.size(), 3u) << "neither the empty sequence nor an unserved target called it";
    // One more valid request after the empty and the unserved one shows that the listener still
    // works. It uses row 1, where the first exchange used row 2.
    EXPECT_FALSE(exchange(giveUpDatagram(id, 1, cacheLock(5), 14)).empty());
    EXPECT_EQ(receiver.given.size(), 4u);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing arrived.
    ASSERT_FALSE(receiver.given.empty());
    EXPECT_EQ(receiver.given.back(), cacheLock(5));
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    ServerAdminSeam::install(previousAdmin);
}

TEST_F(LockCallBackTest, TheProtocolSetForTheImplementationsNameWins) {
    brokerKnowsCallBack("lockcallback");
    // The broker's description and the general setting both say udp, so tcp can come only from the
    // setting that carries the implementation's name.
    configuration.put("ZQ_protocol", "udp");
    configuration.put("ZQ_protocol__lockcallback", "tcp");
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    EXPECT_EQ(ImplementationDef(kCallBackImp).protocol(), String("tcp"));
    EXPECT_NE(logged.find("is ready: contact at tcp port"), std::string::npos) << logged;
}

TEST_F(LockCallBackTest, TheBrokersNameForTheImplementationNamesItsSettings) {
    brokerKnowsCallBack("cachecallback");
    // The suffix follows the name given by the broker. Here that is cachecallback, so the setting
    // for lockcallback has no effect, although it bears the usual name.
    configuration.put("ZQ_protocol__lockcallback", "udp");
    configuration.put("ZQ_protocol__cachecallback", "tcp");
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    EXPECT_EQ(ImplementationDef(kCallBackImp).protocol(), String("tcp"));
}

TEST_F(LockCallBackTest, ABrokerThatDoesNotKnow99_1LeavesItsMessagesAnd116001) {
    Receiver receiver;
    // The broker was told nothing of 99.1, so install fails before any announcement is made.
    EXPECT_EQ(LockCallBack::install(&receiver), -1);
    const std::vector<int> found = numbers();
    // The last three messages are compared, whatever came before them. The size is asserted first
    // because end() - 3 is not valid on a shorter vector.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(std::vector<int>(found.end() - 3, found.end()), (std::vector<int>{120071, 120033, 116001}));
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    EXPECT_TRUE(announcements.calls.empty());
    EXPECT_EQ(LockCallBack::uninstall(), 0);
}

TEST_F(LockCallBackTest, ARefusedAnnouncementLeaves116002AndALaterInstallSucceeds) {
    brokerKnowsCallBack();
    // The broker knows the implementation but refuses the object, so the failure comes later than
    // with an unknown 99.1 and the listener has to be undone.
    announcements.objAnswer = -1;
    Receiver receiver;
    std::string logged;
    EXPECT_EQ(installLogged(&receiver, logged), -1);
    EXPECT_EQ(numbers().back(), 116002);
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    // No installed identifier can be asked for after the refusal, so one is built with the same
    // implementation. The same key finds the implementation after the later install, which shows
    // that the null result here means it was withdrawn.
    const OBID ofCallBack = idOf("RawLockCallBack", 1, kCallBackImp);
    EXPECT_EQ(admin()->localImplementationFor(ofCallBack), nullptr) << "withdrawn with the object";
    // The messages of the refused install are removed, so the check after uninstall covers
    // uninstall alone.
    errors().clear();
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    EXPECT_TRUE(numbers().empty()) << "nothing left that fails";

    announcements.objAnswer = 0;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    EXPECT_FALSE(LockCallBack::callBackId().isNil());
    EXPECT_NE(admin()->localImplementationFor(ofCallBack), nullptr);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(LockCallBackTest, ASecondInstallFailsAndLeavesTheInstalledCallBack) {
    brokerKnowsCallBack();
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    const OBID id = LockCallBack::callBackId();
    Receiver second;
    // The second install must fail without touching the first: the identifier stays, and one
    // uninstall later still removes the implementation without an error.
    EXPECT_EQ(LockCallBack::install(&second), -1);
    EXPECT_EQ(numbers().back(), 116001);
    EXPECT_EQ(LockCallBack::callBackId(), id);
    errors().clear();
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    EXPECT_EQ(admin()->localImplementationFor(id), nullptr) << "the first install's implementation withdrawn";
    EXPECT_TRUE(numbers().empty());
}

TEST_F(LockCallBackTest, UninstallStopsAtAWithdrawalThatFails) {
    brokerKnowsCallBack();
    Receiver receiver;
    std::string logged;
    ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
    const OBID id = LockCallBack::callBackId();
    announcements.unregisterAnswer = -1;
    // The object is withdrawn before its implementation. When the first step fails the second is
    // not tried, so both stay and uninstall can simply be called again, as it is below.
    EXPECT_EQ(LockCallBack::uninstall(), -1);
    EXPECT_EQ(LockCallBack::callBackId(), id) << "the object stays";
    EXPECT_NE(admin()->localImplementationFor(id), nullptr) << "and so does its implementation";
    announcements.unregisterAnswer = 0;
    EXPECT_EQ(LockCallBack::uninstall(), 0);
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
}

TEST_F(LockCallBackTest, TheInstalledReceiversDestructorCutsTheCallBack) {
    brokerKnowsCallBack();
    {
        // The inner block ends the receiver's life while it is installed. Its destructor has to
        // cut the call-back, or later requests would reach a destroyed object.
        Receiver receiver;
        std::string logged;
        ASSERT_EQ(installLogged(&receiver, logged), 0) << logged;
        { Receiver unrelated; }
        EXPECT_FALSE(LockCallBack::callBackId().isNil()) << "another receiver's end leaves it";
    }
    // The destructor cuts only the object. The implementation is left for uninstall, so a caller
    // still has to call it after the receiver has gone.
    EXPECT_TRUE(LockCallBack::callBackId().isNil());
    EXPECT_EQ(LockCallBack::uninstall(), 0) << "the implementation is still withdrawn";
}

}  // namespace

}  // namespace lock_call_back_test
