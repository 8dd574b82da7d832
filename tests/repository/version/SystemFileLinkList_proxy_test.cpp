// System file link lists: the columns of their table, a dumped table restored, the duplicates each index refuses with
// every index left as it was, the name look-up without white space and cut to 80, the joined
// SELECT as sent and the two statements after clearCache, a link whose file version row is
// missing, a renamed file found at once, the read right, findLink of another kind, the
// contexts that insertLink and removeLink give and clear, the refused removal, and an unset
// row kind.
#include "SystemLinkListFixture.h"

#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_file_link_list_proxy_test {
namespace {

using List = SystemFileLinkList_proxy;

// Puts file links into a system version's list and checks that its look-ups by version, by file,
// by name and type, and by item and type agree after every insertion, refusal and removal. SetUp
// provides one linkable version, mainVersion of the "text" file of item "main", while util starts
// without files. Links enter through the base fixture's fileLink or straight through insertLink.
// To test reading, fresh clears the cache, and the traced statements or raised messages that
// follow are compared. Rights tests grant as owner, then act as "B".
class SystemFileLinkListTest : public SystemLinkListTest {
protected:
    // Item, file and version are made in that order because each is built on the one before.
    // Messages are cleared last, so that tests can compare raised numbers exactly.
    void SetUp() override {
        SystemLinkListTest::SetUp();
        main = newItem("main");
        util = newItem("util");
        mainText = newFile(main, "text");
        mainVersion = newVersion(mainText);
        ExceptionHandler::instance().clear();
    }
    // Released in the reverse order, the version before its file and the file before its item, and
    // all before the base TearDown.
    void TearDown() override {
        mainVersion = FileVersion();
        mainText = File();
        main = util = Item();
        SystemLinkListTest::TearDown();
    }

    // Whether every index of the list finds link under its keys (or none does).
    bool heldEverywhere(const SystemFileLink& link, const FileVersion& version, const File& of) {
        // Asks four times, by version, file, qualified name with type, and item with type; a
        // single miss makes the answer false. The name is taken from the file at the time of the
        // call, not from when it was linked.
        return fileList->find(version) == link && fileList->find(of) == link &&
               fileList->find(of->qualifiedName('/'), of->type()) == link && fileList->find(of->item(), of->type()) == link;
    }

