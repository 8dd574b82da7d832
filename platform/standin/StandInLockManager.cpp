// The stand-in's lock manager: the served lock-manager rows answered from its lock table, and
// the served stub whose image the client stub reads.
#include "platform/standin/StandInLockManager.h"

#include "orb/PackedObject.h"
#include "platform/standin/FaultInjection.h"
#include "platform/standin/ServiceCaller.h"

#include <vector>

namespace {

// Copies the elements in order and keeps duplicates, so the table sees the request's items as they
// were sent. The length must not be negative: the cast to size_t before reserve would turn -1 into
// an enormous count, although the loop itself would simply not run.
template <class T>
std::vector<T> vectorOf(const ORB_Sequence<T>& sequence) {
    std::vector<T> items;
    items.reserve(static_cast<size_t>(sequence.length));
    for (int32_t i = 0; i < sequence.length; ++i) items.push_back(sequence[i]);
    return items;
}

// For an empty vector data() may be null; the count of 0 goes with it, so no element is read.
template <class T>
ORB_Sequence<T> sequenceOf(const std::vector<T>& items) {
    return ORB_Sequence<T>(items.data(), static_cast<unsigned>(items.size()));
}

// The caller of the request being served, as the kernel vouches for it.
ServiceCaller caller() {
    // Looked up anew for each request and not kept in a member, because one lock manager serves
    // requests of different callers in turn.
    return ServiceCaller::ofCurrentRequest();
}

// Turns the table's int into the enum the client receives. Whatever is neither kUpdated nor
// kCacheInvalid becomes kLockUpdateFailed, so a further answer added to the table would reach
// clients as a failure until it gets its own case here.
LockUpdateResult updateResult(int answer) {
    return answer == LockTable::kUpdated ? kLockUpdated
           : answer == LockTable::kCacheInvalid ? kLockCacheInvalid
                                                : kLockUpdateFailed;
}

}  // namespace

StandInLockManager_proxy::StandInLockManager_proxy(const OBID& id) : LockManager_proxy(id) {}

StandInLockManager_proxy::~StandInLockManager_proxy() = default;

void StandInLockManager_proxy::packObject(PackedObject& image) {
    LockManager_proxy::packObject(image);
    // The record carries the class name of LockManager, not of this stub's own class, because that
    // is the name the client stub looks for. No fields follow it before the record is closed.
    image.putClassName(LockManager_classInfo.className);
    image.endOfRecord();
}

StandInLockManager::StandInLockManager(LockManager_proxy* stub, LockTable& table)
    : StandInServer(stub), table_(table) {}

StandInLockManager::~StandInLockManager() = default;

const std::type_info& StandInLockManager::typeId() const {
    return typeid(StandInLockManager);
}

// The pointer returned is that of exactly the type asked for, so a caller may cast the void* back
// to that type only. Other types go up to StandInServer, which compares its own type and then asks
// the administration class.
void* StandInLockManager::castTo(const std::type_info& type) {
    if (type == typeid(StandInLockManager)) return this;
    return StandInServer::castTo(type);
}

int StandInLockManager::shutdown() {
    return StandInServer::shutdown();
}

LockId StandInLockManager::lock(const OBID& objectId, LockType type, int pid, const String& host,
                                const String& user, const String& reason) {
    // Tested before the table is touched, so a refused request leaves no lock behind: the client
    // gets 0 even for an object that nobody holds.
    if (FaultInjection::refuseLock()) return 0;
    return table_.lock(objectId, type, pid, host, user, reason, caller());
}

ORB_Sequence<LockId> StandInLockManager::lock(const ORB_Sequence<OBID>& objectIds, LockType type,
                                              int pid, const String& host, const String& user,
                                              const String& reason) {
    // A refused batch is answered with an empty sequence, not with a 0 for each object. For three
    // objects the client gets length 0, so it must look at the length before it indexes the
    // result.
    if (FaultInjection::refuseLock()) return ORB_Sequence<LockId>();
    return sequenceOf(table_.lock(vectorOf(objectIds), type, pid, host, user, reason, caller()));
}

// The releasing requests do not consult the refusal fault, so locks granted before the fault was
// set can still be given back.
int StandInLockManager::unlock(LockId lock) {
    return table_.unlock(lock, caller());
}

int StandInLockManager::unlock(const ORB_Sequence<LockId>& locks) {
    return table_.unlock(vectorOf(locks), caller());
}

// The pid and host are what the request says of the holder; caller() goes along so that the table
// need not rely on them alone.
int StandInLockManager::unlock(const OBID& objectId, int pid, const String& host) {
    return table_.unlock(objectId, pid, host, caller());
}

