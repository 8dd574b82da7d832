// OldFiles: the queued 6.1 files and their deletion at the end of a run.
#include "convert/app/OldFiles.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/ConversionTotals.h"
#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/SafePoint.h"
#include "convert/app/RepositoryTree.h"

#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// A history whose named edits are not all converted.
constexpr int kUnconvertedEdit = 195025;
// A history whose edit names cannot be read.
constexpr int kUnreadableHistory = 195084;
// The two files of an edit history.
constexpr char kHistoryExtension[] = "e";
constexpr char kSourceExtension[] = "s";
// An edit named "V" + X holds version X (names are stored in lower case).
constexpr char kVersionPrefix = 'v';

bool isHistoryFile(const PathName& path) {
    return path.ext() == kHistoryExtension || path.ext() == kSourceExtension;
}

// Whether version names an entry of a directory by itself: not empty, no separator, not "."
// or "..". Only such a name can be a working file beside the history.
bool isPlainName(const std::string& version) {
    return !version.empty() && version != "." && version != ".." && version.find('/') == std::string::npos;
}

int byFullName(PathName* a, PathName* b) { return std::strcmp(a->fullName(), b->fullName()); }

// Appends version to the names stored from a history (see stored_).
void recordStored(std::string& names, const String& version) {
    names.append(version.chars());
    names.push_back('\0');
}

// The names recorded by recordStored, as a set.
std::set<std::string> storedNames(const std::string& names) {
    std::set<std::string> set;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) set.emplace(names.c_str() + at);
    return set;
}

// The history's directory and name without extension: the key of its records.
std::string historyBase(const String& historyDir, const String& name) {
    return PathName(historyDir, name, String()).directoryAndName().chars();
}

// The texts of the messages from index mark on, the newest first, joined by ": ".
std::string textsSince(int mark) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    std::string texts;
    for (int i = errors.count() - 1; i >= mark; --i) {
        if (!texts.empty()) texts += ": ";
        texts += errors.at(i).text().chars();
    }
    return texts;
}

// The edit names of the module name in historyDir, most recent edit first; false when the
// history cannot be read (the program's messages are on the stack).
bool readEditNames(const String& historyDir, const String& name, std::vector<std::string>& names) {
    FscRun& run = fsc();
    run.resetRun();
    run.verbosity = 0;
    run.storageDirectory = historyDir;
    run.setModule(name);
    const int failed = fscModuleScope([&run, &names] {
        readHistoryHeader(0);
        const PositionTable table = readPositionTable(&run.history);
        for (std::size_t i = 1; i < table.entries.size(); ++i) {
            std::istringstream words(table.entries[i].names.chars());
            std::string word;
            while (words >> word) names.push_back(word);
        }
    });
    if (failed == 0) fscCleanup();
    run.resetRun();
    return failed == 0;
}

}  // namespace

OldFiles::OldFiles() : QZList<PathName>(0, -1) {}

OldFiles::~OldFiles() { clearAndDestroy(); }

void OldFiles::add(const PathName& path) { append(new PathName(path)); }

void OldFiles::addHistory(const String& historyDir, const String& name, const String& version) {
    const std::string base = historyBase(historyDir, name);
    recordStored(stored_[base], version);
    const PathName source(historyDir, name, kSourceExtension);
    // A history's files are queued once while the list holds them: one entry per version
    // would hold two paths for every version stored.
    const auto queued = queuedAt_.find(base);
    if (queued != queuedAt_.end() && queued->second < count() &&
        std::strcmp(at(queued->second)->fullName(), source.fullName()) == 0) {
        return;
    }
    queuedAt_[base] = count();
    add(source);
    add(PathName(historyDir, name, kHistoryExtension));
}

void OldFiles::addHistoryLeft(const String& historyDir, const String& name, const String& version) {
    recordStored(stored_[historyBase(historyDir, name)], version);
    for (const char* extension : {kSourceExtension, kHistoryExtension}) {
        const PathName file(historyDir, name, extension);
        if (isAccessible(file.fullName()) == 1) add(file);
    }
}

void OldFiles::removeAll() {
    sort(&byFullName);
    // Each folder judged again, once: the tree may have changed since the run wrote there.
    std::map<std::string, bool> inside;
    const PathName* previous = nullptr;
    for (int i = 0; i < count(); ++i) {
        // A run stopped here leaves the files not yet deleted for a rerun or for the hand.
        safePoint();
        const PathName* entry = at(i);
        if (previous != nullptr && std::strcmp(previous->fullName(), entry->fullName()) == 0) continue;
        previous = entry;
        const String folder = dirOrDot(entry->dir());
        auto judged = inside.find(folder.chars());
        if (judged == inside.end()) {
            judged = inside.emplace(folder.chars(), RepositoryTree::checkFolderAgain(folder) == 0).first;
        }
        if (!judged->second) continue;
        if (isHistoryFile(*entry) && keepsHistory(entry->directoryAndName().chars())) continue;
        std::cerr << "removing file " << entry->fullName() << "\n";
        removeFile(*entry);
    }
}

bool OldFiles::keepsHistory(const std::string& base) {
    if (stored_.count(base) == 0) return false;
    auto decided = kept_.find(base);
    if (decided == kept_.end()) {
        decided = kept_.emplace(base, decideHistory(base)).first;
        if (decided->second) ConversionTotals::historyKept();
    }
    return decided->second;
}

bool OldFiles::decideHistory(const std::string& base) {
    const String historyDir = directoryOf(String(base.c_str()));
    const String name = fileOf(String(base.c_str()));
    const String historyPath = PathName(historyDir, name, kHistoryExtension).fullName();
    // Nothing to read: the history file of an earlier run's deletion is gone already.
    if (isAccessible(historyPath) != 1) return false;
    std::vector<std::string> names;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (!readEditNames(historyDir, name, names)) {
        // One warning that names the history, with the program's reason in it.
        const std::string reason = textsSince(mark);
        errors.removeFrom(mark);
        errors.add(WARNING, kUnreadableHistory) << historyPath << reason.c_str();
        return true;
    }
    const String objectDir = directoryOf(historyDir);
    const std::set<std::string> stored = storedNames(stored_[base]);
    bool keep = false;
    for (const std::string& editName : names) {
        if (editName.size() < 2 || editName[0] != kVersionPrefix) continue;
        const std::string version = editName.substr(1);
        if (stored.count(version) != 0) continue;
        if (isPlainName(version) && isAccessible(objectDir / String(version.c_str())) == 1) continue;
        errors.add(WARNING, kUnconvertedEdit) << historyPath << editName.c_str();
        keep = true;
    }
    return keep;
}

OldFiles& obsoleteFiles() {
    static OldFiles files;
    return files;
}
