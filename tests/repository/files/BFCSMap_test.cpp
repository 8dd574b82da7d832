// Tests of the version store's map on real map files: the bytes init and save write, how load
// reads lines (at most 511 characters, CR and LF cuts), the numbers newEntry gives, and the
// line limit that keeps every recorded key readable, and that a failed load or save keeps no
// descriptor open.
#include "repository/files/BFCSMap.h"

#include "base/FileOps.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace bfcsmap_test {

namespace {

using namespace storetest;

class BFCSMapTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(mkdir(dir_.file("h").c_str(), 0755), 0);
    }
    void writeMap(const std::string& bytes) const { dir_.write("h/map", bytes); }
    std::string mapBytes() const { return read("h/map"); }

    // The entries of a loaded map, key to version file name.
    static std::map<std::string, std::string> entriesOf(const BFCSMap& map) {
        std::map<std::string, std::string> entries;
        ValueDictIter<String, PathName> it = map.entryIterator();
        for (ValueAssoc<String, PathName>* entry = it.first(); entry != nullptr; entry = it.next()) {
            entries[str(entry->key)] = str(entry->value.name());
        }
        return entries;
    }
};

TEST_F(BFCSMapTest, NamesTheHistoryDirectoryAndTheMapFile) {
    const BFCSMap map(text(""), "h");
    EXPECT_EQ(str(map.historyDirectory()), dir_.file("h"));
    EXPECT_EQ(std::string(map.mapFile().fullName()), dir_.file("h/map"));
    const BFCSMap unnamed(text("h"), "");
    EXPECT_EQ(str(unnamed.historyDirectory()), dir_.file("h"));
    EXPECT_EQ(map.counter(), 0);
    EXPECT_FALSE(pathExists(dir_.file("h/map")));
}

TEST_F(BFCSMapTest, InitWritesTheCounterLineOnly) {
    writeMap("5\n0|Va\n");
    BFCSMap map(text(""), "h");
    EXPECT_EQ(map.init(), 0);
    EXPECT_EQ(mapBytes(), "0\n");
}

