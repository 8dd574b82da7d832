// Graph diagram files. See repository/fileinfo/FSGraph.h.
#include "repository/fileinfo/FSGraph.h"

#include "base/ExceptionHandler.h"
#include "message/Messages170.h"
#include "repository/fileinfo/FSDiagramFile.h"

#include <fstream>
#include <set>
#include <vector>

namespace {

using diagramfile::chainFrom;

// Turns a graph into nested text records and back. Saving first checks that nesting and segment
// chains describe the graph in full, then writes through the static writeRecord methods, which
// also take records of the base classes. Loading makes each record empty, tied to its owner by the
// constructor, and lets it read its own lines; connector ends are linked once all records are in.
// Trouble while reading or writing travels in the stream's state, which load and save turn into a
// message and -1 at the end.
constexpr char kGraphMagic[] = "@(#)GRAPH 1.0";

// A count line, signed: 0 with the stream failed when none can be read.
int32_t readSignedCount(std::istream& in) {
    int32_t count = 0;
    // Zero ends the callers' loops at once; the failed stream, not the count, tells an unreadable
    // line from a true 0.
    if (!(in >> count)) return 0;
    return count;
}

// One record fewer to read; a negative count never reaches 0.
void countDown(int32_t& count) {
    if (count > 0) --count;
}

// The first record of graph that the file cannot hold as it is: a segment met twice along the
// chains, a segment of another connector on a chain, a segment off its connector's chain from
// firstSegment() (or without connector), a connected node that another record than its own
// from lists, one reached twice, or one not reached through the nesting from a node or a
// segment (it hangs on nothing, or on a ring of connected nodes). Null when the graph has a
// faithful form.
const FIObject* withoutForm(const FIGraph& graph) {
    // One set serves all connectors, so a segment on two chains is caught as well as a chain that
    // runs back into itself, where the refused insert also ends the walk.
    std::set<const FISegment*> onChains;
    for (int i = 0; i < graph.connectors().count(); ++i) {
        const FIConnector* connector = graph.connectors().at(i);
        for (const FISegment* segment = connector->firstSegment(); segment != nullptr; segment = segment->next) {
            if (!onChains.insert(segment).second || segment->connector != connector) return segment;
        }
    }
    std::vector<const FIGraphComponent*> carriers;
    for (int i = 0; i < graph.segments().count(); ++i) {
        if (onChains.count(graph.segments().at(i)) == 0) return graph.segments().at(i);
        carriers.push_back(graph.segments().at(i));
    }
    for (int i = 0; i < graph.nodes().count(); ++i) carriers.push_back(graph.nodes().at(i));
    std::set<const FIConnectedNode*> reached;
    // carriers grows while it is walked, so the loop goes by index, which stays valid when
    // push_back moves the vector. hanging refers to the carrier's own list and is not affected. A
    // node enters carriers only when it is new to reached, which bounds the walk.
    for (std::size_t c = 0; c < carriers.size(); ++c) {
        const QZList<FIConnectedNode>& hanging = carriers[c]->connectedNodes;
        for (int i = 0; i < hanging.count(); ++i) {
            const FIConnectedNode* node = hanging.at(i);
            if (node->from != carriers[c] || !reached.insert(node).second) return node;
            carriers.push_back(node);
        }
    }
    // Two connected nodes that hang only on each other are not visited above, since no node or
    // segment leads to them; they show up here as missing from reached.
    for (int i = 0; i < graph.connectedNodes().count(); ++i) {
        if (reached.count(graph.connectedNodes().at(i)) == 0) return graph.connectedNodes().at(i);
    }
    return nullptr;
}

// The connected nodes hanging on carrier that are not in written yet, entered there.
std::vector<const FIConnectedNode*> toWrite(const FIGraphComponent& carrier,
                                            std::set<const FIConnectedNode*>& written) {
    std::vector<const FIConnectedNode*> nodes;
    for (int i = 0; i < carrier.connectedNodes.count(); ++i) {
        // A node is entered when it is listed, not when its record is written, so it goes to one
        // carrier only and the size of the result is the exact number of records that follow.
        if (written.insert(carrier.connectedNodes.at(i)).second) nodes.push_back(carrier.connectedNodes.at(i));
    }
    return nodes;
}

}  // namespace

