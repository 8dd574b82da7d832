// DamagedRows: the conversion's answer to a row of its database that names no object in a
// column that the 7.1 classes read as a mandatory reference.
//
// Every row of the conversion's database was restored from a dump file, and a damaged byte in
// an identifier's text reads as the nil identifier. The database layer treats a nil mandatory
// reference as a fault of the program (FATAL 110028, the process aborted); here it is a fault
// of the input. While a DamagedRows lives, such a read pushes ERROR 195111 naming the table,
// the row's identifier and the column, and runs the end action, which ends the run with
// status 1 before anything reads the row further; no 6.1 file has been deleted by then.
// A row whose own identifier is nil names the table as "?" (no object of the row exists to
// tell it); the restore refuses such rows already (convert/CommonTableDumper.h,
// checkRowIdentifier).
//
// One at a time, main thread only.
#pragma once

class DatabaseObject;

class DamagedRows {
public:
    using EndRun = void (*)();

    // Sets the database layer's nil-reference action; endRun must not return.
    explicit DamagedRows(EndRun endRun);
    // Gives the nil references back to FATAL 110028.
    ~DamagedRows();
    DamagedRows(const DamagedRows&) = delete;
    DamagedRows& operator=(const DamagedRows&) = delete;

private:
    [[noreturn]] static void endAtNilReference(const DatabaseObject& row, const char* column);
};
