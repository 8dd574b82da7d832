// OldFiles: the 6.1 files that a conversion leaves behind, deleted once the whole repository is
// converted.
//
// While the file converter (convert/app/FileConverter.h) stores each version in its 7.1 form,
// the 6.1 edit history it came from (name.e and name.s in the object's history directory) stays
// on disk; the converter queues both files here. The driver calls removeAll only after every
// pass has succeeded, so a failed run deletes nothing.
//
// Deletion: the entries are sorted by their full path text in byte order and each path is
// deleted once, however often it was added; names compare exactly, so two names differing in
// case are two files. Every deletion prints "removing file <path>" on standard error; a failure
// leaves removeFile's messages (SYSERR, ERROR 11027) and the walk goes on. The names go in
// that order; each file itself is freed on a worker thread once the name is gone
// (convert/app/FileRelease.h), and all of them before removeAll returns.
//
// An edit history may also hold versions that no converted row names (older edits that were
// never stored in 7.1 form). Before the two files of a queued history are deleted, its edit
// names are judged: an edit named "V" + X keeps both files, with WARNING 195025 (history path,
// edit name), unless X was stored from that history in this run or is a working file in the
// object's directory (the history directory's parent; X a plain name, so that a name such as
// "." or "../x" from a damaged history never stands for a working file). Unnamed edits address
// no version. A history whose names cannot be read is kept too, with WARNING 195084 (history
// path, the edit-history program's reason) in place of the program's messages, unless its
// history file name.e is gone: what is left of a history that an interrupted run began to
// delete is deleted. Every history kept is counted once (ConversionTotals::historyKept), for
// the line of totals.
//
// The names are read when a history is first queued (convert/ModuleReader.h: from the files
// the edit-history reader still holds when the history's versions were just read from them),
// and the list keeps of them only the edits not stored yet, usually none; the warnings and the
// working files are judged when the files go. A history is kept as its directory, once for all
// the histories in it, and its name: its files' paths are made again when they are sorted and
// deleted, so that the list holds its directory's text and some tens of bytes a history (about
// 200 B where each history has a directory of its own), however many versions are stored from
// it.
//
// A file whose folder no longer lies inside the repository directory is not deleted: each
// folder is reached again from the repository directory before its files go
// (convert/app/RepositoryTree.h), since the tree may have changed since the run wrote there,
// and the files are deleted through the folder reached; the files of a folder that leads
// outside stay with ERROR 195080. A file's link count does not matter: the name is removed.
//
// Main thread only.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "base/TreeDoor.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FileRelease;

class OldFiles {
public:
    OldFiles();
    OldFiles(const OldFiles&) = delete;
    OldFiles& operator=(const OldFiles&) = delete;
    ~OldFiles();

    // Queues path; the same path may be added several times. A path added so is deleted as it
    // is, never judged as a history.
    void add(const PathName& path);
    // Records that version was stored from the edit history name of historyDir and queues
    // the history's two files, name.s and name.e, once per history.
    void addHistory(const String& historyDir, const String& name, const String& version);
    // The same for a history that an earlier run began to delete: only those of its two files
    // that are still there are queued.
    void addHistoryLeft(const String& historyDir, const String& name, const String& version);
    // Deletes every listed file once (see above). The entries stay listed.
    void removeAll();

    // The number of paths queued, a history's files each once, and the path at index, in the
    // order they were first queued.
    int count() const;
    std::string path(int index) const;
    // Forgets every entry.
    void clear();

private:
    // A queued history: its folder's number, the offset of its name in names_, its undecided
    // record (or none), which of its files are queued, and, once decided, whether it stays.
    struct History {
        std::uint32_t folder = 0;
        std::uint32_t name = 0;
        std::uint32_t undecided = UINT32_MAX;
        std::uint8_t files = 0;
        std::int8_t kept = -1;
    };
    struct Undecided;
    struct Removal;
    // The folder whose files removeAll deletes, reached from the repository directory.
    class ReachedFolder {
    public:
        // Reaches folder unless it is the one reached last: whether its files may go. verdict
        // becomes 0 for a folder refused (after the messages), 1 for one reached or missing.
        bool reach(const String& folder, std::int8_t& verdict);
        // Deletes path, a file of the folder reached (the messages of a removal when it fails),
        // the file itself let go of through release (convert/app/FileRelease.h).
        void removeFile(const PathName& path, FileRelease& release) const;

    private:
        std::string text_;
        TreeFolder folder_;
        // The errno of a folder found missing, else 0.
        int missingError_ = 0;
    };

    // The index of the folder text, kept once.
    std::uint32_t folderOf(const String& folder);
    // The history of name in the folder, queued anew (with its edit names read) when it is
    // not listed yet.
    History& historyOf(const String& historyDir, const String& name);
    // Reads the edit names of a history queued anew: the edits not stored yet, or the reason
    // its names cannot be read.
    void readNames(History& history, const String& historyDir, const String& name);
    // Records version as stored from history.
    void stored(History& history, const String& version);
    const char* nameOf(const History& history) const;
    PathName fileOf(const History& history, const char* extension) const;
    // Whether history stays, decided once; a kept history gets its warnings when it is decided.
    bool keeps(History& history);
    bool decide(const History& history);
    // The slot of the index of histories holding history number index or, when absent, the
    // free slot for it.
    std::size_t slotOf(std::uint32_t folder, const char* name) const;
    void growIndex();
    // The files to delete in byte order of their paths.
    std::vector<Removal> removals() const;
    // Whether a's path comes before b's in byte order.
    bool before(const Removal& a, const Removal& b) const;

    // The folders, each once (a deque, which never moves them), and their numbers by their
    // texts.
    std::deque<std::string> folders_;
    std::unordered_map<std::string_view, std::uint32_t> folderNumbers_;
    // The names of the histories, each followed by a NUL.
    std::string names_;
    std::vector<History> histories_;
    // What is still to be judged of some histories, by their undecided index.
    std::vector<std::unique_ptr<Undecided>> undecided_;
    // The histories by folder and name: an open-addressing table of their numbers plus one
    // (0 for a free slot).
    std::vector<std::uint32_t> index_;
    // The paths added as they are.
    std::vector<PathName> plain_;
    // The entries in the order they were queued: a history's number, or a plain path's number
    // with kPlainMark.
    std::vector<std::uint32_t> order_;
};

// The process-wide list, made on first use.
OldFiles& obsoleteFiles();
