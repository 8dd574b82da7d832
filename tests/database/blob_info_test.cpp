// Long-value holders: the long-text states at the short-string limit and with a trailing
// blank, delivery to the reading target, the binary holder and the column names.
#include "database/BlobInfo.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace blob_info_test {

namespace {

// One row of the table below: the input text and what a writing holder must make of it. The name
// becomes the last part of the test's name, so it must be unique and made of plain letters and
// digits.
struct WriteCase {
    const char* name;
    std::string text;
    int state;
    // Differs from text only in the trailing-blank state, where the last blank is held as '@'.
    std::string held;
};

class LiteralWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(LiteralWriteTest, StateAndHeldValue) {
    const WriteCase& c = GetParam();
    DBLiteralInfo holder(String(c.text.c_str()), "c_text");
    EXPECT_EQ(holder.state(), c.state);
    // Built with the explicit length, so a wrong textLength() fails here even when the characters
    // are right.
    EXPECT_EQ(std::string(holder.text(), holder.textLength()), c.held);
    EXPECT_EQ(holder.columnName(), "c_text");
    EXPECT_TRUE(holder.qualifier().isEmpty());
    EXPECT_EQ(holder.target(), nullptr);
}

// The cases sit on both sides of the limit: 254 characters are still short, 255 are long. The
// blank is marked only in a short text: 253 x's and a blank make 254 and end in '@', while 254 x's
// and a blank make 255 and keep the blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, LiteralWriteTest,
    ::testing::Values(
        WriteCase{"Empty", "", longTextShort, ""},
        WriteCase{"Short", "abc", longTextShort, "abc"},
        WriteCase{"TrailingBlank", "abc ", longTextTrailingBlank, "abc@"},
        WriteCase{"OnlyABlank", " ", longTextTrailingBlank, "@"},
        WriteCase{"LeadingBlankKept", " abc", longTextShort, " abc"},
        WriteCase{"Length254", std::string(254, 'x'), longTextShort, std::string(254, 'x')},
        WriteCase{"Length254EndingInBlank", std::string(253, 'x') + " ", longTextTrailingBlank,
                  std::string(253, 'x') + "@"},
        WriteCase{"Length255", std::string(255, 'x'), longTextLong, std::string(255, 'x')},
        WriteCase{"Length255EndingInBlank", std::string(254, 'x') + " ", longTextLong,
                  std::string(254, 'x') + " "},
        WriteCase{"Length10000", std::string(10000, 'y'), longTextLong, std::string(10000, 'y')}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(LiteralWrite, HoldsACopyOfTheCallersText) {
    String text("abc ");
    DBLiteralInfo holder(text, "c");
    // The '@' goes into the holder's own copy; written through to the caller's string, it would
    // show here as "abc@".
    EXPECT_EQ(text, "abc ");
    EXPECT_EQ(holder.value(), "abc@");
}

TEST(LiteralRead, StartsUnknownAndKeepsItsQualifier) {
    String target("old");
    DBLiteralInfo holder(&target, "c_text", "p");
    EXPECT_EQ(holder.state(), longTextUnknown);
    EXPECT_EQ(holder.qualifier(), "p");
    EXPECT_EQ(holder.target(), &target);
    // Each holder answers itself for its own kind and null for the other, which lets code holding
    // the general type find out which one it has.
    EXPECT_EQ(holder.asLiteralInfo(), &holder);
    EXPECT_EQ(holder.asBinaryInfo(), nullptr);
}

TEST(LiteralRead, TrailingBlankStateGivesTheBlankBack) {
    String target;
    DBLiteralInfo holder(&target, "c", "");
    // The state decides how deliver() reads the buffer. It may be set before the text, as here, or
    // after it, as in the long-text test below.
    holder.setState(longTextTrailingBlank);
    holder.setText("abc@");
    holder.deliver();
    EXPECT_EQ(target, "abc ");
    // Only the target gets the blank; the buffer still holds the '@' form.
    EXPECT_STREQ(holder.bufferText(), "abc@");
}

TEST(LiteralRead, TrailingBlankStateWithEmptyBufferStaysEmpty) {
    // Starts as "old" so that an empty result proves a delivery took place. With an empty buffer
    // there is no last character to turn back into a blank.
    String target("old");
    DBLiteralInfo holder(&target, "c", "");
    holder.setState(longTextTrailingBlank);
    holder.setText("");
    holder.deliver();
    EXPECT_EQ(target, "");
}

TEST(LiteralRead, LongStateGivesTheLongTextAndIgnoresTheBuffer) {
    String target;
    DBLiteralInfo holder(&target, "c", "");
    // Differs from the long text, so a delivery from the wrong source is noticed.
    holder.setText("buffer");
    holder.setLongText(String(std::string(300, 'z').c_str()));
    holder.setState(longTextLong);
    holder.deliver();
    EXPECT_EQ(std::string(target.chars()), std::string(300, 'z'));
}

TEST(LiteralRead, ShortStateGivesTheBufferUnchanged) {
    String target;
    DBLiteralInfo holder(&target, "c", "");
    holder.setState(longTextShort);
    // Here the '@' is real text. Only the state tells it from a marked blank, so the short state
    // must leave it alone.
    holder.setText("ends in @");
    holder.setLongText("ignored");
    holder.deliver();
    EXPECT_EQ(target, "ends in @");
}

TEST(LiteralRead, BufferKeepsAtMost255Characters) {
    String target;
    DBLiteralInfo holder(&target, "c", "");
    holder.setState(longTextShort);
    // The 145 characters past the limit are dropped without failing the delivery.
    holder.setText(std::string(400, 'q').c_str());
    holder.deliver();
    EXPECT_EQ(std::string(target.chars()), std::string(255, 'q'));
}

TEST(LiteralWriteHolder, DeliversNothing) {
    DBLiteralInfo holder(String("value"), "c");
    holder.setText("x");
    holder.deliver();  // no target: nothing to fill
    EXPECT_EQ(holder.value(), "value");
}

TEST(BinaryHolder, WritingAndReading) {
    const Binary bytes("\x01\x02\x03", 3);
    DBBinaryInfo writing(bytes, "c_data");
    EXPECT_EQ(writing.size(), 3u);
    EXPECT_EQ(writing.data()[2], 0x03);
    EXPECT_EQ(writing.asBinaryInfo(), &writing);
    EXPECT_EQ(writing.asLiteralInfo(), nullptr);
    // A writing holder has no target, so other bytes delivered to it must not replace the value it
    // is to write.
    writing.deliver(Binary("zz", 2));
    EXPECT_EQ(writing.value(), bytes);

    Binary target;
    DBBinaryInfo reading(&target, "c_data", "f");
    EXPECT_EQ(reading.qualifier(), "f");
    reading.deliver(bytes);
    EXPECT_EQ(target, bytes);
    reading.setResultPosition(4);
    EXPECT_EQ(reading.resultPosition(), 4);
}

TEST(LongTextColumns, StateAndTextColumnNames) {
    EXPECT_EQ(stateColumnName("c_comment"), "c_comment_t");
    EXPECT_EQ(textColumnName("c_comment"), "c_comment_s");
}

}  // namespace

}  // namespace blob_info_test
