// The program stratmig on a sample 6.1 repository that holds a symbolic link where the
// conversion writes, pointing outside the repository directory: at the working name of a
// system version's items file, at that name with ".new", at the waiting name of the corporate's
// "phases" file, at a version file's name in a compressed history, as an items history folder,
// as a project directory. Each run ends with status 1 before the success line, its message
// naming the link and where it leads; what lies outside is as it was, and so is every 6.1 file
// of the tree. Links and other names that lead nowhere outside convert as any tree does: a hard
// link at the waiting name (replaced, its other name kept), a history folder relocated inside
// the tree behind a relative or an absolute link, a tree copied with hard links (cp -al), whose
// original keeps every byte.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <unistd.h>

#include <functional>
#include <map>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_links_test {

namespace {

using namespace stratmigtest;

using Tree = std::map<std::string, std::string>;

// The entries of before that after lacks or holds with other contents (a failed run may add
// the compressed histories of the versions it converted).
std::string changedEntries(const Tree& before, const Tree& after) {
    std::string changed;
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != bytes) changed += path + "\n";
    }
    return changed;
}

// A numbered ERROR line of the printed stack that holds every text of names.
bool errorNaming(const std::string& errors, int number, std::initializer_list<std::string> names) {
    const std::string prefix = "ERROR [" + std::to_string(number) + "]: ";
    for (const std::string& line : linesOf(errors)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        bool all = true;
        for (const std::string& name : names) all = all && line.find("'" + name + "'") != std::string::npos;
        if (all) return true;
    }
    return false;
}

class StratmigLinksTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        manifest = writeSample();
        fs::create_directories(outside());
        dir.write("outside/victim", "precious\n");
    }

    std::string outside() const { return dir.file("outside"); }
    std::string victim() const { return dir.file("outside/victim"); }

    // The first version of an items file kept in an edit history.
    const sample::StoredVersion& itemsVersion() const {
        for (const sample::StoredVersion& version : manifest.storedVersions) {
            if (!version.compressed && fs::path(version.historyDir).parent_path().filename() == "items") return version;
        }
        ADD_FAILURE() << "the sample holds no items history";
        return manifest.storedVersions.front();
    }
    std::string itemsDirectory() const { return fs::path(itemsVersion().historyDir).parent_path().string(); }
    // The corporate's "phases" working file, which the run rewrites.
    std::string phasesFile() const {
        const std::string path = corporatePhasesFile(manifest, repository());
        EXPECT_FALSE(path.empty()) << "the sample holds no phases file at the corporate";
        return path;
    }
    // The directory of the project that holds the items histories.
    std::string projectDirectory() const {
        const fs::path relative = fs::path(itemsDirectory()).lexically_relative(repository());
        return (fs::path(repository()) / *relative.begin()).string();
    }

    // A folder of the tree moved outside, a link to it in its place; answers where it went.
    std::string moveOutside(const std::string& folder, const std::string& name) {
        const std::string moved = outside() + "/" + name;
        fs::rename(folder, moved);
        fs::create_symlink(moved, folder);
        return moved;
    }

    // The run with the link in place: status 1 before the success line, ERROR number naming
    // the link and its target, and the tree and the outside as they were.
    void expectRefused(int number, const std::string& link, const std::string& target) {
        const Tree tree = testsupport::treeOf(repository());
        const Tree elsewhere = testsupport::treeOf(outside());
        const ProgramResult run = convert("linked", repository());
        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        EXPECT_FALSE(hasLine(run.errors, kSuccessLine)) << run.errors;
        EXPECT_TRUE(removedFiles(run.errors).empty()) << run.errors;
        EXPECT_TRUE(errorNaming(run.errors, number, {link, target})) << run.errors;
        EXPECT_EQ(changedEntries(tree, testsupport::treeOf(repository())), "") << "the 6.1 tree changed";
        EXPECT_TRUE(testsupport::treeOf(outside()) == elsewhere) << "the outside changed";
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        for (const std::string& file : manifest.obsoleteFiles) {
            EXPECT_TRUE(fs::exists(fs::path(file))) << file;
        }
    }

    SampleManifest manifest;
};

TEST_F(StratmigLinksTest, ALinkAtTheWorkingNameOfAnItemsFileIsRefused) {
    const std::string link = itemsDirectory() + "/" + itemsVersion().version;
    fs::create_symlink(victim(), link);
    expectRefused(195081, link, victim());
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
}

TEST_F(StratmigLinksTest, ALinkAtTheNewNameOfAnItemsFileIsRefused) {
    const std::string link = itemsDirectory() + "/" + itemsVersion().version + ".new";
    fs::create_symlink(victim(), link);
    expectRefused(195081, link, victim());
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
}

TEST_F(StratmigLinksTest, ALinkAtTheWaitingNameOfThePhasesFileIsRefused) {
    const std::string link = phasesFile() + ".new";
    fs::create_symlink(victim(), link);
    expectRefused(195081, link, victim());
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
}

