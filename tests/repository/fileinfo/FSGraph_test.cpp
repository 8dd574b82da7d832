// Tests of the graph diagram file: the example graph written line by line, its CR LF and LF
// forms read back into an equal graph, the nesting of connected nodes, segments in chain order,
// connector ends resolved through the identifiers read, the order of nodes and connectors,
// reading after what the graph holds, every failure of reading a file, the refusal to write
// content without a faithful form (a connected node on nothing or in a ring, segment chains that
// come back, split or leave their connector) with no file made, the failures of writing, and a
// graph loaded from the repository written and read back. Every file written is read back with
// as many records as were written.
#include "GraphFixture.h"

#include "orb/ImpDescriptor.h"
#include "orb/ProcessImplemId.h"
#include "repository/fileinfo/FSLabel.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace graphtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace fsgraph_test {
namespace {

// Builds graphs record by record, saves them to files in a temporary directory and loads these
// into a second graph, attached to otherGraph, to compare. Most tests go through savedFaithfully,
// which saves, checks by recordCounts that no record was lost and hands back the text for line
// checks. Loaded records have new identifiers but are still found by the written ones, which is
// how the tests pair them. Failures show as a result of -1 and messages in the exception handler,
// which the failure tests clear between calls. The constant is there for its initialiser, which
// registers the VerboseMessages environment at program start.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The whole first line including its line feed, so the tests append the node count directly. A
// first line that differs in one digit is refused.
constexpr char kMagicLine[] = "@(#)GRAPH 1.0\n";

std::string idLine(const OBID& id) {
    return std::string(id.asString().chars()) + "\n";
}

// The record of a node without properties, labels or connected nodes.
std::string nodeLines(const char* type, const char* place = "0\n0\n0\n0\n") {
    // Identifier, property count 0, type, label count 0, connected-node count 0, then the place as
    // four lines. A shorter place gives a record that stops early.
    return idLine(newId("Node")) + "0\n" + type + "\n0\n0\n" + place;
}

// Puts a CR before each LF, so a line "0" ends in CR LF; text without line feeds comes back
// unchanged.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The numbers of records of each kind: "nodes connected-nodes connectors segments labels".
std::string recordCounts(const FIGraph& graph) {
    // Labels are summed over what components() holds. The example graph, one node with one label,
    // gives "1 0 0 0 1".
    int labels = 0;
    for (int i = 0; i < graph.components().count(); ++i) labels += graph.components().at(i)->labels.count();
    return std::to_string(graph.nodes().count()) + " " + std::to_string(graph.connectedNodes().count()) + " " +
           std::to_string(graph.connectors().count()) + " " + std::to_string(graph.segments().count()) + " " +
           std::to_string(labels);
}

class FSGraphTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // An empty graph attached for editing is enough to add records to; nothing is loaded from
        // g here.
        ASSERT_EQ(fs.attachForEdit(g), 0) << raisedText();
    }
    std::string path(const char* name) const { return dir.file(name); }
    // Kept in the order raised, so that a system error can be required to come before the error
    // that reports it.
    static std::vector<int> severities() {
        std::vector<int> found;
        for (const Raised& entry : raised()) found.push_back(entry.severity);
        return found;
    }
    static bool exists(const std::string& file) { return std::ifstream(file).good(); }
    // A graph of the other graph's, which reads a file.
    void attachReader(FSGraph& reader) { ASSERT_EQ(reader.attachForEdit(otherGraph), 0) << raisedText(); }

    // Saves graph to the file and reads it back into a graph of its own: the file loads, with as
    // many records of each kind as graph holds. Answers the file's text.
    std::string savedFaithfully(FSGraph& graph, const std::string& file) {
        // Expectations rather than assertions, since a function that returns a value cannot use
        // the asserting kind: after a failed save the reading still runs and is reported too.
        EXPECT_EQ(graph.save(PathName(file.c_str())), 0) << raisedText();
        FSGraph reader;
        attachReader(reader);
        EXPECT_EQ(reader.load(PathName(file.c_str())), 0) << raisedText();
        EXPECT_EQ(recordCounts(reader), recordCounts(graph)) << testsupport::TempDir::read(file);
        reader.clear();
        return testsupport::TempDir::read(file);
    }

    // In fs: node "Class" at 10, 20.5 of size 100, 50 with a label "name" = "Foo" holding one
    // reference of scope 1 to the whole text.
    void buildExample() {
        node = new FINode(&fs, String("Class"));
        node->x = 10;
        node->y = 20.5f;
        node->sizex = 100;
        node->sizey = 50;
        label = new FILabel(node, String("name"));
        label->setValue(String("Foo"));
        ref = new FICompItemRef(label, String("Class"), -1, -1, FICompItemRef::kSystemScope);
    }

    FINode* node = nullptr;
    FILabel* label = nullptr;
    FICompItemRef* ref = nullptr;
};

