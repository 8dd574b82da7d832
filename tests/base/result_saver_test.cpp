// ResultSaver: an interpreter's result and error state kept across a nested evaluation, and
// the collector suspension it holds while it keeps a non-empty result.
#include "tests/base/TclBindingFixture.h"

#include "base/ResultSaver.h"
#include "base/TclGC.h"

#include <gtest/gtest.h>
#include <tcl.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace result_saver_test {

namespace {

using tclbinding::BindingTest;

class ResultSaverTest : public BindingTest {
protected:
    static bool suspended() { return GarbageCollector::instance().isSuspended(); }
};

TEST_F(ResultSaverTest, EmptyResultIsRestoredAsEmptyWithoutSuspension) {
    Tcl_ResetResult(interp());
    ResultSaver saver;
    saver.save(interp());
    EXPECT_EQ(saver.kind(), ResultSaver::kEmpty);
    EXPECT_FALSE(suspended());
    run("set x {nested result}");
    saver.restore();
    EXPECT_EQ(result(), "");
    run("unset x");
}

TEST_F(ResultSaverTest, SavedErrorComesBackWithItsErrorCode) {
    ASSERT_EQ(eval("error {outer failure} {} {OUTER CODE}"), TCL_ERROR);
    ResultSaver saver;
    saver.save(interp());
    EXPECT_EQ(saver.kind(), ResultSaver::kSaved);
    EXPECT_TRUE(suspended());
    EXPECT_EQ(eval("error {inner failure} {} {INNER CODE}"), TCL_ERROR);
    saver.restore();
    EXPECT_FALSE(suspended());
    EXPECT_EQ(result(), "outer failure");
    EXPECT_EQ(run("set errorCode"), "OUTER CODE");
}

TEST_F(ResultSaverTest, DiscardAndDestructionReleaseTheSuspension) {
    Tcl_SetObjResult(interp(), Tcl_NewStringObj("kept", -1));
    {
        ResultSaver saver;
        saver.save(interp());
        EXPECT_TRUE(suspended());
        run("set y changed");
        saver.discard();
        EXPECT_FALSE(suspended());
        EXPECT_EQ(result(), "changed");
        saver.discard();
        EXPECT_FALSE(suspended());
    }
    Tcl_SetObjResult(interp(), Tcl_NewStringObj("kept", -1));
    {
        ResultSaver first;
        first.save(interp());
        ResultSaver second;
        second.save(interp());
        EXPECT_TRUE(suspended());
    }
    EXPECT_FALSE(suspended());
    run("unset y");
}

}  // namespace

}  // namespace result_saver_test
