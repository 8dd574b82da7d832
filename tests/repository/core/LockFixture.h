// Test support for the lock sets: Things whose unlock goes to the lock manager as every
// object's does and then fails when a test says so, and a fixture over the row fixture that
// makes them and spells the lock manager calls that locking and unlocking one of them record.
#pragma once

#include "RowFixture.h"

#include "orb/Principal.h"
#include "repository/RepositoryObject.h"

#include <string>
#include <vector>

namespace coretest {

// A Thing whose unlock answers -1 after the lock manager's answer when failUnlock is set.
class Unlocking_proxy : public Thing_proxy {
public:
    explicit Unlocking_proxy(const char* label) : RepositoryObject_proxy(kThingInfo, kTableId), Thing_proxy(String(label)) {}
    int unlock() override {
        const int result = Thing_proxy::unlock();
        return failUnlock ? -1 : result;
    }
    bool failUnlock = false;
};

class LockTest : public RowTest {
protected:
    // A new Unlocking_proxy, kept in proxies, as a handle.
    RepositoryObject make(const char* label) {
        proxies.push_back(new Unlocking_proxy(label));
        return RepositoryObject(proxies.back());
    }
    // The lock manager call of this process locking object for write with the reason.
    std::string lockCall(const RepositoryObject& object, const char* reason) const {
        const Principal* self = Principal::self();
        return "lock " + std::string(object.get()->id().asString().chars()) + " 3 " + std::to_string(self->pid()) + " " +
               self->host().chars() + " " + self->user().chars() + " " + reason;
    }
    // The lock manager call of this process unlocking object.
    std::string unlockCall(const RepositoryObject& object) const {
        const Principal* self = Principal::self();
        return "unlock " + std::string(object.get()->id().asString().chars()) + " " + std::to_string(self->pid()) + " " +
               self->host().chars();
    }

    std::vector<Unlocking_proxy*> proxies;
};

}  // namespace coretest