TEST_F(FSGraphTest, TheExampleIsWrittenLineByLine) {
    buildExample();
    const std::string nil = idLine(OBID::nil());
    // After the node count come identifier, property count 0, type and label count 1; the label
    // with its line count and reference count; the reference with nil for both qualifiers. Then
    // the node goes on with 0 connected nodes and its place 10, 20.5, 100, 50. The last 0 is the
    // connector count.
    const std::string expected = std::string(kMagicLine) + "1\n" + idLine(node->id) + "0\nClass\n1\n" +
                                 idLine(label->id) + "0\nname\n1\nFoo\n1\n" + idLine(ref->id) + "0\n" + nil +
                                 "Class\n1\n" + nil + "-1\n-1\n0\n10\n20.5\n100\n50\n0\n";
    EXPECT_EQ(savedFaithfully(fs, path("example.grf")), expected);
}

TEST_F(FSGraphTest, BothLineEndsReadBackIntoAnEqualGraph) {
    buildExample();
    const std::string lines = savedFaithfully(fs, path("example.grf"));
    // The second form has to give the same texts and numbers, so a CR may not remain in "Class" or
    // stop a count from being read.
    for (const std::string& text : {lines, crlf(lines)}) {
        dir.write("read.grf", text);
        FSGraph reader;
        attachReader(reader);
        ASSERT_EQ(reader.load(PathName(path("read.grf").c_str())), 0) << raisedText();
        ASSERT_EQ(reader.nodes().count(), 1);
        FINode* read = reader.nodes().at(0);
        EXPECT_EQ(read->type, String("Class"));
        EXPECT_EQ(read->x, 10.0f);
        EXPECT_EQ(read->y, 20.5f);
        EXPECT_EQ(read->sizex, 100.0f);
        EXPECT_EQ(read->sizey, 50.0f);
        EXPECT_EQ(read->sourceId, node->id);
        EXPECT_NE(read->id, node->id);
        EXPECT_EQ(read->id.extra, static_cast<uint32_t>(kProjectTableId));
        EXPECT_EQ(read->state, FIObject::kCreated);
        EXPECT_EQ(stateList(reader.nodeChanges()), "1");
        ASSERT_EQ(read->labels.count(), 1);
        const FILabel* readLabel = read->labels.at(0);
        EXPECT_EQ(readLabel->type, String("name"));
        EXPECT_EQ(readLabel->value, String("Foo"));
        EXPECT_EQ(readLabel->state, FIObject::kCreated);
        ASSERT_EQ(readLabel->itemRefs.count(), 1);
        const FICompItemRef* readRef = readLabel->itemRefs.at(0);
        // The name is not in the file: begin and length of -1 select the whole text when it is cut
        // from the label.
        EXPECT_EQ(readRef->name, String("Foo"));
        EXPECT_EQ(readRef->itemType, String("Class"));
        EXPECT_EQ(readRef->scope, FICompItemRef::kSystemScope);
        EXPECT_EQ(readRef->nameBegin, -1);
        EXPECT_EQ(readRef->nameLength, -1);
        EXPECT_TRUE(readRef->qualifierItem.isNull());
        EXPECT_EQ(reader.connectors().count(), 0);
        EXPECT_EQ(reader.findNode(Node(node->id)), read) << "found by its former identifier";
        reader.clear();
    }
}

TEST_F(FSGraphTest, AnEmptyGraphIsTheMagicAndTwoZeros) {
    // The zeros count nodes and connectors. Connected nodes and segments have no count at this
    // level, as they stand inside the record that carries them.
    EXPECT_EQ(savedFaithfully(fs, path("empty.grf")), std::string(kMagicLine) + "0\n0\n");
}

