// Tests of the character argument ORB_ValuedArg<char>: a character is written through signed
// char (one above 127 sign-extended to a negative XDR int) and read back as the low byte of the
// int received, whatever the compiler's char signedness; the ORB streams' own char extractor,
// which refuses a value outside char's range, stays as it is. The build compiles this file a
// second time with -funsigned-char (orb/CharArgUnsigned_test), so both signednesses run here.
#include "XdrTestBuffer.h"
#include "orb/ORB_Args.h"
#include "orb/ValueArgs.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace char_arg_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// The hex of one character written by the argument.
std::string written(char c) {
    ORB_ValuedArg<char> arg(ORB_AbstractArgument::kInput);
    arg.value = c;
    Encoder out;
    arg.write(out.stream());
    EXPECT_TRUE(out.stream().good());
    return out.hex();
}

// The byte a character argument holds after reading the given wire hex (0x100 when the read
// failed, with the target left at its start value 'x').
int readBack(const std::string& hex) {
    ORB_ValuedArg<char> arg(ORB_AbstractArgument::kOutput);
    arg.value = 'x';
    Decoder in(hex);
    arg.read(in.stream());
    if (!in.stream().good()) return arg.value == 'x' ? 0x100 : -1;
    return static_cast<unsigned char>(arg.value);
}

TEST(CharArgTest, ACharacterAbove127TravelsSignExtendedAsANegativeInt) {
    EXPECT_EQ(written(static_cast<char>(0xE9)), "ffffffe9");
    EXPECT_EQ(written(static_cast<char>(0x80)), "ffffff80");
    EXPECT_EQ(written(static_cast<char>(0xFF)), "ffffffff");
    EXPECT_EQ(written('/'), "0000002f");
    EXPECT_EQ(written(static_cast<char>(0x7F)), "0000007f");
    EXPECT_EQ(written('\0'), "00000000");
}

TEST(CharArgTest, TheLowByteOfTheIntReceivedIsTheCharacter) {
    EXPECT_EQ(readBack("ffffffe9"), 0xE9) << "-23";
    EXPECT_EQ(readBack("000000e9"), 0xE9) << "233";
    EXPECT_EQ(readBack("0000002e"), '.');
    EXPECT_EQ(readBack("ffffff80"), 0x80);
    EXPECT_EQ(readBack("00000080"), 0x80);
    // Wider ints are cut to their low byte, not refused.
    EXPECT_EQ(readBack("0000013a"), ':');
    EXPECT_EQ(readBack("7fffff41"), 'A');
    EXPECT_EQ(readBack("00000000"), 0);
}

TEST(CharArgTest, ATruncatedIntLeavesTheCharacterAsItWas) {
    EXPECT_EQ(readBack("0000"), 0x100);
    EXPECT_EQ(readBack(""), 0x100);
}

TEST(CharArgTest, EveryByteSurvivesTheRoundTrip) {
    for (int byte = 0; byte < 256; ++byte) {
        ORB_ValuedArg<char> sent(ORB_AbstractArgument::kInput);
        sent.value = static_cast<char>(byte);
        Encoder out;
        sent.write(out.stream());
        ORB_ValuedArg<char> received(ORB_AbstractArgument::kOutput);
        Decoder in(out.bytes());
        received.read(in.stream());
        ASSERT_TRUE(in.stream().good()) << byte;
        EXPECT_EQ(static_cast<unsigned char>(received.value), byte);
        // A byte above 127 is a negative int on the wire.
        EXPECT_EQ(out.hex().substr(0, 2), byte > 127 ? "ff" : "00") << byte;
    }
}

TEST(CharArgTest, AnArgumentListCarriesTheCharacterAndReleaseKeepsIt) {
    ORB_ValuedArg<char> separator(ORB_AbstractArgument::kInput);
    separator.value = static_cast<char>(0xE9);
    ORB_AbstractArgument* list[] = {&separator, nullptr};
    ORB_Args args(list, ORB_Args::kOwnsValues);
    Encoder out;
    args.pack(out.stream(), ORB_AbstractArgument::kInput);
    EXPECT_EQ(out.hex(), "ffffffe9");

    separator.value = '-';
    Decoder in(std::string("000000e9"));
    args.unpack(in.stream(), ORB_AbstractArgument::kInput);
    EXPECT_EQ(static_cast<unsigned char>(separator.value), 0xE9);
    args.release();
    EXPECT_EQ(static_cast<unsigned char>(separator.value), 0xE9) << "release does nothing";
    EXPECT_EQ(ORB_ValuedArg<char>(ORB_AbstractArgument::kInput).value, '\0');
}

TEST(CharArgTest, TheStreamsOwnCharExtractorStillRefusesValuesOutsideChar) {
#ifdef STRATMIG_UNSIGNED_CHAR_BUILD
    GTEST_SKIP() << "the extractor is compiled into the ORB library with the platform's char, not this file's";
#endif
    // On a platform whose char is signed, 233 is outside its range; on one whose char is
    // unsigned, -23 is.
    const std::string outside = std::numeric_limits<char>::is_signed ? "000000e9" : "ffffffe9";
    const std::string inside = std::numeric_limits<char>::is_signed ? "ffffffe9" : "000000e9";
    char c = 'x';
    Decoder refused(outside);
    refused.stream() >> c;
    EXPECT_FALSE(refused.stream().good());
    EXPECT_EQ(c, 'x');

    Decoder accepted(inside);
    accepted.stream() >> c;
    EXPECT_TRUE(accepted.stream().good());
    EXPECT_EQ(static_cast<unsigned char>(c), 0xE9);
}

TEST(CharArgTest, TheSignednessOfThisBuildIsTheOneItsNameSays) {
#ifdef STRATMIG_UNSIGNED_CHAR_BUILD
    EXPECT_FALSE(std::numeric_limits<char>::is_signed);
#else
    EXPECT_EQ(std::numeric_limits<char>::is_signed, static_cast<char>(-1) < 0);
#endif
}

}  // namespace

}  // namespace char_arg_test
