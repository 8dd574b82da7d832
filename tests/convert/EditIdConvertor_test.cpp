// Tests of the identifier texts in edit names: the bit layout of the 20 characters, the
// word swap, and the texts that are left alone.
#include "convert/EditIdConvertor.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace edit_id_convertor_test {

namespace {

std::string converted(const std::string& text) {
    String result = EditIdConvertor().convert(String(text.c_str()));
    return std::string(result.chars(), result.length());
}

TEST(EditIdConvertorTest, TheBitsRunMostSignificantFirstFiveToACharacterAndOneInTheLast) {
    EditIdConvertor convertor;
    EditIdConvertor::Bytes bytes{};
    bytes[0] = 0x80;   // bit 0: the top bit of the first character (16)
    bytes[11] = 0x01;  // bit 95: the last character's only bit
    String text = convertor.encode(bytes);
    EXPECT_EQ(std::string(text.chars()), "g0000000000000000001");
    bytes.fill(0xff);
    EXPECT_EQ(std::string(convertor.encode(bytes).chars()), "vvvvvvvvvvvvvvvvvvv1");
}

TEST(EditIdConvertorTest, DecodeIsTheInverseOfEncode) {
    EditIdConvertor convertor;
    EditIdConvertor::Bytes bytes{};
    for (int i = 0; i < EditIdConvertor::kByteCount; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(17 * i + 3);
    String text = convertor.encode(bytes);
    EditIdConvertor::Bytes decoded{};
    ASSERT_TRUE(convertor.decode(text.chars(), decoded));
    EXPECT_EQ(decoded, bytes);
}

TEST(EditIdConvertorTest, EachWordHasItsBytesReversed) {
    EditIdConvertor convertor;
    EditIdConvertor::Bytes bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    convertor.swapWords(bytes);
    EXPECT_EQ(bytes, (EditIdConvertor::Bytes{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8}));
}

TEST(EditIdConvertorTest, ConvertingAnIdentifierSwapsItsWords) {
    // Byte 3 = 0x01 is bit 31, the second bit of character 6 (value 8); swapped it becomes
    // byte 0 = 0x01, bit 7, the third bit of character 1 (value 4).
    EXPECT_EQ(converted("00000080000000000000"), "04000000000000000000");
    EXPECT_EQ(converted("04000000000000000000"), "00000080000000000000");
}

TEST(EditIdConvertorTest, ConvertingTwiceGivesTheTextBack) {
    std::string text = "3k9v0a1b2c3d4e5f6g7h";
    text.back() = '1';
    std::string once = converted(text);
    EXPECT_NE(once, text);
    EXPECT_EQ(converted(once), text);
}

TEST(EditIdConvertorTest, OtherTextsAreLeftAlone) {
    for (const std::string& text :
         {std::string(""), std::string("v5"), std::string("0000008000000000000"), std::string("000000800000000000000"),
          std::string("0000008000000000000w"), std::string("00000080000000000002"), std::string("0000008000000000000 "),
          std::string("ABCDEFGHIJ0000000000")}) {
        EXPECT_EQ(converted(text), text) << text;
    }
}

}  // namespace

}  // namespace edit_id_convertor_test