TEST_F(FSGraphTest, ConnectedNodesAreNestedUnderWhatTheyHangOn) {
    FINode* n1 = new FINode(&fs, String("N"));
    FIConnectedNode* outer = new FIConnectedNode(&fs, String("outer"), n1);
    outer->x = 1;
    outer->sizey = 4;
    FIConnectedNode* inner = new FIConnectedNode(&fs, String("inner"), outer);
    inner->x = 5;
    FIConnector* k = new FIConnector(&fs, String("K"), n1, n1);
    FISegment* s = new FISegment(&fs, String("s"), k, nullptr);
    s->startx = 9;
    // Hung on a segment, so this record is nested two deep on the connector side: connector,
    // segment, connected node. The constructor enters it in fs; no pointer is needed here.
    new FIConnectedNode(&fs, String("on segment"), s);
    const std::string text = savedFaithfully(fs, path("nested.grf"));
    // A nested record comes before the place of the record around it. So the file has the place of
    // inner first, 5 0 0 0, then that of outer, 1 0 0 4, and last that of N, four zeros.
    const std::string nodeRecord = idLine(n1->id) + "0\nN\n0\n1\n" + idLine(outer->id) + "0\nouter\n0\n1\n" +
                                   idLine(inner->id) + "0\ninner\n0\n0\n5\n0\n0\n0\n1\n0\n0\n4\n0\n0\n0\n0\n";
    // Only the start is compared; the 2 is the length of the node count line, "1" with its line
    // feed.
    EXPECT_EQ(text.substr(0, std::string(kMagicLine).size() + 2 + nodeRecord.size()),
              std::string(kMagicLine) + "1\n" + nodeRecord);
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(path("nested.grf").c_str())), 0) << raisedText();
    FIConnectedNode* readOuter = reader.findConnectedNode(outer->id);
    FIConnectedNode* readInner = reader.findConnectedNode(inner->id);
    ASSERT_NE(readOuter, nullptr);
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(readOuter->from, reader.findNode(n1->id));
    EXPECT_EQ(readInner->from, readOuter);
    EXPECT_EQ(readInner->fromId, readOuter->id);
    EXPECT_EQ(readOuter->sizey, 4.0f);
    EXPECT_EQ(readInner->x, 5.0f);
    ASSERT_EQ(reader.segments().count(), 1);
    EXPECT_EQ(reader.segments().at(0)->startx, 9.0f);
    ASSERT_EQ(reader.segments().at(0)->connectedNodes.count(), 1);
    EXPECT_EQ(reader.segments().at(0)->connectedNodes.at(0)->type, String("on segment"));
    // All three connected nodes, the one on the segment included, are new to this graph.
    EXPECT_EQ(stateList(reader.connectedNodeChanges()), "1 1 1");
    EXPECT_TRUE(linksKept(reader));
}

TEST_F(FSGraphTest, SegmentsAreWrittenAlongTheChainWithFiveDigits) {
    FINode* n1 = new FINode(&fs, String("N"));
    FIConnector* k = new FIConnector(&fs, String("K"), n1, n1);
    k->width = 0.33333333f;
    // Listed s3, s1, s2; chained s1 -> s2 -> s3.
    FISegment* s3 = new FISegment(&fs, String("s3"), k, nullptr);
    // A segment made without a previous one goes to the head: s3 alone, then s1 s3, and with s2
    // put after s1 the chain is s1 s2 s3.
    FISegment* s1 = new FISegment(&fs, String("s1"), k, nullptr);
    FISegment* s2 = new FISegment(&fs, String("s2"), k, s1);
    s1->startx = 1.2345678f;
    // Five significant digits turn 123456 into 1.2346e+05, which is read back as 123460. The 0.125
    // below has three digits and comes through unchanged.
    s2->starty = 123456.0f;
    s3->startx = 0.125f;
    ASSERT_EQ(chainText(*k), "s1 s2 s3");
    const std::string text = savedFaithfully(fs, path("chain.grf"));
    // The connector's identifier, 0 properties, type, 0 labels, both ends, three numbers of which
    // the width is first, and the segment count 3.
    const std::string connectorHead = idLine(k->id) + "0\nK\n0\n" + idLine(n1->id) + idLine(n1->id) + "0.33333\n0\n0\n3\n";
    const std::size_t at = text.find(connectorHead);
    ASSERT_NE(at, std::string::npos) << text;
    // Nothing follows the last segment, so the comparison takes the text to its end.
    EXPECT_EQ(text.substr(at + connectorHead.size()),
              idLine(s1->id) + "0\ns1\n0\n0\n1.2346\n0\n" + idLine(s2->id) + "0\ns2\n0\n0\n0\n1.2346e+05\n" +
                  idLine(s3->id) + "0\ns3\n0\n0\n0.125\n0\n");
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(path("chain.grf").c_str())), 0) << raisedText();
    ASSERT_EQ(reader.connectors().count(), 1);
    FIConnector* read = reader.connectors().at(0);
    EXPECT_EQ(chainText(*read), "s1 s2 s3");
    EXPECT_EQ(stateList(reader.segmentChanges()), "1 1 1");
    EXPECT_EQ(read->firstSegment()->startx, 1.2346f);
    EXPECT_EQ(read->firstSegment()->next->starty, 123460.0f);
    EXPECT_EQ(read->width, 0.33333f);
    EXPECT_TRUE(linksKept(reader));
}

