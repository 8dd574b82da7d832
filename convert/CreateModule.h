// Creating a module of the edit-history program (-create), and the writers that every
// storing action shares: the record of a new edit and the normalised copy of a text.
//
// A new module is a source file "B 1" followed by the initial text (keyword values removed
// from its first lines) and a history holding edit 1 alone:
//     H 000001 000001 000000 <table offset>
//     B 1
//     R <user>   <ctime text of now>
//     R <remark> ...
//     F 0
//     E 1 0 0
//     P 1 36 [name]
//     Z <its own offset>
// The header is written once with a zero table offset and rewritten last. Neither file may
// exist beforehand; when the creation fails the files it made are removed again, so a failed
// -create can simply be repeated.
#pragma once

#include "convert/Remarks.h"

class RecordFile;

// -create: a new module from the initial file input, edit 1 named editName (null: none).
void createModule(const char* input, const char* editName);

// The user recorded in the identification lines of new edits; ends the module when the
// login name cannot be read (the messages are on the error stack).
const char* editUserName();

// Writes the record of a new edit n that holds the source file's text: its B line, the
// identification line (user and the current time), the remarks, the F line and "E n 0 0".
// 0, or -1 with the error kept in history.
int writeEditRecord(RecordFile* history, const RemarkList& remarks, long n, const char* user);

// Copies the rest of from to to: the lines up to the run's keyword line count one at a
// time with their keyword values removed, then everything else byte for byte. 0 or -1 (the
// failing file keeps its error).
int copyNormalised(RecordFile* from, RecordFile* to);

// Creates path for writing only; it must not exist yet. 0, or -1 with the error in file.
int createNewFile(RecordFile* file, const char* path, unsigned permissions);