TEST_F(BFCSMapTest, InitOfAMissingDirectoryFails) {
    BFCSMap map(text(""), "missing");
    const int before = stack().count();
    EXPECT_EQ(map.init(), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117007"}));
    EXPECT_NE(textAt(before + 1).find(dir_.file("missing/map")), std::string::npos);
}

TEST_F(BFCSMapTest, LoadReadsCounterAndEntries) {
    writeMap("3\r\n0|Va\n2|a|b\r\n1|Vc\r\r\n");
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    EXPECT_EQ(map.counter(), 3);
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(entriesOf(map),
              (std::map<std::string, std::string>{{"Va", "0"}, {"a|b", "2"}, {"Vc", "1"}}));
    PathName file;
    ASSERT_EQ(map.find("a|b", file), 1);
    EXPECT_EQ(std::string(file.fullName()), dir_.file("h/2"));
    EXPECT_EQ(map.find("Vz", file), 0);
}

// A line that with its LF takes more than 511 characters is damage, whatever its rest holds:
// the rest is never read as a line, nor as an entry of its own.
TEST_F(BFCSMapTest, ALineLongerThanOneReadIsDamage) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const std::string fits(508, 'k');  // "0|", 508 characters and the LF: 511
    const Case cases[] = {
        {"a long key", "1\n0|" + std::string(600, 'k') + "\n", false},
        {"a rest that holds a bar", "2\n0|" + std::string(509, 'k') + "1|tail\n", false},
        {"a long counter line", std::string(511, '0') + "7|x\n", false},
        {"one character over", "1\n0|" + fits + "k\n", false},
        {"CR and LF one over", "1\n0|" + fits + "\r\n", false},
        {"exactly one read", "1\n0|" + fits + "\n", true},
        {"exactly one read, last and without LF", "1\n0|" + fits + "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeMap(c.bytes);
        BFCSMap map(text(""), "h");
        const int before = stack().count();
        if (c.loads) {
            ASSERT_EQ(map.load(), 0);
            EXPECT_EQ(map.count(), 1);
            EXPECT_EQ(pushedSince(before), Pushed{});
            continue;
        }
        EXPECT_EQ(map.load(), -1);
        ASSERT_EQ(pushedSince(before), (Pushed{"117008"}));
        EXPECT_NE(textAt(before).find(dir_.file("h/map")), std::string::npos);
    }
}

TEST_F(BFCSMapTest, EntryLinesFitOneRead) {
    struct Case {
        std::string name;
        std::string key;
        bool fits;
    };
    const Case cases[] = {
        {"0", std::string(508, 'k'), true},  // "0|", 508 characters and the LF: 511
        {"0", std::string(509, 'k'), false},
        {"12", std::string(507, 'k'), true},
        {"12", std::string(508, 'k'), false},
        {"0", "", true},
        {"0", "a\nb", false},
        {"0", "a\rb", false},
        {"0", "a|b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "|" + c.key);
        EXPECT_EQ(BFCSMap::entryLineFits(c.name.c_str(), c.key.c_str()), c.fits);
    }
}

TEST_F(BFCSMapTest, SaveWritesTheEntriesInSlotOrderAndReadsBackTheSame) {
    writeMap("0\n");
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    PathName file;
    const char* keys[] = {"Va", "Vb", "Vc", "Vd", "Ve"};
    for (const char* key : keys) EXPECT_EQ(map.newEntry(key, file), 1);
    EXPECT_EQ(map.newEntry("Vc", file), 0);
    EXPECT_EQ(str(file.name()), "2");
    ASSERT_EQ(map.save(), 0);

    std::string expected = "5\n";
    ValueDictIter<String, PathName> it = map.entryIterator();
    for (ValueAssoc<String, PathName>* entry = it.first(); entry != nullptr; entry = it.next()) {
        expected += str(entry->value.name()) + "|" + str(entry->key) + "\n";
    }
    EXPECT_EQ(mapBytes(), expected);
    EXPECT_FALSE(pathExists(dir_.file("h/map.tmp")));
    BFCSMap again(text(""), "h");
    ASSERT_EQ(again.load(), 0);
    EXPECT_EQ(entriesOf(again), entriesOf(map));
    EXPECT_EQ(again.counter(), 5);
}

TEST_F(BFCSMapTest, RemoveForgetsAKeyAndKeepsTheCounter) {
    writeMap("2\n0|Va\n1|Vb\n");
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    EXPECT_TRUE(map.remove("Va"));
    EXPECT_FALSE(map.remove("Va"));
    ASSERT_EQ(map.save(), 0);
    EXPECT_EQ(mapBytes(), "2\n1|Vb\n");
}

// Numbers that an entry names are skipped, whatever the counter line says.
TEST_F(BFCSMapTest, NewEntryTakesTheFirstNumberNoEntryNames) {
    writeMap("1\n1|Va\n2|Vb\n4|Vc\n");
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    PathName file;
    ASSERT_EQ(map.newEntry("Vd", file), 1);
    EXPECT_EQ(str(file.name()), "3");
    EXPECT_EQ(map.counter(), 4);
    ASSERT_EQ(map.newEntry("Ve", file), 1);
    EXPECT_EQ(str(file.name()), "5");
    EXPECT_EQ(map.counter(), 6);
}

// An entry of a damaged map that names the map or a directory names no version file: a
// removal keeps that file, and a store gives its key a file of its own.
TEST_F(BFCSMapTest, AnEntryNamingTheMapOrADirectoryNamesNoVersionFile) {
    struct Case {
        const char* entry;
        const char* storedIn;  // the file newEntry gives the key
    };
    const Case cases[] = {
        {"0|Vk", "0"},    {"...|Vk", "..."}, {"map2|Vk", "map2"}, {"map|Vk", "3"}, {"map.tmp|Vk", "3"},
        {"|Vk", "3"},     {"x/|Vk", "3"},    {".|Vk", "3"},       {"..|Vk", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        writeMap(std::string("3\n") + c.entry + "\n");
        BFCSMap map(text(""), "h");
        ASSERT_EQ(map.load(), 0);
        PathName named;
        ASSERT_EQ(map.find("Vk", named), 1);
        const bool versionFile = str(named.name()) == c.storedIn;
        EXPECT_EQ(map.isVersionFile(named), versionFile);
        PathName file;
        EXPECT_EQ(map.newEntry("Vk", file), versionFile ? 0 : 1);
        EXPECT_EQ(str(file.name()), c.storedIn);
        ASSERT_TRUE(map.remove("Vk"));
        EXPECT_EQ(map.holds(named), !versionFile);
    }
}

// The largest counter gives its number and wraps round to the smallest, never overflowing.
TEST_F(BFCSMapTest, TheCounterWrapsRoundAtItsLargestValue) {
    writeMap(std::to_string(INT_MAX) + "\n");
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    PathName file;
    ASSERT_EQ(map.newEntry("Va", file), 1);
    EXPECT_EQ(str(file.name()), std::to_string(INT_MAX));
    ASSERT_EQ(map.newEntry("Vb", file), 1);
    EXPECT_EQ(str(file.name()), std::to_string(INT_MIN));
}

TEST_F(BFCSMapTest, AFailedSaveKeepsTheOldMap) {
    writeMap("1\n0|Va\n");
    ASSERT_EQ(mkdir(dir_.file("h/map.tmp").c_str(), 0755), 0);
    BFCSMap map(text(""), "h");
    ASSERT_EQ(map.load(), 0);
    PathName file;
    map.newEntry("Vb", file);
    const int before = stack().count();
    EXPECT_EQ(map.save(), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117007"}));
    EXPECT_NE(textAt(before + 1).find(dir_.file("h/map.tmp")), std::string::npos);
    EXPECT_EQ(mapBytes(), "1\n0|Va\n");
}

// A map that cannot be read or written keeps no descriptor of it open: a line longer than one
// read, a line without a bar, a read that fails (a link to the process's own memory file, whose
// reads fail with EIO), a save that runs out of room, by a saved copy or in place.
TEST_F(BFCSMapTest, AFailedLoadOrSaveKeepsNoDescriptorOpen) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: the link to the memory file
    };
    const Case loads[] = {
        {"a long line", "1\n0|" + std::string(600, 'k') + "\n"},
        {"no bar", "1\n0|Va\nbogus\n"},
        {"a failed read", ""},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.what);
        unlink(dir_.file("h/map").c_str());
        if (c.bytes.empty()) {
            ASSERT_EQ(symlink("/proc/self/mem", dir_.file("h/map").c_str()), 0);
        } else {
            writeMap(c.bytes);
        }
        BFCSMap map(text(""), "h");
        const std::size_t open = openDescriptors();
        EXPECT_EQ(map.load(), -1);
        EXPECT_EQ(openDescriptors(), open);
    }
    unlink(dir_.file("h/map").c_str());
    writeMap("1\n0|Va\n");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "saved by a copy");
        const std::string outcome = runWithFileSizeLimit(64, [&] {
            BFCSMap map(text(""), inPlace ? "new" : "h");
            if (inPlace && mkdir(dir_.file("new").c_str(), 0755) != 0) return std::string("no folder");
            const std::size_t open = openDescriptors();
            if ((inPlace ? map.initKeptOpen() : map.load()) != 0) return std::string("not made");
            PathName file;
            for (int i = 0; i < 100; ++i) map.newEntry(String(("Vkey" + std::to_string(i)).c_str()), file);
            const int result = map.save();
            return std::to_string(result) + " " + std::to_string(openDescriptors() - open);
        });
        EXPECT_EQ(outcome, "-1 0");
    }
}

