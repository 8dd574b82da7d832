// The lock-manager client in use, and the one in use while none is installed. See
// repository/core/LockClient.h.
#include "repository/core/LockClient.h"

#include "base/ExceptionHandler.h"

namespace {

constexpr int kMessageNoLockClient = 112900;
constexpr int kFailed = -1;

// Answers every call with its failure result after ERROR 112900.
class UnreachedLockClient : public LockClient {
public:
    LockClientId registerLockClient(int, const String&, const OBID&) override { return refuse(); }
    LockId createCacheLock(const OBID&, LockClientId) override { return refuse(); }
    LockId lock(const OBID&, LockType, int, const String&, const String&, const String&) override {
        return refuse();
    }
    int unlock(LockId) override { return fail(); }
    int unlock(const OBID&, int, const String&) override { return fail(); }
    int update(const ORB_Sequence<LockId>&, int, const String&) override { return fail(); }
    int commit(const ORB_Sequence<LockId>&) override { return fail(); }
    int rollback(const ORB_Sequence<LockId>&) override { return fail(); }
    int refresh(LockId) override { return fail(); }
    int releaseLocks(const ORB_Sequence<LockId>&) override { return fail(); }
    ORB_Sequence<LockId> findLocks(const LockDescription&) override {
        report();
        return ORB_Sequence<LockId>();
    }
    int removeLocksFor(int, const String&) override { return fail(); }

private:
    static void report() { ExceptionHandler::instance().add(ERROR, kMessageNoLockClient); }
    static uint32_t refuse() {
        report();
        return 0;
    }
    static int fail() {
        report();
        return kFailed;
    }
};

LockClient* installed = nullptr;

}  // namespace

LockClient::~LockClient() = default;

LockClient& LockClient::instance() {
    static UnreachedLockClient unreached;
    return installed != nullptr ? *installed : unreached;
}

LockClient* LockClient::install(LockClient* client) {
    LockClient* previous = installed;
    installed = client;
    return previous;
}
