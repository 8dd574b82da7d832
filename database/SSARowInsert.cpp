// SSARowInsert: the INSERT of a row object kept prepared, its values bound row by row.
#include "database/SSARowInsert.h"

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseHandler.h"
#include "database/DatabaseObject.h"
#include "database/Query.h"
#include "database/SSADbHandler.h"
#include "database/ValueText.h"
#include "platform/esql/esql.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kSign = '-';

// One column of the kept statement: the field it takes its value from and that value in the
// form it is bound in.
struct Column {
    const char* name = nullptr;
    DBType type = dbNone;
    // Identifiers: the one bound last here and the text of its literal (kept for the rows
    // that repeat it).
    OBID id;
    bool known = false;
    std::string text;
    std::int32_t number = 0;
    double real = 0;
};

// The kept statement: the connection it was prepared on, its number, its table and columns
// and the input area its values are bound through.
struct KeptInsert {
    esql::Connection* connection = nullptr;
    SqlStatementNumber number = 0;
    std::string table;
    std::vector<Column> columns;
    SQLDA* input = nullptr;

    KeptInsert() = default;
    KeptInsert(const KeptInsert&) = delete;
    KeptInsert& operator=(const KeptInsert&) = delete;
    ~KeptInsert() { free_sqlda(input); }
};

KeptInsert& kept() {
    static KeptInsert statement;
    return statement;
}

bool isBound(DBType type) {
    switch (type) {
    case dbObid:
    case dbString:
    case dbShort:
    case dbInt:
    case dbLong:
    case dbFloat: return true;
    default: return false;
    }
}

bool sameTable(const std::string& table, const String& name) {
    return table.size() == name.length() && std::memcmp(table.data(), name.chars(), table.size()) == 0;
}

// Whether the kept statement inserts row's columns into table on the present connection.
bool fits(const KeptInsert& statement, const DatabaseObject& row, const String& table) {
    if (statement.number == 0 || statement.connection != SSADbHandler::sqlca().connection) return false;
    if (static_cast<std::size_t>(row.count()) != statement.columns.size() || !sameTable(statement.table, table))
        return false;
    for (int i = 0; i < row.count(); ++i) {
        const DBOField& field = row.field(i);
        const Column& column = statement.columns[static_cast<std::size_t>(i)];
        if (field.type() != column.type) return false;
        if (field.name() != column.name && std::strcmp(field.name(), column.name) != 0) return false;
    }
    return true;
}

// Whether every field of row can be bound, so that the query would send the same values.
bool bindable(const DatabaseObject& row, const String& table) {
    if (row.count() == 0 || hasZero(table) || hasZero(Query::ownerPrefix())) return false;
    for (int i = 0; i < row.count(); ++i) {
        if (!isBound(row.field(i).type())) return false;
    }
    return true;
}

// The statement's text: the columns as the query lists them, a marker for each value.
std::string statementText(const DatabaseObject& row, const String& table) {
    const String& owner = Query::ownerPrefix();
    std::string text("INSERT INTO ");
    text.append(owner.chars(), owner.length());
    text.append(table.chars(), table.length());
    text += " (";
    std::string markers;
    for (int i = 0; i < row.count(); ++i) {
        if (i > 0) {
            text += ',';
            markers += ',';
        }
        text += row.field(i).name();
        markers += Query::kMarker;
    }
    text += ") VALUES (";
    text += markers;
    text += ')';
    return text;
}

// Prepares the statement for row's columns and describes its input. 0, or the failing
// check's code.
int prepare(KeptInsert& statement, const DatabaseObject& row, const String& table) {
    SSARowInsert::forget(true);
    const std::string text = statementText(row, table);
    SQLCA& area = SSADbHandler::sqlca();
    dbpp_prepare_describe(&area, &statement.number, text.c_str(), nullptr);
    int code = Database::check();
    if (code != 0) {
        statement.number = 0;
        return code;
    }
    const auto count = static_cast<std::size_t>(row.count());
    if (statement.input == nullptr || statement.input->sqln != static_cast<std::int32_t>(count)) {
        free_sqlda(statement.input);
        statement.input = alloc_sqlda(static_cast<unsigned>(count));
    }
    if (statement.input == nullptr) {
        SSARowInsert::forget(true);
        return DatabaseHandler::kRowLeftToQuery;
    }
    dbpp_describe(&area, statement.number, statement.input, SQL_DESCRIBE_INPUT);
    code = Database::check();
    if (code != 0) {
        SSARowInsert::forget(true);
        return code;
    }
    statement.input->sqld = static_cast<std::int32_t>(count);
    statement.connection = area.connection;
    statement.table.assign(table.chars(), table.length());
    statement.columns.assign(count, Column());
    for (std::size_t i = 0; i < count; ++i) {
        const DBOField& field = row.field(static_cast<int>(i));
        statement.columns[i].name = field.name();
        statement.columns[i].type = field.type();
    }
    return 0;
}

