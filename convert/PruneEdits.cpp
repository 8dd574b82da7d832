// -prune: the history rewritten without its oldest edits. See convert/PruneEdits.h.
#include "convert/PruneEdits.h"

#include "convert/CreateModule.h"
#include "convert/EditHistory.h"
#include "convert/EditNames.h"
#include "convert/Extract.h"
#include "convert/FscRun.h"
#include "convert/RecordFile.h"
#include "convert/SignalBlock.h"
#include "convert/UpdateModule.h"

#include <unistd.h>

namespace {

// Permissions of the new history, before the umask.
constexpr unsigned kHistoryFileMode = 0666;

// Asks whether the edits from the first up to edit - 1 may go.
bool confirmPrune(long edit) {
    FscRun& run = fsc();
    fscPrint("The edit history for module \"%s\" currently has edits %ld to %ld.\n", run.moduleName.chars(),
             run.firstEdit, run.latestEdit);
    fscPrint("Do you wish to irretrievably discard edit");
    if (edit - 1 == run.firstEdit) {
        fscPrint(" %ld? ", run.firstEdit);
    } else {
        fscPrint("s %ld to %ld? ", run.firstEdit, edit - 1);
    }
    return askYesNo();
}

// Writes the history from edit on into the temporary file.
void writePrunedHistory(long edit) {
    FscRun& run = fsc();
    RecordFile& history = run.history;
    PositionTable table = readPositionTable(&history);
    const char* temporary = run.newPath.chars();
    // A temporary file left by an earlier failure is replaced.
    ::unlink(temporary);
    RecordFile& pruned = run.output;
    if (createNewFile(&pruned, temporary, kHistoryFileMode) < 0) {
        fscSysFatal(&pruned, "Cannot open temporary history file \"%s\"", temporary);
    }
    long start = table.forEdit(edit).offset;
    // Failed writes keep their error in the file, and the close reports it.
    writeHeaderLine(&pruned, 0, 0, 0);
    if (history.seek(start) < 0 || history.copyTo(&pruned, run.tableOffset - start) < 0 || history.close() < 0) {
        fscSysFatal(&history, "Read error for history file \"%s\"", run.historyPath.chars());
    }
    long tableOffset = pruned.offset();
    writePositionLines(&pruned, table, edit, run.tableOffset - tableOffset);
    if (pruned.seek(0) == 0) writeHeaderLine(&pruned, edit, run.latestEdit, tableOffset);
    if (pruned.close() < 0) fscSysFatal(&pruned, "Write error for temporary history file \"%s\"", temporary);
}

}  // namespace

void pruneEdits(const char* spec) {
    FscRun& run = fsc();
    const char* module = run.moduleName.chars();
    readHistoryHeader(0);
    long edit = resolveEditSpec(spec);
    long count = edit - run.firstEdit;
    if (count < 1) {
        run.history.close();
        if (run.verbosity >= 1) fscPrint("No edits pruned from module \"%s\"\n", module);
        return;
    }
    if (!run.forceUpdate && !confirmPrune(edit)) {
        run.history.close();
        return;
    }
    writePrunedHistory(edit);
    SignalBlock signalsHeld;
    if (renameWithBackup(".e") < 0) {
        fscSysFatal(nullptr, "Rename failed for edit history file \"%s\"", run.historyPath.chars());
    }
    if (run.verbosity >= 1) fscPrint("Pruned %ld edit%s from module \"%s\"\n", count, count == 1 ? "" : "s", module);
}
