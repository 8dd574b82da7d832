// The up-to-date checks of the edit-history program: whether a working file equals the
// latest edit of its module (keyword values in the first lines not counting), and the
// -clean and -check actions built on it (declared with the other actions in
// convert/FscActions.h).
#pragma once

// Whether file holds the latest text of the current module: the source file after its begin
// line, line for line, with the keyword values of the first fsc().keywordLines lines of both
// removed. "Cannot read" when either cannot be opened, "Read error on" when either cannot be
// read.
bool compareWithLatest(const char* file);
