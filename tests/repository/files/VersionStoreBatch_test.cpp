// The batch form of the compressed version store: storeVersions leaves a history's map and
// version files byte for byte as one storeVersion per version leaves them (a history holding
// entries already, enough keys for the map's table to grow, a key met twice), overwrites the
// version files that an earlier store wrote without saving its map, and on a failing version
// keeps what one store per version would have kept, and so does a map that cannot be saved.
// A history made and filled at once ends as one made and then filled, making only its own
// files; a name taken is left alone; a map that cannot be written in place stays empty; a
// history that cannot be made is named with its folder after the cause.
#include "repository/files/VersionStore.h"

#include "base/TreeDoor.h"
#include "repository/files/BFCSMap.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_store_batch_test {

namespace {

using namespace storetest;

class VersionStoreBatchTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(mkdir(dir_.file("base").c_str(), 0755), 0);
        base_ = text("base");
    }

    // Every file of the history with its bytes.
    std::map<std::string, std::string> files(const std::string& name) const {
        std::map<std::string, std::string> contents;
        for (const std::string& file : listing(dir_.file("base/" + name))) {
            contents[file] = read("base/" + name + "/" + file);
        }
        return contents;
    }

    // The bytes "<key> <n>" for the n-th version, also in a source file per version for the
    // stores of one version, and the batch of them.
    std::vector<VersionText> texts(const std::vector<std::string>& keys) {
        std::vector<VersionText> versions;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string name = "source" + std::to_string(i);
            const std::string text = keys[i] + " " + std::to_string(i);
            dir_.write(name, text);
            versions.push_back(VersionText{String(keys[i].c_str()), text, path(name)});
        }
        return versions;
    }

    // The versions stored in the history name, one storeVersion of its source file per version.
    void storedOneByOne(const std::string& name, const std::vector<VersionText>& versions) {
        for (const VersionText& version : versions) {
            ASSERT_EQ(storeVersion(base_, String(name.c_str()), version.key, version.source), 0);
        }
    }

    String base_;
};

TEST_F(VersionStoreBatchTest, LeavesTheHistoryAsOneStorePerVersion) {
    std::vector<std::string> earlier = {"Vold1", "Vold2", "Vold3"};
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) keys.push_back("V" + std::to_string(i * 37 % 101) + "x");
    keys.push_back("Vold2");  // known before the batch
    keys.push_back("V3x");    // met earlier in the batch
    for (const char* name : {"single", "batch"}) {
        ASSERT_EQ(createHistory(base_, name), 0);
        storedOneByOne(name, texts(earlier));
    }
    const std::vector<VersionText> versions = texts(keys);
    storedOneByOne("single", versions);
    ASSERT_EQ(storeVersions(base_, "batch", versions), 0) << joined(pushedSince(0));
    EXPECT_EQ(files("batch"), files("single"));
    EXPECT_EQ(files("batch").size(), earlier.size() + 40 + 1);  // the versions and the map
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(VersionStoreBatchTest, OverwritesVersionFilesThatNoEntryNames) {
    ASSERT_EQ(createHistory(base_, "batch"), 0);
    ASSERT_EQ(createHistory(base_, "single"), 0);
    // What a store that failed before saving its map left behind.
    dir_.write("base/batch/0", "left over");
    dir_.write("base/batch/1", "left over too");
    const std::vector<VersionText> versions = texts({"Va", "Vb", "Vc"});
    ASSERT_EQ(storeVersions(base_, "batch", versions), 0) << joined(pushedSince(0));
    storedOneByOne("single", versions);
    EXPECT_EQ(files("batch"), files("single"));
}

// The third version's file cannot be made: a directory holding a file stands at its name in
// both histories.
TEST_F(VersionStoreBatchTest, AFailingVersionKeepsTheOnesBeforeIt) {
    for (const char* name : {"single", "batch"}) {
        ASSERT_EQ(createHistory(base_, name), 0);
        ASSERT_EQ(mkdir(dir_.file(std::string("base/") + name + "/2").c_str(), 0755), 0);
        dir_.write(std::string("base/") + name + "/2/inside", "x");
    }
    const std::vector<VersionText> versions = texts({"Va", "Vb", "Vc", "Vd"});
    storedOneByOne("single", {versions[0], versions[1]});
    EXPECT_EQ(storeVersions(base_, "batch", versions), -1);
    ASSERT_GT(stack().count(), 0);
    EXPECT_EQ(stack().at(stack().count() - 1).number(), 117003);
    EXPECT_NE(textAt(stack().count() - 1).find("Vc"), std::string::npos) << textAt(stack().count() - 1);
    EXPECT_EQ(files("batch"), files("single"));
    EXPECT_EQ(read("base/batch/2/inside"), "x");
}

