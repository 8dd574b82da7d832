// Graph nodes (module node). See repository/diagram/Node_proxy.h.
#include "repository/diagram/Node_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIGraph.h"
#include "repository/files/RowKinds.h"

namespace {

// The item finder's leaf test reads node rows through this entry.
const struct NodeKind {
    // The constructor runs during static initialisation and enters the column description and the
    // row reader together, so node rows can be read by the name "Node" without a direct call to
    // this class.
    NodeKind() { RowKinds::set("Node", {&Node_proxy::describeColumns, &objectFromRow<Node_proxy>}); }
} kNodeRowKind;

}  // namespace

Node_proxy::Node_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

Node_proxy::Node_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

// The state is present from the start, so the values of the record stand and no fetch is needed
// for them.
Node_proxy::Node_proxy(const Diagram& diagram, const FINode& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record),
      x_(record.x), y_(record.y), sizeX_(record.sizex), sizeY_(record.sizey) {}

Node_proxy::~Node_proxy() = default;

String Node_proxy::fullName() {
    return diagramFullName(kMessageNodeText);
}

void Node_proxy::clearCache() {
    Component_proxy::clearCache();
    x_ = y_ = sizeX_ = sizeY_ = 0;
}

TableOwner* Node_proxy::tableOwner() {
    return projectTables();
}

Node Node_proxy::fromRow(const DatabaseObject& row) {
    // A present node keeps its fields, so a query does not overwrite values changed in memory.
    return partHandle<Node>(ORB_typedProxy<Node_proxy>(Node_classInfo, rowIdentifier(row)), row);
}

int Node_proxy::updateFrom(const FINode& record) {
    // The fields must be set before the component's update, because that call stores the row; in
    // the reverse order the old position and size would be written.
    x_ = record.x;
    y_ = record.y;
    sizeX_ = record.sizex;
    sizeY_ = record.sizey;
    return Component_proxy::updateFrom(record);
}

// The row code generated from the description (repository/generated/Node.orb).
#include "repository/rows/Node_row.inc"
