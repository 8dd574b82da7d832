// The engine's result codes (SQLCODE) and the mapping from SQLite's result codes to them.
// Every call of the client leaves one of these codes in its communication area. The text of
// each code is in the one table of codes and texts, kCodeTexts in SqlCode.cpp; a text's "%1"
// is replaced by the item the result concerns (a table, a column, a cursor, ...).
#pragma once

#include <cstdint>
#include <string>

struct SQLCA;
struct sqlite3;

namespace esql {

// The codes: 0 success; positive codes are warnings that count as success (100 no row, also
// for an UPDATE or DELETE that touched no row; 101 a value was cut to fit a read entry);
// negative codes are errors.
enum SqlCode : int32_t {
    SQL_OK = 0,
    SQL_NOT_FOUND = 100,
    SQL_TRUNCATED = 101,
    SQL_SERVER_NOT_FOUND = -100,
    SQL_NOT_CONNECTED = -101,
    SQL_CONNECTED_ALREADY = -102,
    SQL_BAD_LOGIN = -103,
    SQL_DATABASE_NOT_FOUND = -83,
    SQL_DATABASE_UNUSABLE = -82,
    SQL_NO_FILE_DESCRIPTORS = -87,
    SQL_CONNECT_PARSE = -95,
    SQL_ITEM_EXISTS = -110,
    SQL_PERMISSION = -121,
    SQL_STATEMENT_INVALID = -130,
    SQL_SYNTAX = -131,
    SQL_TABLE_NOT_FOUND = -141,
    SQL_COLUMN_NOT_FOUND = -143,
    SQL_COLUMN_AMBIGUOUS = -144,
    SQL_CANNOT_CONVERT = -157,
    SQL_OUT_OF_RANGE = -158,
    SQL_BAD_DESCRIPTOR = -160,
    SQL_CURSOR_OPEN = -172,
    SQL_CURSOR_NOT_OPEN = -180,
    SQL_HOST_VALUES = -188,
    SQL_PRIMARY_KEY = -193,
    SQL_FOREIGN_KEY = -194,
    SQL_NOT_NULL = -195,
    SQL_INDEX_NOT_UNIQUE = -196,
    SQL_NO_CURRENT_ROW = -197,
    SQL_CONSTRAINT = -209,
    SQL_LOCKED = -210,
    SQL_VARIABLE_NOT_FOUND = -260,
    SQL_ENGINE_ERROR = -300,
    SQL_STRING_TOO_LONG = -638,
};

// The text of a code with "%1" replaced by `item`; an unknown code gives the engine-error text.
std::string sqlCodeText(int32_t code, const std::string& item = std::string());

// Leaves `code` and its text in the area (the text cut to fit the area's message).
void setResult(SQLCA& ca, int32_t code, const std::string& item = std::string());
// Leaves the engine code for SQLite's result `rc` (with the connection's message) in the area;
// a file SQLite could not open for want of a file descriptor gives SQL_NO_FILE_DESCRIPTORS.
void setSqliteResult(SQLCA& ca, sqlite3* db, int rc);

// Whether the connection's last failed system call failed because the process (or the
// system) had no file descriptor left (EMFILE, ENFILE).
bool lacksFileDescriptors(sqlite3* db);

}  // namespace esql
