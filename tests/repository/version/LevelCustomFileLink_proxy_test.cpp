// Level-custom-file links: the columns of their table, a new link in its level version's
// table (the corporate's and a project's), a dumped table restored and read back, the
// accessors of a link that cannot be loaded, the row kind the custom file versions read links
// through, the keys following a re-read, and destroying a link with or without the version it
// selects, as one table of cases.
#include "LevelLinkFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/files/RowKinds.h"
#include "support/DumpWriter.h"
#include "repository/core/RoleRight_proxy.h"
#include "tests/support/DescribedRow.h"

#include <functional>

namespace levellinktest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace level_custom_file_link_proxy_test {
namespace {

// Exercises level-custom-file links against the real tables of the fixture, checking each result
// twice: through the accessors of the link, and through the raw rows read with SQL. The fixture
// supplies a working phase version, its stored list and the file "setup", and a case adds versions
// and links, mostly through storedLink, which creates them in a transaction. Rows changed directly
// with SQL show up in a link only after a commit, an unload and the next accessor call. The
// destroy cases run one test body over a table of statuses and link counts, and a last case
// refuses the lock so that nothing may be deleted.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using corporatetest::layout;
using LevelCustomFileLinkTest = LevelLinkTest;

// A dumped identifier as the other run wrote it; the restore gives it this run's.
OBID otherRun(const OBID& id) {
    OBID dumped = id;
    // Any value other than kRunImplemId works here; the difference is what shows that the restore
    // rewrites the run part.
    dumped.implemId = 0x00050001u;
    return dumped;
}

// Only the run part is replaced, so a lookup by the result succeeds only if the restore kept the
// other parts of the dumped identifier.
OBID thisRun(const OBID& id) {
    OBID restored = id;
    restored.implemId = kRunImplemId;
    return restored;
}

// The CREATE TABLE in makeLinkTables spells out the same five columns by hand, so a column added
// or moved here has to be changed there too.
TEST(LevelCustomFileLinkColumns, ItsRowIsTheControlledColumnsThenLevelVersionFileAndVersion) {
    EXPECT_EQ(layout(&LevelCustomFileLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_levelv 1", "c_customf 1", "c_customfv 1"}));
    // The table id is appended to this base name: id 3 gives "lvlcflink3".
    EXPECT_STREQ(LevelCustomFileLink_proxy::tableBaseName(), "lvlcflink");
}

TEST_F(LevelCustomFileLinkTest, ANewLinkNamesItsLevelVersionFileAndVersionAndIsWrittenOnlyByCreate) {
    const CustomFileVersion version = newVersion(file);
    const LevelCustomFileLink made(new LevelCustomFileLink_proxy(phase, version));
    // The link takes its table id from the level version and carries it in the extra part of its
    // identifier.
    EXPECT_EQ(made.get()->id().extra, kTableId);
    EXPECT_EQ(made.get()->tableName(), String("lvlcflink3"));
    EXPECT_EQ(made.get()->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(made.get()->customFile(), file);
    EXPECT_EQ(made.get()->customFileVersion(), version);
    EXPECT_EQ(made.get()->customLevelVersion(), phase);
    EXPECT_EQ(made.get()->corporate().get(), corp.get());
    EXPECT_EQ(made.get()->securityLevel().get(), level.get());
    // The accessors above answered from the object in memory; construction alone must leave the
    // table empty.
    EXPECT_EQ(linkRows(), "");
    ASSERT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(file, version));
    EXPECT_EQ(rows("c_levelv", "lvlcflink3"), idText(phaseProxy->id()) + "\n");
    EXPECT_EQ(made.get()->fullName(), String("Link of Phase version P to Version 1 of setup"));
    // The static form builds the same text from the two handles, without needing a link.
    EXPECT_EQ(LevelCustomFileLink_proxy::fullName(phase, version).text(), made.get()->fullName());
}

TEST_F(LevelCustomFileLinkTest, TheCorporatesLinksLiveInTableZeroAndAProjectsInItsOwn) {
    makeLinkTables(7);
    // makeLinkTables covers only the link and list tables, so the rights table for id 7 is made
    // separately.
    run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
    const CustomFileVersion version = newVersion(file);
    // This link is constructed but never created, so no table "lvlcflink0" has to exist.
    const LevelCustomFileLink ofCorporate(new LevelCustomFileLink_proxy(levelVersionOf(corpProxy), version));
    EXPECT_EQ(ofCorporate.get()->id().extra, 0u);
    EXPECT_EQ(ofCorporate.get()->tableName(), String("lvlcflink0"));
    const CustomLevelVersion ofProject7(new PhaseLevelD(level, corp, 7));
    const LevelCustomFileLink made = storedLink(ofProject7, version);
    EXPECT_EQ(made.get()->id().extra, 7u);
    EXPECT_EQ(linkRows("lvlcflink7"), linkRow(file, version));
    // The version's own row is in "customfv3", yet nothing lands in "lvlcflink3": the level
    // version's table id decides, not the version's.
    EXPECT_EQ(linkRows(), "");
}

TEST_F(LevelCustomFileLinkTest, ADumpedTableRestoresAndReadsBackRowByRow) {
    const CustomFileVersion first = newVersion(file);
    const CustomFile other = newFile("logon", "TCL");
    const CustomFileVersion second = newVersion(other);
    const OBID dumped[] = {otherRun(OBID::create("LevelCustomFileLink", kRunImplemId, kTableId)),
                           otherRun(OBID::create("LevelCustomFileLink", kRunImplemId, kTableId))};
    const CustomFileVersion versions[] = {first, second};
    dumpwriter::DumpFile dump;
    for (int i = 0; i < 2; ++i) {
        // Every identifier in the record, the three references as well as the key, carries the
        // other run's part, so each column has to be converted.
        dump.record(testsupport::DescribedRow(&LevelCustomFileLink_proxy::describeColumns)
                        .set("c_id", dumped[i])
                        .set("c_levelv", otherRun(phaseProxy->id()))
                        .set("c_customf", otherRun(versions[i].get()->customFile().get()->id()))
                        .set("c_customfv", otherRun(versions[i].get()->id()))
                        .dumpRecord());
    }
    ASSERT_TRUE(dump.writeTo(dir.file("lvlcflink3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts at a failing value and is declared outside the block, so the result can be checked
    // after the transaction object is gone.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<LevelCustomFileLink_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table lvlcflink3 ...\n");
    // linkRow is built from the live objects' identifiers, so equality shows that the references
    // were rewritten to this run and the row order was kept.
    EXPECT_EQ(linkRows(), linkRow(file, first) + linkRow(other, second));
    for (int i = 0; i < 2; ++i) {
        const LevelCustomFileLink again(thisRun(dumped[i]));
        ASSERT_FALSE(again.isNull());
        EXPECT_EQ(again.get()->customLevelVersion(), phase) << raisedText();
        EXPECT_EQ(again.get()->customFileVersion(), versions[i]);
        EXPECT_EQ(again.get()->customFile(), versions[i].get()->customFile());
        // Checked last because the accessors above are what load the link from its row.
        EXPECT_EQ(again.get()->stateWord(), ORB_proxy::kPresent);
    }
}

TEST_F(LevelCustomFileLinkTest, ALinkThatCannotBeLoadedAnswersNullHandles) {
    // The identifier is well formed but no row was ever stored for it, so the handle is not null
    // and the failure appears only when an accessor tries to load.
    const LevelCustomFileLink gone(OBID::create("LevelCustomFileLink", kRunImplemId, kTableId));
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone.get()->customLevelVersion().isNull());
    EXPECT_TRUE(gone.get()->customFile().isNull());
    EXPECT_TRUE(gone.get()->customFileVersion().isNull());
    EXPECT_TRUE(gone.get()->corporate().isNull());
    EXPECT_TRUE(gone.get()->securityLevel().isNull());
    EXPECT_TRUE(gone.get()->tableOwner() == nullptr);
    EXPECT_FALSE(raised().empty());
    // The key function answers a null pointer instead of a key when the file cannot be read.
    EXPECT_EQ(LevelCustomFileLink_proxy::customFileNameKey(gone), nullptr);
}

// The custom file versions read the links naming them through the link's row kind.
TEST_F(LevelCustomFileLinkTest, TheCustomFileVersionsReadTheLinksNamingThemThroughTheRowKind) {
    ASSERT_TRUE(RowKinds::find("LevelCustomFileLink").isSet());
    const CustomFileVersion version = newVersion(file);
    const LevelCustomFileLink made = storedLink(phase, version, phaseList);
    const ORB_Sequence<LevelCustomFileLink> links = version.get()->customLevelVersionLinks();
    ASSERT_EQ(links.length, 1) << raisedText();
    // Comparing proxies, not identifiers, shows that the query hands back the object already in
    // memory and not a second copy.
    EXPECT_EQ(links[0].get(), made.get());
}

// A re-read that gives a key another value moves the link's entry; the same value leaves it.
TEST_F(LevelCustomFileLinkTest, AReReadWithAnotherVersionMovesTheEntryInTheVersionIndex) {
    const CustomFileVersion first = newVersion(file);
    const LevelCustomFileLink made = storedLink(phase, first);
    LevelCustomFileLinkList_proxy::VersionIndex index(&LevelCustomFileLink_proxy::customFileVersionKey);
    ASSERT_EQ(index.add(made), 0);
    const CustomFileVersion second = newVersion(file, first);
    // No WHERE is needed, as the table holds just this one link.
    run("UPDATE lvlcflink3 SET c_customfv = '" + idText(second.get()->id()) + "'");
    run("COMMIT WORK");
    made.get()->unload();
    // This call has to come before the lookups: unload only drops the loaded state, and it is the
    // re-read here that moves the entry from first to second.
    EXPECT_EQ(made.get()->customFileVersion(), second) << raisedText();
    EXPECT_EQ(index.find(second).get(), made.get());
    EXPECT_TRUE(index.find(first).isNull());
    made.get()->unload();
    EXPECT_EQ(made.get()->customFileVersion(), second);
    EXPECT_EQ(index.find(second).get(), made.get());
    // The second re-read found the same version, so the entry was neither lost nor added twice.
    EXPECT_EQ(index.count(), 1);
}

// ---- destroy ----

struct DestroyCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores only.
    const char* name;
    int status;
    // Links made, each of its own level version, and how many of them are destroyed.
    int links;
    // Must not exceed links, since it bounds the index into the vector of links made.
    int destroyed;
    // Whether another version is based on the version, so that it is no longer a leaf.
    bool derived;
    // Whether the version is still in its file afterwards.
    bool versionStays;
};

class LevelCustomFileLinkDestroy : public LevelLinkTest, public ::testing::WithParamInterface<DestroyCase> {
protected:
    // The rows of "customfv3" of version.
    std::string versionRows(const CustomFileVersion& version) {
        // The condition travels in the table argument, which rows puts after FROM; the answer is
        // "1\n" or "0\n".
        return rows("count(*)", "customfv3 WHERE c_id = '" + idText(version.get()->id()) + "'");
    }
};

// With two links on a marked leaf, destroying one leaves one link row and the version; destroying
// both leaves no link row, and the version goes with the second.
TEST_P(LevelCustomFileLinkDestroy, TheVersionGoesOnlyWhenItMayBeRemoved) {
    const DestroyCase& c = GetParam();
    const CustomFileVersion version = newVersion(file);
    if (c.derived) newVersion(file, version);
    std::vector<LevelCustomFileLink> links;
    std::vector<CustomLevelVersion> owners;
    for (int i = 0; i < c.links; ++i) {
        owners.emplace_back(new PhaseLevelD(level, corp));
        links.push_back(storedLink(owners.back(), version));
    }
    // New versions start out working, so only another status is written, and only after the links
    // exist.
    if (c.status != Version_proxy::kWorking) setStatus(version, c.status);
    for (int i = 0; i < c.destroyed; ++i) {
        // Each destroy runs in a transaction of its own, so a later one sees the links the earlier
        // ones removed.
        ASSERT_EQ(inTransaction([&] { return links[i].get()->destroy(); }), 0) << raisedText();
    }
    EXPECT_EQ(rows("count(*)", "lvlcflink3"), std::to_string(c.links - c.destroyed) + "\n");
    EXPECT_EQ(versionRows(version), c.versionStays ? "1\n" : "0\n");
    const ORB_Sequence<Version> left = file.get()->versions();
    bool listed = false;
    // The cast brings both sides to the same base class, so that the pointers can be compared; the
    // file's version list must agree with the table.
    for (int32_t i = 0; i < left.length; ++i) listed = listed || left[i].get() == static_cast<Version_proxy*>(version.get());
    EXPECT_EQ(listed, c.versionStays);
}

// In these cases the version goes only when its last link goes, nothing is derived from it and it
// is working or marked. A frozen version stays even without links, and so does a base version,
// whatever its status here.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelCustomFileLinkDestroy,
    ::testing::Values(DestroyCase{"TheOnlyLinkOfAWorkingLeaf", Version_proxy::kWorking, 1, 1, false, false},
                      DestroyCase{"AFrozenVersionsOnlyLink", Version_proxy::kFrozen, 1, 1, false, true},
                      DestroyCase{"OneOfTwoLinksOfAFrozenVersion", Version_proxy::kFrozen, 2, 1, false, true},
                      DestroyCase{"BothLinksOfAFrozenVersion", Version_proxy::kFrozen, 2, 2, false, true},
                      DestroyCase{"OneOfTwoLinksOfAMarkedLeaf", Version_proxy::kMarked, 2, 1, false, true},
                      DestroyCase{"TheLastLinkOfAMarkedLeaf", Version_proxy::kMarked, 2, 2, false, false},
                      DestroyCase{"TheOnlyLinkOfAWorkingBase", Version_proxy::kWorking, 1, 1, true, true},
                      DestroyCase{"TheOnlyLinkOfAMarkedBase", Version_proxy::kMarked, 1, 1, true, true}),
    [](const ::testing::TestParamInfo<DestroyCase>& info) { return std::string(info.param.name); });

TEST_F(LevelCustomFileLinkTest, AFailingRemovalOfTheVersionKeepsTheLink) {
    const CustomFileVersion version = newVersion(file);
    const LevelCustomFileLink made = storedLink(phase, version);
    // Set only after the version and link are stored, so the refusal hits the destroy and not the
    // setup.
    locks.answer = LockClientDouble::Answer::refuse;
    std::vector<std::string> lines;
    {
        TransactionOnLevel transaction;
        ASSERT_EQ(transaction.begin(), 0);
        EXPECT_EQ(made.get()->destroy(), -1);
        // Copied while the transaction is still open, before leaving the block can change what has
        // been raised.
        lines = raisedLines();
    }
    locks.answer = LockClientDouble::Answer::grant;
    ASSERT_FALSE(lines.empty());
    // The last error raised is the link's own, naming its table, on top of whatever the refused
    // removal raised before it.
    EXPECT_EQ(lines.back(), "112140 182") << raisedText();
    EXPECT_NE(raised().back().text.find("lvlcflink"), std::string::npos);
    // Neither row may be gone: a link deleted without its version, or the reverse, would leave the
    // two tables out of step.
    EXPECT_EQ(linkRows(), linkRow(file, version));
    EXPECT_EQ(rows("count(*)", "customfv3"), "1\n");
}

}  // namespace
}  // namespace level_custom_file_link_proxy_test
}  // namespace levellinktest
