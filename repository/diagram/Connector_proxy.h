// Connector_proxy: a connection between two graph components (module conn). It is a component,
// not a graph component: no connector starts or ends at another connector. Its row holds its
// two ends, its width and end point, in table "conn" followed by the table id of its own
// identifier; the columns are those of its description, repository/generated/Connector.orb.
// The accessors fetch first; the ORB method "segments()" lists its segments in the
// database's order (the chain order follows the segments' previous and next).
//
// A connector is never stored without both ends (the diagram part's mandatory-reference check
// with both ends' columns). Failures raised here, at the line of the kLine constant below:
// 112159 ("segments()": the SELECT failed), naming the connector; the level of the query then
// rolls back.
#pragma once

#include "repository/Connector_operations.h"
#include "repository/diagram/Component_proxy.h"

#include <typeinfo>

class FIConnector;

class Connector_proxy : public virtual Component_proxy, public virtual Connector_operations {
public:
    // 1: an existing connector, not yet fetched.
    explicit Connector_proxy(const OBID& id);
    // 2: the connector of a result row; the row is read when read is not 0.
    Connector_proxy(const DatabaseObject& row, int read);
    // 3: a connector of diagram from its record: the record's identifier, type, ends (handles
    // of fromId and toId), width and end point, present; no table row written.
    Connector_proxy(const Diagram& diagram, const FIConnector& record);
    ~Connector_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "conn" and the table id of the own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Connector_members.inc"

    // Catalogue message 112008 with the diagram.
    String fullName() override;
    // The component's reset, then no ends and every float 0.
    void clearCache() override;
    // 0 or a null handle when the row cannot be loaded.
    float width() override;
    float endX() override;
    float endY() override;
    GraphComponent to() override;
    GraphComponent from() override;
    // Empty on failure or without a project.
    ORB_Sequence<Segment> segments() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and both ends' references.
    int checkMandatoryReferences() override;

    // As Node_proxy::fromRow.
    static Connector fromRow(const DatabaseObject& row);

    // The record's ends (handles of their identifiers), width and end point, then the
    // component's update, which stores the row: 0 or -1.
    int updateFrom(const FIConnector& record);

protected:
    Connector_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "conn";
    static constexpr int kLineSegments = 173;  // 112159: "segments()": the SELECT failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    GraphComponent from_;
    GraphComponent to_;
    float width_ = 0;
    float endX_ = 0;
    float endY_ = 0;
};
