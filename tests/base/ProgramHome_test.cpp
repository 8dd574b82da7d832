// ProgramHome: <root>/home for a program in <root>/bin when that home holds the catalogue,
// else the built-in default when that holds one, else nothing.
#include "base/ProgramHome.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(ProgramHomeTest, WithoutItsCatalogueOrOutsideBinTheHomeIsNotTaken) {
    testsupport::TempDir root;
    fs::create_directories(root.file("bin"));
    fs::create_directories(root.file("home/etc"));
    fs::create_directories(root.file("tools"));
    fs::create_directories(root.file("other/home/etc/message"));
    // A home without etc/message; a program in a directory that is not "bin"; one at the top.
    for (const char* program : {"bin/stratmig", "tools/stratmig", "other/stratmig"}) {
        EXPECT_EQ(std::string(ProgramHome::forProgram(root.file(program).c_str()).chars()), fallback()) << program;
    }
    EXPECT_EQ(std::string(ProgramHome::forProgram("stratmig").chars()), fallback());
}

TEST(ProgramHomeTest, TheBuiltInDefaultIsTheDocumentedOne) {
    EXPECT_STREQ(ProgramHome::builtInDefault(), "/opt/orvane-vantrel");
    EXPECT_FALSE(ProgramHome::holdsCatalogue(""));
}

}  // namespace
