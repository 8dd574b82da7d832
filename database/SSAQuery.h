// SSAQuery: the Query of the embedded-SQL engine binding, and its result row list.
//
// It adds the engine's columns and markers for the long value of a statement to the texts
// that Query (database/Query.h) builds, and runs a statement through the client of
// platform/esql:
//   * nothing to bind (no host, where or long text value, no result column): the text is
//     executed at once;
//   * otherwise the text is prepared, its input and output described into descriptor areas,
//     the values bound (texts as zero-terminated strings, binaries as counted values of at
//     most 255 bytes), and then a SELECT is read through the cursor "SSACursor" (its first
//     row into the query's variables, or every row into a result row list) while any other
//     statement is executed with its values.
// Long values: a long text column c is written and read as its state column c_t and its text
// column c_s (database/BlobInfo.h); a long text is received as the part that comes with its
// row and then in pieces of 4096 characters. A long binary is sent through the connection
// variable "tmpbin", filled in pieces of 4096 bytes before the statement is prepared (the
// statement names the variable where its value goes and binds no entry for it), and is
// received like a long text.
//
// Every client call is checked through Database::check, which reports engine errors. A run
// that fails answers -1 with the query's status set to the engine's code (100 when a
// single-row SELECT found no row, which reports nothing), or -1 after a failure of this
// layer: ERROR 110022 when a descriptor area cannot be allocated. A binary host value longer
// than 255 bytes is sent as its first 255 bytes after ERROR 110041.
//
// The statement numbers, the cursor and the piece buffers are process-wide: one run at a
// time, on one thread.
#pragma once

#include "database/Query.h"
#include "database/ResultRow.h"

class Database;
class String;

class SSAQuery : public Query {
public:
    // The cursor of every SELECT.
    static constexpr const char* kCursorName = "SSACursor";
    // The connection variable that carries a long binary value.
    static constexpr const char* kBinaryVariable = "tmpbin";
    // The size of one piece of a long value.
    static constexpr int kPieceSize = 4096;
    // The most bytes of a binary host value or short binary column.
    static constexpr int kMaxShortBinary = 255;

    explicit SSAQuery(int kind);

    // Host values + where values + 1 for a long text input value (a long binary input value
    // travels in the connection variable and takes no entry).
    int inputCount() override;
    // Result variables + 2 for a long text result value (state and text columns) + 1 for a
    // long binary result value.
    int outputCount() override;
    // A new SSAResultRowList over this query.
    ResultRowList* newResultRowList() override;

    // Query's clause, then the long value's columns or values (a leading "," only when the
    // query has an ordinary column): SELECT ",[v_q.]c_t,[v_q.]c_s" or ",[v_q.]c"; INSERT
    // columns ",c_t,c_s" or ",c"; INSERT values ",<state>,?" or ",tmpbin"; SET
    // ",c_t=<state>,c_s=?" or ",c=tmpbin". Each answers 0.
    int selectClause(String& text) override;
    int insertColumns(String& text) override;
    int insertValues(String& text) override;
    int setClause(String& text) override;

    // Runs text as the file comment says. rows null: a SELECT delivers its first row into the
    // variables; otherwise every row is appended to rows and the status is 100 afterwards.
    int run(const String& text, Database& database, ResultRowList* rows) override;

private:
    int sendLongBinary();
    int runPrepared(const String& text, ResultRowList* rows);
    int fail(int code);
};

// The rows of an SSAQuery: next delivers the ordinary fields to the query's variables and
// then the last fields to its long result value (a long text: the state from the
// second-to-last field, the text from the last; a long binary: the last field's binary).
class SSAResultRowList : public ResultRowList {
public:
    explicit SSAResultRowList(Query& query) : ResultRowList(query) {}

    int next() override;
};
