// Tests of the request queue with scripted connections (no sockets): preparing, the three
// attempts over lost connections, the probe before a request and its answers, time-outs,
// one-way requests, the refused asynchronous halves and the pending-request list.
#include "TransportTestSupport.h"

#include "orb/PendingRequest.h"
#include "orb/SharedImplementation.h"

#include <deque>
#include <functional>

// The file's names apart from those of the other files compiled in one unit with it.
namespace request_queue_test {

namespace {

using namespace transporttest;

// A connection whose exchanges and probes follow a script; it counts its deletions.
class ScriptedConnection : public ServerConnection {
public:
    using Exchange = std::function<int(PendingRequest&)>;

    // The counter lives in the fixture and is only pointed to here, so it can still be read after
    // this object is gone.
    ScriptedConnection(RemoteImp* implementation, int* deletions)
        : ServerConnection(implementation), deletions_(deletions) {}
    ~ScriptedConnection() override { ++*deletions_; }

    // The xid is recorded before the script runs, so it is kept even for an exchange that fails.
    // Without a script the exchange succeeds through answer(), so tests set one only when they
    // need something else.
    int call(PendingRequest& pending) override {
        ++calls;
        xids.push_back(pending.xid);
        return exchange ? exchange(pending) : answer(pending);
    }
    // Zero, the default, lets the request go ahead on this connection. The tests script -1 for a
    // failed probe and 1 for a server asking to be left.
    int probe() override {
        ++probes;
        if (probing) return probing();
        return 0;
    }

    // Sets both halves of a successful exchange, the finished state and the error-free code.
    // Scripts that only want to look at the pending request end by calling it.
    static int answer(PendingRequest& pending) {
        pending.state = PendingRequest::kDone;
        return kNoError;
    }

    Exchange exchange;
    std::function<int()> probing;
    int calls = 0;
    int probes = 0;
    std::vector<uint32_t> xids;

private:
    int* deletions_;
};

// A request whose preparation, kind and connections are the test's.
class ScriptedRequest : public AbstractRequest {
public:
    explicit ScriptedRequest(int kind = kObjectCall) : AbstractRequest(kind) {}
    int prepare() override { return prepared; }
    // The front entry is removed only while another follows, so the last one answers every later
    // question. With {old, fresh} the answers are old, fresh, fresh and so on. A connection the
    // queue will delete must therefore not stand last if another question can follow.
    ServerConnection* connection() override {
        // Counted before the empty check, so a question answered with nullptr counts too.
        ++connectionQuestions;
        if (connections.empty()) return nullptr;
        ServerConnection* next = connections.front();
        if (connections.size() > 1) connections.pop_front();
        return next;
    }
    int prepared = 0;
    int connectionQuestions = 0;
    std::deque<ServerConnection*> connections;
};

// A remote implementation that makes no connections of its own.
class QuietImplementation : public SharedImplementation {
public:
    QuietImplementation() : SharedImplementation(orbtest::describe(orbtest::kRemoteImp, "svc", kPolicyShared)) {}
};

// Connections are plain heap objects here. A test deletes the ones the queue leaves alone and must
// not delete those the queue has deleted; the deletions counter tells the two cases apart.
class QueueTest : public TransportTest {
protected:
    ScriptedConnection* newConnection() {
        return new ScriptedConnection(&implementation_, &deletions);
    }
    int invoke(ScriptedRequest& request, int flags = 0) {
        return RequestQueue::standard().invoke(request, flags);
    }

    QuietImplementation implementation_;
    int deletions = 0;
};

// Preparing comes first: a result of -1 ends the call before connection() is asked even once.
TEST_F(QueueTest, ARequestThatFailsToPrepareAsksForNoConnection) {
    ScriptedRequest request;
    request.prepared = -1;
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kSendFailed);
    EXPECT_EQ(request.connectionQuestions, 0);
}

TEST_F(QueueTest, NoConnectionGivesCodeZero) {
    ScriptedRequest request;
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kNoConnection);
}

