// -u: the next edit of a module appended to its history, with the roll-back that keeps the
// history correct when a write or the exchange of the source files fails; and the shared
// writers of the storing actions. See convert/UpdateModule.h.
#include "convert/UpdateModule.h"

#include "convert/CreateModule.h"
#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"
#include "convert/LineCompare.h"
#include "convert/RecordFile.h"
#include "convert/Remarks.h"
#include "convert/SignalBlock.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Permissions of a new source file, before the umask.
constexpr unsigned kSourceFileMode = 0666;

// Unless -fu: the edit recorded in input must be the latest one.
void checkRecordedEdit(const char* input) {
    FscRun& run = fsc();
    if (run.forceUpdate) return;
    long recorded = inputEditNumber(input);
    if (recorded != 0 && recorded != run.latestEdit) {
        fscFatal("Input file \"%s\" contains edit %ld instead of %ld for module \"%s\"", input, recorded,
                 run.latestEdit, run.moduleName.chars());
    }
}

// The comparison of the new text (A) with the latest text (B).
const LineComparison& comparisonWithLatest(const char* input) {
    if (lineComparison().done) {
        // -cu and -du compared the source (A) with the input (B).
        swapCompareSides();
    } else {
        compareForStore(input);
    }
    return lineComparison();
}

// Writes the former end of the history back from the append point: edit n's F and E lines
// and the former position table. Then ends the module, reporting failure (an error number)
// as the cause.
[[noreturn]] void rollBack(RecordFile& history, PositionTable& table, long appendPoint, int failure) {
    FscRun& run = fsc();
    const char* path = run.historyPath.chars();
    if (history.seek(appendPoint) < 0) {
        fscSysFatal(&history, "Seek to last edit failed - history file \"%s\" damaged", path);
    }
    history.printf("%c 0\n", 'F');
    history.printf("%c %ld 0 0\n", 'E', run.latestEdit);
    if (history.error() == 0 && history.offset() != run.tableOffset) {
        fscFatal("Position table moved - history file \"%s\" damaged", path);
    }
    table.entries[0] = PositionEntry();
    writePositionLines(&history, table, table.firstEdit, 0);
    if (history.flush() < 0 || history.error() != 0) {
        fscSysFatal(&history, "Rewrite of position table failed - history file \"%s\" damaged", path);
    }
    history.close();
    history.putError(failure);
    fscSysFatal(&history, "Update of history file \"%s\" failed (file still correct)", path);
}

// Appends the delta of the latest edit, the new edit's record and the new position table
// from the append point on, and flushes them. Answers the new table offset; the history
// keeps the error of a failed write.
long appendNewEdit(RecordFile& history, PositionTable& table, long appendPoint, const RemarkList& remarks,
                   const char* editName, const char* user) {
    FscRun& run = fsc();
    if (run.verbosity >= 2) fscPrint("[Appending edits to history file]\n");
    if (history.seek(appendPoint) < 0) fscSysFatal(&history, "Cannot seek to location to append new edit");
    if (writeEditDelta(&history, run.latestEdit) < 0) return -1;
    table.entries[0] = PositionEntry{history.offset(), editName ? String(editName) : String()};
    if (writeEditRecord(&history, remarks, run.latestEdit + 1, user) < 0) return -1;
    long tableOffset = history.offset();
    if (writePositionLines(&history, table, table.firstEdit, 0) < 0 || history.flush() < 0) return -1;
    return tableOffset;
}

void rewriteHeader(RecordFile& history, long latestEdit, long tableOffset) {
    FscRun& run = fsc();
    const char* path = run.historyPath.chars();
    if (history.seek(0) < 0) fscSysFatal(&history, "Seek to header line failed - history file \"%s\" damaged", path);
    if (writeHeaderLine(&history, run.firstEdit, latestEdit, tableOffset) < 0 || history.close() < 0) {
        fscSysFatal(&history, "Write of header line failed - history file \"%s\" damaged", path);
    }
}

}  // namespace

long findAppendPoint(RecordFile* history, long offset) {
    long latest = fsc().latestEdit;
    const char* text = readRecord(history, offset, 'B');
    if (!text) fscFatal("Cannot read beginning line of latest edit");
    long number = 0;
    if (!parseNumber(text, &number) || number != latest) fscFatal("Bad begin edit line for latest edit");
    for (;;) {
        long lineOffset = history->offset();
        const char* line = readRecord(history, -1, -1);
        if (!line) fscFatal("Error reading remark lines for latest edit");
        if (isRecordLine(line, 'F')) return lineOffset;
        if (!isRecordLine(line, 'R')) fscFatal("Unexpected line type in latest edit");
    }
}

