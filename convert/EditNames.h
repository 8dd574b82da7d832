// Edit names and the specifiers that select an edit in the edit-history program.
//
// A specifier names an edit of the current module: nothing (the latest edit), a number (a
// positive one is the edit itself, 0 and below count back from the latest edit: -1 is the
// one before it), "oldest" or "newest", or an edit name, a name optionally followed by a
// signed offset ("v5+1" is the edit after the newest edit named v5).
//
// Edit names are stored in lower case; "oldest" and "newest" are reserved; a name never
// begins with a digit, holds no '+' or '-', and no blank or control character (a name is
// one word of a position-table line).
#pragma once

// Resolves spec (null: the latest edit) for the history whose header has been read into
// fsc(); name look-ups read the position table from the history slot. Ends the module with
// the program's messages when the specifier is malformed, names no edit or lies outside the
// module's edits.
long resolveEditSpec(const char* spec);

// Lower-cases name in place and checks it, ending the module (or the option checks) when it
// may not be used.
void validateEditName(char* name);
