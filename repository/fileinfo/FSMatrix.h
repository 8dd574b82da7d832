// FSMatrix: a matrix file info (FIMatrix.h) that saves itself to and loads itself from a matrix
// diagram file, in which a deactivated matrix version keeps its content; FSRow and FSCell are
// its rows and cells in their stored form, on the matrix component's stored form
// (FSMatrixComponent). The matrix makes every record in its stored form, from the repository
// and from a file. The line encoding is the stored records' (FSObject.h); files are written with
// LF and read with LF or CR LF.
//
//   "@(#)MATRIX 1.0"
//   R, the number of row records
//   R row records, in the order of the row chain from firstRow():
//       the component (FSComponent.h), the height (float line), C, the number of the row's
//       cells, and C cell records in the order of the cell chain from the row's firstCell():
//           the component, the width (float line)
//
// Which row holds a cell follows from the nesting, the links from the order of the records.
// Reading appends: every record read is a new created record with a fresh identifier (the one
// read becomes its sourceId), each row after the matrix's last row, each cell after its row's
// last cell. A row count that is negative reads rows until the input ends. Once every row is
// read, every item reference's qualifier is linked.
//
// save writes only content that has a faithful form: before the file is opened, every row of
// the matrix must lie once on the chain from firstRow(), and every cell on its row's chain from
// firstCell(), each chain ending. Messages (ERROR unless named):
//     cannot open                    the system error (SYSERR), 10202 with the path
//     load: no first line            the system error when the stream is bad, 170001 with the path
//     load: another first line       WARNING 170005 with "@(#)MATRIX 1.0", 170006 with the line
//     load: the rows end early       170001 with the path (what was read stays; no qualifier is
//                                    linked)
//     save: content off its chains   170008 with the path and the record's identifier (no file)
//     save: a line feed in a one-line field (FSComponent.h)
//                                    170009 with the path and the record's identifier (no file)
//     save: writing failed           170003 with the path
#pragma once

#include "base/PathName.h"
#include "repository/fileinfo/FIMatrix.h"
#include "repository/fileinfo/FSComponent.h"
#include "repository/fileinfo/FSDiagramFile.h"

#include <iosfwd>
#include <typeinfo>

class FSMatrix;
class FSRow;

class FSMatrixComponent : public FSComponent {
public:
    FSMatrixComponent() = default;
    explicit FSMatrixComponent(FIMatrixComponent* bound) : FSComponent(bound), record(bound) {}

    void setRecord(FIMatrixComponent* bound) {
        record = bound;
        setComponent(bound);
    }

    // The same record as component (not owned).
    FIMatrixComponent* record = nullptr;
};

class FSRow : public FSMatrixComponent, public FIRow {
public:
    // A new row of owner with an empty type after its last row, to be read.
    explicit FSRow(FSMatrix* owner);
    // The stored row as a record of owner (FIRow's form).
    FSRow(FSMatrix* owner, const Row& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSRow); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSRow)) return this;
        return FIRow::castTo(wanted);
    }
    // The row record: the component, the height, the cells.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any row, with the cells on its chain.
    static void writeRecord(std::ostream& out, const FIRow& record);
};

class FSCell : public FICell, public FSMatrixComponent {
public:
    // A new cell of owner with an empty type after its last cell, to be read.
    explicit FSCell(FSRow* owner);
    // The stored cell as a record of owner (FICell's form).
    FSCell(FSMatrix* owner, const Cell& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSCell); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSCell)) return this;
        return FICell::castTo(wanted);
    }
    // The cell record: the component, the width.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any cell.
    static void writeRecord(std::ostream& out, const FICell& record);
};

class FSMatrix : public FSDiagramFile<FIMatrix> {
public:
    // An empty, closed matrix.
    FSMatrix() = default;
    ~FSMatrix() override;

    // The records in their stored form (the properties, labels and item references:
    // FSDiagramFile; FIMatrix's forms otherwise).
    FIRow* newRow(const Row& row, int asNew) override;
    FICell* newCell(const Cell& cell, int asNew) override;

    // Writes the matrix file (an existing file is replaced): 0 or -1.
    int save(const PathName& path);
    using FIMatrix::save;
    // Reads a matrix file into the matrix: 0 or -1.
    int load(const PathName& path);
    using FIMatrix::load;
};
