// The file name changer: a file version follows the renaming of the item that names its file
// in its own system version, through the file's move; the same item, a version that is not
// working and the declaration already in place; what it reports as source and target, and
// that the rename's maker table makes it.
#include "tests/repository/files/MoveFixture.h"

#include "repository/files/FileNameChanger.h"
#include "repository/files/RenameTargetMakers.h"

#include <memory>
#include <string>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_name_changer_test {
namespace {

class FileNameChangerTest : public MoveTest {
protected:
    void SetUp() override {
        MoveTest::SetUp();
        file = fileIn(systemA, chart);
        version = newVersion(file, config);
        // The version is working in the context the rename runs in.
        version.get()->setCurrentContext(context);
        declare(a1, chart, Item::SystemScope);
        changer = std::make_unique<FileNameChanger>(version, context);
    }
    void TearDown() override {
        changer.reset();
        version = FileVersion();
        file = File();
        MoveTest::TearDown();
    }

    int renamed(const Item& to) {
        testing::internal::CaptureStdout();
        const int result = inTransaction([&] { return changer->rename(to, to.get()->name(), 0); });
        testing::internal::GetCapturedStdout();
        return result;
    }

    int declarationsOf(const SystemVersion& keeper) {
        return std::stoi(rows("count(*)", "wrkitem3 WHERE c_owner = '" + idText(keeper) + "'"));
    }

    File file;
    FileVersion version;
    std::unique_ptr<FileNameChanger> changer;
};

TEST_F(FileNameChangerTest, ItReportsTheVersionAndItsFilesItem) {
    EXPECT_EQ(changer->source(), RepositoryObject(version.get()));
    EXPECT_EQ(changer->lockTarget(), RepositoryObject(version.get()));
    EXPECT_EQ(changer->target(), RepositoryObject(version.get()));
    EXPECT_EQ(changer->referencedItem(), chart);
    EXPECT_EQ(std::string(changer->description().chars()), std::string(version.get()->fullName().chars()));
}

TEST_F(FileNameChangerTest, TheMakerTableMakesAFileNameChanger) {
    const std::unique_ptr<NameChangeTarget> made(defaultRenameTargetMakers().fileVersion(version, context));
    ASSERT_NE(dynamic_cast<FileNameChanger*>(made.get()), nullptr);
    EXPECT_EQ(made->source(), RepositoryObject(version.get()));
}

TEST_F(FileNameChangerTest, TheSameItemChangesNothing) {
    clearUpdateTime(ExternalFileVersion::narrow(asObject(version)));
    EXPECT_EQ(inTransaction([&] { return changer->rename(chart, String("chart"), 0); }), 0) << raisedText();
    EXPECT_EQ(file.get()->item(), chart);
    EXPECT_TRUE(systemOf(systemA)->itemChanges.empty());
    EXPECT_EQ(column("filev3", "c_updatetime", handleId(version)), "0\n");
}

TEST_F(FileNameChangerTest, AFrozenVersionIsRefusedAndNotMoved) {
    ASSERT_EQ(inTransaction([&] { return version.get()->freeze(String("done")); }), 0) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(renamed(graph), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112158, 112185})) << raisedText();
    EXPECT_EQ(file.get()->item(), chart);
    EXPECT_TRUE(systemOf(systemA)->itemChanges.empty());
}

TEST_F(FileNameChangerTest, ADeclarationInTheOwnSystemVersionStaysAndTheFileTakesTheItem) {
    declare(a1, graph, Item::SystemScope);
    clearUpdateTime(ExternalFileVersion::narrow(asObject(version)));
    // Read again, the version takes its context from its links anew.
    version.get()->setCurrentContext(context);
    const int before = declarationsOf(a1);
    ASSERT_EQ(renamed(graph), 0) << raisedText();
    EXPECT_EQ(declarationsOf(a1), before);
    EXPECT_EQ(file.get()->item(), graph);
    EXPECT_EQ(changer->target(), RepositoryObject(version.get()));
    EXPECT_NE(column("filev3", "c_updatetime", handleId(version)), "0\n");
}

TEST_F(FileNameChangerTest, RetargetAndRenameDoTheSame) {
    const File other = fileIn(systemA, graph);
    const FileVersion otherVersion = newVersion(other, config);
    otherVersion.get()->setCurrentContext(context);
    const Item third = storedItem("third");
    const Item fourth = storedItem("fourth");
    FileNameChanger retargeting(otherVersion, context);
    ASSERT_EQ(renamed(third), 0) << raisedText();
    testing::internal::CaptureStdout();
    ASSERT_EQ(inTransaction([&] { return retargeting.retarget(fourth); }), 0) << raisedText();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(file.get()->item(), third);
    EXPECT_EQ(other.get()->item(), fourth);
    EXPECT_EQ(systemOf(systemA)->itemChanges,
              (std::vector<std::string>{idText(file) + " third", idText(other) + " fourth"}));
}

TEST_F(FileNameChangerTest, ANullItemIsRefused) {
    EXPECT_EQ(inTransaction([&] { return changer->rename(Item(), String(), 0); }), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112158})) << raisedText();
    EXPECT_EQ(file.get()->item(), chart);
}

}  // namespace
}  // namespace file_name_changer_test
}  // namespace fileversiontest
