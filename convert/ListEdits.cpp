// The listing of a module's edits. See convert/ListEdits.h.
#include "convert/ListEdits.h"

#include "convert/EditHistory.h"
#include "convert/EditNames.h"
#include "convert/FscActions.h"
#include "convert/FscRun.h"
#include "convert/RecordFile.h"

namespace {

// Writes one edit of the listing: its B line must stand at its offset.
void listEdit(RecordFile& history, RecordFile& output, long edit, const PositionEntry& entry) {
    FscRun& run = fsc();
    // The position table supplies only the offset, so the B record found there must carry the same
    // edit number before anything is printed.
    if (history.seek(entry.offset) < 0) fscFatal("Position failed to beginning of edit %ld", edit);
    const char* text = readRecord(&history, -1, 'B');
    long number = 0;
    if (!text || !parseNumber(text, &number) || number != edit) fscFatal("Bad number at beginning of edit %ld", edit);
    // Read in quick mode too: this first R record is the identification line, and left unread it
    // would be printed by the loop below as a remark.
    text = readRecord(&history, -1, 'R');
    if (!text) fscSysFatal(&history, "Cannot read identification line");
    if (run.quick) {
        output.printf("%ld\n", edit);
    } else {
        output.printf("Edit %ld:   %s", edit, text);
        if (!entry.names.isEmpty()) output.printf("Named: %s\n", entry.names.chars());
    }
    // The remarks are the R records that follow directly; the first record of another kind, or a
    // null read, ends them.
    for (;;) {
        const char* line = readRecord(&history, -1, -1);
        if (!line || !isRecordLine(line, 'R')) break;
        output.puts(line + 2);
    }
}

}  // namespace

void listEdits(const char* m, const char* n, const char* output) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    // Without m the range runs downward, from the latest edit to the first; n has an effect only
    // together with m.
    long from = run.latestEdit;
    long to = run.firstEdit;
    if (m) {
        from = resolveEditSpec(m);
        to = n ? resolveEditSpec(n) : from;
    }
    const char* shown = output ? output : "standard output";
    RecordFile& file = run.output;
    if (file.open(output, 1) < 0) fscSysFatal(&file, "Cannot open output file \"%s\"", shown);
    PositionTable table = readPositionTable(&run.history);
    if (!run.quick) file.printf("Module \"%s\":\n", run.moduleName.chars());
    // The bounds are inclusive in either direction: 5 and 3 give step -1 and list 5, 4, 3, while
    // equal bounds list one edit.
    long step = from <= to ? 1 : -1;
    for (long edit = from;; edit += step) {
        listEdit(run.history, file, edit, table.forEdit(edit));
        // Leaving before the separator keeps an empty line from following the last edit.
        if (edit == to) break;
        file.puts("\n");
    }
    if (run.history.close() < 0) fscSysFatal(&run.history, "Error reading history file \"%s\"", run.historyPath.chars());
    if (file.close() < 0) fscSysFatal(&file, "Error writing output file \"%s\"", shown);
}
