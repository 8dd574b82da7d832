// The matrix file info and its records: one matrix diagram's content in memory (FIMatrix, a
// file info of FIFileInfo.h), its rows (FIRow) and the cells of each row (FICell), both matrix
// components (FIMatrixComponent). A matrix is loaded from a repository Matrix ("loadMatrix"),
// changed record by record and stored back by sending its created, changed and deleted rows
// and cells, with the label, item-reference and property changes, to "saveMatrix".
//
//   FIMatrixComponent  a component of a matrix; matrix() is its file info as a matrix
//   FIRow              + previousId, nextId (nil at the ends of the chain), height, next and
//                        previous (not owned), cells (owned; in the order they were attached)
//   FICell             + rowId, previousId, nextId, width, next, previous, row (not owned)
//   FIMatrix           + the matrix, cellChanges and rowChanges (owning the deleted records),
//                        cells and rows (every live record in the order it was made; not owned)
//
// Order lies in chains only: the rows of a matrix and the cells of a row are linked through
// previous and next, each pointer together with its identifier (nil for null); the matrix's
// order is the chain from firstRow(), a row's the chain from firstCell(). Detached values
// (copies, assignments, deleted records, the elements of ORB sequences) carry the identifiers
// only. The setters of the links mark a record changed when the pointer changes; the link
// setters named ...Link touch neither identifier nor state.
//
// Change states follow FIPart.h with rowChanges and cellChanges as the lists. Destroying a live
// row destroys its cells first, then unlinks it (its neighbours become linked to each other and
// changed); a destroyed loaded row or cell leaves its deleted record in the change list, unless
// the matrix is clearing. Links loaded from an inconsistent repository (two rows naming one
// next row, a chain that comes back on itself) are kept as they are, but no link outlives the
// record it names: a destroyed record is taken out of every link of the matrix's records that
// still names it, and clear drops every link before it destroys anything.
//
// Everything the records and the detached values need is inline here, and so are the matrix's
// virtual slots, here and in FIDiagramInfo.h (they call its forms in FIMatrix.cpp): the generated
// test implementations carry the records without the repository library, and the class then
// has no key function, so that its type information reaches them (the records call the matrix).
//
// The matrix's failures (ERROR, naming the matrix by its full name, "?" without one):
//     save without matrix                     112258, 112162 with "?"
//     save while not editing                  112259, 112162 with the matrix
//     importFrom without matrix               112258, 112149 with the given matrix
//     load of a null matrix                   112258, 112149 with "?"
//     edit, attachForEdit of a null matrix    112258, 112141 with "?"
//     attachForEdit: the property set's load  112141 with the matrix
// The other failures (the property set, the repository's edit, "loadMatrix", "saveMatrix")
// leave their own messages only. A failed "saveMatrix" leaves every list and state as it was.
#pragma once

#include "base/QZList.h"
#include "base/String.h"
#include "database/ChangeRecord.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"
#include "repository/Cell.h"
#include "repository/Matrix.h"
#include "repository/MatrixComponent.h"
#include "repository/Row.h"
#include "repository/fileinfo/FIChain.h"
#include "repository/fileinfo/FIDiagramInfo.h"
#include "repository/fileinfo/FIPart.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class FIMatrix;
class FIRow;
class FICell;

class FIMatrixComponent : public FIComponent {
public:
    FIMatrixComponent() = default;
    FIMatrixComponent(const FIMatrixComponent& other) : RTTI(other), FIComponent(other) {}
    FIMatrixComponent& operator=(const FIMatrixComponent& other) {
        FIComponent::operator=(other);
        return *this;
    }

    const std::type_info& typeId() const override { return typeid(FIMatrixComponent); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIMatrixComponent)) return this;
        return FIComponent::castTo(wanted);
    }
    // The file info as a matrix; null for a detached record.
    FIMatrix* matrix() const;

protected:
    // The stored component as a record of owner (FIComponent's form).
    FIMatrixComponent(FIMatrix* owner, const Component& stored, int copy);
    // A new component of owner of class className.
    FIMatrixComponent(FIMatrix* owner, const char* className, const String& newType);
    FIMatrixComponent(Deleted, const FIMatrixComponent& live) : RTTI(live), FIComponent(Deleted{}, live) {}
};

