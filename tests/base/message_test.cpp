// Tests of messages: template fields and argument insertion, the insertion formats, literal
// texts, copying, and the system-error message.
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace message_test {

namespace {

// Follows a message from its template text through argument insertion to the finished text, mostly
// comparing C strings. The fixtures clear the process-wide exception handler before and after each
// test, so counts and indexes into it start from an empty stack. The template cases run against
// MessageTemplate alone, the others against Message objects made by constructor, literal(),
// clone() or systemError(). The stream behind Message::stream() and the object returned by
// systemError() outlive a single call, so a test empties that stream when done and reads a system
// error before asking for the next one.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

// The arguments are listed in the order of insertion, which need not be the order of the fields in
// the text.
struct TemplateCase {
    const char* text;
    std::vector<const char*> arguments;
    const char* expected;
};

class TemplateTest : public MessageTest, public ::testing::WithParamInterface<TemplateCase> {};

// Each insertion fills the lowest field number still open, wherever it stands: for "%2 before %1"
// the first argument goes to %1, at the end of the text. Gaps in the numbering are skipped, so
// "%1-%3" takes "a" and "b".
TEST_P(TemplateTest, FillsFieldsInAscendingNumberOrder) {
    const TemplateCase& c = GetParam();
    MessageTemplate t{String(c.text)};
    for (const char* argument : c.arguments) t << String(argument);
    EXPECT_STREQ(t.text().chars(), c.expected);
}

// A pair "%%" yields one percent sign and is no field, so "%%%" is a sign followed by a field. A
// field without an argument keeps its own text, surplus arguments vanish, and an empty argument
// still uses up its field. In "%0x2 %1" the number is read as 2, so "a" goes to the second place.
INSTANTIATE_TEST_SUITE_P(
    Texts, TemplateTest,
    ::testing::Values(
        TemplateCase{"%2 before %1", {"first", "second"}, "second before first"},
        TemplateCase{"%1 and %1", {"x"}, "x and x"},
        TemplateCase{"%1 and %1 then %2", {"long argument", "y"}, "long argument and long argument then y"},
        TemplateCase{"ends in %", {"it"}, "ends in it"},
        TemplateCase{"100%", {}, "100%"},
        TemplateCase{"50%% of %", {"all"}, "50% of all"},
        TemplateCase{"%%1 stays", {"ignored"}, "%1 stays"},
        TemplateCase{"%%%", {"a"}, "%a"},
        TemplateCase{"Syntax error at line %, field %.", {"3", "4"}, "Syntax error at line 3, field 4."},
        TemplateCase{"%1-%3", {"a", "b"}, "a-b"},
        TemplateCase{"%1 and %2", {"only"}, "only and %2"},
        TemplateCase{"no fields", {"surplus", "more"}, "no fields"},
        TemplateCase{"%1|%2|%3", {"", "two", ""}, "|two|"},
        TemplateCase{"%0x2 %1", {"a", "b"}, "b a"},
        TemplateCase{"%1%2", {"", "b"}, "b"}));

TEST_F(MessageTest, DefaultMessageIsNone) {
    Message m;
    EXPECT_EQ(m.severity(), MESSAGE);
    EXPECT_EQ(m.number(), 0);
    EXPECT_STREQ(m.text().chars(), "-- NONE --");
    EXPECT_EQ(m.refcount(), 0);
}

TEST_F(MessageTest, InsertionFormatsEachArgumentType) {
    Message m(ERROR, "%1/%2/%3/%4/%5/%6/%7/%8/%9/%10/%11/%12");
    // Held by reference because the insertion below acts on this very stream: it takes the text
    // "ff!" out and resets the hex flag.
    std::ostringstream& composite = Message::stream();
    composite << std::hex << 255 << "!";
    // Twelve arguments of different types meet twelve fields. The fields %10 to %12 also show that
    // a two-digit number is read whole, not as %1 followed by a digit.
    m << String("s") << "c" << 'x' << -5 << static_cast<short>(-7) << 4000000000u
      << static_cast<unsigned short>(65535) << -9000000000L << 18000000000ul << 2.5 << 0.125f
      << composite;
    EXPECT_STREQ(m.text().chars(), "s/c/x/-5/-7/4000000000/65535/-9000000000/18000000000/2.5/0.125/ff!");
    // The stream was emptied and reset for the next composite.
    composite << 255;
    // A leftover text would give "ff!" in front, and a leftover hex flag would give "ff" instead
    // of 255.
    EXPECT_EQ(composite.str(), "255");
    // Empties the shared stream, or the next composite built on it would begin with "255".
    composite.str("");
}

TEST_F(MessageTest, TextConstructorParsesTemplate) {
    Message m(WARNING, "50%% done, %");
    m << 7;
    EXPECT_EQ(m.number(), 0);
    EXPECT_STREQ(m.text().chars(), "50% done, 7");
}

TEST_F(MessageTest, LiteralTextKeepsEveryPercent) {
    Message m = Message::literal(ERROR, "C:/100%/%1 %% done");
    // A literal text has no fields, so the argument has nowhere to go and changes nothing.
    m << "ignored";
    EXPECT_EQ(m.number(), 0);
    EXPECT_EQ(m.severity(), ERROR);
    EXPECT_STREQ(m.text().chars(), "C:/100%/%1 %% done");
}

TEST_F(MessageTest, CopiesAreIndependent) {
    Message original(ERROR, "value %");
    // The copy is taken while the field is still open, so filling it in the copy must not reach
    // the original.
    Message copy(original);
    copy << 1;
    EXPECT_STREQ(original.text().chars(), "value %");
    EXPECT_STREQ(copy.text().chars(), "value 1");
    Message assigned;
    assigned = copy;
    // Self-assignment, which must keep severity and text; releasing the old content before copying
    // would lose both.
    assigned = std::as_const(assigned);
    EXPECT_EQ(assigned.severity(), ERROR);
    EXPECT_STREQ(assigned.text().chars(), "value 1");
    // The caller owns the clone, whose reference count starts at 0.
    std::unique_ptr<Message> cloned(original.clone());
    EXPECT_STREQ(cloned->text().chars(), "value %");
    EXPECT_EQ(cloned->refcount(), 0);
}

TEST_F(MessageTest, BuiltInModuleTexts) {
    const char* const expected[] = {
        "Error while reading message file '%'.", "Syntax error at line %, field %.",
        "Duplicate message number at line %.", "Module % not initialized.",
        "Message % not found in module %."};
    for (int n = 1; n <= 5; ++n) {
        // Numbers 1001 to 1005 match indexes 0 to 4 of the expected texts.
        Message m(ERROR, 1000 + n);
        EXPECT_STREQ(m.text().chars(), expected[n - 1]) << n;
    }
    Message notFound(ERROR, 1005);
    notFound << 17 << 110;
    EXPECT_STREQ(notFound.text().chars(), "Message 17 not found in module 110.");
    // Looking up these numbers must not itself push a message onto the handler.
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(MessageTest, SystemErrorWithoutPendingErrorIsUndocumented) {
    // Cleared by hand because an earlier library call may have left a value in errno.
    errno = 0;
    const Message& m = Message::systemError();
    EXPECT_EQ(m.severity(), SYSERR);
    EXPECT_EQ(m.number(), 0);
    EXPECT_STREQ(m.text().chars(), "Undocumented system error");
}

TEST_F(MessageTest, SystemErrorCarriesErrnoAndItsText) {
    errno = ENOENT;
    const Message& first = Message::systemError();
    EXPECT_EQ(first.number(), ENOENT);
    EXPECT_STREQ(first.text().chars(), std::strerror(ENOENT));
    errno = EACCES;
    const Message& second = Message::systemError();
    EXPECT_EQ(&first, &second);  // one process-wide object, overwritten
    EXPECT_EQ(second.number(), EACCES);
    ExceptionHandler::instance().add(second);
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), EACCES);
}

TEST_F(MessageTest, SeverityNames) {
    const char* const names[] = {"MESSAGE", "WARNING", "ERROR", "SYSERR", "INTERNAL", "FATAL"};
    // The severity is used as an index, so the constants must run without gaps from MESSAGE at 0
    // to FATAL at 5; 6 is the first value beyond them.
    for (int s = MESSAGE; s <= FATAL; ++s) EXPECT_STREQ(severityName(s), names[s]);
    EXPECT_STREQ(severityName(6), "UNKNOWN");
}

}  // namespace

}  // namespace message_test