int writeEditDelta(RecordFile* history, long edit) {
    FscRun& run = fsc();
    const LineComparison& comparison = lineComparison();
    const CompareSide& latest = comparison.sideB;
    long endA = 0, endB = 0, inserts = 0, deletes = 0;
    for (const Snake* snake = comparison.snakes; snake; snake = snake->next) {
        long gapA = snake->a - endA;
        long gapB = snake->b - endB;
        if (run.debug) {
            fscPrint("[line1 %ld  line2 %ld  count %ld  insert %ld  delete %ld]\n", snake->a, snake->b, snake->count,
                     gapB, gapA);
        }
        if ((gapA != 0 || gapB != 0) && history->printf("%c %ld %ld %ld\n", 'C', endA + 1, gapB, gapA) < 0) return -1;
        for (long line = endB; line < snake->b; ++line) {
            const LineRecord* record = latest.lines[line];
            if (history->printf("%c ", 'T') < 0 ||
                history->write(record->text, static_cast<std::size_t>(record->length)) < 0) {
                return -1;
            }
        }
        inserts += gapB;
        deletes += gapA;
        endA = snake->a + snake->count;
        endB = snake->b + snake->count;
    }
    return history->printf("%c %ld %ld %ld\n", 'E', edit, inserts, deletes);
}

void copyToNewSource(const char* input, long edit) {
    FscRun& run = fsc();
    const char* path = run.newPath.chars();
    if (run.verbosity >= 2) fscPrint("[Copying \"%s\" to temporary file \"%s\"]\n", input, path);
    RecordFile from;
    if (from.open(input, 0) < 0) fscSysFatal(&from, "Cannot open new source file \"%s\"", input);
    // A temporary file left by an earlier failure is replaced.
    ::unlink(path);
    RecordFile& to = run.output;
    if (createNewFile(&to, path, kSourceFileMode) < 0) {
        fscSysFatal(&to, "Cannot create temporary source file \"%s\"", path);
    }
    if (to.printf("%c %ld\n", 'B', edit) < 0) {
        fscSysFatal(&to, "Cannot write header line for temporary source file \"%s\"", path);
    }
    if (copyNormalised(&from, &to) < 0) {
        fscSysFatal(from.error() != 0 ? &from : &to, "Error during copy of \"%s\" to \"%s\"", input, path);
    }
    if (to.close() < 0) fscSysFatal(&to, "Error closing \"%s\"", path);
    if (from.close() < 0) fscSysFatal(&from, "Error closing \"%s\"", input);
}

int renameWithBackup(const char* suffix) {
    FscRun& run = fsc();
    if (run.verbosity >= 2) fscPrint("[Renaming files and deleting old version source]\n");
    String target = run.basePath + suffix;
    ::unlink(run.oldPath.chars());
    if (std::rename(target.chars(), run.oldPath.chars()) < 0) return -1;
    if (std::rename(run.newPath.chars(), target.chars()) < 0) {
        int failure = errno;
        std::rename(run.oldPath.chars(), target.chars());
        errno = failure;
        return -1;
    }
    ::unlink(run.oldPath.chars());
    return 0;
}

void updateModule(const char* input, const char* editName) {
    FscRun& run = fsc();
    readHistoryHeader(2);
    checkRecordedEdit(input);
    const char* user = editUserName();
    long newEdit = run.latestEdit + 1;
    if (run.verbosity >= 1) {
        fscPrint("Installing \"%s\" as edit %ld of module \"%s\"\n", input, newEdit, run.moduleName.chars());
    }
    RemarkList remarks = readRemarks(run.moduleName.chars(), runRemarkFile(), newEdit);
    const LineComparison& comparison = comparisonWithLatest(input);
    RecordFile& history = run.history;
    PositionTable table = readPositionTable(&history);
    long appendPoint = findAppendPoint(&history, table.forEdit(run.latestEdit).offset);
    SignalBlock signalsHeld;
    copyToNewSource(input, newEdit);
    long tableOffset = appendNewEdit(history, table, appendPoint, remarks, editName, user);
    if (tableOffset < 0 || history.error() != 0) rollBack(history, table, appendPoint, history.takeError());
    if (renameWithBackup(".s") < 0) rollBack(history, table, appendPoint, errno);
    rewriteHeader(history, newEdit, tableOffset);
    if (run.verbosity >= 1) {
        fscPrint("Edit %ld of module \"%s\" saved (inserts %ld, deletes %ld, matches %ld)\n", newEdit,
                 run.moduleName.chars(), comparison.deleted, comparison.inserted, comparison.matched);
    }
    std::fflush(fscOut());
}
