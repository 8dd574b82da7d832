// Policy: how an implementation serves its objects, and therefore which kind of remote
// implementation the ORB makes for its description (orb/ORB_admin.h):
//     0 "shared"     one server process for every client (a shared remote implementation)
//     1 "unshared"   one server process per object (an object implementation)
//     2 "permethod"  not supported by the ORB
//     3 "external"   a server started outside the broker (treated as shared)
//     4 "broker"     the broker itself
// On its own a policy travels as an XDR long; inside an implementation description it is
// an unsigned short (orb/ImpDescriptor.h).
#pragma once

#include <cstdint>

class ORB_istream;
class ORB_ostream;
class String;

enum Policy : uint16_t {
    kPolicyShared = 0,
    kPolicyUnshared = 1,
    kPolicyPerMethod = 2,
    kPolicyExternal = 3,
    kPolicyBroker = 4
};

// The text of a policy into name: 0, or "<bad policy>" and -1 for a value that is no policy.
int policyName(int policy, String& name);
// The policy whose text is exactly name (case-sensitive) into policy: 0, or -1 with policy
// unchanged.
int policyFromName(const String& name, Policy& policy);

// As an XDR long, when the stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, Policy policy);
// Reads an XDR long; policy changes only when the stream is still good afterwards.
ORB_istream& operator>>(ORB_istream& s, Policy& policy);
