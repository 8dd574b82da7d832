// Custom file versions: the row layout of "customfv", the level versions that select a
// version (read from "lvlcflink3"), deriving, copying, deactivating and activating versions
// with their working files and histories on disk, and the transfers of the contents, over the
// real database and repository directory of the custom fixture.
#include "CustomFixture.h"
#include "RowLayout.h"

#include "tests/support/SourceSelection.h"

#include "repository/files/RowKinds.h"
#include "tests/support/DescribedRow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace customtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_version_proxy_test {

using corporatetest::layout;

namespace {

// Evaluated for its side effect, the adding of the environment; the tests below do not read the
// value.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The columns are compared as one list, so a changed order or type number fails just as a missing
// column does. The first two, "c_id" and "c_hasacl", also open the row of a custom file.
TEST(CustomFileVersionColumns, ItsRowIsTheControlledColumnsThenTheVersionColumns) {
    EXPECT_EQ(layout(&CustomFileVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_basev 1", "c_versionnr 5",
                                        "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12"}));
    EXPECT_STREQ(CustomFileVersion_proxy::tableBaseName(), "customfv");
}

// Each test starts from a stored file with one version that is still working. The helpers bring
// the other parties into play: level versions that select it, selectors in a chosen status, and a
// version derived from it.
class CustomFileVersionTest : public CustomTest {
protected:
    void SetUp() override {
        CustomTest::SetUp();
        file = newFile("setup", "TCL");
        version = newVersion(file);
        // Points to the object that the version handle refers to, so it may be used only as long
        // as that handle is kept.
        proxy = version.get();
    }
    void TearDown() override {
        // The plain pointer is cleared before the handle it came from, and both handles are
        // emptied before the base class takes its part down.
        proxy = nullptr;
        version = CustomFileVersion();
        file = CustomFile();
        CustomTest::TearDown();
    }

    // A "lvlcflink3" row: the level version with the identifier selects the version.
    void select(const OBID& levelVersion, const CustomFileVersion& selected) {
        // The row is written straight into the table and not through the link class, so the
        // version can learn of it only by reading. A new identifier for each row allows several
        // selections of one version.
        run(testsupport::DescribedRow(&LevelCustomFileLink_proxy::describeColumns)
                .set("c_id", OBID::create("LevelCustomFileLink", kRunImplemId, kTableId))
                .set("c_levelv", levelVersion)
                .set("c_customf", file.get()->id())
                .set("c_customfv", selected.get()->id())
                .insert("lvlcflink3"));
        // Ends the transaction of the insert, so that the test goes on with a committed row.
        run("COMMIT WORK");
    }

    // A version of another file in the given status, standing in for a selecting level
    // version that is a version.
    CustomFileVersion selectorOfStatus(int status) {
        // The counter gives each selector a file with its own name, "selector0", then "selector1",
        // so several can exist in one test.
        const CustomFile other = newFile(("selector" + std::to_string(selectors++)).c_str(), "TCL");
        const CustomFileVersion made = newVersion(other);
        // A comparison and not an equality, so that a status ranked above kFrozen passes through
        // the freeze as well. A working selector skips both steps.
        if (status >= Version_proxy::kFrozen) {
            EXPECT_EQ(made.get()->freeze(String("frozen")), 0) << raisedText();
        }
        if (status == Version_proxy::kDeactivated) {
            EXPECT_EQ(inTransaction([&] { return made.get()->deactivate(); }), 0) << raisedText();
        }
        // Confirms that the steps above led to the status asked for, since the counts in the tests
        // depend on it.
        EXPECT_EQ(made.get()->status(), status);
        return made;
    }

