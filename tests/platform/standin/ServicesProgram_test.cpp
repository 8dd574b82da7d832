// The stand-in server as a process: a forked client's write lock against the test's, hostile
// and stalled clients on all three listeners, a one-way report to the broker, shutdown requests by the test's user (after a
// call and as the first call) and by a claim of another, and the start and stop: SIGTERM and SIGHUP with the definitions in a
// 0600 file, the state file a start would serve, and a
// busy port (its cause printed first), a world-readable state file, a state directory open to
// every user and a second stand-in on the file, each ending the start with status 1 and the
// file untouched.
#include "tests/platform/standin/StandInClient.h"
#include "tests/services/AdminTestSupport.h"

#include "orb/ServerRecord.h"
#include "platform/standin/DefinitionStore.h"
#include "services/Broker_proxy.h"
#include "services/LockManager_proxy.h"
#include "tests/support/RunProgram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

// The file's names apart from those of the other files compiled in one unit with it.
namespace services_program_test {

namespace {

using standintest::errors;
using standintest::numbers;
using standintest::objectId;
using standintest::wellKnown;
using standintest::stackText;

constexpr int kPatienceMs = 5000;
constexpr int kPollMs = 20;
constexpr char kLocalHost[] = "localhost";
// The name server's and the lock manager's shutdown rows, and getServerByName.
constexpr methId_t kNameServerShutdown = 20;
constexpr methId_t kGetServerByName = 4;

implemId_t define(NameServer& names, const char* name) {
    return names->defineServer(name, 1, 0, "tcp", "reposerver", "reposerver -c PWD=scrambled", kLocalHost,
                               static_cast<NameServer::LifeTime>(0));
}

bool readableWithin(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, ms) == 1;
}

// The exit status of child, waited for at most ms; -1 when it has not ended.
int reapWithin(pid_t child, int ms) {
    for (int waited = 0; waited <= ms; waited += kPollMs) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(kPollMs * 1000);
    }
    return -1;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class ServicesProgramTest : public standintest::StandInTest {
protected:
    // Defines and acknowledges name, closes the test's ORB, stops the stand-in with signalNumber
    // (which must end it with 0) and reads the definition back from the state file: its
    // implementation id must be the one defined.
    void stopKeeping(int signalNumber, const char* name, ServerRecord& record) {
        NameServer ns = nameServerHandle();
        const implemId_t id = define(ns, name);
        ASSERT_NE(id, 0u) << stackText();
        ASSERT_EQ(ns->acknowledgeServerDefinition(id), 0);
        closeOrb();
        ASSERT_EQ(services.stop(signalNumber), 0) << services.errors();
        DefinitionStore store;
        ASSERT_EQ(store.open(String(services.statePath().c_str())), 0) << stackText();
        ASSERT_EQ(store.getServerByNameForVerifiedCaller(name, record), 0);
        EXPECT_EQ(record.implemId(), id);
    }
};

// ---------------------------------------------------------------------------------------------
// A forked client's lock

// In the child: its own ORB on the stand-in, a write lock on object held for user "child";
// the lock id goes to the parent, then the child waits for the parent's end of the pipe to
// close and leaves without releasing anything.
[[noreturn]] void holdWriteLock(const std::string& portArgument, int toParent, int fromParent) {
    services_setUp();
    std::string program = "standin_child", port = portArgument, timeout = standintest::kOrbTimeout;
    char* argv[] = {program.data(), port.data(), timeout.data(), nullptr};
    int argc = 3;
    if (ORB_open(argc, argv) != 0) _exit(2);
    const LockId lock = LockManager::instance()->lock(objectId(5), 3, static_cast<int>(::getpid()), kLocalHost,
                                                      "child", "held by the child");
    if (::write(toParent, &lock, sizeof lock) != sizeof lock) _exit(3);
    char byte = 0;
    if (readableWithin(fromParent, 30000)) static_cast<void>(::read(fromParent, &byte, 1));
    _exit(0);
}

class ForkedLockTest : public standintest::StandInTest {
protected:
    ForkedLockTest() { clientAtSetUp = false; }
};

TEST_F(ForkedLockTest, AChildsWriteLockRefusesTheTestsUntilTheChildIsReaped) {
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(up[0]);
        ::close(down[1]);
        holdWriteLock(services.brokerPortArgument(), up[1], down[0]);
    }
    ::close(up[1]);
    ::close(down[0]);
    LockId childLock = 0;
    const bool told = readableWithin(up[0], kPatienceMs) && ::read(up[0], &childLock, sizeof childLock) == sizeof childLock;
    ::close(up[0]);
    if (!told) {
        ::close(down[1]);
        reapWithin(child, kPatienceMs);
        FAIL() << "the child told no lock";
    }
    ASSERT_NE(childLock, 0u);

