// The lock-manager stub in memory: what lock sends and what its result reads, the inherited
// and the re-declared methods under their classes, an attached implementation that answers
// none of the lock manager's own calls, the starting values of every kind of result when no
// reply comes (outputs keep their contents), and a lock-manager setting that does not parse.
#include "tests/services/ServiceWorld.h"

#include "orb/ORB_Arg.h"
#include "orb/ValueArgs.h"
#include "services/LockManager_proxy.h"
#include "tests/orb/ConfigurationScope.h"
#include "tests/services/BrokerTestServices.h"

#include <cstdio>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_manager_test {

namespace {

using namespace servicetest;

// An identifier with distinct words, so that a field read in the wrong place shows.
OBID objectOf(uint32_t sequence) {
    OBID id = idOf("Model", sequence);
    id.extra = 5;
    return id;
}

// A payload as one record of record marking, as the argument block holds it.
std::string recordHex(const std::string& payload) {
    // Eight hex digits and the terminating zero.
    char word[9];
    // The top bit marks the last fragment and the other 31 bits hold the length in bytes. The
    // payload is hex, two digits to a byte, so 8 digits are 4 bytes and the mark is 80000004.
    std::snprintf(word, sizeof word, "%08x", 0x80000000u | static_cast<unsigned>(payload.size() / 2));
    return word + payload;
}

ORB_Sequence<LockId> locksOf(std::initializer_list<LockId> values) {
    ORB_Sequence<LockId> locks;
    // Appends: the position is the current length, and at() makes room for one more there. For {5,
    // 6} it is called with position 0, then 1, and the length ends at 2.
    for (LockId value : values) *locks.at(locks.length, 1) = value;
    return locks;
}

std::vector<LockId> valuesOf(const ORB_Sequence<LockId>& locks) {
    // A vector can be compared and printed by the test framework's macros, which is what the
    // expectations below need.
    std::vector<LockId> values;
    for (int i = 0; i < locks.length; ++i) values.push_back(locks[i]);
    return values;
}

class LockManagerTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Built once the base fixture is up, as making the handle already goes through the ORB's
        // factory.
        manager = LockManager(idOf("LockManager", 3));
        ASSERT_FALSE(manager.isNull());
    }
    void TearDown() override {
        // The fixture's handle and the cached instance are both let go while the base fixture's
        // world still stands.
        manager = nullptr;
        LockManager::releaseInstance();
        ServiceTest::TearDown();
    }

    // The bytes after the request's header: the argument block the server reads.
    std::string argumentsHex(ORB_istream& arguments) {
        auto& block = static_cast<MemRecStream&>(arguments);
        // Takes the unread bytes without consuming them. They start with the record mark, which is
        // why the expected values go through recordHex.
        return orbtest::toHex(block.unreadData(), block.unreadCount());
    }

    LockManager manager;
};

TEST_F(LockManagerTest, LockSendsItsArgumentsInOrderAndReadsTheLockId) {
    EXPECT_EQ(manager.get()->stateWord(), 3) << "the factory's state";
    ORB_ValuedArg<unsigned int> result(ORB_AbstractArgument::kOutput);
    // Four different bytes, so a result read in the wrong byte order or from the wrong place can't
    // pass for the right one.
    result.value = 0x01020304;
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    std::string sent;
    // Stands in for the server: it copies the argument bytes while the stream is at hand and
    // returns the arguments to pack as the reply. It refers to the locals above, so they must
    // outlive the call.
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        sent = argumentsHex(arguments);
        return &args;
    };
    EXPECT_EQ(manager->lock(objectOf(9), 3, 1234, "hosta", "alice", "editing"), 0x01020304u);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"LockManager"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{1}));
    EXPECT_EQ(sent, recordHex(hexOf(objectOf(9), 3, 1234, String("hosta"), String("alice"), String("editing"))));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(LockManagerTest, InheritedMethodsGoOutUnderTheirClassesAndShutdownUnderItsOwn) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    // One reply serves all four calls, since each reads a single integer. What differs, and is
    // checked, is the class and the method number each request names.
    result.value = 4;
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &args; };
    EXPECT_EQ(manager->pid(), 4);
    EXPECT_EQ(manager->maxMissedBeats(), 4);
    EXPECT_EQ(manager->port(), 4);
    EXPECT_EQ(manager->shutdown(), 4);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"ORBProcess", "HeartBeatReceiver", "BrokerImplemServer",
                                                   "LockManager"}));
    // The number 2 appears twice, for ORBProcess and for HeartBeatReceiver: a method number has a
    // meaning only together with its class.
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{2, 2, 4, 29}));
}

