// Reading statement texts: which of the engine's own statements a text is (COMMIT WORK,
// GRANT CONNECT, SET OPTION, connection variables, ...), and the rewriting of every other text
// for SQLite (owner prefixes dropped, connection variables turned into named parameters, and
// literal values lifted into parameters so that statements of one shape share one prepared
// SQLite statement). A text is tokenized once; every reading works on those tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// A literal value of a statement text that the rewriting replaced by a parameter. A text is
// a single-quoted string (its span includes the quotes, a doubled quote inside stands for
// one); an integer a run of digits whose value fits 64 bits; a real a decimal number with a
// point or an exponent. A sign before a number stays in the statement text.
struct Literal {
    enum class Kind { Text, Integer, Real };
    Kind kind;
    size_t start;   // in the statement text
    size_t length;
    int64_t integer = 0;  // Kind::Integer
    // Kind::Real, when readExactReal has read the value already (`real`).
    bool exact = false;
    double real = 0;
    // Kind::Text, when readLiteralAt found it to hold no quote between its quotes.
    bool plain = false;

    // The characters of a text literal without its quotes, doubled quotes made single.
    std::string text(const char* statement) const;
};

// A value of a single-row INSERT ... VALUES, as far as the width checks need to know it.
struct InsertValue {
    enum class Kind {
        Parameter,  // one parameter: ?, ?NNN, :name or @name
        Null,       // the word NULL
        Text,       // a string literal
        Number,     // a number literal, signed or not
    };
    Kind kind;
    std::string parameter;  // Kind::Parameter: as written
    size_t textBytes = 0;   // Kind::Text: the bytes of its value
};

// The parts of `INSERT [OR action] INTO [schema.]table [(column, ...)] VALUES (value, ...)`,
// names without their quotes.
struct InsertRow {
    std::string schema;
    std::string table;
    std::vector<std::string> columns;  // empty when the statement lists none
    std::vector<InsertValue> values;
};

// The prefix of the named parameters that stand for connection variables.
extern const char kVariableParameterPrefix[];
// The prefix of the named parameters that stand for lifted literals; the literal's number
// (from 1, in text order) follows it.
extern const char kLiteralParameterPrefix[];

// Answers whether the plain name of `length` characters at `name` is a connection variable.
using VariableTest = std::function<bool(const char* name, size_t length)>;

// One statement text read into tokens. The text must stay unchanged while it is read.
class StatementText {
public:
    // Reads the tokens of an engine statement front to back (EngineStatementReader.h).
    class Reader;

    // Reads `text` (zero-terminated), reusing the storage of an earlier reading.
    void read(const char* text);

    // Reads which statement the text is. Answers false for an engine statement that is
    // malformed, with `item` naming the statement (never a value of it: a GRANT's password
    // stays out).
    bool classify(EngineStatement& statement, std::string& item) const;

    // Whether the text is a SELECT, INSERT, UPDATE or DELETE: a statement whose prepared
    // form stays valid until the schema changes.
    bool isRowStatement() const;

    // Whether the statement may insert rows: it has the word INSERT, or REPLACE INTO.
    bool mayInsert() const;
    // Reads a single-row INSERT whose values are each one parameter, NULL or one literal.
    // False for every other statement, including inserts of other forms.
    bool readInsertRow(InsertRow& row) const;
    // Whether the statement may update rows: it has the word UPDATE (an UPDATE, an upsert's
    // DO UPDATE, a trigger's body).
    bool mayUpdate() const;
    // Reads the table of `UPDATE [OR action] [schema.]table ...`, names without their quotes
    // (`schema` empty when none is named). False for every other statement, also for an
    // UPDATE after a WITH clause.
    bool readUpdateTarget(std::string& schema, std::string& table) const;

    // The text for SQLite into `out`: every owner prefix 'owner'. before a name is dropped,
    // and every plain name for which `isVariable` answers true becomes the parameter
    // kVariableParameterPrefix followed by the name in lower case. With `literals`, every
    // literal that stands for a value (an item of an INSERT's VALUES rows, the value of an
    // UPDATE's SET assignment, the right side of a comparison in a WHERE clause) becomes the
    // parameter kLiteralParameterPrefix followed by its number, and is listed there. Literals
    // elsewhere (ORDER BY and GROUP BY positions, LIMIT, the result columns, data
    // definition) stay in the text, since there a literal is part of what the statement says.
    // A statement with a numbered parameter ("?NNN") keeps all its literals.
    void rewrite(const VariableTest& isVariable, std::string& out,
                 std::vector<Literal>* literals) const;

    // Reads the token at `at` of the `size` characters of `text` as the tokenizer reads it,
    // and answers whether it is a literal of `kind` that the rewriting would list (a closed
    // string; a run of digits fitting 64 bits; a real number), filling `literal`.
    static bool readLiteralAt(const char* text, size_t size, size_t at, Literal::Kind kind,
                              Literal& literal);

private:
    enum class TokenKind { Word, QuotedName, String, Number, Parameter, Symbol };
    struct Token {
        TokenKind kind;
        size_t start;
        size_t length;
        bool closed;       // a quoted token that ends with its closing quote
        uint32_t keyword;  // a word: its bit among the keywords the rewriting looks for
    };
    bool isSymbol(size_t index, char symbol) const;
    bool hasNumberedParameter() const;
    bool isWord(size_t index, const char* upperWord) const;
    bool isKeyword(size_t index, uint32_t keywords) const;
    bool isPlainName(size_t index) const;
    bool isOwnerPrefix(size_t index) const;
    void findValueLiterals(std::vector<size_t>& indexes) const;
    bool isValueInRow(size_t index) const;
    bool isAssignedValue(size_t index) const;
    bool isComparedValue(size_t index) const;
    size_t valueStart(size_t index) const;
    bool endsValue(size_t index, uint32_t keywords) const;
    bool readLiteral(size_t index, Literal& literal) const;
    bool readName(size_t index, std::string& name) const;
    bool readInsertValue(size_t& index, InsertValue& value) const;

    const char* text_ = "";
    size_t size_ = 0;
    std::vector<Token> tokens_;
};

// The value of the real literal of `length` characters at `text` when that value is exactly
// a double: at most 2^53 in its digits (trailing zeros of the fraction dropped) and a power of
// ten within 22, the decimal value itself representable. Any reading that is exact where it
// can be gives this value; SQLite's does (its digits and its power of ten are exact there, and
// so is the one division or multiplication it makes). False for any other literal.
bool readExactReal(const char* text, size_t length, double& value);

// Reads which statement `text` is (see StatementText::classify).
bool classifyStatement(const std::string& text, EngineStatement& statement, std::string& item);

// `text` for SQLite without lifting literals (see StatementText::rewrite).
std::string rewriteForSqlite(const std::string& text,
                             const std::function<bool(const std::string&)>& isVariable);

// The name in lower case (connection variables and cursors are found by it).
std::string foldName(const std::string& name);

}  // namespace esql
