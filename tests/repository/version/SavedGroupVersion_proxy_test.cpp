// Saved group versions: a stored row read back and forgotten, the keeper's answers (status,
// scopes, context, saver), declaring and taking over work items, the file versions through the
// link rows and their cache, the links, destroying a version, removing one of its file links
// (with the emptied version and saved group), and the promotion to the corporate and its
// dropping.
#include "tests/repository/version/SavedGroupFixture.h"

#include "repository/files/ItemSaver.h"
#include "repository/core/PropertyValue_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <memory>
#include <string>
#include <vector>

namespace savedgrouptest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace saved_group_version_proxy_test {
namespace {

// The flag is only there to be initialised: its initialiser registers the message environment
// while statics are set up, which is before main starts the tests. Removing it as unused would
// remove the registration.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Adds two items and a list of files to the shared fixture. Tests that need declarations work with
// account and ledger, and those that remove a file link tie a file to one of the two through
// fileOf().
class SavedGroupVersionTest : public SavedGroupTest {
protected:
    // The inherited set-up runs first, since the items are made with the fixture's own helper.
    void SetUp() override {
        SavedGroupTest::SetUp();
        account = item("Account");
        ledger = item("Ledger");
    }
    // Handles go in the reverse of the order in which they depend on each other: the files, which
    // were made for an item, then the items, then the fixture beneath them. A handle kept past the
    // inherited tear-down would outlive what it was made from.
    void TearDown() override {
        files.clear();
        account = ledger = Item();
        SavedGroupTest::TearDown();
    }

    // A file of the system named by of (type "text"), never stored; kept by the fixture.
    File fileOf(const Item& of) {
        // The new object goes straight into a handle, and the copy in files keeps it alive until
        // TearDown even when a caller uses the result only within one expression.
        const File made(new TestFile(system, of, FileType("text"), 3, File::FileClass(3)));
        files.push_back(made);
        return made;
    }

    // The value of the property name of workItem ("" when it has none).
    static std::string valueOf(const WorkItem& workItem, const char* name) {
        // An empty result stands for three cases: no property index at all, no property of that
        // name, or a property whose text is empty. The text is copied into the returned string
        // while value still holds it.
        PropertyObject_proxy::NameIndex* index = workItem.get()->propertyIndex();
        if (index == nullptr) return "";
        const PropertyValue value = index->find(String(name));
        return value.isNull() ? "" : value.get()->value().chars();
    }

    // The link of version to fileVersion, read from the version's links.
    static SavedGroupFileLink linkOf(const SavedGroupVersion& version, const FileVersion& fileVersion) {
        // Searches the links one by one and gives a null handle when none leads to fileVersion. A
        // test that passes the result on to removeFileLink() therefore relies on the link being
        // there.
        const ORB_Sequence<SavedGroupFileLink> links = version.get()->fileLinks();
        for (int32_t i = 0; i < links.length; ++i) {
            if (links[i].get()->fileVersion() == fileVersion) return links[i];
        }
        return SavedGroupFileLink();
    }

    // Marks version as promoted to a corporate group version that does not exist.
    void promote(const SavedGroupVersion& version) {
        // Writes the reference directly into the row, so the version counts as promoted without
        // any corporate group being made. The object knows nothing of this statement; without the
        // clearCache() below it could go on answering from the values it had already read.
        run("UPDATE svdgrpv7 SET c_crpgrpv = '" + idText(newId("CorporateGroupVersion", 0)) + "' WHERE c_id = '" +
            idText(version) + "'");
        version.get()->clearCache();
    }

