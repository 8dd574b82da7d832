// Tests of object identifiers: creation and reseeding, comparison and hashing without the
// extra word, the binary form, the text form and its parsing, and the unique key.
#include "orb/OBID.h"

#include "XdrTestBuffer.h"
#include "orb/UniqueKey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace obid_test {

using orbtest::Decoder;
using orbtest::Encoder;

namespace {

// The identifier text code of 20 zero bytes: the length character U and 28 A.
const char* const kNilCode = "UAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// Gives each field a value of its own, so that a swapped or dropped field shows. Equality ignores
// extra, which is why tests that care about it check for the 7 separately.
OBID sample() {
    OBID id;
    id.sequence = 0x01020304;
    id.hostId = 0xC0A80001;
    id.timeStamp = 0x5F000000;
    id.className = "Phase";
    id.implemId = 0x00640001;
    id.extra = 7;
    return id;
}

TEST(OBIDTest, NilIdentifierHasZeroWordsAndEmptyClass) {
    const OBID& nil = OBID::nil();
    EXPECT_TRUE(nil.isNil());
    EXPECT_EQ(0u, nil.sequence);
    EXPECT_TRUE(nil.className.isEmpty());
    EXPECT_EQ(nil, OBID());
    // Each call hands out the same object, not a fresh copy.
    EXPECT_EQ(&nil, &OBID::nil());
}

TEST(OBIDTest, CreateUsesHostTimeAndCounter) {
    OBID a = OBID::create("Project", 0x00640001, 3);
    OBID b = OBID::create("Project", 0x00640001, 3);
    EXPECT_EQ(OBID::thisHostId(), a.hostId);
    EXPECT_EQ(String("Project"), a.className);
    EXPECT_EQ(0x00640001u, a.implemId);
    EXPECT_EQ(3u, a.extra);
    const OBID::Run run = OBID::runOf(static_cast<uint32_t>(getpid()));
    // One unsigned comparison checks both ends of the run: a sequence below run.first wraps round
    // to a huge difference and fails as well.
    EXPECT_LT(a.sequence - run.first, run.count);
    // If a took the last number of the run, b starts the next one at run.first. The time stamp is
    // then a new one, so the two stamps are compared only when no reseeding came between.
    EXPECT_TRUE(b.sequence == a.sequence + 1 || b.sequence == run.first);
    EXPECT_NE(a, b);
    if (b.sequence != run.first) {
        EXPECT_EQ(a.timeStamp, b.timeStamp);
    }
}

TEST(OBIDTest, ARunEndsAfterItsCountAndReseeds) {
    const OBID::Run run = OBID::runOf(static_cast<uint32_t>(getpid()));
    OBID first = OBID::create("X", 0, 0);
    // Creations left in this run after `first` (its offset in the run tells).
    uint32_t offset = first.sequence - run.first;
    ASSERT_LT(offset, run.count);
    OBID last = first;
    // Uses up the rest of the run, however many identifiers this process has created before. With
    // a count of 65536 and an offset of 2, that is 65533 more creations.
    for (uint32_t i = offset + 1; i < run.count; ++i) {
        last = OBID::create("X", 0, 0);
        ASSERT_EQ(run.first + i, last.sequence);
        ASSERT_EQ(first.timeStamp, last.timeStamp);
    }
    // The sequence numbers now repeat from run.first, so only a later time stamp keeps the new
    // identifiers apart from the old ones.
    OBID reseeded = OBID::create("X", 0, 0);
    EXPECT_EQ(run.first, reseeded.sequence);
    EXPECT_GT(reseeded.timeStamp, first.timeStamp);  // a new seed time, never a repeated one
    EXPECT_NE(reseeded, first);
}

TEST(OBIDTest, ProcessIdsBelow32768KeepRunsOf65536FromThePidShiftedBy16) {
    for (uint32_t pid : {1u, 2u, 4711u, 32767u}) {
        const OBID::Run run = OBID::runOf(pid);
        // For example 4711 << 16 is 308740096, and the run reaches up to the first number of
        // process id 4712.
        EXPECT_EQ(pid << 16, run.first) << pid;
        EXPECT_EQ(65536u, run.count) << pid;
    }
}

TEST(OBIDTest, RunsOfDifferentProcessIdsNeverOverlap) {
    // Live processes whose ids differ by a multiple of 65536 once seeded the same run; every
    // id the kernel can give (below 2^22) must have a run of its own.
    const OBID::Run low = OBID::runOf(1000);
    // In 32 bits, 66536 << 16 drops its top bit and equals 1000 << 16, so a plain shift would give
    // both processes the same run.
    const OBID::Run high = OBID::runOf(1000 + 65536);
    EXPECT_TRUE(low.first + low.count <= high.first || high.first + high.count <= low.first);

    constexpr uint32_t kPidLimit = 1u << 22;
    // The ends are kept in 64 bits because a run that reaches the top of the 32-bit range ends at
    // 2^32, which would wrap to 0 in a uint32_t.
    std::vector<std::pair<uint64_t, uint64_t>> runs;  // [first, end) of each pid's run
    runs.reserve(kPidLimit);
    for (uint32_t pid = 1; pid < kPidLimit; ++pid) {
        const OBID::Run run = OBID::runOf(pid);
        // An empty run would pass the overlap check below, yet could not give out a single
        // identifier.
        ASSERT_GT(run.count, 0u) << pid;
        runs.emplace_back(run.first, uint64_t(run.first) + run.count);
    }
    // Once the runs are sorted by their start, comparing neighbours is enough: if each run ends
    // before the next begins, no two overlap. This avoids comparing every pair of about four
    // million runs.
    std::sort(runs.begin(), runs.end());
    for (size_t i = 1; i < runs.size(); ++i) {
        ASSERT_LE(runs[i - 1].second, runs[i].first) << "runs overlap at sequence " << runs[i].first;
    }
}

TEST(OBIDTest, ExtraWordTakesNoPartInComparisonOrHash) {
    OBID a = sample();
    OBID b = sample();
    b.extra = 12345;
    EXPECT_EQ(0, a.compare(b));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    // The hash is the exclusive or of these three words alone. Identifiers that differ only in
    // class name or implemId hash alike and are told apart by comparison.
    EXPECT_EQ(0x01020304u ^ 0xC0A80001u ^ 0x5F000000u, a.hash());
}

TEST(OBIDTest, ComparisonOrdersWordsThenClassName) {
    struct Case {
        void (*change)(OBID&);
        int sign;  // of sample().compare(changed)
    };
    // Each case changes one field of the sample. For the last one, subtracting the words would
    // mislead: 0x01020304 - 0x90000000 wraps to 0x71020304, which looks positive although the
    // sample is the smaller.
    const Case cases[] = {
        {[](OBID& id) { id.sequence += 1; }, -1},
        {[](OBID& id) { id.hostId -= 1; }, 1},
        {[](OBID& id) { id.timeStamp += 1; }, -1},
        {[](OBID& id) { id.implemId += 1; }, -1},
        {[](OBID& id) { id.className = "Phasf"; }, -1},
        {[](OBID& id) { id.className = "Pha"; }, 1},
        // Words far apart compare by their unsigned values, consistently in both directions.
        {[](OBID& id) { id.sequence = 0x90000000u; }, -1},
    };
    for (const Case& c : cases) {
        OBID changed = sample();
        c.change(changed);
        int forward = sample().compare(changed);
        int backward = changed.compare(sample());
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before the check; the
        // swapped comparison must give the opposite sign.
        EXPECT_EQ(c.sign, forward > 0 ? 1 : (forward < 0 ? -1 : 0));
        EXPECT_EQ(-c.sign, backward > 0 ? 1 : (backward < 0 ? -1 : 0));
    }
}

TEST(OBIDTest, BinaryFormIsSixXdrItems) {
    Encoder e;
    e.stream() << sample();
    // The class name is a count of 5 and its five bytes, padded with zeros to 8 because XDR items
    // fill multiples of four bytes. It stands between timeStamp and implemId, and extra comes
    // last.
    EXPECT_EQ("01020304" "c0a80001" "5f000000" "00000005" "5068617365000000" "00640001" "00000007", e.hex());
    Decoder d(e.bytes());
    OBID back;
    d.stream() >> back;
    ASSERT_TRUE(d.stream().good());
    EXPECT_EQ(sample(), back);
    EXPECT_EQ(7u, back.extra);
}

TEST(OBIDTest, NilBinaryFormIsTwentyFourZeroBytes) {
    Encoder e;
    e.stream() << OBID::nil();
    // Six items of four bytes each: the empty class name is only its zero count. 24 bytes make 48
    // hex digits.
    EXPECT_EQ(std::string(48, '0'), e.hex());
}

TEST(OBIDTest, WordsAboveTwoToThe31SurviveTheBinaryForm) {
    OBID id = sample();
    // These values do not fit a signed 32-bit integer, so a signed conversion on the way that
    // clipped them would show.
    id.sequence = 0xFFFFFFFFu;
    id.timeStamp = 0x80000000u;
    id.extra = 0xFFFFFFFEu;
    Encoder e;
    e.stream() << id;
    Decoder d(e.bytes());
    OBID back;
    d.stream() >> back;
    EXPECT_EQ(0xFFFFFFFFu, back.sequence);
    EXPECT_EQ(0x80000000u, back.timeStamp);
    EXPECT_EQ(0xFFFFFFFEu, back.extra);
}

TEST(OBIDTest, TruncatedBinaryFormKeepsFieldsReadBefore) {
    Decoder d("00000009" "0000000a");  // sequence and hostId only
    OBID id = sample();
    d.stream() >> id;
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(9u, id.sequence);
    EXPECT_EQ(10u, id.hostId);
    // Reading is not all or nothing: the fields before the break are new and the rest are old. A
    // caller must check the stream before using the identifier.
    EXPECT_EQ(0x5F000000u, id.timeStamp);
}

TEST(OBIDTest, NilTextFormIsColonAndTheCodeOfZeroBytes) {
    String text = OBID::nil().asString();
    EXPECT_EQ(String(":") + kNilCode, text);
    // Starts from the filled sample, so a field that parsing forgot to set would still hold its
    // old value.
    OBID parsed = sample();
    ASSERT_EQ(0, parsed.fromString(text));
    EXPECT_TRUE(parsed.isNil());
    EXPECT_EQ(0u, parsed.extra);
}

TEST(OBIDTest, TextFormRoundTripsEveryField) {
    OBID id = sample();
    String text = id.asString();
    // Six characters are "Phase:", and 29 are the length character plus the code of 20 bytes, the
    // five words. Every 3 bytes take 4 characters, so 20 bytes need 7 groups, or 28 characters.
    EXPECT_EQ(6u + 29u, text.length());
    EXPECT_EQ(0, std::strncmp(text.chars(), "Phase:U", 7));
    OBID back;
    ASSERT_EQ(0, back.fromString(text));
    EXPECT_EQ(id, back);
    EXPECT_EQ(7u, back.extra);
}

TEST(OBIDTest, MalformedTextsAreRejectedAndLeaveTheIdentifier) {
    const char* const texts[] = {
        "Phase",                                          // no ':'
        "Phase:",                                         // ':' is the last character
        "Phase:UAAAA",                                    // too few characters for 20 bytes
        "Phase:VAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",        // 21 bytes
        "Phase:?AAAAAAAAAAAAAAAAAAAAAAAAAAAA",            // the length does not decode
    };
    for (const char* t : texts) {
        OBID id = sample();
        EXPECT_EQ(-1, id.fromString(t)) << t;
        EXPECT_EQ(sample(), id) << t;
        // Equality does not look at extra, so a parse that changed it before failing would pass
        // the line above.
        EXPECT_EQ(7u, id.extra) << t;
    }
}

TEST(OBIDTest, ClassNameMayBeEmptyAndTextUsesFirstColon) {
    OBID id;
    ASSERT_EQ(0, id.fromString(String(":") + kNilCode));
    EXPECT_TRUE(id.className.isEmpty());
    OBID named = sample();
    named.className = "";
    OBID back;
    ASSERT_EQ(0, back.fromString(named.asString()));
    EXPECT_EQ(named, back);
}

TEST(OBIDTest, TextStreamsWriteAndReadTheTextForm) {
    std::stringstream io;
    io << sample() << "\n" << "garbage\n";
    OBID back;
    io >> back;
    // The first read stops at the newline and leaves "garbage" for the second, which has no colon
    // and therefore sets the fail bit.
    EXPECT_TRUE(io.good());
    EXPECT_EQ(sample(), back);
    OBID untouched = sample();
    untouched.sequence = 1;
    OBID copy = untouched;
    io >> untouched;
    EXPECT_TRUE(io.fail());
    EXPECT_EQ(copy, untouched);
}

TEST(OBIDTest, UniqueKeyIsTwelveBigEndianBytes) {
    UniqueKey key = sample().uniqueKey();
    ASSERT_EQ(12u, key.length());
    EXPECT_EQ("01020304" "c0a80001" "5f000000", orbtest::toHex(reinterpret_cast<const char*>(key.bytes()), 12));
    OBID other = sample();
    other.className = "Other";
    EXPECT_EQ(key, other.uniqueKey());  // the class is not part of the key
}

TEST(UniqueKeyTest, CopiesOwnTheirBytesAndSelfAssignmentKeepsThem) {
    const unsigned char bytes[] = {1, 2, 3};
    UniqueKey a(bytes, 3);
    UniqueKey b(a);
    // Each key has its own buffer, so destroying one leaves the other's bytes valid.
    EXPECT_NE(a.bytes(), b.bytes());
    EXPECT_EQ(a, b);
    UniqueKey& alias = a;
    // Both names mean the same object. An assignment that freed the old bytes before copying would
    // read freed memory here.
    a = alias;
    ASSERT_EQ(3u, a.length());
    EXPECT_EQ(3, a.bytes()[2]);
    // A null pointer is accepted together with length 0.
    UniqueKey empty(nullptr, 0);
    b = empty;
    EXPECT_EQ(0u, b.length());
    EXPECT_NE(a, b);
}

}  // namespace

}  // namespace obid_test