// For a receive failure the state decides the code: kSent gives kReceiveFailed, while kAnswered
// gives kFailedAfterReply. A time-out is the exception, since its state is also kSent and yet the
// result is kTimedOut.
TEST_F(QueueTest, TheCompletionCodeIsTheStateTheExchangeReachedOrTheTimeOut) {
    struct Case {
        int errorCode;
        int state;
        int completion;
    };
    const Case cases[] = {
        {ServerConnection::kNoError, PendingRequest::kDone, ORB_TransportSeam::kAnswered},
        {ServerConnection::kSendFailed, PendingRequest::kSending, ORB_TransportSeam::kSendFailed},
        {ServerConnection::kReceiveFailed, PendingRequest::kSent, ORB_TransportSeam::kReceiveFailed},
        {ServerConnection::kReceiveFailed, PendingRequest::kAnswered, ORB_TransportSeam::kFailedAfterReply},
        {ServerConnection::kTimedOut, PendingRequest::kSent, ORB_TransportSeam::kTimedOut},
    };
    for (const Case& c : cases) {
        ScriptedConnection* connection = newConnection();
        // Capturing the loop variable by reference is sound because the connection is used and
        // deleted within the same pass.
        connection->exchange = [&c](PendingRequest& pending) {
            pending.state = c.state;
            return c.errorCode;
        };
        ScriptedRequest request;
        request.connections = {connection};
        EXPECT_EQ(invoke(request), c.completion) << c.errorCode << " " << c.state;
        // One call shows that none of these outcomes is retried. The connection also survives
        // them, which is why the test deletes it.
        EXPECT_EQ(connection->calls, 1);
        delete connection;
    }
}

// The three attempts add 120020, 120021 and 120022. Only 120022 may remain beside the earlier
// 120016, so the queue has to take back the messages of an abandoned attempt without clearing what
// the caller had before.
TEST_F(QueueTest, ThreeLostConnectionsAreDeletedAndOnlyTheLastAttemptsMessagesRemain) {
    errors().add(WARNING, 120016);  // from before the call
    std::vector<ScriptedConnection*> made;
    ScriptedRequest request;
    int attempt = 0;
    for (int i = 0; i < 3; ++i) {
        ScriptedConnection* connection = newConnection();
        // The counter is captured by reference and shared by all three scripts, which gives each
        // attempt a different message number.
        connection->exchange = [&attempt](PendingRequest& pending) {
            ExceptionHandler::instance().add(ERROR, 120020 + attempt++);
            // The request counts as sent here, yet the lost connection is still retried, and the
            // final code is kConnectionLost rather than the kReceiveFailed this state gives with a
            // receive failure.
            pending.state = PendingRequest::kSent;
            return ServerConnection::kConnectionLost;
        };
        made.push_back(connection);
        request.connections.push_back(connection);
    }
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kConnectionLost);
    // The third connection is deleted as well, although no attempt follows it, so the test has
    // nothing left to delete.
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(numbers(), (std::vector<int>{120016, 120022}));
}

TEST_F(QueueTest, EachAttemptHasItsOwnTransactionId) {
    ScriptedConnection* lost = newConnection();
    ScriptedConnection* answering = newConnection();
    std::vector<uint32_t> xids;
    answering->exchange = [&xids](PendingRequest& pending) {
        xids.push_back(pending.xid);
        return ScriptedConnection::answer(pending);
    };
    ScriptedRequest request;
    request.connections = {lost, answering};
    uint32_t lostXid = 0;
    // The id is copied into a local because the queue deletes this connection after the loss, and
    // its own xids list goes with it.
    lost->exchange = [&lostXid](PendingRequest& pending) {
        lostXid = pending.xid;
        return ServerConnection::kConnectionLost;
    };
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kAnswered);
    ASSERT_EQ(xids.size(), 1u);
    // The retry takes the very next id, so a reply to the lost attempt could not be matched to the
    // new one.
    EXPECT_EQ(xids[0], lostXid + 1);
    delete answering;
}

