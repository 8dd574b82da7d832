// Graph file infos and their records' repository forms. See repository/fileinfo/FIGraph.h.
#include "repository/fileinfo/FIGraph.h"

#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/diagram/Graph_proxy.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FIDiagramForms.h"
#include "repository/fileinfo/RecordLists.h"

#include <vector>

// Explicit instantiation: the template's members for graphs are compiled in this unit, where the
// definitions they need are included.
template class FIDiagramInfo<FIGraph, Graph>;

namespace {

using diagramforms::asComponent;
using recordlists::emptyChanges;
using recordlists::newestFirst;
using recordlists::standingFor;

// The end of a loaded connector (through set, a link setter) resolved from its identifier
// (nil when no record is found); no state change. The connector leaves the list of the end it
// had (leave), and enters the new end's (enter).
void resolveEnd(FIConnector& connector, FIGraphComponent* FIConnector::*end, const OBID& id, FIGraph& owner,
                void (FIConnector::*set)(FIGraphComponent*), void (FIGraphComponent::*leave)(FIConnector*),
                void (FIGraphComponent::*enter)(FIConnector*)) {
    // The old end lets go first, otherwise the connector would stand in the lists of two
    // components.
    if (FIGraphComponent* old = connector.*end) (old->*leave)(&connector);
    // The look-up must come before the setter: id can be a reference to the connector's own fromId
    // or toId, which the setter overwrites. The setter stores the found record's id, so an end
    // stored as 5 and found through sourceId 5 on a node of id 90 becomes 90; an end not found
    // becomes nil.
    FIGraphComponent* found = owner.findGraphComponent(id);
    (connector.*set)(found);
    if (found != nullptr) (found->*enter)(&connector);
}

}  // namespace

FIGraphComponent::FIGraphComponent(FIGraph* owner, const Component& stored, int copy)
    : FIComponent(owner, stored, copy) {}

FIGraphComponent::FIGraphComponent(FIGraph* owner, const char* className, const String& newType)
    : FIComponent(owner, className, newType) {}

FINode::FINode(FIGraph* owner, const Node& stored, int copy)
    : RTTI(), FIGraphComponent(owner, asComponent(stored), copy) {
    // A null handle still gives a record, with position and size left at 0.
    if (!stored.isNull()) {
        x = stored->x();
        y = stored->y();
        sizex = stored->sizeX();
        sizey = stored->sizeY();
    }
    owner->addNode(this);
    // setState enters a record in the change list only when it leaves kUnchanged. A record that
    // starts in another state would never get there, so the constructor adds it.
    if (state != kUnchanged) owner->addNodeChange(this);
}

FINode::FINode(FIGraph* owner, const String& newType) : RTTI(), FIGraphComponent(owner, "Node", newType) {
    owner->addNode(this);
    owner->addNodeChange(this);
}

FIConnectedNode::FIConnectedNode(FIGraph* owner, const ConnectedNode& stored, int copy)
    : RTTI(), FIGraphComponent(owner, asComponent(stored), copy) {
    if (!stored.isNull()) {
        // Only the identifier is taken, because the component it names may not have a record yet;
        // loadContentsOwn resolves it once all parts exist.
        fromId = stored->from().objectId();
        x = stored->x();
        y = stored->y();
        sizex = stored->sizeX();
        sizey = stored->sizeY();
    }
    owner->addConnectedNode(this);
    if (state != kUnchanged) owner->addConnectedNodeChange(this);
}

FIConnectedNode::FIConnectedNode(FIGraph* owner, const String& newType, FIGraphComponent* on)
    : RTTI(), FIGraphComponent(owner, "ConnectedNode", newType) {
    // A component of another file info is passed over silently, and the node then hangs on
    // nothing. The link setter is used because setFrom would also call setState.
    if (on != nullptr && on->fileInfo == owner) {
        setFromLink(on);
        on->addConnectedNode(this);
    }
    owner->addConnectedNode(this);
    owner->addConnectedNodeChange(this);
}

FIConnector::FIConnector(FIGraph* owner, const Connector& stored, int copy)
    : RTTI(), FIComponent(owner, asComponent(stored), copy) {
    if (!stored.isNull()) {
        fromId = stored->from().objectId();
        toId = stored->to().objectId();
        width = stored->width();
        endx = stored->endX();
        endy = stored->endY();
    }
    owner->addConnector(this);
    if (state != kUnchanged) owner->addConnectorChange(this);
}

FIConnector::FIConnector(FIGraph* owner, const String& newType, FIGraphComponent* start, FIGraphComponent* end)
    : RTTI(), FIComponent(owner, "Connector", newType) {
    // The two ends are checked independently, so one can be refused while the other is taken. With
    // the same component at both ends, the connector stands once in its connectorsOut and once in
    // its connectorsIn.
    if (start != nullptr && start->fileInfo == owner) {
        setFromLink(start);
        start->addConnectorOut(this);
    }
    if (end != nullptr && end->fileInfo == owner) {
        setToLink(end);
        end->addConnectorIn(this);
    }
    owner->addConnector(this);
    owner->addConnectorChange(this);
}

