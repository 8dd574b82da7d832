// Binary: copy on write, the storage growth rule, the hash, and the exact hex dump.
#include "base/Binary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace binary_test {

namespace {

std::string dump(const Binary& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each byte holds its own index, wrapping to 0 after 255, so a row's content follows from its
// offset.
Binary counting(uint32_t count) {
    Binary value(count, 0);
    for (uint32_t i = 0; i < count; ++i) value[i] = static_cast<unsigned char>(i);
    return value;
}

}  // namespace

TEST(Binary, EmptyValuesShareOneBuffer) {
    // A length of zero leads to the one shared buffer whichever constructor is used. Reserving
    // room gives a value its own buffer although its length is still 0.
    Binary a, b, c("", 0), d(0u, 'x');
    EXPECT_TRUE(a.sharesBufferWith(b));
    EXPECT_TRUE(a.sharesBufferWith(c));
    EXPECT_TRUE(a.sharesBufferWith(d));
    Binary reserved(10u);
    EXPECT_FALSE(a.sharesBufferWith(reserved));
    EXPECT_EQ(reserved.length(), 0u);
}

TEST(Binary, ChangingOneCopyLeavesTheOtherUnchanged) {
    Binary original("abc", 3);
    Binary copy = original;
    EXPECT_TRUE(copy.sharesBufferWith(original));
    // Writing through the index is what separates the two: the copy gets its own bytes first, then
    // changes.
    copy[1] = 'X';
    EXPECT_FALSE(copy.sharesBufferWith(original));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(original.data()), 3), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), 3), "aXc");

    // Each change starts from a new copy, so append and setLength both meet a buffer that is still
    // shared.
    Binary appended = original;
    appended.append("de", 2);
    EXPECT_EQ(original.length(), 3u);
    EXPECT_EQ(appended, Binary("abcde", 5));

    Binary grown = original;
    grown.setLength(5, '-');
    EXPECT_EQ(original, Binary("abc", 3));
    EXPECT_EQ(grown, Binary("abc--", 5));
}

TEST(Binary, SelfAssignmentAndShrinkToEmpty) {
    Binary value("xyz", 3);
    const Binary& alias = value;
    // Assigning a value to itself must not release the buffer before it is taken over again.
    value = alias;
    EXPECT_EQ(value, Binary("xyz", 3));
    value.setLength(0);
    EXPECT_TRUE(value.sharesBufferWith(Binary()));
}

TEST(Binary, ReserveGrowsBySlackRoundedToBlocks) {
    // The capacity is the first multiple of 1024 strictly above the request plus 1024. So 1023
    // gives 2047 and then 2048, while 1024 gives exactly 2048 and moves on to 3072.
    struct Case {
        uint32_t request, capacity;
    } cases[] = {{1, 2048}, {1024, 3072}, {1023, 2048}, {2048, 4096}, {5000, 6144}};
    for (const Case& c : cases) {
        Binary value;
        value.reserve(c.request);
        EXPECT_EQ(value.capacity(), c.capacity) << c.request;
    }
    // 4000 plus 1024 is 5024, which rounds up to 5120; reserving 10 must not shrink it.
    Binary big(4000u);
    big.reserve(10);
    EXPECT_EQ(big.capacity(), 5120u) << "a large enough buffer is left alone";
}

TEST(Binary, HashTakesBytesAsSignedCharacters) {
    // The hash starts at 12798 and for each byte multiplies by 33 and adds the byte. 0x80 counts
    // as -128, so it lowers the result; read as unsigned it would add 128 and change the hash.
    EXPECT_EQ(Binary().hash(), 12798u);
    EXPECT_EQ(Binary("a", 1).hash(), 12798u * 33u + 'a');
    EXPECT_EQ(Binary("\x80", 1).hash(), 12798u * 33u - 128u);
}

TEST(Binary, ConcatenationJoinsBytes) {
    Binary first("ab", 2), second("cd", 2);
    EXPECT_EQ(first + second, Binary("abcd", 4));
    // Adding an empty value copies nothing: the result shares the left operand's buffer.
    EXPECT_TRUE((first + Binary()).sharesBufferWith(first));
    EXPECT_EQ(Binary() + second, second);
}

// The appended bytes lie in the storage that growing replaces; a full buffer must grow.
TEST(Binary, AppendOfOwnBytesSurvivesGrowth) {
    Binary whole(5, 'x');
    whole.append(whole.data(), whole.length());
    EXPECT_EQ(whole, Binary(10, 'x'));

    Binary part("abcde", 5);
    // The source starts inside the value's own storage, not at its beginning, so "bcd" must be
    // read correctly even if the storage moves.
    part.append(part.data() + 1, 3);
    EXPECT_EQ(part, Binary("abcdebcd", 8));

    BinaryBuffer buffer("pq", 2);
    buffer.append(buffer.data, buffer.length);
    ASSERT_EQ(buffer.length, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data), 4), "pqpq");
}

TEST(Binary, EmptyDumpIsHeaderAndEmptyLine) {
    EXPECT_EQ(dump(Binary()), "Binary dump, total length = 0\n\n");
}

TEST(Binary, SeventeenBytesDumpAsOneFullRowAndOneByte) {
    Binary value("ABCDEFGHIJKLMNOPQ", 17);
    value[1] = 0x00;   // control: '.'
    value[2] = 0x7F;   // delete: '.'
    value[3] = 0xC1;   // top bit cleared: 'A'
    // Offsets are decimal, so the second row is 000016. Each of its 15 absent bytes is padded with
    // three blanks, which keeps the text column aligned.
    std::string expected =
        "Binary dump, total length = 17\n"
        "--\n"
        "000000  41 00 7f c1 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  A..AEFGHIJKLMNOP\n"
        "000016  51" + std::string(15 * 3, ' ') + "  Q\n"
        "\n";
    EXPECT_EQ(dump(value), expected);
}

TEST(Binary, SeparatorLineBeforeEveryEighthRow) {
    // 129 bytes fill eight rows and start a ninth at offset 128. Separators therefore stand before
    // offsets 0 and 128, but not before the eighth row at 112.
    std::string text = dump(counting(16 * 8 + 1));
    EXPECT_NE(text.find("\n--\n000000 "), std::string::npos);
    EXPECT_NE(text.find("\n--\n000128 "), std::string::npos);
    EXPECT_EQ(text.find("\n--\n000112 "), std::string::npos);
    size_t separators = 0;
    for (size_t at = text.find("--\n"); at != std::string::npos; at = text.find("--\n", at + 1))
        ++separators;
    EXPECT_EQ(separators, 2u);
}

TEST(Binary, DumpRestoresStreamState) {
    std::ostringstream out;
    // These settings differ from what the dump prints with, so it must set its own and put these
    // back, including the width, which a plain insertion would reset to 0.
    out << std::hex << std::uppercase;
    out.fill('*');
    out.width(9);
    out << Binary("a", 1);
    EXPECT_EQ(out.fill(), '*');
    EXPECT_EQ(out.width(), 9);
    out.width(0);
    // 255 prints as FF only if both the hexadecimal and the upper-case setting survived the dump.
    out << 255;
    EXPECT_EQ(out.str().substr(out.str().size() - 2), "FF");
    EXPECT_NE(out.str().find("000000  61"), std::string::npos);
}

TEST(BinaryDeathTest, IndexAtTheLengthIsFatal) {
    Binary value("abc", 3);
    // Valid indexes are 0 to 2. The statement runs in a child process, whose error output must
    // match the pattern, so the test program itself goes on.
    EXPECT_DEATH((void)value[3], "FATAL \\[011002\\]");
}

}  // namespace binary_test