class FIRow : public FIMatrixComponent, public FIChainLinks<FIRow> {
public:
    FIRow() = default;
    FIRow(const FIRow& other)
        : RTTI(other), FIMatrixComponent(other), FIChainLinks(other), height(other.height) {}
    // The stored row as a record of owner (copy as FIObject's): its neighbours' identifiers and
    // height, no pointers; in owner's rows, and in its row changes when not unchanged.
    FIRow(FIMatrix* owner, const Row& stored, int copy);
    // A new row of owner of the type: after `after` when that is a row of owner, otherwise in
    // front of owner's first row; created, in owner's rows and row changes.
    FIRow(FIMatrix* owner, const String& newType, FIRow* after);
    FIRow& operator=(const FIRow& other) {
        FIMatrixComponent::operator=(other);
        FIChainLinks::operator=(other);
        height = other.height;
        return *this;
    }
    // Destroys the cells, unlinks the row, leaves the matrix's lists (leaving its deleted
    // record unless created or clearing); the component part goes after.
    ~FIRow() override;

    const std::type_info& typeId() const override { return typeid(FIRow); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIRow)) return this;
        return FIMatrixComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // On a row of a matrix, a different height is stored and marks the row changed.
    virtual void setHeight(float newHeight);
    // The neighbours are linked to each other and the row stands alone.
    virtual void unlink();
    // Moves the row of a matrix before r (null: to the end of the chain), unless r is the row,
    // already its next, or a row of another matrix.
    virtual void moveBefore(FIRow* r);
    // Moves the row after r (null: to the front), unless r is the row, already its previous, or
    // a row of another matrix.
    virtual void moveAfter(FIRow* r);

    // The links: previous, next, their identifiers and setters (FIChainLinks).

    // The heads and tails of the chains among the row's cells (chainEnd).
    FICell* firstCell() const;
    FICell* lastCell() const;
    void addCell(FICell* cell) { cells.append(cell); }
    void removeCell(FICell* cell) { cells.remove(cell); }

    float height = 0;
    // Owned.
    QZList<FICell> cells;

protected:
    // The deleted record of live, appended to live's row changes.
    FIRow(Deleted, const FIRow& live);
};

class FICell : public FIMatrixComponent, public FIChainLinks<FICell> {
public:
    FICell() = default;
    FICell(const FICell& other)
        : RTTI(other), FIMatrixComponent(other), FIChainLinks(other), rowId(other.rowId), width(other.width) {}
    // The stored cell as a record of owner (copy as FIObject's): its row's and neighbours'
    // identifiers and width; held by the row of owner that stands for its row (rowId then that
    // row's id); in owner's cells, and in its cell changes when not unchanged.
    FICell(FIMatrix* owner, const Cell& stored, int copy);
    // A new cell of owner of the type, held by row when that is a row of owner: after `after`
    // when that is a cell of the row, otherwise in front of the row's first cell; created, in
    // owner's cells and cell changes.
    FICell(FIMatrix* owner, const String& newType, FIRow* inRow, FICell* after);
    FICell& operator=(const FICell& other) {
        FIMatrixComponent::operator=(other);
        FIChainLinks::operator=(other);
        row = nullptr;
        rowId = other.rowId;
        width = other.width;
        return *this;
    }
    // Unlinks the cell, leaves its row and the matrix's lists (leaving its deleted record
    // unless created or clearing); the component part goes after.
    ~FICell() override;

    const std::type_info& typeId() const override { return typeid(FICell); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FICell)) return this;
        return FIMatrixComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // Moves the cell into newRow (null: into no row) after `after`, or in front of the row's
    // cells when after is null; nothing when newRow is a row of another matrix. After a cell
    // that is not one of newRow's the cell stands alone in it. Only the relinking changes
    // states.
    virtual void setRow(FIRow* newRow, FICell* after);
    // On a cell of a row and a matrix, a different width is stored and marks the cell changed.
    virtual void setWidth(float newWidth);
    // As the row's, within the cell's row; r must be null or a cell of the same row.
    virtual void unlink();
    virtual void moveBefore(FICell* r);
    virtual void moveAfter(FICell* r);

    // The links: previous, next, their identifiers and setters (FIChainLinks).

    OBID rowId;
    float width = 0;
    FIRow* row = nullptr;

protected:
    // The deleted record of live, appended to live's cell changes.
    FICell(Deleted, const FICell& live);
};

