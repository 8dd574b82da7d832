// Tests of the property item references over a real database: their columns, a reference
// made from an editor's record (scope of each reference kind), the name as it stands in the
// value text, moving and retargeting with the qualifier rule, the failure lines of the three
// changes, and unloading.
#include "PropertyFixture.h"

#include "repository/core/PIPropItemRef.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace property_item_ref_proxy_test {

using namespace coretest;

namespace {

// The bool exists for its initializer, which registers the message environment during static
// initialisation, before a test body can run.
const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class PropertyItemRefTest : public PropertyTest {
protected:
    // Each call gives the double a fresh identifier, so two items made here can be told apart in
    // the stored columns. Without an argument the double gets a null qualifier.
    Item newItem(const Item& qualifier = Item()) {
        return Item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), qualifier));
    }
    // The fixture keeps the handle and hands out the plain pointer behind it. A test may therefore
    // use the pointer to its end without holding a handle of its own.
    PropertyItemRef_proxy* ref(const OBID& id) {
        refs_.push_back(PropertyItemRef(id));
        return refs_.back().get();
    }
    // Rows come back as text, with a bar between columns and a newline after each row, in the
    // column order asked for here.
    std::string stored() { return rows("c_item, c_namebegin, c_namelen, c_qual", "propitr3"); }
    // A null item gives "0", the text in which the column of a missing reference reads back, so
    // expected rows can be built the same way for both cases.
    static std::string text(const Item& item) {
        return item.isNull() ? "0" : std::string(static_cast<ORB_proxy*>(item.get())->id().asString().chars());
    }

private:
    std::vector<PropertyItemRef> refs_;
};

// The whole list is compared, so a column that is added, dropped or moved fails the test.
TEST_F(PropertyItemRefTest, TheColumnsFollowTheRootColumnInTableOrder) {
    DatabaseObject row;
    PropertyItemRef_proxy::describeColumns(row);
    std::vector<std::string> names;
    for (int i = 0; i < row.count(); ++i) names.push_back(row.field(i).name());
    EXPECT_EQ(names, (std::vector<std::string>{"c_id", "c_object", "c_property", "c_item", "c_namebegin", "c_namelen",
                                               "c_scope", "c_itype", "c_qual"}));
}

TEST_F(PropertyItemRefTest, AReferenceFromAnEditorsRecordStoresTheScopeOfItsKind) {
    const OBID value = insertValue("a", "Widget");
    const Item item = newItem();
    const Item qualifier = newItem();
    struct Case {
        int kind, scope;
    };
    // Kinds 0, 1 and 2 are stored as 2, 3 and 4, the kind plus two. The kinds on either side of
    // that range, 3 and -1, are stored as 0 and raise nothing.
    for (const Case& c : {Case{0, 2}, Case{1, 3}, Case{2, 4}, Case{3, 0}, Case{-1, 0}}) {
        PIPropItemRef record;
        record.id = OBID::create("PropertyItemRef", kRunImplemId, kTableId);
        record.propertyId = value;
        record.itemType = "Class";
        record.scope = c.kind;
        record.qualifierItem = qualifier;
        // Begin counts from 0, so four characters from position 1 of "Widget" are "idge", the name
        // expected below.
        record.nameBegin = 1;
        record.nameLength = 4;
        // Building from the record makes an object that already counts as present but has no row
        // yet. The row appears only with insertRow.
        const PropertyItemRef made(new PropertyItemRef_proxy(record, item));
        EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
        EXPECT_EQ(made.get()->scope(), c.scope) << c.kind;
        EXPECT_EQ(made.get()->object(), bag);
        EXPECT_EQ(made.get()->tableName(), String("propitr3"));
        ASSERT_EQ(made.get()->insertRow(), 0) << raisedText();
        EXPECT_EQ(made.get()->itemName(), String("idge"));
    }
    // The five rows differ in the scope column alone, so everything before and after it is built
    // once.
    const std::string prefix = bagText() + "|" + value.asString().chars() + "|" + text(item) + "|1|4|";
    const std::string suffix = "|Class|" + text(qualifier) + "\n";
    EXPECT_EQ(rows("c_object, c_property, c_item, c_namebegin, c_namelen, c_scope, c_itype, c_qual", "propitr3"),
              prefix + "2" + suffix + prefix + "3" + suffix + prefix + "4" + suffix + prefix + "0" + suffix + prefix +
                  "0" + suffix);
}

