// Script text sections and the expand commands: the section methods with their messages,
// expansion with and without context words (current_section, the context frame), the
// indentation filter of expand_text, expand_file with real and missing files, and the
// collector's suspension during an expansion.
#include "tests/base/TclBindingFixture.h"

#include "base/TclClassWords.h"
#include "base/TextSectionClass.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tcl.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace text_section_class_test {

namespace {

using tclbinding::BindingTest;
using Numbers = std::vector<int>;

// Each test works on a new section held by ::s. That variable is also what keeps the section
// alive, because sections are collectable objects.
class TextSectionClassTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        run("set ::s [TextSection new]");
    }
    void TearDown() override {
        // Some tests leave current_section set and others have already removed it, hence
        // -nocomplain.
        eval("unset -nocomplain ::s ::current_section");
        BindingTest::TearDown();
    }
    // The variable is read at each call, so this also follows a test that puts another section
    // into ::s.
    static std::string contents() { return run("$::s contents"); }
};

// Column 5 means four blanks in front of each line, the first one included. '~' introduces a Tcl
// substitution, so "~$v" becomes "1". The second line is then five characters long and the next
// column, counted from 1, is 6.
TEST_F(TextSectionClassTest, PushedIndentationAppliesToEveryExpandedLine) {
    run("$::s pushIndent 5 ; set v 1");
    run("expand_text $::s \"a~\\$v\\n2\"");
    EXPECT_EQ(contents(), "    a1\n    2");
    EXPECT_EQ(run("$::s lineNr"), "2");
    EXPECT_EQ(run("$::s columnNr"), "6");
    run("unset v");
}

// The line break after the opening brace is dropped, and the smallest indentation, 8, is taken off
// each line. The second line has 12 blanks and keeps 4.
TEST_F(TextSectionClassTest, ExpandTextRemovesTheCommonIndentation) {
    run("expand_text $::s {\n        first\n            second\n}");
    EXPECT_EQ(contents(), "first\n    second\n");
}

// During the expansion current_section names the section being filled. Afterwards the old value
// returns, or the variable is gone again if there was none before.
TEST_F(TextSectionClassTest, WithoutContextCurrentSectionIsRestored) {
    run("set current_section before");
    run("expand_text $::s {~$current_section}");
    EXPECT_EQ(contents(), run("set ::s"));
    EXPECT_EQ(run("set current_section"), "before");

    run("unset current_section");
    run("expand_text $::s {|~$current_section}");
    EXPECT_EQ(run("info exists current_section"), "0");
}

TEST_F(TextSectionClassTest, ContextWordsLiveInAFrameOfTheirOwn) {
    run("set outside 1 ; set current_section old");
    const std::string level = run("info level");
    // The words after the text are pairs of variable name and value. They become variables of a
    // new procedure level, which is why "info level" inside the text gives one more than outside.
    run("expand_text $::s {~$name=~$value ~$current_section ~[info level]} name n value v");
    EXPECT_EQ(contents(), "n=v " + run("set ::s") + " " + std::to_string(std::stoi(level) + 1));
    EXPECT_EQ(run("set current_section"), "old");
    EXPECT_EQ(run("info exists name"), "0");
    // The caller's variables are not seen, with "nocontext" as with pairs.
    EXPECT_EQ(eval("expand_text $::s {~$outside} nocontext"), TCL_ERROR);
    EXPECT_NE(result().find("can't read \"outside\""), std::string::npos) << result();
    // "nocontext" has to stand alone, and a single word other than that is half a pair. Both are
    // refused with the same error.
    EXPECT_EQ(failure("expand_text $::s {x} nocontext a b"), Numbers{210059});
    EXPECT_EQ(failure("expand_text $::s {x} other"), Numbers{210059});
    run("unset outside");
}

// Each expansion has its own x: the inner one writes 2 into its own section, and the outer one
// still sees 1 afterwards. The inner command adds nothing to the outer text, so only "<1>" is
// left. The inner section is reached as ::inner because the caller's variables are hidden.
TEST_F(TextSectionClassTest, ContextExpansionsNest) {
    run("set ::inner [TextSection new]");
    run("expand_text $::s {<~[expand_text $::inner {~$x} x 2]~$x>} x 1");
    EXPECT_EQ(contents(), "<1>");
    EXPECT_EQ(run("$::inner contents"), "2");
    run("unset ::inner");
}

