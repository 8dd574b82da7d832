// Matrix file infos and their records' repository forms. See repository/fileinfo/FIMatrix.h.
#include "repository/fileinfo/FIMatrix.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_object.h"
#include "repository/diagram/Matrix_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/PIPropInfo.h"
#include "repository/fileinfo/RecordLists.h"

#include <vector>

namespace {

using recordlists::emptyChanges;
using recordlists::newestFirst;
using recordlists::standingFor;

constexpr int kMessageNoObject = 112258;
constexpr int kMessageNotEditing = 112259;
constexpr int kMessageNotLoaded = 112149;
constexpr int kMessageNotEdited = 112141;
constexpr int kMessageNotSaved = 112162;
// What messages insert for a missing matrix.
constexpr char kNoObjectText[] = "?";

Message& pushError(int number) {
    return ExceptionHandler::instance().add(ERROR, number);
}

// ERROR 112258, then ERROR closing with "?": -1.
int refuseNull(int closing) {
    pushError(kMessageNoObject);
    pushError(closing) << kNoObjectText;
    return -1;
}

PropertyObject asPropertyObject(const Matrix& matrix) {
    return PropertyObject(static_cast<PropertyObject_proxy*>(matrix.get()));
}

// A row or cell as the component its record is loaded from.
template <class Handle>
Component asComponent(const Handle& part) {
    return Component(static_cast<Component_proxy*>(part.get()));
}

// The loaded records' pointers from their identifiers, each identifier then the found
// record's id (nil when none); no state changes.
template <class Record>
void linkLoaded(Record& record, Record* (FIMatrix::*find)(const OBID&), FIMatrix& owner) {
    Record* before = (owner.*find)(record.previousId);
    record.setPreviousLink(before);
    record.previousId = before != nullptr ? before->id : OBID::nil();
    Record* after = (owner.*find)(record.nextId);
    record.setNextLink(after);
    record.nextId = after != nullptr ? after->id : OBID::nil();
}

}  // namespace

FIMatrixComponent::FIMatrixComponent(FIMatrix* owner, const Component& stored, int copy)
    : FIComponent(owner, stored, copy) {}

FIMatrixComponent::FIMatrixComponent(FIMatrix* owner, const char* className, const String& newType)
    : FIComponent(owner, className, newType) {}

FIRow::FIRow(FIMatrix* owner, const Row& stored, int copy)
    : RTTI(), FIMatrixComponent(owner, asComponent(stored), copy) {
    if (!stored.isNull()) {
        previousId = stored->previous().objectId();
        nextId = stored->next().objectId();
        height = stored->height();
    }
    owner->addRow(this);
    if (state != kUnchanged) owner->addRowChange(this);
}

FIRow::FIRow(FIMatrix* owner, const String& newType, FIRow* after) : RTTI(), FIMatrixComponent(owner, "Row", newType) {
    if (after != nullptr && after->matrix() == owner) {
        chainlinks::linkAfter(this, after, owner->rows());
    } else if (FIRow* first = owner->firstRow()) {
        setNext(first);
        first->setPrevious(this);
    }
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
    if (inRow != nullptr && inRow->matrix() == owner) {
        row = inRow;
        rowId = inRow->id;
        if (after != nullptr && after->row == inRow) {
            chainlinks::linkAfter(this, after, inRow->cells);
        } else if (FICell* first = inRow->firstCell()) {
            setNext(first);
            first->setPrevious(this);
        }
        inRow->addCell(this);
    }
    owner->addCell(this);
    owner->addCellChange(this);
}

