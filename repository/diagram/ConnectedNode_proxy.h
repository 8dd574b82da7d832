// ConnectedNode_proxy: a node attached to a graph component (module cono): the component it
// is attached to and its position and size, in table "cono" followed by the table id of its
// own identifier; its row's columns are those of its description,
// repository/generated/ConnectedNode.orb. The accessors fetch first.
//
// A connected node is never stored without the component it hangs on (the diagram part's
// mandatory-reference check with that component's column).
#pragma once

#include "repository/ConnectedNode_operations.h"
#include "repository/diagram/GraphComponent_proxy.h"

#include <typeinfo>

class FIConnectedNode;

class ConnectedNode_proxy : public virtual GraphComponent_proxy, public virtual ConnectedNode_operations {
public:
    // 1: an existing connected node, not yet fetched.
    explicit ConnectedNode_proxy(const OBID& id);
    // 2: the connected node of a result row; the row is read when read is not 0.
    ConnectedNode_proxy(const DatabaseObject& row, int read);
    // 3: a connected node of diagram from its record: the record's identifier, type, the
    // component it hangs on (a handle of the record's fromId), position and size, present; no
    // table row written.
    ConnectedNode_proxy(const Diagram& diagram, const FIConnectedNode& record);
    ~ConnectedNode_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "cono" and the table id of the own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/ConnectedNode_members.inc"

    // Catalogue message 112007 with the diagram.
    String fullName() override;
    // The component's reset, then no "from" and every float 0.
    void clearCache() override;
    // 0 or a null handle when the row cannot be loaded.
    float x() override;
    float y() override;
    float sizeX() override;
    float sizeY() override;
    GraphComponent from() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and the carrier's reference.
    int checkMandatoryReferences() override;

    // As Node_proxy::fromRow.
    static ConnectedNode fromRow(const DatabaseObject& row);

    // The record's from (a handle of its identifier), position and size, then the
    // component's update, which stores the row: 0 or -1.
    // A proxy made by a handle before its row exists becomes the part of the record as the
    // record constructor makes it (present, no row written).
    void adopt(const Diagram& diagram, const FIConnectedNode& record);
    int updateFrom(const FIConnectedNode& record);

protected:
    ConnectedNode_proxy() = default;

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    GraphComponent from_;
    float x_ = 0;
    float y_ = 0;
    float sizeX_ = 0;
    float sizeY_ = 0;
};