    // The version derived from the fixture's version, in a committed transaction.
    CustomFileVersion derivedVersion() {
        CustomFileVersion made;
        // The version is captured by reference to outlive the transaction, and a null handle is
        // turned into -1 so that a refused derivation counts as a failed transaction.
        EXPECT_EQ(inTransaction([&] {
                      made = proxy->deriveVersion();
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }

    // Opening the stream this way discards the former contents, and the temporary closes at the
    // end of the statement, so the text is in the file before the next step reads it.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) { return testsupport::TempDir::read(path); }

    CustomFile file;
    CustomFileVersion version;
    CustomFileVersion_proxy* proxy = nullptr;
    // Number of selectors made so far in this test, used only to keep their file names apart.
    int selectors = 0;
};

TEST_F(CustomFileVersionTest, ANewVersionIsWorkingWithAnEmptyWorkingFileInTheLevelsDirectory) {
    EXPECT_EQ(proxy->status(), Version_proxy::kWorking);
    EXPECT_EQ(proxy->tableName(), String("customfv3"));
    EXPECT_EQ(proxy->customFile(), file);
    // The working file lies directly in the repository directory under the version's own file
    // system name, not under the name "setup".
    EXPECT_EQ(workingFile(version), repo() + "/" + FSName(proxy).chars());
    ASSERT_TRUE(pathExists(workingFile(version)));
    EXPECT_EQ(read(workingFile(version)), "");
    // The history it is stored in is the file's.
    FSDir where;
    String name;
    String key;
    int binary = -1;
    // The answers come back through the four arguments. The name is that of the file and the key
    // that of the version: versions share their file's history and are told apart by the key.
    EXPECT_EQ(proxy->location(where, name, key, binary), 1);
    EXPECT_EQ(where.path(), repoText());
    EXPECT_EQ(name, FSName(file.get()));
    EXPECT_EQ(key, FSName(proxy));
    // The variable started at -1, so 0 shows that the call really set it.
    EXPECT_EQ(binary, 0);
    // Read again from its row, the version finds the same working file.
    const std::string path = workingFile(version);
    // Drops what is held in memory, so the path has to be worked out again from the stored row.
    proxy->unload();
    EXPECT_EQ(workingFile(version), path);
}

TEST_F(CustomFileVersionTest, AVersionSelectedByNoLevelVersionHasNoReferrer) {
    EXPECT_TRUE(proxy->referrer().isNull());
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
    EXPECT_EQ(proxy->referrerCount(0), 0);
    EXPECT_EQ(proxy->referrerCount(1), 0);
    EXPECT_TRUE(proxy->findContext().isNull());
    EXPECT_EQ(proxy->customLevelVersions().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The empty answers must come from asking the link table, not from skipping it.
    EXPECT_NE(trace().find("FROM lvlcflink3 WHERE c_customfv =  '" + idText(proxy->id()) + "'"), std::string::npos);
}

TEST_F(CustomFileVersionTest, AVersionSelectedByTwoLevelVersionsHasNoContext) {
    const CustomFileVersion first = selectorOfStatus(Version_proxy::kWorking);
    const CustomFileVersion second = selectorOfStatus(Version_proxy::kWorking);
    select(first.get()->id(), version);
    select(second.get()->id(), version);
    // Both selectors are working, so counting them all (0) and counting the active ones (1) gives
    // the same 2.
    EXPECT_EQ(proxy->referrerCount(0), 2);
    EXPECT_EQ(proxy->referrerCount(1), 2);
    // With two selectors there is no single one to name, so the context is null, just as it is for
    // a version that nobody selects.
    EXPECT_TRUE(proxy->findContext().isNull());
    // One entry per link row (the stand-ins are no custom level versions, so the handles
    // stay empty).
    EXPECT_EQ(proxy->customLevelVersions().length, 2);
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
}

TEST_F(CustomFileVersionTest, ALevelThatIsNoVersionCountsAsActiveAndNeverFrozen) {
    // The link points to the level itself, which has no version status that could be looked at.
    select(levelProxy_->id(), version);
    EXPECT_EQ(proxy->referrerCount(1), 1);
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
    // The two sides have different types, so both are cast to the common base to compare whether
    // they are the same object.
    EXPECT_EQ(static_cast<ORB_proxy*>(proxy->referrer().get()), static_cast<ORB_proxy*>(levelProxy_));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileVersionTest, FrozenAndDeactivatedSelectorsCountAsTheirStatusSays) {
    const CustomFileVersion working = selectorOfStatus(Version_proxy::kWorking);
    const CustomFileVersion deactivated = selectorOfStatus(Version_proxy::kDeactivated);
    select(working.get()->id(), version);
    select(deactivated.get()->id(), version);
    EXPECT_EQ(proxy->referrerCount(0), 2);
    // A deactivated level version does not count as active, but it counts as frozen.
    EXPECT_EQ(proxy->referrerCount(1), 1);
    EXPECT_EQ(static_cast<ORB_proxy*>(proxy->frozenReferrer().get()),
              static_cast<ORB_proxy*>(deactivated.get()));
    const CustomFileVersion frozen = selectorOfStatus(Version_proxy::kFrozen);
    select(frozen.get()->id(), version);
    // The frozen selector does count as active: working and frozen make 2, and only the
    // deactivated one of the three is left out.
    EXPECT_EQ(proxy->referrerCount(1), 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileVersionTest, AFailingLinkTableIsReported) {
    run("DROP TABLE lvlcflink3");
    run("COMMIT WORK");
    EXPECT_TRUE(proxy->referrer().isNull());
    EXPECT_EQ(raisedNumbers().back(), 112127) << raisedText();
    ExceptionHandler::instance().clear();
    // -1 keeps a failed count apart from 0, which means that no level version selects the version.
    EXPECT_EQ(proxy->referrerCount(0), -1);
    EXPECT_EQ(raisedNumbers().back(), 112127) << raisedText();
    ExceptionHandler::instance().clear();
    // A sequence has no such failure value, so here only the raised number tells an unreadable
    // table from a version without selectors.
    EXPECT_EQ(proxy->customLevelVersions().length, 0);
    EXPECT_EQ(raisedNumbers().back(), 112159) << raisedText();
    EXPECT_NE(raisedText().find("The level versions selecting Version 1 of setup"), std::string::npos)
        << raisedText();
}

TEST_F(CustomFileVersionTest, LinksCannotBeReadBeforeTheirKindIsKnown) {
    // The link class sets its kind when it joins the program: it is taken out for this test.
    const RowKinds::Kind linkKind = RowKinds::find("LevelCustomFileLink");
    RowKinds::set("LevelCustomFileLink", RowKinds::Kind());
    // Marks the end of the trace so far, so that only statements sent by the call below are
    // searched.
    const std::size_t before = trace().size();
    EXPECT_EQ(proxy->customLevelVersionLinks().length, 0);
    // Put back before the checks, so that a failing one cannot leave the kind missing for the
    // tests that follow.
    RowKinds::set("LevelCustomFileLink", linkKind);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112159}) << raisedText();
    EXPECT_NE(raisedText().find("The level versions selecting"), std::string::npos) << raisedText();
    // The call fails before a statement on the link table is sent.
    EXPECT_EQ(traceSince(before).find("lvlcflink3"), std::string::npos);
}

TEST_F(CustomFileVersionTest, DerivingAWorkingVersionFreezesItAndCopiesItsContents) {
    write(workingFile(version), "set a 1\n");
    const CustomFileVersion derived = derivedVersion();
    ASSERT_FALSE(derived.isNull());
    EXPECT_EQ(derived.get()->status(), Version_proxy::kWorking);
    EXPECT_EQ(derived.get()->baseCustomFileVersion(), version);
    // The first version is "1", so the one derived from it becomes "2".
    EXPECT_EQ(derived.get()->versionNumber().text(), String("2"));
    EXPECT_EQ(read(workingFile(derived)), "set a 1\n");
    // Deriving changes the base too: it was working and is now frozen, with a comment that gives
    // the reason.
    EXPECT_EQ(proxy->status(), Version_proxy::kFrozen);
    EXPECT_EQ(proxy->comments(), String("Frozen for derivation"));
    // The read lock was taken with its reason and given back.
    const std::vector<std::string> taken = locks.callsOf("lock " + idText(proxy->id()));
    // ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].find("deriving new version"), std::string::npos);
    // One lock and one unlock: the lock lasts only for the derivation.
    EXPECT_EQ(locks.callsOf("unlock " + idText(proxy->id())).size(), 1u);
    const ORB_Sequence<CustomFileVersion> children = proxy->derivedCustomFileVersions();
    ASSERT_EQ(children.length, 1);
    EXPECT_EQ(children[0], derived);
}

TEST_F(CustomFileVersionTest, DerivingADeactivatedVersionTakesTheStoredContentsAndLeavesItDeactivated) {
    write(workingFile(version), "stored text\n");
    // Takes the working file off the disk, so the derived version can only get the text from what
    // was stored.
    ASSERT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    const CustomFileVersion derived = derivedVersion();
    ASSERT_FALSE(derived.isNull());
    EXPECT_EQ(read(workingFile(derived)), "stored text\n");
    EXPECT_EQ(proxy->status(), Version_proxy::kDeactivated);
    // The derivation leaves no working file of the base behind, which would contradict its status.
    EXPECT_FALSE(pathExists(workingFile(version)));
}

TEST_F(CustomFileVersionTest, ARefusedReadLockDerivesNothing) {
    locks.answers["lock"] = LockClientDouble::Answer::refuse;
    EXPECT_TRUE(proxy->deriveVersion().isNull());
    EXPECT_EQ(raisedNumbers().back(), 112138) << raisedText();
    EXPECT_EQ(file.get()->customFileVersions().length, 1);
    // Still working, so the refusal came before the freeze; no second version was made either.
    EXPECT_EQ(proxy->status(), Version_proxy::kWorking);
}

TEST_F(CustomFileVersionTest, DeactivatingStoresTheFileAndActivatingBringsItBack) {
    write(workingFile(version), "line\n");
    ASSERT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(proxy->status(), Version_proxy::kDeactivated);
    EXPECT_EQ(proxy->comments(), String("Frozen for deactivation"));
    EXPECT_FALSE(pathExists(workingFile(version)));
    EXPECT_EQ(proxy->hasWorkingFile(), 0);
    // A deactivated version has nothing to open, so the caller gets a null stream together with a
    // raised number.
    EXPECT_EQ(proxy->openForRead(), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112177}) << raisedText();
    ExceptionHandler::instance().clear();
    // The version is deactivated already, and a second attempt is refused with a number of its
    // own.
    EXPECT_EQ(inTransaction([&] { return proxy->deactivate(); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112266}) << raisedText();
    ExceptionHandler::instance().clear();
    ASSERT_EQ(inTransaction([&] { return proxy->activate(); }), 0) << raisedText();
    // Activating returns the version to frozen and not to working, since deactivating had frozen
    // it first.
    EXPECT_EQ(proxy->status(), Version_proxy::kFrozen);
    EXPECT_EQ(read(workingFile(version)), "line\n");
}

TEST_F(CustomFileVersionTest, ActivatingAVersionThatIsNotDeactivatedIsRefused) {
    write(workingFile(version), "kept\n");
    // Taken beforehand to show that the refusal leaves the stored histories alone, as it does the
    // text "kept" that was never stored.
    const std::set<std::string> history = listing(repo() + "/BACKUP");
    EXPECT_EQ(inTransaction([&] { return proxy->activate(); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112265}) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "kept\n");
    EXPECT_EQ(listing(repo() + "/BACKUP"), history);
}

TEST_F(CustomFileVersionTest, CopyingGivesThisVersionTheOthersContents) {
    const CustomFileVersion other = newVersion(file, version);
    write(workingFile(other), "other text\n");
    // The contents flow from the argument into the version that is called, so "other text" ends up
    // in the first version's working file.
    EXPECT_EQ(proxy->copy(other), 0) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "other text\n");
}

TEST_F(CustomFileVersionTest, CopyingChecksTheRightsOfBothVersions) {
    const CustomFileVersion other = newVersion(file, version);
    write(workingFile(version), "mine\n");
    write(workingFile(other), "other text\n");
    // The right 0x10 is taken away on the receiving version; the source is still unrestricted.
    prohibit(proxy, 0x10);
    EXPECT_EQ(proxy->copy(other), -1);
    EXPECT_EQ(raisedNumbers().back(), 112132) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "mine\n");
    // Lifts the first prohibition, so that the next refusal can come only from the source, which
    // loses the right 0x08.
    run("UPDATE roleright3 SET c_prohibited = 0");
    prohibit(other.get(), 0x08);
    // The rights have changed in the database underneath the version, so what it held from before
    // is dropped.
    proxy->unload();
    EXPECT_EQ(proxy->copy(other), -1);
    EXPECT_EQ(raisedNumbers().back(), 112132) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "mine\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->copy(CustomFileVersion()), -1);
    // A null source ends in the same 112132 as a missing right; the 112173 before it tells the two
    // apart.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112132})) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "mine\n");
}

TEST_F(CustomFileVersionTest, AFinishedUploadReplacesTheWorkingFile) {
    write(workingFile(version), "old\n");
    // Compared as a set before and after, so temporaries that were already there do not disturb
    // the check.
    const std::set<std::string> before = leftTemporaries();
    std::FILE* upload = proxy->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // The second argument says whether the upload is complete. With 1 the new text takes the place
    // of the working file, while with 0 it is thrown away.
    EXPECT_EQ(proxy->closeFile(upload, 1), 1) << raisedText();
    EXPECT_EQ(read(workingFile(version)), "new\n");
    EXPECT_EQ(leftTemporaries(), before);
    // Only the first row is looked at: "owner" and its line end make the six characters.
    EXPECT_EQ(rows("c_updator", "customfv3").substr(0, 6), "owner\n");
}

TEST_F(CustomFileVersionTest, AnUnfinishedUploadLeavesTheWorkingFileAndTheRow) {
    write(workingFile(version), "old\n");
    const std::string row = rows("c_updatetime, c_updator", "customfv3");
    const std::set<std::string> before = leftTemporaries();
    std::FILE* upload = proxy->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // 0 is the plain answer for an abandoned upload, not an error: nothing is raised, and the time
    // and user in the row stay as they were.
    EXPECT_EQ(proxy->closeFile(upload, 0), 0);
    EXPECT_EQ(read(workingFile(version)), "old\n");
    EXPECT_EQ(leftTemporaries(), before);
    EXPECT_EQ(rows("c_updatetime, c_updator", "customfv3"), row);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileVersionTest, AnUploadThatCannotBeMarkedLeavesTheWorkingFile) {
    // Kept as text, because the version can no longer name its working file once its table is
    // gone.
    const std::string path = workingFile(version);
    write(path, "old\n");
    std::FILE* upload = proxy->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // The table disappears between opening and closing, so the upload itself goes well and the
    // update of the row fails at the close.
    run("DROP TABLE customfv3");
    run("COMMIT WORK");
    EXPECT_EQ(proxy->closeFile(upload, 1), 0);
    EXPECT_EQ(raisedNumbers().back(), 112124) << raisedText();
    // The row is updated before the new contents replace the file, so a failed update leaves the
    // old text in place.
    EXPECT_EQ(read(path), "old\n");
    // Unloaded with the rolled back transaction, the version cannot be read: it names no
    // working file until it can.
    EXPECT_STREQ(proxy->workingPath().name().chars(), "");
}

TEST_F(CustomFileVersionTest, AnUploadThatCannotBeMovedRollsTheUpdateBack) {
    const std::string row = rows("c_updatetime, c_updator", "customfv3");
    std::FILE* upload = proxy->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // A directory that is not empty where the working file was cannot be replaced.
    ASSERT_EQ(std::remove(workingFile(version).c_str()), 0);
    ASSERT_EQ(mkdir(workingFile(version).c_str(), 0755), 0);
    write(workingFile(version) + "/inside", "x");
    EXPECT_EQ(proxy->closeFile(upload, 1), 0);
    EXPECT_EQ(raisedNumbers().back(), 112124) << raisedText();
    // Here the update had worked and the move failed, so the row must return to its former time
    // and user.
    EXPECT_EQ(rows("c_updatetime, c_updator", "customfv3"), row);
    EXPECT_EQ(read(workingFile(version) + "/inside"), "x");
}

TEST_F(CustomFileVersionTest, ADownloadReadsTheWorkingFileAndOnlyClosesIt) {
    write(workingFile(version), "contents\n");
    std::FILE* download = proxy->openForRead();
    ASSERT_NE(download, nullptr) << raisedText();
    char text[32] = {};
    ASSERT_NE(std::fgets(text, sizeof text, download), nullptr);
    EXPECT_STREQ(text, "contents\n");
    // The 1 that completes an upload has no such effect on a stream opened for reading: the
    // working file stays as it is.
    EXPECT_EQ(proxy->closeFile(download, 1), 1);
    EXPECT_EQ(read(workingFile(version)), "contents\n");
}

TEST_F(CustomFileVersionTest, AFrozenVersionTakesNoUpload) {
    ASSERT_EQ(proxy->freeze(String("done")), 0) << raisedText();
    EXPECT_EQ(proxy->openForWrite(), nullptr);
    EXPECT_EQ(raisedNumbers().back(), 112185) << raisedText();
}

TEST_F(CustomFileVersionTest, AVersionWhoseRowIsGoneTakesNoUpload) {
    // Besides checking the status, this loads the version, so memory still says working when the
    // row is deleted.
    ASSERT_EQ(proxy->status(), Version_proxy::kWorking);
    const std::set<std::string> before = leftTemporaries();
    run("DELETE FROM customfv3");
    run("COMMIT WORK");
    EXPECT_EQ(proxy->openForWrite(), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    // The upload is refused without leaving a temporary file behind.
    EXPECT_EQ(leftTemporaries(), before);
}

TEST_F(CustomFileVersionTest, DestroyingAVersionRemovesItsWorkingFile) {
    // Nothing is derived from this version, and its base stays behind to show that only one is
    // destroyed.
    const CustomFileVersion leaf = newVersion(file, version);
    // Noted now, since the version is gone by the time the path is checked.
    const std::string path = workingFile(leaf);
    ASSERT_TRUE(pathExists(path));
    EXPECT_EQ(inTransaction([&] {
                  const ControlledObject member(static_cast<ControlledObject_proxy*>(leaf.get()));
                  // The version leaves the list before it is destroyed, both in one transaction,
                  // so a failure of either step fails the whole.
                  if (file.get()->customFileVersionList().get()->removeMember(member) != 0) return -1;
                  return leaf.get()->destroy();
              }),
              0)
        << raisedText();
    EXPECT_FALSE(pathExists(path));
    // The count comes back as text with its line end; the one row left is the fixture's own
    // version.
    EXPECT_EQ(count("customfv3"), "1\n");
}

}  // namespace
}  // namespace custom_file_version_proxy_test
}  // namespace customtest
