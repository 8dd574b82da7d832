// The first corporate pass's restored steps. See convert/app/CorporateTablePasses.h.
#include "convert/app/CorporateTablePasses.h"

#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/project/ProjectList_proxy.h"

const TableSteps& corporateRestoredTableSteps() {
    static const TableSteps steps = {
        restoredStep<CorporateGroupVersion_proxy>(),
        restoredStep<ProjectList_proxy>(),
        restoredStep<Role_proxy>(),
        restoredStep<UserRoleLink_proxy>(),
    };
    return steps;
}
