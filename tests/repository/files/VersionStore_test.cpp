// Tests of the compressed version store on real histories in a temporary directory: what the
// five operations leave on disk (the map's bytes, the numbered version files), the messages of
// each failure in their order, and that a failed store destroys no stored version.
#include "repository/files/VersionStore.h"

#include "tests/repository/files/VersionStoreFixture.h"
#include "tests/support/SpecialFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_store_test {

namespace {

using namespace storetest;

class VersionStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(mkdir(dir_.file("base").c_str(), 0755), 0);
        base_ = text("base");
    }

    std::string history(const std::string& name = "") const {
        return dir_.file("base/h") + (name.empty() ? "" : "/" + name);
    }
    std::string mapBytes() const { return testsupport::TempDir::read(history("map")); }
    void writeMap(const std::string& bytes) const { dir_.write("base/h/map", bytes); }

    void makeHistory() { ASSERT_EQ(createHistory(base_, "h"), 0); }
    // A new history in place of the one before, on an empty error stack.
    void freshHistory() {
        removeHistory(base_, "h");
        stack().clear();
        makeHistory();
    }

    // Stores bytes under key through a source file.
    int store(const std::string& key, const std::string& bytes) {
        dir_.write("source", bytes);
        return storeVersion(base_, "h", String(key.c_str()), path("source"));
    }
    // The bytes retrieved under key, or "(failed)".
    std::string retrieve(const std::string& key) {
        unlink(dir_.file("target").c_str());
        if (retrieveVersion(base_, "h", String(key.c_str()), path("target")) != 0) {
            return "(failed)";
        }
        return read("target");
    }

    String base_;
};

// --- creating and removing histories ----------------------------------------------------

TEST_F(VersionStoreTest, NewHistoryHoldsOnlyTheCounterLine) {
    const int before = stack().count();
    EXPECT_EQ(createHistory(base_, "h"), 0);
    EXPECT_EQ(stack().count(), before);
    EXPECT_EQ(listing(history()), (std::set<std::string>{"map"}));
    EXPECT_EQ(mapBytes(), "0\n");
}

