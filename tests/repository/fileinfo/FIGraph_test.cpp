// Tests of the graph file info and its records: the segment chain's ends, new records in their
// places, the segment moves and their conditions, the ends of connectors and connected nodes,
// the setters, destroying records of each kind, clear, the wire forms, the change lists after
// forgetting and saving; then over the repository (parts, labels, references and property
// values of "proj_create" tables behind a graph double): loading, importing another graph and
// saving the copies, editing and saving, a failed save, the failures of the operations, the
// look-ups, inconsistent stored links and the rebinding by a file change.
#include "GraphFixture.h"

#include "repository/fileinfo/PIPropInfo.h"
#include "tests/orb/XdrTestBuffer.h"
#include "tests/support/AnsweringSet.h"
#include "tests/support/SourceSelection.h"

#include <functional>
#include <string>

namespace graphtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace figraph_test {
namespace {

// The constant exists for its initialiser, which runs at program start, before the tests, and
// registers the environment under the name of this file.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each test starts with fi bound to g and editing, but without records. The helpers create records
// that enter the lists of fi through their constructors, so the returned pointers are borrowed: fi
// destroys what is left, and a test may delete a record early because the record takes itself out
// of the lists. Tests call settle() when the creation must not hide later changes.
class FIGraphTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // Bound for editing without content: new records get identifiers of the graph.
        ASSERT_EQ(fi.attachForEdit(g), 0) << raisedText();
    }
    FINode* newNode(const char* type) { return new FINode(&fi, String(type)); }
    // Without from and to the connector has open ends, with null pointers and nil identifiers.
    FIConnector* newConnector(const char* type, FIGraphComponent* from = nullptr, FIGraphComponent* to = nullptr) {
        return new FIConnector(&fi, String(type), from, to);
    }
    // A null after puts the segment at the front of the chain, so a chain in reading order is
    // built by passing the segment before: a, then b after a.
    FISegment* newSegment(FIConnector* of, const char* type, FISegment* after = nullptr) {
        return new FISegment(&fi, String(type), of, after);
    }
    FIConnectedNode* newConnectedNode(FIGraphComponent* on, const char* type) {
        return new FIConnectedNode(&fi, String(type), on);
    }
    // Every record unchanged and the change lists empty, as after a load.
    void settle() { fi.changesSaved(); }
    // This adds up the four kinds of the graph. Changes of labels, item references and properties
    // are not in the sum; tests that need them add those lists themselves.
    int changeCount() const {
        return fi.nodeChanges().count() + fi.connectorChanges().count() + fi.connectedNodeChanges().count() +
               fi.segmentChanges().count();
    }
};

// ---- segment chains ----

TEST_F(FIGraphTest, TheFirstAndLastSegmentFollowTheScan) {
    FIConnector* k = newConnector("K");
    EXPECT_EQ(k->firstSegment(), nullptr);
    EXPECT_EQ(k->lastSegment(), nullptr);
    FISegment* one = newSegment(k, "one");
    EXPECT_EQ(k->firstSegment(), one) << "a single segment without links";
    EXPECT_EQ(k->lastSegment(), one);
    // Listed one, a, b with a -> b and one alone.
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    // The chain was a, b, one: a went to the front and b behind it. The unlinking and the two
    // setters leave a and b linked and one alone, though one is still first in the list. A scan
    // that took the first segment without a previous would answer one.
    one->unlink();
    a->unlink();
    a->setNext(b);
    b->setPrevious(a);
    EXPECT_EQ(k->firstSegment(), a);
    EXPECT_EQ(k->lastSegment(), b);
    // Removing a and b leaves one as the single segment again, so the next case starts from a
    // known list.
    delete a;
    delete b;
    // Two lone segments: the one nearer the front of the list.
    FISegment* c = newSegment(k, "c");
    one->unlink();
    c->unlink();
    EXPECT_EQ(k->firstSegment(), one);
    // With no links at all, both ends are the same segment, so the last segment need not be the
    // last in the list.
    EXPECT_EQ(k->lastSegment(), one);
}

TEST_F(FIGraphTest, ANewSegmentGoesInFrontOrAfterItsSegment) {
    FIConnector* k = newConnector("K");
    FIConnector* other = newConnector("L");
    FISegment* a = newSegment(k, "a");
    newSegment(k, "b", a);
    newSegment(k, "front");
    EXPECT_EQ(chainText(*k), "front a b");
    // middle gets a as its previous and takes over b, the old next of a, as its next; both
    // neighbours have to be relinked for the chain to read on.
    FISegment* middle = newSegment(k, "middle", a);
    newSegment(k, "end", k->lastSegment());
    EXPECT_EQ(chainText(*k), "front a middle b end");
    // After a segment of another connector: in front.
    FISegment* foreign = newSegment(other, "l1");
    // A segment can follow only a segment of its own connector. The foreign one is treated as
    // null, which gives the front, and the chain of the other connector is not touched.
    newSegment(k, "first", foreign);
    EXPECT_EQ(chainText(*k), "first front a middle b end");
    EXPECT_EQ(chainText(*other), "l1");
    FISegment* loose = newSegment(nullptr, "loose");
    EXPECT_EQ(loose->connector, nullptr);
    EXPECT_TRUE(loose->connectorId.isNil());
    EXPECT_TRUE(linksKept(fi));
    // The list keeps the order of creation while the chain follows the links, here first front a
    // middle b end. Code that needs the drawn order must walk the chain.
    EXPECT_EQ(types(k->segments), "a b front middle end first");
    // The eight entries are the six segments of k, l1 and loose. Relinking a created segment
    // leaves it created and does not list it twice.
    EXPECT_EQ(stateList(fi.segmentChanges()), "1 1 1 1 1 1 1 1");
    EXPECT_EQ(middle->id.className, String("Segment"));
    // The expected constant is cast to the unsigned type so that the comparison does not mix
    // signs.
    EXPECT_EQ(middle->id.extra, static_cast<uint32_t>(kProjectTableId));
}