    openOrb();
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    EXPECT_EQ(manager->lock(objectId(5), 3, pid, kLocalHost, "test", "wants it"), 0u);
    EXPECT_TRUE(errors().contains(116009)) << stackText();
    errors().clear();
    LockDescription query;
    query.setObject(objectId(5));
    query.setType(3);
    const ORB_Sequence<LockId> found = manager->findLocks(query);
    ASSERT_EQ(found.length, 1);
    EXPECT_EQ(found[0], childLock);
    LockDescription held;
    ASSERT_EQ(manager->describeLock(childLock, held), 0) << stackText();
    EXPECT_EQ(held.user, "child");
    EXPECT_EQ(held.pid, static_cast<int>(child));
    EXPECT_EQ(held.type, 3);

    ::close(down[1]);
    ASSERT_EQ(reapWithin(child, kPatienceMs), 0);
    // The child's process is gone: its lock goes before the conflict would refuse.
    const LockId granted = manager->lock(objectId(5), 3, pid, kLocalHost, "test", "wants it");
    EXPECT_NE(granted, 0u) << stackText();
    EXPECT_NE(granted, childLock);
}

class LockLimitTest : public standintest::StandInTest {
protected:
    LockLimitTest() { startArguments = {"-ZQ_services_maxlocks=2"}; }
};

TEST_F(LockLimitTest, TheSettingBoundsTheLocksAndCacheLocksHeld) {
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    const LockClientId client = manager->registerLockClient(pid, kLocalHost, OBID::nil());
    ASSERT_NE(client, 0u) << stackText();
    EXPECT_NE(manager->createCacheLock(objectId(1), client), 0u) << stackText();
    EXPECT_NE(manager->lock(objectId(2), 2, pid, kLocalHost, "test", "reading"), 0u) << stackText();
    EXPECT_EQ(manager->lock(objectId(3), 2, pid, kLocalHost, "test", "reading"), 0u);
    EXPECT_TRUE(errors().contains(116011)) << stackText();
}

// ---------------------------------------------------------------------------------------------
// Hostile clients

TEST_F(ServicesProgramTest, GarbageAndStalledClientsOnEveryListenerLeaveTheOthersServed) {
    using servingtest::TcpClient;
    using servingtest::UdpClient;
    UdpClient datagrams;
    for (const char* garbage : {"00", "deadbeefdeadbeefdeadbeef", "000000010000000200000003ffffffff"}) {
        EXPECT_TRUE(datagrams.sendHex(garbage, services.brokerPort()));
    }
    std::vector<std::unique_ptr<TcpClient>> held;
    for (unsigned short port : {services.nameServerPort(), services.lockManagerPort()}) {
        // Bytes that are no record, a record mark claiming two gigabytes, a record that stops
        // half-way and stays open, and a client that leaves at once.
        for (const char* garbage : {"0102030405060708", "ffffffff00", "8000006400000001000000"}) {
            held.push_back(std::make_unique<TcpClient>(port));
            ASSERT_TRUE(held.back()->connected());
            EXPECT_TRUE(held.back()->sendHex(garbage));
        }
        TcpClient gone(port);
        EXPECT_TRUE(gone.connected());
    }

    // The stalled clients are still connected while the good calls are answered.
    Broker broker(ORB_admin::brokerId());
    ImpDescriptor descriptor;
    EXPECT_EQ(broker->getImpById((2u << 16) | 1, descriptor), 0) << stackText();
    NameServer ns = nameServerHandle();
    EXPECT_NE(define(ns, "afterthegarbage"), 0u) << stackText();
    const LockId lock =
        LockManager::instance()->lock(objectId(9), 2, static_cast<int>(::getpid()), kLocalHost, "test", "reading");
    EXPECT_NE(lock, 0u) << stackText();
}

