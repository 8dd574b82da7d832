// The graph file info and its records: one graph diagram's content in memory (FIGraph, a file
// info of FIFileInfo.h), its nodes (FINode), connected nodes (FIConnectedNode), connectors
// (FIConnector) and the segments of each connector (FISegment). Nodes, connected nodes and
// segments are graph components (FIGraphComponent): connectors start and end at them and
// connected nodes hang on them; a connector is a component but no graph component. A graph is
// loaded from a repository Graph ("loadGraph"), changed record by record and stored back by
// sending its created, changed and deleted records of the four kinds, with the label,
// item-reference and property changes, to "saveGraph".
//
//   FIGraphComponent  + connectorsOut, connectorsIn, connectedNodes: the connectors whose from
//                       or to is the component and the connected nodes that hang on it (none
//                       owned)
//   FINode            + x, y, sizex, sizey
//   FIConnectedNode   + fromId, x, y, sizex, sizey, from (not owned)
//   FIConnector       + fromId, toId, width, endx, endy, segments (owned), from, to (not owned)
//   FISegment         + connectorId, previousId, nextId (nil at the ends of the chain), startx,
//                       starty, next, connector, previous (not owned)
//   FIGraph           + the graph, nodes, connectors, connectedNodes, segments (every live record
//                       of its kind; not owned: the components own them) and the four change
//                       lists (owning the deleted records)
//
// Every pointer goes with the identifier beside it (nil for null) and names a record of the same
// graph: the setters refuse a record of another file info. A connector stands in its from's
// connectorsOut and its to's connectorsIn, a connected node in its from's connectedNodes. An
// identifier without pointer is a reference not resolved (yet). The segments of a connector
// are ordered only by their chain (FIChain.h), from firstSegment(). Detached values (copies,
// assignments, deleted records, the elements of ORB sequences) carry the identifiers only.
//
// Change states follow FIPart.h with the four change lists. Destroying a live record: a
// connector destroys its segments first; a segment unlinks itself (its neighbours become linked
// to each other and changed); every kind leaves its lists and, unless it was created or the
// graph is clearing, leaves its deleted record in its change list; then the connectors and
// connected nodes of a destroyed graph component lose that end (changed). Segment links loaded
// from an inconsistent repository are kept as they are, but none outlives the segment it names,
// and clear drops them all before it destroys anything.
//
// Everything the records and the detached values need is inline here, and so are the graph's
// virtual slots, here and in FIDiagramInfo.h (they call its forms in FIGraph.cpp): the generated
// test implementations carry the records without the repository library, and the class then
// has no key function, so that its type information reaches them (the records call the graph).
//
// The graph's failures (ERROR, naming the graph by its full name, "?" without one):
//     save without graph                      112258, 112162 with "?"
//     save while not editing                  112259, 112162 with the graph
//     importFrom without graph                112258, 112149 with the given graph
//     load, importFrom of a null graph        112258, 112149 with "?"
//     edit, attachForEdit of a null graph     112258, 112141 with "?"
//     attachForEdit: the property set's load  112141 with the graph
// The other failures (the property set, the repository's edit, "loadGraph", "saveGraph") leave
// their own messages only. A failed "saveGraph" leaves every list and state as it was.
#pragma once

#include "base/QZList.h"
#include "base/String.h"
#include "database/ChangeRecord.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"
#include "repository/ConnectedNode.h"
#include "repository/Connector.h"
#include "repository/Graph.h"
#include "repository/GraphComponent.h"
#include "repository/Node.h"
#include "repository/Segment.h"
#include "repository/fileinfo/FIChain.h"
#include "repository/fileinfo/FIDiagramInfo.h"
#include "repository/fileinfo/FIPart.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class FIGraph;
class FIConnector;
class FIConnectedNode;
class FISegment;

class FIGraphComponent : public FIComponent {
public:
    FIGraphComponent() = default;
    FIGraphComponent(const FIGraphComponent& other) : RTTI(other), FIComponent(other) {}
    FIGraphComponent& operator=(const FIGraphComponent& other) {
        FIComponent::operator=(other);
        return *this;
    }
    // The connectors and connected nodes that name the component lose that end.
    ~FIGraphComponent() override;

