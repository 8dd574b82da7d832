// DumpStream and DatabaseObject::read/write against dump files on disk: the exact bytes of
// the header and of every field coding, fragments of any size, extra fields (skipped by read,
// refused by readExactly) and missing ones, files that end at a record boundary (normal) or
// inside a record (a read failure with ERROR 110035), corrupted lengths, and the identifier
// replacements.
#include "support/DumpWriter.h"

#include "base/Binary.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "database/DatabaseObject.h"
#include "database/DumpStream.h"
#include "orb/OBID.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/StandardInputClosed.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace dump_stream_test {

namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

constexpr int kUndecodable = 110035;

// The header record of every dump file, written out byte by byte.
const std::string kGoldenHeader = std::string("\x80\x00\x00\x14", 4) + std::string("\x00\x00\x00\x0D", 4) +
                                  "Vexlar-4.0/01" + std::string(3, '\0');

OBID sampleId(uint32_t implemId, uint32_t extra) {
    OBID id(0x0A000001u, 777u);
    id.sequence = 5;
    id.className = "Project";
    id.implemId = implemId;
    id.extra = extra;
    return id;
}

// The columns of the rows the tests read: identifier, text, short, int, long, float, binary.
void describe(DatabaseObject& row) {
    row.addOBIDColumn("c_id");
    row.addStringColumn("c_name");
    row.addShortColumn("c_short");
    row.addIntColumn("c_int");
    row.addLongColumn("c_long");
    row.addFloatColumn("c_float");
    row.addBinaryColumn("c_bin");
}

DumpRecord sampleRecord(const std::string& name, int number) {
    return DumpRecord()
        .obid(sampleId(3, 12))
        .string(name)
        .shortValue(-2)
        .integer(number)
        .integer(-100000)
        .floatValue(1.5f)
        .binary("abcde");
}

class DumpStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    std::string write(const std::string& bytes) { return temp_.write("table0.tbl", bytes); }
    std::string write(const DumpFile& file) { return write(file.bytes()); }

    // Opens path for reading and reads the header record.
    void openAndReadHeader(DumpStream& in, const std::string& path) {
        in.open(PathName(path.c_str()), std::ios::in);
        ASSERT_TRUE(in.good());
        String tag;
        ASSERT_EQ(in.readString(tag), 0);
        ASSERT_EQ(tag, DumpStream::kHeaderTag);
        ASSERT_EQ(in.skipRecord(), 0);
    }

    // Writes one record with write, then answers the file's bytes.
    template <class Writer>
    std::string writtenBytes(Writer writeFields) {
        std::string path = temp_.file("out.tbl");
        {
            DumpStream out;
            out.open(PathName(path.c_str()), std::ios::out);
            EXPECT_TRUE(out.good());
            writeFields(out);
            EXPECT_EQ(out.endRecord(), 0);
            out.close();
            EXPECT_TRUE(out.good());
        }
        return testsupport::TempDir::read(path);
    }

    static int stackSize() { return ExceptionHandler::instance().count(); }
    static int topNumber() {
        ExceptionHandler& errors = ExceptionHandler::instance();
        return errors.count() > 0 ? errors.at(errors.count() - 1).number() : 0;
    }

    testsupport::TempDir temp_;
};

// ---- exact bytes ----

TEST_F(DumpStreamTest, HeaderRecordIsExactlyTwentyFourBytes) {
    EXPECT_EQ(writtenBytes([](DumpStream& out) { out.writeString(DumpStream::kHeaderTag); }), kGoldenHeader);
    // The fixture writer produces the same bytes.
    EXPECT_EQ(DumpFile().bytes(), kGoldenHeader);
}

