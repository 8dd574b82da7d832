// Tests of -c: histories of an older build (carriage returns before every newline, offsets
// counting them, identifier names in the other byte order) rewritten into the current form,
// current histories left alone, and the old history put back whenever the conversion fails.
#include "convert/ConvertOldHistory.h"

#include "convert/RecordFile.h"
#include "tests/convert/ModuleStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace convert_old_history_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;
using fsctest::HistoryFixture;

// The old form of a history: the layout of HistoryFixture with "\r\n" line ends, and every
// offset counting the carriage returns.
class OldHistory {
public:
    OldHistory& edit(std::vector<std::string> lines, std::string names = "") {
        edits_.push_back({std::move(lines), std::move(names)});
        return *this;
    }

    std::string bytes() const {
        std::string body;
        std::vector<long> offsets;
        for (const Edit& edit : edits_) {
            offsets.push_back(kOldHeaderLength + static_cast<long>(body.size()));
            for (const std::string& line : edit.lines) body += line + "\r\n";
        }
        long tableOffset = kOldHeaderLength + static_cast<long>(body.size());
        std::string table;
        for (std::size_t i = edits_.size(); i-- > 0;) {
            table += "P " + std::to_string(i + 1) + " " + std::to_string(offsets[i]);
            if (!edits_[i].names.empty()) table += " " + edits_[i].names;
            table += "\r\n";
        }
        table += "Z " + std::to_string(tableOffset + static_cast<long>(table.size())) + "\r\n";
        // Room for the widest numbers, so that the format is never cut short.
        char header[kOldHeaderLength * 2];
        std::snprintf(header, sizeof header, "H %06ld %06ld %06ld %012ld\r\n", 1L, static_cast<long>(edits_.size()), 0L,
                      tableOffset);
        return header + body + table;
    }

private:
    static constexpr long kOldHeaderLength = 37;

    struct Edit {
        std::vector<std::string> lines;
        std::string names;
    };
    std::vector<Edit> edits_;
};

// Three edits: "q", "a", and the latest "a b" in the source file.
const std::vector<std::string> kEdit1 = {"B 1", HistoryFixture::id(), "R first remark", "C 1 1 1", "T q", "E 1 1 1"};
const std::vector<std::string> kEdit2 = {"B 2", HistoryFixture::id(), "C 2 0 1", "E 2 0 1"};
const std::vector<std::string> kEdit3 = {"B 3", HistoryFixture::id(), "F 0", "E 3 0 0"};
const char* const kSource = "B 3\na\nb\n";

class ConvertOldHistoryTest : public fsctest::ModuleStoreTest {
protected:
    // The old history of the three edits, with names for edits 1 to 3.
    std::string writeOld(const std::string& names1, const std::string& names2, const std::string& names3) {
        OldHistory old;
        old.edit(kEdit1, names1).edit(kEdit2, names2).edit(kEdit3, names3);
        fsctest::writeModule(store_, "m", old.bytes(), kSource);
        return old.bytes();
    }

    static std::string current(const std::string& names1, const std::string& names2, const std::string& names3) {
        HistoryFixture history;
        history.edit(kEdit1, names1).edit(kEdit2, names2).edit(kEdit3, names3);
        return history.bytes();
    }
};

