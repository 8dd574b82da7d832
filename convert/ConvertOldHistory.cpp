// -c: the conversion of an old-form history, with its backup kept until the result has been
// checked. See convert/ConvertOldHistory.h.
#include "convert/ConvertOldHistory.h"

#include "convert/CreateModule.h"
#include "convert/EditHistory.h"
#include "convert/EditIdConvertor.h"
#include "convert/FscRun.h"
#include "convert/RecordFile.h"
#include "convert/SignalBlock.h"
#include "convert/UpdateModule.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Length of an old header's text after "H ": the current one and a carriage return.
constexpr int kOldHeaderTextLength = kHeaderTextLength + 1;
// The new history is readable and writable by its owner only.
constexpr unsigned kConvertedHistoryMode = 0600;
// RecordFile's reading and read-write modes.
constexpr int kReadMode = 0;
constexpr int kReadWriteMode = 2;

// The old history under the module's ".o" name while the new one is written and checked:
// put back under the history's name unless the conversion completed.
class OldHistoryBackup {
public:
    OldHistoryBackup() = default;
    OldHistoryBackup(const OldHistoryBackup&) = delete;
    OldHistoryBackup& operator=(const OldHistoryBackup&) = delete;
    ~OldHistoryBackup() {
        if (renamed_ && !completed_) std::rename(fsc().oldPath.chars(), fsc().historyPath.chars());
    }

    // Renames the history to the backup name; a failure is reported on the output stream and
    // the conversion goes on (its checks then fail).
    bool takeHistory() {
        const FscRun& run = fsc();
        renamed_ = std::rename(run.historyPath.chars(), run.oldPath.chars()) == 0;
        if (!renamed_) {
            fscPrint("Can't rename %s to %s\n", run.historyPath.chars(), run.oldPath.chars());
            std::fflush(fscOut());
        }
        return renamed_;
    }

    // The new history has passed its checks: the backup goes.
    void complete() {
        completed_ = true;
        ::unlink(fsc().oldPath.chars());
    }

private:
    bool renamed_ = false;
    bool completed_ = false;
};

// Opens the history for reading; answers the length of its header text.
int headerTextLength() {
    FscRun& run = fsc();
    if (run.history.open(run.historyPath.chars(), kReadMode) < 0) {
        if (run.history.error() == ENOENT) fscFatal("Module \"%s\" does not exist", run.moduleName.chars());
        fscSysFatal(&run.history, "Cannot open edit history file \"%s\"", run.historyPath.chars());
    }
    const char* text = readRecord(&run.history, 0, 'H');
    if (!text) fscFatal("Cannot read header line");
    int length = fsc().lastLineLength;
    if (length == kOldHeaderTextLength && text[length - 2] != '\r') fscFatal("Header line has wrong length");
    return length;
}

// Reads the header of the old file (text mode: its carriage returns are gone) into fsc().
void readOldHeader(RecordFile& old) {
    const char* text = readRecord(&old, 0, 'H');
    if (!text) fscFatal("Cannot read header line");
    parseHeaderText(text);
}

// Copies the old file, as text mode delivers it, into a new history file.
void copyWithoutCarriageReturns(RecordFile& old) {
    FscRun& run = fsc();
    RecordFile& history = run.history;
    if (createNewFile(&history, run.historyPath.chars(), kConvertedHistoryMode) < 0) {
        fscFatal("Opening new file failed with errno status %d", history.error());
    }
    if (old.seek(0) < 0) fscSysFatal(&old, "Seek to header line failed - history file \"%s\" damaged", run.oldPath.chars());
    if (old.copyTo(&history, -1) < 0) {
        fscFatal("Write failed with errno status %d", history.error() != 0 ? history.error() : old.error());
    }
    old.close();
    if (history.close() < 0) fscFatal("Write failed with errno status %d", history.error());
}