TEST_F(FSGraphTest, ConnectorEndsResolveThroughTheIdentifiersRead) {
    FINode* a = new FINode(&fs, String("A"));
    FIConnector* carrier = new FIConnector(&fs, String("carrier"), a, a);
    FISegment* s = new FISegment(&fs, String("s"), carrier, nullptr);
    // Ends on a segment, which is written inside another connector's record, so the end can be
    // found only by identifier.
    FIConnector* k = new FIConnector(&fs, String("K"), a, s);
    // An end naming a component that is not in the file.
    FIConnector* dangling = new FIConnector(&fs, String("dangling"), a, nullptr);
    const OBID elsewhere = newId("Node", kOtherTableId);
    // Only the identifier is set; the pointer stays null. Saving writes the identifier.
    dangling->toId = elsewhere;
    savedFaithfully(fs, path("ends.grf"));
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(path("ends.grf").c_str())), 0) << raisedText();
    FIConnector* readK = reader.findConnector(k->id);
    FINode* readA = reader.findNode(a->id);
    FISegment* readS = reader.findSegment(s->id);
    ASSERT_NE(readK, nullptr);
    EXPECT_EQ(readK->from, readA);
    EXPECT_EQ(readK->to, readS);
    EXPECT_EQ(readK->fromId, readA->id);
    EXPECT_EQ(readK->toId, readS->id);
    // carrier, K and dangling all leave A; an unresolved end does not keep the other end from
    // being linked.
    EXPECT_EQ(readA->connectorsOut.count(), 3);
    EXPECT_EQ(readS->connectorsIn.count(), 1);
    FIConnector* readDangling = reader.findConnector(dangling->id);
    EXPECT_EQ(readDangling->to, nullptr);
    OBID moved = elsewhere;
    moved.extra = static_cast<uint32_t>(kProjectTableId);
    EXPECT_EQ(readDangling->toId, moved) << "as read, in this graph's table";
    // An end that names nothing in the file is not an error and raises no message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FSGraphTest, UnresolvedConnectorEndsAreMovedIntoTheRunningRepository) {
    // Identifiers written by another server: one of another implementation, one without any.
    const OBID foreign = OBID::create("Node", makeImplemId(4, 1), kOtherTableId);
    const OBID unplaced = OBID::create("Segment", 0, kOtherTableId);
    FIConnector* loose = new FIConnector(&fs, String("loose"), nullptr, nullptr);
    // With both pointers null, these identifiers are all that the file says about the ends.
    loose->fromId = foreign;
    loose->toId = unplaced;
    savedFaithfully(fs, path("loose.grf"));
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(path("loose.grf").c_str())), 0) << raisedText();
    const FIConnector* read = reader.findConnector(loose->id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->from, nullptr);
    EXPECT_EQ(read->to, nullptr);
    OBID from = foreign;
    // A foreign implementation is replaced along with the table; where the implementation is 0,
    // only the table changes.
    from.implemId = theImplemId;
    from.extra = static_cast<uint32_t>(kProjectTableId);
    OBID to = unplaced;
    to.extra = static_cast<uint32_t>(kProjectTableId);
    EXPECT_EQ(read->fromId, from) << "this program's implementation, this graph's table";
    EXPECT_EQ(read->toId, to) << "no implementation stays none";
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FSGraphTest, NodesAndConnectorsComeBackInTheReverseOrder) {
    for (const char* type : {"A", "B", "C"}) new FINode(&fs, String(type));
    for (const char* type : {"k", "l"}) new FIConnector(&fs, String(type), fs.nodes().at(0), fs.nodes().at(1));
    savedFaithfully(fs, path("order.grf"));
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(path("order.grf").c_str())), 0) << raisedText();
    // The writing turns the order round: nodes are written last first and read in the order of the
    // file, as the cases of the reading test below show with A B staying A B.
    EXPECT_EQ(types(reader.nodes()), "C B A");
    EXPECT_EQ(types(reader.connectors()), "l k");
    // Read once more, the records follow those the graph holds.
    ASSERT_EQ(reader.load(PathName(path("order.grf").c_str())), 0) << raisedText();
    EXPECT_EQ(types(reader.nodes()), "C B A C B A");
    // k starts at A, node 0 of fs. In the doubled list A stands at 2 and 5, so the written
    // identifier leads to the record of the second load.
    EXPECT_EQ(reader.findConnector(fs.connectors().at(0)->id)->from, reader.nodes().at(5)) << "the last read wins";
}

