// Connected nodes (module cono). See repository/diagram/ConnectedNode_proxy.h.
#include "repository/diagram/ConnectedNode_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIGraph.h"


// Keeps a connected node's link, position and size in memory and moves them between its table row
// and file-info records. The fields are filled by a fetch on first access, from a result row, or
// from a record. An applied change takes over the record's values and then runs the component's
// update, which stores the row. A proxy that a handle made ahead of its row is filled by adopt
// instead.
ConnectedNode_proxy::ConnectedNode_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

ConnectedNode_proxy::ConnectedNode_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    // With read 0 the link and the four floats keep their defaults here.
    if (read != 0) readRow(row);
}

ConnectedNode_proxy::ConnectedNode_proxy(const Diagram& diagram, const FIConnectedNode& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record),
      from_(record.fromId), x_(record.x), y_(record.y), sizeX_(record.sizex), sizeY_(record.sizey) {}

ConnectedNode_proxy::~ConnectedNode_proxy() = default;

String ConnectedNode_proxy::fullName() {
    return diagramFullName(kMessageConnectedNodeText);
}

void ConnectedNode_proxy::clearCache() {
    Component_proxy::clearCache();
    from_ = GraphComponent();
    x_ = y_ = sizeX_ = sizeY_ = 0;
}

float ConnectedNode_proxy::x() {
    // A failed load also gives 0, so a caller cannot tell it from a stored coordinate of 0.
    return ensureLoaded() == 0 ? x_ : 0;
}

float ConnectedNode_proxy::y() {
    return ensureLoaded() == 0 ? y_ : 0;
}

float ConnectedNode_proxy::sizeX() {
    return ensureLoaded() == 0 ? sizeX_ : 0;
}

float ConnectedNode_proxy::sizeY() {
    return ensureLoaded() == 0 ? sizeY_ : 0;
}

GraphComponent ConnectedNode_proxy::from() {
    return ensureLoaded() == 0 ? from_ : GraphComponent();
}

TableOwner* ConnectedNode_proxy::tableOwner() {
    return projectTables();
}

int ConnectedNode_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    // Looks at from_ as it stands, without a fetch, so the field must be filled before this check
    // runs.
    return refusedNil(handleId(from_), "c_from");
}

ConnectedNode ConnectedNode_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<ConnectedNode>(ORB_typedProxy<ConnectedNode_proxy>(ConnectedNode_classInfo, rowIdentifier(row)), row);
}

int ConnectedNode_proxy::updateFrom(const FIConnectedNode& record) {
    // The fields change before the base call because that call stores the row. They are not put
    // back here when it returns -1.
    from_ = GraphComponent(record.fromId);
    x_ = record.x;
    y_ = record.y;
    sizeX_ = record.sizex;
    sizeY_ = record.sizey;
    return Component_proxy::updateFrom(record);
}

void ConnectedNode_proxy::adopt(const Diagram& diagram, const FIConnectedNode& record) {
    setDiagram(diagram);
    takeType(record);
    from_ = GraphComponent(record.fromId);
    x_ = record.x;
    y_ = record.y;
    sizeX_ = record.sizex;
    sizeY_ = record.sizey;
    // Left at kNotFetched, the proxy would make the next accessor look for a row that is not
    // written yet.
    setStateWord(kPresent);
}

// The row code generated from the description (repository/generated/ConnectedNode.orb).
#include "repository/rows/ConnectedNode_row.inc"