// The history folder moved outside: no compressed history is written there, and its 6.1
// edit histories stay.
TEST_F(StratmigLinksTest, AHistoryFolderThatLeadsOutsideIsRefused) {
    const std::string history = itemsVersion().historyDir;
    const std::string moved = moveOutside(history, "BACKUP");
    expectRefused(195080, history, fs::canonical(moved).string());
    EXPECT_TRUE(fs::exists(moved + "/" + itemsVersion().history + ".e"));
    EXPECT_FALSE(fs::exists(moved + "/" + itemsVersion().history));
}

// A compressed history an earlier run began (its map written, no version yet), with a link at
// the name of its first version file: the file is not made through it.
TEST_F(StratmigLinksTest, ALinkAtAVersionFilesNameInACompressedHistoryIsRefused) {
    const sample::StoredVersion& version = itemsVersion();
    const std::string history = version.historyDir + "/" + version.history;
    fs::create_directories(history);
    dir.write(fs::relative(history + "/map", dir.path()).string(), "0\n");
    const std::string link = history + "/0";
    fs::create_symlink(victim(), link);
    expectRefused(195081, link, victim());
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
}

TEST_F(StratmigLinksTest, AProjectDirectoryThatLeadsOutsideIsRefusedByItsName) {
    const std::string project = projectDirectory();
    const std::string moved = moveOutside(project, "project");
    expectRefused(195080, project, fs::canonical(moved).string());
}

// ---- links and other names that lead nowhere outside ----

// Another name of a file outside at the waiting name of the "phases" file: the waiting file is
// made anew, never written into that file, and the run converts.
TEST_F(StratmigLinksTest, AHardLinkAtTheWaitingNameOfThePhasesFileIsReplacedAndItsOtherNameKept) {
    const std::string phases = phasesFile();
    ASSERT_EQ(::link(victim().c_str(), (phases + ".new").c_str()), 0);
    const ProgramResult run = convert("hardlinked", repository());
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        if (file.path == phases) {
            EXPECT_EQ(testsupport::TempDir::read(phases), file.converted);
        }
    }
    EXPECT_FALSE(fs::exists(phases + ".new"));
}

// The items history folder moved elsewhere inside the tree, a link to it in its place: the run
// follows the link, stores there and deletes the 6.1 histories there.
TEST_F(StratmigLinksTest, AHistoryFolderRelocatedInsideTheTreeIsFollowed) {
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "an absolute link" : "a relative link");
        fs::remove_all(repository());
        manifest = writeSample();
        const std::string history = itemsVersion().historyDir;
        const std::string moved = repository() + "/relocated";
        fs::rename(history, moved);
        fs::create_symlink(absolute ? fs::path(moved) : fs::relative(moved, fs::path(history).parent_path()), history);
        const ProgramResult run = convert(absolute ? "absolute" : "relative", repository());
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_TRUE(fs::is_symlink(history));
        int stored = 0;
        for (const sample::StoredVersion& version : manifest.storedVersions) {
            if (version.historyDir != history) continue;
            EXPECT_EQ(storedBytes(version), version.converted) << version.version;
            EXPECT_TRUE(fs::is_directory(moved + "/" + version.history)) << version.history;
            ++stored;
        }
        EXPECT_GT(stored, 0);
        for (const std::string& file : manifest.obsoleteFiles) EXPECT_FALSE(fs::exists(file)) << file;
    }
}

// Every file of a copy made with hard links has another name in the original: the run only
// reads, renames over or deletes those, makes its own files anew, and so converts the copy and
// leaves the original as it was.
TEST_F(StratmigLinksTest, ATreeCopiedWithHardLinksConvertsAndItsOriginalStaysAsItWas) {
    const std::string copy = dir.file("linked-copy");
    const ProgramResult copied = testsupport::runProgram({"cp", "-al", repository(), copy});
    ASSERT_EQ(copied.status, 0) << copied.errors;
    const Tree original = testsupport::treeOf(repository());
    const ProgramResult run = convert("copied", copy);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(testsupport::treeOf(repository()) == original) << "the original changed";
    const auto inCopy = [&](const std::string& path) { return copy + path.substr(repository().size()); };
    for (sample::StoredVersion version : manifest.storedVersions) {
        version.historyDir = inCopy(version.historyDir);
        EXPECT_EQ(storedBytes(version), version.converted) << version.version;
    }
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        EXPECT_EQ(testsupport::TempDir::read(inCopy(file.path)), file.converted) << file.path;
    }
    for (const std::string& file : manifest.obsoleteFiles) {
        EXPECT_FALSE(fs::exists(inCopy(file))) << file;
        EXPECT_TRUE(fs::exists(file)) << file;
    }
}

}  // namespace

}  // namespace stratmig_links_test
