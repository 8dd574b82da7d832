// Diagram parts and components: the diagram column and what a part asks its diagram, the cache
// entry of the diagram, the component's type, its stored row and its labels, and the refusal of
// a part without diagram.
#include "DiagramFixture.h"

#include "repository/core/CacheControl.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>

namespace diagramtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_part_proxy_test {
namespace {

using corporatetest::layout;

// The tests drive a component through the fixture's database from two sides: they change the
// object and look at the row, or change the row and look at the object. The stock client reads the
// rows apart from the objects, and the raised messages and the statement trace show what a call
// did on the way. The trace is a running log, so a test that searches it first notes its size and
// looks only at what follows. Labels hang on a component by its identifier and are tested last,
// with the way their query ends its transaction.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(DiagramPartRow, TheColumnsInOrder) {
    // A component's columns continue those of a part, which puts c_id at position 0, c_diagram at
    // 1 and c_type at 2. The row test below reads its fields by these positions.
    EXPECT_EQ(layout(&DiagramPart_proxy::describeColumns), (std::vector<std::string>{"c_id 1", "c_diagram 1"}));
    EXPECT_EQ(layout(&Component_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_type 5"}));
}

class DiagramPartTest : public DiagramTest {};

TEST_F(DiagramPartTest, APartWithoutDiagramWritesNilAndAnswersNullHandlesSilently) {
    FIComponent record;
    record.id = recordId("GraphComponent");
    record.type = String("class");
    // The handle is built over a null diagram and create() is not called, so the part exists in
    // memory only and the answers below involve no stored row.
    const Component component(new ComponentD(Diagram(), record));
    ComponentD* part = dynamic_cast<ComponentD*>(component.get());
    DatabaseObject row;
    part->writeRow(row);
    EXPECT_TRUE(row.field(1).obid().isNil());
    EXPECT_EQ(row.field(2).text(), String("class"));
    // These answers come from the diagram when there is one. Without it they must be null handles,
    // and the last check holds that none of the questions raised a message.
    EXPECT_TRUE(part->corporate().isNull());
    EXPECT_TRUE(part->project().isNull());
    EXPECT_TRUE(part->system().isNull());
    EXPECT_TRUE(part->itemKeeper().isNull());
    EXPECT_TRUE(part->diagram().isNull());
    EXPECT_TRUE(part->labels().length == 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(DiagramPartTest, APartAsksItsDiagramAndKeepsItsItemsThere) {
    const Component component = storedComponent("class");
    DiagramPart_proxy* part = component.get();
    EXPECT_EQ(part->diagram(), graph);
    EXPECT_EQ(part->project(), project);
    // The cast gives the graph's address as an ItemKeeper_proxy. With several base classes that
    // address can differ from the GraphD pointer, and the comparison needs both sides as the same
    // base.
    EXPECT_EQ(part->itemKeeper().get(), static_cast<ItemKeeper_proxy*>(graphD));
    // The corporate is set only after the part was made and stored, so a matching answer must be
    // asked of the diagram at the call and cannot be a copy taken at construction.
    graphD->inCorporate = Corporate(OBID::create("Corporate", kRunImplemId, 0));
    EXPECT_EQ(part->corporate(), graphD->inCorporate);
}

TEST_F(DiagramPartTest, ARecordPartStoresTheRecordsIdentifierAndType) {
    const Component component = storedComponent("state");
    const std::string id = rowText(component.objectId());
    // The class name comes from the record's identifier, not from the C++ class, which is
    // ComponentD here.
    EXPECT_EQ(component.objectId().className, String("GraphComponent"));
    EXPECT_EQ(query("SELECT c_id, c_diagram, c_type FROM comp7"), id + "|" + rowText(graph.objectId()) + "|state\n");
}

TEST_F(DiagramPartTest, APartJoinsTheCacheEntryOfItsDiagram) {
    const Component component = storedComponent("class");
    component.get()->touchCache();
    ASSERT_NE(component.get()->cacheEntry(), nullptr);
    // The part has no entry of its own: it shares the one found for the graph, so both name the
    // same pointer.
    EXPECT_EQ(component.get()->cacheEntry(), CacheControl::entryOf(graphD));
    // A second join refreshes the entry the part has.
    component.get()->touchCache();
    EXPECT_EQ(component.get()->cacheEntry(), CacheControl::entryOf(graphD));
}

TEST_F(DiagramPartTest, ClearingTheCacheReadsTheStoredTypeAgain) {
    const Component component = storedComponent("class");
    // The row changes behind the object's back. The type still reads "class" from memory until
    // clearCache() sets the state to not fetched, and the next question then reads "interface"
    // from the row.
    run("UPDATE comp7 SET c_type = 'interface'");
    EXPECT_EQ(component.get()->type(), String("class"));
    component.get()->clearCache();
    EXPECT_EQ(component.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(component.get()->type(), String("interface"));
    EXPECT_EQ(component.get()->diagram(), graph);
}

TEST_F(DiagramPartTest, AnUpdateStoresTheTypeAndKeepsTheDiagram) {
    const Component component = storedComponent("class");
    FIComponent record;
    record.id = component.objectId();
    // The record brings a new type and says nothing of a diagram, so the c_diagram checked below
    // must come from the part itself.
    record.type = String("actor");
    ASSERT_EQ(component.get()->updateFrom(record), 0) << raisedText();
    EXPECT_EQ(query("SELECT c_diagram, c_type FROM comp7"), rowText(graph.objectId()) + "|actor\n");
}

TEST_F(DiagramPartTest, AStoreOfAMissingRowFailsNamingThePart) {
    FIComponent record;
    record.id = recordId("GraphComponent");
    const Component component(new ComponentD(graph, record));
    // The part was never created, so the update finds no row with its identifier, and that must
    // count as a failure rather than as nothing to do.
    EXPECT_EQ(component.get()->storeRow(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112124);
    EXPECT_NE(raised().back().text.find("diagpart"), std::string::npos) << raisedText();
}

TEST_F(DiagramPartTest, APartWithoutDiagramIsNeitherInsertedNorUpdated) {
    const Component stored = storedComponent("class");
    // This changes the part in memory only. The row keeps the graph's identifier, which the query
    // at the end relies on.
    stored.get()->setDiagram(Diagram());
    EXPECT_EQ(stored.get()->storeRow(), -1);
    FIComponent record;
    record.id = recordId("GraphComponent");
    const Component made(new ComponentD(Diagram(), record));
    EXPECT_EQ(made.get()->create(), -1);
    // One message comes from the refused storeRow() and one from the refused create(), with
    // nothing else raised between them.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112402, 112402}));
    EXPECT_NE(raised().back().text.find("c_diagram"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT c_id, c_diagram FROM comp7"), rowText(stored.objectId()) + "|" + rowText(graph.objectId()) + "\n");
}

TEST_F(DiagramPartTest, SettingTheDiagramWritesNoRow) {
    const Component component = storedComponent("class");
    const Diagram second(new GraphD(project));
    // Taken after the insert, so that statements of the preparation are not searched.
    const std::size_t mark = trace().size();
    EXPECT_EQ(component.get()->setDiagram(second), 0);
    EXPECT_EQ(component.get()->diagram(), second);
    EXPECT_EQ(traceSince(mark).find("UPDATE"), std::string::npos);
}

// ---- labels ----

TEST_F(DiagramPartTest, AComponentListsOnlyItsOwnLabels) {
    const Component first = storedComponent("class");
    const Component second = storedComponent("class");
    const CompLabel name = storedLabel(first, "name", "Account");
    // This label belongs to the same diagram but to another component, so a query that chose
    // labels by diagram alone would return three instead of two.
    const CompLabel other = storedLabel(second, "name", "Owner");
    const CompLabel attributes = storedLabel(first, "attributes", "balance");
    const ORB_Sequence<CompLabel> labels = first.get()->labels();
    ASSERT_EQ(labels.length, 2) << raisedText();
    std::vector<std::string> values;
    for (int32_t i = 0; i < labels.length; ++i) values.push_back(labels[i].get()->value().chars());
    // Sorting keeps the check free of the order in which the labels are listed.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"Account", "balance"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(DiagramPartTest, AComponentWithoutLabelsListsNoneAndCommits) {
    const Component component = storedComponent("class");
    // Committing before the mark leaves the COMMIT found below to labels() itself: a read that
    // finds nothing still ends its transaction.
    run("COMMIT WORK");
    const std::size_t mark = trace().size();
    EXPECT_EQ(component.get()->labels().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_NE(traceSince(mark).find("COMMIT"), std::string::npos) << traceSince(mark);
}

TEST_F(DiagramPartTest, AFailedLabelQueryRaisesAndRollsBack) {
    const Component component = storedComponent("class");
    // With a label stored and committed, the empty list below can come only from the failed query,
    // not from a component that has none.
    storedLabel(component, "name", "Account");
    run("COMMIT WORK");
    run("DROP TABLE label7");
    const std::size_t mark = trace().size();
    EXPECT_EQ(component.get()->labels().length, 0);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112159);
    EXPECT_NE(raised().back().text.find("component"), std::string::npos) << raisedText();
    EXPECT_NE(traceSince(mark).find("ROLLBACK"), std::string::npos) << traceSince(mark);
}

}  // namespace
}  // namespace diagram_part_proxy_test
}  // namespace diagramtest
