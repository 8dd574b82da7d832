// Test double of the lock-manager client: records every call as a line of text and answers
// as the test sets it: grant (lock numbers counting up from kFirstLock, status 0), refuse (0
// for numbers, -1 for statuses) or unknown client (0 for numbers, -3 for statuses). Failing
// calls can also push a message, as a failed service call does.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "repository/core/LockClient.h"

#include <string>
#include <vector>

namespace coretest {

class LockClientDouble : public LockClient {
public:
    enum class Answer { grant, refuse, unknownClient };
    static constexpr LockId kFirstLock = 100;
    static constexpr int kFailureMessage = 120020;

    LockClientDouble() : previous_(LockClient::install(this)) {}
    ~LockClientDouble() override { LockClient::install(previous_); }

    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) override {
        note("registerLockClient " + std::to_string(pid) + " " + host.chars() + " " + callBack.asString().chars());
        return number();
    }
    LockId createCacheLock(const OBID& objectId, LockClientId client) override {
        note("createCacheLock " + std::string(objectId.asString().chars()) + " " + std::to_string(client));
        return number();
    }
    LockId lock(const OBID& objectId, LockType type, int pid, const String& host, const String& user,
                const String& reason) override {
        note("lock " + std::string(objectId.asString().chars()) + " " + std::to_string(type) + " " +
             std::to_string(pid) + " " + host.chars() + " " + user.chars() + " " + reason.chars());
        return number();
    }
    int unlock(LockId lock) override {
        note("unlock " + std::to_string(lock));
        return status();
    }
    int unlock(const OBID& objectId, int pid, const String& host) override {
        note("unlock " + std::string(objectId.asString().chars()) + " " + std::to_string(pid) + " " + host.chars());
        return status();
    }
    int update(const ORB_Sequence<LockId>& locks, int pid, const String& host) override {
        note("update " + list(locks) + " " + std::to_string(pid) + " " + host.chars());
        return status();
    }
    int commit(const ORB_Sequence<LockId>& locks) override {
        note("commit " + list(locks));
        return status();
    }
    int rollback(const ORB_Sequence<LockId>& locks) override {
        note("rollback " + list(locks));
        return status();
    }
    int refresh(LockId lock) override {
        note("refresh " + std::to_string(lock));
        return status();
    }
    int releaseLocks(const ORB_Sequence<LockId>& locks) override {
        note("releaseLocks " + list(locks));
        return status();
    }
    ORB_Sequence<LockId> findLocks(const LockDescription& desc) override {
        note("findLocks " + std::to_string(desc.type) + " " + std::to_string(desc.pid));
        ORB_Sequence<LockId> found;
        for (LockId lock : held) *found.at(found.length, 1) = lock;
        return found;
    }
    int removeLocksFor(int pid, const String& host) override {
        note("removeLocksFor " + std::to_string(pid) + " " + host.chars());
        return status();
    }

    Answer answer = Answer::grant;
    // Failing calls push kFailureMessage when set.
    bool pushOnFailure = false;
    // What findLocks answers.
    std::vector<LockId> held;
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
    void failed() {
        if (pushOnFailure) ExceptionHandler::instance().add(ERROR, kFailureMessage);
    }
    uint32_t number() {
        if (answer == Answer::grant) return next_++;
        failed();
        return 0;
    }
    int status() {
        if (answer == Answer::grant) return 0;
        failed();
        return answer == Answer::refuse ? -1 : LockClient::kUnknownClient;
    }

    LockClient* previous_;
    LockId next_ = kFirstLock;
};

}  // namespace coretest
