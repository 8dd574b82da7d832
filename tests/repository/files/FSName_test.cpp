// Tests of the on-disk names: the encoding of an identifier's key, bit for bit, and the names
// of handles, proxies and texts.
#include "repository/files/FSName.h"

#include "orb/OBID.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsname_test {

namespace {

std::string str(const String& s) {
    return std::string(s.chars(), s.length());
}

OBID identifier(uint32_t sequence, uint32_t hostId, uint32_t timeStamp) {
    OBID id;
    id.sequence = sequence;
    id.hostId = hostId;
    id.timeStamp = timeStamp;
    return id;
}

struct Encoding {
    const char* what;
    uint32_t sequence;
    uint32_t hostId;
    uint32_t timeStamp;
    const char* name;
};

class FSNameEncodingTest : public ::testing::TestWithParam<Encoding> {};

TEST_P(FSNameEncodingTest, TakesTheKeyBitsFromTheLowestBitOfEachByteUp) {
    const Encoding& expected = GetParam();
    const FSName name(identifier(expected.sequence, expected.hostId, expected.timeStamp));
    EXPECT_EQ(str(name), expected.name);
    EXPECT_EQ(name.length(), FSName::kLength);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FSNameEncodingTest,
    ::testing::Values(Encoding{"Nil", 0, 0, 0, "00000000000000000000"},
                      Encoding{"AllBits", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "vvvvvvvvvvvvvvvvvvv1"},
                      Encoding{"SequenceBytes", 0x01020304u, 0, 0, "g10c0800000000000000"},
                      Encoding{"SequenceOne", 1, 0, 0, "00001000000000000000"},
                      // Bit 95 alone: the last digit holds one bit, unshifted.
                      Encoding{"HighestTimeStampBit", 0, 0, 0x80u, "00000000000000000001"},
                      // The host id's lowest byte, 0x01, is key byte 7: bit 56, the
                      // second bit of digit 11.
                      Encoding{"HostIdLowestBit", 0, 1, 0, "00000000000800000000"}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.what; });

TEST(FSNameTest, ClassImplementationIdAndExtraWordPlayNoPart) {
    OBID plain = identifier(0x01020304u, 0x7F000001u, 0x5A5A5A5Au);
    OBID other = plain;
    other.className = "FileVersion";
    other.implemId = 0x630001;
    other.extra = 12;
    EXPECT_NE(plain, other);
    EXPECT_EQ(str(FSName(plain)), str(FSName(other)));
}

TEST(FSNameTest, DifferentKeysGiveDifferentNames) {
    EXPECT_NE(str(FSName(identifier(1, 2, 3))), str(FSName(identifier(1, 2, 4))));
    EXPECT_NE(str(FSName(identifier(1, 2, 3))), str(FSName(identifier(3, 2, 1))));
}

TEST(FSNameTest, ATextIsTakenUnchangedAndTheEmptyNameIsEmpty) {
    EXPECT_EQ(str(FSName(String("project001"))), "project001");
    EXPECT_EQ(str(FSName(String("../x y"))), "../x y");
    EXPECT_TRUE(FSName().isEmpty());
}

// A proxy of a class of its own, and a handle of the kind the repository classes have.
class Probe_proxy : public ORB_proxy {
public:
    explicit Probe_proxy(const OBID& id) : ORB_proxy(id, kPresent) {}
};

class ProbeHandle {
public:
    explicit ProbeHandle(Probe_proxy* proxy) : object_(proxy), proxy_(proxy) {}
    Probe_proxy* get() const { return proxy_; }

private:
    ORB_object object_;
    Probe_proxy* proxy_;
};

class FSNameOfObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { ORB_admin::destroy(); }
    void TearDown() override { ORB_admin::destroy(); }
};

TEST_F(FSNameOfObjectsTest, HandlesAndProxiesGiveTheNameOfTheirIdentifier) {
    OBID id = identifier(0x01020304u, 0, 0);
    id.className = "Probe";
    auto* proxy = new Probe_proxy(id);
    const ProbeHandle handle(proxy);
    const ORB_object object(proxy);
    EXPECT_EQ(str(FSName(handle)), "g10c0800000000000000");
    EXPECT_EQ(str(FSName(object)), "g10c0800000000000000");
    EXPECT_EQ(str(FSName(proxy)), "g10c0800000000000000");
}

TEST_F(FSNameOfObjectsTest, ANullHandleGivesTheNilName) {
    const std::string nil(FSName::kLength, '0');
    EXPECT_EQ(str(FSName(ORB_object())), nil);
    EXPECT_EQ(str(FSName(static_cast<const ORB_proxy*>(nullptr))), nil);
}

}  // namespace

}  // namespace fsname_test