// ---------------------------------------------------------------------------------------------
// One-way requests

TEST_F(ServicesProgramTest, TheBrokerAnswersNoOneWayReportAndTheNextCallsReplyComesFirst) {
    constexpr methId_t kReportServerExit = 9;
    constexpr methId_t kGetImpById = 2;
    const AuthORB_parms who = admintest::claim(static_cast<uint32_t>(::getpid()), kLocalHost, "test");
    servingtest::UdpClient client;
    ASSERT_TRUE(client.sendHex(admintest::requestHex(ORB_admin::brokerId(), kReportServerExit, who,
                                                     [](ORB_ostream& out) { out << 1; }, wire::kXid),
                               services.brokerPort()));
    ASSERT_TRUE(client.sendHex(
        admintest::requestHex(ORB_admin::brokerId(), kGetImpById, who,
                              [](ORB_ostream& out) { out << static_cast<unsigned long>((2u << 16) | 1); },
                              wire::kXid + 1),
        services.brokerPort()));
    const servingtest::Answer answer = admintest::datagramAnswer(client.receive());
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.header.xid, wire::kXid + 1) << "no reply to the report came first";
    EXPECT_EQ(answer.result, 0);
    EXPECT_FALSE(servingtest::readable(client.fd(), 0)) << "no second datagram";
}

// ---------------------------------------------------------------------------------------------
// Shutdown

// After a call, with this process's command line registered.
TEST_F(ServicesProgramTest, TheNameServersShutdownByTheTestsUserStopsTheStandIn) {
    NameServer ns = nameServerHandle();
    EXPECT_EQ(ns->brokers().length, 0);
    EXPECT_EQ(ns->shutdown(), 0) << stackText();
    EXPECT_EQ(errors().count(), 0) << stackText();
    EXPECT_EQ(services.waitForExit(kPatienceMs), 0) << services.errors();
}

TEST_F(ServicesProgramTest, TheLockManagersShutdownByTheTestsUserStopsTheStandIn) {
    LockManager manager = LockManager::instance();
    EXPECT_EQ(manager->findLockClient(1, kLocalHost), 0u);
    EXPECT_EQ(manager->shutdown(), 0) << stackText();
    EXPECT_EQ(errors().count(), 0) << stackText();
    EXPECT_EQ(services.waitForExit(kPatienceMs), 0) << services.errors();
}

