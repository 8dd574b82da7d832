// Tests of ZQ_PathName: resolution under ZQ_home and under a search list, in root order,
// the fixed directories, the catalogue and template names, and the not-found form.
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"
#include "base/ZQ_PathName.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace zq_pathname_test {

namespace {

// Builds from the pointer and the length, so that a String compares with std::string values
// without relying on the terminating null.
std::string str(const String& s) {
    return std::string(s.chars(), s.length());
}

// Replaces the home roots by the given directories (none: back to ZQ_home at the next
// resolution).
void useRoots(std::initializer_list<std::string> roots) {
    QZList<Location> list;
    for (const std::string& root : roots) list.append(new Location(root.c_str()));
    ZQ_PathName::setSearchList(list);
    // The entries have moved into ZQ_PathName's own search list, so the Locations allocated above
    // are no longer this function's to delete.
    EXPECT_EQ(list.count(), 0);
}

// Creates the directories of a slash-separated path one level at a time, because mkdir does not
// create parents. For "a/b" it makes dir/a, then dir/a/b. The result of mkdir is ignored, so a
// level that exists already does not stop the walk.
void makeTree(const testsupport::TempDir& dir, const std::string& relative) {
    std::string path = dir.path();
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t slash = relative.find('/', start);
        // On the last part slash is npos; the length is then far too large and substr cuts it to
        // what remains.
        path += "/" + relative.substr(start, slash - start);
        mkdir(path.c_str(), 0755);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

class ZQPathNameTest : public ::testing::Test {
protected:
    // The search list is static and outlives a test, so each test gives it up here before the next
    // one resolves a name.
    void TearDown() override { useRoots({}); }
};

TEST_F(ZQPathNameTest, FoundAndNotFoundUnderZQHome) {
    testsupport::TempDir home;
    makeTree(home, "etc");
    home.write("etc/zqenv.zqenv", "");
    testsupport::EnvironmentGuard environment;
    // Keeps the present value, or an empty one when unset, and brings ZQ_HOME under the guard
    // before the set below writes to the process environment.
    environment.set("ZQ_HOME", std::getenv("ZQ_HOME") ? std::getenv("ZQ_HOME") : "");
    ZQUBEnvironment* settings = ZQUBEnvironment::instance();
    const ZQVar* before = settings->getVar(ZQKey::home);
    const String previous = before != nullptr ? before->value() : String();
    ASSERT_EQ(settings->set(ZQKey::home, home.path().c_str(), ZQVar::PW), 0);
    // Drops roots resolved earlier, so that the next ZQ_PathName reads the ZQ_home just set.
    useRoots({});

    const ZQ_PathName present("etc", "zqenv", "zqenv");
    EXPECT_EQ(present.found(), 1);
    EXPECT_EQ(present.fullName(), home.path() + "/etc/zqenv.zqenv");
    ASSERT_EQ(ZQ_PathName::searchList().count(), 1);
    EXPECT_EQ(str(ZQ_PathName::searchList()[0]->text()), home.path());

    const ZQ_PathName absent("etc", "other", "zqenv");
    EXPECT_EQ(absent.found(), 0);
    // An unresolved name has no root in front: just directory, name and extension.
    EXPECT_STREQ(absent.fullName(), "etc/other.zqenv");

    // The settings are the shared instance, so the earlier home goes back for the tests that
    // follow.
    settings->set(ZQKey::home, previous, ZQVar::PW);
}

TEST_F(ZQPathNameTest, TheFirstRootHoldingTheFileWins) {
    testsupport::TempDir first, second;
    makeTree(first, "templates");
    makeTree(second, "templates");
    second.write("templates/both.dbt", "");
    second.write("templates/only2.dbt", "");
    // Written after the copy in the second root, so the result below depends on the order of the
    // roots and not on the age of the files.
    first.write("templates/both.dbt", "");
    useRoots({first.path(), second.path()});

    const ZQ_TplName both("both", "dbt");
    EXPECT_EQ(both.found(), 1);
    EXPECT_EQ(both.fullName(), first.path() + "/templates/both.dbt");
    const ZQ_TplName only2("only2", "dbt");
    EXPECT_EQ(only2.fullName(), second.path() + "/templates/only2.dbt");
    const ZQ_TplName none("none", "dbt");
    EXPECT_EQ(none.found(), 0);
    EXPECT_STREQ(none.fullName(), "templates/none.dbt");
}

TEST_F(ZQPathNameTest, FixedDirectories) {
    testsupport::TempDir root;
    const struct {
        ZQ_PathName::FixedDir dir;
        const char* name;
    } fixed[] = {{ZQ_PathName::Bitmaps, "bitmaps"}, {ZQ_PathName::Bin, "bin"},
                 {ZQ_PathName::Etc, "etc"},         {ZQ_PathName::Reports, "reports"},
                 {ZQ_PathName::Templates, "templates"}, {ZQ_PathName::Tcl, "tcl"}};
    // All the directories hold a file of the same name, so only the FixedDir value can lead to the
    // right path.
    for (const auto& f : fixed) {
        makeTree(root, f.name);
        root.write(std::string(f.name) + "/file.x", "");
    }
    useRoots({root.path()});
    for (const auto& f : fixed) {
        const ZQ_PathName path(f.dir, "file", "x");
        EXPECT_EQ(path.found(), 1) << f.name;
        EXPECT_EQ(path.fullName(), root.path() + "/" + f.name + "/file.x");
        EXPECT_STREQ(ZQ_PathName::fixedDirName(f.dir), f.name);
    }
}

TEST_F(ZQPathNameTest, MessageCatalogueOfAModule) {
    const char* source = std::getenv("STRATMIG_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "STRATMIG_SOURCE_DIR is not set";
    useRoots({std::string(source) + "/home"});
    // The module number becomes the extension: 11 gives etc/message/message.11.
    const ZQ_MsgName catalogue(11);
    EXPECT_EQ(catalogue.found(), 1);
    EXPECT_EQ(catalogue.fullName(), std::string(source) + "/home/etc/message/message.11");
    const ZQ_MsgName missing(987);
    EXPECT_EQ(missing.found(), 0);
    EXPECT_STREQ(missing.fullName(), "etc/message/message.987");
}

TEST_F(ZQPathNameTest, ACopyKeepsTheFoundFlag) {
    testsupport::TempDir root;
    makeTree(root, "etc");
    root.write("etc/a.b", "");
    useRoots({root.path()});
    const ZQ_PathName found("etc", "a", "b");
    const ZQ_PathName copy(found);
    EXPECT_EQ(copy.found(), 1);
    EXPECT_EQ(copy.fullName(), root.path() + "/etc/a.b");
    // Starts as not found, so the 1 after the assignment can only have come from the source
    // object.
    ZQ_PathName assigned("etc", "zz", "b");
    EXPECT_EQ(assigned.found(), 0);
    assigned = found;
    EXPECT_EQ(assigned.found(), 1);
}

TEST_F(ZQPathNameTest, AFileCreatedAfterItsDirectoryWasSearchedIsNotFound) {
    testsupport::TempDir root;
    makeTree(root, "etc");
    useRoots({root.path()});
    // This first look-up fixes what is known of "etc" for the current roots. The file written next
    // stays unseen, which is why the other tests create their files before they resolve a name.
    EXPECT_EQ(ZQ_PathName("etc", "late", "txt").found(), 0);
    root.write("etc/late.txt", "");
    EXPECT_EQ(ZQ_PathName("etc", "late", "txt").found(), 0);
}

}  // namespace

}  // namespace zq_pathname_test
