// ORBProcessInfo: one client process as a server reports it to the broker (in
// ServerStatistics, orb/ServerStatistics.h): its process id, host and owner.
//
// Wire form: int pid, string host, string owner, written only when the stream is writable
// and read only when it is readable. Two records are equal when the pids are equal and both
// texts are exactly equal. The hash leaves the owner out: records of one process that differ
// only in the owner fall into one bucket.
#pragma once

#include "base/String.h"

#include <cstdint>

class ORB_istream;
class ORB_ostream;

struct ORBProcessInfo {
    ORBProcessInfo() = default;
    ORBProcessInfo(int pid, const String& host, const String& owner)
        : pid(pid), host(host), owner(owner) {}

    bool operator==(const ORBProcessInfo& other) const;
    bool operator!=(const ORBProcessInfo& other) const { return !(*this == other); }
    // The string hash of the host plus the pid.
    uint32_t hash() const { return host.hash() + static_cast<uint32_t>(pid); }

    int pid = -1;
    String host;
    String owner;
};

ORB_ostream& operator<<(ORB_ostream& s, const ORBProcessInfo& info);
ORB_istream& operator>>(ORB_istream& s, ORBProcessInfo& info);
