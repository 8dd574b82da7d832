// FSDir: one directory of the repository's directory tree, with its history subdirectory.
//
// Every structural object (the corporate, projects, models, configurations, phases, systems)
// has a directory; its files' version histories lie in its history subdirectory, named by the
// virtual backupName() ("BACKUP"), one history per file, held by the compressed version store
// (repository/files/VersionStore.h). The corporate's directory also has "tmp". An FSDir
// creates, removes and renames the directory and creates, fills and reads its histories; a
// stored version is keyed "V" followed by the key the caller gives.
//
// Every operation that changes the disk takes a flag now. While a repository transaction is
// active and now is 0 (defersAction), the operation touches nothing: it hands its record
// (repository/files/FSActionRecord.h: the code and arguments with each operation below, paths
// as full texts, flags "1" binary and "0" text) to Transaction::doFSAction, which appends it
// to the action log, and answers that result; the commit performs it with now = 1. Otherwise
// it is performed at once. Each answers 0, or -1 with the messages of the base library's file
// operations (the system error, then 11022, 11025, 11026, 11015, 11027, 11017 to 11021 or
// 11029 with the paths), of the version store (117001, 117003, 117004, 117011 and the map's)
// or the system error alone for a failing mode change. Nothing is undone on failure.
//
// Directories are made with mode 0755, also under a narrower umask; none is world-writable.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

#include <sys/types.h>

class FSDir {
public:
    // The history subdirectory's name, and the corporate's directory of temporary files.
    static constexpr char kBackupName[] = "BACKUP";
    static constexpr char kTmpName[] = "tmp";
    // The mode of every directory the file store makes.
    static constexpr int kDirectoryMode = 0755;

    // The path ".".
    FSDir();
    // The text, or "." when it is empty.
    explicit FSDir(const String& dirText);
    // The parent's path joined with name; an empty name or "." keeps the parent's path.
    FSDir(const FSDir& parent, const String& name);
    FSDir(const FSDir& other) = default;
    FSDir& operator=(const FSDir& other) = default;
    // Sets the path: the text, or "." when it is empty.
    FSDir& operator=(const String& dirText);
    virtual ~FSDir();

    // Appends a component (joinPath); an empty component or "." adds nothing.
    FSDir& operator+=(const String& component);

    const String& path() const { return path_; }
    // The path joined with "tmp".
    String tmpDir() const;
    // The path joined with backupName().
    String backupDir() const;
    // The name of the history subdirectory: "BACKUP".
    virtual String backupName() const;

    // The directory and its history subdirectory, both mode 0755. Logged as 103 (path).
    int create(int now) const;
    // The directory, its history subdirectory and "tmp", all mode 0755; a failure removes
    // again those it made. Logged as 104 (path).
    int createWithTemp(int now) const;
    // Deletes the directory with everything below it. Logged as 105 (path).
    int remove(int now) const;
    // The path becomes newPath at once, also when the rename is logged; then the directory is
    // renamed. A newPath that exists already is refused: SYSERR (EEXIST), 11025 (old, new).
    // Logged as 109 (old path, new path).
    int rename(const String& newPath, int now);
    // Creates the history name in the history subdirectory; the flag is only recorded. Logged
    // as 106 (path, name, flag).
    int createHistory(const String& name, int isBinary, int now) const;
    // Stores file as version "V" + key of history name. A missing directory is first created
    // at once (its result is not used), a missing history too (its failure ends the store).
    // Logged as 107 (path, file, name, key, flag).
    int storeVersion(const PathName& file, const String& name, const String& key, int isBinary,
                     int now) const;
    // Writes version "V" + key of history name into target: a binary version byte for byte, a
    // text version through a temporary file (created exclusively, mode 0600, removed again)
    // by copyWithoutCarriageReturns. Logged as 108 (path, target, name, key, flag).
    int retrieveVersion(const PathName& target, const String& name, const String& key,
                        int isBinary, int now) const;

private:
    String path_;
};

// Writes the bytes of source into target (created or truncated), every CR dropped and every
// other byte as it is, so a text stored with CR LF line ends arrives with LF. Failures push
// the system error, then 11017 (source) or 11018 (target) when a file cannot be opened, 11019
// (source), 11020 or 11021 (target) for a failed read, write or close, each of these three
// followed by 11029 (source, target); a target that was opened is removed again. 0 or -1.
int copyWithoutCarriageReturns(const PathName& source, const PathName& target);

// The mode change of the directories an FSDir makes, chmod. Tests replace it to make the change
// fail, as no directory a process has just made refuses it.
extern int (*fsDirChangeMode)(const char* path, mode_t mode);
