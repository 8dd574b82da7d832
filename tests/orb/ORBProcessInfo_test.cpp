// The client-process record: default values, exact equality, the hash and the wire form.
#include "orb/ORBProcessInfo.h"

#include "XdrTestBuffer.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orbprocess_info_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

TEST(ORBProcessInfoTest, DefaultRecordHasPidMinusOneAndEmptyTexts) {
    const ORBProcessInfo info;
    EXPECT_EQ(info.pid, -1);
    EXPECT_TRUE(info.host.isEmpty());
    EXPECT_TRUE(info.owner.isEmpty());
}

TEST(ORBProcessInfoTest, EqualityComparesPidAndBothTextsExactly) {
    const ORBProcessInfo info(12, "hosta", "ann");
    EXPECT_EQ(info, ORBProcessInfo(12, "hosta", "ann"));
    EXPECT_NE(info, ORBProcessInfo(13, "hosta", "ann"));
    // Neither upper and lower case nor a trailing space is evened out.
    EXPECT_NE(info, ORBProcessInfo(12, "HostA", "ann"));
    EXPECT_NE(info, ORBProcessInfo(12, "hosta", "ann "));
}

// Equal records must hash alike, but the reverse is not required. The owner stays out of the hash,
// so two owners' records with the same pid and host collide and only equality separates them.
TEST(ORBProcessInfoTest, RecordsDifferingOnlyInOwnerAreUnequalButHashAlike) {
    const ORBProcessInfo ann(12, "hosta", "ann");
    const ORBProcessInfo bob(12, "hosta", "bob");
    EXPECT_NE(ann, bob);
    EXPECT_EQ(ann.hash(), bob.hash());
    // The hash is the host's hash plus the pid, so pid 13 gives exactly one more than pid 12.
    EXPECT_EQ(ann.hash(), String("hosta").hash() + 12u);
    EXPECT_NE(ann.hash(), ORBProcessInfo(13, "hosta", "ann").hash());
    EXPECT_NE(ann.hash(), ORBProcessInfo(12, "hostb", "ann").hash());
}

TEST(ORBProcessInfoTest, TravelsAsPidHostAndOwner) {
    Encoder out;
    out.stream() << ORBProcessInfo(258, "h", "bob");
    // 258 is 0x102. Each text is its count and its bytes, filled up with zeros to a multiple of
    // four: "h" gets three, "bob" one.
    EXPECT_EQ(out.hex(), "00000102" "00000001" "68000000" "00000003" "626f6200");
    Decoder in(out.bytes());
    ORBProcessInfo read;
    in.stream() >> read;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(read, ORBProcessInfo(258, "h", "bob"));
}

TEST(ORBProcessInfoTest, AShortStreamKeepsTheFieldsAfterTheFailure) {
    // The stream ends after the host, so the owner's count is missing. The pid and host already
    // read stay in the record, and the caller has to check the stream.
    Decoder in(std::string("00000007" "00000001" "68000000"));
    ORBProcessInfo read(1, "old", "owner");
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(read.pid, 7);
    EXPECT_EQ(read.host, String("h"));
    EXPECT_EQ(read.owner, String("owner"));
}

}  // namespace

}  // namespace orbprocess_info_test
