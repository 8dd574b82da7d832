// Query: one SQL statement under construction and, once run, its results.
//
// The global Database (database/Database.h) makes a Query for every statement, forwards
// every building operation to it and runs it with `execute` or `fetch`. The Query turns what
// was added into the statement text, checks that the statement is complete, writes the text
// to the SQL trace (database/TraceSql.h) and hands it to the engine binding's `run`.
//
// Values are written by one rule for INSERT, UPDATE and WHERE alike: texts, paths and
// binaries go into the text as the marker "?" and travel beside it as host values (INSERT and
// UPDATE) or where values (WHERE); identifiers and version numbers are written as quoted
// literals (quoteString, "0" for the nil identifier); numbers and dates (seconds since 1970)
// in decimal, floats with "%f". A text from outside the program therefore never becomes part
// of the statement text. Table names get the owner prefix (the value of ZQ_dbowner quoted,
// then "."; nothing when unset); an aliased table is written with " v_" and its alias, and
// condition and ORDER BY texts have their "table.column" qualifiers turned into the alias
// form by qualifyAliases. Every SELECT with an ORDER BY is sent as SELECT DISTINCT.
//
// Query is abstract: the engine binding supplies inputCount, outputCount, newResultRowList
// and run, and may extend the text builders (selectClause, insertColumns, insertValues,
// setClause) for the long value of a statement.
#pragma once

#include "base/Binary.h"
#include "base/String.h"
#include "database/Variable.h"
#include "orb/OBID.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>
#include <string>
#include <vector>

class BlobInfo;
class Database;
class Date;
class DirectoryText;
class LongBinary;
class LongText;
class PathName;
class ResultRowList;
class VersionNumber;

// Statement kinds.
enum QueryKind : std::int32_t {
    querySelect = 1,
    querySelectDistinct = 2,
    queryInsert = 3,
    queryUpdate = 4,
    queryDelete = 5,
    queryStatement = 6  // a literal statement: its text pieces sent as written
};

// Whether a statement of this kind answers rows.
inline bool isSelectKind(int kind) { return kind == querySelect || kind == querySelectDistinct; }

// Two texts: (table, alias) of a FROM list or (table, empty) of the single table of INSERT,
// UPDATE and DELETE; (column, qualifier) of a SELECT; (column, value text) of INSERT and
// UPDATE.
struct DBPair {
    String first;
    String second;
};

// One host value of an INSERT column list or UPDATE SET list.
struct DBValue {
    enum Kind : int { none = 0, text = 1, binary = 2 };
    int kind = none;
    String textValue;    // kind text
    Binary binaryValue;  // kind binary
};

class Query {
public:
    // The alias prefix written before every table alias and qualifier.
    static constexpr const char* kAliasPrefix = "v_";
    // The marker of a host value in the statement text.
    static constexpr const char* kMarker = "?";

    // A query of the kind (QueryKind); status 0, everything else empty.
    explicit Query(int kind);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // Deletes the result rows and the long-value holders.
    virtual ~Query();

    // ---- engine binding ----
    // The number of host values the run must bind.
    virtual int inputCount() = 0;
    // The number of values per fetched row.
    virtual int outputCount() = 0;
    // A new result row list of the engine for this query (owned by the query once `fetch`
    // stores it).
    virtual ResultRowList* newResultRowList() = 0;
    // Sends text to the engine: 0, or -1 with the status set (a negative engine code on
    // failure, 100 when a single-row SELECT found no row). A SELECT without a row list
    // delivers its first row into the bound variables; with one it appends every row.
    virtual int run(const String& text, Database& database, ResultRowList* rows) = 0;

    // ---- text builders: each appends its clause to text and answers 0 ----
    virtual const char* marker() const;
    virtual int selectClause(String& text);
    virtual int fromClause(String& text, Database& database);
    // Called after each table of the FROM clause; appends nothing.
    virtual int fromTableHook(String& text, Database& database);
    virtual int whereClause(String& text);
    virtual int orderByClause(String& text);
    virtual int insertClause(String& text);
    virtual int insertColumns(String& text);
    virtual int valuesClause(String& text);
    virtual int insertValues(String& text);
    virtual int closeValues(String& text);
    virtual int setClause(String& text);
    virtual int updateClause(String& text);
    virtual int deleteClause(String& text);
    virtual int statementText(String& text);
    // The whole statement text of kind (0: the query's own kind).
    virtual String buildText(Database& database, int kind = 0);

