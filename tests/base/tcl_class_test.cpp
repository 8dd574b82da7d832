// The Tcl class binding: script classes with constructors, methods and attributes called
// from Tcl and from C++, dispatch (inheritance order, qualified names, "unknown"), options,
// promotion and isA, self-promotion, deletion with destructors, the standard constructor
// command, the class-definition commands and their messages.
#include "tests/base/TclBindingFixture.h"

#include "base/TclClass.h"
#include "base/TclClassCB.h"
#include "base/TclClassWords.h"
#include "base/TclObject.h"

#include <gtest/gtest.h>
#include <tcl.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcl_class_test {

namespace {

using tclbinding::BindingTest;
using Numbers = std::vector<int>;

// Runs the class binding end to end: scripts define classes and objects in the fixture's
// interpreter, and the checks read command results, message numbers and the C++ side through
// TclClass and TclObject. An expected failure is compared as a whole list of message numbers, so
// an extra message breaks a test as surely as a missing one. Many tests make a plain Object and
// promote it to the class under test, which yields an object of that class without a script
// constructor. Within a test the order matters, since later checks use the values and objects left
// by earlier ones.
class TclClassTest : public BindingTest {
protected:
    // Point must not exist yet when this is called, because a second Class command for a taken
    // name fails, as ClassNamesMustBeFree shows.
    static void definePoint();
};

// A script class with a script constructor, attributes and methods.
void TclClassTest::definePoint() {
    // The class body only declares names. The constructor and method commands must follow it, as
    // they refuse an unknown class or an undeclared method. The constructor passes class and this
    // on to Object::constructor and works with the name it returns, so the coordinates are stored
    // through the attribute accessors.
    run(R"(
        Class Point : Object {
            attribute x     # the horizontal position
            attribute y
            constructor
            method moveBy
            method describe
        }
        constructor Point {class this name x y} {
            set made [Object::constructor $class $this $name]
            $made x $x
            $made y $y
            return $made
        }
        method Point::moveBy {this dx dy} {
            $this x [expr {[$this x] + $dx}]
            $this y [expr {[$this y] + $dy}]
        }
        method Point::describe {this} { return "[$this x],[$this y]" }
    )");
}

// One object is driven from both sides, first by script and then through callMethod, and its
// attribute values carry over: 3,4 moved by 1,2 gives 4,6, the starting point for the C++ calls.
TEST_F(TclClassTest, ScriptClassWorksFromTclAndFromCpp) {
    definePoint();
    EXPECT_EQ(run("Point new p1 3 4"), "p1");
    run("p1 moveBy 1 2");
    EXPECT_EQ(run("p1 describe"), "4,6");
    EXPECT_EQ(run("p1 objType"), "Point");

    TclClass* point = TclClass::findClass("Point", 1);
    TclObject* p1 = TclObject::findObject("p1", 1);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->objectClass(), point);
    // Attribute values are kept under the declaring class's key.
    ASSERT_NE(p1->attribute("Point::x"), nullptr);
    // The value is 4 and not the 3 given to the constructor, because moveBy has already added 1.
    EXPECT_EQ(*p1->attribute("Point::x"), "4");

    // Only the words after the method name are collected, since object and method are passed
    // separately. From 4,6 the move gives 4 + 10 and 6 - 6, hence 14,0.
    TclWords moves;
    moves.append("10");
    moves.append("-6");
    EXPECT_EQ(point->callMethod(p1, "moveBy", moves.count(), moves.words(), 1), TCL_OK);
    EXPECT_EQ(point->callMethod(p1, "describe", 0, nullptr, 1), TCL_OK);
    EXPECT_EQ(result(), "14,0");

    // The last argument decides what a missing method means. With 0 the call returns TCL_OK and
    // pushes nothing, with 1 it returns TCL_ERROR and pushes 210021. The quiet call comes first so
    // that the empty stack can be checked.
    EXPECT_EQ(point->callMethod(p1, "rotate", 0, nullptr, 0), TCL_OK);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(point->callMethod(p1, "rotate", 0, nullptr, 1), TCL_ERROR);
    EXPECT_EQ(stackNumbers(), Numbers{210021});
    EXPECT_EQ(std::string(stack().at(0).text().chars()), "Class Point has no method rotate.");
}

