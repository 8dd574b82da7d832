// The edit-history file formats and their readers.
//
// A module is a history file (".e") and a source file (".s") in the storage directory.
// Every line of a history is a record: a kind letter, a blank, the fields, a newline:
//     H first latest reserved table-offset   the 36-byte header at offset 0
//     B n           begin of edit n          R text   a remark (the first: identification)
//     F 0           the latest edit's text is the source file
//     C L I D       change: at line L delete D lines and insert the I T lines that follow
//     T text        one inserted line       E n I D  end of edit n with its totals
//     P n offset [names]   position entry   Z offset  end line holding its own offset
// Edits run from the first to the latest; the position table (P lines from the latest edit
// down to the first, then Z) stands at the offset the header names. Older edits hold the
// changes that turn the next edit's text back into theirs. The source file is "B n" for the
// latest edit n, then that edit's text.
//
// Every reader here checks what it reads and ends the module with the program's messages
// (fscFatal / fscSysFatal, convert/FscRun.h); none changes a file. The writers of the same
// formats (writeHeaderLine, writePositionLines) are here too, for the storing actions.
#pragma once

#include "base/String.h"

#include <vector>

class RecordFile;

// Width of the header line, newline included, and of its text after "H ".
constexpr int kHeaderLineLength = 36;
constexpr int kHeaderTextLength = 34;

// Reads one record. offset -1 reads at the current position, any other offset positions the
// file first (failure: null). Null at the end of the file. A line of a letter and a newline
// reads as the letter, a blank and a newline. With kind -1 the whole line is answered and
// fsc().lastLineLength is its length; otherwise the line must begin with that kind letter
// and a blank and hold at least one more character, the text after the blank is answered
// and lastLineLength is the text's length (newline included). The text is in the shared
// line buffer (overwritten by the next read), except for kind 'T', which answers a tracked
// copy that lasts for the module. With the debug flag each line read is printed.
const char* readRecord(RecordFile* file, long offset, int kind);

// Whether a whole line read by readRecord (kind -1) is a record of kind: the letter and a
// blank.
inline bool isRecordLine(const char* line, char kind) { return line[0] == kind && line[1] == ' '; }

// Skips blanks, then reads an optional '-' and at least one decimal digit that must be
// followed by the end, a blank, a newline or a carriage return; the value must fit 32 bits.
// Answers the text after the number, or null.
const char* parseNumber(const char* text, long* value);

// Opens the history of the current module in the history slot (mode 0 read, 2 read and
// write) and reads its header into fsc().firstEdit, latestEdit and tableOffset.
void readHistoryHeader(int mode);

// Reads the four numbers of a header's text (after "H ") and checks them: fsc().firstEdit,
// latestEdit and tableOffset take their values; a bad header ends the module.
void parseHeaderText(const char* text);

// One entry of the position table: the offset of the edit's B line and its names (most
// recent first, separated by single blanks; empty when it has none).
struct PositionEntry {
    long offset = -1;
    String names;
};

// The position table of an open history: entry 0 is kept free ({-1, none}) for a new edit;
// entries 1 onward are the edits from the latest down to the first, in file order.
struct PositionTable {
    long firstEdit = 0;
    long latestEdit = 0;
    std::vector<PositionEntry> entries;

    // The entry of edit (firstEdit <= edit <= latestEdit).
    PositionEntry& forEdit(long edit) { return entries[static_cast<std::size_t>(latestEdit - edit + 1)]; }
    const PositionEntry& forEdit(long edit) const {
        return entries[static_cast<std::size_t>(latestEdit - edit + 1)];
    }
};

// Reads the position table at fsc().tableOffset for the header values of fsc().
PositionTable readPositionTable(RecordFile* history);

// Positions history just after the B line of edit; with identification, also reads the
// edit's identification line (the text after "R ", newline included) into it.
void seekToEdit(RecordFile* history, long edit, String* identification);

// What readEdits reports while it checks the records of the edits. Each call comes after
// the record has passed its checks.
class EditVisitor {
public:
    virtual ~EditVisitor() = default;
    virtual void beginEdit(long /*edit*/) {}
    virtual void remark(const char* /*text*/, int /*length*/) {}
    // A change line; its inserted lines follow as insertedText calls.
    virtual void change(long /*line*/, long /*inserts*/, long /*deletes*/) {}
    // One T line of the preceding change: a tracked copy of the text after "T ".
    virtual void insertedText(const char* /*text*/, int /*length*/) {}
    virtual void fileLine() {}
    virtual void endEdit(long /*edit*/, long /*inserts*/, long /*deletes*/) {}
};

// Reads and checks the records from just after the B line of edit up to and including the
// E line of the latest edit (fsc().latestEdit), in the record state machine: between edits,
// in edit, after a change, after a file line.
void readEdits(RecordFile* history, long edit, EditVisitor* visitor);

// Opens the source file of the current module in the source slot and checks that its first
// line begins the latest edit; the source is then positioned at the edit's first text line.
void checkSourceHeader();

// Writes the header line "H %06ld %06ld %06ld %012ld" (the reserved number 0). 0 or -1.
int writeHeaderLine(RecordFile* file, long first, long latest, long tableOffset);
// Writes the P lines of table from its latest edit down to lowestEdit, each offset less
// shift (entry 0 is written first for latestEdit + 1 when its offset is not -1), then the
// Z line with its own offset. 0 or -1 (the file keeps the error).
int writePositionLines(RecordFile* file, const PositionTable& table, long lowestEdit, long shift);
