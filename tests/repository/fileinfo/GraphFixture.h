// Test support for the graph file infos and files: a graph double (over the generated neutral
// graph) of the diagram fixture's project 7, whose "loadGraph" answers its own parts of the
// tables "node7", "conn7", "cono7", "segment7", "label7", "compitr7" and "propval7" (or the
// answer the test sets), whose "saveGraph" records the sequences it is sent and answers a result
// and item deltas the test sets, and whose edit and quit count; helpers that store the parts of
// a graph as the change appliers do (built from their records, inserted, then updated from
// them); and texts of a graph's connectors and nesting.
#pragma once

#include "tests/repository/diagram/DiagramFixture.h"

#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FSGraph.h"

#include <string>
#include <vector>

namespace graphtest {

using namespace diagramtest;

// What one "saveGraph" was sent.
struct SentChanges {
    ORB_Sequence<FINode> nodes;
    ORB_Sequence<FIConnector> connectors;
    ORB_Sequence<FIConnectedNode> connectedNodes;
    ORB_Sequence<FISegment> segments;
    ORB_Sequence<FILabel> labels;
    ORB_Sequence<FICompItemRef> itemRefs;
    ORB_Sequence<FIProperty> properties;
};

// A graph of a project, never stored itself.
class GraphFileD : public NeutralVersion<NeutralKeeperOf<Graph_proxy>> {
public:
    GraphFileD(const Project& project, const char* name) : ORB_proxy(newId("Graph"), kPresent), project_(project), name_(name) {}
    String tableName() override { return String("filev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    String fullName() override { return name_; }
    Project project() override { return project_; }
    int edit() override {
        ++edits;
        return editAnswer;
    }
    int quit() override {
        ++quits;
        return 0;
    }
    int loadGraph(ORB_Sequence<Node>& nodes, ORB_Sequence<Connector>& connectors,
                  ORB_Sequence<ConnectedNode>& connectedNodes, ORB_Sequence<Segment>& segments,
                  ORB_Sequence<CompLabel>& labels, ORB_Sequence<CompItemRef>& itemRefs,
                  ORB_Sequence<PropertyValue>& properties) override {
        ++loads;
        if (loadAnswer != 0) return loadAnswer;
        nodes = parts<Node>(&Node_proxy::describeColumns, &Node_proxy::fromRow, "node");
        connectors = parts<Connector>(&Connector_proxy::describeColumns, &Connector_proxy::fromRow, "conn");
        connectedNodes = parts<ConnectedNode>(&ConnectedNode_proxy::describeColumns, &ConnectedNode_proxy::fromRow, "cono");
        segments = parts<Segment>(&Segment_proxy::describeColumns, &Segment_proxy::fromRow, "segment");
        labels = parts<CompLabel>(&CompLabel_proxy::describeColumns, &CompLabel_proxy::fromRow, "label");
        itemRefs = parts<CompItemRef>(&CompItemRef_proxy::describeColumns, &CompItemRef_proxy::fromRow, "compitr");
        properties = parts<PropertyValue>(&PropertyValue_proxy::describeColumns, &PropertyValue_proxy::fromRow, "propval");
        return 0;
    }
    int saveGraph(const ORB_Sequence<FINode>& nodeChanges, const ORB_Sequence<FIConnector>& connectorChanges,
                  const ORB_Sequence<FIConnectedNode>& connectedNodeChanges,
                  const ORB_Sequence<FISegment>& segmentChanges, const ORB_Sequence<FILabel>& labelChanges,
                  const ORB_Sequence<FICompItemRef>& itemRefChanges, const ORB_Sequence<FIProperty>& propertyChanges,
                  ORB_Sequence<ItemDelta>& itemChanges) override {
        sent.push_back({nodeChanges, connectorChanges, connectedNodeChanges, segmentChanges, labelChanges,
                        itemRefChanges, propertyChanges});
        itemChanges.append(deltas);
        return saveAnswer;
    }

    int edits = 0;
    int editAnswer = 0;
    int quits = 0;
    int loads = 0;
    int loadAnswer = 0;
    int saveAnswer = 0;
    ORB_Sequence<ItemDelta> deltas;
    std::vector<SentChanges> sent;

private:
    // The parts of the table base of table id 7 whose "c_diagram" is this graph.
    template <class Handle>
    ORB_Sequence<Handle> parts(void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&),
                               const char* base) {
        return selectParts<Handle>(describe, fromRow, base, kProjectTableId, "c_diagram = ", id(),
                                   {112159, "graphtest", 0, objectHandle(this)});
    }

    Project project_;
    String name_;
};

// The type of each record of a list, in list order: "A B C".
template <class Record>
std::string types(const QZList<Record>& list) {
    std::string text;
    for (int i = 0; i < list.count(); ++i) text += (i > 0 ? " " : "") + std::string(list.at(i)->type.chars());
    return text;
}

// The states of a list's records, in list order: "1 3 2".
template <class Record>
std::string stateList(const QZList<Record>& list) {
    std::string text;
    for (int i = 0; i < list.count(); ++i) text += (i > 0 ? " " : "") + std::to_string(list.at(i)->state);
    return text;
}

// The types of a connector's segments along the chain from firstSegment: "s1 s2 s3". A chain
// that comes back on itself ends with "...".
inline std::string chainText(const FIConnector& connector) {
    std::string text;
    int budget = 1000;
    for (const FISegment* segment = connector.firstSegment(); segment != nullptr; segment = segment->next) {
        if (--budget < 0) return text + "...";
        text += (text.empty() ? "" : " ") + std::string(segment->type.chars());
    }
    return text;
}

// Whether every pointer of the graph's records goes with its identifier, every connector stands
// in its ends' lists, every connected node in its from's, and every segment of a connector
// names that connector.
inline bool linksKept(const FIGraph& graph) {
    const auto idOf = [](const FIObject* record) { return record != nullptr ? record->id : OBID::nil(); };
    for (int i = 0; i < graph.connectors().count(); ++i) {
        const FIConnector* connector = graph.connectors().at(i);
        if (connector->fromId != idOf(connector->from) || connector->toId != idOf(connector->to)) return false;
        if (connector->from != nullptr && connector->from->connectorsOut.count() == 0) return false;
        if (connector->to != nullptr && connector->to->connectorsIn.count() == 0) return false;
        for (int s = 0; s < connector->segments.count(); ++s) {
            if (connector->segments.at(s)->connector != connector) return false;
        }
    }
    for (int i = 0; i < graph.connectedNodes().count(); ++i) {
        const FIConnectedNode* node = graph.connectedNodes().at(i);
        if (node->fromId != idOf(node->from)) return false;
        if (node->from != nullptr && node->from->connectedNodes.count() == 0) return false;
    }
    for (int i = 0; i < graph.segments().count(); ++i) {
        const FISegment* segment = graph.segments().at(i);
        if (segment->previousId != idOf(segment->previous) || segment->nextId != idOf(segment->next)) return false;
        if (segment->connectorId != idOf(segment->connector)) return false;
    }
    return true;
}

class GraphTest : public DiagramTest {
protected:
    void SetUp() override {
        DiagramTest::SetUp();
        graphD = new GraphFileD(project, "Graph G");
        g = Graph(graphD);
        otherGraphD = new GraphFileD(project, "Graph H");
        otherGraph = Graph(otherGraphD);
    }
    void TearDown() override {
        fi.clear();
        fs.clear();
        g = otherGraph = Graph();
        DiagramTest::TearDown();
    }

