// Work items: the row layout, a new work item in the tables of its keeper's project, reading
// rows back (shorts, dates, mandatory references, another class under the identifier), the
// item key, the names and attributes with their defaults, the reuse count and what it
// refuses, the scope changes and their walk over the qualified declarations, the properties
// object and the definition's, comparing declarations, the qualified declarations' join and
// its failure, forgetting and destroying a work item, over the real database, real items and
// a keeper double.
#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/files/KeeperFixture.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "repository/ConfigVersion.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/version/ItemProperties_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace work_item_proxy_test {
namespace {

using namespace coretest;

// Runs work items through their life against the real tables of one project: creation, reading
// back, scope and property changes, reuse, forgetting and destruction. A keeper double supplies
// what a work item asks of its owner and records the questions. Rows get into the table in two
// ways, through declared, which creates an object and its row, and through insertRow, which writes
// the row alone so that reading it can be tested. The stored items form the chain Account, Owner,
// Street, each qualified by the one before, and scope changes travel down it. The handles in
// workItems have to be cleared at the end, as a work item and its properties object keep each
// other alive.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The keeper's project of table id 7 ("wrkitem7", "item7", "propval7", "propitr7"), its
// identifiers and a configuration version, as the keepers' tests have them.
using keepertest::ContextD;
using keepertest::idText;
using keepertest::kProjectTableId;
using keepertest::newId;

// An item keeper of a project, persistent (never stored) and named by the test, that records
// the scopes it is asked to take, the definitions it is asked for and the work items it
// forgets; it takes a scope until refuseFrom checks were made (-1: always), and answers the
// status, context, definition and corporate the test sets.
class KeeperD : public NeutralKeeper, public virtual RepositoryObject_proxy, public virtual ItemKeeperCalls {
public:
    // The identifier is made once, for the virtual base ORB_proxy. Virtual bases are built first,
    // so id() already answers when the other bases take it, and all parts of the object share one
    // identifier.
    KeeperD(const Project& project, std::string name)
        : ORB_proxy(newId("SystemVersion"), kPresent),
          RepositoryObject_proxy(id(), kPresent),
          NeutralKeeper(id()),
          project_(project),
          name_(std::move(name)) {}

