// Errors passing between the error stack and Tcl: the ErrorStack error code and result text,
// their way back onto the stack, raising from command procedures (only the command's own
// messages leave the stack), TclError's forms, TclExHdlr and background errors.
#include "base/TclError.h"

#include "base/ExceptionHandler.h"
#include "base/MessageTemplate.h"
#include "base/TclExHdlr.h"
#include "base/TclInterp.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcl_error_test {

namespace {

// Passes messages between the error stack and an interpreter and compares what arrives. Messages
// pushed on the stack become a result and an error code through errorStackToTcl or raise, and
// errorFromTcl turns them back into stack entries. The stack and the binding interpreter are
// shared between tests, so the fixture clears the one and restores the other. Inside a
// TclCommandScope only messages added since its start move to Tcl; without a scope the whole stack
// does.
ExceptionHandler& stack() {
    return ExceptionHandler::instance();
}

// The text counts as finished, so percent signs in it are not placeholders; the round trip below
// relies on 100%% staying as it is.
void pushLiteral(int severity, int number, const char* text) {
    stack().add(Message(severity, number, MessageTemplate::literal(String(text))));
}

// The stack, oldest first, as "SEVERITY number text".
std::vector<std::string> entries() {
    std::vector<std::string> result;
    for (int i = 0; i < stack().count(); ++i) {
        const Message& message = stack().at(i);
        // The number is written without padding, so 001001 on the Tcl side is 1001 here.
        result.push_back(std::string(severityName(message.severity())) + " " +
                         std::to_string(message.number()) + " " + message.text().chars());
    }
    return result;
}

// The added references keep the options and the key alive during the lookup and are dropped at the
// end.
std::string errorCodeOf(Tcl_Interp* interpreter) {
    Tcl_Obj* options = Tcl_GetReturnOptions(interpreter, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* code = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &code);
    // The value found belongs to the dictionary, so its text is copied before the options are
    // released.
    std::string text = code != nullptr ? Tcl_GetString(code) : "";
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}

// A command that pushes its argument as ERROR 210021 and answers Tcl with the stack.
int failingCommand(ClientData, Tcl_Interp* interpreter, int, Tcl_Obj* const objv[]) {
    // The scope marks where the command's own messages begin and which interpreter receives them.
    TclCommandScope scope(interpreter);
    pushLiteral(ERROR, 210021, Tcl_GetString(objv[1]));
    return moveErrorStackToTcl();
}

class TclErrorTest : public ::testing::Test {
protected:
    // Each test starts without a binding interpreter and puts back the one it found.
    void SetUp() override {
        stack().clear();
        previousBinding_ = KlbTclGlobs::interp();
        KlbTclGlobs::setInterp(nullptr);
        interp_ = createTclInterp();
    }
    void TearDown() override {
        // The binding goes back before interp_ is deleted, because a test may have made interp_
        // the binding interpreter and that pointer must not outlive it.
        KlbTclGlobs::setInterp(previousBinding_);
        deleteTclInterp(interp_);
        stack().clear();
    }
    std::string result() const { return Tcl_GetStringResult(interp_); }