    // Declared by most tests that need a work item, and reset in TearDown before the fixture goes.
    Item account;
    Item ledger;
    // Holds a handle to each file made by fileOf(), so that a file lives as long as the test.
    std::vector<File> files;
};

// The row is written without the proxy, so each accessor is checked against a known column and not
// against what the proxy itself stored. The second half changes the row behind the object's back
// to show when it is read again.
TEST_F(SavedGroupVersionTest, AStoredRowReadsBackAndAForgottenVersionReadsItAgain) {
    const OBID id = newId("SavedGroupVersion");
    const OBID published = newId("CorporateGroupVersion", 0);
    // Every column but c_hasacl gets a value. The column descriptions come from the proxy, so a
    // renamed column shows up here.
    run(testsupport::DescribedRow(&SavedGroupVersion_proxy::describeColumns)
            .set("c_id", id)
            .set("c_object", handleId(savedGroup))
            .set("c_versionnr", 3)
            .set("c_comments", "first cut")
            .set("c_creator", "anna")
            .set("c_createtime", 1000000000)
            .set("c_crpgrpv", published)
            .insert("svdgrpv7"));
    const ORB_Sequence<SavedGroupVersion> listed = savedGroup.get()->savedGroupVersions();
    ASSERT_EQ(listed.length, 1) << raisedText();
    SavedGroupVersion_proxy* v = listed[0].get();
    // Keeps a handle with the fixture, because v is a plain pointer and does not hold the object.
    versions.push_back(listed[0]);
    EXPECT_EQ(v->id(), id);
    EXPECT_EQ(v->versionNumber(), 3);
    EXPECT_EQ(v->comments(), String("first cut"));
    EXPECT_EQ(v->creator(), String("anna"));
    EXPECT_EQ(v->createTime().seconds(), 1000000000);
    EXPECT_EQ(handleId(v->corporateGroupVersion()), published);
    EXPECT_EQ(v->savedGroup(), savedGroup);
    EXPECT_EQ(v->system(), system);
    EXPECT_EQ(v->project(), project);
    EXPECT_EQ(v->corporate(), groupCorp);
    EXPECT_EQ(v->securityLevel(), level);
    EXPECT_EQ(v->tableName(), String("svdgrpv7"));
    EXPECT_EQ(v->tableOwner(), project.get()->tableOwner());
    EXPECT_EQ(v->fullName(), String("Version 3 of Saved group 'G'"));
    // A version read from its row has status 4. The row has no status column, so the 5 set next
    // exists only in the object and is gone after clearCache(), as the last status check shows.
    EXPECT_EQ(v->versionStatus(), 4);
    v->setStatus(5);
    v->clearCache();
    // Clearing only marks the object as not fetched. The row is read by the next accessor, which
    // is why the update that follows is still seen by comments().
    EXPECT_EQ(v->stateWord(), ORB_proxy::kNotFetched);
    run("UPDATE svdgrpv7 SET c_comments = 'second cut'");
    EXPECT_EQ(v->comments(), String("second cut"));
    EXPECT_EQ(v->versionStatus(), 4);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupVersionTest, ItKeepsEveryScopeItselfAndLooksNothingUpInAContext) {
    const SavedGroupVersion made = newVersion();
    ASSERT_FALSE(made.isNull()) << raisedText();
    SavedGroupVersion_proxy* v = made.get();
    for (Item::Scope scope : {Item::PhaseScope, Item::PhaseRefScope, Item::SystemScope, Item::FileScope}) {
        // The cast takes v to its base class, so that two pointers of the same type are compared.
        EXPECT_EQ(v->declarationKeeper(scope).get(), static_cast<ItemKeeper_proxy*>(v));
        EXPECT_EQ(v->checkScope(scope), 0);
        EXPECT_EQ(v->declarationBlocked(account, scope), 0);
    }
    EXPECT_TRUE(v->currentContext().isNull());
    EXPECT_EQ(v->isWorking(), 1);
    EXPECT_EQ(v->isChangeable(), 1);
    EXPECT_EQ(v->keeperList().length, 1);
    // These four operations answer -1 for a saved version and raise nothing, which the check of
    // raised() below confirms. A caller gets no message to go by, only the result.
    EXPECT_EQ(v->import(account), -1);
    EXPECT_EQ(v->exportItem(account, 0), -1);
    EXPECT_EQ(v->refer(account, 0), -1);
    EXPECT_EQ(v->removeUnusedDeclarations(), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The saver belongs to the caller, so it is put into a unique_ptr at once.
    const std::unique_ptr<ItemSaver> saver(v->newItemSaver());
    ASSERT_NE(saver, nullptr);
    // History and version are named after the saved group and the version. The tests that read an
    // items file back pass the same two names to retrieved(), so a change in naming breaks them
    // too.
    EXPECT_EQ(saver->historyName(), FSName(savedGroup));
    EXPECT_EQ(saver->versionName(), FSName(made));
    EXPECT_EQ(saver->itemsDirectory().path(), String(dir.file("system/items").c_str()));
}

TEST_F(SavedGroupVersionTest, ASavedGroupWithoutSystemGivesNoSaver) {
    // Every system says where its directory is; a saved group without one cannot.
    const SavedGroup elsewhere(new SavedGroup_proxy(System(), String("E"), Group()));
    // Built through the constructor because the saved group has no system; nothing is stored for
    // either object. newItemSaver() has to cope with the null system and gives null after one
    // message.
    const SavedGroupVersion version(new SavedGroupVersion_proxy(elsewhere, 1, String("c"), corpProxy->user));
    EXPECT_EQ(version.get()->newItemSaver(), nullptr);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 380"}));
}

// Uses one version in both states. With status 4 a declaration is refused with 112175 and a null
// work item; with status 5 the same call succeeds and writes a row.
TEST_F(SavedGroupVersionTest, AStoredVersionRefusesDeclarationsAndAFilledOneTakesThem) {
    const SavedGroupVersion made = newVersion();
    ASSERT_FALSE(made.isNull()) << raisedText();
    SavedGroupVersion_proxy* v = made.get();
    EXPECT_TRUE(v->declareItem(account, Item::SystemScope).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112175});
    // Drops the expected refusal, so that the text shown by a failing assertion below holds only
    // new messages.
    ExceptionHandler::instance().clear();
    v->setStatus(5);
    const WorkItem declared = v->declareItem(account, Item::SystemScope);
    ASSERT_FALSE(declared.isNull()) << raisedText();
    workItems.push_back(declared);
    EXPECT_EQ(declared.get()->scope(), Item::SystemScope);
    // The single expected line also shows that the refused first attempt left no row. SystemScope
    // is stored as 3.
    EXPECT_EQ(rows("c_item, c_scope", "wrkitem7 WHERE c_owner = '" + idText(made) + "'"), idText(account) + "|3\n");
}

// Covers both ways a scope is carried over: PhaseRefScope becomes PhaseScope, while SystemScope
// stays as it is. Only the ledger gets a property, to show that properties come along and survive
// being written to the items file.
TEST_F(SavedGroupVersionTest, WorkItemsAreTakenOverWithTheirPropertiesAndAPhaseReferenceAsADefinition) {
    const WorkItem reference = declaration(source, account, Item::PhaseRefScope);
    const WorkItem definition = declaration(source, ledger, Item::SystemScope);
    ASSERT_EQ(definition.get()->setProperty(String("note"), String("kept")), 0) << raisedText();
    const SavedGroupVersion made = newVersion({}, {reference, definition});
    ASSERT_FALSE(made.isNull()) << raisedText();
    SavedGroupVersion_proxy* v = made.get();
    // Making a version puts its declarations away in the items file, so they have to be loaded
    // before findWorkItem() can find them.
    ASSERT_EQ(v->loadItems(), 0) << raisedText();
    const WorkItem takenReference = v->findWorkItem(account);
    const WorkItem takenDefinition = v->findWorkItem(ledger);
    ASSERT_FALSE(takenReference.isNull());
    ASSERT_FALSE(takenDefinition.isNull());
    workItems.push_back(takenReference);
    workItems.push_back(takenDefinition);
    EXPECT_EQ(takenReference.get()->scope(), Item::PhaseScope);
    EXPECT_EQ(takenDefinition.get()->scope(), Item::SystemScope);
    EXPECT_EQ(valueOf(takenDefinition, "note"), "kept");
}

// Both work items declare account, the source's with SystemScope and the version's own with
// PhaseScope. Adding the first to the second merges the properties and leaves the scope of the
// version's own declaration alone.
TEST_F(SavedGroupVersionTest, AWorkItemDeclaredAlreadyOnlyGivesItsProperties) {
    const WorkItem first = declaration(source, account, Item::SystemScope);
    ASSERT_EQ(first.get()->setProperty(String("note"), String("later")), 0) << raisedText();
    const SavedGroupVersion made = newVersion();
    SavedGroupVersion_proxy* v = made.get();
    // Needed because a version with status 4 refuses declareItem().
    v->setStatus(5);
    const WorkItem own = v->declareItem(account, Item::PhaseScope);
    ASSERT_FALSE(own.isNull()) << raisedText();
    workItems.push_back(own);
    ASSERT_EQ(v->addWorkItem(first), 0) << raisedText();
    // The same work item as before means that no second declaration was made for the item.
    EXPECT_EQ(v->findWorkItem(account), own);
    EXPECT_EQ(own.get()->scope(), Item::PhaseScope);
    EXPECT_EQ(valueOf(own, "note"), "later");
    // A null work item is refused with a message of its own. The list of numbers holds just that
    // one, so the merge above raised nothing.
    EXPECT_EQ(v->addWorkItem(WorkItem()), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
}

TEST_F(SavedGroupVersionTest, TheFileVersionsOfAReadVersionComeFromItsLinksAndAreThenCached) {
    const FileVersion a = fileVersion("a");
    const FileVersion b = fileVersion("b");
    const SavedGroupVersion made = newVersion({a, b});
    ASSERT_FALSE(made.isNull()) << raisedText();
    // Making the version leaves its file versions cached. Without this call the first read would
    // be answered from that cache and no statement would reach the database.
    made.get()->clearCache();
    // Remembers how long the trace is, so that only statements issued from here on are counted.
    const std::size_t mark = trace().size();
    const ORB_Sequence<FileVersion> held = made.get()->fileVersions();
    ASSERT_EQ(held.length, 2) << raisedText();
    EXPECT_EQ(held[0], a);
    EXPECT_EQ(held[1], b);
    // The second call has to be answered from the cache; the count of one statement below proves
    // it.
    EXPECT_EQ(made.get()->fileVersions().length, 2);
    const std::string statements = traceSince(mark);
    // The local string hides the fixture's method of the same name, hence the explicit this.
    EXPECT_EQ(this->statements("FROM filev7", mark), 1) << statements;
    // The file versions' and the links' columns under their aliases, the link's columns unused.
    EXPECT_NE(statements.find("v_filev.c_iscope,v_link.c_id,v_link.c_svdgrpv,v_link.c_filev FROM filev7 "
                              "v_filev,sgrfilink7 v_link WHERE v_link.c_svdgrpv =  '" +
                              idText(made) + "' and v_link.c_filev = v_filev.c_id"),
              std::string::npos)
        << statements;
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupVersionTest, FailingReadsAreEmptyAfter112159) {
    const SavedGroupVersion made = newVersion({fileVersion("a")});
    made.get()->clearCache();
    // The file versions are read by a join of filev7 and sgrfilink7, whereas the links need
    // sgrfilink7 alone. Dropping the tables one after the other therefore makes the two reads fail
    // separately.
    run("DROP TABLE filev7");
    EXPECT_EQ(made.get()->fileVersions().length, 0);
    // Looks at the last message only, since others may precede it when a statement fails.
    EXPECT_EQ(raisedLines().back(), "112159 310");
    ExceptionHandler::instance().clear();
    // Still one link although filev7 is gone: reading the links does not touch the file versions'
    // table.
    EXPECT_EQ(made.get()->fileLinks().length, 1) << raisedText();
    run("DROP TABLE sgrfilink7");
    EXPECT_EQ(made.get()->fileLinks().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 325");
    EXPECT_NE(raised().back().text.find(idText(made)), std::string::npos) << raisedText();
}

TEST_F(SavedGroupVersionTest, DestroyingRemovesTheLinksAndDeclarationsButNotTheItemsFile) {
    const SavedGroupVersion made = newVersion({fileVersion("a"), fileVersion("b")});
    ASSERT_FALSE(made.isNull()) << raisedText();
    ASSERT_EQ(made.get()->loadItems(), 0) << raisedText();
    // Status 5 lets the next line declare an item, so that destroy() meets a declaration row as
    // well as two link rows.
    made.get()->setStatus(5);
    workItems.push_back(made.get()->declareItem(account, Item::SystemScope));
    ASSERT_EQ(made.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "wrkitem7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
    // rfind() with position 0 succeeds only if the text starts with the given mark. The stored
    // items can still be retrieved under the version's name after its row has gone.
    EXPECT_EQ(retrieved(FSName(savedGroup), FSName(made)).rfind("@(#)ITEMS", 0), 0u);
}

TEST_F(SavedGroupVersionTest, APromotedVersionIsNotDestroyed) {
    const SavedGroupVersion made = newVersion({fileVersion("a")});
    // The promotion has to be set before destroy(), which refuses on the strength of c_crpgrpv.
    // The two counts at the end show that the links were not removed ahead of the refusal.
    promote(made);
    EXPECT_EQ(made.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112251 335"}));
    EXPECT_NE(raised().back().text.find(idText(made) + " has been promoted"), std::string::npos) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "1\n");
}

TEST_F(SavedGroupVersionTest, AnotherVersionsLinkIsRefused) {
    const SavedGroupVersion mine = newVersion({fileVersion("a")});
    const FileVersion theirs = fileVersion("b");
    const SavedGroupVersion other = newVersion({theirs});
    // A real link, but one of the other version. removeFileLink() has to compare the link's owner
    // with itself; otherwise it would delete a row it does not own. Both link rows are still
    // counted afterwards.
    const SavedGroupFileLink link = linkOf(other, theirs);
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(mine.get()->removeFileLink(link), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112186 410"}));
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "2\n");
}

// Two files and three declarations: removing the account's file must take the declarations of
// account and owner with it and leave the ledger's.
TEST_F(SavedGroupVersionTest, RemovingALinkDropsTheDeclarationsOfItsFileAndKeepsTheRest) {
    const FileVersion accountFile = fileVersion("a", fileOf(account));
    const FileVersion ledgerFile = fileVersion("l", fileOf(ledger));
    // This item is made with account as its last argument and has no file of its own. Its
    // declaration goes together with the account's.
    const Item owner = item("Owner", "Attribute", account);
    const SavedGroupVersion made =
        newVersion({accountFile, ledgerFile},
                   {declaration(source, account, Item::SystemScope), declaration(source, owner, Item::SystemScope),
                    declaration(source, ledger, Item::SystemScope)});
    ASSERT_FALSE(made.isNull()) << raisedText();
    SavedGroupVersion_proxy* v = made.get();
    // Makes sure that the cache holds both file versions before the removal, so that the shorter
    // list read afterwards shows that the cache does not go stale.
    ASSERT_EQ(v->fileVersions().length, 2);
    ASSERT_EQ(v->removeFileLink(linkOf(made, accountFile)), 0) << raisedText();
    EXPECT_EQ(rows("c_filev", "sgrfilink7"), idText(ledgerFile) + "\n");
    const ORB_Sequence<FileVersion> left = v->fileVersions();
    ASSERT_EQ(left.length, 1);
    EXPECT_EQ(left[0], ledgerFile);
    // Put away again: only the ledger's declaration is in the items file.
    EXPECT_EQ(rows("COUNT(*)", "wrkitem7 WHERE c_owner = '" + idText(made) + "'"), "0\n");
    // The version's items are written anew by the removal, so the identifiers are looked for in
    // the stored text: two must be absent and one present.
    const std::string stored = retrieved(FSName(savedGroup), FSName(made));
    EXPECT_EQ(stored.find(idText(account)), std::string::npos) << stored;
    EXPECT_EQ(stored.find(idText(owner)), std::string::npos) << stored;
    EXPECT_NE(stored.find(idText(ledger)), std::string::npos) << stored;
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "1\n");
}

// Shows the whole chain: the last link goes, the version has no declarations and goes too, and as
// it was the saved group's only version, the saved group follows and its group is told to clear
// its link.
TEST_F(SavedGroupVersionTest, TheLastLinkOfAVersionWithoutDeclarationsTakesTheVersionAndTheSavedGroup) {
    const FileVersion only = fileVersion("a");
    const SavedGroupVersion made = newVersion({only});
    ASSERT_FALSE(made.isNull()) << raisedText();
    ASSERT_EQ(made.get()->removeFileLink(linkOf(made, only)), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrp7"), "0\n");
    EXPECT_EQ(groupD->cleared, 1);
}

TEST_F(SavedGroupVersionTest, TheLastLinkOfOneOfTwoVersionsKeepsTheSavedGroup) {
    const FileVersion only = fileVersion("a");
    const SavedGroupVersion made = newVersion({only});
    // This version has no links or declarations either, yet it stays. Being empty does not remove
    // a version; only losing its last link does. As it remains, so does the saved group.
    const SavedGroupVersion kept = newVersion();
    ASSERT_EQ(made.get()->removeFileLink(linkOf(made, only)), 0) << raisedText();
    EXPECT_EQ(ids("svdgrpv7"), idText(kept) + "\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrp7"), "1\n");
}

TEST_F(SavedGroupVersionTest, AnEmptiedVersionThatCannotGoIsPutAwayAgain) {
    const FileVersion only = fileVersion("a", fileOf(account));
    // The file is the account's but the declaration is the ledger's, so removing the link drops no
    // declaration and the version is left without files but not empty. The call still counts as
    // successful.
    const SavedGroupVersion made = newVersion({only}, {declaration(source, ledger, Item::SystemScope)});
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The version still declares the ledger: it stays, put away.
    ASSERT_EQ(made.get()->removeFileLink(linkOf(made, only)), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "1\n");
    EXPECT_NE(retrieved(FSName(savedGroup), FSName(made)).find(idText(ledger)), std::string::npos);
    // A promoted version whose last link goes cannot be removed: its items are stored again.
    const FileVersion second = fileVersion("b");
    const SavedGroupVersion promoted = newVersion({second});
    // Without a declaration this version would be removed along with its last link. The promotion
    // prevents that, and the failure of the inner destruction becomes the result of
    // removeFileLink().
    promote(promoted);
    EXPECT_EQ(promoted.get()->removeFileLink(linkOf(promoted, second)), -1);
    // The exact comparison also covers the first half of the test: keeping the version with the
    // ledger raised no message.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112251});
    EXPECT_EQ(rows("COUNT(*)", "wrkitem7 WHERE c_owner = '" + idText(promoted) + "'"), "0\n");
}

// ---- promotion ----

class PromotionTest : public SavedGroupVersionTest {
protected:
    // The corporate group's name and the number of each of its versions, "name number" lines in
    // row order.
    std::string published() {
        // Versions are joined to their group through c_object. The subselect hands v.rowid on as
        // rowid, so that the result can be ordered by the version rows. A line reads, for example,
        // "SharedSet|1".
        return rows("name, number", "(SELECT g.c_name AS name, v.c_versionnr AS number, v.rowid AS rowid "
                                    "FROM crpgrpv0 v, crpgrp0 g WHERE v.c_object = g.c_id)");
    }
};

TEST_F(PromotionTest, TheFirstPromotionMakesTheCorporateGroupAndLaterOnesItsNextVersions) {
    const SavedGroupVersion first = newVersion();
    const SavedGroupVersion second = newVersion();
    // The name has blanks at both ends and in the middle, and all of them are dropped: " Shared
    // Set " becomes "SharedSet".
    const CorporateGroupVersion one = first.get()->toCorporate(String("to all"), String(" Shared Set "));
    ASSERT_FALSE(one.isNull()) << raisedText();
    EXPECT_EQ(first.get()->corporateGroupVersion(), one);
    const CorporateGroup group = savedGroup.get()->corporateGroup();
    ASSERT_FALSE(group.isNull());
    EXPECT_EQ(group.get()->groupName(), String("SharedSet"));
    // The reference is kept on both sides: the saved version knows its corporate version, and that
    // one leads back to the saved version.
    EXPECT_EQ(one.get()->savedGroupVersion(), first);
    EXPECT_EQ(one.get()->comments(), String("to all"));
    // Another name: the saved group keeps its corporate group.
    const CorporateGroupVersion two = second.get()->toCorporate(String("again"), String("Other"));
    ASSERT_FALSE(two.isNull()) << raisedText();
    EXPECT_EQ(two.get()->corporateGroup(), group);
    EXPECT_EQ(published(), "SharedSet|1\nSharedSet|2\n");
    // One line for each saved version in row order, so the first refers to number 1 and the second
    // to number 2 of the same corporate group.
    EXPECT_EQ(rows("c_crpgrpv", "svdgrpv7"), idText(one) + "\n" + idText(two) + "\n");
    EXPECT_EQ(rows("c_crpgrp", "svdgrp7"), idText(group) + "\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PromotionTest, ThePublishedVersionOffersTheSavedVersionsFileVersions) {
    const FileVersion a = fileVersion("a");
    const SavedGroupVersion version = newVersion({a});
    const CorporateGroupVersion published = version.get()->toCorporate(String("c"), String("N"));
    ASSERT_FALSE(published.isNull()) << raisedText();
    const ORB_Sequence<FileVersion> offered = published.get()->fileVersions();
    // The corporate version has no link rows of its own and gets its file versions from the saved
    // version, which is why destroying a promoted version is refused.
    ASSERT_EQ(offered.length, 1);
    EXPECT_EQ(offered[0], a);
    // Nothing of the saved version is copied; the file version is marked as published.
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "1\n");
    EXPECT_EQ(rows("c_incorporate", "filev7"), "1\n");
}

TEST_F(PromotionTest, APromotedVersionIsPromotedOnceWithoutAMessage) {
    const SavedGroupVersion version = newVersion();
    const CorporateGroupVersion once = version.get()->toCorporate(String("c"), String("N"));
    ASSERT_FALSE(once.isNull()) << raisedText();
    // A null result without a message here means already promoted. The differing name M is used to
    // show that no second group or version is made under it.
    EXPECT_TRUE(version.get()->toCorporate(String("c"), String("M")).isNull());
    EXPECT_EQ(version.get()->corporateGroupVersion(), once);
    EXPECT_EQ(published(), "N|1\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PromotionTest, TheShortFormTakesTheSavedGroupsName) {
    const SavedGroupVersion version = newVersion();
    // With only the comments given, the saved group's name G becomes the name of the corporate
    // group.
    ASSERT_FALSE(version.get()->toCorporate(String("c")).isNull()) << raisedText();
    EXPECT_EQ(published(), "G|1\n");
}

// Only the first version is promoted before the corporate group is destroyed. The second then has
// to get a new group with numbering from 1, and the first must be free of its promotion.
TEST_F(PromotionTest, TheDestroyedCorporateGroupIsMadeAnewByTheNextPromotion) {
    const SavedGroupVersion first = newVersion();
    const SavedGroupVersion second = newVersion();
    const CorporateGroupVersion one = first.get()->toCorporate(String("c"), String("N"));
    ASSERT_FALSE(one.isNull()) << raisedText();
    const CorporateGroup group = savedGroup.get()->corporateGroup();
    ASSERT_EQ(groupCorpProxy->removeCorporateGroup(group), 0) << raisedText();
    // Both references were dropped by the corporate group's destruction.
    EXPECT_TRUE(savedGroup.get()->corporateGroup().isNull());
    EXPECT_TRUE(first.get()->corporateGroupVersion().isNull());
    EXPECT_EQ(rows("c_crpgrp", "svdgrp7"), "0\n");
    const CorporateGroupVersion again = second.get()->toCorporate(String("c"), String("N"));
    ASSERT_FALSE(again.isNull()) << raisedText();
    // The name is the same as before, so only the identifiers can tell a new group from the old
    // one.
    EXPECT_NE(handleId(savedGroup.get()->corporateGroup()).compare(handleId(group)), 0);
    EXPECT_EQ(published(), "N|1\n");
    // The version whose promotion went can be destroyed now.
    EXPECT_EQ(savedGroup.get()->removeVersion(first), 0) << raisedText();
}

TEST_F(PromotionTest, ANameOfAnotherSavedGroupsCorporateGroupIsRefused) {
    const SavedGroup other = newSavedGroup("O", system);
    // Another saved group of the same system takes the name N first.
    ASSERT_FALSE(newVersion({}, {}, other).get()->toCorporate(String("c"), String("N")).isNull()) << raisedText();
    const SavedGroupVersion version = newVersion();
    EXPECT_TRUE(version.get()->toCorporate(String("c"), String("N")).isNull());
    // Two messages in order: the reason for the refusal, then the failed promotion. Nothing is
    // taken over from the other group, whose single version is all that remains published.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112245 709", "112273 460"}));
    EXPECT_TRUE(version.get()->corporateGroupVersion().isNull());
    EXPECT_TRUE(savedGroup.get()->corporateGroup().isNull());
    EXPECT_EQ(published(), "N|1\n");
}

TEST_F(PromotionTest, AFailedCorporateVersionLeavesNothingPromoted) {
    // Without the level's record for this class the corporate version cannot be created. The
    // corporate group is made before it, so the test reaches the point where the promotion is half
    // done.
    levelProxy->records.erase("CorporateGroupVersion");
    const SavedGroupVersion version = newVersion();
    EXPECT_TRUE(version.get()->toCorporate(String("c"), String("N")).isNull());
    // The second number is 465 here and 460 for a refused name, which tells the two failing steps
    // apart.
    EXPECT_EQ(raisedLines().back(), "112273 465");
    EXPECT_TRUE(version.get()->corporateGroupVersion().isNull());
    // The corporate group made earlier in the same promotion has to vanish with it, together with
    // the saved group's reference, which is 0 again.
    EXPECT_EQ(rows("COUNT(*)", "crpgrp0"), "0\n");
    EXPECT_EQ(rows("c_crpgrp", "svdgrp7"), "0\n");
}

TEST_F(PromotionTest, AnUnpromotedVersionHasNoPromotionToDrop) {
    const SavedGroupVersion version = newVersion();
    // Answers -1 because there is nothing to drop, but raises no message.
    EXPECT_EQ(version.get()->clearCorporateGroupVersion(), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PromotionTest, AnExistingCorporateGroupIsKeptWhateverTheName) {
    const SavedGroupVersion version = newVersion();
    ASSERT_FALSE(version.get()->toCorporate(String("c"), String("N")).isNull()) << raisedText();
    const CorporateGroup group = savedGroup.get()->corporateGroup();
    // The name matters only while the saved group has no corporate group. Once it has one, that
    // one is returned and no row is added.
    EXPECT_EQ(savedGroup.get()->findOrCreateCorporateGroup(String("Elsewhere")), group);
    EXPECT_EQ(rows("COUNT(*)", "crpgrp0"), "1\n");
}

}  // namespace
}  // namespace saved_group_version_proxy_test
}  // namespace savedgrouptest
