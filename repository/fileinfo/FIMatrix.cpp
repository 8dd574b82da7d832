// Matrix file infos and their records' repository forms. See repository/fileinfo/FIMatrix.h.
#include "repository/fileinfo/FIMatrix.h"

#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/diagram/Matrix_proxy.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FIDiagramForms.h"
#include "repository/fileinfo/RecordLists.h"

#include <vector>

// Keeps the rows and cells of a matrix as in-memory records, loads them from the repository and
// sends their changes back. Row and cell constructors register themselves with the owning
// FIMatrix, so creating a record is enough to list it. Loading first creates the records, then
// joins them through their previous and next ids. Sending reads the change lists without emptying
// them; forgetChangesOwn or changesSavedOwn does that afterwards.
template class FIDiagramInfo<FIMatrix, Matrix>;

namespace {

using chainlinks::linkLoaded;
using diagramforms::asComponent;
using recordlists::emptyChanges;
using recordlists::newestFirst;
using recordlists::standingFor;

}  // namespace

FIMatrixComponent::FIMatrixComponent(FIMatrix* owner, const Component& stored, int copy)
    : FIComponent(owner, stored, copy) {}

FIMatrixComponent::FIMatrixComponent(FIMatrix* owner, const char* className, const String& newType)
    : FIComponent(owner, className, newType) {}

FIRow::FIRow(FIMatrix* owner, const Row& stored, int copy)
    : RTTI(), FIMatrixComponent(owner, asComponent(stored), copy) {
    // A null handle skips reading the stored ids and height, but the row is still registered
    // below.
    if (!stored.isNull()) {
        previousId = stored->previous().objectId();
        nextId = stored->next().objectId();
        height = stored->height();
    }
    owner->addRow(this);
    if (state != kUnchanged) owner->addRowChange(this);
}

FIRow::FIRow(FIMatrix* owner, const String& newType, FIRow* after) : RTTI(), FIMatrixComponent(owner, "Row", newType) {
    // Linking comes before addRow, so the list handed to linkNew does not yet hold this row. The
    // flag is true only if after belongs to this same matrix.
    chainlinks::linkNew(this, after, after != nullptr && after->matrix() == owner, owner->rows());
    owner->addRow(this);
    owner->addRowChange(this);
}

FICell::FICell(FIMatrix* owner, const Cell& stored, int copy)
    : RTTI(), FIMatrixComponent(owner, asComponent(stored), copy) {
    if (!stored.isNull()) {
        rowId = stored->row().objectId();
        previousId = stored->previous().objectId();
        nextId = stored->next().objectId();
        width = stored->width();
    }
    // Needs the row record to exist already, so rows must be created before their cells. rowId is
    // then taken from the record found, which keeps row and rowId in agreement.
    if (FIRow* found = owner->findRow(rowId)) {
        row = found;
        found->addCell(this);
        rowId = found->id;
    }
    owner->addCell(this);
    if (state != kUnchanged) owner->addCellChange(this);
}

FICell::FICell(FIMatrix* owner, const String& newType, FIRow* inRow, FICell* after)
    : RTTI(), FIMatrixComponent(owner, "Cell", newType) {
    // With a null row or one from another matrix, the cell joins no row and gets no links, yet it
    // is still listed and recorded as a change.
    if (inRow != nullptr && inRow->matrix() == owner) {
        row = inRow;
        rowId = inRow->id;
        chainlinks::linkNew(this, after, after != nullptr && after->row == inRow, inRow->cells);
        inRow->addCell(this);
    }
    owner->addCell(this);
    owner->addCellChange(this);
}

void FIMatrix::clearOwn() {
    dropDiagram();
    // Links that do not come back would reach records destroyed before them.
    for (int i = 0; i < rows_.count(); ++i) {
        rows_.at(i)->setPreviousLink(nullptr);
        rows_.at(i)->setNextLink(nullptr);
    }
    for (int i = 0; i < cells_.count(); ++i) {
        cells_.at(i)->setPreviousLink(nullptr);
        cells_.at(i)->setNextLink(nullptr);
    }
    FIFileInfo::clear();
}