TEST_F(FSGraphTest, EveryFailureOfReadingAFileHasItsMessages) {
    const std::string file = path("case.grf");
    const std::string nodesAB = nodeLines("A") + nodeLines("B");
    // A complete connected node with nothing hung on it and the place 1, 2, 3, 4, for cases in
    // which only the count is wrong.
    const std::string conoRecord = idLine(newId("ConnectedNode")) + "0\nC\n0\n0\n1\n2\n3\n4\n";
    // A load that fails still keeps the records made up to then, which kept lists. A negative
    // count reads records until the input runs out, so -1 before A and B keeps both and then
    // fails; a count that is no number reads none. Text after the promised records is not looked
    // at.
    struct Case {
        const char* what;
        std::string bytes;  // "-": no file at all
        int result;
        std::vector<int> severities;
        std::vector<int> numbers;  // of the messages other than the system error
        std::string inserted;      // by the last message; empty: the path
        const char* kept;          // the types of the nodes read
    } cases[] = {
        {"no file", "-", -1, {SYSERR, ERROR}, {10202}, "", ""},
        {"an empty file", "", -1, {ERROR}, {170001}, "", ""},
        {"a first line of 81 characters", std::string(81, 'x') + "\n0\n0\n", -1, {ERROR}, {170001}, "", ""},
        {"another last digit", "@(#)GRAPH 1.1\n0\n0\n", -1, {WARNING, ERROR}, {170005, 170006}, "@(#)GRAPH 1.1", ""},
        {"no records", std::string(kMagicLine) + "0\n0\n", 0, {}, {}, "", ""},
        {"no node count", kMagicLine, -1, {ERROR}, {170001}, "", ""},
        {"no connector count", std::string(kMagicLine) + "2\n" + nodesAB, -1, {ERROR}, {170001}, "", "A B"},
        {"a node count that is no number", std::string(kMagicLine) + "two\n" + nodesAB + "0\n", -1, {ERROR}, {170001},
         "", ""},
        {"more nodes promised than held", std::string(kMagicLine) + "3\n" + nodesAB, -1, {ERROR}, {170001}, "", "A B"},
        {"a negative node count", std::string(kMagicLine) + "-1\n" + nodesAB, -1, {ERROR}, {170001}, "", "A B"},
        {"a negative connected-node count",
         std::string(kMagicLine) + "1\n" + idLine(newId("Node")) + "0\nN\n0\n-1\n" + conoRecord + "0\n", -1, {ERROR},
         {170001}, "", "N"},
        {"more connected nodes promised than held",
         std::string(kMagicLine) + "1\n" + idLine(newId("Node")) + "0\nN\n0\n2\n" + conoRecord, -1, {ERROR},
         {170001}, "", "N"},
        {"a node cut short", std::string(kMagicLine) + "1\n" + idLine(newId("Node")) + "0\nA\n", -1, {ERROR}, {170001},
         "", "A"},
        {"a node whose place is cut", std::string(kMagicLine) + "1\n" + nodeLines("A", "1\n2\n") + "0\n", -1, {ERROR},
         {170001}, "", "A"},
        {"exactly the records promised", std::string(kMagicLine) + "2\n" + nodesAB + "0\nmore text\n", 0, {}, {}, "",
         "A B"},
    };
    for (const Case& c : cases) {
        // Takes away what an earlier case wrote, so that the marker "-" really means no file.
        std::remove(file.c_str());
        if (c.bytes != "-") dir.write("case.grf", c.bytes);
        FSGraph reader;
        attachReader(reader);
        // Attaching and earlier cases may have raised messages; only those of this load are to be
        // compared.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(reader.load(PathName(file.c_str())), c.result) << c.what;
        EXPECT_EQ(severities(), c.severities) << c.what << "\n" << raisedText();
        std::vector<int> numbers;
        for (const Raised& entry : raised()) {
            // The number of a system error depends on the platform, so only its severity and its
            // place in the order are checked.
            if (entry.severity != SYSERR) numbers.push_back(entry.number);
        }
        EXPECT_EQ(numbers, c.numbers) << c.what;
        if (!raised().empty()) {
            const std::string last = raised().back().text;
            EXPECT_NE(last.find(c.inserted.empty() ? file : c.inserted), std::string::npos) << c.what << ": " << last;
        }
        EXPECT_EQ(types(reader.nodes()), c.kept) << c.what;
        // Reading that breaks off must still leave the links between the records consistent.
        EXPECT_TRUE(linksKept(reader)) << c.what;
    }
    // A negative segment count reads segments until the input fails.
    const std::string segment = idLine(newId("Segment")) + "0\ns\n0\n0\n1\n2\n";
    // The count -5 stands before two records. They are the same text with the same identifier, yet
    // both become segments of the chain.
    dir.write("case.grf", std::string(kMagicLine) + "0\n1\n" + idLine(newId("Connector")) + "0\nK\n0\n" +
                              idLine(OBID::nil()) + idLine(OBID::nil()) + "1\n2\n3\n-5\n" + segment + segment);
    FSGraph reader;
    attachReader(reader);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(reader.load(PathName(file.c_str())), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170001});
    ASSERT_EQ(reader.connectors().count(), 1);
    EXPECT_EQ(chainText(*reader.connectors().at(0)), "s s");
    // So does a segment count promising more than the file holds.
    dir.write("case.grf", std::string(kMagicLine) + "0\n1\n" + idLine(newId("Connector")) + "0\nK\n0\n" +
                              idLine(OBID::nil()) + idLine(OBID::nil()) + "1\n2\n3\n3\n" + segment + segment);
    // A new graph, because loading adds to what a graph already holds and would count the earlier
    // segments too.
    FSGraph shorter;
    attachReader(shorter);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(shorter.load(PathName(file.c_str())), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170001});
    EXPECT_EQ(shorter.segments().count(), 2);
    // The warning names the line expected.
    dir.write("case.grf", "@(#)GRAPH 1.1\n0\n0\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(fs.load(PathName(file.c_str())), -1);
    ASSERT_EQ(raised().size(), 2u);
    EXPECT_NE(raised()[0].text.find("@(#)GRAPH 1.0"), std::string::npos) << raised()[0].text;
}