    const std::type_info& typeId() const override { return typeid(KeeperD); }
    // The keeper joins two branches of the class tree, so a type the item keeper's branch does not
    // know is looked for in the repository object's. The keeper's branch is asked first, and the
    // result is null only when neither knows the type.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(KeeperD)) return this;
        void* keeper = ItemKeeper_proxy::castTo(type);
        return keeper != nullptr ? keeper : RepositoryObject_proxy::castTo(type);
    }
    void packObject(PackedObject& image) override { ItemKeeper_proxy::packObject(image); }
    String fullName() override { return String(name_.c_str()); }
    Corporate corporate() override { return corp; }
    String tableName() override { return String("systemv7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

    // Notes the question before answering, so a test can tell how often it was asked and with
    // which item and context. The answer does not depend on the question.
    WorkItem findDefinition(const Item& item, const ConfigVersion& context) override {
        asked.push_back({item, context});
        return definition;
    }
    using NeutralKeeper::findDefinition;

    Project project() override { return project_; }
    ConfigVersion configVersion() override { return ConfigVersion(); }
    WorkItem findDeclareItem(const Item&, Item::Scope) override { return WorkItem(); }
    // The scope is recorded before the comparison, so the current check is counted too. With
    // refuseFrom 2 the first and second checks give 0 and the third gives -1; with 0 each check is
    // refused from then on.
    int checkScope(Item::Scope scope) override {
        checked.push_back(scope);
        return refuseFrom >= 0 && static_cast<int>(checked.size()) > refuseFrom ? -1 : 0;
    }
    int versionStatus() override { return status; }
    ConfigVersion currentContext() override { return context; }
    void dropWorkItem(const WorkItem& workItem) override { dropped.push_back(workItem); }

    struct Asked {
        Item item;
        ConfigVersion context;
    };
    std::vector<Item::Scope> checked;
    std::vector<Asked> asked;
    // These handles keep forgotten work items alive, so the fixture empties the vector before it
    // lets the keeper go.
    std::vector<WorkItem> dropped;
    int refuseFrom = -1;
    int status = 1;
    ConfigVersion context;
    WorkItem definition;
    Corporate corp;

private:
    Project project_;
    std::string name_;
};

class WorkItemTest : public PropertyTest {
protected:
    // The tables must exist before the items are stored, and the project before the keeper and the
    // items that refer to it. Each item is passed as the qualifier of the next, which gives the
    // chain Account, Owner, Street.
    void SetUp() override {
        PropertyTest::SetUp();
        for (const std::string& statement : keepertest::declarationTables(kProjectTableId)) run(statement);
        run(keepertest::propertyReferenceTable(kProjectTableId));
        project = Project(new ProjectDouble(kProjectTableId));
        keeper = ItemKeeper(new KeeperD(project, "System version k"));
        account = storedItem("Account", "Class", Item());
        owner = storedItem("Owner", "Attribute", account);
        street = storedItem("Street", "Attribute", owner);
    }
    void TearDown() override {
        // A work item and its properties object hold each other until the work item lets go.
        for (const WorkItem& made : workItems) {
            // Work items that are not present are passed over, for example one that has been
            // forgotten and is now kNotFetched.
            if (made.get()->stateWord() == ORB_proxy::kPresent) made.get()->clearCache();
        }
        workItems.clear();
        // clearCache hands a work item to dropWorkItem of its present keeper, so the loop above
        // fills dropped again. That is why dropped is emptied only here, and why the keeper may
        // not be released before the loop.
        KeeperD* k = keeperD(keeper);
        k->dropped.clear();
        k->definition = WorkItem();
        k->context = ConfigVersion();
        keeper = ItemKeeper();
        account = owner = street = Item();
        project = Project();
        PropertyTest::TearDown();
    }

    // ORB_proxy is a virtual base, from which static_cast cannot go down, hence the dynamic_cast.
    // For a keeper of another class the result is null, and the callers use it unchecked.
    static KeeperD* keeperD(const ItemKeeper& k) { return dynamic_cast<KeeperD*>(static_cast<ORB_proxy*>(k.get())); }

    Item storedItem(const char* name, const char* type, const Item& qualifier) {
        return keepertest::storeItem(project, name, type, qualifier);
    }

    // A new work item of the keeper, created (its row inserted).
    WorkItem declared(const Item& item, Item::Scope scope, const ItemKeeper& by) {
        // Passes workItems along, the vector from which TearDown clears the work items.
        return keepertest::createWorkItem(by, item, scope, workItems);
    }
    // In the rows a scope is a number: PhaseScope 1, PhaseRefScope 2, SystemScope 3 and FileScope
    // 4.
    WorkItem declared(const Item& item, Item::Scope scope = Item::PhaseScope) { return declared(item, scope, keeper); }

    // A "wrkitem7" row written directly.
    void insertRow(const OBID& id, const OBID& ownerId, const OBID& itemId, int scope, int reused, int created,
                   int updated) {
        // The row is described by WorkItem_proxy itself, so its layout follows the class. No work
        // item object comes into being here, so a test meets the identifier for the first time
        // when it reads.
        run(testsupport::DescribedRow(&WorkItem_proxy::describeColumns)
                .set("c_id", idText(id))
                .set("c_owner", idText(ownerId))
                .set("c_item", idText(itemId))
                .set("c_scope", scope)
                .set("c_reused", reused)
                .set("c_createtime", created)
                .set("c_updatetime", updated)
                .insert("wrkitem7"));
    }

    // The work items of the "wrkitem7" rows in fetch order.
    std::vector<WorkItem> workItemsOfTable() {
        DatabaseObject row;
        // The row needs its columns before selectRow, which takes from it what to select.
        WorkItem_proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from("wrkitem7");
        std::vector<WorkItem> read;
        while (db.fetch(query) == 0) {
            // One row object serves every fetch, so reading has to start again at its first field
            // each time.
            row.rewind();
            read.push_back(WorkItem_proxy::fromRow(row));
        }
        // The loop ends at the last row and also on an error, since both give something other than
        // 0; only the status tells them apart.
        EXPECT_GE(db.status(), 0) << raisedText();
        return read;
    }

    // Counts from the start of the trace, so tests take the count before a step and compare the
    // difference. Searching on from at + 1 keeps one statement from being found twice.
    int updatesOfWorkItems() const {
        const std::string text = trace();
        int found = 0;
        for (std::size_t at = text.find("UPDATE wrkitem7"); at != std::string::npos;
             at = text.find("UPDATE wrkitem7", at + 1)) {
            ++found;
        }
        return found;
    }

    Project project;
    ItemKeeper keeper;
    Item account;
    Item owner;
    Item street;
    std::vector<WorkItem> workItems;
};

TEST_F(WorkItemTest, ItsRowIsTheIdentifierThenOwnerItemScopeReuseAndTheTwoTimes) {
    DatabaseObject row;
    WorkItem_proxy::describeColumns(row);
    std::vector<std::string> columns;
    // Name and type number go into one text per column, so a changed order, name or type fails the
    // same comparison.
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"c_id 1", "c_owner 1", "c_item 1", "c_scope 10", "c_reused 10",
                                                 "c_createtime 12", "c_updatetime 12"}));
    // The base name comes without the table id; for the project of table id 7 it becomes
    // "wrkitem7".
    EXPECT_STREQ(WorkItem_proxy::tableBaseName(), "wrkitem");
}