    static Diagram asDiagram(const Graph& of) { return Diagram(static_cast<Diagram_proxy*>(of.get())); }
    template <class Handle>
    static Component asComponent(const Handle& part) {
        return Component(static_cast<Component_proxy*>(part.get()));
    }

    // Records of the kinds with identifiers of table id 7.
    static FINode nodeRecord(const char* type, float x, float y, float sizex, float sizey) {
        FINode record;
        record.id = newId("Node");
        record.type = String(type);
        record.x = x;
        record.y = y;
        record.sizex = sizex;
        record.sizey = sizey;
        return record;
    }
    static FIConnectedNode connectedNodeRecord(const FIObject& on, const char* type) {
        FIConnectedNode record;
        record.id = newId("ConnectedNode");
        record.fromId = on.id;
        record.type = String(type);
        return record;
    }
    static FIConnector connectorRecord(const FIObject& start, const FIObject& end, const char* type) {
        FIConnector record;
        record.id = newId("Connector");
        record.fromId = start.id;
        record.toId = end.id;
        record.type = String(type);
        return record;
    }
    static FISegment segmentRecord(const FIConnector& of, const char* type, float x, float y) {
        FISegment record;
        record.id = newId("Segment");
        record.connectorId = of.id;
        record.type = String(type);
        record.startx = x;
        record.starty = y;
        return record;
    }
    // Links the segment records, in that order, as a chain.
    static void chain(std::vector<FISegment*> records) {
        for (std::size_t i = 0; i + 1 < records.size(); ++i) {
            records[i]->nextId = records[i + 1]->id;
            records[i + 1]->previousId = records[i]->id;
        }
    }

