// The object cache (module cachectl). See repository/core/CacheControl.h.
#include "repository/core/CacheControl.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "message/Messages112.h"
#include "orb/BOA.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ObjectCache.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "repository/core/ClientPrincipal.h"
#include "repository/core/Persistent_proxy.h"

#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr char kNotCachedLine[] = "Object not cached -> ";
constexpr char kRequiredForLine[] = "required for -> ";

// What the process keeps of the cache besides its entries.
struct CacheState {
    std::unique_ptr<CacheCallBack> callBack;
    LockClientId clientId = 0;
    bool resetting = false;
    ORB_Sequence<LockId> changed;
    ORB_Sequence<LockId> released;
};

CacheState& cache() {
    static CacheState state;
    return state;
}

void append(ORB_Sequence<LockId>& locks, LockId lock) {
    *locks.at(locks.length, 1) = lock;
}

// Takes every occurrence of lock out of locks.
void withdraw(ORB_Sequence<LockId>& locks, LockId lock) {
    ORB_Sequence<LockId> kept;
    for (int32_t i = 0; i < locks.length; ++i) {
        if (*locks.at(i, 0) != lock) append(kept, *locks.at(i, 0));
    }
    if (kept.length != locks.length) locks = kept;
}

bool contains(const ORB_Sequence<LockId>& locks, LockId lock) {
    for (int32_t i = 0; i < locks.length; ++i) {
        if (locks[i] == lock) return true;
    }
    return false;
}

// Installs the call-back and registers this process with the lock manager, when no call-back
// exists yet: false when the call-back cannot be installed. A registration that raised an
// error leaves the client id 0.
bool ensureRegistered() {
    CacheState& state = cache();
    if (state.callBack != nullptr) return true;
    LockClient& client = LockClient::instance();
    auto callBack = std::make_unique<CacheCallBack>();
    if (client.installCallBack(callBack.get()) == -1) return false;
    state.callBack = std::move(callBack);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    errors.setMark(before);
    const Principal* self = Principal::self();
    state.clientId = client.registerLockClient(static_cast<int>(self->pid()), self->host(), client.callBackId());
    if (errors.count() > before) state.clientId = 0;
    return true;
}

void pushCacheLockFailure(const OBID& root) {
    ExceptionHandler::instance().add(ERROR, kMessageCacheLock) << root.asString();
}

// A failed request in progress of the current caller is marked failed and the errors
// logged; the error stack keeps them.
void reportLocally() {
    BOA::currentContext()->reportLocally();
}

}  // namespace

CacheCallBack::~CacheCallBack() = default;

void CacheCallBack::giveUp(const OBID& cacheLock) {
    ORB_proxy* proxy = ORB_admin::findProxy(cacheLock);
    if (proxy == nullptr) return;
    auto* object = static_cast<Persistent_proxy*>(proxy->castTo(typeid(Persistent_proxy)));
    if (object != nullptr) CacheControl::invalidateObject(object);
}

// An entry without root has no cache lock. Otherwise the process is registered first, then
// the root's cache lock created; a refused one pushes ERROR 112170 and resets the cache.
// The entry is not stored anywhere yet, so a reset here cannot reach it. The lock manager
// answers the lock this client holds on the root already: when an entry of the root went in
// this transaction, its lock is the new entry's and is no longer to be released.
CacheControl::CacheControl(const OBID& root) {
    if (root.compare(OBID::nil()) == 0) return;
    if (!ensureRegistered()) return;
    lock_ = LockClient::instance().createCacheLock(root, cache().clientId);
    if (lock_ != 0) {
        withdraw(cache().released, lock_);
        return;
    }
    pushCacheLockFailure(root);
    reset();
}

void CacheControl::join(CacheControl*& entry, Persistent_proxy* object, const OBID& root) {
    if (root.compare(object->id()) == 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        const int before = errors.count();
        errors.setMark(before);
        auto* created = new CacheControl(root);
        if (errors.count() > before) {
            // A lock granted all the same (to a failed registration) is not left behind.
            if (created->lock_ != 0) append(cache().released, created->lock_);
            delete created;
            entry = nullptr;
            return;
        }
        entry = created;
        add(entry, object);
        return;
    }
    ORB_proxy* found = ORB_admin::findProxy(root);
    auto* owner = found == nullptr ? nullptr : static_cast<Persistent_proxy*>(found->castTo(typeid(Persistent_proxy)));
    if (owner == nullptr) {
        std::cout << kNotCachedLine << root.asString().chars() << std::endl;
        std::cout << kRequiredForLine << object->id().asString().chars() << std::endl;
        return;
    }
    CacheControl* shared = entryOf(owner);
    if (shared == nullptr) return;
    entry = shared;
    add(entry, object);
}

