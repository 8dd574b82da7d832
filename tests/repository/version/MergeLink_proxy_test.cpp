// Merge links: the row in the to version's tables, creation with the current user and time,
// the names, what the accessors answer without a row, and reading rows into links.
#include "tests/support/SourceSelection.h"
#include "VersionFixture.h"

#include "database/LongValue.h"
#include "tests/support/SourceSelection.h"

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace merge_link_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Links in these tests run from `from` into `into`, and are either new and unsaved, stored through
// create(), or inserted as bare rows to be read back.
class MergeLinkTest : public MergeFixture {
protected:
    // Makes a separate object at each call and writes nothing; the row appears with create().
    MergeLink newLink() { return MergeLink(new MergeLink_proxy(from, into)); }

    // A stored link from `from` into `into` with comments.
    MergeLink storedLink(const char* comments) {
        const MergeLink link = newLink();
        // Set before create(), so that the text goes into the inserted row and needs no update.
        link.get()->comments(String(comments));
        EXPECT_EQ(link.get()->create(), 0) << raisedText();
        return link;
    }

    // The link row read as a query would fetch it.
    DatabaseObject linkRow(const OBID& id) { return storedRow(&MergeLink_proxy::describeColumns, "mergelink7", id); }
};

// The identifier's extra part equals the table id of the link's table owner, which ties the link
// to the tables of the version it leads into. The last check shows that building the link wrote no
// row.
TEST_F(MergeLinkTest, ANewLinkLivesInTheToVersionsTablesAndStartsEmpty) {
    const MergeLink link = newLink();
    MergeLink_proxy* l = link.get();
    EXPECT_EQ(l->id().className, String("MergeLink"));
    EXPECT_EQ(l->id().extra, static_cast<uint32_t>(kVersionTableId));
    EXPECT_EQ(l->tableName(), String("mergelink7"));
    EXPECT_EQ(l->tableOwner()->tableId(), kVersionTableId);
    EXPECT_EQ(l->corporate().get(), corp.get());
    EXPECT_EQ(l->from().get(), from.get());
    EXPECT_EQ(l->to().get(), into.get());
    EXPECT_EQ(l->creator(), String(""));
    EXPECT_EQ(l->createTime().seconds(), 0);
    EXPECT_EQ(l->comments(), String(""));
    EXPECT_EQ(rows("c_id", "mergelink7"), "");
}

TEST_F(MergeLinkTest, CreateTakesTheCurrentUserAndTheTimeThenInsertsTheRow) {
    const MergeLink link = newLink();
    link.get()->comments(String("why"));
    // The time of creation cannot be known exactly, so it is bounded by the clock read before and
    // after the call.
    const int32_t before = Date::now();
    ASSERT_EQ(link.get()->create(), 0) << raisedText();
    EXPECT_EQ(link.get()->creator(), String("owner"));
    EXPECT_GE(link.get()->createTime().seconds(), before);
    EXPECT_LE(link.get()->createTime().seconds(), Date::now());
    // The row must hold the same creator and time as the object, the time as its number of
    // seconds.
    EXPECT_EQ(rows("c_id, c_fromv, c_tov, c_creator, c_createtime, c_comments", "mergelink7"),
              idText(link.get()->id()) + "|" + idText(from) + "|" + idText(into) + "|owner|" +
                  std::to_string(link.get()->createTime().seconds()) + "|why\n");
}

