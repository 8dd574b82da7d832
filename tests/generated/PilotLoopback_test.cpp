// The pilot's generated method tables served between two processes over 127.0.0.1: a child
// process registers the pilot and serves it through the real TCP listener and client
// connections; this process calls its rows through the real client transport.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "base/Location.h"
#include "orb/BaseTypeStreams.h"
#include "orb/ORB_Request.h"
#include "orb/tcp_Implementation.h"
#include "pilot/Diamond.h"
#include "pilot/Registration.h"

#include <sys/wait.h>

#include <algorithm>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace pilot_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

// A pilot identifier served by the child's implementation.
OBID servedId(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = servingtest::kServedImp;
    return id;
}

// The serving child: a fresh ORB with the pilot and one TCP listener; the port goes to the
// parent through the pipe; serving ends when the parent closes its end. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    pilot_registerClasses();
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    pilot_destroyDispatchStatics();
    _exit(0);
}

class PilotLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        pilot_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "3000");
        startServer();
    }
    void TearDown() override {
        stopServer();
        pilot_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    void startServer() {
        const unsigned short port = server_.start(serveInChild);
        ASSERT_NE(port, 0);
        serve("tcp", port);
    }
    int stopServer() { return server_.stop(); }

    bool raised(int number) {
        const std::vector<int> found = numbers();
        return std::find(found.begin(), found.end(), number) != found.end();
    }

    orbtest::ConfigurationScope configuration;

private:
    servingtest::ForkedServer server_;
};

TEST_F(PilotLoopbackTest, RowsAreServedByTheGeneratedDispatchFunctions) {
    ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
    ORB_ValuedArg<int> extra(ORB_AbstractArgument::kInput);
    ORB_ValuedArg<int> color(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* list[] = {&result, &extra, &color, nullptr};
    ORB_Args args(list, 0);
    extra.value = 2;
    color.value = Diamond::BLUE;
    ORB_Request weigh(servedId("Diamond", 1), Diamond_classInfo, 1, &args);
    ASSERT_EQ(weigh.invoke(0), 0);
    EXPECT_EQ(result.value, 22);
    EXPECT_EQ(errors().count(), 0);

    ORB_ValuedArg<Location> home(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* homeList[] = {&home, nullptr};
    ORB_Args homeArgs(homeList, 0);
    ORB_Request homeCall(servedId("Diamond", 1), Diamond_classInfo, 8, &homeArgs);
    ASSERT_EQ(homeCall.invoke(0), 0);
    EXPECT_EQ(home.value.text(), String("/home/diamond"));

    // A void row: an accepted reply with the empty record.
    ORB_Args none(nullptr, 0);
    ORB_Request clear(servedId("Diamond", 1), Diamond_classInfo, 7, &none);
    EXPECT_EQ(clear.invoke(0), 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(stopServer(), 0);
}

TEST_F(PilotLoopbackTest, AMissingTargetAnswersTheResetResultWithTheServersMessages) {
    ORB_ValuedArg<Location> home(ORB_AbstractArgument::kOutput);
    home.value = "before";
    ORB_AbstractArgument* list[] = {&home, nullptr};
    ORB_Args args(list, 0);
    // Base is abstract: the server can make no object for the identifier.
    ORB_Request call(servedId("Base", 2), Diamond_classInfo, 8, &args);
    call.invoke(0);
    EXPECT_EQ(home.value.text(), String("."));
    EXPECT_TRUE(raised(120015));
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace

}  // namespace pilot_loopback_test
