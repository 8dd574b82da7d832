// Tests of IPv4 addresses: dotted text used directly (broadcast included), names looked up,
// unknown names failing with the resolver's reason, equality, and copies of raw addresses.
#include "orb/INET_Addr.h"

#include "base/Message.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstring>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace inet_addr_test {

namespace {

// The top-level domain .invalid is reserved so that no real host can have it, which keeps the
// failing look-ups below independent of the network the tests run in.
constexpr const char* kUnknownHost = "no-such-host.invalid";

std::uint32_t networkOrder(std::uint32_t hostOrder) { return htonl(hostOrder); }

// Views the address's own storage as a sockaddr_in without copying, so the reference is good only
// as long as the INET_Addr it came from.
const sockaddr_in& inet(const INET_Addr& address) {
    return *reinterpret_cast<const sockaddr_in*>(address.getAddr());
}

TEST(INET_AddrTest, DefaultIsTheAnyAddressOfTheInternetFamily) {
    const INET_Addr address;
    EXPECT_EQ(AF_INET, address.type());
    EXPECT_EQ(16, address.size());
    EXPECT_EQ(AF_INET, inet(address).sin_family);
    EXPECT_EQ(0, address.port());
    EXPECT_EQ(0u, address.address());
}

struct DottedCase {
    const char* text;
    std::uint32_t hostOrder;
};

class INET_AddrDotted : public testing::TestWithParam<DottedCase> {};

TEST_P(INET_AddrDotted, UsesTheNumbersAsTheyStand) {
    INET_Addr address;
    ASSERT_EQ(0, address.set(8080, GetParam().text));
    EXPECT_EQ(networkOrder(GetParam().hostOrder), address.address());
    EXPECT_EQ(8080, address.port());
    // port() answers in host order while the raw structure holds network order, so 8080 (0x1F90)
    // has to lie in sin_port as the bytes 1F 90.
    EXPECT_EQ(htons(8080), inet(address).sin_port);
}

// The broadcast row matters because INADDR_BROADCAST has the same bits as the error value of
// inet_addr(); a conversion that took that value for a failure would refuse valid text.
INSTANTIATE_TEST_SUITE_P(Cases, INET_AddrDotted,
                         testing::Values(DottedCase{"127.0.0.1", 0x7F000001},
                                         DottedCase{"255.255.255.255", INADDR_BROADCAST},
                                         DottedCase{"0.0.0.0", INADDR_ANY},
                                         DottedCase{"10.1.2.3", 0x0A010203}));

TEST(INET_AddrTest, LooksUpAHostName) {
    INET_Addr address;
    ASSERT_EQ(0, address.set(7, "localhost"));
    EXPECT_EQ(networkOrder(INADDR_LOOPBACK), address.address());
}

TEST(INET_AddrTest, UnknownHostNameFailsWithTheResolversReason) {
    INET_Addr address;
    EXPECT_EQ(-1, address.set(4711, kUnknownHost));
    // A failed look-up still stores the port, but the address stays zero, so callers must go by
    // the return value and not by the port.
    EXPECT_EQ(4711, address.port());
    EXPECT_EQ(0u, address.address());
    const int code = INET_Addr::lastResolverError();
    // Only a non-zero code is asked for, since the resolver's reason can differ between a machine
    // with a name service and one without.
    EXPECT_NE(0, code);
    const Message& reason = INET_Addr::resolverError();
    EXPECT_EQ(SYSERR, reason.severity());
    // EAI_SYSTEM means the real reason is in errno, so the text of gai_strerror() is compared only
    // for the other codes.
    if (code != EAI_SYSTEM) {
        EXPECT_STREQ(gai_strerror(code), reason.text().chars());
    }
}

TEST(INET_AddrTest, ConstructorReportsAnUnknownHostOnStandardError) {
    // Capturing has to start before the object is built, because the constructor itself prints;
    // having no return value, it reports the failure that way.
    testing::internal::CaptureStderr();
    const INET_Addr address(4711, kUnknownHost);
    const std::string printed = testing::internal::GetCapturedStderr();
    // A find() result of 0 means that the output begins with this prefix; the rest depends on the
    // resolver and is left open.
    EXPECT_EQ(0u, printed.find("INET_Addr::INET_Addr: "));
    EXPECT_EQ(4711, address.port());
    EXPECT_EQ(0u, address.address());
}

TEST(INET_AddrTest, NullHostFails) {
    INET_Addr address;
    // The cast gives the null pointer the type of host text, so the call is resolved as one with a
    // name.
    EXPECT_EQ(-1, address.set(1, static_cast<const char*>(nullptr)));
}

TEST(INET_AddrTest, EqualityComparesFamilyPortAndAddress) {
    const INET_Addr a(9000, "127.0.0.1");
    const INET_Addr same(9000, "127.0.0.1");
    const INET_Addr otherPort(9001, "127.0.0.1");
    const INET_Addr otherHost(9000, "127.0.0.2");
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a != same);
    EXPECT_TRUE(a != otherPort);
    EXPECT_TRUE(a != otherHost);
    // Comparison has to work with a plain Addr on either side, so the any-address stands on the
    // right here and on the left in the next line.
    EXPECT_TRUE(a != Addr::anyAddress);
    EXPECT_FALSE(Addr::anyAddress == a);
    EXPECT_TRUE(Addr::anyAddress == Addr::anyAddress);
    EXPECT_TRUE(INET_Addr(a) == a);
}

TEST(INET_AddrTest, NumericConstructorTakesTheAddressInNetworkOrder) {
    const INET_Addr address(80, networkOrder(0xC0A80001));
    EXPECT_EQ(80, address.port());
    EXPECT_TRUE(address == INET_Addr(80, "192.168.0.1"));
}

TEST(INET_AddrTest, RawCopyKeepsAtMostAnInternetAddress) {
    // The length passed below covers both members, 16 + 16 = 32 bytes, yet the copy must report 16
    // and equal an address built from text.
    struct {
        sockaddr_in inet;
        char spill[16];
    } oversized{};
    oversized.inet.sin_family = AF_INET;
    oversized.inet.sin_port = htons(1234);
    oversized.inet.sin_addr.s_addr = networkOrder(INADDR_LOOPBACK);
    std::memset(oversized.spill, 'x', sizeof oversized.spill);
    const INET_Addr copy(reinterpret_cast<const sockaddr*>(&oversized), sizeof oversized);
    EXPECT_EQ(16, copy.size());
    EXPECT_TRUE(copy == INET_Addr(1234, "127.0.0.1"));
}

TEST(INET_AddrTest, LoopbackHasAHostName) {
    const INET_Addr loopback(0, "127.0.0.1");
    // Which name comes back depends on the machine's host tables, so only its presence is checked.
    EXPECT_NE(nullptr, loopback.getHostName());
}

}  // namespace

}  // namespace inet_addr_test
