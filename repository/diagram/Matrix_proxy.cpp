// Matrix diagram versions (module matrix). See repository/diagram/Matrix_proxy.h.
#include "repository/diagram/Matrix_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/DiagramCopy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FSMatrix.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"

#include <map>
#include <set>
#include <vector>

namespace {

// Reads and changes the content of one matrix diagram version, whose rows and cells are linked
// through previous and next. The plain queries fetch the parts by diagram, and the row chain is
// then rebuilt from a head row. Loading gathers five sequences and detects failed queries by the
// growth of the message count, while saving hands the change sequences to the appliers in a fixed
// order. The row data call joins parts, references and items, collects the results by identity in
// RowTables, adds properties, nests cells in rows and finally sorts both along their chains.
constexpr char kMatrixItemTable[] = "item";
constexpr char kMatrixPropertyValueTable[] = "propval";
constexpr char kMatrixObjectColumn[] = "c_object";
constexpr char kRowColumn[] = "c_row";

// The aliases and conditions of the row data's joins, with their blanks as the editors' server
// has always sent them.
constexpr char kRowAlias[] = "row";
constexpr char kCellAlias[] = "cell";
constexpr char kRefAlias[] = "itemRef";
constexpr char kMatrixItemAlias[] = "item";
// The conditions spell out the aliases defined above, so both have to change together. The two
// that name the diagram have no leading "and" and must be the first condition of their query; the
// others carry it and must follow.
constexpr char kRowOfMatrix[] = "          row.c_diagram =";
constexpr char kRefOfRow[] = "and itemRef.c_component = row.c_id";
constexpr char kCellOfMatrix[] = "         cell.c_diagram =";
constexpr char kRefOfCell[] = "and itemRef.c_component = cell.c_id";
constexpr char kLabelTypeIs[] = "and itemRef.c_labeltype =";
constexpr char kItemTypeIs[] = "and itemRef.c_itemtype =";
constexpr char kItemOfRef[] = "and           item.c_id = itemRef.c_item";

// The comma expression registers the maker during static initialisation and then yields true; the
// constant exists only for that side effect.
const bool kMatrixMaker = (File_proxy::setVersionMaker(File_proxy::kMatrixDiagram, &Matrix_proxy::make), true);

// The parts along next from head, up to the first one met again.
template <class Handle>
ORB_Sequence<Handle> partChainFrom(const Handle& head) {
    ORB_Sequence<Handle> chain;
    std::set<OBID> met;
    // insert answers false in second for an identity already met, which ends a circular chain: A,
    // B, C with C leading back to A gives A, B, C. A null head gives an empty chain.
    for (Handle part = head; !part.isNull() && met.insert(part.objectId()).second; part = loadedProxy(part)->next()) {
        *chain.at(chain.length, 1) = part;
    }
    return chain;
}

// The row data of one call: rows and cells by identity, in the order they were first met.
class RowTables {
public:
    // Null when the identity was not entered. The pointer leads into a vector, so it must not be
    // kept across a later enterRow, which may move the records.
    RowData* row(const OBID& id) { return find(rowIndex_, rows_, id); }
    CellData* cell(const OBID& id) { return find(cellIndex_, cells_, id); }
    RowData& enterRow(const Row& row) {
        // A part comes back once for each matching reference, so a known row keeps its record and
        // gathers further items there.
        if (RowData* known = this->row(row.objectId())) return *known;
        // The index is taken before the push, when the size is still the position the new record
        // will get.
        rowIndex_[row.objectId()] = rows_.size();
        rows_.push_back(RowData{row, {}, {}, {}});
        return rows_.back();
    }
    CellData& enterCell(const Cell& cell) {
        if (CellData* known = this->cell(cell.objectId())) return *known;
        cellIndex_[cell.objectId()] = cells_.size();
        cells_.push_back(CellData{cell, {}, {}});
        return cells_.back();
    }
    std::vector<RowData>& rows() { return rows_; }
    std::vector<CellData>& cells() { return cells_; }

private:
    template <class Data>
    static Data* find(const std::map<OBID, std::size_t>& index, std::vector<Data>& all, const OBID& id) {
        const auto found = index.find(id);
        return found == index.end() ? nullptr : &all[found->second];
    }

