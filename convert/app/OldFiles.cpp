// OldFiles: the queued 6.1 files and their deletion at the end of a run.
#include "convert/app/OldFiles.h"

#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/ConversionTotals.h"
#include "convert/ModuleReader.h"
#include "convert/SafePoint.h"
#include "convert/app/EditHistoryNames.h"
#include "convert/app/FileRelease.h"
#include "convert/app/DescriptorText.h"
#include "convert/app/RepositoryTree.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>
#include <unordered_set>

namespace {

// A history whose named edits are not all converted.
constexpr int kUnconvertedEdit = 195025;
// A history whose edit names cannot be read.
constexpr int kUnreadableHistory = 195084;
// A file that cannot be removed.
constexpr int kFileNotRemoved = 11027;
// An edit named "V" + X holds version X (names are stored in lower case).
constexpr char kVersionPrefix = 'v';
// A history's files queued, one bit each.
constexpr std::uint8_t kSourceQueued = 1;
constexpr std::uint8_t kHistoryQueued = 2;
// A history's two files in the order they are queued, with their bits.
struct HistoryFile {
    std::uint8_t bit;
    const char* extension;
    const char* dotted;  // "." and the extension, as the file's path ends
};
constexpr HistoryFile kHistoryFiles[] = {{kSourceQueued, kSourceExtension, ".s"},
                                         {kHistoryQueued, kHistoryExtension, ".e"}};
// No undecided record (History::undecided).
constexpr std::uint32_t kNone = UINT32_MAX;
// An entry of the queue order that is a path added as it is.
constexpr std::uint32_t kPlainMark = 0x80000000u;
// The smallest index of histories, and how full it may grow (one half).
constexpr std::size_t kSmallestIndex = 16;

// Whether version names an entry of a directory by itself: not empty, no separator, not "."
// or "..". Only such a name can be a working file beside the history.
bool isPlainName(const std::string& version) {
    return !version.empty() && version != "." && version != ".." && version.find('/') == std::string::npos;
}

// Whether a message from index mark on is the refusal of a file that is no regular file.
bool refusedSince(int mark) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int refusal = FileForReading::refusalReport();
    for (int i = mark; refusal != 0 && i < errors.count(); ++i) {
        if (errors.at(i).number() == refusal) return true;
    }
    return false;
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

// What follows folder in the full path of a file of it before the file's name: a '/', none
// after an empty folder or one ending in '/' (as PathName::fullName joins them).
std::string_view separatorAfter(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? std::string_view() : std::string_view("/");
}

std::size_t hashOf(std::uint32_t folder, const char* name) {
    return std::hash<std::string_view>()(std::string_view(name)) * 31 + folder;
}

// A path as up to four pieces of text that follow one another.
constexpr std::size_t kPieces = 4;
struct Pieces {
    std::string_view part[kPieces];
};

// Whether a comes before b in byte order of their whole texts.
bool before(const Pieces& a, const Pieces& b) {
    std::size_t ia = 0, ib = 0, oa = 0, ob = 0;
    for (;;) {
        while (ia < kPieces && oa == a.part[ia].size()) ++ia, oa = 0;
        while (ib < kPieces && ob == b.part[ib].size()) ++ib, ob = 0;
        if (ia == kPieces || ib == kPieces) return ia == kPieces && ib != kPieces;
        const std::size_t n = std::min(a.part[ia].size() - oa, b.part[ib].size() - ob);
        const int order = std::memcmp(a.part[ia].data() + oa, b.part[ib].data() + ob, n);
        if (order != 0) return order < 0;
        oa += n;
        ob += n;
    }
}

}  // namespace

// What a history's deletion still has to judge: the edits named for versions not stored when
// it was queued (in the order of the history's names, each as often as it is named) with the
// versions among them still not stored, or the reason its names cannot be read.
struct OldFiles::Undecided {
    std::vector<std::string> unconverted;
    std::unordered_set<std::string> waiting;
    bool unreadable = false;
    std::string reason;
};

// One file to delete: a history's file, or a path added as it is.
// Eight bytes each, since a run deletes two files a history: the paths are made again from
// the list when the files are sorted and deleted.
struct OldFiles::Removal {
    std::uint32_t entry;
    std::int32_t file;  // the index of the history's file in kHistoryFiles, -1 for a path added as it is

    const char* extension() const { return file < 0 ? nullptr : kHistoryFiles[file].extension; }
};

OldFiles::OldFiles() = default;

const char* OldFiles::nameOf(const History& history) const { return names_.c_str() + history.name; }

OldFiles::~OldFiles() = default;

void OldFiles::add(const PathName& path) {
    order_.push_back(static_cast<std::uint32_t>(plain_.size()) | kPlainMark);
    plain_.push_back(path);
}

std::uint32_t OldFiles::folderOf(const String& folder) {
    const auto known = folderNumbers_.find(std::string_view(folder.chars()));
    if (known != folderNumbers_.end()) return known->second;
    const auto number = static_cast<std::uint32_t>(folders_.size());
    folders_.emplace_back(folder.chars());
    folderNumbers_.emplace(folders_.back(), number);
    return number;
}

