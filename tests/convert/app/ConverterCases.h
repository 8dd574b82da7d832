// The table converters of the passes as their tests take them: each converter's base name,
// the pass step that runs it, the 6.1 columns its reader reads and the 7.1 columns of its
// table, its table and dump names when built with a suffix, and what its reader needs beside
// its row: the tables it writes into or looks up, and the object its "c_object" must name.
// ConverterTreeTest makes a dumped row of each converter with what it needs, over the project
// tree of tests/convert/app/ProjectTreeFixture.h.
#pragma once

#include "tests/convert/app/ProjectTreeFixture.h"
#include "tests/convert/app/SampleRows.h"

#include "convert/TableConverter.h"
#include "convert/TablePass.h"
#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldCustomFileList_proxy.h"
#include "convert/app/OldCustomFileVersionList_proxy.h"
#include "convert/app/OldCustomFileVersion_proxy.h"
#include "convert/app/OldCustomFile_proxy.h"
#include "convert/app/OldFileVersion_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldLevelCustomFileLinkList_proxy.h"
#include "convert/app/OldLevelCustomFileLink_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldRoleRight_proxy.h"
#include "convert/app/OldSavedGroupVersion_proxy.h"
#include "convert/app/OldSystemVersion_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace convertertest {

using sampletest::Describe;

// A table a reader writes into or looks up while it converts.
struct HelperTable {
    const char* name;
    Describe describe;
};

inline void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// The corporate's reader adds a model list and two class records per row; the corporate
// group's looks its project up.
inline const std::vector<HelperTable> kCorporateHelpers = {{"modell0", &listColumns},
                                                           {"controlc0", &ControlledClass_proxy::describeColumns}};
inline const std::vector<HelperTable> kGroupHelpers = {{"project0", &Project_proxy::describeColumns}};

// The object a reader fetches through the "c_object" of its row.
enum class Needs {
    nothing,
    // A custom file of the row's table id, not "phases": its versions' reader fetches it.
    customFile,
    // A saved group of the project tree, whose system has a directory, and the 6.1 items
    // history of the version there: every saved group version converts its items file. Only
    // rows of the tree's table id can have one.
    savedGroup,
};

struct ConverterCase {
    const char* baseName;
    TableStep step;
    Describe describeOld;
    Describe describeNew;
    // TableConverter's tableName() and dumpName() when built with a suffix.
    std::string (*nameBeforeRows)(int suffix);
    std::string (*dumpName)(int suffix);
    std::vector<HelperTable> helpers;
    Needs needs;
};

template <class OldX_proxy, class X_proxy>
ConverterCase converterCase(const char* baseName, std::vector<HelperTable> helpers = {},
                            Needs needs = Needs::nothing) {
    return {baseName,
            convertedStep<OldX_proxy, X_proxy>(),
            &OldX_proxy::describe,
            &X_proxy::describeColumns,
            [](int suffix) { return std::string(TableConverter<OldX_proxy, X_proxy>(suffix).tableName().chars()); },
            [](int suffix) { return std::string(TableConverter<OldX_proxy, X_proxy>(suffix).dumpName().chars()); },
            std::move(helpers),
            needs};
}

// Every converter of the passes, one for each base name.
inline const std::vector<ConverterCase>& converterCases() {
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
        converterCase<OldConfigVersion_proxy, ConfigVersion_proxy>("configv"),
        converterCase<OldWorkItem_proxy, WorkItem_proxy>("wrkitem"),
        converterCase<OldPropertyItemRef_proxy, PropertyItemRef_proxy>("propitr"),
        converterCase<OldCustomFile_proxy, CustomFile_proxy>("customf"),
        converterCase<OldCustomFileList_proxy, CustomFileList_proxy>("customfl"),
        converterCase<OldCustomFileVersion_proxy, CustomFileVersion_proxy>("customfv", {}, Needs::customFile),
        converterCase<OldCustomFileVersionList_proxy, CustomFileVersionList_proxy>("customfvl"),
        converterCase<OldLevelCustomFileLink_proxy, LevelCustomFileLink_proxy>("lvlcflink"),
        converterCase<OldLevelCustomFileLinkList_proxy, LevelCustomFileLinkList_proxy>("lvlcflinkl"),
        converterCase<OldRoleRight_proxy, RoleRight_proxy>("roleright"),
        converterCase<OldSystemVersion_proxy, SystemVersion_proxy>("systemv"),
        converterCase<OldFileVersion_proxy, FileVersion_proxy>("filev"),
        converterCase<OldSavedGroupVersion_proxy, SavedGroupVersion_proxy>("svdgrpv", {}, Needs::savedGroup),
    };
    return cases;
}