    const std::type_info& typeId() const override { return typeid(FIGraphComponent); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIGraphComponent)) return this;
        return FIComponent::castTo(wanted);
    }
    // The file info as a graph; null for a detached record.
    FIGraph* graph() const;

    void addConnectorOut(FIConnector* connector) { connectorsOut.append(connector); }
    void removeConnectorOut(FIConnector* connector) { connectorsOut.remove(connector); }
    void addConnectorIn(FIConnector* connector) { connectorsIn.append(connector); }
    void removeConnectorIn(FIConnector* connector) { connectorsIn.remove(connector); }
    void addConnectedNode(FIConnectedNode* node) { connectedNodes.append(node); }
    void removeConnectedNode(FIConnectedNode* node) { connectedNodes.remove(node); }

    // None owned.
    QZList<FIConnector> connectorsOut;
    QZList<FIConnector> connectorsIn;
    QZList<FIConnectedNode> connectedNodes;

protected:
    // The stored component as a record of owner (FIComponent's form).
    FIGraphComponent(FIGraph* owner, const Component& stored, int copy);
    // A new component of owner of class className.
    FIGraphComponent(FIGraph* owner, const char* className, const String& newType);
    FIGraphComponent(Deleted, const FIGraphComponent& live) : RTTI(live), FIComponent(Deleted{}, live) {}
};

class FINode : public FIGraphComponent {
public:
    FINode() = default;
    FINode(const FINode& other)
        : RTTI(other), FIGraphComponent(other), x(other.x), y(other.y), sizex(other.sizex), sizey(other.sizey) {}
    // The stored node as a record of owner (copy as FIObject's): its position and size; in
    // owner's nodes, and in its node changes when not unchanged.
    FINode(FIGraph* owner, const Node& stored, int copy);
    // A new node of owner of the type at 0, 0 of size 0, 0: created, in owner's nodes and node
    // changes.
    FINode(FIGraph* owner, const String& newType);
    FINode& operator=(const FINode& other) {
        FIGraphComponent::operator=(other);
        x = other.x;
        y = other.y;
        sizex = other.sizex;
        sizey = other.sizey;
        return *this;
    }
    // Leaves the graph's lists (leaving its deleted record unless created or clearing).
    ~FINode() override;

    const std::type_info& typeId() const override { return typeid(FINode); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FINode)) return this;
        return FIGraphComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // On a node of a graph, a different position (size) is stored and marks the node changed.
    virtual void setPosition(float newX, float newY);
    virtual void setSize(float newSizeX, float newSizeY);

    float x = 0;
    float y = 0;
    float sizex = 0;
    float sizey = 0;

protected:
    // The deleted record of live, appended to live's node changes.
    FINode(Deleted, const FINode& live);
};

class FIConnectedNode : public FIGraphComponent {
public:
    FIConnectedNode() = default;
    FIConnectedNode(const FIConnectedNode& other)
        : RTTI(other), FIGraphComponent(other), fromId(other.fromId), x(other.x), y(other.y), sizex(other.sizex),
          sizey(other.sizey) {}
    // The stored connected node as a record of owner (copy as FIObject's): the identifier of
    // what it hangs on (not resolved), its position and size; in owner's connected nodes, and in
    // its connected-node changes when not unchanged.
    FIConnectedNode(FIGraph* owner, const ConnectedNode& stored, int copy);
    // A new connected node of owner of the type, hanging on on when that is a component of
    // owner (otherwise on nothing): created, in owner's connected nodes and their changes.
    FIConnectedNode(FIGraph* owner, const String& newType, FIGraphComponent* on);
    FIConnectedNode& operator=(const FIConnectedNode& other) {
        FIGraphComponent::operator=(other);
        from = nullptr;
        fromId = other.fromId;
        x = other.x;
        y = other.y;
        sizex = other.sizex;
        sizey = other.sizey;
        return *this;
    }
    // Leaves what it hangs on and the graph's lists (leaving its deleted record unless created
    // or clearing).
    ~FIConnectedNode() override;

    const std::type_info& typeId() const override { return typeid(FIConnectedNode); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIConnectedNode)) return this;
        return FIGraphComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // On a connected node of a graph, hangs it on another component (null: on nothing), marked
    // changed; nothing for a component of another file info.
    virtual void setFrom(FIGraphComponent* on);
    virtual void setPosition(float newX, float newY);
    virtual void setSize(float newSizeX, float newSizeY);
    // The pointer and its identifier, no state change and no list.
    void setFromLink(FIGraphComponent* on);

    OBID fromId;
    float x = 0;
    float y = 0;
    float sizex = 0;
    float sizey = 0;
    FIGraphComponent* from = nullptr;

