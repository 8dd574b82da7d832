// The owners' rules of the stand-in server as a process, with a caller of another user: a
// forked child drops to the unprivileged user nobody and sends raw requests over a socket of
// its own, so that the kernel vouches for that user. Changing, acknowledging, cancelling and
// removing the test's definition and releasing or upgrading the test's locks and cache lock
// are refused and change nothing; the child's own definition and lock are its to change and
// release, and the stand-in's own user (the test) may change the child's definition too.
#include "tests/platform/standin/StandInClient.h"
#include "tests/services/AdminTestSupport.h"

#include "orb/ServerRecord.h"
#include "services/LockManager_proxy.h"

#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace owner_rights_test {

namespace {

using standintest::errors;
using standintest::objectId;
using standintest::wellKnown;
using standintest::stackText;

// The unprivileged user and group the child becomes.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr char kLocalHost[] = "localhost";
constexpr int kChildPatienceMs = 30000;
constexpr int kPollMs = 20;

// Methods of "NameServer" and "LockManager" the child calls.
constexpr methId_t kDefineServer = 8;
constexpr methId_t kAcknowledge = 9;
constexpr methId_t kCancel = 10;
constexpr methId_t kChange = 11;
constexpr methId_t kRemove = 12;
constexpr methId_t kLock = 1;
constexpr methId_t kUnlockId = 3;
constexpr methId_t kUnlockIds = 4;
constexpr methId_t kUnlockObject = 5;
constexpr methId_t kUpgrade = 7;
constexpr methId_t kRemoveLocksFor = 9;
constexpr methId_t kReleaseLocks = 24;

// One answer the child got: its result (-999 without one) and its error numbers.
struct Reply {
    bool came = false;
    int result = -999;
    std::vector<int> numbers;
    bool has(int number) const {
        for (int n : numbers) {
            if (n == number) return true;
        }
        return false;
    }
};

// What a step's request may use: the child's pid and the answers so far.
struct Asked {
    uint32_t pid;
    const std::vector<Reply>& replies;
};

// One request of the child: to the name server (true) or the lock manager, and its bytes.
struct Step {
    bool toNameServer;
    std::function<std::string(const Asked&)> request;
};

// In the child: becomes nobody, sends each step's request over one connection per server and
// writes one line per answer to out ("none" when no answer came). Never returns.
[[noreturn]] void childAsksAsNobody(int out, unsigned short nameServerPort, unsigned short lockManagerPort,
                              const std::vector<Step>& steps) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() != kNobody) {
        _exit(5);
    }
    servingtest::TcpClient names(nameServerPort);
    servingtest::TcpClient locks(lockManagerPort);
    if (!names.connected() || !locks.connected()) _exit(6);
    std::vector<Reply> replies;
    for (const Step& step : steps) {
        servingtest::TcpClient& server = step.toNameServer ? names : locks;
        Reply reply;
        if (admintest::sendRequest(server, step.request(Asked{static_cast<uint32_t>(::getpid()), replies}))) {
            const servingtest::Answer answer = admintest::readTcpAnswer(server);
            reply.came = answer.good;
            reply.result = answer.result;
            reply.numbers = answer.errors;
        }
        replies.push_back(reply);
        std::string line = reply.came ? std::to_string(reply.result) : std::string("none");
        for (int n : reply.numbers) line += " " + std::to_string(n);
        line += "\n";
        if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(7);
    }
    _exit(0);
}

class OwnerRightsTest : public standintest::StandInTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a caller of another user needs root to drop to nobody";
        StandInTest::SetUp();
    }

    // Runs the steps in a child that is nobody: each step's reply, or an empty list (with a
    // test failure) when the child could not ask.
    std::vector<Reply> askAsNobody(const std::vector<Step>& steps) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            childAsksAsNobody(pipe[1], services.nameServerPort(), services.lockManagerPort(), steps);
        }
        ::close(pipe[1]);
        std::string lines;
        char bytes[512];
        for (int waited = 0; waited < kChildPatienceMs; waited += kPollMs) {
            pollfd ready{pipe[0], POLLIN, 0};
            if (::poll(&ready, 1, kPollMs) != 1) continue;
            const ssize_t got = ::read(pipe[0], bytes, sizeof bytes);
            if (got <= 0) break;
            lines.append(bytes, static_cast<size_t>(got));
        }
        ::close(pipe[0]);
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
        std::vector<Reply> replies;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            Reply reply;
            reply.came = first != "none";
            if (reply.came) reply.result = std::stoi(first);
            for (int n; words >> n;) reply.numbers.push_back(n);
            replies.push_back(reply);
        }
        EXPECT_EQ(replies.size(), steps.size()) << lines;
        return replies;
    }
};