// A probe result of -1 is not a reason to give up: its message is taken back and the request goes
// out on the same connection, which is then called once.
TEST_F(QueueTest, AFailedProbeLeavesNoMessageAndTheRequestIsSent) {
    ScriptedConnection* connection = newConnection();
    connection->probing = [] {
        ExceptionHandler::instance().add(ERROR, 120052) << "svc";
        return -1;
    };
    ScriptedRequest request;
    request.connections = {connection};
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kAnswered);
    EXPECT_EQ(connection->calls, 1);
    EXPECT_EQ(errors().count(), 0);
    delete connection;
}

// Counts the switch notifications and whether probes were off meanwhile.
class SwitchWatcher : public SwitchSubscriber {
public:
    // Subscribing in the constructor means the watcher must exist before the request is invoked,
    // or it would miss the switch.
    explicit SwitchWatcher(RemoteImp& implementation) : implementation_(implementation) { subscribeSwitch(); }
    // Whether probes are allowed has to be read during the notification, because they are allowed
    // again by the time invoke() returns.
    void switched(ServerConnection* connection) override {
        switchedTo.push_back(connection);
        probesWereOff = !implementation_.probesAllowed();
    }
    std::vector<ServerConnection*> switchedTo;
    bool probesWereOff = false;

private:
    RemoteImp& implementation_;
};

// A probe result of 1 makes the queue leave the server, delete the old connection, ask the request
// for another and announce that one, with probes off in the meantime. The request itself is then
// sent once, on the new connection.
TEST_F(QueueTest, AProbeAskingToLeaveTheServerSwitchesToANewConnection) {
    // The administration record, one listed server and a client record on that server are what
    // leaving a server needs in order to find whom to disconnect from.
    services.record = numberedId(100);
    services.serverList = {numberedId(10)};
    services.clients[10] = numberedId(200);
    services.disconnectAnswer = 1;
    SwitchWatcher watcher(implementation_);
    orbtest::Part part(wire::target());
    part.get()->setStateWord(ORB_proxy::kPresent);
    ScriptedConnection* old = newConnection();
    // The subscription ties the proxy to the old connection. Its state was set to present
    // beforehand, so the change to stale can be put down to that connection's deletion.
    old->subscribe(ORB_object(part.get()));
    old->probing = [] { return 1; };
    ScriptedConnection* fresh = newConnection();
    ScriptedRequest request;
    request.connections = {old, fresh};

    EXPECT_EQ(invoke(request), ORB_TransportSeam::kAnswered);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);  // the old connection's proxy
    EXPECT_EQ(services.disconnected, std::vector<OBID>{numberedId(10)});
    EXPECT_TRUE(services.disconnectedClients[0].isNil());
    EXPECT_EQ(watcher.switchedTo, std::vector<ServerConnection*>{fresh});
    EXPECT_TRUE(watcher.probesWereOff);
    EXPECT_TRUE(implementation_.probesAllowed());
    EXPECT_EQ(fresh->calls, 1);
    delete fresh;
}

// Failing to leave the server does not stop the switch: the old connection is replaced, the
// request is answered on the new one, and the messages of the failed attempt to leave are dropped.
TEST_F(QueueTest, LeavingAServerWithoutAnAnswerLeavesNoMessage) {
    ScriptedConnection* old = newConnection();
    old->probing = [] { return 1; };
    ScriptedConnection* fresh = newConnection();
    ScriptedRequest request;
    request.connections = {old, fresh};
    services.record = OBID::nil();  // no administration: leaveServer answers -1
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kAnswered);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(fresh->calls, 1);
    delete fresh;
}

// The first question gives the old connection and removes it from the list, and the second gives
// nullptr. The result is kSendFailed, not the kNoConnection of a request that never had a
// connection. The queue has deleted the old one by then, so the test does not.
TEST_F(QueueTest, LeavingAServerWithoutANewConnectionGivesTheCurrentCode) {
    ScriptedConnection* old = newConnection();
    old->probing = [] { return 1; };
    ScriptedRequest request;
    request.connections = {old};
    // The request's next question finds the deleted connection gone.
    request.connections.push_back(nullptr);
    EXPECT_EQ(invoke(request), ORB_TransportSeam::kSendFailed);
    EXPECT_EQ(deletions, 1);
}

