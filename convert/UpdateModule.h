// Storing a working file as the next edit of a module (-u, and -cu and -du when the texts
// differ), and the steps the other writers share with it.
//
// An update keeps the history readable at every step that can fail. The latest edit n ends
// with "F 0" (its text is the source file) and "E n 0 0"; from that F line on (the append
// point) the update writes the changes that turn the new text back into edit n's text, the
// record of the new edit n+1 and a new position table; then the new source file (written
// first to the temporary ".n") replaces the old one through a rename that keeps a backup
// (".o") until the exchange succeeded; the fixed-width header is rewritten last. A failure
// before the header is rewritten writes edit n's F and E lines and the former position
// table back at their offsets (bytes after the restored Z line are ignored by every reader)
// and ends the module with "Update of history file ... failed (file still correct)".
// SIGINT and SIGTERM are held from the first write to the end of the update.
#pragma once

class RecordFile;

// Stores input as the next edit, named editName (null: no name). Unless -fu is given, an
// input that records another edit than the latest (its "edit" keyword) is refused.
void updateModule(const char* input, const char* editName);

// Writes the change lines that turn the compared new text (side A of the module's
// comparison, convert/LineCompare.h) into the latest text (side B), then "E edit I D" with
// their totals. Stops at the first failed write. 0, or -1 with the error kept in history.
int writeEditDelta(RecordFile* history, long edit);

// Writes the module's temporary file (".n"): "B edit" and input normalised.
void copyToNewSource(const char* input, long edit);

// Replaces the module's file with the given suffix (".s", ".e") by the temporary file: the
// former file is renamed to the backup name (".o"), the temporary file takes its name (on
// failure the former file is put back), and the backup is deleted. 0, or -1 with errno set.
int renameWithBackup(const char* suffix);

// Reads the latest edit's B line at offset (its position-table offset) and its remark lines,
// and answers the offset of its F line: where an update appends. Ends the module when the
// edit does not have that form.
long findAppendPoint(RecordFile* history, long offset);
