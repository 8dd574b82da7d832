// Row_proxy: one row of a matrix diagram (module row). The rows of a matrix form one chain
// through their previous and next rows; the row's height is a 32-bit float. The row lives in
// "row" followed by the table id of its own identifier; its columns are those of its
// description, repository/generated/Row.orb (the previous and next rows are nil at the ends of
// the chain). The ORB method "cells()" lists the row's cells along their chain.
//
// Failures raised here, at the line of the kLine constant below, naming the row (message
// 112056 with its diagram):
//     112159 ("cells()": the SELECT failed; the cells fetched so far in fetch order,
//             the level of the query rolls back)
#pragma once

#include "repository/Row_operations.h"
#include "repository/diagram/MatrixComponent_proxy.h"

#include <typeinfo>

class FIRow;

class Row_proxy : public virtual MatrixComponent_proxy, public virtual Row_operations {
public:
    // 1: an existing row, not yet fetched.
    explicit Row_proxy(const OBID& id);
    // 2: the row of a result row; the row is read when read is not 0.
    Row_proxy(const DatabaseObject& row, int read);
    // 3: a row of diagram from its record: the record's identifier, type and height, present;
    // no neighbours until updateFrom, no table row written.
    Row_proxy(const Diagram& diagram, const FIRow& record);
    ~Row_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "row" and the table id of the row's own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Row_members.inc"

    // Catalogue message 112056 with the row's diagram.
    String fullName() override;
    // The component's reset, then no neighbours and height 0.
    void clearCache() override;
    // 0 or null handles when the row cannot be loaded.
    float height() override;
    Row previous() override;
    Row next() override;
    // The row's cells along the chain from the last fetched cell without a previous one (in
    // fetch order when there is none); the walk stops at a cell already listed.
    ORB_Sequence<Cell> cells() override;

    // The project's tables.
    TableOwner* tableOwner() override;

    // The row of a fetched result row: the proxy the ORB holds for its "c_id", else a new one;
    // one not yet fetched or stale reads the result row and joins the cache.
    static Row fromRow(const DatabaseObject& row);

    // The record's neighbours (handles of their identifiers) and height, then the component's
    // update, which stores the row: 0 or -1.
    // A proxy made by a handle before its row exists becomes the part of the record as the
    // record constructor makes it (present, no row written).
    void adopt(const Diagram& diagram, const FIRow& record);
    int updateFrom(const FIRow& record);

protected:
    // For classes below whose constructors name the identity.
    Row_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "row";
    static constexpr int kLineCells = 96;  // 112159: "cells()": the SELECT failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    Row previous_;
    Row next_;
    float height_ = 0;
};
