// The steps of the project table pass: the tables of one project, each named by its base name
// followed by the project's table id, filled from the project's dump directory in one fixed
// order inside one transaction scope (convert/TablePass.h runs them).
//
// The pass first restores 54 tables whose layout did not change between releases 6.1 and 7.1,
// in the order projectRestoredTableSteps gives them, from "cell" to "proprefst". Among them
// are the project's own "controlc", "customfl", "customfvl", "lvlcflink", "lvlcflinkl" and
// "roleright" tables, whose corporate counterparts the corporate passes convert
// (convert/app/CorporateTablePasses.h). One thread.
#pragma once

#include "convert/TablePass.h"

// The 54 restored steps of the project pass, in the order the pass runs them. Built on first
// use; the list lives until the process ends.
const TableSteps& projectRestoredTableSteps();
