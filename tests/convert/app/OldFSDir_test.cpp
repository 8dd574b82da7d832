// Tests of the 6.1 file store: an object's directory and its histories in both forms (6.1 edit
// histories through the edit-history program, compressed histories), directory modes, and the
// actions handed to a repository transaction instead of touching the disk.
#include "convert/app/OldFSDir.h"

#include "tests/convert/app/ConversionFixture.h"
#include "tests/repository/files/FileStoreFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace old_fsdir_test {

namespace {

using namespace conversiontest;
// Not the namespace of ConversionListing.h, which another file of the unit may include.
using conversiontest::listing;
using filestoretest::modeOf;
using storetest::Umask;
using historywriter::EditHistory;

class OldFSDirTest : public ConversionTest {
protected:
    OldFSDir objectStore() const { return OldFSDir(String(objectDir().c_str())); }
    PathName path(const std::string& name) const { return PathName(dir.file(name).c_str()); }
    std::string read(const std::string& name) const { return testsupport::TempDir::read(dir.file(name)); }
};

TEST_F(OldFSDirTest, ConstructorsAndPaths) {
    EXPECT_EQ(str(OldFSDir().path()), ".");
    EXPECT_EQ(str(OldFSDir("").path()), ".");
    EXPECT_EQ(str(OldFSDir("a/b").path()), "a/b");
    EXPECT_EQ(str(OldFSDir(String("")).path()), "");
    const OldFSDir parent("p");
    EXPECT_EQ(str(OldFSDir(parent, "c").path()), "p/c");
    EXPECT_EQ(str(OldFSDir(parent, "").path()), "p");
    OldFSDir assigned;
    assigned = String("q");
    EXPECT_EQ(str(assigned.path()), "q");
    EXPECT_EQ(str(parent.historyDirName()), "BACKUP");
    EXPECT_EQ(str(parent.historyDir()), "p/BACKUP");
    EXPECT_EQ(str(parent.tmpDir()), "p/tmp");
}

TEST_F(OldFSDirTest, CreateWithTmpMakesAllThreeWithMode0755UnderANarrowUmask) {
    Umask narrow(077);
    ASSERT_EQ(objectStore().createWithTmp(1), 0) << joined(pushedSince(0));
    EXPECT_EQ(modeOf(objectDir()), 0755);
    EXPECT_EQ(modeOf(historyDir()), 0755);
    EXPECT_EQ(modeOf(inObject("tmp")), 0755);
}

// The texts stored at once into a missing object's directory make it and its history
// directory with their own mode, whatever the umask leaves; the history holds the bytes.
TEST_F(OldFSDirTest, StoringTextsIntoAMissingDirectoryMakesItsFoldersWithMode0755UnderANarrowUmask) {
    Umask narrow(077);
    std::vector<OldFSDir::StoredText> texts = {{String("abc"), std::string("text\n"), path("shown")}};
    ASSERT_EQ(objectStore().storeTexts(std::move(texts), "h"), 0) << joined(pushedSince(0));
    EXPECT_EQ(modeOf(objectDir()), 0755);
    EXPECT_EQ(modeOf(historyDir()), 0755);
    ASSERT_EQ(objectStore().retrieveVersion(path("back"), "h", "abc", OldFSDir::kCompressed, 1), 0)
        << joined(pushedSince(0));
    EXPECT_EQ(read("back"), "text\n");
}

TEST_F(OldFSDirTest, RemoveDeletesTheTree) {
    ASSERT_EQ(objectStore().createWithTmp(1), 0);
    dir.write("obj/BACKUP/x.e", "x");
    ASSERT_EQ(objectStore().remove(1), 0) << joined(pushedSince(0));
    EXPECT_FALSE(pathExists(objectDir()));
}

// ---- both history forms ----

struct FormCase {
    const char* what;
    int form;
    // What the version holds: text lines for an edit history, any bytes for a compressed one.
    std::string contents;
    // The file that shows the history is there, relative to the history directory.
    std::string presence;
};

class OldFSDirFormTest : public OldFSDirTest, public ::testing::WithParamInterface<FormCase> {
protected:
    std::string presence() const { return historyDir() + "/" + GetParam().presence; }
};

TEST_P(OldFSDirFormTest, StoringIntoAMissingDirectoryMakesItTheHistoryAndRetrievesTheSameBytes) {
    Umask narrow(077);
    dir.write("source", GetParam().contents);
    ASSERT_EQ(objectStore().storeVersion(path("source"), "h", "abc", GetParam().form, 1), 0)
        << joined(pushedSince(0));
    EXPECT_EQ(modeOf(objectDir()), 0755);
    EXPECT_EQ(modeOf(historyDir()), 0755);
    EXPECT_TRUE(pathExists(presence()));
    ASSERT_EQ(objectStore().retrieveVersion(path("back"), "h", "abc", GetParam().form, 1), 0)
        << joined(pushedSince(0));
    EXPECT_EQ(read("back"), GetParam().contents);
    EXPECT_EQ(read("source"), GetParam().contents);
}

TEST_P(OldFSDirFormTest, ASecondVersionKeepsTheFirst) {
    dir.write("one", GetParam().contents);
    dir.write("two", "second\n");
    ASSERT_EQ(objectStore().storeVersion(path("one"), "h", "v1", GetParam().form, 1), 0) << joined(pushedSince(0));
    ASSERT_EQ(objectStore().storeVersion(path("two"), "h", "v2", GetParam().form, 1), 0) << joined(pushedSince(0));
    ASSERT_EQ(objectStore().retrieveVersion(path("back1"), "h", "v1", GetParam().form, 1), 0);
    ASSERT_EQ(objectStore().retrieveVersion(path("back2"), "h", "v2", GetParam().form, 1), 0);
    EXPECT_EQ(read("back1"), GetParam().contents);
    EXPECT_EQ(read("back2"), "second\n");
}

TEST_P(OldFSDirFormTest, AnUnknownVersionFailsWithMessages) {
    dir.write("one", GetParam().contents);
    ASSERT_EQ(objectStore().storeVersion(path("one"), "h", "v1", GetParam().form, 1), 0);
    EXPECT_EQ(objectStore().retrieveVersion(path("back"), "h", "nope", GetParam().form, 1), -1);
    EXPECT_TRUE(ExceptionHandler::instance().containsError());
}

TEST_P(OldFSDirFormTest, EnsureHistoryCreatesAMissingHistoryOnce) {
    ASSERT_EQ(objectStore().ensureHistory("h", GetParam().form), 0) << joined(pushedSince(0));
    EXPECT_TRUE(pathExists(presence()));
    const std::set<std::string> made = listing(historyDir());
    ASSERT_EQ(objectStore().ensureHistory("h", GetParam().form), 0) << joined(pushedSince(0));
    EXPECT_EQ(listing(historyDir()), made);
}

TEST_P(OldFSDirFormTest, CreatingAnExistingHistoryFails) {
    ASSERT_EQ(objectStore().create(1), 0);
    ASSERT_EQ(objectStore().createHistory("h", GetParam().form, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(objectStore().createHistory("h", GetParam().form, 1), -1);
    EXPECT_TRUE(ExceptionHandler::instance().containsError());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OldFSDirFormTest,
    ::testing::Values(FormCase{"EditHistory", OldFSDir::kEditHistory, "line one\nline two\n\nlast\n", "h.e"},
                      FormCase{"Compressed", OldFSDir::kCompressed, std::string("bin\r\n\0\xff\r", 9), "h/map"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.what); });

TEST_F(OldFSDirTest, AnEditHistoryCountsAsPresentByItsHistoryFileAlone) {
    makeHistoryDir();
    dir.write("obj/BACKUP/h.e", EditHistory().edit("").historyBytes());
    ASSERT_EQ(objectStore().ensureHistory("h", OldFSDir::kEditHistory), 0) << joined(pushedSince(0));
    EXPECT_EQ(listing(historyDir()), (std::set<std::string>{"h.e"}));
}

TEST_F(OldFSDirTest, ACompressedHistoryCountsAsPresentByItsDirectory) {
    makeHistoryDir();
    ::mkdir((historyDir() + "/h").c_str(), 0755);
    ASSERT_EQ(objectStore().ensureHistory("h", OldFSDir::kCompressed), 0) << joined(pushedSince(0));
    EXPECT_TRUE(listing(historyDir() + "/h").empty());
    dir.write("obj/BACKUP/g.e", "not a compressed history");
    ASSERT_EQ(objectStore().ensureHistory("g", OldFSDir::kCompressed), 0) << joined(pushedSince(0));
    EXPECT_TRUE(pathExists(historyDir() + "/g/map"));
}

TEST_F(OldFSDirTest, AnEditHistoryIsReadThroughTheProgramByTheVersionKey) {
    makeHistoryDir();
    ASSERT_TRUE(EditHistory().edit("").edit("old\n", "vabc").edit("new\n", "vdef").writeTo(historyDir(), "h"));
    ASSERT_EQ(objectStore().retrieveVersion(path("back"), "h", "abc", OldFSDir::kEditHistory, 1), 0)
        << joined(pushedSince(0));
    EXPECT_EQ(read("back"), "old\n");
}

// ---- inside a repository transaction ----

class OldFSDirTransactionTest : public filestoretest::FileStoreTest {
protected:
    OldFSDir store() const { return OldFSDir(repoText("c")); }
    // The log's record lines after its header line.
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        std::string text = logBytes();
        std::size_t start = text.find('\n') + 1;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

struct Deferral {
    const char* what;
    std::function<int(const OldFSDir&, const PathName&)> operation;
    std::vector<std::string> texts;  // after the code; "<dir>" and "<file>" stand for the paths
};

class OldFSDirDeferralTest : public OldFSDirTransactionTest, public ::testing::WithParamInterface<Deferral> {};

TEST_P(OldFSDirDeferralTest, WithForceZeroOneActionIsQueuedAndTheDiskIsUntouched) {
    ASSERT_EQ(mkdir(inRepo("c").c_str(), 0755), 0);
    writeRepo("target", "untouched");
    const std::set<std::string> before = listing(repo());
    begin();
    EXPECT_EQ(GetParam().operation(store(), repoPath("target")), 0) << coretest::raisedText();
    std::vector<std::string> expected;
    for (std::string text : GetParam().texts) {
        if (text == "<dir>") text = inRepo("c");
        if (text == "<file>") text = inRepo("target");
        expected.push_back(text);
    }
    EXPECT_EQ(logged(), expected);
    std::set<std::string> after = listing(repo());
    after.erase(fileLog().logPath().nameAndExtension().chars());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(listing(inRepo("c")).empty());
    EXPECT_EQ(readRepo("target"), "untouched");
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OldFSDirDeferralTest,
    ::testing::Values(
        Deferral{"Create", [](const OldFSDir& d, const PathName&) { return d.create(0); },
                 {"103", "<dir>", "", "", "", ""}},
        Deferral{"CreateWithTmp", [](const OldFSDir& d, const PathName&) { return d.createWithTmp(0); },
                 {"104", "<dir>", "", "", "", ""}},
        Deferral{"Remove", [](const OldFSDir& d, const PathName&) { return d.remove(0); },
                 {"105", "<dir>", "", "", "", ""}},
        Deferral{"CreateHistory", [](const OldFSDir& d, const PathName&) { return d.createHistory("h", 0, 0); },
                 {"106", "<dir>", "h", "0", "", ""}},
        Deferral{"StoreVersion",
                 [](const OldFSDir& d, const PathName& f) { return d.storeVersion(f, "h", "abc", 1, 0); },
                 {"107", "<dir>", "<file>", "h", "abc", "1"}},
        Deferral{"RetrieveVersion",
                 [](const OldFSDir& d, const PathName& f) { return d.retrieveVersion(f, "h", "abc", 0, 0); },
                 {"108", "<dir>", "<file>", "h", "abc", "0"}}),
    [](const ::testing::TestParamInfo<Deferral>& info) { return std::string(info.param.what); });

TEST_F(OldFSDirTransactionTest, WithForceOneTheOperationWorksAtOnceInsideATransaction) {
    begin();
    EXPECT_EQ(store().createWithTmp(1), 0) << coretest::raisedText();
    EXPECT_TRUE(pathExists(inRepo("c/tmp")));
    EXPECT_FALSE(fileLog().isOpen());
}

}  // namespace

}  // namespace old_fsdir_test