// InfoDerived inherits a and the method inherited, yet its listings show only b, own1 and own2;
// what comes from above has to be found through info supers.
TEST_F(TclClassTest, ClassInfoListsOwnDeclarationsOnly) {
    run(R"(
        Class InfoBase : Object { attribute a method inherited }
        Class InfoDerived : InfoBase { attribute b method own1 method own2 }
    )");
    EXPECT_EQ(run("InfoDerived info supers"), "InfoBase");
    EXPECT_EQ(run("InfoDerived info attributes"), "b");
    // Sorting keeps the check independent of the order in which the methods are listed.
    EXPECT_EQ(run("lsort [InfoDerived info methods]"), "own1 own2");
    // Only the length is compared, 25 characters with the three spaces, so the order of the four
    // names does not matter.
    EXPECT_EQ(run("Object info methods").size(), std::string("config delete isA objType").size());
    EXPECT_EQ(failure("InfoDerived info parents"), Numbers{210029});
    EXPECT_EQ(failure("InfoDerived info"), Numbers{210029});
}

// Declaring a member and giving it a body are separate steps. In between, the name is known but a
// call gives 210035, and for a constructor this means that new fails.
TEST_F(TclClassTest, DeclaredMethodFailsUntilItHasABody) {
    run("Class Lazy : Object { attribute x method m constructor }");
    // The script constructor has no body yet either.
    EXPECT_EQ(failure("Lazy new lazy1"), Numbers{210035});
    // The failed new must not leave a command, since the same name is used again below once the
    // constructor has its body.
    EXPECT_FALSE(exists("lazy1"));
    run("constructor Lazy {class this name} { Object::constructor $class $this $name }");
    run("Lazy new lazy1");
    EXPECT_EQ(failure("lazy1 m"), Numbers{210035});
    run("method Lazy::m {this} { return body-of-m }");
    EXPECT_EQ(run("lazy1 m"), "body-of-m");
    // An attribute needs no body; one that was never set reads as the empty string.
    EXPECT_EQ(run("lazy1 x"), "");
}

// Supers are searched in the order of the list {FirstB FirstC}. Both have m, so FirstB answers it,
// while onlyC is missing there and is found in FirstC.
TEST_F(TclClassTest, FirstSuperWinsAndQualifiedNamesSelectTheClass) {
    run(R"(
        Class FirstB : Object { method m }
        Class FirstC : Object { method m method onlyC }
        method FirstB::m {this} { return B }
        method FirstC::m {this} { return C }
        method FirstC::onlyC {this} { return onlyC }
        Class FirstD : {FirstB FirstC} {}
        Class Unrelated : Object { method m }
        Object new firstD
        FirstD promote firstD
    )");
    EXPECT_EQ(run("firstD m"), "B");
    // The qualified name picks the class directly and so reaches the m that FirstB hides.
    EXPECT_EQ(run("firstD FirstC::m"), "C");
    EXPECT_EQ(run("firstD onlyC"), "onlyC");
    // Each kind of failure has its own number: an existing class that is no super of FirstD, a
    // class that does not exist, a super without the method, and a call without a method name.
    EXPECT_EQ(failure("firstD Unrelated::m"), Numbers{210032});
    EXPECT_EQ(failure("firstD NoSuchClass::m"), Numbers{210020});
    EXPECT_EQ(failure("firstD FirstC::nothing"), Numbers{210021});
    EXPECT_EQ(failure("firstD"), Numbers{210022});
}

// The method unknown is declared like others and receives the object, the name that was not found
// and the remaining words. In Catcher args is a Tcl list, so the word with a blank comes back in
// braces.
TEST_F(TclClassTest, UnknownNamesGoToUnknownOrFail) {
    run(R"(
        Class Catcher : Object { method unknown }
        method Catcher::unknown {this method args} { return "$this:$method:$args" }
        Class Plain : Object {}
        Object new catcher
        Catcher promote catcher
        Object new plain
        Plain promote plain
    )");
    EXPECT_EQ(run("catcher frobnicate 1 {2 3}"), "catcher:frobnicate:1 {2 3}");
    EXPECT_EQ(failure("plain frobnicate"), Numbers{210021});
    // The Tcl result holds the formatted entry with severity and number, while the text read from
    // the stack in the first test is only the part after the colon.
    EXPECT_EQ(result(), "ERROR [210021]: Class Plain has no method frobnicate.");
}