TEST_F(VersionStoreTest, CreateHistoryOverAnExistingDirectoryFails) {
    ASSERT_EQ(mkdir(history().c_str(), 0755), 0);
    const int before = stack().count();
    EXPECT_EQ(createHistory(base_, "h"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11022", "117001"}));
    EXPECT_EQ(textAt(before + 2), "The history h cannot be created in the directory '" + dir_.file("base") + "'.");
    EXPECT_TRUE(listing(history()).empty());
}

// The history folder swapped for a link just after it was made: the history is refused, named,
// and nothing is written where the link leads.
TEST_F(VersionStoreTest, AHistoryFolderSwappedForALinkOnceMadeTakesNoMap) {
    ASSERT_EQ(mkdir(dir_.file("elsewhere").c_str(), 0755), 0);
    newFolderLinkTarget() = dir_.file("elsewhere");
    // Doors that give owners: the moment before a new folder's owner is given lies between its
    // making and its entry.
    const OwnerGivingGuard giving;
    TreeDoor::setBeforeOwnerGiven(&putALinkInPlaceOfTheNewFolder);
    TreeFolder made;
    const int before = stack().count();
    const TreeFolder base =
        TreeFolder::adopt(::open(dir_.file("base").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), base_, &giving);
    const int result = createHistory(base, "h", made);
    TreeDoor::setBeforeOwnerGiven(nullptr);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(pushedSince(before), (Pushed{"SYSERR", "117001"}));
    EXPECT_EQ(stack().at(before).number(), ENOTDIR);
    EXPECT_EQ(textAt(before + 1), "The history h cannot be created in the directory '" + dir_.file("base") + "'.");
    EXPECT_TRUE(listing(dir_.file("elsewhere")).empty());
    EXPECT_TRUE(listing(dir_.file("base/h.aside")).empty());
}

TEST_F(VersionStoreTest, CreateHistoryInAMissingBaseFails) {
    const int before = stack().count();
    EXPECT_EQ(createHistory(text("nowhere"), "h"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11022", "117001"}));
}

// The map cannot be written whole: the directory goes again, map file and all.
TEST_F(VersionStoreTest, CreateHistoryWhoseMapCannotBeWrittenLeavesNoDirectory) {
    const std::string outcome = runWithFileSizeLimit(1, [&] {
        const int before = stack().count();
        const int result = createHistory(base_, "h");
        return std::to_string(result) + " " + joined(pushedSince(before)) + " " + textAt(stack().count() - 1);
    });
    EXPECT_EQ(outcome,
              "-1 SYSERR 117009 117001 The history h cannot be created in the directory '" + dir_.file("base") + "'.");
    EXPECT_FALSE(pathExists(history()));
}

TEST_F(VersionStoreTest, RemoveHistoryRemovesEverything) {
    makeHistory();
    ASSERT_EQ(store("Va", "one"), 0);
    EXPECT_EQ(removeHistory(base_, "h"), 0);
    EXPECT_FALSE(pathExists(history()));
    const int before = stack().count();
    EXPECT_EQ(removeHistory(base_, "h"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11026", "117002"}));
}

// --- storing and retrieving -------------------------------------------------------------

TEST_F(VersionStoreTest, RoundTripsKeepEveryByte) {
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 1 << 20};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        freshHistory();
        const std::string bytes = allByteValues(size);
        ASSERT_EQ(store("Va", bytes), 0);
        EXPECT_EQ(stack().count(), 0);
        const std::string stored = testsupport::TempDir::read(history("0"));
        if (size == 0) {
            EXPECT_EQ(stored, "");
        } else {
            EXPECT_EQ(stored.substr(0, 2), "\x1f\x8b");
        }
        EXPECT_EQ(retrieve("Va"), bytes);
        EXPECT_TRUE(pathExists(dir_.file("target")));
        EXPECT_EQ(read("source"), bytes);
    }
}

TEST_F(VersionStoreTest, TextIsStoredWithItsLineEnds) {
    makeHistory();
    const std::string bytes = "one\r\ntwo\nthree\r\n\r\n";
    ASSERT_EQ(store("Va", bytes), 0);
    EXPECT_EQ(retrieve("Va"), bytes);
}

TEST_F(VersionStoreTest, NewKeysGetNumbersAndAKnownKeyKeepsItsFile) {
    makeHistory();
    ASSERT_EQ(store("Va", "first a"), 0);
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
    ASSERT_EQ(store("Vb", "first b"), 0);
    const std::string twoKeys = mapBytes();
    EXPECT_TRUE(twoKeys == "2\n0|Va\n1|Vb\n" || twoKeys == "2\n1|Vb\n0|Va\n") << twoKeys;
    EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "1", "map"}));

    ASSERT_EQ(store("Va", "second a"), 0);
    EXPECT_EQ(mapBytes(), twoKeys);
    EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "1", "map"}));
    EXPECT_EQ(retrieve("Va"), "second a");
    EXPECT_EQ(retrieve("Vb"), "first b");

    EXPECT_EQ(removeVersion(base_, "h", "Va"), 0);
    EXPECT_EQ(mapBytes(), "2\n1|Vb\n");
    EXPECT_EQ(listing(history()), (std::set<std::string>{"1", "map"}));
    ASSERT_EQ(store("Vc", "c"), 0);
    EXPECT_TRUE(pathExists(history("2")));
}

TEST_F(VersionStoreTest, AnUnknownKeyIsReportedAloneAndMakesNoTarget) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    unlink(dir_.file("target").c_str());
    int before = stack().count();
    EXPECT_EQ(retrieveVersion(base_, "h", "Vz", path("target")), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"117011"}));
    EXPECT_NE(textAt(before).find("Vz"), std::string::npos);
    EXPECT_FALSE(pathExists(dir_.file("target")));
    before = stack().count();
    EXPECT_EQ(removeVersion(base_, "h", "Vz"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"117011"}));
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
}

TEST_F(VersionStoreTest, AMissingMapFailsEveryOperation) {
    const int before = stack().count();
    EXPECT_EQ(store("Va", "a"), -1);
    EXPECT_EQ(retrieveVersion(base_, "h", "Va", path("target")), -1);
    EXPECT_EQ(removeVersion(base_, "h", "Va"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117006", "117003", "SYSERR", "117006",
                                           "117004", "SYSERR", "117006", "117005"}));
    EXPECT_NE(textAt(before + 1).find(history("map")), std::string::npos);
}

