// Test double of the lock-manager client: records every call as a line of text and answers
// as the test sets it, for every call or for calls of one name: grant (lock numbers counting
// up from kFirstLock, status 0), refuse (0 for numbers, -1 for statuses), conflict (0 for
// numbers, -2 for statuses: another client's lock stands in the way) or unknown client (0 for
// numbers, -3 for statuses). An update or commit naming a lock of refusedLocks is refused
// whatever the answers say, as the lock manager refuses a stale lock. Failing calls can also
// push a message, as a failed service call does. It keeps the call-back receiver that the cache installs, and giveUp hands it a
// give-up call as the lock manager would.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "repository/core/LockClient.h"
#include "services/LockCallBack.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace coretest {

class LockClientDouble : public LockClient {
public:
    enum class Answer { grant, refuse, conflict, unknownClient };
    static constexpr int kConflict = -2;
    static constexpr LockId kFirstLock = 100;
    static constexpr int kFailureMessage = 120020;

    LockClientDouble() : previous_(LockClient::install(this)) {}
    ~LockClientDouble() override { LockClient::install(previous_); }

    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) override {
        note("registerLockClient " + std::to_string(pid) + " " + host.chars() + " " + callBack.asString().chars());
        return number("registerLockClient");
    }
    LockId createCacheLock(const OBID& objectId, LockClientId client) override {
        const std::string object = objectId.asString().chars();
        note("createCacheLock " + object + " " + std::to_string(client));
        if (!oneCacheLockPerObject) return number("createCacheLock");
        const auto given = cacheLocks_.find(object);
        if (given != cacheLocks_.end()) return given->second;
        const LockId lock = number("createCacheLock");
        if (lock != 0) cacheLocks_[object] = lock;
        return lock;
    }
    LockId lock(const OBID& objectId, LockType type, int pid, const String& host, const String& user,
                const String& reason) override {
        note("lock " + std::string(objectId.asString().chars()) + " " + std::to_string(type) + " " +
             std::to_string(pid) + " " + host.chars() + " " + user.chars() + " " + reason.chars());
        return number("lock");
    }
    int unlock(LockId lock) override {
        note("unlock " + std::to_string(lock));
        return status("unlock");
    }
    int unlock(const OBID& objectId, int pid, const String& host) override {
        note("unlock " + std::string(objectId.asString().chars()) + " " + std::to_string(pid) + " " + host.chars());
        return status("unlock");
    }
    int update(const ORB_Sequence<LockId>& locks, int pid, const String& host) override {
        note("update " + list(locks) + " " + std::to_string(pid) + " " + host.chars());
        return namesRefused(locks) ? refusedStatus() : status("update");
    }
    int commit(const ORB_Sequence<LockId>& locks) override {
        note("commit " + list(locks));
        return namesRefused(locks) ? refusedStatus() : status("commit");
    }
    int rollback(const ORB_Sequence<LockId>& locks) override {
        note("rollback " + list(locks));
        return status("rollback");
    }
    int refresh(LockId lock) override {
        note("refresh " + std::to_string(lock));
        return status("refresh");
    }
    int releaseLocks(const ORB_Sequence<LockId>& locks) override {
        note("releaseLocks " + list(locks));
        for (int32_t i = 0; i < locks.length; ++i) {
            for (auto held = cacheLocks_.begin(); held != cacheLocks_.end(); ++held) {
                if (held->second == locks[i]) {
                    cacheLocks_.erase(held);
                    break;
                }
            }
        }
        return status("releaseLocks");
    }
    ORB_Sequence<LockId> findLocks(const LockDescription& desc) override {
        note("findLocks " + std::to_string(desc.type) + " " + std::to_string(desc.pid));
        ORB_Sequence<LockId> found;
        for (LockId lock : held) *found.at(found.length, 1) = lock;
        return found;
    }
    int removeLocksFor(int pid, const String& host) override {
        note("removeLocksFor " + std::to_string(pid) + " " + host.chars());
        return status("removeLocksFor");
    }

    int installCallBack(LockCallBack* receiver) override {
        note("installCallBack");
        if (refuseCallBack) {
            failed();
            return -1;
        }
        receiver_ = receiver;
        return 0;
    }
    int uninstallCallBack() override {
        note("uninstallCallBack");
        receiver_ = nullptr;
        return 0;
    }
    OBID callBackId() override { return installedId(); }
    OBID installedId() const { return receiver_ != nullptr ? callBack_ : OBID::nil(); }

    // The lock manager's give-up call for cacheLock: false when no receiver is installed.
    bool giveUp(const OBID& cacheLock) {
        if (receiver_ == nullptr) return false;
        receiver_->giveUp(cacheLock);
        return true;
    }
    LockCallBack* receiver() const { return receiver_; }
    // The calls recorded whose text starts with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    Answer answer = Answer::grant;
    // Answers for calls of one name, over answer.
    std::map<std::string, Answer> answers;
    // installCallBack fails when set.
    bool refuseCallBack = false;
    // Failing calls push kFailureMessage when set.
    bool pushOnFailure = false;
    // What findLocks answers.
    std::vector<LockId> held;
    // Locks whose update or commit is refused (-1).
    std::vector<LockId> refusedLocks;
    // When set, createCacheLock answers the lock it gave for the object until that lock is
    // released, as the lock manager answers a client's lock on an object it holds already.
    bool oneCacheLockPerObject = false;
    std::vector<std::string> calls;

private:
    static std::string list(const ORB_Sequence<LockId>& locks) {
        std::string text;
        locks.forEach([&](const LockId& lock) {
            text += (text.empty() ? "" : " ") + std::to_string(lock);
            return true;
        });
        return "[" + text + "]";
    }
    void note(const std::string& call) { calls.push_back(call); }
    bool namesRefused(const ORB_Sequence<LockId>& locks) const {
        return !locks.forEach([&](const LockId& lock) {
            return std::find(refusedLocks.begin(), refusedLocks.end(), lock) == refusedLocks.end();
        });
    }
    int refusedStatus() {
        failed();
        return -1;
    }
    void failed() {
        if (pushOnFailure) ExceptionHandler::instance().add(ERROR, kFailureMessage);
    }
    Answer answerFor(const char* call) const {
        auto found = answers.find(call);
        return found != answers.end() ? found->second : answer;
    }
    uint32_t number(const char* call) {
        if (answerFor(call) == Answer::grant) return next_++;
        failed();
        return 0;
    }
    int status(const char* call) {
        const Answer given = answerFor(call);
        if (given == Answer::grant) return 0;
        failed();
        if (given == Answer::refuse) return -1;
        return given == Answer::conflict ? kConflict : LockClient::kUnknownClient;
    }

    LockClient* previous_;
    LockCallBack* receiver_ = nullptr;
    const OBID callBack_ = OBID::create("LockCallBack", 0x630001, 0);
    LockId next_ = kFirstLock;
    std::map<std::string, LockId> cacheLocks_;
};

}  // namespace coretest
