// Tests of the wire form of the property records: a PIProperty and a PIPropItemRef (with an
// item and a qualifying item) written into a memory record stream and read back field by
// field, the order of the item reference's fields on the wire, records of a set travelling
// as detached values, and an empty ItemDelta sequence.
#include "PropertyFixture.h"

#include "orb/MemRecStream.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "RecordSetDouble.h"
#include "orb/ORB_SequenceStream.h"
#include "tests/orb/XdrTestBuffer.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace pirecords_test {

using namespace coretest;

namespace {

// Sends records through an encoding stream and leaves the decoding one in a member, so that each
// test can read the fields back in whatever form it wants to check.
class PIRecordsTest : public PropertyTest {
protected:
    // The records written into a memory record stream, carried as counted bytes and read
    // back from a second one.
    template <class... Records>
    void roundTrip(const Records&... written) {
        // The fold below writes the records in argument order, and the tests must read them back
        // in that order, as nothing on the wire names them.
        MemRecStream out(MemRecStream::kEncode);
        (out << ... << written);
        // Closes the record before its bytes are handed to the carrier.
        ASSERT_EQ(out.endOfRecord(), 0);
        orbtest::Encoder carrier;
        ASSERT_EQ(out.writeTo(carrier.stream()), 0);
        orbtest::Decoder back(carrier.bytes());
        in = std::make_unique<MemRecStream>(MemRecStream::kDecode);
        // The decoder is a local and ends with this function, while the tests read from the stream
        // later; so the stream must hold the bytes itself after this call.
        ASSERT_EQ(in->readFrom(back.stream()), 0);
        // Moves to the start of the record before the first field is read.
        ASSERT_EQ(in->skipRecord(), 0);
    }
    static OBID newId(const char* className) { return OBID::create(className, kRunImplemId, kTableId); }

    std::unique_ptr<MemRecStream> in;
};

TEST_F(PIRecordsTest, APropertyComesBackFieldByField) {
    PIProperty sent;
    sent.id = newId("PropertyValue");
    // A second new identifier, so that swapping id and sourceId on either side would be noticed.
    sent.sourceId = newId("PropertyValue");
    // Differs from the 0 a new record starts with, so the state found must have come over the
    // wire.
    sent.state = PIProperty::kChanged;
    sent.name = "colour";
    sent.value = "two\nlines";
    roundTrip(sent);
    PIProperty got;
    *in >> got;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(got.id, sent.id);
    EXPECT_EQ(got.sourceId, sent.sourceId);
    EXPECT_EQ(got.state, sent.state);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.value, sent.value);
}

TEST_F(PIRecordsTest, AnItemReferenceComesBackFieldByFieldWithItsItems) {
    const Item item(new ItemDouble(newId("Item"), Item()));
    // A different object from item, so that the two item fields cannot be exchanged unnoticed.
    const Item qualifier(new ItemDouble(newId("Item"), Item()));
    PIPropItemRef sent;
    sent.id = newId("PropertyItemRef");
    sent.state = PIProperty::kCreated;
    sent.propertyId = newId("PropertyValue");
    sent.itemType = "Class";
    sent.scope = 2;
    sent.qualifierItem = qualifier;
    sent.nameBegin = -1;
    // " Wid get" has eight characters, not seven: the fields are carried as they stand and not
    // worked out again from the name.
    sent.nameLength = 7;
    sent.name = " Wid get";
    sent.trimmedName = "Widget";
    sent.item = item;
    // A default reference sent second shows that null items can be read back, and that the first
    // record was consumed exactly to its end.
    PIPropItemRef plain;
    roundTrip(sent, plain);
    PIPropItemRef got;
    PIPropItemRef second;
    // Set to another value first, so that the scope expected below must have been read from the
    // stream.
    second.scope = 0;
    *in >> got >> second;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(got.id, sent.id);
    EXPECT_EQ(got.sourceId, OBID::nil());
    EXPECT_EQ(got.state, sent.state);
    EXPECT_EQ(got.propertyId, sent.propertyId);
    EXPECT_EQ(got.itemType, sent.itemType);
    EXPECT_EQ(got.scope, 2);
    EXPECT_EQ(got.qualifierItem, qualifier);
    EXPECT_EQ(got.nameBegin, -1);
    EXPECT_EQ(got.nameLength, 7);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.trimmedName, sent.trimmedName);
    EXPECT_EQ(got.item, item);
    EXPECT_EQ(second.scope, PIPropItemRef::kQualifiedScope);
    EXPECT_TRUE(second.item.isNull());
    EXPECT_TRUE(second.qualifierItem.isNull());
}

