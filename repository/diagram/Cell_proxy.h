// Cell_proxy: one cell of a matrix row (module cell). The cells of a row form a chain of
// their own through their previous and next cells and name the row that holds them; the
// cell's width is a 32-bit float. The cell lives in "cell" followed by the table id of its own
// identifier; its row's columns are those of its description, repository/generated/Cell.orb
// (the previous and next cells are nil at the ends of the chain).
//
// A cell is never stored without its row (the diagram part's mandatory-reference check with
// the row's column); a stored cell with a nil row ends the process when it is read.
#pragma once

#include "repository/Cell_operations.h"
#include "repository/diagram/MatrixComponent_proxy.h"

#include <typeinfo>

class FICell;

class Cell_proxy : public virtual MatrixComponent_proxy, public virtual Cell_operations {
public:
    // 1: an existing cell, not yet fetched.
    explicit Cell_proxy(const OBID& id);
    // 2: the cell of a result row; the row is read when read is not 0.
    Cell_proxy(const DatabaseObject& row, int read);
    // 3: a cell of diagram from its record: the record's identifier, type, row and width,
    // present; no neighbours until updateFrom, no table row written.
    Cell_proxy(const Diagram& diagram, const FICell& record);
    ~Cell_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "cell" and the table id of the cell's own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Cell_members.inc"

    // Catalogue message 112001 with the cell's diagram.
    String fullName() override;
    // The component's reset, then no row or neighbours and width 0.
    void clearCache() override;
    // The width as held, without loading the cell.
    float width() override { return width_; }
    // Null handles when the cell cannot be loaded.
    Row row() override;
    Cell previous() override;
    Cell next() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and the row's reference.
    int checkMandatoryReferences() override;

    // The cell of a fetched result row: the proxy the ORB holds for its "c_id", else a new one;
    // one not yet fetched or stale reads the result row and joins the cache.
    static Cell fromRow(const DatabaseObject& row);

    // The record's row, neighbours (handles of their identifiers) and width, then the
    // component's update, which stores the row: 0 or -1.
    // A proxy made by a handle before its row exists becomes the part of the record as the
    // record constructor makes it (present, no row written).
    void adopt(const Diagram& diagram, const FICell& record);
    int updateFrom(const FICell& record);

protected:
    // For classes below whose constructors name the identity.
    Cell_proxy() = default;

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    Row row_;
    Cell previous_;
    Cell next_;
    float width_ = 0;
};
