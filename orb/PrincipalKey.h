// PrincipalKey: the key under which the registry of principals (orb/Principal.h) files an
// authenticated client process: its process id and the name of its host.
//
// Two keys are equal when pid and host text are equal. Keys order by pid first, then by the
// host texts in byte order (the collation of the C locale). The hash is the one of the
// registry's hash table.
#pragma once

#include "base/String.h"

#include <cstdint>

struct PrincipalKey {
    PrincipalKey() = default;
    PrincipalKey(uint32_t pid, const String& host) : pid(pid), host(host) {}

    bool operator==(const PrincipalKey& other) const {
        return pid == other.pid && host == other.host;
    }
    bool operator!=(const PrincipalKey& other) const { return !(*this == other); }
    bool operator<(const PrincipalKey& other) const;

    uint32_t pid = 0;
    String host;
};

// The hash of the pid as an unsigned long plus the hash of the host text.
uint32_t hashPrincipalKey(const PrincipalKey& key);