    // ---- building ----
    // A result column bound to target. A column text "table.column" is split at its last
    // '.' and the table part becomes the qualifier; otherwise the given qualifier (null or
    // empty: none) is used. A LongText or LongBinary target makes the query's long output
    // holder instead (the last one given counts) and adds no column.
    void select(const char* column, OBID* target, const char* qualifier = nullptr);
    void select(const char* column, DirectoryText* target, const char* qualifier = nullptr);
    void select(const char* column, PathName* target, const char* qualifier = nullptr);
    void select(const char* column, VersionNumber* target, const char* qualifier = nullptr);
    void select(const char* column, String* target, const char* qualifier = nullptr);
    void select(const char* column, LongText* target, const char* qualifier = nullptr);
    void select(const char* column, Binary* target, const char* qualifier = nullptr);
    void select(const char* column, LongBinary* target, const char* qualifier = nullptr);
    void select(const char* column, Date* target, const char* qualifier = nullptr);
    void select(const char* column, short* target, const char* qualifier = nullptr);
    void select(const char* column, int* target, const char* qualifier = nullptr);
    void select(const char* column, long* target, const char* qualifier = nullptr);
    void select(const char* column, float* target, const char* qualifier = nullptr);

    // A table of the FROM list (alias null or empty: none).
    void from(const char* table, const char* alias = nullptr);
    // The table of an INSERT, UPDATE or DELETE; only the first table given is used.
    void insertInto(const char* table);
    void update(const char* table);
    void deleteFrom(const char* table);

    // A column and its value of an INSERT (setValue: of the SET list of an UPDATE; the two
    // are identical). Value texts as the file comment says. A LongText or LongBinary value
    // makes the query's long input holder (the last one given counts) and adds no column.
    void insertValue(const char* column, const OBID& value);
    void insertValue(const char* column, const DirectoryText& value);
    void insertValue(const char* column, const PathName& value);
    void insertValue(const char* column, const VersionNumber& value);
    void insertValue(const char* column, const String& value);
    void insertValue(const char* column, const LongText& value);
    void insertValue(const char* column, const Binary& value);
    void insertValue(const char* column, const LongBinary& value);
    void insertValue(const char* column, const Date& value);
    void insertValue(const char* column, const char* value);
    void insertValue(const char* column, short value);
    void insertValue(const char* column, int value);
    void insertValue(const char* column, long value);
    void insertValue(const char* column, float value);
    template <class T>
    void setValue(const char* column, const T& value) { insertValue(column, value); }
    void setValue(const char* column, const char* value) { insertValue(column, value); }

    // A condition piece: qualifyAliases of text. With a value, the value's piece follows as
    // a piece of its own (texts and paths: the marker, the text going to the where values).
    // Pieces are joined by one blank and no operator: the caller writes "AND" into them.
    void where(const char* text);
    void where(const char* text, const OBID& value);
    void where(const char* text, const DirectoryText& value);
    void where(const char* text, const PathName& value);
    void where(const char* text, const VersionNumber& value);
    void where(const char* text, const String& value);
    void where(const char* text, const Date& value);
    void where(const char* text, const char* value);
    void where(const char* text, short value);
    void where(const char* text, int value);
    void where(const char* text, long value);
    void where(const char* text, float value);

    // The ORDER BY text (qualifyAliases applied); replaces an earlier one.
    void orderBy(const char* text);
    // A text piece of a literal statement, unchanged (an int in decimal).
    void appendText(const char* text);
    void appendText(int number);

    // ---- reuse ----
    // Back to the state of a new query, as when it was deleted: the result rows, long-value
    // holders and result variables are deleted and every list emptied. The storage of the
    // lists and texts is kept, so that the next statement built in this query (after
    // restart) costs few allocations; values taken from the caller (host and where texts) are
    // released at once.
    void recycle();
    // A recycled query takes up the kind of a new one (status 0).
    void restart(int kind);

    // ---- running ----
    // Checks, builds, traces and runs the statement (rows: the list a SELECT fills, or
    // null). 0, or -1 with the status set and the cause on the error stack (nothing is pushed
    // when the status is 100: no row).
    int execute(Database& database, ResultRowList* rows);
    // The first call runs the SELECT into a new result row list; each call then delivers
    // the next row into the bound variables. 0 per row; -1 at the end (status 100) or on
    // failure.
    int fetch(Database& database);

