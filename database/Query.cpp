// Query: the statement texts of SELECT, INSERT, UPDATE, DELETE and literal statements, their
// values, and the run of one statement through the engine binding.
#include "database/Query.h"

#include "base/CharClass.h"
#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "base/ZQEnvironment.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/DirectoryText.h"
#include "database/LongValue.h"
#include "database/ResultRow.h"
#include "database/TraceSql.h"
#include "orb/OBID.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The configuration variable naming the owner of every table.
constexpr const char* kOwnerVariable = "ZQ_dbowner";
// The column text of the nil identifier.
constexpr const char* kNilObidText = "0";
constexpr char kQuote = '\'';
constexpr char kEscape = '\\';
constexpr char kQualifierPoint = '.';

constexpr int kMessageNoColumns = 110033;
constexpr int kMessageTwoLongValues = 110043;
constexpr int kMessageNoTable = 110034;
constexpr int kMessageStatementFailed = 110032;

// Room for any 32- or 64-bit integer and any float in "%f" form.
constexpr int kNumberTextSize = 64;
// The decimals of the "%f" form.
constexpr int kFloatDecimals = 6;

template <class T>
void appendTo(ORB_Sequence<T>& sequence, const T& value) {
    *sequence.at(sequence.length, 1) = value;
}

String decimalText(long number) {
    char text[kNumberTextSize];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, number);
    return String(text, static_cast<unsigned>(written.ptr - text));
}

// The "%f" form of the number. A finite number is written by to_chars, which gives the same
// digits (the exact value rounded to six decimals, a tie to even) without printf's cost.
String floatText(float number) {
    char text[kNumberTextSize];
    const double value = number;
    if (!std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%f", value);
        return String(text);
    }
    std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kFloatDecimals);
    return String(text, static_cast<unsigned>(written.ptr - text));
}

String identifierLiteral(const OBID& id) {
    return Query::quoteString(id.isNil() ? String(kNilObidText) : id.asString());
}

// Appends a clause's list, built in a std::string, to the statement text at once: one append
// instead of one per piece.
void appendList(String& text, const std::string& list) {
    if (!list.empty()) text += String(list.data(), static_cast<unsigned>(list.size()));
}

void appendPiece(std::string& list, const String& piece) {
    list.append(piece.chars(), piece.length());
}

// The String of a column name. The rows of one table name the same columns row after row, so
// the names made last are kept (by each thread for itself) and shared instead of copied again.
String columnName(const char* column) {
    constexpr std::size_t kKeptNames = 64;
    thread_local std::array<String, kKeptNames> kept;
    String& name = kept[std::hash<const char*>()(column) % kKeptNames];
    if (std::strcmp(name.chars(), column ? column : "") != 0) name = String(column);
    return name;
}

bool isChangeKind(int kind) {
    return kind == queryInsert || kind == queryUpdate || kind == queryDelete;
}

bool isSelectKind(int kind) {
    return kind == querySelect || kind == querySelectDistinct;
}

bool isIdentifierChar(char c) {
    return CharClass::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

String makeOwnerPrefix() {
    ZQVar* owner = ZQUBEnvironment::instance()->getVar(kOwnerVariable);
    if (owner == nullptr) return String();
    return Query::quoteString(owner->value()) + kQualifierPoint;
}

}  // namespace

Query::Query(int kind) : kind_(kind) {}

Query::~Query() {
    delete rows_;
    delete longInput_;
    delete longOutput_;
}

// ---- class operations ----

const String& Query::ownerPrefix() {
    // Kept for the life of the process (also while other statics are destroyed).
    static const String* prefix = new String(makeOwnerPrefix());
    return *prefix;
}

String Query::quoteString(const String& text) {
    // Built in a buffer that each thread keeps across calls, so that a quoted text costs the
    // one allocation of its String.
    thread_local std::string quoted;
    quoted.assign(1, kQuote);
    const char* chars = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        quoted += chars[i];
        if (chars[i] == kQuote) quoted += kQuote;
    }
    quoted += kQuote;
    return String(quoted.data(), static_cast<unsigned>(quoted.size()));
}

