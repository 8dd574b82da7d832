// Tests of PathName and the free path-text functions: parsing and composing under the
// platform's rules, the same parsing for texts written on Windows with '\', joining, and
// making paths absolute against a real current directory.
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace pathname_test {

namespace {

// Checks PathName and the free path functions, largely through tables of texts and expected
// results. Parsing splits a text into directory, name and extension and accepts '/' and '\' as
// separators, while composing joins the parts with '/' and leaves a '\' inside a name alone. A
// parsed path remembers its full text until a part changes, so remembered and composed texts are
// tested separately. joinPath() and makeAbsolute() change the String they are given. The last
// fixture moves the whole process into a temporary directory and has to move it back.
std::string str(const String& s) {
    return std::string(s.chars(), s.length());
}

// fullName is what the path gives straight after parsing, before any part has been changed.
struct ParseCase {
    const char* text;
    const char* dir;
    const char* name;
    const char* ext;
    const char* fullName;
};

// The extension begins after the last dot of the file part, so "archive.tar.gz" splits into
// "archive.tar" and "gz". A dot that ends the text stays in the name, or "a." would turn into "a".
// A leading dot leaves the name empty: ".profile" is all extension. Without a separator the
// directory is ".", yet the full name stays as given.
const ParseCase kLinuxParseCases[] = {
    {"/a/b.txt", "/a", "b", "txt", "/a/b.txt"},
    {"b", ".", "b", "", "b"},
    {"/b.c", "/", "b", "c", "/b.c"},
    {"a.", ".", "a.", "", "a."},
    {"dir/archive.tar.gz", "dir", "archive.tar", "gz", "dir/archive.tar.gz"},
    {".profile", ".", "", "profile", ".profile"},
    {"a/b/", "a/b", "", "", "a/b/"},
    {"./x.txt", ".", "x", "txt", "./x.txt"},
    {"../up.cfg", "..", "up", "cfg", "../up.cfg"},
    {"", ".", "", "", "."},
};

// Texts as 6.1 data written on Windows holds them: '\' separates directories too.
const ParseCase kWindowsWrittenParseCases[] = {
    {"a\\b.txt", "a", "b", "txt", "a/b.txt"},
    {"\\b.c", "/", "b", "c", "/b.c"},
    {"x\\y\\z.dbt", "x/y", "z", "dbt", "x/y/z.dbt"},
    {"mixed/dir\\file.e", "mixed/dir", "file", "e", "mixed/dir/file.e"},
    {"BACKUP\\hist.", "BACKUP", "hist.", "", "BACKUP/hist."},
    {"dir\\", "dir", "", "", "dir/"},
};

// Each check prints the parsed text on failure, since one test runs through a whole table.
void expectParses(const ParseCase& c) {
    PathName path(c.text);
    EXPECT_EQ(str(path.dir()), c.dir) << c.text;
    EXPECT_EQ(str(path.name()), c.name) << c.text;
    EXPECT_EQ(str(path.ext()), c.ext) << c.text;
    EXPECT_STREQ(path.fullName(), c.fullName) << c.text;
}

TEST(PathNameParse, LinuxTexts) {
    for (const ParseCase& c : kLinuxParseCases) expectParses(c);
}

TEST(PathNameParse, TextsWrittenWithBackslashes) {
    for (const ParseCase& c : kWindowsWrittenParseCases) expectParses(c);
}

TEST(PathNameParse, ParsedPartsRecomposeToTheSameFile) {
    // A copy drops the cached text, so its full name is composed from the parts.
    for (const ParseCase& c : kLinuxParseCases) {
        // These texts do not come back from their parts: "a/b/" has an empty name and extension
        // and composes to "a/b", without the final separator.
        if (std::string(c.text).empty() || std::string(c.text).back() == '/') continue;
        const PathName parsed(c.text);
        const PathName copy(parsed.dir(), parsed.name(), parsed.ext());
        // A text without '/' is parsed into the directory ".", which composing writes out, so "b"
        // comes back as "./b" while "/b.c" stays the same.
        const std::string expected =
            std::string(c.text).find('/') == std::string::npos ? std::string("./") + c.text : c.text;
        EXPECT_EQ(copy.fullName(), expected) << c.text;
    }
}

struct ComposeCase {
    const char* dir;
    const char* name;
    const char* ext;
    const char* fullName;
};

// A separator is added only where the directory does not already end in one: "/" and "b.c" give
// "/b.c". An empty directory adds none at all. The dot appears only with an extension, and when
// name and extension are both empty the directory stands alone.
TEST(PathNameCompose, FullNameOfParts) {
    const ComposeCase cases[] = {
        {".", "b", "", "./b"},
        {"/a", "b", "txt", "/a/b.txt"},
        {"/", "b", "c", "/b.c"},
        {"/a/", "b", "", "/a/b"},
        {"", "b", "c", "b.c"},
        {"/a", "", "", "/a"},
        {"/a", "", "cfg", "/a/.cfg"},
        // In composition '\' is an ordinary character of a Linux name.
        {"/a", "x\\y", "", "/a/x\\y"},
    };
    for (const ComposeCase& c : cases) {
        EXPECT_STREQ(PathName(c.dir, c.name, c.ext).fullName(), c.fullName) << c.dir << " " << c.name;
    }
}

TEST(PathNameCompose, DefaultAndTwoPartConstructorsUseTheCurrentDirectory) {
    EXPECT_STREQ(PathName().fullName(), ".");
    EXPECT_STREQ(PathName("zqenv", "zqenv").fullName(), "./zqenv.zqenv");
}

// The last two texts are name and extension; those before them form the directory, so five texts
// give "/home/etc/message" plus "message.11". With nothing before them, or only empty texts, the
// directory is ".".
TEST(PathNameCompose, FromPartsJoinsTheMiddleTextsToTheDirectory) {
    EXPECT_STREQ(PathName::fromParts({"name", "ext"}).fullName(), "./name.ext");
    EXPECT_STREQ(PathName::fromParts({"/home", "etc", "message", "message", "11"}).fullName(),
                 "/home/etc/message/message.11");
    EXPECT_STREQ(PathName::fromParts({"", "", "x", "y"}).fullName(), "./x.y");
}

// The full name is read before each change so that there is a remembered text to discard; without
// these reads a setter that kept the old text would go unnoticed.
TEST(PathNameCompose, ChangesDropTheCachedText) {
    PathName path("/a/b.txt");
    EXPECT_STREQ(path.fullName(), "/a/b.txt");
    path.setExtension("dbt");
    EXPECT_STREQ(path.fullName(), "/a/b.dbt");
    path.setName("c");
    EXPECT_STREQ(path.fullName(), "/a/c.dbt");
    path.setDir("/z");
    EXPECT_STREQ(path.fullName(), "/z/c.dbt");
    PathName assigned;
    assigned = path;
    EXPECT_STREQ(assigned.fullName(), "/z/c.dbt");
}

// An empty extension brings no dot and an empty name no separator, so neither result ends in a
// stray character.
TEST(PathNameCompose, NameAndExtensionAndDirectoryAndName) {
    PathName path("/a", "b", "txt");
    EXPECT_EQ(str(path.nameAndExtension()), "b.txt");
    EXPECT_EQ(str(path.directoryAndName()), "/a/b");
    PathName bare("/a", "", "");
    EXPECT_EQ(str(bare.nameAndExtension()), "");
    EXPECT_EQ(str(bare.directoryAndName()), "/a");
    EXPECT_EQ(str(PathName("dir", "noext", "").nameAndExtension()), "noext");
}

TEST(PathNameHash, IgnoresLetterCaseOfEveryPart) {
    EXPECT_EQ(PathName("/Dir", "Name", "TXT").hash(), PathName("/dir", "name", "txt").hash());
    // The three hashes are combined by exclusive or, which ignores order: paths with name and
    // extension swapped share a hash and must be told apart by comparison.
    const uint32_t expected = String("/a").hash() ^ String("b").hash() ^ String("c").hash();
    EXPECT_EQ(PathName("/a", "b", "c").hash(), expected);
}

// Comparison is stricter than the hash: "/a/B.txt" and "/a/b.txt" hash alike but are different
// paths. Equal paths still have equal hashes, as a hash table needs.
TEST(PathNameCompare, PartsCompareExactly) {
    EXPECT_EQ(PathName("/a/b.txt"), PathName("/a", "b", "txt"));
    EXPECT_NE(PathName("/a/B.txt"), PathName("/a/b.txt"));
}

TEST(PathNameMessage, InsertsTheFullName) {
    Message message(ERROR, "cannot open %");
    message << PathName("/a", "b", "c");
    EXPECT_EQ(str(message.text()), "cannot open /a/b.c");
}

struct JoinCase {
    const char* dir;
    const char* component;
    const char* joined;
};

// A leading "./" is dropped and a lone "." adds nothing, but ".." and ".hidden" are kept, so a
// first dot alone is no reason to cut. Separators meeting at the joint become one, and an empty
// directory counts as ".".
TEST(JoinPath, Cases) {
    const JoinCase cases[] = {
        {"/a", "b", "/a/b"},
        {"/", "b", "/b"},
        {"/a", "./b", "/a/b"},
        {"/a", ".", "/a"},
        {"/a", "..", "/a/.."},
        {"/a", ".hidden", "/a/.hidden"},
        {"/a/", "/b", "/a/b"},
        {"/a", "/b", "/a/b"},
        {"/", ".x", "/.x"},
        {"", "b", "./b"},
        {"/a", "b/c", "/a/b/c"},
        // A name with '\' is joined as it is: it is one Linux name.
        {"/a", "x\\y", "/a/x\\y"},
    };
    for (const JoinCase& c : cases) {
        String dir(c.dir);
        String& result = joinPath(dir, c.component);
        // joinPath() returns the very String it changed, so the result is no copy.
        EXPECT_EQ(&result, &dir);
        EXPECT_EQ(str(dir), c.joined) << c.dir << " + " << c.component;
        // The operator starts from a fresh String because dir already holds the joined text.
        EXPECT_EQ(str(String(c.dir) / c.component), c.joined) << c.dir << " / " << c.component;
    }
}

TEST(JoinPath, OperatorLeavesTheDirectoryUnchanged) {
    const String dir("/a");
    const String joined = dir / "b";
    EXPECT_EQ(str(dir), "/a");
    EXPECT_EQ(str(joined), "/a/b");
}

// Separators already present at a joint are not doubled, as in "etc" and "/message". An empty list
// gives an empty text, not ".".
TEST(JoinTexts, PutsOneSeparatorBetweenTexts) {
    EXPECT_EQ(str(joinTexts({"/opt", "etc", "/message", "x"})), "/opt/etc/message/x");
    EXPECT_EQ(str(joinTexts({"/opt/", "etc"})), "/opt/etc");
    EXPECT_EQ(str(joinTexts({"only"})), "only");
    EXPECT_EQ(str(joinTexts({})), "");
}

struct SplitCase {
    const char* text;
    const char* directory;
    const char* file;
};

// The directory of a text without separators is ".", and a single leading separator is kept as the
// root. A text ending in a separator has an empty file part.
TEST(DirectoryAndFileOf, LinuxTexts) {
    const SplitCase cases[] = {
        {"x.txt", ".", "x.txt"},
        {"/x.txt", "/", "x.txt"},
        {"/a/x.txt", "/a", "x.txt"},
        {"a/b/c", "a/b", "c"},
        {"a/", "a", ""},
        {"", ".", ""},
        {"/", "/", ""},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(str(directoryOf(c.text)), c.directory) << c.text;
        EXPECT_EQ(str(fileOf(c.text)), c.file) << c.text;
    }
}

// The cut is made at the last separator of either kind, and the directory part comes back with '/'
// throughout: "a\b\c" gives "a/b" and "c".
TEST(DirectoryAndFileOf, TextsWrittenWithBackslashes) {
    const SplitCase cases[] = {
        {"\\x.txt", "/", "x.txt"},
        {"a\\x.txt", "a", "x.txt"},
        {"a\\b\\c", "a/b", "c"},
        {"a/b\\c", "a/b", "c"},
        {"a\\b/c", "a/b", "c"},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(str(directoryOf(c.text)), c.directory) << c.text;
        EXPECT_EQ(str(fileOf(c.text)), c.file) << c.text;
    }
}

// Only the end of the text is touched: the '\' inside "a\repo\/" stays while both final separators
// go. A text of nothing but separators keeps one, because the root would otherwise become an
// empty, relative text.
TEST(WithoutTrailingSeparators, DropsTheSeparatorsEndingAText) {
    const std::pair<const char*, const char*> cases[] = {
        {"repo", "repo"},       {"repo/", "repo"},   {"a/repo//", "a/repo"}, {"a\\repo\\/", "a\\repo"},
        {"/", "/"},             {"///", "/"},        {"", ""},               {"a/b", "a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(withoutTrailingSeparators(c.first)), c.second) << c.first;
    // The file part after them is the directory's own name.
    EXPECT_EQ(str(fileOf(withoutTrailingSeparators("data/sample61/"))), "sample61");
}

// Positions count from 0, and -1 means no separator: in "a/b\c" the first is at 1 and the last at
// 3.
TEST(Separators, FirstAndLastOfEitherKind) {
    EXPECT_EQ(firstSeparator("abc"), -1);
    EXPECT_EQ(lastSeparator("abc"), -1);
    EXPECT_EQ(firstSeparator("a/b\\c"), 1);
    EXPECT_EQ(lastSeparator("a/b\\c"), 3);
    EXPECT_EQ(firstSeparator("\\a"), 0);
}

TEST(NetworkPaths, DoNotExistHere) {
    // The preset values would reveal a write to the output texts, which must stay untouched when
    // the result is 0.
    String host("h0"), share("s0"), rest("r0");
    EXPECT_EQ(splitNetworkPath("//h/s/f", host, share, rest), 0);
    EXPECT_EQ(splitNetworkPath("\\\\h\\s\\f", host, share, rest), 0);
    EXPECT_EQ(str(host), "h0");
    EXPECT_EQ(str(share), "s0");
    EXPECT_EQ(str(rest), "r0");
}

TEST(IsRelative, OnlyALeadingSeparatorMakesATextAbsolute) {
    EXPECT_EQ(isRelative("/x"), 0);
    EXPECT_EQ(isRelative("\\x"), 0);
    EXPECT_EQ(isRelative("x"), 1);
    EXPECT_EQ(isRelative("./x"), 1);
    // Drive letters mean nothing here: the text does not start with a separator, so it is
    // relative.
    EXPECT_EQ(isRelative("c:/x"), 1);
    EXPECT_EQ(isRelative(""), 1);
}

TEST(DirOrDot, EmptyOrNullReadsAsTheCurrentDirectory) {
    // The cast gives the null pointer the type of a C string; null must read the same as an empty
    // text.
    EXPECT_EQ(str(dirOrDot(static_cast<const char*>(nullptr))), ".");
    EXPECT_EQ(str(dirOrDot("")), ".");
    EXPECT_EQ(str(dirOrDot(String())), ".");
    EXPECT_EQ(str(dirOrDot("/a")), "/a");
    EXPECT_EQ(str(currentDirString()), ".");
}

// Runs in a real directory and goes back where it was.
class MakeAbsoluteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        // Copied at once, since the same buffer is filled again below.
        previous_ = buffer;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        // Asked from the system instead of taken from dir_, because getcwd reports the path with
        // symbolic links resolved and may differ from the path used to enter the directory.
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        cwd_ = buffer;
    }
    // Runs before dir_ is destroyed, so the process has left the directory by then. Staying there
    // would also change what relative paths mean in later tests.
    void TearDown() override { ASSERT_EQ(chdir(previous_.c_str()), 0); }

    testsupport::TempDir dir_;
    std::string previous_;
    std::string cwd_;
};

TEST_F(MakeAbsoluteTest, RelativeTextsGainTheCurrentDirectory) {
    // The directory column is unused here; the last column is what must follow the current
    // directory. For "." that is nothing, so the result is the current directory itself, without
    // "/.".
    const SplitCase cases[] = {
        {"x", nullptr, "/x"},
        {"./x", nullptr, "/x"},
        {".\\x", nullptr, "/x"},
        {".", nullptr, ""},
        {"a/b", nullptr, "/a/b"},
        {"a\\b", nullptr, "/a/b"},
    };
    for (const SplitCase& c : cases) {
        String text(c.text);
        EXPECT_EQ(makeAbsolute(text), 0);
        EXPECT_EQ(str(text), cwd_ + c.file) << c.text;
    }
}

// The result is 0 here too, so it reports success and not whether the text was changed.
TEST_F(MakeAbsoluteTest, AbsoluteTextsStayUnchanged) {
    String text("/etc/x");
    EXPECT_EQ(makeAbsolute(text), 0);
    EXPECT_EQ(str(text), "/etc/x");
}

// A leading '\' is read as '/' by every reader of path texts: the text that PathName composes
// and the one makeAbsolute leaves are the same absolute path.
TEST_F(MakeAbsoluteTest, LeadingBackslashIsTheRootAsForPathName) {
    const std::pair<const char*, const char*> cases[] = {{"\\x", "/x"}, {"\\a\\b.txt", "/a/b.txt"}};
    for (const auto& [given, absolute] : cases) {
        String text(given);
        EXPECT_EQ(makeAbsolute(text), 0);
        EXPECT_EQ(str(text), absolute) << given;
        EXPECT_STREQ(PathName(given).fullName(), absolute) << given;
    }
    // The member function must agree with the free one on a leading '\'.
    PathName path("\\x\\y.txt");
    EXPECT_EQ(path.makeAbsolute(), 0);
    EXPECT_STREQ(path.fullName(), "/x/y.txt");
}

TEST_F(MakeAbsoluteTest, PathNameMakesItsDirectoryAbsolute) {
    PathName path("sub/file.txt");
    // Reading the full name first makes the path remember it, so the check below also shows that
    // makeAbsolute() discards the remembered text.
    EXPECT_STREQ(path.fullName(), "sub/file.txt");
    EXPECT_EQ(path.makeAbsolute(), 0);
    EXPECT_EQ(path.fullName(), cwd_ + "/sub/file.txt");
}

TEST_F(MakeAbsoluteTest, UnreadableCurrentDirectoryGivesMinusOneAndLeavesTheText) {
    const std::string doomed = dir_.file("gone");
    ASSERT_EQ(mkdir(doomed.c_str(), 0755), 0);
    // The process has to enter the directory before it is removed; from then on getcwd fails,
    // because the current directory no longer has a path.
    ASSERT_EQ(chdir(doomed.c_str()), 0);
    ASSERT_EQ(rmdir(doomed.c_str()), 0);
    // No message is pushed for this failure, so -1 is the caller's only sign of it.
    const int before = ExceptionHandler::instance().count();
    String text("x");
    EXPECT_EQ(makeAbsolute(text), -1);
    EXPECT_EQ(str(text), "x");
    EXPECT_EQ(ExceptionHandler::instance().count(), before);
}

}  // namespace

}  // namespace pathname_test
