// The corporate table passes. See convert/app/CorporateTablePasses.h.
#include "convert/app/CorporateTablePasses.h"

#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// The table suffix of every corporate table.
constexpr int kCorporateTables = 0;

}  // namespace

const TableSteps& corporateConvertedTableSteps() {
    static const TableSteps steps = {
        convertedStep<OldUser_proxy, User_proxy>(),
        convertedStep<OldControlledClass_proxy, ControlledClass_proxy>(),
        convertedStep<OldCorporate_proxy, Corporate_proxy>(),
        convertedStep<OldProject_proxy, Project_proxy>(),
        convertedStep<OldCorporateGroup_proxy, CorporateGroup_proxy>(),
    };
    return steps;
}

const TableSteps& corporateRestoredTableSteps() {
    static const TableSteps steps = {
        restoredStep<CorporateGroupVersion_proxy>(),
        restoredStep<ProjectList_proxy>(),
        restoredStep<Role_proxy>(),
        restoredStep<UserRoleLink_proxy>(),
    };
    return steps;
}

const TableSteps& firstCorporatePassSteps() {
    static const TableSteps steps = joinedSteps(corporateConvertedTableSteps(), corporateRestoredTableSteps());
    return steps;
}

int restoreCorporateTables(const String& dumpDir) {
    return runTablePass(firstCorporatePassSteps(), dumpDir, kCorporateTables);
}
