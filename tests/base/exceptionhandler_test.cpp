// Tests of the error stack: the printed bytes, pushing and sharing, removal, marks, nested
// stacks, and the FATAL path (also as reached by a string fault through the fatal hook).
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"
#include "base/String.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace exceptionhandler_test {

namespace {

class ExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file is named by the message number without its last three digits, and the record by
        // those three: 110015 is record 15 of message.110, and 1234567 is record 567 of
        // message.1234.
        dir_.write("message.110", "15 | Cannot open '%'.\n16 | Plain text.\n");
        dir_.write("message.1234", "567 | Seven digits %.\n");
        setMessageCatalogueDirectory(String(dir_.path().c_str()));
        stack().clear();
    }
    void TearDown() override {
        // Stack and catalogue directory are shared by the process, so both are reset before dir_
        // goes away with the fixture.
        stack().clear();
        setMessageCatalogueDirectory(String());
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    // Prints into a string and takes the stack as an argument, so it serves nested stacks as well
    // as the current one.
    static std::string printed(const ExceptionHandler& errors) {
        std::ostringstream out;
        errors.printTo(out);
        return out.str();
    }

    testsupport::TempDir dir_;
};

TEST_F(ExceptionHandlerTest, PrintsMixedStackNewestFirst) {
    // The percent sign inside an inserted value is plain text: "%y" is printed as given and not
    // taken for another placeholder.
    stack().add(ERROR, 110015) << "/tmp/x%y";
    stack().add(MESSAGE, "Just a note.");
    // No file for 1003 is written by the fixture, so this text does not depend on the catalogue
    // directory.
    stack().add(WARNING, 1003) << 12u;
    stack().add(SYSERR, "No such file");
    stack().add(FATAL, 110016);
    std::ostringstream out;
    // A fill other than zero shows that the padding brings its own: 1003 must print as 001003 and
    // not as **1003, and the caller's fill must be back afterwards.
    out.fill('*');
    stack().printTo(out);
    // A MESSAGE prints its text without severity or number, and a message made from text alone has
    // the number 000000.
    EXPECT_EQ(out.str(),
              "FATAL [110016]: Plain text.\n"
              "SYSERR [000000]: No such file\n"
              "WARNING [001003]: Duplicate message number at line 12.\n"
              "Just a note.\n"
              "ERROR [110015]: Cannot open '/tmp/x%y'.\n");
    EXPECT_EQ(out.fill(), '*');
    EXPECT_EQ(stack().count(), 5);  // printing leaves the stack unchanged
}

TEST_F(ExceptionHandlerTest, PrintGoesToTheLogStream) {
    stack().add(INTERNAL, 1004) << 3;
    std::ostringstream captured;
    std::streambuf* saved = std::clog.rdbuf(captured.rdbuf());
    stack().print();
    // Put back before any check: std::clog would otherwise keep a pointer to a buffer that dies
    // with this test.
    std::clog.rdbuf(saved);
    EXPECT_EQ(captured.str(), "INTERNAL [001004]: Module 3 not initialized.\n");
}

TEST_F(ExceptionHandlerTest, SevenDigitNumberPrintsWhole) {
    stack().add(ERROR, 1234567) << "here";
    // Six digits are the least width, not the greatest: shorter numbers are padded with zeros and
    // longer ones are not cut.
    EXPECT_EQ(printed(stack()), "ERROR [1234567]: Seven digits here.\n");
}

TEST_F(ExceptionHandlerTest, PushStoresACountedCloneAndAnswersIt) {
    Message original(ERROR, 110015);
    Message& stored = stack().add(original);
    EXPECT_NE(&stored, &original);
    EXPECT_EQ(stored.refcount(), 1);
    // The stack counts itself as holder of its clone only; the original stays uncounted and in the
    // caller's hands.
    EXPECT_EQ(original.refcount(), 0);
    // add() answers the stored clone, which is why values inserted after the push reach the stack
    // and leave the original's placeholder open.
    stored << "after push";
    EXPECT_STREQ(stack().at(0).text().chars(), "Cannot open 'after push'.");
    EXPECT_STREQ(original.text().chars(), "Cannot open '%'.");
}

