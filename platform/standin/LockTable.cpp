// The stand-in's lock table: locks with their conflicts, cache locks of registered clients,
// and the dropping of holders whose process has ended.
#include "platform/standin/LockTable.h"

#include "base/Date.h"
#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "platform/standin/ServiceText.h"

#include <cerrno>
#include <initializer_list>
#include <random>

#include <signal.h>

namespace {

// Every field of a description given.
constexpr int kFullMask = LockDescription::kObjectBit | LockDescription::kTypeBit |
                          LockDescription::kPidBit | LockDescription::kHostBit |
                          LockDescription::kUserBit | LockDescription::kReasonBit |
                          LockDescription::kIdBit | LockDescription::kTimeBit |
                          LockDescription::kFlagsBit;
// The fields setLock needs.
constexpr int kSetLockMask = LockDescription::kObjectBit | LockDescription::kTypeBit |
                             LockDescription::kPidBit | LockDescription::kHostBit;
// Written in lower case because isLocal compares names exactly with hosts that lowerCase has
// already changed.
constexpr char kLoopbackName[] = "localhost";

// Works on a copy, so the caller's text keeps its case. Hosts go through here before they are
// stored or looked up, since holders are compared character by character.
String lowerCase(const String& text) {
    String lower = text;
    lower.toLower();
    return lower;
}

// The refusals of a text kept here.
constexpr ServiceText::Refusals kLockRefusals{116016, 116017};

// A random identifier other than 0.
uint32_t randomStart() {
    std::random_device source;
    // The draw repeats on 0 because 0 is the failure answer for an identifier and, in Options,
    // means that no start was given.
    uint32_t value = 0;
    while (value == 0) value = static_cast<uint32_t>(source());
    return value;
}

}  // namespace

// ---- holders ----

bool LockTable::Holder::operator<(const Holder& other) const {
    // Pid decides first and host breaks the tie, so {12, "b"} sorts before {13, "a"}. The order
    // must use the same two fields as operator==, or the maps keyed by Holder would disagree with
    // the direct comparisons.
    if (pid != other.pid) return pid < other.pid;
    return host < other.host;
}

bool LockTable::Holder::operator==(const Holder& other) const {
    return pid == other.pid && host == other.host;
}

// Takes the host as it stands, which relies on each description being stored with its host in
// lower case.
LockTable::Holder LockTable::Lock::holder() const {
    return Holder{description.pid, description.host};
}

// Hosts that come straight from a caller enter through here. Code that builds a Holder directly
// must already have a lower-case host, or the lookup misses.
LockTable::Holder LockTable::holderOf(int pid, const String& host) {
    return Holder{pid, lowerCase(host)};
}

// ---- construction and settings ----

LockTable::LockTable(Options options) : options_(std::move(options)) {
    // An empty std::function throws when called, so gone needs a probe in place before the first
    // holder is checked.
    if (!options_.processGone) options_.processGone = &LockTable::systemProcessGone;
    // A list that was given is used as it is, without lower-casing, and the loopback name is not
    // added to it.
    if (options_.localHosts.empty()) {
        const ZQ_Host local;
        if (local.name() != nullptr) options_.localHosts.push_back(lowerCase(local.name()));
        options_.localHosts.push_back(kLoopbackName);
    }
    // A given start makes the identifiers predictable: with 100 the first locks get 100, 101 and
    // so on.
    nextLockId_ = options_.firstLockId != 0 ? options_.firstLockId : randomStart();
    nextClientId_ = options_.firstClientId != 0 ? options_.firstClientId : randomStart();
}

int LockTable::configuredMaxLocks(uint32_t& maxLocks) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kMaxLocksSetting);
    if (setting == nullptr || setting->value().isEmpty()) {
        maxLocks = kDefaultMaxLocks;
        return 0;
    }
    const int value = setting->intValue();
    // A value that reads as 0 or less is refused, and maxLocks then keeps what the caller had in
    // it.
    if (value <= 0) {
        errors().add(ERROR, 116019) << setting->value();
        return -1;
    }
    maxLocks = static_cast<uint32_t>(value);
    return 0;
}