// The slots FIFileInfo's and the diagram's (FIDiagramInfo): save sends the changes to
// "saveMatrix" (see above); forgetChanges and changesSaved settle the row and cell changes;
// importFrom places the first imported row after the present last row; loadContents loads
// through "loadMatrix".
class FIMatrix : public FIDiagramInfo<FIMatrix, Matrix> {
public:
    // A closed file info: no matrix, empty lists.
    FIMatrix() = default;
    // clear, then the lists and the matrix go.
    ~FIMatrix() override { clearOwn(); }

    // The row or cell the component stands for.
    virtual FIMatrixComponent* findMatrixComponent(const MatrixComponent& component) {
        return findMatrixComponentOwn(component);
    }
    // From the last record, the first whose id, else whose sourceId, is the object's; null
    // for a null handle or none.
    virtual FIRow* findRow(const Row& row) { return findRow(row.objectId()); }
    virtual FICell* findCell(const Cell& cell) { return findCell(cell.objectId()); }
    // A record of the stored row or cell (FIRow's and FICell's repository forms).
    virtual FIRow* newRow(const Row& row, int asNew) { return newRowOwn(row, asNew); }
    virtual FICell* newCell(const Cell& cell, int asNew) { return newCellOwn(cell, asNew); }

    FIRow* findRow(const OBID& id);
    FICell* findCell(const OBID& id);
    // The head and tail of the chains among the rows (chainEnd).
    FIRow* firstRow() const { return chainEnd(rows_, &FIRow::previous, &FIRow::next); }
    FIRow* lastRow() const { return chainEnd(rows_, &FIRow::next, &FIRow::previous); }

    // The lists the records maintain: append; remove the first equal entry (none: nothing).
    void addRow(FIRow* row) { rows_.append(row); }
    void removeRow(FIRow* row) { rows_.remove(row); }
    void addCell(FICell* cell) { cells_.append(cell); }
    void removeCell(FICell* cell) { cells_.remove(cell); }
    void addRowChange(FIRow* row) { rowChanges_.append(row); }
    void removeRowChange(FIRow* row) { rowChanges_.remove(row); }
    void addCellChange(FICell* cell) { cellChanges_.append(cell); }
    void removeCellChange(FICell* cell) { cellChanges_.remove(cell); }

    const Matrix& matrix() const { return diagram_; }
    const QZList<FIRow>& rows() const { return rows_; }
    const QZList<FICell>& cells() const { return cells_; }
    const QZList<FIRow>& rowChanges() const { return rowChanges_; }
    const QZList<FICell>& cellChanges() const { return cellChanges_; }

protected:
    friend class FIDiagramInfo<FIMatrix, Matrix>;
    // This class's forms of the slots. sendChangesOwn: the changes to "saveMatrix", the item
    // changes it answers in itemChanges: 0 or -1. loadContentsOwn: the content of m through its
    // "loadMatrix", as records of this matrix (copy as asNew), linked from their identifiers
    // without state changes; imported rows follow the present last row, which becomes changed:
    // 0 or -1.
    void clearOwn();
    int sendChangesOwn(ORB_Sequence<ItemDelta>& itemChanges);
    void forgetChangesOwn();
    void changesSavedOwn();
    FIMatrixComponent* findMatrixComponentOwn(const MatrixComponent& component);
    int loadContentsOwn(const Matrix& m, int asNew);
    FIRow* newRowOwn(const Row& row, int asNew);
    FICell* newCellOwn(const Cell& cell, int asNew);

private:
    QZList<FICell> cellChanges_;
    QZList<FIRow> rowChanges_;
    QZList<FICell> cells_;
    QZList<FIRow> rows_;
};

// ---- wire forms: the component part (id, sourceId, state, type), then each class's fields. A
// reader does nothing when the stream is not readable, a writer nothing when it is not writable.

inline ORB_istream& operator>>(ORB_istream& s, FIRow& record) {
    if (!s.readable()) return s;
    return s >> static_cast<FIComponent&>(record) >> record.previousId >> record.nextId >> record.height;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIRow& record) {
    if (!s.writable()) return s;
    return s << static_cast<const FIComponent&>(record) << record.previousId << record.nextId << record.height;
}