void Query::splitQualifiedName(String& name, String& qualifier) {
    int point = name.rindex(kQualifierPoint);
    if (point < 0) return;
    String whole = name;
    qualifier = String(whole.chars(), static_cast<unsigned>(point));
    name = String(whole.chars() + point + 1);
}

String Query::qualifyAliases(const String& text) {
    enum class Scan { normal, quoted, qualifier, escape };
    const std::string prefix(kAliasPrefix);
    const std::string prefixReversed(prefix.rbegin(), prefix.rend());
    // The scan runs from the last character to the first, so the result is built reversed.
    std::string reversed;
    Scan state = Scan::normal;
    for (int i = static_cast<int>(text.length()) - 1; i >= 0; --i) {
        char c = text[static_cast<unsigned>(i)];
        switch (state) {
        case Scan::normal:
            if (i > 0 && text[static_cast<unsigned>(i - 1)] == kEscape) {
                state = Scan::escape;
            } else if (c == kQualifierPoint) {
                state = Scan::qualifier;
            } else if (c == kQuote) {
                state = Scan::quoted;
            }
            reversed += c;
            break;
        case Scan::quoted:
            if (c == kQuote) state = Scan::normal;
            reversed += c;
            break;
        case Scan::qualifier:
            // The qualifier ends before this character, which is not examined again.
            if (!isIdentifierChar(c)) {
                reversed += prefixReversed;
                state = Scan::normal;
            }
            reversed += c;
            break;
        case Scan::escape:
            // c is the escaping backslash: dropped.
            state = Scan::normal;
            break;
        }
    }
    if (state == Scan::qualifier) reversed += prefixReversed;
    std::reverse(reversed.begin(), reversed.end());
    return String(reversed.c_str(), static_cast<unsigned>(reversed.size()));
}

// ---- text builders ----

const char* Query::marker() const {
    return kMarker;
}

int Query::selectClause(String& text) {
    text += "SELECT ";
    if (kind_ == querySelectDistinct || !orderText_.isEmpty()) text += "DISTINCT ";
    for (int i = 0; i < columns_.length; ++i) {
        const DBPair& column = *columns_.at(i, 0);
        if (i > 0) text += ",";
        if (!column.second.isEmpty()) {
            text += kAliasPrefix;
            text += column.second;
            text += kQualifierPoint;
        }
        text += column.first;
    }
    return 0;
}

int Query::fromClause(String& text, Database& database) {
    if (tables_.length == 0) return 0;
    text += " FROM ";
    for (int i = 0; i < tables_.length; ++i) {
        const DBPair& table = *tables_.at(i, 0);
        if (i > 0) text += ",";
        text += ownerPrefix();
        text += table.first;
        if (!table.second.isEmpty()) {
            text += " ";
            text += kAliasPrefix;
            text += table.second;
        }
        fromTableHook(text, database);
    }
    return 0;
}

int Query::fromTableHook(String&, Database&) {
    return 0;
}

int Query::whereClause(String& text) {
    if (conditions_.length == 0) return 0;
    text += " WHERE";
    for (int i = 0; i < conditions_.length; ++i) {
        text += " ";
        text += *conditions_.at(i, 0);
    }
    return 0;
}

int Query::orderByClause(String& text) {
    if (orderText_.isEmpty()) return 0;
    text += " ORDER BY ";
    text += orderText_;
    return 0;
}

int Query::insertClause(String& text) {
    if (tables_.length == 0) return 0;
    text += "INSERT INTO ";
    text += ownerPrefix();
    text += tables_.at(0, 0)->first;
    text += " (";
    return 0;
}

int Query::insertColumns(String& text) {
    thread_local std::string list;
    list.clear();
    for (int i = 0; i < columns_.length; ++i) {
        if (i > 0) list += ',';
        appendPiece(list, columns_.at(i, 0)->first);
    }
    appendList(text, list);
    return 0;
}

int Query::valuesClause(String& text) {
    text += ") VALUES (";
    return 0;
}

int Query::insertValues(String& text) {
    thread_local std::string list;
    list.clear();
    for (int i = 0; i < columns_.length; ++i) {
        if (i > 0) list += ',';
        appendPiece(list, columns_.at(i, 0)->second);
    }
    appendList(text, list);
    return 0;
}

