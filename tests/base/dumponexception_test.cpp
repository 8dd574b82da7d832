// Tests of the dump-on debugging aid: loading the list (reading errors leave nothing on the
// stack), matching by number and by the text at push time, and the abort at the first push.
#include "base/DumpOnException.h"
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace dumponexception_test {

namespace {

std::string dumpOnPath;

String locateDumpOnFile() {
    return String(dumpOnPath.c_str());
}

class DumpOnExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list loads at a process's first push: every death test runs in a fresh process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_.write("message.110", "15 | Cannot open '%'.\n16 | Plain text.\n");
        dir_.write("message.11", "6 | field %1 line %2 column %3\n10 | not a number\n");
        setMessageCatalogueDirectory(String(dir_.path().c_str()));
        stack().clear();
    }
    void TearDown() override {
        clearDumpOnList();
        setDumpOnFileLocator(nullptr);
        stack().clear();
        setMessageCatalogueDirectory(String());
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    void useDumpOnFile(const std::string& bytes) {
        dumpOnPath = dir_.write("dumpon.txt", bytes);
        setDumpOnFileLocator(locateDumpOnFile);
    }

    testsupport::TempDir dir_;
};

TEST_F(DumpOnExceptionTest, ListedNumberWithoutTextAbortsAtItsFirstPush) {
    useDumpOnFile("# abort on these\n110015\n");
    EXPECT_EXIT(
        {
            stack().add(ERROR, 110016);
            stack().add(ERROR, 110016);
            stack().add(ERROR, 110015) << "x";
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(DumpOnExceptionTest, ListedTextMustMatchTheTextAtPushTime) {
    useDumpOnFile("110015 | Cannot open '%'.\n110016 | Plain text.\n");
    EXPECT_EXIT(
        {
            stack().add(Message(ERROR, 110015) << "given before the push");
            stack().add(ERROR, 110015) << "inserted after the push";
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(stack().add(ERROR, 110016), ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(DumpOnExceptionTest, UnlistedAndDifferentTextsPass) {
    useDumpOnFile("110015 | Cannot open '%'.\n");
    EXPECT_EXIT(
        {
            stack().add(ERROR, 110016);
            stack().add(Message(ERROR, 110015) << "a path");
            stack().add(ERROR, "Cannot open '%'.");
            std::exit(stack().count() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DumpOnExceptionTest, WithoutLocatorNothingIsLoaded) {
    EXPECT_EXIT(
        {
            stack().add(ERROR, 110015);
            std::exit(stack().count() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DumpOnExceptionTest, ReadingErrorsLeaveNoMessage) {
    stack().add(WARNING, "already there");
    const String path(dir_.write("dumpon.txt", "110015\n110016 | Plain text.\nbad | x\n110017\n").c_str());
    EXPECT_EQ(loadDumpOnList(path), 2);
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().mark(), 1);
    // The records before the bad one are in the list; the one behind it is not.
    EXPECT_EXIT(stack().add(ERROR, 110015), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(
        {
            stack().add(ERROR, 110017);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DumpOnExceptionTest, RecordsMatchByNumberAndText) {
    const String path(dir_.write("dumpon.txt", "110015\n110016 | Plain text.\n").c_str());
    ASSERT_EQ(loadDumpOnList(path), 2);
    const DumpOnException byNumber(110015, String());
    const DumpOnException byText(110016, String("Plain text."));
    EXPECT_TRUE(byNumber.matches(Message(ERROR, 110015)));
    EXPECT_FALSE(byNumber.matches(Message(ERROR, 110016, MessageTemplate())));
    EXPECT_TRUE(byText.matches(Message(WARNING, 110016)));
    EXPECT_FALSE(byText.matches(Message(ERROR, 110016, MessageTemplate(String("Plain text")))));
}

TEST_F(DumpOnExceptionTest, MissingFileLoadsNothing) {
    EXPECT_EQ(loadDumpOnList(String(dir_.file("absent").c_str())), 0);
    EXPECT_EQ(stack().count(), 0);
}

}  // namespace

}  // namespace dumponexception_test
