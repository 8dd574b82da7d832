// The program stratmig on the sample 6.1 repository, with a file it reads replaced by one it
// must not read or hold: a FIFO without a writer (at a dump file, at an edit history, at a
// "phases" file), a socket, a directory or a device where a regular file stands, a sparse
// source file larger than the edit-history formats address. Each run ends by itself with status
// 1 and no pause of 2 seconds (no signal is sent), its message naming the file and its kind or
// size, the end banner last, and every file of the 6.1 tree as it was. The program built with
// seams (tests/convert/app/stratmig/StratmigSeams.cpp) reads every history by its windows
// instead of holding it, and converts the sample to its committed listing all the same; and an
// allocation that fails ends the run with status 1 and the message that memory ran out, not
// with an abort.
#include "tests/convert/app/ConversionListing.h"
#include "tests/convert/app/StratmigRun.h"
#include "tests/support/SpecialFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_read_files_test {

namespace {

using namespace stratmigtest;
using testsupport::SpecialKind;

// The longest the run may go without a word before it is taken to wait for good: generous,
// since a sanitizer build on a loaded machine, every history read by its windows, can work for
// seconds between two lines; a run that works as it should ends long before.
constexpr std::chrono::milliseconds kQuiet{30000};
// Files larger than this are listed by their size: a sparse file is not read through.
constexpr std::uintmax_t kHashedSizeLimit = 64u * 1024 * 1024;
// A sparse source file of 10 GiB.
constexpr off_t kHugeSource = off_t{10} * 1024 * 1024 * 1024;

// What the tree holds, by each entry's path below root: a regular file's bytes (its size
// alone when it is large), the kind of anything else. No entry but a regular file is opened.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            tree[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else if (fs::is_directory(status)) {
            tree[relative] = "<dir>";
        } else if (!fs::is_regular_file(status)) {
            tree[relative] = "<special>";
        } else if (entry.file_size() > kHashedSizeLimit) {
            tree[relative] = "<" + std::to_string(entry.file_size()) + " bytes>";
        } else {
            tree[relative] = testsupport::TempDir::read(entry.path().string());
        }
    }
    return tree;
}

// The entries of before that after lacks or holds otherwise, one a line (a run adds files
// beside them), and every ".new" file after holds (a failed run leaves none waiting).
std::string changedEntries(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    std::string changed;
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != bytes) changed += path + "\n";
    }
    for (const auto& entry : after) {
        if (entry.first.size() > 4 && entry.first.compare(entry.first.size() - 4, 4, ".new") == 0) {
            changed += entry.first + " (left waiting)\n";
        }
    }
    return changed;
}

std::string listingFile(const std::string& name) {
    return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/tests/convert/app/listing/" + name + ".listing";
}

class StratmigReadFilesTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        manifest = writeSample();
        ASSERT_FALSE(corporatePhasesFile(manifest, repository()).empty());
    }

    // The program (stratmig, or another build of it) on the sample into databaseName, with
    // the environment's extra settings, taken to wait for good when it writes nothing for
    // kQuiet; the tree's entries changed by the run in changed.
    ProgramResult watchedRun(const std::string& program, const std::string& databaseName,
                             const std::vector<std::string>& extra = {}) {
        const auto before = snapshot(repository());
        std::vector<std::string> arguments = conversion(databaseName, repository());
        arguments[0] = program;
        ProgramResult run = testsupport::RunningProgram(arguments, extra).finishUnlessQuietFor(kQuiet);
        changed = changedEntries(before, snapshot(repository()));
        return run;
    }

    // A run that failed as a damaged tree makes it fail: status 1 by itself, the end banner
    // last, no file of the tree removed or changed.
    void expectFailedWithTreeKept(const ProgramResult& run, const std::string& what) {
        EXPECT_EQ(run.status, 1) << what << " (-1: a signal ended it, or it waited " << kQuiet.count() << " ms without a word)\n"
                                 << run.output << run.errors;
        EXPECT_TRUE(endsWithEndBanner(run.output) || endsWithEndMessage(run.output)) << what << "\n" << run.output;
        EXPECT_FALSE(hasLine(run.errors, kSuccessLine)) << what;
        EXPECT_TRUE(removedFiles(run.errors).empty()) << what << "\n" << run.errors;
        EXPECT_EQ(changed, "") << what << ": the 6.1 tree changed";
    }

    // Paths of the sample the run reads.
    std::string corporateDump() const { return manifest.dumpFiles.front(); }
    std::string projectDump() const {
        for (const std::string& path : manifest.dumpFiles) {
            if (path.find("/" + sample::projectOneDir() + "/DBDUMP/") != std::string::npos) return path;
        }
        return "";
    }
    // The history file of the first version stored in an edit history, with extension.
    std::string editHistoryFile(const std::string& extension) const {
        for (const sample::StoredVersion& version : manifest.storedVersions) {
            if (!version.compressed) return version.historyDir + "/" + version.history + extension;
        }
        return "";
    }
    std::string compressedMap() const {
        for (const sample::StoredVersion& version : manifest.storedVersions) {
            if (version.compressed) return version.historyDir + "/" + version.history + "/map";
        }
        return "";
    }

    SampleManifest manifest;
    std::string changed;
};