// --- reading maps -----------------------------------------------------------------------

TEST_F(VersionStoreTest, MapsReadAsTheOriginalReadThem) {
    struct Case {
        const char* title;
        std::string map;          // the map file, over a version file "0" holding "zero"
        const char* key;          // retrieved
        const char* expected;     // its bytes
        const char* nextNumber;   // the file a new key gets
    };
    const Case cases[] = {
        {"LF", "1\n0|Va\n", "Va", "zero", "1"},
        {"CR LF", "1\r\n0|Va\r\n", "Va", "zero", "1"},
        {"counter as atoi reads it", " 7x\n0|Va\n", "Va", "zero", "7"},
        {"signed counter", "+3\n0|Va\n", "Va", "zero", "3"},
        {"key with a bar", "1\n0|a|b\n", "a|b", "zero", "1"},
        {"repeated key: the later line", "2\n5|Vk\n0|Vk\n", "Vk", "zero", "2"},
        {"name part only", "1\n../../0|Vk\n", "Vk", "zero", "1"},
        {"backslash separator", "1\n..\\..\\0|Vk\n", "Vk", "zero", "1"},
        {"extension dropped", "1\n0.gz|Vk\n", "Vk", "zero", "1"},
        {"empty key", "1\n0|\n", "", "zero", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        freshHistory();
        ASSERT_EQ(store("Vzero", "zero"), 0);
        writeMap(c.map);
        EXPECT_EQ(retrieve(c.key), c.expected);
        ASSERT_EQ(store("Vnew", "new"), 0);
        EXPECT_EQ(stack().count(), 0) << joined(pushedSince(0));
        EXPECT_TRUE(pathExists(history(c.nextNumber)));
        EXPECT_EQ(retrieve("Vnew"), "new");
        EXPECT_EQ(retrieve(c.key), c.expected);
    }
}

// A map entry never names a file outside its history, however its name part is written.
TEST_F(VersionStoreTest, AnEntryNamesAFileInsideItsHistory) {
    makeHistory();
    dir_.write("x", "decoy");
    ASSERT_EQ(store("Vx", "inside"), 0);
    writeMap("1\n../../x|Vk\n");
    ASSERT_EQ(rename(history("0").c_str(), history("x").c_str()), 0);
    EXPECT_EQ(retrieve("Vk"), "inside");
    ASSERT_EQ(store("Vk", "replaced"), 0);
    EXPECT_EQ(read("x"), "decoy");
    EXPECT_EQ(retrieve("Vk"), "replaced");
    EXPECT_EQ(mapBytes(), "1\nx|Vk\n");
}

// A damaged map that names one file for two keys, or the map itself for a key: a change under
// that key leaves the other key's version and the map alone.
TEST_F(VersionStoreTest, AFileThatADamagedMapNamesTwiceIsLeftToTheOtherKey) {
    struct Case {
        const char* title;
        const char* map;
        const char* otherKey;
        const char* otherVersion;
    };
    const Case cases[] = {
        {"two keys, one file", "1\n0|Va\n0|Vb\n", "Vb", "zero"},
        {"a key naming the map", "1\n0|Vb\nmap|Va\n", "Vb", "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        freshHistory();
        ASSERT_EQ(store("Vzero", "zero"), 0);
        writeMap(c.map);
        ASSERT_EQ(store("Va", "new a"), 0) << joined(pushedSince(0));
        EXPECT_EQ(retrieve("Va"), "new a");
        EXPECT_EQ(retrieve(c.otherKey), c.otherVersion);
        EXPECT_TRUE(pathExists(history("1")));
        ASSERT_EQ(removeVersion(base_, "h", "Va"), 0) << joined(pushedSince(0));
        EXPECT_EQ(retrieve(c.otherKey), c.otherVersion);
        EXPECT_EQ(retrieve("Va"), "(failed)");
        EXPECT_FALSE(pathExists(history("1")));
    }
}

// Removing a key whose entry names the map or a directory forgets it and deletes nothing.
TEST_F(VersionStoreTest, RemovingAKeyThatNamesTheMapKeepsTheMap) {
    const char* entries[] = {"map|Va", "|Va", "..|Va"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        freshHistory();
        ASSERT_EQ(store("Vb", "b"), 0);
        writeMap(std::string("1\n0|Vb\n") + entry + "\n");
        ASSERT_EQ(removeVersion(base_, "h", "Va"), 0) << joined(pushedSince(0));
        EXPECT_EQ(stack().count(), 0) << joined(pushedSince(0));
        EXPECT_EQ(mapBytes(), "1\n0|Vb\n");
        EXPECT_EQ(retrieve("Vb"), "b");
    }
}

// A damaged map whose entry names the map itself or a directory holds no version for that key:
// its retrieval fails and leaves the target alone, so what it reads does not follow the map's
// rewrites under other keys; a store gives the key a file of its own.
TEST_F(VersionStoreTest, AKeyWhoseEntryNamesNoVersionFileRetrievesNothing) {
    const char* entries[] = {"map|Vk", "map.gz|Vk", "|Vk", "x/|Vk", ".|Vk", "..|Vk"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        freshHistory();
        ASSERT_EQ(store("Vzero", "zero"), 0);
        writeMap(std::string("2\n0|Vzero\n") + entry + "\n");
        dir_.write("target", "the working file");
        const int mark = stack().count();
        EXPECT_EQ(retrieveVersion(base_, "h", "Vk", path("target")), -1);
        EXPECT_EQ(pushedSince(mark), (Pushed{"117013", "117004"}));
        EXPECT_EQ(read("target"), "the working file");
        stack().clear();
        ASSERT_EQ(store("Va", "a"), 0) << joined(pushedSince(0));
        EXPECT_EQ(retrieve("Vk"), "(failed)");
        stack().clear();
        ASSERT_EQ(store("Vk", "k"), 0) << joined(pushedSince(0));
        EXPECT_EQ(retrieve("Vk"), "k");
        EXPECT_EQ(retrieve("Vzero"), "zero");
        EXPECT_EQ(retrieve("Va"), "a");
        EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "2", "3", "map"}));
    }
}

