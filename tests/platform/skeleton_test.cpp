// Checks the test scaffolding itself: a temporary directory holds real files and goes away.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// The file's names apart from those of the other files compiled in one unit with it.
namespace skeleton_test {

TEST(TempDir, HoldsFilesAndIsRemoved) {
    std::string where;
    {
        testsupport::TempDir dir;
        where = dir.path();
        std::string file = dir.write("a.txt", std::string("x\0y", 3));
        EXPECT_EQ(testsupport::TempDir::read(file), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace skeleton_test