void FSGraphComponent::read(std::istream& in) {
    FSComponent::read(in);
    // The records still open, innermost last: each with the connected nodes it has yet to read
    // (the outermost is this record's, whose own lines its class reads after).
    struct Open {
        FSGraphComponent* carrier;
        FSConnectedNode* node;
        int32_t left;
    };
    // The stack replaces recursion. Say this record has 2 connected nodes, A and D, and A has one,
    // B: A and B are pushed, B's count of 0 closes it and reads its place, A has 0 left and closes
    // likewise, then D is read. The null node of the outermost entry keeps its place from being
    // read here.
    std::vector<Open> open{{this, nullptr, readSignedCount(in)}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.left == 0) {
            // Copied out before pop_back, which destroys the element that top refers to.
            FSConnectedNode* done = top.node;
            open.pop_back();
            if (done != nullptr) FSConnectedNode::readPlace(in, *done);
            continue;
        }
        // No record is begun at the end of the input, and a count not reached fails the read.
        if (!(in >> std::ws).good()) {
            in.setstate(std::ios::failbit);
            return;
        }
        countDown(top.left);
        FSGraphComponent* carrier = top.carrier;
        auto* node = new FSConnectedNode(carrier);
        // The qualified call reads the component lines only; the virtual read would also take the
        // nested nodes and the place, by recursion.
        node->FSComponent::read(in);
        open.push_back({node, node, readSignedCount(in)});
    }
}

void FSGraphComponent::write(std::ostream& out) {
    writeRecord(out, *record);
}

void FSGraphComponent::writeRecord(std::ostream& out, const FIGraphComponent& record) {
    std::set<const FIConnectedNode*> written;
    struct Open {
        const FIConnectedNode* node;
        std::vector<const FIConnectedNode*> hanging;
        std::size_t next;
    };
    FSComponent::writeRecord(out, record);
    std::vector<Open> open{{nullptr, toWrite(record, written), 0}};
    out << open.back().hanging.size() << '\n';
    while (!open.empty()) {
        Open& top = open.back();
        // Once the stream has failed, entries are closed without starting further records, so the
        // stack still empties and the loop ends; the place lines then written have no effect.
        if (top.next == top.hanging.size() || !out.good()) {
            const FIConnectedNode* done = top.node;
            open.pop_back();
            if (done != nullptr) FSConnectedNode::writePlace(out, *done);
            continue;
        }
        // next moves on before the push_back below, which may move the stack's elements and leave
        // top dangling.
        const FIConnectedNode* node = top.hanging[top.next++];
        FSComponent::writeRecord(out, *node);
        std::vector<const FIConnectedNode*> inner = toWrite(*node, written);
        out << inner.size() << '\n';
        open.push_back({node, std::move(inner), 0});
    }
}

FSNode::FSNode(FSGraph* owner) : FINode(owner, String()) {
    setRecord(this);
}

FSNode::FSNode(FSGraph* owner, const Node& stored, int asNew) : FINode(owner, stored, asNew) {
    setRecord(this);
}

void FSNode::read(std::istream& in) {
    FSGraphComponent::read(in);
    if (readFloat(in, x) == 0 && readFloat(in, y) == 0 && readFloat(in, sizex) == 0) readFloat(in, sizey);
}

void FSNode::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSNode::writeRecord(std::ostream& out, const FINode& record) {
    FSGraphComponent::writeRecord(out, record);
    writeFloat(out, record.x);
    writeFloat(out, record.y);
    writeFloat(out, record.sizex);
    writeFloat(out, record.sizey);
}

// The carrier must have its record bound already, because the graph and the record to hang on are
// both taken from it.
FSConnectedNode::FSConnectedNode(FSGraphComponent* carrier)
    : FIConnectedNode(carrier->record->graph(), String(), carrier->record) {
    setRecord(this);
}

FSConnectedNode::FSConnectedNode(FSGraph* owner, const ConnectedNode& stored, int asNew)
    : FIConnectedNode(owner, stored, asNew) {
    setRecord(this);
}

void FSConnectedNode::read(std::istream& in) {
    FSGraphComponent::read(in);
    readPlace(in, *this);
}

void FSConnectedNode::write(std::ostream& out) {
    FSGraphComponent::writeRecord(out, *this);
    writePlace(out, *this);
}

void FSConnectedNode::writePlace(std::ostream& out, const FIConnectedNode& record) {
    writeFloat(out, record.x);
    writeFloat(out, record.y);
    writeFloat(out, record.sizex);
    writeFloat(out, record.sizey);
}

int FSConnectedNode::readPlace(std::istream& in, FIConnectedNode& record) {
    if (readFloat(in, record.x) != 0 || readFloat(in, record.y) != 0 || readFloat(in, record.sizex) != 0) return -1;
    return readFloat(in, record.sizey);
}

FSConnector::FSConnector(FSGraph* owner) : FIConnector(owner, String(), nullptr, nullptr) {
    // FSComponent is the first base and is constructed before FIConnector, so the record is bound
    // here, when both exist.
    setComponent(this);
}

FSConnector::FSConnector(FSGraph* owner, const Connector& stored, int asNew) : FIConnector(owner, stored, asNew) {
    setComponent(this);
}

