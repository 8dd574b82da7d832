// Tests of the conversion's reads of the edit-history program's modules: every edit of
// generated histories read as the program's own extraction writes it, the files held while one
// module is read and read again after a release or for another module, the edit names, and
// the program's messages for a module that cannot be read.
#include "convert/ModuleReader.h"

#include "base/ExceptionHandler.h"
#include "convert/EditHistory.h"
#include "convert/RecordFile.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace module_reader_test {

namespace {

using fsctest::FscTest;
using fsctest::HistoryFixture;
using fsctest::Lines;
using testsupport::TempDir;

class ModuleReaderTest : public FscTest {
protected:
    // What the program's own run writes for edit spec of module, as the conversion ran it
    // before, or "(failed)" with the program's error texts.
    std::string programExtract(const std::string& module, const std::string& spec) {
        const std::string target = work_.file("out");
        ::unlink(target.c_str());
        ExceptionHandler::instance().clear();
        if (fsctest::runArguments({module, "-e", spec, "-o", target, "-fw", "-p", store_.path(), "-v", "0"}) != 0) {
            return "(failed)" + ::testing::PrintToString(fsctest::errorMessages());
        }
        return TempDir::read(target);
    }

    // The same through ModuleReader::extract, from the storage directory store (store_ by
    // default).
    std::string read(const std::string& module, const std::string& spec) { return read(store_, module, spec); }
    std::string read(const TempDir& store, const std::string& module, const std::string& spec) {
        ExceptionHandler::instance().clear();
        std::string text = "stale";
        const std::string shown = work_.file("out");
        ::unlink(shown.c_str());
        const int status = ModuleReader::extract(String(store.path().c_str()), String(module.c_str()),
                                                 String(spec.c_str()), shown.c_str(), text);
        EXPECT_EQ(::access(shown.c_str(), F_OK), -1) << "the shown file was written";
        if (status != 0) {
            EXPECT_TRUE(text.empty()) << text.size() << " bytes of a failed extraction kept";
            return "(failed)" + ::testing::PrintToString(fsctest::errorMessages());
        }
        return text;
    }

    std::vector<std::string> names(const std::string& module) {
        std::vector<std::string> found;
        if (ModuleReader::editNames(String(store_.path().c_str()), String(module.c_str()), found) != 0) {
            found.push_back("(failed)");
        }
        return found;
    }

    // Writes a module of four edits, each larger than two of the reads below, then reads every
    // edit through ModuleReader while its whole-file reads go through hook: each must read byte
    // for byte as the program extracts it. windowsAdded: how many more files were then read by
    // their descriptors.
    void readEveryEditThrough(ModuleReader::WholeRead hook, unsigned seed, long& windowsAdded);

    void TearDown() override {
        ModuleReader::release();
        ModuleReader::lowerHoldLimitForTests(0);
        ModuleReader::setWholeReadForTests(nullptr);
        FscTest::TearDown();
    }

    // Whether an error text of the stack holds part.
    static bool anErrorHolds(const std::string& part) {
        const std::vector<std::string> texts = fsctest::errorTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&part](const std::string& text) { return text.find(part) != std::string::npos; });
    }

    TempDir store_;
    TempDir work_;
};

// Histories of several edits, each edit read in turn from the files held, in upper and lower
// case, and across two modules read by turns: byte for byte the program's extraction.
TEST_F(ModuleReaderTest, EveryEditReadsAsTheProgramExtractsIt) {
    std::mt19937 random(155);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        for (const char* module : {"a", "b"}) {
            std::vector<Lines> texts{fsctest::randomLines(random, 40, 8)};
            for (int n = 1; n < 6; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 8));
            const fsctest::ModuleFiles files = fsctest::moduleOf(texts);
            fsctest::writeModule(store_, module, files.history, files.source);
        }
        ModuleReader::release();
        for (int n = 1; n <= 6; ++n) {
            for (const char* module : {"a", "b"}) {
                const std::string spec = std::to_string(n);
                const std::string expected = programExtract(module, spec);
                ASSERT_EQ(expected.rfind("(failed)", 0), std::string::npos) << expected;
                EXPECT_EQ(read(module, spec), expected) << module << " edit " << n;
                EXPECT_TRUE(ModuleReader::holds(String(store_.path().c_str()), String(module)));
            }
        }
    }
}

