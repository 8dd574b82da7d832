// Component item references: the row, its restore from a dump and its row kind, the record
// constructor and update (scope map, qualifier item, type copies), what a written row takes
// from the live label, component and item, the referenced name, rebinding and moving.
#include "DiagramFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/files/RowKinds.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace diagramtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace comp_item_ref_proxy_test {
namespace {

using corporatetest::layout;

// This constant exists for its initializer, which runs during static initialization, before main
// starts the tests, and hands over the file's path together with the environment object.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each expected string is a column's name and the number of its type. The order matters beyond
// this test: AWrittenRowTakesTheLabelsComponentAndTheLiveItemType reads written fields by
// position, so c_component must stay at 3, c_itype at 9 and the three copied types at 11 to 13.
TEST(CompItemRefRow, TheColumnsInOrderAndTheRowKind) {
    EXPECT_EQ(layout(&CompItemRef_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_label 1", "c_component 1", "c_item 1",
                                        "c_qualref 1", "c_namebegin 11", "c_namelen 11", "c_scope 10", "c_itype 5",
                                        "c_qual 1", "c_labeltype 5", "c_comptype 5", "c_itemtype 5"}));
    EXPECT_STREQ(CompItemRef_proxy::tableBaseName(), "compitr");
    // The kind is looked up by class name and must lead to the same describeColumns function as
    // the class, so that code going through the row kind sees the same columns.
    const RowKinds::Kind kind = RowKinds::find("CompItemRef");
    ASSERT_TRUE(kind.isSet());
    EXPECT_EQ(kind.describeColumns, &CompItemRef_proxy::describeColumns);
}

// The items differ in what qualifies them: account lies in package, while loose has no qualifier,
// which is what the rebinding tests turn on. The label's text holds "Account" at 0 with length 7
// and "holder" at 8 with length 6, the spans used below.
class CompItemRefTest : public DiagramTest {
protected:
    void SetUp() override {
        DiagramTest::SetUp();
        component = storedComponent("class");
        label = storedLabel(component, "name", "Account holder");
        package = storedItem("Bank", "Package");
        account = storedItem("Account", "Class", package);
        loose = storedItem("Loose", "Attribute");
    }
    void TearDown() override {
        // The handles are given up before the base class tears down, so that none of these members
        // still holds a repository object while the fixture beneath them is dismantled.
        label = CompLabel();
        component = Component();
        package = account = loose = Item();
        DiagramTest::TearDown();
    }

    // The stored columns of the reference, "|"-joined as the stock client prints them.
    std::string storedColumns(const CompItemRef& ref, const char* columns) {
        return query(std::string("SELECT ") + columns + " FROM compitr7 WHERE c_id = '" + rowText(ref.objectId()) + "'");
    }

    Component component;
    CompLabel label;
    Item package;
    Item account;
    Item loose;
};

