// ClientAuth: the credential with which this process identifies itself in every request, and
// the client's check of the verifier that comes back with every accepted reply.
//
// The full credential has flavor 0x204F5242 and a body that is the XDR encoding of five
// fields, in this order:
//     time        unsigned 4 bytes   seconds since 1970 when the credential was made
//     pid         int                the process id
//     parent pid  int                ZQ_parent_pid as a number, 0 when not set
//     host        string             the local host's name, lower-cased
//     user        string             the login name of the effective user
// The body never exceeds opaque_auth::kMaxBody (400) bytes: fields that do not fit fail the
// encoding with a message instead of being cut. A server decodes a client's credential with
// decode, which refuses a body that does not decode (the server then rejects the request as a
// bad credential); neither direction ever stops the process.
//
// A server may hand out a short credential (flavor 2) in the verifier of an accepted reply;
// acceptVerifier then makes it this process's credential for the following requests.
//
// One ClientAuth lives in each server connection. Single-threaded.
#pragma once

#include "base/String.h"
#include "orb/OpaqueAuth.h"

#include <cstdint>

// The fields of a full credential.
struct AuthORB_parms {
    uint32_t time = 0;
    uint32_t pid = 0;
    uint32_t parentPid = 0;
    String host;
    String user;
};

class ClientAuth {
public:
    // The flavor of this ORB's full credential.
    static constexpr int kOrbFlavor = 0x204F5242;

    // Null credential and verifier, then init (whose failure leaves the null credential and
    // its message on the error stack).
    ClientAuth();

    // Builds the full credential anew from the current time, the process id, ZQ_parent_pid,
    // the local host's name and the user's login name. 0; or -1 with the null credential when
    // the host or user name is not known (ERROR 120031) or the fields do not fit (ERROR
    // 120029).
    int init();

    // Encodes the fields into out (flavor kOrbFlavor, the encoded bytes as body): 0; or -1
    // after pushing ERROR 120029 when they do not fit into opaque_auth::kMaxBody bytes, out
    // unchanged.
    static int encode(const AuthORB_parms& fields, opaque_auth& out);
    // Decodes the body of a full credential into fields: 0; or -1 after pushing ERROR 120030
    // when the body does not hold the five fields, fields unchanged.
    static int decode(const opaque_auth& credential, AuthORB_parms& fields);

    // Sent as credential and verifier of every request.
    opaque_auth credential;
    opaque_auth verifier;
};

// The client's handling of an accepted reply's verifier: flavor 0 changes nothing; flavor 2
// makes credential a copy of the verifier (the short credential of the following requests).
// Both answer 0. Any other flavor pushes ERROR 120007, frees the verifier's body and answers
// the rejection reason kVerifierRejected.
constexpr int kVerifierRejected = 6;
int acceptVerifier(opaque_auth& credential, opaque_auth& verifier);
