// ProgramHome: <root>/home for a program in <root>/bin when that home holds the catalogue,
// else the built-in default when that holds one, else nothing.
#include "base/ProgramHome.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace program_home_test {

namespace {

namespace fs = std::filesystem;

// What forProgram answers when the program's own layout gives no home.
std::string fallback() {
    return ProgramHome::holdsCatalogue(ProgramHome::builtInDefault()) ? ProgramHome::builtInDefault() : "";
}

TEST(ProgramHomeTest, AProgramInBinFindsTheHomeBesideIt) {
    testsupport::TempDir root;
    fs::create_directories(root.file("bin"));
    fs::create_directories(root.file("home/etc/message"));
    EXPECT_EQ(std::string(ProgramHome::forProgram(root.file("bin/stratmig").c_str()).chars()), root.file("home"));
}

TEST(ProgramHomeTest, OutsideBinOrWithoutItsCatalogueTheHomeIsNotTaken) {
    // Beside a complete home, a program in a directory that is not "bin", or at the top.
    testsupport::TempDir root;
    fs::create_directories(root.file("tools"));
    fs::create_directories(root.file("home/etc/message"));
    // A home without etc/message beside a bin directory.
    testsupport::TempDir bare;
    fs::create_directories(bare.file("bin"));
    fs::create_directories(bare.file("home/etc"));
    for (const std::string& program : {root.file("tools/stratmig"), root.file("stratmig"), bare.file("bin/stratmig")}) {
        EXPECT_EQ(std::string(ProgramHome::forProgram(program.c_str()).chars()), fallback()) << program;
    }
    EXPECT_EQ(std::string(ProgramHome::forProgram("stratmig").chars()), fallback());
}

TEST(ProgramHomeTest, TheBuiltInDefaultIsTheDocumentedOne) {
    EXPECT_STREQ(ProgramHome::builtInDefault(), "/opt/orvane-vantrel");
    EXPECT_FALSE(ProgramHome::holdsCatalogue(""));
}

}  // namespace

}  // namespace program_home_test
