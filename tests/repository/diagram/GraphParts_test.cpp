// The graph parts: their rows and their restore from dumps (floats bit for bit, the optional
// neighbours of a segment nil), the connector and connected-node queries of graph components,
// a connector's segments, the refusal to store a part without its mandatory references, and the
// parts built from their file-info records and updated from them.
#include "DiagramFixture.h"

#include "convert/TableDump.h"
#include "base/ExceptionHandler.h"
#include "database/DbTransaction.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FIGraph.h"
#include "repository/files/RowKinds.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <cstring>
#include <functional>
#include <set>

namespace diagramtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace graph_parts_test {
namespace {

using corporatetest::layout;

// Defined at namespace scope so that the registration runs during static initialization, before
// the first test of the program starts.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each list is compared whole and in order, so a column that is added, moved, renamed or given
// another number fails here. The dumps written further down set their values by these same column
// names.
TEST(GraphPartRows, TheColumnsInOrder) {
    const std::vector<std::string> base{"c_id 1", "c_diagram 1", "c_type 5"};
    // Copies the three columns common to the graph parts and appends the table's own, so base
    // stays unchanged between the calls. For a node that makes 3 + 4 = 7 entries.
    const auto with = [&](std::initializer_list<std::string> own) {
        std::vector<std::string> all = base;
        all.insert(all.end(), own);
        return all;
    };
    EXPECT_EQ(layout(&Node_proxy::describeColumns), with({"c_x 13", "c_y 13", "c_sizex 13", "c_sizey 13"}));
    EXPECT_EQ(layout(&ConnectedNode_proxy::describeColumns),
              with({"c_from 1", "c_x 13", "c_y 13", "c_sizex 13", "c_sizey 13"}));
    EXPECT_EQ(layout(&Connector_proxy::describeColumns),
              with({"c_from 1", "c_to 1", "c_width 13", "c_endx 13", "c_endy 13"}));
    EXPECT_EQ(layout(&Segment_proxy::describeColumns),
              with({"c_connector 1", "c_previous 1", "c_next 1", "c_startx 13", "c_starty 13"}));
    EXPECT_STREQ(Node_proxy::tableBaseName(), "node");
    EXPECT_STREQ(ConnectedNode_proxy::tableBaseName(), "cono");
    EXPECT_STREQ(Connector_proxy::tableBaseName(), "conn");
    EXPECT_STREQ(Segment_proxy::tableBaseName(), "segment");
}

TEST(GraphPartRows, TheItemFinderReadsNodesThroughTheirKind) {
    // The kind is looked up by its name at run time, so it has to be checked as set before its
    // describeColumns is used below.
    const RowKinds::Kind kind = RowKinds::find("Node");
    ASSERT_TRUE(kind.isSet());
    // The two functions are compared by the columns they describe, not by address, so a wrapper
    // around the node's function would pass as well.
    EXPECT_EQ(layout(kind.describeColumns), layout(&Node_proxy::describeColumns));
}

// The bits of a float, so that a restore is compared exactly.
std::uint32_t bits(float value) {
    std::uint32_t word = 0;
    // Copying the representation avoids a conversion of the value. A comparison with == would take
    // 0.0 and -0.0 as equal and a NaN as unequal to itself; the words compare exactly.
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// The dump holds the identifiers of another run; the restore gives them this run's.
OBID otherRun(const OBID& id) {
    OBID dumped = id;
    // Only implemId is replaced, the rest of the identifier stays. A nil identifier has to remain
    // nil, or the missing neighbours of a segment would be dumped as references to something.
    if (!dumped.isNil()) dumped.implemId = 0x00050001u;
    return dumped;
}

// A graph restored from four dumps: node N, connected node C on N, connector K from N to C with
// segments S1 then S2 (S1 first in the chain), and a connector L from S2 to N without segments.
class GraphPartTest : public DiagramTest {
protected:
    // Draws all six identifiers before any row exists, because the rows refer to each other in
    // circles: first names second as its next, second names first as its previous. Nothing is
    // stored here, so a test can either call restoreGraph() or build its own proxies under these
    // identifiers.
    void SetUp() override {
        DiagramTest::SetUp();
        node = newId("Node");
        cono = newId("ConnectedNode");
        conn = newId("Connector");
        back = newId("Connector");
        first = newId("Segment");
        second = newId("Segment");
    }

    // A part's row in the other run: its identifier, its graph and its type set.
    testsupport::DescribedRow part(testsupport::DescribedRow::Describe describe, const OBID& id, const char* type) {
        // Fills only the three columns common to the parts and returns the row by value; the
        // caller chains its own columns onto it before it takes the dump record.
        testsupport::DescribedRow row(describe);
        row.set("c_id", otherRun(id)).set("c_diagram", otherRun(graph.objectId())).set("c_type", type);
        return row;
    }

    // Writes one dump file per table into the test's directory, where restore() looks for them.
    // The ASSERTs leave only this method when a file cannot be written; restoreGraph() would carry
    // on, and the restores would then report their own failures.
    void writeDumps() {
        dumpwriter::DumpFile nodes;
        // The values are chosen to show a loss of precision: 0.1f has no exact binary form and
        // -3.4e38f lies close to the lowest finite float, so a dump with too few digits would
        // bring back other bits.
        nodes.record(part(&Node_proxy::describeColumns, node, "class")
                         .set("c_x", 0.1f).set("c_y", -3.4e38f).set("c_sizex", 100.0f).set("c_sizey", 50.5f)
                         .dumpRecord());
        ASSERT_TRUE(nodes.writeTo(dir.file("node7.tbl")));
        dumpwriter::DumpFile conos;
        conos.record(part(&ConnectedNode_proxy::describeColumns, cono, "note")
                         .set("c_from", otherRun(node))
                         .set("c_x", 1.0f).set("c_y", 2.0f).set("c_sizex", 3.0f).set("c_sizey", 4.0f)
                         .dumpRecord());
        ASSERT_TRUE(conos.writeTo(dir.file("cono7.tbl")));
        dumpwriter::DumpFile conns;
        conns.record(part(&Connector_proxy::describeColumns, conn, "assoc")
                         .set("c_from", otherRun(node)).set("c_to", otherRun(cono))
                         .set("c_width", 0.5f).set("c_endx", 7.0f).set("c_endy", 8.0f)
                         .dumpRecord());
        conns.record(part(&Connector_proxy::describeColumns, back, "dep")
                         .set("c_from", otherRun(second)).set("c_to", otherRun(node))
                         .set("c_width", 1.0f).set("c_endx", 0.0f).set("c_endy", 0.0f)
                         .dumpRecord());
        ASSERT_TRUE(conns.writeTo(dir.file("conn7.tbl")));
        dumpwriter::DumpFile segments;
        // The nil c_previous here and the nil c_next of the second record mark the two ends of the
        // chain.
        segments.record(part(&Segment_proxy::describeColumns, first, "")
                            .set("c_connector", otherRun(conn)).set("c_previous", OBID()).set("c_next", otherRun(second))
                            .set("c_startx", 1e-3f).set("c_starty", -2.5f)
                            .dumpRecord());
        segments.record(part(&Segment_proxy::describeColumns, second, "")
                            .set("c_connector", otherRun(conn)).set("c_previous", otherRun(first)).set("c_next", OBID())
                            .set("c_startx", 5.0f).set("c_starty", 6.0f)
                            .dumpRecord());
        ASSERT_TRUE(segments.writeTo(dir.file("segment7.tbl")));
    }

    // Restores one table from the test's directory. The proxy class decides which table is read;
    // the table argument serves only the expected message and the failure texts, so the two have
    // to match, as ConnectedNode_proxy does with "cono7".
    template <class Proxy>
    void restore(const char* table) {
        testing::internal::CaptureStdout();
        // Starts as a failure value, so only a restore that really ran and returned 0 can satisfy
        // the check at the end.
        int restored = -1;
        {
            // Lives in a block of its own, so the transaction object is destroyed before the
            // output and the result are checked.
            DbTransaction pass(theDatabase());
            ASSERT_EQ(pass.status(), 0) << raisedText();
            TableDump<Proxy> restorer(kProjectTableId);
            restored = restorer.restore(String(dir.path().c_str()));
        }
        // The captured text is compared whole, so any further line printed during the restore
        // fails the test too.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Restoring table ") + table + " ...\n");
        EXPECT_EQ(restored, 0) << table << raisedText();
    }

    void restoreGraph() {
        writeDumps();
        // Ends whatever transaction is still open before each restore starts its own
        // DbTransaction.
        run("COMMIT WORK");
        // References are restored as plain identifiers, whose target need not be there yet: the
        // connector in back starts at a segment that only the last of these calls restores.
        restore<Node_proxy>("node7");
        restore<ConnectedNode_proxy>("cono7");
        restore<Connector_proxy>("conn7");
        restore<Segment_proxy>("segment7");
    }

    // Reduces a query result to its identifiers. The set drops the order, which lets the tests
    // leave it open, but it also merges duplicates, so a test to which the number of rows matters
    // has to check length as well.
    template <class Handle>
    static std::set<OBID> ids(const ORB_Sequence<Handle>& parts) {
        std::set<OBID> all;
        for (int32_t i = 0; i < parts.length; ++i) all.insert(parts[i].objectId());
        return all;
    }

    OBID node, cono, conn, back, first, second;
};

TEST_F(GraphPartTest, DumpedPartsRestoreAndReadBackFieldForField) {
    restoreGraph();
    const Node n(node);
    Node_proxy* np = n.get();
    // A node's accessors called through get() return what is cached and do not fetch, so the row
    // is loaded explicitly before the fields are read.
    np->fetched();
    // Fatal, because the comparisons below mean nothing if the row was not loaded.
    ASSERT_EQ(np->stateWord(), ORB_proxy::kPresent) << raisedText();
    EXPECT_EQ(np->type(), String("class"));
    // The dump held the graph's identifier of the other run; equality with graph shows that the
    // restore translated references as well as the row's own identifier.
    EXPECT_EQ(np->diagram(), graph);
    EXPECT_EQ(bits(np->x()), bits(0.1f));
    EXPECT_EQ(bits(np->y()), bits(-3.4e38f));
    EXPECT_EQ(bits(np->sizeX()), bits(100.0f));
    EXPECT_EQ(bits(np->sizeY()), bits(50.5f));
    EXPECT_EQ(np->tableName(), String("node7"));

    const ConnectedNode c(cono);
    EXPECT_EQ(c.get()->from().objectId(), node) << raisedText();
    // Values such as 1.0, 4.0 and 0.5 are exact in binary, so a plain comparison is enough here;
    // the fields with awkward values go through bits().
    EXPECT_EQ(c.get()->x(), 1.0f);
    EXPECT_EQ(c.get()->sizeY(), 4.0f);
    EXPECT_EQ(c.get()->type(), String("note"));

    const Connector k(conn);
    EXPECT_EQ(k.get()->from().objectId(), node) << raisedText();
    EXPECT_EQ(k.get()->to().objectId(), cono);
    EXPECT_EQ(k.get()->width(), 0.5f);
    EXPECT_EQ(k.get()->endX(), 7.0f);
    EXPECT_EQ(k.get()->endY(), 8.0f);

    const Segment s1(first);
    EXPECT_EQ(s1.get()->connector().objectId(), conn) << raisedText();
    // A nil identifier in the row comes back as a null handle, not as a handle to a part with a
    // nil identifier.
    EXPECT_TRUE(s1.get()->previous().isNull());
    EXPECT_EQ(s1.get()->next().objectId(), second);
    EXPECT_EQ(bits(s1.get()->startX()), bits(1e-3f));
    EXPECT_EQ(bits(s1.get()->startY()), bits(-2.5f));
    const Segment s2(second);
    EXPECT_EQ(s2.get()->previous().objectId(), first);
    EXPECT_TRUE(s2.get()->next().isNull());
    EXPECT_EQ(s2.get()->diagram(), graph);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GraphPartTest, TheQueriesFindTheirOwnPartsOnly) {
    restoreGraph();
    const Node n(node);
    // Out follows c_from and in follows c_to. Of the two connectors, conn has node as its c_from
    // and back has it as its c_to, so each query has to pick exactly one.
    EXPECT_EQ(ids(n.get()->connectorsOut()), std::set<OBID>{conn}) << raisedText();
    EXPECT_EQ(ids(n.get()->connectorsIn()), std::set<OBID>{back});
    // The same condition text on the connected nodes' table.
    EXPECT_EQ(ids(n.get()->connectedNodes()), std::set<OBID>{cono});
    const ConnectedNode c(cono);
    EXPECT_EQ(ids(c.get()->connectorsIn()), std::set<OBID>{conn});
    // The connected node hangs on a node by its own c_from, but no connector row names it as
    // c_from, so nothing leaves it.
    EXPECT_TRUE(ids(c.get()->connectorsOut()).empty());
    // A connector may start at a segment.
    const Segment s2(second);
    EXPECT_EQ(ids(s2.get()->connectorsOut()), std::set<OBID>{back});
    const Connector k(conn);
    // Kept until the end of the test, so that the first result still holds its proxies when the
    // second query runs and the pointers can be compared.
    const ORB_Sequence<Segment> segments = k.get()->segments();
    EXPECT_EQ(ids(segments), (std::set<OBID>{first, second}));
    // Both segment rows name conn as their connector, so back has none, although it starts at one
    // of them.
    EXPECT_TRUE(Connector(back).get()->segments().length == 0);
    // Two rows of one identifier give the one proxy.
    const ORB_Sequence<Segment> again = k.get()->segments();
    // Checked before the indexing below. The pair is then accepted in either order, since the test
    // does not rely on the order of the rows.
    ASSERT_EQ(again.length, 2);
    EXPECT_TRUE((again[0].get() == segments[0].get() && again[1].get() == segments[1].get()) ||
                (again[0].get() == segments[1].get() && again[1].get() == segments[0].get()));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GraphPartTest, AFailedQueryRaisesWithItsModuleAndRollsBack) {
    restoreGraph();
    const Node n(node);
    const Connector k(conn);
    // Both are read before their tables go.
    n.get()->fetched();
    k.get()->fetched();
    ASSERT_EQ(n.get()->stateWord(), ORB_proxy::kPresent) << raisedText();
    ASSERT_EQ(k.get()->stateWord(), ORB_proxy::kPresent) << raisedText();
    // Closes the transaction in which the rows were read before the tables are dropped.
    run("COMMIT WORK");
    // Only the tables that the two queries select from are dropped. The rows of n and k stay in
    // node7 and conn7, so the failure comes from the query itself and not from loading its owner.
    run("DROP TABLE cono7");
    run("DROP TABLE segment7");
    struct Case {
        // Each query is reduced to the length of its result, which lets two queries with different
        // element types share one array.
        std::function<int32_t()> query;
        const char* module;
    };
    const Case cases[] = {
        {[&] { return n.get()->connectedNodes().length; }, "graphcomp"},
        {[&] { return k.get()->segments().length; }, "conn"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the error examined below belongs to this query.
        ExceptionHandler::instance().clear();
        // The position in the trace before the query. Without it the ROLLBACK of the first case
        // would also satisfy the second.
        const std::size_t mark = trace().size();
        // A failed query returns an empty sequence, the same as one that finds no rows; only the
        // raised error tells the two apart.
        EXPECT_EQ(c.query(), 0) << c.module;
        ASSERT_FALSE(raised().empty()) << c.module;
        // The number is the same for both queries, so the module has to be looked for in the text.
        EXPECT_EQ(raised().back().number, 112159);
        EXPECT_NE(raised().back().text.find(c.module), std::string::npos) << raisedText();
        EXPECT_NE(traceSince(mark).find("ROLLBACK"), std::string::npos) << traceSince(mark);
    }
}

TEST_F(GraphPartTest, APartWithoutAMandatoryReferenceIsNotStored) {
    DatabaseObject row;
    // The row carries nothing but an identifier, so the proxy made from it has neither a graph nor
    // its references. The row is replaced before each of the next two parts, so that no identifier
    // is carried over.
    row.add("c_id", newId("Connector"));
    const Connector k(new Connector_proxy(row, 0));
    row = DatabaseObject();
    row.add("c_id", newId("ConnectedNode"));
    const ConnectedNode c(new ConnectedNode_proxy(row, 0));
    row = DatabaseObject();
    row.add("c_id", newId("Segment"));
    const Segment s(new Segment_proxy(row, 0));
    struct Case {
        // A plain pointer is enough: the handles k, c and s keep the proxies for the whole test.
        DiagramPart_proxy* part;
        const char* table;
        const char* column;
    };
    const Case cases[] = {{k.get(), "conn7", "c_from"}, {c.get(), "cono7", "c_from"}, {s.get(), "segment7", "c_connector"}};
    for (const Case& one : cases) {
        ExceptionHandler::instance().clear();
        // With the graph set, the reference in column is what the refusal has to name. The
        // connector lacks c_to as well, yet c_from is the column reported.
        one.part->setDiagram(graph);
        EXPECT_EQ(one.part->create(), -1) << one.table;
        ASSERT_FALSE(raised().empty()) << one.table;
        EXPECT_EQ(raised().back().number, 112402);
        EXPECT_NE(raised().back().text.find(one.column), std::string::npos) << raisedText();
        // The refusal leaves no row behind in the table.
        EXPECT_EQ(query(std::string("SELECT COUNT(*) FROM ") + one.table), "0\n") << one.table;
    }
}

TEST_F(GraphPartTest, PartsFromTheirRecordsStoreEveryFieldAndASegmentItsLinksOnlyAfterItsUpdate) {
    // The records are filled only in part; for example conoRecord sets sizey but leaves x alone
    // until its update.
    FINode nodeRecord;
    nodeRecord.id = node;
    nodeRecord.type = String("class");
    nodeRecord.x = 0.1f;
    nodeRecord.y = -3.4e38f;
    nodeRecord.sizex = 100;
    nodeRecord.sizey = 50.5f;
    // The plain pointer is kept for calls on the proxy itself, while the handle on the next line
    // holds the object.
    auto* madeNode = new Node_proxy(graph, nodeRecord);
    const Node n(madeNode);
    FIConnector connectorRecord;
    connectorRecord.id = conn;
    connectorRecord.type = String("assoc");
    connectorRecord.fromId = node;
    connectorRecord.toId = cono;
    connectorRecord.width = 0.5f;
    connectorRecord.endx = 7;
    connectorRecord.endy = 8;
    auto* madeConnector = new Connector_proxy(graph, connectorRecord);
    const Connector k(madeConnector);
    FIConnectedNode conoRecord;
    conoRecord.id = cono;
    conoRecord.type = String("note");
    // A connected node may hang on a segment as well as on a node; here it first takes the
    // segment, and the update below moves it to the node.
    conoRecord.fromId = first;
    conoRecord.sizey = 4;
    auto* madeCono = new ConnectedNode_proxy(graph, conoRecord);
    const ConnectedNode c(madeCono);
    FISegment segmentRecord;
    segmentRecord.id = first;
    segmentRecord.connectorId = conn;
    segmentRecord.nextId = second;
    segmentRecord.startx = 1e-3f;
    auto* madeSegment = new Segment_proxy(graph, segmentRecord);
    const Segment s1(madeSegment);
    // A proxy built from a record counts as present before create() has stored its row.
    EXPECT_EQ(madeNode->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(madeSegment->diagram(), graph);
    // The ends can be asked for their identifiers although none of the parts has been stored yet.
    EXPECT_EQ(madeConnector->from().objectId(), node);
    EXPECT_EQ(madeCono->from().objectId(), first);
    EXPECT_EQ(madeSegment->connector().objectId(), conn);
    EXPECT_TRUE(madeSegment->next().isNull()) << "the links wait for the update";
    // The order of the creates is free of the references: the connector is stored before the
    // connected node it points to, and the connected node before its segment. The segment in
    // second is never stored at all.
    for (DiagramPart_proxy* part : std::initializer_list<DiagramPart_proxy*>{madeNode, madeConnector, madeCono, madeSegment}) {
        EXPECT_EQ(part->create(), 0) << raisedText();
    }
    EXPECT_EQ(query("SELECT c_id, c_type, c_x, c_sizey FROM node7"), rowText(node) + "|class|0.1|50.5\n");
    EXPECT_EQ(query("SELECT c_from, c_to, c_width, c_endx, c_endy FROM conn7"),
              rowText(node) + "|" + rowText(cono) + "|0.5|7.0|8.0\n");
    EXPECT_EQ(query("SELECT c_type, c_from, c_sizey FROM cono7"), "note|" + rowText(first) + "|4.0\n");
    const std::string segmentColumns = "SELECT c_connector, c_previous, c_next FROM segment7";
    // A nil reference is stored as 0. The record already named second as next, yet both links are
    // empty after create(), so whoever builds a chain has to call updateFrom() on its segments as
    // well.
    EXPECT_EQ(query(segmentColumns), rowText(conn) + "|0|0\n");
    // Both links now name second. That is no real chain; it shows that each of the two columns is
    // written.
    segmentRecord.previousId = second;
    segmentRecord.type = String("dashed");
    segmentRecord.starty = 6;
    ASSERT_EQ(madeSegment->updateFrom(segmentRecord), 0) << raisedText();
    EXPECT_EQ(query(segmentColumns), rowText(conn) + "|" + rowText(second) + "|" + rowText(second) + "\n");
    EXPECT_EQ(madeSegment->type(), String("dashed"));
    EXPECT_EQ(madeSegment->startY(), 6.0f);
    // The same record is changed and passed again, so fields left alone, such as y, are sent once
    // more with their old values and must survive the update.
    nodeRecord.x = 2;
    nodeRecord.type = String("interface");
    ASSERT_EQ(madeNode->updateFrom(nodeRecord), 0) << raisedText();
    connectorRecord.toId = first;
    connectorRecord.endy = -1;
    ASSERT_EQ(madeConnector->updateFrom(connectorRecord), 0) << raisedText();
    conoRecord.fromId = node;
    conoRecord.x = 3;
    ASSERT_EQ(madeCono->updateFrom(conoRecord), 0) << raisedText();
    EXPECT_EQ(query("SELECT c_type, c_x FROM node7"), "interface|2.0\n");
    EXPECT_EQ(query("SELECT c_to, c_endy FROM conn7"), rowText(first) + "|-1.0\n");
    EXPECT_EQ(query("SELECT c_from, c_x FROM cono7"), rowText(node) + "|3.0\n");
    // Read back through fresh proxies, every field is the record's.
    for (DiagramPart_proxy* part : std::initializer_list<DiagramPart_proxy*>{madeNode, madeConnector, madeCono, madeSegment}) {
        // Drops the fields held in memory; otherwise the checks below would only see what
        // updateFrom() left in the proxies, not what the tables hold.
        part->clearCache();
    }
    // The row holds 2.0 by now, so 0.0 is the cleared cache speaking. Code that reads a node
    // through get() has to fetch it first, while the connector, connected node and segment below
    // are read without that.
    EXPECT_EQ(n.get()->x(), 0.0f) << "a node's accessors do not fetch";
    EXPECT_EQ(bits(n->y()), bits(-3.4e38f)) << "through the handle, which fetches first";
    EXPECT_EQ(k.get()->to().objectId(), first);
    EXPECT_EQ(c.get()->from().objectId(), node);
    EXPECT_EQ(s1.get()->previous().objectId(), second);
    EXPECT_EQ(bits(s1.get()->startX()), bits(1e-3f));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GraphPartTest, AnUpdateOfAPartNeverInsertedFails) {
    FINode record;
    record.id = newId("Node");
    const Node n(new Node_proxy(graph, record));
    // The fresh proxy already counts as present, so its state does not reveal that the row is
    // missing; the -1 and the raised error do. The update does not insert the row in place of the
    // missing one, as the count below shows.
    EXPECT_EQ(n.get()->updateFrom(record), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112124);
    EXPECT_EQ(query("SELECT COUNT(*) FROM node7"), "0\n");
}

}  // namespace
}  // namespace graph_parts_test
}  // namespace diagramtest
