// The table of engine result codes with their texts, and how SQLite's results map onto them.
#include "platform/esql/SqlCode.h"

#include "platform/esql/DeclaredWidths.h"
#include "platform/esql/esql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace esql {
namespace {

struct CodeText {
    int32_t code;
    const char* text;
};

// The one table of codes and texts; "%1" stands for the item the result concerns. The comment
// of each row says when the code is given.
constexpr CodeText kCodeTexts[] = {
    {SQL_OK, "Statement completed"},                                    // success
    {SQL_NOT_FOUND, "Row not found"},                                   // no (further) row; UPDATE/DELETE touched none
    {SQL_TRUNCATED, "Value truncated"},                                 // a value was cut to fit its entry (success)
    {SQL_SERVER_NOT_FOUND, "Database server not found"},                // the connect string names a remote host
    {SQL_NOT_CONNECTED, "Not connected to a database"},                 // a call on an area without a connection
    {SQL_CONNECTED_ALREADY, "A connection is open on this communication area"},  // second connect
    {SQL_BAD_LOGIN, "Invalid user ID or password"},                     // unknown user or wrong password
    {SQL_DATABASE_NOT_FOUND, "Specified database not found: '%1'"},     // no DBF, or no such file
    {SQL_DATABASE_UNUSABLE, "Unable to start specified database: %1"},  // not a database of this engine, damaged
    {SQL_NO_FILE_DESCRIPTORS, "No file descriptor left to open '%1': the process has used up its limit of open files "
                              "(raise it with ulimit -n)"},  // EMFILE or ENFILE from an open of SQLite
    {SQL_CONNECT_PARSE, "Parse error in connection string: %1"},        // malformed connect string
    {SQL_ITEM_EXISTS, "Item '%1' already exists"},                      // table, index, view, connection variable
    {SQL_PERMISSION, "Permission denied: %1"},                          // read-only file, refused by SQLite
    {SQL_STATEMENT_INVALID, "Invalid statement"},                       // unknown statement number, cursor on a non-query
    {SQL_SYNTAX, "Syntax error near '%1'"},                             // SQLite's or an engine statement's syntax
    {SQL_TABLE_NOT_FOUND, "Table '%1' not found"},
    {SQL_COLUMN_NOT_FOUND, "Column '%1' not found"},
    {SQL_COLUMN_AMBIGUOUS, "Column '%1' found in more than one table"},
    {SQL_CANNOT_CONVERT, "Cannot convert %1 to the entry's type"},     // e.g. a text into DT_INT
    {SQL_OUT_OF_RANGE, "Value %1 out of range for destination"},        // e.g. 70000 into DT_SMALLINT
    {SQL_BAD_DESCRIPTOR, "Invalid descriptor area: %1"},                // bad type, length, count or column
    {SQL_CURSOR_OPEN, "Cursor '%1' is already open"},                   // open twice; execute under an open cursor
    {SQL_CURSOR_NOT_OPEN, "Cursor '%1' not open"},
    {SQL_HOST_VALUES, "Wrong number of host values: %1"},              // input entries in use != markers
    {SQL_PRIMARY_KEY, "Primary key for table '%1' is not unique"},
    {SQL_FOREIGN_KEY, "No primary key value for foreign key in table '%1'"},
    {SQL_NOT_NULL, "Column '%1' cannot be NULL"},
    {SQL_INDEX_NOT_UNIQUE, "Index for '%1' would not be unique"},       // a UNIQUE constraint or index
    {SQL_NO_CURRENT_ROW, "No current row of cursor '%1'"},              // get data before a fetch or past the end
    {SQL_CONSTRAINT, "Invalid value for column: %1"},                   // any other constraint (CHECK, ...)
    {SQL_LOCKED, "Database is locked by another connection"},           // SQLite busy past the wait
    {SQL_VARIABLE_NOT_FOUND, "Variable '%1' not found"},                // SET / DROP / use of a missing variable
    {SQL_ENGINE_ERROR, "Database engine error: %1"},                    // everything else, SQLite's text as item
    {SQL_STRING_TOO_LONG, "Right truncation of string data: %1"},       // a write beyond a CHAR/VARCHAR width; nothing stored
};

constexpr char kItemMark[] = "%1";
// SQLite's primary result code is the low byte of an extended one.
constexpr int kPrimaryResultMask = 0xff;

// An SQLite message that begins with `prefix`, mapped to `code` with the rest as the item.
struct MessageRule {
    const char* prefix;
    int32_t code;
};

constexpr MessageRule kErrorRules[] = {
    {"no such table: ", SQL_TABLE_NOT_FOUND},
    {"no such column: ", SQL_COLUMN_NOT_FOUND},
    {"ambiguous column name: ", SQL_COLUMN_AMBIGUOUS},
    {"table ", SQL_ITEM_EXISTS},
    {"index ", SQL_ITEM_EXISTS},
    {"view ", SQL_ITEM_EXISTS},
    {"trigger ", SQL_ITEM_EXISTS},
};

constexpr char kExistsSuffix[] = " already exists";
constexpr char kSyntaxPrefix[] = "near \"";
constexpr char kSyntaxSuffix[] = "\": syntax error";
constexpr char kIncomplete[] = "incomplete input";
constexpr char kEndOfStatement[] = "end of statement";
constexpr char kConstraintSeparator[] = ": ";

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The text after "...: " of a constraint message ("UNIQUE constraint failed: t.c" gives t.c).
std::string constraintItem(const std::string& message) {
    size_t at = message.find(kConstraintSeparator);
    return at == std::string::npos ? message : message.substr(at + std::strlen(kConstraintSeparator));
}

// The table of "t.c" (the part before the first point).
std::string tableOf(const std::string& qualified) {
    return qualified.substr(0, qualified.find('.'));
}

void mapConstraint(int extended, const std::string& message, int32_t& code, std::string& item) {
    std::string columns = constraintItem(message);
    switch (extended) {
    case SQLITE_CONSTRAINT_PRIMARYKEY: code = SQL_PRIMARY_KEY; item = tableOf(columns); return;
    case SQLITE_CONSTRAINT_UNIQUE: code = SQL_INDEX_NOT_UNIQUE; item = columns; return;
    case SQLITE_CONSTRAINT_NOTNULL: code = SQL_NOT_NULL; item = columns; return;
    case SQLITE_CONSTRAINT_FOREIGNKEY: code = SQL_FOREIGN_KEY; item = columns; return;
    case SQLITE_CONSTRAINT_TRIGGER:
        if (startsWith(message, kWidthExceededPrefix)) {
            code = SQL_STRING_TOO_LONG;
            item = message.substr(std::strlen(kWidthExceededPrefix));
            return;
        }
        code = SQL_CONSTRAINT;
        item = message;
        return;
    default: code = SQL_CONSTRAINT; item = message; return;
    }
}

void mapError(const std::string& message, int32_t& code, std::string& item) {
    if (startsWith(message, kSyntaxPrefix) && endsWith(message, kSyntaxSuffix)) {
        code = SQL_SYNTAX;
        size_t start = std::strlen(kSyntaxPrefix);
        item = message.substr(start, message.size() - start - std::strlen(kSyntaxSuffix));
        return;
    }
    if (message == kIncomplete) {
        code = SQL_SYNTAX;
        item = kEndOfStatement;
        return;
    }
    for (const MessageRule& rule : kErrorRules) {
        if (!startsWith(message, rule.prefix)) continue;
        std::string rest = message.substr(std::strlen(rule.prefix));
        if (rule.code == SQL_ITEM_EXISTS) {
            if (!endsWith(rest, kExistsSuffix)) continue;
            rest.resize(rest.size() - std::strlen(kExistsSuffix));
        }
        code = rule.code;
        item = rest;
        return;
    }
    code = SQL_ENGINE_ERROR;
    item = message;
}

}  // namespace

