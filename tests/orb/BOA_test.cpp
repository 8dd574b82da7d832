// Tests of the object adapter: the context stack, class installation, local implementations
// with a listener of the test's own and their announcement through a services double, object
// readiness and withdrawal, the event loop with and without a limit (ended by shutdown, by a
// signal delivered to the process and by the server's console handler), child processes
// reaped by the loop, and the fatal exit.
#include "OrbTestWorld.h"
#include "base/PathName.h"
#include "base/ZQHost.h"
#include "orb/AddrDescriptor.h"
#include "orb/BOA.h"
#include "orb/BOASeams.h"
#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/NameServiceRequest.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ReplyContext.h"
#include "orb/ServerSignalHandler.h"
#include "orb/SignalTable.h"
#include "orb/TimeOutHandler.h"
#include "orb/TimeValue.h"
#include "orb/WProcessControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace boa_test {

namespace {

using orbtest::describe;

// Exercises the static interface of the object adapter against doubles of its surroundings. The
// fixture installs a listener factory and a service seam before each test and puts the earlier
// ones back afterwards, so implementations made through the adapter get a listener of the test's
// own, and announcements land in a recorder with settable answers. The tests then check return
// values, error numbers, recorded calls and whether the scheduler holds the listener. The context
// stack and the signal table outlive a single test, so they are emptied around it. The loop tests
// use real timers, threads, signals and a child process.
constexpr uint16_t kNumber = 7;
constexpr uint16_t kVersion = 1;
// The number stands in the upper 16 bits and the version in the lower ones: 7 * 65536 + 1 =
// 458753. It must agree with kNumber and kVersion, and appears as "7.1" in the log lines.
constexpr implemId_t kImp = (7u << 16) | 1;
constexpr unsigned short kPort = 4711;

// A listener of the test's own: its handle is an eventfd made by open.
class TestListener : public LocalImp {
public:
    TestListener(const ImpDescriptor& d, const char* protocol) : LocalImp(d), protocol_(protocol) {}
    ~TestListener() override {
        // A listener that is still open leaves the scheduler first, or the scheduler would keep a
        // pointer to a destroyed handler. If the removal already closed the handle through
        // closed(), the closeHandle below finds -1 and does nothing.
        if (handle_ >= 0 && ORB_Scheduler::current() != nullptr) {
            ORB_Scheduler::current()->removeHandler(this, kAllMask);
        }
        closeHandle();
    }
    const String& protocol() override { return protocol_; }
    int open(const INET_Addr& address) override {
        // Recorded before the failure switch is looked at, so a refused open is still seen by the
        // test.
        opened.push_back(address.port());
        if (failOpen) return -1;
        // An eventfd is a real descriptor that the scheduler can watch without any network. Its
        // counter starts at 0 and nothing here writes to it, so it does not become readable.
        handle_ = eventfd(0, EFD_CLOEXEC);
        return handle_ >= 0 ? 0 : -1;
    }
    int localAddress(INET_Addr& address) override {
        if (failAddress) return -1;
        // The same port is reported whatever open was asked for. When 4711 turns up in a log line
        // or an announcement, it must have come from this call.
        return address.set(kPort, static_cast<uint32_t>(0));
    }
    int getHandle() override { return handle_; }
    int closed(int handle, short mask) override {
        // The handle is noted before closeHandle resets it to -1, and the mask tells the test for
        // which events the listener was closed.
        closings.push_back({handle, mask});
        closeHandle();
        return 0;
    }
    void report() override { ++reports; }
    int clientCount() override { return 0; }
    ClientConnection* client(int) override { return nullptr; }

