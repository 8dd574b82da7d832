// The engine's result codes (SQLCODE) and their texts, in one table, and the mapping from
// SQLite's result codes to them. Every call of the client leaves one of these codes in its
// communication area; a text's "%1" is replaced by the item the result concerns.
#pragma once

#include <cstdint>
#include <string>

struct SQLCA;
struct sqlite3;

namespace esql {

// The codes. Positive codes are warnings that count as success; negative codes are errors.
enum SqlCode : int32_t {
    SQL_OK = 0,                      // "Statement completed"
    SQL_NOT_FOUND = 100,             // "Row not found"
    SQL_TRUNCATED = 101,             // "Value truncated"
    SQL_SERVER_NOT_FOUND = -100,     // "Database server not found"
    SQL_NOT_CONNECTED = -101,        // "Not connected to a database"
    SQL_CONNECTED_ALREADY = -102,    // "A connection is open on this communication area"
    SQL_BAD_LOGIN = -103,            // "Invalid user ID or password"
    SQL_DATABASE_NOT_FOUND = -83,    // "Specified database not found: '%1'"
    SQL_DATABASE_UNUSABLE = -82,     // "Unable to start specified database: %1"
    SQL_CONNECT_PARSE = -95,         // "Parse error in connection string: %1"
    SQL_ITEM_EXISTS = -110,          // "Item '%1' already exists"
    SQL_PERMISSION = -121,           // "Permission denied: %1"
    SQL_STATEMENT_INVALID = -130,    // "Invalid statement"
    SQL_SYNTAX = -131,               // "Syntax error near '%1'"
    SQL_TABLE_NOT_FOUND = -141,      // "Table '%1' not found"
    SQL_COLUMN_NOT_FOUND = -143,     // "Column '%1' not found"
    SQL_COLUMN_AMBIGUOUS = -144,     // "Column '%1' found in more than one table"
    SQL_CANNOT_CONVERT = -157,       // "Cannot convert %1 to the entry's type"
    SQL_OUT_OF_RANGE = -158,         // "Value %1 out of range for destination"
    SQL_BAD_DESCRIPTOR = -160,       // "Invalid descriptor area: %1"
    SQL_CURSOR_OPEN = -172,          // "Cursor '%1' is already open"
    SQL_CURSOR_NOT_OPEN = -180,      // "Cursor '%1' not open"
    SQL_HOST_VALUES = -188,          // "Wrong number of host values: %1"
    SQL_PRIMARY_KEY = -193,          // "Primary key for table '%1' is not unique"
    SQL_FOREIGN_KEY = -194,          // "No primary key value for foreign key in table '%1'"
    SQL_NOT_NULL = -195,             // "Column '%1' cannot be NULL"
    SQL_INDEX_NOT_UNIQUE = -196,     // "Index for '%1' would not be unique"
    SQL_NO_CURRENT_ROW = -197,       // "No current row of cursor '%1'"
    SQL_CONSTRAINT = -209,           // "Invalid value for column: %1"
    SQL_LOCKED = -210,               // "Database is locked by another connection"
    SQL_VARIABLE_NOT_FOUND = -260,   // "Variable '%1' not found"
    SQL_ENGINE_ERROR = -300,         // "Database engine error: %1"
};

// The text of a code with "%1" replaced by `item`; an unknown code gives the engine-error text.
std::string sqlCodeText(int32_t code, const std::string& item = std::string());

// Leaves `code` and its text in the area (the text cut to fit the area's message).
void setResult(SQLCA& ca, int32_t code, const std::string& item = std::string());
// Leaves the engine code for SQLite's result `rc` (with the connection's message) in the area.
void setSqliteResult(SQLCA& ca, sqlite3* db, int rc);

}  // namespace esql
