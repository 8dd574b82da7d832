// Pruning a module (-prune n): every edit before edit n is dropped for good.
//
// The new history is written whole to the module's temporary file (".n"): a header, the
// edits from n to the latest copied byte for byte, the position table with every offset
// moved by the bytes dropped, the Z line, and the header rewritten with n as the first edit.
// It then replaces the history through a rename that keeps the former one (".o") until the
// exchange has succeeded. Edit numbers and the source file do not change. Unless -fu is
// given, the user is asked first, and only "yes" prunes.
#pragma once

// Drops the edits before the one spec names (null: the latest edit).
void pruneEdits(const char* spec);
