// Tests of the version store's gzip copies on real files: that they agree with zlib's own gzip
// functions, keep empty files empty, refuse non-empty files that are no gzip stream, and report each failure
// with its messages while a failed compression leaves the target as it was.
#include "repository/files/CompressedCopy.h"

#include "tests/repository/files/VersionStoreFixture.h"
#include "tests/support/SpecialFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace compressed_copy_test {

namespace {

using namespace storetest;

// The bytes of a gzip file as zlib's own reader gives them, or "(failed)".
std::string gunzip(const std::string& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (in == nullptr) return "(failed)";
    std::string bytes;
    char block[8192];
    int got;
    while ((got = gzread(in, block, sizeof block)) > 0) bytes.append(block, got);
    const bool clean = got == 0 && gzclose(in) == Z_OK;
    return clean ? bytes : "(failed)";
}

// Writes bytes through zlib's own gzip writer.
void gzip(const std::string& file, const std::string& bytes) {
    gzFile out = gzopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
}

class CompressedCopyTest : public StoreTest {};

// Writes bytes as the store wrote its version files before it compressed in memory: zlib's
// own gzip writer, fed in blocks of 4,096 bytes.
void gzipInBlocks(const std::string& file, const std::string& bytes) {
    gzFile out = gzopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        const std::string block = bytes.substr(at, 4096);
        ASSERT_EQ(gzwrite(out, block.data(), static_cast<unsigned>(block.size())), static_cast<int>(block.size()));
    }
    ASSERT_EQ(gzclose(out), Z_OK);
}

// Texts of the sizes and kinds a version file holds, in turn, so that each compression after
// the first runs on the stream the one before it left.
std::vector<std::pair<const char*, std::string>> versionTexts() {
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i % 97) + " of a working file\r\n";
    return {{"one byte", "x"},
            {"a block", allByteValues(4096)},
            {"a block and one", allByteValues(4097)},
            {"all byte values", allByteValues(100000)},
            {"incompressible", incompressibleBytes(1 << 17)},
            {"repetitive lines", lines},
            {"one byte again", "y"}};
}

TEST_F(CompressedCopyTest, CompressionIsReadByZlibAndZlibsStreamsAreRead) {
    const std::string bytes = allByteValues(100000) + "line\r\nend\n";
    dir_.write("source", bytes);
    ASSERT_EQ(compressFile(path("source"), path("packed")), 0);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(gunzip(dir_.file("packed")), bytes);
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"packed", "source"}));

    gzip(dir_.file("theirs"), bytes);
    ASSERT_EQ(decompressFile(path("theirs"), path("unpacked")), 0);
    EXPECT_EQ(read("unpacked"), bytes);
}

TEST_F(CompressedCopyTest, AnEmptyFileStaysEmptyWithoutAHeader) {
    dir_.write("source", "");
    dir_.write("packed", "an older version");
    ASSERT_EQ(compressFile(path("source"), path("packed")), 0);
    EXPECT_EQ(read("packed"), "");
    dir_.write("unpacked", "old");
    ASSERT_EQ(decompressFile(path("packed"), path("unpacked")), 0);
    EXPECT_TRUE(pathExists(dir_.file("unpacked")));
    EXPECT_EQ(read("unpacked"), "");
}

// The bytes replace the target only once the whole stream was read: a damaged stream leaves
// an existing target as it was and no temporary file; a target replaced keeps its mode.
TEST_F(CompressedCopyTest, ADecompressionReplacesTheTargetOnlyWhenItIsWhole) {
    gzip(dir_.file("whole"), incompressibleBytes(1 << 16));
    const std::string stream = read("whole");
    dir_.write("truncated", stream.substr(0, stream.size() / 2));
    dir_.write("target", "the working file");
    ASSERT_EQ(chmod(dir_.file("target").c_str(), 0640), 0);
    EXPECT_EQ(decompressFile(path("truncated"), path("target")), -1);
    EXPECT_EQ(read("target"), "the working file");
    EXPECT_FALSE(pathExists(dir_.file("target.tmp")));
    EXPECT_EQ(decompressFile(path("truncated"), path("new")), -1);
    EXPECT_FALSE(pathExists(dir_.file("new")));

    ASSERT_EQ(decompressFile(path("whole"), path("target")), 0);
    EXPECT_EQ(read("target"), incompressibleBytes(1 << 16));
    struct stat status;
    ASSERT_EQ(stat(dir_.file("target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"target", "truncated", "whole"}));
}

// A non-empty file that is no gzip stream (zlib would copy it as plain bytes) is damage: it is
// refused as a data error, and neither an existing target nor a new one is written.
TEST_F(CompressedCopyTest, AFileWithoutGzipHeaderIsRefusedAndKeepsTheTarget) {
    gzip(dir_.file("whole"), "the stored version\r\n");
    const std::string stream = read("whole");
    dir_.write("plain", "not compressed\r\n");
    dir_.write("headless", stream.substr(10));
    dir_.write("one byte", stream.substr(0, 1));
    dir_.write("target", "the working file");
    for (const char* source : {"plain", "headless", "one byte"}) {
        SCOPED_TRACE(source);
        const int before = stack().count();
        EXPECT_EQ(decompressFile(path(source), path("target")), -1);
        ASSERT_EQ(pushedSince(before), (Pushed{"11033", "11031"}));
        EXPECT_NE(textAt(before).find("data error"), std::string::npos) << textAt(before);
        EXPECT_EQ(read("target"), "the working file");
        EXPECT_EQ(decompressFile(path(source), path("new")), -1);
        EXPECT_FALSE(pathExists(dir_.file("new")));
    }
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"headless", "one byte", "plain", "target", "whole"}));
}