int Query::closeValues(String& text) {
    text += ")";
    return 0;
}

int Query::setClause(String& text) {
    thread_local std::string list;
    list.assign(" SET ");
    for (int i = 0; i < columns_.length; ++i) {
        const DBPair& column = *columns_.at(i, 0);
        if (i > 0) list += ',';
        appendPiece(list, column.first);
        list += '=';
        appendPiece(list, column.second);
    }
    appendList(text, list);
    return 0;
}

int Query::updateClause(String& text) {
    if (tables_.length == 0) return 0;
    text += "UPDATE ";
    text += ownerPrefix();
    text += tables_.at(0, 0)->first;
    return 0;
}

int Query::deleteClause(String& text) {
    if (tables_.length == 0) return 0;
    text += "DELETE FROM ";
    text += ownerPrefix();
    text += tables_.at(0, 0)->first;
    return 0;
}

int Query::statementText(String& text) {
    for (int i = 0; i < conditions_.length; ++i) {
        text += *conditions_.at(i, 0);
        text += " ";
    }
    return 0;
}

String Query::buildText(Database& database, int kind) {
    String text;
    switch (kind == 0 ? kind_ : kind) {
    case querySelect:
    case querySelectDistinct:
        selectClause(text);
        fromClause(text, database);
        whereClause(text);
        orderByClause(text);
        break;
    case queryInsert:
        insertClause(text);
        insertColumns(text);
        valuesClause(text);
        insertValues(text);
        closeValues(text);
        break;
    case queryUpdate:
        updateClause(text);
        setClause(text);
        whereClause(text);
        break;
    case queryDelete:
        deleteClause(text);
        whereClause(text);
        break;
    case queryStatement:
        statementText(text);
        break;
    default:
        break;
    }
    return text;
}

// ---- building ----

template <class T>
void Query::addColumn(const char* column, T* target, const char* qualifier) {
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    appendTo(columns_, DBPair{name, tableQualifier});
    variables_.add(target);
}

void Query::select(const char* column, OBID* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, DirectoryText* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, PathName* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, VersionNumber* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, String* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, Binary* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, Date* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, short* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, int* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, long* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, float* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}

void Query::select(const char* column, LongText* target, const char* qualifier) {
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    setLongOutput(new DBLiteralInfo(target, name, tableQualifier));
}

void Query::select(const char* column, LongBinary* target, const char* qualifier) {
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    setLongOutput(new DBBinaryInfo(target, name, tableQualifier));
}

void Query::from(const char* table, const char* alias) {
    appendTo(tables_, DBPair{String(table), String(alias)});
}

void Query::insertInto(const char* table) {
    appendTo(tables_, DBPair{String(table), String()});
}

void Query::update(const char* table) {
    insertInto(table);
}

void Query::deleteFrom(const char* table) {
    insertInto(table);
}

void Query::addColumnValue(const char* column, const String& valueText) {
    appendTo(columns_, DBPair{columnName(column), valueText});
}

void Query::addHostText(const char* column, const String& text) {
    addColumnValue(column, marker());
    DBValue value;
    value.kind = DBValue::text;
    value.textValue = text;
    appendTo(hostValues_, value);
}

void Query::setLongInput(BlobInfo* holder) {
    if (longInput_ != nullptr) longInputReplaced_ = true;
    delete longInput_;
    longInput_ = holder;
}

void Query::setLongOutput(BlobInfo* holder) {
    delete longOutput_;
    longOutput_ = holder;
}

