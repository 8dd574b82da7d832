// OldFSDir: the stored versions of one object's directory, in a 6.1 edit history or in a
// compressed history.
#include "convert/app/OldFSDir.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/TreeDoor.h"
#include "convert/FscMain.h"
#include "convert/ModuleReader.h"
#include "convert/app/EditHistoryNames.h"
#include "convert/app/RepositoryTree.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSActionRecord.h"
#include "repository/files/FSDir.h"
#include "repository/files/VersionStore.h"

#include <cerrno>

namespace {

// What every edit-history run is given: quiet ("-v 0"), the history directory ("-p").
constexpr char kVerbosityOption[] = "-v";
constexpr char kQuiet[] = "0";
constexpr char kDirectoryOption[] = "-p";

// The file store's directory operations on this directory, with its history directory's name.
class StoreDirectory : public FSDir {
public:
    // Keeps a reference to the owner, so an object of this class must not outlive it; the methods
    // below use it only as a temporary within one call.
    explicit StoreDirectory(const OldFSDir& owner) : FSDir(owner.path()), owner_(owner) {}
    // Makes the file store's operations use the same history directory name as historyDir, so what
    // they create is where the histories are looked for.
    String backupName() const override { return owner_.historyDirName(); }

private:
    const OldFSDir& owner_;
};

// A folder that cannot be made, a history that cannot be made, a version not stored.
constexpr int kNoDirectory = 11022;
constexpr int kNoHistory = 117001;
constexpr int kNotStored = 117003;

// Whether the file store answers a non-zero result for the edit-history program's run.
int fscResult(int status) { return status == 0 ? 0 : -1; }

}  // namespace

OldFSDir::OldFSDir() : directory_(currentDirString()) {}

OldFSDir::OldFSDir(const char* directory) : directory_(dirOrDot(directory)) {}

// Takes the text as it stands, unlike the constructor above, which passes it through dirOrDot.
OldFSDir::OldFSDir(const String& directory) : directory_(directory) {}

// An empty component gives the parent's own directory.
OldFSDir::OldFSDir(const OldFSDir& parent, const String& component) : directory_(parent.directory_) {
    if (!component.isEmpty()) joinPath(directory_, component);
}

OldFSDir& OldFSDir::operator=(const String& directory) {
    directory_ = directory;
    return *this;
}

OldFSDir::~OldFSDir() = default;

String OldFSDir::historyDirName() const { return FSDir::kBackupName; }

String OldFSDir::historyDir() const { return directory_ / historyDirName(); }

String OldFSDir::tmpDir() const { return directory_ / String(FSDir::kTmpName); }

// Storing and retrieving both build their keys here, for either form of history. A version stored
// under one prefix could not be found under another.
String OldFSDir::versionKey(const String& version) { return String(kVersionKeyPrefix) + version; }

// When defersAction says so, only a record of the action is handed to the transaction. Otherwise
// the directory is made at once, with 1 passed on as the force. The other operations with a force
// argument follow the same pattern.
int OldFSDir::create(int force) const {
    if (defersAction(force)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kCreateDirectory, directory_));
    return StoreDirectory(*this).create(1);
}

int OldFSDir::createWithTmp(int force) const {
    if (defersAction(force)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kCreateWithTemp, directory_));
    return StoreDirectory(*this).createWithTemp(1);
}

int OldFSDir::remove(int force) const {
    if (defersAction(force)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kRemoveDirectory, directory_));
    return StoreDirectory(*this).remove(1);
}

// The two forms can stand side by side in one history directory: an edit history is the name with
// the history extension added, a compressed history is the bare name.
int OldFSDir::ensureHistory(const String& name, int form) const {
    if (form != kEditHistory) {
        bool made = false;
        return ensureCompressed(name, made);
    }
    // A failure to make the directory shows in the steps that need it.
    if (isAccessible(directory_) != 1) create(1);
    if (isAccessible(historyDir() / (name + "." + kHistoryExtension)) == 1) return 0;
    // Forced, because the caller is about to use the history; a deferred creation would leave
    // nothing there yet.
    return createHistory(name, form, 1);
}

