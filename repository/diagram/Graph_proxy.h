// Graph_proxy: a version of a graph diagram file, file class 2 (module graph). Its content is
// the nodes, connectors, connected nodes and segments of the graph (Node_proxy.h and the
// others) with their labels, item references and property values, each part naming the graph
// in "c_diagram"; the graph has no table of its own beside its file version row.
//
// The editors exchange a whole graph in two calls: "loadGraph" answers every part in seven
// sequences, "saveGraph" applies seven sequences of change records through the diagram's
// appliers (DiagramChanges.cpp) in the order nodes, connectors, connected nodes, segments,
// labels, item references, properties, then marks the version updated. Neither opens a
// transaction level of its own. While the version is being activated (status 5) "saveGraph"
// writes the restored background without the existence and modify checks.
//
// Failures are raised (ERROR) with module graph at the lines of the kLine constants below, the
// graph named by its full name; each operation says which messages it raises.
#pragma once

#include "repository/ConnectedNode.h"
#include "repository/Connector.h"
#include "repository/Graph.h"
#include "repository/Graph_operations.h"
#include "repository/Node.h"
#include "repository/Segment.h"
#include "repository/diagram/Diagram_proxy.h"

#include <typeinfo>

class Graph_proxy : public Diagram_proxy, public virtual Graph_operations {
public:
    // An existing graph version, not yet fetched (the class factory's).
    explicit Graph_proxy(const OBID& id);
    // The graph version of a result row; the row is read when read is not 0.
    Graph_proxy(const DatabaseObject& row, int read);
    // A new version of file (class 2) in its project's tables, derived from base (null for a
    // first version), with the file version's further arguments.
    Graph_proxy(const File& file, const Graph& base, const Config& config, const VersionNumber& number,
                int initialScope);
    ~Graph_proxy() override;

    const std::type_info& typeId() const override { return typeid(Graph_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    using Graph_operations::connectedNodes;
    using Graph_operations::connectors;
    using Graph_operations::loadGraph;
    using Graph_operations::nodes;
    using Graph_operations::saveGraph;

    // The graph's parts of each kind in the database's order; empty after 112159.
    ORB_Sequence<Node> nodes() override;
    ORB_Sequence<ConnectedNode> connectedNodes() override;
    ORB_Sequence<Connector> connectors() override;
    ORB_Sequence<Segment> segments();
    // The nodes, then the connectors, then the connected nodes (never the segments); empty
    // after 112159 when a query raised a message.
    ORB_Sequence<Component> components() override;
    // Every part of the graph in seven sequences, under the read right: 0 or -1. 112149 closes
    // a file that is no graph (after 112198), a refused read right and a query that raised.
    int loadGraph(ORB_Sequence<Node>& nodes, ORB_Sequence<Connector>& connectors,
                  ORB_Sequence<ConnectedNode>& connectedNodes, ORB_Sequence<Segment>& segments,
                  ORB_Sequence<CompLabel>& labels, ORB_Sequence<CompItemRef>& itemRefs,
                  ORB_Sequence<PropertyValue>& properties) override;
    // The seven change sequences applied, the item deltas of the references appended: 0 or -1.
    // 112162 closes a file that is no graph (after 112198), a graph that is gone or may not be
    // changed, a failed applier and a failed update mark.
    int saveGraph(const ORB_Sequence<FINode>& nodeChanges, const ORB_Sequence<FIConnector>& connectorChanges,
                  const ORB_Sequence<FIConnectedNode>& connectedNodeChanges,
                  const ORB_Sequence<FISegment>& segmentChanges, const ORB_Sequence<FILabel>& labelChanges,
                  const ORB_Sequence<FICompItemRef>& itemRefChanges, const ORB_Sequence<FIProperty>& propertyChanges,
                  ORB_Sequence<ItemDelta>& itemChanges) override;
    // The rows of the nodes, connectors, connected nodes and segments (every statement runs),
    // then the diagram's: 0, or -1 when anything failed.
    int removeContents() override;
    // The graph's content replaced by a copy of source's (read from its stored file while it is
    // deactivated or activating, else from the repository under a read lock "copy" unless this
    // process holds one), its declarations copied, then the file version's part: 0 or -1.
    // 112132 with the source, then the graph, closes a source that is no graph (after 112198
    // naming the source) and a failed edit, reading of the source, save or copy of the
    // declarations.
    int copyFrom(const FileVersion& source) override;

    // The file's version maker of class 2.
    static FileVersion make(const File& file, const FileVersion& base, const Config& config,
                            const VersionNumber& number, int initialScope);

protected:
    // For the classes below whose most derived part names the identity.
    Graph_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "graph";
    static constexpr int kLineNodes = 210;  // 112159: the nodes
    static constexpr int kLineConnectors = 211;  // 112159: the connectors
    static constexpr int kLineConnectedNodes = 212;  // 112159: the connected nodes
    static constexpr int kLineSegments = 213;  // 112159: the segments
    static constexpr int kLineComponents = 214;  // 112159: components' query raised
    static constexpr int kLineLoadNoGraph = 220;  // 112198: loadGraph of no graph
    static constexpr int kLineLoadNoGraphClosed = 221;  // 112149 after kLineLoadNoGraph
    static constexpr int kLineReadRefused = 222;  // 112149: the read right refused
    static constexpr int kLineNotCollected = 223;  // 112149: a query raised
    static constexpr int kLineSaveNoGraph = 230;  // 112198: saveGraph of no graph
    static constexpr int kLineSaveNoGraphClosed = 231;  // 112162 after kLineSaveNoGraph
    static constexpr int kLineNotChangeable = 232;  // 112162: gone or may not be changed
    static constexpr int kLineNotApplied = 233;  // 112162: an applier failed
    static constexpr int kLineNotMarked = 234;  // 112162: the update mark failed
    static constexpr int kLineCopyNoGraph = 240;  // 112198: copyFrom a source that is no graph
    static constexpr int kLineCopyNoGraphClosed = 241;  // 112132 after kLineCopyNoGraph
    static constexpr int kLineNotCopied = 242;  // 112132: the edit, read, save or declarations

    // The parts of the graph in the table of base, read through describe and fromRow; empty
    // without tables, or after 112159 at line.
    template <class Handle>
    static ORB_Sequence<Handle> partsOf(Graph_proxy& graph, void (*describe)(DatabaseObject&),
                                        Handle (*fromRow)(const DatabaseObject&), const char* base, int line);

    // The copy's file info, handle, messages and lines (diagramcopy::copyFrom).
    struct CopyKind;
};
