// Matrix cells (module cell). See repository/diagram/Cell_proxy.h.
#include "repository/diagram/Cell_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FIMatrix.h"

namespace {

constexpr int kMessageCellText = 112001;

}  // namespace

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

void Cell_proxy::describeColumns(DatabaseObject& row) {
    MatrixComponent_proxy::describeColumns(row);
    row.addOBIDColumn("c_row");
    row.addOBIDColumn("c_previous");
    row.addOBIDColumn("c_next");
    row.addFloatColumn("c_width");
}

void Cell_proxy::writeRow(DatabaseObject& row) {
    Component_proxy::writeRow(row);
    row.add("c_row", handleId(row_));
    row.add("c_previous", handleId(previous_));
    row.add("c_next", handleId(next_));
    row.add("c_width", width_);
}

void Cell_proxy::readRow(const DatabaseObject& row) {
    Component_proxy::readRow(row);
    row_ = Row(row.nextReference());
    previous_ = Cell(row.nextOBID());
    next_ = Cell(row.nextOBID());
    width_ = row.nextFloat();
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

String Cell_proxy::tableName() {
    return tableText(tableBaseName(), id());
}

TableOwner* Cell_proxy::tableOwner() {
    return projectTables();
}

int Cell_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    return refusedNil(handleId(row_), "c_row");
}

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
    setStateWord(kPresent);
}