void FSConnector::read(std::istream& in) {
    FSComponent::read(in);
    OBID start;
    OBID end;
    if (readIdentifier(in, start) != 0 || readIdentifier(in, end) != 0) return;
    if (readFloat(in, width) != 0 || readFloat(in, endx) != 0 || readFloat(in, endy) != 0) return;
    // The ends are set only after all five lines were read, so a record cut short keeps the ends
    // its constructor gave it.
    fromId = intoRepository(start, fileInfo);
    toId = intoRepository(end, fileInfo);
    int32_t count = readSignedCount(in);
    for (; count != 0 && (in >> std::ws).good(); countDown(count)) (new FSSegment(this))->read(in);
    // Input that ends before the promised segments is a failed read.
    if (count != 0) in.setstate(std::ios::failbit);
}

void FSConnector::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSConnector::writeRecord(std::ostream& out, const FIConnector& record) {
    FSComponent::writeRecord(out, record);
    writeIdentifier(out, record.fromId);
    writeIdentifier(out, record.toId);
    writeFloat(out, record.width);
    writeFloat(out, record.endx);
    writeFloat(out, record.endy);
    // The chain is collected first because its length has to stand before the records, and
    // chainFrom stops at a repeated segment, so a ring cannot keep the writer going.
    const std::vector<const FISegment*> chain = chainFrom<FISegment>(record.firstSegment());
    out << chain.size() << '\n';
    for (const FISegment* segment : chain) FSSegment::writeRecord(out, *segment);
}

// The last segment is looked up at construction, so segments made one after another are chained in
// the order of the file.
FSSegment::FSSegment(FSConnector* owner) : FISegment(owner->graph(), String(), owner, owner->lastSegment()) {
    setRecord(this);
}

FSSegment::FSSegment(FSGraph* owner, const Segment& stored, int asNew) : FISegment(owner, stored, asNew) {
    setRecord(this);
}

void FSSegment::read(std::istream& in) {
    FSGraphComponent::read(in);
    if (readFloat(in, startx) == 0) readFloat(in, starty);
}

void FSSegment::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSSegment::writeRecord(std::ostream& out, const FISegment& record) {
    FSGraphComponent::writeRecord(out, record);
    writeFloat(out, record.startx);
    writeFloat(out, record.starty);
}

FSGraph::~FSGraph() = default;

FINode* FSGraph::newNode(const Node& node, int asNew) {
    return new FSNode(this, node, asNew);
}

FIConnector* FSGraph::newConnector(const Connector& connector, int asNew) {
    return new FSConnector(this, connector, asNew);
}

FIConnectedNode* FSGraph::newConnectedNode(const ConnectedNode& node, int asNew) {
    return new FSConnectedNode(this, node, asNew);
}

FISegment* FSGraph::newSegment(const Segment& segment, int asNew) {
    return new FSSegment(this, segment, asNew);
}

int FSGraph::save(const PathName& path) {
    // The writers skip a connected node or segment they meet a second time and never see one that
    // hangs on nothing, so without this check such content would be lost or changed in the file
    // with no message.
    if (const FIObject* off = withoutForm(*this)) {
        ExceptionHandler::instance().add(ERROR, kMessageNoForm) << path << off->id.asString();
        return -1;
    }
    std::ofstream out;
    if (diagramfile::openToSave(out, *this, path) != 0) return -1;
    out << kGraphMagic << '\n' << nodes().count() << '\n';
    // A failed stream ends the loop early and leaves fewer records than the count promised;
    // closeSaved then finds the failure and save returns -1.
    for (int i = nodes().count() - 1; i >= 0 && out.good(); --i) FSNode::writeRecord(out, *nodes().at(i));
    out << connectors().count() << '\n';
    for (int i = connectors().count() - 1; i >= 0 && out.good(); --i) {
        FSConnector::writeRecord(out, *connectors().at(i));
    }
    return diagramfile::closeSaved(out, path);
}

int FSGraph::load(const PathName& path) {
    std::ifstream in;
    if (diagramfile::openToLoad(in, path, kGraphMagic) != 0) return -1;
    int32_t count = readSignedCount(in);
    for (; count != 0 && (in >> std::ws).good(); countDown(count)) (new FSNode(this))->read(in);
    // Connectors are read only when the node count was used up. With a count of 3 and input that
    // ends after two nodes, count stops at 1, this part is skipped and the test below reports the
    // file as not read. A negative count stays negative, so it ends there too.
    if (!in.fail() && count == 0) {
        count = readSignedCount(in);
        for (; count != 0 && (in >> std::ws).good(); countDown(count)) (new FSConnector(this))->read(in);
    }
    // Input that ends before the promised records is a failed read too.
    if (in.fail() || count != 0) return diagramfile::notRead(path);
    for (int i = 0; i < connectors().count(); ++i) {
        FIConnector* connector = connectors().at(i);
        // Until now fromId and toId are bare identifiers. The lookup waits for the last record
        // because an end may be one that was read after its connector.
        if (FIGraphComponent* start = findGraphComponent(connector->fromId)) connector->setFrom(start);
        if (FIGraphComponent* end = findGraphComponent(connector->toId)) connector->setTo(end);
    }
    diagramfile::resolveQualifiers(*this);
    return 0;
}
