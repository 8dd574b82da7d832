// Moving file versions: the file renamed in place, a version moved to another file of its
// system version or of another system with its number, its references, links and contents,
// the refusals before any change, and a file's item changed in place; over the real file,
// file version, file list, link, reference and keeper classes, with doubles of the systems and
// system versions.
#include "tests/repository/files/MoveFixture.h"

#include "repository/files/FSName.h"
#include "repository/files/FileVersionMover.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_version_mover_test {
namespace {

class FileVersionMoverTest : public MoveTest {
protected:
    // Moves version of its file in a transaction: the result; the progress line printed is
    // kept in printed.
    int move(const FileVersion& version, const SystemVersion& target, const Item& to,
             const ConfigVersion& in = ConfigVersion()) {
        testing::internal::CaptureStdout();
        const int result = inTransaction([&] {
            File_proxy* file = version.get()->file().get();
            return FileVersionMover(*file).moveVersion(version, target, to, in.isNull() ? context : in);
        });
        printed = testing::internal::GetCapturedStdout();
        return result;
    }

    // The file's versions as "<version id> <number>" lines in the order of its list.
    // Sorted: the file lists its versions in the order of their identifiers, which are not
    // made in the order of creation.
    static std::vector<std::string> versionsOf(const File& file) {
        std::vector<std::string> found;
        const ORB_Sequence<FileVersion> all = file.get()->fileVersions();
        for (int32_t i = 0; i < all.length; ++i) {
            found.push_back(idText(all[i]) + " " + all[i].get()->versionNumber().text().chars());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string printed;
};

TEST_F(FileVersionMoverTest, TheOnlyVersionGivenANewItemInItsSystemVersionRenamesTheFileInPlace) {
    const File file = fileIn(systemA, chart);
    const FileVersion version = newVersion(file, config);
    ASSERT_EQ(move(version, a1, graph), 0) << raisedText();
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    EXPECT_NE(printed.find("Moving Version Release.1 of chart to File 'graph' of type 'text'"), std::string::npos)
        << printed;
    EXPECT_EQ(file.get()->item(), graph);
    EXPECT_EQ(column("file3", "c_item", handleId(file)), idText(graph) + "\n");
    FileList_proxy* list = systemOf(systemA)->list.get();
    EXPECT_EQ(list->find(String("graph"), FileType("text")), file);
    EXPECT_TRUE(list->find(String("chart"), FileType("text")).isNull());
    EXPECT_EQ(list->find(graph, FileType("text")), file);
    EXPECT_EQ(systemOf(systemA)->itemChanges, std::vector<std::string>{idText(file) + " graph"});
    // Nothing else: no new file, the version keeps its file and number.
    EXPECT_EQ(rows("count(*)", "file3"), "1\n");
    EXPECT_EQ(version.get()->file(), file);
    EXPECT_EQ(column("filev3", "c_versionnr", handleId(version)), "1\n");
    EXPECT_TRUE(versionOf(a1)->calls.empty());
}

TEST_F(FileVersionMoverTest, OneOfTwoVersionsMovesToANewFileOfItsSystemWithEveryReferenceRetargeted) {
    const File file = fileIn(systemA, chart);
    const FileVersion first = newVersion(file, config);
    const FileVersion moving = newVersion(file, otherConfig);
    declare(a1, chart, Item::PhaseScope);
    link(a1, moving);
    const OBID fixed = fileReference(a1, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    const OBID selected = fileReference(a1, "selected", SystemFileReference_proxy::kSelected, file);
    const OBID property = filePropertyReference(a1, "property", file);
    ASSERT_EQ(move(moving, a1, graph), 0) << raisedText();
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    const File made = systemOf(systemA)->findFile(graph, FileType("text"));
    ASSERT_FALSE(made.isNull());
    EXPECT_NE(made, file);
    // A phase declaration of the old item makes a phase-scope file.
    EXPECT_EQ(systemOf(systemA)->scopePhases, std::vector<int>{1});
    EXPECT_EQ(moving.get()->file(), made);
    EXPECT_EQ(column("filev3", "c_object", handleId(moving)), idText(made) + "\n");
    // The first free number of the target's configuration, without base.
    EXPECT_EQ(versionsOf(made), std::vector<std::string>{idText(moving) + " 1"});
    EXPECT_EQ(versionsOf(file), std::vector<std::string>{idText(first) + " 1"});
    EXPECT_EQ(column("sysfiref3", "c_reffile", fixed), idText(made) + "\n");
    EXPECT_EQ(column("sysfiref3", "c_reffilev", fixed), idText(moving) + "\n");
    EXPECT_EQ(column("sysfiref3", "c_reffile", selected), idText(made) + "\n");
    EXPECT_EQ(column("fipropref3", "c_reffile", property), idText(made) + "\n");
    EXPECT_EQ(rows("c_file", "sysfilink3 WHERE c_filev = '" + idText(moving) + "'"), idText(made) + "\n");
    // Retargeted, not made again.
    EXPECT_TRUE(versionOf(a1)->calls.empty());
}

TEST_F(FileVersionMoverTest, AVersionMovedToAnExistingFileTakesItsFirstFreeNumber) {
    const File file = fileIn(systemA, chart);
    newVersion(file, config);
    const FileVersion moving = newVersion(file, otherConfig);
    const File existing = fileIn(systemA, graph);
    const FileVersion there = newVersion(existing, config);
    ASSERT_EQ(move(moving, a1, graph), 0) << raisedText();
    EXPECT_EQ(moving.get()->file(), existing);
    // Beside "1", the first number free without a base is "0.1".
    std::vector<std::string> expected{idText(there) + " 1", idText(moving) + " 0.1"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(versionsOf(existing), expected);
    EXPECT_EQ(rows("count(*)", "file3"), "2\n");
    EXPECT_TRUE(systemOf(systemA)->scopePhases.empty()) << "no file made";
}

// The refusals before any change: the version keeps its file, number and list, no file is
// made, no reference is touched.
class RefusedMoveTest : public FileVersionMoverTest {
protected:
    void SetUp() override {
        FileVersionMoverTest::SetUp();
        file = fileIn(systemA, chart);
        newVersion(file, config);
        moving = newVersion(file, otherConfig);
        fixed = fileReference(a1, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    }
    void TearDown() override {
        file = File();
        moving = FileVersion();
        FileVersionMoverTest::TearDown();
    }

    void expectRefused(const std::vector<int>& raised, const ConfigVersion& in = ConfigVersion()) {
        const std::string filesBefore = rows("c_id", "file3");
        EXPECT_EQ(move(moving, a1, graph, in), -1);
        EXPECT_EQ(raisedNumbers(), raised) << raisedText();
        EXPECT_EQ(moving.get()->file(), file);
        EXPECT_EQ(column("filev3", "c_object", handleId(moving)), idText(file) + "\n");
        EXPECT_EQ(column("filev3", "c_versionnr", handleId(moving)), "1\n");
        EXPECT_EQ(versionsOf(file).size(), 2u);
        EXPECT_EQ(column("sysfiref3", "c_reffile", fixed), idText(file) + "\n");
        EXPECT_EQ(rows("c_id", "file3"), filesBefore);
    }

    File file;
    FileVersion moving;
    OBID fixed;
};

TEST_F(RefusedMoveTest, ATargetFileOfAnotherClass) {
    fileIn(systemA, graph, File_proxy::kExternalBinary);
    expectRefused({112172, 112151});
}

TEST_F(RefusedMoveTest, ATargetThatHoldsAVersionOfTheTargetFileAlready) {
    const File existing = fileIn(systemA, graph);
    versionOf(a1)->held[idText(existing)] = newVersion(existing, config);
    expectRefused({112172, 112151});
}

TEST_F(RefusedMoveTest, NoContextAndAVersionThatIsNotWorking) {
    ASSERT_EQ(inTransaction([&] { return moving.get()->freeze(String("done")); }), 0) << raisedText();
    ExceptionHandler::instance().clear();
    const std::string filesBefore = rows("c_id", "file3");
    testing::internal::CaptureStdout();
    FileVersionMover mover(*file.get());
    EXPECT_EQ(inTransaction([&] { return mover.moveVersion(moving, a1, graph, ConfigVersion()); }), -1);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112175, 112151})) << raisedText();
    EXPECT_EQ(moving.get()->file(), file);
    EXPECT_EQ(rows("c_id", "file3"), filesBefore);
    EXPECT_TRUE(printed.empty()) << "refused before the progress line: " << printed;
}

TEST_F(RefusedMoveTest, ANullVersionTargetOrItem) {
    const struct {
        FileVersion version;
        SystemVersion target;
        Item item;
    } cases[] = {{FileVersion(), a1, graph}, {moving, SystemVersion(), graph}, {moving, a1, Item()}};
    for (const auto& c : cases) {
        ExceptionHandler::instance().clear();
        FileVersionMover mover(*file.get());
        EXPECT_EQ(inTransaction([&] { return mover.moveVersion(c.version, c.target, c.item, context); }), -1);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112151})) << raisedText();
    }
    EXPECT_EQ(moving.get()->file(), file);
    EXPECT_EQ(file.get()->item(), chart);
}

