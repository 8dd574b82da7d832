// Tests of the item references in their stored form: the record's bytes with and without a
// qualifier, the cast answers, the forms and reading nothing itself.
#include "PropertySetFixture.h"

#include "repository/fileinfo/PSPropInfo.h"
#include "repository/fileinfo/PSProperty.h"
#include "repository/fileinfo/PSPropItemRef.h"

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace psprop_item_ref_test {

using namespace fileinfotest;

namespace {

class PSPropItemRefTest : public PropertySetTest {
protected:
    void SetUp() override {
        PropertySetTest::SetUp();
        property = set.newProperty(String("doc"), String("see Widget"));
    }
    void TearDown() override {
        set.clear();
        PropertySetTest::TearDown();
    }
    static std::string written(PSPropItemRef& ref) {
        std::ostringstream out;
        ref.write(out);
        return out.str();
    }

    PSPropInfo set;
    PIProperty* property = nullptr;
};

TEST_F(PSPropItemRefTest, TheRecordIsTypeScopeSpanAndQualifierEachOnALine) {
    auto* plain = new PSPropItemRef(property, "Class", 1, 4, -1);
    EXPECT_EQ(written(*plain), "Class\n1\n4\n-1\n" + std::string(OBID::nil().asString().chars()) + "\n");
    const Item qualifier(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), Item()));
    auto* qualified = new PSPropItemRef(property, "Attr", qualifier, -1, 3);
    EXPECT_EQ(written(*qualified), "Attr\n3\n-1\n3\n" + std::string(qualifier.objectId().asString().chars()) + "\n");
    EXPECT_EQ(plain->name, String("Widget"));
    EXPECT_EQ(qualified->name, String("see"));
}

// An item type with a line feed would read back as two lines: the record is not written.
TEST_F(PSPropItemRefTest, AnItemTypeWithALineFeedIsNotWrittenAndFailsTheStream) {
    auto* ref = new PSPropItemRef(property, "Class\nAttr", 1, 4, -1);
    std::ostringstream out;
    ref->write(out);
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");
}

TEST_F(PSPropItemRefTest, TheStoredFormAnswersItsTypeAndItsRecordPartsAndReadsNothing) {
    auto* ref = new PSPropItemRef(property, "Class", 1, -1, -1);
    EXPECT_EQ(rtti_cast<PSPropItemRef>(ref), ref);
    EXPECT_EQ(rtti_cast<PIPropItemRef>(ref), static_cast<PIPropItemRef*>(ref));
    EXPECT_EQ(rtti_cast<PIObject>(ref), static_cast<PIObject*>(ref));
    EXPECT_EQ(rtti_cast<PIProperty>(ref), nullptr);
    EXPECT_TRUE(ref->typeId() == typeid(PSPropItemRef));
    EXPECT_EQ(ref->object, static_cast<PIObject*>(ref));
    std::istringstream in("Other\n2\n0\n0\n");
    ref->read(in);
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(ref->itemType, String("Class"));
}

TEST_F(PSPropItemRefTest, AStoredReferenceMadeByTheSetIsOfTheStoredForm) {
    const PropertyObject object = recordingBag();
    giveKeeper(object);
    const OBID value = insertValueOf(object, "doc", "see Widget");
    insertItemRefOf(object, value, 4, 6, "Class");
    PSPropInfo loaded;
    ASSERT_EQ(loaded.load(object), 0) << raisedText();
    ASSERT_EQ(loaded.properties().count(), 1);
    ASSERT_EQ(loaded.properties().at(0)->itemRefs.count(), 1);
    PIPropItemRef* ref = loaded.properties().at(0)->itemRefs.at(0);
    EXPECT_NE(rtti_cast<PSPropItemRef>(ref), nullptr);
    EXPECT_NE(rtti_cast<PSProperty>(loaded.properties().at(0)), nullptr);
    EXPECT_EQ(ref->name, String("Widget"));
}

}  // namespace

}  // namespace psprop_item_ref_test
