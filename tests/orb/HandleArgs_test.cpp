// The stub forms of the argument classes: ORB_ObjArg over a handle (the nil identifier without
// a value or for a null handle, 120039 only with notNil, release deleting the handle) and an
// enumeration in ORB_Arg (one XDR long, the target kept when the stream is truncated).
#include "orb/HandleArgs.h"

#include "orb/ORB_Arg.h"
#include "tests/orb/OrbTestWorld.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace handle_args_test {

namespace {

using namespace orbtest;

// The values are spread so that each check can fail: a negative one to show that the sign survives
// encoding, and 9 as a starting value that neither decoded stream contains.
enum class Outcome { kDone = 0, kStale = -3, kUnknown = 9 };

class HandleArgsTest : public OrbTest {};

// Builds the expected text with the identifier's own stream operator, so the tests hold for
// whatever form the nil identifier has on the wire.
std::string nilHex() {
    Encoder out;
    out.stream() << OBID::nil();
    return out.hex();
}

TEST_F(HandleArgsTest, ANullHandleOrNoValueTravelsAsTheNilIdentifier) {
    ORB_ObjArg<Part> noValue(ORB_AbstractArgument::kInput);
    Encoder first;
    noValue.write(first.stream());
    EXPECT_EQ(first.hex(), nilHex());

    Part null;
    ORB_ObjArg<Part> nullHandle(ORB_AbstractArgument::kInput);
    nullHandle.value = &null;
    Encoder second;
    nullHandle.write(second.stream());
    EXPECT_EQ(second.hex(), nilHex());
    EXPECT_TRUE(numbers().empty());

    // Starts out non-null, so that isNull() after the read proves that the nil identifier replaced
    // the old reference instead of leaving it alone.
    Part readBack(new Part_proxy(newId("Part", kLocalImp)));
    Decoder in(second.bytes());
    nullHandle.value = &readBack;
    nullHandle.read(in.stream());
    EXPECT_TRUE(in.stream().good());
    EXPECT_TRUE(readBack.isNull());
}

TEST_F(HandleArgsTest, OnlyNotNilRefusesANullHandleWith120039) {
    Part null;
    // The third argument is notNil. With 1 the null handle fails the stream, and the argument's
    // name goes into the message text.
    ORB_ObjArg<Part> named(ORB_AbstractArgument::kInput, "orb__retval", 1);
    named.value = &null;
    Encoder out;
    named.write(out.stream());
    EXPECT_FALSE(out.stream().good());
    ASSERT_EQ(numbers(), std::vector<int>{120039});
    EXPECT_EQ(std::string(errors().at(0).text().chars()).find("orb__retval") != std::string::npos, true);

    errors().clear();
    // Without a name the refusal must still work: same message number, same failed stream.
    ORB_ObjArg<Part> unnamed(ORB_AbstractArgument::kInput, nullptr, 1);
    unnamed.value = &null;
    Encoder again;
    unnamed.write(again.stream());
    EXPECT_FALSE(again.stream().good());
    EXPECT_EQ(numbers(), std::vector<int>{120039});

    errors().clear();
    // Same name, but notNil is 0: this shows that the flag, not the name or a null value as such,
    // causes the refusal.
    ORB_ObjArg<Part> result(ORB_AbstractArgument::kOutput, "orb__retval", 0);
    result.value = &null;
    Encoder fine;
    result.write(fine.stream());
    EXPECT_TRUE(fine.stream().good());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(HandleArgsTest, AHandleTravelsAsItsReferenceAndReleaseDeletesIt) {
    const OBID id = newId("Part", kLocalImp);
    Part part(id);
    ASSERT_FALSE(part.isNull());
    ORB_ObjArg<Part> arg(ORB_AbstractArgument::kInput);
    arg.value = &part;
    Encoder out;
    arg.write(out.stream());
    // Encoding the bare identifier gives the reference form: the handle must add nothing before or
    // after it.
    Encoder expected;
    expected.stream() << id;
    EXPECT_EQ(out.hex(), expected.hex());

    // Must come from new, because release() below deletes it. For the same reason the comparison
    // with part stands before the release; afterwards target dangles and reader.value is null.
    Part* target = new Part;
    ORB_ObjArg<Part> reader(ORB_AbstractArgument::kOutput);
    reader.value = target;
    Decoder in(out.bytes());
    reader.read(in.stream());
    EXPECT_EQ(*target, part);
    reader.release();
    EXPECT_EQ(reader.value, nullptr);
}

TEST_F(HandleArgsTest, AnEnumerationIsOneLongKeptOnATruncatedStream) {
    Outcome outcome = Outcome::kStale;
    ORB_Arg<Outcome> arg(ORB_AbstractArgument::kOutput);
    arg.value = &outcome;
    Encoder out;
    arg.write(out.stream());
    // -3 as a 32-bit two's complement number: 0x100000000 - 3 = 0xfffffffd, four bytes.
    EXPECT_EQ(out.hex(), "fffffffd");

    Outcome arrived = Outcome::kUnknown;
    arg.value = &arrived;
    Decoder in(std::string("00000000"));
    arg.read(in.stream());
    EXPECT_EQ(arrived, Outcome::kDone);

    Outcome kept = Outcome::kUnknown;
    arg.value = &kept;
    // Four hex digits are two bytes, half of the long that the read needs. The stream fails and
    // the 9 set beforehand must remain, not a half-read value.
    Decoder truncated(std::string("0000"));
    arg.read(truncated.stream());
    EXPECT_FALSE(truncated.stream().good());
    EXPECT_EQ(kept, Outcome::kUnknown);
}

}  // namespace

}  // namespace handle_args_test
