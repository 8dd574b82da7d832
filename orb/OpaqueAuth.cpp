// opaque_auth: construction and the ORB stream coders.
#include "orb/OpaqueAuth.h"

#include "orb/ORB_stream.h"

// Builds authentication values and moves them over ORB streams as a flavor followed by counted
// body bytes, in the same order both ways.
opaque_auth::opaque_auth(int flavor, const char* bytes, unsigned length)
    : flavor(flavor), body(bytes, bytes + length) {}

void opaque_auth::reset() {
    flavor = kNullFlavor;
    body.clear();
}

ORB_ostream& operator<<(ORB_ostream& s, const opaque_auth& auth) {
    if (!s.writable()) return s;
    s << auth.flavor;
    s.writeCounted(auth.bytes(), auth.length());
    return s;
}

ORB_istream& operator>>(ORB_istream& s, opaque_auth& auth) {
    // Comes before the readable test, so even a stream that cannot be read leaves no stale body
    // behind.
    auth.freeBody();
    if (!s.readable()) return s;
    s >> auth.flavor;
    char block[opaque_auth::kMaxBody];
    char* into = block;
    unsigned n = 0;
    if (s.readCounted(&into, &n, opaque_auth::kMaxBody)) auth.body.assign(block, block + n);
    return s;
}