    // ---- state ----
    int status() const { return status_; }
    void setStatus(int status) { status_ = status; }
    int kind() const { return kind_; }
    VariableList& variables() { return variables_; }
    ORB_Sequence<DBPair>& tables() { return tables_; }
    ORB_Sequence<DBPair>& columns() { return columns_; }
    ORB_Sequence<String>& conditions() { return conditions_; }
    ORB_Sequence<DBValue>& hostValues() { return hostValues_; }
    ORB_Sequence<String>& whereValues() { return whereValues_; }
    // Nothing in the system calls orderText; it completes the class's interface.
    const String& orderText() const { return orderText_; }
    // The long value written by an INSERT or UPDATE, or null.
    BlobInfo* longInput() const { return longInput_; }
    // The long column read by a SELECT, or null.
    BlobInfo* longOutput() const { return longOutput_; }
    // The rows read by fetch, or null before the first fetch.
    ResultRowList* rows() const { return rows_; }

    // ---- class operations ----
    // The text put before every table name: "'" + ZQ_dbowner with every "'" doubled + "'."
    // when that configuration variable exists, else empty. Computed on first use and kept
    // for the life of the process.
    static const String& ownerPrefix();
    // Drops the prefix made, so that the next use reads ZQ_dbowner again: for tests, which
    // change the variable within one process. No reference to the old prefix may be held.
    static void forgetOwnerPrefix();
    // "'" + text with every "'" doubled + "'"; no other character is changed.
    static String quoteString(const String& text);
    // When name holds a '.', the part before the last '.' becomes qualifier and the part
    // after it name; otherwise both are unchanged.
    static void splitQualifiedName(String& name, String& qualifier);
    // Inserts "v_" before every table qualifier of a "table.column" reference outside quoted
    // strings, and removes escape backslashes: a.c_x = b.c_y becomes v_a.c_x = v_b.c_y,
    // c_name = 'x.y' stays, c_v = 1\.5 becomes c_v = 1.5.
    static String qualifyAliases(const String& text);

private:
    template <class T>
    void addColumn(const char* column, T* target, const char* qualifier);
    void addColumnValue(const char* column, const String& valueText);
    // A column whose value text the program wrote (a number or an identifier literal): it
    // holds no zero.
    void addColumnText(const char* column, const char* text, unsigned length);
    void addColumnIdentifier(const char* column, const OBID& id);
    const String& markerText();
    void addHostText(const char* column, const String& text);
    void addCondition(const char* text, const String& valuePiece);
    void addWhereText(const char* text, const String& value);
    void setLongInput(BlobInfo* holder);
    void setLongOutput(BlobInfo* holder);
    int failIncomplete(Database& database);

    std::int32_t status_ = 0;
    std::int32_t kind_;
    VariableList variables_;
    ORB_Sequence<DBPair> tables_;
    ORB_Sequence<DBPair> columns_;
    ORB_Sequence<String> conditions_;
    ORB_Sequence<DBValue> hostValues_;
    ORB_Sequence<String> whereValues_;
    String orderText_;
    BlobInfo* longInput_ = nullptr;
    // Set when a second long value replaced the first: the statement would lose one, so it
    // refuses to run.
    bool longInputReplaced_ = false;
    BlobInfo* longOutput_ = nullptr;
    ResultRowList* rows_ = nullptr;
    bool fetched_ = false;
    // The text buildText built last, whose storage the next text reuses.
    String builtText_;
    // marker() as a String, shared by every host value's column text.
    String markerText_;
    // The column names of the INSERT column list built last (sharing their buffers), and
    // that list.
    std::vector<String> listedNames_;
    std::string columnList_;
    // The head "INSERT INTO <owner><table> (" built last, for the owner prefix and table
    // (sharing their buffers) it was built of.
    String headOwner_;
    String headTable_;
    std::string insertHead_;
    // By column slot: the identifier whose literal was written there last, and that literal
    // (a reference repeated row after row is not written again).
    struct KeptIdentifier {
        OBID id;
        std::string literal;
    };
    std::vector<KeptIdentifier> keptIdentifiers_;
    // The addresses of the table, column and host value slots by index (slots never move), so that
    // a recycled query reaches them without searching the sequences.
    std::vector<DBPair*> tableSlots_;
    std::vector<DBPair*> columnSlots_;
    std::vector<DBValue*> hostSlots_;
};
