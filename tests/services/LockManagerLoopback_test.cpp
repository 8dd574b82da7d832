// The lock-manager client against lock managers of the test's own: a forked child serving the
// "LockManager" rows the tests need and the "ORBProcess" pid of the probe through dispatch
// tables written here, over TCP on 127.0.0.1 (it tells its parent every call over a pipe);
// and a lock manager that never answers (a silent UDP socket, a short ZQ_orb_timeout).
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "tests/services/BrokerTestServices.h"

#include "orb/BOA.h"
#include "orb/ClassSlots.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Arg.h"
#include "orb/ValueArgs.h"
#include "services/LockManager_proxy.h"
#include "services/Registration.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_manager_loopback_test {

namespace {

constexpr long kServeSeconds = 30;
// The separator collect() splits on, so a note's own text must not contain one. The rows below
// write names, decimal numbers and hex, which never do.
constexpr char kEndOfNote = '\n';
// What the child's lock row answers.
constexpr LockId kGrantedLock = 0x0a0b0c0d;

// The ZQ_lockmanager_id setting and the handles the tests build directly use this one identifier.
// So LockManager::instance() and LockManager(lockManagerId()) lead to the same implementation,
// kServedImp, the one remoteImplementationFor is asked about.
OBID lockManagerId() {
    OBID id;
    id.sequence = 3;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = "LockManager";
    id.implemId = servingtest::kServedImp;
    return id;
}

// Its sequence, class name and extra differ from the lock manager's, so a call that sent its
// target in place of its object argument would show in the bytes.
OBID modelId() {
    OBID id = lockManagerId();
    id.sequence = 17;
    id.className = "Model";
    id.extra = 5;
    return id;
}

// The hex of values written one after the other.
template <class... Values>
std::string hexOf(const Values&... values) {
    // The fold writes left to right into one stream, so the hex follows the order of the
    // parameters, just as a request carries its arguments.
    orbtest::Encoder out;
    (out.stream() << ... << values);
    return out.hex();
}

// The description the child's describeLock answers: every field given.
LockDescription fullDescription() {
    // Each setter also raises its field's bit in the mask. The parent builds the same description
    // for itself and compares the two, so both processes must get it from this function.
    LockDescription d;
    d.setId(42);
    d.setObject(modelId());
    d.setType(3);
    d.setPid(1234);
    d.setHost("hosta");
    d.setUser("alice");
    d.setReason("editing");
    d.setTime(Date(1600000000));
    d.setFlags(9);
    return d;
}

// ---------------------------------------------------------------------------------------------
// The serving child

int& noteEnd() {
    // The child's write end of the note pipe. It is -1 until serveInChild sets it, and a note
    // before that would end the process.
    static int fd = -1;
    return fd;
}

void note(const std::string& call) {
    const std::string line = call + kEndOfNote;
    // Each note goes out in one write. A failed or short write ends the child with status 3, so
    // that a test doesn't go on with notes missing. _exit skips the exit handlers and buffered
    // output inherited from the parent.
    if (::write(noteEnd(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
}

// The argument bytes of a request as they arrived.
std::string argumentBytes(ORB_istream& in) {
    // The cast relies on the request arriving in a MemRecStream. Reading the unread part leaves
    // the stream where it was, so the row can still unpack the request afterwards; the bytes begin
    // with the record mark.
    auto& block = static_cast<MemRecStream&>(in);
    return orbtest::toHex(block.unreadData(), block.unreadCount());
}

// "ORBProcess" 2, pid(): the child's pid.
ORB_Args* servePid(const OBID& target, ORB_istream& in) {
    // The result, the list and the arguments are static because the caller packs the reply from
    // the returned pointer after this function has ended. The list ends with a null pointer. The
    // other rows are built the same way.
    static ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    static ORB_AbstractArgument* list[] = {&result, nullptr};
    static ORB_Args args(list, 0);
    note("pid");
    ORB_Args::unpackRequest(target, in, &args);
    // The parent compares this with the pid of the process it forked, which shows that the answer
    // really came from the child.
    result.value = static_cast<int>(::getpid());
    return &args;
}

// "LockManager" 1, lock(...): notes the argument bytes, grants kGrantedLock.
ORB_Args* serveLock(const OBID& target, ORB_istream& in) {
    static ORB_ValuedArg<unsigned int> result(ORB_AbstractArgument::kOutput);
    static ORB_AbstractArgument* list[] = {&result, nullptr};
    static ORB_Args args(list, 0);
    // Noted before unpackRequest, while the argument bytes are still unread. The list below
    // declares no inputs, so the row never decodes them and the test sees them exactly as sent.
    note("lock " + argumentBytes(in));
    ORB_Args::unpackRequest(target, in, &args);
    result.value = kGrantedLock;
    return &args;
}

// "LockManager" 12, findLocks(desc): notes the query's mask and type, finds nothing.
ORB_Args* serveFindLocks(const OBID& target, ORB_istream& in) {
    // Nothing assigns this result, so every reply carries a sequence of length 0.
    static ORB_ValuedArg<ORB_Sequence<unsigned int>> result(ORB_AbstractArgument::kOutput);
    static ORB_ValuedArg<LockDescription> query(ORB_AbstractArgument::kInput);
    static ORB_AbstractArgument* list[] = {&result, &query, nullptr};
    static ORB_Args args(list, 0);
    ORB_Args::unpackRequest(target, in, &args);
    // Noted after unpackRequest, since the query is filled by it. With an object and the types 1
    // and 2 set, the mask is 3 and the combined type is 3, which gives "findLocks 3 3".
    note("findLocks " + std::to_string(query.value.mask) + " " + std::to_string(query.value.type));
    return &args;
}

// "LockManager" 15, describeLock(id, desc): the full description, 0.
ORB_Args* serveDescribeLock(const OBID& target, ORB_istream& in) {
    static ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    static ORB_ValuedArg<unsigned int> id(ORB_AbstractArgument::kInput);
    static ORB_ValuedArg<LockDescription> description(ORB_AbstractArgument::kOutput);
    // The order here is the order on the wire: the result first, then the parameters as declared.
    // The id is read from the request, while the description is an output and travels back with
    // the reply.
    static ORB_AbstractArgument* list[] = {&result, &id, &description, nullptr};
    static ORB_Args args(list, 0);
    ORB_Args::unpackRequest(target, in, &args);
    note("describeLock " + std::to_string(id.value));
    description.value = fullDescription();
    result.value = 0;
    return &args;
}

// A table of the class's rows, the served ones with their functions.
std::vector<ORB_MethodEntry> tableOf(const ORB_ClassInfo& info,
                                     std::initializer_list<std::pair<methId_t, ORB_DispatchFunction>> served) {
    // Works on a copy, so the class's own table stays unchanged. The method number is the index
    // into the rows, so each number in served must be below methodCount. Row 0 is set to
    // ORB_dispatchPackObject, and rows not named keep what the class gave them.
    std::vector<ORB_MethodEntry> rows(info.methods, info.methods + info.methodCount);
    rows[0].function = &ORB_dispatchPackObject;
    for (const auto& row : served) rows[row.first].function = row.second;
    return rows;
}

// The lock manager's stub, present at once through an attached server administration.
ORB_proxy* makeLockManager(const OBID& id) {
    auto* stub = new LockManager_proxy(id);
    stub->setLocalObject(new brokertest::TestServer);
    return stub;
}

// No ORBProcess object is needed: servePid answers from getpid() and doesn't look for one.
ORB_proxy* makeNone(const OBID&) {
    return nullptr;
}

[[noreturn]] void serveInChild(int toParent, int fromParent, int notes) {
    // The fork copied the parent's ORB and class list, seams included. Both are dropped and the
    // classes registered afresh before this process sets itself up as a server.
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    noteEnd() = notes;
    // setClassImplementation receives a pointer into each vector, so the tables are static and
    // stay in place for the life of the child.
    static const std::vector<ORB_MethodEntry> lockRows =
        tableOf(LockManager_classInfo, {{1, &serveLock}, {12, &serveFindLocks}, {15, &serveDescribeLock}});
    static const std::vector<ORB_MethodEntry> processRows = tableOf(ORBProcess_classInfo, {{2, &servePid}});
    if (BOA::setClassImplementation("LockManager", static_cast<uint32_t>(lockRows.size()), lockRows.data(),
                                    &makeLockManager) != 0 ||
        BOA::setClassImplementation("ORBProcess", static_cast<uint32_t>(processRows.size()), processRows.data(),
                                    &makeNone) != 0) {
        _exit(2);
    }
    // Follows the two setClassImplementation calls, so the registry is filled when the served
    // tables are already installed.
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    // Leaves without returning into the test framework copied by the fork. Status 0 means serving
    // ended normally, 2 that a class could not be installed, and 3 comes from note().
    _exit(0);
}

// ---------------------------------------------------------------------------------------------
// The parent

class LockManagerLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        // Starts from a new ORB: the classes are registered and both seams set before the registry
        // is filled. Releasing the cached LockManager instance matters most to the probe test,
        // because an instance left by an earlier test would send no pid().
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        LockManager::releaseInstance();
        ASSERT_EQ(::pipe(notes_), 0);
        // Copied to a local because the lambda takes it by value; the member is set to -1 once the
        // parent has closed its own end.
        const int noteWrite = notes_[1];
        const unsigned short port = server_.start([noteWrite](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, noteWrite);
        });
        ::close(notes_[1]);
        // With the parent's write end closed, the child holds the last one, so reading the pipe
        // reports its end when the child is gone instead of waiting. The -1 marks the descriptor
        // as closed.
        notes_[1] = -1;
        ASSERT_NE(port, 0);
        serve("tcp", port);
        // The settings go in before a test asks for LockManager::instance(), which reads the
        // identifier from ZQ_lockmanager_id.
        configuration.put("ZQ_orb_timeout", "3000");
        configuration.put("ZQ_lockmanager_id", lockManagerId().asString().chars());
    }
    void TearDown() override {
        LockManager::releaseInstance();
        EXPECT_EQ(server_.stop(), 0);
        if (notes_[0] >= 0) ::close(notes_[0]);
        TransportTest::TearDown();
    }

    // The notes the child wrote so far, the first waited for up to patienceMs.
    std::vector<std::string> collect(int patienceMs = servingtest::kPatienceMs) {
        char buffer[1024];
        // Only the first read waits. The child writes a note before it answers the call, so once a
        // call has returned its note is already in the pipe and a patience of 0 is enough for the
        // rest.
        while (servingtest::readable(notes_[0], patienceMs)) {
            const ssize_t n = ::read(notes_[0], buffer, sizeof buffer);
            // At the end of the pipe the descriptor stays readable and read gives 0, so without
            // this the loop would never stop.
            if (n <= 0) break;
            pending_.append(buffer, static_cast<size_t>(n));
            patienceMs = 0;
        }
        std::vector<std::string> found;
        // Takes whole notes off the front. If pending_ holds "pid" with its newline and then "lo",
        // the result is {"pid"} and "lo" stays for the next call to complete.
        for (size_t end; (end = pending_.find(kEndOfNote)) != std::string::npos; pending_.erase(0, end + 1)) {
            found.push_back(pending_.substr(0, end));
        }
        return found;
    }

    pid_t childPid() const { return server_.pid(); }

private:
    servingtest::ForkedServer server_;
    int notes_[2] = {-1, -1};
    // Bytes read but not yet returned, at most the start of a note whose newline has not arrived.
    std::string pending_;
};

TEST_F(LockManagerLoopbackTest, TheFirstInstanceProbesOnceAndPinsLaterOnesSendNothing) {
    const LockManager first = LockManager::instance();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(numbers().empty());
    // instance() itself sent this pid(), as the test has made no call yet. collect() also empties
    // the pipe, so the next check starts from nothing.
    EXPECT_EQ(collect(), std::vector<std::string>{"pid"});
    RemoteImp* remote = admin()->remoteImplementationFor(lockManagerId());
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->useCount(), 1) << "pinned";
    EXPECT_FALSE(remote->probesAllowed());

