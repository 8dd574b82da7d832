// Tests of the stored records' line encoding: float lines written and read back (with the
// stream's precision and format restored, the older three-digit exponents, infinities and
// not-a-number, words that are no number), identifiers moved into the running repository,
// counts (negative ones failing the stream) and identifier words that do not parse.
#include "FileInfoFixture.h"

#include "repository/fileinfo/FSObject.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsobject_test {

using namespace fileinfotest;

namespace {

// The tests pass values and text through FSObject's static functions over in-memory string
// streams. For the readers they compare the result code, the value handed back and, for words that
// must be refused, the stream's fail state, because a bad word has to show in both the code and
// the stream. floatLine gives each value a fresh stream, so no formatting carries over from one
// case to the next. Only the identifier move needs the fixture, whose file info has a diagram of
// table id 7 to take the new table id from.
std::string floatLine(float value) {
    std::ostringstream out;
    FSObject::writeFloat(out, value);
    return out.str();
}

TEST(FSObjectFloatTest, FloatLinesHaveFiveSignificantDigitsAndReadBack) {
    struct Case {
        float value;
        const char* line;
    } cases[] = {
        {0.125f, "0.125\n"},           {10.0f, "10\n"},          {20.5f, "20.5\n"},
        {1.0f / 3.0f, "0.33333\n"},    {123456.0f, "1.2346e+05\n"}, {-0.0001f, "-0.0001\n"},
        {1e-7f, "1e-07\n"},            {0.0f, "0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatLine(c.value), c.line) << c.value;
        std::istringstream in(c.line);
        // No case expects -1, so a reader that answered 0 without storing a value would fail even
        // on the "0" line.
        float read = -1.0f;
        ASSERT_EQ(FSObject::readFloat(in, read), 0) << c.line;
        // The comparison is with the text, not with c.value, since five digits lose the rest:
        // 123456 is written as 1.2346e+05 and reads back as 123460.
        EXPECT_FLOAT_EQ(read, std::stof(c.line)) << c.line;
    }
}

TEST(FSObjectFloatTest, TheStreamKeepsItsPrecisionAndFormat) {
    std::ostringstream out;
    // With these settings left in force the float would come out as 123456.00; the "1.50" after it
    // shows that both fixed and the precision of 2 are back.
    out << std::fixed << std::setprecision(2);
    FSObject::writeFloat(out, 123456.0f);
    out << 1.5;
    EXPECT_EQ(out.str(), "1.2346e+05\n1.50");
    EXPECT_EQ(out.precision(), 2);
}

TEST(FSObjectFloatTest, TheReaderTakesEveryWrittenFormAndRefusesOtherWords) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"1.2346e+005", 123460.0f}, {"1.2346e+05", 123460.0f}, {"  7\r\n", 7.0f}, {"-2.5e-003", -0.0025f},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        float read = 0.0f;
        ASSERT_EQ(FSObject::readFloat(in, read), 0) << c.text;
        EXPECT_FLOAT_EQ(read, c.value) << c.text;
    }
    for (const char* text : {"inf", "-inf"}) {
        std::istringstream in(text);
        float read = 0.0f;
        ASSERT_EQ(FSObject::readFloat(in, read), 0) << text;
        EXPECT_TRUE(std::isinf(read)) << text;
        // isinf holds for either sign, so the sign is checked apart.
        EXPECT_EQ(read < 0, text[0] == '-') << text;
    }
    {
        // The writer's own text is read here, so the test holds reader and writer to each other
        // without fixing the spelling.
        std::istringstream in(floatLine(std::nanf("")));
        float read = 0.0f;
        ASSERT_EQ(FSObject::readFloat(in, read), 0);
        EXPECT_TRUE(std::isnan(read));
    }
    for (const char* text : {"1,5", "abc", "12x", ""}) {
        std::istringstream in(text);
        // A refused word must leave the caller's value as it was, even "12x" and "1,5", which
        // begin with a valid number.
        float read = 4.0f;
        EXPECT_EQ(FSObject::readFloat(in, read), -1) << text;
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(read, 4.0f) << text;
    }
}

TEST(FSObjectFloatTest, InfinityIsWrittenAsTheReaderTakesIt) {
    EXPECT_EQ(floatLine(INFINITY), "inf\n");
    EXPECT_EQ(floatLine(-INFINITY), "-inf\n");
}

// ---- counts and identifiers

TEST(FSObjectCountTest, NegativeAndUnreadableCountsFailTheStreamAndCount0) {
    struct Case {
        const char* text;
        int result;
        int count;
    } cases[] = {{"3\n", 0, 3}, {" 0\n", 0, 0}, {"-1\n", -1, 0}, {"x\n", -1, 0}, {"", -1, 0}};
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // Unlike readFloat, a failing readCount does overwrite the value: 99 must become 0, also
        // for "-1", which parses as a number but is no count.
        int32_t count = 99;
        EXPECT_EQ(FSObject::readCount(in, count), c.result) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(in.fail(), c.result != 0) << c.text;
    }
}

TEST(FSObjectIdentifierTest, AWordThatIsNoIdentifierFailsTheStream) {
    const OBID id = diagramTableId("CompLabel");
    std::istringstream good(std::string(id.asString().chars()) + "\n");
    OBID read;
    ASSERT_EQ(FSObject::readIdentifier(good, read), 0);
    EXPECT_EQ(read, id);
    std::istringstream bad("CompLabel:short\n");
    EXPECT_EQ(FSObject::readIdentifier(bad, read), -1);
    EXPECT_TRUE(bad.fail());
}

class FSObjectMoveTest : public FileInfoTest {};

TEST_F(FSObjectMoveTest, IdentifiersTakeTheRunningImplementationIdAndTheDiagramsTableId) {
    // Table id 3 differs from the diagram's 7, so a table id left unchanged would be noticed.
    const OBID written = OBID::create("CompLabel", makeImplemId(5, 1), 3);
    const OBID moved = FSObject::intoRepository(written, &info);
    EXPECT_EQ(moved.implemId, kRunImplemId);
    EXPECT_EQ(moved.extra, kDiagramTable);
    EXPECT_EQ(moved.className, written.className);
    EXPECT_EQ(moved.sequence, written.sequence);
    EXPECT_EQ(moved.timeStamp, written.timeStamp);
    // Without diagram the table id is 0; implementation id 0 and nil stay.
    TestFileInfo bare;
    EXPECT_EQ(FSObject::intoRepository(written, &bare).extra, 0u);
    const OBID unimplemented = OBID::create("CompLabel", 0, 3);
    EXPECT_EQ(FSObject::intoRepository(unimplemented, &info).implemId, 0u);
    EXPECT_TRUE(FSObject::intoRepository(OBID::nil(), &info).isNil());
}

}  // namespace

}  // namespace fsobject_test