TEST_F(FIGraphTest, SegmentMovesPlaceThemAndMarkOnlyWhatChanged) {
    FIConnector* k = newConnector("K");
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    FISegment* c = newSegment(k, "c", b);
    settle();
    // Null as the target means the end for moveBefore and the front for moveAfter. From a b c, b
    // loses its previous, c gains a next and a changes both links, so all three are marked.
    a->moveBefore(nullptr);
    EXPECT_EQ(chainText(*k), "b c a");
    EXPECT_EQ(stateList(fi.segmentChanges()), "3 3 3") << "every segment's links changed";
    settle();
    a->moveAfter(nullptr);
    EXPECT_EQ(chainText(*k), "a b c");
    settle();
    // Before itself, before its next, after its previous and to where it is: nothing.
    c->moveBefore(c);
    c->moveAfter(c);
    a->moveBefore(b);
    b->moveAfter(a);
    a->moveAfter(nullptr);
    c->moveBefore(nullptr);
    EXPECT_EQ(chainText(*k), "a b c");
    EXPECT_EQ(changeCount(), 0);
    // From a b c, c is taken from the end and put between a and b; the next move then takes b from
    // the end to the front.
    c->moveAfter(a);
    EXPECT_EQ(chainText(*k), "a c b");
    b->moveBefore(a);
    EXPECT_EQ(chainText(*k), "b a c");
    EXPECT_TRUE(linksKept(fi));
    // With two segments, the one listed first goes to the end.
    FIConnector* pair = newConnector("P");
    FISegment* first = newSegment(pair, "x");
    newSegment(pair, "y", first);
    // Once x is taken out, x and y are both without links, and lastSegment() would answer x, being
    // nearer the front of the list. The move therefore cannot ask for the end after unlinking and
    // still place x behind y.
    first->moveBefore(nullptr);
    EXPECT_EQ(chainText(*pair), "y x");
    // A segment of another connector, a detached one and one without connector do not move.
    FIConnector* l = newConnector("L");
    FISegment* foreign = newSegment(l, "l1");
    a->moveBefore(foreign);
    foreign->moveAfter(a);
    // A copy has neither file info nor connector, so it has no chain to move in. Being on the
    // stack, it is not listed in fi either.
    FISegment detached(*a);
    detached.moveBefore(nullptr);
    FISegment* loose = newSegment(nullptr, "loose");
    loose->moveAfter(a);
    EXPECT_EQ(chainText(*k), "b a c");
    EXPECT_EQ(chainText(*l), "l1");
    // loose has no connector and so does not count as a neighbour of a, even though a is a valid
    // segment of fi.
    EXPECT_EQ(loose->previous, nullptr);
}

TEST_F(FIGraphTest, SetConnectorMovesASegmentIntoAnotherConnectorOfItsGraph) {
    FIConnector* k = newConnector("K");
    FIConnector* l = newConnector("L");
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    FISegment* l1 = newSegment(l, "l1");
    settle();
    // The null position puts b in front of l1. The old chain is closed and the new one opened in
    // one call, which touches a, b and l1.
    b->setConnector(l, nullptr);
    EXPECT_EQ(chainText(*k), "a");
    EXPECT_EQ(chainText(*l), "b l1");
    EXPECT_EQ(b->connectorId, l->id);
    EXPECT_EQ(stateList(fi.segmentChanges()), "3 3 3") << "a lost its next, b and l1 were relinked";
    // Here a position is given, so a goes behind l1 and k is left without segments. k itself
    // stays, as a connector may be empty.
    a->setConnector(l, l1);
    EXPECT_EQ(chainText(*l), "b l1 a");
    EXPECT_EQ(k->segments.count(), 0);
    // A null connector takes the segment out of its chain and clears the identifier with the
    // pointer, so a save would not send the old connector.
    a->setConnector(nullptr, nullptr);
    EXPECT_EQ(a->connector, nullptr);
    EXPECT_TRUE(a->connectorId.isNil());
    EXPECT_EQ(chainText(*l), "b l1");
    EXPECT_TRUE(linksKept(fi));
    // A connector of another graph: nothing.
    FIGraph otherInfo;
    // The second file info is bound to another graph, so its connector is complete and valid; the
    // refusal below rests on the different owner alone.
    ASSERT_EQ(otherInfo.attachForEdit(otherGraph), 0);
    FIConnector* foreign = new FIConnector(&otherInfo, String("F"), nullptr, nullptr);
    b->setConnector(foreign, nullptr);
    EXPECT_EQ(b->connector, l);
    EXPECT_EQ(foreign->segments.count(), 0);
}

// ---- ends ----

TEST_F(FIGraphTest, EndsKeepTheListsOfBothSidesAndRefuseAnotherGraph) {
    FINode* a = newNode("A");
    FINode* b = newNode("B");
    FIConnector* k = newConnector("K", a, b);
    FISegment* s = newSegment(k, "s");
    FIConnectedNode* c = newConnectedNode(s, "C");
    // An end is kept on both sides: the connector points to the node, and the node lists the
    // connector by direction. A change of one side without the other would leave pointers to
    // destroyed records.
    EXPECT_EQ(a->connectorsOut.count(), 1);
    EXPECT_EQ(b->connectorsIn.count(), 1);
    EXPECT_EQ(s->connectedNodes.count(), 1);
    EXPECT_EQ(c->fromId, s->id);
    settle();
    // A connector may end at a segment and a connected node may hang on a connected node.
    k->setTo(s);
    c->setFrom(a);
    EXPECT_EQ(b->connectorsIn.count(), 0);
    EXPECT_EQ(s->connectorsIn.count(), 1);
    EXPECT_EQ(s->connectedNodes.count(), 0);
    EXPECT_EQ(a->connectedNodes.count(), 1);
    EXPECT_EQ(k->toId, s->id);
    EXPECT_EQ(k->state, FIObject::kChanged);
    EXPECT_EQ(c->state, FIObject::kChanged);
    FIConnectedNode* inner = newConnectedNode(c, "inner");
    EXPECT_EQ(inner->from, c);
    // A null end opens the connector: pointer and identifier go together, and a no longer lists k
    // as outgoing.
    k->setFrom(nullptr);
    EXPECT_TRUE(k->fromId.isNil());
    EXPECT_EQ(a->connectorsOut.count(), 0);
    EXPECT_TRUE(linksKept(fi));
    // Components of another graph are refused, in the setters and the new forms.
    FIGraph otherInfo;
    ASSERT_EQ(otherInfo.attachForEdit(otherGraph), 0);
    FINode* foreign = new FINode(&otherInfo, String("F"));
    k->setFrom(foreign);
    c->setFrom(foreign);
    EXPECT_EQ(k->from, nullptr);
    EXPECT_EQ(c->from, a);
    EXPECT_EQ(foreign->connectorsOut.count() + foreign->connectedNodes.count(), 0);
    // The constructors still make the records when an end is refused, but leave that end open. A
    // crossing pointer would dangle as soon as the other file info is destroyed.
    FIConnector* crossing = newConnector("X", foreign, foreign);
    FIConnectedNode* hanging = newConnectedNode(foreign, "H");
    EXPECT_EQ(crossing->from, nullptr);
    EXPECT_TRUE(crossing->toId.isNil());
    EXPECT_EQ(hanging->from, nullptr);
    // A detached record changes nothing.
    FIConnector detached(*k);
    detached.setFrom(a);
    EXPECT_EQ(detached.from, nullptr);
    EXPECT_EQ(a->connectorsOut.count(), 0);
}