    const LockManager again = LockManager::instance();
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->pid(), static_cast<int>(childPid())) << "a call of the test's own";
    // One note, and it belongs to the explicit pid() above. Had the second instance() probed
    // again, there would be two.
    EXPECT_EQ(collect(), std::vector<std::string>{"pid"});
    EXPECT_EQ(remote->useCount(), 1) << "pinned once";
}

TEST_F(LockManagerLoopbackTest, LockGoesOutAsItsArgumentsAndAnswersTheGrantedLock) {
    LockManager manager(lockManagerId());
    EXPECT_EQ(manager->lock(modelId(), 3, 1234, "hosta", "alice", "editing"), kGrantedLock);
    EXPECT_TRUE(numbers().empty());
    const std::vector<std::string> notes = collect();
    ASSERT_EQ(notes.size(), 1u);
    // Compares the whole argument block: the object, type, pid, host, user and reason in the order
    // of the parameters, behind the record mark.
    EXPECT_EQ(notes[0], "lock " + servingtest::recordOf(hexOf(modelId(), 3, 1234, String("hosta"), String("alice"),
                                                              String("editing"))));
}

TEST_F(LockManagerLoopbackTest, DescribeLockCopiesEveryFieldMaskIncluded) {
    LockManager manager(lockManagerId());
    LockDescription described;
    // Old contents that differ from the reply, "old" against "alice" and 77 against 9, so a field
    // left uncopied would be noticed.
    described.setUser("old");
    described.setFlags(77);
    EXPECT_EQ(manager->describeLock(42, described), 0);
    EXPECT_TRUE(numbers().empty());
    const LockDescription full = fullDescription();
    EXPECT_EQ(described.mask, full.mask);
    EXPECT_EQ(described.id, full.id);
    EXPECT_EQ(described.object, full.object);
    EXPECT_EQ(described.object.extra, full.object.extra);
    EXPECT_EQ(described.type, full.type);
    EXPECT_EQ(described.pid, full.pid);
    EXPECT_STREQ(described.host.chars(), "hosta");
    EXPECT_STREQ(described.user.chars(), "alice");
    EXPECT_STREQ(described.reason.chars(), "editing");
    EXPECT_EQ(described.time, full.time);
    EXPECT_EQ(described.flags, full.flags);
    EXPECT_EQ(collect(), std::vector<std::string>{"describeLock 42"});
}

