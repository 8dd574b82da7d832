// System group links: the columns of their table, a new link taking its group from its group
// version, a dumped table restored and read back, the keys of the group link list and a nil
// mandatory reference.
#include "SystemContentFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/support/DescribedRow.h"

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_group_link_proxy_test {
namespace {

// Supplies two separate pairs of group and group version, so that a link read back with the wrong
// partner shows up in the comparisons.
class SystemGroupLinkTest : public SystemContentTest {
protected:
    void SetUp() override {
        SystemContentTest::SetUp();
        group = Group(new GroupD());
        otherGroup = Group(new GroupD());
        groupVersion = GroupVersion(new GroupVersionD(group));
        otherGroupVersion = GroupVersion(new GroupVersionD(otherGroup));
    }
    void TearDown() override {
        // The versions go before the groups they were built on, and all four handles before the
        // base class tears down.
        groupVersion = otherGroupVersion = GroupVersion();
        group = otherGroup = Group();
        SystemContentTest::TearDown();
    }

    // "status|system version|group|group version" per stored link row.
    std::string linkRows() { return rows("c_status, c_systemv, c_group, c_groupv", "sysgrlink3"); }
    // Builds the text linkRows gives for one row, ending in a newline, so expected rows can simply
    // be joined. Status 7 gives "7|", then the ids of the system version, the group and the group
    // version.
    std::string linkRow(int status, const Group& held, const GroupVersion& version) {
        return std::to_string(status) + "|" + idText(documentVersion) + "|" + idText(held) + "|" + idText(version) +
               "\n";
    }

    Group group;
    Group otherGroup;
    GroupVersion groupVersion;
    GroupVersion otherGroupVersion;
};

// A plain TEST without the fixture, since only the static description of the class is asked and no
// stored object is needed.
TEST(SystemGroupLinkColumns, TheLinkObjectColumnsThenTheSystemVersionTheGroupAndTheGroupVersion) {
    EXPECT_EQ(layout(&SystemGroupLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_status 11", "c_systemv 1", "c_group 1",
                                        "c_groupv 1"}));
    EXPECT_STREQ(SystemGroupLink_proxy::tableBaseName(), "sysgrlink");
}

TEST_F(SystemGroupLinkTest, ANewLinkTakesItsGroupFromItsVersionAndIsNamedAsAFileLinkIs) {
    // The constructor is handed no group. The link has to take it from the group version, which
    // the check on group() below confirms.
    const SystemGroupLink made(
        new SystemGroupLink_proxy(documentVersion, groupVersion, static_cast<LinkObject::LinkStatus>(1)));
    EXPECT_STREQ(made.get()->id().className.chars(), "SystemGroupLink");
    EXPECT_EQ(made.get()->tableName(), String("sysgrlink3"));
    EXPECT_EQ(made.get()->group(), group);
    // Constructing the link writes nothing; the row appears only with create().
    EXPECT_EQ(linkRows(), "");
    ASSERT_EQ(made.get()->create(), 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(1, group, groupVersion));
    EXPECT_EQ(made.get()->linkedVersion().get(), static_cast<Version_proxy*>(groupVersion.get()));
    EXPECT_EQ(made.get()->system(), system);
    FullName expected(112009);
    // The order matters: system version first, then group version. The static fullName must give
    // the same text from the two handles, without a link object.
    expected << objectHandle(documentVersion.get()) << objectHandle(groupVersion.get());
    EXPECT_EQ(made.get()->fullName(), expected.text());
    EXPECT_EQ(SystemGroupLink_proxy::fullName(documentVersion, groupVersion).text(), expected.text());
}

TEST_F(SystemGroupLinkTest, ADumpedTableRestoresUnchangedAndReadsBackThroughFromRow) {
    // The ids are drawn beforehand so that they can be written into the dump and compared with the
    // rows read back.
    const OBID dumped[] = {newId("SystemGroupLink"), newId("SystemGroupLink")};
    const Group groups[] = {group, otherGroup};
    const GroupVersion versions[] = {groupVersion, otherGroupVersion};
    dumpwriter::DumpFile dump;
    for (int i = 0; i < 2; ++i) {
        dump.record(testsupport::DescribedRow(&SystemGroupLink_proxy::describeColumns)
                        .set("c_id", dumped[i])
                        .set("c_status", 7 + i)
                        .set("c_systemv", documentVersion.get()->id())
                        .set("c_group", groups[i].get()->id())
                        .set("c_groupv", versions[i].get()->id())
                        .dumpRecord());
    }
    ASSERT_TRUE(dump.writeTo(dir.file("sysgrlink3.tbl")));
    // Ends the work done so far, as the restore runs inside a DbTransaction of its own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Declared outside the block so that the result is checked after the transaction object is
    // gone and the captured output has been taken back.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<SystemGroupLink_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table sysgrlink3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(7, group, groupVersion) + linkRow(8, otherGroup, otherGroupVersion));
    DatabaseObject row;
    // The same description that shaped the dump also sets up the row for the select, so fromRow
    // meets the columns in the order it expects.
    SystemGroupLink_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("sysgrlink3");
    AutoIndex<SystemGroupLink, GroupVersion> byVersion(&SystemGroupLink_proxy::groupVersionKey);
    AutoIndex<SystemGroupLink, Group> byGroup(&SystemGroupLink_proxy::groupKey);
    int read = 0;
    while (db.fetch(query) == 0) {
        // fromRow takes the columns one after another, so the row must be set back to its first
        // column after each fetch.
        row.rewind();
        const SystemGroupLink link = SystemGroupLink_proxy::fromRow(row);
        ASSERT_FALSE(link.isNull());
        EXPECT_EQ(link.get()->id().compare(dumped[read]), 0);
        EXPECT_EQ(link.get()->status(), static_cast<LinkObject::LinkStatus>(7 + read));
        // Both indexes must accept both links; that works because the two rows share neither
        // version nor group.
        EXPECT_EQ(byVersion.add(link), 0);
        EXPECT_EQ(byGroup.add(link), 0);
        ++read;
    }
    // The loop stops at any fetch result other than 0, a failure included, so the count is what
    // proves that both rows were read.
    EXPECT_EQ(read, 2);
    for (int i = 0; i < 2; ++i) {
        // Checked crosswise: the link found by version must name the right group, and the link
        // found by group the right version.
        EXPECT_EQ(byVersion.find(versions[i]).get()->group(), groups[i]);
        EXPECT_EQ(byGroup.find(groups[i]).get()->groupVersion(), versions[i]);
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemGroupLinkTest, ANilGroupInAStoredRowEndsTheProcess) {
    const OBID id = newId("SystemGroupLink");
    // The row is inserted directly with c_group left unset, a state that a link built from a group
    // version with a group would not write.
    run(testsupport::DescribedRow(&SystemGroupLink_proxy::describeColumns)
            .set("c_id", id)
            .set("c_status", 1)
            .set("c_systemv", handleId(documentVersion))
            .set("c_groupv", handleId(groupVersion))
            .insert("sysgrlink3"));
    const SystemGroupLink link(id);
    // EXPECT_DEATH runs the call in a child process, so the test run itself goes on. The pattern
    // is a regular expression, hence the escaped brackets, and it requires the message to name the
    // column.
    EXPECT_DEATH(link.get()->group(), "FATAL \\[110028\\]: .*'c_group'");
}

}  // namespace
}  // namespace system_group_link_proxy_test
}  // namespace systemtest
