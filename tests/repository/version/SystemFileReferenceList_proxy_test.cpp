// System file reference lists: the columns of their table, a dumped table restored and read
// back, the references read from their rows ordered by name then type, the stored duplicate
// and the failed read that end the reading, exact look-ups, each referred file version once,
// inserting and removing with their refusals, and the read right.
#include "SystemContentFixture.h"

#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_file_reference_list_proxy_test {
namespace {

using List = SystemFileReferenceList_proxy;
using Reference = SystemFileReference_proxy;

// Exercises a list that gathers the references of its system version from their rows when first
// needed and then keeps them. SetUp() gives the fixture the list's own table and creates one list
// for documentVersion. stored() creates references through their own proxies without entering them
// in the list, so a test either calls insert() or lets fresh() make the list forget what it holds
// and read the rows again. list holds the object, while listProxy is a plain pointer to the same
// one and is good only as long as list is set.
class SystemFileReferenceListTest : public SystemContentTest {
protected:
    void SetUp() override {
        // The fixture comes first, for the lines below need its database, its records and
        // documentVersion.
        SystemContentTest::SetUp();
        // The table has to exist before create() writes the list's row into it.
        run(testsupport::DescribedRow::createTable("sysfirefl3", &SystemFileReferenceList_proxy::describeColumns));
        records.push_back(makeRecord("SystemFileReferenceList", kAllActions));
        listProxy = new List(documentVersion);
        list = SystemFileReferenceList(listProxy);
        EXPECT_EQ(list->create(), 0) << raisedText();
    }
    void TearDown() override {
        // Let go while the fixture still stands; from here on listProxy must not be used.
        list = SystemFileReferenceList();
        SystemContentTest::TearDown();
    }

    // A new reference of the document version, created (fixed to version, or selected from
    // referred when version is null).
    SystemFileReference stored(const char* name, const char* type, const File& referred,
                               const FileVersion& version = FileVersion()) {
        // A null version chooses the constructor that takes a file and gives a selected reference.
        // Otherwise referred is not used at all, since a fixed reference takes its file from the
        // version.
        const SystemFileReference made =
            version.isNull() ? SystemFileReference(new Reference(String(name), String(type), documentVersion,
                                                                 ConfigVersion(), referred))
                             : SystemFileReference(
                                   new Reference(String(name), String(type), documentVersion, otherContext, version));
        EXPECT_EQ(made->create(), 0) << raisedText();
        return made;
    }
    // The list forgotten and read afresh from its rows at its next use.
    List* fresh() {
        // Nothing is read here. The rows are committed and the list forgets; the reading, with any
        // message it raises, happens inside the test's next call.
        run("COMMIT WORK");
        listProxy->clearCache();
        return listProxy;
    }
    // "name/type" of the references, in order.
    static std::vector<std::string> pairs(const ORB_Sequence<SystemFileReference>& references) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < references.length; ++i) {
            all.push_back(std::string(references[i]->name().chars()) + "/" + references[i]->type().chars());
        }
        return all;
    }
    // The client holds only the role of that name at the level.
    void actAs(const char* roleName) {
        // Cleared first, or the roles held before would still count beside the new one.
        client.clear();
        client.hold(level, role(roleName));
    }
    bool raisedLine(const char* line) {
        // Looks for one line among those raised, whatever else came before or after it. Tests that
        // must rule out further messages compare the whole of raisedLines() or raisedNumbers()
        // instead.
        const std::vector<std::string> lines = raisedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    List* listProxy = nullptr;
    SystemFileReferenceList list;
};

