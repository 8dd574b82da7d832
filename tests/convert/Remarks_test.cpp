// Tests of the remarks of a new edit: from a file, and typed at the terminal with the
// commands !b, !c, !h, !q, !r and unknown ones.
#include "convert/Remarks.h"

#include "tests/convert/FscTestRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace remarks_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;

// Each test feeds input or a file to readRemarks through read(), then compares the returned lines,
// the terminal output and the recorded errors.
class RemarksTest : public fsctest::FscTest {
protected:
    // The remarks read inside a module, as plain texts; "(abandoned)" when the module ended.
    std::vector<std::string> read(const char* remarkFile, long edit = 3) {
        RemarkList remarks;
        // The lambda fills remarks by reference, and only if readRemarks returns. A nonzero result
        // means the module was abandoned, so it is checked before remarks is used.
        int ended = inModule(dir_.path(), "mod", [&] { remarks = readRemarks("mod", remarkFile, edit); });
        if (ended) return {"(abandoned)"};
        std::vector<std::string> texts;
        for (const String& remark : remarks) texts.emplace_back(remark.chars(), remark.length());
        return texts;
    }

    // Repeats the module name and the default edit number 3 of read(), so a change there must be
    // made here too.
    static std::string prompt(long edit) {
        return "\nPlease type remarks for edit " + std::to_string(edit) + " of \"mod\" (type \"!h\" for help)\n";
    }

    testsupport::TempDir dir_;
};

TEST_F(RemarksTest, NoRemarkFileGivesNoRemarksAndReadsNothing) {
    setInput("not read\n");
    EXPECT_TRUE(read(nullptr).empty());
    EXPECT_EQ(output(), "");
}

TEST_F(RemarksTest, AFileGivesEveryLineInOrderWithANewlineAtTheEnd) {
    std::string file = dir_.write("remarks", "first\n\nthird\nlast without newline");
    // A blank line in a file is a remark of its own and does not end the remarks, unlike at the
    // terminal. The last line gains the newline it lacks.
    EXPECT_EQ(read(file.c_str()), (std::vector<std::string>{"first\n", "\n", "third\n", "last without newline\n"}));
    EXPECT_EQ(output(), "");
}

TEST_F(RemarksTest, AMissingFileEndsTheModuleWithTheSystemError) {
    std::string file = dir_.file("missing");
    EXPECT_EQ(read(file.c_str()), std::vector<std::string>{"(abandoned)"});
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot open remark file \"" + file + "\""});
    EXPECT_EQ(errorTexts().size(), 2u);
}

TEST_F(RemarksTest, TypedLinesEndAtAnEmptyLineAfterNumberedPrompts) {
    setInput("one\ntwo\n\nnot a remark\n");
    EXPECT_EQ(read("", 7), (std::vector<std::string>{"one\n", "two\n"}));
    // The prompt comes before each read, so two remarks give three prompts: the blank line answers
    // "3> ".
    EXPECT_EQ(output(), prompt(7) + "1> 2> 3> ");
}

TEST_F(RemarksTest, TheEndOfTheInputEndsTheRemarks) {
    setInput("one\ntwo");
    EXPECT_EQ(read(""), (std::vector<std::string>{"one\n", "two\n"}));
}

TEST_F(RemarksTest, BackUpDropsTheLastLineAndRedisplayShowsTheRest) {
    setInput("one\ntypo\n!b\ntwo\n!R\n\n");
    EXPECT_EQ(read(""), (std::vector<std::string>{"one\n", "two\n"}));
    // "!b" typed at "3> " removes "typo", so "2> " is asked again. "!R" takes no number: after the
    // list the prompt is still "3> ". The capital letter shows that case does not matter.
    EXPECT_EQ(output(), prompt(3) + "1> 2> 3> 2> 3> \n1> one\n2> two\n3> ");
}

TEST_F(RemarksTest, BackUpOnTheFirstLineDoesNothing) {
    setInput("!b\nonly\n\n");
    EXPECT_EQ(read(""), std::vector<std::string>{"only\n"});
}

TEST_F(RemarksTest, ClearDropsEverythingAndNumberingStartsAgain) {
    setInput("one\ntwo\n!c\nnew\n\n");
    EXPECT_EQ(read(""), std::vector<std::string>{"new\n"});
    // "!c" answers "3> ", then counting restarts: "new" answers "1> " and the blank line "2> ".
    EXPECT_EQ(output(), prompt(3) + "1> 2> 3> \nRemarks cleared, please type new remarks:\n1> 2> ");
}

TEST_F(RemarksTest, HelpShowsTheCommands) {
    setInput("!h\n\n");
    EXPECT_TRUE(read("").empty());
    // Help adds no remark, so "1> " is asked again afterwards.
    EXPECT_EQ(output(), prompt(3) + "1> " +
                            "\nRemarks are lines of text which describe why an edit was made.\n"
                            "The lines of remarks are terminated by typing a single blank line.\n"
                            "Lines beginning with an exclaimation mark are commands, as follows:\n\n"
                            "!b   Backs up to the previous line so you can retype it.\n"
                            "!c   Clears all remarks entered so far so you can retype them.\n"
                            "!r   Redisplays all remarks entered so far.\n"
                            "!q   Aborts updating of the current module.\n\n" +
                            "1> ");
}

TEST_F(RemarksTest, UnknownCommandsAreIgnoredWithControlCharactersShownAsBlanks) {
    setInput("!x\n!\tz\n!\nkept\n\n");
    EXPECT_EQ(read(""), std::vector<std::string>{"kept\n"});
    // Only the character after the exclamation mark is reported: the tab in "!\tz" becomes a blank
    // and the "z" is left out. A lone "!" also shows a blank and does not end the remarks. The
    // number stays at 1 until "kept" is accepted.
    EXPECT_EQ(output(), prompt(3) + "1> Unknown command \"!x\" - ignored\n1> Unknown command \"! \" - ignored\n" +
                            "1> Unknown command \"! \" - ignored\n1> 2> ");
}

TEST_F(RemarksTest, QuitAbandonsTheModuleWithoutAMessage) {
    setInput("one\n!Q\nnever\n\n");
    FscRun& run = fsc();
    // The remark "one", typed before "!Q", is lost with the module.
    EXPECT_EQ(read(""), std::vector<std::string>{"(abandoned)"});
    EXPECT_TRUE(errorTexts().empty());
    EXPECT_EQ(run.status, 0) << "quitting is no failure of the run";
}

TEST_F(RemarksTest, ALongTypedLineStaysOneRemark) {
    // The 450 characters must come back unsplit, with a single newline at the end.
    std::string longLine(450, 'x');
    setInput(longLine + "\n\n");
    EXPECT_EQ(read(""), std::vector<std::string>{longLine + "\n"});
}

}  // namespace

}  // namespace remarks_test
