// FSActionLogFile: the process's file-system action log, the log the repository transaction
// (repository/core/Transaction.h) commits through the core's FSActionLog interface.
//
// Inside a repository transaction the file store (repository/files/FSDir.h, FSFile.h) defers
// every change of the directory tree as a record (repository/files/FSActionRecord.h); add
// writes the records into a log file of this process, and the commit performs them after the
// database committed. The transaction record (repository/core/TransactionObject.h, a row of
// "transobj0" and a lock of type 7) names the log of a commit in progress, so that a log that a
// process left half done is replayed by the next one (recover): when a corporate is opened,
// and before the first action of every transaction.
//
// The log file: "<host>_<pid>.trx" (the host's name lower-cased, the process id "%lu") in the
// directory last given to logFileName; the name is formed once per process, and again in a
// forked child. Text lines ended by LF (a reader also accepts CR LF): the header "------"
// (overwritten with "COMMIT" when performing starts), then six lines per record; a record's
// code line is overwritten with "999" once it was performed, so a log can be performed again
// after any interruption without repeating what was done.
//
// Messages are raised with module "fsactlog": 112195, 10202 (path), 112150 when a file already
// lies under this process's log name; the system error, 10202 (path), 112150 when the log
// cannot be created or written; 112150 alone for a record that cannot be logged; the system
// error, 10202 (path) when prepare finds the log unflushable or gone; 112129 when performing
// stops; 112196, 112195, 112150 after a failed recovery.
//
// One log per process, used by the program's one thread.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "repository/core/FSActionLog.h"
#include "repository/core/TransactionObject.h"

#include <sys/types.h>

#include <cstdio>

class Message;

class FSActionLogFile : public FSActionLog {
public:
    static constexpr char kExtension[] = "trx";
    static constexpr char kHeader[] = "------";
    static constexpr char kCommitted[] = "COMMIT";
    // The reason of the record's lock while a left-over log is replayed.
    static constexpr char kRecoverReason[] = "recover from old transaction";

    // The process's log, made on first use with the record that ZQ_transobject_id names; it
    // lives until the process ends.
    static FSActionLogFile& instance();
    // The library's set-up of the file store's log, for the program and the test fixtures:
    // installs instance() as the repository transaction's log (FSActionLog::install) and
    // answers the log installed before.
    static FSActionLog* setUp();

    // No log file open, the directory ".", the record of the identifier text.
    explicit FSActionLogFile(const char* recordIdentifier);
    // Closes a log file still open, leaving it on disk.
    ~FSActionLogFile() override;

    void logFileName(const String& directory) override;
    // The record (an FSActionRecord whose arguments hold no CR or LF, else 112150) is appended
    // and flushed. Before the first record of a transaction a left-over log is recovered and
    // the log file is created (exclusively, so an existing file is never taken over) with its
    // header.
    int add(const FSAction& action) override;
    bool isOpen() override;
    int takeRecord(const String& reason) override;
    void storeLogName() override;
    int clearLogName() override;
    int releaseRecord() override;
    // Also flushes the open log and syncs it to the disk, so that its records survive a crash
    // after the database commit.
    int prepare() override;
    // On failure the log stays on disk, every record performed so far marked; 112129.
    int commit() override;
    void close() override;
    void abort() override;

    // Performs a log file that an earlier process left and deletes it: 0, also when no file
    // exists at log. The file is outside input: its first line must be the header or "COMMIT"
    // (else 112408 (log)), and every path of a record must lie inside the log's directory
    // (FSActionRecord::pathsLieInside); a record that is refused or fails stops the replay
    // with 112129, the file kept with what was performed marked. A file that exists but cannot
    // be opened: the system error, 10202 (log), 112129, -1.
    int replay(const PathName& log);
    // Replays the log that the transaction record's row names and deletes the row: 0 also
    // when there is no row, or when another process holds the record (then nothing is pushed
    // and the row is left to it). A failed replay keeps row and log for a later attempt, and a
    // row that cannot be read is a failure too: 112196, 112195, 112150, -1.
    int recover();

    // This process's log file: the directory last set, "<host>_<pid>", "trx".
    PathName logPath();
    const TransactionObject& record() const { return record_; }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "fsactlog";
    static constexpr int kRefusedLine = 125;
    static constexpr int kPresentLines[] = {132, 133, 134};
    static constexpr int kCreateLines[] = {141, 142};
    static constexpr int kWriteLines[] = {146, 147};
    static constexpr int kUnflushedLine = 168;
    static constexpr int kVanishedLine = 172;
    static constexpr int kReopenLines[] = {190, 191};
    static constexpr int kStoppedLine = 209;
    static constexpr int kUndeletedLine = 213;
    static constexpr int kReplayOpenLines[] = {262, 263};
    static constexpr int kNoLogLines[] = {267, 268};
    static constexpr int kReplayMarkLines[] = {271, 272};
    static constexpr int kReplayStoppedLine = 289;
    static constexpr int kReplayUndeletedLine = 292;
    static constexpr int kRecoverLines[] = {332, 333, 334};
    // The message number at line, raised in the module.
    static Message& raise(int number, int line);
    // The system error, then 10202 with the path and closing at their lines.
    static void fileFailed(const PathName& path, const int (&lines)[2], int closing);
    // The messages of a failed recovery: -1.
    static int notRecovered();

    int openLog();

    TransactionObject record_;
    String directory_;
    // The log's name and the process it was formed for.
    String name_;
    pid_t namedFor_ = 0;
    // The open log file and its path; null while no record of the transaction was added.
    std::FILE* file_ = nullptr;
    PathName inUse_;
};
