// The embedded-SQL client of the project: the calls, communication area and descriptor areas
// through which the database layer talks to its SQL engine. The engine is SQLite 3: a database
// is one SQLite file that the stock `sqlite3` client can open. This is the lowest layer of the
// system; it depends on nothing of the project and nothing above it calls SQLite directly.
//
// Every call takes the caller's communication area (`SQLCA`) and leaves its result in
// `sqlcode`: 0 success, positive a warning (100 no row, 101 value truncated), negative an error.
// The codes and their texts are listed in platform/esql/SqlCode.h; `sqlerror_message` gives the
// text of the last result, with the item it concerns filled in.
//
// Values travel through descriptor areas (`SQLDA`), one entry (`SQLVAR`) per value, each with a
// data type code (`DT_*`), a length, a data pointer and an indicator. Data layouts by type:
//   DT_STRING    zero-terminated text; sqllen is the size of the area, terminator included.
//   DT_VARCHAR   a uint16_t count at offset 0, then the characters (no terminator written).
//   DT_BINARY    a uint16_t count at offset 0, then the bytes.
//   DT_SMALLINT  int16_t;  DT_INT int32_t;  DT_FLOAT float;  DT_DOUBLE double.
// Output (fetch, get data): the library never writes more than sqllen bytes at sqldata; for
// DT_VARCHAR and DT_BINARY that is the 2-byte count and up to sqllen - 2 characters or bytes.
// A value that does not fit is cut: the indicator holds its full length and the call gives 101.
// (So a DT_BINARY entry of sqllen 255 receives up to 253 bytes; a 257-byte area given as
// sqllen 257 receives the 255 bytes a short binary may have.)
// Input (open, execute): DT_STRING sends the text up to its terminator (at most sqllen - 1
// characters); DT_VARCHAR and DT_BINARY send the count field's bytes, and a count above sqllen
// is an error (-160).
// Indicators: on output the library writes an entry's indicator whenever it has one: -1 for a
// NULL value (whose data is then empty: a zero number, an empty text, a count of 0), 0 for a
// value delivered whole, the full length in bytes for a value that was cut. On input a negative
// indicator sends NULL when the entry's type has the indicator bit (DT_NULLS_ALLOWED) set.
//
// The engine's own statements are understood besides SQLite's SQL: COMMIT WORK, ROLLBACK WORK,
// ROLLBACK WORK RELEASE, GRANT CONNECT TO user IDENTIFIED BY password, SET [TEMPORARY] OPTION,
// CREATE VARIABLE name type, SET name = expression, DROP VARIABLE name. A connection variable
// named in a statement stands for its value. An owner prefix written 'owner'.table is dropped.
// A transaction is always open; COMMIT WORK and ROLLBACK WORK end it and open the next one.
// Statements that define data (CREATE, DROP, ALTER, GRANT, SET OPTION) commit the open
// transaction before and after they run. An UPDATE or DELETE that touches no row gives 100.
//
// One communication area holds at most one connection; the calls are not thread-safe on one
// area. Passwords given to the library are never logged, kept or stored in clear.
#pragma once

#include <cstdint>

namespace esql {
class Connection;
}

// The longest message text of a communication area, terminator included.
constexpr int SQL_MESSAGE_SIZE = 513;
// The room for a column name in a descriptor entry, terminator included.
constexpr int SQL_NAME_SIZE = 129;
// The size of the count that begins a DT_VARCHAR or DT_BINARY value.
constexpr int SQL_COUNT_SIZE = 2;

// Data type codes of descriptor entries. A code plus DT_NULLS_ALLOWED says the entry has an
// indicator that may mark NULL.
constexpr int32_t DT_NULLS_ALLOWED = 1;
constexpr int32_t DT_VARCHAR = 448;
constexpr int32_t DT_STRING = 460;
constexpr int32_t DT_DOUBLE = 480;
constexpr int32_t DT_FLOAT = 482;
constexpr int32_t DT_INT = 496;
constexpr int32_t DT_SMALLINT = 500;
constexpr int32_t DT_BINARY = 524;

// What `dbpp_describe` describes.
constexpr int SQL_DESCRIBE_INPUT = 1;
constexpr int SQL_DESCRIBE_OUTPUT = 2;

// The number of a prepared statement; 0 names none.
using SqlStatementNumber = uint32_t;

// The communication area: the result of the last call and the connection it works on.
struct SQLCA {
    int32_t sqlcode = 0;                     // result of the last call
    char sqlmessage[SQL_MESSAGE_SIZE] = {};  // text of that result, item filled in
    esql::Connection* connection = nullptr;  // owned; made by db_string_connect
};

