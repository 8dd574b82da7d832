// Tests of the error list: the order and form of its messages, the empty list, reading into a
// handler that holds messages, literal texts, and what a malformed list does to the target.
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/ErrorList.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace error_list_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// The list is a count followed by severity, number and text for each message. A text is its length
// and then its bytes, padded with zeros to a multiple of four: "a" becomes 00000001 61000000. The
// number 120037 is 0001d4e5, and FATAL travels as 5.
TEST(ErrorListTest, MessagesTravelOldestFirstWithSeverityNumberAndText) {
    ExceptionHandler sent;
    sent.add(Message(MESSAGE, 120037, MessageTemplate::literal("a")));
    sent.add(Message(FATAL, 120019, MessageTemplate::literal("bc")));
    Encoder out;
    out.stream() << sent;
    EXPECT_EQ(out.hex(), "00000002" "00000000" "0001d4e5" "00000001" "61000000"
                         "00000005" "0001d4d3" "00000002" "62630000");

    ExceptionHandler received;
    received.add(Message(ERROR, 1, MessageTemplate::literal("old")));
    Decoder in(out.bytes());
    in.stream() >> received;
    ASSERT_EQ(received.count(), 2) << "the target is cleared first";
    EXPECT_EQ(received.at(1).severity(), FATAL);
    EXPECT_EQ(received.at(1).number(), 120019);
    EXPECT_STREQ(received.at(1).text().chars(), "bc");
}

TEST(ErrorListTest, AnEmptyStackIsTheCountZeroAloneAndEmptiesTheReceiver) {
    ExceptionHandler sent;
    Encoder out;
    out.stream() << sent;
    EXPECT_EQ(out.hex(), "00000000");

    // The receiver starts with messages, since an empty list must still clear it; stopping early
    // at the count 0 would leave old errors looking like new ones.
    ExceptionHandler received;
    received.add(Message(ERROR, 120036, MessageTemplate::literal("old")));
    received.add(Message(WARNING, 120037, MessageTemplate::literal("older")));
    Decoder in(out.bytes());
    in.stream() >> received;
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(received.count(), 0);
}

TEST(ErrorListTest, ThreeMessagesReadIntoAFilledHandlerLeaveExactlyThoseThree) {
    ExceptionHandler sent;
    sent.add(Message(WARNING, 120014, MessageTemplate::literal("first")));
    sent.add(Message(ERROR, 120020, MessageTemplate::literal("second")));
    sent.add(Message(MESSAGE, 120061, MessageTemplate::literal("third")));
    Encoder out;
    out.stream() << sent;

    // Two messages are held before three arrive: appending would give five and overwriting in
    // place could mix old and new, so both the count and each entry are checked.
    ExceptionHandler received;
    received.add(Message(FATAL, 1, MessageTemplate::literal("held before")));
    received.add(Message(ERROR, 2, MessageTemplate::literal("held too")));
    Decoder in(out.bytes());
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    ASSERT_EQ(received.count(), 3);
    const int severities[] = {WARNING, ERROR, MESSAGE};
    const int numbers[] = {120014, 120020, 120061};
    const char* texts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(received.at(i).severity(), severities[i]) << i;
        EXPECT_EQ(received.at(i).number(), numbers[i]) << i;
        EXPECT_STREQ(received.at(i).text().chars(), texts[i]) << i;
    }
}

TEST(ErrorListTest, AReceivedPercentIsNoField) {
    ExceptionHandler sent;
    sent.add(Message(ERROR, 120065, MessageTemplate::literal("50%1 %% %")));
    Encoder out;
    out.stream() << sent;
    ExceptionHandler received;
    Decoder in(out.bytes());
    in.stream() >> received;
    ASSERT_EQ(received.count(), 1);
    // Inserting a value normally fills a numbered field such as %1. The received text holds that
    // very sequence, but as a literal it has no fields and must come out unchanged, with its
    // doubled percent sign kept too.
    received.at(0) << "inserted";
    EXPECT_STREQ(received.at(0).text().chars(), "50%1 %% %");
}

TEST(ErrorListTest, ATruncatedListKeepsTheMessagesReadBeforeTheCut) {
    // The count promises three messages. The first is whole, with severity 2, number 120036 and
    // the text "x"; the second breaks off after its severity. The stream fails there, and only the
    // whole message stays in the list.
    Decoder in(std::string("00000003" "00000002" "0001d4e4" "00000001" "78000000" "00000002"));
    ExceptionHandler received;
    in.stream() >> received;
    EXPECT_FALSE(in.stream().good());
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).number(), 120036);
}

TEST(ErrorListTest, ABadCountOrSeverityFailsTheStream) {
    // Severities run from 0 (MESSAGE) to 5 (FATAL), so 6 and -1 lie just outside the range at
    // either end. The bad value fails the stream before a message is added, which is why the count
    // stays 0.
    const std::string cases[] = {
        "ffffffff",                                          // negative count
        "00000001" "00000006" "0001d4e4" "00000000",         // severity 6
        "00000001" "ffffffff" "0001d4e4" "00000000",         // severity -1
    };
    for (const std::string& hex : cases) {
        Decoder in(hex);
        ExceptionHandler received;
        in.stream() >> received;
        EXPECT_FALSE(in.stream().good()) << hex;
        EXPECT_EQ(received.count(), 0) << hex;
    }
}

TEST(ErrorListTest, AStreamOfTheWrongDirectionIsLeftAlone) {
    ExceptionHandler list;
    list.add(Message(ERROR, 120036, MessageTemplate::literal("kept")));
    Encoder out;
    // Reading from an encoding stream must do nothing at all: clearing the target first, as a
    // proper read does, would lose the message it holds.
    out.stream() >> list;
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(out.hex(), "");
}

}  // namespace

}  // namespace error_list_test
