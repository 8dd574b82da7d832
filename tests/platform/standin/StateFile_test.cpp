// Tests of the stand-in's state file: the lock that keeps a second stand-in off, the removal
// of leftovers, the modes of what it creates, saving and loading a state with its owners, a
// file of the first format, the refusals of files and directories it must not trust (each
// leaving the file exactly as it was; a file beyond the size bound refused by its size, before
// the parser), the largest state it writes, symbolic links, and the configured path.
#include "platform/standin/StateFile.h"

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/ORB_stream.h"
#include "platform/standin/ServiceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <ostream>
#include <string>

#include <rpc/xdr.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace state_file_test {

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The handler is one object shared by the whole process, so messages stay in it until someone
// clears it. Tests that count messages or look at the last one depend on the clearing in the
// fixture.
ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// Keeps the permission bits together with the set-id and sticky bits and drops the file type, so a
// directory of mode 01777 gives 01777 and not 0777. It follows symbolic links. A path that cannot
// be examined gives -1, which equals no mode.
int modeOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Two definitions: one acknowledged, one not, with every field set.
DefinitionState sampleState() {
    DefinitionState state;
    // Higher than the highest key, 1005, on purpose: a load that worked the last number out from
    // the definitions would return 1005 and fail the comparison with 1007.
    state.lastNumber = 1007;
    StoredDefinition first;
    first.record = ServerRecord("repo-a", 1000, 1, 0, "tcp", "dbsrv", "dbsrv -p x", "hosta", 0);
    first.acknowledged = true;
    first.owner = 1001;
    StoredDefinition second;
    second.record = ServerRecord("repo-b", 1005, 3, 4, "udp", "srv", "", "hostb", 2);
    // The other definition has a real user number, so a round trip covers both an owner and the
    // value for no owner. Its acknowledged flag keeps the default.
    second.owner = ServiceCaller::kNoUser;
    state.definitions.emplace(1000, first);
    state.definitions.emplace(1005, second);
    return state;
}

// Compares texts by content and not by pointer. The checks are EXPECT and not ASSERT, so one run
// reports every field that differs.
void expectSameRecord(const ServerRecord& a, const ServerRecord& b) {
    EXPECT_STREQ(a.name().chars(), b.name().chars());
    EXPECT_EQ(a.imp(), b.imp());
    EXPECT_EQ(a.vers(), b.vers());
    EXPECT_EQ(a.implemId(), b.implemId());
    EXPECT_EQ(a.policy(), b.policy());
    EXPECT_STREQ(a.protocol().chars(), b.protocol().chars());
    EXPECT_STREQ(a.exe().chars(), b.exe().chars());
    EXPECT_STREQ(a.cmdln().chars(), b.cmdln().chars());
    EXPECT_STREQ(a.host().chars(), b.host().chars());
    EXPECT_EQ(a.life(), b.life());
}

class StateFileTest : public ::testing::Test {
protected:
    // Cleared before the test as well as after it, because other tests of the same process may
    // have left messages that would upset the counts.
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }

    std::string statePath() const { return dir.file("definitions"); }

    // Saves the sample state through a file object that is closed again.
    void writeSample() {
        // The object ends with this function and gives up the lock, without which the caller's own
        // open would be refused. A failing ASSERT here leaves just this helper; the calling test
        // goes on.
        StateFile file;
        ASSERT_EQ(0, file.open(statePath().c_str()));
        ASSERT_EQ(0, file.save(sampleState()));
    }

    TempDir dir;
};

