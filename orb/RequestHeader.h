// RequestHeader: the header of a request message, as a server decodes it before it serves
// the request; and the writer of a whole request message, as a client sends it.
//
// Wire form of a request message (ORB streams):
//     version     int             101
//     xid         unsigned long   transaction id, echoed by the reply
//     credential  opaque_auth     (orb/ClientAuth.h, orb/OpaqueAuth.h)
//     verifier    opaque_auth
//     notices     int count, then the ObjectDelta forms: the client's change notices
//     kind        int             0, 1, 2, 3 or 5 (orb/ORB_Request.h)
//     body        per kind:
//       0  nothing
//       1  target OBID, unsigned long method index, string class name, then the packed
//          input arguments as counted bytes
//       2  OBID, unsigned long method, then counted bytes (a file request)
//       3  the packed input arguments as counted bytes (a name request)
//       5  the probe's own fields
// The header holds everything up to the kind and, for kinds 1 and 2, the fields before the
// counted bytes; the server's dispatch reads the rest.
//
// A header of another version is read with WARNING 120038; a request kind or notice kind
// the format does not know fails the stream with ERROR 120036. Single-threaded.
#pragma once

#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"
#include "orb/ObjectDelta.h"
#include "orb/OpaqueAuth.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

class AbstractRequest;
class ORB_istream;
class ORB_ostream;

class RequestHeader {
public:
    // The protocol version this ORB speaks.
    static constexpr int kVersion = 101;

    // Writes a whole request message: version 101, xid, credential, verifier, the notices,
    // then the request (its kind and body). Only when out is writable; a part that fails
    // leaves out failed.
    static void writeMessage(ORB_ostream& out, uint32_t xid, const opaque_auth& credential,
                             const opaque_auth& verifier,
                             const ORB_Sequence<ObjectDelta>& deltas, AbstractRequest& request);

    int version = kVersion;
    uint32_t xid = 0;
    opaque_auth credential;
    opaque_auth verifier;
    ORB_Sequence<ObjectDelta> deltas;
    int kind = 0;
    OBID target;
    methId_t method = 0;
    String className;
};

// The header's fields in message order (for kind 1 target, method and class name, for kind
// 2 target and method); a kind the format does not know fails the stream. Only when the
// stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, const RequestHeader& header);
// Reads a header: another version pushes WARNING 120038 (its major and minor number, then
// this ORB's, 1 and 1) and goes on; an unknown notice kind or request kind (4 included)
// pushes ERROR 120036 and fails the stream. Only when the stream is readable.
ORB_istream& operator>>(ORB_istream& s, RequestHeader& header);