TEST_F(FIGraphTest, SettersMarkOnlyADifferentValueOfALiveRecord) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* s = newSegment(k, "s");
    FISegment* loose = newSegment(nullptr, "loose");
    FIConnectedNode* c = newConnectedNode(node, "C");
    settle();
    // The positions and sizes start at 0, so these calls set what is already there. None of them
    // may put a record into a change list, or opening a view that sets its values would make
    // changes.
    node->setPosition(0, 0);
    node->setSize(0, 0);
    k->setWidth(0);
    k->setEnd(0, 0);
    s->setStart(0, 0);
    c->setPosition(0, 0);
    c->setSize(0, 0);
    k->setFrom(node);
    EXPECT_EQ(changeCount(), 0);
    // Now the values differ. The node is changed twice, by position and size, and still has a
    // single entry in the node changes.
    node->setPosition(10, 20.5f);
    node->setSize(100, 50);
    k->setWidth(2);
    k->setEnd(7, 8);
    s->setStart(1, 2);
    loose->setStart(3, 4);
    c->setSize(5, 6);
    EXPECT_EQ(node->x, 10.0f);
    EXPECT_EQ(node->sizey, 50.0f);
    EXPECT_EQ(k->endy, 8.0f);
    EXPECT_EQ(s->starty, 2.0f);
    EXPECT_EQ(loose->startx, 0.0f) << "a segment without connector keeps its start";
    EXPECT_EQ(c->sizex, 5.0f);
    EXPECT_EQ(stateList(fi.nodeChanges()), "3");
    EXPECT_EQ(stateList(fi.connectorChanges()), "3");
    // The single 3 is s. loose was refused, so it has neither a new start nor an entry here.
    EXPECT_EQ(stateList(fi.segmentChanges()), "3");
    EXPECT_EQ(stateList(fi.connectedNodeChanges()), "3");
    FINode detached(*node);
    detached.setPosition(9, 9);
    // The copy took the 10 from node, and its setter left it alone: a record without file info is
    // a plain value.
    EXPECT_EQ(detached.x, 10.0f);
}

TEST_F(FIGraphTest, AConnectorPassesItsTypeToItsSegments) {
    FIConnector* k = newConnector("assoc");
    FISegment* a = newSegment(k, "assoc");
    newSegment(k, "assoc", a);
    // Created records keep state 1 whatever is set, so without this step the changed type could
    // not be seen in the states.
    settle();
    k->setType(String("dependency"));
    EXPECT_EQ(k->type, String("dependency"));
    // The segments carry the type of their connector as a value of their own, so the setter has to
    // write it to each of them and mark each for the save.
    EXPECT_EQ(types(k->segments), "dependency dependency");
    EXPECT_EQ(stateList(fi.connectorChanges()), "3");
    EXPECT_EQ(stateList(fi.segmentChanges()), "3 3");
}

TEST_F(FIGraphTest, ACreatedRecordStaysCreatedAndListedOnce) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K");
    // Neither state may replace kCreated: the repository does not know the node yet, so it has to
    // be sent as new with its latest values, however often it was changed before.
    node->setState(FIObject::kChanged);
    node->setState(FIObject::kRemoved);
    node->setPosition(4, 4);
    k->setFrom(node);
    EXPECT_EQ(node->state, FIObject::kCreated);
    EXPECT_EQ(k->state, FIObject::kCreated);
    EXPECT_EQ(fi.nodeChanges().count(), 1);
    EXPECT_EQ(fi.connectorChanges().count(), 1);
    node->setState(FIObject::kUnchanged);
    EXPECT_EQ(fi.nodeChanges().count(), 1) << "it leaves the list only at a save";
    // The save empties the lists and settles both records; from here on a setter would mark them
    // changed.
    fi.changesSaved();
    EXPECT_EQ(node->state, FIObject::kUnchanged);
    EXPECT_EQ(k->state, FIObject::kUnchanged);
}

// ---- destruction, clear, forgetting and saving the changes ----

TEST_F(FIGraphTest, DestroyingANodeTakesItOutOfItsConnectorsAndConnectedNodes) {
    FINode* node = newNode("N");
    FINode* other = newNode("O");
    FIConnector* out = newConnector("out", node, other);
    FIConnector* in = newConnector("in", other, node);
    FIConnectedNode* c = newConnectedNode(node, "C");
    settle();
    // This connector is made after settle(), so losing its start must leave it created, while the
    // two settled connectors become changed.
    FIConnector* fresh = newConnector("fresh", node, nullptr);
    // The identifier is copied now because node is gone by the time the deleted record is compared
    // with it.
    const OBID nodeId = node->id;
    delete node;
    EXPECT_TRUE(out->fromId.isNil());
    EXPECT_TRUE(in->toId.isNil());
    EXPECT_EQ(in->to, nullptr);
    EXPECT_TRUE(c->fromId.isNil());
    EXPECT_EQ(c->from, nullptr);
    EXPECT_EQ(out->state, FIObject::kChanged);
    EXPECT_EQ(in->state, FIObject::kChanged);
    EXPECT_EQ(c->state, FIObject::kChanged);
    EXPECT_EQ(fresh->state, FIObject::kCreated);
    // in still starts at other. Losing one end does not take a connector from the node at its
    // other end.
    EXPECT_EQ(other->connectorsOut.count(), 1);
    ASSERT_EQ(fi.nodeChanges().count(), 1);
    EXPECT_EQ(fi.nodeChanges().at(0)->state, FIObject::kRemoved);
    EXPECT_EQ(fi.nodeChanges().at(0)->id, nodeId);
    // The entry is a detached record with the identifier of the destroyed node. Without file info,
    // its own destruction later does not reach into the lists of the graph.
    EXPECT_EQ(fi.nodeChanges().at(0)->fileInfo, nullptr);
    EXPECT_EQ(fi.nodes().count(), 1);
    EXPECT_TRUE(linksKept(fi));
    // A created node leaves nothing behind.
    FINode* created = newNode("new");
    newConnectedNode(created, "on new");
    // The repository does not know this node, so there is nothing to delete there. The single 2 is
    // still the entry of the first node.
    delete created;
    EXPECT_EQ(stateList(fi.nodeChanges()), "2");
}

