// Tests of the property differences over the test world's handles: a difference with a null
// own value on the wire and back, empty sequences, and the item differences with their
// sequences of differences.
#include "services/ItemPropertyDiff.h"
#include "services/PropertyDiff.h"

#include "tests/orb/OrbTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace orbtest {

// The work-item stand-in of these tests: the test world's Other class.
inline ORB_ostream& operator<<(ORB_ostream& s, const Other& other) {
    // These operators sit in the namespace of Other so that argument-dependent lookup finds them
    // when the difference templates stream a work item.
    return ORB_writeHandle(s, other);
}
inline ORB_istream& operator>>(ORB_istream& s, Other& other) {
    // The bytes hold only an identifier, so the class to make the handle of is given here.
    return ORB_readReference(s, other, kOtherInfo);
}

}  // namespace orbtest

// The file's names apart from those of the other files compiled in one unit with it.
namespace property_diff_test {

namespace {

using namespace orbtest;

using Diff = BasicPropertyDiff<Part>;
using ItemDiff = BasicItemPropertyDiff<Other, Part>;

// The bytes of values written one after the other.
template <class... Values>
std::string hexOf(const Values&... values) {
    // The fold writes the values from left to right into one stream. Expected bytes are thus
    // spelled out field by field, without the operators of the differences under test.
    Encoder out;
    (out.stream() << ... << values);
    return out.hex();
}

class PropertyDiffTest : public OrbTest {
protected:
    void SetUp() override {
        OrbTest::SetUp();
        // The identifiers in these tests name kLocalImp, so it is added before handles are made
        // from them.
        addLocal(kLocalImp);
    }
};

TEST_F(PropertyDiffTest, ANullOwnValueTravelsAsTheNilIdentifierAndComesBackNull) {
    const OBID otherId = newId("Part", kLocalImp);
    std::vector<char> bytes;
    {
        Diff sent;
        sent.otherValue = Part(otherId);
        sent.baseValue = "base text";
        Encoder out;
        out.stream() << sent;
        ASSERT_TRUE(out.stream().good());
        // The wire order is other value, own value, base text; the null own value still takes its
        // place as the nil identifier, so the reader needs no flag.
        EXPECT_EQ(out.hex(), hexOf(otherId, OBID::nil(), String("base text")));
        bytes = out.bytes();
    }

    Diff received;
    // Filled beforehand, so that a null handle afterwards shows the read replaced the value and
    // did not just leave a default.
    received.ownValue = Part(newId("Part", kLocalImp));
    Decoder in(bytes);
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    // Reading must use up exactly what was written, or the next value in a longer message would
    // start at the wrong byte.
    EXPECT_EQ(in.position(), bytes.size());
    ASSERT_NE(received.otherValue.get(), nullptr);
    EXPECT_EQ(received.otherValue.get()->id(), otherId);
    EXPECT_EQ(received.ownValue.get(), nullptr) << "the nil identifier reads back as a null handle";
    EXPECT_STREQ(received.baseValue.chars(), "base text");
}

TEST_F(PropertyDiffTest, AnEmptySequenceIsTheCountZeroAloneAndEmptiesTheReceiver) {
    const ORB_Sequence<Diff> empty;
    EXPECT_EQ(hexOf(empty), "00000000");

    ORB_Sequence<Diff> received;
    // The 1 makes the element when the sequence does not have it yet; the receiver starts with
    // length 1, so the 0 below comes from the read.
    received.at(0, 1)->baseValue = "held before";
    Decoder in(std::string("00000000"));
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(received.length, 0);
}

TEST_F(PropertyDiffTest, ItemDifferencesTravelAsTheItemThenTheirDifferences) {
    const OBID itemId = newId("Other", kLocalImp);
    const OBID valueId = newId("Part", kLocalImp);
    std::vector<char> bytes;
    {
        ItemDiff item;
        item.workItem = Other(itemId);
        Diff* first = item.diffs.at(0, 1);
        first->otherValue = Part(valueId);
        first->baseValue = "b1";
        Diff* second = item.diffs.at(1, 1);
        second->ownValue = Part(valueId);
        ORB_Sequence<ItemDiff> sent;
        *sent.at(0, 1) = item;
        *sent.at(1, 1) = ItemDiff();
        Encoder out;
        out.stream() << sent;
        ASSERT_TRUE(out.stream().good());
        // In order: two items; the first item's identifier and its 2 differences, which are
        // valueId, nil, "b1" and then nil, valueId, the empty text; last the default item, a nil
        // identifier and 0 differences. Nested sequences carry their own count right before their
        // elements.
        EXPECT_EQ(out.hex(), hexOf(2, itemId, 2, valueId, OBID::nil(), String("b1"), OBID::nil(),
                                   valueId, String(), OBID::nil(), 0));
        bytes = out.bytes();
    }

    Decoder in(bytes);
    ORB_Sequence<ItemDiff> received;
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    ASSERT_EQ(received.length, 2);
    ItemDiff* item = received.at(0, 0);
    ASSERT_NE(item->workItem.get(), nullptr);
    EXPECT_EQ(item->workItem.get()->id(), itemId);
    ASSERT_EQ(item->diffs.length, 2);
    EXPECT_EQ(item->diffs.at(0, 0)->otherValue.get()->id(), valueId);
    EXPECT_EQ(item->diffs.at(0, 0)->ownValue.get(), nullptr);
    EXPECT_STREQ(item->diffs.at(0, 0)->baseValue.chars(), "b1");
    EXPECT_EQ(item->diffs.at(1, 0)->otherValue.get(), nullptr);
    // Both handles were read from separate copies of valueId, yet compare equal as pointers, not
    // just by identifier.
    EXPECT_EQ(item->diffs.at(1, 0)->ownValue.get(), item->diffs.at(0, 0)->otherValue.get())
        << "one proxy per identifier";
    // A default item keeps its place in the sequence: it comes back as an element with a null
    // handle and no differences, and is not dropped.
    EXPECT_EQ(received.at(1, 0)->workItem.get(), nullptr);
    EXPECT_EQ(received.at(1, 0)->diffs.length, 0);
}

TEST_F(PropertyDiffTest, ATruncatedSequenceLeavesTheReceiverAsItWas) {
    std::vector<char> bytes;
    {
        ORB_Sequence<Diff> sent;
        sent.at(0, 1)->baseValue = "first";
        sent.at(1, 1)->baseValue = "second";
        Encoder out;
        out.stream() << sent;
        bytes = out.bytes();
    }
    // The base text is the last field written, so the cut falls inside "second": the count still
    // says 2 and the first difference is complete, but the second cannot be read to its end.
    bytes.resize(bytes.size() - 4);

    ORB_Sequence<Diff> received;
    received.at(0, 1)->baseValue = "kept";
    Decoder in(bytes);
    in.stream() >> received;
    EXPECT_FALSE(in.stream().good());
    // Although "first" arrived whole, it must not show up here: a failed read hands over nothing,
    // neither a shorter sequence nor an emptied one, and the caller learns of it from the stream's
    // state.
    ASSERT_EQ(received.length, 1);
    EXPECT_STREQ(received.at(0, 0)->baseValue.chars(), "kept");
}

}  // namespace

}  // namespace property_diff_test