// The files of a module are read once while it is held: a change on disk shows only after a
// release (or once another module was read), and then as the program meets it.
TEST_F(ModuleReaderTest, HeldFilesStandForTheModuleUntilReleased) {
    const fsctest::ModuleFiles first = fsctest::moduleOf({{"old"}, {"one", "two"}});
    const fsctest::ModuleFiles second = fsctest::moduleOf({{"x"}, {"y"}, {"z", "zz"}});
    fsctest::writeModule(store_, "m", first.history, first.source);
    fsctest::writeModule(store_, "other", second.history, second.source);
    ASSERT_EQ(read("m", "2"), "one\ntwo\n");
    fsctest::writeModule(store_, "m", second.history, second.source);
    EXPECT_EQ(read("m", "1"), "old\n");
    ModuleReader::release();
    EXPECT_FALSE(ModuleReader::holds(String(store_.path().c_str()), String("m")));
    EXPECT_EQ(read("m", "3"), "z\nzz\n");
    fsctest::writeModule(store_, "m", first.history, first.source);
    EXPECT_EQ(read("other", "3"), "z\nzz\n");
    EXPECT_EQ(read("m", "2"), "one\ntwo\n");
    // A module of the same name in another storage directory is another module: its own files
    // are read, not those held.
    TempDir elsewhere;
    fsctest::writeModule(elsewhere, "m", second.history, second.source);
    EXPECT_EQ(read(elsewhere, "m", "2"), "y\n");
    EXPECT_FALSE(ModuleReader::holds(String(store_.path().c_str()), String("m")));
    EXPECT_EQ(read("m", "2"), "one\ntwo\n");
}

TEST_F(ModuleReaderTest, AModuleThatCannotBeReadFailsWithTheProgramsMessages) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"});
    history.edit(fsctest::latestEditLines(2), "v2");
    store_.write("bad.e", history.bytes().substr(0, 20));
    store_.write("bad.s", "B 2\ntext\n");
    fsctest::writeModule(store_, "nosource", history.bytes(), "");
    ::unlink(store_.file("nosource.s").c_str());
    fsctest::writeModule(store_, "good", history.bytes(), "B 2\ntext\n");
    // An older edit that copies more lines than the source holds: it fails after more lines
    // were written than one window of the output holds.
    HistoryFixture cut;
    cut.edit({"B 1", HistoryFixture::id(), "C 99999 1 0", "T x", "E 1 1 0"});
    cut.edit(fsctest::latestEditLines(2));
    std::string longSource = "B 2\n";
    while (longSource.size() < 4 * static_cast<std::size_t>(RecordFile::kWindowSize)) longSource += "a line of the source\n";
    fsctest::writeModule(store_, "cut", cut.bytes(), longSource);
    // A history that cannot be opened for another reason than its absence (a folder at its
    // name), beside a source that is missing: the history's own error is told, not the source's.
    ASSERT_EQ(::mkdir(store_.file("folder.e").c_str(), 0700), 0);
    // A header whose position table lies beyond the end of the file and of its last window.
    std::string far = history.bytes();
    far.replace(0, kHeaderLineLength, "H 000001 000002 000000 000000100000\n");
    fsctest::writeModule(store_, "far", far, "B 2\ntext\n");
    struct Case {
        const char* module;
        const char* spec;
    };
    const Case cases[] = {{"missing", "1"}, {"bad", "2"}, {"nosource", "2"}, {"good", "3"}, {"good", "vnone"},
                          {"a/b", "1"}, {"cut", "1"}, {"folder", "1"}, {"far", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.spec);
        const std::string expected = programExtract(c.module, c.spec);
        ASSERT_EQ(expected.rfind("(failed)", 0), 0u) << expected;
        ModuleReader::release();
        EXPECT_EQ(read(c.module, c.spec), expected);
        // Again with the module's files held from a read before.
        EXPECT_EQ(read(c.module, c.spec), expected);
    }
    EXPECT_EQ(read("good", "v2"), "text\n");
}

