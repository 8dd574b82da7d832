// The rows of the diagram contents served as the ORB serves them, over their test
// implementations: "labels()" under "Component" reaches a connector; "loadGraph" and
// "loadMatrix" on a gone target answer 0 and empty sequences; "saveGraph" sends only what its
// own call set; the graph records arrive field for field; an input sequence sent with the count
// 0 arrives empty; "loadRowData" with an
// empty selection answers an empty row-data sequence. Then the row-data records and the
// reference kinds.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "repository/fileinfo/FIGraph.h"
#include "repository/fileinfo/FIMatrix.h"
#include "repository/generated/MatrixTransfer.h"
#include "repository/testimpl/Connector_proxy.h"
#include "repository/testimpl/Graph_proxy.h"
#include "repository/testimpl/Matrix_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_calls_test {

namespace {

using namespace repositorytest;

// An int 0 followed by `count` empty sequences, as one record.
std::string zeroThenEmpty(int count) {
    // Eight hex digits and the terminating zero.
    char header[9];
    // The record header is the high bit plus the byte length of what follows, four bytes for the
    // int and four for each sequence. With a count of 7 that is 4 * 8 = 32, so the header reads
    // "80000020".
    snprintf(header, sizeof header, "%08x", 0x80000000u | static_cast<unsigned>(4 * (count + 1)));
    std::string body = header;
    // Runs count + 1 times, because the leading int takes a word too. An empty sequence is nothing
    // but its zero count, so the int and the sequences look the same here.
    for (int i = 0; i <= count; ++i) body += "00000000";
    return body;
}

using DiagramCallsTest = RepositoryTest;

// The call names Component as the class while the target is a Connector, so the row has to find
// the Component part inside the more derived object.
TEST_F(DiagramCallsTest, LabelsThroughComponentReachTheConnector) {
    const Connector connector(idOf("Connector", 1));
    *connector.get()->Component_proxy::answer1.at(0, 1) = CompLabel(idOf("CompLabel", 2));
    const Reply reply = call("Component", 1, idOf("Connector", 1));
    // The call is recorded once and under "Component", which shows that the base class's method
    // ran on this very connector.
    EXPECT_EQ(connector.get()->calls, (std::vector<Call>{{"Component", 1}}));
    ORB_Sequence<CompLabel> labels;
    reply.decoder()->stream() >> labels;
    ASSERT_EQ(labels.length, 1);
    EXPECT_EQ(*labels.at(0, 0), CompLabel(idOf("CompLabel", 2)));
}

// Both objects are marked deleted but still hold answers, so a call that got through to them would
// show up in the reply.
TEST_F(DiagramCallsTest, LoadingAGoneDiagramAnswersZeroAndEmptySequences) {
    const Graph graph(idOf("Graph", 3));
    const Matrix matrix(idOf("Matrix", 4));
    // The casts bring both pointers to their common base, since the braced list needs one element
    // type.
    for (TestImplementation* gone : {static_cast<TestImplementation*>(graph.get()),
                                     static_cast<TestImplementation*>(matrix.get())})
        gone->fetchState = ORB_proxy::kDeleted;
    // The -1 and the one-element sequences differ from the expected zeros. Without them, a reply
    // taken from the implementation could pass for the answer of a gone target.
    graph.get()->answer4 = -1;
    *graph.get()->answer4_nodes.at(0, 1) = Node(idOf("Node", 5));
    matrix.get()->answer2 = -1;
    *matrix.get()->answer2_rows.at(0, 1) = Row(idOf("Row", 6));
    // Seven output sequences for the graph and five for the matrix, so the bodies start with
    // "80000020" and "80000018".
    EXPECT_EQ(call("Graph", 4, idOf("Graph", 3)).body, zeroThenEmpty(7));
    EXPECT_EQ(call("Matrix", 2, idOf("Matrix", 4)).body, zeroThenEmpty(5));
    // The replies alone do not show who produced the zeros; the empty call lists show that neither
    // implementation was asked.
    EXPECT_TRUE(graph.get()->calls.empty());
    EXPECT_TRUE(matrix.get()->calls.empty());
}

// Two calls go to the same graph, the first answering one item change and the second none. A
// result kept from the first call would appear in the second reply.
TEST_F(DiagramCallsTest, ASecondSaveGraphSendsOnlyItsOwnItemChanges) {
    const Graph graph(idOf("Graph", 7));
    ItemDelta delta;
    delta.first = idOf("Item", 8);
    delta.second = idOf("Item", 9);
    *graph.get()->answer5_itemChanges.at(0, 1) = delta;
    // Method 5 takes seven input sequences, and a bare count of 0 stands for each one.
    const auto sevenEmpty = [](ORB_ostream& s) {
        for (int i = 0; i < 7; ++i) s << 0;
    };
    const Reply first = call("Graph", 5, idOf("Graph", 7), sevenEmpty);
    // Makes sure the first reply really carried the delta; otherwise the comparison after the
    // second call would prove nothing.
    EXPECT_NE(first.body, zeroThenEmpty(1));
    graph.get()->answer5_itemChanges = ORB_Sequence<ItemDelta>();
    EXPECT_EQ(call("Graph", 5, idOf("Graph", 7), sevenEmpty).body, zeroThenEmpty(1));
}

// Fills some fields of each record and leaves others at their defaults, so that a field read in
// the wrong place would disturb a neighbour that is checked below.
TEST_F(DiagramCallsTest, TheGraphRecordsArriveFieldForField) {
    const Graph graph(idOf("Graph", 30));
    const auto records = [](ORB_ostream& s) {
        ORB_Sequence<FINode> nodes;
        FINode* node = nodes.at(0, 1);
        node->id = idOf("Node", 31);
        node->type = "Class";
        node->y = 20.5f;
        ORB_Sequence<FIConnector> connectors;
        FIConnector* connector = connectors.at(0, 1);
        connector->fromId = idOf("Node", 31);
        connector->toId = idOf("Segment", 33);
        connector->endy = -1;
        ORB_Sequence<FIConnectedNode> connectedNodes;
        FIConnectedNode* cono = connectedNodes.at(0, 1);
        cono->fromId = idOf("Segment", 33);
        cono->sizex = 4;
        ORB_Sequence<FISegment> segments;
        FISegment* segment = segments.at(0, 1);
        segment->id = idOf("Segment", 33);
        segment->state = 2;
        segment->connectorId = idOf("Connector", 32);
        segment->nextId = idOf("Segment", 34);
        segment->starty = 6;
        // The order must match the method's parameters: nodes, connectors, connected nodes,
        // segments, then three sequences sent as the count 0 to make up the seven.
        s << nodes << connectors << connectedNodes << segments << 0 << 0 << 0;
    };
    call("Graph", 5, idOf("Graph", 30), records);
    ASSERT_EQ(graph.get()->calls5.size(), 1u);
    const auto& arrived = graph.get()->calls5[0];
    ASSERT_EQ(arrived.nodeChanges.length, 1);
    EXPECT_EQ(arrived.nodeChanges[0].id, idOf("Node", 31));
    EXPECT_EQ(arrived.nodeChanges[0].type, String("Class"));
    // 20.5 and the other floats used here are exact in binary, so they can be compared for
    // equality after the trip.
    EXPECT_EQ(arrived.nodeChanges[0].y, 20.5f);
    ASSERT_EQ(arrived.connectorChanges.length, 1);
    EXPECT_EQ(arrived.connectorChanges[0].fromId, idOf("Node", 31));
    EXPECT_EQ(arrived.connectorChanges[0].toId, idOf("Segment", 33));
    EXPECT_EQ(arrived.connectorChanges[0].endy, -1.0f);
    ASSERT_EQ(arrived.connectedNodeChanges.length, 1);
    EXPECT_EQ(arrived.connectedNodeChanges[0].fromId, idOf("Segment", 33));
    EXPECT_EQ(arrived.connectedNodeChanges[0].sizex, 4.0f);
    ASSERT_EQ(arrived.segmentChanges.length, 1);
    const FISegment& segment = arrived.segmentChanges[0];
    EXPECT_EQ(segment.state, 2);
    EXPECT_EQ(segment.connectorId, idOf("Connector", 32));
    // The sender never set this identifier, and it arrives nil between two neighbours that were
    // set.
    EXPECT_TRUE(segment.previousId.isNil());
    EXPECT_EQ(segment.nextId, idOf("Segment", 34));
    EXPECT_EQ(segment.starty, 6.0f);
    // Only the connector's identifier was filled in; the pointer beside it stays null on arrival.
    EXPECT_EQ(segment.connector, nullptr);
}

// The call with one row comes first on purpose: if the argument kept its contents between calls,
// the second call would still see Row 11.
TEST_F(DiagramCallsTest, AnInputSequenceWithTheCountZeroArrivesEmpty) {
    const Matrix matrix(idOf("Matrix", 10));
    const auto oneRow = [](ORB_ostream& s) {
        ORB_Sequence<FIRow> rows;
        FIRow* row = rows.at(0, 1);
        row->id = idOf("Row", 11);
        row->previousId = idOf("Row", 21);
        row->height = 12.5f;
        // Method 3 takes five input sequences, the rows and four empty ones.
        s << rows << 0 << 0 << 0 << 0;
    };
    call("Matrix", 3, idOf("Matrix", 10), oneRow);
    call("Matrix", 3, idOf("Matrix", 10), [](ORB_ostream& s) {
        for (int i = 0; i < 5; ++i) s << 0;
    });
    ASSERT_EQ(matrix.get()->calls3.size(), 2u);
    ASSERT_EQ(matrix.get()->calls3[0].rowChanges.length, 1);
    const FIRow& arrived = matrix.get()->calls3[0].rowChanges[0];
    EXPECT_EQ(arrived.id, idOf("Row", 11));
    EXPECT_EQ(arrived.previousId, idOf("Row", 21));
    EXPECT_TRUE(arrived.nextId.isNil());
    EXPECT_EQ(arrived.height, 12.5f);
    EXPECT_EQ(matrix.get()->calls3[1].rowChanges.length, 0);
}

// The first call is the counterpart with one selection and a filled answer, which shows that rows
// do reach the reply.
TEST_F(DiagramCallsTest, LoadRowDataWithAnEmptySelectionAnswersAnEmptySequence) {
    const Matrix matrix(idOf("Matrix", 12));
    RowData data;
    data.row = Row(idOf("Row", 13));
    *matrix.get()->answer4_rows.at(0, 1) = data;
    const auto oneSelection = [](ORB_ostream& s) {
        ORB_Sequence<RowItemSelection> selections;
        selections.at(0, 1)->labelType = "name";
        s << selections;
    };
    EXPECT_NE(call("Matrix", 4, idOf("Matrix", 12), oneSelection).body, zeroThenEmpty(1));
    // The answer is emptied between the calls, so rows in the second reply could only be left over
    // from the first.
    matrix.get()->answer4_rows = ORB_Sequence<RowData>();
    EXPECT_EQ(call("Matrix", 4, idOf("Matrix", 12), [](ORB_ostream& s) { s << 0; }).body, zeroThenEmpty(1));
    ASSERT_EQ(matrix.get()->calls4.size(), 2u);
    EXPECT_EQ(matrix.get()->calls4[0].itemSelections.length, 1);
    EXPECT_EQ(matrix.get()->calls4[1].itemSelections.length, 0);
}

// Writes and reads the sequence directly through the streams, without a call, down to three
// levels: row, cell, property value.
TEST_F(DiagramCallsTest, RowDataTravelsWithItsNestedSequences) {
    ORB_Sequence<RowData> sent;
    RowData* row = sent.at(0, 1);
    row->row = Row(idOf("Row", 14));
    *row->items.at(0, 1) = Item(idOf("Item", 15));
    CellData* cell = row->cells.at(0, 1);
    cell->cell = Cell(idOf("Cell", 16));
    *cell->properties.at(0, 1) = PropertyValue(idOf("PropertyValue", 17));
    orbtest::Encoder out;
    out.stream() << sent;
    ASSERT_TRUE(out.stream().good());
    orbtest::Decoder in(out.bytes());
    ORB_Sequence<RowData> received;
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    ASSERT_EQ(received.length, 1);
    EXPECT_EQ(received.at(0, 0)->row, Row(idOf("Row", 14)));
    ASSERT_EQ(received.at(0, 0)->items.length, 1);
    ASSERT_EQ(received.at(0, 0)->cells.length, 1);
    EXPECT_EQ(received.at(0, 0)->cells.at(0, 0)->cell, Cell(idOf("Cell", 16)));
    EXPECT_EQ(received.at(0, 0)->cells.at(0, 0)->properties.length, 1);
}

// Reading into a sequence is all or nothing: a failure part way must not leave the target half
// replaced.
TEST_F(DiagramCallsTest, ABrokenRowDataSequenceLeavesTheFormerContents) {
    ORB_Sequence<RowData> sent;
    sent.at(0, 1)->row = Row(idOf("Row", 18));
    sent.at(1, 1)->row = Row(idOf("Row", 19));
    orbtest::Encoder out;
    out.stream() << sent;
    ASSERT_TRUE(out.stream().good());
    // Everything but the second row's last sequence count.
    std::vector<char> bytes = out.bytes();
    // Cutting four bytes removes exactly one count, so the first row can still be read in full and
    // the failure comes only in the second.
    bytes.resize(bytes.size() - 4);
    orbtest::Decoder in(bytes);
    ORB_Sequence<RowData> target;
    // Row 20 appears in neither sent row, so the old contents can be told from anything decoded.
    target.at(0, 1)->row = Row(idOf("Row", 20));
    in.stream() >> target;
    EXPECT_FALSE(in.stream().good());
    // A length of 1 with Row 20 rules out both a cleared target and one holding the readable Row
    // 18.
    ASSERT_EQ(target.length, 1);
    EXPECT_EQ(target.at(0, 0)->row, Row(idOf("Row", 20)));
}

// The two directions are inverse only for the three known kinds; everything else falls back to a
// fixed value in each direction.
TEST(RepositoryRefKind, TranslatesBothWays) {
    const struct { int kind, repository; } known[] = {{0, 2}, {1, 3}, {2, 4}};
    for (const auto& k : known) {
        EXPECT_EQ(toRepositoryRefKind(k.kind), k.repository) << k.kind;
        EXPECT_EQ(fromRepositoryRefKind(toRepositoryRefKind(k.kind)), k.kind) << k.kind;
    }
    // Any kind outside 0 to 2 tried here becomes 0, which is not the repository value of a known
    // kind.
    for (int other : {-1, 3, 5}) EXPECT_EQ(toRepositoryRefKind(other), 0) << other;
    // Repository value 1 gives kind 0, just as 2 does, so going back from it yields 2 and not 1.
    EXPECT_EQ(fromRepositoryRefKind(1), 0);
    // Unknown repository values become kind 1. An unknown kind therefore does not survive both
    // steps: -1 turns into 0 and then into 1.
    for (int other : {0, 5, -1}) EXPECT_EQ(fromRepositoryRefKind(other), 1) << other;
}

}  // namespace

}  // namespace diagram_calls_test
