// Template expansion into text sections: variable references and bracketed commands by Tcl's
// own rules, the escapes, failures (a failing command pops an indentation, a failing variable
// does not), and the filter that removes a text's common indentation.
#include "base/ExpandText.h"

#include "base/TclInterp.h"
#include "base/TextSection.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace expand_text_test {

namespace {

// Every test gets its own interpreter, so variables set by one test are gone in the next. Tests
// that check indentation build their own TextSection, since expand() returns only text and code.
class ExpandTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        interp_ = createTclInterp();
        // The name with a space can only be reached as ${two words}; arr(k1) is for indexes that
        // are themselves substituted; Tcl's quotes turn the \n in lines into a real line end.
        ASSERT_EQ(Tcl_Eval(interp_, "set v 1\nset name World\nset arr(k) A\nset arr(k1) B\n"
                                    "set i 1\nset {two words} W2\nset lines \"x\\ny\""),
                  TCL_OK);
    }
    void TearDown() override { deleteTclInterp(interp_); }

    // The expansion of text into a new section; the code goes to *code.
    std::string expand(const char* text, int* code = nullptr) {
        // The section is new on each call, but the interpreter is shared, so side effects of one
        // expansion remain visible to the next.
        TextSection section;
        const int result = expandText(interp_, section, text);
        if (code != nullptr) *code = result;
        return section.contents();
    }
    std::string result() const { return Tcl_GetStringResult(interp_); }

    Tcl_Interp* interp_ = nullptr;
};

// The line end comes from the value, not the template, and the line after it is still indented.
// Column 5 means four spaces before the text.
TEST_F(ExpandTextTest, IndentedValueWithALineEnd) {
    Tcl_SetVar(interp_, "v", "1\n2", 0);
    TextSection section;
    ASSERT_EQ(section.pushIndent(5), 0);
    EXPECT_EQ(expandText(interp_, section, "a~$v"), TCL_OK);
    EXPECT_EQ(std::string(section.contents()), "    a1\n    2");
}

// With i at 1, arr(k$i) reads arr(k1) and gives B. A bracket inside quotes or braces does not
// close the command. A backslash is dropped only before ~ or another backslash. In ~~$v the first
// tilde stays as text, while "~$ sign" loses its tilde because no name follows the dollar.
TEST_F(ExpandTextTest, VariablesCommandsAndEscapes) {
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"plain text", "plain text"},
        {"Hello ~$name!", "Hello World!"},
        {"~${name}s", "Worlds"},
        {"~${two words}", "W2"},
        {"~$arr(k)~$arr(k$i)", "AB"},
        {"~$arr(k[set i])", "B"},
        {"~[string toupper $name]", "WORLD"},
        {"~[string toupper [string tolower ABC]]x", "ABCx"},
        {"~[list a {b ]} c] end", "a {b ]} c end"},
        {"~[set q \"]\"]", "]"},
        {"~[]", ""},
        {"~[set a 1; set b 2]", "2"},
        {"\\~$name", "~$name"},
        {"\\~[set v]", "~[set v]"},
        {"a\\\\b", "a\\b"},
        {"a\\nb\\", "a\\nb\\"},
        {"cost ~", "cost ~"},
        {"~x ~ y ~~$v", "~x ~ y ~1"},
        {"$name [set v]", "$name [set v]"},
        {"~$ sign", "$ sign"},
        {"~$lines", "x\ny"},
    };
    for (const Case& c : cases) {
        // Starts at a value other than TCL_OK, so the check below cannot pass on a code that was
        // never stored.
        int code = -1;
        EXPECT_EQ(expand(c.text, &code), c.expanded) << c.text;
        EXPECT_EQ(code, TCL_OK) << c.text << ": " << result();
    }
}

TEST_F(ExpandTextTest, CommandsRunAtTheCurrentLevelAndSeeEarlierEffects) {
    EXPECT_EQ(expand("~[set counter 5]-~[incr counter]-~$counter"), "5-6-6");
}

// The x is written at column 5, hence four spaces. The failure then drops that level and leaves
// the one for column 3; y is never reached.
TEST_F(ExpandTextTest, FailingCommandStopsPopsOneIndentationAndKeepsTheTextBefore) {
    TextSection section;
    ASSERT_EQ(section.pushIndent(3), 0);
    ASSERT_EQ(section.pushIndent(5), 0);
    EXPECT_EQ(expandText(interp_, section, "x~[error boom]y"), TCL_ERROR);
    EXPECT_EQ(result(), "boom");
    EXPECT_EQ(std::string(section.contents()), "    x");
    EXPECT_EQ(section.pushedIndents(), 1);
}

TEST_F(ExpandTextTest, FailingCommandWithoutPushedIndentationJustFails) {
    TextSection section;
    EXPECT_EQ(expandText(interp_, section, "~[nosuchcommand]"), TCL_ERROR);
    EXPECT_EQ(result(), "invalid command name \"nosuchcommand\"");
    EXPECT_EQ(section.pushedIndents(), 0);
}

// Same start as a failing command, but the count stays at 1.
TEST_F(ExpandTextTest, FailingVariableStopsWithoutPoppingAnIndentation) {
    TextSection section;
    ASSERT_EQ(section.pushIndent(3), 0);
    EXPECT_EQ(expandText(interp_, section, "a~$nosuch b"), TCL_ERROR);
    EXPECT_EQ(result(), "can't read \"nosuch\": no such variable");
    EXPECT_EQ(std::string(section.contents()), "  a");
    EXPECT_EQ(section.pushedIndents(), 1);
}

// In ~[list {a] the bracket belongs to the open brace, so the brace is what is reported missing.
TEST_F(ExpandTextTest, MalformedSubstitutionsFail) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"~[set v", "missing close-bracket"},
        {"~[list {a]", "missing close-brace"},
        {"~${v", "missing close-brace for variable name"},
        {"~$arr(k", "missing )"},
    };
    for (const Case& c : cases) {
        int code = TCL_OK;
        expand(c.text, &code);
        EXPECT_EQ(code, TCL_ERROR) << c.text;
        EXPECT_EQ(result(), c.error) << c.text;
    }
}

// Tcl's break gives a code of its own, neither TCL_OK nor TCL_ERROR, so the test asks only that it
// is not TCL_OK.
TEST_F(ExpandTextTest, BreakEndsTheExpansionAsAFailure) {
    int code = TCL_OK;
    EXPECT_EQ(expand("a~[break]b", &code), "a");
    EXPECT_NE(code, TCL_OK);
}

// Indents of 8 and 12 leave 0 and 4. Lines of blanks do not lower the common width and come out
// empty. One empty first line is dropped, but a first line holding spaces keeps its line end. A
// tab reaching past the common width goes whole.
TEST(ExpTextFilter, RemovesTheCommonIndentation) {
    struct Case {
        const char* text;
        const char* filtered;
    } cases[] = {
        {"        a\n            b\n", "a\n    b\n"},
        {"\n        a\n            b", "a\n    b"},
        {"\tx\n        y\n", "x\ny\n"},
        {"    a\n\tb\n", "a\nb\n"},
        {"        a\n  \n\n        b\n", "a\n\n\nb\n"},
        {"   \n\t\n", "\n\n"},
        {"no indent\n  some\n", "no indent\n  some\n"},
        {"\n\n  a", "\na"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ExpTextFilter(c.text).text().chars()), c.filtered) << c.text;
    }
}

}  // namespace

}  // namespace expand_text_test
