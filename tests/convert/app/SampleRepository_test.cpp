// The sample 6.1 repository as written (support/SampleRepository.h): its tree holds exactly the
// dumps, histories and working files its manifest names, in the directories the file store
// names; the same options give the same bytes; every dump reads back through the program's
// dump stream with its tag and its rows; the variants and scaled samples hold what they add;
// a directory that is not empty is refused, by the library and by the program sample61.
#include "support/SampleRepository.h"

#include "database/DatabaseObject.h"
#include "database/DumpStream.h"
#include "base/PathName.h"
#include "repository/files/FSName.h"
#include "support/DumpWriter.h"
#include "support/LayoutColumns.h"
#include "support/SampleLayouts.h"
#include "support/SampleObjects.h"
#include "support/SampleTables.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sample_repository_test {

namespace {

namespace fs = std::filesystem;
using sample::Object;
using sample::SampleManifest;
using sample::SampleOptions;
using testsupport::TempDir;
using testsupport::treeOf;

// Brings a path of the manifest into the form of treeOf's keys: with root "/t/repo",
// "/t/repo/tmp/x" becomes "tmp/x". fs::relative normalises both sides first, so a doubled
// separator or a symbolic link in the temporary path makes no difference.
std::string relativeTo(const std::string& root, const std::string& path) {
    return fs::relative(fs::path(path), fs::path(root)).string();
}

// Writes a sample and returns its manifest. A failure is recorded with EXPECT_TRUE because the
// ASSERT macros return without a value and cannot stand in a function that returns one; the
// calling test goes on with whatever the manifest then holds.
SampleManifest written(const std::string& directory, const SampleOptions& options = SampleOptions()) {
    SampleManifest manifest;
    std::string error;
    EXPECT_TRUE(sample::writeSampleRepository(directory, options, &manifest, error)) << error;
    return manifest;
}

// The rows of the dump file of a table, read through the program's dump stream with the
// table's layout: -1 unless the tag is right and the file ends after a whole row.
int rowsRead(const std::string& path, const sample::TableLayout& layout) {
    DatabaseObject row;
    sample::describeLayout(layout, row);
    DumpStream in;
    in.open(PathName(path.c_str()), std::ios::in);
    String tag;
    in.readString(tag);
    if (!(tag == DumpStream::kHeaderTag)) return -1;
    in.skipRecord();
    // The loop ends at the first read that does not give 0, which by itself does not say why. The
    // end-of-file state decides whether the count is returned, and it is taken before clear(),
    // which resets it. An empty table gives 0, so it stays distinct from the -1 of a bad file.
    int rows = 0;
    while (row.read(in) == 0) ++rows;
    const bool complete = in.eof();
    in.clear();
    in.close();
    return complete ? rows : -1;
}

// STRATMIG_BINARY_DIR must be set in the environment of the test run, as the null that getenv
// gives otherwise cannot be made into a std::string.
std::string sample61() { return std::string(std::getenv("STRATMIG_BINARY_DIR")) + "/bin/sample61"; }

// Builds the set of file names the manifest implies and compares it with the files really there,
// so a surplus file fails as much as a missing one. Directories stay out of that comparison and
// are looked up one by one at the end, since no file would give away an empty one.
TEST(SampleRepository, TheTreeHoldsExactlyWhatTheManifestNames) {
    TempDir dir;
    const std::string root = dir.file("repo");
    const SampleManifest manifest = written(root);
    const std::map<std::string, std::string> tree = treeOf(root);

    std::set<std::string> expected;
    ASSERT_EQ(manifest.dumpFiles.size(), 17u + 2 * 67u);
    for (const std::string& dump : manifest.dumpFiles) expected.insert(relativeTo(root, dump));
    for (const sample::StoredVersion& version : manifest.storedVersions) {
        const std::string history = relativeTo(root, version.historyDir + "/" + version.history);
        // A compressed history is a directory with a map and a file 0; an edit history is a pair
        // of files that share a name. Two versions kept in one history add the same names again,
        // which the set absorbs.
        if (version.compressed) {
            expected.insert(history + "/map");
            expected.insert(history + "/0");
        } else {
            expected.insert(history + ".e");
            expected.insert(history + ".s");
        }
    }
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        expected.insert(relativeTo(root, file.path));
        EXPECT_EQ(TempDir::read(file.path), file.bytes) << file.path;
    }
    std::set<std::string> files;
    for (const auto& entry : tree) {
        if (entry.second != "<dir>") files.insert(entry.first);
    }
    EXPECT_EQ(files, expected);