inline ORB_istream& operator>>(ORB_istream& s, FICell& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIComponent&>(record) >> record.rowId >> record.previousId >> record.nextId;
    return s >> record.width;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FICell& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIComponent&>(record) << record.rowId << record.previousId << record.nextId;
    return s << record.width;
}

// ---- members that need the classes complete

inline FIMatrix* FIMatrixComponent::matrix() const {
    return static_cast<FIMatrix*>(fileInfo);
}

inline FIRow::FIRow(Deleted, const FIRow& live)
    : RTTI(live), FIMatrixComponent(Deleted{}, live), FIChainLinks(live), height(live.height) {
    live.matrix()->addRowChange(this);
}

inline FIRow::~FIRow() {
    while (cells.count() > 0) delete cells.at(0);
    unlink();
    FIMatrix* owner = matrix();
    if (owner == nullptr) return;
    // A clearing matrix dropped every link first.
    if (owner->clearing() == 0) chainlinks::forget(this, owner->rows());
    owner->removeRow(this);
    if (state != kUnchanged) owner->removeRowChange(this);
    if (recordsDeletion() && state != kCreated) new FIRow(Deleted{}, *this);
}

inline void FIRow::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) matrix()->addRowChange(this);
    state = newState;
}

inline void FIRow::setHeight(float newHeight) {
    if (newHeight == height || matrix() == nullptr) return;
    height = newHeight;
    setState(kChanged);
}

inline void FIRow::unlink() {
    chainlinks::unlink(this);
}

inline void FIRow::moveBefore(FIRow* r) {
    FIMatrix* owner = matrix();
    if (owner == nullptr || r == this || r == next || (r != nullptr && r->matrix() != owner)) return;
    unlink();
    chainlinks::linkBefore(this, r, owner->rows());
}

inline void FIRow::moveAfter(FIRow* r) {
    FIMatrix* owner = matrix();
    if (owner == nullptr || r == this || r == previous || (r != nullptr && r->matrix() != owner)) return;
    unlink();
    chainlinks::linkAfter(this, r, owner->rows());
}

inline FICell* FIRow::firstCell() const {
    return chainEnd(cells, &FICell::previous, &FICell::next);
}

inline FICell* FIRow::lastCell() const {
    return chainEnd(cells, &FICell::next, &FICell::previous);
}

inline FICell::FICell(Deleted, const FICell& live)
    : RTTI(live), FIMatrixComponent(Deleted{}, live), FIChainLinks(live), rowId(live.rowId), width(live.width) {
    live.matrix()->addCellChange(this);
}

inline FICell::~FICell() {
    unlink();
    if (row != nullptr) row->removeCell(this);
    FIMatrix* owner = matrix();
    if (owner == nullptr) return;
    if (owner->clearing() == 0) chainlinks::forget(this, owner->cells());
    owner->removeCell(this);
    if (state != kUnchanged) owner->removeCellChange(this);
    if (recordsDeletion() && state != kCreated) new FICell(Deleted{}, *this);
}

inline void FICell::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) matrix()->addCellChange(this);
    state = newState;
}

inline void FICell::setWidth(float newWidth) {
    if (newWidth == width || row == nullptr || matrix() == nullptr) return;
    width = newWidth;
    setState(kChanged);
}

inline void FICell::unlink() {
    chainlinks::unlink(this);
}

inline void FICell::moveBefore(FICell* r) {
    if (row == nullptr || matrix() == nullptr || r == this || r == next || (r != nullptr && r->row != row)) return;
    unlink();
    chainlinks::linkBefore(this, r, row->cells);
}

inline void FICell::moveAfter(FICell* r) {
    if (row == nullptr || matrix() == nullptr || r == this || r == previous || (r != nullptr && r->row != row)) return;
    unlink();
    chainlinks::linkAfter(this, r, row->cells);
}

inline void FICell::setRow(FIRow* newRow, FICell* after) {
    if (newRow != nullptr && newRow->matrix() != matrix()) return;
    unlink();
    if (row != nullptr) row->removeCell(this);
    row = newRow;
    if (newRow == nullptr) {
        rowId = OBID::nil();
        return;
    }
    rowId = newRow->id;
    newRow->addCell(this);
    // The cell stands alone now, so the front is a place of its own (moveAfter would take a
    // null after as "already in front").
    if (after != this && (after == nullptr || after->row == newRow)) chainlinks::linkAfter(this, after, newRow->cells);
}
