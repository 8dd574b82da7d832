// The value marshallers of a path and of an item scope: the empty path to start with, a path
// sent with an empty directory arriving with ".", a scope of 3 as four bytes, a truncated scope
// leaving the value and failing the stream, and releases that keep the value.
#include "base/PathName.h"
#include "orb/BaseTypeStreams.h"
#include "orb/ORB_Arg.h"
#include "repository/Item.h"
#include "tests/orb/XdrTestBuffer.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace value_marshallers_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

TEST(ValueMarshallersTest, APathStartsEmptyAndArrivesWithTheCurrentDirectoryForAnEmptyOne) {
    ORB_ValuedArg<PathName> path(ORB_AbstractArgument::kInput);
    EXPECT_EQ(path.value.dir(), String("."));
    EXPECT_EQ(path.value.name(), String(""));
    EXPECT_EQ(path.value.ext(), String(""));
    Encoder out;
    out.stream() << String("") << String("plan") << String("txt");
    Decoder in(out.bytes());
    path.read(in.stream());
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(path.value.dir(), String("."));
    EXPECT_EQ(path.value.name(), String("plan"));
    EXPECT_EQ(path.value.ext(), String("txt"));
    path.release();
    EXPECT_EQ(path.value.name(), String("plan"));
}

TEST(ValueMarshallersTest, APathTravelsAsThreeStrings) {
    ORB_ValuedArg<PathName> path(ORB_AbstractArgument::kOutput);
    path.value = PathName(String("/a"), String("b"), String("c"));
    Encoder out;
    path.write(out.stream());
    EXPECT_EQ(out.hex(), "000000022f610000" "0000000162000000" "0000000163000000");
}

TEST(ValueMarshallersTest, AScopeOfThreeTravelsAsFourBytes) {
    ORB_ValuedArg<Item::Scope> scope(ORB_AbstractArgument::kOutput);
    scope.value = Item::SystemScope;
    Encoder out;
    scope.write(out.stream());
    EXPECT_EQ(out.hex(), "00000003");
    ORB_ValuedArg<Item::Scope> arrived(ORB_AbstractArgument::kInput);
    Decoder in(out.bytes());
    arrived.read(in.stream());
    EXPECT_EQ(arrived.value, Item::SystemScope);
    arrived.release();
    EXPECT_EQ(arrived.value, Item::SystemScope);
}

TEST(ValueMarshallersTest, ATruncatedScopeLeavesTheValueAndFailsTheStream) {
    ORB_ValuedArg<Item::Scope> scope(ORB_AbstractArgument::kInput);
    scope.value = Item::FileScope;
    Decoder in(std::string("0000"));
    scope.read(in.stream());
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(scope.value, Item::FileScope);
}

}  // namespace

}  // namespace value_marshallers_test