TEST_F(StateFileTest, SavedStateLoadsWithEveryFieldAndTheLastNumber) {
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    ASSERT_EQ(0, file.save(sampleState()));
    DefinitionState loaded;
    ASSERT_EQ(0, file.load(10, loaded));
    EXPECT_EQ(0, errors().count());
    EXPECT_EQ(1007, loaded.lastNumber);
    ASSERT_EQ(2u, loaded.definitions.size());
    const DefinitionState expected = sampleState();
    // Compares by number, after the size check above: two entries expected and two loaded, each
    // expected number present, so no extra definition can hide.
    for (const auto& [number, entry] : expected.definitions) {
        ASSERT_EQ(1u, loaded.definitions.count(number));
        expectSameRecord(entry.record, loaded.definitions.at(number).record);
        EXPECT_EQ(entry.acknowledged, loaded.definitions.at(number).acknowledged);
        EXPECT_EQ(entry.owner, loaded.definitions.at(number).owner);
    }
}

TEST_F(StateFileTest, AFileOfTheFirstFormatLoadsWithTheStandInsUserAsOwner) {
    // The first format: no owner after each definition's acknowledged word.
    std::vector<char> buffer(4096);
    XDR xdr;
    // Encodes by hand into memory, since save writes the current format. The order is tag, version
    // 1, last number 1007, count 2, then each record with its acknowledged word.
    xdrmem_create(&xdr, buffer.data(), static_cast<unsigned>(buffer.size()), XDR_ENCODE);
    const DefinitionState sample = sampleState();
    {
        ORB_ostream out(&xdr);
        out << "zqservices definitions" << 1 << 1007 << 2;
        for (const auto& [number, entry] : sample.definitions) out << entry.record << (entry.acknowledged ? 1 : 0);
        ASSERT_TRUE(out.good());
    }
    // The position is the number of bytes encoded so far. It has to be read before the stream is
    // destroyed, and it cuts the 4096-byte buffer down to the real content.
    const unsigned length = xdr_getpos(&xdr);
    xdr_destroy(&xdr);
    dir.write("definitions", std::string(buffer.data(), length));
    // Sets the mode explicitly, because a load refuses a file that the group or others can read,
    // and the mode from dir.write may depend on the umask.
    ASSERT_EQ(0, chmod(statePath().c_str(), 0600));

    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    DefinitionState loaded;
    ASSERT_EQ(0, file.load(10, loaded)) << errors().count();
    ASSERT_EQ(2u, loaded.definitions.size());
    for (const auto& [number, entry] : sample.definitions) {
        expectSameRecord(entry.record, loaded.definitions.at(number).record);
        // The old format has no owner to read, so the load fills in the effective user of the
        // process for each definition. Number 1005, which has no user in the sample, gets one too.
        EXPECT_EQ(geteuid(), loaded.definitions.at(number).owner);
    }
    // The next save writes the current format, owners included.
    ASSERT_EQ(0, file.save(loaded));
    DefinitionState again;
    ASSERT_EQ(0, file.load(10, again));
    EXPECT_EQ(geteuid(), again.definitions.at(1005).owner);
    // The tag takes bytes 0 to 27 (a length word and 22 characters padded to 24), so the version
    // word is bytes 28 to 31, high byte first. Byte 31 is its low byte: 1 in the file built above,
    // 2 after the save.
    EXPECT_EQ(2, static_cast<unsigned char>(TempDir::read(statePath())[31]));
}

TEST_F(StateFileTest, MissingFileLoadsAsEmptyState) {
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    // Starts from a filled state, so the test shows that the load empties what it is given and
    // does not merely leave it alone.
    DefinitionState loaded = sampleState();
    EXPECT_EQ(0, file.load(10, loaded));
    EXPECT_EQ(0, loaded.lastNumber);
    EXPECT_TRUE(loaded.definitions.empty());
    // Neither open nor load may create the state file; a missing file stays missing until the
    // first save.
    EXPECT_FALSE(fs::exists(statePath()));
}