int FIMatrix::sendChangesOwn(ORB_Sequence<ItemDelta>& itemChanges) {
    return diagram_->saveMatrix(newestFirst(rowChanges_), newestFirst(cellChanges_), newestFirst(labelChanges()),
                                newestFirst(itemRefChanges()), newestFirst(propertyChanges()), itemChanges);
}

// Differs from changesSavedOwn in the flag given to emptyChanges and in the base method that
// finishes the work.
void FIMatrix::forgetChangesOwn() {
    emptyChanges(rowChanges_, &FIMatrix::removeRowChange, *this, false);
    emptyChanges(cellChanges_, &FIMatrix::removeCellChange, *this, false);
    FIFileInfo::forgetChanges();
}

void FIMatrix::changesSavedOwn() {
    emptyChanges(rowChanges_, &FIMatrix::removeRowChange, *this, true);
    emptyChanges(cellChanges_, &FIMatrix::removeCellChange, *this, true);
    FIFileInfo::changesSaved();
}

FIMatrixComponent* FIMatrix::findMatrixComponentOwn(const MatrixComponent& component) {
    if (component.isNull()) return nullptr;
    // A handle of another kind converts to null, so the tests fall through from row to cell and
    // then to nullptr.
    if (const Row row = handleAs<Row>(component)) return findRow(row);
    if (const Cell cell = handleAs<Cell>(component)) return findCell(cell);
    return nullptr;
}

FIRow* FIMatrix::findRow(const OBID& id) {
    return standingFor(rows_, id);
}

FICell* FIMatrix::findCell(const OBID& id) {
    return standingFor(cells_, id);
}

int FIMatrix::loadContentsOwn(const Matrix& m, int asNew) {
    // Taken before any new row is added, because afterwards lastRow could no longer tell where the
    // earlier contents ended.
    FIRow* oldLast = lastRow();
    ORB_Sequence<Row> rows;
    ORB_Sequence<Cell> cells;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    // A failed load returns -1 before any record is created.
    if (m->loadMatrix(rows, cells, labels, itemRefs, properties) != 0) return -1;
    // Sequences are walked from the last element to the first. Rows precede cells because the
    // FICell constructor looks up its row.
    for (int32_t i = rows.length - 1; i >= 0; --i) newRow(rows[i], asNew);
    for (int32_t i = cells.length - 1; i >= 0; --i) newCell(cells[i], asNew);
    for (int32_t i = labels.length - 1; i >= 0; --i) newLabel(labels[i], asNew);
    std::vector<FICompItemRef*> made;
    for (int32_t i = itemRefs.length - 1; i >= 0; --i) {
        if (FICompItemRef* ref = newItemRef(itemRefs[i], asNew)) made.push_back(ref);
    }
    // Qualifiers are resolved only once all item references exist, so the order within the
    // sequence does not matter.
    for (FICompItemRef* ref : made) ref->resolveQualifier();
    for (int32_t i = properties.length - 1; i >= 0; --i) newProperty(properties[i], asNew);
    FIRow* head = nullptr;
    // Linking takes a second pass because a row's neighbour may come later in the sequence than
    // the row itself.
    for (int32_t i = rows.length - 1; i >= 0; --i) {
        FIRow* row = findRow(rows[i]);
        if (row == nullptr) continue;
        // A row with no stored previous id starts the loaded chain.
        if (row->previousId.isNil()) head = row;
        linkLoaded(*row, &FIMatrix::findRow, *this);
    }
    for (int32_t i = cells.length - 1; i >= 0; --i) {
        if (FICell* cell = findCell(cells[i])) linkLoaded(*cell, &FIMatrix::findCell, *this);
    }
    // Appends the loaded chain to the earlier rows: with A, B present and C, D loaded, B's next
    // becomes C and C's previous becomes B. Without earlier rows or a head, nothing is joined.
    if (oldLast != nullptr && head != nullptr) {
        oldLast->setNext(head);
        head->setPrevious(oldLast);
    }
    return 0;
}

// The constructor already adds the record to the matrix, so a caller must not add it again.
FIRow* FIMatrix::newRowOwn(const Row& row, int asNew) {
    return new FIRow(this, row, asNew);
}

FICell* FIMatrix::newCellOwn(const Cell& cell, int asNew) {
    return new FICell(this, cell, asNew);
}
