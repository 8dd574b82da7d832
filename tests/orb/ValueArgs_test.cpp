// Tests of the value arguments and the string-sequence coders.
#include "XdrTestBuffer.h"
#include "orb/ValueArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace value_args_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

ORB_Sequence<String> strings(const std::vector<std::string>& texts) {
    ORB_Sequence<String> sequence;
    // The index is the current length, one past the end, and the second argument 1 lets at()
    // extend the sequence to hold it, so each pass appends one string.
    for (const std::string& text : texts) *sequence.at(sequence.length, 1) = text.c_str();
    return sequence;
}

std::vector<std::string> texts(const ORB_Sequence<String>& sequence) {
    // The argument is const, so the elements are read through a local copy and the caller's
    // sequence stays untouched.
    ORB_Sequence<String> copy(sequence);
    std::vector<std::string> out;
    for (int32_t i = 0; i < copy.length; ++i) out.push_back(copy.at(i, 0)->chars());
    return out;
}

TEST(ValueArgsTest, StringSequenceArgumentWritesCountAndStringsAndReadsExactlyThem) {
    ORB_StringValuedSeqArg arg(ORB_AbstractArgument::kOutput);
    arg.value = strings({"ab", "cde"});
    Encoder out;
    arg.write(out.stream());
    // The count 2, then each string as its length and its bytes padded with zeros to a multiple of
    // four: "ab" takes two padding bytes, "cde" one.
    EXPECT_EQ(out.hex(), "00000002" "00000002" "61620000" "00000003" "63646500");

    ORB_StringValuedSeqArg target(ORB_AbstractArgument::kOutput);
    // Starts longer than the incoming data, so the check fails if any of the five old elements
    // survive the read.
    target.value = strings({"1", "2", "3", "4", "5"});
    Decoder in(out.bytes());
    target.read(in.stream());
    EXPECT_EQ(texts(target.value), (std::vector<std::string>{"ab", "cde"}));
}

// The wire data ends after "x", where the second string's length should follow. Storing elements
// directly as they arrive would already have overwritten "keep", so the target may change only
// once the whole sequence has been read.
TEST(ValueArgsTest, AStreamFailingInTheMiddleLeavesTheTargetSequenceAsItWas) {
    // Three strings announced, one present.
    const std::string wire = std::string("00000003") + "00000001" + "78000000";
    ORB_Sequence<String> target = strings({"keep", "me"});
    Decoder in(wire);
    readStringSequence(in.stream(), target);
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(texts(target), (std::vector<std::string>{"keep", "me"}));

    ORB_Sequence<String> pointed = strings({"also"});
    ORB_StringSeqArg arg(ORB_AbstractArgument::kOutput);
    arg.value = &pointed;
    Decoder again(wire);
    arg.read(again.stream());
    EXPECT_EQ(texts(pointed), std::vector<std::string>{"also"});
    // pointed is a local object, so arg must not keep its address: release() on an output pointer
    // argument gives up the object it points to.
    arg.value = nullptr;
}

TEST(ValueArgsTest, ACountOfZeroEmptiesAndANegativeCountFails) {
    ORB_Sequence<String> target = strings({"x"});
    Decoder zero(std::string("00000000"));
    readStringSequence(zero.stream(), target);
    EXPECT_TRUE(zero.stream().good());
    EXPECT_EQ(target.length, 0);

    target = strings({"y"});
    // As a signed 32-bit count this is -2; it must fail the stream and not be taken as a huge
    // length.
    Decoder negative(std::string("fffffffe"));
    readStringSequence(negative.stream(), target);
    EXPECT_FALSE(negative.stream().good());
    EXPECT_EQ(texts(target), std::vector<std::string>{"y"});
}

