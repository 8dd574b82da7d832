// Moving values between SQLite statements and descriptor entries: binding host values,
// storing result columns (whole or from an offset), and describing a statement's columns.
#pragma once

#include <cstdint>
#include <string>

struct SQLCA;
struct SQLDA;
struct SQLVAR;
struct sqlite3_stmt;

namespace esql {

// Binds `entry` to parameter `index` of `statement`. Answers false with the area's result set.
bool bindEntry(SQLCA& ca, sqlite3_stmt* statement, int index, const SQLVAR& entry);

// Stores the part of column `column` (from 0) of the statement's current row that starts at
// byte `offset` into `entry`, setting its indicator. Answers 0, SQL_TRUNCATED when the value
// did not fit, or an error code with `item` saying what went wrong.
int32_t storeColumn(sqlite3_stmt* statement, int column, uint32_t offset, SQLVAR& entry,
                    std::string& item);

// Fills type, length and name of the first entries of `area` from the result columns.
void describeColumns(sqlite3_stmt* statement, SQLDA& area);
// Sets `area` to describe `count` host values, of which nothing is known but their number.
void describeHostValues(int count, SQLDA& area);

}  // namespace esql
