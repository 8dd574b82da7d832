// Segment_proxy: one straight piece of a connector (module segment): its connector, its
// neighbours in the connector's chain (nil at the ends of the chain) and its start point, in
// table "segment" followed by the table id of its own identifier; its row's columns are those
// of its description, repository/generated/Segment.orb. The accessors fetch first.
//
// A segment is never stored without its connector (the diagram part's mandatory-reference
// check with the connector's column).
#pragma once

#include "repository/Segment_operations.h"
#include "repository/diagram/GraphComponent_proxy.h"

#include <typeinfo>

class FISegment;

class Segment_proxy : public virtual GraphComponent_proxy, public virtual Segment_operations {
public:
    // 1: an existing segment, not yet fetched.
    explicit Segment_proxy(const OBID& id);
    // 2: the segment of a result row; the row is read when read is not 0.
    Segment_proxy(const DatabaseObject& row, int read);
    // 3: a segment of diagram from its record: the record's identifier, type, connector (a
    // handle of connectorId) and start point, present; no neighbours until updateFrom, no table
    // row written.
    Segment_proxy(const Diagram& diagram, const FISegment& record);
    ~Segment_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "segment" and the table id of the own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Segment_members.inc"

    // Catalogue message 112058 with the diagram.
    String fullName() override;
    // The component's reset, then no handles and every float 0.
    void clearCache() override;
    // 0 or a null handle when the row cannot be loaded.
    float startX() override;
    float startY() override;
    Connector connector() override;
    Segment previous() override;
    Segment next() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and the connector's reference.
    int checkMandatoryReferences() override;

    // As Node_proxy::fromRow.
    static Segment fromRow(const DatabaseObject& row);

    // The record's connector, neighbours (handles of their identifiers) and start point, then
    // the component's update, which stores the row: 0 or -1.
    // A proxy made by a handle before its row exists becomes the part of the record as the
    // record constructor makes it (present, no row written).
    void adopt(const Diagram& diagram, const FISegment& record);
    int updateFrom(const FISegment& record);

protected:
    Segment_proxy() = default;

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    Connector connector_;
    Segment previous_;
    Segment next_;
    float startX_ = 0;
    float startY_ = 0;
};
