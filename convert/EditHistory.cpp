// Readers of the edit-history formats: records, the header, the position table, finding an
// edit, the record state machine over the edits and the source-file check; and the two
// fixed-form writers (header line, position table). See convert/EditHistory.h.
#include "convert/EditHistory.h"

#include "convert/FscRun.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Largest value a history number may hold (numbers are 32-bit in the formats).
constexpr long kNumberLimit = INT32_MAX;
// Largest values the fixed-width header can hold: six digits per edit number, twelve for
// the table offset.
constexpr long kHeaderEditLimit = 999999;
// Needs a long of 64 bits.
constexpr long kHeaderOffsetLimit = 999999999999L;
// Entries reserved at once for a position table.
constexpr std::size_t kTableReserve = 1024;

// States of the record state machine over the edits.
enum class EditState { Between, InEdit, AfterChange, AfterFile };

const char* moduleText() { return fsc().moduleName.chars(); }

// A number has to be followed by a blank, a line end or the end of the text, so "12x" is not read
// as 12.
bool isNumberEnd(char c) { return c == '\0' || c == ' ' || c == '\n' || c == '\r'; }

// The names of a P line: the rest after leading blanks, without its line end.
String namesOf(const char* rest) {
    while (*rest == ' ') ++rest;
    // Cuts a carriage return as well as the line feed, so " first\r\n" gives "first".
    std::size_t n = std::strlen(rest);
    while (n > 0 && (rest[n - 1] == '\n' || rest[n - 1] == '\r')) --n;
    return n == 0 ? String() : String(rest, static_cast<unsigned>(n));
}

// The shift is subtracted from the stored offset: 500 with a shift of 36 is written as 464. An
// entry without names ends right after the offset, with no blank behind it.
int writePositionLine(RecordFile* file, long edit, const PositionEntry& entry, long shift) {
    if (entry.names.isEmpty()) return file->printf("%c %ld %ld\n", 'P', edit, entry.offset - shift);
    return file->printf("%c %ld %ld %s\n", 'P', edit, entry.offset - shift, entry.names.chars());
}

// Checks the order of records from inside one edit up to the E line of the latest edit, and
// reports each to the visitor; with a null visitor it only checks. Within an edit, remarks may
// stand anywhere, an F line only before any change, and no change may follow an F line.
class EditStateMachine {
public:
    // The B line of edit must already have been read: the state starts inside that edit, and the
    // visitor gets no beginEdit call for it.
    EditStateMachine(RecordFile* history, long edit, EditVisitor* visitor)
        : history_(history), visitor_(visitor), current_(edit) {}

    void run() {
        for (;;) {
            const char* line = readRecord(history_, -1, -1);
            if (!line) fscFatal("Error reading edit");
            // Taken at once, because reading another record replaces the run's last length.
            int length = fsc().lastLineLength;
            // A line without a blank in second place gets kind zero and ends in the default case.
            char kind = length >= 2 && line[1] == ' ' ? line[0] : '\0';
            const char* rest = line + 2;
            switch (kind) {
                case 'B': beginLine(rest); break;
                case 'C': changeLine(rest); break;
                case 'E':
                    if (endLine(rest)) return;
                    break;
                case 'F': fileLine(rest); break;
                case 'R':
                    if (state_ == EditState::Between) fscFatal("Remark line outside of edit");
                    // The length leaves out the "R " but counts the line end. The text lies in the
                    // file's line buffer, so a visitor must copy what it wants to keep.
                    if (visitor_) visitor_->remark(rest, length - 2);
                    break;
                case 'T':
                    // Text lines that belong to a change are consumed by changeLine, so one that
                    // arrives here exceeds the announced count or follows no change.
                    if (state_ == EditState::Between) fscFatal("Text line not within edit");
                    fscFatal("Unexpected text line");
                case 'Z': fscFatal("Unexpected end of file line");
                default: fscFatal("Unexpected line in edit");
            }
        }
    }

private:
    void beginLine(const char* rest) {
        long number = 0;
        if (!parseNumber(rest, &number)) fscFatal("no number in begin edit");
        if (state_ != EditState::Between) fscFatal("Beginning edit %ld without ending previous one", number);
        // Between two edits current_ still holds the one just ended, so after edit 4 only edit 5
        // is accepted.
        if (number != current_ + 1) fscFatal("Non-consecutive begin edit");
        state_ = EditState::InEdit;
        current_ = number;
        inserts_ = deletes_ = 0;
        minimumLine_ = 1;
        if (visitor_) visitor_->beginEdit(number);
    }