// The names of the position table, latest edit first, each once for every edit it names:
// alike from the history file and from the files held.
TEST_F(ModuleReaderTest, EditNamesComeFromTheFilesHeldOrTheHistory) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"}, "v1 first");
    history.edit({"B 2", HistoryFixture::id(), "E 2 0 0"});
    history.edit(fsctest::latestEditLines(3), "v3 v1");
    fsctest::writeModule(store_, "m", history.bytes(), "B 3\ntext\n");
    const std::vector<std::string> expected{"v3", "v1", "v1", "first"};
    const std::string upper = programExtract("m", "FIRST");
    ASSERT_EQ(upper, programExtract("m", "first"));
    EXPECT_EQ(names("m"), expected);
    ASSERT_EQ(read("m", "v3"), "text\n");
    // An edit named in upper case, as the program's command line takes it: in lower case.
    EXPECT_EQ(read("m", "V3"), "text\n");
    EXPECT_EQ(read("m", "FIRST"), upper);
    store_.write("m.e", "damaged");
    EXPECT_EQ(names("m"), expected);
    ModuleReader::release();
    EXPECT_EQ(names("m"), std::vector<std::string>{"(failed)"});
    EXPECT_GT(ExceptionHandler::instance().count(), 0);
}

// The storage directory is looked at when a module's files are read, not for a module held: a
// module held reads from its files though its directory is gone by now, and once released
// the read fails with the program's own messages for a directory that is not there.
TEST_F(ModuleReaderTest, TheStorageDirectoryIsCheckedWhenTheModulesFilesAreRead) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two"}});
    fsctest::writeModule(store_, "m", files.history, files.source);
    ASSERT_EQ(read("m", "2"), "two\n");
    const std::string aside = work_.file("aside");
    ASSERT_EQ(::rename(store_.path().c_str(), aside.c_str()), 0);
    EXPECT_EQ(read("m", "1"), "one\n");
    ModuleReader::release();
    const std::string expected = programExtract("m", "1");
    const std::string failed = read("m", "1");
    ASSERT_EQ(::rename(aside.c_str(), store_.path().c_str()), 0);
    ASSERT_EQ(expected.rfind("(failed)", 0), 0u) << expected;
    EXPECT_EQ(failed, expected);
}

// The descriptors of this process.
long openDescriptors() {
    long count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.is_symlink() ? 1 : 0;
    return count;
}

// Files larger than the hold limit are held by their descriptors and read window by window:
// every edit still reads as the program's extraction writes it, the two descriptors stay open
// while the module is held, and a release closes them.
TEST_F(ModuleReaderTest, FilesTooLargeToHoldAreReadByTheirWindowsAsTheProgramReadsThem) {
    std::mt19937 random(163);
    Lines first;
    for (int i = 0; i < 1500; ++i) first.push_back("a line long enough to fill windows soon, " + std::to_string(i % 97));
    std::vector<Lines> texts{first};
    for (int n = 1; n < 5; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 40));
    const fsctest::ModuleFiles files = fsctest::moduleOf(texts);
    ASSERT_GT(files.history.size(), 2u * RecordFile::kWindowSize);
    ASSERT_GT(files.source.size(), 2u * RecordFile::kWindowSize);
    fsctest::writeModule(store_, "big", files.history, files.source);
    std::vector<std::string> expected;
    for (int n = 1; n <= 5; ++n) expected.push_back(programExtract("big", std::to_string(n)));
    ModuleReader::lowerHoldLimitForTests(static_cast<std::int64_t>(std::min(files.history.size(), files.source.size())) - 1);
    const long before = openDescriptors();
    const long windowed = ModuleReader::filesReadByWindows();
    for (int n = 5; n >= 1; --n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(expected[n - 1].rfind("(failed)", 0), std::string::npos) << expected[n - 1];
        EXPECT_EQ(read("big", std::to_string(n)), expected[n - 1]);
        EXPECT_EQ(openDescriptors(), before + 2);
    }
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 2) << "the module was held once";
    EXPECT_EQ(names("big"), std::vector<std::string>{});
    ModuleReader::release();
    EXPECT_EQ(openDescriptors(), before);
    // At the default limit the same module is held whole.
    ModuleReader::lowerHoldLimitForTests(0);
    EXPECT_EQ(read("big", "2"), expected[1]);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 2);
    // A file of exactly the limit is held whole too.
    ModuleReader::release();
    ModuleReader::lowerHoldLimitForTests(static_cast<std::int64_t>(std::max(files.history.size(), files.source.size())));
    EXPECT_EQ(read("big", "3"), expected[2]);
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 2) << "a file of the hold limit held by its descriptor";
    // A module not held is read for its names through its history's windows, not held whole.
    ModuleReader::release();
    ModuleReader::lowerHoldLimitForTests(0);
    EXPECT_EQ(names("big"), std::vector<std::string>{});
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 3) << "the names read from the history held whole";
    EXPECT_EQ(openDescriptors(), before);
}

