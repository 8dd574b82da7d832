// The identifier text code: known encodings, round trips across the prefix forms, and the
// texts that must not decode.
#include "base/IdText.h"
#include "base/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace idtext_test {

namespace {

std::string encode(const std::vector<unsigned char>& bytes) {
    return encodeIdText(bytes.data(), static_cast<int>(bytes.size())).chars();
}

std::vector<unsigned char> patternBytes(int count) {
    std::vector<unsigned char> bytes(count);
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return bytes;
}

}  // namespace

TEST(IdText, EncodesKnownTexts) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* text;
    } cases[] = {
        {{}, "A"},
        {{0, 0, 0}, "DAAAA"},
        {{'M', 'a', 'n'}, "DTWFu"},      // the base64 groups of "Man"
        {{0xFB, 0xFF}, "C_.8A"},         // 62 and 63 are '_' and '.'; a short group gives four
        {{0xFF}, "B.wAA"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.bytes), c.text);
}

TEST(IdText, TwentyBytesGiveTwentyNineCharacters) {
    std::string text = encode(patternBytes(20));
    EXPECT_EQ(text.size(), 29u);
    EXPECT_EQ(text[0], 'U');
}

TEST(IdText, AppendingKeepsWhatIsThereAndAddsTheSameText) {
    for (int count : {0, 1, 20, 200}) {
        const std::vector<unsigned char> bytes = patternBytes(count);
        std::string out = "kept:";
        appendIdText(out, bytes.data(), count);
        EXPECT_EQ(out, "kept:" + encode(bytes));
    }
}

TEST(IdText, LongLengthsUseNestedPrefixes) {
    EXPECT_EQ(encode(patternBytes(62)).substr(0, 1), "_");
    EXPECT_EQ(encode(patternBytes(63)).substr(0, 3), ".BA");
    EXPECT_EQ(encode(patternBytes(64)).substr(0, 3), ".BB");
    // 63 * 63 = 3969: the high part is itself 63 and nests once more.
    EXPECT_EQ(encode(patternBytes(3969)).substr(0, 5), "..BAA");
}

TEST(IdText, RoundTripsEveryPrefixForm) {
    for (int length : {0, 1, 2, 3, 4, 19, 20, 21, 62, 63, 64, 125, 126, 1000, 3968, 3969, 4000}) {
        std::vector<unsigned char> bytes = patternBytes(length);
        std::string text = encode(bytes);
        EXPECT_EQ(idTextByteCount(text.c_str()), length);
        std::vector<unsigned char> back(length + 1, 0xEE);
        ASSERT_EQ(decodeIdText(text.c_str(), back.data(), length), 0) << length;
        EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + length), bytes);
        EXPECT_EQ(back[length], 0xEE) << "decoding wrote past the announced length " << length;
    }
}

TEST(IdText, IgnoresCharactersAfterTheGroups) {
    unsigned char out[3] = {};
    ASSERT_EQ(decodeIdText("DTWFuXYZ", out, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "Man");
}

TEST(IdText, CharacterOutsideTheAlphabetInsideAGroupContributesAllBits) {
    unsigned char out[1] = {};
    ASSERT_EQ(decodeIdText("B!AAA", out, 1), 0);
    EXPECT_EQ(out[0], 0xFC);
}

TEST(IdText, RejectsTextsThatDoNotDecode) {
    unsigned char out[8] = {};
    struct Case {
        const char* text;
        int capacity;
    } cases[] = {
        {"DAAAA", 2},          // more bytes than the capacity
        {"DAAA", 8},           // fewer characters than three bytes need
        {"", 8},               // no prefix at all
        {"?AAAA", 8},          // prefix outside the alphabet
        {".B", 8},             // nested prefix cut short
        {".BA", 8},            // 63 bytes announced, capacity 8
        {"..........A", 8},    // nesting beyond any length that fits
    };
    for (const Case& c : cases) EXPECT_EQ(decodeIdText(c.text, out, c.capacity), -1) << c.text;
    EXPECT_EQ(idTextByteCount("?"), -1);
    EXPECT_EQ(idTextByteCount(".B"), -1);
}

}  // namespace idtext_test