TEST_F(TextSectionClassTest, ExpansionErrorsReachTheCaller) {
    EXPECT_EQ(eval("expand_text $::s {ok ~[error broken] never}"), TCL_ERROR);
    EXPECT_EQ(result(), "broken");
    // Text expanded before the error stays in the section, and nothing after it is added.
    EXPECT_EQ(contents(), "ok ");
    EXPECT_EQ(failure("expand_text $::s {~[$::s popIndent]}"), Numbers{210009});
    // A name without an object and an object that is not a section give different errors, and the
    // second is the same with and without context words.
    EXPECT_EQ(failure("expand_text @NoSection1& {x}"), Numbers{210036});
    run("Object new notASection");
    EXPECT_EQ(failure("expand_text notASection {x}"), Numbers{210037});
    EXPECT_EQ(failure("expand_text notASection {x} a b"), Numbers{210037});
    EXPECT_EQ(failure("expand_text $::s"), Numbers{210061});
    EXPECT_EQ(failure("expand_file $::s"), Numbers{210060});
    run("notASection delete");
}

TEST_F(TextSectionClassTest, ExpandFileReadsTheFileAndIgnoresAMissingOne) {
    testsupport::TempDir dir;
    // The file's "\r\n" must arrive in the section as a plain "\n".
    const std::string path = dir.write("template.txt", "value=~$value\r\nend\n");
    run("set value 7");
    run("expand_file $::s {" + path + "}");
    EXPECT_EQ(contents(), "value=7\nend\n");
    // A missing file is no error: the section just stays as it was.
    run("expand_file $::s {" + dir.file("missing.txt") + "}");
    EXPECT_EQ(contents(), "value=7\nend\n");
    run("unset value");
}

TEST_F(TextSectionClassTest, CollectorIsSuspendedDuringAnExpansion) {
    const std::string before = run("GCControl nrOfCollections");
    // The collect command inside the text yields nothing, so the contents are just the counter,
    // which has not moved.
    run("expand_text $::s {~[GCControl collect]~[GCControl nrOfCollections]}");
    EXPECT_EQ(contents(), before);
    run("GCControl collect");
    // The count rises by one, not two: the collection asked for during the expansion is not made
    // up for later.
    EXPECT_EQ(run("GCControl nrOfCollections"), std::to_string(std::stoi(before) + 1));
}

// The C++ function is called directly, because a word of a script can't be a null pointer.
TEST_F(TextSectionClassTest, NullTextIsRefused) {
    TclWords words;
    words.append("expand_text");
    words.append(run("set ::s").c_str());
    EXPECT_EQ(expandIntoSection(interp(), words.count(), words.words(), nullptr), TCL_ERROR);
    EXPECT_EQ(errorNumbers(), Numbers{210058});
}

TEST_F(TextSectionClassTest, AppendAndAppendSect) {
    // The words are joined without separators, which gives "one", a line break and "twothree".
    run("$::s append one {\ntwo} three");
    // The appended section continues the line that holds "x", and its second line gets the
    // indentation of the receiving section, four blanks for level 1.
    run("set ::t [TextSection new] ; $::t indent 1 ; $::t append x ; $::t appendSect $::s");
    EXPECT_EQ(run("$::t contents"), "    xone\n    twothree");
    EXPECT_EQ(failure("$::s append"), Numbers{210007});
    EXPECT_EQ(failure("$::s appendSect"), Numbers{210007});
    EXPECT_EQ(failure("$::s appendSect nothing"), Numbers{210036});
    run("Object new plainObject");
    EXPECT_EQ(failure("$::s appendSect plainObject"), Numbers{210037});
    run("plainObject delete ; unset ::t");
}

// A number alone sets the level, while "+" and "-" change it by the number that follows, or by 1
// without one. The level thus goes from 3 to 4 and then to 2.
TEST_F(TextSectionClassTest, IndentForms) {
    EXPECT_EQ(run("$::s indent"), "0");
    run("$::s indent 3");
    EXPECT_EQ(run("$::s indent"), "3");
    run("$::s indent +");
    EXPECT_EQ(run("$::s indent"), "4");
    run("$::s indent - 2");
    EXPECT_EQ(run("$::s indent"), "2");
    // Adding 0 keeps level 2 and changes only the string used for one level, so the next line
    // starts with "--" twice.
    run("$::s indent + 0 --");
    EXPECT_EQ(run("$::s indentString"), "--");
    run("$::s append x");
    EXPECT_EQ(contents(), "----x");
    EXPECT_EQ(failure("$::s indent + 1 ab extra"), Numbers{210007});
    EXPECT_EQ(failure("$::s indent + many"), Numbers{210048});
    EXPECT_NE(result().find("expected integer"), std::string::npos);
    run("$::s indentString {\t}");
    EXPECT_EQ(run("$::s indentString"), "\t");
    EXPECT_EQ(failure("$::s indentString a b"), Numbers{210007});
}