    // The dumps: the corporate's in "DBDUMP", each project's in its own.
    for (const std::string& table : sample::corporateTables()) EXPECT_EQ(tree.count("DBDUMP/" + table + "0.tbl"), 1u);
    for (const std::string& table : sample::projectTables()) {
        EXPECT_EQ(tree.count(sample::projectOneDir() + "/DBDUMP/" + table + "1.tbl"), 1u) << table;
        EXPECT_EQ(tree.count(sample::projectTwoDir() + "/DBDUMP/" + table + "2.tbl"), 1u) << table;
    }
    // The directories of the objects, with their history directories; the corporate's
    // temporary directory.
    for (const std::string& object : {std::string(), sample::projectOneDir(), sample::projectTwoDir(),
                                      sample::configDir(), sample::phaseDir(), sample::systemDir()}) {
        // The empty string stands for the repository's own directory. It must not get a separator,
        // since "/BACKUP" is no key of the tree.
        EXPECT_EQ(tree.count(object.empty() ? "BACKUP" : object + "/BACKUP"), 1u) << object;
    }
    EXPECT_EQ(tree.at("tmp"), "<dir>");
    EXPECT_EQ(tree.at(sample::systemDir() + "/items/BACKUP"), "<dir>");
}

// Collects the edit histories from the tree, independently of the manifest, then checks the
// manifest's list twice: as a set for its members, and pair by pair for its order, which a
// comparison of sets loses. The pairwise check is strict, so a path listed twice fails too.
TEST(SampleRepository, TheObsoleteFilesAreTheEditHistoriesInTheOrderOfTheirDeletion) {
    TempDir dir;
    const SampleManifest manifest = written(dir.path());
    std::vector<std::string> histories;
    for (const auto& entry : treeOf(dir.path())) {
        const std::string& path = entry.first;
        // The length test comes first: for a name shorter than the ending, size() - 2 would wrap
        // round and compare() would throw.
        if (path.size() > 2 && (path.compare(path.size() - 2, 2, ".e") == 0 || path.compare(path.size() - 2, 2, ".s") == 0))
            histories.push_back(dir.file(path));
    }
    // Seven edit histories: "phases", "report", the text file, the graph file, the system's,
    // the graph's and the saved group's items.
    ASSERT_EQ(histories.size(), 14u);
    EXPECT_EQ(std::set<std::string>(manifest.obsoleteFiles.begin(), manifest.obsoleteFiles.end()),
              std::set<std::string>(histories.begin(), histories.end()));
    for (std::size_t i = 1; i < manifest.obsoleteFiles.size(); ++i) {
        std::string before = manifest.obsoleteFiles[i - 1], after = manifest.obsoleteFiles[i];
        // Folding to capitals decides where an underscore sorts: '_' is 95, after 'B' (66) but
        // before 'b' (98), so "ab" comes before "a_" here and would come after it in small
        // letters. The cast keeps the argument within what toupper allows for bytes above 127.
        for (char& c : before) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : after) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_LT(before, after) << i;
    }
}

