// The collector of Tcl objects: what it keeps (variables of active procedure levels, globals,
// array element names, attribute chains, words of running commands, young objects) and what
// it destroys, its ticks and interval, its suspension by a saved result, the start and end
// scripts with their background errors, GCControl and the statistics.
#include "tests/base/TclBindingFixture.h"

#include "base/ResultSaver.h"
#include "base/TclGC.h"
#include "base/TclGCObject.h"

#include <gtest/gtest.h>
#include <tcl.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcl_gc_test {

namespace {

using tclbinding::BindingTest;
using Numbers = std::vector<int>;

// The tests share one collector with its running counters and its interval, so they compare with a
// count taken beforehand and set the interval themselves where it matters. Names copied into C++
// strings are out of the collector's sight, which lets a test ask about an object without keeping
// it alive.
class TclGCTest : public BindingTest {
protected:
    // Objects an earlier test left unreferenced go first, so that each test counts only its own.
    void SetUp() override {
        BindingTest::SetUp();
        collectTwice();
    }
    static GarbageCollector& collector() { return GarbageCollector::instance(); }
    // Two collections: the first after a creation spares the new object.
    static void collectTwice() {
        run("GCControl collect ; GCControl collect");
    }
    // This is a running total over all tests, so only the difference between two readings means
    // something.
    static int collections() { return collector().statistics().nrOfCollections; }
};

// Two objects of the same age differ only in whether a variable still holds the full name, with
// '@' in front and '&' at the end.
TEST_F(TclGCTest, ObjectWithoutReferenceGoesAndOneInAVariableStays) {
    run("set kept [GCObject new] ; set dropped [GCObject new] ; set ::droppedName $dropped");
    const std::string kept = run("set kept");
    const std::string dropped = run("set dropped");
    EXPECT_EQ(kept.front(), '@');
    EXPECT_EQ(kept.back(), '&');
    // Now ::droppedName is the last variable with the full name, and the next command cuts that
    // one short as well.
    run("unset dropped");
    // A name held as a part of a text does not count: the ampersand is gone.
    run("set ::droppedName [string range $::droppedName 0 end-1]");

    // The first collection finds the object unreferenced but still young and spares it. The second
    // one destroys it.
    run("GCControl collect");
    EXPECT_TRUE(exists(dropped)) << "a young object survives its first collection";
    run("GCControl collect");
    EXPECT_FALSE(exists(dropped));
    EXPECT_TRUE(exists(kept));
    // The figure covers the last collection only. It is exactly 1 because SetUp has already
    // cleared away what earlier tests left behind.
    EXPECT_EQ(run("GCControl lastNrOfCollected"), "1");
    EXPECT_EQ(run("$kept objType"), "GCObject");
    run("unset kept");
}

// Both collections run inside the procedure, so youth protects the object only from the first. It
// outlives the second because the collector also looks at the local variables of procedure levels
// that are still active.
TEST_F(TclGCTest, LocalVariableOfAnActiveProcedureKeepsItsObject) {
    run(R"(
        proc holdAndCollect {} {
            set local [GCObject new]
            GCControl collect
            GCControl collect
            set ::heldName [string range $local 1 end-1]
            return [llength [info commands $local]]
        }
    )");
    EXPECT_EQ(run("holdAndCollect"), "1");
    // The script stored the name without '@' and '&', which does not count as a reference. The
    // full name is put together again only in C++.
    const std::string name = "@" + run("set ::heldName") + "&";
    // The procedure's result still names it until the next command resets the result.
    run("set ignored 0");
    // One collection is enough here, because the object already lost its youth during the two
    // inside the procedure.
    run("GCControl collect");
    EXPECT_FALSE(exists(name));
}

// The head refers to the tail only inside a longer text, "points to ...", so the collector has to
// find names anywhere in an attribute value and not just as the whole value.
TEST_F(TclGCTest, ObjectsReachedOnlyThroughAnUnreachableOneGoWithIt) {
    run(R"(
        Class Link : GCObject { attribute next }
        set head [Link new]
        set tail [Link new]
        $head next "points to $tail"
        set ::tailName $tail
        unset tail
    )");
    const std::string head = run("set head");
    const std::string tail = run("set ::tailName");
    run("unset ::tailName");
    // From here on the attribute of the head is the only thing that leads to the tail.
    collectTwice();
    EXPECT_TRUE(exists(head));
    EXPECT_TRUE(exists(tail)) << "kept through the attribute of a reachable object";
    run("unset head");
    // Neither object is young any more, so a single collection takes both: the tail need not wait
    // for a further one after the head has gone.
    run("GCControl collect");
    EXPECT_FALSE(exists(head));
    EXPECT_FALSE(exists(tail));
}

// Each variable is scanned by itself. One holds the name without its '&' and the other holds just
// "&", and the collector does not join them.
TEST_F(TclGCTest, NameSplitOverTwoVariablesKeepsNothing) {
    run(R"(
        set whole [GCObject new]
        set front [string range $whole 0 end-1]
        set back &
        set ::splitName $front
        unset whole
    )");
    const std::string name = run("set front") + "&";
    collectTwice();
    EXPECT_FALSE(exists(name));
    run("unset front back ::splitName");
}

// An element's index can be the only place where a name stands, as in byName, so the names of
// array elements have to be scanned as well as their values.
TEST_F(TclGCTest, ArrayElementNamesAndValuesAreScanned) {
    run(R"(
        set byValue(x) [GCObject new]
        set byName([GCObject new]) 1
    )");
    const std::string value = run("set byValue(x)");
    const std::string key = run("lindex [array names byName] 0");
    collectTwice();
    EXPECT_TRUE(exists(value));
    EXPECT_TRUE(exists(key));
    run("unset byValue byName");
    run("GCControl collect");
    EXPECT_FALSE(exists(value));
    EXPECT_FALSE(exists(key));
}

// The object is first aged by two collections, so that its later survival can't be put down to
// youth.
TEST_F(TclGCTest, NameHeldOnlyByTheWordsOfARunningCommandSurvives) {
    run(R"(
        Class Box : GCObject { attribute content }
        set ::boxed [GCObject new]
        GCControl collect
        GCControl collect
        set ::boxedName [string range $::boxed 1 end-1]
    )");
    const std::string boxed = "@" + run("set ::boxedName") + "&";
    ASSERT_TRUE(exists(boxed));
    const int before = collections();
    // The creation of the box collects while the old object's name is only a word of
    // "Box new".
    run("GCControl collectInterval 0");
    // Tcl substitutes from left to right: $::boxed is read first, then unset removes the variable
    // and yields an empty word. Element 0 of the list is the name, which by then exists only as an
    // argument of "Box new".
    run("set ::box [Box new -content [lindex [list $::boxed [unset ::boxed]] 0]]");
    run("GCControl collectInterval 1000000");
    // Exactly one collection shows that interval 0 made the creation of the box collect, and that
    // changing the interval did not collect by itself.
    EXPECT_EQ(collections(), before + 1);
    EXPECT_TRUE(exists(boxed));
    EXPECT_EQ(run("$::box content"), boxed);
    run("unset ::box");
}

// Here the rule that spares young objects is what counts. Without it, the collection would destroy
// the object before "list" could store its name.
TEST_F(TclGCTest, NewObjectOnTheSubstitutionStackSurvivesACollection) {
    // While "GCControl collect" runs, the first word's object is named only on Tcl's
    // bytecode stack, which no script can see.
    run("set ::pair [list [GCObject new] [GCControl collect]]");
    const std::string name = run("lindex $::pair 0");
    EXPECT_TRUE(exists(name));
    EXPECT_EQ(run(name + " objType"), "GCObject");
    run("unset ::pair");
}

// An object of a plain Object class is not collected and needs no variable that names it, yet what
// its attributes name must stay. Once the owner is deleted, that reference is gone and the owned
// object can go.
TEST_F(TclGCTest, NonCollectableObjectsAreRootsForTheirAttributes) {
    run(R"(
        Class Owner : Object { attribute owned }
        Object new owner1
        Owner promote owner1
        owner1 owned [GCObject new]
    )");
    const std::string owned = run("owner1 owned");
    collectTwice();
    EXPECT_TRUE(exists(owned));
    run("owner1 delete");
    collectTwice();
    EXPECT_FALSE(exists(owned));
}

TEST_F(TclGCTest, TheCreationAfterTheIntervalCollects) {
    const int interval = GarbageCollector::kDefaultInterval;
    // The interval is set explicitly because other tests change it on the shared collector.
    collector().setInterval(interval, false);
    run("GCControl collect");
    const int before = collections();
    ASSERT_EQ(collector().ticks(), 0);
    // With an interval of N, the first N creations only raise the ticks from 0 to N. Creation N+1
    // finds the interval used up, collects and leaves the ticks at 0.
    run("for {set i 0} {$i < " + std::to_string(interval) + "} {incr i} { GCObject new }");
    EXPECT_EQ(collections(), before);
    EXPECT_EQ(collector().ticks(), interval);
    run("GCObject new");
    EXPECT_EQ(collections(), before + 1);
    EXPECT_EQ(collector().ticks(), 0);
    run("unset i");
}

// After three creations the ticks stand at 3. The script command stores the smaller interval 1
// without acting on it, whereas setInterval(2) sees that 3 is above 2 and collects at once.
TEST_F(TclGCTest, LoweringTheIntervalBelowTheTicksCollectsOnlyThroughSetInterval) {
    run("GCControl collect");
    run("GCObject new ; GCObject new ; GCObject new");
    const int before = collections();
    run("GCControl collectInterval 1");
    EXPECT_EQ(collections(), before);
    EXPECT_EQ(run("GCControl collectInterval"), "1");
    collector().setInterval(2);
    EXPECT_EQ(collections(), before + 1);
    EXPECT_EQ(collector().ticks(), 0);
}

TEST_F(TclGCTest, SavedResultSuspendsTheCollector) {
    const int before = collections();
    // The text only looks like a collectable name. The test needs a known result to find again
    // after the restore, not a real object.
    Tcl_SetObjResult(interp(), Tcl_NewStringObj("@GCObject0&", -1));
    {
        ResultSaver saver;
        saver.save(interp());
        EXPECT_EQ(saver.kind(), ResultSaver::kSaved);
        EXPECT_TRUE(collector().isSuspended());
        // A collection asked for during the suspension does nothing and is not counted. The
        // command also overwrites the interpreter's result, so the check after the block proves
        // that the saved one came back.
        run("GCControl collect");
        EXPECT_EQ(collections(), before);
        saver.restore();
    }
    EXPECT_FALSE(collector().isSuspended());
    EXPECT_EQ(result(), "@GCObject0&");
    run("GCControl collect");
    EXPECT_EQ(collections(), before + 1);
}

TEST_F(TclGCTest, CollectionKeepsResultAndErrorState) {
    EXPECT_EQ(eval("error {pending failure} {} {MY CODE}"), TCL_ERROR);
    // The collector is called directly from C++, because a script command would itself replace the
    // pending result.
    collector().collect();
    EXPECT_EQ(result(), "pending failure");
    EXPECT_EQ(run("set errorCode"), "MY CODE");
}

TEST_F(TclGCTest, StartAndEndScriptsRunAndTheirErrorsGoToTheBackground) {
    run(R"(
        set ::events {}
        proc klbkerror {message} { lappend ::events "background: $message" }
        GCControl startScript { lappend ::events start ; error {start failed} }
        GCControl endScript { lappend ::events end }
    )");
    const int before = collections();
    run("GCControl collect");
    EXPECT_EQ(collections(), before + 1);
    // The order shows that the error handler ran before the end script, and that a failing start
    // script stops neither the collection nor the end script.
    EXPECT_EQ(run("set ::events"), "start {background: start failed} end");
    EXPECT_EQ(run("GCControl endScript"), " lappend ::events end ");
    // The scripts belong to the shared collector and would otherwise run again in the collections
    // of later tests.
    run("GCControl startScript {} ; GCControl endScript {} ; rename klbkerror {}");
}

TEST_F(TclGCTest, DestructorFailuresOfCollectedObjectsGoToTheBackground) {
    run(R"(
        set ::events {}
        proc klbkerror {message} { lappend ::events $message }
        Class Grumpy : GCObject { method destructor }
        method Grumpy::destructor {this} { lappend ::events "destroying" ; error {will not go} }
        Grumpy new
    )");
    // The error stack is emptied first, so that the count of 0 at the end shows that the
    // destructor's failure went to klbkerror and left no entry behind.
    stack().clear();
    // This replaces the result of the previous script, which may still name the new object.
    run("set ignored 0");
    collectTwice();
    const std::string events = run("set ::events");
    EXPECT_NE(events.find("destroying"), std::string::npos) << events;
    EXPECT_NE(events.find("will not go"), std::string::npos) << events;
    EXPECT_EQ(stack().count(), 0);
    run("rename klbkerror {}");
}

TEST_F(TclGCTest, GCControlStatisticsAndUsage) {
    run("GCControl collect");
    for (const char* statistic : {"nrOfCollections", "totalCollectTime", "totalDestructTime",
                                  "totalNrOfCollected", "lastCollectTime", "lastDestructTime",
                                  "lastNrOfCollected"}) {
        const std::string value = run(std::string("GCControl ") + statistic);
        EXPECT_FALSE(value.empty()) << statistic;
        EXPECT_GE(std::stoi(value), 0) << statistic;
    }
    // The script command and the C++ statistics must report the same counter.
    EXPECT_EQ(run("GCControl nrOfCollections"), std::to_string(collections()));
    // A missing subcommand, an unknown one and a surplus argument all give the same usage error.
    EXPECT_EQ(failure("GCControl"), Numbers{210062});
    EXPECT_EQ(failure("GCControl sweep"), Numbers{210062});
    EXPECT_EQ(failure("GCControl nrOfCollections 3"), Numbers{210062});
    EXPECT_EQ(eval("GCControl collectInterval many"), TCL_ERROR);
    EXPECT_NE(result().find("expected integer"), std::string::npos);
}

TEST(CollectableNameTest, NamesCarryClassAndHexCounter) {
    const String first = TclGCObject::nextCollectableName("Thing");
    const String second = TclGCObject::nextCollectableName("Thing");
    ASSERT_EQ(first[0], '@');
    ASSERT_EQ(first[first.length() - 1], '&');
    // The digits start after the six characters of "@Thing" and end before the '&', which makes
    // seven characters that are not digits. For "@Thing1f&", with length 9, two remain: "1f".
    const std::string digits(first.chars() + 6, first.length() - 7);
    EXPECT_EQ(std::string(second.chars()),
              "@Thing" + [&] {
                  char text[16];
                  // The expected second name is the first counter plus one, again in lower-case
                  // hexadecimal without leading zeros: after "1f" comes "20".
                  std::snprintf(text, sizeof text, "%x", std::stoi(digits, nullptr, 16) + 1);
                  return std::string(text);
              }() + "&");
    EXPECT_EQ(TclGCObject::collectableName("x"), "@x&");
}

}  // namespace

}  // namespace tcl_gc_test