    std::vector<unsigned short> opened;
    std::vector<std::pair<int, short>> closings;
    bool failOpen = false;
    bool failAddress = false;
    int reports = 0;

private:
    void closeHandle() {
        if (handle_ >= 0) ::close(handle_);
        // The reset makes a second call harmless. Without it, the same number would be closed
        // again, perhaps after the system had given it to another descriptor.
        handle_ = -1;
    }
    String protocol_;
    int handle_ = -1;
};

class TestFactory : public BOA_ListenerFactory {
public:
    LocalImp* makeTcp(const ImpDescriptor& d) override { return make(d, "tcp"); }
    LocalImp* makeUdp(const ImpDescriptor& d) override { return make(d, "udp"); }
    TestListener* make(const ImpDescriptor& d, const char* protocol) {
        made.push_back(protocol);
        descriptors.push_back(d);
        // The new listener is handed over to the adapter, which deletes it on deactivation. This
        // pointer does not own it and must not be used after that.
        last = new TestListener(d, protocol);
        return last;
    }
    std::vector<std::string> made;
    std::vector<ImpDescriptor> descriptors;
    TestListener* last = nullptr;
};

// Stands in for the broker and the name server. Each call is noted before its answer is given, so
// a refused call is listed too; the tests use negative answers as refusals. registerAnswer starts
// at 3 instead of 0 so that objIsReady can be seen to pass on this particular answer.
class FakeServices : public BOA_ServiceSeam {
public:
    int implIsReady(ORB_object&, const ImpDescriptor& d, const AddrDescriptor& a) override {
        calls.push_back("implIsReady");
        readyImp = d.implemId;
        readyPort = a.inetAddr().port();
        return implAnswer;
    }
    int objIsReady(ORB_object&, const ImpDescriptor& d, const OBID& o,
                   const AddrDescriptor& a) override {
        calls.push_back("objIsReady");
        readyImp = d.implemId;
        readyObject = o;
        readyPort = a.inetAddr().port();
        return objAnswer;
    }
    int registerObjectHost(ORB_object&, const OBID& o, const String& host) override {
        calls.push_back("registerObjectHost");
        registeredObject = o;
        registeredHost = host.chars();
        return registerAnswer;
    }
    int unregisterObjectHost(ORB_object&, const OBID& o) override {
        calls.push_back("unregisterObjectHost");
        registeredObject = o;
        return unregisterAnswer;
    }

    std::vector<std::string> calls;
    implemId_t readyImp = 0;
    unsigned short readyPort = 0;
    OBID readyObject;
    OBID registeredObject;
    std::string registeredHost;
    int implAnswer = 0;
    int objAnswer = 0;
    int registerAnswer = 3;
    int unregisterAnswer = 0;
};

class RecordingContext : public ReplyContext {
public:
    // Keeps the context that was current before, one entry for each activation, so both the number
    // and the origin of the switches can be checked.
    void activated(ReplyContext* previous) override { activations.push_back(previous); }
    std::vector<ReplyContext*> activations;
};

// Resets the stack to empty (contexts of a failed test may be left on it).
void emptyStack() {
    while (BOA::contextDepth() > 0) BOA::popContext();
}

class BOATest : public orbtest::OrbTest {
protected:
    void SetUp() override {
        OrbTest::SetUp();
        emptyStack();
        // The earlier factory and seam are kept because the doubles are members of the fixture and
        // end with it; TearDown must put the old pointers back before that.
        previousFactory_ = BOA::setListenerFactory(&factory);
        previousServices_ = BOA::setServiceSeam(&services);
        // createImplementation fails for an id the broker does not know, so the test id is made
        // known before any test runs.
        brokerKnows(describe(kImp, "svc", kPolicyShared));
    }
    void TearDown() override {
        emptyStack();
        BOA::closeProcessControl();
        BOA::setListenerFactory(previousFactory_);
        BOA::setServiceSeam(previousServices_);
        OrbTest::TearDown();
    }

    // A local implementation of the test id over the test listener.
    std::unique_ptr<ImplementationDef> makeLocal(const char* protocol = "tcp") {
        auto handle = BOA::createImplementation(kNumber, kVersion, String(protocol));
        EXPECT_NE(handle, nullptr);
        return handle;
    }
    // True only when the listener has an open handle and the scheduler finds a handler for reading
    // on it. findHandler answers 0 when it finds one, and the first condition keeps it from being
    // asked about -1.
    bool registered(LocalImp* local) {
        return local->getHandle() >= 0 &&
               BOA::scheduler()->findHandler(local->getHandle(), Event_Handler::kReadMask,
                                             nullptr) == 0;
    }