// The map cannot be saved ("map.tmp" is taken by a directory): the new key's file goes again,
// and the known key's file stays, holding the new version, as one store per version leaves it.
TEST_F(VersionStoreBatchTest, AMapThatCannotBeSavedDeletesOnlyTheNewKeysFiles) {
    for (const char* name : {"single", "batch"}) {
        ASSERT_EQ(createHistory(base_, name), 0);
        storedOneByOne(name, texts({"Vkept"}));
        ASSERT_EQ(mkdir(dir_.file("base/" + std::string(name) + "/map.tmp").c_str(), 0755), 0);
    }
    const std::vector<VersionText> versions = texts({"Vkept", "Vnew"});
    for (const VersionText& version : versions) {
        EXPECT_EQ(storeVersion(base_, "single", version.key, version.source), -1);
    }
    stack().clear();
    EXPECT_EQ(storeVersions(base_, "batch", versions), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "117007", "117003"}));
    EXPECT_EQ(files("batch"), files("single"));
    EXPECT_EQ(listing(dir_.file("base/batch")), (std::set<std::string>{"0", "map", "map.tmp"}));
}

TEST_F(VersionStoreBatchTest, AnEmptyBatchTouchesNothing) {
    ASSERT_EQ(createHistory(base_, "batch"), 0);
    const auto before = files("batch");
    EXPECT_EQ(storeVersions(base_, "batch", {}), 0);
    EXPECT_EQ(files("batch"), before);
}

// The names of the entries changed through doors, in order (the seam before each change).
std::vector<std::string>& changedNames() {
    static std::vector<std::string> names;
    return names;
}

void noteChange(const TreeDoor& door) { changedNames().push_back(str(door.name())); }

// A new history made and filled at once ends as one made by createHistory and filled by
// storeVersions, its map written once in place: the changes are the history, its map, and the
// version files, nothing renamed or deleted on the way.
TEST_F(VersionStoreBatchTest, ANewHistoryEndsAsOneMadeAndFilledAndOnlyItsFilesAreMade) {
    const std::vector<VersionText> versions = texts({"Vc", "Va", "Vb"});
    ASSERT_EQ(createHistory(base_, "made"), 0);
    ASSERT_EQ(storeVersions(base_, "made", versions, true), 0) << joined(pushedSince(0));
    changedNames().clear();
    TreeDoor::setBeforeChange(&noteChange);
    TreeFolder history;
    const int stored = storeVersionsInNewHistory(TreeFolder::byPath(base_), "batch", versions, history);
    TreeDoor::setBeforeChange(nullptr);
    ASSERT_EQ(stored, 0) << joined(pushedSince(0));
    EXPECT_EQ(files("batch"), files("made"));
    EXPECT_EQ(changedNames(), (std::vector<std::string>{"batch", "map", "0", "1", "2"}));
    EXPECT_EQ(str(history.path()), dir_.file("base/batch"));
    EXPECT_EQ(stack().count(), 0);
}

// The first version fails (its key too long for a line of the map): the map stays as it was,
// byte for byte (its CR LF line ends too), and a history made and filled at once keeps the map
// it was made with, never one saved over it.
TEST_F(VersionStoreBatchTest, AFailingFirstVersionLeavesTheMapAsItWas) {
    const std::vector<VersionText> versions = texts({"V" + std::string(kMapLineLimit, 'k'), "Vb"});
    ASSERT_EQ(createHistory(base_, "batch"), 0);
    const std::string map = "1\r\n0|Vkept\r\n";
    dir_.write("base/batch/map", map);
    EXPECT_EQ(storeVersions(base_, "batch", versions), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"117012", "117003"}));
    EXPECT_EQ(read("base/batch/map"), map);
    stack().clear();
    changedNames().clear();
    TreeDoor::setBeforeChange(&noteChange);
    TreeFolder history;
    const int stored = storeVersionsInNewHistory(TreeFolder::byPath(base_), "made", versions, history);
    TreeDoor::setBeforeChange(nullptr);
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"117012", "117003"}));
    EXPECT_EQ(changedNames(), (std::vector<std::string>{"made", "map"}));
    EXPECT_EQ(read("base/made/map"), "0\n");
}

