// ToolOptions: help requests, options and switch groups, number bases, counts, required
// options, the repeat warning, storing into every kind of target, removeOptions, and the
// usage text byte for byte.
#include "base/ToolOptions.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tooloptions_test {

namespace {

// An argv-style vector over copies of the given words.
class Args {
public:
    // The pointers are taken after the string vector is complete, because a later reallocation
    // would leave them dangling. An empty word still yields a valid pointer to its terminator. The
    // closing null follows the argv convention and is not counted in argc.
    Args(std::initializer_list<const char*> words) : words_(words.begin(), words.end()) {
        for (std::string& word : words_) pointers_.push_back(&word[0]);
        pointers_.push_back(nullptr);
        argc = static_cast<int>(words_.size());
        argv = pointers_.data();
    }
    int argc;
    char** argv;

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// The error stack is one shared instance, so it is emptied before and after each test. Otherwise
// messages left by one test would upset the counts and indexes checked in another.
class ToolOptionsTest : public testing::Test {
protected:
    void SetUp() override { stack().clear(); }
    void TearDown() override { stack().clear(); }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    // Returns the message numbers in stack order, so that a test can compare the whole sequence
    // and also notice an unexpected extra message. For a rejected command line, index 0 holds the
    // general message 11042 and index 1 the specific reason.
    static std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < stack().count(); ++i) found.push_back(stack().at(i).number());
        return found;
    }
    static std::string textAt(int index) { return stack().at(index).text().chars(); }
};

// The option set of the usage test and of several parse tests.
struct CopyTool {
    String source, target, server;
    int count = -1, verbose = 0, number = 0, hidden = 0;
    QZList<String> includes;
    ToolOptions options;

    // The options keep the addresses of the members and write to them during parse(), so the
    // members must stay alive and in place until then.
    explicit CopyTool(Args& args) : options(args.argc, args.argv) {
        options.addHeader("Copies a repository.");
        options.addArg("source", &source);
        // The ToolDirectory wrapper marks this String as a directory, which changes how an empty
        // value is stored: it becomes ".".
        options.addArg("target", ToolDirectory(&target));
        options.addOptionalArg("count", &count);
        options.addOption("v", &verbose, switchOption, "print every step");
        options.addOption("n", &number, 0, "number of copies");
        options.addOption("s", &server, requiredOption,
                          "database server name; when it is not given, the server named by the "
                          "configuration variable ZQ_masterserver is used");
        options.addOption("I", &includes, 0, "include directory");
        // Flags are combined with a bitwise or. With extendedHelp the option is still parsed but
        // is listed in the extended usage alone.
        options.addOption("x", &hidden, switchOption | extendedHelp, "debugging aid");
        options.addNote("Note: nothing is changed.");
    }
    // The list holds pointers to the Strings stored while parsing, so they have to be released
    // explicitly.
    ~CopyTool() { includes.clearAndDestroy(); }
};

// The widest label, that of -I, has 29 characters and sets the width for the others. Two leading
// blanks, the label and " : " put descriptions after 34 characters, and continuation lines are
// indented by the same 34. Adding "variable" to the second line of -s would make it 80 characters
// long, so it wraps. The "(required)" mark is added by the usage code and wraps with the
// description.
const char* const copyToolUsage =
    "Copies a repository.\n"
    "\n"
    "Usage: copytool.exe [options] source target [count]\n"
    "\n"
    "Options:\n"
    "  -v                            : print every step\n"
    "  -n <integer>                  : number of copies\n"
    "  -s <string>                   : database server name; when it is not given,\n"
    "                                  the server named by the configuration\n"
    "                                  variable ZQ_masterserver is used (required)\n"
    "  -I <string> [-I <string> ...] : include directory\n"
    "\n"
    "Note: nothing is changed.";

}  // namespace

TEST_F(ToolOptionsTest, UsageTextIsExactWithLongDescriptionWrapped) {
    // The directory part of argument zero must not reach the usage line, which shows just
    // "copytool.exe".
    Args args{"/opt/tools/bin/copytool.exe"};
    CopyTool tool(args);
    EXPECT_EQ(std::string(tool.options.usage(false).chars()), copyToolUsage);
    EXPECT_EQ(stack().count(), 0) << "every catalogue text was found";
}