// The error starts in the inner call, passes through the Tcl procedure of relay and must arrive as
// 210021, not turned into the 210048 of a plain script error.
TEST_F(TclClassTest, ErrorsKeepTheirNumbersThroughScriptMethods) {
    run(R"(
        Class Relay : Object { method relay }
        method Relay::relay {this} { $this nothingHere }
        Object new relay
        Relay promote relay
    )");
    EXPECT_EQ(failure("relay relay"), Numbers{210021});
    // A message left behind by either of the two nested calls would show up here.
    EXPECT_EQ(stack().count(), 0);
}

// One command both reads and writes: no word returns the value, one word stores it, two words
// fail. The braces make {a b} a single word and so a single value.
TEST_F(TclClassTest, AttributeAccessors) {
    run("Class Holder : Object { attribute value } ; Object new holder ; Holder promote holder");
    EXPECT_EQ(run("holder value"), "");
    run("holder value {a b}");
    EXPECT_EQ(run("holder value"), "a b");
    EXPECT_EQ(failure("holder value 1 2"), Numbers{210001});
}

// The form of the whole line is checked before a value is set, then the pairs are applied one by
// one. Bad form therefore changes nothing, whereas a pair that fails later leaves the earlier ones
// in effect.
TEST_F(TclClassTest, ConfigAppliesPairsInOrderAndChecksTheirForm) {
    run(R"(
        Class Configured : Object { attribute a attribute b }
        Object new conf
        Configured promote conf
    )");
    EXPECT_EQ(failure("conf config -a"), Numbers{210010});
    EXPECT_EQ(failure("conf config -a 1 b 2"), Numbers{210010});
    // The pair -a 1 was well formed, yet a is still empty: b lacks its dash, and that refused the
    // whole line.
    EXPECT_EQ(run("conf a"), "");
    EXPECT_EQ(failure("conf config -a 1 -nothing 2"), Numbers{210021});
    // This time the form was right, so a was set before -nothing turned out to name no method.
    // Nothing is rolled back.
    EXPECT_EQ(run("conf a"), "1");
    EXPECT_EQ(run("conf config -a 5 -b 6"), "");
    EXPECT_EQ(run("list [conf a] [conf b]"), "5 6");
}

// The words after the object name are divided between constructor and options. Although -5 starts
// with a dash, it must count as a constructor argument, so v becomes -5 and only -x 1 is an
// option.
TEST_F(TclClassTest, NewPassesNegativeNumbersToTheConstructorAndAppliesOptions) {
    run(R"(
        Class Num : Object { attribute v attribute x constructor }
        constructor Num {class this name v} {
            set made [Object::constructor $class $this $name]
            $made v $v
            return $made
        }
    )");
    EXPECT_EQ(run("Num new num1 -5 -x 1"), "num1");
    EXPECT_EQ(run("list [num1 v] [num1 x]"), "-5 1");
    // An option that fails deletes the new object.
    EXPECT_EQ(failure("Num new num2 7 -nothing 1"), Numbers{210021});
    EXPECT_FALSE(exists("num2"));
    // Object wants exactly one name; StandardConstructorCommand gets the same number for two.
    EXPECT_EQ(failure("Object new"), Numbers{210023});
}

// Promotion takes an object down to a subclass of its present class, here from Object to Vehicle
// to Car, and isA then holds for the new class and for its supers.
TEST_F(TclClassTest, PromoteAndIsA) {
    run(R"(
        Class Vehicle : Object { attribute wheels }
        Class Car : Vehicle { attribute brand method promoter }
        method Car::promoter {this args} { global promoted ; set promoted $args }
        Class Boat : Object {}
        Object new v1
        Vehicle promote v1
    )");
    EXPECT_EQ(run("v1 isA Vehicle"), "1");
    EXPECT_EQ(run("v1 isA Car"), "0");
    // A class name that does not exist gives 0 and no error.
    EXPECT_EQ(run("v1 isA NoSuchClass"), "0");
    // The words before the first option go to the method promoter, which receives 4 and doors as
    // args. The option -brand x is then set on the attribute that only Car declares.
    run("Car promote v1 4 doors -brand x");
    EXPECT_EQ(run("v1 objType"), "Car");
    EXPECT_EQ(run("list [v1 isA Vehicle] [v1 isA Car] [v1 isA Object] [v1 isA Boat]"), "1 1 1 0");
    EXPECT_EQ(run("set promoted"), "4 doors");
    EXPECT_EQ(run("v1 brand"), "x");

    // Vehicle is a super of the present class and Boat is unrelated to it. Both are refused with
    // the same number, as neither is a subclass of Car.
    EXPECT_EQ(failure("Vehicle promote v1"), Numbers{210031});
    EXPECT_EQ(failure("Boat promote v1"), Numbers{210031});
    EXPECT_EQ(failure("TextSection promote v1"), Numbers{210033});
    EXPECT_EQ(failure("Car promote nobody"), Numbers{210036});
    EXPECT_EQ(failure("Car promote"), Numbers{210030});
    // None of the refused promotions may have changed the class.
    EXPECT_EQ(run("v1 objType"), "Car");
}