FISegment::FISegment(FIGraph* owner, const Segment& stored, int copy)
    : RTTI(), FIGraphComponent(owner, asComponent(stored), copy) {
    if (!stored.isNull()) {
        connectorId = stored->connector().objectId();
        previousId = stored->previous().objectId();
        nextId = stored->next().objectId();
        startx = stored->startX();
        starty = stored->startY();
    }
    // Unlike the neighbours, the connector is resolved at once, which works because
    // loadContentsOwn makes connectors before segments. When none is found, the stored identifier
    // stays beside a null pointer.
    if (FIConnector* found = owner->findConnector(connectorId)) {
        connector = found;
        found->addSegment(this);
        connectorId = found->id;
    }
    owner->addSegment(this);
    if (state != kUnchanged) owner->addSegmentChange(this);
}

FISegment::FISegment(FIGraph* owner, const String& newType, FIConnector* of, FISegment* after)
    : RTTI(), FIGraphComponent(owner, "Segment", newType) {
    if (of != nullptr && of->fileInfo == owner) {
        connector = of;
        connectorId = of->id;
        // The third argument tells whether after can be used. In a chain A, B, a new segment after
        // A gives A, new, B; with after null or in another connector it gives new, A, B.
        chainlinks::linkNew(this, after, after != nullptr && after->connector == of, of->segments);
        of->addSegment(this);
    }
    owner->addSegment(this);
    owner->addSegmentChange(this);
}

void FIGraph::clearOwn() {
    dropDiagram();
    // Links that do not come back would reach segments destroyed before them.
    for (int i = 0; i < segments_.count(); ++i) {
        segments_.at(i)->setPreviousLink(nullptr);
        segments_.at(i)->setNextLink(nullptr);
    }
    // The qualified call runs the base form, which in turn calls forgetChanges virtually and so
    // empties the graph's four lists as well. ~FIGraph has to come through here: the records'
    // destructors take themselves out of the graph's lists, which no longer exist once the base
    // destructor runs.
    FIFileInfo::clear();
}

int FIGraph::sendChangesOwn(ORB_Sequence<ItemDelta>& itemChanges) {
    // The lists grow by appending, so they are sent in reverse. This matches loadContentsOwn,
    // which makes records from the last element of each sequence to the first.
    return diagram_->saveGraph(newestFirst(nodeChanges_), newestFirst(connectorChanges_),
                               newestFirst(connectedNodeChanges_), newestFirst(segmentChanges_),
                               newestFirst(labelChanges()), newestFirst(itemRefChanges()),
                               newestFirst(propertyChanges()), itemChanges);
}

void FIGraph::forgetChangesOwn() {
    emptyChanges(nodeChanges_, &FIGraph::removeNodeChange, *this, false);
    emptyChanges(connectorChanges_, &FIGraph::removeConnectorChange, *this, false);
    emptyChanges(connectedNodeChanges_, &FIGraph::removeConnectedNodeChange, *this, false);
    emptyChanges(segmentChanges_, &FIGraph::removeSegmentChange, *this, false);
    // The call is qualified because a virtual one would come back to this function without end.
    FIFileInfo::forgetChanges();
}

void FIGraph::changesSavedOwn() {
    emptyChanges(nodeChanges_, &FIGraph::removeNodeChange, *this, true);
    emptyChanges(connectorChanges_, &FIGraph::removeConnectorChange, *this, true);
    emptyChanges(connectedNodeChanges_, &FIGraph::removeConnectedNodeChange, *this, true);
    emptyChanges(segmentChanges_, &FIGraph::removeSegmentChange, *this, true);
    // The base settles labels, item references and properties. The identifiers answered for the
    // four kinds above are not needed; only deleted labels have an effect on other records.
    FIFileInfo::changesSaved();
}

FIGraphComponent* FIGraph::findGraphComponentOwn(const GraphComponent& component) {
    if (component.isNull()) return nullptr;
    if (const Node node = handleAs<Node>(component)) return findNode(node);
    if (const Segment segment = handleAs<Segment>(component)) return findSegment(segment);
    if (const ConnectedNode node = handleAs<ConnectedNode>(component)) return findConnectedNode(node);
    return nullptr;
}

FINode* FIGraph::findNode(const OBID& id) {
    return standingFor(nodes_, id);
}

FIConnector* FIGraph::findConnector(const OBID& id) {
    return standingFor(connectors_, id);
}

FIConnectedNode* FIGraph::findConnectedNode(const OBID& id) {
    return standingFor(connectedNodes_, id);
}