// The prefix has to fill the columns before the given one. With a tab as indentation string, one
// tab reaches column 9 exactly, but it would overshoot column 5, so four blanks are used there.
TEST_F(TextSectionClassTest, PushIndentPrefixes) {
    struct Case {
        const char* setup;
        int column;
        const char* prefix;
    };
    const Case cases[] = {
        {"", 3, "  "},
        {"", 9, "        "},
        {"$::s indentString \\t", 9, "\t"},
        {"$::s indentString \\t", 5, "    "},
    };
    for (const Case& c : cases) {
        // Each case needs a new section, since a pushed indentation and a changed indentation
        // string would carry over.
        run("set ::s [TextSection new]");
        if (*c.setup) run(c.setup);
        run("$::s pushIndent " + std::to_string(c.column) + " ; $::s append x");
        EXPECT_EQ(contents(), std::string(c.prefix) + "x") << c.column << " " << c.setup;
    }
    run("set ::s [TextSection new] ; $::s pushIndent 9");
    // A column to the left of the pushed indentation is refused. The refused call pushes nothing:
    // one pop succeeds and the next finds nothing left.
    EXPECT_EQ(failure("$::s pushIndent 3"), Numbers{210008});
    run("$::s popIndent");
    EXPECT_EQ(failure("$::s popIndent"), Numbers{210009});
    EXPECT_EQ(failure("$::s popIndent now"), Numbers{210007});
    EXPECT_EQ(failure("$::s pushIndent 1 2"), Numbers{210007});
    EXPECT_EQ(failure("$::s pushIndent x"), Numbers{210048});
    // Without a column the indentation starts at the current column.
    run("$::s append abc ; $::s pushIndent ; $::s append \"\\nd\"");
    // After "abc" the current column is 4, so the line that follows gets three blanks.
    EXPECT_EQ(contents(), "abc\n   d");
}

TEST_F(TextSectionClassTest, TabWidthAndCounters) {
    EXPECT_EQ(run("$::s tabWidth"), "8");
    run("$::s tabWidth 4 ; $::s append \"\\tx\"");
    // With a tab width of 4 the tab leads from column 1 to 5, the "x" stands there and the next
    // column is 6.
    EXPECT_EQ(run("$::s columnNr"), "6");
    EXPECT_EQ(failure("$::s tabWidth 0"), Numbers{210053});
    EXPECT_EQ(failure("$::s tabWidth wide"), Numbers{210048});
    EXPECT_EQ(failure("$::s tabWidth 1 2"), Numbers{210007});
    // The refused values have left the width at 4.
    EXPECT_EQ(run("$::s tabWidth"), "4");
    EXPECT_EQ(failure("$::s lineNr 1"), Numbers{210007});
    EXPECT_EQ(failure("$::s columnNr 1"), Numbers{210007});
    EXPECT_EQ(failure("$::s contents 1"), Numbers{210007});
}

// The text is written exactly as it stands, without the line end that Tcl's puts would add.
TEST_F(TextSectionClassTest, WriteGoesToAChannelWithoutALineEnd) {
    testsupport::TempDir dir;
    const std::string path = dir.file("out.txt");
    run("$::s append \"line\\nlast\"");
    // The channel is closed before the file is read, since Tcl may hold the output in its buffer
    // until then.
    run("set f [open {" + path + "} w] ; $::s write $f ; close $f ; unset f");
    EXPECT_EQ(testsupport::TempDir::read(path), "line\nlast");
    // Tcl's own message, which names the unknown channel, is kept behind the section's error
    // number.
    EXPECT_EQ(failure("$::s write nochannel"), Numbers{210048});
    EXPECT_NE(result().find("nochannel"), std::string::npos);
    EXPECT_EQ(failure("$::s write"), Numbers{210007});
}

// The lifetime of a section is up to the collector, so an explicit delete is refused. Dropping the
// last reference is the way to release one.
TEST_F(TextSectionClassTest, SectionsAreCollectableObjectsOfTheirClass) {
    const std::string name = run("set ::s");
    EXPECT_EQ(name.rfind("@TextSection", 0), 0u) << name;
    EXPECT_EQ(run("$::s objType"), "TextSection");
    EXPECT_EQ(run("$::s isA GCObject"), "1");
    EXPECT_EQ(failure("$::s delete"), Numbers{210012});
    EXPECT_EQ(failure("TextSection new extra"), Numbers{210049});
    // A script class built on TextSection makes text sections too.
    run("Class Report : TextSection { method title }");
    run("method Report::title {this text} { $this append \"== $text ==\\n\" }");
    // The script method and the built-in append work on the same text, so the title line comes
    // first and "body" follows it.
    run("set ::r [Report new] ; $::r title Summary ; $::r append body");
    EXPECT_EQ(run("$::r contents"), "== Summary ==\nbody");
    EXPECT_EQ(run("list [$::r objType] [$::r isA TextSection]"), "Report 1");
    run("unset ::r");
}

}  // namespace

}  // namespace text_section_class_test