    // The maps hold positions and not pointers, so they stay right when the vectors grow. Records
    // are never removed, which keeps the positions valid.
    std::map<OBID, std::size_t> rowIndex_;
    std::vector<RowData> rows_;
    std::map<OBID, std::size_t> cellIndex_;
    std::vector<CellData> cells_;
};

}  // namespace

// As a nested type it may read the private line constants of Matrix_proxy, and it offers them to
// the copy template under public names.
struct Matrix_proxy::CopyKind {
    using Info = FSMatrix;
    using Handle = Matrix;
    static constexpr const char* kModule = Matrix_proxy::kModule;
    static constexpr int kMessageNoKind = kMessageNoMatrix;
    static constexpr int kLineNoKind = kLineCopyNoMatrix;
    static constexpr int kLineNoKindClosed = kLineCopyNoMatrixClosed;
    static constexpr int kLineContentNotCopied = kLineNotCopied;
};

// RepositoryObject_proxy is a virtual base, so the most derived constructor has to initialise it
// here; an initialiser for it in Diagram_proxy does not run for a Matrix_proxy.
Matrix_proxy::Matrix_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), Diagram_proxy(id) {}

Matrix_proxy::Matrix_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Diagram_proxy(row, read) {}

// The identity is made from the matrix class info and the table owner of the file, so the version
// belongs to the same tables as its file.
Matrix_proxy::Matrix_proxy(const File& file, const Matrix& base, const Config& config, const VersionNumber& number,
                           int initialScope)
    : RepositoryObject_proxy(Matrix_classInfo, tableOwnerIdOf(file)),
      Diagram_proxy(Matrix_classInfo, file, widened<Diagram>(base), config, number,
                    initialScope) {}

Matrix_proxy::~Matrix_proxy() = default;

FileVersion Matrix_proxy::make(const File& file, const FileVersion& base, const Config& config,
                               const VersionNumber& number, int initialScope) {
    const Matrix from = handleAs<Matrix>(base);
    return FileVersion(new Matrix_proxy(file, from, config, number, initialScope));
}

// ---- queries ----

int Matrix_proxy::fetchRows(ORB_Sequence<Row>& all, Row& head) {
    TableOwner* tables = tableOwner();
    // A version that is no matrix, or has no tables, counts as an empty result and not as a
    // failure: all stays empty and head null.
    if (isMatrix() == 0 || tables == nullptr) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const String table = ::tableName(Row_proxy::tableBaseName(), tables->tableId());
    // Each row without a previous one overwrites head, so with several such rows the last fetched
    // wins. Fetching A, B and D, where only B has a previous row, leaves D as head.
    const auto take = [&all, &head](const Row& fetched) {
        *all.at(all.length, 1) = fetched;
        if (loadedProxy(fetched)->previous().isNull()) head = fetched;
    };
    if (forEachSelectedRow<Row_proxy>(table, kDiagramCondition, id(), take) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineRows) << objectHandle(this);
        return -1;
    }
    // 1 means that the rows were fetched but the commit failed; all and head are filled in that
    // case, and rows() tells it apart from -1.
    return level.commit() == 0 ? 0 : 1;
}

ORB_Sequence<Row> Matrix_proxy::rows() {
    ORB_Sequence<Row> all;
    Row head;
    const int fetched = fetchRows(all, head);
    // A failed fetch may have left some rows in the sequence; they are dropped so that no partial
    // list is answered.
    if (fetched < 0) return ORB_Sequence<Row>();
    // Without a usable head there is no chain to walk, so the rows go out in fetch order.
    if (fetched > 0 || head.isNull()) return all;
    return partChainFrom(head);
}

ORB_Sequence<Cell> Matrix_proxy::allCells() {
    TableOwner* tables = tableOwner();
    if (isMatrix() == 0 || tables == nullptr) return ORB_Sequence<Cell>();
    return selectParts<Cell>(&Cell_proxy::describeColumns, &Cell_proxy::fromRow, Cell_proxy::tableBaseName(),
                             tables->tableId(), kDiagramCondition, id(),
                             {kMessageNotRead, kModule, kLineCells, objectHandle(this)});
}