TEST_F(FileVersionMoverTest, AFileWhoseRowCannotBeLoadedKeepsItsItem) {
    const File gone(new TestFile(newId("File")));
    EXPECT_EQ(inTransaction([&] { return gone.get()->setItem(graph); }), -1);
    EXPECT_FALSE(raisedNumbers().empty());
    EXPECT_TRUE(systemOf(systemA)->itemChanges.empty());
    EXPECT_TRUE(gone.get()->itemKey().value().isNull());
}

// A version of a file of system A with a second version stays, moved to system B's version b1:
// what lies in another system follows the version, what lies in system A is made again in the
// version system B selects in the referrer's context.
class CrossSystemMoveTest : public FileVersionMoverTest {
protected:
    void SetUp() override {
        FileVersionMoverTest::SetUp();
        file = fileIn(systemA, chart);
        newVersion(file, config);
        moving = newVersion(file, otherConfig);
        declare(a1, chart, Item::SystemScope);
        systemC = newSystem("C");
        c1 = newSystemVersion(systemC, context, "c1");
    }
    void TearDown() override {
        file = made = File();
        moving = FileVersion();
        c1 = SystemVersion();
        systemC = System();
        FileVersionMoverTest::TearDown();
    }

    int moveToB() {
        const int result = move(moving, b1, graph);
        made = systemOf(systemB)->findFile(graph, FileType("text"));
        return result;
    }

