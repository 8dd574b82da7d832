// Tests of DirCache: each directory is listed once for the life of the cache, directory
// texts compare exactly, and a directory that cannot be read is empty and silent.
#include "base/DirCache.h"
#include "base/DirectoryContents.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace dircache_test {

namespace {

class DirCacheTest : public ::testing::Test {
protected:
    // The error stack is shared by the whole process, so messages left by another test would
    // falsify the counts below.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
    String dir() const { return String(dir_.path().c_str()); }
    testsupport::TempDir dir_;
};

TEST_F(DirCacheTest, ReadsEachDirectoryOnce) {
    dir_.write("first.txt", "");
    DirCache cache;
    // The first question about a directory is what lists it; the later ones are answered from that
    // listing.
    EXPECT_TRUE(cache.contains(PathName(dir(), "first", "txt")));
    EXPECT_FALSE(cache.contains(PathName(dir(), "second", "txt")));
    // The address is kept to show below that later calls answer the very same object and not an
    // equal new one.
    const LocationContents* listing = &cache.contentsOf(dir());

    dir_.write("second.txt", "");
    // The file exists by now, but the listing is older than the file, so both forms of the
    // question still answer no.
    EXPECT_FALSE(cache.contains(PathName(dir(), "second", "txt")));
    EXPECT_FALSE(cache.containsPath(dir_.file("second.txt").c_str()));
    EXPECT_EQ(&cache.contentsOf(dir()), listing);
    EXPECT_EQ(cache.listings(), 1u);

    // The stale answer belongs to one cache object: a new cache lists the directory afresh and
    // finds the file.
    DirCache fresh;
    EXPECT_TRUE(fresh.contains(PathName(dir(), "second", "txt")));
}

TEST_F(DirCacheTest, EveryDirectoryHasItsOwnListing) {
    ASSERT_EQ(mkdir(dir_.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.file("b").c_str(), 0755), 0);
    dir_.write("a/x", "");
    dir_.write("b/y", "");
    DirCache cache;
    EXPECT_TRUE(cache.containsPath(dir_.file("a/x").c_str()));
    EXPECT_FALSE(cache.containsPath(dir_.file("a/y").c_str()));
    EXPECT_TRUE(cache.containsPath(dir_.file("b/y").c_str()));
    EXPECT_FALSE(cache.containsPath(dir_.file("b/x").c_str()));
    // Four questions about two directories make two listings, and neither directory's names show
    // up in the other.
    EXPECT_EQ(cache.listings(), 2u);
}

TEST_F(DirCacheTest, DirectoryTextsCompareExactly) {
    ASSERT_EQ(mkdir(dir_.file("Low").c_str(), 0755), 0);
    dir_.write("Low/f", "");
    DirCache cache;
    EXPECT_TRUE(cache.containsPath(dir_.file("Low/f").c_str()));
    // "low" is not folded onto "Low": it is looked up as a directory of its own, which does not
    // exist here. It still counts as a listing, hence 2 below.
    EXPECT_FALSE(cache.containsPath(dir_.file("low/f").c_str()));
    EXPECT_EQ(cache.listings(), 2u);
}

TEST_F(DirCacheTest, AMissingDirectoryHoldsNothingAndReportsNothing) {
    DirCache cache;
    EXPECT_FALSE(cache.containsPath(dir_.file("none/f").c_str()));
    EXPECT_EQ(cache.contentsOf(String(dir_.file("none").c_str())).count(), 0);
    // A LocationContents built directly pushes a SYSERR for such a directory; through the cache
    // nothing remains on the stack.
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
    // It stays empty once it exists.
    ASSERT_EQ(mkdir(dir_.file("none").c_str(), 0755), 0);
    dir_.write("none/f", "");
    // The empty result of a failed read is kept like any other listing, so creating the directory
    // later changes nothing for this cache.
    EXPECT_FALSE(cache.containsPath(dir_.file("none/f").c_str()));
}

TEST_F(DirCacheTest, EarlierMessagesStayOnTheStack) {
    ExceptionHandler::instance().add(ERROR, "earlier");
    DirCache cache;
    cache.contentsOf(String(dir_.file("none").c_str()));
    // The failed read must leave the stack as it found it, which rules out simply clearing it: the
    // count stays 1 and the older text survives.
    ASSERT_EQ(ExceptionHandler::instance().count(), 1);
    EXPECT_EQ(std::string(ExceptionHandler::instance().at(0).text().chars()), "earlier");
}

}  // namespace

}  // namespace dircache_test