// made tells a history created by this call from one that was already there. It is cleared first,
// so it is also false when the creation fails.
int OldFSDir::ensureCompressed(const String& name, bool& made) const {
    made = false;
    const String history = historyDir() / name;
    if (isAccessible(history) == 1) return 0;
    // A failure to make the directory shows in the steps that need it.
    if (isAccessible(directory_) != 1) create(1);
    if (createHistory(name, kCompressed, 1) != 0) return -1;
    made = true;
    return 0;
}

// A deferred creation keeps the form as flag text in the record. A compressed history is made by
// the function of the same name outside the class, which the leading "::" selects; without it the
// call would look for a member.
int OldFSDir::createHistory(const String& name, int form, int force) const {
    if (defersAction(force)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kCreateHistory, directory_, name,
                                                      FSActionRecord::flagText(form)));
    }
    if (form != kEditHistory) return ::createHistory(historyDir(), name);
    // The edit-history program is given an initial file, so an empty temporary one is made for it.
    // Without a temporary file nothing is run.
    const PathName empty = createTempFile();
    if (empty.name().isEmpty()) return -1;
    const int status = runFsc(name.chars(), "-create", "-i", empty.fullName(), kDirectoryOption,
                              historyDir().chars(), kVerbosityOption, kQuiet, nullptr);
    // Removed before the status is looked at, so the temporary file goes away after a failed run
    // as well as after a good one.
    removeFile(empty, 1, 1);
    return fscResult(status);
}

// Makes sure of the history first, then adds the version under its key. A deferred store records
// the path of the file, not its contents.
int OldFSDir::storeVersion(const PathName& file, const String& name, const String& version, int form,
                           int force) const {
    if (defersAction(force)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kStoreVersion, directory_, file.fullName(),
                                                      name, version, FSActionRecord::flagText(form)));
    }
    if (ensureHistory(name, form) != 0) return -1;
    if (form != kEditHistory) return ::storeVersion(historyDir(), name, versionKey(version), file);
    // The null pointer ends the variable argument list and must stay last. Any non-zero exit
    // status is turned into -1, so callers see the same results for both forms.
    return fscResult(runFsc(name.chars(), "-u", "-i", file.fullName(), "-name", versionKey(version).chars(),
                            kDirectoryOption, historyDir().chars(), kVerbosityOption, kQuiet, nullptr));
}

// Stores several versions of one object in a compressed history in a single step, working on
// opened folders instead of path texts. The versions are taken by value so that their texts can be
// moved, not copied. An empty list succeeds without touching the directory.
int OldFSDir::storeTexts(std::vector<StoredText> versions, const String& name) const {
    if (versions.empty()) return 0;
    TreeFolder backup;
    if (reachHistoryDirectory(name, backup) != 0) return -1;
    std::vector<VersionText> texts;
    texts.reserve(versions.size());
    for (StoredText& each : versions) {
        texts.push_back(VersionText{versionKey(each.version), std::move(each.text), each.shown});
    }
    // Nearly every history of a run is new: it is made first, and looked for only when its
    // name is taken.
    TreeFolder history;
    // Only kHistoryTaken leads on to the existing history; any other result, success or failure,
    // is the final answer.
    const int fresh = ::storeVersionsInNewHistory(backup, name, texts, history);
    if (fresh != kHistoryTaken) return fresh;
    const int reached = reachHistory(backup, name, history);
    if (reached == kNoHistoryFolder) {
        // What a store into that history says: its map cannot be read there.
        errors().add(Message::systemError());
        // One message stands for the whole batch and names its first version: for versions 3 and
        // 4, the key of 3.
        errors().add(ERROR, kNotStored) << texts.front().key;
    }
    if (reached != 0) return -1;
    return ::storeVersions(history, texts, false);
}