// A damaged version leaves the target as it was, with no temporary file beside it.
TEST_F(VersionStoreTest, AFailedRetrievalLeavesTheTargetAsItWas) {
    makeHistory();
    ASSERT_EQ(store("Va", incompressibleBytes(65536)), 0);
    ASSERT_EQ(truncate(history("0").c_str(), 30000), 0);
    dir_.write("target", "the working file");
    EXPECT_EQ(retrieveVersion(base_, "h", "Va", path("target")), -1);
    EXPECT_EQ(read("target"), "the working file");
    EXPECT_FALSE(pathExists(dir_.file("target.tmp")));
}

TEST_F(VersionStoreTest, AnEmptyMapHasCounterZeroAndNoEntries) {
    makeHistory();
    writeMap("");
    ASSERT_EQ(store("Va", "a"), 0);
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
}

// A line without a bar makes every operation fail and changes nothing on disk.
TEST_F(VersionStoreTest, AnEntryLineWithoutABarFailsEveryOperation) {
    const std::string maps[] = {"1\n0|Va\nbogus\n", "1\n0|Va\n\n", "1\r\n\r\n0|Va\r\n"};
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        freshHistory();
        ASSERT_EQ(store("Va", "a"), 0);
        writeMap(map);
        const std::set<std::string> files = listing(history());
        const int before = stack().count();
        EXPECT_EQ(store("Va", "changed"), -1);
        EXPECT_EQ(store("Vb", "b"), -1);
        EXPECT_EQ(retrieve("Va"), "(failed)");
        EXPECT_EQ(removeVersion(base_, "h", "Va"), -1);
        EXPECT_EQ(pushedSince(before), (Pushed{"117008", "117003", "117008", "117003", "117008",
                                               "117004", "117008", "117005"}));
        EXPECT_NE(textAt(before).find(history("map")), std::string::npos);
        EXPECT_EQ(mapBytes(), map);
        EXPECT_EQ(listing(history()), files);
        writeMap("1\n0|Va\n");
        EXPECT_EQ(retrieve("Va"), "a");
    }
}