TEST_F(ConvertOldHistoryTest, ACurrentHistoryIsLeftByteForByte) {
    ASSERT_EQ(create("m", "one\n", {"-name", "v1"}), 0);
    ASSERT_EQ(update("m", "two\n"), 0);
    std::string before = history("m");
    ASSERT_EQ(run("m", {"-c"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(ConvertOldHistoryTest, AnOldHistoryBecomesTheCurrentFormWithEveryOffsetRecomputed) {
    writeOld("", "", "");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(history("m"), current("", "", ""));
    EXPECT_EQ(source("m"), kSource) << "the source file is not touched";
    EXPECT_FALSE(exists("m.o"));
    EXPECT_EQ(extract("m", "1"), "q\n");
    EXPECT_EQ(extract("m", "2"), "a\n");
    EXPECT_EQ(extract("m", "3"), "a\nb\n");
}

TEST_F(ConvertOldHistoryTest, IdentifierNamesAreConvertedAndOtherNamesKept) {
    writeOld("f00000080000000000000", "v2 x00000080000000000000", "v3");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(history("m"), current("f04000000000000000000", "v2 x00000080000000000000", "v3"));
    EXPECT_EQ(extract("m", "f04000000000000000000"), "q\n");
}

TEST_F(ConvertOldHistoryTest, ConvertingTwiceIsTheSameAsOnce) {
    writeOld("f00000080000000000000", "", "v3");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0);
    std::string once = history("m");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(history("m"), once);
}

TEST_F(ConvertOldHistoryTest, TheNewHistoryIsReadableAndWritableByItsOwnerOnly) {
    writeOld("", "", "");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0);
    struct stat status;
    ASSERT_EQ(::stat(store_.file("m.e").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ConvertOldHistoryTest, AConvertedModuleTakesNewEdits) {
    writeOld("", "", "");
    ASSERT_EQ(runQuiet("m", {"-c"}), 0);
    ASSERT_EQ(update("m", "a\nb\nc\n", {"-name", "v4"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(extract("m", "1"), "q\n");
    EXPECT_EQ(extract("m", "3"), "a\nb\n");
    EXPECT_EQ(extract("m", "v4"), "a\nb\nc\n");
}

// Failures after the rename: the old history is put back under the history's name, with
// nothing left under the backup name.
TEST_F(ConvertOldHistoryTest, AFailedCheckPutsTheOldHistoryBack) {
    OldHistory old;
    old.edit(kEdit1).edit(kEdit2).edit({"B 3", HistoryFixture::id(), "E 3 0 0"});
    fsctest::writeModule(store_, "m", old.bytes(), kSource);
    EXPECT_EQ(runQuiet("m", {"-c"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Unexpected line type in latest edit"});
    EXPECT_EQ(history("m"), old.bytes());
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(ConvertOldHistoryTest, ADamagedOldTableLeavesTheOldHistoryInPlace) {
    std::string bytes = writeOld("", "", "");
    std::size_t z = bytes.rfind("Z ");
    bytes = bytes.substr(0, z) + "Z 1\r\n";
    store_.write("m.e", bytes);
    EXPECT_EQ(runQuiet("m", {"-c"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Wrong position 1 in end of file line"});
    EXPECT_EQ(history("m"), bytes);
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(ConvertOldHistoryTest, AFailedWriteOfTheNewHistoryPutsTheOldOneBack) {
    std::string bytes = writeOld("v1", "", "");
    RecordFile::failWritesAfter(0);
    EXPECT_EQ(runQuiet("m", {"-c"}), 1);
    RecordFile::failWritesAfter(-1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Write failed with errno status 28"});
    EXPECT_EQ(history("m"), bytes);
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(ConvertOldHistoryTest, HeadersOfAnotherLengthAndMissingModulesAreReported) {
    EXPECT_EQ(runQuiet("m", {"-c"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"m\" does not exist"});

    for (const std::string& header : {std::string("H 000001 000001 000000 00000000036\n"),
                                      std::string("H 000001 000001 000000 0000000000036\r\n"),
                                      std::string("H 000001 000001 000000 0000000000036\n")}) {
        ExceptionHandler::instance().clear();
        std::string bytes = header + "B 1\n";
        store_.write("m.e", bytes);
        EXPECT_EQ(runQuiet("m", {"-c"}), 1) << header;
        EXPECT_EQ(errorMessages(), std::vector<std::string>{"Header line has wrong length"}) << header;
        EXPECT_EQ(history("m"), bytes);
    }
}

}  // namespace

}  // namespace convert_old_history_test