// The writes of a save in place as a test scripts them: the first calls give the answers
// listed (a count: at most that many bytes written; -1: that error), the later ones write at
// most cap bytes each.
struct ScriptedWrites {
    struct Answer {
        ssize_t result;
        int error;
    };
    std::vector<Answer> first;
    std::size_t cap = SIZE_MAX;
    std::size_t calls = 0;
};

ScriptedWrites& script() {
    static ScriptedWrites scripted;
    return scripted;
}

ssize_t scriptedWrite(int descriptor, const void* buffer, std::size_t size, off_t offset) {
    ScriptedWrites& scripted = script();
    const std::size_t call = scripted.calls++;
    if (call < scripted.first.size() && scripted.first[call].result < 0) {
        errno = scripted.first[call].error;
        return -1;
    }
    const std::size_t most = call < scripted.first.size() ? static_cast<std::size_t>(scripted.first[call].result)
                                                          : scripted.cap;
    if (most == 0 && call < scripted.first.size()) errno = scripted.first[call].error;
    return most == 0 ? 0 : ::pwrite(descriptor, buffer, std::min(size, most), offset);
}

// Puts the real write back when the test ends, whatever way it ends.
struct ScriptedWritesUsed {
    explicit ScriptedWritesUsed(const ScriptedWrites& scripted) {
        script() = scripted;
        BFCSMap::setPositionedWriteForTests(&scriptedWrite);
    }
    ~ScriptedWritesUsed() { BFCSMap::setPositionedWriteForTests(nullptr); }
};