TEST_F(SystemFileReferenceListTest, ANewListIsARowOfItsSystemVersionsProjectWithTheControlledListColumns) {
    EXPECT_EQ(layout(&List::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(List::tableBaseName(), "sysfirefl");
    EXPECT_EQ(list->id().extra, kTableId);
    EXPECT_EQ(list->tableName(), String("sysfirefl3"));
    EXPECT_EQ(rows("c_owner, c_hasncacl", "sysfirefl3"), idText(documentVersion) + "|0\n");
    EXPECT_EQ(list->systemVersion().get(), documentVersion.get());
    EXPECT_EQ(list->system().get(), system.get());
    EXPECT_EQ(list->project().get(), project.get());
    // Built from the message and its one argument rather than written out, so the test does not
    // hang on the wording.
    FullName expected(112018);
    expected << objectHandle(documentVersion.get());
    EXPECT_EQ(list->fullName(), expected.text());
}

TEST_F(SystemFileReferenceListTest, ADumpedTableRestoresAndReadsBackWithItsReferences) {
    // The reference lies in its own table and is no part of the restored list table; the restored
    // list has to find it through its system version.
    stored("a", "t", file, firstVersion);
    const SystemFileReferenceList again(restoredList<List>("SystemFileReferenceList", "sysfirefl3"));
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->systemVersion(), documentVersion) << raisedText();
    // The list made in SetUp() stored 0 here, so the 1 was read from the restored row and is not
    // the value of a new list.
    EXPECT_EQ(again.get()->hasNewChildAcl(), 1);
    EXPECT_EQ(pairs(again.get()->references()), std::vector<std::string>{"a/t"}) << raisedText();
}

TEST_F(SystemFileReferenceListTest, StoredReferencesComeByNameThenTypeAndAreFoundExactly) {
    // Created in exactly the reverse of the expected order, so the order of creation cannot pass
    // for sorting.
    stored("b", "t", file);
    stored("a", "u", other);
    stored("a", "t", file, secondVersion);
    List* read = fresh();
    EXPECT_EQ(pairs(read->references()), (std::vector<std::string>{"a/t", "a/u", "b/t"})) << raisedText();
    EXPECT_EQ(read->members().length, 3);
    EXPECT_FALSE(read->find(String("a"), String("u")).isNull());
    // There is a "b" and there is a "u", but no such pair: both halves must match in one
    // reference.
    EXPECT_TRUE(read->find(String("b"), String("u")).isNull());
    // The blank is not trimmed, so " b" is another name than "b".
    EXPECT_TRUE(read->find(String(" b"), String("t")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileReferenceListTest, AFixedAndASelectedReferenceToOneVersionGiveItOnce) {
    // The selected reference stands for the version the document version's context selects.
    stored("s", "t", file);
    // Names firstVersion outright, the same version that "s" reaches through the context.
    stored("f", "t", file, firstVersion);
    stored("o", "t", other, otherVersion);
    const ORB_Sequence<FileVersion> versions = fresh()->fileVersions();
    ASSERT_EQ(versions.length, 2) << raisedText();
    // By name the references come as f, o, s. f gives firstVersion, o gives otherVersion, and s
    // gives firstVersion again and adds nothing, so three references leave two versions in order
    // of first appearance.
    EXPECT_EQ(versions[0], firstVersion);
    EXPECT_EQ(versions[1], otherVersion);
}

TEST_F(SystemFileReferenceListTest, AReferenceStandingForNoVersionAddsNothing) {
    // A selected reference without a stored configuration version depends on this context; with
    // none it resolves to no version, which is skipped and not reported.
    documentVersionProxy->context = ConfigVersion();
    stored("s", "t", file);
    EXPECT_EQ(fresh()->fileVersions().length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SystemFileReferenceListTest, AStoredDuplicateEndsTheReadingWithTheList) {
    const SystemFileReference first = stored("a", "t", file);
    const SystemFileReference second = stored("b", "t", other);
    // With no condition both rows become a/t, a state insert() would refuse, so it has to be made
    // in the table itself.
    run("UPDATE sysfiref3 SET c_name = 'a'");
    List* read = fresh();
    // The two objects still hold a and b in memory; they are forgotten too, so that the names come
    // from the changed rows.
    first->clearCache();
    second->clearCache();
    // Not even the first of the pair is kept: the list is either read whole or left empty.
    EXPECT_EQ(read->references().length, 0);
    // The same number insert() raises for a pair already held, here followed by 112159, the
    // message of a failed reading.
    EXPECT_TRUE(raisedLine("112093 0")) << raisedText();
    EXPECT_TRUE(raisedLine("112159 131")) << raisedText();
}

TEST_F(SystemFileReferenceListTest, AFailedReadClosesWithTheListAndTheNextAccessReadsAgain) {
    stored("a", "t", file);
    // Renaming makes the select fail but keeps the rows, so the second half of the test can bring
    // them back.
    run("ALTER TABLE sysfiref3 RENAME TO kept");
    List* read = fresh();
    EXPECT_EQ(read->references().length, 0);
    EXPECT_TRUE(raisedLine("112159 131")) << raisedText();
    // Not being marked present is what makes the next access read again instead of answering the
    // empty list.
    EXPECT_NE(read->stateWord(), ORB_proxy::kPresent);
    ExceptionHandler::instance().clear();
    run("ALTER TABLE kept RENAME TO sysfiref3");
    EXPECT_EQ(pairs(read->references()), std::vector<std::string>{"a/t"}) << raisedText();
}

TEST_F(SystemFileReferenceListTest, InsertingAPairTheListHoldsIsRefusedAndTheIndexKeepsTheFirst) {
    const SystemFileReference first = stored("a", "t", file);
    ASSERT_EQ(listProxy->insert(first), 0) << raisedText();
    // Another object with the same pair but another file. create() accepts it; only the list
    // refuses, and it goes by name and type alone.
    const SystemFileReference again = stored("a", "t", other);
    EXPECT_EQ(listProxy->insert(again), -1);
    const std::vector<std::string> lines = raisedLines();
    // The cause comes first, the refused insert after it; a null reference below follows the same
    // pattern with 112173 as its cause.
    EXPECT_EQ(lines, (std::vector<std::string>{"112093 0", "112147 151"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->find(String("a"), String("t")), first);
    EXPECT_EQ(listProxy->insert(SystemFileReference()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
}

TEST_F(SystemFileReferenceListTest, RemovingNeedsTheModifyRightAndLeavesTheRow) {
    const SystemFileReference held = stored("a", "t", file);
    ASSERT_EQ(listProxy->insert(held), 0) << raisedText();
    // Takes the action 0x40 from role B only, so that B is refused below while the owner may still
    // remove.
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(listProxy->remove(held), -1);
    EXPECT_TRUE(raisedLine("112156 168")) << raisedText();
    actAs("owner");
    ExceptionHandler::instance().clear();
    // The refused call has left the reference in the list.
    EXPECT_EQ(list->find(String("a"), String("t")), held);
    EXPECT_EQ(listProxy->remove(held), 0) << raisedText();
    EXPECT_TRUE(list->find(String("a"), String("t")).isNull());
    // Only the list in memory has let go of it; a list read afresh from the rows would hold it
    // again.
    EXPECT_EQ(rows("c_name", "sysfiref3"), "a\n");
    // The right is held this time, yet the reference is no longer in the list. The final message
    // is the same as for the missing right.
    EXPECT_EQ(listProxy->remove(held), -1);
    EXPECT_TRUE(raisedLine("112156 168")) << raisedText();
}

TEST_F(SystemFileReferenceListTest, WithoutTheReadRightReadersAnswerEmptyWithOnlyTheRefusal) {
    stored("a", "t", file, firstVersion);
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    // Only the forgetting matters here: the list must not answer from what it read for the owner.
    fresh();
    actAs("B");
    EXPECT_EQ(list->references().length, 0);
    EXPECT_EQ(list->members().length, 0);
    EXPECT_EQ(list->fileVersions().length, 0);
    EXPECT_TRUE(list->find(String("a"), String("t")).isNull());
    // One message for each of the four readers. A refused reader must not go on to report a failed
    // reading or a missing pair as well.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112105, 112105, 112105}));
    ExceptionHandler::instance().clear();
    // The system version is not guarded by the read right, so the list can still be traced to its
    // owner.
    EXPECT_EQ(list->systemVersion().get(), documentVersion.get());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

}  // namespace
}  // namespace system_file_reference_list_proxy_test
}  // namespace systemtest