TEST_F(FSGraphTest, ContentWithoutAFaithfulFormIsNotWritten) {
    const std::string file = path("refused.grf");
    // Each case builds its graph by itself and answers the record whose identifier the message has
    // to contain.
    struct Case {
        const char* what;
        std::function<const FIObject*(FSGraph&)> build;  // answers the record named
    } cases[] = {
        {"a connected node on nothing",
         [](FSGraph& m) {
             new FINode(&m, String("N"));
             return static_cast<const FIObject*>(new FIConnectedNode(&m, String("C"), nullptr));
         }},
        {"a ring of connected nodes",
         [](FSGraph& m) {
             FINode* n1 = new FINode(&m, String("N"));
             FIConnectedNode* a = new FIConnectedNode(&m, String("a"), n1);
             FIConnectedNode* b = new FIConnectedNode(&m, String("b"), a);
             // Now a hangs on b and b on a: both have a carrier, but N no longer leads to either,
             // so nesting from the nodes would leave them out.
             a->setFrom(b);
             return static_cast<const FIObject*>(a);
         }},
        {"a segment chain that comes back",
         [](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             FISegment* a = new FISegment(&m, String("a"), k, nullptr);
             FISegment* b = new FISegment(&m, String("b"), k, a);
             FISegment* c = new FISegment(&m, String("c"), k, b);
             // The chain runs a, b, c and again b; the record named is the one met twice.
             c->setNext(b);
             return static_cast<const FIObject*>(b);
         }},
        {"a segment chain without head",
         [](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             FISegment* a = new FISegment(&m, String("a"), k, nullptr);
             FISegment* b = new FISegment(&m, String("b"), k, a);
             b->setNext(a);
             // With a before b and b before a, each has a previous segment and the chain has no
             // start.
             a->setPrevious(b);
             return static_cast<const FIObject*>(a);
         }},
        {"a connector with two chains",
         [](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             FISegment* a = new FISegment(&m, String("a"), k, nullptr);
             new FISegment(&m, String("b"), k, a);
             FISegment* c = new FISegment(&m, String("c"), k, nullptr);
             // c went to the head, giving c a b. Taken out it stands alone on K, and d put after
             // it makes a second chain beside a b.
             c->unlink();
             new FISegment(&m, String("d"), k, c);
             // The chain from firstSegment() is c -> d: a is the first segment off it.
             return static_cast<const FIObject*>(a);
         }},
        {"a segment without connector",
         [](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             new FISegment(&m, String("a"), k, nullptr);
             return static_cast<const FIObject*>(new FISegment(&m, String("loose"), nullptr, nullptr));
         }},
        {"a chain into another connector's segments",
         [](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             FIConnector* l = new FIConnector(&m, String("L"), nullptr, nullptr);
             FISegment* a = new FISegment(&m, String("a"), k, nullptr);
             FISegment* b = new FISegment(&m, String("b"), l, nullptr);
             // Following K's chain from a leads to b, which belongs to L, so b is named.
             a->setNext(b);
             return static_cast<const FIObject*>(b);
         }},
    };
    for (const Case& c : cases) {
        std::remove(file.c_str());
        FSGraph m;
        ASSERT_EQ(m.attachForEdit(g), 0);
        const FIObject* named = c.build(m);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(m.save(PathName(file.c_str())), -1) << c.what;
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170008}) << c.what << "\n" << raisedText();
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised()[0].text.find(file), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[0].text.find(named->id.asString().chars()), std::string::npos) << c.what << ": "
                                                                                          << raised()[0].text;
        EXPECT_FALSE(exists(file)) << c.what;
    }
    // A file that is there stays as it was.
    dir.write("refused.grf", "kept\n");
    FSGraph m;
    ASSERT_EQ(m.attachForEdit(g), 0);
    new FIConnectedNode(&m, String("C"), nullptr);
    EXPECT_EQ(m.save(PathName(file.c_str())), -1);
    // Opening for writing would already have emptied the file, so the check must be complete
    // before that.
    EXPECT_EQ(testsupport::TempDir::read(file), "kept\n");
}