// Every kind of file that is no regular file, where the run reads one: the run ends at once
// with ERROR 195090 naming the file and its kind.
TEST_F(StratmigReadFilesTest, AFileThatIsNoRegularFileEndsTheRunAtOnceNamingItsKind) {
    struct Case {
        const char* what;
        SpecialKind kind;
        const char* kindName;
        std::function<std::string()> path;
    };
    const std::vector<Case> cases = {
        {"a FIFO at a corporate dump file", SpecialKind::fifo, "FIFO", [this] { return corporateDump(); }},
        {"a FIFO at an edit history", SpecialKind::fifo, "FIFO", [this] { return editHistoryFile(".e"); }},
        {"a FIFO at the corporate's phases file", SpecialKind::fifo, "FIFO",
         [this] { return corporatePhasesFile(manifest, repository()); }},
        {"a socket at a project's dump file", SpecialKind::socket, "socket", [this] { return projectDump(); }},
        {"a directory at a source file", SpecialKind::directory, "directory",
         [this] { return editHistoryFile(".s"); }},
        {"a device at a compressed history's map", SpecialKind::device, "device", [this] { return compressedMap(); }},
    };
    const std::string pristine = dir.file("pristine");
    fs::copy(repository(), pristine, fs::copy_options::recursive);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        fs::remove_all(repository());
        fs::copy(pristine, repository(), fs::copy_options::recursive);
        const std::string path = c.path();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(fs::remove_all(path) > 0) << path;
        const testsupport::SpecialFile special(c.kind, path);
        ASSERT_TRUE(special.made()) << path;
        const ProgramResult run = watchedRun(stratmig(), "special" + std::to_string(i));
        expectFailedWithTreeKept(run, c.what);
        const std::string named = "The file '" + path + "' is a " + c.kindName + ", not a regular file";
        EXPECT_NE(run.errors.find(named), std::string::npos) << c.what << ": no line names it\n" << run.errors;
    }
}

// A sparse source file of 10 GiB, more than the formats address: the run ends at once with
// ERROR 195091 naming the file and its size, having read nothing of it.
TEST_F(StratmigReadFilesTest, ASourceFileBeyondWhatTheFormatsAddressEndsTheRunWithItsSize) {
    const std::string path = editHistoryFile(".s");
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(::truncate(path.c_str(), kHugeSource), 0);
    const ProgramResult run = watchedRun(stratmig(), "huge");
    expectFailedWithTreeKept(run, "a source file of 10 GiB");
    const std::string named = "The file '" + path + "' is 10737418240 bytes long, more than the 2147483647 bytes";
    EXPECT_NE(run.errors.find(named), std::string::npos) << run.errors;
}

// Every history read by its windows rather than held whole: the same rows and files as the
// committed listing of the sample, byte for byte.
TEST_F(StratmigReadFilesTest, HistoriesReadByTheirWindowsConvertAsWhenHeldWhole) {
    const ProgramResult run = watchedRun(stratmigSeamed(), "sample", {"STRATMIG_SEAM_HOLD_LIMIT=1"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    static const std::regex windowed("stratmig seams: ([0-9]+) module files read by windows");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.errors, found, windowed)) << run.errors;
    EXPECT_GE(std::stol(found[1].str()), 2) << "no history was read by its windows";
    std::string text, error;
    ASSERT_TRUE(listing::listConversion(databaseFile("sample"), repository(), dir.path(), text, error)) << error;
    const std::string kept = testsupport::TempDir::read(listingFile("sample"));
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept == text) << "the conversion differs from the committed listing";
}

// The rewrite of a "phases" file of 8 MiB asks for more memory than there is: the run ends
// through its exit with status 1 and ERROR 195092, every 6.1 file as it was.
TEST_F(StratmigReadFilesTest, MemoryThatRunsOutEndsTheRunWithItsMessage) {
    const std::string phases = corporatePhasesFile(manifest, repository());
    std::string lines;
    while (lines.size() < 8u * 1024 * 1024) lines += "Analysis/Design of phase " + std::to_string(lines.size()) + "\n";
    std::ofstream(phases, std::ios::binary | std::ios::trunc) << lines;
    const ProgramResult run = watchedRun(stratmigSeamed(), "memory", {"STRATMIG_SEAM_THROW_AT=4194304"});
    expectFailedWithTreeKept(run, "memory ran out");
    EXPECT_NE(run.errors.find("The run ran out of memory and ends here."), std::string::npos) << run.errors;
}

}  // namespace

}  // namespace stratmig_read_files_test
