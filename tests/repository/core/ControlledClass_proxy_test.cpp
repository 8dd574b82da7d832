// Class access records: their row, their key in the level's index and their own evaluation.
#include "AccessFixture.h"
#include "tests/support/SourceSelection.h"
#include "repository/core/ControlledClass_proxy.h"
#include "tests/support/DescribedRow.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace controlled_class_proxy_test {
namespace {

// The call runs while the program's statics are initialised, before the tests start. The constant
// exists only to have it made.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ControlledClassTest = AccessTest;

// The record's row as the database holds it.
DatabaseObject fetchedRow(const ControlledClass& record) {
    // The row must know its columns before selectRow asks for them. The statement is then put
    // together by the calls between newSelect and fetch, and the query is dropped once the values
    // are in the row.
    DatabaseObject row;
    ControlledClass_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("controlc3");
    db.where("c_id = ", record.get()->id());
    // EXPECT rather than ASSERT, because gtest's ASSERT returns without a value and cannot stand
    // in a function that returns a row.
    EXPECT_EQ(db.fetch(query), 0);
    db.dropQuery(query);
    // Callers hand the row to readRow or fromRow, which take the columns in order, so it is set
    // back to its start.
    row.rewind();
    return row;
}

TEST_F(ControlledClassTest, TheActionMaskIsStoredAsSixteenBitsAndReadBackSignExtended) {
    struct Case {
        int written;
        std::string stored;
        int read;
    } cases[] = {{0x8000, "-32768", -32768}, {0x18010, "-32752", -32752}, {0x3ff, "1023", 0x3ff}};
    // Only the low sixteen bits survive and bit 15 becomes the sign. 0x18010 is 98320; less 65536
    // that is 32784, which as a signed sixteen-bit number is -32752. 0x3ff has bit 15 clear and
    // stays 1023.
    for (const Case& c : cases) {
        const ControlledClass made = makeRecord("Wide", c.written);
        EXPECT_NE(rows("c_id, c_actions", "controlc3").find(std::string(made.get()->id().asString().chars()) + "|" + c.stored),
                  std::string::npos)
            << c.written;
        // Unloading makes the next getter fetch the row, so the value compared is the stored one
        // and not the mask passed at creation.
        made.get()->unload();
        EXPECT_EQ(static_cast<int>(made.get()->supportedActions()), c.read) << c.written;
    }
}

TEST_F(ControlledClassTest, ARecordReadsItsColumnsAndAnswersForItsLevel) {
    // Without the unload the getters could answer from what creation left in memory; now they must
    // load the row.
    record.get()->unload();
    ControlledClass_proxy* proxy = record.get();
    EXPECT_STREQ(proxy->classId().chars(), "Door");
    EXPECT_STREQ(proxy->className().chars(), "Door");
    EXPECT_EQ(proxy->supportedActions(), static_cast<Controlled::ActionMap>(kAllActions));
    EXPECT_EQ(proxy->securityLevel().get(), level.get());
    EXPECT_EQ(proxy->corporate().get(), corp.get());
    EXPECT_EQ(proxy->hasAcl(), 1);
    EXPECT_STREQ(proxy->tableName().chars(), "controlc3");
    EXPECT_EQ(proxy->id().extra, kTableId);
    EXPECT_STREQ(proxy->fullName().chars(), "Class record 'Door'");
    // A supported action is answered with its own bit, not with 1, so callers should test for
    // nonzero.
    EXPECT_EQ(proxy->supports(Controlled::Freeze), static_cast<int>(Controlled::Freeze));
}

TEST_F(ControlledClassTest, AMaskOfZeroSupportsNothing) {
    const ControlledClass none = makeRecord("None", 0);
    // The loop tries the ten single bits from 0x1 to 0x200.
    for (int bit = 0; bit < 10; ++bit) EXPECT_EQ(none.get()->supports(static_cast<Controlled::Action>(1 << bit)), 0);
}

TEST_F(ControlledClassTest, ARecordThatCannotBeLoadedIsNamedWithAnEmptyName) {
    // The id is well formed but no row is stored under it. Each getter then falls back to an empty
    // value: an empty name, a mask of 0 and a null level.
    const ControlledClass missing(OBID::create("ControlledClass", kRunImplemId, kTableId));
    EXPECT_STREQ(missing.get()->fullName().chars(), "Class record ''");
    EXPECT_EQ(missing.get()->supportedActions(), 0u);
    EXPECT_TRUE(missing.get()->securityLevel().isNull());
}

TEST_F(ControlledClassTest, FromRowReadsANewRecordAndLeavesAPresentOneAlone) {
    const DatabaseObject row = fetchedRow(record);
    // The row's id leads to the proxy that already lives, so both handles share one object and no
    // second copy of the record arises.
    EXPECT_EQ(ControlledClass_proxy::fromRow(row).get(), record.get());
    const OBID id = OBID::create("ControlledClass", kRunImplemId, kTableId);
    // The row is written by SQL, past the proxies, so the handle made below starts without its
    // columns and fromRow has something to fill in.
    run(testsupport::DescribedRow(&ControlledClass_proxy::describeColumns)
            .set("c_id", id)
            .set("c_classid", "Item")
            .set("c_name", "Items")
            .set("c_actions", 24)
            .set("c_level", level.get()->id())
            .insert("controlc3"));
    const ControlledClass other(id);
    DatabaseObject otherRow = fetchedRow(other);
    const ControlledClass read = ControlledClass_proxy::fromRow(otherRow);
    ASSERT_EQ(read.get(), other.get());
    // The state is checked before the getters, since a getter could load the record itself and
    // hide that fromRow had not.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_STREQ(read.get()->className().chars(), "Items");
    EXPECT_EQ(read.get()->supportedActions(), 24u);
}

TEST_F(ControlledClassTest, AnotherClassIdInARowMovesTheRecordInItsIndexAndAnEqualOneLeavesIt) {
    AutoIndex<ControlledClass, String> index(&ControlledClass_proxy::classIdKey);
    ASSERT_EQ(index.add(record), 0);
    DatabaseObject row = fetchedRow(record);
    // The class id read is still Door, so the entry must stay where it is: found under its key and
    // counted once.
    record.get()->readRow(row);
    EXPECT_EQ(index.find(String("Door")).get(), record.get());
    EXPECT_EQ(index.count(), 1);
    // The key changes in the database only; the record and its index entry still say Door until
    // the row is read.
    run(std::string("UPDATE controlc3 SET c_classid = 'Gate' WHERE c_id = '") + record.get()->id().asString().chars() +
        "'");
    DatabaseObject moved = fetchedRow(record);
    // Reading a changed key has to take the entry out under Door and put it back under Gate.
    // Otherwise the old name would still find the record, or the count would be 2.
    record.get()->readRow(moved);
    EXPECT_EQ(index.find(String("Gate")).get(), record.get());
    EXPECT_TRUE(index.find(String("Door")).isNull());
    EXPECT_EQ(index.count(), 1);
}

TEST_F(ControlledClassTest, TheRecordEvaluatesItsOwnRightsAtItsOwnLevelOnly) {
    client.hold(level, role("owner"));
    // The third argument is the allowed mask and the fourth the prohibited one, so A is denied
    // 0x10, which covers Modify. The owner role is held just for making this right and is cleared
    // before A is evaluated.
    ASSERT_FALSE(record.get()->createRight(role("A"), 1, 0, 0x10).isNull()) << raisedText();
    client.clear();
    client.hold(level, role("A"));
    // The count is compared again at the end: evaluating a class record must not look up class
    // records in its level.
    const int lookups = levelProxy->lookups;
    // hasPermission answers silently, while checkPermission further down gives the same refusal
    // with a message. The empty list between them shows the difference.
    EXPECT_EQ(record.get()->hasPermission(Controlled::Modify), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(record.get()->checkPermission(Controlled::Modify), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
    // A's right does not mention Read, and the check passes.
    EXPECT_EQ(record.get()->checkPermission(Controlled::Read), 0);
    EXPECT_EQ(levelProxy->lookups, lookups);
}

TEST_F(ControlledClassTest, TheNameOfARecordIsItsMessage) {
    // The name is made from a class id alone; no record called Phase has to exist.
    const FullName name = ControlledClass_proxy::controlledClassName(String("Phase"));
    EXPECT_EQ(name.number(), 112013);
    EXPECT_STREQ(name.text().chars(), "Class record 'Phase'");
}

}  // namespace
}  // namespace controlled_class_proxy_test
}  // namespace coretest