int StandInLockManager::unlock(const ORB_Sequence<OBID>& objectIds, int pid, const String& host) {
    return table_.unlock(vectorOf(objectIds), pid, host, caller());
}

int StandInLockManager::upgrade(LockId lock, const String& reason) {
    // The failure value follows the return type: -1 here, where requests that return a lock id or
    // a client id answer 0.
    if (FaultInjection::refuseLock()) return -1;
    return table_.upgrade(lock, reason, caller());
}

int StandInLockManager::upgrade(const ORB_Sequence<LockId>& locks, const String& reason) {
    if (FaultInjection::refuseLock()) return -1;
    return table_.upgrade(vectorOf(locks), reason, caller());
}

int StandInLockManager::removeLocksFor(int pid, const String& host) {
    return table_.removeLocksFor(pid, host, caller());
}

LockClientId StandInLockManager::registerLockClient(int pid, const String& host,
                                                    const OBID& callBack) {
    if (FaultInjection::refuseLock()) return 0;
    return table_.registerLockClient(pid, host, callBack, caller());
}

LockClientId StandInLockManager::findLockClient(int pid, const String& host) {
    return table_.findLockClient(pid, host);
}

// The queries (find, describe, match) hand no caller to the table and are not subject to the
// refusal fault.
ORB_Sequence<LockId> StandInLockManager::findLocks(const LockDescription& desc) {
    return sequenceOf(table_.findLocks(desc));
}

LockId StandInLockManager::setLock(const LockDescription& desc) {
    if (FaultInjection::refuseLock()) return 0;
    return table_.setLock(desc, caller());
}

int StandInLockManager::removeLocks(const LockDescription& desc) {
    return table_.removeLocks(desc, caller());
}

int StandInLockManager::describeLock(LockId id, LockDescription& desc) {
    return table_.describeLock(id, desc);
}

int StandInLockManager::matchesLock(LockId id, const LockDescription& desc) {
    return table_.matchesLock(id, desc);
}

LockId StandInLockManager::createCacheLock(const OBID& objectId, LockClientId client) {
    if (FaultInjection::refuseLock()) return 0;
    return table_.createCacheLock(objectId, client);
}

ORB_Sequence<LockId> StandInLockManager::createCacheLocks(const ORB_Sequence<OBID>& objectIds,
                                                          LockClientId client) {
    if (FaultInjection::refuseLock()) return ORB_Sequence<LockId>();
    return sequenceOf(table_.createCacheLocks(vectorOf(objectIds), client));
}

// Update, commit, refresh and rollback work on locks that exist already, so the refusal fault
// leaves them alone: a client can finish its work with locks it got earlier.
LockUpdateResult StandInLockManager::update(const ORB_Sequence<LockId>& locks, int pid,
                                            const String& host) {
    return updateResult(table_.update(vectorOf(locks), pid, host));
}

LockUpdateResult StandInLockManager::update(const ORB_Sequence<LockId>& locks, int pid,
                                            const String& host, ORB_Sequence<LockId>& locked) {
    std::vector<LockId> announced;
    // The table fills announced during this call, so the conversion below has to follow it. The
    // client's sequence is then replaced whatever the answer: with kCacheInvalid it still receives
    // what the table announced, together with kLockCacheInvalid.
    const int answer = table_.update(vectorOf(locks), pid, host, announced);
    locked = sequenceOf(announced);
    return updateResult(answer);
}

int StandInLockManager::commit(const ORB_Sequence<LockId>& locks) {
    return table_.commit(vectorOf(locks));
}

int StandInLockManager::refresh(const ORB_Sequence<LockId>& locks) {
    return table_.refresh(vectorOf(locks));
}

int StandInLockManager::rollback(const ORB_Sequence<LockId>& locks) {
    return table_.rollback(vectorOf(locks));
}

// Unlike commit, refresh and rollback, this passes the caller, as the unlock requests do.
int StandInLockManager::releaseLocks(const ORB_Sequence<LockId>& locks) {
    return table_.releaseLocks(vectorOf(locks), caller());
}

LockUpdateResult StandInLockManager::update(LockId lock, int pid, const String& host) {
    return updateResult(table_.update(lock, pid, host));
}

int StandInLockManager::commit(LockId lock) {
    return table_.commit(lock);
}

int StandInLockManager::refresh(LockId lock) {
    return table_.refresh(lock);
}

int StandInLockManager::rollback(LockId lock) {
    return table_.rollback(lock);
}