// Whatever holds the name already is left as it is, and nothing is said: the caller stores
// into what is there.
TEST_F(VersionStoreBatchTest, ATakenNameIsLeftAsItIsAndTold) {
    ASSERT_EQ(createHistory(base_, "history"), 0);
    storedOneByOne("history", texts({"Vkept"}));
    dir_.write("base/file", "a file\n");
    ASSERT_EQ(symlink("elsewhere", dir_.file("base/link").c_str()), 0);
    const auto before = files("history");
    for (const char* name : {"history", "file", "link"}) {
        SCOPED_TRACE(name);
        TreeFolder history;
        EXPECT_EQ(storeVersionsInNewHistory(TreeFolder::byPath(base_), name, texts({"Vnew"}), history), kHistoryTaken);
        EXPECT_EQ(stack().count(), 0) << joined(pushedSince(0));
    }
    EXPECT_EQ(files("history"), before);
    EXPECT_EQ(read("base/file"), "a file\n");
    EXPECT_EQ(listing(dir_.file("base")), (std::set<std::string>{"history", "file", "link"}));
}

// The map cannot be written in place (the disk fills after the version files): the new files
// go again and the map is the empty map it was made as.
TEST_F(VersionStoreBatchTest, AMapNotWrittenInPlaceIsLeftEmpty) {
    std::vector<std::string> keys;
    for (int i = 0; i < 4; ++i) keys.push_back("V" + std::string(40, static_cast<char>('a' + i)));
    const std::vector<VersionText> versions = texts(keys);
    // Room for each version file (some thirty bytes) and the empty map, not for the map's lines.
    constexpr rlim_t kRoom = 64;
    const std::string outcome = runWithFileSizeLimit(kRoom, [&] {
        TreeFolder history;
        const int stored = storeVersionsInNewHistory(TreeFolder::byPath(base_), "batch", versions, history);
        return std::to_string(stored) + " " + joined(pushedSince(0));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 117009 117003");
    EXPECT_EQ(listing(dir_.file("base/batch")), (std::set<std::string>{"map"}));
    EXPECT_EQ(read("base/batch/map"), "0\n");
}

// A history that cannot be made is named, with the folder it was to be made in, after the cause:
// a folder that is missing, the new folder swapped for a link once made (nothing is written
// where the link leads), a map that cannot be written (the new folder goes again).
TEST_F(VersionStoreBatchTest, AHistoryThatCannotBeMadeIsNamedWithItsFolder) {
    const std::vector<VersionText> versions = texts({"Va", "Vb"});
    const auto named = [&](const std::string& name, const std::string& folder) {
        return "The history " + name + " cannot be created in the directory '" + dir_.file(folder) + "'.";
    };
    {
        SCOPED_TRACE("missing folder");
        TreeFolder history;
        EXPECT_EQ(storeVersionsInNewHistory(TreeFolder::byPath(text("nowhere")), "h", versions, history), -1);
        const Pushed pushed = pushedSince(0);
        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(pushed.front(), "SYSERR");
        EXPECT_EQ(pushed.back(), "117001");
        EXPECT_EQ(textAt(stack().count() - 1), named("h", "nowhere"));
        stack().clear();
    }
    {
        SCOPED_TRACE("folder swapped for a link");
        ASSERT_EQ(mkdir(dir_.file("elsewhere").c_str(), 0755), 0);
        newFolderLinkTarget() = dir_.file("elsewhere");
        // Doors that give owners: the moment before a new folder's owner is given lies between
        // its making and its entry.
        const OwnerGivingGuard giving;
        const TreeFolder base =
            TreeFolder::adopt(::open(dir_.file("base").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), base_, &giving);
        TreeDoor::setBeforeOwnerGiven(&putALinkInPlaceOfTheNewFolder);
        TreeFolder history;
        const int stored = storeVersionsInNewHistory(base, "h", versions, history);
        TreeDoor::setBeforeOwnerGiven(nullptr);
        EXPECT_EQ(stored, -1);
        ASSERT_EQ(pushedSince(0), (Pushed{"SYSERR", "117001"}));
        EXPECT_EQ(stack().at(0).number(), ENOTDIR);
        EXPECT_EQ(textAt(1), named("h", "base"));
        EXPECT_TRUE(listing(dir_.file("elsewhere")).empty());
        EXPECT_TRUE(listing(dir_.file("base/h.aside")).empty());
        stack().clear();
    }
    {
        SCOPED_TRACE("map not written");
        const std::string outcome = runWithFileSizeLimit(1, [&] {
            TreeFolder history;
            const int stored = storeVersionsInNewHistory(TreeFolder::byPath(base_), "made", versions, history);
            return std::to_string(stored) + " " + joined(pushedSince(0)) + " " + textAt(stack().count() - 1);
        });
        EXPECT_EQ(outcome, "-1 SYSERR 117009 117001 " + named("made", "base"));
        EXPECT_FALSE(pathExists(dir_.file("base/made")));
    }
}

}  // namespace

}  // namespace version_store_batch_test
