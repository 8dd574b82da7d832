// "~" at the start of the program's own file names: the home directory, and refusal of a
// user name after the "~".
#include "base/HomeFileName.h"

#include "base/TclInterp.h"
#include "tests/base/EnvironmentGuard.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace home_file_name_test {

namespace {

class HomeFileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("HOME", "/home/tester");
        interp_ = createTclInterp();
    }
    void TearDown() override { deleteTclInterp(interp_); }

    testsupport::EnvironmentGuard environment_;
    Tcl_Interp* interp_ = nullptr;
};

TEST_F(HomeFileNameTest, ResolvesOnlyALeadingTildeOfTheUser) {
    struct Case {
        const char* name;
        const char* resolved;
    } cases[] = {
        {"~", "/home/tester"},
        {"~/", "/home/tester"},
        {"~/templates/a.dbt", "/home/tester/templates/a.dbt"},
        {"~\\templates\\a.dbt", "/home/tester/templates\\a.dbt"},
        {"relative/~/x", "relative/~/x"},
        {"/abs/x", "/abs/x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        String result("unchanged");
        EXPECT_EQ(resolveHomeFileName(String(c.name), result, interp_), 0) << c.name;
        EXPECT_STREQ(result.chars(), c.resolved) << c.name;
    }
}

TEST_F(HomeFileNameTest, AUserNameAfterTheTildeIsRefused) {
    for (const char* name : {"~root", "~root/x", "~tester\\y"}) {
        String result("unchanged");
        EXPECT_EQ(resolveHomeFileName(String(name), result, interp_), -1) << name;
        EXPECT_STREQ(result.chars(), "unchanged");
    }
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "user \"tester\" doesn't exist");
    String result;
    EXPECT_EQ(resolveHomeFileName(String("~root"), result), -1) << "without an interpreter too";
}

TEST_F(HomeFileNameTest, ExpandTildeAppendsTheHomeDirectoryToTheBuffer) {
    Tcl_DString buffer;
    Tcl_DStringInit(&buffer);
    EXPECT_STREQ(expandTilde(interp_, "", &buffer), "/home/tester");
    EXPECT_EQ(expandTilde(interp_, "x", &buffer), nullptr);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "user \"x\" doesn't exist");
    EXPECT_EQ(expandTilde(nullptr, "x", &buffer), nullptr);
    Tcl_DStringFree(&buffer);
}

TEST_F(HomeFileNameTest, WithoutHomeThePasswordEntryServes) {
    // $HOME unset: the password database's entry of the user is the home directory.
    environment_.unset("HOME");
    String result;
    ASSERT_EQ(resolveHomeFileName(String("~/x"), result, interp_), 0);
    EXPECT_NE(std::string(result.chars()), "/home/tester/x");
    EXPECT_EQ(std::string(result.chars()).substr(result.length() - 2), "/x");
}

}  // namespace

}  // namespace home_file_name_test