TEST_F(FIGraphTest, DestroyingAConnectorDestroysItsSegmentsAndASegmentLinksItsNeighbours) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    newSegment(k, "c", b);
    FIConnectedNode* onB = newConnectedNode(b, "on b");
    // A connector that starts at a segment of another connector.
    FIConnector* fromB = newConnector("from b", b, node);
    settle();
    delete b;
    EXPECT_EQ(chainText(*k), "a c");
    // a and c are marked because they now name each other, and b follows as a deleted record at
    // the end of the list. The state of a deleted segment is 2, that of a relinked one 3.
    EXPECT_EQ(stateList(fi.segmentChanges()), "3 3 2");
    EXPECT_EQ(onB->from, nullptr);
    EXPECT_EQ(fromB->from, nullptr);
    EXPECT_TRUE(linksKept(fi));
    settle();
    // The segments go with their connector. As a goes, c loses its previous and is marked changed;
    // as c goes, that entry must give way to its deletion, or the save would send both.
    delete k;
    EXPECT_EQ(fi.segments().count(), 0);
    EXPECT_EQ(fi.connectors().count(), 1);
    EXPECT_EQ(node->connectorsOut.count(), 0);
    // The remaining incoming connector is the one that had started at b. It ends at node, so the
    // deletion of k does not concern it.
    EXPECT_EQ(node->connectorsIn.count(), 1);
    EXPECT_EQ(stateList(fi.connectorChanges()), "2");
    EXPECT_EQ(stateList(fi.segmentChanges()), "2 2") << "c was relinked, then went too";
    // The three components are node, the connected node that hung on b and the connector that
    // started there. k and its segments are gone.
    EXPECT_EQ(fi.components().count(), 3);
    // A connector that starts at its own segment loses that end as the segment goes.
    FIConnector* looped = newConnector("looped", nullptr, node);
    FISegment* own = newSegment(looped, "own");
    // The start of the connector is one of its own segments. Deleting it destroys the segment,
    // which in turn clears the start of the connector that is being destroyed, so the lists must
    // still be usable at that time.
    looped->setFrom(own);
    delete looped;
    EXPECT_EQ(node->connectorsIn.count(), 1);
    EXPECT_EQ(fi.connectors().count(), 1);
    EXPECT_TRUE(linksKept(fi));
}

TEST_F(FIGraphTest, ClearWhileEditingEndsTheEditAndMakesNoDeletedRecords) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* s = newSegment(k, "s");
    // The two connected nodes hang on a segment and on a node, so clearing meets links between
    // records of different kinds whichever kind it destroys first.
    newConnectedNode(s, "C");
    newConnectedNode(node, "D");
    // After this the lists are empty, so deleted records made by clear would show in the count
    // below, where created records would have vanished without a trace.
    settle();
    fi.clear();
    // SetUp attached the graph for editing, and clear has to end that edit at the graph before it
    // forgets the graph.
    EXPECT_EQ(graphD->quits, 1);
    EXPECT_EQ(fi.editing(), 0);
    EXPECT_TRUE(fi.graph().isNull());
    EXPECT_EQ(fi.components().count() + fi.nodes().count() + fi.connectors().count() + fi.segments().count() +
                  fi.connectedNodes().count(),
              0);
    EXPECT_EQ(changeCount(), 0);
    fi.clear();
    EXPECT_EQ(graphD->quits, 1) << "a closed graph quits nothing";
}

TEST_F(FIGraphTest, ForgettingTheChangesKeepsTheRecordsListedByTheirKinds) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* s = newSegment(k, "s");
    FIConnectedNode* c = newConnectedNode(node, "C");
    settle();
    node->setPosition(1, 1);
    // t is linked behind s, so s is marked changed and t stays created, which gives the states 3 1
    // below.
    FISegment* t = newSegment(k, "t", s);
    // The destroyed connected node leaves a deleted record in the changes alone; forgetting drops
    // it, and nothing of it remains in the lists of the graph.
    delete c;
    fi.forgetChanges();
    EXPECT_EQ(changeCount(), 0);
    EXPECT_EQ(stateList(fi.nodes()), "3") << "the live states stay";
    EXPECT_EQ(stateList(fi.segments()), "3 1");
    EXPECT_EQ(fi.connectedNodes().count(), 0);
    // The records are reached through the lists by kind, which are apart from the change lists, so
    // emptying the latter must not affect a look-up.
    EXPECT_EQ(fi.findNode(node->id), node) << "the look-ups still find the records";
    EXPECT_EQ(fi.findSegment(t->id), t);
    EXPECT_EQ(fi.findConnector(k->id), k);
    EXPECT_EQ(chainText(*k), "s t");
}

TEST_F(FIGraphTest, ChangesSavedSettlesEveryKind) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* s = newSegment(k, "s");
    FIConnectedNode* c = newConnectedNode(s, "C");
    settle();
    node->setSize(3, 3);
    // The deleted record of c is the one entry without a live record behind it, so changesSaved
    // has to destroy that one and settle the other three.
    delete c;
    s->setStart(1, 1);
    k->setWidth(4);
    fi.changesSaved();
    EXPECT_EQ(changeCount(), 0);
    EXPECT_EQ(stateList(fi.nodes()) + " " + stateList(fi.connectors()) + " " + stateList(fi.segments()), "0 0 0");
}

TEST_F(FIGraphTest, TheRecordsTravelInTheirWireForms) {
    FINode* node = newNode("N");
    // The fields are written directly, past the setters, as the test needs the values and not the
    // change marks.
    node->x = 10;
    // 0.1 has no exact binary form, and the value for endy lies close to the lowest a float can
    // hold. Both are compared for equality below, so a detour through text or rounding would show.
    node->sizey = 0.1f;
    node->sourceId = newId("Node");
    FIConnector* k = newConnector("K", node, node);
    k->width = 2;
    k->endy = -3.4e38f;
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    b->starty = 6;
    FIConnectedNode* c = newConnectedNode(b, "C");
    c->sizex = 5;
    orbtest::Encoder out;
    // The wire form carries no kinds, so the records must be read in the order they were written:
    // node, connector, connected node, segment.
    out.stream() << *node << *k << *c << *b;
    ASSERT_TRUE(out.stream().good());
    orbtest::Decoder in(out.bytes());
    FINode readNode;
    FIConnector readConnector;
    FIConnectedNode readCono;
    FISegment readSegment;
    in.stream() >> readNode >> readConnector >> readCono >> readSegment;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(readNode.id, node->id);
    EXPECT_EQ(readNode.sourceId, node->sourceId);
    EXPECT_EQ(readNode.state, FIObject::kCreated);
    EXPECT_EQ(readNode.type, String("N"));
    EXPECT_EQ(readNode.x, 10.0f);
    EXPECT_EQ(readNode.sizey, 0.1f);
    EXPECT_EQ(readConnector.fromId, node->id);
    EXPECT_EQ(readConnector.toId, node->id);
    EXPECT_EQ(readConnector.width, 2.0f);
    EXPECT_EQ(readConnector.endy, -3.4e38f);
    // Only identifiers travel. The reader has no file info to look records up in, so pointers and
    // lists stay empty until the receiver resolves them.
    EXPECT_EQ(readConnector.from, nullptr);
    EXPECT_EQ(readConnector.segments.count(), 0);
    EXPECT_EQ(readCono.fromId, b->id);
    EXPECT_EQ(readCono.sizex, 5.0f);
    EXPECT_EQ(readCono.from, nullptr);
    EXPECT_EQ(readSegment.connectorId, k->id);
    EXPECT_EQ(readSegment.previousId, a->id);
    // b is the last segment of the chain, so it was sent with a as its previous and a nil next.
    EXPECT_TRUE(readSegment.nextId.isNil());
    EXPECT_EQ(readSegment.starty, 6.0f);
    EXPECT_EQ(readSegment.connector, nullptr);
    EXPECT_EQ(readSegment.fileInfo, nullptr);
    EXPECT_EQ(readSegment.connectedNodes.count(), 0);
    // A cut stream leaves its fail flag.
    std::vector<char> bytes = out.bytes();
    // The segment is written last, so the two missing bytes belong to it and the other three
    // records can still be read in full. The failure must be seen in the stream after the last
    // read.
    bytes.resize(bytes.size() - 2);
    orbtest::Decoder cut(bytes);
    FINode n1;
    FIConnector n2;
    FIConnectedNode n3;
    FISegment n4;
    cut.stream() >> n1 >> n2 >> n3 >> n4;
    EXPECT_FALSE(cut.stream().good());
}