// A line feed in a text that the file keeps on one line (a type, an item type, a property
// name) would make the file unreadable: such a graph is refused with the record named, no file
// is made and one that is there stays; values keep their line feeds.
TEST_F(FSGraphTest, ALineFeedInAOneLineTextIsNotWrittenAndTheFileKept) {
    const std::string file = path("refused.grf");
    // Written as a type this would take two lines, and a reader would find "Node" where the label
    // count of a node is due.
    const String broken("Class\nNode");
    struct Case {
        const char* what;
        std::function<const FIObject*(FSGraph&)> build;  // answers the record named
    } cases[] = {
        {"a node type", [&](FSGraph& m) { return new FINode(&m, broken); }},
        {"a connected node type",
         [&](FSGraph& m) { return new FIConnectedNode(&m, broken, new FINode(&m, String("N"))); }},
        {"a connector type", [&](FSGraph& m) { return new FIConnector(&m, broken, nullptr, nullptr); }},
        {"a segment type",
         [&](FSGraph& m) {
             FIConnector* k = new FIConnector(&m, String("K"), nullptr, nullptr);
             return new FISegment(&m, broken, k, nullptr);
         }},
        {"a label type",
         [&](FSGraph& m) { return new FILabel(new FINode(&m, String("N")), broken); }},
        {"an item type",
         [&](FSGraph& m) {
             FILabel* l = new FILabel(new FINode(&m, String("N")), String("name"));
             l->setValue(String("Foo"));
             return new FICompItemRef(l, broken, -1, -1, FICompItemRef::kSystemScope);
         }},
        {"a property name of a node",
         [&](FSGraph& m) {
             FINode* n = new FINode(&m, String("N"));
             n->setProperty(broken, String("v"));
             // The property is the record named here, not the node that has it; findProperty looks
             // it up by the same broken name.
             return n->findProperty(broken);
         }},
        {"a property name of a label",
         [&](FSGraph& m) {
             FILabel* l = new FILabel(new FINode(&m, String("N")), String("name"));
             l->setProperty(broken, String("v"));
             return l->findProperty(broken);
         }},
        {"a property name of an item reference",
         [&](FSGraph& m) {
             FILabel* l = new FILabel(new FINode(&m, String("N")), String("name"));
             l->setValue(String("Foo"));
             FICompItemRef* r = new FICompItemRef(l, String("Class"), -1, -1, FICompItemRef::kSystemScope);
             r->setProperty(broken, String("v"));
             return r->findProperty(broken);
         }},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to any failure reported up to the end of this pass.
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        FSGraph m;
        ASSERT_EQ(m.attachForEdit(g), 0);
        const FIObject* named = c.build(m);
        ASSERT_NE(named, nullptr);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(m.save(PathName(file.c_str())), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170009}) << raisedText();
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised()[0].text.find(file), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[0].text.find(named->id.asString().chars()), std::string::npos) << raised()[0].text;
        EXPECT_FALSE(exists(file));
        dir.write("refused.grf", "kept\n");
        // The second save meets a file that exists and must refuse in the same way without
        // touching it.
        EXPECT_EQ(m.save(PathName(file.c_str())), -1);
        EXPECT_EQ(testsupport::TempDir::read(file), "kept\n");
    }
    // Values are multi-line texts: their line feeds are kept.
    buildExample();
    label->setValue(String("two\nlines"));
    node->setProperty(String("doc"), String("more\nlines"));
    ExceptionHandler::instance().clear();
    // Each value takes two lines with a count of 2 before them, so the reader knows where it ends.
    savedFaithfully(fs, path("values.grf"));
}

