// Matrix diagram files. See repository/fileinfo/FSMatrix.h.
#include "repository/fileinfo/FSMatrix.h"

#include "base/ExceptionHandler.h"
#include "repository/fileinfo/FSCompItemRef.h"
#include "repository/fileinfo/FSLabel.h"
#include "repository/fileinfo/FSProperty.h"
#include "repository/fileinfo/PSObject.h"
#include "repository/fileinfo/RecordLists.h"

#include <fstream>
#include <set>
#include <vector>

namespace {

using recordlists::kept;

constexpr char kMagic[] = "@(#)MATRIX 1.0";
// The longest first line that is read.
constexpr int kMagicLimit = 80;

constexpr int kMessageCannotOpen = 10202;
constexpr int kMessageNotRead = 170001;
constexpr int kMessageNotWritten = 170003;
constexpr int kMessageExpected = 170005;
constexpr int kMessageNotMatrix = 170006;
constexpr int kMessageOffChain = 170008;
constexpr int kMessageLineBreak = 170009;

ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// The system error of a failed open, then 10202 with the path: -1.
int cannotOpen(const PathName& path) {
    errors().add(Message::systemError());
    errors().add(ERROR, kMessageCannotOpen) << path;
    return -1;
}

// The records along next from head, up to the first one met again.
template <class Record>
std::vector<const Record*> chainFrom(const Record* head) {
    std::vector<const Record*> chain;
    std::set<const Record*> met;
    for (const Record* record = head; record != nullptr && met.insert(record).second; record = record->next) {
        chain.push_back(record);
    }
    return chain;
}

// The first record of matrix that the file cannot hold as it is: a record met twice along
// the chains (a chain that comes back on itself, or a cell on two rows' chains), a row of
// another matrix or a cell of another row on a chain, a row off the chain from firstRow(), a
// cell without row or off its row's chain. Null when every record lies once on its chain.
const FIObject* offChain(const FIMatrix& matrix) {
    std::set<const FIRow*> rowsMet;
    std::set<const FICell*> cellsMet;
    for (const FIRow* row = matrix.firstRow(); row != nullptr; row = row->next) {
        if (!rowsMet.insert(row).second || row->matrix() != &matrix) return row;
        for (const FICell* cell = row->firstCell(); cell != nullptr; cell = cell->next) {
            if (!cellsMet.insert(cell).second || cell->row != row) return cell;
        }
    }
    for (int i = 0; i < matrix.rows().count(); ++i) {
        if (rowsMet.count(matrix.rows().at(i)) == 0) return matrix.rows().at(i);
    }
    for (int i = 0; i < matrix.cells().count(); ++i) {
        if (cellsMet.count(matrix.cells().at(i)) == 0) return matrix.cells().at(i);
    }
    return nullptr;
}

}  // namespace

FSRow::FSRow(FSMatrix* owner) : FIRow(owner, String(), owner->lastRow()) {
    setRecord(this);
}

FSRow::FSRow(FSMatrix* owner, const Row& stored, int asNew) : FIRow(owner, stored, asNew) {
    setRecord(this);
}

void FSRow::read(std::istream& in) {
    FSMatrixComponent::read(in);
    if (readFloat(in, height) != 0) return;
    int32_t count = 0;
    if (readCount(in, count) != 0) return;
    for (; count > 0 && in.good(); --count) (new FSCell(this))->read(in);
}

void FSRow::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSRow::writeRecord(std::ostream& out, const FIRow& record) {
    FSComponent::writeRecord(out, record);
    writeFloat(out, record.height);
    const std::vector<const FICell*> cells = chainFrom<FICell>(record.firstCell());
    out << cells.size() << '\n';
    for (const FICell* cell : cells) FSCell::writeRecord(out, *cell);
}

FSCell::FSCell(FSRow* owner) : FICell(owner->matrix(), String(), owner, owner->lastCell()) {
    setRecord(this);
}

FSCell::FSCell(FSMatrix* owner, const Cell& stored, int asNew) : FICell(owner, stored, asNew) {
    setRecord(this);
}

void FSCell::read(std::istream& in) {
    FSMatrixComponent::read(in);
    readFloat(in, width);
}

void FSCell::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSCell::writeRecord(std::ostream& out, const FICell& record) {
    FSComponent::writeRecord(out, record);
    writeFloat(out, record.width);
}

FSMatrix::~FSMatrix() = default;

FIProperty* FSMatrix::newProperty(const PropertyValue& value, int copy) {
    auto* record = new FSProperty(this, value, copy);
    return kept<FIProperty>(record, record->part != nullptr, &FIFileInfo::removePropertyChange, *this);
}

FILabel* FSMatrix::newLabel(const CompLabel& label, int copy) {
    auto* record = new FSLabel(this, label, copy);
    return kept<FILabel>(record, record->component != nullptr, &FIFileInfo::removeLabelChange, *this);
}

FICompItemRef* FSMatrix::newItemRef(const CompItemRef& ref, int copy) {
    auto* record = new FSCompItemRef(this, ref, copy);
    return kept<FICompItemRef>(record, record->label != nullptr, &FIFileInfo::removeItemRefChange, *this);
}

FIRow* FSMatrix::newRow(const Row& row, int asNew) {
    return new FSRow(this, row, asNew);
}

FICell* FSMatrix::newCell(const Cell& cell, int asNew) {
    return new FSCell(this, cell, asNew);
}

int FSMatrix::save(const PathName& path) {
    if (const FIObject* off = offChain(*this)) {
        errors().add(ERROR, kMessageOffChain) << path << off->id.asString();
        return -1;
    }
    if (const FIObject* breaking = FSComponent::lineBreaking(*this)) {
        errors().add(ERROR, kMessageLineBreak) << path << breaking->id.asString();
        return -1;
    }
    std::ofstream out(path.fullName(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) return cannotOpen(path);
    out << kMagic << '\n';
    const std::vector<const FIRow*> chain = chainFrom<FIRow>(firstRow());
    out << chain.size() << '\n';
    for (const FIRow* row : chain) {
        if (!out.good()) break;
        FSRow::writeRecord(out, *row);
    }
    out.close();
    if (!out.fail()) return 0;
    errors().add(ERROR, kMessageNotWritten) << path;
    return -1;
}

int FSMatrix::load(const PathName& path) {
    std::ifstream in(path.fullName());
    if (!in.is_open()) return cannotOpen(path);
    String line;
    if (PSObject::readFirstLine(in, line, kMagicLimit) != 0) {
        if (in.bad()) errors().add(Message::systemError());
        errors().add(ERROR, kMessageNotRead) << path;
        return -1;
    }
    if (line != kMagic) {
        errors().add(WARNING, kMessageExpected) << kMagic;
        errors().add(ERROR, kMessageNotMatrix) << line;
        return -1;
    }
    int32_t count = 0;
    in >> count;
    while (count != 0 && !in.fail()) {
        in >> std::ws;
        if (!in.good()) break;
        (new FSRow(this))->read(in);
        // A negative count reads rows until the input ends.
        if (count > 0) --count;
    }
    // Input that ends before the promised rows is a failed read too.
    if (in.fail() || count != 0) {
        errors().add(ERROR, kMessageNotRead) << path;
        return -1;
    }
    for (int c = 0; c < components().count(); ++c) {
        const QZList<FILabel>& labels = components().at(c)->labels;
        for (int l = 0; l < labels.count(); ++l) {
            for (int r = 0; r < labels.at(l)->itemRefs.count(); ++r) labels.at(l)->itemRefs.at(r)->resolveQualifier();
        }
    }
    return 0;
}
