// The corporate table passes. See convert/app/CorporateTablePasses.h.
#include "convert/app/CorporateTablePasses.h"
#include "convert/app/CorporateTableId.h"

#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldCustomFileList_proxy.h"
#include "convert/app/OldCustomFileVersionList_proxy.h"
#include "convert/app/OldCustomFileVersion_proxy.h"
#include "convert/app/OldCustomFile_proxy.h"
#include "convert/app/OldLevelCustomFileLinkList_proxy.h"
#include "convert/app/OldLevelCustomFileLink_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldRoleRight_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"

namespace {

}  // namespace

// Place in the list is the run order, so a new step must go after every step whose reader fills a
// look-up table it reads. The user step comes first and the corporate group step last. Each step
// names its 6.1 reader, then the class of the 7.1 table it fills.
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
    // A restored step takes a single class, because the dumped rows already have the layout of the
    // table they go into and need no 6.1 reader. A table whose layout differs belongs among the
    // converted steps instead.
    static const TableSteps steps = {
        restoredStep<CorporateGroupVersion_proxy>(),
        restoredStep<ProjectList_proxy>(),
        restoredStep<Role_proxy>(),
        restoredStep<UserRoleLink_proxy>(),
    };
    return steps;
}

const TableSteps& firstCorporatePassSteps() {
    // Calling the two functions here builds their lists on demand, so the join never sees an
    // unbuilt list. The order comes from the argument positions: the five converted steps take
    // places 1 to 5 and the four restored ones 6 to 9, so the corporate group versions follow
    // directly after the corporate groups.
    static const TableSteps steps = joinedSteps(corporateConvertedTableSteps(), corporateRestoredTableSteps());
    return steps;
}

const TableSteps& finalCorporatePassSteps() {
    // Each list step stands directly after the step of the class it lists, as with custom files
    // and then their lists. The fix-up is passed as a function address and must stay last, after
    // the role rights have been converted.
    static const TableSteps steps = {
        convertedStep<OldPropertyValue_proxy, PropertyValue_proxy>(),
        convertedStep<OldCustomFile_proxy, CustomFile_proxy>(),
        convertedStep<OldCustomFileList_proxy, CustomFileList_proxy>(),
        convertedStep<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(),
        convertedStep<OldCustomFileVersionList_proxy, CustomFileVersionList_proxy>(),
        convertedStep<OldLevelCustomFileLink_proxy, LevelCustomFileLink_proxy>(),
        convertedStep<OldLevelCustomFileLinkList_proxy, LevelCustomFileLinkList_proxy>(),
        convertedStep<OldRoleRight_proxy, RoleRight_proxy>(),
        fixUpStep<&addLevelRoleRights>(),
    };
    return steps;
}

// The corporate tables must exist by now: restoreCorporate recreates them just before this call.
// On a failure it returns a null corporate without touching the corporate row or opening it.
int restoreCorporateTables(const String& dumpDir) {
    return runTablePass(firstCorporatePassSteps(), dumpDir, kCorporateTables);
}

int finishCorporateTables(const String& dumpDir) {
    // The suffix is again the corporate's 0, not the table id of a project converted in between.
    return runTablePass(finalCorporatePassSteps(), dumpDir, kCorporateTables);
}