TEST_F(FSGraphTest, WritingFailuresHaveTheirMessages) {
    buildExample();
    // The directory does not exist and save does not make it, so opening fails with the same pair
    // of messages as reading a missing file.
    const std::string file = path("missing/example.grf");
    EXPECT_EQ(fs.save(PathName(file.c_str())), -1);
    EXPECT_EQ(severities(), (std::vector<int>{SYSERR, ERROR}));
    ASSERT_EQ(raised().size(), 2u);
    EXPECT_EQ(raised()[1].number, 10202);
    EXPECT_NE(raised()[1].text.find(file), std::string::npos);
    ExceptionHandler::instance().clear();
    // 200 types of 100 characters are over 20000 characters, more than a usual stream buffer
    // holds, so writing reaches the device before the file is closed.
    for (int i = 0; i < 200; ++i) new FINode(&fs, String(std::string(100, 'n').c_str()));
    // On Linux /dev/full can be opened but refuses all written data for lack of space. It
    // therefore gives the error of writing, 170003, not that of opening.
    EXPECT_EQ(fs.save(PathName("/dev/full")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170003});
    EXPECT_NE(raised()[0].text.find("/dev/full"), std::string::npos);
}

TEST_F(FSGraphTest, AGraphLoadedFromTheRepositoryIsWrittenAndReadBackWithItsLabelsAndProperties) {
    fs.clear();
    storeExample(g);
    ASSERT_EQ(fs.load(g), 0) << raisedText();
    // Loading from the repository has to make the FS classes of the records, which are built from
    // stored objects, unlike the FI records the other tests add by hand.
    ASSERT_NE(dynamic_cast<FSNode*>(fs.nodes().at(0)), nullptr);
    ASSERT_NE(dynamic_cast<FSConnector*>(fs.connectors().at(0)), nullptr);
    ASSERT_NE(dynamic_cast<FSSegment*>(fs.segments().at(0)), nullptr);
    ASSERT_NE(dynamic_cast<FSConnectedNode*>(fs.connectedNodes().at(0)), nullptr);
    ASSERT_NE(dynamic_cast<FSLabel*>(fs.nodes().at(0)->labels.at(0)), nullptr);
    const std::string file = path("stored.grf");
    savedFaithfully(fs, file);
    FSGraph reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(file.c_str())), 0) << raisedText();
    // The identifiers of the stored objects went into the file, so they find the records read.
    FINode* readN = reader.findNode(n.id);
    ASSERT_NE(readN, nullptr);
    EXPECT_EQ(readN->y, 20.5f);
    ASSERT_EQ(readN->labels.count(), 1);
    EXPECT_EQ(readN->labels.at(0)->value, String("Foo"));
    ASSERT_EQ(readN->labels.at(0)->itemRefs.count(), 1);
    EXPECT_EQ(readN->labels.at(0)->itemRefs.at(0)->name, String("Foo"));
    FIConnector* readK = reader.findConnector(k.id);
    ASSERT_NE(readK, nullptr);
    EXPECT_EQ(readK->from, readN);
    EXPECT_EQ(readK->to, readN);
    EXPECT_EQ(readK->endy, 8.0f);
    EXPECT_EQ(chainText(*readK), "s1 s2 s3");
    // c hangs on s2, so it was nested in the middle segment's record and must come back there.
    EXPECT_EQ(reader.findConnectedNode(c.id)->from, reader.findSegment(s2.id));
    FISegment* readS3 = reader.findSegment(s3.id);
    EXPECT_EQ(readS3->getPropertyValue(String("colour")), String("red"));
    EXPECT_EQ(readS3->properties.at(0)->objectId, readS3->id);
    // Everything read is new to the reader, so the one label, the one reference and the one
    // property of the stored graph each count as a change.
    EXPECT_EQ(reader.labelChanges().count(), 1);
    EXPECT_EQ(reader.itemRefChanges().count(), 1);
    EXPECT_EQ(reader.propertyChanges().count(), 1);
    EXPECT_TRUE(linksKept(reader));
}

}  // namespace
}  // namespace fsgraph_test
}  // namespace graphtest
