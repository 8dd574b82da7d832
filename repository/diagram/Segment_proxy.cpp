// Connector segments (module segment). See repository/diagram/Segment_proxy.h.
#include "repository/diagram/Segment_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIGraph.h"


// Holds one piece of a connector as cached handles and two floats, which the accessors load before
// they answer. The record constructor and adopt fill in the connector and the start point but not
// the neighbours; those come with updateFrom, which then passes the record on to the component's
// update. checkMandatoryReferences looks at the cached connector handle, so connector_ has to be
// filled before that check runs.
Segment_proxy::Segment_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

Segment_proxy::Segment_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

Segment_proxy::Segment_proxy(const Diagram& diagram, const FISegment& record)
    : RepositoryObject_proxy(record.id, kPresent), Component_proxy(diagram, record),
      connector_(record.connectorId), startX_(record.startx), startY_(record.starty) {}

Segment_proxy::~Segment_proxy() = default;

String Segment_proxy::fullName() {
    return diagramFullName(kMessageSegmentText);
}

void Segment_proxy::clearCache() {
    Component_proxy::clearCache();
    connector_ = Connector();
    previous_ = Segment();
    next_ = Segment();
    startX_ = startY_ = 0;
}

// A failed load also gives 0, the same value as a real coordinate of 0, so the result alone does
// not show the failure.
float Segment_proxy::startX() {
    return ensureLoaded() == 0 ? startX_ : 0;
}

float Segment_proxy::startY() {
    return ensureLoaded() == 0 ? startY_ : 0;
}

Connector Segment_proxy::connector() {
    return ensureLoaded() == 0 ? connector_ : Connector();
}

Segment Segment_proxy::previous() {
    return ensureLoaded() == 0 ? previous_ : Segment();
}

Segment Segment_proxy::next() {
    return ensureLoaded() == 0 ? next_ : Segment();
}

TableOwner* Segment_proxy::tableOwner() {
    return projectTables();
}

int Segment_proxy::checkMandatoryReferences() {
    // The inherited check runs first and its failure ends the call, so the connector is then not
    // examined. connector_ is read directly, without ensureLoaded: the check judges the value held
    // in memory.
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    return refusedNil(handleId(connector_), "c_connector");
}

Segment Segment_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<Segment>(ORB_typedProxy<Segment_proxy>(Segment_classInfo, rowIdentifier(row)), row);
}

int Segment_proxy::updateFrom(const FISegment& record) {
    connector_ = Connector(record.connectorId);
    previous_ = Segment(record.previousId);
    next_ = Segment(record.nextId);
    startX_ = record.startx;
    startY_ = record.starty;
    // Comes last because the component's update stores the row, and the fields must hold the
    // record's values by then.
    return Component_proxy::updateFrom(record);
}

void Segment_proxy::adopt(const Diagram& diagram, const FISegment& record) {
    setDiagram(diagram);
    takeType(record);
    connector_ = Connector(record.connectorId);
    startX_ = record.startx;
    startY_ = record.starty;
    // Set after the fields, so that the proxy is marked present only once its diagram, type,
    // connector and start point are those of the record.
    setStateWord(kPresent);
}

// The row code generated from the description (repository/generated/Segment.orb).
#include "repository/rows/Segment_row.inc"
