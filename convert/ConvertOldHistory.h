// -c: rewriting a history of an older build of the edit-history program into the current
// form.
//
// Old histories end every line with a carriage return and a newline (their header line is
// one byte longer), their offsets count the carriage returns, and edit names that carry an
// identifier text hold its words in the other byte order (convert/EditIdConvertor.h). The
// conversion renames the history to the module's ".o" name, writes the history anew from it
// without the carriage returns, with every offset of the position table and the header
// recomputed and the identifier names converted, and checks the result with the ordinary
// readers. The ".o" copy is deleted only when the new history has passed its checks; after
// any failure it is put back under the history's name. A history already in the current
// form is left alone, so converting twice is the same as converting once.
#pragma once

// Converts the current module's history when it is in the old form.
void convertOldHistory();
