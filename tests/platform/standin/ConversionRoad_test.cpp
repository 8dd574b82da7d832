// The calls of the conversion's road against the stand-in server as a process: the server
// definition (define, acknowledge, a taken name, cancel, change), also across a restart; the
// lock callback's installation; the lock manager's client registration, cache locks and locks;
// the exit report.
#include "tests/platform/standin/StandInClient.h"

#include "base/ZQHost.h"
#include "orb/Principal.h"
#include "orb/ServerRecord.h"
#include "services/Broker_proxy.h"
#include "services/LockManager_proxy.h"

#include <unistd.h>

#include <chrono>
#include <thread>

// The file's names apart from those of the other files compiled in one unit with it.
namespace conversion_road_test {

namespace {

using standintest::errors;
using standintest::numbers;
using standintest::objectId;
using standintest::stackText;

constexpr char kServerName[] = "modelrepo";
constexpr char kExecutable[] = "reposerver";
constexpr char kCommandLine[] = "reposerver -c UID=DBA;PWD=scrambled";
// The wait for a log line looks every 20 ms and gives up once the sleeps add up to 5000 ms, so it
// takes at most 250 looks.
constexpr int kLogPollMs = 20;
constexpr int kLogPatienceMs = 5000;

// A host without a name falls back to "localhost", so that no String is built from a null pointer.
String localHost() {
    const ZQ_Host host;
    return host.name() == nullptr ? String("localhost") : String(host.name());
}

// Works on a copy because toLower changes its object in place. The tests need it because a
// definition's host comes back in lower case, whatever the case of the host it was defined with.
String lowered(const String& text) {
    String copy = text;
    copy.toLower();
    return copy;
}

implemId_t define(NameServer& names, const char* name) {
    return names->defineServer(name, 1, 0, "tcp", kExecutable, kCommandLine, localHost(),
                               static_cast<NameServer::LifeTime>(0));
}

class ConversionRoadTest : public standintest::StandInTest {
protected:
    NameServer names() {
        NameServer handle = nameServerHandle();
        EXPECT_FALSE(handle.isNull());
        return handle;
    }
    // Waits a bounded time for the stand-in to log text.
    bool logged(const std::string& text) {
        // The look comes before the sleep, so text that is already logged costs no wait. Only the
        // sleeps are counted, so the real time can run somewhat over the limit.
        for (int waited = 0; waited < kLogPatienceMs; waited += kLogPollMs) {
            if (services.errors().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kLogPollMs));
        }
        return false;
    }
};

TEST_F(ConversionRoadTest, DefinesAcknowledgesAndFindsTheTakenNameAgainAfterARestart) {
    NameServer ns = names();
    const implemId_t id = define(ns, kServerName);
    ASSERT_NE(id, 0u) << stackText();
    EXPECT_EQ(implementationNumber(id), 1000u);
    EXPECT_EQ(implementationVersion(id), 1u);
    EXPECT_EQ(ns->acknowledgeServerDefinition(id), 0) << stackText();
    EXPECT_EQ(errors().count(), 0) << stackText();

    // A second run with the name: 0 and 120069, then the first id by name.
    EXPECT_EQ(define(ns, kServerName), 0u);
    // Messages pile up on the stack. Each refusal is therefore checked first and cleared
    // afterwards, or a later contains or count would see the old message.
    EXPECT_TRUE(errors().contains(120069)) << stackText();
    errors().clear();
    ServerRecord record;
    ASSERT_EQ(ns->getServerByName(kServerName, record), 0) << stackText();
    EXPECT_EQ(record.implemId(), id);
    EXPECT_EQ(record.host(), lowered(localHost()));
    // The test runs as the stand-in's own user, verified by the kernel: the command line
    // comes too.
    EXPECT_EQ(record.cmdln(), kCommandLine);

    restart();
    ns = names();
    EXPECT_EQ(define(ns, kServerName), 0u);
    EXPECT_TRUE(errors().contains(120069)) << stackText();
    errors().clear();
    ServerRecord again;
    ASSERT_EQ(ns->getServerByName(kServerName, again), 0) << stackText();
    EXPECT_EQ(again.implemId(), id);
    EXPECT_EQ(again.exe(), kExecutable);
    // The definition is still acknowledged: cancelling it is refused.
    ns->cancelServerDefinition(id);
    // Compares the whole list of numbers, so 122026 must be the one message. The clear after the
    // taken name and the successful look-up before this leave the stack empty.
    EXPECT_EQ(numbers(), std::vector<int>{122026});
}

TEST_F(ConversionRoadTest, CancelsAnUnacknowledgedDefinition) {
    NameServer ns = names();
    const implemId_t id = define(ns, kServerName);
    ASSERT_NE(id, 0u) << stackText();
    // Cancelling has no return value to test, so success shows in the empty error stack and in the
    // look-up that follows.
    ns->cancelServerDefinition(id);
    EXPECT_EQ(errors().count(), 0) << stackText();
    ServerRecord record;
    EXPECT_EQ(ns->getServerById(id, record), -1);
    EXPECT_EQ(numbers(), std::vector<int>{122020});
    errors().clear();
    // The name is free again; numbers are not given twice.
    const implemId_t next = define(ns, kServerName);
    // This also proves that the name was freed: a refused definition would give id 0, whose number
    // cannot be greater than the first one.
    EXPECT_GT(implementationNumber(next), implementationNumber(id));
}

TEST_F(ConversionRoadTest, ChangesTheDefinitionOfAnEarlierRunWithTheSharedPolicy) {
    NameServer ns = names();
    const implemId_t id = define(ns, kServerName);
    ASSERT_NE(id, 0u) << stackText();
    ASSERT_EQ(ns->acknowledgeServerDefinition(id), 0);
    // The change names its target by number and version as two 16-bit values, not by the joined
    // id, so the id is split first. The policy goes in as a word, while define gives it as a code.
    EXPECT_EQ(ns->changeServerDefinition(static_cast<unsigned short>(implementationNumber(id)),
                                         static_cast<unsigned short>(implementationVersion(id)), kServerName,
                                         "shared", "tcp", "reposerver7", kCommandLine, "OtherHost"),
              0)
        << stackText();
    ServerRecord record;
    ASSERT_EQ(ns->getServerById(id, record), 0);
    EXPECT_EQ(record.exe(), "reposerver7");
    // The host is lowered on a change just as on a new definition: "OtherHost" comes back as
    // "otherhost".
    EXPECT_EQ(record.host(), "otherhost");
    // The word "shared" is stored as code 0.
    EXPECT_EQ(record.policy(), 0);
    // An unknown policy name is refused.
    EXPECT_EQ(ns->changeServerDefinition(static_cast<unsigned short>(implementationNumber(id)), 1, kServerName,
                                         "sometimes", "tcp", "x", "", "h"),
              -1);
    EXPECT_TRUE(errors().contains(122022)) << stackText();
}

TEST_F(ConversionRoadTest, UnknownIdsAndNamesAnswerMinusOneWithAnError) {
    NameServer ns = names();
    ServerRecord record;
    // Numbering starts at 1000 and this test defines nothing, so number 4000 is certain to be
    // unknown.
    EXPECT_EQ(ns->getServerById((4000u << 16) | 1, record), -1);
    EXPECT_TRUE(errors().contains(122020)) << stackText();
    errors().clear();
    EXPECT_EQ(ns->getServerByName("nosuchserver", record), -1);
    EXPECT_TRUE(errors().contains(122021)) << stackText();
    errors().clear();
    EXPECT_EQ(ns->acknowledgeServerDefinition((4000u << 16) | 1), -1);
    EXPECT_TRUE(errors().contains(122020)) << stackText();
    errors().clear();
    // The name server keeps no brokers: the list is empty, a search gives a nil id, and a
    // registration is refused with 122043.
    EXPECT_EQ(ns->brokers().length, 0);
    EXPECT_TRUE(ns->findBroker("localhost").isNil());
    EXPECT_EQ(ns->registerBroker(objectId(1), "localhost"), -1);
    EXPECT_TRUE(errors().contains(122043)) << stackText();
    errors().clear();
    // An object whose host is not held is unregistered all the same.
    EXPECT_EQ(ns->unregisterObjectHost(objectId(7)), 0);
    EXPECT_EQ(errors().count(), 0) << stackText();
}

TEST_F(ConversionRoadTest, TextsWithControlCharactersOrOverTheLimitAreRefused) {
    NameServer ns = names();
    // A line end in the name is refused with 122024, the number for a forbidden character. Define
    // answers 0 where other calls answer -1.
    EXPECT_EQ(ns->defineServer("bad\nname", 1, 0, "tcp", kExecutable, kCommandLine, localHost(),
                               static_cast<NameServer::LifeTime>(0)),
              0u);
    EXPECT_TRUE(errors().contains(122024)) << stackText();
    errors().clear();
    // At 4097 characters the command line is over the limit for one text. It holds only plain
    // letters, so 122023 can come from its length alone.
    const std::string longLine(4097, 'x');
    EXPECT_EQ(ns->defineServer(kServerName, 1, 0, "tcp", kExecutable, longLine.c_str(), localHost(),
                               static_cast<NameServer::LifeTime>(0)),
              0u);
    EXPECT_TRUE(errors().contains(122023)) << stackText();
    errors().clear();
    // The host carries an escape character. The rule for texts therefore covers the registration
    // of objects as well as definitions.
    EXPECT_EQ(ns->registerObjectHost(objectId(1), "host\x1b[2J"), -1);
    EXPECT_TRUE(errors().contains(122024)) << stackText();
    errors().clear();
    // The lock manager applies the same rule to the user's name, here with a carriage return, but
    // reports it under its own number 116017 and answers lock id 0.
    const LockId lock = LockManager::instance()->lock(objectId(1), 3, static_cast<int>(::getpid()), localHost(),
                                                      "user\r", "reason");
    EXPECT_EQ(lock, 0u);
    EXPECT_TRUE(errors().contains(116017)) << stackText();
    // Nothing was kept: the name is still free.
    errors().clear();
    EXPECT_NE(define(ns, kServerName), 0u) << stackText();
}

TEST_F(ConversionRoadTest, TheLockManagersImageHoldsTheRecordItsStubSeeks) {
    LockManager manager = LockManager::instance();
    ASSERT_FALSE(manager.isNull());
    // The handle is tested for null first because this line already calls through it. The empty
    // stack afterwards shows that the check passed without a message.
    EXPECT_EQ(manager->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(errors().count(), 0) << stackText();
}

TEST_F(ConversionRoadTest, InstallsAndUninstallsTheLockCallBack) {
    LockCallBack receiver;
    ASSERT_EQ(LockCallBack::install(&receiver), 0) << stackText();
    // The id is copied while the callback is installed, so that the name server can still be asked
    // about it after uninstall.
    const OBID callBack = LockCallBack::callBackId();
    EXPECT_FALSE(callBack.isNil());
    // This is the same id under which the broker describes "lockcallback" in the last test.
    EXPECT_EQ(callBack.implemId, (99u << 16) | 1);
    NameServer ns = names();
    String host;
    // Installing also registered the callback's host with the name server. Uninstalling takes that
    // entry away, so the same question then fails with 122042.
    EXPECT_EQ(ns->getObjectHost(callBack, host), 0) << stackText();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_EQ(LockCallBack::uninstall(), 0) << stackText();
    EXPECT_EQ(ns->getObjectHost(callBack, host), -1);
    EXPECT_TRUE(errors().contains(122042)) << stackText();
}

TEST_F(ConversionRoadTest, RegistersALockClientAndRunsItsCacheLocksAndLocks) {
    LockCallBack receiver;
    ASSERT_EQ(LockCallBack::install(&receiver), 0) << stackText();
    LockManager manager = LockManager::instance();
    ASSERT_FALSE(manager.isNull());
    EXPECT_EQ(errors().count(), 0) << stackText();
    const int pid = static_cast<int>(::getpid());
    const String host = localHost();
    // The client is registered with the callback's id, so install has to come before this call.
    const LockClientId client = manager->registerLockClient(pid, host, LockCallBack::callBackId());
    ASSERT_NE(client, 0u) << stackText();
    // Registering the same process and host again answers the existing client and does not create
    // a second one. The search by process and host finds that one too.
    EXPECT_EQ(manager->registerLockClient(pid, host, LockCallBack::callBackId()), client);
    EXPECT_EQ(manager->findLockClient(pid, host), client);

    const LockId cacheLock = manager->createCacheLock(objectId(1), client);
    ASSERT_NE(cacheLock, 0u) << stackText();
    // One sequence holding the single cache lock serves the calls below, first while the lock is
    // held and then after its release.
    ORB_Sequence<LockId> pending;
    *pending.at(0, 1) = cacheLock;
    EXPECT_EQ(manager->update(pending, pid, host), kLockUpdated) << stackText();
    EXPECT_EQ(manager->commit(pending), 0);
    EXPECT_EQ(manager->rollback(pending), 0);
    EXPECT_EQ(manager->refresh(cacheLock), 0);
    // The release comes last of the successful calls, because commit and refresh fail once the
    // lock is gone.
    EXPECT_EQ(manager->releaseLocks(pending), 0);
    // A released cache lock: update says the cache is no longer valid, the others fail.
    EXPECT_EQ(manager->update(pending, pid, host), kLockCacheInvalid);
    EXPECT_TRUE(errors().contains(116014)) << stackText();
    errors().clear();
    EXPECT_EQ(manager->commit(pending), -1);
    EXPECT_EQ(manager->refresh(cacheLock), -1);
    errors().clear();

    const LockId lock = manager->lock(objectId(2), 3, pid, host, "olga", "converting");
    ASSERT_NE(lock, 0u) << stackText();
    LockDescription description;
    // The description must give back the values passed to lock, which shows that they crossed to
    // the other process and back unmixed.
    ASSERT_EQ(manager->describeLock(lock, description), 0);
    EXPECT_EQ(description.id, lock);
    EXPECT_EQ(description.type, 3);
    EXPECT_EQ(description.user, "olga");
    EXPECT_EQ(description.reason, "converting");
    EXPECT_EQ(description.pid, pid);
    EXPECT_EQ(manager->unlock(lock), 0);
    // A second unlock of the same id fails with 116012, so a lock id is good for one release.
    EXPECT_EQ(manager->unlock(lock), -1);
    EXPECT_TRUE(errors().contains(116012)) << stackText();
    errors().clear();
    // Type 3 was accepted above. Type 5 is refused with lock id 0 and 116010, although the object
    // is a fresh one.
    EXPECT_EQ(manager->lock(objectId(3), 5, pid, host, "olga", "odd"), 0u);
    EXPECT_TRUE(errors().contains(116010)) << stackText();
}

TEST_F(ConversionRoadTest, AnUpdateAfterARestartFindsTheCacheInvalid) {
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    // A nil callback id is enough to register a client, so this test installs no callback.
    const LockClientId client = manager->registerLockClient(pid, localHost(), OBID::nil());
    const LockId cacheLock = manager->createCacheLock(objectId(1), client);
    ASSERT_NE(cacheLock, 0u) << stackText();
    restart();
    LockManager fresh = LockManager::instance();
    // Unlike definitions, cache locks do not outlive the process. The client learns this from
    // kLockCacheInvalid, and a commit of the same lock fails.
    EXPECT_EQ(fresh->update(cacheLock, pid, localHost()), kLockCacheInvalid);
    errors().clear();
    EXPECT_EQ(fresh->commit(cacheLock), -1);
}

TEST_F(ConversionRoadTest, TheExitReportReturnsAtOnceAndIsLogged) {
    Broker broker(ORB_admin::brokerId());
    ASSERT_FALSE(broker.isNull());
    broker->reportServerExit(1);
    EXPECT_EQ(errors().count(), 0) << stackText();
    EXPECT_TRUE(logged("reported its exit with code 1")) << services.errors();
}

TEST_F(ConversionRoadTest, TheBrokerDescribesItsServersAndTheLockCallBack) {
    Broker broker(ORB_admin::brokerId());
    ImpDescriptor descriptor;
    ASSERT_EQ(broker->getImpById((99u << 16) | 1, descriptor), 0) << stackText();
    EXPECT_EQ(descriptor.name, "lockcallback");
    EXPECT_EQ(descriptor.protocol, "udp");
    EXPECT_EQ(descriptor.host, "localhost");
    ASSERT_EQ(broker->getImpByName("lockmanager", descriptor), 0) << stackText();
    EXPECT_EQ(descriptor.implemId, (3u << 16) | 1);
    EXPECT_EQ(descriptor.protocol, "tcp");
    // An unknown id answers -1 here without a message, as the next line checks. The name server's
    // getServerById adds 122020 in the same case.
    EXPECT_EQ(broker->getImpById((77u << 16) | 1, descriptor), -1);
    EXPECT_EQ(errors().count(), 0) << stackText();
    // A stored definition is described too.
    NameServer ns = names();
    const implemId_t id = define(ns, kServerName);
    ASSERT_EQ(broker->getImpById(id, descriptor), 0) << stackText();
    EXPECT_EQ(descriptor.name, kServerName);
    // The broker answers "localhost" even though the definition was made with this machine's own
    // name.
    EXPECT_EQ(descriptor.host, "localhost");
    AddrDescriptor address;
    // Asking for an object's address and registering a running server are both refused, with
    // 122040 and 122041. The broker describes servers but does not give out addresses here.
    EXPECT_EQ(broker->getAddrFor(objectId(1), 1, "tcp", address), -1);
    EXPECT_TRUE(errors().contains(122040)) << stackText();
    errors().clear();
    EXPECT_EQ(broker->registerServer(objectId(1), id, "tcp", objectId(2), 1), -1);
    EXPECT_TRUE(errors().contains(122041)) << stackText();
    errors().clear();
    EXPECT_TRUE(broker->proxy().isNull());
}

}  // namespace

}  // namespace conversion_road_test