TEST_F(ToolOptionsTest, ExtendedUsageListsHiddenOptions) {
    Args args{"copytool.exe"};
    CopyTool tool(args);
    // The std::string copies the characters before the temporary String returned by usage() is
    // destroyed.
    std::string extended = tool.options.usage(true).chars();
    EXPECT_NE(extended.find("\n  -x                            : debugging aid\n"), std::string::npos);
    EXPECT_EQ(std::string(tool.options.usage(false).chars()).find("-x"), std::string::npos);
}

TEST_F(ToolOptionsTest, UsageLineShowsExtraArgumentsAndNoOptionList) {
    Args args{"tool"};
    ToolOptions options(args.argc, args.argv);
    options.addArg("first");
    options.addOptionalArg("second");
    // The value -1 means an unlimited number of further arguments, shown as "..." inside the
    // bracket of the last optional argument. Since no options are declared, both "[options]" and
    // the list of options are left out.
    options.setExtraArgs(-1);
    EXPECT_EQ(std::string(options.usage(false).chars()), "Usage: tool first [second ...]");
}

TEST_F(ToolOptionsTest, HelpOnlyAsTheSingleArgument) {
    for (const char* word : {"?", "-help"}) {
        Args args{"copytool.exe", word};
        CopyTool tool(args);
        // A help request also returns -1, so the return value alone does not tell it from an
        // error; the single entry with severity MESSAGE does.
        EXPECT_EQ(tool.options.parse(), -1);
        ASSERT_EQ(stack().count(), 1);
        EXPECT_EQ(stack().at(0).severity(), MESSAGE);
        EXPECT_EQ(textAt(0), copyToolUsage);
        // The next pass expects exactly one message, so the help text of this one has to go first.
        stack().clear();
    }
    for (const char* word : {"??", "-exthelp"}) {
        Args args{"copytool.exe", word};
        CopyTool tool(args);
        EXPECT_EQ(tool.options.parse(), -1);
        ASSERT_EQ(stack().count(), 1);
        EXPECT_NE(textAt(0).find("debugging aid"), std::string::npos);
        stack().clear();
    }
    // After "-s srv" is consumed, "?" becomes source and "dir" becomes target, which satisfies
    // both required arguments.
    Args args{"copytool.exe", "-s", "srv", "?", "dir"};
    CopyTool tool(args);
    EXPECT_EQ(tool.options.parse(), 0) << "with other arguments '?' is a positional value";
    EXPECT_EQ(std::string(tool.source.chars()), "?");
}

TEST_F(ToolOptionsTest, ParsesOptionsThenPositionalArguments) {
    Args args{"bin/copytool.exe", "-s", "srv", "-n", "3", "-I", "a", "-I", "b", "src", "", "7"};
    CopyTool tool(args);
    ASSERT_EQ(tool.options.parse(), 0);
    EXPECT_EQ(std::string(tool.server.chars()), "srv");
    EXPECT_EQ(tool.number, 3);
    ASSERT_EQ(tool.includes.count(), 2) << "a list option takes every value";
    EXPECT_EQ(std::string(tool.includes[1]->chars()), "b");
    EXPECT_EQ(std::string(tool.source.chars()), "src");
    EXPECT_EQ(std::string(tool.target.chars()), ".") << "an empty directory becomes '.'";
    EXPECT_EQ(tool.count, 7);
    // The program is word 0 and the four option pairs take words 1 to 8, so positional values
    // start at word 9. The empty word counts as a value, which makes three of them.
    EXPECT_EQ(tool.options.firstArgIndex(), 9);
    EXPECT_EQ(tool.options.argCount(), 3);
    // An index outside 0 to argCount() - 1 yields an empty String instead of failing.
    EXPECT_TRUE(tool.options.arg(3).isEmpty());
    EXPECT_TRUE(tool.options.arg(-1).isEmpty());
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(ToolOptionsTest, SwitchGroupSetsEverySwitch) {
    Args args{"tool", "-abc", "x"};
    int a = 0, b = 0, c = 0;
    ToolOptions options(args.argc, args.argv);
    options.addArg("file");
    options.addOption("a", &a, switchOption, "a");
    options.addOption("b", &b, switchOption, "b");
    options.addOption("c", &c, switchOption, "c");
    ASSERT_EQ(options.parse(), 0);
    // Each switch stores 1 in its target, so the sum of 3 shows that the single word "-abc"
    // reached all three.
    EXPECT_EQ(a + b + c, 3);
    EXPECT_EQ(options.findOption("b")->given(), 1);
}

TEST_F(ToolOptionsTest, SwitchGroupWithAValueOptionIsRejected) {
    Args args{"/usr/bin/tool", "-abc", "x"};
    int a = 0, c = 0;
    String b;
    ToolOptions options(args.argc, args.argv);
    options.addArg("file");
    options.addOption("a", &a, switchOption, "a");
    options.addOption("b", &b, 0, "b");
    options.addOption("c", &c, switchOption, "c");
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11038}));
    EXPECT_NE(textAt(0).find("tool"), std::string::npos);
    EXPECT_NE(textAt(1).find("-abc"), std::string::npos);
    // The group is checked as a whole before storing: a stays 0 although it stands before the
    // offending b.
    EXPECT_EQ(a + c, 0) << "nothing of a rejected group is set";
}

