// The program stratmig on the sample 6.1 repository, traced with strace: what the run wrote into
// the tree is synced (syncfs on the repository's file system) before the success line, the
// directory of each rewritten file put in place is synced (fsync) after its rename, the
// database's log, then the database file, then its directory are synced, and no 6.1 file is
// deleted before all of them. A sync that fails (injected by strace) ends the run with status 1
// and every 6.1 file kept.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_sync_test {

namespace {

using namespace stratmigtest;

// LeakSanitizer does not run under a tracer.
const std::vector<std::string> kUntracedSanitizer = {"ASAN_OPTIONS=detect_leaks=0"};

// The index of the first line of lines at or after from that holds every text of parts, or
// -1.
long lineWith(const std::vector<std::string>& lines, std::initializer_list<std::string> parts, long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i) {
        bool all = true;
        for (const std::string& part : parts) all = all && lines[i].find(part) != std::string::npos;
        if (all) return i;
    }
    return -1;
}

// Whether a traced line names path: as the path itself, or, for a call relative to a folder's
// descriptor (as the run changes the tree's entries), as that folder's real path, which -y
// shows beside the descriptor, and the entry's name.
bool namesPath(const std::string& line, const std::string& path) {
    const fs::path file(path);
    const std::string relative =
        "<" + fs::weakly_canonical(file.parent_path()).string() + ">, \"" + file.filename().string() + "\"";
    return line.find("\"" + path + "\"") != std::string::npos || line.find(relative) != std::string::npos;
}

// The index of the first line at or after from of a call whose name holds call and that names
// every path of paths, or -1.
long callOn(const std::vector<std::string>& lines, const std::string& call, std::initializer_list<std::string> paths,
            long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i) {
        bool all = lines[i].find(call) != std::string::npos;
        for (const std::string& path : paths) all = all && namesPath(lines[i], path);
        if (all) return i;
    }
    return -1;
}

// The index of the last line before `before` that holds every text of parts, or -1.
long lastLineWith(const std::vector<std::string>& lines, std::initializer_list<std::string> parts, long before) {
    for (long i = before - 1; i >= 0; --i) {
        bool all = true;
        for (const std::string& part : parts) all = all && lines[i].find(part) != std::string::npos;
        if (all) return i;
    }
    return -1;
}

class StratmigSyncTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        manifest = writeSample();
        real = fs::canonical(repository()).string();
    }

    // The conversion run under strace with the options given before the program.
    ProgramResult tracedConvert(const std::string& database, const std::vector<std::string>& straceOptions) {
        std::vector<std::string> arguments = {"strace", "-f", "-qq"};
        arguments.insert(arguments.end(), straceOptions.begin(), straceOptions.end());
        for (const std::string& argument : conversion(database, repository())) arguments.push_back(argument);
        return testsupport::runProgram(arguments, kUntracedSanitizer, {"ASAN_OPTIONS"});
    }

    // The corporate's "phases" working file, which the run rewrites.
    std::string phasesFile() const {
        const std::string path = corporatePhasesFile(manifest, repository());
        EXPECT_FALSE(path.empty()) << "the sample holds no phases file at the corporate";
        return path;
    }

    void expectEveryOldFileKept(const ProgramResult& run) {
        EXPECT_TRUE(removedFiles(run.errors).empty()) << run.errors;
        for (const std::string& file : manifest.obsoleteFiles) EXPECT_TRUE(fs::exists(file)) << file;
    }

    SampleManifest manifest;
    std::string real;  // the repository directory's real path
};