TEST_F(DumpStreamTest, FieldCodingsAreExact) {
    struct Case {
        const char* name;
        void (*write)(DumpStream&);
        std::string data;  // the record's data after its fragment header
    };
    const std::vector<Case> cases = {
        {"short -2", [](DumpStream& out) { out.writeShort(-2); }, std::string("\xFF\xFF\xFF\xFE", 4)},
        {"int 1", [](DumpStream& out) { out.writeInt(1); }, std::string("\x00\x00\x00\x01", 4)},
        {"long -100000", [](DumpStream& out) { out.writeLong(-100000); }, std::string("\xFF\xFE\x79\x60", 4)},
        {"float 1.5", [](DumpStream& out) { out.writeFloat(1.5f); }, std::string("\x3F\xC0\x00\x00", 4)},
        {"binary of 5 bytes", [](DumpStream& out) { out.writeBinary(Binary("abcde", 5)); },
         std::string("\x00\x00\x00\x05\x00\x00\x00\x05", 8) + "abcde" + std::string(3, '\0')},
        {"empty binary", [](DumpStream& out) { out.writeBinary(Binary()); }, std::string(8, '\0')},
        {"string of 4", [](DumpStream& out) { out.writeString("abcd"); }, std::string("\x00\x00\x00\x04", 4) + "abcd"},
        {"nil identifier", [](DumpStream& out) { out.writeOBID(OBID()); }, std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        std::string expected = dumpwriter::fragmentHeader(static_cast<uint32_t>(c.data.size()), true) + c.data;
        EXPECT_EQ(writtenBytes(c.write), expected) << c.name;
    }
}

TEST_F(DumpStreamTest, BinaryOfFiveBytesOccupiesSixteenBytes) {
    std::string bytes = writtenBytes([](DumpStream& out) { out.writeBinary(Binary("\x01\x02\x03\x04\x05", 5)); });
    ASSERT_EQ(bytes.size(), 4u + 16u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x80\x00\x00\x10", 4));
}

TEST_F(DumpStreamTest, ReadsAGoldenFileBuiltByteByByte) {
    std::string idText = sampleId(3, 12).asString().chars();  // 7 + 1 + 29 = 37 characters
    ASSERT_EQ(idText.size(), 37u);
    std::string row = std::string("\x00\x00\x00\x25", 4) + idText + std::string(3, '\0')  // identifier
                      + std::string("\x00\x00\x00\x03", 4) + "abc" + std::string(1, '\0')  // text
                      + std::string("\xFF\xFF\xFF\xFE", 4)                                 // short -2
                      + std::string("\x00\x00\x01\x00", 4)                                 // int 256
                      + std::string("\xFF\xFE\x79\x60", 4)                                 // long -100000
                      + std::string("\x3F\xC0\x00\x00", 4)                                 // float 1.5
                      + std::string("\x00\x00\x00\x05\x00\x00\x00\x05", 8) + "abcde" + std::string(3, '\0');
    ASSERT_EQ(row.size(), 44u + 8u + 16u + 16u);
    std::string file = kGoldenHeader + dumpwriter::fragmentHeader(static_cast<uint32_t>(row.size()), true) + row;
    std::string path = write(file);

    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject record;
    describe(record);
    ASSERT_EQ(record.read(in), 0);
    EXPECT_EQ(record.getOBID("c_id"), sampleId(3, 12));
    EXPECT_EQ(record.getOBID("c_id").extra, 12u);
    EXPECT_EQ(record.getString("c_name"), "abc");
    EXPECT_EQ(record.getShort("c_short"), -2);
    EXPECT_EQ(record.getInt("c_int"), 256);
    EXPECT_EQ(record.getLong("c_long"), -100000);
    EXPECT_EQ(record.getFloat("c_float"), 1.5f);
    EXPECT_EQ(record.getBinary("c_bin"), Binary("abcde", 5));

    // Writing the row back gives the same bytes.
    std::string again = temp_.file("again.tbl");
    DumpStream out;
    out.open(PathName(again.c_str()), std::ios::out);
    out.writeString(DumpStream::kHeaderTag);
    out.endRecord();
    EXPECT_EQ(record.write(out), 0);
    out.close();
    EXPECT_EQ(testsupport::TempDir::read(again), file);

    EXPECT_EQ(record.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, WriterFillsFragmentsOf4092DataBytes) {
    std::string text(5000, 'x');
    std::string bytes = writtenBytes([&](DumpStream& out) { out.writeString(text.c_str()); });
    // 4 + 5000 data bytes: one full fragment of 4092, then the last one with the rest.
    ASSERT_EQ(bytes.size(), 4u + 4092u + 4u + 912u);
    EXPECT_EQ(bytes.substr(0, 4), dumpwriter::fragmentHeader(4092, false));
    EXPECT_EQ(bytes.substr(4096, 4), dumpwriter::fragmentHeader(912, true));
}

// ---- reading rows ----

TEST_F(DumpStreamTest, ReadsRowsInFragmentsOfAnySize) {
    // Sizes of the fragments before the last; {88} leaves the last fragment empty.
    const std::vector<std::vector<size_t>> splits = {{}, {1}, {3, 5}, {4, 4, 4, 4}, {7, 1, 1, 20}, {60}, {88}};
    for (const auto& split : splits) {
        DumpFile file;
        DumpRecord first = sampleRecord("first", 1);
        ASSERT_EQ(first.data().size(), 88u);
        std::string data = first.data();
        // Build the fragments by hand so that every split is exercised.
        std::string marked;
        size_t at = 0;
        for (size_t size : split) {
            marked += dumpwriter::fragmentHeader(static_cast<uint32_t>(size), false) + data.substr(at, size);
            at += size;
        }
        marked += dumpwriter::fragmentHeader(static_cast<uint32_t>(data.size() - at), true) + data.substr(at);
        file.raw(marked).record(sampleRecord("second", 2));
        std::string path = write(file);

        DumpStream in;
        openAndReadHeader(in, path);
        DatabaseObject row;
        describe(row);
        ASSERT_EQ(row.read(in), 0) << "split of " << split.size();
        EXPECT_EQ(row.getString("c_name"), "first");
        EXPECT_EQ(row.getBinary("c_bin"), Binary("abcde", 5));
        ASSERT_EQ(row.read(in), 0);
        EXPECT_EQ(row.getString("c_name"), "second");
        EXPECT_EQ(row.getInt("c_int"), 2);
        EXPECT_EQ(row.read(in), -1);
        EXPECT_TRUE(in.eof());
        EXPECT_EQ(stackSize(), 0);
    }
}

TEST_F(DumpStreamTest, FixtureSplitsRecordsIntoFragments) {
    DumpFile file;
    file.record(sampleRecord("first", 1), {2, 30, 50});
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(row.getString("c_name"), "first");
}

TEST_F(DumpStreamTest, ReadsAFragmentLargerThanTheBuffer) {
    std::string text(10000, 'q');
    DumpFile file;
    file.record(DumpRecord().string(text).integer(9));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    row.addLongTextColumn("c_text");
    row.addIntColumn("c_n");
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(std::string(row.getLongText("c_text").chars()), text);
    EXPECT_EQ(row.getInt("c_n"), 9);
}

TEST_F(DumpStreamTest, ExtraFieldsOfARowAreSkipped) {
    DumpFile file;
    file.record(sampleRecord("first", 1).string("extra one").integer(99));
    file.record(sampleRecord("second", 2));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(row.getString("c_name"), "first");
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(row.getString("c_name"), "second");
    EXPECT_EQ(row.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, AMissingFieldIsAReadFailure) {
    DumpFile file;
    file.record(sampleRecord("first", 1));
    file.record(DumpRecord().obid(sampleId(3, 0)).string("short row").shortValue(4));  // int and on missing
    file.record(sampleRecord("third", 3));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(row.read(in), -1);
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.eof());
    ASSERT_EQ(stackSize(), 1);
    EXPECT_EQ(topNumber(), kUndecodable);
    // The fields read before the failure hold the new values, the others the old ones.
    EXPECT_EQ(row.getString("c_name"), "short row");
    EXPECT_EQ(row.getShort("c_short"), 4);
    EXPECT_EQ(row.getInt("c_int"), 1);
    // A failed stream fails every further read without a message.
    EXPECT_EQ(row.read(in), -1);
    EXPECT_EQ(stackSize(), 1);
}

TEST_F(DumpStreamTest, AHeaderOnlyFileHasNoRowsAndEndsNormally) {
    std::string path = write(DumpFile());
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    EXPECT_EQ(row.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(stackSize(), 0);
    in.clear();
    in.close();
    EXPECT_TRUE(in.good());

    // The same stream reads another file from its first record.
    DumpFile second;
    second.record(sampleRecord("again", 4));
    std::string other = temp_.write("other0.tbl", second.bytes());
    openAndReadHeader(in, other);
    ASSERT_EQ(row.read(in), 0);
    EXPECT_EQ(row.getString("c_name"), "again");
    EXPECT_EQ(row.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, AFileEndingInsideARecordIsAReadFailure) {
    DumpFile file;
    file.record(sampleRecord("first", 1));
    const size_t complete = file.size();
    file.record(sampleRecord("second", 2), {40});  // a fragment of 40, then the last of 48
    const size_t total = file.size();
    struct Case {
        const char* name;
        size_t length;
    };
    const std::vector<Case> cases = {
        {"inside the first fragment header", complete + 2},
        {"after the first fragment header", complete + 4},
        {"inside the first fragment's data", complete + 4 + 17},
        {"after a fragment that is not the last", complete + 4 + 40},
        {"inside the last fragment header", complete + 4 + 40 + 3},
        {"inside the last fragment's data", total - 1},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        std::string path = write(file.cut(c.length));
        DumpStream in;
        openAndReadHeader(in, path);
        DatabaseObject row;
        describe(row);
        ASSERT_EQ(row.read(in), 0) << c.name;
        EXPECT_EQ(row.getString("c_name"), "first");
        EXPECT_EQ(row.read(in), -1) << c.name;
        EXPECT_TRUE(in.fail()) << c.name;
        EXPECT_FALSE(in.eof()) << c.name;
        EXPECT_EQ(stackSize(), 1) << c.name;
        EXPECT_EQ(topNumber(), kUndecodable) << c.name;
    }
}

TEST_F(DumpStreamTest, ExtraDataCutOffAfterTheKnownFieldsFailsAtTheSkip) {
    DumpFile file;
    file.record(sampleRecord("only", 1).string("trailing data"));
    std::string path = write(file.cut(file.size() - 3));
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    // The known fields are complete; the skip meets the cut and the next read reports it.
    EXPECT_EQ(row.read(in), 0);
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(topNumber(), kUndecodable);
    EXPECT_EQ(row.read(in), -1);
    EXPECT_EQ(stackSize(), 1);
}

// A reader of the whole layout (readExactly) takes a record that ends with its fields, in
// whatever fragments, and refuses one that holds more, as it refuses a short one.
TEST_F(DumpStreamTest, AReaderOfTheWholeLayoutRefusesARecordHoldingMore) {
    const std::size_t fields = sampleRecord("row", 1).data().size();
    struct Case {
        const char* name;
        DumpRecord record;
        std::vector<std::size_t> fragments;  // at most one size: the first fragment's
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the fields alone", sampleRecord("row", 1), {}, false},
        {"the fields, then an empty last fragment", sampleRecord("row", 1), {fields}, false},
        {"the fields over two fragments", sampleRecord("row", 1), {fields / 2}, false},
        {"an int more", sampleRecord("row", 1).integer(99), {}, true},
        {"a text more", sampleRecord("row", 1).string("surplus"), {}, true},
        {"an int more, in a fragment of its own", sampleRecord("row", 1).integer(99), {fields}, true},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        DumpFile file;
        if (c.fragments.empty()) {
            file.record(c.record);
        } else {
            file.record(c.record, {c.fragments[0]});
        }
        file.record(sampleRecord("next", 2));
        std::string path = write(file);
        DumpStream in;
        openAndReadHeader(in, path);
        DatabaseObject row;
        describe(row);
        if (c.refused) {
            EXPECT_EQ(row.readExactly(in), -1) << c.name;
            EXPECT_TRUE(in.fail()) << c.name;
            EXPECT_FALSE(in.eof()) << c.name;
            EXPECT_EQ(stackSize(), 1) << c.name;
            EXPECT_EQ(topNumber(), kUndecodable) << c.name;
            EXPECT_EQ(row.readExactly(in), -1) << c.name;
            EXPECT_EQ(stackSize(), 1) << c.name;
            continue;
        }
        ASSERT_EQ(row.readExactly(in), 0) << c.name;
        EXPECT_EQ(row.getString("c_name"), "row") << c.name;
        ASSERT_EQ(row.readExactly(in), 0) << c.name;
        EXPECT_EQ(row.getString("c_name"), "next") << c.name;
        EXPECT_EQ(row.readExactly(in), -1) << c.name;
        EXPECT_TRUE(in.eof()) << c.name;
        EXPECT_EQ(stackSize(), 0) << c.name;
    }
}

// A record cut off after the fields a whole-layout reader knows is refused at once.
TEST_F(DumpStreamTest, AReaderOfTheWholeLayoutRefusesARecordCutOffAfterItsFields) {
    DumpFile file;
    file.record(sampleRecord("only", 1), {sampleRecord("only", 1).data().size()});
    std::string path = write(file.cut(file.size() - 2));
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    EXPECT_EQ(row.readExactly(in), -1);
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(stackSize(), 1);
    EXPECT_EQ(topNumber(), kUndecodable);
}

// Without columns, a whole-layout reader takes empty records only.
TEST_F(DumpStreamTest, AReaderOfNoColumnsTakesEmptyRecordsOnly) {
    DumpFile file;
    file.record(DumpRecord()).record(DumpRecord().integer(7));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject empty;
    EXPECT_EQ(empty.readExactly(in), 0);
    EXPECT_EQ(empty.readExactly(in), -1);
    EXPECT_EQ(topNumber(), kUndecodable);

    ExceptionHandler::instance().clear();
    DumpStream again;
    openAndReadHeader(again, write(DumpFile().record(DumpRecord())));
    EXPECT_EQ(empty.readExactly(again), 0);
    EXPECT_EQ(empty.readExactly(again), -1);
    EXPECT_TRUE(again.eof());
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, AnEmptyFileEndsAtTheHeaderWithoutAMessage) {
    std::string path = write(std::string());
    DumpStream in;
    in.open(PathName(path.c_str()), std::ios::in);
    String tag("x");
    EXPECT_EQ(in.readString(tag), -1);
    EXPECT_TRUE(tag.isEmpty());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

// ---- malformed values ----

TEST_F(DumpStreamTest, MalformedValuesAreUndecodable) {
    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"string length near 4 GB", dumpwriter::word(0xFFFFFFF0u) + "abcd"},
        {"string length above the cap", dumpwriter::word(DumpStream::kMaxFieldLength + 1) + "abcd"},
        {"string longer than its record", dumpwriter::word(1000000) + "abcd"},
        {"record ends inside the length word", std::string("\x00\x00", 2)},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        DumpFile file;
        file.record(DumpRecord().raw(c.data));
        file.record(DumpRecord().string("next"));
        std::string path = write(file);
        DumpStream in;
        openAndReadHeader(in, path);
        String text("old");
        EXPECT_EQ(in.readString(text), -1) << c.name;
        EXPECT_TRUE(text.isEmpty()) << c.name;
        EXPECT_TRUE(in.fail()) << c.name;
        EXPECT_FALSE(in.eof()) << c.name;
        EXPECT_EQ(topNumber(), kUndecodable) << c.name;
        EXPECT_EQ(stackSize(), 1) << c.name;
        // The same field read as an identifier: the caller's identifier becomes the nil one.
        DumpStream again;
        openAndReadHeader(again, path);
        OBID id = sampleId(5, 0);
        EXPECT_EQ(again.readOBID(id), -1) << c.name;
        EXPECT_TRUE(id.isNil()) << c.name;
        EXPECT_EQ(topNumber(), kUndecodable) << c.name;
    }
}

// A text or binary of exactly the longest field length is written and read back whole; one a
// byte longer is not written.
TEST_F(DumpStreamTest, AFieldOfTheLongestLengthReadsBackWhole) {
    const std::uint32_t longest = DumpStream::kMaxFieldLength;
    const std::string text(longest, 't');
    const Binary bytes(longest, 0xB7);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        ExceptionHandler::instance().clear();
        const std::string path = temp_.file("longest.tbl");
        {
            DumpStream out;
            out.open(PathName(path.c_str()), std::ios::out);
            ASSERT_EQ(out.writeString(DumpStream::kHeaderTag), 0);
            ASSERT_EQ(out.endRecord(), 0);
            ASSERT_EQ(binary ? out.writeBinary(bytes) : out.writeString(String(text.data(), longest)), 0);
            ASSERT_EQ(out.endRecord(), 0);
            out.close();
            DumpStream longer;
            longer.open(PathName(temp_.file("longer.tbl").c_str()), std::ios::out);
            EXPECT_EQ(binary ? longer.writeBinary(Binary(longest + 1, 0xB7))
                             : longer.writeString(String((text + "t").c_str(), longest + 1)),
                      -1);
        }
        DumpStream in;
        openAndReadHeader(in, path);
        if (binary) {
            Binary read;
            ASSERT_EQ(in.readBinary(read), 0);
            EXPECT_TRUE(read == bytes);
        } else {
            String read;
            ASSERT_EQ(in.readString(read), 0);
            ASSERT_EQ(read.length(), longest);
            EXPECT_EQ(std::memcmp(read.chars(), text.data(), longest), 0);
        }
        EXPECT_EQ(stackSize(), 0);
    }
}

TEST_F(DumpStreamTest, MalformedBinariesAreUndecodable) {
    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"counts differ", dumpwriter::word(5) + dumpwriter::word(4) + "abcd"},
        {"count near 4 GB", dumpwriter::word(0xFFFFFFFCu) + dumpwriter::word(0xFFFFFFFCu) + "abcd"},
        {"count longer than its record", dumpwriter::word(50000) + dumpwriter::word(50000) + "abcd"},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        DumpFile file;
        file.record(DumpRecord().raw(c.data));
        std::string path = write(file);
        DumpStream in;
        openAndReadHeader(in, path);
        Binary bytes("zz", 2);
        EXPECT_EQ(in.readBinary(bytes), -1) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        EXPECT_FALSE(in.eof()) << c.name;
        EXPECT_EQ(topNumber(), kUndecodable) << c.name;
    }
}

TEST_F(DumpStreamTest, AShortOutsideItsRangeIsUndecodable) {
    DumpFile file;
    file.record(DumpRecord().integer(70000));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    short value = 3;
    EXPECT_EQ(in.readShort(value), -1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(topNumber(), kUndecodable);
}

// ---- identifiers ----

TEST_F(DumpStreamTest, IdentifierReplacements) {
    DumpFile file;
    file.record(DumpRecord()
                    .obid(sampleId(5, 12))
                    .obid(OBID())
                    .obid(sampleId(5, 0))
                    .obid(sampleId(0, 4))
                    .string("no identifier text")
                    .string("Project:"));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    in.setImplemIdReplacement(9);
    in.setExtraReplacement(20);
    OBID id;
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_EQ(id.implemId, 9u);
    EXPECT_EQ(id.extra, 20u);
    EXPECT_EQ(id.sequence, 5u);
    EXPECT_EQ(id.className, "Project");
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_TRUE(id.isNil());
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_EQ(id.implemId, 9u);
    EXPECT_EQ(id.extra, 0u);
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_EQ(id.implemId, 0u);
    EXPECT_EQ(id.extra, 20u);
    // Texts that do not parse give the nil identifier without a message.
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_TRUE(id.isNil());
    ASSERT_EQ(in.readOBID(id), 0);
    EXPECT_TRUE(id.isNil());
    EXPECT_EQ(stackSize(), 0);
}

// Every text read as an identifier gives what OBID::fromString makes of the same text: the
// written form of identifiers of every kind, and texts that are not quite one (no colon,
// nothing after it, no class name, characters outside the code, a non-ASCII character, a
// zero, another length prefix, too few or more characters than the code needs).
TEST_F(DumpStreamTest, IdentifierTextsReadAsOBIDFromStringReadsThem) {
    OBID largest = sampleId(0xFFFFFFFFu, 0xFFFFFFFFu);
    largest.hostId = largest.timeStamp = largest.sequence = 0xFFFFFFFFu;
    OBID quoted = sampleId(1, 2);
    quoted.className = "O'Brien \xc3\xa9";
    OBID noName = sampleId(3, 4);
    noName.className = String();
    const std::string written = sampleId(3, 12).asString().chars();
    const std::string code = written.substr(written.find(':') + 1);
    std::vector<std::string> texts = {
        written, largest.asString().chars(), quoted.asString().chars(), noName.asString().chars(),
        "", "Project", "Project:", ":" + code, "Project:" + code + "extra", "Project:" + code.substr(0, 20),
        "Project:T" + code.substr(1), "Project:" + code.substr(0, 5) + "!" + code.substr(6),
        "Project:" + code.substr(0, 9) + "\xc1" + code.substr(10), "Project:\xd5" + code.substr(1),
        "Pro\0ject:" + code, "Project:" + code.substr(0, 12) + std::string(1, '\0') + code.substr(13),
        "A:B:" + code, "Project::" + code};
    DumpRecord record;
    for (const std::string& text : texts) record.string(text);
    DumpFile file;
    file.record(record);
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    for (const std::string& text : texts) {
        OBID expected;
        if (expected.fromString(String(text.data(), static_cast<unsigned>(text.size()))) != 0) expected = OBID();
        OBID id = sampleId(7, 7);
        ASSERT_EQ(in.readOBID(id), 0) << text;
        EXPECT_EQ(id.className, expected.className) << text;
        EXPECT_EQ(id.className.length(), expected.className.length()) << text;
        EXPECT_EQ(id.hostId, expected.hostId) << text;
        EXPECT_EQ(id.timeStamp, expected.timeStamp) << text;
        EXPECT_EQ(id.sequence, expected.sequence) << text;
        EXPECT_EQ(id.implemId, expected.implemId) << text;
        EXPECT_EQ(id.extra, expected.extra) << text;
    }
    EXPECT_EQ(stackSize(), 0);
}

// A text read into a String that shares its buffer with another leaves the other unchanged.
TEST_F(DumpStreamTest, AReadTextLeavesACopyOfTheEarlierTextAlone) {
    DumpFile file;
    file.record(DumpRecord().string("first text").string("second").string(std::string("with\0zero", 9)));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    String text;
    ASSERT_EQ(in.readString(text), 0);
    const String copy = text;
    ASSERT_EQ(in.readString(text), 0);
    EXPECT_EQ(copy, "first text");
    EXPECT_EQ(text, "second");
    EXPECT_EQ(text.length(), 6u);
    ASSERT_EQ(in.readString(text), 0);
    EXPECT_EQ(text.length(), 9u);
    EXPECT_EQ(std::memcmp(text.chars(), "with\0\0\0\0\0", 9), 0);
}

// Words read straight from the record buffer give what XDR's own decoding gives: floats bit
// for bit (negative zero, a denormal, infinity, NaNs with payloads), ints and shorts at their
// limits.
TEST_F(DumpStreamTest, WordsKeepEveryBit) {
    const std::uint32_t floatBits[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x7F800000u,
                                       0xFF800000u, 0x7FC00001u, 0xFFBFFFFFu, 0x3FC00000u};
    const std::int32_t ints[] = {0, -1, 2147483647, -2147483647 - 1, 12345678};
    DumpRecord record;
    for (std::uint32_t bits : floatBits) {
        const char word[] = {char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
        record.raw(std::string(word, 4));
    }
    for (std::int32_t value : ints) record.integer(value);
    record.shortValue(-32768).shortValue(32767);
    DumpFile file;
    file.record(record);
    DumpStream in;
    openAndReadHeader(in, write(file));
    for (std::uint32_t bits : floatBits) {
        float value = 0;
        ASSERT_EQ(in.readFloat(value), 0);
        std::uint32_t read = 0;
        std::memcpy(&read, &value, sizeof read);
        EXPECT_EQ(read, bits);
    }
    for (std::int32_t expected : ints) {
        int value = 0;
        ASSERT_EQ(in.readInt(value), 0);
        EXPECT_EQ(value, expected);
    }
    short low = 0;
    short high = 0;
    ASSERT_EQ(in.readShort(low), 0);
    ASSERT_EQ(in.readShort(high), 0);
    EXPECT_EQ(low, -32768);
    EXPECT_EQ(high, 32767);
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, OpenResetsTheReplacements) {
    std::string path = write(DumpFile());
    DumpStream in;
    in.setImplemIdReplacement(9);
    in.setExtraReplacement(3);
    in.open(PathName(path.c_str()), std::ios::in);
    EXPECT_EQ(in.implemIdReplacement(), 0u);
    EXPECT_EQ(in.extraReplacement(), 0u);
}

// ---- round trip and states ----

TEST_F(DumpStreamTest, EveryFieldTypeRoundTrips) {
    std::string longText(6000, 'L');
    Binary longBinary(3000, 0xAB);
    DatabaseObject written;
    written.add("c_id", sampleId(2, 7));
    written.add("c_nil", OBID());
    written.add("c_name", String("name"));
    written.addLongText("c_text", longText.c_str());
    written.add("c_bin", Binary("\x00\x01\x02", 3));
    written.addLongBinary("c_lbin", longBinary);
    written.add("c_short", static_cast<short>(-32768));
    written.add("c_int", -7);
    written.add("c_long", 2147483647L);
    written.add("c_float", -0.25f);
    std::string path = temp_.file("round.tbl");
    {
        DumpStream out;
        out.open(PathName(path.c_str()), std::ios::out);
        out.writeString(DumpStream::kHeaderTag);
        out.endRecord();
        ASSERT_EQ(written.write(out), 0);
        ASSERT_EQ(written.write(out), 0);
        out.close();
    }
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject read;
    read.addOBIDColumn("c_id");
    read.addOBIDColumn("c_nil");
    read.addStringColumn("c_name");
    read.addLongTextColumn("c_text");
    read.addBinaryColumn("c_bin");
    read.addLongBinaryColumn("c_lbin");
    read.addShortColumn("c_short");
    read.addIntColumn("c_int");
    read.addLongColumn("c_long");
    read.addFloatColumn("c_float");
    for (int row = 0; row < 2; ++row) {
        ASSERT_EQ(read.read(in), 0);
        EXPECT_EQ(read.getOBID("c_id"), sampleId(2, 7));
        EXPECT_EQ(read.getOBID("c_id").extra, 7u);
        EXPECT_TRUE(read.getOBID("c_nil").isNil());
        EXPECT_EQ(read.getString("c_name"), "name");
        EXPECT_EQ(std::string(read.getLongText("c_text").chars()), longText);
        EXPECT_EQ(read.getBinary("c_bin"), Binary("\x00\x01\x02", 3));
        EXPECT_EQ(read.getLongBinary("c_lbin"), longBinary);
        EXPECT_EQ(read.getShort("c_short"), -32768);
        EXPECT_EQ(read.getInt("c_int"), -7);
        EXPECT_EQ(read.getLong("c_long"), 2147483647L);
        EXPECT_EQ(read.getFloat("c_float"), -0.25f);
    }
    EXPECT_EQ(read.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, WrongDirectionsAndMissingFilesFailWithoutAMessage) {
    DumpStream unopened;
    int value = 0;
    EXPECT_EQ(unopened.readInt(value), -1);
    EXPECT_TRUE(unopened.fail());

    DumpStream missing;
    missing.open(PathName(temp_.file("missing.tbl").c_str()), std::ios::in);
    EXPECT_TRUE(missing.fail());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.readInt(value), -1);

    std::string path = write(DumpFile());
    DumpStream reading;
    reading.open(PathName(path.c_str()), std::ios::in);
    EXPECT_EQ(reading.writeInt(1), -1);
    EXPECT_TRUE(reading.fail());

    DumpStream writing;
    writing.open(PathName(temp_.file("w.tbl").c_str()), std::ios::out);
    EXPECT_EQ(writing.readInt(value), -1);
    EXPECT_TRUE(writing.fail());
    EXPECT_EQ(stackSize(), 0);
}

// A layout without columns (an old table that had none) still ends: each record reads as a
// row, the end of the file as -1; and no row reads from a stream that is not good, whether
// it has columns or not.
TEST_F(DumpStreamTest, RowsWithoutColumnsEndAtTheEndOfTheFile) {
    DumpFile file;
    file.record(DumpRecord()).record(DumpRecord().integer(7));
    std::string path = write(file);
    DumpStream in;
    openAndReadHeader(in, path);
    DatabaseObject empty;
    EXPECT_EQ(empty.read(in), 0);
    EXPECT_EQ(empty.read(in), 0);
    EXPECT_EQ(empty.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(empty.read(in), -1);
    EXPECT_EQ(stackSize(), 0);

    DumpStream unopened;
    EXPECT_EQ(empty.read(unopened), -1);
    DatabaseObject row;
    describe(row);
    EXPECT_EQ(row.read(unopened), -1);
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DumpStreamTest, ALongBeyond32BitsIsNotWritten) {
    DumpStream out;
    out.open(PathName(temp_.file("w.tbl").c_str()), std::ios::out);
    EXPECT_EQ(out.writeLong(0x100000000L), -1);
    EXPECT_TRUE(out.fail());
}

// The writing opens: out alone empties the file, out with app writes after what is there; a
// stream already open refuses another open and keeps its file; closing a stream that is not
// open fails it.
TEST_F(DumpStreamTest, WritingOpensEmptyOrAppendAndOpenAndCloseKeepTheirOrder) {
    const std::string path = temp_.file("w.tbl");
    const auto writeOne = [&path](int value, std::ios_base::openmode mode) {
        DumpStream out;
        out.open(PathName(path.c_str()), mode);
        ASSERT_TRUE(out.good());
        ASSERT_EQ(out.writeInt(value), 0);
        ASSERT_EQ(out.endRecord(), 0);
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_FALSE(out.isOpen());
    };
    writeOne(1, std::ios::out);
    const std::string one = testsupport::TempDir::read(path);
    writeOne(2, std::ios::out);
    const std::string two = testsupport::TempDir::read(path);
    ASSERT_EQ(two.size(), one.size());
    EXPECT_NE(two, one);
    writeOne(1, std::ios::out | std::ios::app);
    EXPECT_EQ(testsupport::TempDir::read(path), two + one);

    DumpStream in;
    in.open(PathName(path.c_str()), std::ios::in);
    ASSERT_TRUE(in.good());
    in.open(PathName(temp_.file("other.tbl").c_str()), std::ios::out);
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.isOpen());
    EXPECT_NE(::access(temp_.file("other.tbl").c_str(), F_OK), 0) << "no file made by the refused open";
    in.close();
    EXPECT_FALSE(in.isOpen());
    in.clear();
    in.close();
    EXPECT_TRUE(in.fail()) << "a stream that is not open cannot be closed";
    EXPECT_EQ(stackSize(), 0);
}

// A dump file is read only when it is a regular file: every other kind at its path fails the
// open at once (a FIFO without a writer too), with errno telling why and the refusal reported
// as the program set it.
TEST_F(DumpStreamTest, AFileThatIsNoRegularFileFailsTheOpenAtOnce) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
        SCOPED_TRACE(c.name);
        ExceptionHandler::instance().clear();
        const testsupport::SpecialFile special(c.kind, temp_.file("special.tbl"));
        ASSERT_TRUE(special.made());
        DumpStream in;
        int error = 0;
        const bool inTime = testsupport::returnsWithin(
            [&] {
                errno = 0;
                in.open(PathName(special.path().c_str()), std::ios::in);
                error = errno;
            },
            testsupport::kRefusalPatience, special.path());
        EXPECT_TRUE(inTime) << "the open waited";
        EXPECT_TRUE(in.fail());
        EXPECT_FALSE(in.isOpen());
        EXPECT_EQ(error, c.error);
        String tag;
        EXPECT_EQ(in.readString(tag), -1);
        ASSERT_EQ(stackSize(), 1);
        EXPECT_EQ(topNumber(), testsupport::kRefusalMessage);
    }
}

// Records that cross the blocks the file is read in, and a record larger than a block, read
// back as written; an open file's state clears when it is opened again after a failure.
TEST_F(DumpStreamTest, RecordsAcrossTheReadBlocksReadBackAsWritten) {
    DumpFile file;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back(std::string(static_cast<std::size_t>(97 + i * 13 % 500), static_cast<char>('a' + i % 26)));
    names.push_back(std::string(200000, 'z'));
    for (std::size_t i = 0; i < names.size(); ++i) file.record(sampleRecord(names[i], static_cast<int>(i)));
    const std::string path = write(file);
    DumpStream in;
    in.open(PathName(temp_.file("missing.tbl").c_str()), std::ios::in);
    EXPECT_TRUE(in.fail());
    openAndReadHeader(in, path);
    DatabaseObject row;
    describe(row);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(row.read(in), 0) << i;
        EXPECT_EQ(std::string(row.getString("c_name").chars()), names[i]) << i;
        EXPECT_EQ(row.getInt("c_int"), static_cast<int>(i));
    }
    EXPECT_EQ(row.read(in), -1);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(stackSize(), 0);
}