protected:
    // The deleted record of live, appended to live's connected-node changes.
    FIConnectedNode(Deleted, const FIConnectedNode& live);
};

class FIConnector : public FIComponent {
public:
    FIConnector() = default;
    FIConnector(const FIConnector& other)
        : RTTI(other), FIComponent(other), fromId(other.fromId), toId(other.toId), width(other.width),
          endx(other.endx), endy(other.endy) {}
    // The stored connector as a record of owner (copy as FIObject's): the identifiers of its
    // ends (not resolved), its width and end point; in owner's connectors, and in its connector
    // changes when not unchanged.
    FIConnector(FIGraph* owner, const Connector& stored, int copy);
    // A new connector of owner of the type from `start` to `end`, each taken when it is a
    // component of owner (otherwise no end): created, in owner's connectors and their changes.
    FIConnector(FIGraph* owner, const String& newType, FIGraphComponent* start, FIGraphComponent* end);
    FIConnector& operator=(const FIConnector& other) {
        FIComponent::operator=(other);
        from = nullptr;
        to = nullptr;
        fromId = other.fromId;
        toId = other.toId;
        width = other.width;
        endx = other.endx;
        endy = other.endy;
        return *this;
    }
    // Destroys the segments, leaves its ends and the graph's lists (leaving its deleted record
    // unless created or clearing).
    ~FIConnector() override;

    const std::type_info& typeId() const override { return typeid(FIConnector); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIConnector)) return this;
        return FIComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // The file info as a graph; null for a detached record.
    FIGraph* graph() const;
    // The component's, then the same type for every segment, from the last.
    void setType(const String& newType) override;
    // On a connector of a graph, another start (end) component, null for none, marked changed;
    // nothing for a component of another file info.
    virtual void setFrom(FIGraphComponent* start);
    virtual void setTo(FIGraphComponent* end);
    // On a connector of a graph, a different width (end point) is stored and marks it changed.
    virtual void setWidth(float newWidth);
    virtual void setEnd(float newEndX, float newEndY);

    // The head and tail of the chains among the segments (chainEnd); null without segments.
    FISegment* firstSegment() const;
    FISegment* lastSegment() const;
    void addSegment(FISegment* segment) { segments.append(segment); }
    void removeSegment(FISegment* segment) { segments.remove(segment); }
    // The pointers and their identifiers, no state change and no list.
    void setFromLink(FIGraphComponent* start);
    void setToLink(FIGraphComponent* end);

    OBID fromId;
    OBID toId;
    float width = 0;
    float endx = 0;
    float endy = 0;
    // Owned.
    QZList<FISegment> segments;
    FIGraphComponent* from = nullptr;
    FIGraphComponent* to = nullptr;

protected:
    // The deleted record of live, appended to live's connector changes.
    FIConnector(Deleted, const FIConnector& live);
};

class FISegment : public FIGraphComponent, public FIChainLinks<FISegment> {
public:
    FISegment() = default;
    FISegment(const FISegment& other)
        : RTTI(other), FIGraphComponent(other), FIChainLinks(other), connectorId(other.connectorId),
          startx(other.startx), starty(other.starty) {}
    // The stored segment as a record of owner (copy as FIObject's): its connector's and
    // neighbours' identifiers and its start point; held by the connector of owner that stands
    // for its connector (connectorId then that connector's id), the neighbours not resolved; in
    // owner's segments, and in its segment changes when not unchanged.
    FISegment(FIGraph* owner, const Segment& stored, int copy);
    // A new segment of owner of the type, held by `of` when that is a connector of owner: after
    // `after` when that is a segment of the connector, otherwise in front of its first segment;
    // created, in owner's segments and their changes.
    FISegment(FIGraph* owner, const String& newType, FIConnector* of, FISegment* after);
    FISegment& operator=(const FISegment& other) {
        FIGraphComponent::operator=(other);
        FIChainLinks::operator=(other);
        connector = nullptr;
        connectorId = other.connectorId;
        startx = other.startx;
        starty = other.starty;
        return *this;
    }
    // Unlinks the segment, leaves its connector and the graph's lists (leaving its deleted
    // record unless created or clearing).
    ~FISegment() override;