TEST_F(FIGraphTest, CopiesAndAssignmentsAreDetachedValues) {
    FINode* node = newNode("N");
    FIConnector* k = newConnector("K", node, node);
    FISegment* a = newSegment(k, "a");
    FISegment* b = newSegment(k, "b", a);
    FIConnectedNode* c = newConnectedNode(b, "C");
    // A copy takes the values and the identifiers of the linked records, not the links. With the
    // pointers it would be a second segment at the same place of the chain, unknown to a and k.
    FISegment copy(*b);
    EXPECT_EQ(copy.previousId, a->id);
    EXPECT_EQ(copy.previous, nullptr);
    EXPECT_EQ(copy.connector, nullptr);
    EXPECT_EQ(copy.connectedNodes.count(), 0);
    EXPECT_EQ(copy.fileInfo, nullptr);
    FIConnector assigned;
    // Assignment follows the same rule as copying, so a record can be put into a sequence without
    // entering the lists of its nodes.
    assigned = *k;
    EXPECT_EQ(assigned.fromId, node->id);
    EXPECT_EQ(assigned.from, nullptr);
    EXPECT_EQ(assigned.segments.count(), 0);
    FIConnectedNode hanging;
    hanging = *c;
    EXPECT_EQ(hanging.fromId, b->id);
    EXPECT_EQ(hanging.from, nullptr);
    EXPECT_EQ(hanging.fileInfo, nullptr);
}

// ---- over the repository ----

