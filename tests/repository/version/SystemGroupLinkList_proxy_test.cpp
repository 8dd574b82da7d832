// System group link lists: the columns of their table, a dumped table restored, the duplicates each index refuses,
// the name look-up without white space, the joined SELECT as sent, a link whose group version
// row is missing, the read right, findLink of another kind, the contexts, the refused removal,
// and a group without name key.
#include "SystemLinkListFixture.h"

#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_group_link_list_proxy_test {
namespace {

using List = SystemGroupLinkList_proxy;

// Each test starts with one group and one version of it, not yet linked. The tests link them
// through groupLink and then question groupList, or groupListProxy for the calls that take plain
// links and versions.
class SystemGroupLinkListTest : public SystemLinkListTest {
protected:
    void SetUp() override {
        SystemLinkListTest::SetUp();
        shared = newGroup("shared");
        sharedVersion = newGroupVersion(shared);
        // Many tests compare the raised numbers exactly, so whatever the set-up raised must be
        // gone before they start.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // Both handles are let go before the base class tears down, the version ahead of the group
        // it belongs to.
        sharedVersion = GroupVersion();
        shared = Group();
        SystemLinkListTest::TearDown();
    }

    // True only if the look-ups by version, by group and by name all give this link. A key lost or
    // replaced in just one index makes it false.
    bool heldEverywhere(const SystemGroupLink& link, const GroupVersion& version, const Group& of, const char* name) {
        return groupList->find(version) == link && groupList->find(of) == link && groupList->find(String(name)) == link;
    }

