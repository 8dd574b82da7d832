// Reading statement texts: which of the engine's own statements a text is (COMMIT WORK,
// GRANT CONNECT, SET OPTION, connection variables, ...), and the rewriting of every other text
// for SQLite (owner prefixes dropped, connection variables turned into named parameters).
#pragma once

#include <functional>
#include <string>

namespace esql {

enum class StatementKind {
    Sql,              // SQLite's own SQL, sent after rewriting
    RowChange,        // an UPDATE or DELETE: touching no row gives 100
    DataDefinition,   // CREATE, DROP, ALTER: commits before and after
    Commit,           // COMMIT [WORK]
    Rollback,         // ROLLBACK [WORK]
    RollbackRelease,  // ROLLBACK [WORK] RELEASE
    Grant,            // GRANT CONNECT TO user IDENTIFIED BY password
    SetOption,        // SET [TEMPORARY] OPTION [user.]option = [value]
    CreateVariable,   // CREATE VARIABLE name type
    SetVariable,      // SET name = expression
    DropVariable,     // DROP VARIABLE name
};

// The parts of an engine statement; only those of its kind are filled.
struct EngineStatement {
    StatementKind kind = StatementKind::Sql;
    std::string user;        // GRANT, SET OPTION ("PUBLIC" when none is named)
    std::string password;    // GRANT
    bool temporary = false;  // SET TEMPORARY OPTION
    std::string option;      // SET OPTION
    std::string value;       // SET OPTION
    std::string variable;    // CREATE / SET / DROP VARIABLE
    std::string type;        // CREATE VARIABLE: the type as written
    std::string expression;  // SET variable = expression: the text after '='
};

// Reads which statement `text` is. Answers false for an engine statement that is malformed,
// with `item` naming the statement (never a value of it: a GRANT's password stays out).
bool classifyStatement(const std::string& text, EngineStatement& statement, std::string& item);

// The prefix of the named parameters that stand for connection variables.
extern const char kVariableParameterPrefix[];

// `text` for SQLite: every owner prefix 'owner'. before a name is dropped, and every plain
// name for which `isVariable` answers true becomes the parameter kVariableParameterPrefix
// followed by the name in lower case.
std::string rewriteForSqlite(const std::string& text,
                             const std::function<bool(const std::string&)>& isVariable);

// The name in lower case (connection variables and cursors are found by it).
std::string foldName(const std::string& name);

}  // namespace esql