// The size of the one block the failing read below gives before it fails.
constexpr off_t kReadBeforeFailing = 4096;

// A read of a file to be held whole that gives the file's first block, then fails with EIO.
ssize_t failAfterFirstBlock(int descriptor, void* buffer, std::size_t size) {
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    if (at < 0 || at >= kReadBeforeFailing) {
        errno = EIO;
        return -1;
    }
    return ::read(descriptor, buffer, std::min(size, static_cast<std::size_t>(kReadBeforeFailing - at)));
}

void ModuleReaderTest::readEveryEditThrough(ModuleReader::WholeRead hook, unsigned seed, long& windowsAdded) {
    windowsAdded = -1;
    std::mt19937 random(seed);
    Lines first;
    for (int i = 0; i < 400; ++i) first.push_back("a line of the first edit, " + std::to_string(i));
    std::vector<Lines> texts{first};
    for (int n = 1; n < 4; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 20));
    const fsctest::ModuleFiles files = fsctest::moduleOf(texts);
    ASSERT_GT(files.history.size(), 2u * kReadBeforeFailing);
    fsctest::writeModule(store_, "m", files.history, files.source);
    std::vector<std::string> expected;
    for (int n = 1; n <= 4; ++n) expected.push_back(programExtract("m", std::to_string(n)));
    const long windowed = ModuleReader::filesReadByWindows();
    ModuleReader::setWholeReadForTests(hook);
    for (int n = 4; n >= 1; --n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(expected[n - 1].rfind("(failed)", 0), std::string::npos) << expected[n - 1];
        EXPECT_EQ(read("m", std::to_string(n)), expected[n - 1]);
    }
    ModuleReader::setWholeReadForTests(nullptr);
    windowsAdded = ModuleReader::filesReadByWindows() - windowed;
}

// A read that fails part way through a file to be held whole: what it read is not taken for the
// file, which the program then reads by its descriptor, so every edit still reads byte for byte
// as the program extracts it.
TEST_F(ModuleReaderTest, AReadThatFailsPartWayThroughAFileHoldsNoPartOfIt) {
    long windowsAdded = 0;
    readEveryEditThrough(&failAfterFirstBlock, 166, windowsAdded);
    EXPECT_EQ(windowsAdded, 2) << "both files held by their descriptors";
}

// A read of a file to be held whole that is interrupted by a signal before every other read.
ssize_t interruptEveryOtherRead(int descriptor, void* buffer, std::size_t size) {
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return ::read(descriptor, buffer, std::min(size, static_cast<std::size_t>(kReadBeforeFailing)));
}

// An interrupted read is no failure: it is made again, and the files are still held whole
// (none falls back to reads by its descriptor) and read as the program extracts them.
TEST_F(ModuleReaderTest, AnInterruptedReadIsMadeAgainAndTheFileIsStillHeldWhole) {
    long windowsAdded = -1;
    readEveryEditThrough(&interruptEveryOtherRead, 182, windowsAdded);
    EXPECT_EQ(windowsAdded, 0);
}

