// Value transfer between SQLite and descriptor entries, by the entries' data type codes.
#include "platform/esql/Descriptor.h"

#include "platform/esql/SqlCode.h"
#include "platform/esql/esql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace esql {
namespace {

// The length a describe reports for a value of no declared size.
constexpr int32_t kUnknownLength = 32767;
// The largest count a DT_VARCHAR or DT_BINARY value can carry.
constexpr size_t kMaxCounted = std::numeric_limits<uint16_t>::max();
// Written for NULL by storeColumn. bindEntry takes a negative indicator as NULL on an entry whose
// type allows nulls, so such an entry can be bound again as it was filled.
constexpr int32_t kNullIndicator = -1;
// The largest declared size whose counted length (count included) still fits an sqllen.
constexpr long long kMaxDeclaredSize = std::numeric_limits<int32_t>::max() - SQL_COUNT_SIZE;

// Clears the flag that describeColumn adds, so that a nullable and a not nullable entry of the
// same type take the same branch in the comparisons below.
int32_t baseType(int32_t type) { return type & ~DT_NULLS_ALLOWED; }

// An entry may have no indicator; NULL then shows only as an empty text or a zero, and truncation
// only in the result code.
void setIndicator(SQLVAR& entry, int32_t value) {
    if (entry.sqlind) *entry.sqlind = value;
}

int32_t badEntry(std::string& item, const std::string& why) {
    item = why;
    return SQL_BAD_DESCRIPTOR;
}

// The size a number of the type needs, 0 for types that are not numbers.
size_t numberSize(int32_t type) {
    switch (type) {
    case DT_SMALLINT: return sizeof(int16_t);
    case DT_INT: return sizeof(int32_t);
    case DT_FLOAT: return sizeof(float);
    case DT_DOUBLE: return sizeof(double);
    default: return 0;
    }
}

// Copies the bytes of the value from `offset` as a zero-terminated text of at most sqllen - 1.
int32_t storeText(const char* bytes, size_t size, uint32_t offset, SQLVAR& entry) {
    size_t start = std::min<size_t>(offset, size);
    // Needs sqllen of at least 1, which storeColumn checks; at 0 the unsigned subtraction would
    // wrap. Example: 10 bytes from offset 4 into sqllen 4 have room 3, so bytes 4 to 6 are copied,
    // and 7 < 10 answers SQL_TRUNCATED with indicator 10.
    size_t room = size_t(entry.sqllen) - 1;
    size_t take = std::min(size - start, room);
    char* target = static_cast<char*>(entry.sqldata);
    // The source pointer may be null for a NULL column, whose size is 0, so nothing may be copied
    // from it. An offset past the end also lands here and gives an empty text.
    if (take > 0) std::memcpy(target, bytes + start, take);
    target[take] = '\0';
    if (start + take < size) {
        // The indicator gets the size of the whole value, not of what is left after the offset, so
        // a caller reading in parts sees the same total each time.
        setIndicator(entry, int32_t(size));
        return SQL_TRUNCATED;
    }
    return SQL_OK;
}

// Copies the bytes of the value from `offset` as a count and at most sqllen - 2 bytes.
int32_t storeCounted(const char* bytes, size_t size, uint32_t offset, SQLVAR& entry) {
    size_t start = std::min<size_t>(offset, size);
    // storeColumn has checked that the count fits into sqllen. However large the entry is, one
    // call moves at most 65535 bytes, since the count has 16 bits; the rest is read with a further
    // offset.
    size_t room = std::min(size_t(entry.sqllen) - SQL_COUNT_SIZE, kMaxCounted);
    size_t take = std::min(size - start, room);
    char* target = static_cast<char*>(entry.sqldata);
    uint16_t count = uint16_t(take);
    std::memcpy(target, &count, sizeof count);
    if (take > 0) std::memcpy(target + SQL_COUNT_SIZE, bytes + start, take);
    if (start + take < size) {
        setIndicator(entry, int32_t(size));
        return SQL_TRUNCATED;
    }
    return SQL_OK;
}

int32_t readInteger(sqlite3_stmt* statement, int column, int64_t& value, std::string& item) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: value = sqlite3_column_int64(statement, column); return SQL_OK;
    case SQLITE_FLOAT: {
        double real = sqlite3_column_double(statement, column);
        // The largest int64_t rounds up to 2^63 as a double, so the comparison must include
        // equality: 2^63 itself does not fit. Infinity and NaN are refused too, because casting
        // them to an integer is undefined.
        if (!std::isfinite(real) || std::fabs(real) >= double(std::numeric_limits<int64_t>::max())) {
            item = std::to_string(real);
            return SQL_OUT_OF_RANGE;
        }
        // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
        value = int64_t(real);
        return SQL_OK;
    }
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        char* end = nullptr;
        errno = 0;
        value = std::strtoll(text, &end, 10);
        // The number must reach to the end of the text: "42" is read, while "42x" and "1.5" are
        // refused. strtoll reports overflow only through errno and never clears it, hence the
        // reset before the call.
        if (end == text || *end != '\0' || errno != 0) {
            item = "a text";
            return SQL_CANNOT_CONVERT;
        }
        return SQL_OK;
    }
    case SQLITE_NULL: value = 0; return SQL_OK;
    default: item = "a binary value"; return SQL_CANNOT_CONVERT;
    }
}

