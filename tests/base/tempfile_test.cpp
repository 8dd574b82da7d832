// Tests of temporary file names: the "%s%s%08x_%x.tmp" form, the counter, the prefix cut,
// the choice of directory, names whose files exist being skipped, and that no file is made.
#include "base/TempFile.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tempfile_test {

namespace {

// lstat does not follow symbolic links, so a dangling link also counts as an existing path.
bool pathExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The process id is padded to eight hexadecimal digits, so 4660 becomes "00001234". The tests
// below rely on this fixed width when they cut names apart.
std::string processIdText() {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(getpid()));
    return text;
}

// The counter part of a name: the hexadecimal number between '_' and ".tmp".
unsigned counterOf(const std::string& name) {
    // The search runs from the end, since the directory or the prefix may contain an underscore
    // too. stoul stops at the '.', so "1f.tmp" gives 31.
    const std::size_t underscore = name.rfind('_');
    return static_cast<unsigned>(std::stoul(name.substr(underscore + 1), nullptr, 16));
}

class TempFileTest : public ::testing::Test {
protected:
    std::string dir() const { return dir_.path(); }
    testsupport::TempDir dir_;
};

// The results are copied into strings before the next call, so a later call can't change them. The
// counters differ by exactly one because the test's own directory holds no file that would make a
// number be skipped.
TEST_F(TempFileTest, NamesFollowTheFormatAndCountUp) {
    const std::string first = tempFileNameText(dir().c_str(), "abc");
    const std::string second = tempFileNameText(dir().c_str(), "abc");
    const std::regex form(dir() + "/abc" + processIdText() + "_[0-9a-f]+\\.tmp");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_EQ(counterOf(second), counterOf(first) + 1);
    EXPECT_FALSE(pathExists(first));
    EXPECT_FALSE(pathExists(second));
}

TEST_F(TempFileTest, PrefixIsCutToFiveAndDefaultsToOrvan) {
    const std::string cut = tempFileNameText(dir().c_str(), "abcdefgh");
    // The part compared starts after the directory and its separator and covers five prefix
    // characters and eight digits of the process id.
    EXPECT_EQ(cut.substr(dir().size() + 1, 5 + 8), "abcde" + processIdText());
    const std::string standard = tempFileNameText(dir().c_str(), nullptr);
    EXPECT_EQ(standard.substr(dir().size() + 1, 5 + 8), "orvan" + processIdText());
}

TEST_F(TempFileTest, ADirectoryGetsOneSeparator) {
    const std::string withSlash = tempFileNameText((dir() + "/").c_str(), "p");
    // A doubled separator would put a second '/' where the "p" is expected.
    EXPECT_EQ(withSlash.substr(0, dir().size() + 2), dir() + "/p");
}

// A null directory and one that is too long both fall back to TMPDIR, and without TMPDIR to /tmp.
TEST_F(TempFileTest, WithoutAUsableDirectoryTheSystemsTemporaryDirectoryIsUsed) {
    testsupport::EnvironmentGuard environment;
    environment.set("TMPDIR", dir());
    EXPECT_EQ(std::string(tempFileNameText(nullptr, "p")).substr(0, dir().size() + 2), dir() + "/p");
    const std::string tooLong(228, 'd');
    EXPECT_EQ(std::string(tempFileNameText(tooLong.c_str(), "p")).substr(0, dir().size() + 2),
              dir() + "/p");
    // The limit lies between 227 characters, accepted here, and the 228 refused above. Only the
    // length is checked: nothing in this test creates the long directory.
    const std::string longest = "/" + std::string(226, 'd');
    EXPECT_EQ(std::string(tempFileNameText(longest.c_str(), "p")).substr(0, longest.size() + 2),
              longest + "/p");
    environment.unset("TMPDIR");
    EXPECT_EQ(std::string(tempFileNameText(nullptr, "p")).substr(0, 6), "/tmp/p");
}

// The file takes the number right after the probe's. If the probe ends in "_1f.tmp", the file ends
// in "_20.tmp" and the next name must end in "_21.tmp".
TEST_F(TempFileTest, NamesWhoseFilesExistAreSkipped) {
    const std::string probe = tempFileNameText(dir().c_str(), "skip");
    const std::string stem = probe.substr(0, probe.rfind('_') + 1);
    char next[32];
    std::snprintf(next, sizeof next, "%x.tmp", counterOf(probe) + 1);
    // The directory and its separator are cut off again, since write() is given a name relative to
    // the test directory.
    dir_.write((stem + next).substr(dir().size() + 1), "taken");
    const std::string after = tempFileNameText(dir().c_str(), "skip");
    EXPECT_EQ(counterOf(after), counterOf(probe) + 2);
}

TEST_F(TempFileTest, OwnedNamesAreIndependentOfTheLastText) {
    std::unique_ptr<char[]> owned = tempFileName(dir().c_str(), "own");
    ASSERT_TRUE(owned);
    const std::string kept = owned.get();
    // The result is not used. The call is made only to replace any text that an earlier call may
    // have left behind.
    tempFileNameText(dir().c_str(), "own");
    EXPECT_EQ(std::string(owned.get()), kept);
}

TEST_F(TempFileTest, TempPathNameIsAParsedName) {
    const PathName inDir = tempPathName(String(dir().c_str()), "pn");
    EXPECT_EQ(std::string(inDir.dir().chars()), dir());
    EXPECT_EQ(std::string(inDir.ext().chars()), "tmp");
    // The name part has neither directory nor extension, so it starts directly with the prefix.
    EXPECT_EQ(std::string(inDir.name().chars()).substr(0, 2 + 8), "pn" + processIdText());
    testsupport::EnvironmentGuard environment;
    environment.set("TMPDIR", dir());
    // With one argument only the prefix is given, and the directory comes from TMPDIR.
    EXPECT_EQ(std::string(tempPathName("x").dir().chars()), dir());
}

TEST(TempDirectory, IsChosenOnceFromTheEnvironmentOrTheCurrentDirectory) {
    const char* fromEnvironment = std::getenv("TMPDIR");
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    // An empty TMPDIR counts as unset. The fallback is then the current directory, not /tmp as for
    // the file names above.
    const std::string expected =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : current;
    EXPECT_EQ(std::string(tempDirectory().chars()), expected);
    testsupport::EnvironmentGuard environment;
    environment.set("TMPDIR", "/somewhere/else");
    // The answer was fixed by an earlier call, so the changed TMPDIR has no effect on it.
    EXPECT_EQ(std::string(tempDirectory().chars()), expected);
}

}  // namespace

}  // namespace tempfile_test