// A self-promoter runs on the constructed object, so it can read the sides set by the constructor.
// With 4 sides Shape's promotes the object to Square, whose own self-promoter runs next; with 3
// sides the object stays a Shape.
TEST_F(TclClassTest, SelfPromotersRunAfterConstructionInTurn) {
    run(R"(
        Class Shape : Object { attribute sides constructor }
        Class Square : Shape {}
        constructor Shape {class this name sides} {
            set made [Object::constructor $class $this $name]
            $made sides $sides
            return $made
        }
        selfPromoter Shape {this} { if {[$this sides] == 4} { Square promote $this } }
        selfPromoter Square {this} { lappend ::promotions square:$this }
        set promotions {}
    )");
    EXPECT_EQ(run("Shape new tri 3"), "tri");
    EXPECT_EQ(run("tri objType"), "Shape");
    EXPECT_EQ(run("Shape new sq 4"), "sq");
    EXPECT_EQ(run("sq objType"), "Square");
    // A single entry shows that Square's self-promoter ran once for sq and not at all for tri.
    EXPECT_EQ(run("set promotions"), "square:sq");

    // A failing self-promoter leaves no object.
    run("selfPromoter Square {this} { error {no squares today} }");
    // A script error has no number of its own, so it arrives as 210048 with its text inside the
    // message.
    EXPECT_EQ(failure("Shape new sq2 4"), Numbers{210048});
    EXPECT_NE(result().find("no squares today"), std::string::npos);
    EXPECT_FALSE(exists("sq2"));
    // The parameter list is there but the body is missing.
    EXPECT_EQ(failure("selfPromoter Square {this}"), Numbers{210077});
}

// The destructor itself calls delete on its object. That nested call must not start the destructor
// again, or destroyed would pass 1 and the calls could recurse without end.
TEST_F(TclClassTest, DeleteRunsTheDestructorOnce) {
    run(R"(
        Class Resource : Object { method destructor }
        method Resource::destructor {this} { incr ::destroyed ; $this delete }
        set destroyed 0
        Object new res
        Resource promote res
    )");
    EXPECT_EQ(run("res delete"), "");
    EXPECT_EQ(run("set destroyed"), "1");
    EXPECT_FALSE(exists("res"));
    run("Object new plainRes");
    // The refused delete must leave the object alive, because the next line deletes it properly.
    EXPECT_EQ(failure("plainRes delete now"), Numbers{210011});
    run("plainRes delete");
    EXPECT_FALSE(exists("plainRes"));
}

// An error in the destructor is reported but does not save the object: delete gives 210048, and
// the command is gone all the same.
TEST_F(TclClassTest, DestructorErrorsReachTheCallerOfDelete) {
    run(R"(
        Class Fragile : Object { method destructor }
        method Fragile::destructor {this} { error {cannot let go} }
        Object new fragile
        Fragile promote fragile
    )");
    EXPECT_EQ(failure("fragile delete"), Numbers{210048});
    EXPECT_FALSE(exists("fragile"));
    EXPECT_EQ(stack().count(), 0);
}

// The five refusals have five different numbers, so no check can pass on the message of another
// method.
TEST_F(TclClassTest, ObjectMethodsCheckTheirWords) {
    run("Object new words1");
    EXPECT_EQ(failure("words1 isA"), Numbers{210013});
    EXPECT_EQ(failure("words1 objType x"), Numbers{210014});
    EXPECT_EQ(failure("words1 config"), Numbers{210010});
    EXPECT_EQ(failure("GCObject new x"), Numbers{210049});
    // The bracketed new gets no name, and its result serves as the command word, so delete is
    // called on the object just made.
    EXPECT_EQ(failure("[GCObject new] delete"), Numbers{210012});
}