void FIMatrix::clearOwn() {
    if (!matrix_.isNull() && editing() == 1) matrix_->quit();
    matrix_ = Matrix();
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

int FIMatrix::saveOwn() {
    if (matrix_.isNull()) {
        pushError(kMessageNoObject);
        pushError(kMessageNotSaved) << kNoObjectText;
        return -1;
    }
    if (editing() == 0) {
        pushError(kMessageNotEditing);
        pushError(kMessageNotSaved) << objectHandle(matrix_.get());
        return -1;
    }
    if (propertySet() != nullptr && propertySet()->editing() == 1 && propertySet()->save() != 0) return -1;
    ORB_Sequence<ItemDelta> itemChanges;
    if (matrix_->saveMatrix(newestFirst(rowChanges_), newestFirst(cellChanges_), newestFirst(labelChanges()),
                            newestFirst(itemRefChanges()), newestFirst(propertyChanges()), itemChanges) != 0) {
        return -1;
    }
    setResolvedItems(itemChanges);
    changesSaved();
    return 0;
}

FIPart* FIMatrix::findPartOwn(const DiagramPart& part) {
    if (part.isNull()) return nullptr;
    const ORB_object object(static_cast<ORB_proxy*>(part.get()));
    if (const Component component = Component::narrow(object)) return findComponent(component);
    if (const CompLabel label = CompLabel::narrow(object)) return findLabel(label);
    if (const CompItemRef ref = CompItemRef::narrow(object)) return findItemRef(ref);
    return nullptr;
}

Diagram FIMatrix::diagramOwn() {
    return Diagram(static_cast<Diagram_proxy*>(matrix_.get()));
}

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

int FIMatrix::importFromOwn(const Matrix& other) {
    if (other.isNull()) return refuseNull(kMessageNotLoaded);
    if (matrix_.isNull()) {
        pushError(kMessageNoObject);
        pushError(kMessageNotLoaded) << objectHandle(other.get());
        return -1;
    }
    return loadContents(other, 1);
}

int FIMatrix::loadOwn(const Matrix& loaded) {
    if (!matrix_.isNull()) clear();
    matrix_ = loaded;
    if (loaded.isNull()) return refuseNull(kMessageNotLoaded);
    if (propertySet() != nullptr && propertySet()->load(asPropertyObject(loaded)) != 0) return -1;
    return loadContents(matrix_, 0);
}

int FIMatrix::editOwn(const Matrix& edited) {
    if (edited.isNull()) return refuseNull(kMessageNotEdited);
    if (load(edited) != 0 || edited->edit() != 0) return -1;
    startEditing();
    return 0;
}

int FIMatrix::attachForEditOwn(const Matrix& attached) {
    if (attached.isNull()) return refuseNull(kMessageNotEdited);
    if (!matrix_.isNull()) clear();
    matrix_ = attached;
    if (propertySet() != nullptr && propertySet()->load(asPropertyObject(attached)) != 0) {
        pushError(kMessageNotEdited) << objectHandle(attached.get());
        return -1;
    }
    startEditing();
    return 0;
}

void FIMatrix::startEditing() {
    setEditing(1);
    if (propertySet() != nullptr) propertySet()->markLinkedEditing();
}

FIMatrixComponent* FIMatrix::findMatrixComponentOwn(const MatrixComponent& component) {
    if (component.isNull()) return nullptr;
    const ORB_object object(static_cast<ORB_proxy*>(component.get()));
    if (const Row row = Row::narrow(object)) return findRow(row);
    if (const Cell cell = Cell::narrow(object)) return findCell(cell);
    return nullptr;
}

FIRow* FIMatrix::findRow(const OBID& id) {
    return standingFor(rows_, id);
}

FICell* FIMatrix::findCell(const OBID& id) {
    return standingFor(cells_, id);
}

void FIMatrix::applyItemChangesOwn(const Item& ref, const String& newSpacedName,
                                   const ORB_Sequence<ItemChange>& changedItems,
                                   const ORB_Sequence<FileChange>& fileChanges) {
    const OBID own = matrix_.objectId();
    for (int32_t i = 0; i < fileChanges.length && !own.isNil(); ++i) {
        if (fileChanges[i].first != own) continue;
        matrix_ = Matrix(fileChanges[i].second);
        attachPropertySet();
        break;
    }
    FIFileInfo::applyItemChanges(ref, newSpacedName, changedItems);
}

int FIMatrix::loadContentsOwn(const Matrix& m, int asNew) {
    FIRow* oldLast = lastRow();
    ORB_Sequence<Row> rows;
    ORB_Sequence<Cell> cells;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    if (m->loadMatrix(rows, cells, labels, itemRefs, properties) != 0) return -1;
    for (int32_t i = rows.length - 1; i >= 0; --i) newRow(rows[i], asNew);
    for (int32_t i = cells.length - 1; i >= 0; --i) newCell(cells[i], asNew);
    for (int32_t i = labels.length - 1; i >= 0; --i) newLabel(labels[i], asNew);
    std::vector<FICompItemRef*> made;
    for (int32_t i = itemRefs.length - 1; i >= 0; --i) {
        if (FICompItemRef* ref = newItemRef(itemRefs[i], asNew)) made.push_back(ref);
    }
    for (FICompItemRef* ref : made) ref->resolveQualifier();
    for (int32_t i = properties.length - 1; i >= 0; --i) newProperty(properties[i], asNew);
    FIRow* head = nullptr;
    for (int32_t i = rows.length - 1; i >= 0; --i) {
        FIRow* row = findRow(rows[i]);
        if (row == nullptr) continue;
        if (row->previousId.isNil()) head = row;
        linkLoaded(*row, &FIMatrix::findRow, *this);
    }
    for (int32_t i = cells.length - 1; i >= 0; --i) {
        if (FICell* cell = findCell(cells[i])) linkLoaded(*cell, &FIMatrix::findCell, *this);
    }
    if (oldLast != nullptr && head != nullptr) {
        oldLast->setNext(head);
        head->setPrevious(oldLast);
    }
    return 0;
}

FIRow* FIMatrix::newRowOwn(const Row& row, int asNew) {
    return new FIRow(this, row, asNew);
}

FICell* FIMatrix::newCellOwn(const Cell& cell, int asNew) {
    return new FICell(this, cell, asNew);
}
