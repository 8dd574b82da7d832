// ProgramHome: <root>/home for a program in <root>/bin when that home holds the catalogue (a
// directory etc/message), else the built-in default when that holds one, else nothing; without
// either the catalogue is looked for in the built-in default.
#include "base/ProgramHome.h"

#include "base/MessageCatalogue.h"
#include "tests/base/EnvironmentGuard.h"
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
    // A home without etc/message beside a bin directory, and one whose etc/message is a file.
    testsupport::TempDir bare;
    fs::create_directories(bare.file("bin"));
    fs::create_directories(bare.file("home/etc"));
    testsupport::TempDir plain;
    fs::create_directories(plain.file("bin"));
    fs::create_directories(plain.file("home/etc"));
    plain.write("home/etc/message", "not a directory\n");
    for (const std::string& program : {root.file("tools/stratmig"), root.file("stratmig"), bare.file("bin/stratmig"),
                                       plain.file("bin/stratmig")}) {
        EXPECT_EQ(std::string(ProgramHome::forProgram(program.c_str()).chars()), fallback()) << program;
    }
    EXPECT_EQ(std::string(ProgramHome::forProgram("stratmig").chars()), fallback());
}

// This test program lies in <build>/tests, not in a bin directory: without ZQ_HOME the catalogue
// is looked for in the documented default home, whether that holds one or not.
TEST(ProgramHomeTest, WithoutZqHomeOrAHomeBesideTheProgramTheDocumentedDefaultIsTaken) {
    testsupport::EnvironmentGuard guard;
    guard.unset("ZQ_HOME");
    EXPECT_EQ(std::string(messageCatalogueDirectory().chars()), "/opt/orvane-vantrel/etc/message");
    EXPECT_FALSE(ProgramHome::holdsCatalogue(""));
}

}  // namespace

}  // namespace program_home_test
