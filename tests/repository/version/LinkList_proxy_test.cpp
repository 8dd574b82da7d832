// Link lists: following a newly frozen version, which moves a link of the given status from an
// ancestor onto the version (a new link row, the old one gone, the old working version
// frozen) and leaves every other link alone, and the destruction of a list, which takes each
// link with it and removes, freezes or deactivates the version it named.
#include "tests/support/SourceSelection.h"
#include "LinkFixture.h"

#include "repository/core/TransactionOnLevel.h"

#include <functional>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace link_list_proxy_test {
namespace {

// Evaluated for the effect of its initializer, which hands over a new VerboseMessages for this
// source file during static initialization, before a test body runs. No test here reads the value.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The old version must carry this text once follow() has frozen it. It is compared both with the
// freezes the version recorded and with the comments it then answers.
constexpr char kFollowComment[] = "Frozen for following link";
// The comments of a version frozen instead of removed: the text of message 112113.
constexpr char kKeptComment[] = "Frozen instead of removal";

// Kept as plain ints because the tests compare them with status() and with the number in the link
// row. asStatus() turns them back for follow().
constexpr int kFollowing = LinkObject_proxy::kFollowingLink;
constexpr int kFixed = LinkObject_proxy::kFixedLink;

// The cast checks nothing, so a value such as 0 reaches follow() as it stands.
LinkObject::LinkStatus asStatus(int status) { return static_cast<LinkObject::LinkStatus>(status); }

// A version of "A" whose common base with any other version is the one a test names: the
// way to reach an old version that is still working.
class BasedDocVersion_proxy : public DocVersion_proxy {
public:
    // The version base is virtual: this class builds it.
    BasedDocVersion_proxy(const Versionable& doc, const Version& base, const VersionNumber& number)
        : Version_proxy(kDocVersionInfo, TableOwner(kVersionTableId), doc, base, number),
          DocVersion_proxy(doc, base, number) {}
    // The argument is ignored, so the answer is the same whichever version is asked about. It is
    // null until the test assigns commonBase, which has to happen before follow() is called.
    Version commonBaseVersion(const Version&) override { return commonBase; }
    Version commonBase;
};

// The tests put links in with link(), call follow() or destroy(), and then compare two things
// separately: the links held in memory by the list and the rows in the tables. A change that
// reaches just one of the two fails.
class LinkListTest : public LinkTest {
protected:
    // The one link of the list: its identifier, status and linked version.
    void expectOneLink(const OBID& notId, int status, const Version& linked) {
        // A failure here leaves this helper but not the calling test. It keeps held[0] from being
        // read on an empty list.
        ASSERT_EQ(list->held.size(), 1u);
        const LinkObject now = list->held[0];
        // A different identifier shows that the move made a new link instead of pointing the old
        // one at another version.
        EXPECT_NE(now->id(), notId);
        EXPECT_EQ(now->status(), status);
        EXPECT_EQ(now->ownerVersion(), owner);
        EXPECT_EQ(now->linkedVersion(), linked);
        // The whole table text must equal one row, so an old row left behind beside the new one
        // would fail here.
        EXPECT_EQ(linkRows(), linkRow(status, linked));
    }
};

// The list holds one following link on version 1, and each case spoils one condition for moving
// it. None of this counts as an error: follow() answers 0, raises nothing, and leaves the same
// link object and row in place.
TEST_F(LinkListTest, NothingFollowsWithoutALinkOfThatStatusAndAnAncestor) {
    const Version one = linkedVersion("1", Version_proxy::kFrozen);
    const Version two = linkedVersion("2", Version_proxy::kFrozen, one);
    // Stored without a base, unlike version 2, so version 1 is not among its ancestors although
    // both belong to the same object.
    const Version sibling = linkedVersion("3", Version_proxy::kFrozen);
    const Versionable third(new Doc_proxy("C", level, corp));
    const Version ofThird = storedVersion(Version(), "1", Version_proxy::kFrozen, "c1", third);
    const Version context(new ContextDouble);
    const LinkObject held = link(one, kFollowing);
    struct Case {
        const char* name;
        Version version;
        int status;
    } cases[] = {
        {"status 0", two, 0},
        {"another status", two, kFixed},
        {"no link of the object", ofThird, kFollowing},
        {"a version of another class", context, kFollowing},
        {"a frozen version that does not descend", sibling, kFollowing},
        {"a null version", Version(), kFollowing},
    };
    // The cases share one list, so a case that moved the link would also upset the ones after it.
    for (const Case& c : cases) {
        EXPECT_EQ(list->follow(c.version, asStatus(c.status)), 0) << c.name;
        EXPECT_EQ(raisedLines(), std::vector<std::string>{}) << c.name;
        ASSERT_EQ(list->held.size(), 1u) << c.name;
        EXPECT_EQ(list->held[0], held) << c.name;
        EXPECT_EQ(linkRows(), linkRow(kFollowing, one)) << c.name;
    }
    // The one creation is the link made before the loop. None of the six calls got as far as
    // trying to create another.
    EXPECT_EQ(list->creations, 1);
}

// Held status and requested status are both 0 here and version 2 descends from version 1, so
// everything else would match. The zero alone has to stop the move.
TEST_F(LinkListTest, ALinkOfStatusZeroNeverFollows) {
    const Version one = linkedVersion("1", Version_proxy::kFrozen);
    const Version two = linkedVersion("2", Version_proxy::kFrozen, one);
    const LinkObject held = link(one, 0);
    EXPECT_EQ(list->follow(two, asStatus(0)), 0);
    EXPECT_EQ(list->held[0], held);
    EXPECT_EQ(linkRows(), linkRow(0, one));
}

// The link sits two steps up, on version 1, while version 3 is followed, so the search has to go
// past the direct base. Version 1 is frozen already and needs no second freeze.
TEST_F(LinkListTest, ALinkOnAFrozenAncestorMovesToANewLinkAndFreezesNothing) {
    const Version one = linkedVersion("1", Version_proxy::kFrozen);
    const Version two = linkedVersion("2", Version_proxy::kFrozen, one);
    const Version three = linkedVersion("3", Version_proxy::kFrozen, two);
    // Copied before the move, because the old link is gone afterwards.
    const OBID oldId = link(one, kFollowing)->id();
    EXPECT_EQ(list->follow(three, asStatus(kFollowing)), 0) << raisedText();
    expectOneLink(oldId, kFollowing, three);
    for (const Version& version : {one, two, three}) EXPECT_TRUE(docVersion(version)->freezes.empty());
    // Status 1 is working and 2 is frozen. The row 1|1 is none of the three linked versions; it
    // comes from the fixture and must stay as it was.
    EXPECT_EQ(rows("c_versionnr, c_status", "docv7"), "1|1\n1|2\n2|2\n3|2\n");
}

TEST_F(LinkListTest, ALinkOnAWorkingAncestorMovesAndTheOldVersionIsFrozenForIt) {
    const Version old = linkedVersion("1", Version_proxy::kWorking);
    // Held by its own class as well, because commonBase cannot be reached through the Version
    // handle made on the next line.
    auto* proxy = new BasedDocVersion_proxy(doc, old, VersionNumber("2"));
    const Version frozen(proxy);
    ASSERT_EQ(proxy->create(), 0) << raisedText();
    // Without this the common base would be null, and the working version 1 could not be found as
    // the place of the old link.
    proxy->commonBase = old;
    const OBID oldId = link(old, kFollowing)->id();
    EXPECT_EQ(list->follow(frozen, asStatus(kFollowing)), 0) << raisedText();
    expectOneLink(oldId, kFollowing, frozen);
    // The comparison with a one-element list also shows that the version was frozen once and not
    // twice.
    EXPECT_EQ(docVersion(old)->freezes, std::vector<std::string>{kFollowComment});
    EXPECT_EQ(old->status(), Version_proxy::kFrozen);
    EXPECT_EQ(old->comments(), String(kFollowComment));
}

// Each case breaks a different step of the move. The expected lines run from the innermost refusal
// outwards and close with 112168, whose text has to name the list.
TEST_F(LinkListTest, AFailedMoveOrFreezeClosesWithTheVersionAndTheList) {
    struct Case {
        const char* name;
        std::function<void(const Version& old)> arrange;
        std::vector<std::string> lines;
        // Whether the raised text names the version being followed. It does when the link cannot
        // be created or taken out, and does not when freezing the old version fails.
        bool named;
    } cases[] = {
        {"no new link", [this](const Version&) { list->refuseCreation = true; }, {"112168 212"}, true},
        {"the old version not frozen",
         [this](const Version& old) {
             // The prohibition takes effect only with B as the acting user, so the case needs both
             // steps.
             prohibitToB(old, 0x80);
             actAs("B");
         },
         {"112105 492", "112145 274", "112168 220"},
         false},
        // The list keeps this right: the last case.
        {"the old link not taken out",
         [this](const Version&) {
             EXPECT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
             actAs("B");
         },
         {"112105 492", "112168 212"},
         true},
    };
    // Two numbers are used up per case: the old version gets the odd one and the followed version
    // the even one. The cases thus follow versions 2, 4 and 6, which are the names searched for in
    // the text below.
    int number = 1;
    for (const Case& c : cases) {
        const Version old = linkedVersion(std::to_string(number++).c_str(), Version_proxy::kWorking);
        auto* proxy = new BasedDocVersion_proxy(doc, old, VersionNumber(std::to_string(number++).c_str()));
        const Version frozen(proxy);
        ASSERT_EQ(proxy->create(), 0) << raisedText();
        proxy->commonBase = old;
        link(old, kFollowing);
        c.arrange(old);
        EXPECT_EQ(list->follow(frozen, asStatus(kFollowing)), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name;
        const std::string text = raisedText();
        EXPECT_NE(text.find(idText(list->id())), std::string::npos) << c.name << text;
        EXPECT_EQ(text.find("Version 2") != std::string::npos || text.find("Version 4") != std::string::npos ||
                      text.find("Version 6") != std::string::npos,
                  c.named)
            << c.name << text;
        // The next case needs a list that accepts links and holds none, the owner as the acting
        // user, and no earlier messages in raisedLines(). Clearing held empties memory and leaves
        // the rows in the table.
        list->refuseCreation = false;
        list->held.clear();
        actAs("owner");
        ExceptionHandler::instance().clear();
    }
}

// No link names version 1 here, so the destruction must not touch it. The refused attempt as B
// comes first, because the owner's attempt removes the list.
TEST_F(LinkListTest, AnEmptyListChecksItsDestroyRightAndRemovesOnlyItself) {
    const Version kept = linkedVersion("1", Version_proxy::kFrozen);
    EXPECT_FALSE(list->createRight(role("B"), 1, 0, 0x04).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(list->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112140 132"}));
    EXPECT_NE(rows("c_id", "doclinkl7"), "");
    ExceptionHandler::instance().clear();

    actAs("owner");
    EXPECT_EQ(list->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "doclinkl7"), "");
    EXPECT_EQ(kept->status(), Version_proxy::kFrozen);
    EXPECT_EQ(rows("c_versionnr, c_status", "docv7"), "1|1\n1|2\n");
}

// Four links lead to four outcomes. Working version 1 is removed, working version 2 is frozen
// instead because 2.1 is based on it, frozen version 3 goes to status 3, and frozen version 4
// stays as it is.
TEST_F(LinkListTest, DestroyingAListRemovesFreezesOrDeactivatesTheVersionsItsLinksNamed) {
    const Version removable = linkedVersion("1", Version_proxy::kWorking);
    const Version kept = linkedVersion("2", Version_proxy::kWorking);
    // This row based on version 2 is what turns its removal into a freeze.
    insertVersionRow(kept->id(), "2.1", Version_proxy::kWorking, 30, "c2");
    // Versions 3 and 4 differ, apart from their numbers, in the last argument: with 0 the version
    // is deactivated, with 1 it is kept.
    const Version unused = linkedVersion("3", Version_proxy::kFrozen, Version(), 0);
    const Version used = linkedVersion("4", Version_proxy::kFrozen, Version(), 1);
    for (const Version& version : {removable, kept, unused, used}) link(version, kFixed);
    TransactionOnLevel transaction;
    ASSERT_EQ(transaction.begin(), 0) << raisedText();
    // The capture encloses destroy() alone, so the comparison shows that one version was removed
    // and that the other three printed nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(list->destroy(), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing Version 1 of Doc A\n");
    EXPECT_EQ(transaction.commit(), 0) << raisedText();

    EXPECT_TRUE(list->held.empty());
    EXPECT_EQ(linkRows(), "");
    EXPECT_EQ(rows("c_id", "doclinkl7"), "");
    EXPECT_EQ(docVersion(kept)->freezes, std::vector<std::string>{kKeptComment});
    // Version 1 of the object has lost its row; the 1|1 that remains is the fixture's. Then come
    // version 2 frozen (2), its successor 2.1 still working (1), version 3 deactivated (3) and
    // version 4 frozen (2).
    EXPECT_EQ(rows("c_versionnr, c_status", "docv7"), "1|1\n2|2\n2.1|1\n3|3\n4|2\n");
}

// Each case fails at a different step for its single link. destroy() answers -1, closes with
// 112140 naming the list, and the list's own row is still there, since it goes after the links.
TEST_F(LinkListTest, AFailedStepOfTheDestructionStopsAtItsLinkWithTheList) {
    struct Case {
        const char* name;
        int status;
        std::function<void(const Version& linked)> arrange;
        std::vector<std::string> lines;
    } cases[] = {
        {"the working version not removed", Version_proxy::kWorking,
         [this](const Version& linked) {
             // With 2.1 based on it the version has to be frozen rather than removed, so the
             // missing right 0x80 shows up as the same 112105 and 112145 as a failed freeze in
             // follow().
             insertVersionRow(linked->id(), "2.1", Version_proxy::kWorking, 30, "c2");
             prohibitToB(linked, 0x80);
             actAs("B");
         },
         {"112105 492", "112145 274", "112140 163"}},
        {"the frozen version not deactivated", Version_proxy::kFrozen,
         [this](const Version& linked) {
             prohibitToB(linked, 0x200);
             actAs("B");
         },
         {"112105 492", "112136 354", "112140 171"}},
        // The list keeps this right: the last case.
        {"the link not taken out", Version_proxy::kFrozen,
         [this](const Version&) {
             EXPECT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
             actAs("B");
         },
         {"112105 492", "112140 156"}},
    };
    int number = 1;
    for (const Case& c : cases) {
        const Version linked = linkedVersion(std::to_string(number++).c_str(), c.status);
        link(linked, kFixed);
        c.arrange(linked);
        EXPECT_EQ(list->destroy(), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name;
        EXPECT_NE(raisedText().find(idText(list->id())), std::string::npos) << c.name;
        EXPECT_NE(rows("c_id", "doclinkl7"), "") << c.name;
        // The failed destruction may leave the link in memory, and the next case must start with
        // its own link alone.
        list->held.clear();
        actAs("owner");
        ExceptionHandler::instance().clear();
    }
}

}  // namespace
}  // namespace link_list_proxy_test
}  // namespace versiontest