    void changeLine(const char* rest) {
        if (state_ == EditState::Between) fscFatal("Change line outside of edit");
        if (state_ == EditState::AfterFile) fscFatal("Change line not expected in edit");
        state_ = EditState::AfterChange;
        long line = 0, inserts = 0, deletes = 0;
        rest = parseNumber(rest, &line);
        if (!rest) fscFatal("Missing line number in change line");
        // Changes within an edit must go forward without overlapping, so a visitor can apply them
        // in one pass over the text.
        if (line < minimumLine_) fscFatal("Decreasing line number in change line");
        rest = parseNumber(rest, &inserts);
        if (rest) rest = parseNumber(rest, &deletes);
        if (!rest || inserts < 0 || deletes < 0) fscFatal("Bad line counts in change line");
        if (inserts == 0 && deletes == 0) fscFatal("Change line does nothing");
        if (visitor_) visitor_->change(line, inserts, deletes);
        // The inserted lines follow their change line directly, so they are read here rather than
        // in the main loop. The visitor hears of the change first, then of each line in order.
        for (long i = 0; i < inserts; ++i) {
            const char* text = readRecord(history_, -1, 'T');
            if (!text) fscFatal("Expected text line missing");
            if (visitor_) visitor_->insertedText(text, fsc().lastLineLength);
        }
        inserts_ += inserts;
        deletes_ += deletes;
        minimumLine_ = deletes == 0 ? line + 1 : line + deletes;
    }

    // True after the E line of the latest edit.
    bool endLine(const char* rest) {
        if (state_ == EditState::Between) fscFatal("Ending edit not yet started");
        state_ = EditState::Between;
        long number = 0, inserts = 0, deletes = 0;
        rest = parseNumber(rest, &number);
        if (!rest) fscFatal("No edit number at end of edit");
        if (number != current_) fscFatal("End of edit %ld not correct number", current_);
        rest = parseNumber(rest, &inserts);
        if (rest) rest = parseNumber(rest, &deletes);
        if (!rest) fscFatal("Bad total counts in end of edit line");
        // The totals of the E line must equal the sums over the edit's change lines. An edit
        // stored with an F line has no changes, which fits its "E n 0 0".
        if (inserts != inserts_) fscFatal("Wrong insert count at end of edit");
        if (deletes != deletes_) fscFatal("Wrong delete count at end of edit");
        if (visitor_) visitor_->endEdit(number, inserts, deletes);
        // The latest edit comes from the header, which therefore has to be read before the edits.
        // For an earlier edit the loop goes on and expects the next B line.
        return current_ == fsc().latestEdit;
    }

    void fileLine(const char* rest) {
        if (state_ == EditState::Between) fscFatal("File line not inside edit");
        // Refuses a second F line as well as one that comes after a change.
        if (state_ != EditState::InEdit) fscFatal("File line not expected in edit");
        state_ = EditState::AfterFile;
        long number = 0;
        if (!parseNumber(rest, &number)) fscFatal("Missing file number in file line");
        if (visitor_) visitor_->fileLine();
    }

    RecordFile* history_;
    EditVisitor* visitor_;
    EditState state_ = EditState::InEdit;
    long current_;
    long inserts_ = 0;
    long deletes_ = 0;
    // Lowest line number that the next change line of this edit may carry.
    long minimumLine_ = 1;
};

}  // namespace

// An offset of -1 reads on from the current position. With kind -1 the whole line is answered,
// otherwise the text after the letter and blank, or null when the kind differs. Only T text is a
// copy of its own; other results point into the line buffer and last until the next read. The
// length left in the run counts the line end.
const char* readRecord(RecordFile* file, long offset, int kind) {
    if (offset != -1 && file->seek(offset) < 0) return nullptr;
    long at = file->offset();
    int length = 0;
    char* line = file->readLine(&length);
    if (!line) return nullptr;
    // A bare letter and line end stands for an empty text: "T\n" becomes "T \n", which yields the
    // text "\n" of length 1.
    if (length == 2) {
        // The shared line buffer always has room for the added blank.
        line[1] = ' ';
        line[2] = '\n';
        line[3] = '\0';
        length = 3;
    }
    FscRun& run = fsc();
    if (run.debug) fscPrint("%5d: %s", static_cast<int>(at), line);
    if (kind == -1) {
        run.lastLineLength = length;
        return line;
    }
    if (length < 3 || line[0] != kind || line[1] != ' ') return nullptr;
    run.lastLineLength = length - 2;
    if (kind != 'T') return line + 2;
    // Room for the text after "T " and its terminating zero, which the copy takes along.
    auto* copy = static_cast<char*>(allocOrDie(static_cast<std::size_t>(length - 2) + 1));
    std::memcpy(copy, line + 2, static_cast<std::size_t>(length - 2) + 1);
    return copy;
}