// Goes through the Object values from 1 up to kCount, so an object added before kCount is covered
// without a change here. The names must be those FSName forms, and no two may be alike, or two
// objects would share a place on disk.
TEST(SampleRepository, OnDiskNamesAreTheFileStoreNamesOfTheFixedIdentifiers) {
    std::set<std::string> names;
    for (std::uint32_t o = 1; o < static_cast<std::uint32_t>(Object::kCount); ++o) {
        const OBID id = sample::idOf(static_cast<Object>(o));
        EXPECT_FALSE(id.className.isEmpty()) << o;
        EXPECT_EQ(id.sequence, o);
        EXPECT_EQ(id.implemId, sample::kDumpImplemId);
        EXPECT_EQ(sample::onDiskName(id), std::string(FSName(id).chars())) << o;
        names.insert(sample::onDiskName(id));
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Object::kCount) - 1);
    const OBID extra = sample::extraVersionId(7, 3);
    EXPECT_EQ(sample::onDiskName(extra), std::string(FSName(extra).chars()));
    // extra tells whose tables an object belongs to: 0 for a project, which is itself a row of the
    // corporate's tables, and the project's table number for what lies within it.
    EXPECT_EQ(sample::idOf(Object::ProjectOne).extra, 0u);
    EXPECT_EQ(sample::idOf(Object::System).extra, sample::kProjectOneTable);
    EXPECT_EQ(sample::idOf(Object::ProjectTwoPhases).extra, sample::kProjectTwoTable);
    EXPECT_EQ(sample::systemDir(), sample::onDiskName(Object::ProjectOne) + "/" + sample::onDiskName(Object::Phase) +
                                       "/" + sample::onDiskName(Object::System));
}

// Writes each set of options into two different temporary directories. Equal trees therefore also
// show that the directory's own path has not found its way into a file.
TEST(SampleRepository, TheSameOptionsGiveTheSameBytes) {
    SampleOptions scaled;
    scaled.extraRows = 200;
    scaled.extraDeactivatedVersions = 15;
    for (const SampleOptions& options : {SampleOptions(), scaled}) {
        TempDir first, second;
        written(first.path(), options);
        written(second.path(), options);
        EXPECT_EQ(treeOf(first.path()), treeOf(second.path()));
    }
}

// The expected counts come from the row builders and the found ones from the program's dump
// stream. options must equal the defaults that written() uses when given none, or the two sides
// would describe different samples.
TEST(SampleRepository, EveryDumpReadsBackWithItsTagAndItsRows) {
    TempDir dir;
    written(dir.path());
    const SampleOptions options;
    const struct {
        std::string directory;
        int tableId;
        const std::vector<std::string>& tables;
        sample::TableRows rows;
    } sets[] = {
        {"DBDUMP", 0, sample::corporateTables(), sample::corporateRows(options)},
        {sample::projectOneDir() + "/DBDUMP", 1, sample::projectTables(), sample::projectOneRows(options)},
        {sample::projectTwoDir() + "/DBDUMP", 2, sample::projectTables(), sample::projectTwoRows(options)},
    };
    for (const auto& set : sets) {
        for (const std::string& table : set.tables) {
            const auto found = set.rows.find(table);
            // A table absent from the map has no rows, but its dump must still be there with the
            // right tag: rowsRead then gives 0, not -1.
            const int expected = found == set.rows.end() ? 0 : static_cast<int>(found->second.size());
            const std::string path = dir.file(set.directory + "/" + table + std::to_string(set.tableId) + ".tbl");
            EXPECT_EQ(rowsRead(path, *sample::layoutOf(table)), expected) << path;
            // The corporate's and project one's tables all have rows; project two's only its
            // two lists.
            if (set.tableId == 2) {
                EXPECT_EQ(expected, table == "configl" || table == "phasel" ? 1 : 0) << table;
            } else {
                EXPECT_GE(expected, 1) << table << set.tableId;
            }
        }
    }
}

