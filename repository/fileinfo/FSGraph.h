// FSGraph: a graph file info (FIGraph.h) that saves itself to and loads itself from a graph
// diagram file, in which a deactivated graph version keeps its content; FSNode,
// FSConnectedNode, FSConnector and FSSegment are its records in their stored form, the graph
// components on their common stored form (FSGraphComponent). The graph makes every record in
// its stored form, from the repository and from a file. The line encoding is the stored
// records' (FSObject.h); files are written with LF and read with LF or CR LF.
//
//   "@(#)GRAPH 1.0"
//   N, the number of node records, then N node records, from the last of the graph's nodes:
//       the component (FSComponent.h), C, the number of connected nodes hanging on it, C
//       connected-node records (the same layout, nested), then x, y, sizex, sizey (float lines)
//   K, the number of connector records, then K connector records, from the last connector:
//       the component, the from and to identifiers, width, endx, endy (float lines), S, the
//       number of its segments, and S segment records in the order of the chain from
//       firstSegment():
//           the component, C and C connected-node records, startx, starty (float lines)
//
// What a connected node hangs on and which connector holds a segment follow from the nesting,
// the segment links from the order of the records. Reading adds to what the graph holds: every
// record read is a new created record with a fresh identifier (the one read becomes its
// sourceId), each connected node hanging on the record it is nested in, each segment after its
// connector's last segment; so a graph written and read back holds its nodes and connectors
// in the reverse order. A negative count reads records until the input fails. Once everything
// is read, each connector's ends are looked up among the records' sourceIds (an end found
// nowhere stays as read), then every item reference's qualifier is linked. Nesting is read and
// written without recursion, however deep.
//
// save writes only content that has a faithful form: before the file is opened, every connected
// node must be reached once through the nesting from a node or a written segment (so it hangs
// on something, and not in a ring), and every segment must lie once on its connector's chain
// from firstSegment(), which ends. Messages (ERROR unless named):
//     cannot open                    the system error (SYSERR), 10202 with the path
//     load: no first line            the system error when the stream is bad, 170001 with the path
//     load: another first line       WARNING 170005 with "@(#)GRAPH 1.0", 170006 with the line
//     load: the records end early    170001 with the path (what was read stays; no end is
//                                    resolved and no qualifier linked)
//     save: content without its form 170008 with the path and the record's identifier (no file)
//     save: a line feed in a one-line field (FSComponent.h)
//                                    170009 with the path and the record's identifier (no file)
//     save: writing failed           170003 with the path
#pragma once

#include "base/PathName.h"
#include "repository/fileinfo/FIGraph.h"
#include "repository/fileinfo/FSComponent.h"
#include "repository/fileinfo/FSDiagramFile.h"

#include <iosfwd>
#include <typeinfo>

class FSGraph;
class FSConnector;

class FSGraphComponent : public FSComponent {
public:
    FSGraphComponent() = default;
    explicit FSGraphComponent(FIGraphComponent* bound) : FSComponent(bound), record(bound) {}

    void setRecord(FIGraphComponent* bound) {
        record = bound;
        setComponent(bound);
    }

    // The component part, then the connected nodes hanging on the record, each read into a new
    // connected node hanging on the record it is nested in.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The component part of any graph component, then the connected nodes hanging on it (each
    // written once).
    static void writeRecord(std::ostream& out, const FIGraphComponent& record);

    // The same record as component (not owned).
    FIGraphComponent* record = nullptr;
};

class FSNode : public FINode, public FSGraphComponent {
public:
    // A new node of owner with an empty type, to be read.
    explicit FSNode(FSGraph* owner);
    // The stored node as a record of owner (FINode's form).
    FSNode(FSGraph* owner, const Node& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSNode); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSNode)) return this;
        return FINode::castTo(wanted);
    }
    // The node record: the graph component, then position and size.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any node.
    static void writeRecord(std::ostream& out, const FINode& record);
};

class FSConnectedNode : public FIConnectedNode, public FSGraphComponent {
public:
    // A new connected node with an empty type hanging on carrier's record, to be read.
    explicit FSConnectedNode(FSGraphComponent* carrier);
    // The stored connected node as a record of owner (FIConnectedNode's form).
    FSConnectedNode(FSGraph* owner, const ConnectedNode& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSConnectedNode); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSConnectedNode)) return this;
        return FIConnectedNode::castTo(wanted);
    }
    // The connected-node record: the graph component, then position and size.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The position and size lines of any connected node.
    static void writePlace(std::ostream& out, const FIConnectedNode& record);
    // 0, or -1 with the stream failed (what was read is kept).
    static int readPlace(std::istream& in, FIConnectedNode& record);
};

class FSConnector : public FSComponent, public FIConnector {
public:
    // A new connector of owner with an empty type and no ends, to be read.
    explicit FSConnector(FSGraph* owner);
    // The stored connector as a record of owner (FIConnector's form).
    FSConnector(FSGraph* owner, const Connector& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSConnector); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSConnector)) return this;
        return FIConnector::castTo(wanted);
    }
    // The connector record: the component, the ends (moved into the running repository, not
    // resolved), width and end point, then its segments, each after the last one.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any connector, with the segments along its chain (each once).
    static void writeRecord(std::ostream& out, const FIConnector& record);
};

class FSSegment : public FISegment, public FSGraphComponent {
public:
    // A new segment of owner with an empty type after its last segment, to be read.
    explicit FSSegment(FSConnector* owner);
    // The stored segment as a record of owner (FISegment's form).
    FSSegment(FSGraph* owner, const Segment& stored, int asNew);

    const std::type_info& typeId() const override { return typeid(FSSegment); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FSSegment)) return this;
        return FISegment::castTo(wanted);
    }
    // The segment record: the graph component, then the start point.
    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any segment.
    static void writeRecord(std::ostream& out, const FISegment& record);
};

class FSGraph : public FSDiagramFile<FIGraph> {
public:
    // An empty, closed graph.
    FSGraph() = default;
    ~FSGraph() override;

    // The records in their stored form (the properties, labels and item references:
    // FSDiagramFile; FIGraph's forms otherwise).
    FINode* newNode(const Node& node, int asNew) override;
    FIConnector* newConnector(const Connector& connector, int asNew) override;
    FIConnectedNode* newConnectedNode(const ConnectedNode& node, int asNew) override;
    FISegment* newSegment(const Segment& segment, int asNew) override;

    // Writes the graph file (an existing file is replaced): 0 or -1.
    int save(const PathName& path);
    using FIGraph::save;
    // Reads a graph file into the graph: 0 or -1.
    int load(const PathName& path);
    using FIGraph::load;
};