// The case of the converter of baseName, or null.
inline const ConverterCase* converterCaseOf(const std::string& baseName) {
    for (const ConverterCase& c : converterCases()) {
        if (baseName == c.baseName) return &c;
    }
    return nullptr;
}

// The project tree with, for each converter, a dumped row of its reader and what the reader
// needs beside it.
class ConverterTreeTest : public readertest::ProjectTreeTest {
protected:
    // An items file of no work item, as a version's 6.1 history holds it.
    static constexpr char kNoItems[] = "@(#)ITEMS 1.1\n0\n";

    // The row of the converter's reader with identifiers of tableId, its helper tables made and
    // the object its "c_object" needs stored.
    sampletest::SampleRow preparedRow(const ConverterCase& converter, std::uint32_t tableId) {
        for (const HelperTable& helper : converter.helpers) ensureTable(helper.name, helper.describe);
        std::map<std::string, OBID> named;
        if (converter.needs == Needs::customFile) named["c_object"] = storedCustomFile(tableId);
        if (converter.needs == Needs::savedGroup) {
            EXPECT_EQ(tableId, static_cast<std::uint32_t>(readertest::kTreeTable));
            named["c_object"] = storedSavedGroup();
        }
        sampletest::SampleRow row =
            sampletest::sampleRow(converter.describeOld, tableId, readertest::kDumpImplemId, readertest::kRunImplemId, named);
        if (converter.needs == Needs::savedGroup) writeVersion(systemDir() + "/items", savedGroup_, row.firstId, kNoItems);
        return row;
    }

    // Makes the table of describe's columns unless it exists.
    void ensureTable(const std::string& table, Describe describe) {
        if (single("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + table + "'") == "0") createTable(table, describe);
    }

    // How many rows of table hold the identifier (as dumped) in "c_id".
    std::string rowsOf(const std::string& table, const OBID& id) {
        return single("SELECT COUNT(*) FROM " + table + " WHERE c_id = '" + readertest::stored(id) + "'");
    }

private:
    // A custom file "notes" of tableId, its row in its table; its identifier as dumped.
    OBID storedCustomFile(std::uint32_t tableId) {
        const OBID file = readertest::dumpedId("CustomFile", tableId);
        const std::string table = "customf" + std::to_string(tableId);
        ensureTable(table, &CustomFile_proxy::describeColumns);
        DatabaseObject row;
        CustomFile_proxy::describeColumns(row);
        row.set("c_id", readertest::runId(file));
        row.set("c_hasacl", 0);
        row.set("c_level", OBID::nil());
        row.set("c_name", String("notes"));
        row.set("c_type", String("text"));
        row.set("c_versionl", OBID::nil());
        insertRow(table.c_str(), row);
        return file;
    }

    // The saved group of the tree's system, stored once; its identifier as dumped.
    OBID storedSavedGroup() {
        if (!savedGroup_.isNil()) return savedGroup_;
        savedGroup_ = readertest::dumpedId("SavedGroup", readertest::kTreeTable);
        DatabaseObject row;
        SavedGroup_proxy::describeColumns(row);
        row.set("c_id", readertest::runId(savedGroup_));
        row.set("c_hasacl", 0);
        row.set("c_system", readertest::runId(system));
        row.set("c_name", String("sg"));
        row.set("c_group", OBID::nil());
        row.set("c_crpgrp", OBID::nil());
        insertRow(("svdgrp" + std::to_string(readertest::kTreeTable)).c_str(), row);
        return savedGroup_;
    }

    OBID savedGroup_;
};

}  // namespace convertertest
