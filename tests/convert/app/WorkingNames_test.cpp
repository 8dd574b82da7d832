// Tests of the object directories' names listed once for the working-name checks: a name the
// listing holds may be there, one it lacks is not; a directory that cannot be listed, or holds
// too many entries to keep, may hold any name.
#include "convert/app/WorkingNames.h"

#include "base/ExceptionHandler.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace working_names_test {

namespace {

bool mayHold(const std::string& directory, const char* name) {
    return WorkingNames::mayHold(String(directory.c_str()), String(name));
}

TEST(WorkingNamesTest, ANameIsLookedAtOnlyWhereTheListingHoldsIt) {
    testsupport::TempDir dir;
    const int mark = ExceptionHandler::instance().count();
    ASSERT_EQ(::mkdir(dir.file("obj").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("obj/BACKUP").c_str(), 0755), 0);
    dir.write("obj/leftover", "x");
    EXPECT_TRUE(mayHold(dir.file("obj"), "leftover"));
    EXPECT_TRUE(mayHold(dir.file("obj"), "BACKUP"));
    EXPECT_FALSE(mayHold(dir.file("obj"), "none"));
    EXPECT_TRUE(mayHold(dir.file("missing"), "none"));
    EXPECT_EQ(ExceptionHandler::instance().count(), mark);
}

TEST(WorkingNamesTest, ADirectoryTooLargeToKeepMayHoldAnyName) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("large").c_str(), 0755), 0);
    for (unsigned i = 0; i <= WorkingNames::kMostNames; ++i) dir.write("large/f" + std::to_string(i), "");
    EXPECT_TRUE(mayHold(dir.file("large"), "none"));
}

}  // namespace

}  // namespace working_names_test
