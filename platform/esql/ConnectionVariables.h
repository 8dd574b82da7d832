// The connection variables of one connection: made by CREATE VARIABLE name type, set by
// SET name = expression, dropped by DROP VARIABLE name, and bound wherever a statement names
// one as a plain name. A variable's kind of value comes from the type it was created with;
// its value is NULL until it is set. Variables are found by their folded name (foldName).
#pragma once

#include "platform/esql/Descriptor.h"
#include "platform/esql/StatementText.h"

#include <map>
#include <memory>
#include <string>

struct SQLCA;
struct sqlite3;
struct sqlite3_stmt;

namespace esql {

struct Variable;

class ConnectionVariables {
public:
    ConnectionVariables();
    ~ConnectionVariables();
    ConnectionVariables(const ConnectionVariables&) = delete;
    ConnectionVariables& operator=(const ConnectionVariables&) = delete;

    bool empty() const { return variables_.empty(); }
    // Whether a variable of the folded name exists.
    bool has(const std::string& folded) const { return variables_.count(folded) > 0; }
    // The variable of the folded name, or null.
    Variable* find(const std::string& folded);

    // Makes the statement's variable; false with SQL_ITEM_EXISTS in the area when it exists.
    bool create(SQLCA& ca, const EngineStatement& statement);
    // Drops the statement's variable; false with SQL_VARIABLE_NOT_FOUND in the area.
    bool drop(SQLCA& ca, const EngineStatement& statement);
    // Binds the value of the variable of the folded name as parameter `index` of `statement`
    // and tells what was bound; false with the area's result.
    bool bind(SQLCA& ca, sqlite3* db, sqlite3_stmt* statement, int index, const std::string& name,
              BoundValue& bound);
    // Sets the variable to the first column of the statement's current row.
    static void store(Variable& variable, sqlite3_stmt* statement);

private:
    std::map<std::string, std::unique_ptr<Variable>> variables_;
};

}  // namespace esql
