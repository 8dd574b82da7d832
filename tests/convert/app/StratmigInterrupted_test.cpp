// The program stratmig (tests/convert/app/StratmigRun.h runs it) on a sample whose run fails
// late or is killed: a run that fails after files were converted leaves every file of the 6.1
// tree as it was (only new compressed histories are added beside the edit histories) and names
// the database it made last; a rewritten file that cannot be put in place at the end fails the
// run, deletes nothing and names the complete database; and
// a run killed while it converts files or while it deletes the obsolete files is followed,
// once its database is erased, by a run that ends with the rows and the tree of a run that
// was never interrupted.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_interrupted_test {

namespace {

using namespace stratmigtest;
using Tree = std::map<std::string, std::string>;

// Whether path lies in a history directory of a "BACKUP" directory (or is one) that before
// did not hold: a compressed history that a run made.
bool inNewHistory(const std::string& path, const Tree& before) {
    const std::string backup = "BACKUP/";
    const std::size_t at = path.rfind(backup);
    if (at == std::string::npos || (at != 0 && path[at - 1] != '/')) return false;
    const std::string history = path.substr(0, path.find('/', at + backup.size()));
    return before.count(history) == 0;
}

// What changed from before to after, other than files added in new compressed histories;
// empty when nothing else did.
std::vector<std::string> changesBesideNewHistories(const Tree& before, const Tree& after) {
    std::vector<std::string> changes;
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        if (found == after.end()) changes.push_back("removed " + entry.first);
        else if (found->second != entry.second) changes.push_back("changed " + entry.first);
    }
    for (const auto& entry : after) {
        if (before.count(entry.first) == 0 && !inNewHistory(entry.first, before)) changes.push_back("added " + entry.first);
    }
    return changes;
}

SampleOptions shortRowIn(const char* dump, bool phaseFileNamedPhases) {
    SampleOptions options;
    options.shortRowDump = dump;
    options.phaseFileNamedPhases = phaseFileNamedPhases;
    return options;
}

SampleOptions foreignTagIn(const char* dump) {
    SampleOptions options;
    options.foreignTagDump = dump;
    return options;
}

struct LateFailure {
    const char* what;
    SampleOptions options;
    const char* lastProject;  // the last "Converting project" line
};

const LateFailure kLateFailures[] = {
    // The final pass's last table: every project and the corporate's "phases" are converted.
    {"a short row in the corporate role rights", shortRowIn("roleright0", false), "Converting project 'Plain'"},
    // Project two: project one's class-4 file, items and its phase's "phases" are converted.
    {"a short row in project two's phase list", shortRowIn("phasel2", true), "Converting project 'Plain'"},
    // The table engine ends the process at once, past the driver's exit: the waiting files go
    // all the same.
    {"another release's tag on the corporate role rights", foreignTagIn("roleright0"), "Converting project 'Plain'"},
};

TEST_F(StratmigTest, ARunThatFailsLateLeavesEveryFileOfThe61TreeAsItWas) {
    for (const LateFailure& c : kLateFailures) {
        SCOPED_TRACE(c.what);
        fs::remove_all(repository());
        writeSample(c.options);
        const Tree before = testsupport::treeOf(repository());
        const ProgramResult run = convert("late" + std::to_string(&c - kLateFailures), repository());
        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        EXPECT_TRUE(hasLine(run.errors, c.lastProject)) << run.errors;
        EXPECT_FALSE(hasLine(run.errors, kSuccessLine)) << run.errors;
        const Tree after = testsupport::treeOf(repository());
        EXPECT_EQ(changesBesideNewHistories(before, after), std::vector<std::string>());
        // The run did get as far as converting: new compressed histories were made.
        EXPECT_GT(after.size(), before.size());
        // It names the database it made, last, also when a lower layer ended the process at once.
        const std::vector<std::string> lines = linesOf(run.errors);
        const std::string left = leftDatabaseLine(databaseFile("late" + std::to_string(&c - kLateFailures)), false);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), left), 1) << run.errors;
        EXPECT_EQ(lines.empty() ? "" : lines.back(), left) << run.errors;
    }
}

// A file made immutable for a scope ("chattr +i": not even root renames another file over it).
class Immutable {
public:
    explicit Immutable(std::string path) : path_(std::move(path)) {
        made_ = testsupport::runProgram({"chattr", "+i", path_}).status == 0;
    }
    ~Immutable() { release(); }
    bool made() const { return made_; }
    void release() {
        if (made_) testsupport::runProgram({"chattr", "-i", path_});
        made_ = false;
    }

private:
    std::string path_;
    bool made_ = false;
};