    Tcl_Interp* interp_ = nullptr;
    Tcl_Interp* previousBinding_ = nullptr;
};

// The stack runs from oldest to newest, the result and the error code the other way round. Reading
// back reverses the list again, so a round trip restores the order.
TEST_F(TclErrorTest, StackBecomesResultAndErrorCodeNewestFirstAndComesBack) {
    pushLiteral(ERROR, 210021, "no method m");
    pushLiteral(WARNING, 1001, "careful: 100%% sure");
    errorStackToTcl(stack(), interp_);
    EXPECT_EQ(result(), "WARNING [001001]: careful: 100%% sure\nERROR [210021]: no method m");
    EXPECT_EQ(errorCodeOf(interp_),
              "ErrorStack {{WARNING 001001 {careful: 100%% sure}} {ERROR 210021 {no method m}}}");
    EXPECT_EQ(stack().count(), 2) << "the stack stays as it was";

    stack().clear();
    errorFromTcl(interp_);
    EXPECT_EQ(entries(), (std::vector<std::string>{"ERROR 210021 no method m",
                                                   "WARNING 1001 careful: 100%% sure"}));
    EXPECT_EQ(result(), "WARNING [001001]: careful: 100%% sure\nERROR [210021]: no method m")
        << "the result stays";
}

// The old result must be overwritten even when there is nothing to report, and the code keeps its
// first word, followed by an empty list.
TEST_F(TclErrorTest, EmptyStackGivesEmptyResultAndEmptyList) {
    Tcl_SetObjResult(interp_, Tcl_NewStringObj("old", -1));
    errorStackToTcl(stack(), interp_);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(errorCodeOf(interp_), "ErrorStack {}");
}

// The index counts from the oldest message, so 1 leaves out the entry at 0.
TEST_F(TclErrorTest, FromIndexTakesOnlyTheNewerMessages) {
    pushLiteral(ERROR, 11015, "earlier");
    pushLiteral(ERROR, 210021, "later");
    EXPECT_EQ(std::string(errorStackText(stack(), 1).chars()), "ERROR [210021]: later");
    errorStackToTcl(stack(), interp_, 1);
    EXPECT_EQ(errorCodeOf(interp_), "ErrorStack {{ERROR 210021 later}}");
}

// The result's text moves into the new message and the result is emptied, unlike after an
// ErrorStack code, where it stays.
TEST_F(TclErrorTest, ScriptErrorWithoutCodeBecomes210048WithItsText) {
    ASSERT_EQ(Tcl_Eval(interp_, "error {boom here}"), TCL_ERROR);
    errorFromTcl(interp_);
    ASSERT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().at(0).number(), 210048);
    EXPECT_EQ(stack().at(0).severity(), ERROR);
    EXPECT_STREQ(stack().at(0).text().chars(), "Tcl error: boom here");
    EXPECT_EQ(result(), "") << "the result is reset";
}

// Only the first word of the code decides. With POSIX there, the rest is ignored and the error is
// treated as a plain script error.
TEST_F(TclErrorTest, ErrorCodeNotBeginningErrorStackIsAPlainError) {
    ASSERT_EQ(Tcl_Eval(interp_, "error oops {} {POSIX ENOENT {no such file}}"), TCL_ERROR);
    errorFromTcl(interp_);
    ASSERT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().at(0).number(), 210048);
}

// Entries are read from the end of the list, oldest first, and the first bad one ends the reading
// with 210090. In the third row the oldest entry has a word too many, so newest is never reached;
// in the fourth the oldest is good and stays ahead of the 210090.
TEST_F(TclErrorTest, MalformedErrorStackCodes) {
    struct Case {
        const char* code;
        std::vector<std::string> expected;
    } cases[] = {
        {"ErrorStack a b", {"ERROR 210090"}},
        {"ErrorStack", {"ERROR 210090"}},
        {"ErrorStack {{ERROR 210021 newest} {WARNING 1 x y}}", {"ERROR 210090"}},
        {"ErrorStack {{bad} {ERROR 210021 oldest}}", {"ERROR 210021 oldest", "ERROR 210090"}},
        {"ErrorStack {{NOTICE 000005 text}}", {"ERROR 210090"}},
        {"ErrorStack {{ERROR 1 {text}}", {"ERROR 210090"}},
        {"ErrorStack {ERROR {unbalanced}", {"ERROR 210090"}},
    };
    for (const Case& c : cases) {
        stack().clear();
        Tcl_ResetResult(interp_);
        // Setting the code from a string lets a row hold text that is no valid Tcl list.
        Tcl_SetObjErrorCode(interp_, Tcl_NewStringObj(c.code, -1));
        errorFromTcl(interp_);
        std::vector<std::string> got;
        for (int i = 0; i < stack().count(); ++i) {
            const Message& message = stack().at(i);
            std::string entry = std::string(severityName(message.severity())) + " " +
                                std::to_string(message.number());
            // The rows fix only the number of 210090, so its text is left out of the comparison.
            if (message.number() != 210090) entry += std::string(" ") + message.text().chars();
            got.push_back(entry);
        }
        EXPECT_EQ(got, c.expected) << c.code;
    }
}

// The number word has a leading blank and a plus sign, which are skipped; reading stops at the
// letter a and gives 12.
TEST_F(TclErrorTest, NumberIsReadAsDecimalUpToTheFirstNonDigit) {
    Tcl_SetObjErrorCode(interp_, Tcl_NewStringObj("ErrorStack {{FATAL { +12abc} t}}", -1));
    errorFromTcl(interp_);
    ASSERT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().at(0).number(), 12);
    EXPECT_EQ(stack().at(0).severity(), FATAL);
}

