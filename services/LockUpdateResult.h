// LockUpdateResult: the lock manager's answer to an update of locks. 0 is success and -3
// means that this client's cache is no longer valid; any other value is a refusal whose
// meaning is the lock manager's own. It travels as one XDR long (orb/ORB_Arg.h reads an
// enumeration through a temporary, so a reply that does not arrive leaves the holder as it
// was). A stub's holder starts at kLockUpdateFailed: an update that got no answer is never
// taken for the lock manager's consent.
#pragma once

#include <cstdint>

// A fixed underlying type: every value off the wire is a value of it.
enum LockUpdateResult : int32_t {
    kLockUpdated = 0,
    kLockUpdateFailed = -1,
    kLockCacheInvalid = -3,
};
