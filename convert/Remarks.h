// The remarks of a new edit: the lines stored after its identification line.
//
// Remarks come from a file (every line of it, in order) or are typed at the terminal (the
// program's input stream, convert/FscRun.h), line by line after a numbered prompt, until an
// empty line or the end of the input. A typed line beginning with '!' is a command:
//     !b  drop the previous line so that it can be typed again
//     !c  drop every line typed so far
//     !h  show the help text
//     !q  abandon the current module: nothing is written and no message is added
//     !r  show the lines typed so far
#pragma once

#include "base/String.h"

#include <vector>

// The remark lines of an edit, each ending with its newline, in order; possibly none.
using RemarkList = std::vector<String>;

// The remarks for edit of module. remarkFile null: none; the empty text: typed at the
// terminal; any other text: the lines of that file ("Cannot open remark file", "Error
// reading remark file" end the module with the system error). "!q" at the terminal ends the
// module quietly (fscAbandonModule).
RemarkList readRemarks(const char* module, const char* remarkFile, long edit);

// The run's remark source as readRemarks takes it: null without -r, else the -r text.
const char* runRemarkFile();
