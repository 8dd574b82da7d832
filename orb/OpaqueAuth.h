// opaque_auth: an authentication value of the ORB protocol, {flavor, body bytes}, as the
// credential and the verifier of every request and the verifier of every accepted reply.
//
// Flavors: 0 is the null authentication (no body); 2 is the short credential a server hands
// out in its verifier (a 4-byte context handle, which the client then sends instead of its
// full credential); 0x204F5242 is this ORB's full credential (orb/ClientAuth.h). A body never
// exceeds kMaxBody bytes.
//
// The value owns a copy of its body; copies are independent.
//
// Wire form (ORB streams): int flavor, then the body as counted bytes (an unsigned length, the
// bytes, zero padding to a multiple of 4). Reading refuses a body longer than kMaxBody.
#pragma once

#include <cstdint>
#include <vector>

class ORB_istream;
class ORB_ostream;

struct opaque_auth {
    static constexpr int kNullFlavor = 0;
    static constexpr int kShortFlavor = 2;
    // The largest body of a credential or verifier.
    static constexpr unsigned kMaxBody = 400;

    // The null authentication.
    opaque_auth() = default;
    // The flavor and a copy of length bytes (length at most kMaxBody).
    opaque_auth(int flavor, const char* bytes, unsigned length);

    const char* bytes() const { return body.data(); }
    unsigned length() const { return static_cast<unsigned>(body.size()); }
    // Frees the body; the flavor stays.
    void freeBody() { body.clear(); }
    // Back to the null authentication.
    void reset();

    bool operator==(const opaque_auth& other) const {
        return flavor == other.flavor && body == other.body;
    }

    int flavor = kNullFlavor;
    std::vector<char> body;
};

// Int flavor, then the body as counted bytes; only when the stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, const opaque_auth& auth);
// Frees the old body, then reads int flavor and counted bytes of at most kMaxBody; only when
// the stream is readable. A failed read leaves the stream failed and the body empty.
ORB_istream& operator>>(ORB_istream& s, opaque_auth& auth);
