// Fuzz target: the replies a client receives from a server (orb/ReplyHeader.h), as the client
// connections read them (orb/ReplyBuffer.h): over TCP a record with the reply and, unless it
// is an info reply, a second record with the server's error list (orb/ErrorList.h); over UDP
// one datagram that starts with the offset of its error list. An accepted reply's verifier
// goes through the client's check (acceptVerifier) and its result block, a memory record
// stream, holds the output arguments; a refused reply raises its error.
//
// Input: a byte whose low bit chooses the transport (0 TCP, 1 UDP), a byte choosing the
// layout of the output arguments (fuzz/support/OrbValues.h), then the bytes as they arrive.
//
// Checks: a reply header that decodes is written again and decodes to the same fields; a
// refused reply or verifier leaves an error; output arguments and an error list that decode
// come back equal from their writers. Every length is bounded by what arrived.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/OrbValues.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/ClientAuth.h"
#include "orb/ErrorList.h"
#include "orb/MemRecStream.h"
#include "orb/ReplyBuffer.h"
#include "orb/ReplyHeader.h"

#include <arpa/inet.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLengthFactor = 16;
constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr std::size_t kWordSize = 4;

bool sameReply(const ReplyHeader& a, const ReplyHeader& b) {
    if (a.xid != b.xid || a.kind != b.kind) return false;
    if (a.kind == ReplyHeader::kAccepted) {
        return a.accepted.status == b.accepted.status && a.accepted.verifier == b.accepted.verifier &&
               a.accepted.flag == b.accepted.flag && fuzzsupport::sameValue(a.accepted.deltas, b.accepted.deltas);
    }
    if (a.kind == ReplyHeader::kRejected) return a.discriminant == b.discriminant && a.reason == b.reason;
    return a.info == b.info;
}

void checkReplyWritesBack(const ReplyHeader& reply, std::size_t size) {
    fuzzsupport::MemoryEncoder encoder(fuzzsupport::reencodingRoom(size));
    encoder.stream() << reply;
    fuzzsupport::check(encoder.stream().good(), "a decoded reply header does not encode again");
    fuzzsupport::MemoryDecoder decoder(encoder.bytes());
    ReplyHeader again;
    decoder.stream() >> again;
    fuzzsupport::check(decoder.stream().good(), "a reply header written again does not decode");
    fuzzsupport::check(sameReply(reply, again), "a reply header written again decodes to other fields");
}

bool sameErrors(const ExceptionHandler& a, const ExceptionHandler& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i) {
        const Message& x = a.at(i);
        const Message& y = b.at(i);
        if (x.severity() != y.severity() || x.number() != y.number() || !(x.text() == y.text())) return false;
    }
    return true;
}

// The server's error list, kept apart from the client's own stack: its numbers are the
// server's, its texts literal.
void readServerErrors(ORB_istream& in, std::size_t size) {
    ExceptionHandler received;
    in >> received;
    if (!in.good()) return;
    std::ostringstream printed;
    received.printTo(printed);
    fuzzsupport::MemoryEncoder encoder(fuzzsupport::reencodingRoom(size));
    encoder.stream() << received;
    fuzzsupport::check(encoder.stream().good(), "a decoded error list does not encode again");
    fuzzsupport::MemoryDecoder decoder(encoder.bytes());
    ExceptionHandler again;
    decoder.stream() >> again;
    fuzzsupport::check(decoder.stream().good() && sameErrors(received, again),
                       "an error list written again decodes to other messages");
}

// The reply header and its result block; answers whether an error list follows.
bool readReply(ORB_istream& in, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    ReplyHeader reply;
    in >> reply;
    if (!in.good()) return false;
    checkReplyWritesBack(reply, size);
    if (reply.kind == ReplyHeader::kInfo) return false;
    const int before = ExceptionHandler::instance().count();
    if (!reply.isSuccess()) {
        reply.raiseError();
        run.expectError("a refused reply", before);
        return true;
    }
    opaque_auth credential;
    if (acceptVerifier(credential, reply.accepted.verifier) != 0) {
        run.expectError("a refused verifier", before);
        return true;
    }
    MemRecStream result(MemRecStream::kDecode);
    if (result.readFrom(in) == 0 && result.skipRecord() == 0) fuzzsupport::readArguments(result, layout, size);
    return true;
}

std::uint32_t wordAt(const std::string& bytes, std::size_t at) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, kWordSize);
    return ntohl(word);
}

// Cuts the next whole record off the front of bytes into record: false when no whole record
// is left.
bool nextRecord(std::string& bytes, std::string& record) {
    record.clear();
    std::size_t at = 0;
    for (;;) {
        if (bytes.size() - at < kWordSize) return false;
        const std::uint32_t header = wordAt(bytes, at);
        const std::size_t length = header & ~kLastFragment;
        at += kWordSize;
        if (bytes.size() - at < length) return false;
        record.append(bytes, at, length);
        at += length;
        if ((header & kLastFragment) != 0) break;
    }
    bytes.erase(0, at);
    return true;
}

void readRecords(std::string bytes, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    std::string record;
    if (!nextRecord(bytes, record)) return;
    ReplyBuffer reply;
    reply.bytes().assign(record.begin(), record.end());
    reply.open(0);
    if (!readReply(reply, layout, size, run) || !nextRecord(bytes, record)) return;
    ReplyBuffer errors;
    errors.bytes().assign(record.begin(), record.end());
    errors.open(0);
    readServerErrors(errors, size);
}

void readDatagram(const std::string& bytes, unsigned layout, std::size_t size, const fuzzsupport::Run& run) {
    if (bytes.size() < kWordSize) return;
    ReplyBuffer datagram;
    datagram.bytes().assign(bytes.begin(), bytes.end());
    datagram.open(kWordSize);
    if (!readReply(datagram, layout, size, run)) return;
    datagram.clearFlags();
    if (datagram.seek(wordAt(bytes, 0))) readServerErrors(datagram, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const fuzzsupport::OrbInput input = fuzzsupport::orbInputOf(data, size);
    if (input.datagram) {
        readDatagram(input.bytes, input.layout, size, run);
    } else {
        readRecords(input.bytes, input.layout, size, run);
    }
    return 0;
}
