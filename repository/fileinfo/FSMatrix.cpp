// Matrix diagram files. See repository/fileinfo/FSMatrix.h.
#include "repository/fileinfo/FSMatrix.h"

#include "base/ExceptionHandler.h"
#include "message/Messages170.h"
#include "repository/fileinfo/FSDiagramFile.h"

#include <fstream>
#include <set>
#include <vector>

namespace {

using diagramfile::chainFrom;

constexpr char kMatrixMagic[] = "@(#)MATRIX 1.0";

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

FIRow* FSMatrix::newRow(const Row& row, int asNew) {
    return new FSRow(this, row, asNew);
}

FICell* FSMatrix::newCell(const Cell& cell, int asNew) {
    return new FSCell(this, cell, asNew);
}

int FSMatrix::save(const PathName& path) {
    if (const FIObject* off = offChain(*this)) {
        ExceptionHandler::instance().add(ERROR, kMessageNoForm) << path << off->id.asString();
        return -1;
    }
    std::ofstream out;
    if (diagramfile::openToSave(out, *this, path) != 0) return -1;
    out << kMatrixMagic << '\n';
    const std::vector<const FIRow*> chain = chainFrom<FIRow>(firstRow());
    out << chain.size() << '\n';
    for (const FIRow* row : chain) {
        if (!out.good()) break;
        FSRow::writeRecord(out, *row);
    }
    return diagramfile::closeSaved(out, path);
}

int FSMatrix::load(const PathName& path) {
    std::ifstream in;
    if (diagramfile::openToLoad(in, path, kMatrixMagic) != 0) return -1;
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
    if (in.fail() || count != 0) return diagramfile::notRead(path);
    diagramfile::resolveQualifiers(*this);
    return 0;
}
