// Tests of LocationContents: a snapshot of one directory's names, looked up exactly, in
// delivery order or sorted, and the report when the directory cannot be read.
#include "base/DirectoryContents.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace directorycontents_test {

namespace {

// Copies the names in the order list() holds them, so the result shows whether sort() has been
// called.
std::vector<std::string> namesOf(const LocationContents& contents) {
    std::vector<std::string> names;
    for (int i = 0; i < contents.count(); ++i) names.push_back(contents.list()[i]->name.chars());
    return names;
}

class LocationContentsTest : public ::testing::Test {
protected:
    // Construction reports failures on the process-wide stack, so each test must start with it
    // empty for its counts to hold.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
    String dir() const { return String(dir_.path().c_str()); }
    testsupport::TempDir dir_;
};

TEST_F(LocationContentsTest, HoldsEveryEntryButDotAndDotDot) {
    dir_.write("ReadMe.txt", "");
    dir_.write("b", "");
    ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0755), 0);
    LocationContents contents(dir());
    EXPECT_EQ(std::string(contents.directory().chars()), dir_.path());
    std::vector<std::string> names = namesOf(contents);
    // The system delivers names in no fixed order, so the copy is sorted before comparing; the
    // contents object itself stays as delivered.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ReadMe.txt", "b", "sub"}));
    EXPECT_FALSE(contents.containsName("."));
    EXPECT_FALSE(contents.containsName(".."));
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(LocationContentsTest, NamesCompareExactly) {
    dir_.write("ReadMe.txt", "");
    LocationContents contents(dir());
    // The directory part is ignored: "/any/where" has nothing to do with the listed directory, and
    // only the last component is looked up.
    EXPECT_TRUE(contents.containsPath("/any/where/ReadMe.txt"));
    // A backslash ends the directory part as a slash does.
    EXPECT_TRUE(contents.containsPath("elsewhere\\ReadMe.txt"));
    EXPECT_FALSE(contents.containsPath("/any/where/readme.TXT"));
    EXPECT_TRUE(contents.contains(PathName("x", "ReadMe", "txt")));
    // Name and extension are joined before the look-up: "ReadMe" with "txt" gives "ReadMe.txt",
    // while an empty extension leaves "ReadMe", which is not an entry.
    EXPECT_FALSE(contents.contains(PathName("x", "ReadMe", "")));
    EXPECT_FALSE(contents.containsName("readme.txt"));
}

TEST_F(LocationContentsTest, SortOrdersByBytes) {
    for (const char* name : {"b", "a", "C", "_x", "B"}) dir_.write(name, "");
    LocationContents contents(dir());
    contents.sort();
    // In byte order capitals come first and the underscore falls between the cases: B is 66, C 67,
    // _ 95, a 97 and b 98. An order by locale or without regard to case would differ.
    EXPECT_EQ(namesOf(contents), (std::vector<std::string>{"B", "C", "_x", "a", "b"}));
}

TEST_F(LocationContentsTest, IsASnapshot) {
    dir_.write("early", "");
    LocationContents contents(dir());
    dir_.write("late", "");
    // Names are read once, in the constructor, so a file written afterwards stays unknown to this
    // object.
    EXPECT_TRUE(contents.containsName("early"));
    EXPECT_FALSE(contents.containsName("late"));
}

TEST_F(LocationContentsTest, AnUnreadableDirectoryIsEmptyAfterTheSystemError) {
    LocationContents contents(String(dir_.file("none").c_str()));
    EXPECT_EQ(contents.count(), 0);
    ExceptionHandler& stack = ExceptionHandler::instance();
    // The constructor still yields a usable, empty object; a caller learns of the failure only
    // from this one message.
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.at(0).severity(), SYSERR);
    // The message number is the system's errno value, here the one for a missing file or
    // directory.
    EXPECT_EQ(stack.at(0).number(), ENOENT);
}

}  // namespace

}  // namespace directorycontents_test