// A history or source file that is no regular file fails the read at once, never waiting on
// it (a FIFO without a writer among them): the refusal names the file and its kind, and the
// program's own message for a file it cannot open follows. Names are read the same way.
TEST_F(ModuleReaderTest, AModuleFileThatIsNoRegularFileFailsAtOnceWithItsKind) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two"}});
    for (const char* extension : {".e", ".s"}) {
        for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
            SCOPED_TRACE(std::string(c.name) + " at " + extension);
            ModuleReader::release();
            fsctest::writeModule(store_, "m", files.history, files.source);
            const std::string path = store_.file(std::string("m") + extension);
            ASSERT_EQ(::unlink(path.c_str()), 0);
            const testsupport::SpecialFile special(c.kind, path);
            ASSERT_TRUE(special.made());
            std::string result;
            const bool inTime = testsupport::returnsWithin([&] { result = read("m", "1"); },
                                                           testsupport::kRefusalPatience, path);
            EXPECT_TRUE(inTime) << "the read waited";
            EXPECT_EQ(result.rfind("(failed)", 0), 0u) << result;
            EXPECT_TRUE(anErrorHolds("The file '" + path + "' is a " + c.name + ", not a regular file")) << result;
            const std::string own = std::string(extension) == ".e" ? "Cannot open edit history file \"" + path + "\""
                                                                   : "Cannot open source file \"" + path + "\"";
            EXPECT_TRUE(anErrorHolds(own)) << result;
            if (std::string(extension) != ".e") continue;
            ModuleReader::release();
            ExceptionHandler::instance().clear();
            std::vector<std::string> found;
            EXPECT_TRUE(testsupport::returnsWithin([&] { found = names("m"); }, testsupport::kRefusalPatience, path));
            EXPECT_EQ(found, std::vector<std::string>{"(failed)"});
            EXPECT_TRUE(anErrorHolds("The file '" + path + "' is a " + c.name + ", not a regular file"));
        }
    }
}

// A history or source file larger than the formats can address is refused with its size
// before anything of it is read, whatever its first bytes hold.
TEST_F(ModuleReaderTest, AModuleFileBeyondWhatTheFormatsAddressIsRefusedWithItsSize) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two"}});
    const auto beyond = static_cast<off_t>(ModuleReader::kLargestAddressable) + 1;
    for (const char* extension : {".e", ".s"}) {
        SCOPED_TRACE(extension);
        ModuleReader::release();
        fsctest::writeModule(store_, "m", files.history, files.source);
        const std::string path = store_.file(std::string("m") + extension);
        ASSERT_EQ(::truncate(path.c_str(), beyond), 0) << "the file stays sparse";
        const std::string result = read("m", "1");
        EXPECT_EQ(result.rfind("(failed)", 0), 0u) << result;
        EXPECT_TRUE(anErrorHolds("The file '" + path + "' is 2147483648 bytes long, more than the 2147483647 bytes"))
            << result;
        // The program's own message of the open it could not make, under the reason "too large".
        const std::string own = std::string(extension) == ".e" ? "Cannot open edit history file \"" + path + "\""
                                                               : "Cannot open source file \"" + path + "\"";
        EXPECT_TRUE(anErrorHolds(own)) << result;
        EXPECT_TRUE(anErrorHolds(std::strerror(EFBIG))) << result;
        ::unlink(path.c_str());
    }
}

// The file that the read below makes grow, and by how many bytes, once.
struct Growth {
    std::string path;
    std::size_t bytes = 0;
};

Growth& growth() {
    static Growth state;
    return state;
}

// A read of a file to be held whole that first makes the growth's file longer, as another
// writer would while the file is read.
ssize_t growBeforeTheFirstRead(int descriptor, void* buffer, std::size_t size) {
    if (growth().bytes != 0) {
        std::ofstream(growth().path, std::ios::app) << std::string(growth().bytes, '\n');
        growth().bytes = 0;
    }
    return ::read(descriptor, buffer, size);
}

