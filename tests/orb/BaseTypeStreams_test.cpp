// Tests of the ORB stream forms of the base value types: wire bytes and round trips of
// Date, Location, PathName, VersionNumber and Binary, and their failure rules.
#include "orb/BaseTypeStreams.h"

#include "XdrTestBuffer.h"
#include "base/Binary.h"
#include "base/Date.h"
#include "base/Location.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/VersionNumber.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace base_type_streams_test {

using orbtest::Decoder;
using orbtest::Encoder;

namespace {

// Checks the wire form of the base value types: an Encoder takes the written values and its hex is
// compared, then a Decoder gets those bytes, or hand-written hex, and the values are read back.
// Strings and binary data travel as a four-byte length, the bytes themselves, and zero bytes up to
// the next multiple of four. Where a read is meant to fail, the target starts with a known value,
// so that any change to it would show.
TEST(BaseTypeStreamsTest, DateIsItsSecondsAsOneLong) {
    Encoder e;
    e.stream() << Date(0x5F5E1000);
    EXPECT_EQ("5f5e1000", e.hex());
    Decoder d(e.bytes());
    Date back;
    d.stream() >> back;
    EXPECT_EQ(0x5F5E1000, back.seconds());
    Decoder empty("");
    Date unchanged(77);
    empty.stream() >> unchanged;
    EXPECT_EQ(77, unchanged.seconds());
}

TEST(BaseTypeStreamsTest, LocationIsOneStringAndEmptyReadsAsCurrentDirectory) {
    Encoder e;
    e.stream() << Location("/repo/a") << Location("");
    // Seven characters need one pad byte; the empty text is a length of zero with nothing after
    // it.
    EXPECT_EQ("00000007" "2f7265706f2f6100" "00000000", e.hex());
    Decoder d(e.bytes());
    Location first, second("x");
    d.stream() >> first >> second;
    EXPECT_EQ(String("/repo/a"), first.text());
    EXPECT_EQ(String("."), second.text());
}

TEST(BaseTypeStreamsTest, PathNameIsDirectoryNameAndExtension) {
    PathName path(String("/repo/sys"), String("phases"), String("txt"));
    Encoder e;
    e.stream() << path;
    // Three counted strings in a row: 9 bytes with 3 of padding, 6 with 2, and 3 with 1.
    EXPECT_EQ("00000009" "2f7265706f2f737973000000" "00000006" "706861736573" "0000" "00000003" "74787400", e.hex());
    Decoder d(e.bytes());
    PathName back;
    d.stream() >> back;
    EXPECT_TRUE(d.stream().good());
    EXPECT_EQ(path, back);
}

TEST(BaseTypeStreamsTest, PathNameWithEmptyDirectoryReadsItAsCurrentDirectory) {
    // Directory and extension are both empty on the wire, but only the directory turns into ".";
    // the extension stays empty.
    Decoder d("00000000" "00000001" "61000000" "00000000");
    PathName back(String("/old"), String("n"), String("e"));
    d.stream() >> back;
    EXPECT_EQ(String("."), back.dir());
    EXPECT_EQ(String("a"), back.name());
    EXPECT_EQ(String(""), back.ext());
}

TEST(BaseTypeStreamsTest, VersionNumberIsStoredThroughSet) {
    // The length of 5 covers the four characters and a zero byte, and three pad bytes follow.
    Decoder d("00000005" "312e203200000000");  // "1. 2" with a blank inside
    VersionNumber v("9");
    d.stream() >> v;
    EXPECT_EQ(String("1.2"), v.text());
    Encoder e;
    e.stream() << VersionNumber("1.3");
    EXPECT_EQ("00000003" "312e3300", e.hex());
}

TEST(BaseTypeStreamsTest, BinaryIsCountedBytes) {
    // A leading zero and bytes above 127 show that the length ends the data, not a terminator.
    const unsigned char raw[] = {0, 1, 0xFF, 0x80, 7};
    Encoder e;
    e.stream() << Binary(raw, 5) << Binary();
    EXPECT_EQ("00000005" "0001ff8007000000" "00000000", e.hex());
    Decoder d(e.bytes());
    Binary back, empty(raw, 2);
    d.stream() >> back >> empty;
    EXPECT_TRUE(d.stream().good());
    EXPECT_EQ(Binary(raw, 5), back);
    EXPECT_EQ(0u, empty.length());
}

TEST(BaseTypeStreamsTest, TruncatedBinaryLeavesTargetUnchanged) {
    const unsigned char raw[] = {9};
    // The length announces 8 bytes, but only 2 follow.
    Decoder d("00000008" "0102");
    Binary target(raw, 1);
    d.stream() >> target;
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(Binary(raw, 1), target);
}

}  // namespace

}  // namespace base_type_streams_test
