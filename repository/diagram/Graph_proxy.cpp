// Graph diagram versions (module graph). See repository/diagram/Graph_proxy.h.
#include "repository/diagram/Graph_proxy.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/DiagramCopy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FSGraph.h"
#include "repository/files/File_proxy.h"

namespace {

// Reads, saves, copies and removes the parts of one graph version, which are found by the graph's
// id in the part tables. The four part queries go through partsOf; components and loadGraph
// combine them and detect failure by a grown message count, because a failed query merely yields
// an empty sequence. saveGraph runs the change sequences through the diagram's appliers and then
// marks the version updated. The value of this constant is irrelevant: its initializer registers
// make with File_proxy as the maker for graph diagram files.
const bool kGraphMaker = (File_proxy::setVersionMaker(File_proxy::kGraphDiagram, &Graph_proxy::make), true);

}  // namespace

// Compile-time parameters for the diagramcopy::copyFrom template. Being nested, the struct may
// read the private kLine constants and passes them on under the neutral names that the template
// expects.
struct Graph_proxy::CopyKind {
    using Info = FSGraph;
    using Handle = Graph;
    static constexpr const char* kModule = Graph_proxy::kModule;
    static constexpr int kMessageNoKind = kMessageNoGraph;
    static constexpr int kLineNoKind = kLineCopyNoGraph;
    static constexpr int kLineNoKindClosed = kLineCopyNoGraphClosed;
    static constexpr int kLineContentNotCopied = kLineNotCopied;
};

// RepositoryObject_proxy is a virtual base, so the most derived class constructs it and must name
// the identity here; whatever Diagram_proxy's constructor would pass to it is ignored.
Graph_proxy::Graph_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), Diagram_proxy(id) {}

Graph_proxy::Graph_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), Diagram_proxy(row, read) {}

// The virtual base takes its table owner from file, not from base, so a first version with a null
// base still gets one.
Graph_proxy::Graph_proxy(const File& file, const Graph& base, const Config& config, const VersionNumber& number,
                         int initialScope)
    : RepositoryObject_proxy(Graph_classInfo, tableOwnerIdOf(file)),
      Diagram_proxy(Graph_classInfo, file, widened<Diagram>(base), config, number,
                    initialScope) {}

Graph_proxy::~Graph_proxy() = default;

FileVersion Graph_proxy::make(const File& file, const FileVersion& base, const Config& config,
                              const VersionNumber& number, int initialScope) {
    // A maker receives its base as a general FileVersion, while the constructor wants a Graph,
    // hence the narrowing.
    const Graph from = handleAs<Graph>(base);
    return FileVersion(new Graph_proxy(file, from, config, number, initialScope));
}

// ---- queries ----

template <class Handle>
ORB_Sequence<Handle> Graph_proxy::partsOf(Graph_proxy& graph, void (*describe)(DatabaseObject&),
                                          Handle (*fromRow)(const DatabaseObject&), const char* base, int line) {
    // Needed for the table id below, so it is tested first; without tables the result is empty and
    // no message is raised here.
    TableOwner* tables = graph.tableOwner();
    if (tables == nullptr) return ORB_Sequence<Handle>();
    // The caller's line is passed through so that a failed SELECT still tells which query it was:
    // from nodes() it is reported as 112159 at 210, from segments() at 213.
    return selectParts<Handle>(describe, fromRow, base, tables->tableId(), kDiagramCondition, graph.id(),
                               {kMessageNotRead, kModule, line, objectHandle(&graph)});
}

ORB_Sequence<Node> Graph_proxy::nodes() {
    return partsOf<Node>(*this, &Node_proxy::describeColumns, &Node_proxy::fromRow, Node_proxy::tableBaseName(),
                         kLineNodes);
}

ORB_Sequence<Connector> Graph_proxy::connectors() {
    return partsOf<Connector>(*this, &Connector_proxy::describeColumns, &Connector_proxy::fromRow,
                              Connector_proxy::tableBaseName(), kLineConnectors);
}

ORB_Sequence<ConnectedNode> Graph_proxy::connectedNodes() {
    return partsOf<ConnectedNode>(*this, &ConnectedNode_proxy::describeColumns, &ConnectedNode_proxy::fromRow,
                                  ConnectedNode_proxy::tableBaseName(), kLineConnectedNodes);
}

ORB_Sequence<Segment> Graph_proxy::segments() {
    return partsOf<Segment>(*this, &Segment_proxy::describeColumns, &Segment_proxy::fromRow,
                            Segment_proxy::tableBaseName(), kLineSegments);
}

ORB_Sequence<Component> Graph_proxy::components() {
    // Taken before the first query, so messages already pending from earlier work do not count as
    // failures of this call.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<Node> allNodes = nodes();
    const ORB_Sequence<Connector> allConnectors = connectors();
    const ORB_Sequence<ConnectedNode> allConnectedNodes = connectedNodes();
    // The three queries have all run by now, even if the first failed, so their own messages
    // precede this closing one. A partial list is never returned.
    if (grewSince(mark)) {
        raiseServerError(kMessageNotRead, kModule, kLineComponents) << objectHandle(this);
        return ORB_Sequence<Component>();
    }
    ORB_Sequence<Component> all;
    appendComponents(all, allNodes);
    appendComponents(all, allConnectors);
    appendComponents(all, allConnectedNodes);
    return all;
}