// The missing user is noticed before the link is changed, so the creator stays empty and no row is
// inserted.
TEST_F(MergeLinkTest, WithoutCurrentUserNothingIsWritten) {
    corpProxy->user = User();
    const MergeLink link = newLink();
    EXPECT_EQ(link.get()->create(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112133 124"});
    EXPECT_NE(raisedText().find("Merge of Version 1 of Doc A into Version 2 of Doc A could not be created."),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(link.get()->creator(), String(""));
    EXPECT_EQ(rows("c_id", "mergelink7"), "");
}

TEST_F(MergeLinkTest, ALinkIsNamedByItsFromThenItsToVersion) {
    EXPECT_EQ(newLink().get()->fullName(), String("Merge of Version 1 of Doc A into Version 2 of Doc A"));
    // A null version is shown as a question mark, so a message can still be worded when one side
    // is unknown.
    EXPECT_EQ(MergeLink_proxy::fullName(Version(), into).text(), String("Merge of ? into Version 2 of Doc A"));
}

// comments() loads the link and fails on a deleted one with messages and an empty text. creator()
// and createTime() do not load, so they go on answering the values from creation and raise
// nothing.
TEST_F(MergeLinkTest, CommentsOfAnUnloadableLinkAreEmptyWhileCreatorAndTimeAnswerMemory) {
    const MergeLink link = storedLink("why");
    const Date created = link.get()->createTime();
    link.get()->markDeleted();
    EXPECT_EQ(link.get()->comments(), String(""));
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(link.get()->creator(), String("owner"));
    EXPECT_EQ(link.get()->createTime(), created);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});

    // Forgotten, they answer what memory holds then, without loading.
    link.get()->clearCache();
    EXPECT_EQ(link.get()->creator(), String(""));
    EXPECT_EQ(link.get()->createTime().seconds(), 0);
    // Looked at after both accessors, to prove that neither of them fetched the row, which still
    // exists.
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
}

// fromRow() fills a link that has not been fetched and hands back the same object for the same
// identifier later. A link already present is not overwritten by a newer row.
TEST_F(MergeLinkTest, ARowIsReadIntoALinkNotYetFetchedAndAFetchedOneKeepsWhatItHolds) {
    const OBID id = insertLinkRow(from.get()->id(), into.get()->id(), "read");
    const MergeLink link = MergeLink_proxy::fromRow(linkRow(id));
    ASSERT_FALSE(link.isNull()) << raisedText();
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(link.get()->from().get(), from.get());
    EXPECT_EQ(link.get()->to().get(), into.get());
    // The creator "u" and the time 5 are what insertLinkRow() puts into the row.
    EXPECT_EQ(link.get()->creator(), String("u"));
    EXPECT_EQ(link.get()->createTime().seconds(), 5);
    EXPECT_EQ(link.get()->comments(), String("read"));
    EXPECT_EQ(MergeLink_proxy::fromKey(link)->value().get(), from.get());
    EXPECT_EQ(MergeLink_proxy::toKey(link)->value().get(), into.get());

    // Needs no condition, as the table holds this one row. The object still answers "read" after
    // the changed row is passed to fromRow().
    run("UPDATE mergelink7 SET c_comments = 'changed'");
    EXPECT_EQ(MergeLink_proxy::fromRow(linkRow(id)).get(), link.get());
    EXPECT_EQ(link.get()->comments(), String("read"));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The link starts from its identifier alone. Asking for a key makes it load, since the version is
// not known before. A null link gives a null key instead of failing.
TEST_F(MergeLinkTest, ALinkNotYetFetchedIsLoadedByItsKeys) {
    const OBID id = insertLinkRow(from.get()->id(), into.get()->id());
    const MergeLink link(id);
    ASSERT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(MergeLink_proxy::toKey(link)->value().get(), into.get());
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(MergeLink_proxy::fromKey(MergeLink()), nullptr);
}

TEST_F(MergeLinkTest, DestroyingALinkDeletesItsPropertiesAndItsRow) {
    const MergeLink link = storedLink("gone");
    DatabaseObject value;
    value.add("c_id", newId("PropertyValue"));
    value.add("c_diagram", OBID::nil());
    // Ties the property value to the link; this is what the deletion has to find it by.
    value.add("c_object", link.get()->id());
    value.add("c_name", "p");
    value.add("c_value", LongText("v"));
    insert("propval7", value);
    ASSERT_EQ(rows("c_name", "propval7"), "p\n");
    EXPECT_EQ(link.get()->destroy(), 0) << raisedText();
    // The two results are joined, so the text is empty only if both tables are.
    EXPECT_EQ(rows("c_id", "mergelink7") + rows("c_name", "propval7"), "");
}

TEST_F(MergeLinkTest, ANilToVersionStopsTheProgram) {
    const OBID id = insertLinkRow(from.get()->id(), OBID::nil());
    // The statement runs in a child process, so the stop does not end the test run. comments()
    // triggers the load that meets the nil identifier, and the error output has to contain the
    // column name c_tov.
    EXPECT_DEATH({ MergeLink(id).get()->comments(); }, "c_tov");
}

}  // namespace
}  // namespace merge_link_proxy_test
}  // namespace versiontest