bool closeOnExec(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// A dump file that gets descriptor 0 is open as any other: written, refused a second open,
// closed, read back and released by the stream's end; both ways the descriptor is closed on
// exec, so that no program the conversion starts holds a dump file open.
TEST_F(DumpStreamTest, AFileAtDescriptorZeroIsOpenAndEveryDescriptorIsClosedOnExec) {
    const std::string path = temp_.file("zero.tbl");
    const testsupport::StandardInputClosed closed;
    {
        DumpStream out;
        out.open(PathName(path.c_str()), std::ios::out);
        ASSERT_TRUE(out.good());
        ASSERT_TRUE(out.isOpen());
        ASSERT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "the file did not get descriptor 0";
        EXPECT_TRUE(closeOnExec(STDIN_FILENO));
        out.open(PathName(temp_.file("second.tbl").c_str()), std::ios::out);
        EXPECT_TRUE(out.fail()) << "a stream open at descriptor 0 took another file";
        EXPECT_NE(::access(temp_.file("second.tbl").c_str(), F_OK), 0);
        out.clear();
        ASSERT_EQ(out.writeInt(41), 0);
        ASSERT_EQ(out.endRecord(), 0);
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_FALSE(out.isOpen());
        EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), -1) << "the close left descriptor 0 open";
    }
    EXPECT_EQ(testsupport::TempDir::read(path), dumpwriter::fragmentHeader(4, true) + std::string("\x00\x00\x00\x29", 4));
    {
        DumpStream in;
        in.open(PathName(path.c_str()), std::ios::in);
        ASSERT_TRUE(in.good());
        ASSERT_TRUE(in.isOpen());
        EXPECT_TRUE(closeOnExec(STDIN_FILENO));
        int value = 0;
        EXPECT_EQ(in.readInt(value), 0);
        EXPECT_EQ(value, 41);
        EXPECT_EQ(in.finishRecord(), 0);
    }
    EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), -1) << "the stream's end left descriptor 0 open";
    EXPECT_EQ(stackSize(), 0);
}

