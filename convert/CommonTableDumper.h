// CommonTableDumper: restores one table whose column layout did not change between releases
// 6.1 and 7.1 from its dump file into the new database.
//
// The dump file of the table role12 is role12.tbl in the dump directory: an XDR record
// stream (database/DumpStream.h) whose first record holds the tag "Vexlar-4.0/01" and every
// further record one row, its fields in the column order that describe declares. restore
// prints the progress message, opens and checks the file, reads each row into one reused
// row object (identifiers take this run's implementation id, theImplemId of
// orb/ProcessImplemId.h; their table ids stay as dumped), inserts it into the table
// of the same name, and commits with keep-open after every kRowsPerCommit-th inserted row
// and once more, without keep-open, at the end. Values are bound to the INSERT or written
// as fully quoted literals by the database layer, so no dumped text can change a statement.
//
// Each restored repository class has a TableDump<X_proxy> (convert/TableDump.h) that only
// supplies describe. The driver's table pass opens its own DbTransaction around all its
// tables; restore's scope nests in it. After a -1 the rows inserted since the last commit
// are still in the open transaction, and the outermost scope rolls them back because the
// error stack has grown.
//
// A dump file whose tag is not exactly "Vexlar-4.0/01" ends the process: WARNING 195014 with
// the tag expected, FATAL 195013 with the tag read, the whole error stack printed, exit
// status 1. The functions after the class are the dump-file steps that the table converter
// (convert/CommonTableConverter.h) shares. One thread.
#pragma once

#include "base/String.h"
#include "convert/TableProgress.h"

class Database;
class DatabaseObject;
class DbTransaction;
class DumpStream;
class PathName;

// The table engine commits after this many inserted rows since its last commit.
constexpr int kRowsPerCommit = 1026;
// The status with which a dump file of a wrong tag ends the process.
constexpr int kWrongTagExitStatus = 1;
// The extension of dump files.
constexpr const char* kDumpExtension = "tbl";

class CommonTableDumper {
public:
    // The identifier column of every repository table.
    static constexpr char kIdColumn[] = "c_id";

    // Keeps tableName(baseName, tableId) (database/TableName.h) and the database, which the
    // dumper does not own and which must outlive it.
    CommonTableDumper(const char* baseName, int tableId, Database* database);
    CommonTableDumper(const CommonTableDumper&) = delete;
    CommonTableDumper& operator=(const CommonTableDumper&) = delete;
    virtual ~CommonTableDumper();

    // Declares the table's columns on an empty row, in the order and with the types in
    // which the dump file holds them.
    virtual void describe(DatabaseObject& row) = 0;

    // Restores the table from dumpDir/<table name>.tbl. 0 when every row was inserted and
    // the final commit succeeded; -1 on any failure, with the messages on the error stack:
    // ERROR 195007 (file cannot be opened), 195010 (header or row cannot be read), 195113 (a
    // row without identifier, checkRowIdentifier), 195011 (an INSERT failed, naming the
    // table), 195009 (close failed), each after the system
    // error where one applies; a failing begin or commit leaves the database layer's
    // message. Prints MESSAGE 195022 with the table name first.
    int restore(const String& dumpDir);

    // The base name followed by the table id: the dump file's name and the destination.
    const String& tableName() const { return tableName_; }
    Database* database() const { return database_; }

private:
    String tableName_;
    Database* database_;
};

// ---- dump-file steps shared with the table converter ----

// Opens path for reading with theImplemId as the stream's implementation-id replacement,
// reads and checks the header tag and moves to the first row record. 0, or -1 after ERROR
// 195007 (open) or 195010 (header read), each followed by the system error when errno names
// one. A wrong tag ends the process as the file comment says.
int openDumpFile(DumpStream& stream, const PathName& path);

// A safe point of the run (convert/SafePoint.h), then reads the next row record into row,
// with errno cleared first so that a failure shows only its own system error. The row
// describes the table's whole layout in the dumping release, so a record holding more data
// than its columns was dumped with another layout and is refused like a short one
// (DatabaseObject::readExactly: ERROR 110035, then closeDumpFile's 195010). 0, or -1 at the
// end or on failure.
int readDumpRow(DumpStream& stream, DatabaseObject& row);

// The check of a row just read (the rowNumber-th after the header, from 1): a row whose
// identifier column ("c_id") holds the nil identifier, as an identifier's text that no longer
// reads gives, cannot be restored: every 7.1 class reads its row's identifier as a mandatory
// reference. 0, or -1 after ERROR 195113 with the path, the row's number and the column. A row
// without that column passes.
int checkRowIdentifier(const DatabaseObject& row, const PathName& path, long rowNumber);

// After the last readDumpRow: a stream that did not end at the end of the file is a read
// failure (ERROR 195010 with the path, then the system error when errno is set); then the
// state is cleared and the file closed (a failure: ERROR 195009 and the system error when
// errno is set).
// 0 or -1.
int closeDumpFile(DumpStream& stream, const PathName& path);

// One INSERT of every field of row into table on database (Database::insertRowInto). 0, or
// -1 after ERROR 195011 naming the table.
int insertDumpRow(Database& database, const DatabaseObject& row, const String& table);

// Counts the rows a table step inserts into table, commits with keep-open after every
// kRowsPerCommit-th of them, and shows their count on a terminal (convert/TableProgress.h)
// until the step ends.
class RowCommitter {
public:
    RowCommitter(DbTransaction& transaction, const String& table) : transaction_(transaction), progress_(table) {}

    // Counts one inserted row; commits when it completes a batch. 0, or -1 when that commit
    // failed (the database layer has reported why).
    int rowInserted();
    // Erases the count from the terminal before the step prints anything of its own.
    void endProgress() { progress_.end(); }

private:
    DbTransaction& transaction_;
    TableProgress progress_;
    int sinceCommit_ = 0;
};
