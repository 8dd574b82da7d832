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
// Failures are raised (ERROR) with module matrix at the lines of the kLine constants below,
// the matrix named by its full name; each operation says which messages it raises.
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
    // Every part of the matrix in five sequences, under the read right: 0 or -1. 112149 closes
    // a file that is no matrix (after 112197), a refused read right and a query that raised.
    int loadMatrix(ORB_Sequence<Row>& rows, ORB_Sequence<Cell>& cells, ORB_Sequence<CompLabel>& labels,
                   ORB_Sequence<CompItemRef>& itemRefs, ORB_Sequence<PropertyValue>& properties) override;
    // The five change sequences applied, the item deltas of the references appended: 0 or -1.
    // 112162 closes a file that is no matrix (after 112197), a matrix that is gone or may not
    // be changed, a failed applier and a failed update mark.
    int saveMatrix(const ORB_Sequence<FIRow>& rowChanges, const ORB_Sequence<FICell>& cellChanges,
                   const ORB_Sequence<FILabel>& labelChanges, const ORB_Sequence<FICompItemRef>& itemRefChanges,
                   const ORB_Sequence<FIProperty>& propertyChanges, ORB_Sequence<ItemDelta>& itemChanges) override;
    // The row data of the selections (see above) in place of rows, under the read right: 0, or
    // -1 with rows as it was (112149 when the read right is refused or a query failed).
    int loadRowData(const ORB_Sequence<RowItemSelection>& itemSelections, ORB_Sequence<RowData>& rows) override;
    // The rows of the rows and cells (every statement runs), then the diagram's: 0, or -1 when
    // anything failed.
    int removeContents() override;
    // The matrix's content replaced by a copy of source's (see DiagramCopy.h), then the file
    // version's part: 0 or -1. 112132 with the source, then the matrix, closes a source that
    // is no matrix (after 112197 naming it) and a failed edit, reading of the source, save or
    // copy of the declarations.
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
    static constexpr int kLineRows = 310;  // 112159: the rows
    static constexpr int kLineCells = 311;  // 112159: the cells
    static constexpr int kLineComponents = 312;  // 112159: components' query raised
    static constexpr int kLineReadRefused = 320;  // 112149: loadMatrix's read right refused
    static constexpr int kLineLoadNoMatrix = 321;  // 112197, then 112149: loadMatrix of no matrix
    static constexpr int kLineNotCollected = 322;  // 112149: a query raised
    static constexpr int kLineRowDataNotRead = 325;  // 112149: loadRowData refused or failed
    static constexpr int kLineSaveNoMatrix = 330;  // 112197: saveMatrix of no matrix
    static constexpr int kLineSaveNoMatrixClosed = 331;  // 112162 after kLineSaveNoMatrix
    static constexpr int kLineNotChangeable = 332;  // 112162: gone or may not be changed
    static constexpr int kLineNotApplied = 333;  // 112162: an applier failed
    static constexpr int kLineNotMarked = 334;  // 112162: the update mark failed
    static constexpr int kLineCopyNoMatrix = 340;  // 112197: copyFrom a source that is no matrix
    static constexpr int kLineCopyNoMatrixClosed = 341;  // 112132 after kLineCopyNoMatrix
    static constexpr int kLineNotCopied = 342;  // 112132: the edit, read, save or declarations

    // The copy's file info, handle, messages and lines (diagramcopy::copyFrom).
    struct CopyKind;

    // Every row in fetch order, head the last fetched row without previous row: 0, or -1 after
    // 112159.
    int fetchRows(ORB_Sequence<Row>& all, Row& head);
};
