// FSActionRecord: one change of the repository's directory tree as the file store defers it
// into the file-system action log (repository/files/FSActionLogFile.h) and the log performs it.
//
// A record is a code and five argument texts; those an action does not need are empty. The
// codes, their arguments and what performing them does (a binary flag is the text "1" or "0";
// it counts as binary when its first character is '1'; a directory text that is empty reads
// as "."):
//   100 create an empty file     file                    createEmptyFile
//   101 delete a file            file                    removeFile; a file already gone counts
//                                                        as deleted
//   102 copy a file              source, target          copyFile
//   103 create a directory       directory               FSDir::create
//   104 the same with "tmp"      directory               FSDir::createWithTemp
//   105 remove a directory tree  directory               FSDir::remove
//   106 create a history         directory, name, flag   FSDir::createHistory
//   107 store a version          directory, file, name, key, flag      FSDir::storeVersion
//   108 retrieve a version       directory, target, name, key, flag    FSDir::retrieveVersion
//   109 rename a directory       old path, new path      FSDir::rename
//   999 already performed        (as before)             nothing
// The directory operations run with now = 1, so performing a record never defers again. The
// version key is the one the file store was given, without the "V" it puts before it. Records
// logged by anyone (the reader of the 6.1 file store too) are performed this way.
//
// In a log file a record is six lines ended by LF: the code with "%3d", then each argument as
// it is. An argument holding CR or LF could not be read back as one line (fitsOneLine).
#pragma once

#include "base/String.h"
#include "repository/core/FSAction.h"

#include <cstdio>

class FSActionRecord : public FSAction {
public:
    enum Code : int {
        kEmpty = -1,
        kCreateFile = 100,
        kRemoveFile = 101,
        kCopyFile = 102,
        kCreateDirectory = 103,
        kCreateWithTemp = 104,
        kRemoveDirectory = 105,
        kCreateHistory = 106,
        kStoreVersion = 107,
        kRetrieveVersion = 108,
        kRenameDirectory = 109,
        kPerformed = 999,
    };
    static constexpr int kArguments = 5;

    // Code -1 (performing it fails), five empty arguments.
    FSActionRecord();
    FSActionRecord(int code, const String& arg1, const String& arg2 = String(),
                   const String& arg3 = String(), const String& arg4 = String(),
                   const String& arg5 = String());
    FSActionRecord(const FSActionRecord&) = default;
    FSActionRecord& operator=(const FSActionRecord&) = default;

    // The binary flag's text: "1" for a non-zero isBinary, else "0".
    static String flagText(int isBinary);
    // Whether a flag text says binary: its first character is '1'.
    static int isBinaryFlag(const String& flag);

    int code() const { return code_; }
    const String& arg1() const { return args_[0]; }
    const String& arg2() const { return args_[1]; }
    const String& arg3() const { return args_[2]; }
    const String& arg4() const { return args_[3]; }
    const String& arg5() const { return args_[4]; }

    // Performs the change now (table above): 0, or -1 with the operation's messages. Code 999
    // does nothing; any other code raises 112241 (the code) and answers -1.
    int execute() const override;

    // Whether every argument fits one line of a log file (holds no CR and no LF).
    bool fitsOneLine() const;
    // Appends the record's six lines to log and flushes it: 0, or -1 when a write or the flush
    // failed (errno tells why; nothing is pushed).
    int write(std::FILE* log) const;
    // Reads the record at log's position, performs it and marks it performed (its code line
    // overwritten with "999"), leaving log after the record. A record that cannot be read
    // whole (the end of the file, also a record cut short) sets atEnd and answers -1 with
    // nothing pushed. Given confinedTo, a record naming a path outside that directory is not
    // performed (pathsLieInside). A failed action answers -1 with its messages and the record
    // unmarked; a failed mark pushes the system error and answers -1. Else 0.
    int redo(std::FILE* log, int& atEnd, const String* confinedTo = nullptr);
    // Whether every path the record's action touches lies inside directory (below it or the
    // directory itself), judged on the texts alone: both are made absolute by the current
    // directory, "." components and empty ones are dropped, the path must begin with the
    // directory's components, and no ".." after them may climb above it. Symbolic links are
    // not resolved. The history of 106 to 108 counts as a path (the directory's "BACKUP" and
    // the name). Else 112407 (the path, the directory) and false.
    bool pathsLieInside(const String& directory) const;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "fsaction";
    static constexpr int kUnknownCodeLine = 248;

    // Reads six lines into this record: 0, or -1 when one of them could not be read whole.
    int read(std::FILE* log);

    int code_ = kEmpty;
    String args_[kArguments];
};

// Whether a file-store operation given this flag is deferred to the action log: a repository
// transaction is active and now is 0.
bool defersAction(int now);