TEST_F(WorkItemTest, ANewWorkItemLivesInTheTablesOfItsKeepersProjectAndIsStampedWhenCreated) {
    // The clock may move on while the work item is created, so the stamp is only required to lie
    // between a reading before and one after.
    const int32_t before = Date::now();
    const WorkItem w = declared(owner, Item::SystemScope);
    WorkItem_proxy* p = w.get();
    EXPECT_EQ(p->id().className, String("WorkItem"));
    EXPECT_EQ(p->id().extra, static_cast<uint32_t>(kProjectTableId));
    EXPECT_EQ(p->tableName(), String("wrkitem7"));
    EXPECT_EQ(p->tableOwner(), project->tableOwner());
    EXPECT_EQ(p->project(), project);
    EXPECT_EQ(p->owner(), keeper);
    EXPECT_EQ(p->itemKeeper(), keeper);
    EXPECT_EQ(p->item(), owner);
    EXPECT_EQ(p->reused(), 0);
    EXPECT_GE(p->createTime().seconds(), before);
    EXPECT_LE(p->createTime().seconds(), Date::now());
    EXPECT_EQ(p->updateTime(), p->createTime());
    const std::string created = std::to_string(p->createTime().seconds());
    // The 3 is SystemScope and the 0 the reuse count; both times are the one stamp taken at
    // creation.
    EXPECT_EQ(rows("c_id, c_owner, c_item, c_scope, c_reused, c_createtime, c_updatetime", "wrkitem7"),
              idText(p->id()) + "|" + idText(keeper.get()->id()) + "|" + idText(owner.get()->id()) + "|3|0|" + created +
                  "|" + created + "\n");
}