TEST_F(ExceptionHandlerTest, LiteralPushKeepsPercent) {
    // The text is taken as final: neither the bare percent sign nor "%1" waits for a value.
    stack().addLiteral(ERROR, "disk 100% full at %1");
    EXPECT_EQ(printed(stack()), "ERROR [000000]: disk 100% full at %1\n");
}

TEST_F(ExceptionHandlerTest, RemovalByPointerIndexAndFromMark) {
    Message& a = stack().add(ERROR, "a");
    stack().add(ERROR, "b");
    stack().add(ERROR, "c");
    stack().add(ERROR, "d");
    Message outsider(ERROR, "outsider");
    // A message that is not on the stack is ignored, without an abort.
    stack().removeMessage(&outsider);
    EXPECT_EQ(stack().count(), 4);
    stack().removeMessage(&a);
    ASSERT_EQ(stack().count(), 3);
    EXPECT_STREQ(stack().at(0).text().chars(), "b");
    // After "a" is gone the indexes are b 0, c 1 and d 2, so this removes "c".
    stack().removeAt(1);
    EXPECT_EQ(printed(stack()), "ERROR [000000]: d\nERROR [000000]: b\n");
    stack().setMark(1);
    stack().add(ERROR, "e");
    // Without an argument the removal starts at the mark: with mark 1, "d" at 1 and "e" at 2 go,
    // and "b" at 0 stays.
    stack().removeFrom();
    EXPECT_EQ(printed(stack()), "ERROR [000000]: b\n");
    stack().add(ERROR, "f");
    // An explicit start overrides the mark, which would have spared "b".
    stack().removeFrom(0);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(ExceptionHandlerTest, InsertedMessagePrintsRightAfterTheOneAtItsIndex) {
    stack().add(ERROR, "a");
    stack().add(ERROR, "c");
    // Traced from the bottom: a, c becomes a, b, c here; inserting at 0 puts "under a" below them,
    // and inserting at count(), now 4, is the same as a push. Printing reverses that order.
    Message& inserted = stack().insertAt(1, Message(MESSAGE, 110015));
    inserted << "b";
    EXPECT_EQ(inserted.refcount(), 1);
    stack().insertAt(0, Message(MESSAGE, "under a"));
    stack().insertAt(stack().count(), Message(MESSAGE, "on top"));
    EXPECT_EQ(printed(stack()), "on top\nERROR [000000]: c\nCannot open 'b'.\nERROR [000000]: a\nunder a\n");
    // count() is the highest index allowed; one more would leave a gap and aborts.
    EXPECT_DEATH(stack().insertAt(stack().count() + 1, Message(ERROR, "x")), "\\[INDEXRANGE\\]");
}

TEST_F(ExceptionHandlerTest, ClearResetsTheMark) {
    stack().add(ERROR, "a");
    stack().setMark(1);
    stack().clear();
    EXPECT_EQ(stack().count(), 0);
    // A mark of 1 left over an empty stack would make a later removeFrom() spare the first new
    // message.
    EXPECT_EQ(stack().mark(), 0);
}

TEST_F(ExceptionHandlerTest, ContainsLooksAtOrAboveTheStart) {
    stack().add(ERROR, 110016);
    stack().add(WARNING, 1003);
    stack().add(ERROR, 110015);
    EXPECT_TRUE(stack().contains(110016));
    // The start index is inclusive: 110015 lies at 2 and is found from 2. A start beyond the top,
    // as 3 below, answers false and does not abort.
    EXPECT_TRUE(stack().contains(110015, 2));
    EXPECT_FALSE(stack().contains(110016, 1));
    EXPECT_FALSE(stack().contains(1003, 3));
    EXPECT_FALSE(stack().contains(4242));
}

TEST_F(ExceptionHandlerTest, ContainsErrorLooksForErrorsOrHeavierAtOrAboveTheStart) {
    EXPECT_FALSE(stack().containsError());
    stack().add(ERROR, 110016);
    stack().add(WARNING, "warned");
    stack().add(MESSAGE, "note");
    EXPECT_TRUE(stack().containsError());
    EXPECT_FALSE(stack().containsError(1)) << "a warning and a note are no error";
    EXPECT_FALSE(stack().containsError(3));
    stack().add(SYSERR, "system");
    EXPECT_TRUE(stack().containsError(1));
    // The SYSERR has to go first so that FATAL takes index 3 and is the only message the next
    // check can find.
    stack().removeAt(3);
    stack().add(FATAL, "fatal");
    EXPECT_TRUE(stack().containsError(3));
    // A negative start searches the whole stack, and a start equal to count() searches nothing.
    EXPECT_TRUE(stack().containsError(-1));
    EXPECT_FALSE(stack().containsError(4));
}

TEST_F(ExceptionHandlerTest, AssignedStackKeepsMessagesAliveAfterTheFirstIsCleared) {
    ExceptionHandler other;
    stack().add(ERROR, "shared");
    stack().setMark(1);
    other.add(ERROR, "replaced");
    // Assignment drops the target's own messages, copies the mark and shares the message objects,
    // so each shared one gains a count.
    other = stack();
    EXPECT_EQ(other.mark(), 1);
    EXPECT_EQ(&other.at(0), &stack().at(0));
    EXPECT_EQ(other.at(0).refcount(), 2);
    // Clearing gives up only this stack's count; the message lives on until the last holder
    // releases it.
    stack().clear();
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(other.at(0).refcount(), 1);
    EXPECT_STREQ(other.at(0).text().chars(), "shared");
    // With a count of 1, self-assignment that released the old messages before taking the new ones
    // would destroy the message it is about to keep.
    other = std::as_const(other);
    EXPECT_EQ(other.count(), 1);
}

TEST_F(ExceptionHandlerTest, NestedStackCollectsAndAppends) {
    stack().add(ERROR, "outer");
    ExceptionHandler nested;
    // setInstance() answers the stack it replaces. The caller must put that one back before the
    // nested stack, a local here, goes out of scope.
    ExceptionHandler* previous = ExceptionHandler::setInstance(&nested);
    EXPECT_EQ(&ExceptionHandler::instance(), &nested);
    ExceptionHandler::instance().add(WARNING, "inner");
    EXPECT_EQ(ExceptionHandler::setInstance(previous), &nested);
    stack().setMark(1);
    stack().append(nested);
    // Appending a stack to itself must add just the entries present at the start, two here, making
    // four; a loop that read the growing count would never end.
    stack().append(stack());
    EXPECT_EQ(stack().mark(), 1);
    EXPECT_EQ(printed(stack()),
              "WARNING [000000]: inner\nERROR [000000]: outer\n"
              "WARNING [000000]: inner\nERROR [000000]: outer\n");
    // One count for the nested stack and two for the outer one, which now lists the same object
    // twice.
    EXPECT_EQ(nested.at(0).refcount(), 3);
}

TEST_F(ExceptionHandlerTest, IndexOutsideTheStackAborts) {
    stack().add(ERROR, "only");
    // The statement runs in a child process, so the stack of this process still holds its one
    // message for the next check.
    EXPECT_DEATH(stack().removeAt(1), "\\[INDEXRANGE\\] Index out of range in FlexibleArray");
    EXPECT_DEATH(stack().at(-1), "\\[INDEXRANGE\\]");
}

TEST_F(ExceptionHandlerTest, FatalPathPrintsTheStackAndAborts) {
    stack().add(ERROR, 110015) << "a";
    // The fatal message is pushed in the child only. The pattern spans both lines to check that
    // the FATAL one comes before the older error.
    EXPECT_DEATH(
        {
            stack().add(FATAL, 110016);
            ExceptionHandler::printAndAbort();
        },
        "FATAL \\[110016\\]: Plain text\\.\nERROR \\[110015\\]: Cannot open 'a'\\.\n");
}

TEST_F(ExceptionHandlerTest, StringFaultPushesFatalAndPrintsTheStack) {
    // Supplies the text for number 11002, which the string fault raises with the index and the
    // string as its two values.
    dir_.write("message.11", "2 | Index % beyond '%'.\n");
    stack().add(ERROR, 110015) << "before";
    const String text("abc");
    // Index 7 lies outside the three characters of "abc". The String code itself pushes the
    // message on top of the earlier error, and the abort prints both.
    EXPECT_DEATH(static_cast<void>(text[7]),
                 "FATAL \\[011002\\]: Index 7 beyond 'abc'\\.\nERROR \\[110015\\]: Cannot open 'before'\\.\n");
}

}  // namespace

}  // namespace exceptionhandler_test