// A history within the hold limit when it was opened that grows past it while it is read is
// not held cut at the limit: it is held by its descriptor, and the program reads what is there.
TEST_F(ModuleReaderTest, AFileThatGrowsPastTheHoldLimitWhileItIsReadIsHeldByItsDescriptor) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two"}});
    fsctest::writeModule(store_, "m", files.history, files.source);
    const std::size_t limit = files.history.size() + files.source.size();
    ModuleReader::lowerHoldLimitForTests(static_cast<std::int64_t>(limit));
    growth() = Growth{store_.file("m.e"), 2 * limit};
    const long windowed = ModuleReader::filesReadByWindows();
    ModuleReader::setWholeReadForTests(&growBeforeTheFirstRead);
    read("m", "1");
    ModuleReader::setWholeReadForTests(nullptr);
    EXPECT_EQ(growth().bytes, 0u) << "the file did not grow";
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 1) << "the history, and only it, held by its descriptor";
}

// The history that the read below writes, once, into its file (empty until then).
struct Filling {
    std::string path;
    std::string bytes;
};

Filling& filling() {
    static Filling state;
    return state;
}

// A read of a file to be held whole that first writes the filling's bytes into its file, as a
// writer would that had just made it when it was opened.
ssize_t fillBeforeTheFirstRead(int descriptor, void* buffer, std::size_t size) {
    if (!filling().bytes.empty()) {
        std::ofstream(filling().path, std::ios::app) << filling().bytes;
        filling().bytes.clear();
    }
    return ::read(descriptor, buffer, size);
}

// A history empty when it was opened and written before it is read is held whole with what the
// read finds, as a file that grows within the hold limit is: its edits read as the program
// extracts them from the file written.
TEST_F(ModuleReaderTest, AFileEmptyWhenOpenedAndWrittenBeforeItIsReadIsHeldWithWhatItHolds) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two", "lines"}});
    fsctest::writeModule(store_, "m", "", files.source);
    filling() = Filling{store_.file("m.e"), files.history};
    const long windowed = ModuleReader::filesReadByWindows();
    ModuleReader::setWholeReadForTests(&fillBeforeTheFirstRead);
    const std::string first = read("m", "1");
    ModuleReader::setWholeReadForTests(nullptr);
    ASSERT_TRUE(filling().bytes.empty()) << "the file was not written";
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed) << "both files held whole";
    EXPECT_EQ(first, "one\n");
    EXPECT_EQ(read("m", "2"), programExtract("m", "2"));
}

// The hold limit is the largest size held whole: a history of exactly that size is held whole,
// one a byte larger by its descriptor (the smaller source whole in both); the limit lowered to
// 0 is the default limit again, under which both are held whole.
TEST_F(ModuleReaderTest, AFileOfExactlyTheHoldLimitIsHeldWhole) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one", "two", "three"}, {"four"}});
    fsctest::writeModule(store_, "m", files.history, files.source);
    const auto size = static_cast<std::int64_t>(files.history.size());
    ASSERT_LT(static_cast<std::int64_t>(files.source.size()), size - 1);
    struct Case {
        std::int64_t limit;
        long byWindows;
    };
    for (const Case& c : {Case{size, 0}, Case{size - 1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.limit);
        ModuleReader::lowerHoldLimitForTests(size);
        ModuleReader::lowerHoldLimitForTests(c.limit);
        ModuleReader::release();
        const long windowed = ModuleReader::filesReadByWindows();
        EXPECT_EQ(read("m", "2"), "four\n");
        EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + c.byWindows);
    }
}

// A history of exactly the largest size the formats address is no refusal: it is read (by its
// windows, far beyond the hold limit) as any other, and no 195091 is pushed.
TEST_F(ModuleReaderTest, AModuleFileOfTheLargestSizeTheFormatsAddressIsRead) {
    const fsctest::ModuleFiles files = fsctest::moduleOf({{"one"}, {"two"}});
    fsctest::writeModule(store_, "m", files.history, files.source);
    const std::string path = store_.file("m.e");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(ModuleReader::kLargestAddressable)), 0)
        << "the file stays sparse";
    const long windowed = ModuleReader::filesReadByWindows();
    read("m", "1");
    EXPECT_FALSE(anErrorHolds("bytes long, more than")) << ::testing::PrintToString(fsctest::errorTexts());
    EXPECT_EQ(ModuleReader::filesReadByWindows(), windowed + 1) << "the history held by its descriptor";
    ::unlink(path.c_str());
}

}  // namespace

}  // namespace module_reader_test