TEST_F(StratmigTest, AWaitingFileThatCannotBePutInPlaceEndsTheRunWithOneAndDeletesNoFile) {
    const SampleManifest manifest = writeSample();
    // The corporate's working "phases", the file in the repository's own directory.
    const sample::WorkingFile& phases = manifest.workingFiles.front();
    ASSERT_EQ(fs::path(phases.path).parent_path(), fs::path(repository()));
    ASSERT_NE(phases.bytes, phases.converted);
    Immutable locked(phases.path);
    if (!locked.made()) GTEST_SKIP() << "the file system cannot make " << phases.path << " immutable";
    const ProgramResult run = convert("placed", repository());
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, kSuccessLine)) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195050]: The rewritten file '" + phases.path + ".new'"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
    // The complete database is named last, in the words of a stop after the success line.
    const std::vector<std::string> lines = linesOf(run.errors);
    EXPECT_EQ(lines.empty() ? "" : lines.back(), leftDatabaseLine(databaseFile("placed"), true)) << run.errors;
    EXPECT_EQ(testsupport::TempDir::read(phases.path), phases.bytes);
    EXPECT_EQ(testsupport::TempDir::read(phases.path + ".new"), phases.converted);
    EXPECT_EQ(removedFiles(run.errors), std::vector<std::string>());
    for (const std::string& path : manifest.obsoleteFiles) EXPECT_TRUE(fs::exists(path)) << path;

    // The cause mended and the database erased, the next run converts.
    locked.release();
    ASSERT_EQ(testsupport::runProgram({dberase(), "-y", databaseFile("placed")}).status, 0);
    const ProgramResult again = convert("placed", repository());
    ASSERT_EQ(again.status, 0) << again.output << again.errors;
    EXPECT_EQ(testsupport::TempDir::read(phases.path), phases.converted);
    EXPECT_FALSE(fs::exists(phases.path + ".new"));
    EXPECT_EQ(removedFiles(again.errors), manifest.obsoleteFiles);
}

// The rows of every table of a database, each table's rows sorted, with every identifier that
// the other database does not hold replaced by "<made>": the objects a run makes get new
// identifiers in every run.
using Rows = std::map<std::string, std::vector<std::string>>;

// An identifier's text: the class name, then 29 characters of letters, digits, '_' and '.'
// (base/IdText.h).
const std::regex& identifierText() {
    static const std::regex identifier("[A-Za-z]+:[A-Za-z0-9_.]{29}");
    return identifier;
}

std::set<std::string> identifiersIn(const Rows& rows) {
    const std::regex& identifier = identifierText();
    std::set<std::string> found;
    for (const auto& table : rows) {
        for (const std::string& row : table.second) {
            for (std::sregex_iterator i(row.begin(), row.end(), identifier), end; i != end; ++i) found.insert(i->str());
        }
    }
    return found;
}

Rows withoutMadeIdentifiers(const Rows& rows, const std::set<std::string>& kept) {
    const std::regex& identifier = identifierText();
    Rows result;
    for (const auto& table : rows) {
        std::vector<std::string>& out = result[table.first];
        for (const std::string& row : table.second) {
            std::string text;
            std::size_t at = 0;
            for (std::sregex_iterator i(row.begin(), row.end(), identifier), end; i != end; ++i) {
                text += row.substr(at, static_cast<std::size_t>(i->position()) - at);
                text += kept.count(i->str()) != 0 ? i->str() : "<made>";
                at = static_cast<std::size_t>(i->position() + i->length());
            }
            out.push_back(text + row.substr(at));
        }
        std::sort(out.begin(), out.end());
    }
    return result;
}

