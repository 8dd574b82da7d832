// Link rows: the columns every link table begins with, the status read back and forgotten, and
// the status change, refused by the linked version's status right, by an owner version that
// may not change and for a linked version taken over by reuse, and written in a level of its
// own.
#include "tests/support/SourceSelection.h"
#include "LinkFixture.h"

#include <functional>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace link_object_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using LinkObjectTest = LinkTest;

// Columns are compared by position, so their order counts and not just their names. The numeric
// type codes are 1 for the identifier and 11 for the flag and the status.
TEST_F(LinkObjectTest, EveryLinkTableBeginsWithTheIdentifierTheRightsFlagAndTheStatus) {
    DatabaseObject row;
    LinkObject_proxy::describeColumns(row);
    const std::vector<std::pair<std::string, int>> expected = {{"c_id", 1}, {"c_hasacl", 11}, {"c_status", 11}};
    // Stops the test on a different count, so that the loop cannot index past the end of expected.
    ASSERT_EQ(row.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < row.count(); ++i) {
        EXPECT_EQ(row.field(i).name(), expected[i].first);
        EXPECT_EQ(static_cast<int>(row.field(i).type()), expected[i].second) << expected[i].first;
    }
}

TEST_F(LinkObjectTest, TheStatusIsReadBackByAnotherProxyAndReadAgainAfterClearCache) {
    const Version linked = linkedVersion("1", Version_proxy::kFrozen);
    const LinkObject made = link(linked, LinkObject_proxy::kFollowingLink);
    // Built from the identifier alone, so the status and linked version it answers have to come
    // from the stored row and not from the object that wrote it.
    const LinkObject again(new DocLink_proxy(made->id()));
    EXPECT_EQ(again->status(), LinkObject_proxy::kFollowingLink) << raisedText();
    EXPECT_EQ(again->linkedVersion()->id(), linked->id());
    made->clearCache();
    // Checked before status() is called, because that call loads the link again.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(made->status(), LinkObject_proxy::kFollowingLink);
}

// The identifier is new and has no row. Reading answers 0, which a caller cannot tell from a
// stored status 0, whereas the change reports the failure with -1 and inserts nothing.
TEST_F(LinkObjectTest, ALinkThatCannotBeLoadedHasStatusZeroAndRefusesAChange) {
    const LinkObject missing(new DocLink_proxy(newId("DocLink")));
    EXPECT_EQ(missing->status(), 0);
    EXPECT_EQ(missing->status(static_cast<LinkObject::LinkStatus>(1)), -1);
    EXPECT_EQ(linkRows(), "");
}

// The values lie outside the two named statuses or at the edge: a negative one and the largest
// signed 32-bit number. They show that no range check or conversion stands between the caller and
// the column.
TEST_F(LinkObjectTest, AnyValueIsStoredAsGivenAndTheRowUpdated) {
    const Version linked = linkedVersion("1", Version_proxy::kFrozen);
    const LinkObject made = link(linked, LinkObject_proxy::kFixedLink);
    for (int value : {2, -7, 0x7fffffff}) {
        EXPECT_EQ(made->status(static_cast<LinkObject::LinkStatus>(value)), 0) << raisedText();
        EXPECT_EQ(linkRows(), linkRow(value, linked)) << value;
    }
    EXPECT_EQ(raisedLines(), std::vector<std::string>{});
}