    const std::type_info& typeId() const override { return typeid(FISegment); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FISegment)) return this;
        return FIGraphComponent::castTo(wanted);
    }
    void setState(int newState) override;
    // Moves the segment to connector `of` (null: to none) after `after`, or in front of its
    // segments when after is null; nothing when `of` is a connector of another file info. After
    // a segment that is not one of of's the segment stands alone in it. Only the relinking
    // changes states.
    virtual void setConnector(FIConnector* of, FISegment* after);
    // On a segment of a connector and a graph, a different start point is stored and marks the
    // segment changed.
    virtual void setStart(float newX, float newY);
    // The neighbours are linked to each other and the segment stands alone.
    virtual void unlink();
    // Moves the segment of a connector before s (null: to the end of the chain), unless s is
    // the segment, already its next, or a segment of another connector.
    virtual void moveBefore(FISegment* s);
    // Moves the segment after s (null: to the front), unless s is the segment, already its
    // previous, or a segment of another connector.
    virtual void moveAfter(FISegment* s);

    // The links: previous, next, their identifiers and setters (FIChainLinks).

    OBID connectorId;
    float startx = 0;
    float starty = 0;
    FIConnector* connector = nullptr;

protected:
    // The deleted record of live, appended to live's segment changes.
    FISegment(Deleted, const FISegment& live);
};

// The slots FIFileInfo's and the diagram's (FIDiagramInfo): save sends the changes to
// "saveGraph" (see above); forgetChanges and changesSaved settle the four change lists;
// loadContents loads through "loadGraph".
class FIGraph : public FIDiagramInfo<FIGraph, Graph> {
public:
    // A closed file info: no graph, empty lists.
    FIGraph() = default;
    // clear, then the lists and the graph go.
    ~FIGraph() override { clearOwn(); }

    // The node, segment or connected node the component stands for; null for a null handle,
    // another kind or none.
    virtual FIGraphComponent* findGraphComponent(const GraphComponent& component) {
        return findGraphComponentOwn(component);
    }
    // From the last record, the first whose id, else whose sourceId, is the object's; null for
    // a null handle or none.
    virtual FINode* findNode(const Node& node) { return findNode(node.objectId()); }
    virtual FIConnector* findConnector(const Connector& connector) { return findConnector(connector.objectId()); }
    virtual FIConnectedNode* findConnectedNode(const ConnectedNode& node) { return findConnectedNode(node.objectId()); }
    virtual FISegment* findSegment(const Segment& segment) { return findSegment(segment.objectId()); }
    // A record of the stored part (the records' repository forms).
    virtual FINode* newNode(const Node& node, int asNew) { return newNodeOwn(node, asNew); }
    virtual FIConnector* newConnector(const Connector& connector, int asNew) {
        return newConnectorOwn(connector, asNew);
    }
    virtual FIConnectedNode* newConnectedNode(const ConnectedNode& node, int asNew) {
        return newConnectedNodeOwn(node, asNew);
    }
    virtual FISegment* newSegment(const Segment& segment, int asNew) { return newSegmentOwn(segment, asNew); }

    FINode* findNode(const OBID& id);
    FIConnector* findConnector(const OBID& id);
    FIConnectedNode* findConnectedNode(const OBID& id);
    FISegment* findSegment(const OBID& id);
    // The graph component of the identifier, looked up among the kind its class names (Node,
    // Segment, ConnectedNode): the look-up of findGraphComponent without making a handle.
    FIGraphComponent* findGraphComponent(const OBID& id);

    // The lists the records maintain: append; remove the first equal entry (none: nothing).
    void addNode(FINode* node) { nodes_.append(node); }
    void removeNode(FINode* node) { nodes_.remove(node); }
    void addConnector(FIConnector* connector) { connectors_.append(connector); }
    void removeConnector(FIConnector* connector) { connectors_.remove(connector); }
    void addConnectedNode(FIConnectedNode* node) { connectedNodes_.append(node); }
    void removeConnectedNode(FIConnectedNode* node) { connectedNodes_.remove(node); }
    void addSegment(FISegment* segment) { segments_.append(segment); }
    void removeSegment(FISegment* segment) { segments_.remove(segment); }
    void addNodeChange(FINode* node) { nodeChanges_.append(node); }
    void removeNodeChange(FINode* node) { nodeChanges_.remove(node); }
    void addConnectorChange(FIConnector* connector) { connectorChanges_.append(connector); }
    void removeConnectorChange(FIConnector* connector) { connectorChanges_.remove(connector); }
    void addConnectedNodeChange(FIConnectedNode* node) { connectedNodeChanges_.append(node); }
    void removeConnectedNodeChange(FIConnectedNode* node) { connectedNodeChanges_.remove(node); }
    void addSegmentChange(FISegment* segment) { segmentChanges_.append(segment); }
    void removeSegmentChange(FISegment* segment) { segmentChanges_.remove(segment); }