// A save in place retries a write that a signal interrupted and goes on after a short one, and
// fails on any other failed write, or one that writes nothing (whatever errno then holds),
// with the system error and 117009, the map put back to the empty map it was made as.
TEST_F(BFCSMapTest, ASaveInPlaceRetriesOnlyAnInterruptedWrite) {
    struct Case {
        const char* what;
        std::vector<ScriptedWrites::Answer> first;
        std::size_t cap;
        int error;  // 0: the save succeeds
    };
    const Case cases[] = {
        {"interrupted, then whole", {{-1, EINTR}}, SIZE_MAX, 0},
        {"interrupted twice after a part", {{3, 0}, {-1, EINTR}, {-1, EINTR}}, SIZE_MAX, 0},
        {"a byte a call", {}, 1, 0},
        {"would block", {{-1, EAGAIN}}, SIZE_MAX, EAGAIN},
        {"no room after a part", {{3, 0}, {-1, ENOSPC}}, SIZE_MAX, ENOSPC},
        {"nothing written, errno left at EINTR", {{0, EINTR}}, SIZE_MAX, EINTR},
    };
    // The lines a save by a copy writes for the same entries.
    BFCSMap copied(text(""), "h");
    PathName file;
    const char* const keys[] = {"Va", "Vb", "a key long enough for several short writes"};
    for (const char* key : keys) copied.newEntry(key, file);
    ASSERT_EQ(copied.save(), 0);
    const std::string lines = mapBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(removeDirectoryTree(text("new"), 1), 0);
        ASSERT_EQ(mkdir(dir_.file("new").c_str(), 0755), 0);
        BFCSMap map(text(""), "new");
        ASSERT_EQ(map.initKeptOpen(), 0);
        for (const char* key : keys) map.newEntry(key, file);
        const ScriptedWritesUsed used(ScriptedWrites{c.first, c.cap, 0});
        const int before = stack().count();
        const int saved = map.save();
        if (c.error == 0) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(pushedSince(before), Pushed{});
            EXPECT_EQ(read("new/map"), lines);
            continue;
        }
        EXPECT_EQ(saved, -1);
        ASSERT_EQ(pushedSince(before), (Pushed{"SYSERR", "117009"}));
        EXPECT_EQ(stack().at(before).number(), c.error);
        EXPECT_EQ(script().calls, c.first.size() + 1) << "the failed write, then the empty map's";
        EXPECT_EQ(read("new/map"), "0\n");
    }
}

