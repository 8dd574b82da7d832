// End-to-end calls between two processes of the project over 127.0.0.1: this test's process
// calls through the real client transport (request queue, remote implementation, TCP and UDP
// server connections), and a child process serves the test service (its hand-written dispatch
// table) through the real listeners, client connections and reply contexts. The answers are
// the golden fixtures' values; a one-way call leaves no reply for the next call. The child
// serves until the parent closes their pipe, and at
// most kServeSeconds.
#include "ForkedServer.h"
#include "ServingTestSupport.h"
#include "TransportTestSupport.h"

#include <sys/wait.h>

#include <algorithm>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace serving_end_to_end_test {

namespace {

using transporttest::TouchCall;

constexpr long kServeSeconds = 20;

// The serving child: a fresh ORB with the test service and one listener of protocol; the
// listener's port goes to the parent through the pipe; serving ends when the parent closes
// its end. Never returns.
[[noreturn]] void serveInChild(const char* protocol, int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    ORB_registerTable(servingtest::kServedRegistrations, 1);
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound, protocol);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    _exit(0);
}

class ServingEndToEndTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        configuration.put("ZQ_orb_timeout", "3000");
    }
    void TearDown() override {
        stopServer();
        TransportTest::TearDown();
    }

    // Starts the serving child for protocol and points the broker double at it.
    void startServer(const char* protocol) {
        int up[2], down[2];
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        child_ = ::fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            serveInChild(protocol, up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        unsigned short port = 0;
        ASSERT_TRUE(servingtest::readable(up[0], servingtest::kPatienceMs));
        ASSERT_EQ(::read(up[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
        ::close(up[0]);
        serve(protocol, port);
    }
    // Closes the pipe (the child's signal to end) and collects the child: its exit status.
    int stopServer() {
        if (child_ <= 0) return -1;
        ::close(toChild_);
        int status = -1;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void callsAreAnswered(const char* protocol) {
        startServer(protocol);
        orbtest::Part part(wire::target());
        part.get()->setStateWord(ORB_proxy::kPresent);
        TouchCall first(42);
        ASSERT_EQ(first.invoke(), 0) << protocol;
        EXPECT_EQ(first.result.value, 5);
        EXPECT_EQ(first.text.value, String("beta"));
        EXPECT_EQ(errors().count(), 0);
        // The server's notice {target, changed} made the client's proxy stale.
        EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);
        part.get()->setStateWord(ORB_proxy::kPresent);
        TouchCall second(50);
        ASSERT_EQ(second.invoke(), 0);
        EXPECT_EQ(second.result.value, 13);
        EXPECT_EQ(stopServer(), 0);
    }

    // A one-way note, then touch(42): answered without a stray reply in between.
    void aOneWayCallLeavesNothingForTheNext(const char* protocol) {
        startServer(protocol);
        orbtest::Part part(wire::target());
        part.get()->setStateWord(ORB_proxy::kPresent);
        ORB_ValuedArg<int> n(ORB_AbstractArgument::kInput);
        n.value = 9;
        ORB_AbstractArgument* list[] = {&n, nullptr};
        ORB_Args args(list, 0);
        ORB_Request note(wire::target(), servingtest::kServedPart, 6, &args);
        testing::internal::CaptureStderr();
        const int sent = note.invoke(ORB_TransportSeam::kOneWay);
        TouchCall touch(42);
        const int answered = touch.invoke();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sent, 0) << protocol;
        ASSERT_EQ(answered, 0) << protocol;
        EXPECT_EQ(touch.result.value, 5);
        EXPECT_EQ(errors().count(), 0);
        EXPECT_EQ(log.find("120040"), std::string::npos) << log;
        EXPECT_EQ(stopServer(), 0);
    }

private:
    pid_t child_ = -1;
    int toChild_ = -1;
};

TEST_F(ServingEndToEndTest, TouchIsAnsweredOverTcp) {
    callsAreAnswered("tcp");
}

TEST_F(ServingEndToEndTest, TouchIsAnsweredOverUdp) {
    callsAreAnswered("udp");
}

TEST_F(ServingEndToEndTest, AOneWayCallOverTcpLeavesNoStrayReplyForTheNextCall) {
    aOneWayCallLeavesNothingForTheNext("tcp");
}

TEST_F(ServingEndToEndTest, AOneWayCallOverUdpLeavesNoStrayReplyForTheNextCall) {
    aOneWayCallLeavesNothingForTheNext("udp");
}

TEST_F(ServingEndToEndTest, AClassTheServerDoesNotServeComesBackAsTheServersErrors) {
    startServer("tcp");
    OBID other = wire::target();
    other.className = "Other";
    ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(other, orbtest::kOtherInfo, 1, &args);
    request.invoke(0);
    const std::vector<int> found = numbers();
    for (int expected : {120044, 120032, 120035}) {
        EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << expected;
    }
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace

}  // namespace serving_end_to_end_test