TEST_F(StateFileTest, CreatesDirectoriesOwnerOnlyAndTheFileWithMode0600) {
    // Two directory levels are missing here, and both have to come out as 0700, not just the
    // innermost one.
    const std::string path = dir.file("state/zqservices/definitions");
    StateFile file;
    ASSERT_EQ(0, file.open(path.c_str()));
    ASSERT_EQ(0, file.save(sampleState()));
    EXPECT_EQ(0700, modeOf(dir.file("state")));
    EXPECT_EQ(0700, modeOf(dir.file("state/zqservices")));
    EXPECT_EQ(0600, modeOf(path));
    EXPECT_EQ(0600, modeOf(path + ".lock"));
}

TEST_F(StateFileTest, SaveLeavesNoFileBesideButTheStateAndTheLock) {
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    ASSERT_EQ(0, file.save(sampleState()));
    // A second save with other content goes through the replacement of an existing file. Comparing
    // the whole set of names afterwards catches a temporary file left by either save.
    ASSERT_EQ(0, file.save(DefinitionState()));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ((std::set<std::string>{"definitions", "definitions.lock"}), names);
}

// Both objects live in one process, so the lock must also hold between two opens of the same
// process. Plain fcntl record locks belong to the process and would let the second open through.
TEST_F(StateFileTest, ASecondOpenOfTheSameFileIsRefusedUntilTheFirstCloses) {
    StateFile first;
    ASSERT_EQ(0, first.open(statePath().c_str()));
    StateFile second;
    EXPECT_EQ(-1, second.open(statePath().c_str()));
    EXPECT_TRUE(errors().contains(122033));
    // A refused open leaves the object closed and without a path, which is why the same object can
    // be opened again below once the first one has closed.
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(second.path().isEmpty());
    first.close();
    // Drops the message of the refused attempt, so the count at the end speaks for the successful
    // open alone.
    errors().clear();
    EXPECT_EQ(0, second.open(statePath().c_str()));
    EXPECT_EQ(0, errors().count());
}

TEST_F(StateFileTest, OpenTwiceOnOneObjectIsRefused) {
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    EXPECT_EQ(-1, file.open(dir.file("other").c_str()));
    EXPECT_TRUE(errors().contains(122039));
    // The refused second open must not disturb the first: the object keeps its original path.
    EXPECT_STREQ(statePath().c_str(), file.path().chars());
}

// What marks a leftover is the prefix made of the state file's own name and ".new-", even with
// nothing after it. A different suffix, or the same suffix on another file's name, is left alone.
TEST_F(StateFileTest, LeftoversOfAnInterruptedSaveAreRemovedAndOtherFilesKept) {
    dir.write("definitions.new-4711-3", "half a state");
    dir.write("definitions.new-", "");
    dir.write("definitions.old", "kept");
    dir.write("other.new-1-1", "kept");
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    EXPECT_FALSE(fs::exists(dir.file("definitions.new-4711-3")));
    EXPECT_FALSE(fs::exists(dir.file("definitions.new-")));
    EXPECT_TRUE(fs::exists(dir.file("definitions.old")));
    EXPECT_TRUE(fs::exists(dir.file("other.new-1-1")));
}

TEST_F(StateFileTest, LeftoversAreNotTouchedWhileAnotherHoldsTheLock) {
    StateFile first;
    ASSERT_EQ(0, first.open(statePath().c_str()));
    // Written after the first open, which would otherwise have removed it as a leftover. The
    // second open must get the lock before it cleans up, or it would delete the temporary file of
    // a save still running in the holder.
    dir.write("definitions.new-99-1", "a save in progress");
    StateFile second;
    EXPECT_EQ(-1, second.open(statePath().c_str()));
    EXPECT_TRUE(fs::exists(dir.file("definitions.new-99-1")));
}

TEST_F(StateFileTest, ADirectoryThatCannotBeMadeRefusesTheOpen) {
    dir.write("plain", "a regular file");
    StateFile file;
    EXPECT_EQ(-1, file.open(dir.file("plain/sub/definitions").c_str()));
    EXPECT_FALSE(file.isOpen());
    // Either number is accepted, as the failure may show at different steps: a path component is a
    // regular file, so nothing can be made or opened below it.
    EXPECT_TRUE(errors().contains(122035) || errors().contains(122034));
}