// With the standard input closed the map made kept open is descriptor 0, and is a descriptor
// like any other: the save writes the lines in place through it (the map is the file made),
// and it is closed once, by the save, by a second initKeptOpen or by the destructor.
TEST_F(BFCSMapTest, AMapKeptOpenAsDescriptorZeroIsSavedInPlaceAndClosed) {
    const std::string outcome = testsupport::runInChild([&] {
        std::string told;
        const auto closed = [] { return fcntl(0, F_GETFD) == -1 ? "closed" : "open"; };
        const auto inode = [&] {
            struct stat status;
            return lstat(dir_.file("h/map").c_str(), &status) == 0 ? status.st_ino : 0;
        };
        PathName file;
        {
            BFCSMap map(text(""), "h");
            close(0);
            if (map.initKeptOpen() != 0 || fcntl(0, F_GETFD) == -1) return std::string("not made as 0");
            const ino_t made = inode();
            map.newEntry("Va", file);
            const int saved = map.save();
            told += std::to_string(saved) + (inode() == made ? " in place " : " replaced ") + closed();
        }
        {
            BFCSMap map(text(""), "h");
            map.initKeptOpen();
            map.initKeptOpen();
            const int saved = map.save();
            told += ", twice then saved: " + std::to_string(saved) + " " + closed();
        }
        {
            BFCSMap map(text(""), "h");
            map.initKeptOpen();
        }
        return told + ", not saved: " + closed();
    });
    EXPECT_EQ(outcome, "0 in place closed, twice then saved: 0 closed, not saved: closed");
}

// A map loaded before its init then holds what a load of the new file gives, counter 0 and no
// entry, by either init: its save writes only what was recorded since.
TEST_F(BFCSMapTest, AnInitForgetsWhatALoadGaveBefore) {
    for (const bool keptOpen : {false, true}) {
        SCOPED_TRACE(keptOpen ? "initKeptOpen" : "init");
        writeMap("5\n0|Va\n3|Vb\n");
        BFCSMap map(text(""), "h");
        ASSERT_EQ(map.load(), 0);
        ASSERT_EQ(keptOpen ? map.initKeptOpen() : map.init(), 0);
        EXPECT_EQ(map.counter(), 0);
        EXPECT_EQ(map.count(), 0);
        PathName file;
        EXPECT_EQ(map.newEntry("Vc", file), 1);
        EXPECT_EQ(str(file.name()), "0");
        ASSERT_EQ(map.save(), 0);
        EXPECT_EQ(mapBytes(), "1\n0|Vc\n");
    }
}

// The lowest descriptor free, the one the next open takes.
int lowestFreeDescriptor() {
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) close(probe);
    return probe;
}

// The file kept open is closed once: once a save or a second initKeptOpen (whose own map file
// cannot be made: a folder took the map's name) closed it, its descriptor goes to whatever the
// process opens next, and the map's end leaves that open.
TEST_F(BFCSMapTest, TheFileKeptOpenIsClosedOnce) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "made again in vain");
        ASSERT_EQ(removeDirectoryTree(text("h"), 1), 0);
        ASSERT_EQ(mkdir(dir_.file("h").c_str(), 0755), 0);
        int other = -1;
        {
            BFCSMap map(text(""), "h");
            const int kept = lowestFreeDescriptor();
            ASSERT_EQ(map.initKeptOpen(), 0);
            ASSERT_NE(fcntl(kept, F_GETFD), -1) << "the map is not the lowest descriptor";
            if (saved) {
                ASSERT_EQ(map.save(), 0);
            } else {
                ASSERT_EQ(unlink(dir_.file("h/map").c_str()), 0);
                ASSERT_EQ(mkdir(dir_.file("h/map").c_str(), 0755), 0);
                EXPECT_EQ(map.initKeptOpen(), -1);
            }
            other = open(dir_.file("other").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(other, kept);
        }
        EXPECT_NE(fcntl(other, F_GETFD), -1) << "closed by the map's end";
        close(other);
    }
}