bool LockTable::systemProcessGone(int pid) {
    // To kill, 0 and negative numbers stand for process groups or many processes, so the answer
    // would say nothing about one holder.
    if (pid < 1) return false;
    // Signal 0 delivers nothing and only tests for existence. A failure with EPERM means the
    // process exists under another user, so only ESRCH counts as ended.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// ---- locks ----

LockId LockTable::lock(const OBID& object, LockType type, int pid, const String& host,
                       const String& user, const String& reason, const ServiceCaller& caller) {
    LockDescription description;
    description.mask = kFullMask;
    description.object = object;
    description.type = type;
    description.pid = pid;
    description.host = lowerCase(host);
    description.user = user;
    description.reason = reason;
    description.time = Date::now();
    // Asked before the other checks, so repeating a lock succeeds even when the table is full. The
    // held lock stays unchanged: a new reason, user or time in the repeated request is dropped.
    if (const LockId held = heldAlready(description)) return held;
    // The conflict check still holds after roomFor, because making room only removes locks and
    // adds none.
    if (!admissible(description) || !roomFor(1)) return 0;
    return grant(description, caller.owner());
}

std::vector<LockId> LockTable::lock(const std::vector<OBID>& objects, LockType type, int pid,
                                    const String& host, const String& user,
                                    const String& reason, const ServiceCaller& caller) {
    std::vector<LockDescription> wanted;
    // The first pass only checks and counts, and the second grants. A refusal at any object
    // therefore leaves no lock of this request behind.
    size_t fresh = 0;
    for (const OBID& object : objects) {
        LockDescription description;
        description.mask = kFullMask;
        description.object = object;
        description.type = type;
        description.pid = pid;
        description.host = lowerCase(host);
        description.user = user;
        description.reason = reason;
        description.time = Date::now();
        if (heldAlready(description) == 0) {
            if (!admissible(description)) return {};
            ++fresh;
        }
        wanted.push_back(description);
    }
    // Room is asked for once, for all new locks together. An object named twice without a held
    // lock counts twice in fresh, although only one lock is made for it.
    if (!roomFor(fresh)) return {};
    std::vector<LockId> granted;
    for (const LockDescription& description : wanted) {
        // Asked again because this loop may just have granted the same object: for {A, A} the
        // second turn finds the first one's lock and answers the same id twice.
        const LockId held = heldAlready(description);
        granted.push_back(held != 0 ? held : grant(description, caller.owner()));
    }
    return granted;
}

int LockTable::unlock(LockId lock, const ServiceCaller& caller) {
    // The id must be tested here: mayRelease passes over unknown ids, and removeLock uses its
    // lookup without testing it.
    if (locks_.count(lock) == 0) {
        errors().add(ERROR, 116012) << lock;
        return -1;
    }
    if (!mayRelease({lock}, caller)) return -1;
    removeLock(lock);
    return 0;
}

int LockTable::unlock(const std::vector<LockId>& locks, const ServiceCaller& caller) {
    // Rights are checked for the whole list before the first removal, so a refusal changes
    // nothing.
    if (!mayRelease(locks, caller)) return -1;
    int result = 0;
    // An unknown id does not stop the loop, and only the first one is reported. An id given twice
    // is unknown the second time: {5, 5} releases lock 5 and still answers -1.
    for (const LockId lock : locks) {
        if (locks_.count(lock) != 0) {
            removeLock(lock);
        } else if (result == 0) {
            errors().add(ERROR, 116012) << lock;
            result = -1;
        }
    }
    return result;
}

int LockTable::unlock(const OBID& object, int pid, const String& host, const ServiceCaller& caller) {
    return unlock(std::vector<OBID>{object}, pid, host, caller);
}

int LockTable::unlock(const std::vector<OBID>& objects, int pid, const String& host,
                      const ServiceCaller& caller) {
    // The ids are collected without regard to type, so a holder with both a read and a write lock
    // on an object loses both. With none held the list is empty and the answer is 0.
    const std::vector<LockId> held = heldOn(objects, holderOf(pid, host));
    if (!mayRelease(held, caller)) return -1;
    for (const LockId lock : held) removeLock(lock);
    return 0;
}

int LockTable::upgrade(LockId lock, const String& reason, const ServiceCaller& caller) {
    return upgrade(std::vector<LockId>{lock}, reason, caller);
}

int LockTable::upgrade(const std::vector<LockId>& locks, const String& reason,
                       const ServiceCaller& caller) {
    if (!ServiceText::accept({{"reason", reason}}, kLockRefusals)) return -1;
    // This loop checks every lock and the next one changes them, so a refusal late in the list
    // leaves the earlier locks with their old type and reason.
    for (const LockId lock : locks) {
        const auto found = locks_.find(lock);
        if (found == locks_.end()) {
            errors().add(ERROR, 116012) << lock;
            return -1;
        }
        if (!mayRelease({lock}, caller)) return -1;
        if (exclusive(found->second.description.type)) continue;
        // The test runs on a copy, so the table keeps the read type until all have passed. The
        // holder's own read lock is no obstacle, but another's is: if pids 10 and 11 both read an
        // object, neither can upgrade while the other's lock stands.
        LockDescription wanted = found->second.description;
        wanted.type = kWrite;
        if (!admissible(wanted)) return -1;
    }
    for (const LockId lock : locks) {
        LockDescription& description = locks_.at(lock).description;
        if (!exclusive(description.type)) description.type = kWrite;
        // This also applies to locks that were already exclusive; they keep their type but take
        // the new reason.
        if (!reason.isEmpty()) description.reason = reason;
    }
    return 0;
}

int LockTable::removeLocksFor(int pid, const String& host, const ServiceCaller& caller) {
    const Holder holder = holderOf(pid, host);
    // Both kinds are checked before either is removed. They need separate checks because a lock
    // carries its own owner, while a cache lock takes that of its client.
    if (!mayRelease(locksOf(holder), caller) || !mayReleaseCached(cacheLocksOf(holder), caller)) {
        return -1;
    }
    removeAllOf(holder);
    return 0;
}

// ---- clients ----

LockClientId LockTable::registerLockClient(int pid, const String& host, const OBID& callBack,
                                           const ServiceCaller& caller) {
    if (!ServiceText::accept({{"host", host}, {"class name", callBack.className}}, kLockRefusals)) {
        return 0;
    }
    // Must come before the lookup, since it can erase the very client that would be found. If the
    // holder's own process has ended, its old client goes and a new id is given below.
    dropGoneHolders();
    const Holder holder = holderOf(pid, host);
    const auto known = clientByHolder_.find(holder);
    if (known != clientByHolder_.end()) {
        // Only the callback changes. The id, the owner and the cache locks stay as the first
        // registration left them.
        clients_.at(known->second).callBack = callBack;
        return known->second;
    }
    const LockClientId id = newClientId();
    // The two maps must change together: clients_ finds a client by id and clientByHolder_ finds
    // the id by holder. dropHolder erases from both.
    clients_.emplace(id, Client{holder, callBack, caller.owner(), {}});
    clientByHolder_.emplace(holder, id);
    return id;
}

LockClientId LockTable::findLockClient(int pid, const String& host) const {
    const auto known = clientByHolder_.find(holderOf(pid, host));
    return known == clientByHolder_.end() ? 0 : known->second;
}

// ---- descriptions ----

std::vector<LockId> LockTable::findLocks(const LockDescription& query) const {
    std::vector<LockId> found;
    // Each candidate is tested against the whole query, because the index chosen below covers at
    // most the object or the holder and the mask may name more fields.
    const auto collect = [&](LockId lock) {
        if (matches(locks_.at(lock).description, query)) found.push_back(lock);
    };
    // The narrowest index comes first: the object, then pid with host, and otherwise a scan of all
    // locks. A query with pid but no host and no object therefore takes the scan. Each path visits
    // ids in ascending order.
    if ((query.mask & LockDescription::kObjectBit) != 0) {
        const auto onObject = locksByObject_.find(query.object);
        if (onObject != locksByObject_.end()) {
            for (const LockId lock : onObject->second) collect(lock);
        }
    } else if ((query.mask & LockDescription::kPidBit) != 0 &&
               (query.mask & LockDescription::kHostBit) != 0) {
        const auto held = locksByHolder_.find(holderOf(query.pid, query.host));
        if (held != locksByHolder_.end()) {
            for (const LockId lock : held->second) collect(lock);
        }
    } else {
        for (const auto& entry : locks_) collect(entry.first);
    }
    return found;
}

LockId LockTable::setLock(const LockDescription& given, const ServiceCaller& caller) {
    // All four bits must be present, so a description with only object and type fails here before
    // anything is read from it.
    if ((given.mask & kSetLockMask) != kSetLockMask) {
        errors().add(ERROR, 116018);
        return 0;
    }
    // Built afresh instead of copied, so that a field whose bit is missing is not taken over. An
    // id in the given description is ignored, as grant assigns one.
    LockDescription description;
    description.mask = kFullMask;
    description.object = given.object;
    description.type = given.type;
    description.pid = given.pid;
    description.host = lowerCase(given.host);
    if ((given.mask & LockDescription::kUserBit) != 0) description.user = given.user;
    if ((given.mask & LockDescription::kReasonBit) != 0) description.reason = given.reason;
    description.time =
        (given.mask & LockDescription::kTimeBit) != 0 ? given.time : Date(Date::now());
    if ((given.mask & LockDescription::kFlagsBit) != 0) description.flags = given.flags;
    if (const LockId held = heldAlready(description)) return held;
    if (!admissible(description) || !roomFor(1)) return 0;
    return grant(description, caller.owner());
}

int LockTable::removeLocks(const LockDescription& query, const ServiceCaller& caller) {
    // An empty mask matches every lock, so such a query removes them all, provided the caller may
    // release each of them.
    const std::vector<LockId> found = findLocks(query);
    if (!mayRelease(found, caller)) return -1;
    for (const LockId lock : found) removeLock(lock);
    return 0;
}

int LockTable::describeLock(LockId lock, LockDescription& description) const {
    const auto found = locks_.find(lock);
    if (found == locks_.end()) {
        errors().add(ERROR, 116012) << lock;
        return -1;
    }
    // Reached only for a known lock; after a failure the caller's description is unchanged.
    description = found->second.description;
    return 0;
}

int LockTable::matchesLock(LockId lock, const LockDescription& query) const {
    const auto found = locks_.find(lock);
    if (found == locks_.end()) {
        errors().add(ERROR, 116012) << lock;
        return -1;
    }
    // The result has three values, so it must not be tested as a plain truth value: -1 for an
    // unknown lock would count as true.
    return matches(found->second.description, query) ? 1 : 0;
}

// ---- cache locks ----

LockId LockTable::createCacheLock(const OBID& object, LockClientId client) {
    const std::vector<LockId> created = createCacheLocks({object}, client);
    return created.empty() ? 0 : created.front();
}

std::vector<LockId> LockTable::createCacheLocks(const std::vector<OBID>& objects,
                                                LockClientId client) {
    // Tested before the loop because clients_.at throws for an unknown id.
    if (clients_.count(client) == 0) {
        errors().add(ERROR, 116013) << client;
        return {};
    }
    size_t fresh = 0;
    for (const OBID& object : objects) {
        if (!ServiceText::accept({{"class name", object.className}}, kLockRefusals)) return {};
        if (clients_.at(client).cacheLocks.count(object) == 0) ++fresh;
    }
    // Making room may drop this client too, when its own process has ended.
    if (!roomFor(fresh)) return {};
    // The lookup is repeated here, after roomFor, so that the iterator cannot point at a client
    // that was just dropped.
    const auto owner = clients_.find(client);
    if (owner == clients_.end()) {
        errors().add(ERROR, 116013) << client;
        return {};
    }
    std::vector<LockId> created;
    for (const OBID& object : objects) {
        auto cached = owner->second.cacheLocks.find(object);
        if (cached == owner->second.cacheLocks.end()) {
            const LockId id = newLockId();
            cacheLocks_.emplace(id, CacheLock{object, client});
            // cached now points at the new entry, so the line that collects ids serves old and new
            // cache locks alike. An object named twice finds this entry on its second turn and
            // gets the same id.
            cached = owner->second.cacheLocks.emplace(object, id).first;
        }
        created.push_back(cached->second);
    }
    return created;
}

int LockTable::update(const std::vector<LockId>& locks, int pid, const String& host) {
    const LockClientId client = findLockClient(pid, host);
    // The first lock that is not the client's ends the check. An empty list answers kUpdated, even
    // for a holder with no client.
    for (const LockId lock : locks) {
        const auto found = cacheLocks_.find(lock);
        if (found == cacheLocks_.end() || client == 0 || found->second.client != client) {
            errors().add(ERROR, 116014) << lock << pid << host;
            return kCacheInvalid;
        }
    }
    return kUpdated;
}

int LockTable::update(const std::vector<LockId>& locks, int pid, const String& host,
                      std::vector<LockId>& locked) {
    const int result = update(locks, pid, host);
    locked = result == kUpdated ? locks : std::vector<LockId>();
    return result;
}

int LockTable::update(LockId lock, int pid, const String& host) {
    return update(std::vector<LockId>{lock}, pid, host);
}

// Like rollback and refresh, this changes nothing in the table, and an empty list succeeds.
int LockTable::commit(const std::vector<LockId>& locks) {
    return allCacheLocks(locks) ? 0 : -1;
}

int LockTable::rollback(const std::vector<LockId>& locks) {
    return allCacheLocks(locks) ? 0 : -1;
}

int LockTable::refresh(const std::vector<LockId>& locks) {
    return allCacheLocks(locks) ? 0 : -1;
}

int LockTable::commit(LockId lock) {
    return commit(std::vector<LockId>{lock});
}

int LockTable::rollback(LockId lock) {
    return rollback(std::vector<LockId>{lock});
}

int LockTable::refresh(LockId lock) {
    return refresh(std::vector<LockId>{lock});
}

int LockTable::releaseLocks(const std::vector<LockId>& locks, const ServiceCaller& caller) {
    // As in unlock for a list, the rights to all are settled first; after that, unknown ids are
    // reported once and do not stop the rest from being released.
    if (!mayReleaseCached(locks, caller)) return -1;
    int result = 0;
    for (const LockId lock : locks) {
        if (cacheLocks_.count(lock) != 0) {
            removeCacheLock(lock);
        } else if (result == 0) {
            errors().add(ERROR, 116015) << lock;
            result = -1;
        }
    }
    return result;
}

// ---- rules ----

bool LockTable::exclusive(LockType type) {
    return type == kWrite || type == kTransaction;
}

bool LockTable::matches(const LockDescription& lock, const LockDescription& query) {
    const int mask = query.mask;
    if ((mask & LockDescription::kIdBit) != 0 && lock.id != query.id) return false;
    if ((mask & LockDescription::kObjectBit) != 0 && lock.object != query.object) return false;
    // One shared bit is enough. A query of type 2 finds 2, 3 and 7, since each contains that bit;
    // type 4 finds only 7, and type 0 finds nothing.
    if ((mask & LockDescription::kTypeBit) != 0 && (lock.type & query.type) == 0) return false;
    if ((mask & LockDescription::kPidBit) != 0 && lock.pid != query.pid) return false;
    // Only the query's host needs lower-casing, because the stored one already is.
    if ((mask & LockDescription::kHostBit) != 0 && lock.host != lowerCase(query.host)) return false;
    if ((mask & LockDescription::kUserBit) != 0 && lock.user != query.user) return false;
    if ((mask & LockDescription::kReasonBit) != 0 && lock.reason != query.reason) return false;
    if ((mask & LockDescription::kTimeBit) != 0 && lock.time != query.time) return false;
    if ((mask & LockDescription::kFlagsBit) != 0 && lock.flags != query.flags) return false;
    return true;
}

LockId LockTable::grant(const LockDescription& description, uid_t owner) {
    const LockId id = newLockId();
    // The id is written into the stored copy, as the argument is const. Both indexes must then
    // learn the id, because conflict checks and removals by holder read only them.
    Lock& lock = locks_.emplace(id, Lock{description, owner}).first->second;
    lock.description.id = id;
    locksByObject_[description.object].insert(id);
    locksByHolder_[lock.holder()].insert(id);
    return id;
}

LockId LockTable::heldAlready(const LockDescription& description) const {
    const auto onObject = locksByObject_.find(description.object);
    if (onObject == locksByObject_.end()) return 0;
    const Holder holder{description.pid, description.host};
    for (const LockId id : onObject->second) {
        const Lock& lock = locks_.at(id);
        // The type must be equal, not merely as strong: a holder with a write lock that asks for a
        // read lock gets a second lock with its own id.
        if (lock.holder() == holder && lock.description.type == description.type) return id;
    }
    return 0;
}

std::vector<LockId> LockTable::conflicts(const OBID& object, LockType type,
                                         const Holder& holder) const {
    std::vector<LockId> found;
    const auto onObject = locksByObject_.find(object);
    if (onObject == locksByObject_.end()) return found;
    for (const LockId id : onObject->second) {
        const Lock& lock = locks_.at(id);
        if (lock.holder() == holder) continue;
        // Two reads pass, and every other pairing conflicts. Ids are collected in ascending order,
        // so the front of the list is the lowest.
        if (exclusive(type) || exclusive(lock.description.type)) found.push_back(id);
    }
    return found;
}

// Checks type, texts and conflicts. Room in the table is not looked at here; the methods that add
// locks ask roomFor afterwards.
bool LockTable::admissible(const LockDescription& d) {
    if (d.type != kRead && d.type != kWrite && d.type != kTransaction) {
        errors().add(ERROR, 116010) << d.type;
        return false;
    }
    if (!ServiceText::accept({{"host", d.host}, {"user", d.user}, {"reason", d.reason},
                                 {"class name", d.object.className}}, kLockRefusals)) {
        return false;
    }
    const Holder holder{d.pid, d.host};
    std::vector<LockId> against = conflicts(d.object, d.type, holder);
    if (against.empty()) return true;
    std::set<Holder> holders;
    for (const LockId id : against) holders.insert(locks_.at(id).holder());
    // After a drop the list must be made anew, since some of its ids no longer exist and locks_.at
    // would throw for them below.
    if (dropGone(holders)) against = conflicts(d.object, d.type, holder);
    if (against.empty()) return true;
    const LockDescription& other = locks_.at(against.front()).description;
    errors().add(ERROR, 116009) << d.object.asString() << other.user << other.pid << other.host;
    return false;
}

bool LockTable::roomFor(size_t count) {
    // A function rather than a number, because the sum must be read again after the drop. With a
    // limit of 10, 9 held and 2 wanted, 11 is too many; if ended holders then give up 3, 6 + 2
    // fits.
    const auto held = [this] { return locks_.size() + cacheLocks_.size(); };
    if (held() + count <= options_.maxLocks) return true;
    dropGoneHolders();
    if (held() + count <= options_.maxLocks) return true;
    errors().add(ERROR, 116011) << options_.maxLocks;
    return false;
}

// ---- owners' rights ----

bool LockTable::mayRelease(const std::vector<LockId>& locks, const ServiceCaller& caller) const {
    for (const LockId id : locks) {
        const auto found = locks_.find(id);
        // Unknown ids are left to the callers, which report them with their own error. An empty
        // list passes.
        if (found == locks_.end()) continue;
        const LockDescription& held = found->second.description;
        if (caller.mayRelease(found->second.owner, held.pid)) continue;
        errors().add(ERROR, 116020) << id << held.pid << held.host;
        return false;
    }
    return true;
}

bool LockTable::mayReleaseCached(const std::vector<LockId>& locks, const ServiceCaller& caller) const {
    for (const LockId id : locks) {
        const auto found = cacheLocks_.find(id);
        if (found == cacheLocks_.end()) continue;
        const auto owner = clients_.find(found->second.client);
        if (owner == clients_.end()) continue;
        const Client& client = owner->second;
        if (caller.mayRelease(client.owner, client.holder.pid)) continue;
        errors().add(ERROR, 116020) << id << client.holder.pid << client.holder.host;
        return false;
    }
    return true;
}

std::vector<LockId> LockTable::heldOn(const std::vector<OBID>& objects, const Holder& holder) const {
    // A set: an object named twice gives its locks once.
    std::set<LockId> held;
    for (const OBID& object : objects) {
        const auto onObject = locksByObject_.find(object);
        if (onObject == locksByObject_.end()) continue;
        for (const LockId lock : onObject->second) {
            if (locks_.at(lock).holder() == holder) held.insert(lock);
        }
    }
    return std::vector<LockId>(held.begin(), held.end());
}

std::vector<LockId> LockTable::locksOf(const Holder& holder) const {
    const auto held = locksByHolder_.find(holder);
    if (held == locksByHolder_.end()) return {};
    // A copy is returned because removeLock erases from this same set, and removes the set itself
    // with its last id. Looping over the original while removing would use invalid iterators.
    return std::vector<LockId>(held->second.begin(), held->second.end());
}

std::vector<LockId> LockTable::cacheLocksOf(const Holder& holder) const {
    std::vector<LockId> cached;
    const auto client = clientByHolder_.find(holder);
    if (client == clientByHolder_.end()) return cached;
    for (const auto& entry : clients_.at(client->second).cacheLocks) cached.push_back(entry.second);
    return cached;
}

// Leaves the holder's client registered; dropHolder is what removes that too.
void LockTable::removeAllOf(const Holder& holder) {
    for (const LockId lock : locksOf(holder)) removeLock(lock);
    for (const LockId lock : cacheLocksOf(holder)) removeCacheLock(lock);
}

// ---- holders whose process ended ----

bool LockTable::isLocal(const String& host) const {
    for (const String& name : options_.localHosts) {
        if (name == host) return true;
    }
    return false;
}

bool LockTable::gone(const Holder& holder) const {
    // The host is tested first because a pid from another machine means nothing here: probing it
    // could drop a holder that is still running.
    return isLocal(holder.host) && options_.processGone(holder.pid);
}

bool LockTable::dropGone(const std::set<Holder>& holders) {
    bool dropped = false;
    for (const Holder& holder : holders) {
        if (!gone(holder)) continue;
        dropHolder(holder);
        dropped = true;
    }
    return dropped;
}

void LockTable::dropGoneHolders() {
    // The holders are copied out first, since dropHolder erases from both maps being read. The set
    // also means that a holder found in both is probed once.
    std::set<Holder> holders;
    for (const auto& entry : locksByHolder_) holders.insert(entry.first);
    for (const auto& entry : clientByHolder_) holders.insert(entry.first);
    dropGone(holders);
}

void LockTable::dropHolder(const Holder& holder) {
    // Must come before the client is erased: cacheLocksOf finds the cache locks through the
    // client, and any left behind would still count against the limit.
    removeAllOf(holder);
    const auto client = clientByHolder_.find(holder);
    if (client == clientByHolder_.end()) return;
    clients_.erase(client->second);
    clientByHolder_.erase(client);
}

void LockTable::removeLock(LockId id) {
    const auto found = locks_.find(id);
    // Holder and object are copied before the erase, which destroys the description they come
    // from. The id must be a known lock, as the lookup is not tested.
    const Holder holder = found->second.holder();
    const OBID object = found->second.description.object;
    locks_.erase(found);
    const auto onObject = locksByObject_.find(object);
    onObject->second.erase(id);
    // Empty sets are removed, so locksByHolder_ names only holders with locks and dropGoneHolders
    // does not probe others on its account.
    if (onObject->second.empty()) locksByObject_.erase(onObject);
    const auto held = locksByHolder_.find(holder);
    held->second.erase(id);
    if (held->second.empty()) locksByHolder_.erase(held);
}

void LockTable::removeCacheLock(LockId id) {
    const auto found = cacheLocks_.find(id);
    const auto owner = clients_.find(found->second.client);
    // The client's entry goes first because its key is read from the cache lock erased on the next
    // line. If it stayed, createCacheLocks would answer an id that no longer exists.
    if (owner != clients_.end()) owner->second.cacheLocks.erase(found->second.object);
    cacheLocks_.erase(found);
}

bool LockTable::allCacheLocks(const std::vector<LockId>& locks) const {
    for (const LockId lock : locks) {
        if (cacheLocks_.count(lock) == 0) {
            errors().add(ERROR, 116015) << lock;
            return false;
        }
    }
    return true;
}

LockId LockTable::newLockId() {
    for (;;) {
        // The counter wraps from 4294967295 to 0, which is skipped, so the next id is 1. Both maps
        // are searched because locks and cache locks share the numbering.
        const LockId id = nextLockId_++;
        if (id != 0 && locks_.count(id) == 0 && cacheLocks_.count(id) == 0) return id;
    }
}

LockClientId LockTable::newClientId() {
    for (;;) {
        const LockClientId id = nextClientId_++;
        // Only clients are searched, so a client and a lock may carry the same number.
        if (id != 0 && clients_.count(id) == 0) return id;
    }
}
