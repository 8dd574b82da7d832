// Node_proxy: one node of a graph (module node), with its position and size, in table "node"
// followed by the table id of the node's own identifier; its row's columns are those of its
// description, repository/generated/Node.orb. The four accessors answer the held values without
// fetching: a handle fetches a node not yet fetched before it calls them. It fills the row kind
// "Node" of RowKinds.
#pragma once

#include "repository/Node_operations.h"
#include "repository/diagram/GraphComponent_proxy.h"

#include <typeinfo>

class FINode;

class Node_proxy : public virtual GraphComponent_proxy, public virtual Node_operations {
public:
    // 1: an existing node, not yet fetched.
    explicit Node_proxy(const OBID& id);
    // 2: the node of a result row; the row is read when read is not 0.
    Node_proxy(const DatabaseObject& row, int read);
    // 3: a node of diagram from its record: the record's identifier, type, position and
    // size, present; no table row written.
    Node_proxy(const Diagram& diagram, const FINode& record);
    ~Node_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "node" and the table id of the node's own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Node_members.inc"

    // Catalogue message 112037 with the node's diagram.
    String fullName() override;
    // The component's reset, then every float 0.
    void clearCache() override;
    float x() override { return x_; }
    float y() override { return y_; }
    float sizeX() override { return sizeX_; }
    float sizeY() override { return sizeY_; }

    // The project's tables.
    TableOwner* tableOwner() override;

    // The node of a fetched row: the proxy the ORB holds for its "c_id", else a new one; one not
    // yet fetched or stale reads the row, a present one keeps its fields.
    static Node fromRow(const DatabaseObject& row);

    // The record's position and size, then the component's update, which stores the row: 0 or
    // -1.
    int updateFrom(const FINode& record);

protected:
    Node_proxy() = default;

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    float x_ = 0;
    float y_ = 0;
    float sizeX_ = 0;
    float sizeY_ = 0;
};
