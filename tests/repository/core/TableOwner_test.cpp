// Tests of the table owners: the corporate's table id 0, an owner's own id, and new objects
// made in an owner's tables, whose identifiers carry its table id.
#include "RowFixture.h"

#include "repository/core/TableOwner.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace table_owner_test {

using namespace coretest;

namespace {

// A Thing made in the tables of a given owner.
class OwnedThing_proxy : public Thing_proxy {
public:
    explicit OwnedThing_proxy(const TableOwner& owner)
        : RepositoryObject_proxy(kThingInfo, owner), Thing_proxy(String("owned")) {}
};

// A Sample made in the tables of a given owner.
class OwnedSample_proxy : public Sample_proxy {
public:
    explicit OwnedSample_proxy(const TableOwner& owner) : Persistent_proxy(kSampleInfo, owner), Sample_proxy(String("owned"), 1) {}
};

// An owner whose table id arrives after its construction, as a project's comes with its row.
class LateOwner : public TableOwner {
public:
    void read(int tableId) { setTableId(tableId); }
};

TEST(TableOwnerTest, TheCorporateHasTableIdZeroAndAnOwnerItsOwn) {
    EXPECT_EQ(TableOwner().tableId(), 0);
    EXPECT_EQ(TableOwner(12).tableId(), 12);
    LateOwner project;
    project.read(105);
    EXPECT_EQ(project.tableId(), 105);
}

class OwnedObjectTest : public RowTest {};

TEST_F(OwnedObjectTest, ANewObjectCarriesItsOwnersTableId) {
    for (int tableId : {0, 3, 105}) {
        SCOPED_TRACE(tableId);
        const TableOwner owner(tableId);
        Thing thing(new OwnedThing_proxy(owner));
        EXPECT_EQ(thing->id().extra, static_cast<uint32_t>(tableId));
        EXPECT_EQ(thing->id().className, String("Thing"));
        EXPECT_EQ(thing->id().implemId, kRunImplemId);
        EXPECT_EQ(thing->stateWord(), ORB_proxy::kPresent);
        EXPECT_EQ(thing->tableName(), String("thing") + String(std::to_string(tableId).c_str()));

        Sample sample(new OwnedSample_proxy(owner));
        EXPECT_EQ(sample->id().extra, static_cast<uint32_t>(tableId));
        EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
        EXPECT_NE(sample->id(), thing->id());
    }
}

TEST_F(OwnedObjectTest, AnObjectMadeInTheOwnersTablesIsStoredThere) {
    const TableOwner owner(static_cast<int>(kTableId));
    Thing thing(new OwnedThing_proxy(owner));
    ASSERT_EQ(thing->insertRow(), 0) << raisedText();
    run("COMMIT WORK");
    const testsupport::ProgramResult result = testsupport::runProgram(
        {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), "SELECT c_id, c_label FROM thing3"});
    EXPECT_EQ(result.output, std::string(thing->id().asString().chars()) + "|owned\n") << result.errors;
}

}  // namespace

}  // namespace table_owner_test
