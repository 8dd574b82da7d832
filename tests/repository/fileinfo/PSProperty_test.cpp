// Tests of the properties in their stored form: the record's bytes, reading the item-reference records (qualifiers taken into this repository, scope 3
// for a qualified name, references replaced with deleted records for stored ones, a record
// that does not read) and the cast answers.
#include "PropertySetFixture.h"

#include "orb/ProcessImplemId.h"
#include "repository/fileinfo/PSPropInfo.h"
#include "repository/fileinfo/PSProperty.h"
#include "repository/fileinfo/PSPropItemRef.h"

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace psproperty_test {

using namespace fileinfotest;

namespace {

// Qualifiers built with this implementation and table 9 stand for items of another repository; a
// read that passed them through unchanged would fail the checks on implemId and extra.
const implemId_t kOtherImplemId = makeImplemId(7, 1);
constexpr uint32_t kOtherTableId = 9;

class PSPropertyTest : public PropertySetTest {
protected:
    // The set is emptied before the base fixture goes down, so its properties and references are
    // dropped while what the base set up still exists.
    void TearDown() override {
        set.clear();
        PropertySetTest::TearDown();
    }
    static std::string written(PSProperty& property) {
        std::ostringstream out;
        property.write(out);
        return out.str();
    }
    // The last line of a reference's record when it has no qualifier.
    static std::string nilText() { return OBID::nil().asString().chars(); }

    PSPropInfo set;
};

TEST_F(PSPropertyTest, TheRecordIsTheNameTheValueLinesAndTheReferences) {
    // The value's line feed makes two lines, so the record gives 2 before them; the next 2 counts
    // the references, each taking five lines: type, scope, start, length, qualifier. Start 4 with
    // length -1 runs to the value's end.
    auto* property = new PSProperty(&set, "doc", "see\nWidget");
    new PSPropItemRef(property, "Class", 1, 4, -1);
    new PSPropItemRef(property, "Attr", 2, 0, 3);
    EXPECT_EQ(written(*property), "doc\n2\nsee\nWidget\n2\nClass\n1\n4\n-1\n" + nilText() + "\nAttr\n2\n0\n3\n" +
                                      nilText() + "\n");
    // An empty value still counts as one line, hence 1 and a blank line before the reference count
    // 0.
    auto* bare = new PSProperty(&set, "empty", "");
    EXPECT_EQ(written(*bare), "empty\n1\n\n0\n");
}

// A name or an item type that holds a line feed would not read back: the record is not
// written and the stream is failed, as the item converter's writes of renamed properties test.
TEST_F(PSPropertyTest, ARecordWithALineFeedInItsNameOrAnItemTypeIsNotWritten) {
    PSProperty renamed(&set, "attrib\naccess", "public");
    std::ostringstream out;
    renamed.write(out);
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");

    auto* property = new PSProperty(&set, "doc", "see\nWidget");
    // Only the second reference is bad, yet nothing at all may come out: the item types have to be
    // checked before the name, the value or the good reference is written.
    new PSPropItemRef(property, "Class", 1, 4, -1);
    new PSPropItemRef(property, "Cl\nass", 2, 0, 3);
    std::ostringstream other;
    property->write(other);
    EXPECT_TRUE(other.fail());
    EXPECT_EQ(other.str(), "");
}

TEST_F(PSPropertyTest, QualifiersAreTakenIntoThisRepositoryAndQualifiedNamesGetScope3) {
    struct Case {
        const char* what;
        bool withObject;
        uint32_t extra;
    } cases[] = {
        {"without property object: table id 0", false, 0},
        {"with the bag: its identifier's table id", true, kTableId},
    };
    for (const Case& c : cases) {
        const OBID written = OBID::create("Item", kOtherImplemId, kOtherTableId);
        // A set for each case keeps the change list checked at the end free of the other case's
        // references.
        PSPropInfo own;
        if (c.withObject) {
            ASSERT_EQ(own.load(bag), 0) << raisedText();
        }
        PIProperty* property = own.newProperty(String("doc"), String("A.B rest"));
        // Both records pick one character out of "A.B rest": start 2, length 1 gives "B", and
        // start 0, length 1 gives "A".
        std::istringstream in("2\nAttr\n1\n2\n1\n" + std::string(written.asString().chars()) + "\nClass\n2\n0\n1\n" +
                              nilText() + "\n");
        PSProperty::readItemRefs(in, *property);
        ASSERT_FALSE(in.fail()) << c.what;
        ASSERT_EQ(property->itemRefs.count(), 2) << c.what;
        const PIPropItemRef* qualified = property->itemRefs.at(0);
        // The record said scope 1; the qualified reference gets kQualifiedScope instead, while the
        // plain one below keeps its 2.
        EXPECT_EQ(qualified->scope, PIPropItemRef::kQualifiedScope) << c.what;
        ASSERT_FALSE(qualified->qualifierItem.isNull()) << c.what;
        const OBID taken = qualified->qualifierItem.objectId();
        // Taking a qualifier over swaps its implementation and table id but keeps its sequence,
        // the part that still tells which item was meant.
        EXPECT_EQ(taken.implemId, theImplemId) << c.what;
        EXPECT_EQ(taken.extra, c.extra) << c.what;
        EXPECT_EQ(taken.sequence, written.sequence) << c.what;
        EXPECT_EQ(qualified->name, String("B")) << c.what;
        const PIPropItemRef* plain = property->itemRefs.at(1);
        EXPECT_EQ(plain->scope, 2) << c.what;
        EXPECT_TRUE(plain->qualifierItem.isNull()) << c.what;
        EXPECT_EQ(plain->name, String("A")) << c.what;
        for (const PIPropItemRef* ref : {qualified, plain}) {
            EXPECT_EQ(ref->state, PIObject::kCreated) << c.what;
            // A reference read into a set without a property object has a nil identifier; with the
            // bag loaded it has one at once, though it is only created and not saved.
            EXPECT_EQ(ref->id.isNil(), !c.withObject) << c.what;
        }
        EXPECT_EQ(RecordSetDouble::text(own.itemRefChanges()), "Attr:1 Class:1") << c.what;
    }
}

// Implementation 0 is the exception to the swap: it stays 0 instead of becoming this process's.
// The table id is still replaced, here 5 by 0, because the set has no property object.
TEST_F(PSPropertyTest, AnIdentifierOfImplementationZeroKeepsIt) {
    PIProperty* property = set.newProperty(String("doc"), String("x"));
    std::istringstream in("1\nClass\n1\n-1\n-1\n" + std::string(OBID::create("Item", 0, 5).asString().chars()) + "\n");
    PSProperty::readItemRefs(in, *property);
    ASSERT_EQ(property->itemRefs.count(), 1);
    EXPECT_EQ(property->itemRefs.at(0)->qualifierItem.objectId().implemId, 0u);
    EXPECT_EQ(property->itemRefs.at(0)->qualifierItem.objectId().extra, 0u);
}

TEST_F(PSPropertyTest, ReadingReplacesTheReferencesLeavingDeletedRecordsForStoredOnes) {
    const PropertyObject object = recordingBag();
    // Needed before the load: without a keeper the bag loads no item references, and there would
    // be no stored one to replace.
    giveKeeper(object);
    const OBID value = insertValueOf(object, "doc", "see Widget");
    insertItemRefOf(object, value, 4, 6, "Stored");
    PSPropInfo loaded;
    ASSERT_EQ(loaded.load(object), 0) << raisedText();
    PIProperty* property = loaded.properties().at(0);
    // This reference was never stored, so replacing it leaves no trace in the changes, whereas
    // "Stored" stays there with state 2, deleted.
    new PSPropItemRef(property, "Created", 1, -1, -1);
    // The block starts at the reference count: read takes neither name nor value, and the new
    // reference's name "see" is cut from the value already loaded.
    std::istringstream in("1\nRead\n1\n0\n3\n" + nilText() + "\n");
    rtti_cast<PSProperty>(property)->read(in);
    EXPECT_EQ(RecordSetDouble::text(property->itemRefs), "Read:1");
    EXPECT_EQ(RecordSetDouble::text(loaded.itemRefChanges()), "Stored:2 Read:1");
    EXPECT_EQ(property->itemRefs.at(0)->name, String("see"));
}

TEST_F(PSPropertyTest, ARecordThatDoesNotReadFailsTheStreamAndKeepsTheOnesBefore) {
    struct Case {
        const char* what;
        std::string block;
        // The references made before the failing record stay on the property; a failed read is not
        // rolled back, so callers must look at the stream.
        int kept;
    } cases[] = {
        {"a qualifier that does not parse", "2\nA\n1\n0\n1\n" + nilText() + "\nB\n1\n0\n1\nnot-an-id\n", 1},
        {"a scope that is no number", "1\nA\nx\n0\n1\n" + nilText() + "\n", 0},
        {"fewer records than counted", "2\nA\n1\n0\n1\n" + nilText() + "\n", 1},
        {"no count", "", 0},
    };
    for (const Case& c : cases) {
        // Each case reads into a property of its own, so the count holds only what its block gave.
        PIProperty* property = set.newProperty(String("p"), String("value"));
        std::istringstream in(c.block);
        PSProperty::readItemRefs(in, *property);
        EXPECT_TRUE(in.fail()) << c.what;
        EXPECT_EQ(property->itemRefs.count(), c.kept) << c.what;
    }
}

TEST_F(PSPropertyTest, TheStoredFormAnswersItsTypeAndItsRecordParts) {
    auto* property = new PSProperty(&set, "doc", "v");
    EXPECT_EQ(rtti_cast<PSProperty>(property), property);
    EXPECT_EQ(rtti_cast<PIProperty>(property), static_cast<PIProperty*>(property));
    EXPECT_EQ(rtti_cast<PIObject>(property), static_cast<PIObject*>(property));
    // A cast to an unrelated record type answers null instead of a wrong pointer.
    EXPECT_EQ(rtti_cast<PSPropItemRef>(property), nullptr);
    EXPECT_TRUE(property->typeId() == typeid(PSProperty));
    EXPECT_EQ(property->object, static_cast<PIObject*>(property));
    EXPECT_EQ(property->state, PIObject::kCreated);
}

}  // namespace

}  // namespace psproperty_test