    const Graph& graph() const { return diagram_; }
    const QZList<FINode>& nodes() const { return nodes_; }
    const QZList<FIConnector>& connectors() const { return connectors_; }
    const QZList<FIConnectedNode>& connectedNodes() const { return connectedNodes_; }
    const QZList<FISegment>& segments() const { return segments_; }
    const QZList<FINode>& nodeChanges() const { return nodeChanges_; }
    const QZList<FIConnector>& connectorChanges() const { return connectorChanges_; }
    const QZList<FIConnectedNode>& connectedNodeChanges() const { return connectedNodeChanges_; }
    const QZList<FISegment>& segmentChanges() const { return segmentChanges_; }

protected:
    friend class FIDiagramInfo<FIGraph, Graph>;
    // This class's forms of the slots. sendChangesOwn: the changes to "saveGraph", the item
    // changes it answers in itemChanges: 0 or -1. loadContentsOwn: the content of g through its
    // "loadGraph", as records of this graph (copy as asNew), the references resolved from their
    // identifiers without state changes: 0 or -1.
    void clearOwn();
    int sendChangesOwn(ORB_Sequence<ItemDelta>& itemChanges);
    void forgetChangesOwn();
    void changesSavedOwn();
    FIGraphComponent* findGraphComponentOwn(const GraphComponent& component);
    int loadContentsOwn(const Graph& g, int asNew);
    FINode* newNodeOwn(const Node& node, int asNew);
    FIConnector* newConnectorOwn(const Connector& connector, int asNew);
    FIConnectedNode* newConnectedNodeOwn(const ConnectedNode& node, int asNew);
    FISegment* newSegmentOwn(const Segment& segment, int asNew);

private:
    QZList<FINode> nodes_;
    QZList<FIConnector> connectors_;
    QZList<FIConnectedNode> connectedNodes_;
    QZList<FISegment> segments_;
    QZList<FINode> nodeChanges_;
    QZList<FIConnector> connectorChanges_;
    QZList<FIConnectedNode> connectedNodeChanges_;
    QZList<FISegment> segmentChanges_;
};

// ---- wire forms: the component part (id, sourceId, state, type), then each class's fields. A
// reader does nothing when the stream is not readable, a writer nothing when it is not writable.

inline ORB_istream& operator>>(ORB_istream& s, FINode& record) {
    if (!s.readable()) return s;
    return s >> static_cast<FIComponent&>(record) >> record.x >> record.y >> record.sizex >> record.sizey;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FINode& record) {
    if (!s.writable()) return s;
    return s << static_cast<const FIComponent&>(record) << record.x << record.y << record.sizex << record.sizey;
}

inline ORB_istream& operator>>(ORB_istream& s, FIConnectedNode& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIComponent&>(record) >> record.fromId;
    return s >> record.x >> record.y >> record.sizex >> record.sizey;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIConnectedNode& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIComponent&>(record) << record.fromId;
    return s << record.x << record.y << record.sizex << record.sizey;
}

inline ORB_istream& operator>>(ORB_istream& s, FIConnector& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIComponent&>(record) >> record.fromId >> record.toId;
    return s >> record.width >> record.endx >> record.endy;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIConnector& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIComponent&>(record) << record.fromId << record.toId;
    return s << record.width << record.endx << record.endy;
}

inline ORB_istream& operator>>(ORB_istream& s, FISegment& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIComponent&>(record) >> record.connectorId >> record.previousId >> record.nextId;
    return s >> record.startx >> record.starty;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FISegment& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIComponent&>(record) << record.connectorId << record.previousId << record.nextId;
    return s << record.startx << record.starty;
}

// ---- members that need the classes complete

inline FIGraph* FIGraphComponent::graph() const {
    return static_cast<FIGraph*>(fileInfo);
}

inline FIGraph* FIConnector::graph() const {
    return static_cast<FIGraph*>(fileInfo);
}

