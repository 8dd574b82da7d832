// The broker check against brokers over 127.0.0.1, through the real ORB opened with the
// services' set-up: a forked child serves a test broker whose image request (what the broker
// handle's state2 asks) answers normally, with exactly one message in the reply's error list,
// or with a failed reply and no message of its own (the ORB then adds one, ERROR 120028). Any
// message the answer brings fails the check, one as much as two. Beside them: a broker port
// where nothing listens (the ORB's messages, ERROR 120096 naming the port), and an ORB that
// holds no broker. A message already on the stack stays as it was in every case.
#include "convert/app/BrokerCheck.h"

#include "tests/services/NotedLoopback.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClassSlots.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_open.h"
#include "orb/ReplyContext.h"
#include "services/Broker_proxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_check_test {

namespace {

// On the stack before the check: the check must leave it there and count only what it adds.
constexpr int kEarlierMessage = 120010;
// The one message the refusing broker's image request answers with.
constexpr int kRefusal = 120035;
// What the ORB pushes for a reply whose request failed at the server.
constexpr int kServerFailed = 120028;
// No broker answers at a host and port.
constexpr int kNoBroker = 120096;
// The note the child's broker gives for every image request it serves.
constexpr char kImageNote[] = "image";
// The call time-out of the test's ORB, in milliseconds: every wait on a peer is bounded by it.
constexpr char kCallTimeoutMs[] = "2000";
// The sends of a request whose reply is not a success: the ORB resends it four times.
constexpr int kSendsOfAFailedRequest = 5;

// The broker's identifier: an object of the child's listener's implementation, which serves it
// (and packs its image) as an object of its own.
OBID brokerId() {
    return loopbacktest::servedId("Broker", 1, servingtest::kServedImp);
}

// In the child: where it tells its parent of every image request it serves.
int& noteEnd() {
    static int fd = -1;
    return fd;
}

// Row 0 of the child's broker tables: notes the request, then answers with the broker's image.
ORB_Args* answerImage(const OBID& target, ORB_istream& in) {
    const std::string line = std::string(kImageNote) + loopbacktest::kEndOfNote;
    if (::write(noteEnd(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    return ORB_dispatchPackObject(target, in);
}
// The same answer with one message in the reply's error list.
ORB_Args* answerImageAndRefusal(const OBID& target, ORB_istream& in) {
    ORB_Args* image = answerImage(target, in);
    ExceptionHandler::instance().add(ERROR, kRefusal);
    return image;
}
// A failed reply (status 2) whose error list is empty.
ORB_Args* failWithoutMessage(const OBID& target, ORB_istream& in) {
    ORB_Args* image = answerImage(target, in);
    BOA::currentContext()->reportLocally();
    return image;
}

// The broker's served table with row 0 answered by Image (static: the child's object adapter
// keeps the pointer).
template <ORB_DispatchFunction Image>
const ORB_MethodEntry* brokerTable() {
    static const std::vector<ORB_MethodEntry> table = [] {
        std::vector<ORB_MethodEntry> rows(Broker_servedMethods, Broker_servedMethods + Broker_servedCount);
        rows[0].function = Image;
        return rows;
    }();
    return table.data();
}

ORB_proxy* makeBroker(const OBID& id) {
    return loopbacktest::attached<Broker_proxy>(id, new brokertest::TestBroker);
}

// The serving child: the served tables and one TCP listener, entered as an implementation of
// this process so that the broker it serves is an object of its own (whose image it packs);
// the port goes to the parent through the first pipe, each image request as a line through
// the note pipe; serving ends when the parent closes its end.
[[noreturn]] void serveBrokerInChild(const std::vector<loopbacktest::ServedClass>& served, int toParent,
                                     int fromParent, int notes) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    for (const loopbacktest::ServedClass& c : served) {
        if (BOA::setClassImplementation(c.name, c.count, c.table, c.factory) != 0) _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    noteEnd() = notes;
    INET_Addr bound;
    ORB_admin::instance()->enterLocalImplementation(servingtest::listenOnLoopback(bound).release());
    servingtest::reportAndServe(toParent, fromParent, bound, loopbacktest::kServeSeconds);
    services_destroyDispatchStatics();
    _exit(0);
}

// A loopback UDP port (the broker's protocol as the program runs) that no one else can take
// while it lives and that refuses every datagram sent to it: its socket is connected to
// itself, so that the kernel gives it only its own datagrams and answers any other one as
// sent to a closed port.
class DeadPort {
public:
    DeadPort() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    ~DeadPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    // 0 when no port could be had.
    unsigned short port() const { return port_; }

private:
    int fd_;
    unsigned short port_ = 0;
};

class BrokerCheckTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        configuration.put("ZQ_orb_timeout", kCallTimeoutMs);
    }
    void TearDown() override {
        ORB_close();
        server_.stop();
        for (int& end : notes_) {
            if (end >= 0) ::close(end);
            end = -1;
        }
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    // Forks the child that serves the broker with the given table (and the tables of its
    // bases) and answers its port, 0 after a recorded failure.
    unsigned short serveBroker(const ORB_MethodEntry* table) {
        if (::pipe(notes_) != 0) {
            ADD_FAILURE() << "no pipe for the child's notes";
            return 0;
        }
        std::vector<loopbacktest::ServedClass> served =
            loopbacktest::brokerAndNameServer(&makeBroker, &loopbacktest::makeNone);
        served[0].table = table;
        const int notesIn = notes_[1];
        const unsigned short port = server_.start([&served, notesIn](int toParent, int fromParent) {
            serveBrokerInChild(served, toParent, fromParent, notesIn);
        });
        ::close(notes_[1]);
        notes_[1] = -1;
        return port;
    }
    // Opens the ORB with the broker at port of 127.0.0.1, over protocol (null: the ORB's own
    // choice, as the program runs).
    void openWithBrokerAt(unsigned short port, const char* protocol) {
        configuration.put(ORB_admin::kBrokerIdKey, brokerId().asString().chars());
        configuration.put("ZQ_brokerport", std::to_string(port).c_str());
        if (protocol != nullptr) configuration.put("ZQ_protocol__qz_broker", protocol);
        services_setUp();
        char program[] = "stratmig";
        char* argv[] = {program, nullptr};
        int argc = 1;
        ASSERT_EQ(ORB_open(argc, argv), 0);
    }
    // The image requests the child's broker served: the notes it wrote so far (it writes each
    // before its reply goes, so they are there when the call has come back).
    int imageRequests() {
        int count = 0;
        char buffer[256];
        std::string notes;
        while (servingtest::readable(notes_[0], 0)) {
            const ssize_t n = ::read(notes_[0], buffer, sizeof buffer);
            if (n <= 0) break;
            notes.append(buffer, static_cast<size_t>(n));
        }
        for (size_t start = 0, end; (end = notes.find(loopbacktest::kEndOfNote, start)) != std::string::npos;
             start = end + 1) {
            if (notes.compare(start, end - start, kImageNote) == 0) ++count;
        }
        return count;
    }

private:
    servingtest::ForkedServer server_;
    int notes_[2] = {-1, -1};
};

// A broker the child serves, how its image request answers, and what the check then gives:
// its answer and the messages it adds after the earlier one; and the image requests the child
// then served.
struct ServedCase {
    const char* name;
    const ORB_MethodEntry* (*table)();
    int answer;
    std::vector<int> added;
    int requests;
};

void PrintTo(const ServedCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokerCheckServedTest : public BrokerCheckTest, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(BrokerCheckServedTest, AnyMessageOfTheAnswerFailsTheCheckAndTheStackKeepsWhatWasOnIt) {
    const ServedCase& c = GetParam();
    const unsigned short port = serveBroker(c.table());
    ASSERT_NE(port, 0);
    openWithBrokerAt(port, "tcp");
    errors().clear();
    errors().add(ERROR, kEarlierMessage);

    EXPECT_EQ(checkBroker(), c.answer);

    std::vector<int> expected{kEarlierMessage};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(numbers(), expected);
    EXPECT_EQ(imageRequests(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Brokers, BrokerCheckServedTest,
    ::testing::Values(ServedCase{"AnswersItsImage", &brokerTable<answerImage>, 0, {}, 1},
                      ServedCase{"AnswersWithOneMessage", &brokerTable<answerImageAndRefusal>, -1, {kRefusal}, 1},
                      ServedCase{"FailsWithoutAMessage", &brokerTable<failWithoutMessage>, -1, {kServerFailed},
                                 kSendsOfAFailedRequest}),
    [](const ::testing::TestParamInfo<ServedCase>& info) { return std::string(info.param.name); });

TEST_F(BrokerCheckTest, NoBrokerAtThePortFailsTheCheckWithTheMessageThatNamesThePort) {
    const DeadPort dead;
    ASSERT_NE(dead.port(), 0);
    openWithBrokerAt(dead.port(), nullptr);
    errors().clear();
    errors().add(ERROR, kEarlierMessage);

    EXPECT_EQ(checkBroker(), -1);

    const std::vector<int> found = numbers();
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.front(), kEarlierMessage);
    const auto noBroker = std::find(found.begin(), found.end(), kNoBroker);
    ASSERT_NE(noBroker, found.end()) << ::testing::PrintToString(found);
    const std::string text = errors().at(static_cast<int>(noBroker - found.begin())).text().chars();
    EXPECT_NE(text.find("port " + std::to_string(dead.port())), std::string::npos) << text;
}

TEST_F(BrokerCheckTest, AnOrbThatHoldsNoBrokerPassesTheCheckAndLeavesTheStack) {
    services_setUp();
    ORB_admin::instance()->fillRegistry();
    ASSERT_TRUE(ORB_admin::instance()->broker().isNull());
    errors().add(ERROR, kEarlierMessage);

    EXPECT_EQ(checkBroker(), 0);

    EXPECT_EQ(numbers(), std::vector<int>{kEarlierMessage});
}

}  // namespace

}  // namespace broker_check_test
