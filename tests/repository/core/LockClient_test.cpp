// Tests of the lock-manager client in use: the installed one, or the process's own, which
// sends to the lock manager service and answers failures when no service handle can be had.
#include "LockClientDouble.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "orb/OBID.h"
#include "repository/core/LockClient.h"

#include <gtest/gtest.h>

#include <functional>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_client_test {

namespace {

// Without the lock manager's identifier no handle is bound: every call answers its failure
// result and leaves the binding's ERROR 120015 naming the setting's text.
TEST(LockClientTest, WithoutTheLockManagersIdentifierEveryCallFails) {
    ASSERT_EQ(LockClient::install(nullptr), nullptr);
    ZQUBEnvironment::instance()->set("ZQ_lockmanager_id", "", ZQVar::PW);
    LockClient& client = LockClient::instance();
    const OBID object = OBID::create("Sample", 1, 0);
    const String host("hosta");
    const ORB_Sequence<LockId> locks;
    LockDescription description;
    const std::function<long()> calls[] = {
        [&] { return static_cast<long>(client.registerLockClient(1, host, object)); },
        [&] { return static_cast<long>(client.createCacheLock(object, 1)); },
        [&] { return static_cast<long>(client.lock(object, LockClient::kWriteLock, 1, host, host, host)); },
        [&] { return static_cast<long>(client.unlock(7)); },
        [&] { return static_cast<long>(client.unlock(object, 1, host)); },
        [&] { return static_cast<long>(client.update(locks, 1, host)); },
        [&] { return static_cast<long>(client.commit(locks)); },
        [&] { return static_cast<long>(client.rollback(locks)); },
        [&] { return static_cast<long>(client.refresh(7)); },
        [&] { return static_cast<long>(client.releaseLocks(locks)); },
        [&] { return static_cast<long>(client.findLocks(description).length); },
        [&] { return static_cast<long>(client.removeLocksFor(1, host)); },
    };
    const long expected[] = {0, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0, -1};
    for (std::size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        SCOPED_TRACE(i);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(calls[i](), expected[i]);
        ASSERT_EQ(ExceptionHandler::instance().count(), 1);
        EXPECT_EQ(ExceptionHandler::instance().at(0).number(), 120015);
    }
    ExceptionHandler::instance().clear();
}

TEST(LockClientTest, TheInstalledClientAnswersUntilItIsRemoved) {
    LockClient& own = LockClient::instance();
    {
        coretest::LockClientDouble recording;
        EXPECT_EQ(&LockClient::instance(), &recording);
        EXPECT_EQ(LockClient::instance().refresh(5), 0);
        EXPECT_EQ(recording.calls, std::vector<std::string>{"refresh 5"});
    }
    EXPECT_EQ(&LockClient::instance(), &own);
}

}  // namespace

}  // namespace lock_client_test
