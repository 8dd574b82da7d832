// Tests of socket address descriptors: copies, the IPv4 view, the text and wire forms.
#include "orb/AddrDescriptor.h"

#include "base/String.h"
#include "orb/INET_Addr.h"
#include "XdrTestBuffer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace addr_descriptor_test {

using namespace orbtest;

namespace {

// Checks that a socket address descriptor keeps its address through the IPv4 view, the text form,
// copying and the wire, and that it refuses an oversized count. Tests that need a filled
// descriptor build it from one loopback address; the wire tests write with an Encoder and read the
// same bytes back with a Decoder.
constexpr unsigned short kPort = 4711;
// In host byte order, 0x7F being 127 and the last byte 1; loopback() converts it with htonl, while
// the port is passed unconverted.
constexpr uint32_t kLoopback = 0x7F000001;

INET_Addr loopback() {
    return INET_Addr(kPort, htonl(kLoopback));
}

TEST(AddrDescriptorTest, AnIpv4AddressGivesItsTextAndItsAddressBack) {
    INET_Addr address = loopback();
    AddrDescriptor descriptor(address);
    EXPECT_EQ(descriptor.family(), AF_INET);
    EXPECT_EQ(descriptor.length(), sizeof(sockaddr_in));
    const INET_Addr& kept = descriptor.inetAddr();
    EXPECT_STREQ(descriptor.text().chars(), "Addr[AF_INET: 127.0.0.1, 4711]");
    EXPECT_TRUE(descriptor.inetAddr() == address);
    // Built once and kept: the address answered first still reads after the later calls.
    EXPECT_TRUE(kept == address);
}

TEST(AddrDescriptorTest, OtherFamiliesAreUnknownWithAnEmptyAddress) {
    AddrDescriptor empty;
    EXPECT_STREQ(empty.text().chars(), "Addr[(0): unknown]");
    EXPECT_EQ(empty.inetAddr().port(), 0);
    EXPECT_EQ(empty.inetAddr().address(), 0u);
}

TEST(AddrDescriptorTest, CopiesAreIndependent) {
    INET_Addr address = loopback();
    AddrDescriptor original(address);
    AddrDescriptor copy(original);
    AddrDescriptor assigned;
    assigned = original;
    // The source is emptied after both copies are made, so a copy that shared its bytes would lose
    // its text here.
    original = AddrDescriptor();
    EXPECT_STREQ(copy.text().chars(), "Addr[AF_INET: 127.0.0.1, 4711]");
    EXPECT_STREQ(assigned.text().chars(), "Addr[AF_INET: 127.0.0.1, 4711]");
    EXPECT_EQ(original.length(), 0u);
}

TEST(AddrDescriptorTest, TheWireFormIsTheFamilyThenCountedBytes) {
    INET_Addr address = loopback();
    AddrDescriptor sent(address);
    Encoder out;
    out.stream() << sent;
    // Sixteen hex digits are eight bytes: the family as a four-byte 2, then the count 0x10, which
    // is 16.
    EXPECT_EQ(out.hex().substr(0, 16), "0000000200000010") << "family 2, 16 bytes";
    Decoder in(out.bytes());
    AddrDescriptor received;
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    EXPECT_STREQ(received.text().chars(), "Addr[AF_INET: 127.0.0.1, 4711]");
}

TEST(AddrDescriptorTest, MoreThan110BytesAreRefused) {
    Encoder out;
    std::vector<char> bytes(AddrDescriptor::kMaxBytes + 1, 0);
    out.stream() << 2;
    out.stream().writeCounted(bytes.data(), static_cast<unsigned>(bytes.size()));
    Decoder in(out.bytes());
    INET_Addr address = loopback();
    // The target starts out filled, so a length of 0 afterwards shows that the failed read dropped
    // the old address.
    AddrDescriptor received(address);
    in.stream() >> received;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(received.length(), 0u) << "the old bytes are freed before the read";
}

}  // namespace

}  // namespace addr_descriptor_test