// The text the identifier's quoted literal stands for; false for a class name holding a zero
// character, whose literal the query writes otherwise.
bool identifierText(Column& column, const OBID& id) {
    if (column.known && sameIdentifier(column.id, id)) return true;
    const std::size_t room = std::size_t{2} * id.className.length() + kIdTextLength + 4;
    char shortLiteral[kShortLiteral];
    std::vector<char> longLiteral;
    char* literal = shortLiteral;
    if (room > sizeof shortLiteral) {
        longLiteral.resize(room);
        literal = longLiteral.data();
    }
    const std::size_t length = writeIdentifierLiteral(id, literal);
    if (length < 2) return false;
    const char* inside = literal + 1;
    const std::size_t size = length - 2;
    if (std::memchr(inside, kLiteralQuote, size) == nullptr) {
        column.text.assign(inside, size);
    } else {
        column.text.clear();
        for (std::size_t at = 0; at < size; ++at) {
            column.text += inside[at];
            // A quote inside the literal is doubled.
            if (inside[at] == kLiteralQuote) ++at;
        }
    }
    column.id = id;
    column.known = true;
    return true;
}

// The number the float's "%f" text stands for in a statement; false when it is not finite
// (its text is no number) or cannot be read.
bool floatValue(float value, double& real) {
    if (!std::isfinite(value)) return false;
    const NumberText text = floatChars(value);
    const bool negative = text.chars[0] == kSign;
    if (db_real_literal(&SSADbHandler::sqlca(), text.chars + (negative ? 1 : 0), &real) == 0) return false;
    if (negative) real = -real;
    return true;
}

void setInputEntry(SQLVAR& entry, std::int32_t type, std::int32_t length, const void* data) {
    entry.sqltype = type;
    entry.sqllen = length;
    // The client reads input values and never writes them.
    entry.sqldata = const_cast<void*>(data);
}

// Binds every value of row into the statement's input area; false, with nothing sent, when a
// value is one the query writes otherwise.
bool bindRow(KeptInsert& statement, const DatabaseObject& row) {
    for (int i = 0; i < row.count(); ++i) {
        const DBOField& field = row.field(i);
        Column& column = statement.columns[static_cast<std::size_t>(i)];
        SQLVAR& entry = statement.input->sqlvar[i];
        switch (field.type()) {
        case dbObid:
            if (!identifierText(column, field.obid())) return false;
            setInputEntry(entry, DT_STRING, static_cast<std::int32_t>(column.text.size()) + 1, column.text.c_str());
            break;
        case dbString:
            setInputEntry(entry, DT_STRING, static_cast<std::int32_t>(field.text().length()) + 1, field.text().chars());
            break;
        case dbShort:
            column.number = static_cast<short>(field.number());
            setInputEntry(entry, DT_INT, sizeof column.number, &column.number);
            break;
        case dbInt:
        case dbLong:
            column.number = field.number();
            setInputEntry(entry, DT_INT, sizeof column.number, &column.number);
            break;
        case dbFloat:
            if (!floatValue(field.floatValue(), column.real)) return false;
            setInputEntry(entry, DT_DOUBLE, sizeof column.real, &column.real);
            break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

int SSARowInsert::insertRow(const DatabaseObject& row, const String& table) {
    KeptInsert& statement = kept();
    if (!fits(statement, row, table)) {
        if (!bindable(row, table)) return DatabaseHandler::kRowLeftToQuery;
        const int code = prepare(statement, row, table);
        if (code == DatabaseHandler::kRowLeftToQuery) return code;
        if (code != 0) return -1;
    }
    if (!bindRow(statement, row)) return DatabaseHandler::kRowLeftToQuery;
    dbpp_execute_into(&SSADbHandler::sqlca(), statement.number, statement.input, nullptr);
    if (Database::check() != 0) {
        // As a query's failed statement, the failed one is not kept.
        forget(true);
        return -1;
    }
    return 0;
}

void SSARowInsert::forget(bool dropStatement) {
    KeptInsert& statement = kept();
    if (statement.number == 0) return;
    if (dropStatement && statement.connection == SSADbHandler::sqlca().connection) {
        dbpp_dropstmt(&SSADbHandler::sqlca(), &statement.number);
    }
    statement.number = 0;
    statement.connection = nullptr;
}