TEST_F(PIRecordsTest, TheItemReferenceFieldsTravelInTheirOrder) {
    PIPropItemRef sent;
    sent.itemType = "T";
    // Neighbouring whole numbers get different values, so that two fields read in the wrong order
    // would fail.
    sent.scope = 5;
    sent.nameBegin = 6;
    sent.nameLength = 7;
    sent.name = "n";
    sent.trimmedName = "m";
    roundTrip(sent);
    // Reads the fields one by one instead of as a record. A changed order in both the writing and
    // the reading of the record would pass a round trip but not this test.
    OBID id, source, property, qualifier, item;
    int state = -1, scope = -1, begin = -1, length = -1;
    String type, name, trimmed;
    *in >> id >> source >> state >> property >> type >> scope >> qualifier >> begin >> length >> name >> trimmed >> item;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(state, 0);
    EXPECT_EQ(type, String("T"));
    EXPECT_EQ(scope, 5);
    // An item travels as its identifier, and a null one as the nil identifier.
    EXPECT_EQ(qualifier, OBID::nil());
    EXPECT_EQ(begin, 6);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(name, String("n"));
    EXPECT_EQ(trimmed, String("m"));
    EXPECT_EQ(item, OBID::nil());
}

TEST_F(PIRecordsTest, RecordsOfASetTravelAsDetachedValues) {
    RecordSetDouble set;
    set.object = bag;
    PIProperty* live = new PIProperty(&set, "doc", "see Widget");
    // Begin 4 skips "see " and the length of -1 runs to the end, so the name is "Widget".
    new PIPropItemRef(live, "Class", 1, 4, -1);
    // Asking for the index just past the end, here 0, with 1 as second argument adds the element
    // that is then assigned; the length read back is 1.
    ORB_Sequence<PIProperty> properties;
    *properties.at(properties.length, 1) = *live;
    ORB_Sequence<PIPropItemRef> itemRefs;
    *itemRefs.at(itemRefs.length, 1) = *live->itemRefs.at(0);
    roundTrip(properties, itemRefs);
    ORB_Sequence<PIProperty> gotProperties;
    ORB_Sequence<PIPropItemRef> gotItemRefs;
    *in >> gotProperties >> gotItemRefs;
    ASSERT_TRUE(in->good());
    ASSERT_EQ(gotProperties.length, 1);
    ASSERT_EQ(gotItemRefs.length, 1);
    const PIProperty& property = gotProperties[0];
    EXPECT_EQ(property.id, live->id);
    EXPECT_EQ(property.state, PIObject::kCreated);
    EXPECT_EQ(property.propInfo, nullptr);
    EXPECT_EQ(property.itemRefs.count(), 0);
    const PIPropItemRef& ref = gotItemRefs[0];
    // The pointer to the property does not travel; the identifier is what still ties the reference
    // to it.
    EXPECT_EQ(ref.propertyId, live->id);
    EXPECT_EQ(ref.name, String("Widget"));
    EXPECT_EQ(ref.property, nullptr);
    EXPECT_EQ(ref.propInfo, nullptr);
    EXPECT_EQ(RecordSetDouble::text(set.propertyChanges), "doc:1") << "the copies leave the set's lists alone";
}

TEST_F(PIRecordsTest, AnEmptyItemDeltaSequenceIsTheSingleInt0) {
    orbtest::Encoder out;
    // An empty sequence is just its count, four zero bytes with no element after them.
    out.stream() << ORB_Sequence<ItemDelta>();
    EXPECT_EQ(orbtest::toHex(out.bytes().data(), out.bytes().size()), "00000000");
}

}  // namespace

}  // namespace pirecords_test