    TestFactory factory;
    FakeServices services;

private:
    BOA_ListenerFactory* previousFactory_ = nullptr;
    BOA_ServiceSeam* previousServices_ = nullptr;
};

// Context stack.

TEST_F(BOATest, DefaultContextIsCurrentWhileTheStackIsEmpty) {
    EXPECT_EQ(BOA::contextDepth(), 0);
    ASSERT_NE(BOA::defaultContext(), nullptr);
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
    EXPECT_EQ(BOA::defaultContext()->connection(), nullptr);
}

TEST_F(BOATest, PushActivatesANewContextAndPopActivatesThePreviousOne) {
    RecordingContext a;
    RecordingContext b;
    BOA::pushContext(&a);
    BOA::pushContext(&b);
    EXPECT_EQ(BOA::currentContext(), &b);
    // Each activation is told which context was current just before: the default one for a, then a
    // for b. When b is popped, a is activated again and told about b.
    EXPECT_EQ(a.activations, std::vector<ReplyContext*>{BOA::defaultContext()});
    EXPECT_EQ(b.activations, std::vector<ReplyContext*>{&a});
    BOA::popContext();
    EXPECT_EQ(BOA::currentContext(), &a);
    EXPECT_EQ(a.activations, (std::vector<ReplyContext*>{BOA::defaultContext(), &b}));
    BOA::popContext();
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
    EXPECT_EQ(BOA::contextDepth(), 0);
}

TEST_F(BOATest, PushingTheCurrentContextTwiceAppendsWithoutActivating) {
    RecordingContext a;
    BOA::pushContext(&a);
    BOA::pushContext(&a);
    // The second push adds an entry, but the current context does not change, so there is no
    // second activation. Two pops are needed to get back to the default context.
    EXPECT_EQ(BOA::contextDepth(), 2);
    EXPECT_EQ(a.activations.size(), 1u);
    BOA::popContext();
    EXPECT_EQ(BOA::currentContext(), &a);
    EXPECT_EQ(a.activations.size(), 1u);
    BOA::popContext();
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
}

TEST_F(BOATest, PoppingAnEmptyStackChangesNothing) {
    BOA::popContext();
    EXPECT_EQ(BOA::contextDepth(), 0);
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
}

TEST_F(BOATest, ContextStandingTwiceLosesBothEntriesToOneRemoval) {
    RecordingContext below;
    // Held by a unique_ptr so that the test can destroy it while it still stands on the stack.
    auto twice = std::make_unique<ReplyContext>();
    BOA::pushContext(&below);
    BOA::pushContext(twice.get());
    BOA::pushContext(&below);
    BOA::pushContext(twice.get());
    ASSERT_EQ(BOA::contextDepth(), 4);
    below.activations.clear();
    // From the bottom the stack is below, twice, below, twice. The destruction takes out both
    // entries of the dying context, leaving depth 2, and below is activated once because the top
    // has changed.
    twice.reset();
    EXPECT_EQ(BOA::contextDepth(), 2);
    EXPECT_EQ(BOA::currentContext(), &below);
    EXPECT_EQ(below.activations.size(), 1u);
    BOA::removeContext(&below);
    EXPECT_EQ(BOA::contextDepth(), 0);
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
}

TEST_F(BOATest, RemovingAContextBelowTheTopKeepsTheCurrentOneQuiet) {
    RecordingContext bottom;
    RecordingContext top;
    BOA::pushContext(&bottom);
    BOA::pushContext(&top);
    // Drops the activation that came from the push, so that an entry found later could only come
    // from the removal.
    top.activations.clear();
    BOA::removeContext(&bottom);
    EXPECT_EQ(BOA::contextDepth(), 1);
    EXPECT_EQ(BOA::currentContext(), &top);
    EXPECT_TRUE(top.activations.empty());
}

TEST_F(BOATest, ContextSwitchPopsWhenItEnds) {
    ReplyContext context;
    {
        BOA::pushContext(&context);
        // Made without a context, the switch pushes nothing and only pops at the end of the scope.
        // The push therefore has to come before it.
        BOA::ContextSwitch scope;
        EXPECT_EQ(BOA::currentContext(), &context);
    }
    EXPECT_EQ(BOA::currentContext(), BOA::defaultContext());
}

TEST_F(BOATest, AContextSwitchMadeWithAContextMakesItCurrentForItsScope) {
    ReplyContext outer, inner;
    BOA::pushContext(&outer);
    {
        // Made with a context, the switch does the push itself, so one object covers both ends and
        // outer is current again after the block.
        const BOA::ContextSwitch scope(&inner);
        EXPECT_EQ(BOA::currentContext(), &inner);
    }
    EXPECT_EQ(BOA::currentContext(), &outer);
    BOA::popContext();
}

// Class installation.

ORB_proxy* installedFactory(const OBID& id) {
    // The tests only compare the address of this function, so it does not matter that it makes a
    // Part for the class Widget.
    return new orbtest::Part_proxy(id);
}
// Three rows, where the table registered at first has two, so the method count alone tells which
// table a class has. No test here calls through these rows.
const ORB_MethodEntry kInstalledMethods[] = {
    {"_packObject()", 0, nullptr},
    {"touch()", 1, nullptr},
    {"poke()", 2, nullptr},
};

TEST_F(BOATest, SetClassImplementationReplacesTheTableAndFactoryOfARegisteredClass) {
    EXPECT_EQ(BOA::setClassImplementation(String("Widget"), 3, kInstalledMethods,
                                          &installedFactory),
              0);
    BindingDef* entry = admin()->bindingFor(String("Widget"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->factory, &installedFactory);
    EXPECT_EQ(entry->descriptor->methodCount, 3u);
    EXPECT_EQ(entry->descriptor->methods, kInstalledMethods);
    EXPECT_STREQ(entry->descriptor->className, "Widget");
    // The replacement goes into the binding's descriptor and leaves the static class information
    // as it was. The binding of another class keeps its two rows as well.
    EXPECT_EQ(orbtest::kWidgetInfo.methods, orbtest::kTestMethods);
    EXPECT_EQ(admin()->bindingFor(String("Part"))->descriptor->methodCount, 2u);
}

TEST_F(BOATest, SetClassImplementationOfAnUnknownClassFails) {
    EXPECT_EQ(BOA::setClassImplementation(String("Nothing"), 3, kInstalledMethods,
                                          &installedFactory),
              -1);
    // Class names are compared with regard to case, so "widget" is as unknown as "Nothing".
    EXPECT_EQ(BOA::setClassImplementation(String("widget"), 3, kInstalledMethods,
                                          &installedFactory),
              -1);
    EXPECT_EQ(admin()->bindingFor(String("Widget"))->descriptor->methodCount, 2u);
}

// Implementations.

TEST_F(BOATest, CreateImplementationReplacesTheRemoteImplementationByAListener) {
    auto handle = makeLocal("tcp");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->implemId(), kImp);
    EXPECT_EQ(factory.made, std::vector<std::string>{"tcp"});
    EXPECT_EQ(factory.descriptors.at(0).name, String("svc"));
    // The remote implementation held for the id is deleted once, when the listener takes its
    // place. The key below carries nothing but the implementation id, which is enough for the
    // lookup.
    EXPECT_EQ(remote.deletions, 1);
    OBID key;
    key.implemId = kImp;
    EXPECT_EQ(admin()->localImplementationFor(key), factory.last);
    EXPECT_EQ(handle->protocol(), String("tcp"));
    // Creation does not open the listener; the handle stays -1 until implIsReady.
    EXPECT_EQ(factory.last->getHandle(), -1);
}

TEST_F(BOATest, CreateImplementationOverUdp) {
    auto handle = makeLocal("udp");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(factory.made, std::vector<std::string>{"udp"});
    EXPECT_EQ(handle->protocol(), String("udp"));
}

TEST_F(BOATest, CreateImplementationWithTheDefaultProtocolKeepsTheImplementations) {
    ImpDescriptor d = describe((8u << 16) | 2, "udpsvc", kPolicyShared);
    d.protocol = "udp";
    brokerKnows(d);
    // With the default protocol the adapter takes the one in the broker's description, here "udp".
    // The arguments 8 and 2 match the id (8 << 16) | 2 above.
    auto handle = BOA::createImplementation(8, 2, ImplementationDef::defaultProtocol());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(factory.made, std::vector<std::string>{"udp"});
}

TEST_F(BOATest, SecondCreationOfALocalIdFailsWith120022) {
    auto first = makeLocal();
    // Clears whatever the first creation left, so that the number checked below belongs to the
    // second one.
    errors().clear();
    EXPECT_EQ(BOA::createImplementation(kNumber, kVersion, String("tcp")), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
    // The refusal comes before the factory is asked, so no second listener exists that someone
    // would have to delete.
    EXPECT_EQ(factory.made.size(), 1u);
}

TEST_F(BOATest, CreateImplementationRefusesAnotherProtocol) {
    EXPECT_EQ(BOA::createImplementation(kNumber, kVersion, String("pipe")), nullptr);
    // The numbers stand in the order in which they were raised. The first error carries the name
    // of the refused protocol in its text.
    EXPECT_EQ(numbers(), (std::vector<int>{120011, 120035}));
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("pipe"), std::string::npos);
    EXPECT_TRUE(factory.made.empty());
    OBID key;
    key.implemId = kImp;
    EXPECT_EQ(admin()->localImplementationFor(key), nullptr);
}

TEST_F(BOATest, CreateImplementationOfAnIdTheBrokerDoesNotKnowFails) {
    EXPECT_EQ(BOA::createImplementation(9, 9, String("tcp")), nullptr);
    EXPECT_TRUE(factory.made.empty());
    EXPECT_FALSE(numbers().empty());
}

TEST_F(BOATest, CreateImplementationWithoutAListenerFactoryIsAnInternalError) {
    BOA::setListenerFactory(nullptr);
    EXPECT_EQ(BOA::createImplementation(kNumber, kVersion, String("tcp")), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120017});
    BOA::setListenerFactory(&factory);
}