TEST(SampleRepository, TheVariantsChangeWhatTheySay) {
    SampleOptions alone;
    alone.withoutProjects = true;
    TempDir dir;
    const SampleManifest manifest = written(dir.path(), alone);
    EXPECT_EQ(manifest.dumpFiles.size(), 17u);
    EXPECT_FALSE(fs::exists(dir.file(sample::projectOneDir())));
    EXPECT_EQ(rowsRead(dir.file("DBDUMP/project0.tbl"), *sample::layoutOf("project")), 0);
    // Only the corporate's own rows are left: nothing refers to a project that is not there.
    EXPECT_EQ(rowsRead(dir.file("DBDUMP/propval0.tbl"), *sample::layoutOf("propval")), 1);
    EXPECT_EQ(manifest.storedVersions.size(), 1u);
    EXPECT_EQ(manifest.obsoleteFiles.size(), 2u);

    // The orphan is one more propval row in one dump or the other. The plain sample has 5 such
    // rows in the corporate's dump and 6 in project one's, so the counts are 6 and 6 for the first
    // variant and 5 and 7 for the second.
    for (const auto where : {SampleOptions::OrphanGroupValue::InCorporateDump, SampleOptions::OrphanGroupValue::InProjectDump}) {
        SampleOptions orphan;
        orphan.orphanGroupValue = where;
        TempDir other;
        written(other.path(), orphan);
        const bool inCorporate = where == SampleOptions::OrphanGroupValue::InCorporateDump;
        EXPECT_EQ(rowsRead(other.file("DBDUMP/propval0.tbl"), *sample::layoutOf("propval")), inCorporate ? 6 : 5);
        EXPECT_EQ(rowsRead(other.file(sample::projectOneDir() + "/DBDUMP/propval1.tbl"), *sample::layoutOf("propval")),
                  inCorporate ? 6 : 7);
    }
}

// Compares a scaled sample with a plain one, dump by dump, and adds up the differences. One index
// serves both lists, so both manifests must name the same tables in the same order. The extra
// versions bring rows on top of extraRows: 1000 + 9 + 25 = 1034.
TEST(SampleRepository, AScaledSampleAddsTheRowsAndTheDeactivatedVersions) {
    SampleOptions scaled;
    scaled.extraRows = 1000;
    scaled.extraDeactivatedVersions = 25;
    TempDir dir, plain;
    const SampleManifest manifest = written(dir.path(), scaled);
    const SampleManifest base = written(plain.path());
    int added = 0;
    for (std::size_t i = 0; i < manifest.dumpFiles.size(); ++i) {
        // stem() turns "propval1.tbl" into "propval1", and dropping the last character gives the
        // base name; this works while table numbers have one digit.
        const std::string table = fs::path(manifest.dumpFiles[i]).stem().string();
        const std::string name = table.substr(0, table.size() - 1);
        added += rowsRead(manifest.dumpFiles[i], *sample::layoutOf(name)) -
                 rowsRead(base.dumpFiles[i], *sample::layoutOf(name));
    }
    // Three files: each with an item, a version list and its versions (10, 10 and 5).
    EXPECT_EQ(added, 1000 + 3 * 3 + 25);
    EXPECT_EQ(manifest.storedVersions.size(), base.storedVersions.size() + 25);
    // The 25 versions share three new histories, one for each extra file, and each history is a
    // pair of .e and .s: six files more.
    EXPECT_EQ(manifest.obsoleteFiles.size(), base.obsoleteFiles.size() + 2 * 3);
    // The saved group versions are not copied: each converts its items file.
    EXPECT_EQ(rowsRead(dir.file(sample::projectOneDir() + "/DBDUMP/svdgrpv1.tbl"), *sample::layoutOf("svdgrpv")), 2);
    EXPECT_EQ(sample::sampleRowCount(scaled), sample::sampleRowCount(SampleOptions()) + added);
}

// The writer makes the copies as it writes them: each dump of project one holds the rows of
// the held form (sample::projectOneRows), in its order, byte for byte.
TEST(SampleRepository, TheDumpsOfAScaledSampleHoldTheHeldRowsInOrder) {
    SampleOptions scaled;
    scaled.extraRows = 500;
    scaled.extraDeactivatedVersions = 12;
    TempDir dir;
    written(dir.path(), scaled);
    const sample::TableRows rows = sample::projectOneRows(scaled);
    for (const std::string& table : sample::projectTables()) {
        // A table without held rows is compared with this file as it starts out, so its dump may
        // hold nothing beyond what an empty one does.
        dumpwriter::DumpFile expected;
        const auto found = rows.find(table);
        if (found != rows.end()) {
            for (const sample::Row& row : found->second) {
                dumpwriter::DumpRecord record;
                std::string error;
                ASSERT_TRUE(sample::layoutOf(table)->encode(row, record, error)) << error;
                expected.record(record);
            }
        }
        EXPECT_EQ(TempDir::read(dir.file(sample::projectOneDir() + "/DBDUMP/" + table + "1.tbl")), expected.bytes())
            << table;
    }
}

