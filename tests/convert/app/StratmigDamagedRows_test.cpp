// The program stratmig (tests/convert/app/StratmigRun.h runs it) on a sample one byte of whose
// dumps is damaged where an identifier's text stands: an identifier that no longer reads is
// nil, and a nil identifier in a column that the 7.1 classes read as a mandatory reference
// ends the run with status 1, an ERROR naming the table, the row and the column, and the end
// banner, never with an abort, and with every file of the 6.1 tree as it was; a row whose own
// identifier is nil is refused where it is restored.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_damaged_rows_test {

namespace {

using namespace stratmigtest;
using Tree = std::map<std::string, std::string>;

struct DamagedReference {
    const char* dump;       // the dump file's name
    const char* text;       // the identifier text whose first byte after ':' is zeroed
    const char* table;
    const char* rowPrefix;  // the start of the damaged row's identifier
    const char* column;
};

const DamagedReference kDamagedReferences[] = {
    // A project table converted in the project pass: its files are read for their versions.
    {"file1.tbl", "Item:", "file1", "File:", "c_item"},
    // A corporate table restored as dumped: its rows are read in the final corporate pass.
    {"crpgrpv0.tbl", "SavedGroupVersion:", "crpgrpv0", "CorporateGroupVersion:", "c_svdgrpv"},
};

// The dump file named name somewhere in the tree below root.
std::string dumpFile(const std::string& root, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == name) return entry.path().string();
    }
    return std::string();
}

// Zeroes the first byte after the first occurrence of text in the file; false when it has none.
bool zeroByteAfter(const std::string& path, const std::string& text) {
    std::string bytes = testsupport::TempDir::read(path);
    const std::size_t at = bytes.find(text);
    if (at == std::string::npos) return false;
    bytes[at + text.size()] = '\0';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

// The entries of before that after lacks or holds with other bytes.
std::vector<std::string> changedOrGone(const Tree& before, const Tree& after) {
    std::vector<std::string> changed;
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        if (found == after.end() || found->second != entry.second) changed.push_back(entry.first);
    }
    return changed;
}

class StratmigDamagedRowsTest : public StratmigTest, public ::testing::WithParamInterface<DamagedReference> {};

TEST_P(StratmigDamagedRowsTest, ANilMandatoryReferenceEndsTheRunWithAnErrorNamingItsRow) {
    const DamagedReference& c = GetParam();
    writeSample();
    const std::string dump = dumpFile(repository(), c.dump);
    ASSERT_FALSE(dump.empty()) << c.dump;
    ASSERT_TRUE(zeroByteAfter(dump, c.text)) << dump;
    const Tree before = testsupport::treeOf(repository());

    const ProgramResult run = convert("damaged", repository());

    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    const std::string start = std::string("ERROR [195111]: The row ") + c.rowPrefix;
    const std::string middle = std::string(" of the table ") + c.table + " names no object in its column '" + c.column + "'";
    bool named = false;
    for (const std::string& line : linesOf(run.errors)) {
        named = named || (line.compare(0, start.size(), start) == 0 && line.find(middle) != std::string::npos);
    }
    EXPECT_TRUE(named) << run.errors;
    EXPECT_EQ(run.errors.find("FATAL"), std::string::npos) << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
    EXPECT_FALSE(hasLine(run.errors, kSuccessLine)) << run.errors;
    EXPECT_EQ(changedOrGone(before, testsupport::treeOf(repository())), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Dumps, StratmigDamagedRowsTest, ::testing::ValuesIn(kDamagedReferences),
                         [](const ::testing::TestParamInfo<DamagedReference>& info) {
                             return std::string(info.param.table);
                         });

// A row whose own identifier no longer reads is refused as it is restored, naming the dump
// file, the row's number after the header and the column; nothing reads it.
TEST_F(StratmigTest, ARowWithoutIdentifierIsRefusedWhereItIsRestored) {
    writeSample();
    const std::string dump = dumpFile(repository(), "project0.tbl");
    ASSERT_FALSE(dump.empty());
    // The second row's identifier: the text after its class name.
    std::string bytes = testsupport::TempDir::read(dump);
    const std::size_t first = bytes.find("Project:");
    const std::size_t second = bytes.find("Project:", first + 1);
    ASSERT_NE(second, std::string::npos);
    bytes[second + std::strlen("Project:")] = '\0';
    std::ofstream(dump, std::ios::binary | std::ios::trunc) << bytes;
    const Tree before = testsupport::treeOf(repository());

    const ProgramResult run = convert("damaged", repository());

    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195113]: The row 2 of the dump file '" + dump +
                              "' has no identifier in its column 'c_id': the text there no longer reads as one"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("195111"), std::string::npos) << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output, "Repository not converted.")) << run.output;
    EXPECT_EQ(changedOrGone(before, testsupport::treeOf(repository())), std::vector<std::string>());
}

// A reference to the corporate damaged into another identifier (not nil) names a corporate
// without row: opening it is fatal to the process, which ends with status 1 and the printed
// stack (no abort), before the conversion starts.
TEST_F(StratmigTest, ACorporateReferenceDamagedIntoAnotherIdentifierEndsTheRunWithStatus1) {
    writeSample();
    const std::string dump = dumpFile(repository(), "projectl0.tbl");
    ASSERT_FALSE(dump.empty());
    std::string bytes = testsupport::TempDir::read(dump);
    const std::size_t owner = bytes.find("Corporate:");
    ASSERT_NE(owner, std::string::npos);
    bytes[owner + std::strlen("Corporate:") + 8] = '\xff';
    std::ofstream(dump, std::ios::binary | std::ios::trunc) << bytes;
    const Tree before = testsupport::treeOf(repository());

    const ProgramResult run = convert("damaged", repository());

    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, "FATAL [112159]: Corporate '' could not be read from the database.")) << run.errors;
    EXPECT_FALSE(hasLine(run.errors, "Converting projects ...")) << run.errors;
    EXPECT_EQ(changedOrGone(before, testsupport::treeOf(repository())), std::vector<std::string>());
}

}  // namespace

}  // namespace stratmig_damaged_rows_test