// For a request of the probe kind the queue neither probes first nor retries nor deletes. Probing
// before a probe would never end, and whoever sent the probe still holds the connection.
TEST_F(QueueTest, AProbeIsNotProbedAndItsLostConnectionIsNotRetried) {
    ScriptedConnection* connection = newConnection();
    connection->exchange = [](PendingRequest&) { return ServerConnection::kConnectionLost; };
    ScriptedRequest probe(AbstractRequest::kProbe);
    probe.connections = {connection};
    EXPECT_EQ(invoke(probe), ORB_TransportSeam::kConnectionLost);
    EXPECT_EQ(connection->probes, 0);
    EXPECT_EQ(connection->calls, 1);
    EXPECT_EQ(deletions, 0);  // the probed connection is the caller's to judge
    delete connection;
}

TEST_F(QueueTest, TheFlagsReachTheExchange) {
    ScriptedConnection* connection = newConnection();
    // Starts at -1 so that an exchange that never ran cannot be mistaken for one that saw no
    // flags.
    int flags = -1;
    connection->exchange = [&flags](PendingRequest& pending) {
        flags = pending.flags;
        return ScriptedConnection::answer(pending);
    };
    ScriptedRequest request;
    request.connections = {connection};
    EXPECT_EQ(invoke(request, PendingRequest::kNoReply), ORB_TransportSeam::kAnswered);
    EXPECT_EQ(flags, PendingRequest::kNoReply);
    delete connection;
}

// Each half fails with -1 and adds its own 120017, so two calls leave two messages. They have
// internal severity and a text that names the source.
TEST_F(QueueTest, TheAsynchronousHalvesAreRefused) {
    ScriptedRequest request;
    EXPECT_EQ(RequestQueue::standard().send(request, 0), -1);
    EXPECT_EQ(RequestQueue::standard().receive(request, 0), -1);
    ASSERT_EQ(numbers(), (std::vector<int>{120017, 120017}));
    EXPECT_EQ(errors().at(0).severity(), INTERNAL);
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("requestque"), std::string::npos);
}

TEST_F(QueueTest, ThePendingListFindsByRequestXidConnectionAndState) {
    RequestQueue queue;
    ScriptedRequest a, b;
    ScriptedConnection* connection = newConnection();
    auto* first = new PendingRequest(&a, connection, 0);
    auto* second = new PendingRequest(&b, connection, 0);
    auto* third = new PendingRequest(&b, nullptr, 0);
    queue.add(first);
    queue.add(second);
    queue.add(third);
    first->state = PendingRequest::kSent;
    second->state = PendingRequest::kDone;
    // Both second and third belong to this request; the one added earlier is found.
    EXPECT_EQ(queue.findByRequest(&b), second);
    EXPECT_EQ(queue.findByXid(third->xid), third);
    // The third request was created last, so the id after its own belongs to none of the three.
    EXPECT_EQ(queue.findByXid(third->xid + 1), nullptr);
    EXPECT_EQ(queue.findByConnection(connection), nullptr);  // neither created nor retrying
    // The connection did not change, only the permission to retry, and that alone makes the
    // request findable by its connection.
    first->mayRetry();
    EXPECT_EQ(queue.findByConnection(connection), first);
    EXPECT_EQ(queue.findFinished(), second);
    queue.remove(second);
    EXPECT_EQ(queue.pendingCount(), 2);
    // The removed request was the only finished one, since first was sent and third never started.
    EXPECT_EQ(queue.findFinished(), nullptr);
    queue.clear();
    EXPECT_EQ(queue.pendingCount(), 0);
    delete connection;
}

}  // namespace

}  // namespace request_queue_test
