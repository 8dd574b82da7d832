// FSFile: one file of the repository's directory tree that may have a version history.
//
// Whatever owns a file on disk derives from it (file versions and through them external file
// versions, custom file versions, the items file saver) and answers two questions:
// location (where its history lies, under which name and key, and whether it is binary) and
// hasWorkingFile (whether its working file is expected on disk). FSFile then creates, removes,
// copies and moves the file and stores it into or restores it from its history.
//
// As with FSDir (repository/files/FSDir.h), every operation but moveFrom takes a flag now:
// inside an active repository transaction with now 0 it hands its record to
// Transaction::doFSAction (code and arguments with each operation; paths as full texts) and
// touches nothing, otherwise it is performed at once. Each answers 0, or -1 with the messages
// of the base library's file operations or of the directory's operations.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

class FSDir;

class FSFile {
public:
    // The path PathName().
    FSFile();
    // The path parsed from the text (PathName).
    explicit FSFile(const String& pathText);
    explicit FSFile(const PathName& path);
    FSFile(const FSFile& other) = default;
    FSFile& operator=(const FSFile& other) = default;
    virtual ~FSFile();

    // Non-zero when the file has a place in a version history: dir, name and key (without the
    // "V" the directory puts before it) are then filled, and isBinary is 1 for a binary file,
    // 0 for a text file. 0 when it has none: nothing is then stored or restored.
    virtual int location(FSDir& dir, String& name, String& key, int& isBinary) = 0;
    // Non-zero when the working file is expected on disk.
    virtual int hasWorkingFile() = 0;

    const PathName& path() const { return path_; }

    // Creates the file empty or truncates it (createEmptyFile). Logged as 100 (file).
    int create(int now);
    // Deletes the file; a missing file is an error at once (SYSERR, 11027) but not when the
    // logged record is performed. Logged as 101 (file).
    int remove(int now);
    // Copies source onto this file (copyFile). Logged as 102 (source, this file).
    int copyFrom(const PathName& source, int now);
    // Copies this file onto target. Logged as 102 (this file, target).
    int copyTo(const PathName& target, int now);
    // Replaces this file by source, never deferred: source must be readable by this process,
    // else 11017 (source); an existing file here must be writable by it, else 11018 (this
    // file), and is deleted; then source is copied here and, once the copy succeeded, deleted
    // (quietly: a source that cannot be deleted stays).
    int moveFrom(const PathName& source);
    // Retrieves this file's version from its history (FSDir::retrieveVersion); 0 without one.
    int restore(int now);
    // Stores this file as its version (FSDir::storeVersion), then deletes the working file
    // (remove); 0 without a history. The file is deleted only after its version was stored,
    // so inside a transaction a 107 record comes before a 101 record.
    int store(int now);
    // Makes this file a copy of other's current contents: other's working file when it has
    // one (other.copyTo); else an empty file when other has no history (create); else this
    // file is removed (at once it must exist) and other's version retrieved into it.
    int copyFromFile(FSFile& other, int now);

protected:
    void setPath(const PathName& path) { path_ = path; }

private:
    PathName path_;
};