TEST_F(CompItemRefTest, DumpedReferencesRestoreAndReadBack) {
    // Rewrites an identifier as another run would have dumped it, by replacing its implementation
    // id. A nil identifier is returned as it is, because it stands for an absent reference and
    // must still be nil after the restore.
    const auto otherRun = [](const OBID& id) {
        if (id.isNil()) return id;
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    // The first record names the second as its qualifying reference and is written to the dump
    // ahead of it, so the restore meets an identifier whose own row has yet to come.
    const OBID full = newId("CompItemRef");
    const OBID bare = newId("CompItemRef");
    // Builds one dump record; the arguments are the columns in which the two records differ.
    // c_itype is "Class" and c_itemtype "Attribute" on purpose: itemType() answering "Class" below
    // shows that it reads c_itype and not the copied type.
    const auto record = [&](const OBID& id, const OBID& comp, const Item& item, const OBID& qualRef, int scope,
                            const Item& qual) {
        return testsupport::DescribedRow(&CompItemRef_proxy::describeColumns)
            .set("c_id", otherRun(id))
            .set("c_diagram", otherRun(graph.objectId()))
            .set("c_label", otherRun(label.objectId()))
            .set("c_component", otherRun(comp))
            .set("c_item", otherRun(item.objectId()))
            .set("c_qualref", otherRun(qualRef))
            .set("c_namebegin", 8)
            .set("c_namelen", -1)
            .set("c_scope", scope)
            .set("c_itype", "Class")
            .set("c_qual", otherRun(qual.objectId()))
            .set("c_labeltype", "name")
            .set("c_comptype", "class")
            .set("c_itemtype", "Attribute")
            .dumpRecord();
    };
    dumpwriter::DumpFile dump;
    dump.record(record(full, component.objectId(), account, bare, 4, package));
    dump.record(record(bare, OBID::nil(), Item(), OBID::nil(), 0, Item()));
    ASSERT_TRUE(dump.writeTo(dir.file("compitr7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts as a failure and is declared outside the block, so that the restore's answer outlives
    // the transaction object, whose scope ends before the rows are read back.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<CompItemRef_proxy> restorer(kProjectTableId);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table compitr7 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();

    // The handle is made from this run's identifier, although the dump held the other run's.
    // Finding the row and its neighbours through it shows that the restore translated the
    // identifiers.
    const CompItemRef withAll(full);
    ASSERT_FALSE(withAll.isNull());
    EXPECT_EQ(withAll.get()->label(), label) << raisedText();
    EXPECT_EQ(withAll.get()->diagram(), graph);
    EXPECT_EQ(withAll.get()->component(), component);
    EXPECT_EQ(withAll.get()->item(), account);
    EXPECT_EQ(withAll.get()->qualifierRef(), CompItemRef(bare));
    EXPECT_EQ(withAll.get()->nameBegin(), 8);
    EXPECT_EQ(withAll.get()->nameLength(), -1);
    EXPECT_EQ(withAll.get()->scope(), Item::FileScope);
    EXPECT_EQ(withAll.get()->itemType(), ItemType("Class"));
    EXPECT_EQ(withAll.get()->qualifier(), package);
    // Begin 8 with length -1 reaches from the ninth character to the end of "Account holder",
    // which gives "holder".
    EXPECT_EQ(withAll.get()->itemName(), String("holder"));

    // Even the bare record carries the diagram and the label, since the lambda fills them in for
    // both. Its nil columns come back as null handles and raise nothing.
    const CompItemRef withNone(bare);
    EXPECT_EQ(withNone.get()->label(), label);
    EXPECT_TRUE(withNone.get()->component().isNull());
    EXPECT_TRUE(withNone.get()->item().isNull());
    EXPECT_TRUE(withNone.get()->qualifierRef().isNull());
    EXPECT_TRUE(withNone.get()->qualifier().isNull());
    EXPECT_EQ(static_cast<int>(withNone.get()->scope()), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The record's kinds 0, 1 and 2 become the scope values 2, 3 and 4. A kind outside that range,
// whether 3, 9 or negative, becomes 0 and is not refused.
TEST_F(CompItemRefTest, ARecordReferenceMapsTheScopeKind) {
    const struct {
        int kind;
        int scope;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 0}, {-1, 0}, {9, 0}};
    for (const auto& c : cases) {
        FICompItemRef record = refRecord(label, 0, 7);
        record.scope = c.kind;
        const CompItemRef ref(new CompItemRef_proxy(graph, record, account));
        EXPECT_EQ(static_cast<int>(ref.get()->scope()), c.scope) << c.kind;
    }
}

TEST_F(CompItemRefTest, ARecordReferenceTakesItsLabelsComponentAndTheLiveTypes) {
    const CompItemRef ref = storedRef(label, 0, 7, account);
    EXPECT_EQ(ref.get()->component(), component);
    EXPECT_EQ(ref.get()->label(), label);
    EXPECT_EQ(ref.get()->item(), account);
    EXPECT_EQ(ref.get()->fullName(), String("Item reference in Graph G"));
    EXPECT_EQ(ref.get()->tableName(), String("compitr7"));
    // Nil identifiers are stored as 0. c_qual is 0 although account lies in package: building a
    // reference does not take over the item's own qualifier, and the column is filled only when
    // the record names a qualifier item.
    EXPECT_EQ(storedColumns(ref, "c_id, c_diagram, c_label, c_component, c_item, c_qualref, c_namebegin, c_namelen, "
                                 "c_scope, c_itype, c_qual, c_labeltype, c_comptype, c_itemtype"),
              rowText(ref.objectId()) + "|" + rowText(graph.objectId()) + "|" + rowText(label.objectId()) + "|" +
                  rowText(component.objectId()) + "|" + rowText(account.objectId()) + "|0|0|7|3|Class|0|name|class|Class\n");
}

// The foreign qualifier is Bank / Ledger in the other project. The diagram's project already has a
// package "Bank" but no "Ledger", so the constructor has to reuse the one and make the other.
TEST_F(CompItemRefTest, AQualifierItemOfAnotherProjectIsTakenIntoTheDiagramsProject) {
    const Item foreignPackage = storedItem("Bank", "Package", Item(), other);
    const Item foreignQualifier = storedItem("Ledger", "Package", foreignPackage, other);
    FICompItemRef record = refRecord(label, 0, 7);
    record.qualifierItem = foreignQualifier;
    const CompItemRef ref(new CompItemRef_proxy(graph, record, account));
    const Item local = ref.get()->qualifier();
    ASSERT_FALSE(local.isNull()) << raisedText();
    EXPECT_NE(local, foreignQualifier);
    EXPECT_EQ(local.get()->project(), project);
    EXPECT_EQ(local.get()->itemName(), String("Ledger"));
    // The copy hangs under the project's existing "Bank", found by name, and not under the foreign
    // package or a second "Bank".
    EXPECT_EQ(local.get()->qualifier(), package);
    // The item is already stored at this point, before the reference itself is created: taking
    // over the qualifier is a side effect of the constructor.
    EXPECT_EQ(query("SELECT COUNT(*) FROM item7 WHERE c_name = 'Ledger'"), "1\n");
    ASSERT_EQ(ref.get()->create(), 0) << raisedText();
    EXPECT_EQ(storedColumns(ref, "c_qual"), rowText(local.objectId()) + "\n");
    // The update takes the record's qualifier item as it is.
    ASSERT_EQ(ref.get()->updateFrom(record, account), 0) << raisedText();
    EXPECT_EQ(storedColumns(ref, "c_qual"), rowText(foreignQualifier.objectId()) + "\n");
}

// With a qualifier item from the diagram's own project there is nothing to take over, and the
// reference holds the very item the record named.
TEST_F(CompItemRefTest, AQualifierItemOfTheProjectItselfIsKept) {
    FICompItemRef record = refRecord(label, 0, 7);
    record.qualifierItem = package;
    const CompItemRef ref(new CompItemRef_proxy(graph, record, account));
    EXPECT_EQ(ref.get()->qualifier(), package);
}

// The new label belongs to another component with another type, so c_component and c_comptype have
// to follow the label. Kind 2 in the record is stored as scope 4, by the same mapping as in the
// constructor.
TEST_F(CompItemRefTest, AnUpdateTakesTheRecordsFieldsAndQualifyingReference) {
    const CompItemRef qualifying = storedRef(label, 8, 6, package);
    const CompItemRef ref = storedRef(label, 0, 7, account);
    const CompLabel second = storedLabel(storedComponent("interface"), "type", "Loose end");
    FICompItemRef record = refRecord(second, 0, 5);
    record.id = ref.objectId();
    record.qualifierId = qualifying.objectId();
    record.scope = 2;
    record.itemType = ItemType("Attribute");
    ASSERT_EQ(ref.get()->updateFrom(record, loose), 0) << raisedText();
    EXPECT_EQ(ref.get()->label(), second);
    EXPECT_EQ(ref.get()->component(), second.get()->component());
    EXPECT_EQ(storedColumns(ref, "c_label, c_item, c_qualref, c_namebegin, c_namelen, c_scope, c_itype, c_comptype"),
              rowText(second.objectId()) + "|" + rowText(loose.objectId()) + "|" + rowText(qualifying.objectId()) +
                  "|0|5|4|Attribute|interface\n");
    // The name is cut from the new label's text: characters 0 to 4 of "Loose end".
    EXPECT_EQ(ref.get()->itemName(), String("Loose"));
}

// The row is made to disagree with the live objects: a component that is not the label's, and
// outdated copies of the three types. This shows which columns writeRow derives anew and which it
// passes through.
TEST_F(CompItemRefTest, AWrittenRowTakesTheLabelsComponentAndTheLiveItemType) {
    const Component stranger = storedComponent("stranger");
    DatabaseObject row;
    row.add("c_id", newId("CompItemRef"));
    row.add("c_diagram", graph.objectId());
    row.add("c_label", label.objectId());
    row.add("c_component", stranger.objectId());
    row.add("c_item", account.objectId());
    row.add("c_qualref", OBID::nil());
    row.add("c_namebegin", 0);
    row.add("c_namelen", 7);
    row.add("c_scope", static_cast<short>(3));
    row.add("c_itype", "Interface");
    row.add("c_qual", OBID::nil());
    row.add("c_labeltype", "old label type");
    row.add("c_comptype", "old component type");
    row.add("c_itemtype", "old item type");
    // The constructor reads the fields in order from the row's current position, so the row has to
    // be set back to its first field after being filled.
    row.rewind();
    const CompItemRef ref(new CompItemRef_proxy(row, 1));
    EXPECT_EQ(ref.get()->component(), stranger);
    DatabaseObject written;
    ref.get()->writeRow(written);
    // The component written is the one the label belongs to, not the stranger the row brought in.
    EXPECT_EQ(written.field(3).obid(), component.objectId());
    // c_itype is the reference's own value and passes through as "Interface", while c_itemtype,
    // checked at field 13, is taken from the live item and becomes "Class".
    EXPECT_EQ(written.field(9).text(), String("Interface"));
    EXPECT_EQ(written.field(11).text(), String("name"));
    EXPECT_EQ(written.field(12).text(), String("class"));
    EXPECT_EQ(written.field(13).text(), String("Class"));
    // The fields themselves stay.
    EXPECT_EQ(ref.get()->component(), stranger);
}

// writeRow itself accepts a missing label and writes nil for both label and component. The refusal
// comes when the row is to be stored, and create, rebind and moveNameBegin each raise it once,
// which makes the three equal numbers.
TEST_F(CompItemRefTest, AReferenceWithoutLabelWritesNilButIsNeverStored) {
    FICompItemRef record = refRecord(CompLabel(), 0, 7);
    const CompItemRef ref(new CompItemRef_proxy(graph, record, account));
    DatabaseObject written;
    ref.get()->writeRow(written);
    EXPECT_TRUE(written.field(2).obid().isNil());
    EXPECT_TRUE(written.field(3).obid().isNil());
    EXPECT_EQ(ref.get()->create(), -1);
    EXPECT_EQ(ref.get()->rebind(loose, 0, 5), -1);
    EXPECT_EQ(ref.get()->moveNameBegin(1), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112402, 112402, 112402})) << raisedText();
    EXPECT_NE(raised().back().text.find("c_label"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT COUNT(*) FROM compitr7"), "0\n");
}

// The row is inserted directly in SQL, past the check that keeps create from storing a reference
// without a label.
TEST_F(CompItemRefTest, AStoredRowWithoutLabelEndsTheProcess) {
    const OBID id = newId("CompItemRef");
    run(testsupport::DescribedRow(&CompItemRef_proxy::describeColumns)
            .set("c_id", id)
            .set("c_diagram", graph.objectId())
            .set("c_namelen", 1)
            .set("c_scope", 3)
            .set("c_itype", "Class")
            .insert("compitr7"));
    const CompItemRef ref(id);
    // Making the handle does not read the row; the first getter does, and that is where the
    // process ends. EXPECT_DEATH runs the statement in a child process, so the test itself goes
    // on, and it matches the pattern against the child's error output.
    EXPECT_DEATH(ref.get()->nameBegin(), "FATAL \\[110028\\]: .*'c_label'");
}

TEST_F(CompItemRefTest, TheReferencedNameIsEmptyOutsideTheText) {
    // "Account holder": fourteen characters.
    const struct {
        // Length -1 means up to the end of the text, and begin -1 with length -1 means the whole
        // of it. No other negative value is accepted: {-2, 3} and {2, -3} give an empty name. A
        // span that runs over the end is not cut short: 8 + 7 is 15, more than 14, so {8, 7} gives
        // nothing, while {8, 6} ends exactly at 14.
        int begin;
        int length;
        const char* name;
    } cases[] = {{-1, -1, "Account holder"}, {0, 7, "Account"}, {8, 6, "holder"}, {3, -1, "ount holder"},
                 {14, 0, ""},               {8, 7, ""},         {15, 0, ""},       {-2, 3, ""},
                 {2, -3, ""},               {14, -1, ""}};
    for (const auto& c : cases) {
        const CompItemRef ref(new CompItemRef_proxy(graph, refRecord(label, c.begin, c.length), account));
        EXPECT_EQ(ref.get()->itemName(), String(c.name)) << c.begin << " " << c.length;
    }
    // Without a label there is no text to cut from, so even the span for the whole value gives an
    // empty name.
    FICompItemRef record = refRecord(CompLabel(), -1, -1);
    EXPECT_EQ(CompItemRef(new CompItemRef_proxy(graph, record, account)).get()->itemName(), String());
}

TEST_F(CompItemRefTest, RebindingTakesTheNewItemsQualifierOnlyWhereThereWasOne) {
    // This reference has no qualifier. Rebinding it to account, which does lie in package, leaves
    // c_qual at 0.
    const CompItemRef plain = storedRef(label, 0, 7, account);
    ASSERT_EQ(plain.get()->rebind(account, 0, 7), 0) << raisedText();
    EXPECT_EQ(storedColumns(plain, "c_item, c_qual"), rowText(account.objectId()) + "|0\n");

    FICompItemRef record = refRecord(label, 0, 7);
    record.qualifierItem = package;
    const CompItemRef qualified(new CompItemRef_proxy(graph, record, loose));
    ASSERT_EQ(qualified.get()->create(), 0) << raisedText();
    const Item ledger = storedItem("Ledger", "Package");
    const Item entry = storedItem("Entry", "Class", ledger);
    // The reference had package as its qualifier, so it now takes ledger, the qualifier of its new
    // item, and copies the new item's type as well.
    ASSERT_EQ(qualified.get()->rebind(entry, 2, 5), 0) << raisedText();
    EXPECT_EQ(storedColumns(qualified, "c_item, c_qual, c_namebegin, c_namelen, c_itemtype"),
              rowText(entry.objectId()) + "|" + rowText(ledger.objectId()) + "|2|5|Class\n");
    // loose lies in nothing, so the qualifier is cleared and not left at ledger.
    ASSERT_EQ(qualified.get()->rebind(loose, 2, 5), 0) << raisedText();
    EXPECT_EQ(storedColumns(qualified, "c_item, c_qual, c_itemtype"), rowText(loose.objectId()) + "|0|Attribute\n");
}

TEST_F(CompItemRefTest, MovingByNothingStillWritesTheRow) {
    const CompItemRef ref = storedRef(label, 8, 6, account);
    run("COMMIT WORK");
    // The mark is taken after the set-up has been committed, so the UPDATE looked for below can
    // only come from the move.
    const std::size_t mark = trace().size();
    ASSERT_EQ(ref.get()->moveNameBegin(0), 0) << raisedText();
    EXPECT_NE(traceSince(mark).find("UPDATE compitr7"), std::string::npos) << traceSince(mark);
    // The move is relative: 8 - 8 gives 0, and the length of 6 stays.
    ASSERT_EQ(ref.get()->moveNameBegin(-8), 0) << raisedText();
    EXPECT_EQ(storedColumns(ref, "c_namebegin, c_namelen"), "0|6\n");
}

TEST_F(CompItemRefTest, AFailedRowUpdateNamesTheReference) {
    // The reference is built but create is not called, so there is no row for the update to
    // change.
    const CompItemRef ref(new CompItemRef_proxy(graph, refRecord(label, 0, 7), account));
    EXPECT_EQ(ref.get()->rebind(loose, 0, 5), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112124);
    EXPECT_NE(raised().back().text.find("compitemr"), std::string::npos) << raisedText();
    // The first failure is cleared, so that the entry examined next has to come from
    // moveNameBegin.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->moveNameBegin(1), -1);
    EXPECT_EQ(raised().back().number, 112124);
}

// The identifier has no row behind it. The getters then answer zeros and null handles and leave an
// error raised, unlike a row that exists without its label, which ends the process.
TEST_F(CompItemRefTest, AReferenceThatCannotBeLoadedAnswersEmptyValues) {
    const CompItemRef gone(newId("CompItemRef"));
    EXPECT_EQ(gone.get()->nameBegin(), 0);
    EXPECT_EQ(gone.get()->nameLength(), 0);
    EXPECT_TRUE(gone.get()->label().isNull());
    EXPECT_TRUE(gone.get()->item().isNull());
    EXPECT_TRUE(gone.get()->component().isNull());
    EXPECT_EQ(gone.get()->itemType(), ItemType());
    EXPECT_EQ(static_cast<int>(gone.get()->scope()), 0);
    EXPECT_FALSE(raised().empty());
}

}  // namespace
}  // namespace comp_item_ref_proxy_test
}  // namespace diagramtest