// The error must survive the way out through the procedure outer. The older warning stays on the
// stack, while the command's message travels as result and error code until errorFromTcl puts it
// back behind the warning.
TEST_F(TclErrorTest, CommandErrorsReachTheProgramThroughAScript) {
    Tcl_CreateObjCommand(interp_, "fail", failingCommand, nullptr, nullptr);
    pushLiteral(WARNING, 1003, "earlier diagnostic");
    ASSERT_EQ(Tcl_Eval(interp_, "proc outer {} { fail {inner text} }; outer"), TCL_ERROR);
    EXPECT_EQ(entries(), std::vector<std::string>{"WARNING 1003 earlier diagnostic"})
        << "only the command's own message left the stack";
    EXPECT_EQ(result(), "ERROR [210021]: inner text");
    EXPECT_EQ(errorCodeOf(interp_), "ErrorStack {{ERROR 210021 {inner text}}}");

    errorFromTcl(interp_);
    EXPECT_EQ(entries(), (std::vector<std::string>{"WARNING 1003 earlier diagnostic",
                                                   "ERROR 210021 inner text"}));
}

// The inner block ends the scope before the checks, so current() is null again at the end.
TEST_F(TclErrorTest, RaiseInsideACommandScopeReportsIntoItsInterpreterOnly) {
    pushLiteral(ERROR, 11015, "before the command");
    int code = 0;
    {
        TclCommandScope scope(interp_);
        pushLiteral(WARNING, 1001, "during the command");
        // The exception's own message is added first, then everything since the scope's start
        // moves to Tcl, newest first. The warning goes along, but 11015 was there before the scope
        // and stays. An exception made from text has the number 0, shown as 000000.
        code = (TclException(String("raised %1")) << 7).raise();
    }
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(entries(), std::vector<std::string>{"ERROR 11015 before the command"});
    EXPECT_EQ(result(), "ERROR [000000]: raised 7\nWARNING [001001]: during the command");
    EXPECT_EQ(TclCommandScope::current(), nullptr);
}

// While the inner scope reports into interp_, the message of the outer one stays on the stack,
// since it was pushed before the inner scope began.
TEST_F(TclErrorTest, ScopesNestAndTheInnermostDecides) {
    Tcl_Interp* other = createTclInterp();
    {
        TclCommandScope outer(other);
        pushLiteral(ERROR, 11015, "outer");
        {
            TclCommandScope inner(interp_);
            EXPECT_EQ(TclCommandScope::current(), &inner);
            TclException(String("inner")).raise();
        }
        EXPECT_EQ(TclCommandScope::current(), &outer);
        EXPECT_EQ(result(), "ERROR [000000]: inner");
        // With the inner scope gone, this move belongs to the outer one and takes 11015 into the
        // other interpreter.
        moveErrorStackToTcl();
    }
    EXPECT_STREQ(Tcl_GetStringResult(other), "ERROR [011015]: outer");
    EXPECT_EQ(stack().count(), 0);
    deleteTclInterp(other);
}

// With no interpreter to report to, the messages are dropped, and the caller still gets TCL_ERROR.
// interp_ exists but is not bound, so its result must not change.
TEST_F(TclErrorTest, WithoutScopeOrBindingInterpreterRaiseOnlyEmptiesTheStack) {
    Tcl_SetObjResult(interp_, Tcl_NewStringObj("untouched", -1));
    pushLiteral(ERROR, 11015, "earlier");
    EXPECT_EQ(TclException(String("x")).raise(), TCL_ERROR);
    EXPECT_EQ(stack().count(), 0);
    pushLiteral(ERROR, 11015, "again");
    EXPECT_EQ(moveErrorStackToTcl(), TCL_ERROR);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(result(), "untouched");
}

// No scope marks a beginning here, so the message pushed before the exception is reported too.
TEST_F(TclErrorTest, WithoutScopeTheBindingInterpreterReceivesTheWholeStack) {
    KlbTclGlobs::setInterp(interp_);
    pushLiteral(ERROR, 11015, "first");
    (TclException(210048) << "second").raise();
    EXPECT_EQ(result(), "ERROR [210048]: Tcl error: second\nERROR [011015]: first");
    EXPECT_EQ(stack().count(), 0);
}

