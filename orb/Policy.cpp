// Policy texts and the wire form of a lone policy.
#include "orb/Policy.h"

#include "base/String.h"
#include "orb/ORB_stream.h"

#include <cstring>
#include <iterator>

namespace {

// The texts, indexed by policy value.
constexpr const char* kPolicyNames[] = {"shared", "unshared", "permethod", "external", "broker"};
// Derived from the table, so the range check and the search follow its length: five texts make 0
// to 4 valid.
constexpr int kPolicyCount = static_cast<int>(std::size(kPolicyNames));

constexpr char kBadPolicyName[] = "<bad policy>";

}  // namespace

int policyName(int policy, String& name) {
    if (policy < 0 || policy >= kPolicyCount) {
        name = kBadPolicyName;
        return -1;
    }
    name = kPolicyNames[policy];
    return 0;
}

int policyFromName(const String& name, Policy& policy) {
    // The index of the matching text is itself the policy value, so the table must stay in the
    // order of the enum.
    for (int value = 0; value < kPolicyCount; ++value) {
        if (std::strcmp(name.chars(), kPolicyNames[value]) == 0) {
            policy = static_cast<Policy>(value);
            return 0;
        }
    }
    return -1;
}

ORB_ostream& operator<<(ORB_ostream& s, Policy policy) {
    if (!s.writable()) return s;
    // The cast selects the stream's operator for long; passing the Policy itself would call this
    // operator again without end.
    return s << static_cast<long>(policy);
}

ORB_istream& operator>>(ORB_istream& s, Policy& policy) {
    if (!s.readable()) return s;
    long value = 0;
    s >> value;
    if (s.good()) policy = static_cast<Policy>(value);
    return s;
}