class KilledRunTest : public StratmigTest {
protected:
    // The conversion's tables (not those of the database engine's own, "esql_" and a salted
    // password).
    Rows tableRows(const std::string& database) const {
        Rows rows;
        for (const std::string& table : linesOf(sql(
                 database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'esql\\_%' ESCAPE '\\'"))) {
            rows[table] = linesOf(sql(database, "SELECT * FROM " + table));
        }
        return rows;
    }

    // A run that is not interrupted, on the sample in the place where the tests write it: its
    // tree and rows; the place is empty again after it.
    void convertUninterrupted() {
        writeSample();
        const ProgramResult whole = convert("whole", repository());
        ASSERT_EQ(whole.status, 0) << whole.output << whole.errors;
        converted = testsupport::treeOf(repository());
        wholeRows = tableRows("whole");
        ASSERT_EQ(wholeRows.at("filev1").size(), 7u);
        fs::remove_all(repository());
    }

    // The database of a killed run erased with dberase -y and the conversion run again into
    // it: status 0, the files deleted, and the tree and rows of the uninterrupted run.
    void convertAgain(const std::string& database, const std::vector<std::string>& deleted) {
        const ProgramResult erased = testsupport::runProgram({dberase(), "-y", databaseFile(database)});
        ASSERT_EQ(erased.status, 0) << erased.output << erased.errors;
        const ProgramResult again = convert(database, repository());
        ASSERT_EQ(again.status, 0) << again.output << again.errors;
        EXPECT_EQ(removedFiles(again.errors), deleted);
        EXPECT_TRUE(testsupport::treeOf(repository()) == converted) << "the tree differs from the uninterrupted run's";

        const Rows rows = tableRows(database);
        ASSERT_EQ(rows.size(), wholeRows.size());
        const std::set<std::string> wholeIds = identifiersIn(wholeRows);
        std::set<std::string> shared;
        for (const std::string& id : identifiersIn(rows)) {
            if (wholeIds.count(id) != 0) shared.insert(id);
        }
        const Rows normalised = withoutMadeIdentifiers(rows, shared);
        for (const auto& table : withoutMadeIdentifiers(wholeRows, shared)) {
            const auto found = normalised.find(table.first);
            ASSERT_NE(found, normalised.end()) << table.first;
            EXPECT_EQ(found->second, table.second) << table.first;
        }
    }

    // The program run as convert runs it, killed (SIGKILL) as it is about to make the count-th
    // of the calls (unlink by default) in folder: the run changes a folder's entries through
    // the folder's descriptor (unlinkat, openat, renameat relative to it), which the calls name.
    ProgramResult convertKilledAt(const std::string& databaseName, const std::string& folder, int count,
                                  const std::string& calls = "unlink,unlinkat") {
        return testsupport::runProgram({"strace", "-o", "/dev/null", "-P", folder, "-e", "trace=" + calls, "-e",
                                        "inject=" + calls + ":signal=KILL:when=" + std::to_string(count), stratmig(),
                                        services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(), "-P", kPassword,
                                        databaseName, repository()},
                                       {"ASAN_OPTIONS=detect_leaks=0"}, {"ASAN_OPTIONS"});
    }

    Tree converted;
    Rows wholeRows;
};

TEST_F(KilledRunTest, ARunAfterAKillDuringTheCleanupConvertsAsAnUninterruptedRun) {
    convertUninterrupted();
    const std::vector<std::string> obsolete = writeSample().obsoleteFiles;
    ASSERT_GE(obsolete.size(), 4u);
    // Between a history's two files (name.e goes first), before a history's first file, before
    // the last file of all.
    for (const std::size_t killedAt : {std::size_t(1), std::size_t(2), obsolete.size() - 1}) {
        SCOPED_TRACE(obsolete[killedAt]);
        fs::remove_all(repository());
        writeSample();
        const std::string database = "killed" + std::to_string(killedAt);
        // The run deletes the files in their order: the file is the count-th of its folder.
        const fs::path folder = fs::path(obsolete[killedAt]).parent_path();
        int count = 0;
        for (std::size_t i = 0; i <= killedAt; ++i) count += fs::path(obsolete[i]).parent_path() == folder ? 1 : 0;
        const ProgramResult killed = convertKilledAt(database, folder.string(), count);
        ASSERT_EQ(killed.status, -1) << "not killed\n" << killed.output << killed.errors;
        EXPECT_TRUE(hasLine(killed.errors, kSuccessLine)) << killed.errors;
        for (std::size_t i = 0; i < obsolete.size(); ++i) EXPECT_EQ(fs::exists(obsolete[i]), i >= killedAt) << obsolete[i];
        convertAgain(database, std::vector<std::string>(obsolete.begin() + killedAt, obsolete.end()));
    }
}

// Killed in project one's pass while the converter stores the versions of a history: as it
// makes the history's first version file (the history made, its map empty), and as it writes
// the history's map in place (the version files written, the map not yet). The files it left
// in the tree are taken up by the next run.
TEST_F(KilledRunTest, ARunAfterAKillWhileFilesAreConvertedConvertsAsAnUninterruptedRun) {
    convertUninterrupted();
    const struct {
        const char* file;  // in the compressed history: the calls on it are traced
        const char* calls;
        int count;             // the how-manyth of those calls on it makes the file or its lines
        const char* leftOver;  // what the killed run left there
    } points[] = {{"", "open,openat", 2, "map"}, {"map", "pwrite64", 1, "0"}};
    for (const auto& point : points) {
        SCOPED_TRACE(point.calls);
        fs::remove_all(repository());
        const SampleManifest manifest = writeSample();
        std::string history;
        for (const sample::StoredVersion& version : manifest.storedVersions) {
            const fs::path historyDir(version.historyDir);
            if (!version.compressed && historyDir.parent_path().filename() != "items") {
                history = (historyDir / version.history).string();
            }
        }
        ASSERT_FALSE(history.empty());
        const std::string database = std::string("killed") + point.leftOver;
        // In a history just made, its map is made first, then its first version file.
        const std::string traced = *point.file != '\0' ? history + "/" + point.file : history;
        const ProgramResult killed = convertKilledAt(database, traced, point.count, point.calls);
        ASSERT_EQ(killed.status, -1) << "not killed\n" << killed.output << killed.errors;
        EXPECT_FALSE(hasLine(killed.errors, kSuccessLine)) << killed.errors;
        EXPECT_TRUE(fs::exists(history + "/" + point.leftOver));
        EXPECT_EQ(testsupport::TempDir::read(history + "/map"), "0\n");
        convertAgain(database, manifest.obsoleteFiles);
    }
}

}  // namespace

}  // namespace stratmig_interrupted_test