// A write that runs out of room fails the save with the old map whole and no "map.tmp" left.
TEST_F(BFCSMapTest, ASaveThatRunsOutOfRoomKeepsTheOldMap) {
    const std::string old = "1\n0|Va\n";
    writeMap(old);
    const std::string outcome = runWithFileSizeLimit(64, [&] {
        BFCSMap map(text(""), "h");
        if (map.load() != 0) return std::string("not loaded");
        PathName file;
        for (int i = 0; i < 100; ++i) map.newEntry(String(("Vkey" + std::to_string(i)).c_str()), file);
        const int before = stack().count();
        const int result = map.save();
        return std::to_string(result) + " " + joined(pushedSince(before));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 117009");
    EXPECT_EQ(mapBytes(), old);
    EXPECT_FALSE(pathExists(dir_.file("h/map.tmp")));
}

// A folder at the map's name takes no rename: the save fails naming the map, the folder stays
// as it was and no "map.tmp" is left.
TEST_F(BFCSMapTest, ASaveWhoseRenameFailsLeavesNoSavedCopy) {
    ASSERT_EQ(mkdir(dir_.file("h/map").c_str(), 0755), 0);
    dir_.write("h/map/inside", "kept\n");
    BFCSMap map(text(""), "h");
    PathName file;
    map.newEntry("Va", file);
    const int before = stack().count();
    EXPECT_EQ(map.save(), -1);
    ASSERT_EQ(pushedSince(before), (Pushed{"SYSERR", "11028", "117010"}));
    EXPECT_NE(textAt(before + 2).find("'" + dir_.file("h/map") + "'"), std::string::npos) << textAt(before + 2);
    EXPECT_FALSE(pathExists(dir_.file("h/map.tmp")));
    EXPECT_EQ(read("h/map/inside"), "kept\n");
}

// The map is made as fopen makes a file: mode 0666 less the umask, by init and by save alike.
TEST_F(BFCSMapTest, TheMapsModeIsWhatTheUmaskLeaves) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const mode_t kept = ::umask(mask);
        BFCSMap map(text(""), "h");
        const int initialised = map.init();
        struct stat status;
        const int initStatus = ::stat(dir_.file("h/map").c_str(), &status);
        const mode_t initMode = status.st_mode & 07777;
        PathName file;
        map.newEntry("Va", file);
        const int saved = map.save();
        const int saveStatus = ::stat(dir_.file("h/map").c_str(), &status);
        ::umask(kept);
        ASSERT_EQ(initialised, 0);
        ASSERT_EQ(initStatus, 0);
        EXPECT_EQ(initMode, 0666 & ~mask);
        ASSERT_EQ(saved, 0);
        ASSERT_EQ(saveStatus, 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(BFCSMapTest, RemoveMapFileDeletesIt) {
    writeMap("0\n");
    BFCSMap map(text(""), "h");
    EXPECT_EQ(map.removeMapFile(), 0);
    EXPECT_FALSE(pathExists(dir_.file("h/map")));
    const int before = stack().count();
    EXPECT_EQ(map.removeMapFile(), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11027"}));
}


// The save's temporary name holding a link, or a file another name shares: the map is saved,
// and what the link or the other name leads to keeps its bytes.
TEST_F(BFCSMapTest, ASaveWritesNothingThroughALinkOrASharedFile) {
    const std::string outside = dir_.write("outside", "precious\n");
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "a shared file" : "a symbolic link");
        writeMap("1\n0|Va\n");
        const std::string temporary = dir_.file("h/map.tmp");
        ASSERT_EQ(hardLink ? ::link(outside.c_str(), temporary.c_str()) : ::symlink(outside.c_str(), temporary.c_str()), 0);
        BFCSMap map(text(""), "h");
        ASSERT_EQ(map.load(), 0);
        PathName file;
        map.newEntry("Vb", file);
        EXPECT_EQ(map.save(), 0) << joined(pushedSince(0));
        EXPECT_EQ(read("outside"), "precious\n");
        EXPECT_EQ(mapBytes().substr(0, 2), "2\n");
        EXPECT_FALSE(pathExists(temporary));
    }
}

// Another name of a file elsewhere at the map's name: the new map is a file of its own.
TEST_F(BFCSMapTest, InitWritesNothingIntoAnotherNameOfAFileAtTheMapsName) {
    const std::string outside = dir_.write("outside", "precious\n");
    ASSERT_EQ(::link(outside.c_str(), dir_.file("h/map").c_str()), 0);
    BFCSMap map(text(""), "h");
    EXPECT_EQ(map.init(), 0) << joined(pushedSince(0));
    EXPECT_EQ(mapBytes(), "0\n");
    EXPECT_EQ(read("outside"), "precious\n");
}

// The map saved where owners are given keeps the owner and group of the map it replaces, which
// may be other than its history folder's.
TEST_F(BFCSMapTest, ASavedMapKeepsTheOwnerOfTheMapItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    // Ids no account has: the history folder's, and the map's own.
    constexpr uid_t kFolderOwner = 12345;
    constexpr gid_t kFolderGroup = 12345;
    constexpr uid_t kMapOwner = 12346;
    constexpr gid_t kMapGroup = 12347;
    writeMap("1\n0|Va\n");
    ASSERT_EQ(::chown(dir_.file("h").c_str(), kFolderOwner, kFolderGroup), 0);
    ASSERT_EQ(::chown(dir_.file("h/map").c_str(), kMapOwner, kMapGroup), 0);
    const OwnerGivingGuard giving;
    BFCSMap map(TreeFolder::byPath(text("h"), &giving));
    ASSERT_EQ(map.load(), 0);
    PathName file;
    map.newEntry("Vb", file);
    ASSERT_EQ(map.save(), 0) << joined(pushedSince(0));
    EXPECT_EQ(mapBytes().substr(0, 2), "2\n");
    struct stat status;
    ASSERT_EQ(::lstat(dir_.file("h/map").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kMapOwner);
    EXPECT_EQ(status.st_gid, kMapGroup);
}

// A new map replaces no link at its name, whether it is kept open or not: the link stays for the
// second too.
TEST_F(BFCSMapTest, InitRefusesALinkAtTheMapsName) {
    const std::string outside = dir_.write("outside", "precious\n");
    ASSERT_EQ(::symlink(outside.c_str(), dir_.file("h/map").c_str()), 0);
    for (const bool keptOpen : {false, true}) {
        SCOPED_TRACE(keptOpen ? "initKeptOpen" : "init");
        BFCSMap map(text(""), "h");
        const int before = stack().count();
        EXPECT_EQ(keptOpen ? map.initKeptOpen() : map.init(), -1);
        EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "117007"}));
        EXPECT_EQ(read("outside"), "precious\n");
    }
}

