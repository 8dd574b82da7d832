// Component labels: the row and its restore from a dump, the record constructor and update,
// the label's item references, and the replacement of a name in the value with the references
// kept in step.
#include "DiagramFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>

namespace diagramtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace comp_label_proxy_test {
namespace {

using corporatetest::layout;

// The value is not read in this file; the constant is there so that its initializer runs before
// main and passes the environment on for this file.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// c_value is a long text, which the table keeps in more than one column; the queries below read
// its text as c_value_s.
TEST(CompLabelRow, TheColumnsInOrder) {
    EXPECT_EQ(layout(&CompLabel_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_component 1", "c_type 5", "c_value 6"}));
    EXPECT_STREQ(CompLabel_proxy::tableBaseName(), "label");
}

// The references made in these tests start out naming oldItem, and newItem is what a replacement
// rebinds to, so comparing a reference's item with the two tells whether it was touched.
class CompLabelTest : public DiagramTest {
protected:
    void SetUp() override {
        DiagramTest::SetUp();
        component = storedComponent("class");
        oldItem = storedItem("Old");
        newItem = storedItem("New");
    }
    void TearDown() override {
        component = Component();
        oldItem = newItem = Item();
        DiagramTest::TearDown();
    }

    // The stored span of a reference, read anew: "begin length".
    static std::string storedSpan(const CompItemRef& ref) {
        // Dropping the loaded fields makes the next getter read the row again. Without this the
        // check would see the values in memory, which could be right even if nothing had been
        // stored.
        ref.get()->clearCache();
        return std::to_string(ref.get()->nameBegin()) + " " + std::to_string(ref.get()->nameLength());
    }
    // The stored value of a label, read anew.
    static std::string storedValue(const CompLabel& label) {
        // The cache is dropped here as well, so a caller that also wants the value held in memory
        // has to read that first.
        label.get()->clearCache();
        return label.get()->value().chars();
    }

    Component component;
    Item oldItem;
    Item newItem;
};

TEST_F(CompLabelTest, ADumpedLabelRestoresAndReadsBack) {
    // The dump holds the identifiers of the other run; the restore gives them this run's.
    const auto otherRun = [](const OBID& id) {
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    // No label is stored under this identifier beforehand; the row found later can only have come
    // from the dump file.
    const OBID id = newId("CompLabel");
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&CompLabel_proxy::describeColumns)
                    .set("c_id", otherRun(id))
                    .set("c_diagram", otherRun(graph.objectId()))
                    .set("c_component", otherRun(component.objectId()))
                    .set("c_type", "name")
                    .set("c_value", "Account holder")
                    .dumpRecord());
    // The file is named after the table, the base name "label" with the project's table id 7, and
    // lies in the directory handed to restore below.
    ASSERT_TRUE(dump.writeTo(dir.file("label7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<CompLabel_proxy> restorer(kProjectTableId);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table label7 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    const CompLabel label(id);
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label.get()->value(), String("Account holder")) << raisedText();
    EXPECT_EQ(label.get()->type(), String("name"));
    EXPECT_EQ(label.get()->component(), component);
    EXPECT_EQ(label.get()->diagram(), graph);
    EXPECT_EQ(label.get()->tableName(), String("label7"));
}

TEST_F(CompLabelTest, ARecordLabelStoresItsFieldsAndNamesItselfByItsDiagram) {
    const CompLabel label = storedLabel(component, "name", "Account");
    EXPECT_EQ(query("SELECT c_id, c_diagram, c_component, c_type, c_value_s FROM label7"),
              rowText(label.objectId()) + "|" + rowText(graph.objectId()) + "|" + rowText(component.objectId()) +
                  "|name|Account\n");
    EXPECT_EQ(label.get()->fullName(), String("Label in Graph G"));
    EXPECT_EQ(label.get()->tableName(), String("label7"));
    // The 7 at the end of the table name is the table id of the label's table owner, the project.
    EXPECT_EQ(label.get()->tableOwner()->tableId(), kProjectTableId);
}

TEST_F(CompLabelTest, ARowOfAPresentLabelLeavesItsFields) {
    const CompLabel label = storedLabel(component, "name", "Account");
    // The row is changed behind the label's back, so that the stored value and the value in memory
    // differ and the test can tell which of them fromRow leaves in place.
    run("UPDATE label7 SET c_value_s = 'Other'");
    DatabaseObject row;
    CompLabel_proxy::describeColumns(row);
    Query* select = theDatabase().newSelect();
    theDatabase().selectRow(row);
    theDatabase().from("label7");
    ASSERT_EQ(theDatabase().execute(select), 0) << raisedText();
    // fromRow reads from the row's current position, so the row is rewound before each of the two
    // calls.
    row.rewind();
    // The label with this identifier is already in memory, so fromRow answers that same label and
    // its value stays "Account".
    EXPECT_EQ(CompLabel_proxy::fromRow(row), label);
    EXPECT_EQ(label.get()->value(), String("Account"));
    // Once the fields are dropped, the same row is accepted and the value becomes "Other".
    label.get()->clearCache();
    row.rewind();
    EXPECT_EQ(CompLabel_proxy::fromRow(row).get()->value(), String("Other"));
}

TEST_F(CompLabelTest, AnUpdateTakesComponentAndValueButNotTheType) {
    const CompLabel label = storedLabel(component, "name", "Account");
    const Component second = storedComponent("class");
    // The record brings a new type too, "stereotype", yet the stored type must remain "name".
    FILabel record = labelRecord(second, "stereotype", "Customer");
    record.id = label.objectId();
    ASSERT_EQ(label.get()->updateFrom(record), 0) << raisedText();
    EXPECT_EQ(query("SELECT c_component, c_type, c_value_s FROM label7"),
              rowText(second.objectId()) + "|name|Customer\n");
}

TEST_F(CompLabelTest, ALabelWithoutComponentIsNotStored) {
    const CompLabel label = storedLabel(component, "name", "Account");
    // The refused update must leave the row as it was, so both the component and the value are
    // read back from the table afterwards.
    FILabel record = labelRecord(Component(), "name", "Lost");
    record.id = label.objectId();
    EXPECT_EQ(label.get()->updateFrom(record), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112402})) << raisedText();
    EXPECT_NE(raised().back().text.find("c_component"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT c_component, c_value_s FROM label7"), rowText(component.objectId()) + "|Account\n");
    const CompLabel made(new CompLabel_proxy(graph, labelRecord(Component(), "name", "New")));
    EXPECT_EQ(made.get()->create(), -1);
    // The one row is the label stored at the start; the refused create added none.
    EXPECT_EQ(query("SELECT COUNT(*) FROM label7"), "1\n");
}

// ---- item references ----

TEST_F(CompLabelTest, ALabelListsOnlyItsOwnReferences) {
    const CompLabel label = storedLabel(component, "name", "Old Old");
    // The second label has a reference with the same span to the same item, so a query selecting
    // by anything but the label would list it too.
    const CompLabel other = storedLabel(component, "type", "Old");
    const CompItemRef first = storedRef(label, 0, 3, oldItem);
    storedRef(other, 0, 3, oldItem);
    const CompItemRef second = storedRef(label, 4, 3, oldItem);
    const ORB_Sequence<CompItemRef> refs = label.get()->itemRefs();
    ASSERT_EQ(refs.length, 2) << raisedText();
    // The order of the sequence is not part of what is checked, so each reference is searched for.
    std::vector<CompItemRef> found{refs[0], refs[1]};
    EXPECT_TRUE(std::find(found.begin(), found.end(), first) != found.end());
    EXPECT_TRUE(std::find(found.begin(), found.end(), second) != found.end());
    // A label without references also gives length 0, but with nothing raised; that is what sets
    // it apart from the failed query in the next test.
    EXPECT_EQ(storedLabel(component, "empty", "x").get()->itemRefs().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CompLabelTest, AFailedReferenceQueryRaisesAndRollsBack) {
    const CompLabel label = storedLabel(component, "name", "Old");
    // The label's row is committed before the table is dropped, so the rollback expected below
    // cannot undo it.
    run("COMMIT WORK");
    run("DROP TABLE compitr7");
    const std::size_t mark = trace().size();
    // The failure does not show in the result, which is an empty sequence; a caller learns of it
    // only from what was raised.
    EXPECT_EQ(label.get()->itemRefs().length, 0);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112159);
    EXPECT_NE(raised().back().text.find("complabel"), std::string::npos) << raisedText();
    EXPECT_NE(traceSince(mark).find("ROLLBACK"), std::string::npos) << traceSince(mark);
}

// ---- replacing a name ----

struct Span {
    // A begin and length of -1 stand for the whole value.
    int begin;
    int length;
};

// One case: the value and references before, the span and text handed to replaceText, and the
// value and spans expected after it.
struct Replacement {
    const char* what;
    const char* value;
    std::vector<Span> refs;
    int begin;
    int length;
    const char* text;
    const char* newValue;
    // "begin length" of each reference afterwards, in the order made.
    std::vector<std::string> spans;
};

// What moves the references is the change in length. In "abc d" the stripped "Vwxyz" is 2 longer
// than "abc", so the reference at 4 goes to 6. In "a  bc  e" the span {1, 4} is two blanks and
// "bc"; the blanks stay and "X" is 1 shorter, so the span shrinks to 3 and the reference at 7 goes
// to 6. In "ab cd ef" the reference {1, 2} ends at 3, the begin of the replacement, and moves to
// 3, while {0, 2} ends at 2 and stays.
const Replacement kReplacements[] = {
    {"a longer name: the new text stripped, the reference at begin takes its length, one behind moves",
     "abc d", {{0, 3}, {4, 1}}, 0, 3, "  Vwxyz ", "Vwxyz d", {"0 5", "6 1"}},
    {"a shorter name keeps the blanks of the old span", "a  bc  e", {{1, 4}, {7, 1}}, 1, 4, "X", "a  X  e",
     {"1 3", "6 1"}},
    {"a reference ending at begin moves, one ending before does not", "ab cd ef", {{0, 2}, {1, 2}, {3, 2}}, 3, 2,
     "wxyz", "ab wxyz ef", {"0 2", "3 2", "3 4"}},
    {"the whole value, its surrounding blanks kept", " old ", {{-1, -1}}, -1, -1, "newer", " newer ", {"-1 -1"}},
    {"an equal length moves nothing", "ab cd", {{0, 2}, {3, 2}}, 3, 2, "xy", "ab xy", {"0 2", "3 2"}},
};

TEST_F(CompLabelTest, AReplacementKeepsTheReferencesInStep) {
    for (const Replacement& c : kReplacements) {
        SCOPED_TRACE(c.what);
        const CompLabel label = storedLabel(component, "name", c.value);
        std::vector<CompItemRef> refs;
        for (const Span& span : c.refs) refs.push_back(storedRef(label, span.begin, span.length, oldItem));
        run("COMMIT WORK");
        // The mark comes after the references are made and committed, so the count below covers
        // the replacement alone.
        const std::size_t mark = trace().size();
        ASSERT_EQ(label.get()->replaceText(c.begin, c.length, String(c.text), newItem), 0) << raisedText();
        EXPECT_EQ(storedValue(label), c.newValue);
        std::vector<std::string> spans;
        for (const CompItemRef& ref : refs) spans.push_back(storedSpan(ref));
        EXPECT_EQ(spans, c.spans);
        // The reference at begin names the new item; every other one keeps its item.
        for (std::size_t i = 0; i < refs.size(); ++i) {
            EXPECT_EQ(refs[i].get()->item(), c.refs[i].begin == c.begin ? newItem : oldItem) << i;
        }
        // Only the label and the references that change are written.
        const std::string written = traceSince(mark);
        int updates = 0;
        for (std::size_t at = written.find("UPDATE compitr7"); at != std::string::npos;
             at = written.find("UPDATE compitr7", at + 1)) {
            ++updates;
        }
        int changed = 0;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const std::string before = std::to_string(c.refs[i].begin) + " " + std::to_string(c.refs[i].length);
            // A reference at begin counts even when its span is unchanged, because its item
            // changes. The equal-length case therefore expects one update: {3, 2} is written and
            // {0, 2} is not.
            if (c.refs[i].begin == c.begin || spans[i] != before) ++changed;
        }
        EXPECT_EQ(updates, changed);
    }
}

TEST_F(CompLabelTest, AStaleSpanChangesNothing) {
    const CompLabel label = storedLabel(component, "name", "abc");
    // The span 2 to 7 runs past the three characters of "abc", as if the value had been shortened
    // after the reference was made.
    const CompItemRef ref = storedRef(label, 2, 5, oldItem);
    EXPECT_EQ(label.get()->replaceText(2, 5, String("x"), newItem), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112124);
    EXPECT_NE(raised().back().text.find("complabel"), std::string::npos) << raisedText();
    // The value in memory is checked first, since storedValue drops the cache; together the two
    // lines show that neither the object nor the row was changed.
    EXPECT_EQ(label.get()->value(), String("abc"));
    EXPECT_EQ(storedValue(label), "abc");
    EXPECT_EQ(storedSpan(ref), "2 5");
    EXPECT_EQ(ref.get()->item(), oldItem);
}

TEST_F(CompLabelTest, AReplacementInALabelWithoutComponentIsRefused) {
    const CompLabel label = storedLabel(component, "name", "Old");
    FILabel record = labelRecord(Component(), "name", "Old");
    const CompLabel lost(new CompLabel_proxy(graph, record));
    // The text would fit the span, so the missing component alone causes the refusal, with the
    // same number as a refused update or create.
    EXPECT_EQ(lost.get()->replaceText(0, 3, String("New"), newItem), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112402})) << raisedText();
    // The label keeps its old value in memory after the refusal, so the object does not get ahead
    // of what could be stored.
    EXPECT_EQ(lost.get()->value(), String("Old"));
}

}  // namespace
}  // namespace comp_label_proxy_test
}  // namespace diagramtest