// The text of a known code, null for an unknown one.
const char* knownCodeText(int32_t code) {
    const char* text = nullptr;
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code == code) text = entry.text;
    }
    return text;
}

std::string sqlCodeText(int32_t code, const std::string& item) {
    const char* text = knownCodeText(code);
    if (!text) return sqlCodeText(SQL_ENGINE_ERROR, "code " + std::to_string(code));
    std::string result = text;
    size_t at = result.find(kItemMark);
    if (at != std::string::npos) result.replace(at, std::strlen(kItemMark), item);
    return result;
}

// Every call leaves a result: the text is written straight into the area, cut to fit.
void setResult(SQLCA& ca, int32_t code, const std::string& item) {
    // Success is the result of nearly every call: its text is looked up once.
    static const char* const okText = knownCodeText(SQL_OK);
    const char* text = code == SQL_OK ? okText : knownCodeText(code);
    if (!text) return setResult(ca, SQL_ENGINE_ERROR, "code " + std::to_string(code));
    ca.sqlcode = code;
    const size_t room = SQL_MESSAGE_SIZE - 1;
    // The text of success, which names no item, is copied as it is.
    static const size_t okLength = std::strstr(okText, kItemMark) ? 0 : std::min(std::strlen(okText), room);
    if (code == SQL_OK && okLength > 0) {
        std::memcpy(ca.sqlmessage, okText, okLength);
        ca.sqlmessage[okLength] = '\0';
        return;
    }
    size_t length = 0;
    auto put = [&](const char* from, size_t count) {
        count = std::min(count, room - length);
        std::memcpy(ca.sqlmessage + length, from, count);
        length += count;
    };
    const char* mark = std::strstr(text, kItemMark);
    if (mark) {
        put(text, size_t(mark - text));
        put(item.data(), item.size());
        const char* after = mark + std::strlen(kItemMark);
        put(after, std::strlen(after));
    } else {
        put(text, std::strlen(text));
    }
    ca.sqlmessage[length] = '\0';
}

bool lacksFileDescriptors(sqlite3* db) {
    const int error = db ? sqlite3_system_errno(db) : 0;
    return error == EMFILE || error == ENFILE;
}

void setSqliteResult(SQLCA& ca, sqlite3* db, int rc) {
    const int primary = rc & kPrimaryResultMask;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && lacksFileDescriptors(db)) {
        const char* file = sqlite3_db_filename(db, "main");
        return setResult(ca, SQL_NO_FILE_DESCRIPTORS, file ? file : "");
    }
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    int32_t code = SQL_ENGINE_ERROR;
    std::string item = message;
    switch (rc & kPrimaryResultMask) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: code = SQL_OK; item.clear(); break;
    case SQLITE_CONSTRAINT: mapConstraint(extended, message, code, item); break;
    case SQLITE_ERROR: mapError(message, code, item); break;
    case SQLITE_BUSY: case SQLITE_LOCKED: code = SQL_LOCKED; break;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: code = SQL_PERMISSION; break;
    case SQLITE_NOTADB: case SQLITE_CORRUPT: case SQLITE_CANTOPEN: code = SQL_DATABASE_UNUSABLE; break;
    case SQLITE_MISMATCH: code = SQL_CANNOT_CONVERT; break;
    case SQLITE_RANGE: code = SQL_HOST_VALUES; break;
    default: break;
    }
    setResult(ca, code, item);
}

}  // namespace esql
