// The table converters of the passes against a real database file: each converter with its
// base name, its table name before any row, and one dumped row in the layout of its 6.1
// reader, converted in a pass of its own: the converter built with a suffix reads the dump
// file of that suffix and fills the table of the table id the row carries, with the suffixes
// 0, 7 and 12 and a row of table id 5 read with suffix 0.
#include "convert/TablePass.h"

#include "tests/convert/app/ReaderFixture.h"
#include "tests/convert/app/SampleRows.h"

#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace readertest;
using sampletest::Describe;
using sampletest::SampleRow;

// A table a reader writes into or looks up while it converts.
struct HelperTable {
    const char* name;
    Describe describe;
};

void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// The corporate's reader adds a model list and two class records per row; the corporate
// group's looks its project up.
const std::vector<HelperTable> kCorporateHelpers = {{"modell0", &listColumns},
                                                    {"controlc0", &ControlledClass_proxy::describeColumns}};
const std::vector<HelperTable> kGroupHelpers = {{"project0", &Project_proxy::describeColumns}};

struct ConverterCase {
    const char* baseName;
    TableStep step;
    Describe describeOld;
    Describe describeNew;
    // TableConverter's tableName() and dumpName() when built with a suffix.
    std::string (*nameBeforeRows)(int suffix);
    std::string (*dumpName)(int suffix);
    std::vector<HelperTable> helpers;
};

template <class OldX_proxy, class X_proxy>
ConverterCase converterCase(const char* baseName, std::vector<HelperTable> helpers = {}) {
    return {baseName,
            convertedStep<OldX_proxy, X_proxy>(),
            &OldX_proxy::describe,
            &X_proxy::describeColumns,
            [](int suffix) { return std::string(TableConverter<OldX_proxy, X_proxy>(suffix).tableName().chars()); },
            [](int suffix) { return std::string(TableConverter<OldX_proxy, X_proxy>(suffix).dumpName().chars()); },
            std::move(helpers)};
}

const std::vector<ConverterCase>& converterCases() {
    static const std::vector<ConverterCase> cases = {
        converterCase<OldUser_proxy, User_proxy>("user"),
        converterCase<OldControlledClass_proxy, ControlledClass_proxy>("controlc"),
        converterCase<OldCorporate_proxy, Corporate_proxy>("corporate", kCorporateHelpers),
        converterCase<OldProject_proxy, Project_proxy>("project"),
        converterCase<OldCorporateGroup_proxy, CorporateGroup_proxy>("crpgrp", kGroupHelpers),
        converterCase<OldPropertyValue_proxy, PropertyValue_proxy>("propval"),
        converterCase<OldPhase_proxy, Phase_proxy>("phase"),
        converterCase<OldPhaseVersion_proxy, PhaseVersion_proxy>("phasev"),
        converterCase<OldGroupVersion_proxy, GroupVersion_proxy>("groupv"),
        converterCase<OldConfig_proxy, Config_proxy>("config"),
        converterCase<OldWorkItem_proxy, WorkItem_proxy>("wrkitem"),
        converterCase<OldPropertyItemRef_proxy, PropertyItemRef_proxy>("propitr"),
    };
    return cases;
}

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
    for (std::size_t i = 0; i < converterCases().size(); ++i) {
        for (int suffix : {0, 7, 12}) all.push_back({i, suffix, static_cast<std::uint32_t>(suffix)});
        all.push_back({i, 0, 5});
    }
    return all;
}

class ConverterInstanceTest : public ReaderTest, public testing::WithParamInterface<Conversion> {};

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
    createTable(target, converter.describeNew);
    for (const HelperTable& helper : converter.helpers) {
        if (helper.name != target) createTable(helper.name, helper.describe);
    }
    const SampleRow row = sampletest::sampleRow(converter.describeOld, c.rowTableId, kDumpImplemId, kRunImplemId);
    writeDump(base + std::to_string(c.suffix), dumpwriter::DumpFile().record(row.record));
    run("COMMIT WORK");

    testing::internal::CaptureStdout();
    const int result = runTablePass({converter.step}, String(dumpDir().c_str()), c.suffix);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << raisedText();
    EXPECT_EQ(output, "Converting table " + base + std::to_string(c.suffix) + " ...\n");
    EXPECT_EQ(query("SELECT c_id FROM " + target), std::vector<std::string>{stored(row.firstId)});
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterInstanceTest, testing::ValuesIn(conversions()),
                         [](const testing::TestParamInfo<Conversion>& info) {
                             const Conversion& c = info.param;
                             return std::string(converterCases()[c.converter].baseName) + "_" +
                                    std::to_string(c.suffix) + "_rows" + std::to_string(c.rowTableId);
                         });

}  // namespace
