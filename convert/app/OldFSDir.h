// OldFSDir: one object's directory in the file store of a 6.1 repository, with its history
// directory "BACKUP", as the conversion reads and writes the stored versions in it.
//
// A stored version lives in one of two history forms, chosen by the form flag of every
// operation:
//   kEditHistory (0)  a 6.1 edit history: the files name.e and name.s in the history directory,
//                     handled by the edit-history program run in process (convert/FscMain.h);
//   kCompressed (1)   a compressed history of the current release: the directory name in the
//                     history directory (repository/files/VersionStore.h).
// The history name is the object's on-disk name; a version is addressed by the key "V" and the
// version's name.
//
// Every operation that changes the disk takes a flag force. While a repository transaction is
// active and force is 0, nothing is done on disk: the operation hands one file-system action
// (repository/files/FSActionRecord.h; the form as "0" or "1") to Transaction::doFSAction and
// answers its result. Otherwise it works at once. The conversion passes force 1 everywhere.
// Each answers 0, or -1 with the messages of the file operations, of the edit-history program
// or of the compressed store. Directories are made with mode 0755, none world-writable.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "base/TreeDoor.h"

#include <string>
#include <vector>

class OldFSDir {
public:
    enum Form : int { kEditHistory = 0, kCompressed = 1 };

    // The directory ".".
    OldFSDir();
    // The text, or "." when it is empty.
    explicit OldFSDir(const char* directory);
    // The directory text as it is.
    explicit OldFSDir(const String& directory);
    OldFSDir(const OldFSDir& other) = default;
    // The parent's directory joined with component; an empty component keeps it.
    OldFSDir(const OldFSDir& parent, const String& component);
    OldFSDir& operator=(const OldFSDir& other) = default;
    OldFSDir& operator=(const String& directory);
    virtual ~OldFSDir();

    // The name of the history directory: "BACKUP".
    virtual String historyDirName() const;

    const String& path() const { return directory_; }
    // The directory joined with historyDirName().
    String historyDir() const;
    // The directory joined with "tmp".
    String tmpDir() const;

    // The directory and its history directory. Action 103 (directory).
    int create(int force) const;
    // Also the temporary directory. Action 104 (directory).
    int createWithTmp(int force) const;
    // The directory with everything below it. Action 105 (directory).
    int remove(int force) const;

    // Makes sure the directory, its history directory and the history name exist: a history
    // of form 0 is there when name.e is, one of form 1 when the directory name is.
    int ensureHistory(const String& name, int form) const;
    // A new, empty history name. Action 106 (directory, name, form).
    int createHistory(const String& name, int form, int force) const;
    // Stores file as version "V" + version of history name, making the directory and the
    // history first when they are missing. Action 107 (directory, file, name, version, form).
    int storeVersion(const PathName& file, const String& name, const String& version, int form,
                     int force) const;
    // One version for storeTexts: its name, its bytes, and the file they stand for in the
    // messages.
    struct StoredText {
        String version;
        std::string text;
        PathName shown;
    };
    // Stores the texts as their versions of the compressed history name at once, as one
    // storeVersion (form 1, force 1) per version of a file holding its text would, with one
    // save of the history's map (storeVersions of repository/files/VersionStore.h); the
    // directory and the history are made first when they are missing, and a history made here
    // is not read again. The history directory is reached from the repository directory
    // (convert/app/RepositoryTree.h) and everything is made through the folders reached:
    // also the messages of a folder refused (ERROR 195080, 195081, 195085).
    int storeTexts(std::vector<StoredText> versions, const String& name) const;
    // Writes version "V" + version of history name into file, byte for byte. Action 108
    // (directory, file, name, version, form).
    int retrieveVersion(const PathName& file, const String& name, const String& version, int form,
                        int force) const;
    // The bytes retrieveVersion (force 1) would write into shown, in text instead, which holds
    // nothing after a failure; shown names the file only in the messages. A 6.1 edit history
    // is read through convert/ModuleReader.h, which holds its files for the next version of
    // the same history until ModuleReader::release.
    int retrieveText(const String& name, const String& version, int form, const PathName& shown,
                     std::string& text) const;

private:
    // ensureHistory for a compressed history, telling whether it made the history.
    int ensureCompressed(const String& name, bool& made) const;
    // For storeTexts: the history directory reached from the repository directory (made first,
    // with the directory, when the directory is missing): 0, or -1 after the messages.
    int reachHistoryDirectory(const String& name, TreeFolder& backup) const;
    // For storeTexts, when the history's name in backup is taken: 0 and the history in
    // history, -1 after the messages, or kNoHistoryFolder (errno set, nothing pushed) when
    // something else than a folder holds the history's name.
    int reachHistory(const TreeFolder& backup, const String& name, TreeFolder& history) const;
    static constexpr int kNoHistoryFolder = -2;
    // The directory with its history directory (mode 0755) when the directory is missing, as
    // create(1) makes them; failures leave their messages.
    void makeDirectories() const;
    // The key of version in a history.
    static String versionKey(const String& version);

    String directory_;
};