// As the first call of a connection: the first reply would let this process's ORB ask the
// broker for its administration (to register its command line), which after a shutdown
// would wait for a broker that has gone. A shutdown is followed by no such question.
TEST_F(ServicesProgramTest, AShutdownAsTheFirstCallIsAnsweredAtOnceAndStopsTheStandIn) {
    const struct {
        const char* what;
        std::function<int()> shutdown;
    } cases[] = {
        {"name server", [] { return nameServerHandle()->shutdown(); }},
        {"lock manager", [] { return LockManager::instance()->shutdown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!services.running()) {
            closeOrb();
            ASSERT_TRUE(startAndOpen()) << services.errors();
        }
        EXPECT_EQ(c.shutdown(), 0) << stackText();
        // Nothing is asked after the reply: no 120014 from a broker that has gone.
        EXPECT_EQ(errors().count(), 0) << stackText();
        EXPECT_EQ(services.waitForExit(kPatienceMs), 0) << services.errors();
        errors().clear();
    }
}

TEST_F(ServicesProgramTest, AClaimOfAnotherUserNeitherStopsItNorSeesCommandLines) {
    NameServer ns = nameServerHandle();
    ASSERT_NE(define(ns, "claimed"), 0u) << stackText();
    const OBID nameServer = wellKnown("ZQ_nameserver_id");
    const AuthORB_parms other = admintest::claim(static_cast<uint32_t>(::getpid()), kLocalHost, "someoneelse");

    servingtest::TcpClient client(services.nameServerPort());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(admintest::sendRequest(client, admintest::requestHex(nameServer, kNameServerShutdown, other)));
    const servingtest::Answer refused = admintest::readTcpAnswer(client);
    ASSERT_TRUE(refused.good);
    EXPECT_EQ(refused.result, -1);
    EXPECT_NE(std::find(refused.errors.begin(), refused.errors.end(), 122001), refused.errors.end());

    // Still serving; the other user's look-up gets the record without its command line.
    ASSERT_TRUE(admintest::sendRequest(
        client, admintest::requestHex(nameServer, kGetServerByName, other, [](ORB_ostream& out) {
            out << String("claimed");
        }, wire::kXid + 1)));
    const std::string reply = client.readRecord();
    ASSERT_FALSE(reply.empty());
    orbtest::Decoder in(reply);
    ReplyHeader header;
    in.stream() >> header;
    ASSERT_TRUE(header.isSuccess());
    MemRecStream block(MemRecStream::kDecode);
    ASSERT_EQ(block.readFrom(in.stream()), 0);
    ASSERT_EQ(block.skipRecord(), 0);
    int result = -999;
    ServerRecord record;
    block >> result >> record;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record.name(), "claimed");
    EXPECT_EQ(record.exe(), "reposerver");
    EXPECT_TRUE(record.cmdln().isEmpty());
    EXPECT_EQ(services.waitForExit(kPollMs), -1);
}

// ---------------------------------------------------------------------------------------------
// Start and stop

TEST_F(ServicesProgramTest, SigtermEndsWithZeroAndLeavesThe0600FileWithTheDefinitions) {
    ServerRecord record;
    stopKeeping(SIGTERM, "kept", record);
    if (HasFatalFailure()) return;
    EXPECT_EQ(modeOf(services.statePath()), 0600u);
    EXPECT_EQ(record.cmdln(), "reposerver -c PWD=scrambled");
    // Nothing of the command line reaches the log.
    EXPECT_EQ(services.errors().find("scrambled"), std::string::npos) << services.errors();
}

// A hang-up (the stand-in's terminal or session gone) stops it as SIGTERM does.
TEST_F(ServicesProgramTest, SighupEndsWithZeroAndKeepsTheDefinitionsAsSigtermDoes) {
    ServerRecord record;
    stopKeeping(SIGHUP, "hung up", record);
}