// The table id comes from the TableOwner passed in, 5, and not from the keeper's project, whose id
// is 7. The work item is never created, so no table "wrkitem5" is needed and both times stay at
// their empty value.
TEST_F(WorkItemTest, ANewWorkItemOfAClassRecordTakesTheTableOwnersTableId) {
    const TableOwner tables(5);
    const WorkItem w(new WorkItem_proxy(WorkItem_classInfo, tables, keeper, street, Item::FileScope));
    EXPECT_EQ(w.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(w.get()->id().className, String("WorkItem"));
    EXPECT_EQ(w.get()->id().extra, 5u);
    EXPECT_EQ(w.get()->tableName(), String("wrkitem5"));
    EXPECT_EQ(w.get()->item(), street);
    EXPECT_EQ(w.get()->scope(), Item::FileScope);
    EXPECT_EQ(w.get()->reused(), 0);
    EXPECT_EQ(w.get()->createTime(), Date());
    EXPECT_EQ(w.get()->updateTime(), Date());
}

// create() replaces the given times 100 and 200 with the current time but keeps the given
// identifier.
TEST_F(WorkItemTest, AWorkItemReadBackFromItsItemsFileGetsNewTimesWhenCreated) {
    const OBID id = newId("WorkItem");
    const WorkItem w(new WorkItem_proxy(id, keeper, owner, Item::FileScope, 100, 200));
    // Built here and not by declared, so the test itself has to add it to the work items that
    // TearDown clears.
    workItems.push_back(w);
    EXPECT_EQ(w.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(w.get()->createTime(), Date(100));
    EXPECT_EQ(w.get()->updateTime(), Date(200));
    const int32_t before = Date::now();
    ASSERT_EQ(w.get()->create(), 0) << raisedText();
    EXPECT_EQ(w.get()->id().compare(id), 0);
    EXPECT_GE(w.get()->createTime().seconds(), before);
    EXPECT_EQ(w.get()->updateTime(), w.get()->createTime());
}

// The row's numbers come back as typed values: scope 2 as PhaseRefScope, reuse count 3, and the
// times 1000 and 2000 as dates. Owner and item lead to the objects the fixture already holds.
TEST_F(WorkItemTest, AStoredRowIsReadIntoAWorkItemWithItsShortsAndDates) {
    const OBID id = newId("WorkItem");
    insertRow(id, keeper.get()->id(), owner.get()->id(), 2, 3, 1000, 2000);
    const std::vector<WorkItem> read = workItemsOfTable();
    ASSERT_EQ(read.size(), 1u);
    WorkItem_proxy* p = read[0].get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(p->id().compare(id), 0);
    EXPECT_EQ(p->owner(), keeper);
    EXPECT_EQ(p->item(), owner);
    EXPECT_EQ(p->scope(), Item::PhaseRefScope);
    EXPECT_EQ(p->reused(), 3);
    EXPECT_EQ(p->createTime(), Date(1000));
    EXPECT_EQ(p->updateTime(), Date(2000));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(WorkItemTest, AnIdentifierHeldByAnotherClassGivesNoWorkItem) {
    const OBID id = newId("WorkItem");
    // Occupies the identifier while the row is read. fromRow then meets an object that is no work
    // item and answers a null handle, and the row still counts as read.
    const PropertyObject other(new Bag_proxy(id));
    insertRow(id, keeper.get()->id(), owner.get()->id(), 1, 0, 0, 0);
    const std::vector<WorkItem> read = workItemsOfTable();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].isNull());
}

// Reads a row without naming WorkItem_proxy: the kind found under the class name describes the
// columns and makes the handle. Scope 4 and the times 5 and 6 only fill the row.
TEST_F(WorkItemTest, TheKeepersReadWorkItemsThroughTheirRowKind) {
    const RowKinds::Kind kind = RowKinds::find("WorkItem");
    ASSERT_TRUE(kind.isSet());
    const OBID id = newId("WorkItem");
    insertRow(id, keeper.get()->id(), street.get()->id(), 4, 0, 5, 6);
    DatabaseObject row;
    kind.describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("wrkitem7");
    ASSERT_EQ(db.fetch(query), 0) << raisedText();
    row.rewind();
    const WorkItem read = handleFromRow<WorkItem>(kind, row);
    // Only one row is fetched, so the query has not run to its end and has to be dropped by hand.
    db.dropQuery(query);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->id().compare(id), 0);
    EXPECT_EQ(read.get()->item(), street);
}

TEST_F(WorkItemTest, TheItemKeyIsTheItemOfTheWorkItemFetchedFirst) {
    const OBID id = newId("WorkItem");
    insertRow(id, keeper.get()->id(), account.get()->id(), 1, 0, 0, 0);
    // A handle made from the identifier alone reads nothing yet. itemKey has to fetch the row
    // before it can give the item, which the change to kPresent shows.
    const WorkItem w(id);
    ASSERT_EQ(w.get()->stateWord(), ORB_proxy::kNotFetched);
    KeyedValue<Item>* key = WorkItem_proxy::itemKey(w);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(w.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(key->value(), account);
    EXPECT_EQ(WorkItem_proxy::itemKey(WorkItem()), nullptr);
}

TEST_F(WorkItemTest, AWorkItemIsNamedByItsItemAndKeeperAndGivesTheItemsNameAndType) {
    const WorkItem w = declared(owner);
    EXPECT_EQ(w.get()->fullName(),
              String("Declaration of Item 'Owner' of type 'Attribute' qualified by 'Account' in System version k"));
    // The repository object's name stays the full name; the interface's name is the item's.
    EXPECT_EQ(w.get()->RepositoryObject_proxy::name(), w.get()->fullName());
    EXPECT_EQ(w.get()->name(), String("Owner"));
    EXPECT_EQ(w.get()->type(), ItemType("Attribute"));
    EXPECT_EQ(w.get()->qualifiedName('.'), String("Account.Owner"));
    // A null keeper is allowed and appears as "?" in the name.
    EXPECT_EQ(WorkItem_proxy::makeFullName(account, ItemKeeper()).text(),
              String("Declaration of Item 'Account' of type 'Class' in ?"));
}

// No row exists under this identifier, so the fetch behind these calls fails. They answer empty
// values, null handles or 0, and the failure shows only in the raised messages.
TEST_F(WorkItemTest, AWorkItemThatCannotBeFetchedAnswersItsDefaults) {
    const WorkItem gone(newId("WorkItem"));
    WorkItem_proxy* p = gone.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fullName(), String());
    EXPECT_EQ(p->name(), String());
    EXPECT_EQ(p->type(), ItemType());
    EXPECT_EQ(p->qualifiedName('/'), String());
    EXPECT_EQ(p->status(), 0);
    EXPECT_EQ(p->createTime(), Date());
    EXPECT_TRUE(p->item().isNull());
    EXPECT_TRUE(p->owner().isNull());
    EXPECT_TRUE(p->project().isNull());
    EXPECT_TRUE(p->corporate().isNull());
    EXPECT_TRUE(p->properties().isNull());
    EXPECT_EQ(p->tableOwner(), nullptr);
    EXPECT_FALSE(raised().empty());
}