TEST_F(PropertyItemRefTest, TheItemNameIsTheSpanOfTheValueTextOrEmptyOutsideIt) {
    const OBID value = insertValue("a", "0123456789");
    struct Case {
        int begin, length;
        const char* name;
    };
    // The text has ten characters. A length of -1 runs to the end of the text, so 4 and -1 give
    // "456789", and -1 for both gives all of it. Begin 10 with length 0 lies just at the end and
    // 11 lies past it; both are empty. Begin 8 with length 3 would end at 11, so the name is empty
    // and not cut to "89".
    for (const Case& c : {Case{2, 3, "234"}, Case{-1, -1, "0123456789"}, Case{10, 0, ""}, Case{11, 0, ""},
                          Case{8, 3, ""}, Case{4, -1, "456789"}, Case{0, 0, ""}}) {
        PropertyItemRef_proxy* reference = ref(insertItemRef(value, c.begin, c.length));
        EXPECT_EQ(reference->itemName(), String(c.name)) << c.begin << " " << c.length;
    }
    // A span outside the text is an ordinary empty answer and leaves no message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PropertyItemRefTest, TheQualifierFollowsTheNewItemOnlyWhenTheReferenceHadOne) {
    const OBID value = insertValue("a", "Widget");
    const Item outer = newItem();
    const Item qualified = newItem(outer);
    const Item plain = newItem();
    const Item oldQualifier = newItem();
    struct Case {
        OBID qualifier;
        Item item;
        Item expected;
    };
    const OBID none = OBID::nil();
    const OBID some = static_cast<ORB_proxy*>(oldQualifier.get())->id();
    // A reference without qualifier stays without one even when the new item has one. A reference
    // with a qualifier takes over that of the new item, which is null for the plain item, so the
    // old qualifier is never kept.
    for (const Case& c : {Case{none, qualified, Item()}, Case{some, qualified, outer}, Case{some, plain, Item()}}) {
        PropertyItemRef_proxy* reference = ref(insertItemRef(value, 0, 6, c.qualifier));
        // The span is replaced together with the item: every row starts as 0 and 6 and must end as
        // 1 and 2.
        ASSERT_EQ(reference->setItem(c.item, 1, 2), 0) << raisedText();
        EXPECT_EQ(reference->qualItem(), c.expected);
        EXPECT_EQ(reference->item(), c.item);
        EXPECT_EQ(reference->nameBegin(), 1);
        EXPECT_EQ(reference->nameLength(), 2);
    }
    EXPECT_EQ(stored(), text(qualified) + "|1|2|0\n" + text(qualified) + "|1|2|" + text(outer) + "\n" + text(plain) +
                            "|1|2|0\n");
}

TEST_F(PropertyItemRefTest, ShiftMovesTheBeginEitherWayUnchecked) {
    const OBID value = insertValue("a", "Widget");
    PropertyItemRef_proxy* reference = ref(insertItemRef(value, 2, 3));
    // 2 - 5 gives -3, which is stored as it is. The length stays 3.
    ASSERT_EQ(reference->shift(-5), 0) << raisedText();
    EXPECT_EQ(reference->nameBegin(), -3);
    EXPECT_EQ(stored(), "0|-3|3|0\n");
}

TEST_F(PropertyItemRefTest, ChangeTakesEveryFieldOfTheRecordButTheIdentifier) {
    const OBID value = insertValue("a", "Widget");
    const OBID id = insertItemRef(value, 0, 6);
    PropertyItemRef_proxy* reference = ref(id);
    PIPropItemRef record;
    // This identifier is deliberately another one than that of the row, so the checks below show
    // that the change leaves the object's own in place.
    record.id = OBID::create("PropertyItemRef", kRunImplemId, kTableId);
    record.propertyId = value;
    record.itemType = "Module";
    // The record carries the editor's kind; 1 arrives in the column as 3.
    record.scope = 1;
    record.nameBegin = 2;
    record.nameLength = -1;
    const Item item = newItem();
    ASSERT_EQ(reference->change(record, item), 0) << raisedText();
    EXPECT_EQ(reference->id(), id);
    EXPECT_EQ(rows("c_id, c_item, c_namebegin, c_namelen, c_scope, c_itype", "propitr3"),
              std::string(id.asString().chars()) + "|" + text(item) + "|2|-1|3|Module\n");
}