// A write the file refuses (a device that is full) leaves the stream bad and failed, and the
// record's end answers -1; nothing is reported, which the writer's caller does.
TEST_F(DumpStreamTest, AWriteTheFileRefusesLeavesTheStreamBad) {
    DumpStream out;
    out.open(PathName("/dev/full"), std::ios::out);
    ASSERT_TRUE(out.good());
    EXPECT_EQ(out.writeInt(1), 0) << "the record is written at its end";
    EXPECT_EQ(out.endRecord(), -1);
    EXPECT_TRUE(out.bad());
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.writeInt(2), -1);
    EXPECT_EQ(stackSize(), 0);
}

// A read is tried again only when a signal interrupted it. An errno left at EINTR by an earlier
// call (a signal that cut a wait short) does not make the reader read a block again: a file of
// several blocks reads back whole and ends normally. A read the file refuses (the process's
// own memory file, a regular file whose first bytes cannot be read) is not tried again: it
// leaves the stream bad. The reading runs in a child process that an alarm ends should it
// never return.
TEST_F(DumpStreamTest, AReadIsTriedAgainOnlyWhenInterrupted) {
    constexpr unsigned kAlarmSeconds = 20;
    DumpFile file;
    const std::string name(30000, 'q');
    for (int i = 0; i < 5; ++i) file.record(sampleRecord(name, i));
    const std::string path = write(file);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kAlarmSeconds);
        DumpStream in;
        errno = EINTR;
        in.open(PathName(path.c_str()), std::ios::in);
        String tag;
        bool right = in.readString(tag) == 0 && tag == DumpStream::kHeaderTag && in.skipRecord() == 0;
        DatabaseObject row;
        describe(row);
        for (int i = 0; right && i < 5; ++i) {
            errno = EINTR;
            right = row.read(in) == 0 && row.getInt("c_int") == i && row.getString("c_name") == name.c_str();
        }
        errno = EINTR;
        right = right && row.read(in) == -1 && in.eof() && stackSize() == 0;
        DumpStream refused;
        refused.open(PathName("/proc/self/mem"), std::ios::in);
        right = right && refused.isOpen() && refused.readString(tag) == -1 && refused.bad() && stackSize() == 0;
        ::_exit(right ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (1: the rows read wrong or the refused read left the stream other than bad; ended by SIGALRM: a read never ended)";
}

}  // namespace

}  // namespace dump_stream_test