TEST_F(BOATest, ImplIsReadyOpensRegistersAnnouncesAndLogs) {
    auto handle = makeLocal();
    // An answer other than 0 shows that implIsReady returns what the broker said and not merely
    // success.
    services.implAnswer = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(BOA::implIsReady(*handle), 2);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("implementation 7.1 'svc' is ready: contact at tcp port 4711\n"),
              std::string::npos)
        << logged;
    // The listener is opened with port 0, which leaves the choice of port to the listener. The
    // announced port is therefore the one read back from localAddress.
    EXPECT_EQ(factory.last->opened, std::vector<unsigned short>{0});
    EXPECT_TRUE(registered(factory.last));
    EXPECT_EQ(services.calls, std::vector<std::string>{"implIsReady"});
    EXPECT_EQ(services.readyImp, kImp);
    EXPECT_EQ(services.readyPort, kPort);
}

TEST_F(BOATest, SecondImplIsReadyPushesFatal120019And120035) {
    auto handle = makeLocal();
    ASSERT_EQ(BOA::implIsReady(*handle), 0);
    EXPECT_EQ(BOA::implIsReady(*handle), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120019, 120035}));
    EXPECT_EQ(errors().at(0).severity(), FATAL);
    // The failed second call must not disturb the listener that the first one opened and
    // registered.
    EXPECT_TRUE(registered(factory.last));
}

