// CommonTableConverter: moves one table whose column layout changed between releases 6.1
// and 7.1: it reads the table's dump file in the 6.1 layout, lets the class-specific
// conversion fill a 7.1 row from each 6.1 row, and inserts the result.
//
// The dump file is read exactly as the table dumper reads it (convert/CommonTableDumper.h:
// same file form, messages, implementation-id replacement and wrong-tag stop); its name is
// the dump name (base name and the table id given to the constructor) with the extension
// "tbl". Each converted row goes to the table named by the base name and the table id
// carried in the extra word of its own "c_id" identifier, so one dump file may fill several
// tables (a 6.1 reader moves a corporate row into a project's table this way).
//
// The work the readers deferred to the table's end (convert/TableEnd.h) runs after the last row,
// before the last commit; a failure there fails the table with ERROR 195024 (the dump name)
// above its messages. On every other way out the deferred work is abandoned. The objects the
// readers kept for the table (convert/TableObjects.h) are released when the table ends, however
// it ends.
//
// Two row objects serve the whole table. Every read overwrites all fields of the old row;
// the new row is not cleared between rows, so a column that convert leaves unset keeps the
// value it had for the previous row (the readers set every column).
//
// Each converted repository class has a TableConverter<OldX_proxy, X_proxy>
// (convert/TableConverter.h) that supplies the three pure operations. One thread.
#pragma once

#include "base/String.h"

class Database;
class DatabaseObject;
class RowCommitter;

class CommonTableConverter {
public:
    // convert's answer that the row is to be left out.
    static constexpr int kSkipRow = -2;
    // convert's answer that the conversion failed.
    static constexpr int kConversionFailed = -1;

    // Keeps the base name, the table id, the dump name tableName(baseName, tableId)
    // (database/TableName.h) and the database, which the converter does not own and which
    // must outlive it.
    CommonTableConverter(const char* baseName, int tableId, Database* database);
    CommonTableConverter(const CommonTableConverter&) = delete;
    CommonTableConverter& operator=(const CommonTableConverter&) = delete;
    virtual ~CommonTableConverter();

    // Declares the 6.1 columns, in the order and with the types of the dump file.
    virtual void describeOld(DatabaseObject& row) = 0;
    // Declares the 7.1 columns of the destination table, "c_id" among them.
    virtual void describeNew(DatabaseObject& row) = 0;
    // Fills newRow from oldRow: kConversionFailed (the cause on the error stack), kSkipRow,
    // or any other value (0 as a rule) to have newRow inserted.
    virtual int convert(const DatabaseObject& oldRow, DatabaseObject& newRow) = 0;
    // The base name followed by the current table id: the destination of the row being
    // inserted.
    virtual String tableName() const;

    // Converts the table from dumpDir/<dump name>.tbl. 0 when every row was converted or
    // skipped, every converted row inserted and the final commit succeeded; -1 on any
    // failure, with the messages on the error stack: those of the table dumper's restore,
    // ERROR 195024 with the dump name after a failed conversion (below whatever the
    // conversion pushed), and ERROR 195011 naming the row's table for a failed INSERT.
    // Prints MESSAGE 195023 with the dump name first. Before the final commit of a table
    // read without error the whole error stack is printed (the messages the conversions
    // pushed for this table among them); the messages stay on the stack. Rows left out do
    // not count towards the commit batches. Afterwards the table id is that of the last
    // inserted row (unchanged when none was inserted).
    int convert(const String& dumpDir);

    const String& baseName() const { return baseName_; }
    int tableId() const { return tableId_; }
    // The base name followed by the table id given to the constructor: the dump file's
    // name, and the name in the progress and failure messages.
    const String& dumpName() const { return dumpName_; }
    Database* database() const { return database_; }

private:
    // Converts and inserts one row read into oldRow; counts it when inserted. 0 or -1.
    int convertRow(const DatabaseObject& oldRow, DatabaseObject& newRow, RowCommitter& committer);

    String baseName_;
    int tableId_;
    String dumpName_;
    Database* database_;
    // tableName() for the table id of the row inserted last; empty before the first row.
    String destination_;
};
