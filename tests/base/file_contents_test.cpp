// Reading whole files: CRLF read as LF, missing files, and "~" at the start of the name.
#include "base/FileContents.h"

#include "base/PathName.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_contents_test {

namespace {

std::string textOf(const FileContents& contents) {
    return std::string(contents.text().chars(), contents.text().length());
}

TEST(FileContents, ReadsTheWholeFileWithCrlfAsLf) {
    testsupport::TempDir dir;
    const std::string bytes = "first\r\nsecond\rstill second\r\n\r\nlast\r";
    const FileContents contents(PathName(dir.write("crlf.txt", bytes).c_str()));
    EXPECT_EQ(contents.failed(), 0);
    EXPECT_EQ(textOf(contents), "first\nsecond\rstill second\n\nlast\r");
}

TEST(FileContents, ReadsTextsLongerThanOneReadPiece) {
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    const FileContents contents(PathName(dir.write("long.txt", bytes).c_str()));
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(textOf(contents), expected);
}

TEST(FileContents, MissingFileGivesAnEmptyTextAndFailed) {
    testsupport::TempDir dir;
    const FileContents contents(PathName(dir.file("absent.txt").c_str()));
    EXPECT_EQ(contents.failed(), 1);
    EXPECT_EQ(textOf(contents), "");
}

TEST(FileContents, LeadingTildeIsTheHomeDirectory) {
    testsupport::TempDir dir;
    testsupport::EnvironmentGuard environment;
    environment.set("HOME", dir.path());
    dir.write("at-home.txt", "found\n");
    EXPECT_EQ(textOf(FileContents(PathName("~/at-home.txt"))), "found\n");
    EXPECT_EQ(FileContents(PathName("~someone/at-home.txt")).failed(), 1);
}

}  // namespace

}  // namespace file_contents_test