void Query::insertValue(const char* column, const OBID& value) {
    addColumnValue(column, identifierLiteral(value));
}
void Query::insertValue(const char* column, const DirectoryText& value) {
    addHostText(column, value);
}
void Query::insertValue(const char* column, const PathName& value) {
    addHostText(column, String(value.fullName()));
}
void Query::insertValue(const char* column, const VersionNumber& value) {
    addColumnValue(column, quoteString(value.text()));
}
void Query::insertValue(const char* column, const String& value) {
    addHostText(column, value);
}
void Query::insertValue(const char* column, const LongText& value) {
    setLongInput(new DBLiteralInfo(value, String(column)));
}
void Query::insertValue(const char* column, const Binary& value) {
    addColumnValue(column, marker());
    DBValue hostValue;
    hostValue.kind = DBValue::binary;
    hostValue.binaryValue = value;
    appendTo(hostValues_, hostValue);
}
void Query::insertValue(const char* column, const LongBinary& value) {
    setLongInput(new DBBinaryInfo(value, String(column)));
}
void Query::insertValue(const char* column, const Date& value) {
    addColumnValue(column, decimalText(value.seconds()));
}
void Query::insertValue(const char* column, const char* value) {
    addHostText(column, String(value));
}
void Query::insertValue(const char* column, short value) {
    addColumnValue(column, decimalText(value));
}
void Query::insertValue(const char* column, int value) {
    addColumnValue(column, decimalText(value));
}
void Query::insertValue(const char* column, long value) {
    addColumnValue(column, decimalText(value));
}
void Query::insertValue(const char* column, float value) {
    addColumnValue(column, floatText(value));
}

void Query::addCondition(const char* text, const String& valuePiece) {
    where(text);
    appendTo(conditions_, valuePiece);
}

void Query::addWhereText(const char* text, const String& value) {
    addCondition(text, marker());
    appendTo(whereValues_, value);
}

void Query::where(const char* text) {
    appendTo(conditions_, qualifyAliases(String(text)));
}
void Query::where(const char* text, const OBID& value) {
    addCondition(text, identifierLiteral(value));
}
void Query::where(const char* text, const DirectoryText& value) {
    addWhereText(text, value);
}
void Query::where(const char* text, const PathName& value) {
    addWhereText(text, String(value.fullName()));
}
void Query::where(const char* text, const VersionNumber& value) {
    addCondition(text, quoteString(value.text()));
}
void Query::where(const char* text, const String& value) {
    addWhereText(text, value);
}
void Query::where(const char* text, const Date& value) {
    addCondition(text, decimalText(value.seconds()));
}
void Query::where(const char* text, const char* value) {
    addWhereText(text, String(value));
}
void Query::where(const char* text, short value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, int value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, long value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, float value) {
    addCondition(text, floatText(value));
}

void Query::orderBy(const char* text) {
    orderText_ = qualifyAliases(String(text));
}

void Query::appendText(const char* text) {
    appendTo(conditions_, String(text));
}

void Query::appendText(int number) {
    appendTo(conditions_, decimalText(number));
}

// ---- running ----

int Query::failIncomplete(Database& database) {
    ExceptionHandler::instance().add(ERROR, kMessageStatementFailed) << buildText(database, 0);
    status_ = -1;
    return -1;
}

int Query::execute(Database& database, ResultRowList* rows) {
    if (isChangeKind(kind_) && tables_.length == 0) {
        ExceptionHandler::instance().add(ERROR, kMessageNoTable);
        return failIncomplete(database);
    }
    if (isSelectKind(kind_) && variables_.count() == 0 && longOutput_ == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoColumns);
        return failIncomplete(database);
    }
    if (longInputReplaced_) {
        ExceptionHandler::instance().add(ERROR, kMessageTwoLongValues);
        return failIncomplete(database);
    }
    if (database.openTransaction() != 0) {
        status_ = -1;
        return -1;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    int before = errors.count();
    String text = buildText(database, 0);
    if (errors.count() > before) {
        status_ = -1;
        return -1;
    }
    TraceSql::instance().write(text);
    if (run(text, database, rows) == 0) return 0;
    // A failed run always leaves a status, so that callers never read success.
    if (status_ == 0) status_ = -1;
    if (status_ < 0) {
        TraceSql& trace = TraceSql::instance();
        if (trace.isOpen()) trace.writeFailure(kind_, status_);
        ExceptionHandler::instance().add(ERROR, kMessageStatementFailed) << text;
    }
    return -1;
}

int Query::fetch(Database& database) {
    if (!fetched_) {
        fetched_ = true;
        rows_ = newResultRowList();
        if (rows_ == nullptr) return failIncomplete(database);
        if (execute(database, rows_) != 0) return -1;
    }
    if (rows_ == nullptr) return -1;
    if (rows_->next() != 0) {
        status_ = Database::kNoRow;
        return -1;
    }
    return 0;
}