CacheControl* CacheControl::entryOf(Persistent_proxy* object) {
    if (object->cacheEntry_ == nullptr) join(object->cacheEntry_, object, object->id());
    return object->cacheEntry_;
}

void CacheControl::add(CacheControl* entry, Persistent_proxy* object) {
    entry->members_.append(object);
}

void CacheControl::remove(CacheControl* entry, Persistent_proxy* object) {
    entry->members_.remove(object);
    if (entry->members_.count() > 0) return;
    if (entry->lock_ != 0) append(cache().released, entry->lock_);
    delete entry;
}

void CacheControl::leave(CacheControl*& entry, Persistent_proxy* object) {
    if (!cache().resetting || entry == nullptr) return;
    remove(entry, object);
    entry = nullptr;
}

// A lost registration resets the cache, which deletes the entry: the name of its first member
// is read before.
void CacheControl::refresh(CacheControl* entry) {
    if (entry->refreshPending_ != 1) return;
    entry->refreshPending_ = 0;
    if (LockClient::instance().refresh(entry->lock_) != LockClient::kUnknownClient) return;
    const OBID first = entry->members_.at(0)->id();
    pushCacheLockFailure(first);
    reset();
    reportLocally();
}

// An entry without a cache lock has nothing to announce.
void CacheControl::markChanged(CacheControl* entry) {
    CacheState& state = cache();
    if (entry->lock_ == 0 || contains(state.changed, entry->lock_)) return;
    append(state.changed, entry->lock_);
}

void CacheControl::invalidateObject(Persistent_proxy* object) {
    if (object != nullptr && object->cacheEntry_ != nullptr) invalidate(object->cacheEntry_);
}

void CacheControl::invalidate(CacheControl* entry) {
    entry->refreshPending_ = 1;
    std::vector<Persistent_proxy*> members;
    std::vector<ORB_object> held;
    for (int i = 0; i < entry->members_.count(); ++i) {
        members.push_back(entry->members_.at(i));
        held.emplace_back(static_cast<ORB_proxy*>(members.back()));
    }
    for (Persistent_proxy* member : members) {
        member->unload();
        member->notifyChanged();
    }
}

int CacheControl::updateLocks() {
    CacheState& state = cache();
    if (state.changed.length == 0) return 0;
    const Principal* caller = clientPrincipal();
    const int result = LockClient::instance().update(state.changed, static_cast<int>(caller->pid()), caller->host());
    if (result != 0) state.changed.clear();
    if (result == LockClient::kUnknownClient) reset();
    return result;
}

int CacheControl::commitLocks() {
    CacheState& state = cache();
    if (state.changed.length == 0) return 0;
    const int result = LockClient::instance().commit(state.changed);
    if (result == LockClient::kUnknownClient) {
        reset();
        reportLocally();
    }
    state.changed.clear();
    return result;
}

int CacheControl::rollbackLocks() {
    CacheState& state = cache();
    if (state.changed.length == 0) return 0;
    const int result = LockClient::instance().rollback(state.changed);
    if (result == LockClient::kUnknownClient) {
        reset();
        reportLocally();
    }
    state.changed.clear();
    return result;
}

int CacheControl::releaseLocks() {
    CacheState& state = cache();
    if (state.released.length == 0) return 0;
    const int result = LockClient::instance().releaseLocks(state.released);
    state.released.clear();
    return result;
}

void CacheControl::forgetChangedLocks() {
    cache().changed.clear();
}

// Unloading leaves the entries only while resetting is set, so every entry loses its members
// and goes. The lock manager has forgotten this client: its locks are not released there.
void CacheControl::reset() {
    CacheState& state = cache();
    state.resetting = true;
    if (ORB_admin* orb = ORB_admin::existing()) orb->objects().resetAll();
    state.resetting = false;
    LockClient::instance().uninstallCallBack();
    state.callBack.reset();
    state.clientId = 0;
    state.changed.clear();
    state.released.clear();
}

LockClientId CacheControl::clientId() {
    return cache().clientId;
}

bool CacheControl::resetting() {
    return cache().resetting;
}

const ORB_Sequence<LockId>& CacheControl::changedLocks() {
    return cache().changed;
}

const ORB_Sequence<LockId>& CacheControl::releasedLocks() {
    return cache().released;
}