TEST_F(FIGraphTest, LoadingGivesUnchangedRecordsResolvedAsStored) {
    // The example is one node with a label and a connector that starts and ends at it, with three
    // segments; the connected node hangs on the second segment, and the third has a property.
    storeExample(g);
    ASSERT_EQ(fi.load(g), 0) << raisedText();
    // SetUp left the graph open for editing, and load ends in a read state.
    EXPECT_EQ(fi.editing(), 0);
    ASSERT_EQ(fi.nodes().count(), 1);
    ASSERT_EQ(fi.connectors().count(), 1);
    ASSERT_EQ(fi.connectedNodes().count(), 1);
    FINode* node = fi.nodes().at(0);
    FIConnector* connector = fi.connectors().at(0);
    FIConnectedNode* cono = fi.connectedNodes().at(0);
    EXPECT_EQ(node->id, n.id);
    EXPECT_EQ(node->y, 20.5f);
    EXPECT_EQ(node->sizex, 100.0f);
    EXPECT_EQ(connector->from, node);
    EXPECT_EQ(connector->to, node);
    EXPECT_EQ(connector->endx, 7.0f);
    EXPECT_EQ(chainText(*connector), "s1 s2 s3");
    EXPECT_EQ(cono->from, fi.findSegment(s2.id));
    EXPECT_EQ(cono->x, 0.125f);
    EXPECT_TRUE(linksKept(fi));
    EXPECT_EQ(stateList(fi.segments()), "0 0 0");
    // Resolving the stored identifiers sets pointers in the new records. That must not count as a
    // change, or a graph that was just loaded would have something to save.
    EXPECT_EQ(changeCount() + fi.labelChanges().count() + fi.itemRefChanges().count(), 0);
    ASSERT_EQ(node->labels.count(), 1);
    EXPECT_EQ(node->labels.at(0)->value, String("Foo"));
    ASSERT_EQ(node->labels.at(0)->itemRefs.count(), 1);
    EXPECT_EQ(node->labels.at(0)->itemRefs.at(0)->name, String("Foo"));
    EXPECT_EQ(fi.findSegment(s3.id)->getPropertyValue(String("colour")), String("red"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FIGraphTest, TheListsHoldTheRecordsInTheReverseOfTheSequences) {
    const FINode a = nodeRecord("A", 0, 0, 1, 1);
    const FINode b = nodeRecord("B", 0, 0, 1, 1);
    const FINode c3 = nodeRecord("C", 0, 0, 1, 1);
    for (const FINode* record : {&a, &b, &c3}) storePart<Node_proxy>(g, *record);
    ORB_Sequence<Node> nodes;
    ORB_Sequence<Connector> connectors;
    ORB_Sequence<ConnectedNode> connectedNodes;
    ORB_Sequence<Segment> segments;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    // The graph is asked directly for its answer, because the test must not assume an order in
    // which the double returns the nodes.
    ASSERT_EQ(graphD->loadGraph(nodes, connectors, connectedNodes, segments, labels, itemRefs, properties), 0);
    std::string answered;
    // The expected text is built from the last node to the first: an answer of A B C gives CBA,
    // and the list of fi must read C B A.
    for (int32_t i = nodes.length - 1; i >= 0; --i) answered += std::string(nodes[i].get()->type().chars());
    ASSERT_EQ(fi.load(g), 0) << raisedText();
    // The first letter is made a string first, since a char plus a literal would be pointer
    // arithmetic and not a text.
    EXPECT_EQ(types(fi.nodes()), std::string(1, answered[0]) + " " + answered[1] + " " + answered[2]);
}

TEST_F(FIGraphTest, UnresolvedReferencesOfALoadEndNilAndUnchanged) {
    // A connector from a node that is not in the graph, a connected node on a node of another
    // graph, and a segment whose neighbour and connector are gone.
    const FINode missing = nodeRecord("gone", 0, 0, 0, 0);
    const FINode node = nodeRecord("N", 0, 0, 0, 0);
    const FIConnector dangling = connectorRecord(missing, node, "K");
    const FIConnector absent = connectorRecord(node, node, "absent");
    FISegment lonely = segmentRecord(absent, "s", 0, 0);
    // This identifier belongs to no stored segment, so the previous link cannot be resolved and
    // has to end as nil.
    lonely.previousId = newId("Segment");
    const FIConnectedNode cono = connectedNodeRecord(missing, "C");
    storePart<Node_proxy>(g, node);
    storePart<Connector_proxy>(g, dangling);
    const Component segment = storePart<Segment_proxy>(g, lonely);
    linkSegments({{segment, &lonely}});
    storePart<ConnectedNode_proxy>(g, cono);
    // The node exists, but in the other graph. A look-up that went beyond the loaded graph would
    // find it and link records of two graphs.
    storePart<Node_proxy>(otherGraph, missing);
    ASSERT_EQ(fi.load(g), 0) << raisedText();
    FIConnector* k = fi.findConnector(dangling.id);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->fromId.isNil());
    EXPECT_EQ(k->from, nullptr);
    EXPECT_EQ(k->to, fi.findNode(node.id));
    FIConnectedNode* c = fi.findConnectedNode(cono.id);
    EXPECT_TRUE(c->fromId.isNil());
    FISegment* s = fi.findSegment(lonely.id);
    EXPECT_TRUE(s->previousId.isNil());
    EXPECT_EQ(s->connector, nullptr);
    EXPECT_EQ(s->connectorId, absent.id) << "a segment whose connector is not found keeps its identifier";
    // Identifiers were set to nil during the load, yet the records stay unchanged. A save right
    // after it would not write these corrections back.
    EXPECT_EQ(changeCount(), 0);
    EXPECT_EQ(stateList(fi.connectors()) + " " + stateList(fi.connectedNodes()) + " " + stateList(fi.segments()),
              "0 0 0");
}

TEST_F(FIGraphTest, AnImportedGraphIsSavedAsCreatedCopiesFoundByTheirSources) {
    // g has a node of its own, so the import is seen to add to the content: P and the copy make
    // the 2 nodes below.
    storePart<Node_proxy>(g, nodeRecord("P", 1, 1, 1, 1));
    storeExample(otherGraph);
    ASSERT_EQ(fi.edit(g), 0) << raisedText();
    EXPECT_EQ(graphD->edits, 1);
    ASSERT_EQ(fi.importFrom(otherGraph), 0) << raisedText();
    ASSERT_EQ(fi.nodes().count(), 2);
    // The look-up gets the stored identifier of the other graph. It matches the source identifier
    // of the copy, whose own identifier is new.
    FINode* copyN = fi.findNode(Node(n.id));
    ASSERT_NE(copyN, nullptr) << "found by the identifier it was copied from";
    EXPECT_EQ(copyN->sourceId, n.id);
    EXPECT_NE(copyN->id, n.id);
    EXPECT_EQ(copyN->id.className, String("Node"));
    EXPECT_EQ(copyN->state, FIObject::kCreated);
    FIConnector* copyK = fi.findConnector(Connector(k.id));
    ASSERT_NE(copyK, nullptr);
    EXPECT_EQ(copyK->from, copyN);
    // The links of the copies are rewritten to the new identifiers. With the old ones the saved
    // connector would point into the graph it was copied from.
    EXPECT_EQ(copyK->fromId, copyN->id);
    EXPECT_EQ(chainText(*copyK), "s1 s2 s3");
    FISegment* copyS2 = fi.findSegment(Segment(s2.id));
    EXPECT_EQ(fi.findConnectedNode(ConnectedNode(c.id))->from, copyS2);
    EXPECT_TRUE(linksKept(fi));
    // The single entry is the copy; P was loaded and is unchanged, so the import does not cause it
    // to be sent again.
    EXPECT_EQ(stateList(fi.nodeChanges()), "1");

    // The answer of the double has to be ready before the save. It names the reference by the
    // identifier of the copy, as that is the one the graph is sent.
    ItemDelta delta;
    delta.first = storedItem("Resolved").objectId();
    delta.second = copyN->labels.at(0)->itemRefs.at(0)->id;
    *graphD->deltas.at(0, 1) = delta;
    ASSERT_EQ(fi.save(), 0) << raisedText();
    ASSERT_EQ(graphD->sent.size(), 1u);
    const SentChanges& sent = graphD->sent[0];
    ASSERT_EQ(sent.nodes.length, 1);
    EXPECT_EQ(sent.nodes[0].id, copyN->id);
    EXPECT_EQ(sent.nodes[0].y, 20.5f);
    ASSERT_EQ(sent.connectors.length, 1);
    EXPECT_EQ(sent.connectors[0].toId, copyN->id);
    ASSERT_EQ(sent.segments.length, 3);
    // All three segments must name the copied connector. The order in the sequence is left open,
    // as the links between the segments are what counts.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(sent.segments[i].connectorId, copyK->id) << i;
    ASSERT_EQ(sent.connectedNodes.length, 1);
    EXPECT_EQ(sent.connectedNodes[0].fromId, copyS2->id);
    ASSERT_EQ(sent.labels.length, 1);
    EXPECT_EQ(sent.labels[0].componentId, copyN->id);
    ASSERT_EQ(sent.itemRefs.length, 1);
    ASSERT_EQ(sent.properties.length, 1);
    EXPECT_EQ(sent.properties[0].objectId, fi.findSegment(Segment(s3.id))->id);
    // The two sums cover all seven change lists, and after a successful save each must be empty.
    EXPECT_EQ(changeCount() + fi.labelChanges().count() + fi.itemRefChanges().count() + fi.propertyChanges().count(),
              0);
    // The item from the answer of the save has reached the live reference, though its entry in the
    // change list is gone by now.
    EXPECT_EQ(copyN->labels.at(0)->itemRefs.at(0)->itemId(), delta.first);
}

TEST_F(FIGraphTest, AnEditedGraphSendsItsSevenSequencesNewestFirst) {
    storeExample(g);
    ASSERT_EQ(fi.edit(g), 0) << raisedText();
    FIConnector* connector = fi.findConnector(k.id);
    FISegment* seg1 = fi.findSegment(s1.id);
    FISegment* seg3 = fi.findSegment(s3.id);
    FINode* node = fi.findNode(n.id);
    // The changes are made in a chosen order, because the save sends the newest entry first: the
    // position before the new node, and the move of the segment before the property.
    node->setPosition(11, 21);
    seg1->moveBefore(nullptr);
    EXPECT_EQ(chainText(*connector), "s2 s3 s1");
    FINode* added = new FINode(&fi, String("added"));
    node->labels.at(0)->setValue(String("Bar"));
    seg3->setProperty(String("colour"), String("blue"));
    ASSERT_EQ(fi.save(), 0) << raisedText();
    ASSERT_EQ(graphD->sent.size(), 1u);
    const SentChanges& sent = graphD->sent[0];
    // node entered the node changes first, added last.
    ASSERT_EQ(sent.nodes.length, 2);
    // The sent records hold the states they had at the save, created and changed, while the live
    // records are settled afterwards.
    EXPECT_EQ(sent.nodes[0].id, added->id);
    EXPECT_EQ(sent.nodes[0].state, FIObject::kCreated);
    EXPECT_EQ(sent.nodes[1].id, n.id);
    EXPECT_EQ(sent.nodes[1].x, 11.0f);
    EXPECT_EQ(sent.nodes[1].state, FIObject::kChanged);
    // s2 lost its previous first, then s1 its next, then s3 took s1 as its next.
    ASSERT_EQ(sent.segments.length, 3);
    EXPECT_EQ(sent.segments[0].id, s3.id);
    EXPECT_EQ(sent.segments[0].nextId, s1.id);
    EXPECT_EQ(sent.segments[1].id, s1.id);
    EXPECT_EQ(sent.segments[1].previousId, s3.id);
    EXPECT_TRUE(sent.segments[1].nextId.isNil());
    EXPECT_EQ(sent.segments[2].id, s2.id);
    EXPECT_TRUE(sent.segments[2].previousId.isNil());
    // Moving a segment within its connector changes the segments alone, so the connector is not
    // sent.
    EXPECT_EQ(sent.connectors.length, 0);
    EXPECT_EQ(sent.connectedNodes.length, 0);
    ASSERT_EQ(sent.labels.length, 1);
    EXPECT_EQ(sent.labels[0].value, String("Bar"));
    EXPECT_EQ(sent.itemRefs.length, 1) << "the label's reference was marked changed";
    ASSERT_EQ(sent.properties.length, 1);
    // The stored colour of s3 was red. A new value for an existing name changes that property, so
    // one record is sent and not a deletion and a creation.
    EXPECT_EQ(sent.properties[0].value, String("blue"));
    EXPECT_EQ(changeCount(), 0);
}

TEST_F(FIGraphTest, AFailedSaveLeavesTheListsAndStatesAndCanBeRepeated) {
    storeExample(g);
    ASSERT_EQ(fi.edit(g), 0) << raisedText();
    fi.findNode(n.id)->setSize(1, 1);
    // Deleting the middle segment relinks s1 and s3, which gives 3 3, followed by the deleted
    // record of s2. The connected node that hung on s2 loses its start and is marked as well.
    delete fi.findSegment(s2.id);
    graphD->saveAnswer = -1;
    EXPECT_EQ(fi.save(), -1);
    // The lists may be emptied only after the graph has accepted the changes; clearing them before
    // would lose the edit with the failed save.
    EXPECT_EQ(stateList(fi.nodeChanges()), "3");
    EXPECT_EQ(stateList(fi.segmentChanges()), "3 3 2");
    EXPECT_EQ(stateList(fi.connectedNodeChanges()), "3") << "it lost its segment";
    EXPECT_EQ(stateList(fi.nodes()), "3");
    graphD->saveAnswer = 0;
    EXPECT_EQ(fi.save(), 0);
    // The double records the refused call too, so the repeated save is the second entry, and it
    // must carry the same number of records as the lists held.
    ASSERT_EQ(graphD->sent.size(), 2u);
    EXPECT_EQ(graphD->sent[1].nodes.length, 1);
    EXPECT_EQ(graphD->sent[1].segments.length, 3);
    EXPECT_EQ(graphD->sent[1].connectedNodes.length, 1);
    EXPECT_EQ(changeCount(), 0);
    EXPECT_EQ(stateList(fi.nodes()), "0");
}

TEST_F(FIGraphTest, LoadingAgainReplacesTheContentAndAFailedLoadGraphBuildsNothing) {
    storeExample(g);
    ASSERT_EQ(fi.load(g), 0);
    EXPECT_EQ(graphD->quits, 1) << "the attached edit ended";
    // The second load of the same graph must not double the content: three segments and one node
    // again, not six and two.
    ASSERT_EQ(fi.load(g), 0);
    EXPECT_EQ(fi.segments().count(), 3);
    EXPECT_EQ(fi.nodes().count(), 1);
    graphD->loadAnswer = -1;
    // The old content is cleared before the graph is asked, so a failure leaves no records. The
    // graph stays bound and fi raises no message of its own for this answer.
    EXPECT_EQ(fi.load(g), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(fi.components().count(), 0);
    EXPECT_EQ(fi.graph(), g);
    // A null graph after one with content: the content goes, and so does the graph.
    graphD->loadAnswer = 0;
    ASSERT_EQ(fi.load(g), 0);
    // The handler is emptied first because the numbers are compared as a whole below, and earlier
    // messages would be in front of them.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(fi.load(Graph()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112258, 112149}));
    EXPECT_EQ(fi.components().count() + fi.nodes().count() + fi.segments().count(), 0);
    EXPECT_TRUE(fi.graph().isNull());
}

TEST_F(FIGraphTest, InconsistentStoredSegmentLinksAreKeptButNoLinkOutlivesItsSegment) {
    // In K: a -> b and c -> b (two segments naming one next segment); in L: l1, whose next is
    // b of K.
    const FINode node = nodeRecord("N", 0, 0, 0, 0);
    const FIConnector kr = connectorRecord(node, node, "K");
    const FIConnector lr = connectorRecord(node, node, "L");
    FISegment ra = segmentRecord(kr, "a", 0, 0);
    FISegment rb = segmentRecord(kr, "b", 0, 0);
    FISegment rc = segmentRecord(kr, "c", 0, 0);
    FISegment rl = segmentRecord(lr, "l1", 0, 0);
    chain({&ra, &rb});
    // The chain of a and b is linked both ways, while c and l1 name b as their next without b
    // knowing them. Such links are possible in stored data and are taken over as they are.
    rc.nextId = rb.id;
    rl.nextId = rb.id;
    storePart<Node_proxy>(g, node);
    storePart<Connector_proxy>(g, kr);
    storePart<Connector_proxy>(g, lr);
    std::vector<std::pair<Component, const FISegment*>> stored;
    for (const FISegment* record : {&ra, &rb, &rc, &rl}) stored.push_back({storePart<Segment_proxy>(g, *record), record});
    linkSegments(stored);
    ASSERT_EQ(fi.load(g), 0) << raisedText();
    FISegment* a = fi.findSegment(ra.id);
    FISegment* b = fi.findSegment(rb.id);
    FISegment* c3 = fi.findSegment(rc.id);
    FISegment* l1 = fi.findSegment(rl.id);
    ASSERT_EQ(a->next, b);
    ASSERT_EQ(c3->next, b);
    ASSERT_EQ(l1->next, b);
    EXPECT_TRUE(linksKept(fi));
    // b itself knows a as its previous and nothing of the other two. Following its own links would
    // clear a->next alone and leave two pointers to a destroyed segment, one of them in another
    // connector.
    delete b;
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(c3->next, nullptr);
    EXPECT_EQ(l1->next, nullptr);
    EXPECT_TRUE(linksKept(fi));
    // The connector of a goes with its segments; l1 named none of them any more.
    delete fi.findConnector(lr.id);
    fi.clear();
    EXPECT_EQ(fi.components().count(), 0);
}

using testsupport::AnsweringSet;

TEST_F(FIGraphTest, TheFailuresNameTheGraph) {
    // A case holds the call, the exact numbers in the order they were raised, and a text the last
    // message must contain. The first number follows the cause and the second the operation: both
    // saves end in 112162, but begin differently without a graph and without an edit.
    struct Case {
        const char* name;
        std::function<int(FIGraph&)> call;
        std::vector<int> numbers;
        const char* named;
    };
    const Case cases[] = {
        {"save without graph", [](FIGraph& m) { return m.save(); }, {112258, 112162}, "?"},
        {"save while not editing",
         [this](FIGraph& m) {
             // Loading binds the graph without editing it, so the save gets past the check for a
             // graph and fails at the one for the edit.
             m.load(g);
             return m.save();
         },
         {112259, 112162}, "Graph G"},
        {"importFrom without graph", [this](FIGraph& m) { return m.importFrom(otherGraph); }, {112258, 112149},
         "Graph H"},
        {"load of null", [](FIGraph& m) { return m.load(Graph()); }, {112258, 112149}, "?"},
        {"edit of null", [](FIGraph& m) { return m.edit(Graph()); }, {112258, 112141}, "?"},
        {"attachForEdit of null", [](FIGraph& m) { return m.attachForEdit(Graph()); }, {112258, 112141}, "?"},
    };
    for (const Case& one : cases) {
        ExceptionHandler::instance().clear();
        // A new file info for each case keeps the graph bound by the loading case away from the
        // cases that need none.
        FIGraph m;
        EXPECT_EQ(one.call(m), -1) << one.name;
        EXPECT_EQ(raisedNumbers(), one.numbers) << one.name << "\n" << raisedText();
        ASSERT_FALSE(raised().empty());
        // Only the last message is searched. It names the graph of the failed operation, for the
        // import the one to be copied, or a question mark where there is none.
        EXPECT_NE(raised().back().text.find(one.named), std::string::npos) << one.name << "\n" << raisedText();
        EXPECT_EQ(m.editing(), 0) << one.name;
    }
    EXPECT_TRUE(graphD->sent.empty()) << "nothing was sent";
}

TEST_F(FIGraphTest, TheRepositoryAndThePropertySetDecideEditing) {
    // The set is declared before the file info, so it is destroyed after it and the link cannot
    // outlive the set if the test stops early.
    AnsweringSet set;
    FIGraph m;
    m.setPropertySet(&set);
    set.answer = -1;
    // The refusal of the set is enough to fail the call. The graph is bound by then and stays so,
    // but the edit flag must not be raised.
    EXPECT_EQ(m.attachForEdit(g), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112141});
    EXPECT_NE(raisedText().find("Graph G"), std::string::npos) << raisedText();
    EXPECT_EQ(m.graph(), g) << "the graph stays attached";
    EXPECT_EQ(m.editing(), 0);
    set.answer = 0;
    graphD->editAnswer = -1;
    storeExample(g);
    ExceptionHandler::instance().clear();
    // The order inside edit shows here: the content is loaded before the graph is asked for the
    // edit, so a refusal leaves a graph that can be read but not saved.
    EXPECT_EQ(m.edit(g), -1);
    EXPECT_EQ(m.nodes().count(), 1) << "the content stays loaded";
    EXPECT_EQ(m.editing(), 0);
    graphD->editAnswer = 0;
    ASSERT_EQ(m.edit(g), 0);
    EXPECT_EQ(m.editing(), 1);
    EXPECT_EQ(set.editing(), 1);
    // The new node gives the graph a change of its own, so the empty record of sent changes below
    // comes from the failed set and not from a lack of changes.
    new FINode(&m, String("N"));
    set.saveAnswer = -1;
    EXPECT_EQ(m.save(), -1);
    EXPECT_EQ(set.saves, 1);
    // If the graph were sent first, a failing set would leave the graph saved and its properties
    // not, and a repeated save would start from a half-done state.
    EXPECT_TRUE(graphD->sent.empty()) << "an editing property set is saved first";
    set.saveAnswer = 0;
    EXPECT_EQ(m.save(), 0);
    EXPECT_EQ(graphD->sent.size(), 1u);
    m.clear();
    // Clearing the file info ends the edit of the linked set along with its own.
    EXPECT_EQ(set.editing(), 0);
    m.setPropertySet(nullptr);
}

TEST_F(FIGraphTest, LookUpsNarrowThePartAndMatchTheIdOrTheSourceId) {
    storeExample(g);
    ASSERT_EQ(fi.load(g), 0);
    const Node storedN(n.id);
    const Segment storedS2(s2.id);
    const ConnectedNode storedC(c.id);
    const Connector storedK(k.id);
    // The handle is of the general kind here, so the look-up has to find out what the part is
    // before it can choose the list to search.
    EXPECT_EQ(fi.findGraphComponent(GraphComponent(storedN.get())), fi.findNode(n.id));
    EXPECT_EQ(fi.findGraphComponent(GraphComponent(storedS2.get())), fi.findSegment(s2.id));
    EXPECT_EQ(fi.findGraphComponent(GraphComponent(storedC.get())), fi.findConnectedNode(c.id));
    EXPECT_EQ(fi.findGraphComponent(GraphComponent()), nullptr);
    EXPECT_EQ(fi.findGraphComponent(n.id), fi.findNode(n.id));
    EXPECT_EQ(fi.findGraphComponent(k.id), nullptr) << "a connector is no graph component";
    EXPECT_EQ(fi.findPart(DiagramPart(storedK.get())), fi.findConnector(k.id));
    EXPECT_EQ(fi.findPart(DiagramPart(storedS2.get())), fi.findSegment(s2.id));
    const ORB_Sequence<CompLabel> labels = storedN.get()->labels();
    ASSERT_EQ(labels.length, 1);
    // Labels are parts as well, although they are no components. The handle comes from the stored
    // node, and the answer must be the record below the loaded node.
    EXPECT_EQ(fi.findPart(DiagramPart(labels[0].get())), fi.findNode(n.id)->labels.at(0));
    EXPECT_EQ(fi.findPart(DiagramPart()), nullptr);
    EXPECT_EQ(fi.findNode(Node()), nullptr);
    EXPECT_EQ(fi.findConnector(storedK), fi.connectors().at(0));
    // A valid identifier that no record has, neither as its own nor as its source, gives nullptr
    // just as a null handle does.
    EXPECT_EQ(fi.findNode(Node(newId("Node"))), nullptr);
    EXPECT_EQ(fi.diagram(), asDiagram(g));
}

TEST_F(FIGraphTest, AFileChangeOfTheGraphRebindsIt) {
    ORB_Sequence<FileChange> changes;
    FileChange* unrelated = changes.at(0, 1);
    // The first pair concerns another graph, so the search must go on to the second pair and must
    // not take the first new identifier it meets.
    unrelated->first = newId("Graph");
    unrelated->second = newId("Graph");
    FileChange* own = changes.at(1, 1);
    // In a file change, first is the identifier the graph had and second the one it gets. The
    // current graph is compared with first alone.
    own->first = g.objectId();
    own->second = otherGraph.objectId();
    fi.applyItemChanges(Item(), String("x"), ORB_Sequence<ItemChange>(), changes);
    EXPECT_EQ(fi.graph(), otherGraph);
    // The binding moves while the edit goes on: the flag that SetUp raised is still set, so
    // changes made before can be saved afterwards.
    EXPECT_EQ(fi.editing(), 1);
}

}  // namespace
}  // namespace figraph_test
}  // namespace graphtest
