// The project table pass: the tables of one project, each named by its base name followed by
// the project's table id, filled from the project's dump directory in one fixed order inside
// one transaction scope (convert/TablePass.h runs them).
//
// The pass first restores 54 tables whose layout did not change between releases 6.1 and 7.1,
// in the order projectRestoredTableSteps gives them, from "cell" to "proprefst". Among them
// are the project's own "controlc", "customfl", "customfvl", "lvlcflink", "lvlcflinkl" and
// "roleright" tables, whose corporate counterparts the corporate passes convert
// (convert/app/CorporateTablePasses.h). Then it converts the project's tables whose layout
// changed through their 6.1 readers, from "phase" to "propval"; the readers of the custom
// files, custom file versions and property values are the ones the final corporate pass uses
// with suffix 0.
//
// The readers share process-wide look-up tables (convert/app/ReaderTables.h) that earlier
// tables and passes fill for later ones, hence the fixed order. The pass reports nothing
// itself. One thread.
#pragma once

#include "convert/TablePass.h"

// The 54 restored steps of the project pass, in the order the pass runs them. Built on first
// use; the list lives until the process ends (so do the lists below).
const TableSteps& projectRestoredTableSteps();
// The converted steps of the project pass, in the order the pass runs them.
const TableSteps& projectConvertedTableSteps();
// The whole project pass: the restored steps, then the converted ones.
const TableSteps& projectPassSteps();

// Runs the project pass on dumpDir for the project of table id tableSuffix: 0, or the first
// failing step's -1.
int restoreProjectTables(const String& dumpDir, int tableSuffix);
