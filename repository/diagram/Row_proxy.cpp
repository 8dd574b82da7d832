// Matrix rows (module row). See repository/diagram/Row_proxy.h.
#include "repository/diagram/Row_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIMatrix.h"

#include <set>

namespace {

// Gives access to a matrix row whose values are fetched when first asked for. A proxy starts from
// an identifier, a result row or a file-info record; the accessors call ensureLoaded first and
// fall back to zero or null handles. cells() selects the row's cells, finds one without a previous
// cell and lets cellChainFrom follow the links from there. New values arrive through updateFrom,
// which fills the fields before the component's update stores them.
constexpr char kCellCondition[] = "c_row = ";

// The cells along the chain from head; a cell already listed ends the walk, so that links
// that come back on themselves still give a finite list.
ORB_Sequence<Cell> cellChainFrom(const Cell& head) {
    ORB_Sequence<Cell> chain;
    std::set<const Cell_proxy*> listed;
    // The null test comes before the dereference, and insert reports false in second for a proxy
    // already in the set. With links A to B to C to B, the walk lists A, B, C and ends.
    for (Cell cell = head; !cell.isNull() && listed.insert(cell.get()).second; cell = cell.get()->next()) {
        *chain.at(chain.length, 1) = cell;
    }
    return chain;
}

}  // namespace

Row_proxy::Row_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

Row_proxy::Row_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

Row_proxy::Row_proxy(const Diagram& diagram, const FIRow& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record), height_(record.height) {}

Row_proxy::~Row_proxy() = default;

String Row_proxy::fullName() {
    return diagramFullName(kMessageRowText);
}

void Row_proxy::clearCache() {
    Component_proxy::clearCache();
    previous_ = Row();
    next_ = Row();
    height_ = 0;
}

float Row_proxy::height() {
    return ensureLoaded() == 0 ? height_ : 0.0f;
}

Row Row_proxy::previous() {
    return ensureLoaded() == 0 ? previous_ : Row();
}

// A null handle means either the end of the chain or a failed load; the value alone does not tell
// them apart.
Row Row_proxy::next() {
    return ensureLoaded() == 0 ? next_ : Row();
}

TableOwner* Row_proxy::tableOwner() {
    return projectTables();
}

ORB_Sequence<Cell> Row_proxy::cells() {
    if (projectTables() == nullptr) return ORB_Sequence<Cell>();
    ORB_Sequence<Cell> all;
    const int found = selectPartsInto<Cell>(all, &Cell_proxy::describeColumns, &Cell_proxy::fromRow,
                                            Cell_proxy::tableBaseName(), projectTableId(), kCellCondition, id(),
                                            {kMessageNotRead, kModule, kLineCells, objectHandle(this)});
    if (found != 0) return all;
    Cell head;
    // The scan runs to the end, so the last cell without a previous one wins: with such cells at
    // positions 0 and 3 the chain starts at 3, and cells it does not reach are left out of the
    // result.
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i].get()->previous().isNull()) head = all[i];
    }
    return head.isNull() ? all : cellChainFrom(head);
}

int Row_proxy::updateFrom(const FIRow& record) {
    previous_ = Row(record.previousId);
    next_ = Row(record.nextId);
    height_ = record.height;
    return Component_proxy::updateFrom(record);
}

Row Row_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<Row>(ORB_typedProxy<Row_proxy>(Row_classInfo, rowIdentifier(row)), row);
}

// Leaves previous_ and next_ as they are; from a record, only updateFrom sets them.
void Row_proxy::adopt(const Diagram& diagram, const FIRow& record) {
    setDiagram(diagram);
    takeType(record);
    height_ = record.height;
    setStateWord(kPresent);
}

// The row code generated from the description (repository/generated/Row.orb).
#include "repository/rows/Row_row.inc"