TEST_F(ToolOptionsTest, NumbersTakeTheirBaseFromThePrefix) {
    struct Case {
        const char* word;
        // The sign is read before the base prefix, so "-0x10" gives -16. A leading 0 selects
        // octal: "017" is 8 + 7 = 15.
        int value;
    } cases[] = {{"0x1F", 31}, {"017", 15}, {"42", 42}, {"-0x10", -16}, {"+9", 9}};
    for (const Case& c : cases) {
        Args args{"tool", "-n", c.word};
        int number = 0;
        ToolOptions options(args.argc, args.argv);
        options.addOption("n", &number, 0, "n");
        ASSERT_EQ(options.parse(), 0) << c.word;
        EXPECT_EQ(number, c.value) << c.word;
    }
}

TEST_F(ToolOptionsTest, BadNumbersAreReportedWithWordAndName) {
    // These words cover a trailing non-digit, no text at all, a hexadecimal prefix without digits,
    // and 2 to the power of 32, which is one more than 32 bits can hold.
    for (const char* word : {"12a", "", "0x", "4294967296"}) {
        stack().clear();
        Args args{"tool", "-n", word};
        int number = 5;
        ToolOptions options(args.argc, args.argv);
        options.addOption("n", &number, 0, "n");
        EXPECT_EQ(options.parse(), -1) << word;
        EXPECT_EQ(numbers(), (std::vector<int>{11042, 11035})) << word;
        EXPECT_EQ(textAt(1), "Invalid number '" + std::string(word) + "' for option -n.");
        // A rejected word leaves the target at its earlier value.
        EXPECT_EQ(number, 5);
    }
    // The last pass of the loop left its messages on the stack, and they would shift the index
    // used below. The second half checks that the message says "argument" with the declared name
    // for a positional value, not "option".
    stack().clear();
    Args args{"tool", "12a"};
    long count = 0;
    ToolOptions options(args.argc, args.argv);
    options.addArg("count", &count);
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(textAt(1), "Invalid number '12a' for argument count.");
}

TEST_F(ToolOptionsTest, ShortTargetsKeepTheLowSixteenBits) {
    Args args{"tool", "-w", "0x12345"};
    short width = 0;
    ToolOptions options(args.argc, args.argv);
    options.addOption("w", &width, 0, "w");
    ASSERT_EQ(options.parse(), 0);
    // The hexadecimal value 0x12345 needs 17 bits; the leading 1 is dropped without an error,
    // leaving 0x2345.
    EXPECT_EQ(width, 0x2345);
}

TEST_F(ToolOptionsTest, ValueIsAlwaysTheNextWordAndIsNeverSplitOff) {
    // Once -n is recognised, the next word is its value even when it begins with a dash, so "-5"
    // is not looked up as an option.
    Args args{"tool", "-n", "-5", "-", "file"};
    int number = 0;
    ToolOptions options(args.argc, args.argv);
    options.addArg("file");
    options.addOption("n", &number, 0, "n");
    ASSERT_EQ(options.parse(), 0);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(std::string(options.arg(0).chars()), "file") << "a lone '-' has no effect";

    stack().clear();
    // Because values are not split off, "-n5" is handled as a group of letters. It fails with
    // 11038, the same number as a switch group that contains a value option.
    Args joined{"tool", "-n5", "file"};
    ToolOptions second(joined.argc, joined.argv);
    second.addArg("file");
    second.addOption("n", &number, 0, "n");
    EXPECT_EQ(second.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11038}));
}

