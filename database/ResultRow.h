// ResultRow: one row of a SELECT as read from the engine, kept until the caller fetches it.
//
// A row is an array of untyped ResultFields, one per value of the engine's result (the
// query's outputCount when the row was made): a text, a binary and a 32-bit number, of which
// the field's column type uses one. A ResultRowList collects the rows of one query; each
// `next` moves its cursor one row on and converts that row into the query's bound variables
// (database/Variable.h). The engine binding derives its own list to hand the fields after the
// variables' positions to the query's long-value holder.
#pragma once

#include "base/Binary.h"
#include "base/QZList.h"
#include "base/String.h"

#include <cstdint>
#include <memory>

class Query;

struct ResultField {
    String text;              // identifier, directory, path, version and String columns
    Binary binary;            // Binary columns
    std::int32_t number = 0;  // number, date and float columns
};

class ResultRow {
public:
    // A row of fieldCount empty fields (a negative count gives none).
    explicit ResultRow(int fieldCount);
    ResultRow(const ResultRow&) = delete;
    ResultRow& operator=(const ResultRow&) = delete;

    int fieldCount() const { return fieldCount_; }
    // Field i, 0 <= i < fieldCount; any other index aborts with the index error.
    ResultField& field(int i);
    const ResultField& field(int i) const;

private:
    void checkIndex(int i) const;

    int fieldCount_;
    std::unique_ptr<ResultField[]> fields_;
};

// The rows of one query's result, in engine order; owns its rows.
class ResultRowList : public QZList<ResultRow> {
public:
    // An empty list of the query (not owned); the cursor stands before the first row.
    explicit ResultRowList(Query& query);
    ResultRowList(const ResultRowList&) = delete;
    ResultRowList& operator=(const ResultRowList&) = delete;
    virtual ~ResultRowList();

    // Makes a row of the query's outputCount fields, appends it and answers it.
    ResultRow* newRow();

    // Moves the cursor to the next row and delivers its fields to the query's variables, in
    // order (field i to variable i). Answers 0, or -1 when there is no further row.
    virtual int next();

    Query& query() const { return *query_; }
    // -1 before the first row, then the index of the row last delivered.
    int cursor() const { return cursor_; }
    // The row at the cursor, or null when the cursor is not on a row.
    ResultRow* currentRow() const;

private:
    Query* query_;
    int cursor_ = -1;
};
