// The key of the principal registry: equality, order and hash.
#include "orb/PrincipalKey.h"

#include "base/HashTable.h"

bool PrincipalKey::operator<(const PrincipalKey& other) const {
    if (pid != other.pid) return pid < other.pid;
    return host < other.host;
}

uint32_t hashPrincipalKey(const PrincipalKey& key) {
    const unsigned long pid = key.pid;
    return hashUnsignedLong(pid) + key.host.hash();
}
