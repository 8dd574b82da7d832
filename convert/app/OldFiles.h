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
// leaves removeFile's messages (SYSERR, ERROR 11027) and the walk goes on.
//
// An edit history may also hold versions that no converted row names (older edits that were
// never stored in 7.1 form). Before the two files of a queued history are deleted, its edit
// names are read: an edit named "V" + X keeps both files, with WARNING 195025 (history path,
// edit name), unless X was stored from that history in this run or is a working file in the
// object's directory (the history directory's parent; X a plain name, so that a name such as
// "." or "../x" from a damaged history never stands for a working file). Unnamed edits address
// no version. A history whose names cannot be read is kept too, with WARNING 195084 (history
// path, the edit-history program's reason) in place of the program's messages, unless its
// history file name.e is gone: what is left of a history that an interrupted run began to
// delete is deleted. Every history kept is counted once (ConversionTotals::historyKept), for
// the line of totals.
//
// A file whose folder no longer lies inside the repository directory is not deleted: each
// folder is judged again before its files go (convert/app/RepositoryTree.h), since the tree
// may have changed since the run wrote there; the files stay with ERROR 195080.
//
// The list owns its entries (copies made by add) and deletes them when it is destroyed. Main
// thread only.
#pragma once

#include "base/PathName.h"
#include "base/QZList.h"
#include "base/String.h"

#include <map>
#include <string>

class OldFiles : public QZList<PathName> {
public:
    OldFiles();
    // The entries are owned: a copy would delete them twice.
    OldFiles(const OldFiles&) = delete;
    OldFiles& operator=(const OldFiles&) = delete;
    ~OldFiles();

    // Appends a copy of path; the same path may be added several times.
    void add(const PathName& path);
    // Records that version was stored from the edit history name of historyDir and queues
    // the history's two files, name.s and name.e, once per history.
    void addHistory(const String& historyDir, const String& name, const String& version);
    // The same for a history that an earlier run began to delete: only those of its two files
    // that are still there are queued.
    void addHistoryLeft(const String& historyDir, const String& name, const String& version);
    // Deletes every listed file once (see above). The entries stay listed.
    void removeAll();

private:
    // Whether the queued history base (directory and name, without extension) must stay,
    // decided once per history; a kept history gets its warnings when it is decided.
    bool keepsHistory(const std::string& base);
    bool decideHistory(const std::string& base);

    // History base -> the version names stored from it in this run, each followed by a NUL:
    // one text per history, a few bytes a version, since a run may store many versions.
    std::map<std::string, std::string> stored_;
    // History base -> whether it stays.
    std::map<std::string, bool> kept_;
    // History base -> where its two files were queued in the list.
    std::map<std::string, int> queuedAt_;
};

// The process-wide list, made on first use.
OldFiles& obsoleteFiles();
