// Naming the latest edit of a module (-name without an action).
//
// Names stand only in an edit's P line, most recent first, separated by single blanks, in
// lower case (the option parser lower-cases and checks them, convert/EditNames.h). Naming
// rewrites the position table in place; the header stays, since the table does not move.
// When the rewrite fails the former table is written back and the module ends with
// "Update of history file ... failed (file still correct)".
#pragma once

// Adds name in front of the names of the module's latest edit.
void nameLatestEdit(const char* name);