// Tries to reach the history directory, makes the directories if it is missing, then tries once
// more. A refused path is kept apart from a missing one: it fails at once and nothing is created
// for it.
int OldFSDir::reachHistoryDirectory(const String& name, TreeFolder& backup) const {
    RepositoryTree::Reach reached = RepositoryTree::reach(historyDir(), backup);
    if (reached == RepositoryTree::Reach::kMissing) {
        // A failure to make the directory shows in the steps that need it.
        makeDirectories();
        reached = RepositoryTree::reach(historyDir(), backup);
    }
    if (reached == RepositoryTree::Reach::kRefused) return -1;
    if (reached == RepositoryTree::Reach::kMissing) {
        // What making the history in the missing directory says.
        errors().add(Message::systemError());
        // The messages go from the cause to the consequence: the system error, the directory that
        // is missing, then the history that could not be made.
        errors().add(ERROR, kNoDirectory) << (historyDir() / name);
        errors().add(ERROR, kNoHistory) << name << historyDir();
        return -1;
    }
    return 0;
}

// Enters the history directly from the opened folder in the usual case and resolves the full path
// only when that fails. Answers 0, -1 for a refused path, or kNoHistoryFolder, which leaves the
// messages to the caller.
int OldFSDir::reachHistory(const TreeFolder& backup, const String& name, TreeFolder& history) const {
    if (backup.entry(name).enter(history) == 0) return 0;
    // A link at the history's name, followed when it stays inside the tree.
    const RepositoryTree::Reach reached = RepositoryTree::reach(historyDir() / name, history);
    if (reached == RepositoryTree::Reach::kReached) return 0;
    return reached == RepositoryTree::Reach::kRefused ? -1 : kNoHistoryFolder;
}

// Makes this directory and the history directory inside it, but no missing parents: for "a/b/c"
// without "a/b" nothing is made. It reports no result, so the caller has to reach the directory
// again to learn whether it worked.
void OldFSDir::makeDirectories() const {
    TreeFolder directory;
    if (RepositoryTree::reach(directory_, directory) != RepositoryTree::Reach::kMissing) return;
    TreeFolder parent;
    // Trailing separators are dropped so that "a/b/" splits into the parent "a" and the name "b".
    const String path = withoutTrailingSeparators(directory_);
    if (RepositoryTree::reach(directoryOf(path), parent) != RepositoryTree::Reach::kReached) return;
    const TreeDoor made = parent.entry(fileOf(path));
    // The steps depend on each other and stop at the first failure: make the folder, set its mode,
    // then enter it so that the history directory can be made inside.
    if (made.makeDirectory() != 0 || made.setFolderMode(FSDir::kDirectoryMode) != 0 || made.enter(directory) != 0) {
        return;
    }
    const TreeDoor history = directory.entry(historyDirName());
    // The mode is set only on a folder made here; when making it fails, whatever stands at that
    // name keeps its mode.
    if (history.makeDirectory() == 0) history.setFolderMode(FSDir::kDirectoryMode);
}

// Writes the version to file, from either form, using the same key that stored it. When deferred,
// the return value tells about the recording of the action, and the file is not yet written by
// this call.
int OldFSDir::retrieveVersion(const PathName& file, const String& name, const String& version, int form,
                              int force) const {
    if (defersAction(force)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kRetrieveVersion, directory_,
                                                      file.fullName(), name, version,
                                                      FSActionRecord::flagText(form)));
    }
    if (form != kEditHistory) return ::retrieveVersion(historyDir(), name, versionKey(version), file);
    return fscResult(runFsc(name.chars(), "-e", versionKey(version).chars(), "-o", file.fullName(), "-fw",
                            kDirectoryOption, historyDir().chars(), kVerbosityOption, kQuiet, nullptr));
}

// Has no force argument and is not deferred, since the caller needs the text on return. An edit
// history is read through ModuleReader here, not by the program run that retrieveVersion uses.
int OldFSDir::retrieveText(const String& name, const String& version, int form, const PathName& shown,
                           std::string& text) const {
    if (form != kEditHistory) return ::retrieveVersionText(historyDir(), name, versionKey(version), shown, text);
    return fscResult(ModuleReader::extract(historyDir(), name, versionKey(version), shown.fullName(), text));
}
