// The steps of the corporate table passes: the corporate tables (table suffix 0), filled from
// the repository's "DBDUMP" directory in a fixed order inside one transaction scope per pass
// (convert/TablePass.h runs them).
//
// The first pass runs before the corporate is opened. After the tables it converts, it
// restores four tables whose layout did not change between releases 6.1 and 7.1: the
// corporate group versions ("crpgrpv"), the project list ("projectl"), the roles ("role") and
// the user-role links ("usrolink"). One thread.
#pragma once

#include "convert/TablePass.h"

// The four restored steps of the first corporate pass, in the order the pass runs them. Built
// on first use; the list lives until the process ends.
const TableSteps& corporateRestoredTableSteps();
