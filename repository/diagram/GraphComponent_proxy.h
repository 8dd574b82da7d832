// GraphComponent_proxy: the base of the graph parts that connectors start from and end at and
// to which connected nodes are attached (module graphcomp): nodes, connected nodes and
// segments. It has no fields and no table of its own; it adds the ORB queries of the
// connectors that start at it ("conn", "c_from = "), those that end at it ("conn", "c_to = ")
// and the connected nodes attached to it ("cono", "c_from = "), each in the database's order.
// The class is abstract: it has no factory.
//
// Failures raised here, at the lines of the kLine constants below: 112159 (the SELECT of
// connectorsOut, connectorsIn or connectedNodes failed), naming the component; the level of
// the query then rolls back.
#pragma once

#include "repository/GraphComponent_operations.h"
#include "repository/diagram/Component_proxy.h"

#include <typeinfo>

class GraphComponent_proxy : public virtual Component_proxy, public virtual GraphComponent_operations {
public:
    ~GraphComponent_proxy() override;

    const std::type_info& typeId() const override { return typeid(GraphComponent_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // Empty on failure or without a project.
    ORB_Sequence<Connector> connectorsOut() override;
    ORB_Sequence<Connector> connectorsIn() override;
    ORB_Sequence<ConnectedNode> connectedNodes() override;

protected:
    GraphComponent_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "graphcomp";
    static constexpr int kLineConnectorsOut = 141;  // 112159: connectorsOut
    static constexpr int kLineConnectorsIn = 152;  // 112159: connectorsIn
    static constexpr int kLineConnectedNodes = 163;  // 112159: connectedNodes
};
