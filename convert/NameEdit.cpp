// Naming the latest edit: the position table rewritten in place with the new name first.
// See convert/NameEdit.h.
#include "convert/NameEdit.h"

#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/RecordFile.h"
#include "convert/SignalBlock.h"

namespace {

// Writes the whole table at the history's table offset and flushes it. 0 or -1.
int writeTableInPlace(RecordFile& history, const PositionTable& table) {
    if (writePositionLines(&history, table, table.firstEdit, 0) < 0) return -1;
    return history.flush();
}

// Writes the former names back after a failed rewrite, then ends the module.
[[noreturn]] void restoreTable(RecordFile& history, PositionTable& table, const String& formerNames) {
    FscRun& run = fsc();
    const char* path = run.historyPath.chars();
    int failure = history.takeError();
    table.forEdit(table.latestEdit).names = formerNames;
    if (history.seek(run.tableOffset) < 0) {
        fscSysFatal(&history, "Seek to position table failed - history file \"%s\" damaged", path);
    }
    if (writeTableInPlace(history, table) < 0) {
        fscSysFatal(&history, "Rewrite of position table failed - history file \"%s\" damaged", path);
    }
    history.close();
    history.putError(failure);
    fscSysFatal(&history, "Update of history file \"%s\" failed (file still correct)", path);
}

}  // namespace

void nameLatestEdit(const char* name) {
    FscRun& run = fsc();
    readHistoryHeader(2);
    if (run.verbosity >= 1) {
        fscPrint("Latest edit %ld of module \"%s\" being named \"%s\"\n", run.latestEdit, run.moduleName.chars(), name);
    }
    RecordFile& history = run.history;
    PositionTable table = readPositionTable(&history);
    PositionEntry& latest = table.forEdit(table.latestEdit);
    String formerNames = latest.names;
    latest.names = formerNames.isEmpty() ? String(name) : String(name) + " " + formerNames;
    SignalBlock signalsHeld;
    if (run.verbosity >= 2) fscPrint("[Writing new position table]\n");
    if (history.seek(run.tableOffset) < 0) fscSysFatal(&history, "Cannot seek to position table");
    if (writeTableInPlace(history, table) < 0 || history.error() != 0) restoreTable(history, table, formerNames);
    if (history.close() < 0) fscSysFatal(&history, "Error closing \"%s\"", run.historyPath.chars());
}