TEST_F(StateFileTest, ASaveThatCannotWriteIsRefusedAndLeavesTheOldFile) {
    const std::string sub = dir.file("sub");
    const std::string path = sub + "/definitions";
    StateFile file;
    ASSERT_EQ(0, file.open(path.c_str()));
    ASSERT_EQ(0, file.save(sampleState()));
    const std::string before = TempDir::read(path);
    // A regular file where the directory was: no one, not even root, can create a file in it.
    fs::rename(sub, dir.file("away"));
    dir.write("sub", "not a directory");
    EXPECT_EQ(-1, file.save(DefinitionState()));
    ASSERT_GE(errors().count(), 2);
    EXPECT_EQ(SYSERR, errors().at(errors().count() - 2).severity());
    EXPECT_EQ(122028, errors().at(errors().count() - 1).number());
    EXPECT_NE(std::string::npos,
              std::string(errors().at(errors().count() - 1).text().chars()).find(path));
    // The plain file has to go before the directory can take its name back; then the old state is
    // read at its original path and compared byte for byte.
    fs::remove(sub);
    fs::rename(dir.file("away"), sub);
    EXPECT_EQ(before, TempDir::read(path));
}

// The definitions a load in these tests takes at most.
constexpr int kLoadedDefinitions = 10;

// A file the stand-in must not trust: how to spoil a saved sample, the message expected and,
// where one number has several reasons, a part of its text.
struct SpoiledFile {
    const char* what;
    std::function<void(const std::string& path)> spoil;
    // Several kinds of damage share 122031, so those rows also give a reason; where the reason is
    // null, the number alone is checked.
    int number;
    const char* reason = nullptr;
    // Only root can give a file away.
    bool needsRoot = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const SpoiledFile& c, std::ostream* out) {
    *out << c.what;
}

class StateFileRefusalTest : public StateFileTest,
                             public ::testing::WithParamInterface<SpoiledFile> {};

