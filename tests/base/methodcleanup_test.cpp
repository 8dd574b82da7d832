// Tests of the method guard: success and failure paths, its delete lists, the context message
// and the members that change it.
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"
#include "base/MethodCleanup.h"
#include "base/RTTI.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace methodcleanup_test {

namespace {

// Counts its own destructions.
class Tracked : public RTTI {
public:
    // Only a reference is kept, so the counter must outlive the object; the tests declare their
    // counters outside the guard's block.
    explicit Tracked(int& deletions) : deletions_(deletions) {}
    ~Tracked() override { ++deletions_; }

private:
    int& deletions_;
};

class MethodCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file's suffix is the module and the row number the message within it: 120 and 34
        // together form 120034.
        dir_.write("message.120", "34 | Cannot update model '%'.\n35 | Cannot delete '%'.\n");
        // Set before a test builds its guard, because the context texts are looked up in this
        // directory.
        setMessageCatalogueDirectory(String(dir_.path().c_str()));
        stack().clear();
    }
    void TearDown() override {
        stack().clear();
        setMessageCatalogueDirectory(String());
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    // The newest message is printed first, so a guard's context appears above the cause that was
    // added before it.
    static std::string printed() {
        std::ostringstream out;
        stack().printTo(out);
        return out.str();
    }

    testsupport::TempDir dir_;
};

// The message added before the guard sets its mark to 1. Only messages above that mark count as
// failure, so the earlier warning does not make this guard fail.
TEST_F(MethodCleanupTest, SuccessDeletesOnlyTheAlwaysListAndPushesNothing) {
    int always = 0, onFailure = 0;
    Tracked* kept = new Tracked(onFailure);
    stack().add(WARNING, "earlier");
    {
        MethodCleanup guard(120034);
        guard << "m";
        EXPECT_EQ(stack().mark(), 1);
        EXPECT_EQ(guard.savedSize(), 1);
        // The second argument chooses the list: 0 is deleted on either outcome, 1 only on failure.
        guard.deleteLater(new Tracked(always), 0);
        guard.deleteLater(kept, 1);
        EXPECT_FALSE(guard.failed());
    }
    EXPECT_EQ(always, 1);
    EXPECT_EQ(onFailure, 0);
    EXPECT_EQ(stack().count(), 1);
    // The guard left this object alone on success, so the test still owns it.
    delete kept;
}

TEST_F(MethodCleanupTest, FailureDeletesBothListsAndPushesTheContextLast) {
    int always = 0, onFailure = 0;
    {
        MethodCleanup guard(120034);
        guard << "model A";
        guard.deleteLater(new Tracked(always), 0);
        guard.deleteLater(new Tracked(onFailure), 1);
        // Raises the count above the guard's mark of 0, which alone turns the guard to failure.
        stack().add(ERROR, "the cause");
        EXPECT_TRUE(guard.failed());
    }
    // The lists are worked off and the context is pushed when the guard is destroyed, so these
    // checks must stand after its block.
    EXPECT_EQ(always, 1);
    EXPECT_EQ(onFailure, 1);
    EXPECT_EQ(printed(), "ERROR [120034]: Cannot update model 'model A'.\nERROR [000000]: the cause\n");
}

TEST_F(MethodCleanupTest, RemoveFromMarkDropsEverythingSinceTheGuard) {
    stack().add(ERROR, "before");
    MethodCleanup guard(0);
    stack().add(ERROR, "one");
    stack().add(ERROR, "two");
    // With -1 the cut is made at the current mark, here 1: "one" and "two" at indexes 1 and 2 go,
    // "before" at index 0 stays.
    stack().removeFrom(-1);
    EXPECT_EQ(printed(), "ERROR [000000]: before\n");
    EXPECT_FALSE(guard.failed());
}

TEST_F(MethodCleanupTest, NumberZeroPushesNothingAndLooksNothingUp) {
    {
        MethodCleanup guard(0);
        EXPECT_EQ(stack().count(), 0);  // no catalogue look-up, so no 1004 or 1005
        stack().add(ERROR, "cause");
    }
    EXPECT_EQ(printed(), "ERROR [000000]: cause\n");
    {
        MethodCleanup guard(120034);
        // Setting the number to 0 later also switches the context off. The stack ends with "cause"
        // and "second"; a pushed context would make three.
        guard.setNumber(0);
        stack().add(ERROR, "second");
    }
    EXPECT_EQ(stack().count(), 2);
}

TEST_F(MethodCleanupTest, SetNumberRebuildsAndResetMessageDropsArguments) {
    {
        MethodCleanup guard(120034);
        guard << "lost";
        // The new number starts a fresh text, so "lost" is dropped and the next argument fills its
        // first field.
        guard.setNumber(120035);
        EXPECT_EQ(guard.contextNumber(), 120035);
        guard << "kept";
        stack().add(ERROR, "cause");
    }
    EXPECT_EQ(printed(), "ERROR [120035]: Cannot delete 'kept'.\nERROR [000000]: cause\n");
    stack().clear();
    {
        MethodCleanup guard(120034);
        guard << "first";
        // Keeps the number 120034 but opens the field again for "second".
        guard.resetMessage();
        guard << "second";
        stack().add(ERROR, "cause");
    }
    // The cause lies at index 0 and the context, pushed after it, at index 1.
    EXPECT_EQ(stack().at(1).number(), 120034);
    EXPECT_STREQ(stack().at(1).text().chars(), "Cannot update model 'second'.");
}

TEST_F(MethodCleanupTest, FailureFlagFailsWithoutMessages) {
    int onFailure = 0;
    {
        MethodCleanup guard(120034);
        guard << "flagged";
        guard.deleteLater(new Tracked(onFailure), 1);
        // Fails the guard with an empty stack, so the context becomes the only message.
        guard.setFailed();
        EXPECT_TRUE(guard.failed());
    }
    EXPECT_EQ(onFailure, 1);
    EXPECT_EQ(printed(), "ERROR [120034]: Cannot update model 'flagged'.\n");
}

TEST_F(MethodCleanupTest, RestartForgetsEarlierMessages) {
    {
        MethodCleanup guard(120034);
        // A warning is enough for failure: messages are counted, not weighed by severity.
        stack().add(WARNING, "tolerated");
        EXPECT_TRUE(guard.failed());
        // Moves the mark from 0 to 1, so the warning stays on the stack but no longer belongs to
        // this guard, and no context is pushed.
        guard.restart();
        EXPECT_EQ(stack().mark(), 1);
        EXPECT_FALSE(guard.failed());
    }
    EXPECT_EQ(stack().count(), 1);
}

// The inner guard ends first and pushes its context above the outer guard's mark, so the outer one
// fails too and adds its own. The stack holds cause, inner, outer, and is printed in reverse.
TEST_F(MethodCleanupTest, NestedGuardsStackTheirContexts) {
    {
        MethodCleanup outer(120034);
        outer << "outer";
        {
            MethodCleanup inner(120035);
            inner << "inner";
            stack().add(ERROR, "cause");
        }
    }
    EXPECT_EQ(printed(),
              "ERROR [120034]: Cannot update model 'outer'.\n"
              "ERROR [120035]: Cannot delete 'inner'.\n"
              "ERROR [000000]: cause\n");
}

}  // namespace

}  // namespace methodcleanup_test
