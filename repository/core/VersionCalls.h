// VersionCalls: what the system rename asks of a version beside its ORB interface: to record
// that it was updated. The version classes implement it.
#pragma once

class VersionCalls {
public:
    virtual ~VersionCalls() = default;
    // Update time now, updater the current user, then the row is stored: 0 or -1.
    virtual int markUpdated() = 0;
};