// Answers the place after the number, so calls can be chained. A null text passes straight
// through, so one check after a chain covers all its steps. On failure value is left as it was.
const char* parseNumber(const char* text, long* value) {
    if (!text) return nullptr;
    while (*text == ' ') ++text;
    bool negative = *text == '-';
    if (negative) ++text;
    if (*text < '0' || *text > '9') return nullptr;
    long number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + (*text - '0');
        // Checked at each digit, so a long row of digits cannot overflow. One above the limit must
        // pass here, because -2147483648 is valid; the final range check turns away the same
        // number without its sign.
        if (number > kNumberLimit + 1) return nullptr;
        ++text;
    }
    if (!isNumberEnd(*text)) return nullptr;
    if (negative) number = -number;
    if (number > kNumberLimit || number < -kNumberLimit - 1) return nullptr;
    *value = number;
    return text;
}

// Leaves the history open just behind the header, with the edit range and table offset set in the
// run. A held file is used only for mode 0; other modes open by path.
void readHistoryHeader(int mode) {
    FscRun& run = fsc();
    const int opened = mode == 0 && run.historyHeld ? run.history.openHeld(*run.historyHeld)
                                                    : run.history.open(run.historyPath.chars(), mode);
    if (opened < 0) {
        if (run.history.error() == ENOENT) fscFatal("Module \"%s\" does not exist", moduleText());
        fscSysFatal(&run.history, "Cannot open edit history file \"%s\"", run.historyPath.chars());
    }
    const char* text = readRecord(&run.history, 0, 'H');
    if (!text) fscFatal("Cannot read header line");
    if (run.lastLineLength != kHeaderTextLength) fscFatal("Header line has wrong length");
    parseHeaderText(text);
}

void parseHeaderText(const char* text) {
    long first = 0, latest = 0, reserved = 0, table = 0;
    text = parseNumber(text, &first);
    if (text) text = parseNumber(text, &latest);
    if (text) text = parseNumber(text, &reserved);
    if (text) text = parseNumber(text, &table);
    if (!text) fscFatal("Bad header line");
    // A table offset of 0 is what a history carries until its header is rewritten at the end, so a
    // half-written one is refused here.
    if (first < 0 || latest < first || table < 1) fscFatal("Bad edit values in header line");
    FscRun& run = fsc();
    run.firstEdit = first;
    run.latestEdit = latest;
    run.tableOffset = table;
}

// Entry 0 is kept for an edit about to be added; the existing ones follow from the latest
// downwards. With edits 1 to 3 there are four entries, edit 3 at index 1 and edit 1 at index 3.
PositionTable readPositionTable(RecordFile* history) {
    FscRun& run = fsc();
    if (run.verbosity >= 2) fscPrint("[Saving old position table]\n");
    PositionTable table;
    table.firstEdit = run.firstEdit;
    table.latestEdit = run.latestEdit;
    try {
        // The cap keeps the edit range in the header from deciding how much is claimed up front;
        // longer tables grow as their lines are read.
        table.entries.reserve(std::min<std::size_t>(kTableReserve,
                                                    static_cast<std::size_t>(run.latestEdit - run.firstEdit + 2)));
        table.entries.emplace_back();
    } catch (const std::bad_alloc&) {
        fscFatal("Cannot allocate memory for position table");
    }
    if (history->seek(run.tableOffset) < 0) fscFatal("Cannot seek to position table");
    for (long edit = run.latestEdit; edit >= run.firstEdit; --edit) {
        const char* text = readRecord(history, -1, 'P');
        if (!text) fscFatal("Cannot read position entry for edit %ld", edit);
        long number = 0, offset = 0;
        const char* rest = parseNumber(text, &number);
        if (rest) rest = parseNumber(rest, &offset);
        if (!rest) fscFatal("Bad numbers in position entry for edit %ld", edit);
        if (number != edit) fscFatal("Wrong edit number in position entry for edit %ld", edit);
        try {
            table.entries.push_back(PositionEntry{offset, namesOf(rest)});
        } catch (const std::bad_alloc&) {
            fscFatal("Cannot allocate memory for position table");
        }
    }
    // Taken before the Z line is read, because that line states its own offset. A mismatch shows
    // that the bytes before it have moved.
    long endOffset = history->offset();
    const char* text = readRecord(history, -1, 'Z');
    if (!text) fscFatal("Cannot read end of file line");
    long position = 0;
    if (!parseNumber(text, &position)) fscFatal("No position in end of file line");
    if (position != endOffset) fscFatal("Wrong position %ld in end of file line", position);
    return table;
}

