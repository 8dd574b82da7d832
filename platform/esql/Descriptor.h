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

// What a parameter was bound to, as far as a declared width needs to know it: NULL, a text or
// binary of a number of bytes, an integer, or a real.
struct BoundValue {
    enum class Kind { Null, Bytes, Integer, Real };
    Kind kind = Kind::Null;
    int64_t integer = 0;  // Bytes: their number; Integer: the value
    double real = 0;

    static BoundValue bytes(size_t count) { return {Kind::Bytes, int64_t(count), 0}; }
    static BoundValue number(int64_t value) { return {Kind::Integer, value, 0}; }
    static BoundValue number(double value) { return {Kind::Real, 0, value}; }
};

// Binds `entry` to parameter `index` of `statement`, telling in `bound` what it bound. Without
// `copy` a text or binary is bound where the entry holds it, which must then stay until the
// statement has run. Answers false with the area's result set.
bool bindEntry(SQLCA& ca, sqlite3_stmt* statement, int index, const SQLVAR& entry, bool copy,
               BoundValue& bound);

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
