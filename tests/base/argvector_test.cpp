// Tests of splitting one command-line text into words: white space, quotes of both kinds,
// backslashes (escaping in splitArgs, literal in parseArgs), the word and count limits, and
// quoteArg's words read back by splitArgs.
#include "base/ArgVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace argvector_test {

namespace {

// Copies the count() words into std::string, so that the tests compare contents rather than char
// pointers and a failure prints readable lists.
std::vector<std::string> wordsOf(const ArgVector& vector) {
    std::vector<std::string> words;
    for (int i = 0; i < vector.count(); ++i) words.push_back(vector[i]);
    return words;
}

// The size of words doubles as the return value expected from the split, so a row needs no
// separate count.
struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(SplitArgs, Samples) {
    // Quotes group text without ending a word, so pre"mid dle"post stays one word, and an empty
    // pair still yields an empty word. A lone backslash at the end of the text is dropped, and an
    // unclosed quote runs to the end.
    const SplitCase cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"  lead and trail\t", {"lead", "and", "trail"}},
        {"\"b c\" d", {"b c", "d"}},
        {"'single quoted' x", {"single quoted", "x"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
        {"\"\" x", {"", "x"}},
        {"a\\ b", {"a b"}},
        {"\\\"q\\\"", {"\"q\""}},
        {"back\\\\slash", {"back\\slash"}},
        {"end\\", {"end"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"\"a \\\" b\"", {"a \" b"}},
    };
    for (const SplitCase& c : cases) {
        ArgVector vector;
        EXPECT_EQ(splitArgs(c.text, vector), static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(wordsOf(vector), c.words) << c.text;
        // The pointer array ends with a null after the last word, as main's argv does, even when
        // there are no words.
        EXPECT_EQ(vector.argv()[vector.count()], nullptr) << c.text;
    }
}

TEST(ParseArgs, BackslashesReachTheWordsUnchanged) {
    const SplitCase cases[] = {
        {"a \"b c\" x\\y\\z", {"a", "b c", "x\\y\\z"}},
        {"C:\\Program\\ Files", {"C:\\Program\\", "Files"}},
        {"'d:\\data dir\\f.txt' -v", {"d:\\data dir\\f.txt", "-v"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const SplitCase& c : cases) {
        ArgVector vector;
        EXPECT_EQ(parseArgs(String(c.text), vector), static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(wordsOf(vector), c.words) << c.text;
    }
}

TEST(SplitArgs, ReusingAVectorReplacesItsWords) {
    ArgVector vector;
    splitArgs("one two three", vector);
    EXPECT_EQ(splitArgs("four", vector), 1);
    EXPECT_EQ(wordsOf(vector), (std::vector<std::string>{"four"}));
    // Null text counts as no words and also clears what the previous call stored.
    EXPECT_EQ(splitArgs(nullptr, vector), 0);
    EXPECT_EQ(vector.argv()[0], nullptr);
}

// The limit cuts a run without losing characters: the first word takes kMaxWordLength of them and
// the remaining 10 become the second word.
TEST(SplitArgs, ALongRunContinuesAsTheNextWord) {
    const std::string text(ArgVector::kMaxWordLength + 10, 'x');
    ArgVector vector;
    EXPECT_EQ(splitArgs(text.c_str(), vector), 2);
    EXPECT_EQ(std::string(vector[0]).size(), static_cast<std::size_t>(ArgVector::kMaxWordLength));
    EXPECT_EQ(std::string(vector[1]), std::string(10, 'x'));
}

// The text holds five words too many, w0 to w1004. The result counts the words stored, not those
// found, and the array needs one more slot for the closing null. The literal w999 ties this test
// to a limit of 1000.
TEST(SplitArgs, AtMostAThousandWordsAreStored) {
    std::string text;
    for (int i = 0; i < ArgVector::kMaxWords + 5; ++i) text += "w" + std::to_string(i) + " ";
    ArgVector vector;
    EXPECT_EQ(splitArgs(text.c_str(), vector), ArgVector::kMaxWords);
    EXPECT_EQ(std::string(vector[ArgVector::kMaxWords - 1]), "w999");
    EXPECT_EQ(vector.argv()[ArgVector::kMaxWords], nullptr);
}

TEST(QuoteArg, SplitArgsReadsEveryQuotedWordBackUnchanged) {
    const std::vector<std::string> words = {
        "plain",      "",          "two words", "tab\there", "new\nline", "it's",        "say \"hi\"",
        "C:\\data\\", "\\",        "\"",        "'",          "a\\\" b",   "-p",          "trailing\\",
    };
    std::string line = "program";
    for (const std::string& word : words) line += " " + std::string(quoteArg(String(word.c_str())).chars());
    ArgVector vector;
    // The extra one is the leading "program". A wrong count ends the test here, before the words
    // are compared.
    ASSERT_EQ(splitArgs(line.c_str(), vector), static_cast<int>(words.size() + 1)) << line;
    std::vector<std::string> expected = {"program"};
    expected.insert(expected.end(), words.begin(), words.end());
    EXPECT_EQ(wordsOf(vector), expected) << line;
}

TEST(QuoteArg, AWordSplitArgsReadsAsItIsStaysAsItIs) {
    // The semicolon needs no quotes because only splitArgs's own rules matter here, not a shell's.
    for (const char* word : {"zqdbsrv", "/data/repo", "-d", "x=y;z"}) {
        EXPECT_STREQ(quoteArg(String(word)).chars(), word);
    }
    EXPECT_STREQ(quoteArg(String("a b")).chars(), "\"a b\"");
    // Without the quotes an empty word would vanish among the blanks of a line.
    EXPECT_STREQ(quoteArg(String("")).chars(), "\"\"");
}

}  // namespace

}  // namespace argvector_test
