// Tests of the items file's text format: the exact bytes the writer gives, what the reader
// accepts (CR LF, words across lines, a caller's block between records) and what it refuses,
// with the messages of a bad header or count.
#include "repository/files/DeclarationsFile.h"

#include "tests/repository/files/VersionStoreFixture.h"

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace declarations_file_test {

namespace {

using namespace storetest;

// The constructor arguments are fixed, so two calls with the same four values give equal
// identifiers. The tests rely on this to rebuild an expected identifier instead of keeping the one
// that was written.
OBID identifier(const char* className, uint32_t sequence, uint32_t implemId, uint32_t extra) {
    OBID id(0x7f000001u, 0x5f5e1000u);
    id.className = className;
    id.sequence = sequence;
    id.implemId = implemId;
    id.extra = extra;
    return id;
}

// The two identifiers differ in class name, sequence and implemId, so a reader that swapped them
// would be caught. Without withItem the item stays as default constructed, which the writer puts
// out as the nil identifier. The negative update time checks that a sign survives the round trip.
DeclarationRecord record(int scope, bool withItem = true) {
    DeclarationRecord r;
    r.workItem = identifier("WorkItem", 17, 3, 42);
    if (withItem) r.item = identifier("Item", 18, 0, 42);
    r.scope = scope;
    r.reuseCount = 2;
    r.createTime = 946684800;
    r.updateTime = -5;
    return r;
}

// The extra part of the work item is compared by itself, so a loss there shows whatever the
// equality of OBID covers. The checks are EXPECTs, so one run reports every field that differs.
void expectSame(const DeclarationRecord& read, const DeclarationRecord& written) {
    EXPECT_EQ(read.workItem, written.workItem);
    EXPECT_EQ(read.workItem.extra, written.workItem.extra);
    EXPECT_EQ(read.item, written.item);
    EXPECT_EQ(read.scope, written.scope);
    EXPECT_EQ(read.reuseCount, written.reuseCount);
    EXPECT_EQ(read.createTime, written.createTime);
    EXPECT_EQ(read.updateTime, written.updateTime);
}

// Each "\n" becomes "\r\n", so "1\n" turns into "1\r\n". The text must not hold carriage returns
// before its line feeds already, or they would be doubled.
std::string withCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class DeclarationsFileTest : public StoreTest {
protected:
    // Reads the header of text: the result, and the messages pushed as "severity number".
    std::string readHeaderOf(const std::string& text, unsigned& count) {
        std::istringstream in(text);
        // The stack may hold messages of earlier calls, as the table test calls this once per
        // case. Only those from this index on belong to this header, and they are listed in the
        // order pushed, as in "-1 WARNING 112214 ERROR 112213".
        const int before = stack().count();
        const int result = DeclarationsFile::readHeader(in, path("items"), count);
        std::string outcome = std::to_string(result);
        for (int i = before; i < stack().count(); ++i) {
            outcome += std::string(" ") + severityName(stack().at(i).severity()) + " " +
                       std::to_string(stack().at(i).number());
        }
        return outcome;
    }
};

TEST_F(DeclarationsFileTest, AFileOfNoDeclarationsIsTheHeaderAndZero) {
    std::ostringstream out;
    EXPECT_TRUE(DeclarationsFile::writeHeader(out, 0));
    EXPECT_EQ(out.str(), "@(#)ITEMS 1.1\n0\n");
}

// The header gives two lines and the record six: work item, item, scope, reuse count, creation
// time, update time. Scope 3 has a property block, yet writeRecord adds nothing for it, since the
// block is the caller's to write.
TEST_F(DeclarationsFileTest, ARecordIsSixLines) {
    std::ostringstream out;
    DeclarationsFile::writeHeader(out, 1);
    EXPECT_TRUE(DeclarationsFile::writeRecord(out, record(3, false)));
    const std::string nil = str(OBID::nil().asString());
    EXPECT_EQ(out.str(), "@(#)ITEMS 1.1\n1\n" + str(identifier("WorkItem", 17, 3, 42).asString()) +
                             "\n" + nil + "\n3\n2\n946684800\n-5\n");
}

// The caller's property blocks stand between the records; the reader takes the records
// around them, in LF and in CR LF files alike.
TEST_F(DeclarationsFileTest, RecordsReadBackAroundTheCallersBlocks) {
    // Scopes 1 and 4 carry a block and scope 2 does not, so the reader meets a record after a
    // block, a record directly after a record, and a block at the end of the file.
    const DeclarationRecord written[] = {record(1), record(2), record(4, false)};
    std::ostringstream out;
    DeclarationsFile::writeHeader(out, 3);
    for (const DeclarationRecord& r : written) {
        DeclarationsFile::writeRecord(out, r);
        if (r.hasPropertyBlock()) out << "1\nname\nvalue\n";
    }
    for (const std::string& text : {out.str(), withCarriageReturns(out.str())}) {
        std::istringstream in(text);
        unsigned count = 0;
        ASSERT_EQ(DeclarationsFile::readHeader(in, path("items"), count), 0);
        EXPECT_EQ(count, 3u);
        for (const DeclarationRecord& expected : written) {
            DeclarationRecord read;
            // A failed read would leave the stream at an unknown place and make all later
            // comparisons meaningless, hence the ASSERT.
            ASSERT_TRUE(DeclarationsFile::readRecord(in, read));
            expectSame(read, expected);
            // The scope just read decides whether a block follows. Skipping the block wrongly
            // would make the next readRecord take its "1" for an identifier.
            if (!read.hasPropertyBlock()) continue;
            std::string blockCount, name, value;
            in >> blockCount >> name >> value;
            EXPECT_EQ(blockCount + name + value, "1namevalue");
        }
        // The line end after the last word is still unread here, so atEnd has to pass over "\n" as
        // well as "\r\n".
        EXPECT_TRUE(DeclarationsFile::atEnd(in));
    }
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(DeclarationsFileTest, OnlyPhaseReferencesHaveNoPropertyBlock) {
    EXPECT_TRUE(record(1).hasPropertyBlock());
    EXPECT_FALSE(record(2).hasPropertyBlock());
    EXPECT_TRUE(record(3).hasPropertyBlock());
    EXPECT_TRUE(record(4).hasPropertyBlock());
}

// After the header only words count: two identifiers on one line, numbers anywhere.
TEST_F(DeclarationsFileTest, WordsMayStandOnAnyLine) {
    const DeclarationRecord expected = record(3);
    // The count shares its line with both identifiers, "+3" has to read as scope 3, a tab
    // separates two numbers, and no line end follows the last word.
    const std::string text = "@(#)ITEMS 1.1\n 1 " + str(expected.workItem.asString()) + "  " +
                             str(expected.item.asString()) + "\n\n+3 2\t946684800 -5";
    std::istringstream in(text);
    unsigned count = 0;
    ASSERT_EQ(DeclarationsFile::readHeader(in, path("items"), count), 0);
    EXPECT_EQ(count, 1u);
    DeclarationRecord read;
    ASSERT_TRUE(DeclarationsFile::readRecord(in, read));
    expectSame(read, expected);
    EXPECT_TRUE(DeclarationsFile::atEnd(in));
}

TEST_F(DeclarationsFileTest, HeaderAndCountFailures) {
    struct Case {
        const char* title;
        std::string text;
        std::string outcome;
    };
    const std::string header = "@(#)ITEMS 1.1";
    // A first line of up to 80 characters, the carriage return not counted, is read and compared;
    // a mismatch gives a warning and then an error. A longer line, such as the 13 header
    // characters plus 70 spaces, gives the single error 112212, as does a missing or bad count.
    // The largest count is 2^32 - 1.
    const Case cases[] = {
        {"good", header + "\n7\n", "0"},
        {"CR LF", header + "\r\n7\r\n", "0"},
        {"another version", "@(#)ITEMS 1.2\n0\n", "-1 WARNING 112214 ERROR 112213"},
        {"an empty first line", "\n0\n", "-1 WARNING 112214 ERROR 112213"},
        {"80 characters", std::string(80, 'x') + "\r\n0\n", "-1 WARNING 112214 ERROR 112213"},
        {"81 characters", std::string(81, 'x') + "\n0\n", "-1 ERROR 112212"},
        {"the header and more", header + std::string(70, ' ') + "\n0\n",
         "-1 ERROR 112212"},
        {"an empty file", "", "-1 ERROR 112212"},
        {"no count", header + "\n", "-1 ERROR 112212"},
        {"a count that is no number", header + "\nx\n", "-1 ERROR 112212"},
        {"a count with a tail", header + "\n3x\n", "-1 ERROR 112212"},
        {"a negative count", header + "\n-1\n", "-1 ERROR 112212"},
        {"a count past 32 bits", header + "\n4294967296\n", "-1 ERROR 112212"},
        {"the largest count", header + "\n4294967295\n", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        unsigned count = 0;
        EXPECT_EQ(readHeaderOf(c.text, count), c.outcome);
    }
}

TEST_F(DeclarationsFileTest, AWrongHeaderNamesTheExpectedAndTheReadLine) {
    unsigned count = 0;
    const int before = stack().count();
    readHeaderOf("@(#)ITEMS 1.2\r\n0\r\n", count);
    ASSERT_EQ(stack().count(), before + 2);
    // The warning comes first and names the expected header; the error after it names the line
    // read. The quote directly after 1.2 shows that the carriage return was dropped.
    EXPECT_NE(textAt(before).find("'@(#)ITEMS 1.1'"), std::string::npos) << textAt(before);
    EXPECT_NE(textAt(before + 1).find("'@(#)ITEMS 1.2'"), std::string::npos) << textAt(before + 1);
    readHeaderOf("", count);
    // With no line to quote, the last message has to name the file instead.
    EXPECT_NE(textAt(stack().count() - 1).find(dir_.file("items")), std::string::npos);
}

// Each number must parse whole and fit: the scope and reuse count and the times are 32 bits.
TEST_F(DeclarationsFileTest, AWordThatDoesNotParseOrFitFailsTheRecord) {
    const std::string id = str(identifier("WorkItem", 1, 0, 0).asString());
    struct Case {
        const char* title;
        std::string words;
        bool reads;
    };
    // The words stand in record order, with one identifier serving as both work item and item.
    // Each failing case spoils a single word or leaves one out, and the limits are tried on both
    // sides: 2147483647 reads, 2147483648 does not.
    const Case cases[] = {
        {"good", id + " " + id + " 3 0 0 0", true},
        {"smallest times", id + " " + id + " 3 0 -2147483648 -2147483648", true},
        {"largest times", id + " " + id + " 3 0 2147483647 2147483647", true},
        {"a creation time of 2^31", id + " " + id + " 3 0 2147483648 0", false},
        {"an update time below -2^31", id + " " + id + " 3 0 0 -2147483649", false},
        {"a reuse count of 2^31", id + " " + id + " 3 2147483648 0 0", false},
        {"a scope with a tail", id + " " + id + " 3x 0 0 0", false},
        {"a sign alone", id + " " + id + " + 0 0 0", false},
        {"a missing time", id + " " + id + " 3 0 0", false},
        {"an identifier without a colon", "WorkItem " + id + " 3 0 0 0", false},
        {"an identifier with a bad code", "WorkItem:zz " + id + " 3 0 0 0", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::istringstream in(c.words);
        DeclarationRecord read;
        EXPECT_EQ(DeclarationsFile::readRecord(in, read), c.reads);
        // The stream's fail state has to agree with the result, so a caller may test either one.
        EXPECT_EQ(in.fail(), !c.reads);
    }
    // Unlike readHeader, readRecord pushes no message when it fails; reporting is left to its
    // caller.
    EXPECT_EQ(stack().count(), 0);
}

// Carriage returns, tabs and blank lines all count as white space, while a word after them, as in
// "\n x", means the file goes on.
TEST_F(DeclarationsFileTest, AtEndSeesOnlyWhiteSpaceLeft) {
    std::istringstream blank(" \r\n\t\n");
    EXPECT_TRUE(DeclarationsFile::atEnd(blank));
    std::istringstream word("\n x");
    EXPECT_FALSE(DeclarationsFile::atEnd(word));
}

}  // namespace

}  // namespace declarations_file_test
