// Implementation descriptions and policies: the fourteen fields in wire order, round trips,
// reading from a stream that ends early, and the policy texts and their lone wire form.
#include "orb/ImpDescriptor.h"

#include "base/String.h"
#include "orb/Policy.h"
#include "XdrTestBuffer.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace imp_descriptor_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// The id is 12 in the upper 16 bits and 3 in the lower, 0x000C0003. The values cover the awkward
// encodings: -1 travels as ffffffff, and the five letters of "hosta" are padded with zeros to
// eight bytes. A change here must be matched in kSampleHex.
ImpDescriptor sample() {
    return ImpDescriptor((12u << 16) | 3, "svc", "hosta", "tcp", kPolicyExternal, 1, 60, -1, -1,
                         4, 10, 5, 10, ImpDescriptor::kHostFixed);
}

// The sample's encoding, field by field.
const std::string kSampleHex =
    "000c0003"                   // implemId 12.3
    "00000003" "73766300"        // "svc"
    "00000005" "686f7374" "61000000"  // "hosta"
    "00000003" "74637000"        // "tcp"
    "00000003"                   // policy (u_short as 4 bytes)
    "00000001" "0000003c"        // linger, report
    "ffffffff" "ffffffff"        // maxInstances, maxClients
    "00000004" "0000000a"        // probe minimum samples, window
    "00000005" "0000000a"        // probe maximum delay, time-out
    "00000001";                  // flags

// Compares field by field without stopping at the first difference, so a failure names every field
// that is wrong. A field added to the description must be added here too, or the round trip would
// not notice its loss.
void expectSame(const ImpDescriptor& a, const ImpDescriptor& b) {
    EXPECT_EQ(a.implemId, b.implemId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.host, b.host);
    EXPECT_EQ(a.protocol, b.protocol);
    EXPECT_EQ(a.policy, b.policy);
    EXPECT_EQ(a.linger, b.linger);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.maxInstances, b.maxInstances);
    EXPECT_EQ(a.maxClients, b.maxClients);
    EXPECT_EQ(a.probeMinSamples, b.probeMinSamples);
    EXPECT_EQ(a.probeWindow, b.probeWindow);
    EXPECT_EQ(a.probeMaxDelay, b.probeMaxDelay);
    EXPECT_EQ(a.probeTimeout, b.probeTimeout);
    EXPECT_EQ(a.flags, b.flags);
}

TEST(ImpDescriptorTest, EmptyDescriptionHasIdZeroEmptyTextsAndZeroNumbers) {
    const ImpDescriptor empty;
    expectSame(empty, ImpDescriptor(0, "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // hostFixed() is answered from the flags, the last constructor argument: 0 here, kHostFixed in
    // the sample.
    EXPECT_FALSE(empty.hostFixed());
    EXPECT_TRUE(sample().hostFixed());
}

TEST(ImpDescriptorTest, WritesTheFourteenFieldsInOrder) {
    Encoder out;
    out.stream() << sample();
    // Checked before the bytes, because a failed stream writes nothing and the comparison would
    // then hide the cause.
    ASSERT_TRUE(out.stream().good());
    EXPECT_EQ(out.hex(), kSampleHex);
}

TEST(ImpDescriptorTest, ReadsBackWhatWasWritten) {
    Decoder in(kSampleHex);
    ImpDescriptor read;
    in.stream() >> read;
    ASSERT_TRUE(in.stream().good());
    expectSame(read, sample());
    // Two hex digits make one byte, so the 144 digits are 72 bytes; ending exactly there shows
    // that nothing was left over or read twice.
    EXPECT_EQ(in.position(), kSampleHex.size() / 2);
}

TEST(ImpDescriptorTest, AStreamEndingInsideTheDescriptionFailsAndKeepsTheLaterFields) {
    // Everything up to and including linger; report onwards is missing.
    const std::string cut = kSampleHex.substr(0, kSampleHex.find("0000003c"));
    // What remains is 40 bytes: the id, three texts, the policy and linger.
    Decoder in(cut);
    // Filled with values that differ from the sample's, so each field shows whether it was read:
    // linger turns from 9 to 1, while report keeps 99. A failed read therefore leaves a mixture,
    // and callers must check the stream before using the description.
    ImpDescriptor read(1, "old", "oldhost", "udp", kPolicyBroker, 9, 99, 9, 9, 9, 9, 9, 9, 0);
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(read.name, String("svc"));
    EXPECT_EQ(read.linger, 1);
    EXPECT_EQ(read.report, 99);
    EXPECT_EQ(read.probeTimeout, 9);
}

TEST(ImpDescriptorTest, AFailedStreamWritesNothing) {
    Encoder out;
    // Puts the stream into the failed state before anything is written.
    out.stream().setFlag();
    out.stream() << sample();
    EXPECT_EQ(out.hex(), "");
}

TEST(ImpDescriptorTest, ImplementationIdsSplitIntoNumberAndVersion) {
    EXPECT_EQ(makeImplemId(12, 3), 0x000C0003u);
    // The upper half is taken as unsigned: 0xFFFE0007 gives 0xFFFE and not a negative number.
    EXPECT_EQ(implementationNumber(0xFFFE0007u), 0xFFFEu);
    EXPECT_EQ(implementationVersion(0xFFFE0007u), 7u);
}

TEST(PolicyTest, NamesAndValuesMatchBothWays) {
    const char* names[] = {"shared", "unshared", "permethod", "external", "broker"};
    // The index into names is the policy's numeric value, so the list must stay in the order of
    // the values 0 to 4, and both list and bound must grow with a new policy.
    for (int value = 0; value < 5; ++value) {
        String name;
        EXPECT_EQ(policyName(value, name), 0);
        EXPECT_EQ(name, String(names[value]));
        Policy back = kPolicyBroker;
        EXPECT_EQ(policyFromName(names[value], back), 0);
        EXPECT_EQ(back, value);
    }
}

TEST(PolicyTest, BadValuesAndTextsAreRefused) {
    // 5 is the first value past the last policy and -1 lies just below the first. Although the
    // call fails, the text is overwritten with a placeholder, which can be printed without
    // checking the result.
    for (int value : {7, 5, -1}) {
        String name("untouched");
        EXPECT_EQ(policyName(value, name), -1) << value;
        EXPECT_EQ(name, String("<bad policy>")) << value;
    }
    // Only an exact match counts: other case, a trailing space, no text and a valid name with a
    // letter added are all refused. Unlike policyName, this direction leaves its target alone on
    // failure.
    for (const char* text : {"Shared", "shared ", "", "brokers"}) {
        Policy policy = kPolicyUnshared;
        EXPECT_EQ(policyFromName(text, policy), -1) << text;
        EXPECT_EQ(policy, kPolicyUnshared) << text;
    }
}

TEST(PolicyTest, ALonePolicyTravelsAsALong) {
    Encoder out;
    out.stream() << kPolicyBroker;
    // The value 4 takes four bytes when sent alone, the same width as the policy field inside a
    // description.
    EXPECT_EQ(out.hex(), "00000004");
    Decoder in(out.bytes());
    Policy read = kPolicyShared;
    in.stream() >> read;
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(read, kPolicyBroker);
}

TEST(PolicyTest, AFailedPolicyReadLeavesTheTarget) {
    // Four hex digits are two bytes, half of what a policy needs, so the stream fails partway
    // through the number and the target must keep its old value.
    Decoder in(std::string("0000"));
    Policy read = kPolicyExternal;
    in.stream() >> read;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(read, kPolicyExternal);
}

}  // namespace

}  // namespace imp_descriptor_test
