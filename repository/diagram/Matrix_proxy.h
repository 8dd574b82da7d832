// Matrix_proxy: a version of a matrix diagram file, file class 1 (module matrix). Its content
// is a chain of rows and in each row a chain of cells (Row_proxy.h, Cell_proxy.h) with their
// labels, item references and property values, each part naming the matrix in "c_diagram".
//
// The editors read a whole matrix with "loadMatrix" and send their changes with "saveMatrix"
// (the diagram's appliers in the order rows, cells, labels, item references, properties, then
// the update mark; no transaction level of its own; while the version is being activated,
// status 5, without the existence and modify checks). "loadRowData" answers, for selections of
// a label type and an item type (any for an empty one), the rows and cells whose references
// match, with the items they reference and their property values, rows in chain order and each
// row's cells in chain order.
//
// rows() walks the chain from the last fetched row without previous row (all rows in fetch
// order when every row has one); loadMatrix answers that chain and then every other row in
// fetch order, so that the rows reached only from another head are read (and refused by the
// matrix file) instead of being left out. Every walk stops at the first repeat.
//
// Failures raised here (ERROR, module matrix, the matrix named by its full name):
//     112159 (310 rows, 311 cells could not be read; 312 components: a query raised one)
//     112149 (320 loadMatrix: the read right refused, 322 a query raised a message; 325
//             loadRowData: the read right refused or a query failed)
//     112197 (321 loadMatrix, 330 saveMatrix: the file is no matrix; 340 copyFrom: the source
//             is none, naming it), then 112149 (321), 112162 (331), 112132 (341)
//     112162 (332 the matrix is gone or may not be changed, 333 an applier failed, 334 the
//             update mark failed)
//     112132 (342 copyFrom: the edit, the reading of the source, the save or the copy of the
//             declarations failed; the source, then the matrix)
#pragma once

#include "repository/Cell.h"
#include "repository/Matrix.h"
#include "repository/Matrix_operations.h"
#include "repository/Row.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/generated/MatrixTransfer.h"

#include <typeinfo>

class Matrix_proxy : public Diagram_proxy, public virtual Matrix_operations {
public:
    // An existing matrix version, not yet fetched (the class factory's).
    explicit Matrix_proxy(const OBID& id);
    // The matrix version of a result row; the row is read when read is not 0.
    Matrix_proxy(const DatabaseObject& row, int read);
    // A new version of file (class 1) in its project's tables, derived from base (null for a
    // first version), with the file version's further arguments.
    Matrix_proxy(const File& file, const Matrix& base, const Config& config, const VersionNumber& number,
                 int initialScope);
    ~Matrix_proxy() override;

    const std::type_info& typeId() const override { return typeid(Matrix_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    using Matrix_operations::loadMatrix;
    using Matrix_operations::loadRowData;
    using Matrix_operations::rows;
    using Matrix_operations::saveMatrix;

    // The rows along the chain (see above); empty after 112159 or for a version that is no
    // matrix.
    ORB_Sequence<Row> rows() override;
    // Every cell of the matrix in fetch order; empty after 112159 or for no matrix.
    ORB_Sequence<Cell> allCells();
    // rows() followed by allCells(); empty after 112159 when a query raised a message.
    ORB_Sequence<Component> components() override;
    // Every part of the matrix in five sequences, under the read right: 0 or -1.
    int loadMatrix(ORB_Sequence<Row>& rows, ORB_Sequence<Cell>& cells, ORB_Sequence<CompLabel>& labels,
                   ORB_Sequence<CompItemRef>& itemRefs, ORB_Sequence<PropertyValue>& properties) override;
    // The five change sequences applied, the item deltas of the references appended: 0 or -1.
    int saveMatrix(const ORB_Sequence<FIRow>& rowChanges, const ORB_Sequence<FICell>& cellChanges,
                   const ORB_Sequence<FILabel>& labelChanges, const ORB_Sequence<FICompItemRef>& itemRefChanges,
                   const ORB_Sequence<FIProperty>& propertyChanges, ORB_Sequence<ItemDelta>& itemChanges) override;
    // The row data of the selections (see above) in place of rows, under the read right: 0, or
    // -1 with rows as it was.
    int loadRowData(const ORB_Sequence<RowItemSelection>& itemSelections, ORB_Sequence<RowData>& rows) override;
    // The rows of the rows and cells (every statement runs), then the diagram's: 0, or -1 when
    // anything failed.
    int removeContents() override;
    // The matrix's content replaced by a copy of source's (see DiagramCopy.h), then the file
    // version's part: 0 or -1.
    int copyFrom(const FileVersion& source) override;

    // The file's version maker of class 1.
    static FileVersion make(const File& file, const FileVersion& base, const Config& config,
                            const VersionNumber& number, int initialScope);

protected:
    // For the classes below whose most derived part names the identity.
    Matrix_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "matrix";
    static constexpr int kLineRows = 310;
    static constexpr int kLineCells = 311;
    static constexpr int kLineComponents = 312;
    static constexpr int kLineReadRefused = 320;
    static constexpr int kLineLoadNoMatrix = 321;
    static constexpr int kLineNotCollected = 322;
    static constexpr int kLineRowDataNotRead = 325;
    static constexpr int kLineSaveNoMatrix = 330;
    static constexpr int kLineSaveNoMatrixClosed = 331;
    static constexpr int kLineNotChangeable = 332;
    static constexpr int kLineNotApplied = 333;
    static constexpr int kLineNotMarked = 334;
    static constexpr int kLineCopyNoMatrix = 340;
    static constexpr int kLineCopyNoMatrixClosed = 341;
    static constexpr int kLineNotCopied = 342;

    // The copy's file info, handle, messages and lines (diagramcopy::copyFrom).
    struct CopyKind;

    // Every row in fetch order, head the last fetched row without previous row: 0, or -1 after
    // 112159.
    int fetchRows(ORB_Sequence<Row>& all, Row& head);
};
