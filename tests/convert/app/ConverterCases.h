// The table converters of the passes as their tests take them: each converter's base name,
// the pass step that runs it, the 6.1 columns its reader reads and the 7.1 columns of its
// table, its table and dump names when built with a suffix, and the tables its reader writes
// into or looks up while it converts (which a test must make beside the converter's own).
#pragma once

#include "tests/convert/app/SampleRows.h"

#include "convert/TableConverter.h"
#include "convert/TablePass.h"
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
        converterCase<OldWorkItem_proxy, WorkItem_proxy>("wrkitem"),
        converterCase<OldPropertyItemRef_proxy, PropertyItemRef_proxy>("propitr"),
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

}  // namespace convertertest