// A map whose read fails (here a link to the process's own memory file, a regular file whose
// first page no process maps, so that every read of it fails with EIO) fails with the system
// error.
TEST_F(VersionStoreTest, AMapReadErrorIsASystemError) {
    ASSERT_EQ(mkdir(history().c_str(), 0755), 0);
    ASSERT_EQ(symlink("/proc/self/mem", history("map").c_str()), 0);
    const int before = stack().count();
    EXPECT_EQ(store("Va", "a"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117008", "117003"}));
    EXPECT_EQ(listing(history()), (std::set<std::string>{"map"}));
}

// A map that is no regular file (a directory, a FIFO without a writer, a socket, a device) is
// not read: its open fails at once, with the system error, and nothing is written beside it.
TEST_F(VersionStoreTest, AMapThatIsNoRegularFileIsNotRead) {
    ASSERT_EQ(mkdir(history().c_str(), 0755), 0);
    for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
        SCOPED_TRACE(c.name);
        const testsupport::SpecialFile special(c.kind, history("map"));
        ASSERT_TRUE(special.made());
        const int before = stack().count();
        int stored = 0;
        EXPECT_TRUE(testsupport::returnsWithin([&] { stored = store("Va", "a"); }, testsupport::kRefusalPatience,
                                               special.path()))
            << "the open waited";
        EXPECT_EQ(stored, -1);
        EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117006", "117003"}));
        EXPECT_NE(textAt(before).find(std::strerror(c.error)), std::string::npos) << textAt(before);
        EXPECT_EQ(listing(history()), (std::set<std::string>{"map"}));
    }
}

// --- failures that keep what was stored -------------------------------------------------

TEST_F(VersionStoreTest, ATruncatedVersionFileIsAReadError) {
    makeHistory();
    ASSERT_EQ(store("Va", incompressibleBytes(65536)), 0);
    ASSERT_EQ(truncate(history("0").c_str(), 30000), 0);
    const int before = stack().count();
    EXPECT_EQ(retrieve("Va"), "(failed)");
    EXPECT_EQ(pushedSince(before), (Pushed{"11033", "11031", "117004"}));
}

// A version file whose gzip header is gone is damage: the retrieval names the key, leaves
// the target as it was and no temporary file; an empty version file still gives an empty
// target.
TEST_F(VersionStoreTest, AVersionWithoutItsGzipHeaderIsRefusedAndTheTargetKept) {
    makeHistory();
    ASSERT_EQ(store("Va", "the stored version\r\n"), 0);
    ASSERT_EQ(store("Ve", ""), 0);
    const std::string stream = testsupport::TempDir::read(history("0"));
    dir_.write("base/h/0", stream.substr(10));
    dir_.write("target", "the working file");
    const int before = stack().count();
    EXPECT_EQ(retrieveVersion(base_, "h", "Va", path("target")), -1);
    ASSERT_EQ(pushedSince(before), (Pushed{"11033", "11031", "117004"}));
    EXPECT_NE(textAt(before).find("data error"), std::string::npos) << textAt(before);
    EXPECT_NE(textAt(before + 2).find("Va"), std::string::npos) << textAt(before + 2);
    EXPECT_EQ(read("target"), "the working file");
    EXPECT_FALSE(pathExists(dir_.file("target.tmp")));

    stack().clear();
    EXPECT_EQ(retrieveVersion(base_, "h", "Ve", path("target")), 0);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(read("target"), "");
}

// The copy runs out of room over a known key: the old version and the map stay as they were.
TEST_F(VersionStoreTest, AFailedCompressionKeepsTheStoredVersion) {
    makeHistory();
    ASSERT_EQ(store("Va", "old version"), 0);
    const std::string map = mapBytes();
    dir_.write("source", incompressibleBytes(1 << 16));
    const std::string outcome = runWithFileSizeLimit(4096, [&] {
        const int before = stack().count();
        const int result = storeVersion(base_, "h", "Va", path("source"));
        return std::to_string(result) + " " + joined(pushedSince(before));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11030 117003");
    EXPECT_EQ(retrieve("Va"), "old version");
    EXPECT_EQ(mapBytes(), map);
    EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "map"}));
}

