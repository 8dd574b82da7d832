// Merge link lists: the list under its version's identifier, loading the links into the
// version (a repeated pair once, links into other versions left out, a failed read, a deleted
// list), insertion and removal with their refusals, destruction, and forgetting the cached
// state, after which the list reads its links again.
#include "tests/support/SourceSelection.h"
#include "VersionFixture.h"
#include "tests/support/SourceSelection.h"

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace merge_link_list_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The merge fixture with a second frozen version "3".
class MergeLinkListTest : public MergeFixture {
protected:
    // The base runs first, because storedVersion() builds on the object and tables it sets up.
    void SetUp() override {
        MergeFixture::SetUp();
        second = storedVersion(Version(), "3", Version_proxy::kFrozen);
    }
    void TearDown() override {
        // Lets go of the version before the base takes down what it rests on, the reverse of
        // SetUp().
        second = Version();
        MergeFixture::TearDown();
    }

    // The list of `into`, not yet loaded.
    MergeLinkList list() { return into.get()->mergeLinkList(); }

    // A second source for links. Stored without a base, it lets a test give `into` two different
    // links or keep links from different sources apart.
    Version second;
};

// The identifier is the version's with another class name, so its parts are compared one at a
// time. Asking the version twice must give the same list object.
TEST_F(MergeLinkListTest, AVersionsListSharesItsIdentifierAndNamesIt) {
    const MergeLinkList links = list();
    MergeLinkList_proxy* l = links.get();
    const OBID& own = into.get()->id();
    EXPECT_EQ(l->id().className, String("MergeLinkList"));
    EXPECT_EQ(l->id().sequence, own.sequence);
    EXPECT_EQ(l->id().hostId, own.hostId);
    EXPECT_EQ(l->id().timeStamp, own.timeStamp);
    EXPECT_EQ(l->id().implemId, own.implemId);
    EXPECT_EQ(l->id().extra, own.extra);
    EXPECT_EQ(l->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(l->version().get(), into.get());
    EXPECT_EQ(l->corporate().get(), corp.get());
    EXPECT_EQ(l->fullName(), String("The merge links into Version 2 of Doc A"));
    EXPECT_EQ(into.get()->mergeLinkList().get(), l);
    // Checked last, to show that the identifier, version, corporate and name are answered without
    // reading the link table.
    EXPECT_EQ(linkReads(into), 0);
}

// An empty result counts as loaded: the state becomes present, and the later find() is served from
// memory.
TEST_F(MergeLinkListTest, AVersionWithoutLinksHasAnEmptyListOnceLoaded) {
    const MergeLinkList links = list();
    EXPECT_EQ(links->mergeLinks().length, 0);
    EXPECT_EQ(links.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_TRUE(links->find(from).isNull());
    // One read for two questions. If an empty list were taken for one not yet loaded, find() would
    // read a second time.
    EXPECT_EQ(linkReads(into), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The table accepts the same pair twice, but the index does not. The first row read stays, the
// second is dropped with 112093, and the load still ends as present.
TEST_F(MergeLinkListTest, ARepeatedPairLoadsOnceWithTheIndexsDuplicateMessage) {
    insertLinkRow(from.get()->id(), into.get()->id(), "first");
    insertLinkRow(from.get()->id(), into.get()->id(), "again");
    const MergeLinkList links = list();
    ASSERT_EQ(links->mergeLinks().length, 1);
    EXPECT_EQ(links.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112093});
    EXPECT_EQ(links->find(from).get()->comments(), String("first"));
}

// Two links cross over: version 1 goes into version 4 and version 3 into version 2. Each list must
// find its own link and answer null for the other's source.
TEST_F(MergeLinkListTest, FindAnswersOnlyLinksIntoTheListsVersion) {
    const Version other = storedVersion(Version(), "4");
    const OBID elsewhere = insertLinkRow(from.get()->id(), other.get()->id());
    const OBID here = insertLinkRow(second.get()->id(), into.get()->id());
    const MergeLinkList links = list();
    EXPECT_TRUE(links->find(from).isNull());
    EXPECT_EQ(links->find(second).get()->id(), here);
    EXPECT_EQ(other.get()->mergeLinkList()->find(from).get()->id(), elsewhere);
    EXPECT_TRUE(other.get()->mergeLinkList()->find(second).isNull());
}

TEST_F(MergeLinkListTest, AFailedReadLeavesTheListStale) {
    // Dropped before the first load, so that the read itself fails.
    run("DROP TABLE mergelink7");
    const MergeLinkList links = list();
    // state() tries to load the list, unlike stateWord(), which reports the current value. It is
    // the call that raises the messages checked below.
    EXPECT_EQ(links.get()->state(), ORB_proxy::kStale);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 79");
    EXPECT_NE(raised().back().text.find("The merge links into Version 2 of Doc A"), std::string::npos)
        << raisedText();
}

// A list marked deleted refuses before it reaches the table, hence no reads. The message is raised
// once per attempt and not remembered.
TEST_F(MergeLinkListTest, ADeletedListReportsItAtEveryLoad) {
    const MergeLinkList links = list();
    links.get()->setStateWord(ORB_proxy::kDeleted);
    EXPECT_EQ(links.get()->state(), ORB_proxy::kDeleted);
    EXPECT_EQ(links.get()->fill(), ORB_proxy::kDeleted);
    // One message from state() and one from fill().
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112174 86", "112174 86"}));
    EXPECT_EQ(linkReads(into), 0);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(into.get()->mergeLinks().length, 0);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112174 86"});
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(into.get()->createMergeLink(from, String()).isNull());
    // The list's message comes first, then the version's own that the link was not created. No row
    // may be written when the list cannot be consulted for a duplicate.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112174 86", "112133 531"}));
    EXPECT_EQ(linkRows(), "");
}

TEST_F(MergeLinkListTest, InsertingAPairTwiceAndRemovingAStrangerAreRefused) {
    const MergeLinkList links = list();
    // Called for its loading; the result is not needed. The insertions then work on a list already
    // read, whose index is still empty.
    links->mergeLinks();
    const MergeLink link(new MergeLink_proxy(from, into));
    // The same pair as link, but another object. insert() refuses it because of the pair, and
    // remove() because it is not the object held.
    const MergeLink twin(new MergeLink_proxy(from, into));
    EXPECT_EQ(links.get()->insert(link), 0) << raisedText();
    EXPECT_EQ(links.get()->insert(twin), -1);
    // The index reports the duplicate first, then the list reports the failed insertion.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 158"}));
    EXPECT_NE(raised().back().text.find("Merge of Version 1 of Doc A into Version 2 of Doc A could not be inserted "
                                        "into The merge links into Version 2 of Doc A"),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(links.get()->remove(twin), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 172"});
    // The refused removal must not have taken out the link that shares the pair.
    EXPECT_EQ(links->find(from).get(), link.get());
    EXPECT_EQ(links.get()->remove(link), 0);
    EXPECT_TRUE(links->find(from).isNull());
}

// Two rows lead into version 2 and one into version 4 from the same source as the first. The
// deletion has to go by the target version, or that third row would be lost as well.
TEST_F(MergeLinkListTest, DestroyingDeletesTheRowsIntoTheVersionOnly) {
    const Version other = storedVersion(Version(), "4");
    insertLinkRow(from.get()->id(), into.get()->id());
    insertLinkRow(second.get()->id(), into.get()->id());
    insertLinkRow(from.get()->id(), other.get()->id());
    const MergeLinkList links = list();
    ASSERT_EQ(links->mergeLinks().length, 2);
    EXPECT_EQ(links.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(links->mergeLinks().length, 0);
    // The row text is the source identifier, a bar, and the target identifier.
    EXPECT_EQ(linkRows(), idText(from) + "|" + idText(other) + "\n");
}

TEST_F(MergeLinkListTest, AFailedDeletionKeepsTheIndex) {
    insertLinkRow(from.get()->id(), into.get()->id());
    const MergeLinkList links = list();
    ASSERT_EQ(links->mergeLinks().length, 1);
    // With the table renamed and a view under its old name, the rows can still be read, but a
    // DELETE on the view fails in the database.
    run("ALTER TABLE mergelink7 RENAME TO linkdata");
    run("CREATE VIEW mergelink7 AS SELECT * FROM linkdata");
    EXPECT_EQ(links.get()->destroy(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112140 189");
    // The index may be emptied only after the rows are gone. Emptied earlier, it would say 0 here
    // while the row still exists.
    EXPECT_EQ(links->mergeLinks().length, 1);
    EXPECT_EQ(rows("c_fromv", "linkdata"), idText(from) + "\n");
}

TEST_F(MergeLinkListTest, AForgottenListKeepsItsVersionAndReadsAgainSoAPairStaysSingle) {
    ASSERT_FALSE(into.get()->createMergeLink(from, String()).isNull()) << raisedText();
    const MergeLinkList links = list();
    // Creating the link loaded the list once, to look for the same pair.
    ASSERT_EQ(linkReads(into), 1);
    links.get()->clearCache();
    EXPECT_EQ(links.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(links.get()->version().get(), into.get());
    EXPECT_FALSE(links->find(from).isNull());
    // find() on the forgotten list had to read again, which makes the second read.
    EXPECT_EQ(linkReads(into), 2);

    links.get()->clearCache();
    // The list is forgotten once more, and the duplicate is still refused. Were the empty index
    // taken for the truth, the same pair would be written a second time.
    EXPECT_TRUE(into.get()->createMergeLink(from, String()).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 535", "112133 536"}));
    EXPECT_EQ(linkRows(), idText(from) + "|" + idText(into) + "\n");
}

TEST_F(MergeLinkListTest, ACacheResetLeavesTheListReadableAndADeletedOneDeleted) {
    ASSERT_FALSE(into.get()->createMergeLink(from, String()).isNull()) << raisedText();
    const MergeLinkList links = list();
    const MergeLinkList gone = second.get()->mergeLinkList();
    // Marked before the reset, to show that the reset turns a loaded list back into an unread one
    // but does not bring a deleted one back to life.
    gone.get()->setStateWord(ORB_proxy::kDeleted);
    // What the reset of the object cache does to each of them (the doubles of the fixture,
    // never stored, are left present).
    for (ORB_proxy* object : std::vector<ORB_proxy*>{into.get(), second.get(), links.get(), gone.get()}) {
        // Called through the common base, as the objects are of different classes.
        object->dropCachedState();
    }
    EXPECT_EQ(links.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(links.get()->version().get(), into.get());
    EXPECT_EQ(gone.get()->stateWord(), ORB_proxy::kDeleted);
    // The version released its list; it takes the same one again, which reads anew.
    EXPECT_EQ(into.get()->mergeLinkList().get(), links.get());
    EXPECT_EQ(into.get()->mergedVersions().length, 1);
    // One read from creating the link and one from mergedVersions() after the reset. The refused
    // creation that follows is checked against the links read then.
    EXPECT_EQ(linkReads(into), 2);
    EXPECT_TRUE(into.get()->createMergeLink(from, String()).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 535", "112133 536"}));
}

// The list object exists before its version has asked for it. Without a version it does not know
// what to read, so it answers empty and raises nothing.
TEST_F(MergeLinkListTest, AListTheFactoryMadeWaitsForItsVersion) {
    const MergeLinkList made(MergeLinkList_proxy::listId(into.get()->id()));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_TRUE(made.get()->version().isNull());
    EXPECT_EQ(made->mergeLinks().length, 0);
    // It must not become present here. Otherwise the empty answer would stick, and the row
    // inserted below would not be seen.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(linkReads(into), 0);
    insertLinkRow(from.get()->id(), into.get()->id());
    // The version takes up the existing object instead of making a second one, and gives itself to
    // it. After that the list can load.
    EXPECT_EQ(into.get()->mergeLinkList().get(), made.get());
    EXPECT_EQ(made.get()->version().get(), into.get());
    EXPECT_EQ(made->mergeLinks().length, 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

}  // namespace
}  // namespace merge_link_list_proxy_test
}  // namespace versiontest