// A request of the child's process to target, its inputs written by inputs.
std::string request(const Asked& asked, const char* key, methId_t method,
                    const std::function<void(ORB_ostream&)>& inputs) {
    return admintest::requestHex(wellKnown(key), method, admintest::claim(asked.pid, kLocalHost, "nobody"),
                                 inputs, wire::kXid + static_cast<uint32_t>(asked.replies.size()));
}

Step toNames(methId_t method, const std::function<void(ORB_ostream&, const Asked&)>& inputs) {
    return {true, [=](const Asked& asked) {
                return request(asked, ORB_admin::kNameServerIdKey, method,
                               [&](ORB_ostream& out) { inputs(out, asked); });
            }};
}

Step toLocks(methId_t method, const std::function<void(ORB_ostream&, const Asked&)>& inputs) {
    return {false, [=](const Asked& asked) {
                return request(asked, "ZQ_lockmanager_id", method, [&](ORB_ostream& out) { inputs(out, asked); });
            }};
}

// The inputs of a change of definition id, keeping its name, to the executable exe.
void changeInputs(ORB_ostream& out, implemId_t id, const char* name, const char* exe) {
    out << static_cast<unsigned short>(implementationNumber(id)) << static_cast<unsigned short>(implementationVersion(id))
        << String(name) << String("shared") << String("tcp") << String(exe) << String("") << String(kLocalHost);
}

void defineInputs(ORB_ostream& out, const char* name) {
    out << String(name) << static_cast<unsigned short>(1) << static_cast<unsigned short>(0) << String("tcp")
        << String("childsrv") << String("") << String(kLocalHost) << 0;
}