TEST_F(PropertyItemRefTest, AFailedWriteOfEachChangeNamesItsLineAndKeepsTheNewFields) {
    const OBID value = insertValue("a", "Widget");
    PIPropItemRef record;
    record.propertyId = value;
    record.nameBegin = 4;
    const Item item = newItem();
    struct Case {
        const char* line;
        int (*apply)(PropertyItemRef_proxy&, const PIPropItemRef&, const Item&);
    };
    // The three changes take different arguments, so each is wrapped in a lambda without captures,
    // which converts to the one function pointer type of the case. All three lead to a begin of 4:
    // from the record, from the argument, and from 0 + 4.
    const Case cases[] = {
        {"210", [](PropertyItemRef_proxy& r, const PIPropItemRef& p, const Item& i) { return r.change(p, i); }},
        {"248", [](PropertyItemRef_proxy& r, const PIPropItemRef&, const Item& i) { return r.setItem(i, 4, 1); }},
        {"265", [](PropertyItemRef_proxy& r, const PIPropItemRef&, const Item&) { return r.shift(4); }},
    };
    for (const Case& c : cases) {
        PropertyItemRef_proxy* reference = ref(insertItemRef(value, 0, 6));
        // This read brings the fields into memory while the row still exists. The delete that
        // follows then makes the write itself fail.
        ASSERT_EQ(reference->nameBegin(), 0);
        run("DELETE FROM propitr3");
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.apply(*reference, record, item), -1);
        // The first two messages come from the shared write path and are the same for each change;
        // only the line of the last one tells which change failed.
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 471", "112165 472", std::string("112124 ") + c.line}));
        // A failed write does not put the old begin of 0 back in memory.
        EXPECT_EQ(reference->nameBegin(), 4) << c.line;
    }
}

TEST_F(PropertyItemRefTest, UnloadingResetsEveryField) {
    const OBID value = insertValue("a", "Widget");
    // The span and the qualifier are given values other than the defaults, so a field that was not
    // reset would show.
    PropertyItemRef_proxy* reference = ref(insertItemRef(value, 1, 2, OBID::create("Item", kRunImplemId, kTableId)));
    ASSERT_EQ(reference->nameLength(), 2);
    reference->unload();
    EXPECT_EQ(reference->stateWord(), ORB_proxy::kNotFetched);
    // With the row gone, a later read cannot fill the fields again, so the getters show what
    // unloading left behind.
    run("DELETE FROM propitr3");
    EXPECT_EQ(reference->nameBegin(), 0);
    EXPECT_EQ(reference->nameLength(), 0);
    EXPECT_EQ(reference->itemType(), String(""));
    EXPECT_TRUE(reference->object().isNull());
    EXPECT_TRUE(reference->property().isNull());
    EXPECT_TRUE(reference->qualItem().isNull());
    EXPECT_EQ(reference->scope(), 0);
    EXPECT_EQ(reference->itemName(), String(""));
}

TEST_F(PropertyItemRefTest, ItsFullNameNamesItsProperty) {
    const OBID value = insertValue("colour", "red");
    PropertyItemRef_proxy* reference = ref(insertItemRef(value, 0, 3));
    // The expected name is nested: the property's own text, made of its name and the full name of
    // its owner, is the argument of the reference's message.
    Message property(MESSAGE, 112047);
    property << "colour" << bag.get()->fullName();
    Message expected(MESSAGE, 112045);
    expected << property.text();
    EXPECT_EQ(reference->fullName(), expected.text());
    EXPECT_EQ(reference->tableOwner(), bag.get()->tableOwner());
}

}  // namespace

}  // namespace property_item_ref_proxy_test
