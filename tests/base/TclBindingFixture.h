// The test world of the Tcl class binding: one binding interpreter per test file's run with
// the standard classes ("Class", "Object", "GCObject", "TextSection"), "GCControl" and the
// expand commands, as an application of the binding sets them up, and a fixture that runs
// scripts in it and reads results and ErrorStack error codes.
//
// The classes live for the whole program, so each test defines classes and objects under
// names of its own. The collector starts with an interval no test reaches by accident.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/TclClass.h"
#include "base/TclGC.h"
#include "base/TclGCObject.h"
#include "base/TclInterp.h"
#include "base/TextSectionClass.h"
#include "tests/support/SourceSelection.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

namespace tclbinding {

// An interval that no test reaches by creating objects.
constexpr int kQuietInterval = 1000000;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        Tcl_Interp* interpreter = createTclInterp();
        KlbTclGlobs::setInterp(interpreter);
        TclClass::setUpClass();
        TclClass::setUpObject();
        TclGCObject::setUpGCObject();
        GarbageCollector::setUpGCControl();
        setUpTextSectionClass();
        registerExpandCommands(interpreter);
        GarbageCollector::instance().setInterval(kQuietInterval, false);
    }
    // The objects the tests left go with the interpreter, so that a later one (a program run
    // whole sets one up per test suite) collects only its own: with no variable left, two
    // collections take every collectable object, the young ones too.
    void TearDown() override {
        Tcl_Interp* interpreter = KlbTclGlobs::interp();
        Tcl_EvalEx(interpreter, "foreach name [info globals] { unset -nocomplain ::$name }", -1, TCL_EVAL_GLOBAL);
        GarbageCollector::instance().collect();
        GarbageCollector::instance().collect();
        KlbTclGlobs::setInterp(nullptr);
        deleteTclInterp(interpreter);
    }
};

// Registered for each test file that includes this header, so that a program holding a
// whole test folder sets the interpreter up only for these files' tests.
namespace {
const bool kEnvironment = testsupport::addFileEnvironment(__BASE_FILE__, new Environment);
}  // namespace

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override { stack().clear(); }
    void TearDown() override {
        GarbageCollector::instance().setInterval(kQuietInterval, false);
        stack().clear();
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    static Tcl_Interp* interp() { return KlbTclGlobs::interp(); }

    // Evaluates script at global level; answers the Tcl code.
    static int eval(const std::string& script) {
        return Tcl_EvalEx(interp(), script.c_str(), -1, TCL_EVAL_GLOBAL);
    }
    static std::string result() { return Tcl_GetStringResult(interp()); }
    // The result of a script that must succeed.
    static std::string run(const std::string& script) {
        const int code = eval(script);
        EXPECT_EQ(code, TCL_OK) << script << "\n  -> " << result();
        return result();
    }
    // Whether a command of that name exists.
    static bool exists(const std::string& name) {
        Tcl_CmdInfo info;
        return Tcl_GetCommandInfo(interp(), name.c_str(), &info) != 0;
    }

    // The message numbers of the last error's ErrorStack error code, newest first; empty
    // when the error code has another form.
    static std::vector<int> errorNumbers() {
        std::vector<int> numbers;
        Tcl_Obj* options = Tcl_GetReturnOptions(interp(), TCL_ERROR);
        Tcl_IncrRefCount(options);
        Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
        Tcl_IncrRefCount(key);
        Tcl_Obj* code = nullptr;
        Tcl_Obj** parts = nullptr;
        Tcl_Obj** messages = nullptr;
        int count = 0;
        int messageCount = 0;
        if (Tcl_DictObjGet(nullptr, options, key, &code) == TCL_OK && code != nullptr &&
            Tcl_ListObjGetElements(nullptr, code, &count, &parts) == TCL_OK && count == 2 &&
            std::string(Tcl_GetString(parts[0])) == "ErrorStack" &&
            Tcl_ListObjGetElements(nullptr, parts[1], &messageCount, &messages) == TCL_OK) {
            for (int i = 0; i < messageCount; ++i) {
                Tcl_Obj* number = nullptr;
                Tcl_ListObjIndex(nullptr, messages[i], 1, &number);
                numbers.push_back(number ? std::stoi(Tcl_GetString(number)) : -1);
            }
        }
        Tcl_DecrRefCount(key);
        Tcl_DecrRefCount(options);
        return numbers;
    }
    // Runs a script that must fail and answers the numbers of its error code.
    static std::vector<int> failure(const std::string& script) {
        const int code = eval(script);
        EXPECT_EQ(code, TCL_ERROR) << script << "\n  -> " << result();
        return errorNumbers();
    }

    // The numbers on the error stack, oldest first.
    static std::vector<int> stackNumbers() {
        std::vector<int> numbers;
        for (int i = 0; i < stack().count(); ++i) numbers.push_back(stack().at(i).number());
        return numbers;
    }
};

}  // namespace tclbinding