// The command takes a class, an existing object or {}, and the words for construction. With an
// object given it makes nothing and returns that name, which is how one constructor can hand its
// object on to another.
TEST_F(TclClassTest, StandardConstructorCommand) {
    run(R"(
        Class StdA : Object {}
        Class StdB : Object {}
        Class StdSub : StdA {}
    )");
    EXPECT_EQ(run("StdA::constructor StdA already"), "already");
    EXPECT_EQ(run("StdA::constructor StdSub {} stdSub1"), "stdSub1");
    // The object belongs to the class named in the first word, not to the class whose constructor
    // command made it.
    EXPECT_EQ(run("stdSub1 objType"), "StdSub");
    // StdB does not descend from StdA, so StdA's constructor refuses to make one.
    EXPECT_EQ(failure("StdA::constructor StdB {} x"), Numbers{210032});
    EXPECT_EQ(failure("StdA::constructor TextSection {}"), Numbers{210033});
    EXPECT_EQ(failure("StdA::constructor Nothing {}"), Numbers{210020});
    EXPECT_EQ(failure("StdA::constructor StdA"), Numbers{210017});
    // The function's own failure is reported and leaves nothing.
    EXPECT_EQ(failure("StdA::constructor StdA {} a b"), Numbers{210023});
}

// The methods live in procedures such as Shadow::set. If a body resolved its commands in that
// namespace first, set and list inside pair would call the methods and fail; they must reach Tcl's
// global commands.
TEST_F(TclClassTest, MethodNamesDoNotHideGlobalCommandsInBodies) {
    run(R"(
        Class Shadow : Object { method list method set method pair }
        method Shadow::list {this} { return mine }
        method Shadow::set {this} { return mine-too }
        method Shadow::pair {this a b} { set both [list $a $b] ; return [join $both +] }
        Object new shadow
        Shadow promote shadow
    )");
    EXPECT_EQ(run("shadow pair 1 2"), "1+2");
    EXPECT_EQ(run("shadow list"), "mine");
    // The procedure is reachable under its class-qualified name.
    EXPECT_EQ(run("Shadow::set shadow"), "mine-too");
}

// The trace fires only when the command ::Traced::m is really invoked, so a dispatch that ran the
// body in another way would leave seen empty.
TEST_F(TclClassTest, ExecutionTracesSeeScriptMethodCalls) {
    run(R"(
        Class Traced : Object { method m }
        method Traced::m {this value} { return $value }
        Object new traced
        Traced promote traced
        set seen {}
        trace add execution ::Traced::m enter {apply {{command op} { lappend ::seen $command }}}
    )");
    EXPECT_EQ(run("traced m {two words}"), "two words");
    // The outer braces mark the one element of the list seen; inside it the argument is still one
    // word.
    EXPECT_EQ(run("set seen"), "{::Traced::m traced {two words}}");
}

// The script must fail with exactly this one message number.
struct DefinitionCase {
    const char* script;
    const char* leftover;  // a command the failed definition must not leave
    int number;
};

// Each row of the table runs as a test of its own, with its own SetUp and TearDown.
class ClassDefinitionErrorTest : public BindingTest,
                                 public ::testing::WithParamInterface<DefinitionCase> {};

// A definition is all or nothing: whatever the reason for the failure, neither the class command
// nor its ::constructor command may remain.
TEST_P(ClassDefinitionErrorTest, FailsWithItsMessageAndLeavesNoClass) {
    const DefinitionCase& c = GetParam();
    EXPECT_EQ(failure(c.script), Numbers{c.number});
    EXPECT_FALSE(exists(c.leftover));
    EXPECT_FALSE(exists(std::string(c.leftover) + "::constructor"));
}

// The five rows with 210024 are errors of form: an empty super list, a method without a name, an
// unknown keyword, a missing colon and a missing body. Selfish names itself as its super, and
// Orphan names a class that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassDefinitionErrorTest,
    ::testing::Values(DefinitionCase{"Class Empty : {} {}", "Empty", 210024},
                      DefinitionCase{"Class Selfish : Selfish {}", "Selfish", 210089},
                      DefinitionCase{"Class Orphan : NoSuchBase {}", "Orphan", 210026},
                      DefinitionCase{"Class Twice : {GCObject TextSection} {}", "Twice", 210027},
                      DefinitionCase{"Class Wrong : Object {method}", "Wrong", 210024},
                      DefinitionCase{"Class Wrong2 : Object {field x}", "Wrong2", 210024},
                      DefinitionCase{"Class Wrong3 Object {}", "Wrong3", 210024},
                      DefinitionCase{"Class Wrong4 : Object", "Wrong4", 210024}));