    Item main;
    // Has no file of its own at first, so a look-up by this item finds nothing until a test gives
    // it one.
    Item util;
    File mainText;
    FileVersion mainVersion;
};

TEST_F(SystemFileLinkListTest, ANewListIsARowOfItsSystemVersionsProjectWithTheControlledListColumns) {
    EXPECT_EQ(layout(&List::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(List::tableBaseName(), "sysfilinkl");
    EXPECT_EQ(fileList->id().extra, kTableId);
    EXPECT_EQ(fileListProxy->tableName(), String("sysfilinkl3"));
    // The stored row names the system version as owner and starts with c_hasncacl at 0.
    EXPECT_EQ(rows("c_owner, c_hasncacl", "sysfilinkl3"), idText(documentVersion) + "|0\n");
    // Comparing the raw pointers demands the very same object, not merely an equal one.
    EXPECT_EQ(fileList->systemVersion().get(), documentVersion.get());
    EXPECT_EQ(fileList->system().get(), system.get());
    EXPECT_EQ(fileList->project().get(), project.get());
    FullName expected(112060);
    expected << objectHandle(documentVersion.get());
    EXPECT_EQ(fileListProxy->fullName(), expected.text());
}

TEST_F(SystemFileLinkListTest, ADumpedTableRestoresAndReadsBackWithItsLinks) {
    // Linked before the restore: the restored list must find this link through the system version
    // the two lists share.
    const SystemFileLink held = fileLink(mainVersion);
    const OBID id = restoredList<List>("SystemFileLinkList", "sysfilinkl3");
    const SystemFileLinkList again(id);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->systemVersion(), documentVersion) << raisedText();
    // A new list stores 0 in this column, so the 1 has to come from the restored row.
    EXPECT_EQ(again.get()->hasNewChildAcl(), 1);
    EXPECT_EQ(again.get()->find(String("main"), FileType("text")), held) << raisedText();
}

TEST_F(SystemFileLinkListTest, EachIndexRefusesItsDuplicateAndNoIndexKeepsIt) {
    const SystemFileLink held = fileLink(mainVersion);
    ASSERT_FALSE(held.isNull()) << raisedText();
    const File mainData = newFile(main, "data");
    struct Case {
        const char* what;
        FileVersion version;
        std::vector<std::string> lines;
    };
    // Each case differs from the held link a little more. The first repeats the version. The
    // second has a new version of the same file. In the third, version, file and item are all new
    // and only "main" with "text" agree, which is why its first message is 112093 and not 112092.
    const std::vector<Case> cases = {
        {"the linked version again", mainVersion, {"112092 0", "112147 190"}},
        {"another version of the linked file", newVersion(mainText), {"112092 0", "112147 190"}},
        {"another file of the same name and type", newVersion(newFile(newItem("main"), "text")),
         {"112093 0", "112147 190"}},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        // The link is made in memory without create(), so a refused one leaves no row behind.
        const SystemFileLink made(new SystemFileLink_proxy(documentVersion, c.version, static_cast<LinkObject::LinkStatus>(1)));
        EXPECT_EQ(fileListProxy->insertLink(LinkObject(made.get())), -1) << c.what;
        EXPECT_EQ(raisedLines(), c.lines) << c.what << "\n" << raisedText();
        // The refused link must not have displaced the held one in any index, including those that
        // would have accepted it.
        EXPECT_TRUE(heldEverywhere(held, mainVersion, mainText)) << c.what;
        EXPECT_EQ(fileList->fileLinks().length, 1) << c.what;
    }
    // The same name with another type is a file of its own.
    ExceptionHandler::instance().clear();
    const FileVersion dataVersion = newVersion(mainData);
    const SystemFileLink data = fileLink(dataVersion);
    ASSERT_FALSE(data.isNull()) << raisedText();
    EXPECT_TRUE(heldEverywhere(data, dataVersion, mainData));
    // Both links count now: main with "text" and main with "data" share the item but not the type.
    EXPECT_EQ(fileList->fileVersions().length, 2);
}

TEST_F(SystemFileLinkListTest, NamesAreLookedUpWithoutWhiteSpaceAndCutTo80ItemsAsTheyAre) {
    // Exactly 80 characters, the longest name that is looked up uncut.
    const std::string longName(80, 'n');
    const File longFile = newFile(newItem(longName.c_str()), "text");
    const SystemFileLink held = fileLink(mainVersion);
    const SystemFileLink longLink = fileLink(newVersion(longFile));
    ASSERT_FALSE(longLink.isNull()) << raisedText();
    EXPECT_EQ(fileList->find(String(" ma in\t "), FileType("text")), held);
    // 83 characters are given; cutting to 80 drops "xyz" and leaves the stored name.
    EXPECT_EQ(fileList->find(String((longName + "xyz").c_str()), FileType("text")), longLink);
    // Only the name is freed of white space. The type is compared as given, so " text" is not
    // "text".
    EXPECT_TRUE(fileList->find(String("main"), FileType(" text")).isNull());
    EXPECT_EQ(fileList->find(main, FileType("text")), held);
    // An item without a matching file gives null, and as the last check shows, none of these
    // misses raises a message.
    EXPECT_TRUE(fileList->find(util, FileType("text")).isNull());
    EXPECT_TRUE(fileList->find(main, FileType("text ")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileLinkListTest, TheLinksAreReadInOneJoinedSelectAndAfterClearCacheInTwoStatements) {
    const SystemFileLink held = fileLink(mainVersion);
    const SystemFileLink utilLink = fileLink(newVersion(newFile(util, "text")));
    fresh(fileListProxy);
    // Taken after fresh, so that its own commit is not among the statements looked at.
    const std::size_t before = trace().size();
    // The first look-up after clearing does all the reading, whichever link it asks for.
    EXPECT_EQ(fileList->find(String("util"), FileType("text")), utilLink) << raisedText();
    const std::string statements = traceSince(before);
    // The list's row and the joined SELECT; the read check asks the list's rights apart.
    EXPECT_EQ(statementsSince(before, "SELECT") - statementsSince(before, "FROM roleright3"), 2u) << statements;
    // Matched character by character, so the doubled blanks and the padding before "=" count. The
    // closing line break shows that no further condition follows the last one.
    const std::string piece = "FROM sysfilink3 v_link,file3 v_file,filev3 v_filev,item3 v_item WHERE v_link.c_systemv =  '" +
                              idText(documentVersion) + "' and v_file.c_id      = v_link.c_file and v_filev.c_id     = "
                              "v_link.c_filev and v_item.c_id      = v_file.c_item\n";
    EXPECT_NE(statements.find(piece), std::string::npos) << statements;
    // The link not asked for before is there too, as the one reading brought in both.
    EXPECT_EQ(fileList->find(mainVersion), held);
    EXPECT_EQ(fileList->fileLinks().length, 2);
}

TEST_F(SystemFileLinkListTest, ALinkWhoseFileVersionRowIsMissingIsNotLoaded) {
    fileLink(mainVersion);
    const FileVersion utilVersion = newVersion(newFile(util, "text"));
    fileLink(utilVersion);
    // Deleted by a direct statement, so the list in memory does not notice; only the reading after
    // fresh shows the effect.
    run("DELETE FROM filev3 WHERE c_id = '" + idText(mainVersion) + "'");
    const ORB_Sequence<FileVersion> versions = fresh(fileListProxy)->fileVersions();
    // The join yields no row for a link without its file version. It is left out silently, and the
    // other link is still answered.
    ASSERT_EQ(versions.length, 1) << raisedText();
    EXPECT_EQ(versions[0], utilVersion);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileLinkListTest, AnUnsetRowKindRunsNoStatementAndFails) {
    fileLink(mainVersion);
    // The joined SELECT depends on the row kind of FileVersion; with an empty one the reading has
    // to fail before anything is sent.
    RowKinds::set("FileVersion", RowKinds::Kind());
    fresh(fileListProxy);
    const std::size_t before = trace().size();
    EXPECT_EQ(fileList->fileLinks().length, 0);
    EXPECT_TRUE(raisedLine("112159 150")) << raisedText();
    // Looks for the links' table only: the list's own sysfilinkl3 does not contain "sysfilink3",
    // so reading the list's row would not disturb the check.
    EXPECT_EQ(traceSince(before).find("sysfilink3"), std::string::npos);
}

TEST_F(SystemFileLinkListTest, AFailedSelectClosesWithTheList) {
    fileLink(mainVersion);
    run("ALTER TABLE sysfilink3 RENAME TO kept");
    EXPECT_EQ(fresh(fileListProxy)->fileLinks().length, 0);
    // The same closing message as for an unset row kind, although here the statement is sent and
    // the database refuses it.
    EXPECT_TRUE(raisedLine("112159 150")) << raisedText();
}

TEST_F(SystemFileLinkListTest, WithoutTheReadRightReadersAnswerEmptyAndLinksStillAnswers) {
    const SystemFileLink held = fileLink(mainVersion);
    ASSERT_FALSE(fileList->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    // Clears the cache while the owner still acts; the readers below then start from an unread
    // list.
    fresh(fileListProxy);
    actAs("B");
    EXPECT_EQ(fileList->fileLinks().length, 0);
    EXPECT_EQ(fileList->fileVersions().length, 0);
    EXPECT_EQ(fileList->members().length, 0);
    EXPECT_TRUE(fileList->find(mainText).isNull());
    EXPECT_TRUE(fileList->find(String("main"), FileType("text")).isNull());
    // Five readers, five times 112105: a refusal is neither remembered nor followed by a second
    // message.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112105, 112105, 112105, 112105}));
    ExceptionHandler::instance().clear();
    // Unlike the readers above, links() answers in full for "B" and raises nothing.
    const ORB_Sequence<LinkObject> all = fileListProxy->links();
    ASSERT_EQ(all.length, 1);
    // The cast brings the link to the base type, so that both sides compare as the same kind of
    // pointer.
    EXPECT_EQ(all[0].get(), static_cast<LinkObject_proxy*>(held.get()));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileLinkListTest, FindLinkGoesByTheVersionsFileAndIgnoresAGroupVersion) {
    const SystemFileLink held = fileLink(mainVersion);
    // The version asked for is a second one of mainText and not linked itself. The link to
    // mainVersion is still the answer, because the search goes by the file.
    EXPECT_EQ(fileListProxy->findLink(Version(newVersion(mainText).get())).get(),
              static_cast<LinkObject_proxy*>(held.get()));
    const GroupVersion groupVersion = newGroupVersion(newGroup("g"));
    // A version of another kind has no file to go by; the answer is null without a message.
    EXPECT_TRUE(fileListProxy->findLink(Version(groupVersion.get())).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileLinkListTest, InsertingGivesAWorkingVersionTheContextAndRemovingClearsIt) {
    const SystemFileLink working = fileLink(mainVersion);
    // The context was given by the insertion inside fileLink.
    EXPECT_EQ(mainVersion.get()->currentContext(), context);
    const FileVersion frozen = newVersion(newFile(util, "text"), 2);
    const SystemFileLink frozenLink = fileLink(frozen);
    ASSERT_FALSE(frozenLink.isNull()) << raisedText();
    // The version made with 2 is linked like the other but gets no context.
    EXPECT_TRUE(frozen.get()->currentContext().isNull());

    EXPECT_EQ(fileListProxy->removeLink(LinkObject(working.get())), 0) << raisedText();
    EXPECT_TRUE(mainVersion.get()->currentContext().isNull());
    // Removal must reach the indexes by file and by item as well as the context.
    EXPECT_TRUE(fileList->find(mainText).isNull());
    EXPECT_TRUE(fileList->find(main, FileType("text")).isNull());
    EXPECT_EQ(fileListProxy->removeLink(LinkObject(frozenLink.get())), 0) << raisedText();
    EXPECT_EQ(fileList->fileLinks().length, 0);
    // The rows are the owner's to destroy.
    EXPECT_EQ(rows("c_status", "sysfilink3"), "1\n1\n");
}

TEST_F(SystemFileLinkListTest, RemovingWithoutTheModifyRightIsRefusedAndEveryIndexKeepsTheLink) {
    const SystemFileLink held = fileLink(mainVersion);
    ASSERT_FALSE(fileList->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    // The refusal must come without side effects: the checks below find the link in every index
    // and the context still set.
    EXPECT_EQ(fileListProxy->removeLink(LinkObject(held.get())), -1);
    EXPECT_TRUE(raisedLine("112156 210")) << raisedText();
    // Back to the owner, so that the look-ups are not refused for want of a right.
    actAs("owner");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(heldEverywhere(held, mainVersion, mainText));
    EXPECT_EQ(mainVersion.get()->currentContext(), context);
}

TEST_F(SystemFileLinkListTest, CreateLinkNeedsASystemVersionAndAFileVersion) {
    const GroupVersion groupVersion = newGroupVersion(newGroup("g"));
    // Here the second argument is the wrong kind, a group version; further down it is the first, a
    // file version in the system version's place. Both raise 112173 alone.
    EXPECT_TRUE(fileListProxy->createLink(owner(), Version(groupVersion.get()), static_cast<LinkObject::LinkStatus>(1)).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(fileListProxy->createLink(Version(mainVersion.get()), Version(mainVersion.get()), static_cast<LinkObject::LinkStatus>(1)).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    // Neither refused call may leave a row in the table.
    EXPECT_EQ(rows("c_id", "sysfilink3"), "");
}

TEST_F(SystemFileLinkListTest, ARenamedFileIsFoundUnderItsNewNameAtOnce) {
    const SystemFileLink held = fileLink(mainVersion);
    *File_proxy::nameKey(mainText) = String("renamed");
    // The new name was written through the file's key, with no commit and no cleared cache in
    // between, so the index has to follow the key itself. Otherwise "main" would still be found.
    EXPECT_EQ(fileList->find(String("renamed"), FileType("text")), held);
    EXPECT_TRUE(fileList->find(String("main"), FileType("text")).isNull());
}

}  // namespace
}  // namespace system_file_link_list_proxy_test
}  // namespace systemtest