    Group shared;
    GroupVersion sharedVersion;
};

TEST_F(SystemGroupLinkListTest, ANewListIsARowOfItsSystemVersionsProjectWithTheControlledListColumns) {
    // Comparing whole vectors fixes the order of the columns and the number after each name, not
    // just which columns exist.
    EXPECT_EQ(layout(&List::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(List::tableBaseName(), "sysgrlinkl");
    EXPECT_EQ(groupListProxy->tableName(), String("sysgrlinkl3"));
    EXPECT_EQ(rows("c_owner", "sysgrlinkl3"), idText(documentVersion) + "\n");
    // The expected name is put together from message 112061 and the system version's handle, so
    // the test does not depend on the wording of the message.
    FullName expected(112061);
    expected << objectHandle(documentVersion.get());
    EXPECT_EQ(groupListProxy->fullName(), expected.text());
}

TEST_F(SystemGroupLinkListTest, ADumpedTableRestoresAndReadsBackWithItsLinks) {
    const SystemGroupLink held = groupLink(sharedVersion);
    const OBID id = restoredList<List>("SystemGroupLinkList", "sysgrlinkl3");
    // The list is opened by its id alone, so its system version and its link have to come from the
    // restored tables, not from the objects made above.
    const SystemGroupLinkList again(id);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->systemVersion(), documentVersion) << raisedText();
    EXPECT_EQ(again.get()->find(shared), held) << raisedText();
}

TEST_F(SystemGroupLinkListTest, EachIndexRefusesItsDuplicateAndNoIndexKeepsIt) {
    const SystemGroupLink held = groupLink(sharedVersion);
    ASSERT_FALSE(held.isNull()) << raisedText();
    struct Case {
        const char* what;
        GroupVersion version;
    };
    // Each case clashes on fewer keys than the one before. The first repeats version, group and
    // name; the second has a new version but the same group and name; the third shares only the
    // name "shared".
    const std::vector<Case> cases = {
        {"the linked version again", sharedVersion},
        {"another version of the linked group", newGroupVersion(shared)},
        {"another group of the same name", newGroupVersion(newGroup("shared"))},
    };
    for (const Case& c : cases) {
        // Cleared per case, because the comparison below wants exactly the two messages of this
        // one refusal.
        ExceptionHandler::instance().clear();
        const SystemGroupLink made(
            new SystemGroupLink_proxy(documentVersion, c.version, static_cast<LinkObject::LinkStatus>(1)));
        EXPECT_EQ(groupListProxy->insertLink(LinkObject(made.get())), -1) << c.what;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 190"})) << c.what << "\n" << raisedText();
        // A refusal must leave the earlier link under all three keys and the list at one link,
        // even where the new link's version or group key was still free.
        EXPECT_TRUE(heldEverywhere(held, sharedVersion, shared, "shared")) << c.what;
        EXPECT_EQ(groupList->groupLinks().length, 1) << c.what;
    }
}

TEST_F(SystemGroupLinkListTest, NamesAreLookedUpWithoutWhiteSpace) {
    const SystemGroupLink held = groupLink(sharedVersion);
    // Blanks inside the name are dropped as well as those around it, so " sha red " finds
    // "shared". Case still counts: "Shared" finds nothing, and a miss raises no message.
    EXPECT_EQ(groupList->find(String(" sha red ")), held);
    EXPECT_TRUE(groupList->find(String("Shared")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemGroupLinkListTest, TheLinksAreReadInOneJoinedSelect) {
    const SystemGroupLink held = groupLink(sharedVersion);
    const GroupVersion otherVersion = newGroupVersion(newGroup("other"));
    groupLink(otherVersion);
    // Plain SQL removes the row behind the objects' backs, leaving a link that points to a missing
    // group version. The list has to be read anew after this for the join to notice.
    run("DELETE FROM groupv3 WHERE c_id = '" + idText(otherVersion) + "'");
    fresh(groupListProxy);
    // Marks the end of the trace so far, so that only the statements sent by groupVersions are
    // searched.
    const std::size_t before = trace().size();
    const ORB_Sequence<GroupVersion> versions = groupList->groupVersions();
    const std::string statements = traceSince(before);
    // Two links were made, but the join on groupv3 drops the one without a version row, so one
    // version comes back.
    ASSERT_EQ(versions.length, 1) << raisedText();
    EXPECT_EQ(versions[0], sharedVersion);
    // The text is matched character for character, including the two blanks after "c_systemv ="
    // and the padding before the later equals signs. Reformatting the statement breaks this test.
    const std::string piece = "FROM sysgrlink3 v_link,group3 v_groupie,groupv3 v_groupv WHERE v_link.c_systemv =  '" +
                              idText(documentVersion) +
                              "' and v_groupie.c_id   = v_link.c_group and v_groupv.c_id    = v_link.c_groupv\n";
    EXPECT_NE(statements.find(piece), std::string::npos) << statements;
    EXPECT_EQ(groupList->find(String("shared")), held);
}

TEST_F(SystemGroupLinkListTest, WithoutTheReadRightReadersAnswerEmptyAndLinksStillAnswers) {
    groupLink(sharedVersion);
    // The right is created before the switch to role B, and the list is made fresh so that B's
    // calls do not answer from what was read earlier.
    ASSERT_FALSE(groupList->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    fresh(groupListProxy);
    actAs("B");
    EXPECT_EQ(groupList->groupLinks().length, 0);
    EXPECT_EQ(groupList->groupVersions().length, 0);
    EXPECT_TRUE(groupList->find(String("shared")).isNull());
    // One message for each of the three refused readers. The empty answers alone would look like
    // an empty list.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112105, 112105}));
    ExceptionHandler::instance().clear();
    // links() gives the same role its link, so code that calls it instead of groupLinks() gets no
    // refusal.
    EXPECT_EQ(groupListProxy->links().length, 1);
}

TEST_F(SystemGroupLinkListTest, FindLinkGoesByTheGroupAndIgnoresAFileVersion) {
    const SystemGroupLink held = groupLink(sharedVersion);
    // This second version of the group was never linked, yet the link is found, so the match is on
    // the group. The cast gives both sides the same pointer type.
    EXPECT_EQ(groupListProxy->findLink(Version(newGroupVersion(shared).get())).get(),
              static_cast<LinkObject_proxy*>(held.get()));
    // findLink accepts a version of any kind. One that is not a group version gives a null link
    // and no message.
    const FileVersion fileVersion = newVersion(newFile(newItem("main"), "text"));
    EXPECT_TRUE(groupListProxy->findLink(Version(fileVersion.get())).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemGroupLinkListTest, TheContextGoesToAWorkingVersionAndLeavesWithTheLink) {
    const SystemGroupLink held = groupLink(sharedVersion);
    EXPECT_EQ(sharedVersion.get()->currentContext(), context);
    // This version, made with 2 as its second argument, is linked all the same but gets no
    // context. A link in the list therefore does not imply a context on its version.
    const GroupVersion frozen = newGroupVersion(newGroup("frozen"), 2);
    ASSERT_FALSE(groupLink(frozen).isNull()) << raisedText();
    EXPECT_TRUE(frozen.get()->currentContext().isNull());
    // Removal undoes both effects of linking: the version loses its context and the name no longer
    // finds the link.
    EXPECT_EQ(groupListProxy->removeLink(LinkObject(held.get())), 0) << raisedText();
    EXPECT_TRUE(sharedVersion.get()->currentContext().isNull());
    EXPECT_TRUE(groupList->find(String("shared")).isNull());
}

TEST_F(SystemGroupLinkListTest, RemovingWithoutTheModifyRightIsRefused) {
    const SystemGroupLink held = groupLink(sharedVersion);
    ASSERT_FALSE(groupList->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(groupListProxy->removeLink(LinkObject(held.get())), -1);
    EXPECT_TRUE(raisedLine("112156 210")) << raisedText();
    // Back to the owner before looking up, since find itself needs the read right and would answer
    // null for a role without it.
    actAs("owner");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(heldEverywhere(held, sharedVersion, shared, "shared"));
}

TEST_F(SystemGroupLinkListTest, AVersionWithoutGroupHasNoNameKeyAndIsRefused) {
    // Built on a null group, so the version has no name to offer the list's name index.
    const GroupVersion unnamed = known(GroupVersion(new LinkedGroupVersion(Group())));
    EXPECT_TRUE(groupLink(unnamed).isNull());
    EXPECT_TRUE(raisedLine("112147 190")) << raisedText();
    // The refused link must not stay behind under its version key, although that key was
    // available.
    EXPECT_TRUE(groupList->find(unnamed).isNull());
}

}  // namespace
}  // namespace system_group_link_list_proxy_test
}  // namespace systemtest
