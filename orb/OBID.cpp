// OBID: creation, comparison, the binary and text forms, and the unique key.
//
// Creation: the process counter runs through the process's run of sequence numbers (runOf:
// for ids below 32768 the id shifted left by 16 and 65,536 numbers, for larger ids a run of
// 512 numbers of their own); at the first creation and whenever the run is used up the
// process reseeds: the counter starts again at the run's first number and the seed time
// becomes the current time. The runs of different process ids never overlap, so live
// processes of one host never share a seed, whatever their ids. A seed time is never reused
// within the process: when a run was used up within one second (or the clock went back),
// the new seed time is the previous one plus one, so that (timeStamp, sequence) never
// repeats.
#include "orb/OBID.h"

#include <string>

#include "base/IdText.h"
#include "base/ZQHost.h"
#include "orb/ORB_stream.h"
#include "orb/UniqueKey.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>

namespace {

// Bytes of the identifier text code: hostId, timeStamp, sequence, implemId, extra.
constexpr int kTextBytes = 20;
// Bytes of the unique key: sequence, hostId, timeStamp.
constexpr int kKeyBytes = 12;
// Runs of sequence numbers: a prefix-free code of the process id in the high bits, the
// creations of the run in the low bits. Ids below 2^15 (top bit 0) keep the classic form, the
// id shifted left by 16 with runs of 65,536; larger ids, up to the kernel's limit of 2^22,
// take top bit 1, the id in the next 22 bits and runs of 512.
constexpr uint32_t kShortPidLimit = 1u << 15;
constexpr int kShortRunBits = 16;
constexpr uint32_t kLongPidMask = (1u << 22) - 1;
constexpr int kLongRunBits = 9;
constexpr uint32_t kLongPidPrefix = 1u << 31;

uint32_t creationCounter = 0;
uint32_t runEnd = 0;  // the sequence behind the current run (wraps to 0 for the last run)
uint32_t seedTime = 0;
bool seeded = false;

void putBigEndian(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

uint32_t getBigEndian(const unsigned char* in) {
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

void reseed() {
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (seeded && now <= seedTime) now = seedTime + 1;
    seedTime = now;
    seeded = true;
    const OBID::Run run = OBID::runOf(static_cast<uint32_t>(getpid()));
    creationCounter = run.first;
    runEnd = run.first + run.count;
}

int compareWords(uint32_t a, uint32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

OBID::OBID() = default;

OBID::OBID(uint32_t host, uint32_t time) : hostId(host), timeStamp(time) {}

const OBID& OBID::nil() {
    static const OBID nilId;
    return nilId;
}

OBID::Run OBID::runOf(uint32_t pid) {
    if (pid < kShortPidLimit) return {pid << kShortRunBits, 1u << kShortRunBits};
    return {kLongPidPrefix | ((pid & kLongPidMask) << kLongRunBits), 1u << kLongRunBits};
}

OBID OBID::create(const String& name, uint32_t implementation, uint32_t extraWord) {
    if (!seeded || creationCounter == runEnd) reseed();
    OBID id;
    id.sequence = creationCounter++;
    id.hostId = thisHostId();
    id.timeStamp = seedTime;
    id.className = name;
    id.implemId = implementation;
    id.extra = extraWord;
    return id;
}

uint32_t OBID::thisHostId() {
    static uint32_t hostId = 0;
    static std::time_t lastFailure = 0;
    if (hostId != 0) return hostId;
    // A failed look-up is tried again at most once a second, so that a host whose name does
    // not resolve does not pay a resolver round trip for every identifier it creates.
    std::time_t now = std::time(nullptr);
    if (lastFailure != 0 && now == lastFailure) return 0;
    hostId = ZQ_Host().address();
    if (hostId == 0) lastFailure = now;
    return hostId;
}

int OBID::compare(const OBID& other) const {
    if (this == &other) return 0;
    // Unsigned order of the words: a total order, unlike wrapped differences.
    if (int c = compareWords(sequence, other.sequence)) return c;
    if (int c = compareWords(hostId, other.hostId)) return c;
    if (int c = compareWords(timeStamp, other.timeStamp)) return c;
    if (int c = compareWords(implemId, other.implemId)) return c;
    if (className.buffer() == other.className.buffer()) return 0;
    int c = std::strcmp(className.chars(), other.className.chars());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool OBID::isNil() const {
    return sequence == 0 && hostId == 0 && timeStamp == 0 && implemId == 0 && className.isEmpty();
}

String OBID::asString() const {
    unsigned char bytes[kTextBytes];
    putBigEndian(bytes, hostId);
    putBigEndian(bytes + 4, timeStamp);
    putBigEndian(bytes + 8, sequence);
    putBigEndian(bytes + 12, implemId);
    putBigEndian(bytes + 16, extra);
    // Built in a buffer that each thread keeps across calls, so that the text is one
    // allocation.
    thread_local std::string text;
    text.assign(className.chars(), className.length());
    text += ':';
    appendIdText(text, bytes, kTextBytes);
    return String(text.data(), static_cast<unsigned>(text.size()));
}

int OBID::fromString(const String& text) {
    int colon = text.index(':');
    if (colon < 0 || static_cast<unsigned>(colon) + 1 == text.length()) return -1;
    unsigned char bytes[kTextBytes] = {};
    if (decodeIdText(text.chars() + colon + 1, bytes, kTextBytes) != 0) return -1;
    className = colon == 0 ? String() : String(text.chars(), static_cast<unsigned>(colon));
    hostId = getBigEndian(bytes);
    timeStamp = getBigEndian(bytes + 4);
    sequence = getBigEndian(bytes + 8);
    implemId = getBigEndian(bytes + 12);
    extra = getBigEndian(bytes + 16);
    return 0;
}

UniqueKey OBID::uniqueKey() const {
    unsigned char bytes[kKeyBytes];
    putBigEndian(bytes, sequence);
    putBigEndian(bytes + 4, hostId);
    putBigEndian(bytes + 8, timeStamp);
    return UniqueKey(bytes, kKeyBytes);
}

ORB_ostream& operator<<(ORB_ostream& s, const OBID& id) {
    if (!s.writable()) return s;
    s << id.sequence << id.hostId << static_cast<int>(id.timeStamp) << id.className << id.implemId
      << static_cast<int>(id.extra);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, OBID& id) {
    if (!s.readable()) return s;
    s >> id.sequence >> id.hostId;
    int timeStamp = 0;
    s >> timeStamp;
    if (!s.good()) return s;
    id.timeStamp = static_cast<uint32_t>(timeStamp);
    s >> id.className >> id.implemId;
    int extra = 0;
    s >> extra;
    if (s.good()) id.extra = static_cast<uint32_t>(extra);
    return s;
}

std::ostream& operator<<(std::ostream& out, const OBID& id) {
    return out << id.asString();
}

std::istream& operator>>(std::istream& in, OBID& id) {
    if (!in) return in;
    String line;
    if (!(in >> line)) return in;
    if (id.fromString(line) != 0) in.setstate(std::ios::failbit);
    return in;
}