// The state file a start would serve, for the script that shares one stand-in among its runs:
// the setting as the start resolves it ("~" the home directory), else the default.
TEST(StateFileRequestTest, PrintsTheStateFileAStartWouldServe) {
    testsupport::TempDir home;
    const std::string program = testsupport::ServicesProcess::program();
    const std::vector<std::string> unset = {"HOME", "ZQ_services_state", "ZQ_SERVICES_STATE"};
    const struct {
        std::vector<std::string> environment;
        std::string printed;
    } cases[] = {
        {{"HOME=" + home.path(), "ZQ_services_state=" + home.file("elsewhere/state")}, home.file("elsewhere/state")},
        {{"HOME=" + home.path(), "ZQ_services_state=~/kept/state"}, home.file("kept/state")},
        {{"HOME=" + home.path()}, home.file(".local/state/zqservices/definitions")},
    };
    for (const auto& c : cases) {
        const testsupport::ProgramResult run = testsupport::runProgram({program, "--state-file"}, c.environment, unset);
        EXPECT_EQ(run.status, 0) << c.printed << "\n" << run.errors;
        EXPECT_EQ(run.output, "zqservices: state file " + c.printed + "\n");
    }
    // It only says: nothing is made in the home directory.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

class StartRefusalTest : public ::testing::Test {
protected:
    // A state file with one definition, written by a stand-in that then stopped.
    void SetUp() override {
        ASSERT_TRUE(first.start()) << first.errors();
        services_setUp();
        std::string program = "standin_test", port = first.brokerPortArgument(), timeout = standintest::kOrbTimeout;
        char* argv[] = {program.data(), port.data(), timeout.data(), nullptr};
        int argc = 3;
        ASSERT_EQ(ORB_open(argc, argv), 0);
        NameServer ns = nameServerHandle();
        ASSERT_NE(define(ns, "before"), 0u) << stackText();
        ORB_close();
        services_destroyDispatchStatics();
        ORB_clearClassList();
        errors().clear();
        ASSERT_EQ(first.stop(), 0) << first.errors();
        bytesBefore = fileBytes(first.statePath());
        ASSERT_FALSE(bytesBefore.empty());
        second.setStatePath(first.statePath());
    }
    // The refused start: status 1 and the state file as it was.
    void expectRefused(const std::vector<std::string>& extra, const char* why) {
        EXPECT_FALSE(second.start(extra));
        EXPECT_EQ(second.exitStatus(), 1) << second.errors();
        EXPECT_NE(second.errors().find(why), std::string::npos) << second.errors();
        EXPECT_EQ(fileBytes(first.statePath()), bytesBefore);
    }

    testsupport::ServicesProcess first;
    testsupport::ServicesProcess second;
    std::string bytesBefore;
};

TEST_F(StartRefusalTest, ABusyBrokerPort) {
    const int busy = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(busy, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    expectRefused({"-ZQ_brokerport=" + port}, "120035");
    ::close(busy);
    // The cause comes first: the system's error and the port, then what they led to.
    const std::string printed = second.errors();
    const size_t cause = printed.find("Address already in use");
    const size_t socket = printed.find("[120059]: The datagram socket for port " + port);
    const size_t start = printed.find("[120019]");
    ASSERT_NE(cause, std::string::npos) << printed;
    ASSERT_NE(socket, std::string::npos) << printed;
    ASSERT_NE(start, std::string::npos) << printed;
    EXPECT_LT(cause, start) << printed;
    EXPECT_LT(socket, start) << printed;
    EXPECT_LT(start, printed.find("[120035]")) << printed;
}

TEST_F(StartRefusalTest, AWorldReadableStateFile) {
    ASSERT_EQ(::chmod(first.statePath().c_str(), 0644), 0);
    expectRefused({}, "122030");
    EXPECT_EQ(modeOf(first.statePath()), 0644u);
}

TEST_F(StartRefusalTest, AStateDirectoryEveryUserMayWriteInto) {
    const std::string directory = first.statePath().substr(0, first.statePath().rfind('/'));
    const mode_t before = modeOf(directory);
    ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
    expectRefused({}, "122047");
    EXPECT_EQ(modeOf(directory), 0777u);
    ASSERT_EQ(::chmod(directory.c_str(), before), 0);
}

TEST_F(StartRefusalTest, ASymbolicLinkForTheStateFile) {
    const std::string target = first.statePath() + "-target";
    ASSERT_EQ(::rename(first.statePath().c_str(), target.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), first.statePath().c_str()), 0);
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.exitStatus(), 1) << second.errors();
    EXPECT_NE(second.errors().find("symbolic link"), std::string::npos) << second.errors();
    EXPECT_EQ(fileBytes(target), bytesBefore);
}

TEST_F(StartRefusalTest, ASecondStandInOnTheFile) {
    ASSERT_TRUE(first.start()) << first.errors();
    expectRefused({}, "122033");
    EXPECT_EQ(first.stop(), 0) << first.errors();
}

TEST_F(StartRefusalTest, AnArgumentThatIsNoSetting) {
    expectRefused({"stray"}, "122044");
}

}  // namespace

}  // namespace services_program_test