// A guard that refuses a link at a made file's name, as the conversion's does: its own message.
class LinkRefusingGuard : public TreeGuard {
public:
    // The number the conversion's guard refuses a link with.
    static constexpr int kRefusal = 195081;
    void refuseLink(const TreeDoor& /*door*/) const override { stack().add(ERROR, kRefusal); }
};

// A link at the name of a map file to write, in a guarded folder: the guard's refusal alone is
// said (no failed open after it), and what the link leads to keeps its bytes.
TEST_F(BFCSMapTest, ALinkAtAMapFilesNameInAGuardedFolderIsToldByTheGuardAlone) {
    const std::string outside = dir_.write("outside", "precious\n");
    const LinkRefusingGuard guard;
    for (const bool newMap : {true, false}) {
        const std::string name = dir_.file(newMap ? "h/map" : "h/map.tmp");
        SCOPED_TRACE(name);
        if (!newMap) writeMap("1\n0|Va\n");
        ASSERT_EQ(::symlink(outside.c_str(), name.c_str()), 0);
        BFCSMap map(TreeFolder::byPath(text("h"), &guard));
        const int before = stack().count();
        if (newMap) {
            EXPECT_EQ(map.init(), -1);
        } else {
            ASSERT_EQ(map.load(), 0);
            EXPECT_EQ(map.save(), -1);
        }
        EXPECT_EQ(pushedSince(before), (Pushed{std::to_string(LinkRefusingGuard::kRefusal)}));
        EXPECT_EQ(read("outside"), "precious\n");
        ::unlink(name.c_str());
        stack().clear();
    }
}

}  // namespace

}  // namespace bfcsmap_test
