// -create: the source file and the history of a new module, and the shared writers of a new
// edit's record and of normalised copies. See convert/CreateModule.h.
#include "convert/CreateModule.h"

#include "base/ZQHost.h"
#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"
#include "convert/RecordFile.h"
#include "convert/SignalBlock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Permissions of the files a module is made of, before the umask.
constexpr unsigned kModuleFileMode = 0666;
// Write-only mode of RecordFile.
constexpr int kWriteMode = 1;
// Room for a ctime text ("Thu Jan  1 00:00:00 1970\n" and the zero) with some to spare.
constexpr int kCtimeBufferSize = 32;
// The first edit of a new module and where its B line stands (right after the header).
constexpr long kFirstEdit = 1;
constexpr long kFirstEditOffset = kHeaderLineLength;

// The files a creation has made; removed again unless the creation completed.
class CreatedFiles {
public:
    CreatedFiles() = default;
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;
    ~CreatedFiles() {
        if (kept_) return;
        for (const String& path : paths_) ::unlink(path.chars());
    }

    void add(const String& path) { paths_.push_back(path); }
    void keep() { kept_ = true; }

private:
    std::vector<String> paths_;
    bool kept_ = false;
};

// 1 when path can be opened (it exists), 0 when it does not exist, -1 when it cannot be
// opened for another reason (the error is in probe).
int probeFile(const String& path, RecordFile& probe) {
    if (probe.open(path.chars(), 0) == 0) {
        probe.close();
        return 1;
    }
    return probe.error() == ENOENT ? 0 : -1;
}

// Fails the creation when the history or the source file of the module is there already.
void checkModuleAbsent() {
    FscRun& run = fsc();
    const char* module = run.moduleName.chars();
    RecordFile probe;
    int found = probeFile(run.historyPath, probe);
    if (found > 0) fscFatal("Module \"%s\" already exists as \"%s\"", module, run.basePath.chars());
    if (found < 0) fscSysFatal(&probe, "History file \"%s\" cannot be opened", run.historyPath.chars());
    found = probeFile(run.sourcePath, probe);
    if (found > 0) fscFatal("Source for module \"%s\" already exists as \"%s\"", module, run.basePath.chars());
    if (found < 0) fscSysFatal(&probe, "Source file \"%s\" cannot be opened", run.sourcePath.chars());
}

void writeSource(RecordFile* input, const char* inputName, CreatedFiles& created) {
    FscRun& run = fsc();
    const char* path = run.sourcePath.chars();
    if (createNewFile(&run.source, path, kModuleFileMode) < 0) {
        fscSysFatal(&run.source, "Cannot create source file \"%s\"", path);
    }
    created.add(run.sourcePath);
    if (run.verbosity >= 2) fscPrint("[Copying \"%s\" to \"%s\"]\n", inputName, path);
    if (run.source.printf("%c %ld\n", 'B', kFirstEdit) < 0) {
        fscSysFatal(&run.source, "Cannot write header line for source file \"%s\"", path);
    }
    if (copyNormalised(input, &run.source) < 0) {
        fscSysFatal(input->error() != 0 ? input : &run.source, "Error during copy of \"%s\" to \"%s\"", inputName,
                    path);
    }
    if (run.source.close() < 0) fscSysFatal(&run.source, "Error closing \"%s\"", path);
    if (input->close() < 0) fscSysFatal(input, "Error closing \"%s\"", inputName);
}

void writeHistory(const RemarkList& remarks, const char* editName, const char* user, CreatedFiles& created) {
    FscRun& run = fsc();
    const char* path = run.historyPath.chars();
    if (run.verbosity >= 2) fscPrint("[Creating history file \"%s\"]\n", path);
    RecordFile& history = run.history;
    if (createNewFile(&history, path, kModuleFileMode) < 0) fscSysFatal(&history, "Cannot create history file \"%s\"", path);
    created.add(run.historyPath);
    PositionTable table;
    table.firstEdit = table.latestEdit = kFirstEdit;
    table.entries.resize(2);
    table.forEdit(kFirstEdit) = PositionEntry{kFirstEditOffset, editName ? String(editName) : String()};
    // A failed write keeps its error in the file, and the close reports it.
    writeHeaderLine(&history, kFirstEdit, kFirstEdit, 0);
    writeEditRecord(&history, remarks, kFirstEdit, user);
    long tableOffset = history.offset();
    writePositionLines(&history, table, kFirstEdit, 0);
    if (history.seek(0) == 0) writeHeaderLine(&history, kFirstEdit, kFirstEdit, tableOffset);
    if (history.close() < 0) fscSysFatal(&history, "Cannot write initial history file \"%s\"", path);
}

}  // namespace

const char* editUserName() {
    const char* user = ZQ_Host::userName();
    if (*user == '\0') fscEndModule();
    return user;
}

int createNewFile(RecordFile* file, const char* path, unsigned permissions) {
    int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions));
    if (descriptor < 0) {
        file->discard();
        file->putError(errno);
        return -1;
    }
    if (file->attach(descriptor, kWriteMode) < 0) {
        ::close(descriptor);
        ::unlink(path);
        return -1;
    }
    return 0;
}

int writeEditRecord(RecordFile* history, const RemarkList& remarks, long n, const char* user) {
    std::time_t now = std::time(nullptr);
    char date[kCtimeBufferSize];
    if (!::ctime_r(&now, date)) {
        history->putError(EOVERFLOW);
        return -1;
    }
    if (history->printf("%c %ld\n", 'B', n) < 0) return -1;
    if (history->printf("%c %s   %s", 'R', user, date) < 0) return -1;
    for (const String& remark : remarks) {
        if (history->printf("%c ", 'R') < 0 || history->write(remark.chars(), remark.length()) < 0) return -1;
    }
    if (history->printf("%c 0\n", 'F') < 0) return -1;
    return history->printf("%c %ld 0 0\n", 'E', n);
}

int copyNormalised(RecordFile* from, RecordFile* to) {
    for (int line = 0; line < fsc().keywordLines; ++line) {
        int length = 0;
        const char* text = from->readLine(&length);
        if (!text) return from->error() != 0 ? -1 : 0;
        String rewritten;
        int written = rewriteKeywordLine(text, length, nullptr, rewritten)
                          ? to->write(rewritten.chars(), rewritten.length())
                          : to->write(text, static_cast<std::size_t>(length));
        if (written < 0) return -1;
    }
    return from->copyTo(to, -1);
}

void createModule(const char* input, const char* editName) {
    FscRun& run = fsc();
    if (fscIsDirectory(input)) fscFatal("Filename \"%s\" is a directory", input);
    checkModuleAbsent();
    const char* user = editUserName();
    RecordFile initial;
    if (initial.open(input, 0) < 0) fscSysFatal(&initial, "Cannot open initial source file \"%s\"", input);
    if (run.verbosity >= 1) fscPrint("Creating new module \"%s\" from initial file \"%s\"\n", run.moduleName.chars(), input);
    // The remarks come first: "!q" leaves nothing behind.
    RemarkList remarks = readRemarks(run.moduleName.chars(), runRemarkFile(), kFirstEdit);
    CreatedFiles created;
    SignalBlock signalsHeld;
    writeSource(&initial, input, created);
    writeHistory(remarks, editName, user, created);
    created.keep();
    if (run.verbosity >= 2) {
        fscPrint("[Creation complete]\n");
        std::fflush(fscOut());
    }
}