// Each case sets up one obstacle. The refused change must leave both the table and the status in
// memory at their old values.
TEST_F(LinkObjectTest, ARefusedChangeRaisesItsOwnMessagesAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const Version& linked)> arrange;
        std::vector<std::string> lines;
    } cases[] = {
        {"no status right on the linked version",
         [this](const Version& linked) {
             prohibitToB(linked, 0x200);
             actAs("B");
         },
         {"112105 492"}},
        {"no modify right on the owner version",
         [this](const Version&) {
             // The right is taken away on the owner version and not on the linked one. This entry
             // is not undone after the case; the later cases are unaffected because they act as
             // the owner.
             prohibitToB(owner, 0x10);
             actAs("B");
         },
         {"112105 492"}},
        {"a frozen owner version",
         [this](const Version&) { ASSERT_EQ(owner->setStatus(Version_proxy::kFrozen), 0) << raisedText(); },
         {"112185 275"}},
        {"a linked version taken over by reuse",
         [](const Version& linked) { ASSERT_EQ(linked->setStatus(Version_proxy::kMarked), 0) << raisedText(); },
         {"112244 177", "112164 178"}},
    };
    int number = 1;
    for (const Case& c : cases) {
        const Version linked = linkedVersion(std::to_string(number++).c_str(), Version_proxy::kFrozen);
        const LinkObject made = link(linked, LinkObject_proxy::kFixedLink);
        // Links of earlier cases stay in the table, so the text is compared with a snapshot and
        // not with a single expected row.
        const std::string before = linkRows();
        c.arrange(linked);
        EXPECT_EQ(made->status(static_cast<LinkObject::LinkStatus>(LinkObject_proxy::kFollowingLink)), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name;
        EXPECT_EQ(linkRows(), before) << c.name;
        EXPECT_EQ(made->status(), LinkObject_proxy::kFixedLink) << c.name;
        // The user is put back first, since B may lack the right to change the owner version.
        actAs("owner");
        // Undoes the frozen case. Left frozen, the owner version would have the next case refused
        // with 112185 instead of its own messages.
        ASSERT_EQ(owner->setStatus(Version_proxy::kWorking), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }
}

// All checks on rights and versions pass here and the UPDATE itself fails, which reaches the step
// after the refusals tested above.
TEST_F(LinkObjectTest, AFailedWriteClosesWithTheLinkAndTheLevelRollsBack) {
    const Version linked = linkedVersion("1", Version_proxy::kFrozen);
    const LinkObject made = link(linked, LinkObject_proxy::kFixedLink);
    // Created after the link, and only for updates, so the link's own INSERT is not disturbed.
    run("CREATE TRIGGER refused BEFORE UPDATE ON doclink7 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = linkRows();
    EXPECT_EQ(made->status(static_cast<LinkObject::LinkStatus>(LinkObject_proxy::kFollowingLink)), -1);
    const std::vector<std::string> lines = raisedLines();
    ASSERT_GE(lines.size(), 1u);
    // Only the last message is fixed; how many the database layer raises before it is left open.
    EXPECT_EQ(lines.back(), "112164 184");
    EXPECT_NE(raisedText().find(idText(made->id())), std::string::npos) << raisedText();
    EXPECT_EQ(linkRows(), before);
}

TEST_F(LinkObjectTest, TheBaseNamesNoVersionsAndAChangeWithoutThemIsRefused) {
    // Overrides what is needed to build an object of the base class and leaves ownerVersion() and
    // linkedVersion() as the base defines them.
    struct Bare : public LinkObject_proxy {
        // The identifier has no row. Marking the object present from the start keeps status() from
        // trying to load it, so the refusal comes from the missing versions.
        explicit Bare(const OBID& id) : LinkObject_proxy(id) { setId(id, kPresent); }
        String tableName() override { return String("doclink7"); }
        TableOwner* tableOwner() override { return nullptr; }
        void describeRow(DatabaseObject& row) override { describeColumns(row); }
    };
    const LinkObject bare(new Bare(newId("DocLink")));
    EXPECT_TRUE(bare->ownerVersion().isNull());
    EXPECT_TRUE(bare->linkedVersion().isNull());
    // Both versions are null, so the change has nothing to check rights on and ends with 112173
    // instead of writing.
    EXPECT_EQ(bare->status(static_cast<LinkObject::LinkStatus>(1)), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112173 170"});
}

}  // namespace
}  // namespace link_object_proxy_test
}  // namespace versiontest