FISegment* FIGraph::findSegment(const OBID& id) {
    return standingFor(segments_, id);
}

FIGraphComponent* FIGraph::findGraphComponent(const OBID& id) {
    // The class name picks the one list to search, so an equal identifier is never sought among
    // another kind. Any other class, a connector's for example, gives null.
    if (id.className == Node_classInfo.className) return findNode(id);
    if (id.className == Segment_classInfo.className) return findSegment(id);
    if (id.className == ConnectedNode_classInfo.className) return findConnectedNode(id);
    return nullptr;
}

int FIGraph::loadContentsOwn(const Graph& g, int asNew) {
    ORB_Sequence<Node> nodes;
    ORB_Sequence<Connector> connectors;
    ORB_Sequence<ConnectedNode> connectedNodes;
    ORB_Sequence<Segment> segments;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    // Nothing has been made at this point, so a failed load adds no records to the graph.
    if (g->loadGraph(nodes, connectors, connectedNodes, segments, labels, itemRefs, properties) != 0) return -1;
    // The order of the loops matters: segments look up their connector, labels their component,
    // item references their label and properties their part, each while being constructed. A
    // label, reference or property whose owner is missing is dropped.
    for (int32_t i = nodes.length - 1; i >= 0; --i) newNode(nodes[i], asNew);
    for (int32_t i = connectors.length - 1; i >= 0; --i) newConnector(connectors[i], asNew);
    for (int32_t i = connectedNodes.length - 1; i >= 0; --i) newConnectedNode(connectedNodes[i], asNew);
    for (int32_t i = segments.length - 1; i >= 0; --i) newSegment(segments[i], asNew);
    for (int32_t i = labels.length - 1; i >= 0; --i) newLabel(labels[i], asNew);
    std::vector<FICompItemRef*> made;
    for (int32_t i = itemRefs.length - 1; i >= 0; --i) {
        if (FICompItemRef* ref = newItemRef(itemRefs[i], asNew)) made.push_back(ref);
    }
    // Qualifiers are resolved only when all references exist, and in the order of the sequence:
    // elements 0, 1, 2 are made as 2, 1, 0 and resolved as 0, 1, 2. Dropped references never
    // entered made.
    for (auto ref = made.rbegin(); ref != made.rend(); ++ref) (*ref)->resolveQualifier();
    for (int32_t i = properties.length - 1; i >= 0; --i) newProperty(properties[i], asNew);
    // Connectors can end at segments, which are made after them, so the ends wait until every kind
    // has its records.
    for (int32_t i = connectors.length - 1; i >= 0; --i) {
        FIConnector* connector = findConnector(connectors[i]);
        if (connector == nullptr) continue;
        resolveEnd(*connector, &FIConnector::from, connector->fromId, *this, &FIConnector::setFromLink,
                   &FIGraphComponent::removeConnectorOut, &FIGraphComponent::addConnectorOut);
        resolveEnd(*connector, &FIConnector::to, connector->toId, *this, &FIConnector::setToLink,
                   &FIGraphComponent::removeConnectorIn, &FIGraphComponent::addConnectorIn);
    }
    for (int32_t i = connectedNodes.length - 1; i >= 0; --i) {
        FIConnectedNode* node = findConnectedNode(connectedNodes[i]);
        if (node == nullptr) continue;
        // As in resolveEnd, the node leaves the list of its old end before the link is replaced.
        // No setState is called, so a freshly loaded node stays unchanged.
        if (node->from != nullptr) node->from->removeConnectedNode(node);
        node->setFromLink(findGraphComponent(node->fromId));
        if (node->from != nullptr) node->from->addConnectedNode(node);
    }
    for (int32_t i = segments.length - 1; i >= 0; --i) {
        FISegment* segment = findSegment(segments[i]);
        if (segment == nullptr) continue;
        // A segment's neighbours may come before or after it in the sequence, so the chain is
        // linked only when all segments have been made.
        chainlinks::linkLoaded(*segment, &FIGraph::findSegment, *this);
    }
    return 0;
}

FINode* FIGraph::newNodeOwn(const Node& node, int asNew) {
    // The pointer needs no other holder: the constructor enters the record in the graph's lists,
    // and the components own it.
    return new FINode(this, node, asNew);
}

FIConnector* FIGraph::newConnectorOwn(const Connector& connector, int asNew) {
    return new FIConnector(this, connector, asNew);
}

FIConnectedNode* FIGraph::newConnectedNodeOwn(const ConnectedNode& node, int asNew) {
    return new FIConnectedNode(this, node, asNew);
}

FISegment* FIGraph::newSegmentOwn(const Segment& segment, int asNew) {
    // Unlike labels, a segment whose connector is not found is kept, with a null connector.
    return new FISegment(this, segment, asNew);
}