TEST_F(LockManagerLoopbackTest, AnEmptyReplySequenceIsAnEmptyResult) {
    LockManager manager(lockManagerId());
    // The models' current-users query: read and write locks on the model.
    LockDescription query;
    query.setObject(modelId());
    query.addType(1);
    query.addType(2);
    const ORB_Sequence<LockId> found = manager->findLocks(query);
    EXPECT_EQ(found.length, 0);
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(collect(), std::vector<std::string>{"findLocks 3 3"});
}

// ---------------------------------------------------------------------------------------------
// A lock manager that never answers

class UnreachableLockManagerTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        LockManager::releaseInstance();
        // The pointer refers to a member of the fixture, so the waiter exists for as long as the
        // test body makes calls.
        ServerConnection::setWaiter(&waiter);
        configuration.put("ZQ_orb_timeout", "1500");
        configuration.put("ZQ_lockmanager_id", lockManagerId().asString().chars());
    }
    void TearDown() override {
        LockManager::releaseInstance();
        TransportTest::TearDown();
    }

    // Whether the last call left the ORB's time-out on the stack; clears the stack.
    bool timedOut() {
        // The numbers are copied before the stack is cleared. Just the last one counts, so errors
        // stacked beneath the time-out don't matter, and an empty stack answers false. Clearing
        // ties each check to the call right before it.
        const std::vector<int> found = numbers();
        errors().clear();
        return !found.empty() && found.back() == 120014;
    }

    transporttest::ScaledWaiter waiter;
};