    File file;
    File made;
    FileVersion moving;
    System systemC;
    SystemVersion c1;
};

TEST_F(CrossSystemMoveTest, TheVersionGoesToANewFileOfTheTargetSystem) {
    ASSERT_EQ(moveToB(), 0) << raisedText();
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.get()->system(), systemB);
    EXPECT_EQ(moving.get()->file(), made);
    EXPECT_EQ(versionsOf(made), std::vector<std::string>{idText(moving) + " 1"});
    EXPECT_TRUE(systemOf(systemA)->findFile(graph, FileType("text")).isNull());
    // The old file and the target system name the move.
    EXPECT_NE(printed.find("Moving File 'chart' of type 'text' to B"), std::string::npos) << printed;
}

TEST_F(CrossSystemMoveTest, AReferenceInAnotherSystemIsRetargeted) {
    const OBID fixed = fileReference(c1, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    const OBID property = filePropertyReference(c1, "property", file);
    ASSERT_EQ(moveToB(), 0) << raisedText();
    EXPECT_EQ(column("sysfiref3", "c_reffile", fixed), idText(made) + "\n");
    EXPECT_EQ(column("sysfiref3", "c_systemv", fixed), idText(c1) + "\n");
    EXPECT_EQ(column("fipropref3", "c_reffile", property), idText(made) + "\n");
    EXPECT_TRUE(versionOf(b1)->calls.empty());
    EXPECT_TRUE(versionOf(c1)->calls.empty());
}

TEST_F(CrossSystemMoveTest, AnItemPropertyReferenceToTheSystemGoesToTheTargetSystemOneToTheFileToTheFile) {
    const OBID toSystem = itemPropertyReference(c1, "system", systemA, chart);
    const OBID toFile = itemPropertyReference(c1, "file", file, chart);
    ASSERT_EQ(moveToB(), 0) << raisedText();
    EXPECT_EQ(column("itpropref3", "c_refobject", toSystem), idText(systemB) + "\n");
    EXPECT_EQ(column("itpropref3", "c_refobject", toFile), idText(made) + "\n");
    EXPECT_EQ(column("itpropref3", "c_refitem", toFile), idText(chart) + "\n");
}

TEST_F(CrossSystemMoveTest, AReferenceInTheOwnSystemIsMadeAgainInTheSelectedVersionAndRemoved) {
    const OBID fixed = fileReference(a1, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    const OBID selected = fileReference(a2, "selected", SystemFileReference_proxy::kSelected, file);
    const OBID property = filePropertyReference(a1, "property", file);
    const OBID toSystem = itemPropertyReference(a1, "system", systemA, chart);
    ASSERT_EQ(moveToB(), 0) << raisedText();
    EXPECT_EQ(versionOf(b1)->calls,
              (std::vector<std::string>{"fixed fixed text " + idText(moving), "fileprop property text " + idText(made),
                                        "itemprop system text " + idText(systemB) + " " + idText(chart)}));
    EXPECT_EQ(versionOf(a1)->calls, (std::vector<std::string>{"remove " + idText(fixed), "remove " + idText(property),
                                                              "remove " + idText(toSystem)}));
    // a2's context selects b2 in system B.
    EXPECT_EQ(versionOf(b2)->calls, std::vector<std::string>{"selected selected text " + idText(made)});
    EXPECT_EQ(versionOf(a2)->calls, std::vector<std::string>{"remove " + idText(selected)});
}

TEST_F(CrossSystemMoveTest, AReferrerInAVersionThatIsNotWorkingFailsTheMove) {
    fileReference(a2, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    versionOf(a2)->statusValue = 2;
    EXPECT_EQ(moveToB(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112175, 112338, 112151})) << raisedText();
}

TEST_F(CrossSystemMoveTest, ATargetSystemWithoutAVersionInTheReferrersContextFailsTheMove) {
    fileReference(a2, "fixed", SystemFileReference_proxy::kFixed, file, moving);
    systemOf(systemB)->selected.erase(idText(otherContext));
    EXPECT_EQ(moveToB(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112264, 112151})) << raisedText();
}

// The file's links in system A: the link of the version's own system version goes to the target;
// a link of another version of system A goes to the version system B selects in its context,
// with the declaration of the file's item unless that is a phase reference.
class LinkMoveTest : public CrossSystemMoveTest, public ::testing::WithParamInterface<Item::Scope> {};

TEST_P(LinkMoveTest, ALinkGoesToTheSelectedVersionAndElsewhereTakesTheDeclarationAlong) {
    const Item::Scope scope = GetParam();
    link(a1, moving);
    link(a2, moving);
    declare(a2, chart, scope);
    ASSERT_EQ(moveToB(), 0) << raisedText();
    EXPECT_EQ(rows("c_systemv || ' ' || c_file", "sysfilink3 WHERE c_filev = '" + idText(moving) + "'"),
              idText(b1) + " " + idText(made) + "\n" + idText(b2) + " " + idText(made) + "\n");
    EXPECT_EQ(rows("count(*)", "sysfilink3 WHERE c_systemv IN ('" + idText(a1) + "', '" + idText(a2) + "')"), "0\n");
    // The target b1 declares nothing new; b2 takes a2's declaration unless it is a reference.
    EXPECT_EQ(rows("count(*)", "wrkitem3 WHERE c_owner = '" + idText(b1) + "'"), "0\n");
    EXPECT_EQ(rows("count(*)", "wrkitem3 WHERE c_owner = '" + idText(b2) + "' AND c_item = '" + idText(chart) + "'"),
              scope == Item::PhaseRefScope ? "0\n" : "1\n");
}

INSTANTIATE_TEST_SUITE_P(Scopes, LinkMoveTest, ::testing::Values(Item::SystemScope, Item::PhaseRefScope));

// The contents follow the version: a working file to the target system's directory, a
// deactivated version's stored contents into the target file's history.
TEST_F(CrossSystemMoveTest, AWorkingFileMovesToTheTargetSystemsDirectoryAtTheCommit) {
    const std::string before = working(ExternalFileVersion::narrow(asObject(moving)));
    writeFile(before, "contents\n");
    ASSERT_EQ(moveToB(), 0) << raisedText();
    const std::string after = working(ExternalFileVersion::narrow(asObject(moving)));
    EXPECT_EQ(after, repo() + "/B/" + FSName(handleId(moving)).chars());
    EXPECT_EQ(readFile(after), "contents\n");
    EXPECT_FALSE(exists(before));
}

TEST_F(FileVersionMoverTest, ADeactivatedVersionMovedToAnotherFileActivatesWithItsContents) {
    const File file = fileIn(systemA, chart, File_proxy::kExternalBinary);
    newVersion(file, config);
    const ExternalFileVersion moving = newExternal(file, otherConfig);
    declare(a1, chart, Item::SystemScope);
    writeFile(working(moving), "stored\r\n");
    ASSERT_EQ(deactivated(moving), 0) << raisedText();
    ASSERT_EQ(move(asFileVersion(moving), a1, graph), 0) << raisedText();
    EXPECT_NE(moving.get()->file(), file);
    EXPECT_FALSE(exists(working(moving)));
    ASSERT_EQ(inTransaction([&] { return moving.get()->activate(); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(moving)), "stored\r\n");
}

}  // namespace
}  // namespace file_version_mover_test
}  // namespace fileversiontest