int32_t readReal(sqlite3_stmt* statement, int column, double& value, std::string& item) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: case SQLITE_NULL:
        // SQLite answers 0.0 for NULL, so a NULL column stores a zero beside its indicator, as
        // readInteger does.
        value = sqlite3_column_double(statement, column);
        return SQL_OK;
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        char* end = nullptr;
        value = std::strtod(text, &end);
        if (end == text || *end != '\0') {
            item = "a text";
            return SQL_CANNOT_CONVERT;
        }
        return SQL_OK;
    }
    default: item = "a binary value"; return SQL_CANNOT_CONVERT;
    }
}

// The range is tested on the 64-bit value before narrowing, so 40000 into an int16_t answers
// SQL_OUT_OF_RANGE with item "40000" and leaves the entry's data as it was. memcpy is used because
// sqldata need not be aligned for the type.
template <typename Number>
int32_t storeInteger(int64_t value, SQLVAR& entry, std::string& item) {
    if (value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max()) {
        item = std::to_string(value);
        return SQL_OUT_OF_RANGE;
    }
    Number number = Number(value);
    std::memcpy(entry.sqldata, &number, sizeof number);
    return SQL_OK;
}

int32_t storeNumber(sqlite3_stmt* statement, int column, SQLVAR& entry, std::string& item) {
    int32_t type = baseType(entry.sqltype);
    if (type == DT_FLOAT || type == DT_DOUBLE) {
        double real = 0;
        int32_t code = readReal(statement, column, real, item);
        if (code != SQL_OK) return code;
        if (type == DT_DOUBLE) {
            std::memcpy(entry.sqldata, &real, sizeof real);
            return SQL_OK;
        }
        // Only a finite value can be out of range here, such as 1e39; infinity and NaN have a
        // float form and pass through. Digits beyond a float's precision are lost without an
        // error.
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) {
            item = std::to_string(real);
            return SQL_OUT_OF_RANGE;
        }
        float single = float(real);
        std::memcpy(entry.sqldata, &single, sizeof single);
        return SQL_OK;
    }
    int64_t value = 0;
    int32_t code = readInteger(statement, column, value, item);
    if (code != SQL_OK) return code;
    // Only the two integer types are left at this point, since storeColumn turns away a type for
    // which numberSize answers 0.
    return type == DT_SMALLINT ? storeInteger<int16_t>(value, entry, item)
                               : storeInteger<int32_t>(value, entry, item);
}

// The declared size in "TYPE(n)", or 0 when there is none or it is no length a counted
// entry can have (the type text comes from the database file).
int32_t declaredSize(const std::string& declared) {
    size_t open = declared.find('(');
    if (open == std::string::npos) return 0;
    errno = 0;
    // strtoll stops at the first character that is no digit, so "DECIMAL(10,2)" gives 10 and
    // "VARCHAR(254)" gives 254. The upper limit keeps the addition of the count in describeColumn
    // from overflowing.
    long long size = std::strtoll(declared.c_str() + open + 1, nullptr, 10);
    if (errno == ERANGE || size <= 0 || size > kMaxDeclaredSize) return 0;
    return int32_t(size);
}