// The same over a new key: no numbered file stays, and the next key gets the same number.
TEST_F(VersionStoreTest, AFailedCompressionOfANewKeyLeavesNoFile) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    dir_.write("source", incompressibleBytes(1 << 16));
    const std::string outcome = runWithFileSizeLimit(4096, [&] {
        const int before = stack().count();
        const int result = storeVersion(base_, "h", "Vb", path("source"));
        return std::to_string(result) + " " + joined(pushedSince(before));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11030 117003");
    EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "map"}));
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
    ASSERT_EQ(store("Vc", "c"), 0);
    EXPECT_TRUE(pathExists(history("1")));
}

// The map cannot be saved ("map.tmp" is taken by a directory): the new key's file goes again
// and the old map stays whole.
TEST_F(VersionStoreTest, AMapThatCannotBeSavedKeepsTheOldMap) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    ASSERT_EQ(mkdir(history("map.tmp").c_str(), 0755), 0);
    const int before = stack().count();
    EXPECT_EQ(store("Vb", "b"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117007", "117003"}));
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
    EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "map", "map.tmp"}));
    EXPECT_EQ(retrieve("Va"), "a");
}

// Removal whose map cannot be saved keeps the entry and the version file.
TEST_F(VersionStoreTest, ARemovalWhoseMapCannotBeSavedKeepsTheVersion) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    ASSERT_EQ(mkdir(history("map.tmp").c_str(), 0755), 0);
    const int before = stack().count();
    EXPECT_EQ(removeVersion(base_, "h", "Va"), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117007", "117005"}));
    EXPECT_EQ(retrieve("Va"), "a");
}

// A version file that is already gone still leaves the removal a success, after its messages.
TEST_F(VersionStoreTest, RemovingAVersionWhoseFileIsGoneSucceeds) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    ASSERT_EQ(unlink(history("0").c_str()), 0);
    const int before = stack().count();
    EXPECT_EQ(removeVersion(base_, "h", "Va"), 0);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11027"}));
    EXPECT_EQ(mapBytes(), "1\n");
}

// --- keys and numbers the map must read back --------------------------------------------

// A counter line that is no number reads as 0; the next key must not take a file that an
// entry already names.
TEST_F(VersionStoreTest, ANewKeyNeverTakesAnotherKeysFile) {
    makeHistory();
    ASSERT_EQ(store("Vx", "x's version"), 0);
    writeMap("abc\n0|Vx\n");
    ASSERT_EQ(store("Vn", "new"), 0);
    EXPECT_TRUE(pathExists(history("1")));
    EXPECT_EQ(retrieve("Vx"), "x's version");
    EXPECT_EQ(retrieve("Vn"), "new");
    const std::string map = mapBytes();
    EXPECT_EQ(map.substr(0, 2), "2\n") << map;
}

TEST_F(VersionStoreTest, AKeyTheMapCouldNotReadBackIsRefused) {
    makeHistory();
    ASSERT_EQ(store("Va", "a"), 0);
    const std::string map = mapBytes();
    // An entry line "1|" + key + LF may take 511 characters: a key of 508.
    const std::string refused[] = {std::string(520, 'k'), std::string(509, 'k'), "V\nx", "V\rx",
                                   "Va\n"};
    for (const std::string& key : refused) {
        SCOPED_TRACE(key.size());
        const int before = stack().count();
        EXPECT_EQ(store(key, "refused"), -1);
        EXPECT_EQ(pushedSince(before), (Pushed{"117012", "117003"}));
        EXPECT_NE(textAt(before).find("511"), std::string::npos);
        EXPECT_EQ(mapBytes(), map);
        EXPECT_EQ(listing(history()), (std::set<std::string>{"0", "map"}));
    }
    const std::string longest(508, 'k');
    ASSERT_EQ(store(longest, "longest"), 0);
    ASSERT_EQ(store("Vlater", "later"), 0);
    EXPECT_EQ(retrieve(longest), "longest");
    EXPECT_EQ(retrieve("Vlater"), "later");
}

}  // namespace

}  // namespace version_store_test