// One value of a descriptor area.
struct SQLVAR {
    int32_t sqltype;              // DT_* code, plus DT_NULLS_ALLOWED when nullable
    int32_t sqllen;               // length, by type (see above)
    void* sqldata;                // the caller's value area; not owned
    int32_t* sqlind;              // indicator; alloc_sqlda gives every entry one
    char sqlname[SQL_NAME_SIZE];  // column name, filled by describe
};

// A descriptor area: sqln entries allocated, the first sqld of them in use.
struct SQLDA {
    int32_t sqln;
    int32_t sqld;
    SQLVAR* sqlvar;  // sqln entries, part of the area's own allocation
};

// Prepares a communication area for use; answers 1.
unsigned db_init(SQLCA* ca);
// Ends the area's connection (rolling back what is open) and clears the area; answers 1.
unsigned db_fini(SQLCA* ca);
// Connects with "KEY=value;..." (UID, PWD, DBF, DBN; ENG, START and AutoStop are accepted and
// ignored; a value may be written in double quotes, a '"' inside doubled). Opens an existing
// database file only. Answers non-zero on success; on failure sqlcode tells why.
unsigned db_string_connect(SQLCA* ca, const char* connectString);

// A descriptor area of `count` entries, zero-filled, each entry with its own indicator; null
// when memory is short. Free it with free_sqlda (null is accepted).
SQLDA* alloc_sqlda(unsigned count);
void free_sqlda(SQLDA* da);

// Prepares `text`. A statement already held in *statement is dropped first; *statement then
// names the new one. When `output` is given, the result columns are described into it.
void dbpp_prepare_describe(SQLCA* ca, SqlStatementNumber* statement, const char* text,
                           SQLDA* output);
// Describes the host values (SQL_DESCRIBE_INPUT) or result columns (SQL_DESCRIBE_OUTPUT) of a
// prepared statement: sqld becomes their number; the first sqln of them get a type, a length
// and (output) a column name. Data pointers and indicators are left alone.
void dbpp_describe(SQLCA* ca, SqlStatementNumber statement, SQLDA* area, int what);
// Opens the cursor `cursor` on a prepared statement, with its host values from `input`
// (null when it has none).
void dbpp_open(SQLCA* ca, const char* cursor, SqlStatementNumber statement, const SQLDA* input);
// Moves the cursor to its next row and stores the row's columns into the entries of `output`
// (null to store nothing). 100 past the last row; 101 when a value was cut.
void dbpp_fetch(SQLCA* ca, const char* cursor, SQLDA* output);
// Stores into the one entry of `piece` the part of column `column` (from 1) of the cursor's
// current row that starts at byte `offset`. The indicator is positive (the value's full
// length) while more follows, 0 for the last piece; an offset at or past the end gives an
// empty last piece. Gives 101 while more follows.
void dbpp_get_data(SQLCA* ca, const char* cursor, unsigned column, uint32_t offset,
                   SQLDA* piece);
// Closes the cursor; closing a cursor that is not open gives -180.
void dbpp_close(SQLCA* ca, const char* cursor);
// Runs a statement text at once (no host values).
void dbpp_execute_imm(SQLCA* ca, const char* text);
// Runs a prepared statement with its host values from `input`; a statement that gives rows
// stores its first row into `output` (100 when there is none). Either area may be null.
void dbpp_execute_into(SQLCA* ca, SqlStatementNumber statement, const SQLDA* input,
                       SQLDA* output);
// Drops a prepared statement (closing a cursor open on it) and sets *statement to 0.
void dbpp_dropstmt(SQLCA* ca, SqlStatementNumber* statement);
// ROLLBACK WORK; with `release` non-zero the connection ends as well, once what it committed
// is on disk: the write-ahead log copied into the file, both synced, and the file's directory
// (a commit does not sync the log). A failed sync gives a negative sqlcode; the connection
// ends all the same.
void dbpp_rollback(SQLCA* ca, int release);
// SET OPTION user.option = the text of the first entry of `value` (DT_STRING); with
// `temporary` zero the setting is stored in the database. No option changes what the engine
// does, so a temporary setting is accepted and not kept.
void dbpp_setoption(SQLCA* ca, int temporary, const char* user, const char* option,
                    const SQLDA* value);
// Sets *value to the number that the real literal `text` (digits with a '.' or an exponent,
// no sign) stands for in a statement, read as SQLite reads such a literal: a value bound so is
// the very value that the literal written into the statement would store. Answers 1, or 0 when
// the text cannot be read (the area then tells why).
unsigned db_real_literal(SQLCA* ca, const char* text, double* value);
// Copies the text of the area's last result into `buffer` (at most size - 1 characters and a
// terminator) and answers `buffer`.
char* sqlerror_message(const SQLCA* ca, char* buffer, int size);