void describeColumn(const char* declaredType, SQLVAR& entry) {
    std::string declared = declaredType ? declaredType : "";
    for (char& c : declared) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* word) { return declared.find(word) != std::string::npos; };
    int32_t size = declaredSize(declared);
    // The length of a counted entry includes its count: VARCHAR(254) is described with 256.
    int32_t countedLength = size > 0 ? size + SQL_COUNT_SIZE : kUnknownLength;
    // The words are searched anywhere in the type, so order matters: SMALLINT and TINYINT contain
    // INT and must be tested before it. An expression has no declared type and falls through to
    // the last branch, as does a type such as DATE.
    if (has("SMALLINT") || has("TINYINT")) {
        entry.sqltype = DT_SMALLINT;
        entry.sqllen = sizeof(int16_t);
    } else if (has("INT")) {
        entry.sqltype = DT_INT;
        entry.sqllen = sizeof(int32_t);
    } else if (has("CHAR") || has("TEXT") || has("CLOB")) {
        entry.sqltype = DT_VARCHAR;
        entry.sqllen = countedLength;
    } else if (has("BINARY") || has("BLOB")) {
        entry.sqltype = DT_BINARY;
        entry.sqllen = countedLength;
    } else if (has("DOUBLE")) {
        entry.sqltype = DT_DOUBLE;
        entry.sqllen = sizeof(double);
    } else if (has("FLOAT") || has("REAL")) {
        entry.sqltype = DT_FLOAT;
        entry.sqllen = sizeof(float);
    } else {
        entry.sqltype = DT_STRING;
        entry.sqllen = kUnknownLength;
    }
    // Set even for a NOT NULL column, because the declared type says nothing about nulls.
    entry.sqltype += DT_NULLS_ALLOWED;
}

void setName(SQLVAR& entry, const char* name) {
    std::string text = name ? name : "";
    // A longer name is cut so that the terminating zero still fits.
    size_t length = std::min(text.size(), size_t(SQL_NAME_SIZE - 1));
    std::memcpy(entry.sqlname, text.data(), length);
    entry.sqlname[length] = '\0';
}

}  // namespace

bool bindEntry(SQLCA& ca, sqlite3_stmt* statement, int index, const SQLVAR& entry, bool copy,
               BoundValue& bound) {
    // With SQLITE_TRANSIENT SQLite copies the bytes during the bind call; with SQLITE_STATIC it
    // keeps only the pointer into the entry.
    sqlite3_destructor_type keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    int32_t type = baseType(entry.sqltype);
    // The entry's name in a result, made only for a failure.
    auto where = [index] { return "host value " + std::to_string(index); };
    int rc = SQLITE_OK;
    // Reset first, so that a NULL or a refused entry does not leave the previous parameter's value
    // in `bound`.
    bound = BoundValue();
    // Tested before sqldata, so a NULL entry needs no data. Without the nulls flag in the type a
    // negative indicator is ignored and the data is bound.
    if ((entry.sqltype & DT_NULLS_ALLOWED) && entry.sqlind && *entry.sqlind < 0) {
        rc = sqlite3_bind_null(statement, index);
    } else if (!entry.sqldata) {
        setResult(ca, SQL_BAD_DESCRIPTOR, where() + " has no data");
        return false;
    } else if (type == DT_STRING) {
        if (entry.sqllen < 1) {
            setResult(ca, SQL_BAD_DESCRIPTOR, where() + " has no length");
            return false;
        }
        const char* text = static_cast<const char*>(entry.sqldata);
        // strnlen keeps the scan inside the entry when no zero is there. The last byte is reserved
        // for the zero, as in storeText: five bytes "abcde" without one in sqllen 5 bind as
        // "abcd".
        size_t length = std::min(strnlen(text, size_t(entry.sqllen)), size_t(entry.sqllen) - 1);
        rc = sqlite3_bind_text(statement, index, text, int(length), keep);
        bound = BoundValue::bytes(length);
    } else if (type == DT_VARCHAR || type == DT_BINARY) {
        uint16_t count = 0;
        std::memcpy(&count, entry.sqldata, sizeof count);
        if (count > entry.sqllen) {
            setResult(ca, SQL_BAD_DESCRIPTOR, where() + " counts more bytes than its length");
            return false;
        }
        const char* bytes = static_cast<const char*>(entry.sqldata) + SQL_COUNT_SIZE;
        rc = type == DT_VARCHAR ? sqlite3_bind_text(statement, index, bytes, count, keep)
                                : sqlite3_bind_blob(statement, index, bytes, count, keep);
        bound = BoundValue::bytes(count);
    } else if (type == DT_SMALLINT) {
        int16_t value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        rc = sqlite3_bind_int(statement, index, value);
        bound = BoundValue::number(int64_t(value));
    } else if (type == DT_INT) {
        int32_t value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        rc = sqlite3_bind_int(statement, index, value);
        bound = BoundValue::number(int64_t(value));
    } else if (type == DT_FLOAT) {
        float value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        // SQLite has no single precision, so the float is widened: 0.1f is bound as about
        // 0.10000000149. `bound` gets the same widened value, so a width check sees what the
        // column will store.
        rc = sqlite3_bind_double(statement, index, value);
        bound = BoundValue::number(double(value));
    } else if (type == DT_DOUBLE) {
        double value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        rc = sqlite3_bind_double(statement, index, value);
        bound = BoundValue::number(double(value));
    } else {
        setResult(ca, SQL_BAD_DESCRIPTOR, where() + " has the unknown type " + std::to_string(type));
        return false;
    }
    if (rc == SQLITE_OK) return true;
    setSqliteResult(ca, sqlite3_db_handle(statement), rc);
    return false;
}