TEST_F(ToolOptionsTest, OptionWithoutItsValueIsReported) {
    // The option is the last word, so there is nothing to take as its value; that has its own
    // number, 11037.
    Args args{"tool", "-n"};
    int number = 0;
    ToolOptions options(args.argc, args.argv);
    options.addOption("n", &number, 0, "n");
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11037}));
}

TEST_F(ToolOptionsTest, DoubleDashEndsTheOptions) {
    Args args{"tool", "-v", "--", "-v", "x"};
    int verbose = 0;
    ToolOptions options(args.argc, args.argv);
    options.setExtraArgs(-1);
    options.addOption("v", &verbose, switchOption, "v");
    ASSERT_EQ(options.parse(), 0);
    EXPECT_EQ(options.argCount(), 2);
    EXPECT_EQ(std::string(options.arg(0).chars()), "-v");
    // The words are tool, -v, --, -v and x. The "--" is consumed without being counted as a value,
    // so the first positional value is word 3, and the second "-v" is plain text.
    EXPECT_EQ(options.firstArgIndex(), 3);

    Args last{"tool", "--"};
    ToolOptions trailing(last.argc, last.argv);
    ASSERT_EQ(trailing.parse(), 0);
    EXPECT_EQ(trailing.argCount(), 0);
    // With nothing after "--" the index equals argc, one past the last word.
    EXPECT_EQ(trailing.firstArgIndex(), 2);
}

TEST_F(ToolOptionsTest, TwoRequiredArgumentsAndThreeValues) {
    Args args{"tool", "a", "b", "c"};
    ToolOptions options(args.argc, args.argv);
    options.addArg("first");
    options.addArg("second");
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11040}));
    EXPECT_EQ(textAt(1), "Too many arguments: at most 2 are accepted.");
}

TEST_F(ToolOptionsTest, ExtraArgumentAllowanceRaisesTheLimit) {
    Args args{"tool", "a", "b", "c"};
    ToolOptions options(args.argc, args.argv);
    options.addArg("first");
    // The limit is the number of declared arguments plus the allowance: 1 + 2 = 3, just enough for
    // the three words.
    options.setExtraArgs(2);
    EXPECT_EQ(options.parse(), 0);
}

TEST_F(ToolOptionsTest, TooFewArgumentsNameEveryRequiredOne) {
    Args args{"tool", "a"};
    ToolOptions options(args.argc, args.argv);
    options.addArg("databaseName");
    options.addArg("repositoryDir");
    options.addOptionalArg("extra");
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11039}));
    // The message lists the required arguments as declared, including databaseName, which did
    // receive "a". The optional one is left out.
    EXPECT_EQ(textAt(1), "Missing required arguments: databaseName, repositoryDir.");
}

TEST_F(ToolOptionsTest, MissingRequiredOptionsAreReportedTogether) {
    Args args{"tool"};
    String host, server;
    ToolOptions options(args.argc, args.argv);
    options.addOption("h", &host, requiredOption, "host");
    options.addOption("s", &server, requiredOption, "server");
    EXPECT_EQ(options.parse(), -1);
    // Checking goes on after the first missing option, and each one adds its own pair of messages.
    // The specific texts therefore stand at indexes 1 and 3, in the order of declaration.
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11041, 11042, 11041}));
    EXPECT_EQ(textAt(1), "Required option -h is missing.");
    EXPECT_EQ(textAt(3), "Required option -s is missing.");
}

TEST_F(ToolOptionsTest, RepeatedOptionWarnsAtOnceAndKeepsTheLastValue) {
    Args args{"tool", "-n", "1", "-n", "2", "-I", "a", "-I", "b"};
    int number = 0;
    QZList<String> list;
    ToolOptions options(args.argc, args.argv);
    options.addOption("n", &number, 0, "n");
    options.addOption("I", &list, 0, "I");
    // Capturing has to start before parse(), because the warning is written to stderr during
    // parsing and is no longer on the stack afterwards.
    testing::internal::CaptureStderr();
    ASSERT_EQ(options.parse(), 0);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(number, 2);
    EXPECT_EQ(list.count(), 2);
    // The number is padded to six digits in print. The text appears once, since repeating the list
    // option -I is normal use and gives no warning.
    EXPECT_EQ(printed, "WARNING [011036]: Option -n is given more than once; the last value is used.\n");
    EXPECT_EQ(stack().count(), 0) << "the warning is printed and cleared";
    list.clearAndDestroy();
}