std::size_t OldFiles::slotOf(std::uint32_t folder, const char* name) const {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hashOf(folder, name) & mask;
    while (index_[slot] != 0) {
        const History& history = histories_[index_[slot] - 1];
        if (history.folder == folder && std::strcmp(nameOf(history), name) == 0) return slot;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void OldFiles::growIndex() {
    if ((histories_.size() + 1) * 2 <= index_.size()) return;
    index_.assign(std::max(kSmallestIndex, index_.size() * 2), 0);
    for (std::size_t i = 0; i < histories_.size(); ++i) {
        index_[slotOf(histories_[i].folder, nameOf(histories_[i]))] = static_cast<std::uint32_t>(i + 1);
    }
}

OldFiles::History& OldFiles::historyOf(const String& historyDir, const String& name) {
    growIndex();
    const std::uint32_t folder = folderOf(historyDir);
    const std::size_t slot = slotOf(folder, name.chars());
    if (index_[slot] != 0) return histories_[index_[slot] - 1];
    History history;
    history.folder = folder;
    history.name = static_cast<std::uint32_t>(names_.size());
    names_.append(name.chars());
    names_.push_back('\0');
    histories_.push_back(history);
    index_[slot] = static_cast<std::uint32_t>(histories_.size());
    order_.push_back(static_cast<std::uint32_t>(histories_.size() - 1));
    return histories_.back();
}

void OldFiles::readNames(History& history, const String& historyDir, const String& name) {
    auto undecided = std::make_unique<Undecided>();
    std::vector<std::string> names;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (ModuleReader::editNames(historyDir, name, names) != 0) {
        undecided->unreadable = true;
        undecided->reason = textsSince(mark);
        // A file that is no regular file where the history should be is no damage a warning
        // covers: its refusal stays on the stack, and the run ends with it.
        if (!refusedSince(mark)) errors.removeFrom(mark);
    }
    for (const std::string& editName : names) {
        if (editName.size() < 2 || editName[0] != kVersionPrefix) continue;
        undecided->unconverted.push_back(editName);
        undecided->waiting.insert(editName.substr(1));
    }
    if (!undecided->unreadable && undecided->unconverted.empty()) return;
    history.undecided = static_cast<std::uint32_t>(undecided_.size());
    undecided_.push_back(std::move(undecided));
}

void OldFiles::stored(History& history, const String& version) {
    if (history.undecided == kNone) return;
    std::unique_ptr<Undecided>& undecided = undecided_[history.undecided];
    undecided->waiting.erase(version.chars());
    if (undecided->unreadable || !undecided->waiting.empty()) return;
    // Every version its edits name is stored: nothing is left to judge.
    undecided.reset();
    history.undecided = kNone;
}

void OldFiles::addHistory(const String& historyDir, const String& name, const String& version) {
    const std::size_t known = histories_.size();
    History& history = historyOf(historyDir, name);
    if (histories_.size() != known) readNames(history, historyDir, name);
    history.files |= kSourceQueued | kHistoryQueued;
    stored(history, version);
}

void OldFiles::addHistoryLeft(const String& historyDir, const String& name, const String& version) {
    const bool source = isAccessible(PathName(historyDir, name, kSourceExtension).fullName()) == 1;
    const bool whole = isAccessible(PathName(historyDir, name, kHistoryExtension).fullName()) == 1;
    if (!source && !whole) return;
    const std::size_t known = histories_.size();
    History& history = historyOf(historyDir, name);
    // Without its history file a history has no names to judge: what is left of it goes.
    if (histories_.size() != known && whole) readNames(history, historyDir, name);
    history.files |= (source ? kSourceQueued : 0) | (whole ? kHistoryQueued : 0);
    stored(history, version);
}

PathName OldFiles::fileOf(const History& history, const char* extension) const {
    return PathName(String(folders_[history.folder].c_str()), String(nameOf(history)), String(extension));
}

int OldFiles::count() const {
    int paths = 0;
    for (std::uint32_t entry : order_) {
        if ((entry & kPlainMark) != 0) {
            ++paths;
        } else {
            const std::uint8_t files = histories_[entry].files;
            paths += ((files & kSourceQueued) != 0) + ((files & kHistoryQueued) != 0);
        }
    }
    return paths;
}

std::string OldFiles::path(int index) const {
    for (std::uint32_t entry : order_) {
        if ((entry & kPlainMark) != 0) {
            if (index-- == 0) return plain_[entry & ~kPlainMark].fullName();
            continue;
        }
        const History& history = histories_[entry];
        for (const HistoryFile& file : kHistoryFiles) {
            if ((history.files & file.bit) != 0 && index-- == 0) return fileOf(history, file.extension).fullName();
        }
    }
    return std::string();
}

void OldFiles::clear() {
    folders_.clear();
    folderNumbers_.clear();
    names_.clear();
    histories_.clear();
    undecided_.clear();
    index_.clear();
    plain_.clear();
    order_.clear();
}

bool OldFiles::before(const Removal& a, const Removal& b) const {
    const auto piecesOf = [this](const Removal& removal) {
        if (removal.file < 0) return Pieces{{plain_[removal.entry].fullName(), {}, {}, {}}};
        const History& history = histories_[removal.entry];
        const std::string& folder = folders_[history.folder];
        return Pieces{{folder, separatorAfter(folder), nameOf(history), kHistoryFiles[removal.file].dotted}};
    };
    return ::before(piecesOf(a), piecesOf(b));
}

std::vector<OldFiles::Removal> OldFiles::removals() const {
    std::vector<Removal> files;
    files.reserve(static_cast<std::size_t>(count()));
    for (std::uint32_t i = 0; i < plain_.size(); ++i) files.push_back(Removal{i, -1});
    for (std::uint32_t i = 0; i < histories_.size(); ++i) {
        for (std::int32_t file = 0; file < 2; ++file) {
            if ((histories_[i].files & kHistoryFiles[file].bit) != 0) files.push_back(Removal{i, file});
        }
    }
    std::sort(files.begin(), files.end(), [this](const Removal& a, const Removal& b) { return before(a, b); });
    return files;
}

void OldFiles::removeAll() {
    const std::vector<Removal> files = removals();
    // Each folder judged again, once: the tree may have changed since the run wrote there. The
    // verdicts on the histories' folders go by their numbers, so that they cost a byte each.
    // The files are deleted through the folder reached, reached again for the files of each
    // run of them in one folder.
    std::vector<std::int8_t> verdicts(folders_.size(), -1);
    std::map<std::string, std::int8_t> otherFolders;
    ReachedFolder reached;
    FileRelease release;
    const Removal* previous = nullptr;
    for (const Removal& file : files) {
        // A run stopped here leaves the files not yet deleted for a rerun or for the hand.
        safePoint();
        if (previous != nullptr && !before(*previous, file)) continue;
        previous = &file;
        const char* extension = file.extension();
        const PathName path = extension != nullptr ? fileOf(histories_[file.entry], extension) : plain_[file.entry];
        const String folder = dirOrDot(path.dir());
        const auto known =
            extension != nullptr ? folderNumbers_.end() : folderNumbers_.find(std::string_view(folder.chars()));
        std::int8_t& verdict = extension != nullptr || known != folderNumbers_.end()
                                   ? verdicts[extension != nullptr ? histories_[file.entry].folder : known->second]
                                   : otherFolders.emplace(folder.chars(), -1).first->second;
        if (verdict == 0 || !reached.reach(folder, verdict)) continue;
        if (extension != nullptr && keeps(histories_[file.entry])) continue;
        std::cerr << "removing file " + std::string(path.fullName()) + "\n";
        reached.removeFile(path, release);
    }
    release.finish();
}

bool OldFiles::ReachedFolder::reach(const String& folder, std::int8_t& verdict) {
    if (text_ == folder.chars()) return true;
    text_ = folder.chars();
    const RepositoryTree::Reach reach = RepositoryTree::reach(folder, folder_);
    missingError_ = reach == RepositoryTree::Reach::kMissing ? errno : 0;
    if (reach == RepositoryTree::Reach::kRefused) text_.clear();
    verdict = reach == RepositoryTree::Reach::kRefused ? 0 : 1;
    return verdict == 1;
}

void OldFiles::ReachedFolder::removeFile(const PathName& path, FileRelease& release) const {
    if (missingError_ == 0) {
        const TreeDoor door = folder_.entry(path.nameAndExtension());
        // The name goes now; the file, once the descriptor held on it is closed.
        const int held = FileRelease::hold(folder_.descriptor(), door.atName());
        door.removeFile();
        release.release(held);
        return;
    }
    // No folder, no file: the message a removal by its path gives.
    errno = missingError_;
    pushFileSystemError(kFileNotRemoved, path.fullName());
}

bool OldFiles::keeps(History& history) {
    if (history.kept < 0) {
        history.kept = decide(history) ? 1 : 0;
        if (history.kept == 1) ConversionTotals::historyKept();
    }
    return history.kept == 1;
}

bool OldFiles::decide(const History& history) {
    if (history.undecided == kNone) return false;
    const Undecided& undecided = *undecided_[history.undecided];
    const String historyPath = fileOf(history, kHistoryExtension).fullName();
    // Nothing to judge: the history file of an earlier run's deletion is gone already. A look
    // that fails (a link there that leads to itself, a read error) is no absence: the history
    // is judged and kept beside the system's reason.
    if (isAccessible(historyPath) == 0) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (undecided.unreadable) {
        // One warning that names the history, with the program's reason in it.
        errors.add(WARNING, kUnreadableHistory) << historyPath << undecided.reason.c_str();
        return true;
    }
    const String objectDir = directoryOf(String(folders_[history.folder].c_str()));
    bool keep = false;
    for (const std::string& editName : undecided.unconverted) {
        const std::string version = editName.substr(1);
        if (undecided.waiting.count(version) == 0) continue;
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