// Walks the table line by line from the latest edit down, as its lines differ in length. Leaves
// the history behind the B line of edit, where readEdits has to start.
void seekToEdit(RecordFile* history, long edit, String* identification) {
    FscRun& run = fsc();
    const char* text = readRecord(history, run.tableOffset, 'P');
    if (!text) fscFatal("Cannot read initial position table line");
    long number = 0;
    const char* rest = parseNumber(text, &number);
    if (!rest) fscFatal("No edit number in start of position table");
    if (number != run.latestEdit) fscFatal("Wrong edit number at start of position table");
    // An edit below the first one runs past the last P line and ends at the "too short" message.
    while (number != edit) {
        long previous = number;
        text = readRecord(history, -1, 'P');
        if (!text) fscFatal("Position table too short");
        rest = parseNumber(text, &number);
        if (!rest) fscFatal("No edit number in position entry");
        if (number != previous - 1) fscFatal("Non-decreasing position table entry");
    }
    long position = 0;
    if (!parseNumber(rest, &position)) fscFatal("No edit position");
    // Reading the B line at the recorded offset proves that the table entry really points at this
    // edit.
    text = readRecord(history, position, 'B');
    if (!text) fscFatal("Not at start of first edit");
    long begun = 0;
    if (!parseNumber(text, &begun) || begun != edit) fscFatal("Not at beginning of correct edit");
    // With an identification wanted, its R line is consumed too, so a following readEdits does not
    // report it to the visitor.
    if (!identification) return;
    text = readRecord(history, -1, 'R');
    if (!text) fscFatal("Cannot read first remark line of edit %ld", edit);
    *identification = String(text, static_cast<unsigned>(run.lastLineLength));
}

void readEdits(RecordFile* history, long edit, EditVisitor* visitor) {
    EditStateMachine(history, edit, visitor).run();
}

// Needs the history header first, for the latest edit. Leaves the source file open behind its B
// line, so the next read gives the first line of the text.
void checkSourceHeader() {
    FscRun& run = fsc();
    const char* path = run.sourcePath.chars();
    const int opened = run.sourceHeld ? run.source.openHeld(*run.sourceHeld) : run.source.open(path, 0);
    if (opened < 0) fscSysFatal(&run.source, "Cannot open source file \"%s\"", path);
    const char* text = readRecord(&run.source, -1, 'B');
    if (!text) fscFatal("Bad first line in source file \"%s\"", path);
    long number = 0;
    if (!parseNumber(text, &number)) fscFatal("No number in first line of source file \"%s\"", path);
    if (number != run.latestEdit) {
        fscFatal("First line contains %ld instead of %ld in source file \"%s\"", number, run.latestEdit, path);
    }
}

int writeHeaderLine(RecordFile* file, long first, long latest, long tableOffset) {
    // The format pads numbers but does not cut them, so a larger one would lengthen the 36-byte
    // line and overwrite the record behind it when the header is rewritten in place.
    if (first < 0 || first > kHeaderEditLimit || latest < 0 || latest > kHeaderEditLimit || tableOffset < 0 ||
        tableOffset > kHeaderOffsetLimit) {
        // An error already kept in the file is the earlier cause and is not replaced.
        if (file->error() == 0) file->putError(EOVERFLOW);
        return -1;
    }
    return file->printf("%c %06ld %06ld %06ld %012ld\n", 'H', first, latest, 0L, tableOffset);
}

int writePositionLines(RecordFile* file, const PositionTable& table, long lowestEdit, long shift) {
    // An offset of -1 in entry 0 means that no edit is being added; otherwise its line comes
    // first, as the new latest edit.
    if (!table.entries.empty() && table.entries[0].offset != -1 &&
        writePositionLine(file, table.latestEdit + 1, table.entries[0], shift) < 0) {
        return -1;
    }
    // Edits below lowestEdit are left out of the new table, and shift corrects the offsets of
    // those that remain.
    for (long edit = table.latestEdit; edit >= lowestEdit; --edit) {
        if (writePositionLine(file, edit, table.forEdit(edit), shift) < 0) return -1;
    }
    // The offset is taken before the line is written, so it is the Z line's own position, which
    // readPositionTable checks.
    return file->printf("%c %ld\n", 'Z', file->offset());
}