ORB_Sequence<Component> Matrix_proxy::components() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Component>();
    // rows() and allCells() answer an empty sequence both for a failure and for an empty matrix.
    // Only the number of raised messages tells the two apart, so it is noted before they run.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<Row> allRows = rows();
    const ORB_Sequence<Cell> cells = allCells();
    if (grewSince(mark)) {
        raiseServerError(kMessageNotRead, kModule, kLineComponents) << objectHandle(this);
        return ORB_Sequence<Component>();
    }
    ORB_Sequence<Component> all;
    appendComponents(all, allRows);
    appendComponents(all, cells);
    // The parts are answered only once the level has committed; a failed commit gives an empty
    // sequence.
    return level.commit() == 0 ? all : ORB_Sequence<Component>();
}

// ---- the editors' calls ----

int Matrix_proxy::loadMatrix(ORB_Sequence<Row>& rowsOut, ORB_Sequence<Cell>& cells, ORB_Sequence<CompLabel>& labels,
                             ORB_Sequence<CompItemRef>& itemRefs, ORB_Sequence<PropertyValue>& properties) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (checkPermission(Controlled::Read) != 0) {
        raiseServerError(kMessageNotLoaded, kModule, kLineReadRefused) << objectHandle(this);
        return -1;
    }
    if (isMatrix() == 0) {
        // Two messages are raised: the first names the cause, the second closes the load as
        // failed.
        raiseServerError(kMessageNoMatrix, kModule, kLineLoadNoMatrix) << objectHandle(this);
        raiseServerError(kMessageNotLoaded, kModule, kLineLoadNoMatrix) << objectHandle(this);
        return -1;
    }
    const int mark = ExceptionHandler::instance().count();
    // The chain first, then the rows it does not reach.
    ORB_Sequence<Row> fetched;
    Row head;
    // The result is not tested here; a failed fetch shows through the message it raises, which
    // grewSince finds below.
    fetchRows(fetched, head);
    ORB_Sequence<Row> all = head.isNull() ? fetched : partChainFrom(head);
    std::set<OBID> listed;
    for (int32_t i = 0; i < all.length; ++i) listed.insert(all[i].objectId());
    for (int32_t i = 0; i < fetched.length; ++i) {
        // Only identities not yet listed are appended. With X, A and B fetched, X and A without a
        // previous row and B after A, head is A, the chain is A, B and the answer A, B, X.
        if (listed.insert(fetched[i].objectId()).second) *all.at(all.length, 1) = fetched[i];
    }
    // The output sequences are assigned before the check for raised messages, so after -1 a caller
    // must not use them as a full matrix.
    rowsOut = all;
    cells = allCells();
    labels = compLabels();
    itemRefs = compItemRefs();
    properties = propertyValues();
    if (grewSince(mark)) {
        raiseServerError(kMessageNotLoaded, kModule, kLineNotCollected) << objectHandle(this);
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}

int Matrix_proxy::saveMatrix(const ORB_Sequence<FIRow>& rowChanges, const ORB_Sequence<FICell>& cellChanges,
                             const ORB_Sequence<FILabel>& labelChanges,
                             const ORB_Sequence<FICompItemRef>& itemRefChanges,
                             const ORB_Sequence<FIProperty>& propertyChanges, ORB_Sequence<ItemDelta>& itemChanges) {
    if (isMatrix() == 0) {
        raiseServerError(kMessageNoMatrix, kModule, kLineSaveNoMatrix) << objectHandle(this);
        raiseServerError(kMessageNotSaved, kModule, kLineSaveNoMatrixClosed) << objectHandle(this);
        return -1;
    }
    // During activation the short circuit skips both checks. Otherwise existence is tested first,
    // and checkModify runs only for a matrix that exists.
    if (status() != kActivating && (checkExists() != 0 || checkModify() != 0)) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotChangeable) << objectHandle(this);
        return -1;
    }
    // One set travels through all five appliers, so its content builds up in their order.
    OBIDSet deleted;
    // The chain stops at the first applier that fails and the later ones do not run. No
    // transaction level is opened here, so the changes already applied are not rolled back by this
    // method.
    if (applyRowChanges(rowChanges, deleted) != 0 || applyCellChanges(cellChanges, deleted) != 0 ||
        applyLabelChanges(labelChanges, deleted) != 0 ||
        applyItemRefChanges(itemRefChanges, deleted, itemChanges) != 0 ||
        applyPropertyChanges(propertyChanges, deleted) != 0) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotApplied) << objectHandle(this);
        return -1;
    }
    // The update mark comes last, so a save whose appliers failed does not mark the matrix as
    // updated.
    if (markUpdated() != 0) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotMarked) << objectHandle(this);
        return -1;
    }
    return 0;
}

