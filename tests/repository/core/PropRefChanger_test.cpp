// Tests of the name-change target of property item references: the objects it names, its
// description, retargeting without touching the text, renaming through the value's text, and
// a reference whose value is gone.
#include "PropertyFixture.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/PropRefChanger.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace prop_ref_changer_test {

using namespace coretest;

namespace {

const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Works on the fixture's one stored bag: each test writes value and reference rows straight into
// the tables, then builds the changer from the reference's identifier alone.
class PropRefChangerTest : public PropertyTest {
protected:
    Item newItem() { return Item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), Item())); }
};

TEST_F(PropRefChangerTest, SourceAndTargetAreTheReferenceAndThePropertyObjectIsLocked) {
    const OBID value = insertValue("a", "uses Widget here");
    // Offsets count from zero: 5 skips "uses ", and the 6 characters from there are "Widget".
    const OBID ref = insertItemRef(value, 5, 6);
    PropRefChanger changer(ref);
    const RepositoryObject source = changer.source();
    EXPECT_EQ(static_cast<ORB_proxy*>(source.get())->id(), ref);
    EXPECT_EQ(changer.target(), source);
    // The lock falls on the bag, the object named in the row's c_object, and not on the reference
    // itself.
    EXPECT_EQ(changer.lockTarget(), objectHandle(bag.get()));
    // insertItemRef writes a nil c_item, so no item is referred to until a rename or retarget sets
    // one.
    EXPECT_TRUE(changer.referencedItem().isNull());
    const PropertyItemRef handle(ref);
    EXPECT_EQ(changer.description(), handle.get()->fullName() + " referring ");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PropRefChangerTest, RenameRewritesTheSpanAndPointsTheReferenceAtTheNewItem) {
    const OBID value = insertValue("a", "uses Widget here");
    const OBID ref = insertItemRef(value, 5, 6);
    // A second reference in the same value, on "here", shows what a rename does to the spans
    // behind it.
    const OBID later = insertItemRef(value, 12, 4);
    const Item item = newItem();
    PropRefChanger changer(ref);
    ASSERT_EQ(changer.rename(item, " Gadgetry ", 0), 0) << raisedText();
    EXPECT_EQ(bag->getPropertyValue("a"), String("uses Gadgetry here"));
    EXPECT_EQ(changer.referencedItem(), item);
    // The blanks around the new name are dropped, so the span grows from 6 to 8 and the later
    // reference moves by the same 2, from 12 to 14. rows() commits first and reads through a
    // separate client, so this checks what was stored.
    EXPECT_EQ(rows("c_id, c_namebegin, c_namelen", "propitr3"), std::string(ref.asString().chars()) + "|5|8\n" +
                                                                    later.asString().chars() + "|14|4\n");
    EXPECT_EQ(PropertyItemRef(later).get()->itemName(), String("here"));
}

TEST_F(PropRefChangerTest, RetargetKeepsTheNameSpanAndTheText) {
    const OBID value = insertValue("a", "uses Widget here");
    const OBID ref = insertItemRef(value, 5, 6);
    const Item item = newItem();
    PropRefChanger changer(ref);
    ASSERT_EQ(changer.retarget(item), 0) << raisedText();
    EXPECT_EQ(changer.referencedItem(), item);
    // The new item is called "item", four letters, yet the span stays at 6 because the text still
    // reads "Widget".
    EXPECT_EQ(rows("c_namebegin, c_namelen", "propitr3"), "5|6\n");
    EXPECT_EQ(bag->getPropertyValue("a"), String("uses Widget here"));
}

TEST_F(PropRefChangerTest, RenamingAReferenceWhoseValueIsGoneFailsQuietly) {
    // Only an identifier is made here; no propval3 row exists for it.
    const OBID gone = OBID::create("PropertyValue", kRunImplemId, kTableId);
    const OBID ref = insertItemRef(gone, 0, 3);
    PropRefChanger changer(ref);
    EXPECT_EQ(changer.rename(newItem(), "New", 0), -1);
    // The result -1 is the only sign of failure, as no message is raised.
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(rows("c_namebegin, c_namelen", "propitr3"), "0|3\n");
}

}  // namespace

}  // namespace prop_ref_changer_test