inline FIGraphComponent::~FIGraphComponent() {
    // Each setter takes the record out of the list; one that does not name this component as
    // its end is only taken out, so that every turn shortens the list.
    while (connectedNodes.count() > 0) {
        FIConnectedNode* node = connectedNodes.at(0);
        if (node->from == this) node->setFrom(nullptr);
        removeConnectedNode(node);
    }
    while (connectorsOut.count() > 0) {
        FIConnector* connector = connectorsOut.at(0);
        if (connector->from == this) connector->setFrom(nullptr);
        removeConnectorOut(connector);
    }
    while (connectorsIn.count() > 0) {
        FIConnector* connector = connectorsIn.at(0);
        if (connector->to == this) connector->setTo(nullptr);
        removeConnectorIn(connector);
    }
}

inline FINode::FINode(Deleted, const FINode& live)
    : RTTI(live), FIGraphComponent(Deleted{}, live), x(live.x), y(live.y), sizex(live.sizex), sizey(live.sizey) {
    live.graph()->addNodeChange(this);
}

inline FINode::~FINode() {
    FIGraph* owner = graph();
    if (owner == nullptr) return;
    owner->removeNode(this);
    if (state != kUnchanged) owner->removeNodeChange(this);
    if (recordsDeletion() && state != kCreated) new FINode(Deleted{}, *this);
}

inline void FINode::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) graph()->addNodeChange(this);
    state = newState;
}

inline void FINode::setPosition(float newX, float newY) {
    if ((newX == x && newY == y) || fileInfo == nullptr) return;
    x = newX;
    y = newY;
    setState(kChanged);
}

inline void FINode::setSize(float newSizeX, float newSizeY) {
    if ((newSizeX == sizex && newSizeY == sizey) || fileInfo == nullptr) return;
    sizex = newSizeX;
    sizey = newSizeY;
    setState(kChanged);
}

inline FIConnectedNode::FIConnectedNode(Deleted, const FIConnectedNode& live)
    : RTTI(live), FIGraphComponent(Deleted{}, live), fromId(live.fromId), x(live.x), y(live.y), sizex(live.sizex),
      sizey(live.sizey) {
    live.graph()->addConnectedNodeChange(this);
}

inline FIConnectedNode::~FIConnectedNode() {
    FIGraph* owner = graph();
    if (owner == nullptr) return;
    if (from != nullptr) from->removeConnectedNode(this);
    owner->removeConnectedNode(this);
    if (state != kUnchanged) owner->removeConnectedNodeChange(this);
    if (recordsDeletion() && state != kCreated) new FIConnectedNode(Deleted{}, *this);
}

inline void FIConnectedNode::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) graph()->addConnectedNodeChange(this);
    state = newState;
}

inline void FIConnectedNode::setFromLink(FIGraphComponent* on) {
    from = on;
    fromId = on != nullptr ? on->id : OBID::nil();
}

inline void FIConnectedNode::setFrom(FIGraphComponent* on) {
    if (on == from || fileInfo == nullptr || (on != nullptr && on->fileInfo != fileInfo)) return;
    if (from != nullptr) from->removeConnectedNode(this);
    setFromLink(on);
    if (on != nullptr) on->addConnectedNode(this);
    setState(kChanged);
}

inline void FIConnectedNode::setPosition(float newX, float newY) {
    if ((newX == x && newY == y) || fileInfo == nullptr) return;
    x = newX;
    y = newY;
    setState(kChanged);
}

inline void FIConnectedNode::setSize(float newSizeX, float newSizeY) {
    if ((newSizeX == sizex && newSizeY == sizey) || fileInfo == nullptr) return;
    sizex = newSizeX;
    sizey = newSizeY;
    setState(kChanged);
}

inline FIConnector::FIConnector(Deleted, const FIConnector& live)
    : RTTI(live), FIComponent(Deleted{}, live), fromId(live.fromId), toId(live.toId), width(live.width),
      endx(live.endx), endy(live.endy) {
    live.graph()->addConnectorChange(this);
}

inline FIConnector::~FIConnector() {
    while (segments.count() > 0) delete segments.at(0);
    FIGraph* owner = graph();
    if (owner == nullptr) return;
    if (from != nullptr) from->removeConnectorOut(this);
    if (to != nullptr) to->removeConnectorIn(this);
    owner->removeConnector(this);
    if (state != kUnchanged) owner->removeConnectorChange(this);
    if (recordsDeletion() && state != kCreated) new FIConnector(Deleted{}, *this);
}