// ---- row data ----

namespace {

// The parts (of alias base over table partTable) whose references match selection, each with
// the item the reference names, handed to take: 0, or -1 when the fetch failed.
template <class Take>
int selectReferenced(Matrix_proxy& matrix, const RowItemSelection& selection, bool cells, Take take) {
    // Without tables take is never called, and the answer is 0, as for a selection that matches
    // nothing.
    TableOwner* tables = matrix.tableOwner();
    if (tables == nullptr) return 0;
    DatabaseObject part;
    if (cells) {
        Cell_proxy::describeColumns(part);
    } else {
        Row_proxy::describeColumns(part);
    }
    DatabaseObject item;
    Item_proxy::describeColumns(item);
    const String partTable =
        tableName(cells ? Cell_proxy::tableBaseName() : Row_proxy::tableBaseName(), tables->tableId());
    const String refTable = tableName(CompItemRef_proxy::tableBaseName(), tables->tableId());
    const String itemTable = tableName(kMatrixItemTable, tables->tableId());
    const char* alias = cells ? kCellAlias : kRowAlias;
    Database& db = theDatabase();
    // The part, its references and their items are joined, so a part with two matching references
    // is fetched twice, each time with another reference's item. The callers merge these by
    // identity.
    Query* query = db.newSelect();
    db.selectRow(part, alias);
    db.selectRow(item, kMatrixItemAlias);
    db.from(partTable.chars(), alias);
    db.from(refTable.chars(), kRefAlias);
    db.from(itemTable.chars(), kMatrixItemAlias);
    db.where(cells ? kCellOfMatrix : kRowOfMatrix, matrix.id());
    db.where(cells ? kRefOfCell : kRefOfRow);
    db.where(kLabelTypeIs, selection.labelType);
    // An empty item type adds no condition, so references of every item type match; the label type
    // is compared in any case.
    if (!selection.itemType.isEmpty()) db.where(kItemTypeIs, selection.itemType);
    db.where(kItemOfRef);
    while (db.fetch(query) == 0) {
        // One fetch fills both rows, so both are rewound before their columns are read.
        part.rewind();
        item.rewind();
        take(part, Item_proxy::fromRow(item));
    }
    // The loop ends at the end of the data as well as on an error; only a negative status means an
    // error.
    return db.status() < 0 ? -1 : 0;
}

// The property values of the matrix, each appended to the row's or cell's record that holds it:
// 0, or -1 when the fetch failed.
int collectProperties(Matrix_proxy& matrix, RowTables& tables) {
    TableOwner* owner = matrix.tableOwner();
    if (owner == nullptr) return 0;
    DatabaseObject row;
    PropertyValue_proxy::describeColumns(row);
    const String table = tableName(kMatrixPropertyValueTable, owner->tableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    // One query reads the values of the whole matrix, and the holder's identity then sorts them
    // out, which saves a query for each part.
    db.where(kDiagramCondition, matrix.id());
    while (db.fetch(query) == 0) {
        row.rewind();
        const PropertyValue value = PropertyValue_proxy::fromRow(row);
        const OBID holder = row.getOBID(kMatrixObjectColumn);
        // Values whose holder is neither an entered row nor an entered cell are skipped. The rows
        // and cells therefore have to be in the tables before this runs.
        if (RowData* data = tables.row(holder)) {
            *data->properties.at(data->properties.length, 1) = value;
        } else if (CellData* data = tables.cell(holder)) {
            *data->properties.at(data->properties.length, 1) = value;
        }
    }
    return db.status() < 0 ? -1 : 0;
}

// The record's cells in the order of the chain through its first collected cell, those off
// that chain dropped; the walk stops at the first repeat.
void orderCells(RowData& record, RowTables& tables) {
    // The first cell is used as the starting point below, so an empty record has to leave here.
    if (record.cells.length == 0) return;
    std::set<OBID> collected;
    for (int32_t i = 0; i < record.cells.length; ++i) collected.insert(record.cells[i].cell.objectId());
    Cell head = record.cells[0].cell;
    std::set<OBID> met{head.objectId()};
    // Walks back to the start of the chain, also through cells that were not collected. With the
    // chain c1, c2, c3, c4 and c4, c2 collected, it goes from c4 to c1, and the forward walk then
    // gives c2, c4.
    for (Cell before = loadedProxy(head)->previous(); !before.isNull() && met.insert(before.objectId()).second;
         before = loadedProxy(before)->previous()) {
        head = before;
    }
    ORB_Sequence<CellData> ordered;
    const ORB_Sequence<Cell> chain = partChainFrom(head);
    for (int32_t i = 0; i < chain.length; ++i) {
        // Collected cells came out of the tables, so the lookup that follows finds a record for
        // each one that passes this test.
        if (collected.count(chain[i].objectId()) == 0) continue;
        *ordered.at(ordered.length, 1) = *tables.cell(chain[i].objectId());
    }
    record.cells = ordered;
}

}  // namespace

int Matrix_proxy::loadRowData(const ORB_Sequence<RowItemSelection>& itemSelections, ORB_Sequence<RowData>& rowsOut) {
    // Shared exit for the failures; rowsOut is not assigned before the very end, so it keeps its
    // old content.
    const auto failed = [&]() {
        raiseServerError(kMessageNotLoaded, kModule, kLineRowDataNotRead) << objectHandle(this);
        return -1;
    };
    if (checkPermission(Controlled::Read) != 0) return failed();
    RowTables tables;
    Row head;
    Row last;
    // All selections are run for the rows before any is run for the cells, because the cell pass
    // keeps only cells whose row has been entered.
    for (int32_t s = 0; s < itemSelections.length; ++s) {
        const int read =
            selectReferenced(*this, itemSelections[s], false, [&](const DatabaseObject& part, const Item& item) {
                const Row row = Row_proxy::fromRow(part);
                // Remembered as a starting point in case no selected row is the first of its
                // chain.
                last = row;
                // The reference is used only until the next row is entered, since growing the
                // vector may move the record.
                RowData& data = tables.enterRow(row);
                *data.items.at(data.items.length, 1) = item;
                if (loadedProxy(row)->previous().isNull()) head = row;
            });
        if (read != 0) return failed();
    }
    for (int32_t s = 0; s < itemSelections.length; ++s) {
        const int read =
            selectReferenced(*this, itemSelections[s], true, [&](const DatabaseObject& part, const Item& item) {
                // A matching cell in a row that matched no selection is dropped.
                if (tables.row(part.getOBID(kRowColumn)) == nullptr) return;
                CellData& data = tables.enterCell(Cell_proxy::fromRow(part));
                *data.items.at(data.items.length, 1) = item;
            });
        if (read != 0) return failed();
    }
    // Has to come before the cells are placed in their rows: the records are assigned there as
    // they stand, with the properties collected so far.
    if (collectProperties(*this, tables) != 0) return failed();
    for (const CellData& cell : tables.cells()) {
        const Row holder = loadedProxy(cell.cell)->row();
        if (RowData* data = tables.row(holder.objectId())) *data->cells.at(data->cells.length, 1) = cell;
    }
    // No selected row starts a chain, so the head is sought backwards from the last one. With the
    // chain r1, r2, r3 and only r2 and r3 selected, the walk goes from r3 to r1; the forward pass
    // skips r1 and answers r2, r3.
    if (head.isNull() && !last.isNull()) {
        std::set<OBID> met{last.objectId()};
        head = last;
        for (Row before = loadedProxy(last)->previous(); !before.isNull() && met.insert(before.objectId()).second;
             before = loadedProxy(before)->previous()) {
            head = before;
        }
    }
    ORB_Sequence<RowData> result;
    if (!tables.rows().empty()) {
        // With at least one record, head is set by now, either by a fetched row or by the walk
        // back. The answer holds the selected rows that this chain reaches.
        const ORB_Sequence<Row> chain = partChainFrom(head);
        for (int32_t i = 0; i < chain.length; ++i) {
            RowData* data = tables.row(chain[i].objectId());
            // Rows on the chain that matched no selection serve only as links.
            if (data == nullptr) continue;
            orderCells(*data, tables);
            *result.at(result.length, 1) = *data;
        }
    }
    rowsOut = result;
    return 0;
}

// ---- contents ----

int Matrix_proxy::removeContents() {
    // The tables are given by base name, without a table id.
    return removeContentsWith({Row_proxy::tableBaseName(), Cell_proxy::tableBaseName()});
}

int Matrix_proxy::copyFrom(const FileVersion& source) {
    return diagramcopy::copyFrom<CopyKind>(*this, source);
}