// A write to a decoding stream marks it failed, and a read from an encoding stream puts no bytes
// into it; the sequence keeps its element in both cases.
TEST(ValueArgsTest, CodersDoNothingOnAStreamOfTheWrongDirection) {
    ORB_Sequence<String> sequence = strings({"z"});
    Decoder in(std::string("00000000"));
    writeStringSequence(in.stream(), sequence);
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(texts(sequence), std::vector<std::string>{"z"});

    Encoder out;
    readStringSequence(out.stream(), sequence);
    EXPECT_EQ(out.hex(), "");
    EXPECT_EQ(texts(sequence), std::vector<std::string>{"z"});
}

TEST(ValueArgsTest, WritingStopsWhenTheStreamFails) {
    ORB_Sequence<String> sequence = strings({"first", "second"});
    // 4 bytes of count, 4 of length and "first" padded to 8 make exactly 16, so the length word of
    // "second" is the first item without room.
    std::vector<char> small(16);  // the count and the first string
    XDR xdr;
    xdrmem_create(&xdr, small.data(), static_cast<unsigned>(small.size()), XDR_ENCODE);
    ORB_ostream out(&xdr);
    writeStringSequence(out, sequence);
    EXPECT_FALSE(out.good());
    // The position stays at 16, which shows that nothing of the second string was written.
    EXPECT_EQ(orbtest::toHex(small.data(), xdr_getpos(&xdr)), "00000002" "00000005" "6669727374000000");
    xdr_destroy(&xdr);
}

// Output values held directly differ by type: the int keeps its 3 while the sequence is emptied.
// An input string is kept, and output pointers become null.
TEST(ValueArgsTest, ReleaseFollowsTheForm) {
    ORB_IntValuedArg number(ORB_AbstractArgument::kOutput);
    EXPECT_EQ(number.value, 0);
    number.value = 3;
    number.release();
    EXPECT_EQ(number.value, 3);

    ORB_StringValuedArg text(ORB_AbstractArgument::kInput);
    text.value = "kept";
    text.release();
    EXPECT_STREQ(text.value.chars(), "kept");

    ORB_IntValuedSeqArg numbers(ORB_AbstractArgument::kOutput);
    *numbers.value.at(0, 1) = 1;
    numbers.release();
    EXPECT_EQ(numbers.value.length, 0);

    ORB_StringArg pointer(ORB_AbstractArgument::kOutput);
    // Allocated with new because release() takes the object over; the test itself deletes nothing.
    pointer.value = new String("gone");
    pointer.release();
    EXPECT_EQ(pointer.value, nullptr);

    ORB_StringSeqArg sequence(ORB_AbstractArgument::kOutput);
    sequence.value = new ORB_Sequence<String>;
    sequence.release();
    EXPECT_EQ(sequence.value, nullptr);
}

TEST(ValueArgsTest, IntAndStringValuesRoundTrip) {
    ORB_IntValuedArg number(ORB_AbstractArgument::kInput);
    number.value = -2;
    ORB_StringValuedArg text(ORB_AbstractArgument::kInput);
    text.value = "100%";
    Encoder out;
    number.write(out.stream());
    text.write(out.stream());
    // -2 is written in two's complement, and the four characters of the text need no padding.
    EXPECT_EQ(out.hex(), "fffffffe" "00000004" "31303025");

    String into = "old";
    ORB_StringArg pointer(ORB_AbstractArgument::kOutput);
    pointer.value = &into;
    ORB_IntValuedArg back(ORB_AbstractArgument::kOutput);
    Decoder in(out.bytes());
    back.read(in.stream());
    pointer.read(in.stream());
    EXPECT_EQ(back.value, -2);
    EXPECT_STREQ(into.chars(), "100%");

    // Announces eight bytes but carries two, so the read fails inside the string's contents, after
    // a valid length.
    Decoder cut(std::string("00000008" "6162"));
    pointer.read(cut.stream());
    EXPECT_FALSE(cut.stream().good());
    EXPECT_STREQ(into.chars(), "100%") << "a partial read leaves the target unchanged";
    // into is a local object too, so the output argument lets go of it before the test ends.
    pointer.value = nullptr;
}

}  // namespace

}  // namespace value_args_test