// A leftover of an earlier run is replaced; the target gets the new stream.
TEST_F(CompressedCopyTest, ALeftoverTemporaryFileIsReplaced) {
    dir_.write("source", "fresh");
    dir_.write("packed.tmp", "leftover");
    ASSERT_EQ(compressFile(path("source"), path("packed")), 0);
    EXPECT_EQ(gunzip(dir_.file("packed")), "fresh");
    EXPECT_FALSE(pathExists(dir_.file("packed.tmp")));
}

TEST_F(CompressedCopyTest, CompressionFailuresLeaveTheTargetAsItWas) {
    struct Case {
        const char* title;
        std::function<void(const testsupport::TempDir&)> prepare;
        Pushed expected;
    };
    const Case cases[] = {
        {"missing source", [](const testsupport::TempDir& dir) { unlink(dir.file("source").c_str()); },
         {"SYSERR", "11030"}},
        {"source is a directory",
         [](const testsupport::TempDir& dir) {
             unlink(dir.file("source").c_str());
             mkdir(dir.file("source").c_str(), 0755);
         },
         {"SYSERR", "11030"}},
        {"temporary name taken by a directory",
         [](const testsupport::TempDir& dir) { mkdir(dir.file("packed.tmp").c_str(), 0755); },
         {"SYSERR", "11027", "11030"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::TempDir dir;
        dir.write("source", "new bytes");
        dir.write("packed", "the stored version");
        c.prepare(dir);
        const PathName source(dir.file("source").c_str());
        const PathName target(dir.file("packed").c_str());
        const int before = stack().count();
        EXPECT_EQ(compressFile(source, target), -1);
        EXPECT_EQ(pushedSince(before), c.expected);
        // The source first, then the target.
        EXPECT_EQ(textAt(stack().count() - 1),
                  "The file '" + dir.file("source") + "' cannot be stored compressed as '" + dir.file("packed") + "'.");
        EXPECT_EQ(testsupport::TempDir::read(dir.file("packed")), "the stored version");
    }
}

// The rename over the target fails (the target is a directory that holds a file): the
// temporary file goes.
TEST_F(CompressedCopyTest, AFailedRenameLeavesNoTemporaryFile) {
    dir_.write("source", "bytes");
    ASSERT_EQ(mkdir(dir_.file("packed").c_str(), 0755), 0);
    dir_.write("packed/inside", "x");
    const int before = stack().count();
    EXPECT_EQ(compressFile(path("source"), path("packed")), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11028", "11030"}));
    EXPECT_FALSE(pathExists(dir_.file("packed.tmp")));
    EXPECT_EQ(read("packed/inside"), "x");
}

TEST_F(CompressedCopyTest, ACompressionThatRunsOutOfRoomKeepsTheTarget) {
    dir_.write("source", incompressibleBytes(1 << 16));
    dir_.write("packed", "the stored version");
    const std::string outcome = runWithFileSizeLimit(4096, [&] {
        const int before = stack().count();
        const int result = compressFile(path("source"), path("packed"));
        return std::to_string(result) + " " + joined(pushedSince(before));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11030");
    EXPECT_EQ(read("packed"), "the stored version");
    EXPECT_FALSE(pathExists(dir_.file("packed.tmp")));
}

TEST_F(CompressedCopyTest, DecompressionFailures) {
    const std::string bytes = incompressibleBytes(1 << 16);
    gzip(dir_.file("whole"), bytes);
    const std::string stream = read("whole");
    dir_.write("truncated", stream.substr(0, stream.size() / 2));
    std::string corrupt = stream;
    corrupt[corrupt.size() - 5] ^= 0x55;  // the stored check value no longer matches
    dir_.write("corrupt", corrupt);
    struct Case {
        const char* source;
        const char* target;
        Pushed expected;
    };
    const Case cases[] = {
        {"missing", "out", {"SYSERR", "11031"}},
        {"whole", "no/such/dir/out", {"SYSERR", "11031"}},
        {"truncated", "out", {"11033", "11031"}},
        {"corrupt", "out", {"11033", "11031"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const int before = stack().count();
        EXPECT_EQ(decompressFile(path(c.source), path(c.target)), -1);
        EXPECT_EQ(pushedSince(before), c.expected);
        // The compressed file first, then the file it was to become.
        EXPECT_EQ(textAt(stack().count() - 1), "The compressed file '" + dir_.file(c.source) +
                                                   "' cannot be restored as '" + dir_.file(c.target) + "'.");
    }
}

TEST_F(CompressedCopyTest, ADecompressionThatRunsOutOfRoomFails) {
    gzip(dir_.file("packed"), allByteValues(1 << 16));
    const std::string outcome = runWithFileSizeLimit(4096, [&] {
        const int before = stack().count();
        const int result = decompressFile(path("packed"), path("out"));
        return std::to_string(result) + " " + joined(pushedSince(before));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11031");
}

// The direction picks the number; zlib's text is the argument.
TEST_F(CompressedCopyTest, ReportGzErrorPushesZlibsError) {
    gzip(dir_.file("whole"), incompressibleBytes(20000));
    std::string corrupt = read("whole");
    corrupt[corrupt.size() - 5] ^= 0x55;  // the stored check value no longer matches
    dir_.write("corrupt", corrupt);
    gzFile in = gzopen(dir_.file("corrupt").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char block[4096];
    int got;
    while ((got = gzread(in, block, sizeof block)) > 0) {
    }
    ASSERT_EQ(got, -1);
    int before = stack().count();
    EXPECT_EQ(reportGzError(in, 0), Z_DATA_ERROR);
    EXPECT_EQ(pushedSince(before), (Pushed{"11033"}));
    EXPECT_NE(textAt(before).find("incorrect data check"), std::string::npos) << textAt(before);
    before = stack().count();
    EXPECT_EQ(reportGzError(in, 1), Z_DATA_ERROR);
    EXPECT_EQ(pushedSince(before), (Pushed{"11032"}));
    gzclose(in);
}

TEST_F(CompressedCopyTest, ZlibErrorTexts) {
    const std::pair<int, const char*> cases[] = {
        {-1, "file error"},   {-2, "stream error"},        {-3, "data error"},
        {-4, "insufficient memory"}, {-5, "buffer error"}, {-6, "unknown error"},
        {0, "unknown error"}, {1, "unknown error"},        {2, "unknown error"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(zlibErrorText(code), text) << code;
}


// The stream made in memory and the one compressFile writes are byte for byte those of zlib's
// own writer, for every text in turn (the one compressor is reset between them); an empty text
// has no stream.
TEST_F(CompressedCopyTest, CompressionInMemoryAndOfAFileGiveZlibsOwnStream) {
    for (const auto& [title, text] : versionTexts()) {
        SCOPED_TRACE(title);
        gzipInBlocks(dir_.file("theirs"), text);
        std::string stored = "stale";
        ASSERT_EQ(compressText(text, stored, path("source"), path("packed")), 0);
        EXPECT_TRUE(stored == read("theirs")) << stored.size() << " bytes, zlib's " << read("theirs").size();
        dir_.write("source", text);
        ASSERT_EQ(compressFile(path("source"), path("packed")), 0);
        EXPECT_TRUE(read("packed") == read("theirs"));
        std::string back;
        ASSERT_EQ(decompressText(path("packed"), path("out"), back), 0);
        EXPECT_TRUE(back == text);
    }
    std::string stored = "stale";
    ASSERT_EQ(compressText("", stored, path("source"), path("packed")), 0);
    EXPECT_EQ(stored, "");
    EXPECT_EQ(stack().count(), 0);
}

// A new key's file is made in place, never through a link at its name (the link goes, the
// file it names stays as it was) and over a leftover of an earlier run; any other version
// file is replaced through the temporary file, which does not stay.
TEST_F(CompressedCopyTest, AVersionFileIsWrittenFreshOrReplacedWhole) {
    dir_.write("outside", "not the store's");
    ASSERT_EQ(symlink(dir_.file("outside").c_str(), dir_.file("linked").c_str()), 0);
    dir_.write("leftover", "of an earlier run");
    dir_.write("replaced", "the stored version");
    for (const char* name : {"linked", "leftover", "new"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(writeVersionFile("stream", path(name), path("source"), true), 0);
        struct stat status;
        ASSERT_EQ(lstat(dir_.file(name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(read(name), "stream");
    }
    EXPECT_EQ(read("outside"), "not the store's");
    ASSERT_EQ(writeVersionFile("", path("replaced"), path("source"), false), 0);
    EXPECT_EQ(read("replaced"), "");
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"leftover", "linked", "new", "outside", "replaced"}));
}

// With the standard input closed a version file is made as descriptor 0, and is written like
// any other, fresh or replacing one (its temporary file then descriptor 0), and closed.
TEST_F(CompressedCopyTest, AVersionFileMadeAsDescriptorZeroIsWritten) {
    dir_.write("replaced", "the stored version");
    const std::string outcome = testsupport::runInChild([&] {
        const TreeFolder folder = TreeFolder::byPath(text(""));
        close(0);
        std::string told;
        for (const bool fresh : {true, false}) {
            const int result = writeVersionFile(folder, "stream", path(fresh ? "new" : "replaced"), path("source"), fresh);
            told += std::to_string(result) + (fcntl(0, F_GETFD) == -1 ? " closed " : " open ");
        }
        return told + std::to_string(stack().count());
    });
    EXPECT_EQ(outcome, "0 closed 0 closed 0");
    EXPECT_EQ(read("new"), "stream");
    EXPECT_EQ(read("replaced"), "stream");
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"new", "replaced"}));
}

// A version file that cannot be made: compressFile's messages, with the text's file and the
// target, and no file left; a replaced one stays as it was.
TEST_F(CompressedCopyTest, AVersionFileThatCannotBeWrittenLeavesNothing) {
    ASSERT_EQ(mkdir(dir_.file("taken").c_str(), 0755), 0);
    dir_.write("taken/inside", "x");
    int before = stack().count();
    EXPECT_EQ(writeVersionFile("stream", path("taken"), path("source"), true), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11027", "11030"}));
    EXPECT_EQ(textAt(before + 1), "The file '" + dir_.file("taken") + "' cannot be removed.");
    EXPECT_EQ(textAt(stack().count() - 1),
              "The file '" + dir_.file("source") + "' cannot be stored compressed as '" + dir_.file("taken") + "'.");
    EXPECT_EQ(read("taken/inside"), "x");
    // A folder that is not there: the file cannot be made, and it is said so.
    before = stack().count();
    EXPECT_EQ(writeVersionFile("stream", path("nowhere/new"), path("source"), true), -1);
    ASSERT_EQ(pushedSince(before), (Pushed{"SYSERR", "11018", "11030"}));
    EXPECT_EQ(stack().at(before).number(), ENOENT);
    EXPECT_EQ(textAt(before + 1), "The file '" + dir_.file("nowhere/new") + "' cannot be opened for writing.");

    dir_.write("packed", "the stored version");
    const std::string outcome = runWithFileSizeLimit(4096, [&] {
        const int from = stack().count();
        const int result = writeVersionFile(incompressibleBytes(1 << 16), path("packed"), path("source"), false);
        return std::to_string(result) + " " + joined(pushedSince(from));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11030");
    EXPECT_EQ(read("packed"), "the stored version");
    const std::string fresh = runWithFileSizeLimit(4096, [&] {
        const int from = stack().count();
        const int result = writeVersionFile(incompressibleBytes(1 << 16), path("fresh"), path("source"), true);
        return std::to_string(result) + " " + joined(pushedSince(from));
    });
    EXPECT_EQ(fresh, "-1 SYSERR 11030");
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"packed", "taken"}));
}

// Where owners are given (a root run in another account's tree), a version file written anew
// over the one it replaces keeps that file's owner and group, and a fresh one gets its folder's.
TEST_F(CompressedCopyTest, AVersionFileKeepsTheOwnerOfTheFileItReplacesOrElseOfItsFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    // Ids no account has: the history folder's, and the replaced version file's own.
    constexpr uid_t kFolderOwner = 12345;
    constexpr gid_t kFolderGroup = 12345;
    constexpr uid_t kFileOwner = 12346;
    constexpr gid_t kFileGroup = 12347;
    ASSERT_EQ(mkdir(dir_.file("h").c_str(), 0755), 0);
    dir_.write("h/replaced", "the stored version");
    ASSERT_EQ(chown(dir_.file("h").c_str(), kFolderOwner, kFolderGroup), 0);
    ASSERT_EQ(chown(dir_.file("h/replaced").c_str(), kFileOwner, kFileGroup), 0);
    const OwnerGivingGuard giving;
    const TreeFolder folder = TreeFolder::byPath(text("h"), &giving);
    const struct {
        const char* name;
        bool fresh;
        uid_t owner;
        gid_t group;
    } cases[] = {{"replaced", false, kFileOwner, kFileGroup}, {"fresh", true, kFolderOwner, kFolderGroup}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string name = std::string("h/") + each.name;
        ASSERT_EQ(writeVersionFile(folder, "stream", path(name), path("source"), each.fresh), 0)
            << joined(pushedSince(0));
        EXPECT_EQ(read(name), "stream");
        struct stat status;
        ASSERT_EQ(lstat(dir_.file(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, each.owner);
        EXPECT_EQ(status.st_gid, each.group);
    }
    EXPECT_EQ(listing(dir_.file("h")), (std::set<std::string>{"fresh", "replaced"}));
}

// Every file the store makes (a compressed copy, a version file fresh or replacing one, a
// decompressed target that was not there) has mode 0666 less the umask.
TEST_F(CompressedCopyTest, WhatTheStoreMakesHasTheModeTheUmaskLeaves) {
    dir_.write("source", "bytes");
    const auto modeOf = [this](const char* name) {
        struct stat status;
        EXPECT_EQ(lstat(dir_.file(name).c_str(), &status), 0) << name;
        return status.st_mode & 07777;
    };
    for (const mode_t mask : {mode_t{0}, mode_t{027}}) {
        SCOPED_TRACE(mask);
        for (const char* name : {"packed", "fresh", "target"}) unlink(dir_.file(name).c_str());
        const Umask masked(mask);
        ASSERT_EQ(compressFile(path("source"), path("packed")), 0);
        EXPECT_EQ(modeOf("packed"), 0666 & ~mask);
        ASSERT_EQ(writeVersionFile("stream", path("fresh"), path("source"), true), 0);
        EXPECT_EQ(modeOf("fresh"), 0666 & ~mask);
        ASSERT_EQ(writeVersionFile("stream", path("fresh"), path("source"), false), 0);
        EXPECT_EQ(modeOf("fresh"), 0666 & ~mask);
        ASSERT_EQ(decompressFile(path("packed"), path("target")), 0);
        EXPECT_EQ(modeOf("target"), 0666 & ~mask);
        EXPECT_EQ(read("target"), "bytes");
    }
    EXPECT_EQ(stack().count(), 0);
}

// Reading into memory refuses what decompressFile refuses, with its messages, and holds
// nothing then.
TEST_F(CompressedCopyTest, ADamagedStreamReadIntoMemoryGivesNothing) {
    gzip(dir_.file("whole"), incompressibleBytes(1 << 16));
    const std::string stream = read("whole");
    dir_.write("truncated", stream.substr(0, stream.size() / 2));
    dir_.write("plain", "not compressed\n");
    for (const char* source : {"truncated", "plain", "missing"}) {
        SCOPED_TRACE(source);
        std::string text = "stale";
        const int before = stack().count();
        EXPECT_EQ(decompressText(path(source), path("out"), text), -1);
        EXPECT_EQ(text, "");
        const Pushed pushed = pushedSince(before);
        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(pushed.back(), "11031");
        const std::string last = textAt(stack().count() - 1);
        EXPECT_NE(last.find(dir_.file("out")), std::string::npos) << last;
    }
    EXPECT_FALSE(pathExists(dir_.file("out")));
}

// A version file that is no regular file is not read: the copy fails at once (a FIFO without
// a writer too) with the system error and 11031, and nothing is written.
TEST_F(CompressedCopyTest, AVersionFileThatIsNoRegularFileIsNotRead) {
    for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
        SCOPED_TRACE(c.name);
        const testsupport::SpecialFile special(c.kind, dir_.file("special"));
        ASSERT_TRUE(special.made());
        const int before = stack().count();
        std::string text = "stale";
        int copied = 0;
        int read = 0;
        EXPECT_TRUE(testsupport::returnsWithin(
            [&] {
                read = decompressText(path("special"), path("out"), text);
                copied = decompressFile(path("special"), path("out"));
            },
            testsupport::kRefusalPatience, special.path()))
            << "the open waited";
        EXPECT_EQ(read, -1);
        EXPECT_EQ(copied, -1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(pushedSince(before), (Pushed{"SYSERR", "11031", "SYSERR", "11031"}));
        EXPECT_NE(textAt(before).find(std::strerror(c.error)), std::string::npos) << textAt(before);
        EXPECT_FALSE(pathExists(dir_.file("out")));
    }
}

}  // namespace

}  // namespace compressed_copy_test