// A class becomes a command of the same name, so the name of an existing command is refused too,
// and set must still work afterwards.
TEST_F(TclClassTest, ClassNamesMustBeFree) {
    run("Class Taken : Object {}");
    EXPECT_EQ(failure("Class Taken : Object {}"), Numbers{210025});
    EXPECT_EQ(failure("Class set : Object {}"), Numbers{210025});
    EXPECT_EQ(run("set x ok"), "ok");
    // A malformed super list is Tcl's own error.
    EXPECT_EQ(eval("Class Broken : {a {b} {} {GCObject"), TCL_ERROR);
    EXPECT_FALSE(exists("Broken"));
}

// All three commands answer an unknown class with 210020; the other mistakes have numbers that
// depend on the command.
TEST_F(TclClassTest, BodyCommandsCheckTheirWords) {
    run("Class Bodies : Object { method m }");
    EXPECT_EQ(failure("method Bodies::m {this}"), Numbers{210015});
    EXPECT_EQ(failure("method m {this} {}"), Numbers{210016});
    EXPECT_EQ(failure("method NoSuch::m {this} {}"), Numbers{210020});
    EXPECT_EQ(failure("method Bodies::other {this} {}"), Numbers{210021});
    EXPECT_EQ(failure("constructor Bodies {}"), Numbers{210018});
    EXPECT_EQ(failure("constructor NoSuch {} {}"), Numbers{210020});
    // TextSection is a known class, so the answer differs from the 210020 for NoSuch.
    EXPECT_EQ(failure("constructor TextSection {class this} {}"), Numbers{210019});
    EXPECT_EQ(failure("selfPromoter NoSuch {this} {}"), Numbers{210020});
    // A procedure that Tcl refuses to define is reported with its text.
    EXPECT_EQ(failure("method Bodies::m {{}} {}"), Numbers{210048});
    run("Object new bodies1 ; Bodies promote bodies1");
    // The refused procedure does not count as a body, so m is still only declared.
    EXPECT_EQ(failure("bodies1 m"), Numbers{210035});
}

TEST_F(TclClassTest, ProgramClassesFromCpp) {
    // Both tables end with a null entry that marks their end, and being static they outlive the
    // test body.
    static const char* const supers[] = {"Object", nullptr};
    static const TclClass::MethodEntry methods[] = {
        {"double", [](TclObject*, int count, Tcl_Obj* const words[]) {
             int value = 0;
             // The object and the method name come first, so twice double 21 arrives as three
             // words with the number in words[2]. The null interpreter keeps Tcl_GetIntFromObj
             // from writing a message.
             if (count != 3 || Tcl_GetIntFromObj(nullptr, words[2], &value) != TCL_OK) {
                 return TCL_ERROR;
             }
             Tcl_SetObjResult(KlbTclGlobs::interp(), Tcl_NewIntObj(2 * value));
             return TCL_OK;
         }},
        {nullptr, nullptr},
    };
    auto* cls = new TclClass(
        "Doubler",
        [](TclClass* c, int count, Tcl_Obj* const words[]) -> TclObject* {
            // Here the class and new come first, which puts the object's name in words[2]. A null
            // return tells the binding that no object was made.
            return count == 3 ? new TclObject(c, Tcl_GetString(words[2])) : nullptr;
        },
        supers, methods, nullptr);
    EXPECT_EQ(cls->implementationClass(), cls);
    EXPECT_EQ(TclClass::findClass("Doubler", 1), cls);
    EXPECT_TRUE(cls->isA("Object"));
    EXPECT_EQ(run("Doubler new twice"), "twice");
    EXPECT_EQ(run("twice double 21"), "42");
    EXPECT_EQ(run("twice isA Object"), "1");
    EXPECT_EQ(run("Doubler info methods"), "double");

    // The name twice belongs to an object and not to a class, while nobody does not exist at all;
    // the two cases have different numbers, stacked in the order of the calls.
    EXPECT_EQ(TclClass::findClass("twice", 1), nullptr);
    EXPECT_EQ(TclClass::findClass("nobody", 1), nullptr);
    EXPECT_EQ(stackNumbers(), (Numbers{210037, 210036}));
}