int32_t storeColumn(sqlite3_stmt* statement, int column, uint32_t offset, SQLVAR& entry,
                    std::string& item) {
    int32_t type = baseType(entry.sqltype);
    if (!entry.sqldata) return badEntry(item, "an entry has no data");
    // The type must be read before sqlite3_column_text or sqlite3_column_blob, as it is undefined
    // once one of them has converted the value.
    bool isNull = sqlite3_column_type(statement, column) == SQLITE_NULL;
    // 0 stands for a value stored whole; storeText and storeCounted replace it with the full size
    // when they truncate.
    setIndicator(entry, isNull ? kNullIndicator : 0);
    if (type == DT_STRING) {
        if (entry.sqllen < 1) return badEntry(item, "a text entry has no room");
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // Asked after sqlite3_column_text, so that it counts the bytes of the converted text, for
        // instance 2 for the integer 42.
        size_t size = size_t(sqlite3_column_bytes(statement, column));
        return storeText(text, isNull ? 0 : size, offset, entry);
    }
    if (type == DT_VARCHAR || type == DT_BINARY) {
        if (entry.sqllen < SQL_COUNT_SIZE) return badEntry(item, "an entry has no room for its count");
        const void* data = type == DT_VARCHAR
                               ? static_cast<const void*>(sqlite3_column_text(statement, column))
                               : sqlite3_column_blob(statement, column);
        size_t size = size_t(sqlite3_column_bytes(statement, column));
        return storeCounted(static_cast<const char*>(data), isNull ? 0 : size, offset, entry);
    }
    size_t size = numberSize(type);
    if (size == 0) return badEntry(item, "an entry has the unknown type " + std::to_string(type));
    if (size_t(entry.sqllen) < size) return badEntry(item, "a number entry is too short");
    // Numbers are stored whole or not at all, so reading in parts is left to texts and binaries.
    if (offset != 0) return badEntry(item, "a number is read from an offset");
    return storeNumber(statement, column, entry, item);
}

void describeColumns(sqlite3_stmt* statement, SQLDA& area) {
    int count = sqlite3_column_count(statement);
    // sqld gets the full count even when the area has fewer entries: 12 columns with sqln 10 fill
    // 10 entries and set sqld to 12, which tells the caller how many to allocate.
    area.sqld = count;
    for (int i = 0; i < std::min(count, int(area.sqln)); ++i) {
        describeColumn(sqlite3_column_decltype(statement, i), area.sqlvar[i]);
        setName(area.sqlvar[i], sqlite3_column_name(statement, i));
    }
}

void describeHostValues(int count, SQLDA& area) {
    area.sqld = count;
    for (int i = 0; i < std::min(count, int(area.sqln)); ++i) {
        // Unlike a described column, the type does not allow nulls; bindEntry heeds a negative
        // indicator only once the flag is added.
        area.sqlvar[i].sqltype = DT_STRING;
        area.sqlvar[i].sqllen = kUnknownLength;
        setName(area.sqlvar[i], "");
    }
}

}  // namespace esql