// Unlike raise, report leaves its message on the stack, which is why two entries are there after
// two reports.
TEST_F(TclErrorTest, TclErrorForms) {
    EXPECT_EQ((TclError(210048) << "from a number").report(), TCL_ERROR);
    // Each value streamed in fills the next placeholder: 3 replaces %1 and the character c
    // replaces %2.
    EXPECT_EQ((TclError(String("text with %1 and %2")) << 3 << 'c').report(), TCL_ERROR);
    ASSERT_EQ(stack().count(), 2);
    EXPECT_EQ(stack().at(0).number(), 210048);
    EXPECT_STREQ(stack().at(0).text().chars(), "Tcl error: from a number");
    EXPECT_EQ(stack().at(1).severity(), ERROR);
    EXPECT_STREQ(stack().at(1).text().chars(), "text with 3 and c");

    stack().clear();
    // The form without arguments takes its message from the binding interpreter. With none bound
    // it has no message, but report must still return TCL_ERROR.
    TclError withoutBinding;
    EXPECT_EQ(withoutBinding.message(), nullptr);
    EXPECT_EQ(withoutBinding.report(), TCL_ERROR);
    EXPECT_EQ(stack().count(), 0) << "no interpreter, no message";

    KlbTclGlobs::setInterp(interp_);
    ASSERT_EQ(Tcl_Eval(interp_, "error {script failed}"), TCL_ERROR);
    // Construction alone puts the script's error on the stack; report is not called.
    TclError fromTcl;
    ASSERT_EQ(stack().count(), 1);
    EXPECT_STREQ(stack().at(0).text().chars(), "Tcl error: script failed");
}

// The target is chosen at each print: the result of the binding interpreter if there is one,
// otherwise std::clog.
TEST_F(TclErrorTest, TclExHdlrPrintsIntoTheBindingInterpreterOrTheLogStream) {
    TclExHdlr handler;
    handler.add(Message(ERROR, 210021, MessageTemplate::literal(String("printed"))));

    std::ostringstream log;
    std::streambuf* saved = std::clog.rdbuf(log.rdbuf());
    handler.print();
    // The old buffer must be back before log is destroyed, or std::clog would write into a dead
    // buffer.
    std::clog.rdbuf(saved);
    EXPECT_EQ(log.str(), "ERROR [210021]: printed\n");

    KlbTclGlobs::setInterp(interp_);
    log.str("");
    saved = std::clog.rdbuf(log.rdbuf());
    handler.print();
    std::clog.rdbuf(saved);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(result(), "ERROR [210021]: printed");
    // Printing twice has not removed the message from the handler.
    EXPECT_EQ(handler.count(), 1);
}

// The handler stores the message in a global variable, because the interpreter's result is emptied
// afterwards and could not show it.
TEST_F(TclErrorTest, BackgroundErrorGoesToKlbkerror) {
    ASSERT_EQ(Tcl_Eval(interp_, "proc klbkerror {message} { set ::received $message }"), TCL_OK);
    ASSERT_EQ(Tcl_Eval(interp_, "error {lost error}"), TCL_ERROR);
    reportBackgroundError(interp_);
    EXPECT_STREQ(Tcl_GetVar(interp_, "received", TCL_GLOBAL_ONLY), "lost error");
    EXPECT_EQ(result(), "");
}

// The text must begin with the message and Tcl's trace and must name the procedure further on; the
// rest of the trace is left open.
TEST_F(TclErrorTest, BackgroundErrorWithoutKlbkerrorShowsErrorInfoOnStandardError) {
    ASSERT_EQ(Tcl_Eval(interp_, "proc deep {} { error {lost error} }; deep"), TCL_ERROR);
    ::testing::internal::CaptureStderr();
    reportBackgroundError(interp_);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.rfind("lost error\n    while executing", 0), 0u) << shown;
    EXPECT_NE(shown.find("(procedure \"deep\""), std::string::npos) << shown;
    EXPECT_EQ(result(), "");
}

// When the handler fails too, the original error must be shown along with the handler's own, or it
// would be lost.
TEST_F(TclErrorTest, FailingKlbkerrorShowsBothErrors) {
    ASSERT_EQ(Tcl_Eval(interp_, "proc klbkerror {message} { error {handler broke} }"), TCL_OK);
    ASSERT_EQ(Tcl_Eval(interp_, "error {lost error}"), TCL_ERROR);
    ::testing::internal::CaptureStderr();
    reportBackgroundError(interp_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "klbkerror failed to handle background error.\n"
              "    Original error: lost error\n"
              "    Error in klbkerror: handler broke\n");
    EXPECT_EQ(result(), "");
}

// Called without an interpreter, the function has only the binding one to turn to, and SetUp has
// cleared that.
TEST_F(TclErrorTest, BackgroundErrorWithoutBindingInterpreterDoesNothing) {
    ::testing::internal::CaptureStderr();
    reportBackgroundError();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace

}  // namespace tcl_error_test
