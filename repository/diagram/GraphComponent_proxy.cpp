// Graph components (module graphcomp). See repository/diagram/GraphComponent_proxy.h.
#include "repository/diagram/GraphComponent_proxy.h"

#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/PartQuery.h"

namespace {

// Answers which connectors and connected nodes hang on a component by selecting part rows whose
// end column holds its id. The three queries share selectParts and differ in the table, the row
// reader, the condition and the line reported on failure. The id travels beside the condition
// text, not inside it.
constexpr char kFromComponentCondition[] = "c_from = ";
constexpr char kToComponentCondition[] = "c_to = ";

}  // namespace

GraphComponent_proxy::~GraphComponent_proxy() = default;

ORB_Sequence<Connector> GraphComponent_proxy::connectorsOut() {
    // This test comes before projectTableId() is asked for. No message is raised here, so an empty
    // result can also mean a component without project tables.
    if (projectTables() == nullptr) return ORB_Sequence<Connector>();
    return selectParts<Connector>(&Connector_proxy::describeColumns, &Connector_proxy::fromRow,
                                  Connector_proxy::tableBaseName(), projectTableId(), kFromComponentCondition, id(),
                                  {kMessageNotRead, kModule, kLineConnectorsOut, objectHandle(this)});
}

ORB_Sequence<Connector> GraphComponent_proxy::connectorsIn() {
    if (projectTables() == nullptr) return ORB_Sequence<Connector>();
    // Same table as connectorsOut, matched on the other end: a connector from a component to
    // itself is in both results.
    return selectParts<Connector>(&Connector_proxy::describeColumns, &Connector_proxy::fromRow,
                                  Connector_proxy::tableBaseName(), projectTableId(), kToComponentCondition, id(),
                                  {kMessageNotRead, kModule, kLineConnectorsIn, objectHandle(this)});
}

ORB_Sequence<ConnectedNode> GraphComponent_proxy::connectedNodes() {
    if (projectTables() == nullptr) return ORB_Sequence<ConnectedNode>();
    // The condition is the one connectorsOut uses, but against the connected nodes' table, where
    // c_from names the component the node is attached to.
    return selectParts<ConnectedNode>(&ConnectedNode_proxy::describeColumns, &ConnectedNode_proxy::fromRow,
                                      ConnectedNode_proxy::tableBaseName(), projectTableId(), kFromComponentCondition,
                                      id(),
                                      {kMessageNotRead, kModule, kLineConnectedNodes, objectHandle(this)});
}
