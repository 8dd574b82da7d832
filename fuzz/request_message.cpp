// Fuzz target: the request messages a server receives from its clients (orb/RequestHeader.h),
// over TCP as one XDR record with record marking and over UDP as one datagram: the header with
// its credential, verifier and object deltas, the full credential's fields (orb/ClientAuth.h),
// and the packed input arguments of an object call, a file request or a name request (a
// memory record stream, orb/MemRecStream.h), or a probe's client time.
//
// Input: a byte whose low bit chooses the transport (0 TCP, 1 UDP), a byte choosing the
// argument layout (fuzz/support/OrbValues.h), then the bytes as they arrive.
//
// Checks: a header that decodes is written again with the request writer and decodes to the
// same fields; a full credential decodes to fields that encode and decode again the same, or
// is refused with an error; argument values that decode come back equal from their writers.
// Every length is bounded by what arrived (the allocation bound).
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/OrbValues.h"

#include "base/ExceptionHandler.h"
#include "orb/ClientAuth.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Request.h"
#include "orb/RequestHeader.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ORB's streams gather what arrives: a string's or counted block's bytes, a sequence's
// elements (an element of a few bytes on the wire may take some tens of bytes in memory).
constexpr std::size_t kLengthFactor = 16;
// What a server's TCP record stream reads at a time (tcp_ClientConnection).
constexpr u_int kRecordBufferSize = 4096;

bool sameHeader(const RequestHeader& a, const RequestHeader& b) {
    return a.version == b.version && a.xid == b.xid && a.credential == b.credential && a.verifier == b.verifier &&
           fuzzsupport::sameValue(a.deltas, b.deltas) && a.kind == b.kind && a.target == b.target && a.method == b.method &&
           a.className == b.className;
}

void checkHeaderWritesBack(const RequestHeader& header, std::size_t size) {
    fuzzsupport::MemoryEncoder encoder(fuzzsupport::reencodingRoom(size));
    encoder.stream() << header;
    fuzzsupport::check(encoder.stream().good(), "a decoded request header does not encode again");
    fuzzsupport::MemoryDecoder decoder(encoder.bytes());
    RequestHeader again;
    decoder.stream() >> again;
    fuzzsupport::check(decoder.stream().good(), "a request header written again does not decode");
    fuzzsupport::check(sameHeader(header, again), "a request header written again decodes to other fields");
}

bool sameFields(const AuthORB_parms& a, const AuthORB_parms& b) {
    return a.time == b.time && a.pid == b.pid && a.parentPid == b.parentPid && a.host == b.host && a.user == b.user;
}

void checkCredential(const opaque_auth& credential, const fuzzsupport::Run& run) {
    if (credential.flavor != ClientAuth::kOrbFlavor) return;
    const int before = ExceptionHandler::instance().count();
    AuthORB_parms fields;
    if (ClientAuth::decode(credential, fields) != 0) {
        run.expectError("a refused credential", before);
        return;
    }
    opaque_auth encoded;
    fuzzsupport::check(ClientAuth::encode(fields, encoded) == 0, "decoded credential fields do not encode again");
    AuthORB_parms again;
    fuzzsupport::check(ClientAuth::decode(encoded, again) == 0, "an encoded credential does not decode");
    fuzzsupport::check(sameFields(fields, again), "a credential written again decodes to other fields");
}

// The header and what follows it, as a server serves the request.
void readRequest(ORB_istream& in, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    RequestHeader header;
    in >> header;
    if (!in.good()) return;
    checkHeaderWritesBack(header, size);
    checkCredential(header.credential, run);
    if (header.kind == AbstractRequest::kProbe) {
        long clientTime = 0;
        in >> clientTime;
        return;
    }
    if (header.kind == AbstractRequest::kPlain) return;
    MemRecStream body(MemRecStream::kDecode);
    if (body.readFrom(in) != 0 || body.skipRecord() != 0) return;
    fuzzsupport::readArguments(body, layout, size);
}

// The received bytes of one TCP connection, handed to the record stream as it asks.
struct Arrived {
    const char* bytes;
    std::size_t size;
    std::size_t taken = 0;

    static int read(void* self, void* buffer, int length) {
        Arrived& arrived = *static_cast<Arrived*>(self);
        const std::size_t n = std::min(arrived.size - arrived.taken, static_cast<std::size_t>(std::max(length, 0)));
        if (n == 0) return -1;
        std::memcpy(buffer, arrived.bytes + arrived.taken, n);
        arrived.taken += n;
        return static_cast<int>(n);
    }
    static int refuse(void*, void*, int) { return -1; }
};

void readRecord(const std::string& bytes, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    Arrived arrived{bytes.data(), bytes.size()};
    XDR xdr;
    xdrrec_create(&xdr, 0, kRecordBufferSize, &arrived, &Arrived::read, &Arrived::refuse);
    xdr.x_op = XDR_DECODE;
    {
        ORB_istream in(&xdr);
        if (xdrrec_skiprecord(&xdr)) readRequest(in, layout, size, run);
    }
    xdr_destroy(&xdr);
}

void readDatagram(const std::string& bytes, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    fuzzsupport::MemoryDecoder decoder(std::vector<char>(bytes.begin(), bytes.end()));
    readRequest(decoder.stream(), layout, size, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const fuzzsupport::OrbInput input = fuzzsupport::orbInputOf(data, size);
    if (input.datagram) {
        readDatagram(input.bytes, input.layout, size, run);
    } else {
        readRecord(input.bytes, input.layout, size, run);
    }
    return 0;
}
