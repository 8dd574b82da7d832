// Property reference stores: their table in the project of their reference's system version,
// the accessors through the reference, their row, and their destruction, values first.
#include "PropRefFixture.h"

#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace property_reference_store_proxy_test {
namespace {

// Checks the store that belongs to a property reference, whose row holds its own identifier and
// that of the reference. A store is built from a reference and reaches the system version, the
// project and the name of its table through it. The tests build both objects themselves and create
// the store's row where they need one, while the reference stays in memory only. The destruction
// test adds a value and an item reference below the store to check the order in which the rows are
// deleted.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The stores belong to item property references: references of the fixture's system version
// (or another), never stored themselves, referring to nothing.
class PropertyReferenceStoreTest : public PropRefTest {
protected:
    // The null Versionable and Item leave the reference without a target. That is enough here,
    // because the store needs only its identifier and its system version.
    ItemPropertyReference itemRef(const SystemVersion& owner) {
        return ItemPropertyReference(
            new ItemPropertyReference_proxy(String("r"), String("t"), owner, Versionable(), Item()));
    }
    ItemPropertyReference itemRef() { return itemRef(version); }
    PropertyReferenceStore newStore(const ItemPropertyReference& ref) {
        return PropertyReferenceStore(new PropertyReferenceStore_proxy(ref));
    }
};

// The reference's system version lies in a project with table id 7, while the fixture's own tables
// end in 3. The 7 has to travel from the project through the reference into the store's identifier
// and table name, giving proprefst7.
TEST_F(PropertyReferenceStoreTest, AStoreLivesInTheTableOfItsReferencesProject) {
    const Project other(new ProjectDouble(7));
    // Only the project differs from the fixture's system version; the system, corporate and
    // security level are shared.
    const SystemVersion elsewhere(new SystemVersionDouble(other, system, corp, level));
    const ItemPropertyReference ref = itemRef(elsewhere);
    // The table for id 7 is made here from the store's own column description, so create has
    // somewhere to write.
    run(testsupport::DescribedRow::createTable("proprefst7", &PropertyReferenceStore_proxy::describeColumns));
    const PropertyReferenceStore store = newStore(ref);
    EXPECT_EQ(store.get()->id().extra, 7u);
    EXPECT_EQ(store.get()->tableName(), String("proprefst7"));
    EXPECT_EQ(store.get()->tableOwner()->tableId(), 7);
    EXPECT_EQ(store.get()->create(), 0) << raisedText();
    EXPECT_EQ(rows("c_propref", "proprefst7"), std::string(ref.get()->id().asString().chars()) + "\n");
}

TEST_F(PropertyReferenceStoreTest, TheAccessorsGoThroughTheReference) {
    const ItemPropertyReference ref = itemRef();
    const PropertyReferenceStore store = newStore(ref);
    EXPECT_EQ(store.get()->propertyReference(), ref);
    EXPECT_EQ(store.get()->systemVersion().get(), version.get());
    EXPECT_EQ(store.get()->system().get(), system.get());
    EXPECT_EQ(store.get()->project().get(), project.get());
}

TEST_F(PropertyReferenceStoreTest, ARowReadAgainNamesItsReference) {
    const ItemPropertyReference ref = itemRef();
    const PropertyReferenceStore store = newStore(ref);
    ASSERT_EQ(store.get()->create(), 0) << raisedText();
    run("COMMIT WORK");
    // The clearing drops what the store holds in memory, so the next call has to find the
    // reference through the c_propref value of the row.
    store.get()->clearCache();
    EXPECT_EQ(store.get()->propertyReference(), ref);
    DatabaseObject row;
    PropertyReferenceStore_proxy::describeColumns(row);
    // The store adds a single column to the identifier, so c_propref stands at index 1.
    ASSERT_EQ(row.count(), 2);
    EXPECT_STREQ(row.field(1).name(), "c_propref");
}

TEST_F(PropertyReferenceStoreTest, DestroyingTakesItemReferencesValuesThenTheRow) {
    const ItemPropertyReference ref = itemRef();
    const PropertyReferenceStore store = newStore(ref);
    ASSERT_EQ(store.get()->create(), 0) << raisedText();
    const OBID storeId = store.get()->id();
    // The value is filed under the store's identifier, which makes the store its object and so
    // brings it into the destruction.
    insertValue(storeId, "a", "Alpha");
    // The object and value identifiers are selected from the row of propval3 just written, so the
    // item reference points at that value.
    run("INSERT INTO propitr3 SELECT 'PropertyItemRef:1', c_object, c_id, NULL, 0, 5, 2, 'Class', NULL FROM propval3");
    // The length of the trace is noted so that only the statements issued by destroy are searched.
    const std::size_t before = trace().size();
    client.hold(level, role("owner"));
    EXPECT_EQ(store.get()->destroy(), 0) << raisedText();
    const std::string done = traceSince(before);
    const std::size_t refs = done.find("DELETE FROM propitr3");
    const std::size_t values = done.find("DELETE FROM propval3");
    const std::size_t own = done.find("DELETE FROM proprefst3");
    // Absence has to be ruled out before the comparisons: npos is the largest value of its type,
    // so a missing later statement would still pass as coming after the earlier one.
    ASSERT_NE(refs, std::string::npos) << done;
    ASSERT_NE(values, std::string::npos) << done;
    ASSERT_NE(own, std::string::npos) << done;
    // Deletion runs from the dependents up: item references point at values, and values point at
    // the store, so the store's own row goes last.
    EXPECT_LT(refs, values);
    EXPECT_LT(values, own);
    EXPECT_EQ(rows("count(*)", "propitr3") + rows("count(*)", "propval3") + rows("count(*)", "proprefst3"),
              "0\n0\n0\n");
}

TEST_F(PropertyReferenceStoreTest, FromARowTheHeldProxyKeepsItsImage) {
    const ItemPropertyReference ref = itemRef();
    const PropertyReferenceStore store = newStore(ref);
    ASSERT_EQ(store.get()->create(), 0) << raisedText();
    DatabaseObject row;
    row.add("c_id", store.get()->id());
    // The row carries the identifier of the held store but a different reference. Getting the same
    // proxy back with its old reference shows that fromRow does not overwrite an object already in
    // memory.
    row.add("c_propref", OBID::create("ItemPropertyReference", kRunImplemId, kTableId));
    row.rewind();
    const PropertyReferenceStore again = PropertyReferenceStore_proxy::fromRow(row);
    EXPECT_EQ(again.get(), store.get());
    EXPECT_EQ(again.get()->propertyReference(), ref);
}

}  // namespace
}  // namespace property_reference_store_proxy_test
}  // namespace coretest
