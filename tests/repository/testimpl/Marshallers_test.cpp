// The marshaller pairs of the 62 marshalled repository classes over their test
// implementations, with real objects: a sequence of two handles with a null between them and a
// single handle are written in the wire form (a count, then the references; a reference is
// its identifier, a null one the nil identifier) and read back as the same objects in the same
// places, the null still null; releasing empties the sequence and nulls the handle.
#include "tests/repository/MarshalledClasses.h"
#include "tests/repository/RepositoryWorld.h"

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace marshallers_test {

namespace {

using namespace repositorytest;

class MarshallersTest : public RepositoryTest {};

// The wire form of the sequence [first, nil, second], then of second alone.
std::string expectedHex(const OBID& first, const OBID& second) {
    orbtest::Encoder out;
    out.stream() << 3 << first << OBID::nil() << second << second;
    return out.hex();
}

// What one pair of marshallers writes of the sequence and the single handle.
template <class Single, class Many>
std::string writtenHex(Many& many, Single& single) {
    orbtest::Encoder out;
    many.write(out.stream());
    single.write(out.stream());
    return out.hex();
}

// An empty text when the sequence [first, null, second] and the single second, made of objects
// of class concrete, travel written by one pair of marshallers and read by another; else what
// went wrong.
template <class C, class Single, class Many>
std::string roundTrip(const char* concrete, uint32_t sequence) {
    const OBID firstId = idOf(concrete, sequence);
    const OBID secondId = idOf(concrete, sequence + 1);
    const C first(firstId);
    const C second(secondId);
    if (first.isNull() || second.isNull()) return "no objects of " + std::string(concrete);
    Many sent(ORB_AbstractArgument::kOutput);
    *sent.value.at(0, 1) = first;
    *sent.value.at(2, 1) = second;
    Single one(ORB_AbstractArgument::kOutput);
    one.value = second;
    const std::string expected = expectedHex(firstId, secondId);
    const std::string written = writtenHex(sent, one);
    if (written != expected) return "written " + written + ", not " + expected;

    Many arrived(ORB_AbstractArgument::kInput);
    Single single(ORB_AbstractArgument::kInput);
    orbtest::Decoder in(written);
    arrived.read(in.stream());
    single.read(in.stream());
    if (!in.stream().good()) return "the read failed";
    if (arrived.value.length != 3 || !arrived.value[1].isNull() || arrived.value[2] != second ||
        arrived.value[0] != first || single.value != second) {
        return "other objects arrived";
    }
    const std::string again = writtenHex(arrived, single);
    if (again != expected) return "arrived as " + again + ", not " + expected;
    arrived.release();
    single.release();
    if (arrived.value.length != 0 || !single.value.isNull()) return "the releases kept values";
    return "";
}

TEST_F(MarshallersTest, EveryPairCarriesRealIdentifiersAndANullUnchanged) {
    uint32_t sequence = 1;
#define CHECK(C, K)                                                                         \
    EXPECT_EQ((roundTrip<C, ORB_##C##ValuedArg, ORB_##C##ValuedSeqArg>(#K, sequence)), "") << #C; \
    sequence += 2;
    MARSHALLED_CLASSES(CHECK)
#undef CHECK
    EXPECT_EQ(sequence, 1u + 2 * 62);
    EXPECT_EQ(numbers(), std::vector<int>{});
}

}  // namespace

}  // namespace marshallers_test