// Writes the new position table at the offset of the first P line, and the header.
void writeNewTable(RecordFile& history, const PositionTable& table, long tableOffset) {
    const char* path = fsc().historyPath.chars();
    if (history.seek(tableOffset) == 0) writePositionLines(&history, table, table.firstEdit, 0);
    if (history.seek(0) < 0) fscSysFatal(&history, "Seek to header line failed - history file \"%s\" damaged", path);
    writeHeaderLine(&history, table.firstEdit, table.latestEdit, tableOffset);
    if (history.flush() < 0 || history.error() != 0 || history.close() < 0) {
        fscSysFatal(&history, "Write of header line failed - history file \"%s\" damaged", path);
    }
}

// Reads the new history from its start: every B line gives its edit's offset (and converts
// the edit's names), the first P line is where the new position table goes.
void rewriteOffsets(PositionTable& table) {
    FscRun& run = fsc();
    RecordFile& history = run.history;
    if (history.open(run.historyPath.chars(), kReadWriteMode) < 0) {
        fscSysFatal(&history, "Cannot openhistory file \"%s\"", run.historyPath.chars());
    }
    EditIdConvertor convertor;
    long tableOffset = -1;
    std::vector<bool> found(static_cast<std::size_t>(table.latestEdit - table.firstEdit + 1), false);
    for (;;) {
        long offset = history.offset();
        const char* line = readRecord(&history, -1, -1);
        if (!line) fscFatal("Error reading edit");
        if (isRecordLine(line, 'P')) {
            tableOffset = offset;
            break;
        }
        if (!isRecordLine(line, 'B')) continue;
        long edit = 0;
        if (!parseNumber(line + 2, &edit) || edit < table.firstEdit || edit > table.latestEdit ||
            found[static_cast<std::size_t>(edit - table.firstEdit)]) {
            fscFatal("Error reading edit");
        }
        found[static_cast<std::size_t>(edit - table.firstEdit)] = true;
        PositionEntry& entry = table.forEdit(edit);
        entry.offset = offset;
        if (entry.names.length() > 1) {
            String rest(entry.names.chars() + 1, entry.names.length() - 1);
            entry.names = String(entry.names.chars(), 1) + convertor.convert(rest);
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) fscFatal("Edit %ld not found in history file \"%s\"", table.firstEdit + static_cast<long>(i),
                                run.historyPath.chars());
    }
    writeNewTable(history, table, tableOffset);
}

// The conversion proper, from the renamed old file to the new history.
void writeConvertedHistory() {
    FscRun& run = fsc();
    RecordFile& old = run.source;
    if (old.openText(run.oldPath.chars(), kReadMode) < 0) return;
    readOldHeader(old);
    PositionTable table = readPositionTable(&old);
    copyWithoutCarriageReturns(old);
    rewriteOffsets(table);
}

// The ordinary readers over the new history: its header, its position table with every
// offset at the B line of its edit, every edit's records, and the latest edit up to its F
// line.
void checkConvertedHistory() {
    FscRun& run = fsc();
    RecordFile& history = run.history;
    readHistoryHeader(kReadWriteMode);
    PositionTable table = readPositionTable(&history);
    for (long edit = run.firstEdit; edit <= run.latestEdit; ++edit) {
        const char* text = readRecord(&history, table.forEdit(edit).offset, 'B');
        long number = 0;
        if (!text || !parseNumber(text, &number) || number != edit) fscFatal("Not at beginning of correct edit");
    }
    if (history.seek(table.forEdit(run.firstEdit).offset) < 0 || !readRecord(&history, -1, 'B')) {
        fscFatal("Not at start of first edit");
    }
    readEdits(&history, run.firstEdit, nullptr);
    findAppendPoint(&history, table.forEdit(run.latestEdit).offset);
    history.close();
}

}  // namespace

void convertOldHistory() {
    FscRun& run = fsc();
    int length = headerTextLength();
    if (length == kHeaderTextLength) {
        run.history.close();
        return;
    }
    if (length != kOldHeaderTextLength) fscFatal("Header line has wrong length");
    run.history.close();
    OldHistoryBackup backup;
    SignalBlock signalsHeld;
    if (backup.takeHistory()) writeConvertedHistory();
    // A fresh start for the checks, as for a new module; the backup stays protected.
    fscCleanup();
    holdSignals();
    checkConvertedHistory();
    backup.complete();
}