// Saves a good sample, lets the case spoil it, then expects open to succeed and load to fail. The
// refusal must therefore come from the file itself and not from the lock or the directory.
TEST_P(StateFileRefusalTest, RefusesTheLoadAndLeavesTheFileUntouched) {
    if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to chown";
    writeSample();
    GetParam().spoil(statePath());
    struct stat before;
    // Uses lstat so that in the symbolic link case the link itself is compared before and after,
    // not its target.
    ASSERT_EQ(0, lstat(statePath().c_str(), &before));
    const std::string bytes = TempDir::read(statePath());

    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    DefinitionState loaded = sampleState();
    // The spoiled file may still hold 1007 and two definitions, just like the sample. The marker
    // 4242 tells a state left untouched from one that was partly loaded.
    loaded.lastNumber = 4242;
    EXPECT_EQ(-1, file.load(kLoadedDefinitions, loaded));
    // An ASSERT, because the reason check below reads the last message and needs at least one to
    // exist.
    ASSERT_TRUE(errors().contains(GetParam().number)) << GetParam().what;
    if (GetParam().reason != nullptr) {
        const std::string text = errors().at(errors().count() - 1).text().chars();
        EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    }
    EXPECT_EQ(4242, loaded.lastNumber);
    EXPECT_EQ(2u, loaded.definitions.size());

    struct stat after;
    ASSERT_EQ(0, lstat(statePath().c_str(), &after));
    EXPECT_EQ(bytes, TempDir::read(statePath()));
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(before.st_uid, after.st_uid);
    // The modification time reveals a rewrite with identical bytes, which the content comparison
    // would miss.
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

void chmodTo(const std::string& path, mode_t mode) {
    ASSERT_EQ(0, chmod(path.c_str(), mode));
}

// Replaces the file's bytes in place (same file, same mode and owner).
void rewrite(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// The file's bytes followed by zero bytes up to size.
void padTo(const std::string& path, int64_t size) {
    const std::string bytes = TempDir::read(path);
    // Must be strictly smaller: the subtraction below is unsigned and would wrap to a huge length
    // if the file were already longer than size.
    ASSERT_LT(static_cast<int64_t>(bytes.size()), size);
    rewrite(path, bytes + std::string(static_cast<size_t>(size) - bytes.size(), '\0'));
}

constexpr char kNotThisFormat[] = "it is no definitions file of this format";
constexpr char kTooLarge[] = "it is larger than any state the stand-in writes";

// Fields are given by position, so a row that needs root must write nullptr for the reason to
// reach the last field. Mode, owner, content, file type and symbolic link are told apart by their
// numbers.
const SpoiledFile kSpoiledFiles[] = {
    {"readable by others", [](const std::string& p) { chmodTo(p, 0604); }, 122030},
    {"readable by the group", [](const std::string& p) { chmodTo(p, 0640); }, 122030},
    {"writable by others", [](const std::string& p) { chmodTo(p, 0602); }, 122030},
    {"owned by another user",
     [](const std::string& p) { ASSERT_EQ(0, chown(p.c_str(), geteuid() + 4242, -1)); },
     122029, nullptr, true},
    {"garbage", [](const std::string& p) { rewrite(p, "this is no state file at all\n"); },
     122031, kNotThisFormat},
    {"cut short",
     [](const std::string& p) {
         const std::string bytes = TempDir::read(p);
         // The header and its count of two stay whole; the missing 8 bytes belong to the last
         // definition, so the parser fails inside it and not at the header.
         rewrite(p, bytes.substr(0, bytes.size() - 8));
     },
     122031, "a definition is cut short or damaged"},
    {"bytes after the last definition",
     [](const std::string& p) { rewrite(p, TempDir::read(p) + std::string(4, '\0')); }, 122031,
     "bytes follow the last definition"},
    // The parser would refuse it too, for the bytes after the last definition: the size alone
    // must refuse it, before it is read.
    {"one byte beyond the largest state",
     [](const std::string& p) { padTo(p, StateFile::maxFileBytes(kLoadedDefinitions) + 1); }, 122031,
     kTooLarge},
    {"as large as the largest state", [](const std::string& p) { padTo(p, StateFile::maxFileBytes(kLoadedDefinitions)); },
     122031, "bytes follow the last definition"},
    {"more definitions than allowed",
     [](const std::string& p) {
         std::string bytes = TempDir::read(p);
         // The count word follows the tag (4 + 24 bytes), the version and the last number.
         bytes[36] = 0;
         bytes[37] = 0;
         bytes[38] = 0;
         // The count now reads 0, 0, 0, 11, high byte first: one more than the ten the load takes.
         // The file still holds two definitions, so the expected reason shows that the count is
         // refused before any definition is read.
         bytes[39] = 11;
         rewrite(p, bytes);
     },
     122031, "its header is damaged"},
    {"empty", [](const std::string& p) { rewrite(p, ""); }, 122031, kNotThisFormat},
    {"a directory",
     [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
     },
     122037},
    {"a symbolic link",
     [](const std::string& p) {
         // The target is the intact sample, which would load if the link were followed. Its name
         // does not begin with "definitions.new-", so open does not remove it as a leftover.
         fs::rename(p, p + "-target");
         fs::create_symlink(p + "-target", p);
     },
     122049},
};

INSTANTIATE_TEST_SUITE_P(Spoiled, StateFileRefusalTest, ::testing::ValuesIn(kSpoiledFiles));

// The bound leaves room for the largest state the stand-in writes: as many definitions as the
// load takes, each with every text of the longest length kept.
TEST_F(StateFileTest, TheLargestStateTheStandInWritesLoads) {
    const std::string longest(ServiceText::kMaxBytes, 'x');
    const char* text = longest.c_str();
    DefinitionState state;
    state.lastNumber = 2000;
    for (int i = 0; i < kLoadedDefinitions; ++i) {
        StoredDefinition entry;
        // All five texts (name, protocol, executable, command line and host) have the greatest
        // length. The numbers run from 1000 to 1009, below the last number of 2000.
        entry.record = ServerRecord(text, 1000 + i, 1, 0, text, text, text, text, 0);
        entry.acknowledged = true;
        entry.owner = 1001;
        state.definitions.emplace(static_cast<uint16_t>(1000 + i), entry);
    }
    StateFile file;
    ASSERT_EQ(0, file.open(statePath().c_str()));
    ASSERT_EQ(0, file.save(state));
    // The bound is inclusive: a file of exactly this size passes the size check, as the padded
    // case in the refusal table also shows.
    EXPECT_LE(static_cast<int64_t>(fs::file_size(statePath())), StateFile::maxFileBytes(kLoadedDefinitions));
    DefinitionState loaded;
    ASSERT_EQ(0, file.load(kLoadedDefinitions, loaded)) << errors().count();
    ASSERT_EQ(static_cast<size_t>(kLoadedDefinitions), loaded.definitions.size());
    // The last of the ten; a slip in reading any earlier definition would shift the fields of this
    // one.
    expectSameRecord(state.definitions.at(1009).record, loaded.definitions.at(1009).record);
}

TEST_F(StateFileTest, ASymbolicLinkInPlaceOfTheLockFileIsRefused) {
    dir.write("elsewhere", "");
    fs::create_symlink(dir.file("elsewhere"), statePath() + ".lock");
    StateFile file;
    EXPECT_EQ(-1, file.open(statePath().c_str()));
    EXPECT_FALSE(file.isOpen());
    ASSERT_TRUE(errors().contains(122049));
    EXPECT_NE(std::string(errors().at(errors().count() - 1).text().chars()).find("symbolic link"),
              std::string::npos);
    // The link's target must not have been written to through the lock's name.
    EXPECT_EQ("", TempDir::read(dir.file("elsewhere")));
}

// ---- the directory that holds the state ----

// A directory the stand-in must not keep its state in, and the message expected.
struct UntrustedDirectory {
    const char* what;
    mode_t mode;
    int number;
    // Only root can give a directory away.
    bool otherOwner = false;
};

void PrintTo(const UntrustedDirectory& c, std::ostream* out) {
    *out << c.what;
}

class StateDirectoryTest : public StateFileTest,
                           public ::testing::WithParamInterface<UntrustedDirectory> {};

TEST_P(StateDirectoryTest, RefusesTheOpenAndLeavesTheStateUntouched) {
    const UntrustedDirectory& c = GetParam();
    if (c.otherOwner && geteuid() != 0) GTEST_SKIP() << "needs root to chown";
    const std::string sub = dir.file("state");
    const std::string path = sub + "/definitions";
    {
        // Scoped so that the lock is released before the directory is changed. Otherwise the open
        // below could be refused for the lock and not for the directory.
        StateFile file;
        ASSERT_EQ(0, file.open(path.c_str()));
        ASSERT_EQ(0, file.save(sampleState()));
    }
    const std::string bytes = TempDir::read(path);
    ASSERT_EQ(0, chmod(sub.c_str(), c.mode));
    if (c.otherOwner) {
        ASSERT_EQ(0, chown(sub.c_str(), geteuid() + 4242, -1));
    }

    StateFile file;
    EXPECT_EQ(-1, file.open(path.c_str()));
    EXPECT_FALSE(file.isOpen());
    ASSERT_TRUE(errors().contains(c.number)) << c.what;
    EXPECT_NE(std::string(errors().at(errors().count() - 1).text().chars()).find(sub), std::string::npos);
    EXPECT_EQ(bytes, TempDir::read(path));
    // The refusal does not repair the directory either: its mode stays as the case set it.
    EXPECT_EQ(static_cast<int>(c.mode), modeOf(sub));
}

// Write permission for the group or for others is enough for a refusal, and the sticky bit does
// not excuse it. The last row has a fitting mode, so its owner alone is at fault.
const UntrustedDirectory kUntrustedDirectories[] = {
    {"open to everyone", 0777, 122047},
    {"open to everyone, sticky", 01777, 122047},
    {"writable by the group", 0770, 122047},
    {"writable by others only", 0702, 122047},
    {"of another user", 0700, 122048, true},
};

INSTANTIATE_TEST_SUITE_P(Untrusted, StateDirectoryTest, ::testing::ValuesIn(kUntrustedDirectories));

TEST_F(StateFileTest, ADirectoryReadableByOthersIsTrusted) {
    const std::string sub = dir.file("state");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    // The umask can take bits away from the mode given to mkdir; with 077 the directory would be
    // 0700 and the test would prove nothing. Reading and searching by others is accepted, writing
    // is not.
    ASSERT_EQ(0, chmod(sub.c_str(), 0755));
    StateFile file;
    EXPECT_EQ(0, file.open((sub + "/definitions").c_str()));
    EXPECT_EQ(0, errors().count());
}

// ---- the configured path ----

class StateFilePathTest : public StateFileTest {
protected:
    void SetUp() override {
        StateFileTest::SetUp();
        const char* home = std::getenv("HOME");
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // changes HOME. The flag keeps an unset HOME apart from an empty one.
        savedHome = home != nullptr ? home : "";
        hadHome = home != nullptr;
    }
    void TearDown() override {
        // The setting and HOME belong to the process and outlive the test, so both are put back;
        // the test of the default path would otherwise see a path left by another test.
        ZQUBEnvironment::instance()->set(StateFile::kPathSetting, "", ZQVar::RW);
        if (hadHome) {
            setenv("HOME", savedHome.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        StateFileTest::TearDown();
    }

    std::string savedHome;
    bool hadHome = false;
};

// The default is HOME followed by a fixed tail. The directories need not exist for the path to be
// worked out.
TEST_F(StateFilePathTest, DefaultLiesUnderTheHomeDirectory) {
    setenv("HOME", dir.path().c_str(), 1);
    String path;
    ASSERT_EQ(0, StateFile::configuredPath(path));
    EXPECT_EQ(dir.path() + "/.local/state/zqservices/definitions", std::string(path.chars()));
}

TEST_F(StateFilePathTest, TheSettingNamesTheFileWithTildeResolved) {
    setenv("HOME", dir.path().c_str(), 1);
    String path;
    ASSERT_EQ(0, ZQUBEnvironment::instance()->set(StateFile::kPathSetting, "/srv/zq/defs",
                                                  ZQVar::RW));
    ASSERT_EQ(0, StateFile::configuredPath(path));
    EXPECT_STREQ("/srv/zq/defs", path.chars());
    // The setting is read again at each call, so the new value replaces the first. An absolute
    // path is returned as it stands, while "~/" becomes the value of HOME.
    ASSERT_EQ(0, ZQUBEnvironment::instance()->set(StateFile::kPathSetting, "~/zq/defs",
                                                  ZQVar::RW));
    ASSERT_EQ(0, StateFile::configuredPath(path));
    EXPECT_EQ(dir.path() + "/zq/defs", std::string(path.chars()));
}

// Only the plain "~/" form is resolved; a tilde followed by a user's name gives -1 and message
// 122038.
TEST_F(StateFilePathTest, AnotherUsersHomeIsRefused) {
    ASSERT_EQ(0, ZQUBEnvironment::instance()->set(StateFile::kPathSetting, "~root/defs",
                                                  ZQVar::RW));
    String path = "unchanged";
    EXPECT_EQ(-1, StateFile::configuredPath(path));
    EXPECT_TRUE(errors().contains(122038));
}

}  // namespace

}  // namespace state_file_test
