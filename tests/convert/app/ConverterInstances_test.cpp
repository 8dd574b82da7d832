// The table converters of the passes against a real database file: each converter with its
// base name, its table name before any row, and one dumped row in the layout of its 6.1
// reader, converted in a pass of its own: the converter built with a suffix reads the dump
// file of that suffix and fills the table of the table id the row carries, with the suffixes
// 0, 7 and 12 and a row of table id 5 read with suffix 0. The saved group versions' reader
// needs a saved group of the project tree, so its rows are of the tree's table id 5, read with
// the suffixes 0 and 5.
#include "convert/TablePass.h"

#include "tests/convert/app/ConverterCases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace converter_instances_test {

namespace {

using namespace readertest;
using convertertest::ConverterCase;
using convertertest::converterCases;
using convertertest::Needs;
using sampletest::SampleRow;

// A converter case, the suffix it is built with and the table id its row carries.
struct Conversion {
    std::size_t converter;
    int suffix;
    std::uint32_t rowTableId;
};

std::ostream& operator<<(std::ostream& out, const Conversion& c) {
    return out << converterCases()[c.converter].baseName << " built with " << c.suffix << ", row of table id "
               << c.rowTableId;
}

std::vector<Conversion> conversions() {
    std::vector<Conversion> all;
    constexpr std::uint32_t kMoved = 5;
    static_assert(kMoved == kTreeTable, "the moved rows are of the tree's table id");
    for (std::size_t i = 0; i < converterCases().size(); ++i) {
        if (converterCases()[i].needs == Needs::savedGroup) {
            all.push_back({i, kTreeTable, kMoved});
        } else {
            for (int suffix : {0, 7, 12}) all.push_back({i, suffix, static_cast<std::uint32_t>(suffix)});
        }
        all.push_back({i, 0, kMoved});
    }
    return all;
}

class ConverterInstanceTest : public convertertest::ConverterTreeTest, public testing::WithParamInterface<Conversion> {};

TEST_P(ConverterInstanceTest, ReadsTheDumpOfItsSuffixAndFillsTheTableOfTheRowsTableId) {
    const Conversion& c = GetParam();
    const ConverterCase& converter = converterCases()[c.converter];
    const std::string base = converter.baseName;
    EXPECT_STREQ(converter.step.baseName, converter.baseName);
    EXPECT_EQ(converter.step.kind, TableStepKind::converted);
    // Before any row, the table is the one of the suffix it was built with.
    EXPECT_EQ(converter.nameBeforeRows(c.suffix), base + std::to_string(c.suffix));
    EXPECT_EQ(converter.dumpName(c.suffix), base + std::to_string(c.suffix));

    const std::string target = base + std::to_string(c.rowTableId);
    ensureTable(target, converter.describeNew);
    const SampleRow row = preparedRow(converter, c.rowTableId);
    writeDump(base + std::to_string(c.suffix), dumpwriter::DumpFile().record(row.record));
    run("COMMIT WORK");

    testing::internal::CaptureStdout();
    const int result = runTablePass({converter.step}, String(dumpDir().c_str()), c.suffix);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << raisedText();
    EXPECT_EQ(output, "Converting table " + base + std::to_string(c.suffix) + " ...\n");
    EXPECT_EQ(rowsOf(target, row.firstId), "1");
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterInstanceTest, testing::ValuesIn(conversions()),
                         [](const testing::TestParamInfo<Conversion>& info) {
                             const Conversion& c = info.param;
                             return std::string(converterCases()[c.converter].baseName) + "_" +
                                    std::to_string(c.suffix) + "_rows" + std::to_string(c.rowTableId);
                         });

}  // namespace

}  // namespace converter_instances_test
