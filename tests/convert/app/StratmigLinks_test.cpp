// The program stratmig on a sample 6.1 repository that holds a symbolic link where the
// conversion writes, pointing outside the repository directory: at the working name of a
// system version's items file, at that name with ".new", at the waiting name of the corporate's
// "phases" file, as an items history folder, as a project directory. Each run ends with status 1
// before the success line, its message naming the link and where it leads; what lies outside
// is as it was, and so is every 6.1 file of the tree.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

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

TEST_F(StratmigLinksTest, AProjectDirectoryThatLeadsOutsideIsRefusedByItsName) {
    const std::string project = projectDirectory();
    const std::string moved = moveOutside(project, "project");
    expectRefused(195080, project, fs::canonical(moved).string());
}

}  // namespace

}  // namespace stratmig_links_test