inline void FIConnector::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) graph()->addConnectorChange(this);
    state = newState;
}

inline void FIConnector::setType(const String& newType) {
    FIComponent::setType(newType);
    for (int i = segments.count() - 1; i >= 0; --i) segments.at(i)->setType(newType);
}

inline void FIConnector::setFromLink(FIGraphComponent* start) {
    from = start;
    fromId = start != nullptr ? start->id : OBID::nil();
}

inline void FIConnector::setToLink(FIGraphComponent* end) {
    to = end;
    toId = end != nullptr ? end->id : OBID::nil();
}

inline void FIConnector::setFrom(FIGraphComponent* start) {
    if (start == from || fileInfo == nullptr || (start != nullptr && start->fileInfo != fileInfo)) return;
    if (from != nullptr) from->removeConnectorOut(this);
    setFromLink(start);
    if (start != nullptr) start->addConnectorOut(this);
    setState(kChanged);
}

inline void FIConnector::setTo(FIGraphComponent* end) {
    if (end == to || fileInfo == nullptr || (end != nullptr && end->fileInfo != fileInfo)) return;
    if (to != nullptr) to->removeConnectorIn(this);
    setToLink(end);
    if (end != nullptr) end->addConnectorIn(this);
    setState(kChanged);
}

inline void FIConnector::setWidth(float newWidth) {
    if (newWidth == width || fileInfo == nullptr) return;
    width = newWidth;
    setState(kChanged);
}

inline void FIConnector::setEnd(float newEndX, float newEndY) {
    if ((newEndX == endx && newEndY == endy) || fileInfo == nullptr) return;
    endx = newEndX;
    endy = newEndY;
    setState(kChanged);
}

inline FISegment* FIConnector::firstSegment() const {
    return chainEnd(segments, &FISegment::previous, &FISegment::next);
}

inline FISegment* FIConnector::lastSegment() const {
    return chainEnd(segments, &FISegment::next, &FISegment::previous);
}

inline FISegment::FISegment(Deleted, const FISegment& live)
    : RTTI(live), FIGraphComponent(Deleted{}, live), FIChainLinks(live), connectorId(live.connectorId),
      startx(live.startx), starty(live.starty) {
    live.graph()->addSegmentChange(this);
}

inline FISegment::~FISegment() {
    unlink();
    if (connector != nullptr) connector->removeSegment(this);
    FIGraph* owner = graph();
    if (owner == nullptr) return;
    // A clearing graph dropped every link first.
    if (owner->clearing() == 0) chainlinks::forget(this, owner->segments());
    owner->removeSegment(this);
    if (state != kUnchanged) owner->removeSegmentChange(this);
    if (recordsDeletion() && state != kCreated) new FISegment(Deleted{}, *this);
}

inline void FISegment::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) graph()->addSegmentChange(this);
    state = newState;
}

inline void FISegment::unlink() {
    chainlinks::unlink(this);
}

inline void FISegment::moveBefore(FISegment* s) {
    if (connector == nullptr || fileInfo == nullptr || s == this || s == next) return;
    if (s != nullptr && s->connector != connector) return;
    unlink();
    chainlinks::linkBefore(this, s, connector->segments);
}

inline void FISegment::moveAfter(FISegment* s) {
    if (connector == nullptr || fileInfo == nullptr || s == this || s == previous) return;
    if (s != nullptr && s->connector != connector) return;
    unlink();
    chainlinks::linkAfter(this, s, connector->segments);
}

inline void FISegment::setConnector(FIConnector* of, FISegment* after) {
    if (of != nullptr && of->fileInfo != fileInfo) return;
    unlink();
    if (connector != nullptr) connector->removeSegment(this);
    connector = of;
    if (of == nullptr) {
        connectorId = OBID::nil();
        return;
    }
    connectorId = of->id;
    of->addSegment(this);
    // The segment stands alone now, so the front is a place of its own (moveAfter would take a
    // null after as "already in front").
    if (after != this && (after == nullptr || after->connector == of)) chainlinks::linkAfter(this, after, of->segments);
}

inline void FISegment::setStart(float newX, float newY) {
    if (connector == nullptr || fileInfo == nullptr || (newX == startx && newY == starty)) return;
    startx = newX;
    starty = newY;
    setState(kChanged);
}