// The corporate is set on the keeper alone, so the work item can only have it from there.
TEST_F(WorkItemTest, TheCorporateIsTheKeepers) {
    keeperD(keeper)->corp = Corporate(newId("Corporate"));
    const WorkItem w = declared(owner);
    EXPECT_EQ(w.get()->corporate(), keeperD(keeper)->corp);
}

// While the reuse count is 0 the status is the keeper's, here 2. Once the work item is reused the
// status is 4, although the keeper still says 2, and setProperty is refused.
TEST_F(WorkItemTest, AReusedWorkItemIsMarkedAndRefusesChangesWhateverItsKeeperSays) {
    keeperD(keeper)->status = 2;
    const WorkItem w = declared(owner);
    EXPECT_EQ(w.get()->status(), 2);
    EXPECT_EQ(w.get()->isChangeable(), 1);
    ASSERT_EQ(w.get()->addReuse(2), 0) << raisedText();
    EXPECT_EQ(w.get()->reused(), 2);
    EXPECT_EQ(w.get()->status(), 4);
    EXPECT_EQ(w.get()->isChangeable(), 0);
    EXPECT_EQ(w.get()->setProperty(String("doc"), String("text")), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112185, 112126}));
    EXPECT_EQ(rows("c_reused", "wrkitem7"), "2\n");
}

// At a count of 0 removeReuse succeeds without an UPDATE and the count does not go negative. After
// that addReuse(2) and one removeReuse write one UPDATE each, which makes two more and leaves a
// count of 1.
TEST_F(WorkItemTest, TakingOffAReuseWritesTheRowAndACountOfZeroIsLeftAlone) {
    const WorkItem w = declared(owner);
    const int updatesBefore = updatesOfWorkItems();
    EXPECT_EQ(w.get()->removeReuse(), 0);
    EXPECT_EQ(w.get()->reused(), 0);
    EXPECT_EQ(updatesOfWorkItems(), updatesBefore);
    ASSERT_EQ(w.get()->addReuse(2), 0);
    ASSERT_EQ(w.get()->removeReuse(), 0);
    EXPECT_EQ(w.get()->reused(), 1);
    EXPECT_EQ(updatesOfWorkItems(), updatesBefore + 2);
    EXPECT_EQ(rows("c_reused", "wrkitem7"), "1\n");
}

TEST_F(WorkItemTest, APropertyChangeStampsTheUpdateTimeIntoTheRow) {
    const WorkItem w(new WorkItem_proxy(newId("WorkItem"), keeper, owner, Item::PhaseScope, 100, 200));
    workItems.push_back(w);
    ASSERT_EQ(w.get()->insertRow(), 0) << raisedText();
    // Gives the row old times, so a current update time found there afterwards must have been
    // written by setProperty.
    run("UPDATE wrkitem7 SET c_createtime = 100, c_updatetime = 200");
    const int32_t before = Date::now();
    ASSERT_EQ(w.get()->setProperty(String("doc"), String("text")), 0) << raisedText();
    EXPECT_GE(w.get()->updateTime().seconds(), before);
    EXPECT_EQ(rows("c_createtime, c_updatetime", "wrkitem7"),
              std::to_string(w.get()->createTime().seconds()) + "|" + std::to_string(w.get()->updateTime().seconds()) +
                  "\n");
    EXPECT_EQ(w.get()->getPropertyValue(String("doc")), String("text"));
}

// An unchanged scope is settled before the keeper is asked, so even a keeper that would refuse it
// has no say.
TEST_F(WorkItemTest, TheSameScopeAsksNoKeeperAndWritesNothing) {
    const WorkItem w = declared(owner, Item::SystemScope);
    const int updatesBefore = updatesOfWorkItems();
    EXPECT_EQ(w.get()->setScope(Item::SystemScope), 0);
    EXPECT_EQ(keeperD(keeper)->checked, std::vector<Item::Scope>{});
    EXPECT_EQ(updatesOfWorkItems(), updatesBefore);
}

