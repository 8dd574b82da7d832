// The marshaller pairs of the 62 marshalled repository classes as the program builds them
// (placeholders make no objects, so only null handles travel here; the test implementations'
// test, tests/repository/testimpl/Marshallers_test.cpp, carries real identifiers): each
// single marshaller is the handle family (release: null), each sequence marshaller carries its
// sequence through the wire form (a count, then the references) and empties it on release.
#include "MarshalledClasses.h"
#include "RepositoryWorld.h"

#include <type_traits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace marshallers_test {

namespace {

using namespace repositorytest;

class MarshallersTest : public RepositoryTest {};

// A sequence of two null handles written by one marshaller and read by another.
template <class Single, class Many>
bool roundTrips() {
    Many sent(ORB_AbstractArgument::kOutput);
    sent.value.at(1, 1);
    orbtest::Encoder out;
    sent.write(out.stream());
    Many arrived(ORB_AbstractArgument::kOutput);
    orbtest::Decoder in(out.bytes());
    arrived.read(in.stream());
    const bool ok = in.stream().good() && arrived.value.length == 2 && arrived.value[0].isNull() &&
                    arrived.value[1].isNull();
    arrived.release();
    Single single(ORB_AbstractArgument::kInput);
    single.release();
    return ok && arrived.value.length == 0 && single.value.isNull();
}

TEST_F(MarshallersTest, EveryMarshalledClassHasItsPair) {
    int classes = 0;
#define CHECK(C, K)                                                                               \
    static_assert(std::is_base_of_v<ORB_HandleValuedArg<C>, ORB_##C##ValuedArg>);                 \
    static_assert(std::is_base_of_v<ORB_ValuedSeqArg<C>, ORB_##C##ValuedSeqArg>);                 \
    EXPECT_TRUE((roundTrips<ORB_##C##ValuedArg, ORB_##C##ValuedSeqArg>())) << #C;                 \
    ++classes;
    MARSHALLED_CLASSES(CHECK)
#undef CHECK
    EXPECT_EQ(classes, 62);
}

}  // namespace

}  // namespace marshallers_test
