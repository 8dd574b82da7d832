// Extraction of an edit of a module: the -e and -t actions, the default action (the latest
// edit), and the temporary extractions of the differences actions; and the question before
// an existing file is overwritten.
//
// extractEdit itself (the action, declared with the other actions in convert/FscActions.h)
// reads the header, resolves the specifier, honours -nw and -fw, announces the extraction,
// and writes the edit's text with its keywords expanded: the latest edit is a copy of the
// source file, an older one the latest text with the composed changes of the edits in
// between applied (convert/EditList.h). The history and the source are never changed; a
// failed extraction can leave a partly written output.
#pragma once

#include <string>

// Writes the text of the edit spec names into the file name, through descriptor, which is
// open for writing on it (a temporary file just created exclusively). The extraction takes
// the descriptor over and sets it to -1; until then it stays the caller's. -nw and the
// overwrite question do not apply: the file is the caller's own.
void extractToDescriptor(const char* spec, const char* name, int* descriptor);
// The same into text, which then holds the bytes the file would hold; name is only shown in
// messages, and nothing is written on disk.
void extractToText(const char* spec, const char* name, std::string* text);

// Whether the file name may be written: always with -fw, without a name, or when the file
// does not exist; never over an existing file with -nw; else when the question on the output
// stream is answered yes.
bool mayOverwrite(const char* name);
// Reads one line from the program's input stream: yes when its first non-blank character is
// 'y' or 'Y'; the end of the input is no.
bool askYesNo();
