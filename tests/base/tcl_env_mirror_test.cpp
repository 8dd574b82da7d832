// The env array of the program's interpreters mirrors the process environment both ways,
// through Environ's naming rule, in every interpreter at once.
#include "base/TclEnvMirror.h"

#include "base/Environ.h"
#include "base/String.h"
#include "base/TclInterp.h"
#include "tests/base/EnvironmentGuard.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <cstdlib>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcl_env_mirror_test {

namespace {

// Keeps two interpreters side by side, changes a variable from a script or through Environ, and
// reads it back in the interpreters and in the process environment. The names used are cleared
// before the interpreters are made, so both env arrays start from a known state. The text <unset>
// stands for a missing variable and keeps it apart from an empty one.
class TclEnvMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both spellings are cleared, because one test checks that the lower-case name does not
        // appear in the process.
        for (const char* name : {"STRATMIG_MIRROR", "stratmig_mirror", "STRATMIG_GONE",
                                 "STRATMIG_BEFORE"}) {
            environment_.unset(name);
        }
        // This must come before the interpreters are made, as they are expected to start with it.
        environment_.set("STRATMIG_BEFORE", "inherited");
        first_ = createTclInterp();
        second_ = createTclInterp();
    }
    void TearDown() override {
        deleteTclInterp(first_);
        deleteTclInterp(second_);
    }

    static std::string envOf(Tcl_Interp* interpreter, const char* name) {
        const char* value = Tcl_GetVar2(interpreter, "env", name, TCL_GLOBAL_ONLY);
        return value != nullptr ? value : "<unset>";
    }
    static std::string processValue(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "<unset>";
    }

    testsupport::EnvironmentGuard environment_;
    Tcl_Interp* first_ = nullptr;
    Tcl_Interp* second_ = nullptr;
};

TEST_F(TclEnvMirrorTest, NewInterpreterStartsWithTheProcessEnvironment) {
    EXPECT_EQ(envOf(first_, "STRATMIG_BEFORE"), "inherited");
    EXPECT_TRUE(TclEnvMirror::isAttached(first_));
}

// The script writes a lower-case name, and the value appears under the upper-case one in the
// process and in both arrays, including that of the writer.
TEST_F(TclEnvMirrorTest, ScriptWriteGoesThroughEnvironToEveryInterpreter) {
    ASSERT_EQ(Tcl_Eval(first_, "set env(stratmig_mirror) from-tcl"), TCL_OK);
    EXPECT_STREQ(Environ::get(String("STRATMIG_MIRROR")), "from-tcl");
    EXPECT_EQ(processValue("stratmig_mirror"), "<unset>")
        << "Tcl's own binding, which keeps the name's case, is gone";
    EXPECT_EQ(envOf(first_, "STRATMIG_MIRROR"), "from-tcl");
    EXPECT_EQ(envOf(second_, "STRATMIG_MIRROR"), "from-tcl");
}

TEST_F(TclEnvMirrorTest, EnvironChangesReachEveryInterpreter) {
    Environ::set(String("STRATMIG_MIRROR"), String("from-program"));
    EXPECT_EQ(envOf(first_, "STRATMIG_MIRROR"), "from-program");
    EXPECT_EQ(envOf(second_, "STRATMIG_MIRROR"), "from-program");
    Environ::unset(String("STRATMIG_MIRROR"));
    EXPECT_EQ(envOf(first_, "STRATMIG_MIRROR"), "<unset>");
    EXPECT_EQ(envOf(second_, "STRATMIG_MIRROR"), "<unset>");
}

// The unset happens in the second interpreter and is checked in the process and in the first.
TEST_F(TclEnvMirrorTest, ScriptUnsetRemovesTheProcessVariableEverywhere) {
    Environ::set(String("STRATMIG_GONE"), String("here"));
    ASSERT_EQ(Tcl_Eval(second_, "unset env(STRATMIG_GONE)"), TCL_OK);
    EXPECT_EQ(processValue("STRATMIG_GONE"), "<unset>");
    EXPECT_EQ(envOf(first_, "STRATMIG_GONE"), "<unset>");
}

TEST_F(TclEnvMirrorTest, DeletedInterpreterLeavesTheMirror) {
    Tcl_Interp* third = createTclInterp();
    ASSERT_TRUE(TclEnvMirror::isAttached(third));
    deleteTclInterp(third);
    EXPECT_FALSE(TclEnvMirror::isAttached(third));
    // A change after the deletion must still reach the remaining interpreters.
    Environ::set(String("STRATMIG_MIRROR"), String("after the deletion"));
    EXPECT_EQ(envOf(first_, "STRATMIG_MIRROR"), "after the deletion");
}

// Losing the whole array is not taken as unsetting each variable: the process keeps its values,
// and only first_ stops following later changes.
TEST_F(TclEnvMirrorTest, ScriptUnsettingTheWholeArrayOnlyDetachesItsInterpreter) {
    ASSERT_EQ(Tcl_Eval(first_, "unset env"), TCL_OK);
    EXPECT_FALSE(TclEnvMirror::isAttached(first_));
    EXPECT_EQ(processValue("STRATMIG_BEFORE"), "inherited");
    Environ::set(String("STRATMIG_MIRROR"), String("x"));
    EXPECT_EQ(envOf(first_, "STRATMIG_MIRROR"), "<unset>");
    EXPECT_EQ(envOf(second_, "STRATMIG_MIRROR"), "x");
}

}  // namespace

}  // namespace tcl_env_mirror_test