TEST_F(BOATest, ImplIsReadyOfAnImplementationThatIsNotLocalFailsSilently) {
    ImplementationDef remoteOnly(kImp);
    EXPECT_EQ(BOA::implIsReady(remoteOnly), -1);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(BOATest, ListenerThatDoesNotOpenIsFatal) {
    auto handle = makeLocal();
    factory.last->failOpen = true;
    EXPECT_EQ(BOA::implIsReady(*handle), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120019, 120035}));
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(BOATest, ListenerWithoutAnAddressIsClosed) {
    auto handle = makeLocal();
    factory.last->failAddress = true;
    EXPECT_EQ(BOA::implIsReady(*handle), -1);
    // The open succeeded before the address failed, so the handle has to be released again:
    // closed() is called once, with the read mask, and nothing is announced.
    ASSERT_EQ(factory.last->closings.size(), 1u);
    EXPECT_EQ(factory.last->closings[0].second, Event_Handler::kReadMask);
    EXPECT_EQ(factory.last->getHandle(), -1);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(BOATest, BrokerRefusalTakesTheListenerOutOfTheScheduler) {
    auto handle = makeLocal();
    services.implAnswer = -4;
    testing::internal::CaptureStderr();
    // The negative answer is passed on unchanged. The listener was already registered at that
    // point and is taken out again, and no "is ready" line is logged.
    EXPECT_EQ(BOA::implIsReady(*handle), -4);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("is ready"), std::string::npos);
    EXPECT_FALSE(registered(factory.last));
    EXPECT_EQ(factory.last->closings.size(), 1u);
}

