// The corporate table passes: the corporate tables (table suffix 0), filled from the
// repository's "DBDUMP" directory in a fixed order inside one transaction scope per pass
// (convert/TablePass.h runs them).
//
// The first pass, restoreCorporateTables, runs before the corporate is opened. It converts the
// user ("user"), class record ("controlc"), corporate ("corporate"), project ("project") and
// corporate group ("crpgrp") tables through their 6.1 readers, in that order, then restores
// four tables whose layout did not change between releases 6.1 and 7.1: the corporate group
// versions ("crpgrpv"), the project list ("projectl"), the roles ("role") and the user-role
// links ("usrolink"). The corporate's reader writes the 7.1 release into "corporate0", which
// opening the corporate afterwards requires.
//
// The final pass, finishCorporateTables, runs after every project has been converted. It
// converts the corporate's property values ("propval"), custom files ("customf"), custom file
// lists ("customfl"), custom file versions ("customfv"), custom file version lists
// ("customfvl"), level custom file links ("lvlcflink") and their lists ("lvlcflinkl") and role
// rights ("roleright"), in that order, and ends with the role-right fix-up
// (addLevelRoleRights, convert/app/OldCorporate_proxy.h): the rights on the objects the first
// pass created.
//
// The readers share process-wide look-up tables (convert/app/ReaderTables.h) that earlier
// tables fill for later ones, hence the fixed order. A pass reports nothing itself: the
// messages come from the table steps and the readers. One thread.
#pragma once

#include "convert/TablePass.h"

// The five converted steps of the first corporate pass, in the order the pass runs them.
// Built on first use; the list lives until the process ends (so do the lists below).
const TableSteps& corporateConvertedTableSteps();
// The four restored steps of the first corporate pass, in the order the pass runs them.
const TableSteps& corporateRestoredTableSteps();
// The first corporate pass: the converted steps, then the restored ones.
const TableSteps& firstCorporatePassSteps();

// The final corporate pass: its eight converted steps, then the role-right fix-up.
const TableSteps& finalCorporatePassSteps();

// Runs the first corporate pass on dumpDir: 0, or the first failing step's -1.
int restoreCorporateTables(const String& dumpDir);
// Runs the final corporate pass on dumpDir: 0, or the first failing step's -1.
int finishCorporateTables(const String& dumpDir);