TEST_F(ToolOptionsTest, StoresPathsAndListArguments) {
    Args args{"tool", "/a/b/c.txt", "x", "y"};
    PathName path;
    QZList<String> rest;
    ToolOptions options(args.argc, args.argv);
    options.addArg("file", &path);
    options.addOptionalArg("more", &rest);
    // The allowance is what lets the list take "x" and "y"; the required path takes the first
    // word.
    options.setExtraArgs(-1);
    ASSERT_EQ(options.parse(), 0);
    EXPECT_EQ(std::string(path.name().chars()), "c");
    EXPECT_EQ(std::string(path.ext().chars()), "txt");
    ASSERT_EQ(rest.count(), 2);
    EXPECT_EQ(std::string(rest[0]->chars()), "x");
    rest.clearAndDestroy();
}

TEST_F(ToolOptionsTest, ListArgumentGetsNothingWithoutAllowance) {
    Args args{"tool", "a", "x"};
    QZList<String> rest;
    ToolOptions options(args.argc, args.argv);
    options.addArg("file");
    options.addOptionalArg("more", &rest);
    // A list argument does not raise the limit by itself, so with one required argument the second
    // word is already too many and nothing reaches the list.
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{11042, 11040}));
    EXPECT_EQ(rest.count(), 0);
}

TEST_F(ToolOptionsTest, ProgramNameIsNameAndExtensionOfArgumentZero) {
    // No option is declared, so "-q" makes parse() fail, and the general message can be checked
    // for the bare program name.
    Args args{"/opt/orvane/bin/stratmig", "-q"};
    ToolOptions options(args.argc, args.argv);
    EXPECT_EQ(std::string(options.programName().chars()), "stratmig");
    EXPECT_EQ(options.parse(), -1);
    EXPECT_EQ(textAt(0), "Invalid command line of stratmig.");
    EXPECT_NE(std::string(options.usage(false).chars()).find("Usage: stratmig "), std::string::npos);
}

TEST_F(ToolOptionsTest, RemoveOptionsLeavesProgramAndPositionalValues) {
    Args args{"tool", "-v", "one", "two"};
    char* programWord = args.argv[0];
    // Keeps the vector owned by Args, because removeOptions() replaces args.argv with a new one.
    char** original = args.argv;
    int verbose = 0;
    {
        ToolOptions options(args.argc, args.argv);
        options.setExtraArgs(-1);
        options.addOption("v", &verbose, switchOption, "v");
        ASSERT_EQ(options.parse(), 0);
        options.removeOptions();
        EXPECT_EQ(args.argc, 3);
        // This compares pointers, not text: the new vector refers to the same program word. It
        // also ends with a null pointer after its three entries.
        EXPECT_EQ(args.argv[0], programWord);
        EXPECT_STREQ(args.argv[1], "one");
        EXPECT_STREQ(args.argv[2], "two");
        EXPECT_EQ(args.argv[3], nullptr);
        EXPECT_STREQ(original[1], "-v") << "the old vector is left as it was";
    }
    // Argv is put back after the inner block, so the ToolOptions object is already gone when its
    // vector is exchanged.
    args.argv = original;
}

TEST_F(ToolOptionsTest, CommandLineTextIsSplitIntoWords) {
    // The first word of the text serves as the program name. Single and double quotes both keep
    // blanks inside a word and are removed themselves, so two positional values remain.
    ToolOptions options(String("tool -n 0x1F 'two words' \"x y\""));
    int number = 0;
    options.addOption("n", &number, 0, "n");
    options.setExtraArgs(-1);
    ASSERT_EQ(options.parse(), 0);
    EXPECT_EQ(number, 31);
    EXPECT_EQ(std::string(options.arg(0).chars()), "two words");
    EXPECT_EQ(std::string(options.arg(1).chars()), "x y");
    // Removing the options must also work without an outside argc and argv, and must leave the two
    // positional values countable.
    options.removeOptions();
    EXPECT_EQ(options.argCount(), 2);
}

}  // namespace tooloptions_test
