// The connection variables of one connection (see platform/esql/ConnectionVariables.h).
#include "platform/esql/ConnectionVariables.h"

#include "platform/esql/SqlCode.h"

#include <sqlite3.h>

namespace esql {

// A connection variable: its kind of value, taken from the type it was created with, and the
// value, NULL until it is set.
struct Variable {
    // Fixed when the variable is created; it picks which field below holds the value: bytes for
    // Text and Binary, integer or real for the others.
    enum class Kind { Text, Binary, Integer, Real } kind;
    bool isNull = true;
    std::string bytes;
    sqlite3_int64 integer = 0;
    double real = 0;
};

namespace {

// Matches by substring and the first hit wins, so "varchar(20)" gives Text and "bigint" gives
// Integer. A name that matches nothing, such as "date", falls through to Text.
Variable::Kind kindOfType(const std::string& type) {
    std::string folded = foldName(type);
    auto has = [&](const char* word) { return folded.find(word) != std::string::npos; };
    if (has("binary") || has("blob")) return Variable::Kind::Binary;
    if (has("char") || has("text")) return Variable::Kind::Text;
    if (has("int")) return Variable::Kind::Integer;
    if (has("float") || has("double") || has("real") || has("numeric") || has("decimal"))
        return Variable::Kind::Real;
    return Variable::Kind::Text;
}

}  // namespace

ConnectionVariables::ConnectionVariables() = default;

ConnectionVariables::~ConnectionVariables() = default;

// Takes a name already folded, unlike create and drop, which fold it themselves. The map keeps
// ownership, so the pointer is good only until that variable is dropped.
Variable* ConnectionVariables::find(const std::string& folded) {
    auto found = variables_.find(folded);
    return found == variables_.end() ? nullptr : found->second.get();
}

bool ConnectionVariables::create(SQLCA& ca, const EngineStatement& statement) {
    std::string name = foldName(statement.variable);
    // A duplicate name is refused before anything is built, so the existing variable keeps its
    // kind and value.
    if (variables_.count(name)) {
        setResult(ca, SQL_ITEM_EXISTS, statement.variable);
        return false;
    }
    auto variable = std::make_unique<Variable>();
    variable->kind = kindOfType(statement.type);
    variables_[name] = std::move(variable);
    return true;
}

bool ConnectionVariables::drop(SQLCA& ca, const EngineStatement& statement) {
    // The erase count serves as the lookup too: 0 means no such variable existed.
    if (variables_.erase(foldName(statement.variable)) == 0) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, statement.variable);
        return false;
    }
    return true;
}

// Looks the name up as given, so it must already be folded. On success, bound describes the value
// just bound: its byte count or its number.
bool ConnectionVariables::bind(SQLCA& ca, sqlite3* db, sqlite3_stmt* statement, int index,
                               const std::string& name, BoundValue& bound) {
    auto found = variables_.find(name);
    if (found == variables_.end()) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, name);
        return false;
    }
    const Variable& variable = *found->second;
    int rc = SQLITE_OK;
    // Clears what an earlier value left, since the NULL branch sets nothing further.
    bound = BoundValue();
    if (variable.isNull) {
        rc = sqlite3_bind_null(statement, index);
    } else if (variable.kind == Variable::Kind::Binary) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the variable can be set again or
        // dropped while the statement still holds the old value.
        rc = sqlite3_bind_blob(statement, index, variable.bytes.data(), int(variable.bytes.size()),
                               SQLITE_TRANSIENT);
        bound = BoundValue::bytes(variable.bytes.size());
    } else if (variable.kind == Variable::Kind::Text) {
        rc = sqlite3_bind_text(statement, index, variable.bytes.data(), int(variable.bytes.size()),
                               SQLITE_TRANSIENT);
        bound = BoundValue::bytes(variable.bytes.size());
    } else if (variable.kind == Variable::Kind::Integer) {
        rc = sqlite3_bind_int64(statement, index, variable.integer);
        bound = BoundValue::number(int64_t(variable.integer));
    } else {
        rc = sqlite3_bind_double(statement, index, variable.real);
        bound = BoundValue::number(variable.real);
    }
    if (rc == SQLITE_OK) return true;
    setSqliteResult(ca, db, rc);
    return false;
}

// Needs a statement standing on a row and reads its first column. SQLite converts to the
// variable's kind: the text '12' stored in an Integer variable becomes 12.
void ConnectionVariables::store(Variable& variable, sqlite3_stmt* statement) {
    // The type is read first because the column calls below may convert the value, after which
    // SQLite leaves the type undefined.
    variable.isNull = sqlite3_column_type(statement, 0) == SQLITE_NULL;
    if (variable.kind == Variable::Kind::Binary || variable.kind == Variable::Kind::Text) {
        const void* data = variable.kind == Variable::Kind::Binary
                               ? sqlite3_column_blob(statement, 0)
                               : static_cast<const void*>(sqlite3_column_text(statement, 0));
        // Asked for after the blob or text call, so the size is that of the converted form: the
        // integer 120 read as text gives 3.
        size_t size = size_t(sqlite3_column_bytes(statement, 0));
        // SQLite gives a null pointer for a zero-length blob as well as for NULL; both leave bytes
        // empty, and isNull tells them apart.
        variable.bytes.assign(data ? static_cast<const char*>(data) : "", data ? size : 0);
    } else if (variable.kind == Variable::Kind::Integer) {
        variable.integer = sqlite3_column_int64(statement, 0);
    } else {
        variable.real = sqlite3_column_double(statement, 0);
    }
}

}  // namespace esql
