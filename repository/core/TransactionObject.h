// TransactionObject: the one record in the corporate table "transobj0" through which a process
// marks that it is committing file-system actions, and where it leaves the path of its action
// log.
//
// A commit with file-system actions takes the record's lock (type 7 at the lock manager, for
// this process itself, so only one process at a time commits file-system actions or recovers
// an old log), writes the log's path into the record's row inside its database transaction,
// and deletes the row once the actions ran. A process that stops between the database commit
// and that deletion leaves the row behind: the next transaction reads the path there and
// replays the log. The file-system action log owns the process's one record and is its only
// caller.
//
// The record's identifier is a fixed value of the installation, the setting ZQ_transobject_id
// (class name "TransactionObject", ':' and the 29-character code): every process of the
// installation must name the same record. An identifier text that does not parse gives a
// record that can never be taken: take pushes ERROR 120015 with the text and answers -1, so
// no commit with file-system actions goes through.
//
// Table "transobj0": "c_id" (the identifier's text form) and "c_name" (the log's full path);
// at most one row. One thread.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "services/LockDescription.h"

class TransactionObject {
public:
    // The setting that holds the record's identifier text.
    static constexpr char kIdentifierKey[] = "ZQ_transobject_id";
    // The record's table and its columns.
    static constexpr char kTable[] = "transobj0";
    static constexpr char kIdColumn[] = "c_id";
    static constexpr char kPathColumn[] = "c_name";

    // The value of ZQ_transobject_id, or the empty text when it is not set.
    static String identifierSetting();

    // Path empty, identifier parsed from the text (see above), no lock held.
    explicit TransactionObject(const char* identifierText);
    TransactionObject(const TransactionObject&) = delete;
    TransactionObject& operator=(const TransactionObject&) = delete;
    // Does not release a lock still held.
    ~TransactionObject();

    // Takes the record's lock for this process with the reason: 0, or -1 when this process
    // already holds it (no call is made), the lock manager refuses (its messages stay on the
    // stack) or the identifier is not usable (ERROR 120015 with its text).
    int take(const String& reason);
    // Releases the lock: 0 when released or when none was held; -1 when the lock manager's
    // unlock fails, and the lock is then kept so that a later release tries again.
    int release();
    // Inserts the record's row with the log's full path. The database layer's messages tell a
    // failure.
    void storeLogName(const PathName& path);
    // Reads the path of the row back into the record: 0; -1 with no row (nothing pushed) or a
    // failed SELECT (its messages), and the path then stays as it was.
    int readLogName();
    // Deletes the record's row: inside the open repository transaction, or in a database
    // transaction of its own that commits at once. 0 or -1.
    int clearLogName();
    // A copy of the record's path.
    PathName logPath() const;

    const OBID& identifier() const { return identifier_; }
    // The lock held, 0 when none.
    LockId lock() const { return lock_; }

private:
    int deleteRow();

    PathName path_;
    OBID identifier_;
    LockId lock_ = 0;
    // The text the identifier was parsed from, and whether it gave a usable identifier.
    String identifierText_;
    bool usable_ = false;
};
