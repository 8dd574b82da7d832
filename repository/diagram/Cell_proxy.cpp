// Matrix cells (module cell). See repository/diagram/Cell_proxy.h.
#include "repository/diagram/Cell_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FIMatrix.h"


// Holds one matrix cell's row, neighbours and width and carries them between records, result rows
// and handles. The row, previous and next accessors load on demand and answer null handles on
// failure. A record enters in two ways: updateFrom also takes the neighbours and ends with the
// component's store, while adopt only fills the proxy in memory.
Cell_proxy::Cell_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

Cell_proxy::Cell_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

Cell_proxy::Cell_proxy(const Diagram& diagram, const FICell& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record), row_(record.rowId),
      width_(record.width) {}

Cell_proxy::~Cell_proxy() = default;

String Cell_proxy::fullName() {
    return diagramFullName(kMessageCellText);
}

void Cell_proxy::clearCache() {
    Component_proxy::clearCache();
    row_ = Row();
    previous_ = Cell();
    next_ = Cell();
    width_ = 0;
}

Row Cell_proxy::row() {
    return ensureLoaded() == 0 ? row_ : Row();
}

Cell Cell_proxy::previous() {
    return ensureLoaded() == 0 ? previous_ : Cell();
}

Cell Cell_proxy::next() {
    return ensureLoaded() == 0 ? next_ : Cell();
}

TableOwner* Cell_proxy::tableOwner() {
    return projectTables();
}

int Cell_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    return refusedNil(handleId(row_), "c_row");
}

// The cell's own fields are set before the component's update because that call ends in storeRow;
// the other way round the row would be stored with the old neighbours and width.
int Cell_proxy::updateFrom(const FICell& record) {
    row_ = Row(record.rowId);
    previous_ = Cell(record.previousId);
    next_ = Cell(record.nextId);
    width_ = record.width;
    return Component_proxy::updateFrom(record);
}

Cell Cell_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<Cell>(ORB_typedProxy<Cell_proxy>(Cell_classInfo, rowIdentifier(row)), row);
}

void Cell_proxy::adopt(const Diagram& diagram, const FICell& record) {
    setDiagram(diagram);
    takeType(record);
    row_ = Row(record.rowId);
    width_ = record.width;
    // The state changes last, once the fields are filled. The neighbours are not touched here;
    // updateFrom brings them.
    setStateWord(kPresent);
}

// The row code generated from the description (repository/generated/Cell.orb).
#include "repository/rows/Cell_row.inc"