TEST_F(UnreachableLockManagerTest, AFailedProbeLeavesItsErrorAndIsNeverRepeated) {
    // Takes datagrams and drops them without a reply, so the client can do nothing but run into
    // its time-out.
    transporttest::FakeUdpServer silent([](transporttest::UdpSession& session) {
        transporttest::Bytes datagram;
        while (session.receive(datagram, 1000)) {
        }
    });
    serve("udp", silent.port());
    const LockManager first = LockManager::instance();
    ASSERT_FALSE(first.isNull()) << "the handle stays bound";
    EXPECT_TRUE(timedOut());
    const LockManager again = LockManager::instance();
    EXPECT_EQ(again, first);
    EXPECT_TRUE(numbers().empty()) << "no second probe";
    // The server is finished before its count is read, so the number can no longer change.
    silent.finish();
    EXPECT_EQ(silent.received(), 1) << "one pid() request";
    RemoteImp* remote = admin()->remoteImplementationFor(lockManagerId());
    ASSERT_NE(remote, nullptr);
    // The counterpart of the answered probe, which leaves a use count of 1.
    EXPECT_EQ(remote->useCount(), 0) << "not pinned";
}

TEST_F(UnreachableLockManagerTest, EveryCallAnswersItsStartingValueWithTheTimeOut) {
    transporttest::FakeUdpServer silent([](transporttest::UdpSession& session) {
        transporttest::Bytes datagram;
        while (session.receive(datagram, 1000)) {
        }
    });
    serve("udp", silent.port());
    LockManager manager(lockManagerId());
    ASSERT_FALSE(manager.isNull());
    const ORB_Sequence<LockId> locks = [] {
        // at(0, 1) makes room for one element at position 0, so the sequence holds the single lock
        // 5.
        ORB_Sequence<LockId> some;
        *some.at(0, 1) = 5;
        return some;
    }();
    LockDescription query;
    query.setObject(modelId());

    // The starting values by kind of result: 0 for an identifier, -1 for a status,
    // kLockUpdateFailed for update and an empty sequence for findLocks. Each call is followed by
    // timedOut(), which would fail if that call had left no error of its own.
    EXPECT_EQ(manager->lock(modelId(), 3, 1, "h", "u", "r"), 0u);
    EXPECT_TRUE(timedOut());
    EXPECT_EQ(manager->registerLockClient(1, "h", modelId()), 0u);
    EXPECT_TRUE(timedOut());
    EXPECT_EQ(manager->createCacheLock(modelId(), 4), 0u);
    EXPECT_TRUE(timedOut());
    EXPECT_EQ(manager->unlock(LockId(5)), -1);
    EXPECT_TRUE(timedOut());
    EXPECT_EQ(manager->update(locks, 1, "h"), kLockUpdateFailed) << "never taken for consent";
    EXPECT_TRUE(timedOut());
    EXPECT_EQ(manager->findLocks(query).length, 0);
    EXPECT_TRUE(timedOut());
}

}  // namespace

}  // namespace lock_manager_loopback_test