// ---- the editors' calls ----

int Graph_proxy::loadGraph(ORB_Sequence<Node>& nodesOut, ORB_Sequence<Connector>& connectorsOut,
                           ORB_Sequence<ConnectedNode>& connectedNodesOut, ORB_Sequence<Segment>& segmentsOut,
                           ORB_Sequence<CompLabel>& labels, ORB_Sequence<CompItemRef>& itemRefs,
                           ORB_Sequence<PropertyValue>& properties) {
    // The permission check and the seven reads lie between begin and commit; the error returns in
    // between leave without committing.
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Two messages are raised, the cause first and then the failed operation, as saveGraph does
    // too.
    if (isGraph() == 0) {
        raiseServerError(kMessageNoGraph, kModule, kLineLoadNoGraph) << objectHandle(this);
        raiseServerError(kMessageNotLoaded, kModule, kLineLoadNoGraphClosed) << objectHandle(this);
        return -1;
    }
    if (checkPermission(Controlled::Read) != 0) {
        raiseServerError(kMessageNotLoaded, kModule, kLineReadRefused) << objectHandle(this);
        return -1;
    }
    const int mark = ExceptionHandler::instance().count();
    // The results go straight into the caller's sequences before the check for failure, so after
    // -1 they may be partly filled and must not be used.
    nodesOut = nodes();
    connectorsOut = connectors();
    connectedNodesOut = connectedNodes();
    segmentsOut = segments();
    labels = compLabels();
    itemRefs = compItemRefs();
    properties = propertyValues();
    if (grewSince(mark)) {
        raiseServerError(kMessageNotLoaded, kModule, kLineNotCollected) << objectHandle(this);
        return -1;
    }
    // A failed commit also gives -1, with no closing message added here.
    return level.commit() == 0 ? 0 : -1;
}

int Graph_proxy::saveGraph(const ORB_Sequence<FINode>& nodeChanges, const ORB_Sequence<FIConnector>& connectorChanges,
                           const ORB_Sequence<FIConnectedNode>& connectedNodeChanges,
                           const ORB_Sequence<FISegment>& segmentChanges, const ORB_Sequence<FILabel>& labelChanges,
                           const ORB_Sequence<FICompItemRef>& itemRefChanges,
                           const ORB_Sequence<FIProperty>& propertyChanges, ORB_Sequence<ItemDelta>& itemChanges) {
    if (isGraph() == 0) {
        raiseServerError(kMessageNoGraph, kModule, kLineSaveNoGraph) << objectHandle(this);
        raiseServerError(kMessageNotSaved, kModule, kLineSaveNoGraphClosed) << objectHandle(this);
        return -1;
    }
    // During activation the left operand is false and both checks are skipped. Otherwise existence
    // is tested first, and the modify check runs only for a graph that still exists.
    if (status() != kActivating && (checkExists() != 0 || checkModify() != 0)) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotChangeable) << objectHandle(this);
        return -1;
    }
    // One set is handed to the seven appliers in turn, so ids recorded by an earlier one are
    // visible to those after it.
    OBIDSet deleted;
    // The chain stops at the first failure: if the connectors fail, connected nodes, segments,
    // labels, references and properties are not tried, and itemChanges stays untouched. Nothing
    // here undoes the steps already applied, so the caller's transaction has to.
    if (applyNodeChanges(nodeChanges, deleted) != 0 || applyConnectorChanges(connectorChanges, deleted) != 0 ||
        applyConnectedNodeChanges(connectedNodeChanges, deleted) != 0 ||
        applySegmentChanges(segmentChanges, deleted) != 0 || applyLabelChanges(labelChanges, deleted) != 0 ||
        applyItemRefChanges(itemRefChanges, deleted, itemChanges) != 0 ||
        applyPropertyChanges(propertyChanges, deleted) != 0) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotApplied) << objectHandle(this);
        return -1;
    }
    // Reached only when the appliers have all succeeded, and also when the change sequences are
    // empty, so an empty save still marks the version.
    if (markUpdated() != 0) {
        raiseServerError(kMessageNotSaved, kModule, kLineNotMarked) << objectHandle(this);
        return -1;
    }
    return 0;
}

// ---- contents ----

int Graph_proxy::removeContents() {
    // Lists just the four tables of the graph's own part kinds. A new kind of part must be added
    // here, or its rows would be left behind.
    return removeContentsWith({Node_proxy::tableBaseName(), Connector_proxy::tableBaseName(),
                               ConnectedNode_proxy::tableBaseName(), Segment_proxy::tableBaseName()});
}

int Graph_proxy::copyFrom(const FileVersion& source) {
    // CopyKind must be complete at this point, as the template reads its members. A source that is
    // no graph, for instance, is reported through kLineNoKind (240) and then kLineNoKindClosed
    // (241).
    return diagramcopy::copyFrom<CopyKind>(*this, source);
}