TEST_F(OwnerRightsTest, AnotherUserCannotChangeTheTestsDefinitionsAndLocksButItsOwn) {
    NameServer ns = nameServerHandle();
    LockManager manager = LockManager::instance();
    const int pid = static_cast<int>(::getpid());
    const implemId_t mine = ns->defineServer("server", 1, 0, "tcp", "reposerver", "", kLocalHost,
                                             static_cast<NameServer::LifeTime>(0));
    ASSERT_NE(mine, 0u) << stackText();
    const LockId written = manager->lock(objectId(1), 3, pid, kLocalHost, "test", "writing");
    const LockId read = manager->lock(objectId(2), 2, pid, kLocalHost, "test", "reading");
    const LockClientId client = manager->registerLockClient(pid, kLocalHost, OBID::nil());
    const LockId cached = manager->createCacheLock(objectId(3), client);
    ASSERT_TRUE(written != 0 && read != 0 && cached != 0) << stackText();

    const auto id = [](implemId_t v) { return [v](ORB_ostream& out, const Asked&) { out << static_cast<unsigned long>(v); }; };
    const auto lockId = [](LockId v) { return [v](ORB_ostream& out, const Asked&) { out << v; }; };
    const auto lockIds = [](LockId v) { return [v](ORB_ostream& out, const Asked&) { out << 1 << v; }; };
    // The replies the child's own definitions and lock came with.
    constexpr size_t kOwnDefinition = 10;
    constexpr size_t kOwnLock = 14;
    const std::vector<Step> steps = {
        // The test's: each refused.
        toNames(kChange, [&](ORB_ostream& out, const Asked&) { changeInputs(out, mine, "server", "taken"); }),
        toNames(kAcknowledge, id(mine)),
        toNames(kCancel, id(mine)),
        toNames(kRemove, id(mine)),
        toLocks(kUnlockId, lockId(written)),
        toLocks(kUnlockIds, lockIds(written)),
        toLocks(kUnlockObject, [=](ORB_ostream& out, const Asked&) { out << objectId(1) << pid << String(kLocalHost); }),
        toLocks(kUpgrade, [=](ORB_ostream& out, const Asked&) { out << read << String("mine now"); }),
        toLocks(kRemoveLocksFor, [=](ORB_ostream& out, const Asked&) { out << pid << String(kLocalHost); }),
        toLocks(kReleaseLocks, lockIds(cached)),
        // The child's own: each granted.
        toNames(kDefineServer, [](ORB_ostream& out, const Asked&) { defineInputs(out, "childs"); }),
        toNames(kChange,
                [](ORB_ostream& out, const Asked& a) {
                    changeInputs(out, static_cast<implemId_t>(a.replies[kOwnDefinition].result), "childs", "childsrv2");
                }),
        toNames(kAcknowledge,
                [](ORB_ostream& out, const Asked& a) {
                    out << static_cast<unsigned long>(static_cast<implemId_t>(a.replies[kOwnDefinition].result));
                }),
        toNames(kDefineServer, [](ORB_ostream& out, const Asked&) { defineInputs(out, "childkept"); }),
        toLocks(kLock,
                [](ORB_ostream& out, const Asked& a) {
                    out << objectId(5) << 3 << static_cast<int>(a.pid) << String(kLocalHost) << String("nobody")
                        << String("the child's");
                }),
        toLocks(kUnlockId,
                [](ORB_ostream& out, const Asked& a) { out << static_cast<LockId>(a.replies[kOwnLock].result); }),
        toNames(kRemove,
                [](ORB_ostream& out, const Asked& a) {
                    out << static_cast<unsigned long>(static_cast<implemId_t>(a.replies[kOwnDefinition].result));
                }),
    };
    const std::vector<Reply> replies = askAsNobody(steps);
    ASSERT_EQ(replies.size(), steps.size());

    for (size_t i = 0; i < kOwnDefinition; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(replies[i].came);
        EXPECT_TRUE(replies[i].has(i < 4 ? 122046 : 116020)) << replies[i].numbers.size();
        // Cancel answers nothing; the others -1.
        EXPECT_EQ(replies[i].result, i == 2 ? -999 : -1);
    }
    for (size_t i = kOwnDefinition; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(replies[i].came);
        EXPECT_TRUE(replies[i].numbers.empty()) << replies[i].numbers.front();
    }
    EXPECT_NE(replies[kOwnDefinition].result, 0);
    EXPECT_EQ(replies[kOwnDefinition + 1].result, 0);
    EXPECT_NE(replies[kOwnLock].result, 0);
    EXPECT_EQ(replies[kOwnLock + 1].result, 0);

    // Nothing of the test's changed.
    ServerRecord record;
    ASSERT_EQ(ns->getServerById(mine, record), 0) << stackText();
    EXPECT_EQ(record.exe(), "reposerver");
    EXPECT_EQ(ns->serverDefinitions(0).length, 0) << "none is acknowledged";
    LockDescription held;
    ASSERT_EQ(manager->describeLock(written, held), 0) << stackText();
    ASSERT_EQ(manager->describeLock(read, held), 0) << stackText();
    EXPECT_EQ(held.type, 2);
    ORB_Sequence<LockId> cache;
    *cache.at(0, 1) = cached;
    EXPECT_EQ(manager->update(cache, pid, kLocalHost), kLockUpdated) << stackText();
    // The child's removed definition is gone, its kept one is the stand-in's user's to change.
    EXPECT_EQ(ns->getServerByName("childs", record), -1);
    errors().clear();
    ServerRecord kept;
    ASSERT_EQ(ns->getServerByName("childkept", kept), 0) << stackText();
    EXPECT_EQ(ns->changeServerDefinition(kept.imp(), kept.vers(), "childkept", "shared", "tcp", "adopted", "",
                                         kLocalHost),
              0)
        << stackText();
    EXPECT_EQ(errors().count(), 0) << stackText();
}

}  // namespace

}  // namespace owner_rights_test
