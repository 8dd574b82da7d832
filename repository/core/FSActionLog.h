// FSActionLog: the file-system action log as the repository transaction uses it.
//
// Changes to the repository's directory tree made inside a repository transaction reach the
// disk only when the transaction commits. The file store writes them into a log file of this
// process, and the commit (repository/core/Transaction.h) performs the log after the database
// commit. The log's transaction record (a row of "transobj0" and a lock of type 7) names a log
// whose performing is in progress, so that a later transaction can replay a log that a
// process left half done. The file store implements this interface and installs its log at
// start-up, before the first repository transaction; the core never performs the file changes
// itself.
//
// While no log is installed the transaction finds no deferred actions: its commit takes no
// record and opens, performs, closes and aborts nothing. A file-system action outside a
// transaction is performed at once all the same; inside one it is refused, because without a
// log it could only be performed before the commit and would survive a rollback.
//
// One log per process, used by the program's one thread.
#pragma once

class FSAction;
class String;

class FSActionLog {
public:
    FSActionLog() = default;
    FSActionLog(const FSActionLog&) = delete;
    FSActionLog& operator=(const FSActionLog&) = delete;
    virtual ~FSActionLog();

    // The installed log (not owned), or null while none is installed.
    static FSActionLog* installed();
    // Installs log (not owned; null: none) and answers the one installed before.
    static FSActionLog* install(FSActionLog* log);

    // The directory of this process's log file from now on (the file is named after the host
    // and the process).
    virtual void logFileName(const String& directory) = 0;
    // Appends an action of the running transaction; the first action of a transaction opens
    // the log file. 0, or -1 with the cause on the error stack.
    virtual int add(const FSAction& action) = 0;
    // Whether the log file is open: the running transaction has deferred actions.
    virtual bool isOpen() = 0;
    // Takes the transaction record's lock with the reason: 0 when taken, else -1.
    virtual int takeRecord(const String& reason) = 0;
    // Writes the log's path into the transaction record's row in the running database
    // transaction. Its result is not answered: a failure shows by the messages it pushed.
    virtual void storeLogName() = 0;
    // Deletes the transaction record's row: 0 or -1.
    virtual int clearLogName() = 0;
    // Releases the transaction record's lock: 0 (also when none was held) or -1.
    virtual int releaseRecord() = 0;
    // Non-zero when the database may be committed: no log file is open, or the open one still
    // exists; 0 after the cause was pushed.
    virtual int prepare() = 0;
    // Marks the open log committed, performs its actions, closes and deletes it: 0 (also with
    // no log open), or -1 when an action failed or the log could not be reopened; the log then
    // stays on disk with the actions performed so far marked.
    virtual int commit() = 0;
    // Closes the log file and forgets it, leaving it on disk for recovery.
    virtual void close() = 0;
    // Closes and deletes the log file without performing it (nothing when none is open).
    virtual void abort() = 0;
};
