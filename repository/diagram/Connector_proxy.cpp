// Connectors (module conn). See repository/diagram/Connector_proxy.h.
#include "repository/diagram/Connector_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FIGraph.h"

namespace {

// Keeps a connector's two ends, width and end point in memory, filled by a fetch, a result row or
// a file-info record, and finds its segments by query. Segments are not cached here: each call
// selects the rows whose c_connector is this connector, by appending its identifier to this
// condition. Changes from a record reach the row through the component's update.
constexpr char kSegmentCondition[] = "c_connector = ";

}  // namespace

Connector_proxy::Connector_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

Connector_proxy::Connector_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

// Both bases named here are virtual, so the class of the complete object must initialise them
// itself. The ends are made from bare identifiers.
Connector_proxy::Connector_proxy(const Diagram& diagram, const FIConnector& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record),
      from_(record.fromId), to_(record.toId), width_(record.width), endX_(record.endx), endY_(record.endy) {}

Connector_proxy::~Connector_proxy() = default;

String Connector_proxy::fullName() {
    return diagramFullName(kMessageConnectorText);
}

void Connector_proxy::clearCache() {
    Component_proxy::clearCache();
    from_ = GraphComponent();
    to_ = GraphComponent();
    width_ = endX_ = endY_ = 0;
}

float Connector_proxy::width() {
    return ensureLoaded() == 0 ? width_ : 0;
}

float Connector_proxy::endX() {
    return ensureLoaded() == 0 ? endX_ : 0;
}

float Connector_proxy::endY() {
    return ensureLoaded() == 0 ? endY_ : 0;
}

GraphComponent Connector_proxy::to() {
    // The null handle returned after a failed load looks the same as an end that is not set.
    return ensureLoaded() == 0 ? to_ : GraphComponent();
}

GraphComponent Connector_proxy::from() {
    return ensureLoaded() == 0 ? from_ : GraphComponent();
}

TableOwner* Connector_proxy::tableOwner() {
    return projectTables();
}

int Connector_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    // The first nil end stops the check: with both ends nil, only c_from is refused and c_to is
    // not looked at.
    if (refusedNil(handleId(from_), "c_from") != 0) return -1;
    return refusedNil(handleId(to_), "c_to");
}

ORB_Sequence<Segment> Connector_proxy::segments() {
    // Without project tables there is no table to select from, so the result is empty and no query
    // runs.
    if (projectTables() == nullptr) return ORB_Sequence<Segment>();
    // The last argument describes the error for a failed SELECT; its line is a fixed constant, so
    // it does not move when this code is edited.
    return selectParts<Segment>(&Segment_proxy::describeColumns, &Segment_proxy::fromRow,
                                Segment_proxy::tableBaseName(), projectTableId(), kSegmentCondition, id(),
                                {kMessageNotRead, kModule, kLineSegments, objectHandle(this)});
}

Connector Connector_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<Connector>(ORB_typedProxy<Connector_proxy>(Connector_classInfo, rowIdentifier(row)), row);
}

int Connector_proxy::updateFrom(const FIConnector& record) {
    // Both ends are replaced even if only the width changed, and all fields must be set before the
    // base call stores them.
    from_ = GraphComponent(record.fromId);
    to_ = GraphComponent(record.toId);
    width_ = record.width;
    endX_ = record.endx;
    endY_ = record.endy;
    return Component_proxy::updateFrom(record);
}

// The row code generated from the description (repository/generated/Connector.orb).
#include "repository/rows/Connector_row.inc"