TEST_F(BOATest, ImplIsReadyWithoutServicesIsAnInternalError) {
    auto handle = makeLocal();
    BOA::setServiceSeam(nullptr);
    EXPECT_EQ(BOA::implIsReady(*handle), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120017});
    EXPECT_FALSE(registered(factory.last));
    BOA::setServiceSeam(&services);
}

TEST_F(BOATest, DeactivateImplementationRemovesAndDeletesTheListener) {
    auto handle = makeLocal();
    ASSERT_EQ(BOA::implIsReady(*handle), 0);
    // Read before the deactivation, which deletes the listener and leaves factory.last dangling.
    // The lookup after it can then go by the number alone.
    const int fd = factory.last->getHandle();
    EXPECT_EQ(BOA::deactivateImplementation(*handle), 0);
    EXPECT_EQ(BOA::scheduler()->findHandler(fd, Event_Handler::kReadMask, nullptr), -1);
    OBID key;
    key.implemId = kImp;
    EXPECT_EQ(admin()->localImplementationFor(key), nullptr);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(BOATest, DeactivatingAnImplementationThatIsNotLocalFailsWith120022) {
    ImplementationDef remoteOnly(kImp);
    EXPECT_EQ(BOA::deactivateImplementation(remoteOnly), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120022});
}

TEST_F(BOATest, HeartBeatSenderGoesToALocalImplementationOnly) {
    class Sender : public TimeOutHandler {
    public:
        Sender() : TimeOutHandler(TimeValue(30, 0)) {}
        void onTimeOut() override {}
    } sender;
    ImplementationDef remoteOnly(kImp);
    EXPECT_EQ(BOA::setHeartBeatSender(remoteOnly, &sender), -1);
    auto handle = makeLocal();
    EXPECT_EQ(BOA::setHeartBeatSender(*handle, &sender), 0);
    EXPECT_EQ(factory.last->heartBeatSender(), &sender);
    // The sender is a local object of this test, so the listener's pointer to it is taken back
    // before it ends.
    factory.last->setHeartBeatSender(nullptr);
}

// Objects.