    // A part of `of` from its record, inserted (a segment still without its links).
    template <class Proxy, class Record>
    Component storePart(const Graph& of, const Record& record) {
        auto* made = new Proxy(asDiagram(of), record);
        const Component part(made);
        EXPECT_EQ(made->create(), 0) << raisedText();
        return part;
    }
    // Stored segments updated from their records, as the appliers do once every part exists.
    static void linkSegments(const std::vector<std::pair<Component, const FISegment*>>& segments) {
        for (const auto& one : segments) {
            EXPECT_EQ(dynamic_cast<Segment_proxy*>(one.first.get())->updateFrom(*one.second), 0) << raisedText();
        }
    }
    // A stored label of a part of of.
    CompLabel storeLabel(const Graph& of, const Component& component, const char* type, const char* value) {
        const CompLabel label(new CompLabel_proxy(asDiagram(of), labelRecord(component, type, value)));
        EXPECT_EQ(label.get()->create(), 0) << raisedText();
        return label;
    }
    // A stored reference of of over a span of a label, naming item.
    CompItemRef storeRef(const Graph& of, const CompLabel& label, int begin, int length, const Item& item) {
        const CompItemRef ref(new CompItemRef_proxy(asDiagram(of), refRecord(label, begin, length), item));
        EXPECT_EQ(ref.get()->create(), 0) << raisedText();
        return ref;
    }
    // A stored property value of a part.
    PropertyValue storeProperty(const Component& part, const char* name, const char* value) {
        const PropertyObject object(static_cast<PropertyObject_proxy*>(part.get()));
        const PropertyValue stored(new PropertyValue_proxy(object, String(name), String(value)));
        EXPECT_EQ(stored.get()->create(), 0) << raisedText();
        return stored;
    }

    // In of: node N ("Class" at 10, 20.5, size 100, 50) with a label "name" = "Foo" naming an
    // item, connector K from N to N with segments s1 -> s2 -> s3, connected node C ("note") on
    // s2 and property "colour" = "red" on s3.
    void storeExample(const Graph& of) {
        n = nodeRecord("Class", 10, 20.5f, 100, 50);
        k = connectorRecord(n, n, "assoc");
        k.width = 2;
        k.endx = 7;
        k.endy = 8;
        s1 = segmentRecord(k, "s1", 1, 2);
        s2 = segmentRecord(k, "s2", 3, 4);
        s3 = segmentRecord(k, "s3", 5, 6);
        chain({&s1, &s2, &s3});
        c = connectedNodeRecord(s2, "note");
        c.x = 0.125f;
        const Component node = storePart<Node_proxy>(of, n);
        storePart<Connector_proxy>(of, k);
        const Component seg1 = storePart<Segment_proxy>(of, s1);
        const Component seg2 = storePart<Segment_proxy>(of, s2);
        const Component seg3 = storePart<Segment_proxy>(of, s3);
        storePart<ConnectedNode_proxy>(of, c);
        linkSegments({{seg1, &s1}, {seg2, &s2}, {seg3, &s3}});
        const CompLabel label = storeLabel(of, node, "name", "Foo");
        storeRef(of, label, 0, -1, storedItem("Foo"));
        storeProperty(seg3, "colour", "red");
    }

    // The graph file infos of the tests, plain and stored (cleared before the fixture's objects
    // go).
    FIGraph fi;
    FSGraph fs;
    GraphFileD* graphD = nullptr;
    Graph g;
    GraphFileD* otherGraphD = nullptr;
    Graph otherGraph;
    FINode n;
    FIConnector k;
    FISegment s1;
    FISegment s2;
    FISegment s3;
    FIConnectedNode c;
};

}  // namespace graphtest