// At namespace scope the delete function can count its calls without a capture.
int deletedByFunction = 0;

// An object can go through deleteObject, with a delete function given by its class, or through a
// plain C++ delete. Its Tcl command must vanish either way.
TEST_F(TclClassTest, DeleteFunctionAndDirectDestructionRemoveTheTclSide) {
    auto* cls = new TclClass(
        "Counted",
        [](TclClass* c, int count, Tcl_Obj* const words[]) -> TclObject* {
            return count == 3 ? new TclObject(c, Tcl_GetString(words[2])) : nullptr;
        },
        nullptr, nullptr, [](TclObject* object) {
            ++deletedByFunction;
            // Once a class brings a delete function, that function has to destroy the object
            // itself.
            delete object;
        });
    TclObject* counted = new TclObject(cls, "counted1");
    EXPECT_TRUE(exists("counted1"));
    counted->deleteObject();
    EXPECT_EQ(deletedByFunction, 1);
    EXPECT_FALSE(exists("counted1"));

    // Destroying an object of a script class directly still runs its destructor method.
    run(R"(
        Class Direct : Object { method destructor }
        method Direct::destructor {this} { set ::directGone $this }
        Object new direct1
        Direct promote direct1
    )");
    // This bypasses the Tcl method delete, so the destruction in C++ must start the destructor
    // method while the object's name can still be passed to it.
    delete TclObject::findObject("direct1", 1);
    EXPECT_EQ(run("set ::directGone"), "direct1");
    EXPECT_FALSE(exists("direct1"));
}

// The value is run as a script, and info level is 0 only outside procedures, which proves the
// level.
TEST_F(TclClassTest, EvalAttributeRunsTheValueAtGlobalLevel) {
    run(R"(
        Class Scripted : Object { attribute onEvent }
        Object new scripted
        Scripted promote scripted
        scripted onEvent { set ::fired [info level] }
        proc klbkerror {message} { set ::background $message }
    )");
    TclObject* scripted = TclObject::findObject("scripted", 1);
    ASSERT_NE(scripted, nullptr);
    scripted->evalAttribute("Scripted::onEvent");
    EXPECT_EQ(run("set ::fired"), "0");
    // No value is kept under this key; the call only has to return.
    scripted->evalAttribute("Scripted::missing");
    run("scripted onEvent { error {event failed} }");
    // The script's error has no caller to go back to, so klbkerror receives its bare text.
    scripted->evalAttribute("Scripted::onEvent");
    EXPECT_EQ(run("set ::background"), "event failed");
    run("rename klbkerror {}");
}

// The split is at the first pair of colons, so Long::m::x gives Long and m::x. Unless both parts
// are present the name is not qualified and both come back empty, even for A:: with its class
// written out.
TEST(MethodNameTest, QualifiedOnlyWithClassAndMethod) {
    struct Case {
        const char* text;
        const char* cls;
        const char* method;
    };
    const Case cases[] = {
        {"A::m", "A", "m"}, {"Long::m::x", "Long", "m::x"}, {"::m", "", ""},
        {"A::", "", ""},    {"A:m", "", ""},                {"plain", "", ""},
    };
    for (const Case& c : cases) {
        const MethodName name(c.text);
        EXPECT_EQ(std::string(name.className().chars()), c.cls) << c.text;
        EXPECT_EQ(std::string(name.methodName().chars()), c.method) << c.text;
        EXPECT_EQ(name.isQualified(), *c.cls != '\0') << c.text;
    }
    EXPECT_EQ(MethodName("A::m").fullName(), "A::m");
}

// The copy has the same text at another address, so comparing pointers would fail here.
TEST(CharPtrTest, HashAndOrderFollowTheText) {
    const char a[] = "method";
    const std::string copy = "method";
    EXPECT_TRUE((CharPtr{a} == CharPtr{copy.c_str()}));
    EXPECT_TRUE((CharPtr{"a"} < CharPtr{"b"}));
    EXPECT_EQ(hashCharPtr(CharPtr{a}), String(a).hash());
    // Bytes above 0x7f would part the two hashes if one widened char as signed and the other as
    // unsigned.
    EXPECT_EQ(hashCharPtr(CharPtr{"\xe9t\xe9"}), String("\xe9t\xe9").hash());
}

}  // namespace

}  // namespace tcl_class_test