TEST_F(LockManagerTest, ShutdownThroughTheServerStubStillGoesOutAsTheLockManagers) {
    // Called through the base type, so the request's class shows which shutdown ran. No answer is
    // set up, hence the -1, but the request is recorded all the same.
    BrokerImplemServer_proxy* server = manager.get();
    EXPECT_EQ(server->shutdown(), -1);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"LockManager"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{29}));
}

TEST_F(LockManagerTest, AnAttachedImplementationAnswersNoneOfTheLockManagersOwnCalls) {
    auto* attached = new brokertest::TestServer;
    // From here the stub is present in this process, which for an inherited method means a direct
    // call to the attached object. The bare pointer is kept so that the test can look at the calls
    // it received.
    manager.get()->setLocalObject(attached);
    EXPECT_EQ(manager.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(manager->lock(objectOf(1), 2, 1, "h", "u", "r"), 0u);
    EXPECT_EQ(manager->unlock(LockId(7)), -1);
    EXPECT_EQ(manager->shutdown(), -1);
    EXPECT_EQ(transport.invocations, 3) << "every lock-manager call sent a request";
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{1, 3, 29}));
    EXPECT_TRUE(attached->calls.empty()) << "the implementation's shutdown was not called";
    EXPECT_EQ(manager->pid(), brokertest::kServerPid) << "an inherited method keeps its in-process path";
    // Still 3: pid() was answered by the attached object and sent no request.
    EXPECT_EQ(transport.invocations, 3);
}

TEST_F(LockManagerTest, WithoutAReplyEveryResultIsItsStartingValueAndOutputsKeepTheirContents) {
    // The transport reports that there is no connection, so no call gets as far as reading a
    // result.
    transport.code = ORB_TransportSeam::kNoConnection;
    const OBID object = objectOf(2);
    const ORB_Sequence<LockId> locks = locksOf({5, 6});
    ORB_Sequence<OBID> objects;
    *objects.at(0, 1) = object;
    LockDescription query;
    query.setObject(object);

    // The overloads follow their result types: lock on one object gives the identifier 0, lock on
    // a sequence of objects gives an empty sequence.
    EXPECT_EQ(manager->lock(object, 3, 1, "h", "u", "r"), 0u);
    EXPECT_EQ(manager->lock(objects, 3, 1, "h", "u", "r").length, 0);
    EXPECT_EQ(manager->unlock(LockId(5)), -1);
    EXPECT_EQ(manager->unlock(locks), -1);
    EXPECT_EQ(manager->unlock(object, 1, "h"), -1);
    EXPECT_EQ(manager->upgrade(LockId(5), "r"), -1);
    EXPECT_EQ(manager->removeLocksFor(1, "h"), -1);
    EXPECT_EQ(manager->registerLockClient(1, "h", object), 0u);
    EXPECT_EQ(manager->findLockClient(1, "h"), 0u);
    EXPECT_EQ(manager->findLocks(query).length, 0);
    EXPECT_EQ(manager->setLock(query), 0u);
    EXPECT_EQ(manager->removeLocks(query), -1);
    EXPECT_EQ(manager->matchesLock(5, query), -1);
    EXPECT_EQ(manager->createCacheLock(object, 4), 0u);
    EXPECT_EQ(manager->createCacheLocks(objects, 4).length, 0);
    EXPECT_EQ(manager->update(locks, 1, "h"), kLockUpdateFailed);
    EXPECT_EQ(manager->update(LockId(5), 1, "h"), kLockUpdateFailed);
    EXPECT_EQ(manager->commit(locks), -1);
    EXPECT_EQ(manager->refresh(LockId(5)), -1);
    EXPECT_EQ(manager->rollback(locks), -1);
    EXPECT_EQ(manager->releaseLocks(locks), -1);
    EXPECT_EQ(manager->shutdown(), -1);

    LockDescription described;
    // Marks the output beforehand. After the failed call both the text and the mask, with just the
    // user's bit, must be as they were set here.
    described.setUser("kept");
    EXPECT_EQ(manager->describeLock(5, described), -1);
    EXPECT_STREQ(described.user.chars(), "kept");
    EXPECT_EQ(described.mask, LockDescription::kUserBit);
    // The same check for a sequence output: the 9 must survive the failed update.
    ORB_Sequence<LockId> locked = locksOf({9});
    EXPECT_EQ(manager->update(locks, 1, "h", locked), kLockUpdateFailed);
    EXPECT_EQ(valuesOf(locked), (std::vector<LockId>{9}));

    // The 22 calls of the list above and the two with outputs. Each leaves two errors, so the
    // stack holds 48.
    EXPECT_EQ(transport.invocations, 24);
    EXPECT_EQ(errors().count(), 2 * 24) << "each call left its failure";
}