TEST_F(WorkItemTest, ANewScopeIsCarriedDownTheQualifiedDeclarationsOfTheSameKeeper) {
    const ItemKeeper other(new KeeperD(project, "System version o"));
    const WorkItem a = declared(account);
    const WorkItem o = declared(owner);
    const WorkItem s = declared(street);
    const WorkItem elsewhere = declared(owner, Item::PhaseScope, other);
    // The walk goes from Account to Owner to Street, and the keeper is asked once for each, hence
    // three checks. The declaration of Owner under the other keeper is not on that path.
    ASSERT_EQ(a.get()->setScope(Item::SystemScope), 0) << raisedText();
    EXPECT_EQ(keeperD(keeper)->checked, (std::vector<Item::Scope>{Item::SystemScope, Item::SystemScope,
                                                                    Item::SystemScope}));
    for (const WorkItem& w : {a, o, s}) EXPECT_EQ(w.get()->scope(), Item::SystemScope);
    EXPECT_EQ(elsewhere.get()->scope(), Item::PhaseScope);
    EXPECT_EQ(keeperD(other)->checked, std::vector<Item::Scope>{});
    // The rows stand in the order of creation, so the last one, still 1, belongs to the other
    // keeper's declaration.
    EXPECT_EQ(rows("c_scope", "wrkitem7"), "3\n3\n3\n1\n");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(WorkItemTest, ARefusedScopeEndsTheWalkAndKeepsTheScopesChangedBefore) {
    const WorkItem a = declared(account);
    const WorkItem o = declared(owner);
    const WorkItem s = declared(street);
    // The keeper refuses the scope from its third check on: the street's.
    keeperD(keeper)->refuseFrom = 2;
    // Account and Owner pass their checks and take the new scope before going on to what they
    // qualify. The refusal at Street comes back through both as -1, and neither scope is put back.
    EXPECT_EQ(a.get()->setScope(Item::SystemScope), -1);
    // From here the objects and their rows differ: these two answer SystemScope while their rows
    // still hold 1.
    EXPECT_EQ(a.get()->scope(), Item::SystemScope);
    EXPECT_EQ(o.get()->scope(), Item::SystemScope);
    EXPECT_EQ(s.get()->scope(), Item::PhaseScope);
    // Neither row was written: the owner's walk ended before its own update.
    EXPECT_EQ(rows("c_scope", "wrkitem7"), "1\n1\n1\n");

    // Three checks are already on record, so 0 makes the very next one fail. A work item refused
    // by its own check keeps its old scope.
    keeperD(keeper)->refuseFrom = 0;
    EXPECT_EQ(s.get()->setScope(Item::FileScope), -1);
    EXPECT_EQ(s.get()->scope(), Item::PhaseScope);
}

// The properties object is made at the first call and kept, so the second call answers the same
// one. It points back to its work item, which is the circle TearDown has to break.
TEST_F(WorkItemTest, TwoPropertiesCallsGiveOneObjectNamedAfterTheWorkItem) {
    const WorkItem w = declared(owner);
    const ItemProperties first = w.get()->properties();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(w.get()->properties(), first);
    EXPECT_EQ(first.get()->workItem(), w);
    EXPECT_EQ(first.get()->id().className, String("ItemProperties"));
    EXPECT_EQ(first.get()->fullName(), String("Properties for ") + w.get()->fullName());
}

// Follows properties() of a reference: it asks the keeper for its current context, then for the
// definition of the item in that context, and answers that definition's properties object. A
// missing context or definition gives a null handle.
TEST_F(WorkItemTest, AReferenceDropsItsPropertiesAndAnswersTheDefinitionsThroughTheKeepersContext) {
    const WorkItem definition = declared(owner, Item::PhaseScope, ItemKeeper(new KeeperD(project, "Phase d")));
    const WorkItem w = declared(owner);
    // Holding the first object to the end of the test keeps it in existence, so the later
    // comparison is made against a living object.
    const ItemProperties own = w.get()->properties();
    ASSERT_FALSE(own.isNull());
    ASSERT_EQ(w.get()->setScope(Item::PhaseRefScope), 0) << raisedText();
    // Without a current context there is no definition to ask for.
    EXPECT_TRUE(w.get()->properties().isNull());
    EXPECT_TRUE(keeperD(keeper)->asked.empty());

    keeperD(keeper)->context = ConfigVersion(new ContextD());
    // There is a context now but no definition, so the keeper is asked and answers null. This is
    // the first of the two questions counted below; the call without a context asked nothing.
    EXPECT_TRUE(w.get()->properties().isNull());
    keeperD(keeper)->definition = definition;
    const ItemProperties answered = w.get()->properties();
    EXPECT_EQ(answered, definition.get()->properties());
    EXPECT_NE(answered, own);
    ASSERT_EQ(keeperD(keeper)->asked.size(), 2u);
    EXPECT_EQ(keeperD(keeper)->asked[1].item, owner);
    EXPECT_EQ(keeperD(keeper)->asked[1].context, keeperD(keeper)->context);
}

// The result is 0 for equal and -1 for different, whichever side has more, so it gives no order to
// sort by.
TEST_F(WorkItemTest, DeclarationsCompareByObjectScopeAndPropertyValues) {
    const WorkItem a = declared(owner);
    const WorkItem b = declared(owner);
    const WorkItem refA = declared(account, Item::PhaseRefScope);
    const WorkItem refB = declared(account, Item::PhaseRefScope);
    const WorkItem other = declared(street, Item::SystemScope);
    EXPECT_EQ(a.get()->compareDeclaration(a), 0);
    EXPECT_EQ(a.get()->compareDeclaration(b), 0) << "no values on either side";
    // Both are references without a context, so neither finds a properties object, and that counts
    // as equal.
    EXPECT_EQ(refA.get()->compareDeclaration(refB), 0) << "no properties objects on either side";
    EXPECT_EQ(a.get()->compareDeclaration(refA), -1) << "another scope";
    EXPECT_EQ(a.get()->compareDeclaration(other), -1) << "another scope";
    EXPECT_EQ(a.get()->compareDeclaration(WorkItem()), -1);

    ASSERT_EQ(a.get()->setProperty(String("doc"), String("text")), 0) << raisedText();
    EXPECT_EQ(a.get()->compareDeclaration(b), -1) << "one value more";
    ASSERT_EQ(b.get()->setProperty(String("doc"), String("text")), 0) << raisedText();
    EXPECT_EQ(a.get()->compareDeclaration(b), 0) << "the same value";
    // "text" and "Text" differ, so values are compared with regard to case.
    ASSERT_EQ(b.get()->setProperty(String("doc"), String("Text")), 0) << raisedText();
    EXPECT_EQ(a.get()->compareDeclaration(b), -1) << "one differing value text";
    // Both sides now have one property with the value "text", so only the name, "note" against
    // "doc", can make the difference.
    ASSERT_EQ(b.get()->removeProperty(String("doc")), 0) << raisedText();
    ASSERT_EQ(b.get()->setProperty(String("note"), String("text")), 0) << raisedText();
    EXPECT_EQ(a.get()->compareDeclaration(b), -1) << "another name";

    // One reference finds a definition with properties, the other none.
    keeperD(keeper)->context = ConfigVersion(new ContextD());
    keeperD(keeper)->definition = a;
    const WorkItem refElsewhere =
        declared(account, Item::PhaseRefScope, ItemKeeper(new KeeperD(project, "System version o")));
    EXPECT_EQ(refA.get()->compareDeclaration(refElsewhere), -1) << "a properties object on one side only";
}

TEST_F(WorkItemTest, TheQualifiedDeclarationsAreTheKeepersWorkItemsOfTheItemsDirectlyQualified) {
    const WorkItem a = declared(account);
    const WorkItem o = declared(owner);
    declared(street);
    declared(owner, Item::PhaseScope, ItemKeeper(new KeeperD(project, "System version o")));
    const ORB_Sequence<WorkItem> found = a.get()->qualifiedDeclarations();
    // Only the Owner declared by the same keeper is found. Street is qualified by Owner and not by
    // Account, and the other Owner belongs to another keeper.
    ASSERT_EQ(found.length, 1u) << raisedText();
    EXPECT_EQ(found[0], o);
    EXPECT_EQ(o.get()->qualifiedDeclarations().length, 1u);
    // The condition in the trace shows that the selection is made by a join in the database and
    // not by going through the items in memory.
    EXPECT_NE(trace().find("item.c_qualifier = "), std::string::npos);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(WorkItemTest, AFailedJoinIsReportedAndAnswersNothing) {
    const WorkItem a = declared(account);
    declared(owner);
    // Takes away one side of the join only; the work item is already in memory and can still give
    // its full name for the message.
    run("DROP TABLE item7");
    EXPECT_EQ(a.get()->qualifiedDeclarations().length, 0u);
    ASSERT_FALSE(raisedLines().empty());
    // The report that names the work item comes last, so only the final line is compared.
    EXPECT_EQ(raisedLines().back(), "112159 630");
    EXPECT_NE(raisedText().find("The qualified declarations of Declaration of Item 'Account' of type 'Class' in "
                                "System version k could not be read from the database."),
              std::string::npos)
        << raisedText();
}

TEST_F(WorkItemTest, AForgottenWorkItemLeavesItsPresentKeeperAndReadsItsRowAgain) {
    const WorkItem w = declared(owner);
    const ItemProperties own = w.get()->properties();
    // Writes the count 1 to the row, so that the row and the cleared object can be told apart
    // further down.
    ASSERT_EQ(w.get()->addReuse(1), 0);
    w.get()->clearCache();
    ASSERT_EQ(keeperD(keeper)->dropped.size(), 1u);
    EXPECT_EQ(keeperD(keeper)->dropped[0], w);
    EXPECT_EQ(w.get()->stateWord(), ORB_proxy::kNotFetched);
    // reused() answers without fetching, so right after clearCache it gives the cleared 0 although
    // the row holds 1.
    EXPECT_EQ(w.get()->reused(), 0);
    // What the row holds now.
    run("UPDATE wrkitem7 SET c_scope = 4");
    // scope() is the call that fetches, so it sees the 4 written directly to the table. After it
    // reused() gives the row's 1 again.
    EXPECT_EQ(w.get()->scope(), Item::FileScope);
    EXPECT_EQ(w.get()->reused(), 1);
    EXPECT_EQ(w.get()->owner(), keeper);
    EXPECT_NE(w.get()->properties(), own);

    // A keeper not present is not asked to forget.
    keeperD(keeper)->dropped.clear();
    // Only the state word changes and the object stays as it was. It is set back right after
    // clearCache because this keeper was never stored and could not be fetched from a row.
    keeper.get()->setStateWord(ORB_proxy::kNotFetched);
    w.get()->clearCache();
    keeper.get()->setStateWord(ORB_proxy::kPresent);
    EXPECT_TRUE(keeperD(keeper)->dropped.empty());
}

// The property value sits in a table of its own, so destroy has to empty "propval7" as well as
// remove the work item's row.
TEST_F(WorkItemTest, DestroyingAWorkItemRemovesItsValuesAndRow) {
    const WorkItem w = declared(owner);
    ASSERT_FALSE(w.get()->properties().isNull());
    ASSERT_EQ(w.get()->setProperty(String("doc"), String("text")), 0) << raisedText();
    ASSERT_EQ(w.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "wrkitem7"), "");
    EXPECT_EQ(rows("c_name", "propval7"), "");
}

// A reference answers its definition's properties, so its own stored values have to go. The change
// travels from Account to Owner, and both lose their value row and end with scope 2.
TEST_F(WorkItemTest, BecomingAReferenceRemovesTheStoredValuesDownTheQualifiedDeclarations) {
    const WorkItem a = declared(account, Item::SystemScope);
    const WorkItem o = declared(owner, Item::SystemScope);
    for (const WorkItem& w : {a, o}) {
        ASSERT_EQ(w.get()->setProperty(String("doc"), String("text")), 0) << raisedText();
    }
    ASSERT_EQ(a.get()->setScope(Item::PhaseRefScope), 0) << raisedText();
    EXPECT_EQ(rows("c_name", "propval7"), "");
    EXPECT_EQ(rows("c_scope", "wrkitem7"), "2\n2\n");
}

// A work item must have an owner and an item, so a nil identifier in either column is fatal when
// the row is fetched and is not reported as an ordinary error.
TEST_F(WorkItemTest, ANilOwnerOrItemInAStoredRowEndsTheProcess) {
    struct Case {
        const char* column;
        bool nilOwner;
    } cases[] = {{"c_owner", true}, {"c_item", false}};
    for (const Case& c : cases) {
        const OBID id = newId("WorkItem");
        insertRow(id, c.nilOwner ? OBID::nil() : keeper.get()->id(), c.nilOwner ? owner.get()->id() : OBID::nil(), 1,
                  0, 0, 0);
        // The handle alone fetches nothing, so the process ends only inside the scope() call
        // below. EXPECT_DEATH runs that call in a child process, which lets the loop go on to the
        // second column.
        const WorkItem w(id);
        EXPECT_DEATH(w.get()->scope(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'") << c.column;
    }
}

}  // namespace
}  // namespace work_item_proxy_test
}  // namespace versiontest