TEST_F(BOATest, ObjIsReadyAnnouncesTheObjectAndRegistersItsHost) {
    auto handle = makeLocal();
    const OBID id = OBID::create("Part", kImp, 5);
    ORB_object object(id);
    ASSERT_FALSE(object.isNull());
    testing::internal::CaptureStderr();
    // The answer 3 comes from registerObjectHost, the last step; the broker's answer was 0.
    EXPECT_EQ(BOA::objIsReady(object, *handle), 3);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("object 7.1 'Part' is ready: contact at tcp port 4711\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(services.calls, (std::vector<std::string>{"objIsReady", "registerObjectHost"}));
    EXPECT_EQ(services.readyObject, id);
    EXPECT_EQ(services.registeredObject, id);
    // The expected host name depends on the machine, so it is asked for here and not written out.
    const ZQ_Host host;
    EXPECT_EQ(services.registeredHost, host.name());
    EXPECT_EQ(factory.last->object(), id);
    EXPECT_TRUE(registered(factory.last));
}

TEST_F(BOATest, NameServerRefusalTakesTheListenerOutOfTheScheduler) {
    auto handle = makeLocal();
    ORB_object object(OBID::create("Part", kImp, 5));
    // The broker has accepted the object by the time the name server refuses, so the listener must
    // be withdrawn at this later step too.
    services.registerAnswer = -2;
    EXPECT_EQ(BOA::objIsReady(object, *handle), -2);
    EXPECT_FALSE(registered(factory.last));
}

TEST_F(BOATest, BrokerRefusalOfAnObjectSkipsTheNameServer) {
    auto handle = makeLocal();
    ORB_object object(OBID::create("Part", kImp, 5));
    services.objAnswer = -1;
    EXPECT_EQ(BOA::objIsReady(object, *handle), -1);
    // The broker is asked first, and its refusal ends the work: the name server never hears of an
    // object that was not accepted.
    EXPECT_EQ(services.calls, std::vector<std::string>{"objIsReady"});
    EXPECT_FALSE(registered(factory.last));
}

TEST_F(BOATest, DeactivateObjectWithdrawsItAndMarksItDeleted) {
    ORB_object object(OBID::create("Part", kImp, 5));
    testing::internal::CaptureStderr();
    EXPECT_EQ(BOA::deactivateObject(object), 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("deactivated object 'Part'\n"), std::string::npos) << logged;
    EXPECT_EQ(services.calls, std::vector<std::string>{"unregisterObjectHost"});
    EXPECT_EQ(object.get()->stateWord(), ORB_proxy::kDeleted);
}

TEST_F(BOATest, DeactivateObjectKeepsTheObjectWhenTheNameServerRefuses) {
    ORB_object object(OBID::create("Part", kImp, 5));
    services.unregisterAnswer = -1;
    EXPECT_EQ(BOA::deactivateObject(object), -1);
    // The object is marked deleted only after the name server has agreed, so a refusal leaves it
    // usable and the call can be made again.
    EXPECT_NE(object.get()->stateWord(), ORB_proxy::kDeleted);
}

TEST_F(BOATest, DeactivateObjectOfANullHandleFailsSilently) {
    EXPECT_EQ(BOA::deactivateObject(ORB_object()), -1);
    EXPECT_TRUE(numbers().empty());
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(BOATest, MarkDeletedAndExtraOf) {
    const OBID id = OBID::create("Part", kImp, 77);
    ORB_object object(id);
    // The third argument of OBID::create comes back as the extra value, 77; a null handle gives 0.
    EXPECT_EQ(BOA::extraOf(object), 77u);
    EXPECT_EQ(BOA::extraOf(ORB_object()), 0u);
    BOA::markDeleted(object);
    EXPECT_EQ(object.get()->stateWord(), ORB_proxy::kDeleted);
    // Nothing is checked afterwards; the test only needs a null handle to pass through without a
    // crash.
    BOA::markDeleted(ORB_object());
}

TEST_F(BOATest, SetNameHandlerRegistersTheHandler) {
    class Names : public NameHandler {
    public:
        int resolve(const String&, String&) override { return 0; }
    } names;
    EXPECT_EQ(BOA::setNameHandler(&names), 0);
    EXPECT_EQ(NameHandler::registered(), &names);
    // The handler is local to this test, so the registration must be taken back before it ends.
    BOA::setNameHandler(nullptr);
}

// The event loop.

// A timer handler that shuts the adapter down.
class ShutdownTimer : public Event_Handler {
public:
    int timeOut(const TimeValue&, const void*) override {
        ++fired;
        BOA::shutdown();
        return -1;
    }
    int fired = 0;
};

// Removes the signal handlers a test left in the signal table.
class SignalScope {
public:
    ~SignalScope() {
        // The signal table belongs to the process. A handler left in it would be kept by
        // installSignalHandlers in a later test and could point to an object that no longer
        // exists.
        for (int signalNumber : {SIGINT, SIGTERM, SIGUSR1}) SignalTable::remove(signalNumber);
    }
};

TEST_F(BOATest, RunWithALimitReturnsAfterAnIdlePass) {
    SignalScope signals;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BOA::run(TimeValue(0, 50000)), 0);
    // The limit is 50 ms; the bound of 40 ms leaves room for the rounding of timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

TEST_F(BOATest, ShutdownFromATimerEndsRunBeforeItsLimit) {
    SignalScope signals;
    ShutdownTimer timer;
    ASSERT_EQ(BOA::scheduler()->scheduleTimer(&timer, nullptr, TimeValue(0, 20000), TimeValue()),
              0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BOA::run(TimeValue(30, 0)), 0);
    // The limit is 30 s, so a return within 20 s must be due to the shutdown, and a slow machine
    // still has plenty of time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(timer.fired, 1);
}

TEST_F(BOATest, InstallSignalHandlersKeepsHandlersAlreadyInTheTable) {
    SignalScope signals;
    Event_Handler own;
    // SIGINT is taken beforehand and SIGTERM is left free, so one installation shows both cases: a
    // handler that is kept and one that is added.
    ASSERT_EQ(BOA::scheduler()->registerSignalHandler(SIGINT, &own, nullptr), 0);
    BOA::installSignalHandlers();
    EXPECT_EQ(SignalTable::handler(SIGINT), &own);
    EXPECT_NE(SignalTable::handler(SIGTERM), nullptr);
    EXPECT_NE(SignalTable::handler(SIGTERM), &own);
}

// A timer due at once: its time-out shows that the loop runs its passes.
class LoopStarted : public Event_Handler {
public:
    int timeOut(const TimeValue&, const void*) override {
        running = true;
        return 0;
    }
    // Atomic because the loop's thread sets it while the acting thread polls it.
    std::atomic<bool> running{false};
};

// Runs BOA::run on this thread while another thread does act once the loop runs its passes
// (run clears an earlier shutdown); a watchdog shuts the loop down when it has not ended
// after a generous time. Answers run's result and whether the watchdog had to step in.
std::pair<int, bool> runWhile(const std::function<void()>& act) {
    std::atomic<bool> ended{false};
    std::atomic<bool> watchdog{false};
    LoopStarted started;
    BOA::scheduler()->scheduleTimer(&started, nullptr, TimeValue(), TimeValue());
    std::thread actor([&] {
        // Waits up to 1000 * 10 ms = 10 s for the first pass. Acting earlier could be in vain,
        // since a shutdown that comes before run is cleared by it.
        for (int i = 0; i < 1000 && !started.running; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        act();
        // Gives the loop another 10 s to end after the act, looking every 10 ms so that a normal
        // run finishes soon.
        for (int i = 0; i < 1000 && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            watchdog = true;
            BOA::shutdown();
        }
    });
    const int result = BOA::run();
    // Must be set before the join. Otherwise the other thread would wait out its time and report
    // that the watchdog had to step in.
    ended = true;
    actor.join();
    // The timer handler is a local object, so the scheduler must drop its pointer before this
    // function returns.
    BOA::scheduler()->cancelTimer(&started);
    return {result, watchdog.load()};
}

TEST_F(BOATest, SignalDeliveredToTheProcessEndsARunningLoop) {
    SignalScope signals;
    BOA::installSignalHandlers();
    ASSERT_NE(SignalTable::handler(SIGTERM), nullptr);
    // The signal is sent to the process, so the kernel may deliver it on either thread; the loop
    // has to end in both cases.
    const auto [result, watchdog] = runWhile([] { kill(getpid(), SIGTERM); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(watchdog);
}

TEST_F(BOATest, ConsoleSignalOfTheServerHandlerEndsARunningLoop) {
    SignalScope signals;
    // Declared after the signal scope and so destroyed before it, which lets the scope clear what
    // is left in the table last.
    ServerSignalHandler console(String("boa-test"), BOA::scheduler());
    const auto [result, watchdog] = runWhile([] { kill(getpid(), SIGUSR1); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(watchdog);
    EXPECT_EQ(console.event(), ServerSignalHandler::kUserSignal1);
}

TEST_F(BOATest, ShutdownFromAnotherThreadEndsARunningLoop) {
    SignalScope signals;
    const auto [result, watchdog] = runWhile([] { BOA::shutdown(); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(watchdog);
}

class ExitRecorder : public Process {
public:
    void exited(int exitCode) override { codes.push_back(exitCode); }
    std::vector<int> codes;
};

TEST_F(BOATest, LoopReapsWatchedChildProcesses) {
    SignalScope signals;
    ExitRecorder child;
    // The exit code 3 cannot be mistaken for plain success, so finding it in the list shows that
    // the code itself was passed on.
    ASSERT_EQ(child.start(PathName("/bin/sh"), String("sh -c \"exit 3\"")), 0);
    BOA::watchProcess(&child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The child ends at a time of its own, so the loop is run in passes of 100 ms until the exit
    // is recorded or 20 s are over.
    while (child.codes.empty() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(BOA::run(TimeValue(0, 100000)), 0);
    }
    EXPECT_EQ(child.codes, std::vector<int>{3});
    // Taken off the watch list before the local child object ends.
    BOA::unwatchProcess(&child);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(BOATest, FatalExitLogsTheRaisedErrorsAndExitsWith1) {
    // In this style the child process starts the test program anew instead of going on from a bare
    // fork, which matters in a program whose tests use threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExceptionHandler::instance().add(ERROR, 120035);
            BOA::fatalExit();
        },
        testing::ExitedWithCode(1), "120035");
    // The exit took place in the child process, so the adapter of this process is not marked as
    // exiting.
    EXPECT_EQ(BOA::exiting(), 0);
}

}  // namespace

}  // namespace boa_test