TEST_F(StratmigSyncTest, WhatTheRunWroteIsOnDiskBeforeAnyOldFileIsDeleted) {
    const std::string trace = dir.file("trace");
    const ProgramResult run = tracedConvert(
        "traced", {"-y", "-s", "4096", "-o", trace, "-e", "trace=syncfs,fsync,fdatasync,unlink,unlinkat,rename,renameat,renameat2"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    ASSERT_EQ(removedFiles(run.errors), manifest.obsoleteFiles) << run.errors;
    const std::vector<std::string> lines = linesOf(testsupport::TempDir::read(trace));

    // One syncfs, on the repository's file system, that succeeded.
    const long synced = lineWith(lines, {"syncfs(", "<" + real + ">"});
    ASSERT_GE(synced, 0) << testsupport::TempDir::read(trace);
    EXPECT_NE(lines[synced].find(") = 0"), std::string::npos) << lines[synced];
    // The rewritten "phases" file put in place after it, then its directory synced.
    const std::string phases = phasesFile();
    const long placed = callOn(lines, "rename", {phases + ".new", phases}, synced);
    ASSERT_GT(placed, synced) << testsupport::TempDir::read(trace);
    const long directorySynced = lineWith(lines, {"fsync(", "<" + real + ">", ") = 0"}, placed);
    ASSERT_GT(directorySynced, placed) << testsupport::TempDir::read(trace);
    // Every 6.1 file deleted after both.
    long firstDeletion = static_cast<long>(lines.size());
    for (const std::string& file : manifest.obsoleteFiles) {
        const long deleted = callOn(lines, "unlink", {file});
        EXPECT_GT(deleted, directorySynced) << file;
        if (deleted >= 0) firstDeletion = std::min(firstDeletion, deleted);
    }
    // And after the database's log, the database file and its directory were synced, in that
    // order (fdatasync or fsync).
    const fs::path database = fs::canonical(databaseFile("traced"));
    const long fileSynced = lastLineWith(lines, {"sync(", "<" + database.string() + ">", ") = 0"}, firstDeletion);
    ASSERT_GE(fileSynced, 0) << testsupport::TempDir::read(trace);
    EXPECT_GE(lastLineWith(lines, {"sync(", "<" + database.string() + "-wal>", ") = 0"}, fileSynced), 0)
        << testsupport::TempDir::read(trace);
    const long folderSynced = lineWith(lines, {"fsync(", "<" + database.parent_path().string() + ">", ") = 0"}, fileSynced);
    EXPECT_GT(folderSynced, fileSynced) << testsupport::TempDir::read(trace);
    EXPECT_LT(folderSynced, firstDeletion) << testsupport::TempDir::read(trace);
}

TEST_F(StratmigSyncTest, AFileSystemThatCannotBeSyncedEndsTheRunWithEveryOldFileKept) {
    const auto before = testsupport::treeOf(repository());
    const ProgramResult run =
        tracedConvert("unsynced", {"-o", "/dev/null", "-e", "trace=syncfs", "-e", "inject=syncfs:error=EIO"});
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_FALSE(hasLine(run.errors, kSuccessLine)) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195082]: What the conversion wrote on the file system of '" + real + "'"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Input/output error"), std::string::npos) << run.errors;
    expectEveryOldFileKept(run);
    // The rewritten "phases" file that waited beside its original is gone with the run.
    EXPECT_TRUE(testsupport::treeOf(repository()).count(fs::path(phasesFile() + ".new").filename().string()) == 0);
    const auto after = testsupport::treeOf(repository());
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        EXPECT_TRUE(found != after.end() && found->second == bytes) << path;
    }
}

// The renames of the placed files on disk before the deletions: a directory that cannot be
// synced after them ends the run as a failed placing does.
TEST_F(StratmigSyncTest, ADirectoryOfPlacedFilesThatCannotBeSyncedEndsTheRunBeforeAnyDeletion) {
    const ProgramResult run = tracedConvert(
        "unplaced", {"-o", "/dev/null", "-P", real, "-e", "trace=fsync", "-e", "inject=fsync:error=EIO"});
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, kSuccessLine)) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195083]: The directory '" + real + "'"), std::string::npos) << run.errors;
    expectEveryOldFileKept(run);
}

}  // namespace

}  // namespace stratmig_sync_test