TEST_F(LockManagerTest, AnUpdateResultIsReadAsALongAndAnOutputSequenceIsFilled) {
    ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
    ORB_ValuedArg<ORB_Sequence<unsigned int>> locked(ORB_AbstractArgument::kOutput);
    result.value = kLockCacheInvalid;
    locked.value = locksOf({11, 12});
    // The result comes before the output sequence, the order in which the stub reads them back.
    ORB_AbstractArgument* list[] = {&result, &locked, nullptr};
    ORB_Args args(list, 0);
    std::string sent;
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        sent = argumentsHex(arguments);
        return &args;
    };
    // Starts with an element of its own. The expected {11, 12} shows that the reply replaces the
    // contents and isn't appended to them.
    ORB_Sequence<LockId> out = locksOf({1});
    EXPECT_EQ(manager->update(locksOf({5, 6}), 42, "hostb", out), kLockCacheInvalid);
    EXPECT_EQ(valuesOf(out), (std::vector<LockId>{11, 12}));
    // A sequence goes out as its length and then its elements, here 2, 5, 6, followed by the pid
    // 42 and the host. The output sequence isn't part of the request, so its old 1 doesn't appear.
    EXPECT_EQ(sent, recordHex(hexOf(2, 5u, 6u, 42, String("hostb"))));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{20}));
}

TEST_F(LockManagerTest, AnUpdateResultCutShortLeavesTheFailureValue) {
    // A reply whose result block ends before the long: the stream fails, nothing is stored.
    ORB_AbstractArgument* list[] = {nullptr};
    // The list holds nothing but its terminator, so the reply arrives without a result to read.
    // This differs from having no reply at all, yet the caller gets the same failure value.
    ORB_Args args(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &args; };
    EXPECT_EQ(manager->update(LockId(5), 1, "h"), kLockUpdateFailed);
    EXPECT_FALSE(numbers().empty()) << "the unreadable reply is reported";
}

// A setting that does not hold an identifier gives the null handle, says so, and sends nothing.
TEST_F(LockManagerTest, AnUnparsableOrMissingSettingGivesTheNullHandleWithItsMessage) {
    // A text without the form of an identifier, a class name with nothing after it, and a null
    // pointer that stands for no setting.
    const char* const settings[] = {"garbage", "LockManager:", nullptr};
    for (const char* setting : settings) {
        SCOPED_TRACE(setting == nullptr ? "missing" : setting);
        // A new scope for each pass, so one pass's setting isn't carried into the next and the
        // last pass really runs without one.
        orbtest::ConfigurationScope configuration;
        if (setting != nullptr) configuration.put("ZQ_lockmanager_id", setting);
        // Cleared so that the check below sees this pass's message alone. That it appears in every
        // pass shows that a failed reading isn't remembered: instance() looks at the setting
        // again.
        errors().clear();
        EXPECT_TRUE(LockManager::instance().isNull());
        EXPECT_EQ(numbers(), (std::vector<int>{120015}));
        EXPECT_EQ(errors().at(0).severity(), ERROR);
        EXPECT_EQ(transport.invocations, 0);
    }
}

}  // namespace

}  // namespace lock_manager_test
