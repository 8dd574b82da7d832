// Versioned objects: their versions through the version list, the removal of an object that
// refuses while versions are left, and the removal of one version, which freezes or keeps a
// version that may not go and otherwise locks, reports, unlists and destroys it.
#include "tests/support/SourceSelection.h"
#include "VersionFixture.h"

#include "repository/core/TransactionOnLevel.h"

#include <functional>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace versionable_proxy_test {
namespace {

// Removes stored documents and their versions and checks what is left behind. Each test starts
// from the fixture's stored Doc "A", adds versions through listed, calls destroy or removeVersion,
// and then compares the table rows, the raised messages, the recorded lock calls and the captured
// standard output. The loops over cases share one lock double, one acting user and one exception
// stack, so these are set back after a case before the next one stores its Doc. Successful
// removals run inside a TransactionOnLevel, which makes visible how long the locks are held.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The comments of a version frozen instead of removed: the text of message 112113.
constexpr char kKeptComment[] = "Frozen instead of removal";

// The Doc "A" stored so.
class VersionableTest : public VersionTest {
protected:
    // The base fixture has to be up first, because storedDoc stores through it. The three raw
    // pointers are borrowed from a and are good only as long as a holds the objects.
    void SetUp() override {
        VersionTest::SetUp();
        a = storedDoc(doc);
        docProxy = a.proxy;
        listProxy = a.list;
        ownerProxy = a.owner;
    }
    // Empties a while the base fixture is still up, so the Doc's handles are let go before what
    // they were stored with. The borrowed pointers must not be used afterwards.
    void TearDown() override {
        a = StoredDoc();
        VersionTest::TearDown();
    }

    // A stored version of the stored Doc (A when none is named) in its list, used by referrers.
    Version listed(const char* number, int status, int referrers = 0, const StoredDoc* of = nullptr) {
        const StoredDoc& owner = of == nullptr ? a : *of;
        const Version made = storedVersion(Version(), number, status, "c1", owner.doc);
        // The count decides the fate of a frozen version: with 2 referrers removeVersion leaves it
        // in place, with 0 it removes it.
        docVersion(made)->referrers = referrers;
        // A function that returns a value cannot use ASSERT_EQ, which leaves with a plain return,
        // so a failed add is noted and the version is still handed back.
        EXPECT_EQ(owner.list->add(made), 0) << raisedText();
        return made;
    }
    // Asks the Doc for its versions anew at each call, so a call after a removal sees the list as
    // it is then.
    static bool inList(const StoredDoc& owner, const Version& version) {
        const ORB_Sequence<Version> all = owner.doc.get()->versions();
        for (int32_t i = 0; i < all.length; ++i) {
            if (all[i] == version) return true;
        }
        return false;
    }
    bool inList(const Version& version) const { return inList(a, version); }
    // The write locks taken, as "<object's identifier> <reason>".
    std::vector<std::string> writeLocks() const {
        std::vector<std::string> found;
        for (const std::string& call : locks.callsOf("lock ")) {
            // A recorded call begins with "lock ", five characters, so the identifier runs from
            // position 5 to the next space. The text from the last space on is the reason, and
            // whatever stands between the two is dropped.
            const std::size_t idEnd = call.find(' ', 5);
            found.push_back(call.substr(5, idEnd - 5) + call.substr(call.rfind(' ')));
        }
        return found;
    }
    // Joins the rows of both tables in one text, so a single comparison notices a loss in either;
    // it is empty only when both tables are.
    std::string docRows() { return rows("c_id", "doc7") + rows("c_id", "docvl7"); }

