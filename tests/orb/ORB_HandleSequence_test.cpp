// Tests of sequences of handles on the wire, with and without packed images.
#include "OrbTestWorld.h"

#include "orb/ORB_HandleSequence.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_handle_sequence_test {

using namespace orbtest;

namespace {

// The round trips compare handles by the proxy they reach and by its identifier. The packed case
// also reads the value and state word that an image brings along, and the middle test measures
// images by message size.
class HandleSequenceTest : public OrbTest {};

TEST_F(HandleSequenceTest, HandlesRoundTripWithAndWithoutPacking) {
    addLocal(kLocalImp);
    for (bool packing : {false, true}) {
        std::vector<char> bytes;
        OBID first = newId("Part", kLocalImp);
        OBID second = newId("Part", kLocalImp);
        {
            // The handles live only in this block, so the last references go before anything is
            // decoded. If a proxy survived, its value 11 could be found again without having
            // crossed the wire.
            Part a(first), b(second);
            a.get()->value = 11;
            b.get()->value = 22;
            ORB_Sequence<Part> sent;
            *sent.at(0, 1) = a;
            *sent.at(1, 1) = b;
            *sent.at(2, 1) = a;
            *sent.at(3, 1) = Part();
            Encoder out;
            if (packing) out.stream().setPacking(true);
            out.stream() << sent;
            ASSERT_TRUE(out.stream().good());
            bytes = out.bytes();
        }
        ASSERT_EQ(ORB_admin::findProxy(first), nullptr) << "the sender's proxies are gone";
        Decoder in(bytes);
        // Both streams must be set alike: with packing a block follows each identifier, and a
        // reader without packing would not expect it.
        if (packing) in.stream().setPacking(true);
        ORB_Sequence<Part> received;
        in.stream() >> received;
        ASSERT_TRUE(in.stream().good()) << packing;
        EXPECT_EQ(in.position(), bytes.size()) << packing;
        ASSERT_EQ(received.length, 4);
        EXPECT_EQ(received.at(0, 0)->get()->id(), first);
        EXPECT_EQ(received.at(1, 0)->get()->id(), second);
        // Elements 0 and 2 name the same object, so they must reach one proxy and not two copies.
        EXPECT_EQ(received.at(2, 0)->get(), received.at(0, 0)->get());
        EXPECT_EQ(received.at(3, 0)->get(), nullptr);
        // Without packing only identifiers travel, so the new proxies keep value 0 and stay
        // kNotFetched. With packing the images bring 11 and 22.
        const int expected = packing ? 11 : 0;
        EXPECT_EQ(received.at(0, 0)->get()->value, expected) << packing;
        EXPECT_EQ(received.at(1, 0)->get()->value, packing ? 22 : 0) << packing;
        EXPECT_EQ(received.at(0, 0)->get()->stateWord(),
                  packing ? ORB_proxy::kPresent : ORB_proxy::kNotFetched);
    }
}

TEST_F(HandleSequenceTest, AnObjectTwiceInAPackedSequenceCarriesOneImage) {
    addLocal(kLocalImp);
    Part a(newId("Part", kLocalImp));
    ORB_Sequence<Part> once, twice;
    *once.at(0, 1) = a;
    *twice.at(0, 1) = a;
    *twice.at(1, 1) = a;
    // The count and the first element with its image take equally many bytes in both messages, so
    // the subtraction cancels them.
    Encoder one, two, bare;
    one.stream().setPacking(true);
    two.stream().setPacking(true);
    one.stream() << once;
    two.stream() << twice;
    bare.stream() << a.get()->id() << 0u;  // identifier and an empty block
    // The second element adds the identifier and an empty block, nothing more.
    EXPECT_EQ(two.bytes().size() - one.bytes().size(), bare.bytes().size());
}

TEST_F(HandleSequenceTest, GenericHandlesRoundTrip) {
    ORB_object a(newId("Unregistered", kRemoteImp));
    ORB_Sequence<ORB_object> sent;
    *sent.at(0, 1) = a;
    *sent.at(1, 1) = ORB_object();
    Encoder out;
    out.stream() << sent;
    // Unlike in the first round trip, the handle a is still alive here, so the identifier is read
    // back while its proxy exists.
    Decoder in(out.bytes());
    ORB_Sequence<ORB_object> received;
    in.stream() >> received;
    ASSERT_EQ(received.length, 2);
    EXPECT_EQ(*received.at(0, 0), a);
    EXPECT_TRUE(received.at(1, 0)->isNull());
}

}  // namespace

}  // namespace orb_handle_sequence_test
