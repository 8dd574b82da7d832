// The name server's server record: the host held in lower case however the record is made,
// the implementation id from number and version, and its wire form.
#include "orb/ServerRecord.h"

#include "base/String.h"
#include "orb/Policy.h"
#include "XdrTestBuffer.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_record_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

ServerRecord sample() {
    return ServerRecord("repo", 40, 2, kPolicyShared, "tcp", "srv", "srv -x", "HostA.Example", 1);
}

const std::string kSampleHex =
    "00000004" "7265706f"             // "repo"
    "00000028" "00000002"             // imp 40, vers 2
    "00280002"                        // implemId
    "00000000"                        // policy as a long
    "00000003" "74637000"             // "tcp"
    "00000003" "73727600"             // "srv"
    "00000006" "737276202d780000"     // "srv -x"
    "0000000d" "686f7374612e6578616d706c65000000"  // "hosta.example"
    "00000001";                       // life

TEST(ServerRecordTest, DefaultRecordIsEmpty) {
    const ServerRecord record;
    EXPECT_TRUE(record.name().isEmpty());
    EXPECT_EQ(record.implemId(), 0u);
    EXPECT_EQ(record.imp(), 0);
    EXPECT_EQ(record.policy(), 0);
    EXPECT_TRUE(record.host().isEmpty());
    EXPECT_EQ(record.life(), 0);
}

TEST(ServerRecordTest, ConstructorComputesTheIdAndLowerCasesTheHost) {
    const ServerRecord record = sample();
    EXPECT_EQ(record.implemId(), 0x00280002u);
    EXPECT_EQ(record.host(), String("hosta.example"));
    EXPECT_EQ(record.cmdln(), String("srv -x"));
}

TEST(ServerRecordTest, SetSplitsTheIdAndLowerCasesTheHost) {
    ServerRecord record = sample();
    EXPECT_EQ(record.set("other", 0x01F40007u, kPolicyUnshared, "udp", "x", "x -y", "MIXED", 3), 0);
    EXPECT_EQ(record.name(), String("other"));
    EXPECT_EQ(record.imp(), 500);
    EXPECT_EQ(record.vers(), 7);
    EXPECT_EQ(record.implemId(), 0x01F40007u);
    EXPECT_EQ(record.policy(), kPolicyUnshared);
    EXPECT_EQ(record.protocol(), String("udp"));
    EXPECT_EQ(record.host(), String("mixed"));
    EXPECT_EQ(record.life(), 3);
}

TEST(ServerRecordTest, WritesItsFieldsInOrder) {
    Encoder out;
    out.stream() << sample();
    ASSERT_TRUE(out.stream().good());
    EXPECT_EQ(out.hex(), kSampleHex);
}

TEST(ServerRecordTest, ReadingTakesTheIdFromTheStreamAndLowerCasesTheHost) {
    // imp and vers say 40.2 but the id on the wire says 41.9, and the host is upper case.
    std::string hex = kSampleHex;
    hex.replace(hex.find("00280002"), 8, "00290009");
    hex.replace(hex.find("686f7374612e"), 12, "484f53544121");
    Decoder in(hex);
    ServerRecord read;
    in.stream() >> read;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(read.imp(), 40);
    EXPECT_EQ(read.vers(), 2);
    EXPECT_EQ(read.implemId(), 0x00290009u);
    EXPECT_EQ(read.host(), String("hosta!example"));
    EXPECT_EQ(read.life(), 1);
}

TEST(ServerRecordTest, AFailureKeepsTheFieldsReadBeforeAndTheRest) {
    // The stream ends inside the policy.
    const std::string cut = kSampleHex.substr(0, kSampleHex.find("00000000" "00000003"));
    Decoder in(cut + "0000");
    ServerRecord read("old", 1, 1, kPolicyBroker, "udp", "e", "c", "h", 5);
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(read.name(), String("repo"));
    EXPECT_EQ(read.implemId(), 0x00280002u);
    EXPECT_EQ(read.policy(), kPolicyBroker);
    EXPECT_EQ(read.protocol(), String("udp"));
    EXPECT_EQ(read.life(), 5);
}

}  // namespace

}  // namespace server_record_test