    StoredDoc a;
    Doc_proxy* docProxy = nullptr;
    DocVersionList_proxy* listProxy = nullptr;
    DocList_proxy* ownerProxy = nullptr;
};

// Version 2 is added before version 1 but comes back after it, so the sequence does not follow the
// order of adding.
TEST_F(VersionableTest, TheVersionsAreTheListsAndNoneWithoutAList) {
    const Version two = listed("2", Version_proxy::kWorking);
    const Version one = listed("1", Version_proxy::kFrozen);
    const ORB_Sequence<Version> all = doc.get()->versions();
    ASSERT_EQ(all.length, 2);
    EXPECT_EQ(all[0].get(), one.get());
    EXPECT_EQ(all[1].get(), two.get());

    // This Doc is given no version list, so versions() has to answer an empty sequence for a null
    // list.
    const Versionable bare(new Doc_proxy("B", level, corp));
    EXPECT_EQ(bare.get()->versions().length, 0);
    // The qualified name calls the base class's own versionList, past any override in the Doc's
    // class.
    EXPECT_TRUE(bare.get()->Versionable_proxy::versionList().isNull());
}

// The refusal has to come before anything is deleted: both tables read the same as before and the
// owner still holds its one entry. The cause is raised first and the closing 112157 after it.
TEST_F(VersionableTest, AnObjectWithAVersionIsNotRemovedAndKeepsItsRowListAndEntry) {
    listed("1", Version_proxy::kWorking);
    const std::string before = docRows();
    EXPECT_EQ(doc.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112206 120", "112157 121"}));
    EXPECT_NE(raisedText().find("Persistent object " + std::string(doc.get()->id().asString().chars()) +
                                " still has versions"),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(docRows(), before);
    EXPECT_EQ(ownerProxy->held.size(), 1u);
}

TEST_F(VersionableTest, AnObjectWithoutVersionsLeavesWithItsListAndItsEntry) {
    EXPECT_EQ(doc.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(docRows(), "");
    EXPECT_TRUE(ownerProxy->held.empty());
}

// Each case makes destroy fail for another reason: B has lost its list, C acts as a user whose
// right on the list does not allow the removal, D has already left its owner. All three end with
// message 112157 and keep the Doc's row.
TEST_F(VersionableTest, AFailedStepOfTheRemovalClosesWithTheObject) {
    struct Case {
        const char* name;
        std::function<void(StoredDoc&)> arrange;
        std::vector<std::string> lines;
    } cases[] = {
        {"B", [](StoredDoc& d) { d.proxy->list = VersionList(); }, {"112157 127"}},
        {"C",
         [this](StoredDoc& d) {
             EXPECT_FALSE(d.list->createRight(role("B"), 1, 0, 0x04).isNull()) << raisedText();
             // The user changes only after the right is stored, so just the removal itself runs as
             // B.
             actAs("B");
         },
         {"112105 492", "112140 196", "112157 127"}},
        {"D", [](StoredDoc& d) { d.owner->held.clear(); }, {"112156 1", "112157 133"}},
    };
    for (const Case& c : cases) {
        StoredDoc d = storedDoc(Versionable(new Doc_proxy(c.name, level, corp)));
        c.arrange(d);
        EXPECT_EQ(d.doc.get()->destroy(), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name;
        // The table also holds A and the Docs of earlier cases, so the row is looked up by this
        // Doc's identifier instead of comparing the whole table.
        EXPECT_NE(rows("c_id", "doc7").find(d.doc.get()->id().asString().chars()), std::string::npos) << c.name;
        // Without these two steps the next case would store its Doc as B and find the old messages
        // in raisedLines.
        actAs("owner");
        ExceptionHandler::instance().clear();
    }
}

// A result of 0 does not mean that the version is gone. The frozen one with 2 referrers is left
// alone, the working one is frozen when the second argument is 1, and with 0 it stays working.
TEST_F(VersionableTest, AVersionThatMayNotGoIsKeptOrFrozenWithTheKeptComment) {
    const Version used = listed("1", Version_proxy::kFrozen, 2);
    const Version working = listed("2", Version_proxy::kWorking);
    // The row 2.1 is based on version 2, so 2 is no leaf and may not go. Only the row is written;
    // no version object is made for it.
    insertVersionRow(working.get()->id(), "2.1", Version_proxy::kWorking, 30, "c2");
    const Version kept = listed("3", Version_proxy::kWorking);
    insertVersionRow(kept.get()->id(), "3.1", Version_proxy::kWorking, 30, "c2");
    testing::internal::CaptureStdout();

    EXPECT_EQ(docProxy->removeVersion(used, 1), 0) << raisedText();
    EXPECT_EQ(used.get()->status(), Version_proxy::kFrozen);
    // The empty record shows that a version already frozen is not frozen a second time.
    EXPECT_TRUE(docVersion(used)->freezes.empty());
    EXPECT_EQ(docProxy->removeVersion(working, 1), 0) << raisedText();
    EXPECT_EQ(docVersion(working)->freezes, std::vector<std::string>{kKeptComment});
    EXPECT_EQ(working.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(working.get()->comments(), String(kKeptComment));
    EXPECT_EQ(docProxy->removeVersion(kept, 0), 0) << raisedText();
    EXPECT_EQ(kept.get()->status(), Version_proxy::kWorking);

    // None of the three got as far as the removal proper: nothing is printed, nothing is locked
    // and all stay listed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const Version& version : {used, working, kept}) EXPECT_TRUE(inList(version));
    EXPECT_TRUE(locks.callsOf("lock ").empty());
    // Status 2 is frozen and 1 is working, so only version 2 has changed its row, and the
    // successors 2.1 and 3.1 are untouched.
    EXPECT_EQ(rows("c_versionnr, c_status", "docv7"), "1|2\n2|2\n2.1|1\n3|1\n3.1|1\n");
}

// The failure of the freeze is passed on as -1 with the freeze's own messages; no closing 112157
// follows, unlike in a failed removal.
TEST_F(VersionableTest, AFailedFreezeOfAKeptVersionIsItsResult) {
    const Version working = listed("1", Version_proxy::kWorking);
    insertVersionRow(working.get()->id(), "1.1", Version_proxy::kWorking, 30, "c2");
    prohibitToB(working, 0x80);
    actAs("B");
    EXPECT_EQ(docProxy->removeVersion(working, 1), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112145 274"}));
    EXPECT_TRUE(inList(working));
}

TEST_F(VersionableTest, AWorkingLeafIsLockedReportedUnlistedAndDestroyed) {
    const Version version = listed("1", Version_proxy::kWorking, 1);
    const std::string versionId = version.get()->id().asString().chars();
    const std::string listId = listProxy->id().asString().chars();
    // Hides the fixture's level for the rest of this test. The outer transaction keeps the locks
    // past the end of removeVersion, so they can be looked at before the commit.
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0) << raisedText();
    testing::internal::CaptureStdout();
    EXPECT_EQ(docProxy->removeVersion(version, 1), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing Version 1 of Doc A\n");
    EXPECT_TRUE(raised().empty()) << "printed, not stacked: " << raisedText();
    // The order is part of the check: the version is locked first, its list second.
    EXPECT_EQ(writeLocks(), (std::vector<std::string>{versionId + " removal", listId + " removal"}));
    EXPECT_FALSE(inList(version));
    EXPECT_TRUE(locks.callsOf("unlock").empty()) << "held to the end of the transaction";
    ASSERT_EQ(level.commit(), 0) << raisedText();
    // One unlock for each of the two locks above, and only once the transaction has been
    // committed.
    EXPECT_EQ(locks.callsOf("unlock").size(), 2u);
    EXPECT_EQ(rows("c_id", "docv7"), "");
}

// With no referrers left a frozen version goes like a working leaf, except that the version itself
// is not locked.
TEST_F(VersionableTest, AFrozenVersionNoLongerUsedIsRemovedWithOnlyTheListLocked) {
    const Version version = listed("1", Version_proxy::kFrozen, 0);
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0) << raisedText();
    testing::internal::CaptureStdout();
    EXPECT_EQ(docProxy->removeVersion(version, 1), 0) << raisedText();
    // Fetching the text ends the capture; the text itself is not checked here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(writeLocks(), std::vector<std::string>{std::string(listProxy->id().asString().chars()) + " removal"});
    ASSERT_EQ(level.commit(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "docv7"), "");
}

// The cases stop the removal at successive steps: B at the version's lock, C at the missing list,
// D at taking the version off the list, E at deleting the version. The report is printed once the
// version is locked, so only B prints nothing. The last message names the version in every case.
TEST_F(VersionableTest, ARefusedStepOfAVersionsRemovalClosesWithTheVersion) {
    struct Case {
        const char* name;
        std::function<void(StoredDoc&, const Version&)> arrange;
        std::vector<std::string> lines;
        bool printed;
    } cases[] = {
        {"B", [this](StoredDoc&, const Version&) { locks.answers["lock"] = LockClientDouble::Answer::refuse; },
         {"112170 349", "112157 170"}, false},
        {"C", [](StoredDoc& d, const Version&) { d.proxy->list = VersionList(); }, {"112157 180"}, true},
        {"D",
         [this](StoredDoc& d, const Version&) {
             EXPECT_FALSE(d.list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
             actAs("B");
         },
         {"112105 492", "112157 188"}, true},
        {"E",
         [this](StoredDoc&, const Version& version) {
             prohibitToB(version, 0x04);
             actAs("B");
         },
         {"112105 492", "112140 196", "112157 188"}, true},
    };
    for (const Case& c : cases) {
        StoredDoc d = storedDoc(Versionable(new Doc_proxy(c.name, level, corp)));
        const Version version = listed("1", Version_proxy::kWorking, 1, &d);
        c.arrange(d, version);
        {
            TransactionOnLevel transaction;
            ASSERT_EQ(transaction.begin(), 0) << raisedText();
            testing::internal::CaptureStdout();
            EXPECT_EQ(d.proxy->removeVersion(version, 1), -1) << c.name;
            EXPECT_EQ(testing::internal::GetCapturedStdout().empty(), !c.printed) << c.name;
            EXPECT_EQ(raisedLines(), c.lines) << c.name;
            const std::string named = std::string("Version 1 of Doc ") + c.name + " could not be deleted";
            EXPECT_NE(raised().back().text.find(named), std::string::npos) << raisedText();
        }
        locks.answers.clear();
        actAs("owner");
        ExceptionHandler::instance().clear();
    }
}

// Both refusals come before any lock is asked for. The foreign version keeps its row, the only one
// in the table because A has no versions here.
TEST_F(VersionableTest, AVersionOfAnotherObjectOrNoneIsRefused) {
    const Versionable other(new Doc_proxy("B", level, corp));
    const Version foreign = newVersion(Version(), "1", "c1", other);
    ASSERT_EQ(foreign.get()->create(), 0) << raisedText();
    EXPECT_EQ(docProxy->removeVersion(foreign, 1), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112210 156", "112157 157"}));
    EXPECT_NE(raisedText().find("Version 1 of Doc B does not belong to Persistent object " +
                                std::string(doc.get()->id().asString().chars())),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(rows("c_id", "docv7"), std::string(foreign.get()->id().asString().chars()) + "\n");
    ExceptionHandler::instance().clear();

    EXPECT_EQ(docProxy->removeVersion(Version(), 1), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 150", "112157 151"}));
    EXPECT_NE(raised().front().text.find("Version no longer exists"), std::string::npos) << raisedText();
    EXPECT_TRUE(locks.callsOf("lock ").empty());
}

TEST_F(VersionableTest, OnlyAVersionedObjectNarrowsToVersionable) {
    // The cast goes up to the ORB_proxy base, and narrow has to find the way back to the whole
    // object, so the result must equal docProxy. A version and a null handle both narrow to a null
    // handle.
    EXPECT_EQ(Versionable::narrow(ORB_object(static_cast<ORB_proxy*>(docProxy))).get(), docProxy);
    const Version version = newVersion(Version(), "1");
    EXPECT_TRUE(Versionable::narrow(ORB_object(static_cast<ORB_proxy*>(version.get()))).isNull());
    EXPECT_TRUE(Versionable::narrow(ORB_object()).isNull());
}

}  // namespace
}  // namespace versionable_proxy_test
}  // namespace versiontest