// A state of the directory that must be refused. prepare is a plain function pointer, so the
// lambdas in the case table cannot capture and get the TempDir as their argument.
struct Refusal {
    const char* what;
    void (*prepare)(const TempDir& dir);
    const char* error;  // a part of the message
};

TEST(SampleRepository, ADirectoryThatIsNotEmptyOrNoDirectoryIsRefused) {
    const Refusal cases[] = {
        {"a file in it", [](const TempDir& dir) { ::mkdir(dir.file("repo").c_str(), 0755); dir.write("repo/x", "x"); },
         "the directory exists and is not empty"},
        {"a file", [](const TempDir& dir) { dir.write("repo", "x"); }, "exists and is not a directory"},
    };
    for (const Refusal& c : cases) {
        TempDir dir;
        c.prepare(dir);
        std::string error;
        EXPECT_FALSE(sample::writeSampleRepository(dir.file("repo"), SampleOptions(), nullptr, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(dir.file("repo")), std::string::npos) << error;
    }
    // An empty directory, one given with trailing separators and one whose parents are missing
    // are taken.
    TempDir dir;
    ::mkdir(dir.file("empty").c_str(), 0755);
    written(dir.file("empty") + "//");
    EXPECT_TRUE(fs::exists(dir.file("empty/DBDUMP/user0.tbl")));
    // Neither "a" nor "a/b" exists yet, so the writer has to make the parents too.
    written(dir.file("a/b/c"));
    EXPECT_TRUE(fs::exists(dir.file("a/b/c/DBDUMP/user0.tbl")));
}

TEST(SampleRepository, TheProgramWritesTheSampleAndRefusesADirectoryThatIsNotEmpty) {
    TempDir dir, library;
    written(library.path());
    const testsupport::ProgramResult first = testsupport::runProgram({sample61(), dir.file("repo")});
    EXPECT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.errors, "");
    EXPECT_EQ(treeOf(dir.file("repo")), treeOf(library.path()));

    const testsupport::ProgramResult again = testsupport::runProgram({sample61(), dir.file("repo")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.errors, "sample61: " + dir.file("repo") + ": the directory exists and is not empty\n");

    // In turn: no directory, an option without its number, a count that is not a number, an
    // unknown option, and two directories.
    const std::vector<std::vector<std::string>> misuses = {
        {}, {"--rows"}, {"--rows", "many", dir.file("other")}, {"--colour", dir.file("other")},
        {dir.file("other"), dir.file("more")}};
    for (const std::vector<std::string>& arguments : misuses) {
        std::vector<std::string> command = {sample61()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const testsupport::ProgramResult result = testsupport::runProgram(command);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.errors, "usage: sample61 [--rows N] [--deactivated-versions N] DIR\n");
        // The arguments have to be checked before anything is written. The cases that name a
        // directory share this one, so a single stray write would show in the later cases too.
        EXPECT_FALSE(fs::exists(dir.file("other")));
    }

    const testsupport::ProgramResult scaled =
        testsupport::runProgram({sample61(), "--rows", "67", "--deactivated-versions", "3", dir.file("scaled")});
    EXPECT_EQ(scaled.status, 0) << scaled.errors;
    // The same two numbers as on the command line. They differ from each other, so a program that
    // mixed up its two options would give another tree.
    SampleOptions options;
    options.extraRows = 67;
    options.extraDeactivatedVersions = 3;
    TempDir same;
    written(same.path(), options);
    EXPECT_EQ(treeOf(dir.file("scaled")), treeOf(same.path()));
}

}  // namespace

}  // namespace sample_repository_test
