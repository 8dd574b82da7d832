// Item property references: their row, its restore by the table engine and its mandatory
// identifiers, creation with the store and its refusals, the keeper and declaration each
// context gives, the referred properties live and stored, status changes and snapshots with
// their copies, the referred object and item changed, the search by item and its sub-items,
// the full name and the item kind of the property reference lists, over the real database,
// the real property copy and the doubles of the file property reference fixture.
#include "FilePropRefFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertySet.h"
#include "repository/fileinfo/PIPropInfo.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/ItemPropRefChanger.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <string>
#include <vector>

namespace filestest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_property_reference_proxy_test {
namespace {

// The initializer registers the environment during static initialization, before any test starts.
// The constant exists to give that call a place to run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using Status = ItemPropertyReference::ItemPropRefStatus;

// The declarations of a keeper double by item, and the contexts it was asked in.
struct Declarations {
    // The context is recorded before the lookup, so a question about an undeclared item is counted
    // as well. An item without an entry gives a null WorkItem, the same answer as a keeper that
    // does not declare it.
    WorkItem find(const Item& item, const ConfigVersion& context) {
        asked.push_back(context);
        const auto found = byItem.find(item.get());
        return found == byItem.end() ? WorkItem() : found->second;
    }
    // Keyed by the address of the item's proxy: two handles to one proxy find the same entry, and
    // the entry itself does not keep the item alive.
    std::map<Item_proxy*, WorkItem> byItem;
    // One entry per call in calling order, repeats included, so comparing it with a one-element
    // vector also proves that the question was asked exactly once.
    std::vector<ConfigVersion> asked;
};

// A diagram version of a file, declaring the items a test sets.
class DiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    // The item keeper and the file version both declare it: a diagram of no project.
    Project project() override { return Project(); }
    // ORB_proxy is a virtual base, so this most derived class has to construct it and thereby
    // decides the identity: a "Diagram" of this run in the test table. The file is held by handle,
    // which forms a cycle once that file selects this diagram.
    explicit DiagramD(const File& file) : ORB_proxy(OBID::create("Diagram", kRunImplemId, kTableId), kPresent), file_(file) {}
    FILES_TEST_NOT_STORED("filev3")
    File file() override { return file_; }
    // Leaves the answer to the map a test fills, and so also records the context that
    // ItemPropertyReference passes through.
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override {
        return declarations.find(item, context);
    }

    Declarations declarations;

private:
    File file_;
};

// A system version as an item keeper, declaring the items a test sets.
class KeeperVersionD : public SystemVersionDouble {
public:
    // The virtual base ORB_proxy gets its identifier here and not from SystemVersionDouble, since
    // the most derived class constructs it.
    KeeperVersionD(const Project& project, const System& system, const Corporate& corp, const SecurityLevel& level)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kTableId), kPresent),
          SystemVersionDouble(project, system, corp, level) {}
    // Answers from the same kind of table as DiagramD, so system and file references can be tested
    // with one declaration.
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override {
        return declarations.find(item, context);
    }

    Declarations declarations;
};

// A system that selects, in each context a test sets, one version.
class SelectingSystemD : public SystemDouble {
public:
    explicit SelectingSystemD(const SecurityLevel& level)
        : ORB_proxy(OBID::create("System", kRunImplemId, kTableId), kPresent), SystemDouble(level) {}
    // A context without an entry gives a null version. The fixture enters only "first", which
    // makes "second" the context that selects nothing.
    SystemVersion selectedVersion(const ConfigVersion& context) override {
        const auto found = selected.find(context.get());
        return found == selected.end() ? SystemVersion() : found->second;
    }

    // Keyed by the address of the context's proxy. The mapped handles hold the selected versions
    // until TearDown clears the map.
    std::map<ConfigVersion_proxy*, SystemVersion> selected;
};

// A declaration of an item, with its values in "propval3"; it records the names asked of it.
class WorkItemD : public WorkItem_proxy {
public:
    // Creates the identifier once and delegates, so that both bases built by the private
    // constructor receive the same one.
    WorkItemD(const Item& item, int32_t updated) : WorkItemD(OBID::create("WorkItem", kRunImplemId, kTableId), item, updated) {}
    // Names the table SetUp creates and fills with this declaration's row, which a property change
    // updates.
    String tableName() override { return String("wrkitem3"); }
    TableOwner* tableOwner() override { return &owner_; }
    // Describes the row by the columns of RepositoryObject_proxy alone, although the fixture
    // creates "wrkitem3" with the whole WorkItem_proxy column list.
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    // Notes the name before the ordinary lookup, so names without a value are recorded too. The
    // star test uses this to tell properties asked for one by one from those taken in a full copy.
    PropertyValue findProperty(const String& name) override {
        looked.push_back(name.chars());
        return PropertyObject_proxy::findProperty(name);
    }

    std::vector<std::string> looked;

private:
    // The keeper is null: the declaration is reached through the doubles' maps and never from its
    // own side. "updated" becomes the time that referredUpdateTime is expected to return.
    WorkItemD(const OBID& id, const Item& item, int32_t updated)
        : RepositoryObject_proxy(id, kPresent), WorkItem_proxy(id, ItemKeeper(), item, Item::SystemScope, 0, updated) {}

    TableOwner owner_{static_cast<int>(kTableId)};
};

// A configuration, present and never stored: a versioned object that is neither a system nor
// a file.
class ConfigD : public Config_proxy {
public:
    // Delegates so that one identifier, created once, serves both ORB_proxy and Config_proxy.
    ConfigD() : ConfigD(OBID::create("Config", kRunImplemId, kTableId)) {}
    FILES_TEST_NOT_STORED("config3")
    const std::type_info& typeId() const override { return typeid(ConfigD); }

private:
    explicit ConfigD(const OBID& id) : ORB_proxy(id, kPresent), Config_proxy(id) {}
};

// An identifier of this run as the dump of another run holds it; the restore gives it this
// run's implementation id again, under which the fixture's objects live.
OBID otherRun(const OBID& id) {
    // Works on a copy and changes the implementation id alone. Class, table and the remaining
    // parts stay, so putting kRunImplemId back yields the original identifier, as the restore test
    // does.
    OBID dumped = id;
    dumped.implemId = 0x00050001u;
    return dumped;
}

// Update time of the fixture's declaration. The proxy and its row in "wrkitem3" both get it, so
// they agree whichever of them is read.
constexpr int32_t kDeclared = 4711;

// "name type" of each column of a class-wide column list.
std::vector<std::string> layoutOf(void (*describe)(DatabaseObject&)) {
    // Runs the column description on an empty row object, without the database, and lists the
    // fields in the order they were described. A field "c_id" of type 1 becomes "c_id 1", so a
    // changed name, type or position shows up in the comparison.
    DatabaseObject row;
    describe(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

// Builds one complete path from a reference to its properties: in context "first" the referred
// system selects the keeper, the keeper declares the item, and the declaration holds the values.
// In "second" the path already ends at the system. Tests vary one link of it at a time.
class ItemPropertyReferenceTest : public FilePropRefTest {
protected:
    void SetUp() override {
        FilePropRefTest::SetUp();
        // The table standing after the base set-up is replaced by one made from this class's own
        // column description, so inserts and reads in these tests use the same layout as the
        // class.
        run("DROP TABLE itpropref3");
        createReferenceTable("itpropref3");
        // Has to exist before newItem below, which inserts the item's row into it.
        run(testsupport::DescribedRow::createTable("item3", &Item_proxy::describeColumns));
        itemReferenceRecord = makeRecord("ItemPropertyReference", kAllActions);
        // Makes the property reference lists know this class as their item kind, which the test of
        // the member kinds reads back.
        ItemPropertyReference_proxy::joinPropertyReferenceLists();
        // Process-wide state that outlives the fixture object, which is why TearDown installs
        // nullptr again.
        PIPropInfo::installPropertySets();
        item = newItem("a", Item());
        // The raw pointer gives access to the double's own members, while the handle made from it
        // on the next line holds the object. It may be used only as long as that handle is set.
        keeperProxy = new KeeperVersionD(project, system, corp, level);
        keeper = SystemVersion(keeperProxy);
        systemProxy = new SelectingSystemD(level);
        referredSystem = System(systemProxy);
        // The one selection made: "first" leads to the keeper, every other context to a null
        // version.
        systemProxy->selected[first.get()] = keeper;
        declarationProxy = new WorkItemD(item, kDeclared);
        declaration = WorkItem(declarationProxy);
        // Closes the path from system to declaration. Tests that need a missing declaration use
        // the context "second" and leave this entry alone.
        keeperProxy->declarations.byItem[item.get()] = declaration;
        // Changing a property of the declaration touches its row.
        run(testsupport::DescribedRow::createTable("wrkitem3", &WorkItem_proxy::describeColumns));
        // The row carries the same identifier, item and update time as the double, so that an
        // update by c_id finds it.
        run(testsupport::DescribedRow(&WorkItem_proxy::describeColumns)
                .set("c_id", idText(declaration))
                .set("c_item", idText(item))
                .set("c_scope", 3)
                .set("c_updatetime", kDeclared)
                .insert("wrkitem3"));
        // The owner acts throughout; saving the copied properties asks for its read lock.
        client.hold(level, role("owner"));
        // Without this lock in the double, copying properties into the store could not get the
        // read lock it asks for.
        locks.held = {LockClientDouble::kFirstLock};
    }
    void TearDown() override {
        // The store and its reference name each other until they are unloaded.
        for (const ItemPropertyReference& made : made_) made.get()->unload();
        // Releases the handles only after each reference has been unloaded, since unloading goes
        // through them.
        made_.clear();
        PropertySet::install(nullptr);
        // keeperProxy and systemProxy point into objects held by the handles, so both maps must be
        // emptied before those handles are reset further down. Emptying them also drops their own
        // handles to the declaration and the keeper.
        keeperProxy->declarations.byItem.clear();
        systemProxy->selected.clear();
        declaration = WorkItem();
        referredSystem = System();
        keeper = SystemVersion();
        item = Item();
        itemReferenceRecord = ControlledClass();
        // Comes last, so that this fixture's objects are let go while what the base class set up
        // still stands.
        FilePropRefTest::TearDown();
    }

    // Takes the table name because the restore test needs a second table, "itpropref5", beside the
    // one used by the other tests.
    void createReferenceTable(const std::string& table) {
        run(testsupport::DescribedRow::createTable(table, &ItemPropertyReference_proxy::describeColumns));
    }

    // A stored item of the project, qualified by qualifier.
    Item newItem(const char* name, const Item& qualifier) {
        // A null qualifier makes an item at the top level. The row is inserted at once, since
        // references and searches go by stored items.
        const Item made(new Item_proxy(Item_classInfo, project, qualifier, String(name), ItemType("class")));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The item is returned even after a failed insert.
        EXPECT_EQ(made.get()->insertRow(), 0) << raisedText();
        return made;
    }

    // A new reference of the system version, not yet created.
    ItemPropertyReference newReference(const Versionable& object, const Item& of, const char* name = "r") {
        // Nothing is written yet: name, type, object and item live in the proxy alone until
        // create() is called. The object and the item may be null, which the refusal test relies
        // on.
        const ItemPropertyReference made(
            new ItemPropertyReference_proxy(String(name), String("t"), systemVersion, object, of));
        // Remembered even if it is never created, so that TearDown can unload it.
        made_.push_back(made);
        return made;
    }
    // Wraps the same proxy in a handle of the base type. Comparisons with referredObject() need
    // handles of this type.
    Versionable asVersionable(const System& s) { return Versionable(static_cast<Versionable_proxy*>(s.get())); }
    Versionable asVersionable(const File& f) { return Versionable(static_cast<Versionable_proxy*>(f.get())); }

    // A reference to the fixture's item in the referred system, created by the owner, its
    // "refProperties" set to names unless they are null.
    ItemPropertyReference createdReference(const char* names = nullptr, const char* name = "r") {
        // Creates first and sets the list afterwards, because the value is stored under the
        // reference's identifier. With null names no "refProperties" value exists at all, which
        // differs from an empty list.
        const ItemPropertyReference made = newReference(asVersionable(referredSystem), item, name);
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        if (names != nullptr) insertValue(made.get()->id(), "refProperties", names);
        return made;
    }

    // The names and values the store of ref holds, "name=value" each.
    std::vector<std::string> stored(const ItemPropertyReference& ref) {
        // Reads the copy in the store directly, whatever the status, whereas referredProperties()
        // chooses between the declaration and this copy. The store's order is kept, so the
        // comparisons check order as well.
        const ORB_Sequence<PropertyValue> values = ref.get()->propertyReferenceStore()->properties();
        std::vector<std::string> all;
        for (int32_t i = 0; i < values.length; ++i) {
            all.push_back(std::string(values[i]->propertyName().chars()) + "=" + values[i]->value().chars());
        }
        return all;
    }

    // Every later UPDATE of "itpropref3" fails in the engine.
    void refuseUpdates() {
        // A trigger refuses the statement inside the engine, so the code under test passes its own
        // checks and fails at the write itself. Reading and inserting still work.
        run("CREATE TRIGGER refusedItem BEFORE UPDATE ON itpropref3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Committed so that a rollback after the refused update does not take the trigger away
        // with it.
        run("COMMIT WORK");
    }

    ControlledClass itemReferenceRecord;
    Item item;
    KeeperVersionD* keeperProxy = nullptr;
    SystemVersion keeper;
    SelectingSystemD* systemProxy = nullptr;
    System referredSystem;
    WorkItemD* declarationProxy = nullptr;
    WorkItem declaration;

private:
    // Holds the references until TearDown, even when the local handle of a test is long gone.
    std::vector<ItemPropertyReference> made_;
};

TEST_F(ItemPropertyReferenceTest, ItsRowIsThePropertyReferenceColumnsThenStoreStatusObjectAndItem) {
    // Describes nine columns and compares them in order, the inherited ones first. The same
    // description serves to create the table, so a change here changes the stored layout.
    EXPECT_EQ(layoutOf(&ItemPropertyReference_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_name 5", "c_type 5", "c_systemv 1",
                                        "c_proprefst 1", "c_status 11", "c_refobject 1", "c_refitem 1"}));
    // The base name has no table number. Together with table 3 it gives the "itpropref3" used by
    // the fixture.
    EXPECT_STREQ(ItemPropertyReference_proxy::tableBaseName(), "itpropref");
}

TEST_F(ItemPropertyReferenceTest, ANewReferenceIsLiveAndCreatesItsStoreWithItself) {
    const ItemPropertyReference ref = createdReference();
    ItemPropertyReference_proxy* r = ref.get();
    EXPECT_STREQ(r->id().className.chars(), "ItemPropertyReference");
    EXPECT_EQ(r->id().extra, kTableId);
    EXPECT_EQ(r->tableName(), String("itpropref3"));
    EXPECT_EQ(r->tableOwner(), project.get()->tableOwner());
    // The first status of a new reference. In the row checked below it appears as 0.
    EXPECT_EQ(r->status(), ItemPropertyReference::live);
    const PropertyReferenceStore store = r->propertyReferenceStore();
    ASSERT_FALSE(store.isNull());
    EXPECT_EQ(store.get()->tableName(), String("proprefst3"));
    EXPECT_EQ(rows("c_name, c_systemv, c_proprefst, c_status, c_refobject, c_refitem", "itpropref3"),
              "r|" + idText(systemVersion) + "|" + idText(store) + "|0|" + idText(referredSystem) + "|" +
                  idText(item) + "\n");
    // The store's row names the reference just as the reference's row names the store, so each can
    // be found from the other.
    EXPECT_EQ(rows("c_id, c_propref", "proprefst3"), idText(store) + "|" + idText(ref) + "\n");

    // Read again from its row.
    r->unload();
    EXPECT_EQ(r->status(), ItemPropertyReference::live);
    EXPECT_EQ(r->propertyReferenceStore(), store);
    EXPECT_EQ(r->referredObject(), asVersionable(referredSystem));
    EXPECT_EQ(r->referredItem(), item);
    EXPECT_EQ(r->systemVersion(), systemVersion);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Each case leaves out one of the two mandatory handles. The checks come before the store is made,
// so a refused creation leaves neither row behind.
TEST_F(ItemPropertyReferenceTest, CreationRefusesAMissingObjectOrItemBeforeAnythingIsStored) {
    const struct {
        const char* what;
        Versionable object;
        Item of;
        std::string named;
    } cases[] = {
        {"no object", Versionable(), item, "Versionable no longer exists in the database."},
        {"no item", asVersionable(referredSystem), Item(), "Item no longer exists in the database."},
    };
    for (const auto& c : cases) {
        const ItemPropertyReference made = newReference(c.object, c.of);
        EXPECT_EQ(made.get()->create(), -1) << c.what;
        // Two messages in a fixed order: first the cause, naming the class of the missing object,
        // then the failed creation, naming the reference.
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112133 218"})) << c.what << "\n"
                                                                                       << raisedText();
        EXPECT_EQ(raised()[0].text, c.named) << c.what;
        EXPECT_NE(raised()[1].text.find(persistentObjectText(made.get()).chars()), std::string::npos)
            << raisedText();
        EXPECT_TRUE(made.get()->propertyReferenceStore().isNull()) << c.what;
        // Messages collect until cleared, so without this the second case would see four lines and
        // not two.
        ExceptionHandler::instance().clear();
    }
    EXPECT_EQ(rows("c_id", "itpropref3"), "");
    EXPECT_EQ(rows("c_id", "proprefst3"), "");
}

TEST_F(ItemPropertyReferenceTest, DestructionRemovesTheStoreWithItsValuesAndTheReference) {
    // With "*" the copy takes whatever the declaration holds, here x=1, so the store has a value
    // of its own that must go with it.
    const ItemPropertyReference ref = createdReference("*");
    insertValue(declaration.get()->id(), "x", "1");
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    ASSERT_EQ(stored(ref), std::vector<std::string>{"x=1"});
    EXPECT_EQ(ref.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "itpropref3"), "");
    EXPECT_EQ(rows("c_id", "proprefst3"), "");
    // Only the declaration's own value and the reference's list are left.
    EXPECT_EQ(rows("c_object", "propval3 WHERE c_object <> '" + idText(declaration) + "'"), "");
}

TEST_F(ItemPropertyReferenceTest, ADumpedTableRestoresAndReadsBack) {
    // A table of its own keeps the restored row apart from the fixture's table 3.
    createReferenceTable("itpropref5");
    // The last part, 5, is the table number, and from it the restored reference finds
    // "itpropref5". The identifier is written in the form of another run, as are all the others in
    // this record.
    const OBID dumped = otherRun(OBID::create("ItemPropertyReference", kRunImplemId, 5));
    const OBID store = OBID::create("PropertyReferenceStore", kRunImplemId, 5);
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&ItemPropertyReference_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_name", "from the dump")
                    .set("c_type", "kind")
                    .set("c_systemv", otherRun(systemVersion.get()->id()))
                    .set("c_proprefst", otherRun(store))
                    .set("c_status", 1)
                    .set("c_refobject", otherRun(file.get()->id()))
                    .set("c_refitem", otherRun(item.get()->id()))
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("itpropref5.tbl")));
    // Ends the open transaction before the restore pass begins its own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The pass lives in its own block, so it is over before the output is collected and the
        // restored row is read.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<ItemPropertyReference_proxy> restorer(5);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table itpropref5 ...\n");

    // The row must now be found under this run's implementation id. With the dumped id it would
    // not match the expected handles below.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    const ItemPropertyReference ref(id);
    ASSERT_FALSE(ref.isNull());
    EXPECT_EQ(ref.get()->name(), String("from the dump")) << raisedText();
    EXPECT_EQ(ref.get()->tableName(), String("itpropref5"));
    EXPECT_EQ(ref.get()->status(), ItemPropertyReference::stored);
    // Only the identifiers are compared, because the test never creates a store under this one.
    EXPECT_EQ(handleId(ref.get()->propertyReferenceStore()), store);
    EXPECT_EQ(ref.get()->referredObject(), asVersionable(file));
    EXPECT_EQ(ref.get()->referredItem(), item);
    EXPECT_EQ(ref.get()->systemVersion(), systemVersion);
}

TEST_F(ItemPropertyReferenceTest, ANilIdentifierInTheRowEndsTheProcess) {
    // In this style the child runs the test program afresh up to the death statement, and does not
    // just continue from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An identifier in valid form but without a row: these cases are about a nil value, so the
    // column merely has to be something other than "0".
    const std::string store = OBID::create("PropertyReferenceStore", kRunImplemId, kTableId).asString().chars();
    const struct {
        const char* column;
        std::string storeText;
        std::string objectText;
        std::string itemText;
    } cases[] = {
        {"c_proprefst", "0", idText(referredSystem), idText(item)},
        {"c_refobject", store, "0", idText(item)},
        {"c_refitem", store, idText(referredSystem), "0"},
    };
    // In each round exactly one of the three columns is "0" and the other two are filled, so the
    // death can be put down to that column.
    for (const auto& c : cases) {
        const OBID id = OBID::create("ItemPropertyReference", kRunImplemId, kTableId);
        run(testsupport::DescribedRow(&ItemPropertyReference_proxy::describeColumns)
                .set("c_id", id)
                .set("c_name", "r")
                .set("c_type", "t")
                .set("c_systemv", handleId(systemVersion))
                .set("c_proprefst", c.storeText)
                .set("c_refobject", c.objectText)
                .set("c_refitem", c.itemText)
                .insert("itpropref3"));
        // Asking for the status makes the proxy read its row, which is where the check takes
        // place. The pattern ends with the quoted column name, so dying over a different column
        // fails the test.
        EXPECT_DEATH(ItemPropertyReference(id)->status(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'")
            << c.column;
    }
}

// The type of the referred object decides the way to the keeper: a system's selected version is
// the keeper itself, a file's selected version is one only if it is a diagram, and any other
// object has none. Each way without a keeper ends in a null handle and raises no message.
TEST_F(ItemPropertyReferenceTest, TheKeeperIsWhatTheReferredSystemOrFileSelectsInTheContext) {
    const File diagramFile(new FileD("d", project));
    auto* diagramProxy = new DiagramD(diagramFile);
    const FileVersion diagram(diagramProxy);
    // The handle gives the general file type, so the cast is needed to reach the double's own
    // selection map.
    dynamic_cast<FileD*>(diagramFile.get())->selected[first.get()] = diagram;
    const struct {
        const char* what;
        Versionable object;
        const ConfigVersion& context;
        ItemKeeper_proxy* expected;
    } cases[] = {
        {"a system in a context that selects a version", asVersionable(referredSystem), first, keeperProxy},
        {"a system in a context that selects none", asVersionable(referredSystem), second, nullptr},
        {"a file whose selected version is a diagram", asVersionable(diagramFile), first, diagramProxy},
        {"a file whose selected version is no diagram", asVersionable(file), first, nullptr},
        {"a configuration, neither system nor file", Versionable(new ConfigD()), first, nullptr},
    };
    for (const auto& c : cases) {
        // The references are not created, so the keeper is worked out from the constructor's
        // values without a row.
        const ItemPropertyReference ref = newReference(c.object, item);
        // Compares proxy addresses: the very version that was selected must come back, and nullptr
        // stands for a null handle.
        EXPECT_EQ(ref.get()->referredItemKeeper(c.context).get(), c.expected) << c.what;
    }
    // The diagram's declaration of the item is the referred work item.
    diagramProxy->declarations.byItem[item.get()] = declaration;
    const ItemPropertyReference toDiagram = newReference(asVersionable(diagramFile), item);
    EXPECT_EQ(toDiagram.get()->referredWorkItem(first), declaration);
    // A single entry: finding the keepers in the loop above never asked for a declaration, and
    // referredWorkItem asked once, with the caller's context.
    EXPECT_EQ(diagramProxy->declarations.asked, std::vector<ConfigVersion>{first});
    // The file selects the diagram and the diagram holds the file. Emptying the selection breaks
    // this cycle.
    dynamic_cast<FileD*>(diagramFile.get())->selected.clear();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemPropertyReferenceTest, ALiveReferencePassesTheDeclarationsPropertiesItsListNames) {
    // "missing" has no value in the declaration and is passed over without a message, while "c"
    // has one but is not listed. What remains is "a" and "b".
    const ItemPropertyReference ref = createdReference("a missing b");
    insertValue(declaration.get()->id(), "a", "1");
    insertValue(declaration.get()->id(), "b", "2");
    insertValue(declaration.get()->id(), "c", "3");
    EXPECT_EQ(namesOf(ref.get()->referredProperties(first)), (std::vector<std::string>{"a", "b"})) << raisedText();
    // The expected pointer is converted to the base type first, because the address of a base
    // within the object may differ from that of the object.
    EXPECT_EQ(ref.get()->referredObject(first).get(), static_cast<PropertyObject_proxy*>(declarationProxy));
    EXPECT_EQ(ref.get()->referredUpdateTime(first), Date(kDeclared));
    // A context that selects no keeper gives no declaration.
    EXPECT_EQ(ref.get()->referredProperties(second).length, 0);
    EXPECT_TRUE(ref.get()->referredObject(second).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The path stops at the file, since its selected version cannot declare items. The star list shows
// that the empty result comes from the missing keeper and not from an empty list.
TEST_F(ItemPropertyReferenceTest, AFileWhoseSelectedVersionIsNoDiagramGivesNoPropertiesAndNoUpdateTime) {
    const ItemPropertyReference ref = newReference(asVersionable(file), item);
    ASSERT_EQ(ref.get()->create(), 0) << raisedText();
    insertValue(ref.get()->id(), "refProperties", "*");
    EXPECT_TRUE(ref.get()->referredItemKeeper(first).isNull());
    EXPECT_EQ(ref.get()->referredProperties(first).length, 0);
    EXPECT_EQ(ref.get()->referredUpdateTime(first), Date(0));
    // Keeper, properties and update time were all asked for, yet together they raise one message,
    // which names the reference.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112269 371"});
    EXPECT_NE(raised().back().text.find(persistentObjectText(ref.get()).chars()), std::string::npos)
        << raisedText();
}

// The list names "a" and "b" but the declaration first has only "a", so the growth of the store
// from one value to two shows when a copy was taken.
TEST_F(ItemPropertyReferenceTest, EachStatusChangeTakesAFreshCopyWhateverTheNewStatus) {
    const ItemPropertyReference ref = createdReference("a b");
    insertValue(declaration.get()->id(), "a", "1");
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    EXPECT_EQ(ref.get()->status(), ItemPropertyReference::stored);
    EXPECT_EQ(rows("c_status", "itpropref3"), "1\n");
    EXPECT_EQ(stored(ref), std::vector<std::string>{"a=1"});

    // A stored reference passes its copy, not what the declaration holds now.
    ASSERT_EQ(declaration.get()->setProperty(String("b"), String("2")), 0) << raisedText();
    // The declaration now holds "b" too, but the status is stored, so the answer comes from the
    // copy made before.
    EXPECT_EQ(namesOf(ref.get()->referredProperties(first)), std::vector<std::string>{"a"});

    // Back to live: the store is replaced all the same.
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::live, first), 0) << raisedText();
    EXPECT_EQ(stored(ref), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(namesOf(ref.get()->referredProperties(first)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows("c_status", "itpropref3"), "0\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemPropertyReferenceTest, SettingTheStatusItHasWritesNothingAndLeavesTheStore) {
    const ItemPropertyReference ref = createdReference("a");
    insertValue(declaration.get()->id(), "a", "1");
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    ASSERT_EQ(declaration.get()->setProperty(String("a"), String("9")), 0) << raisedText();
    // Taken after the property change, so that change's own statements are not counted among those
    // searched below.
    const std::size_t before = trace().size();
    EXPECT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    const std::string since = traceSince(before);
    EXPECT_EQ(since.find("UPDATE"), std::string::npos) << since;
    EXPECT_EQ(since.find("INSERT"), std::string::npos) << since;
    EXPECT_EQ(since.find("DELETE"), std::string::npos) << since;
    // The declaration already says 9. The old 1 in the store proves that the call with an
    // unchanged status made no new copy.
    EXPECT_EQ(stored(ref), std::vector<std::string>{"a=1"});
}

// The list "a * b" is worked through from the left: "a" is looked up by name, "*" then takes all
// properties, and the rest is not read. The store ends with a=1 once, and with c=3, which the list
// does not name.
TEST_F(ItemPropertyReferenceTest, TheStarCopiesEverythingAndEndsTheList) {
    const ItemPropertyReference ref = createdReference("a * b");
    insertValue(declaration.get()->id(), "a", "1");
    insertValue(declaration.get()->id(), "c", "3");
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    EXPECT_EQ(stored(ref), (std::vector<std::string>{"a=1", "c=3"}));
    // "a" was copied first and replaced by the full copy; "b" was never asked for.
    EXPECT_EQ(declarationProxy->looked, std::vector<std::string>{"a"});
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemPropertyReferenceTest, ASnapshotRefreshesOnlyAStoredReference) {
    const ItemPropertyReference ref = createdReference("a");
    // Live: refused with two messages.
    EXPECT_EQ(ref.get()->snapshot(first), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112270 343", "112254 344"})) << raisedText();
    ExceptionHandler::instance().clear();

    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    // The list names "a", which the declaration does not have yet, so the status change succeeds
    // with an empty copy.
    EXPECT_EQ(stored(ref), std::vector<std::string>{});
    ASSERT_EQ(declaration.get()->setProperty(String("a"), String("1")), 0) << raisedText();
    ASSERT_EQ(ref.get()->snapshot(first), 0) << raisedText();
    EXPECT_EQ(stored(ref), std::vector<std::string>{"a=1"});
    // In a context without declaration the copy is emptied.
    ASSERT_EQ(ref.get()->snapshot(second), 0) << raisedText();
    EXPECT_EQ(stored(ref), std::vector<std::string>{});
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemPropertyReferenceTest, AReferenceReadWithAnUndefinedStatusRefusesASnapshotAndPassesItsCopy) {
    const ItemPropertyReference ref = createdReference("a");
    insertValue(declaration.get()->id(), "a", "1");
    ASSERT_EQ(ref.get()->status(ItemPropertyReference::stored, first), 0) << raisedText();
    for (int status : {2, 7}) {
        // Written by SQL past the object, since the row is to hold a number that the status type
        // does not define. The object must be unloaded afterwards, or it would go on answering
        // with the status it has in memory.
        run("UPDATE itpropref3 SET c_status = " + std::to_string(status));
        ref.get()->unload();
        // The number comes back as it was read, neither refused nor mapped to a defined status.
        EXPECT_EQ(static_cast<int>(ref.get()->status()), status);
        EXPECT_EQ(ref.get()->snapshot(first), -1) << status;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112270 343", "112254 344"})) << raisedText();
        ExceptionHandler::instance().clear();
        EXPECT_EQ(namesOf(ref.get()->referredProperties(first)), std::vector<std::string>{"a"}) << status;
    }
}

TEST_F(ItemPropertyReferenceTest, AReferenceWithoutStoreTakesNoCopyIsNotDestroyedAndChangesNoStatus) {
    // Never created, so it has no store. The three calls that need one each return -1 and not a
    // crash on the null handle.
    const ItemPropertyReference ref = newReference(asVersionable(referredSystem), item);
    EXPECT_EQ(ref.get()->snapshot(first), -1);
    // The same two messages as for a live reference in the snapshot test.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112270 343", "112254 344"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112140 234"}) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->status(ItemPropertyReference::stored, first), -1);
    EXPECT_EQ(raisedLines().back(), "112164 318") << raisedText();
}

TEST_F(ItemPropertyReferenceTest, AStatusChangeNeedsTheStatusChangeRightAndAFailedStoreIsRolledBack) {
    const ItemPropertyReference ref = createdReference("a");
    insertRight(Controlled(static_cast<Controlled_proxy*>(ref.get())), "A", 0, 0x200);
    // Makes the reference read its row again, so that the right just inserted is taken into
    // account.
    ref.get()->unload();
    client.clear();
    client.hold(level, role("A"));
    EXPECT_EQ(ref.get()->status(ItemPropertyReference::stored, first), -1);
    // The only message: the call ends at the rights check and does not go on to the store or the
    // row.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"}) << raisedText();
    ExceptionHandler::instance().clear();
    client.clear();

    // Set up after the rights check, so the first refusal cannot have come from the trigger. The
    // owner acts again from here, which leaves the failed write as the cause.
    refuseUpdates();
    client.hold(level, role("owner"));
    EXPECT_EQ(ref.get()->status(ItemPropertyReference::stored, first), -1);
    EXPECT_EQ(raisedLines().back(), "112164 318") << raisedText();
    ExceptionHandler::instance().clear();
    // The object in memory must agree with the row after the rollback. Otherwise it would call
    // itself stored while the database says 0.
    EXPECT_EQ(ref.get()->status(), ItemPropertyReference::live);
    EXPECT_EQ(rows("c_status", "itpropref3"), "0\n");
}

TEST_F(ItemPropertyReferenceTest, TheReferredObjectChangesWithItsChecksAndTheItemWithout) {
    const ItemPropertyReference ref = createdReference();
    const std::size_t before = trace().size();
    // The object it already has is accepted with 0 and without an UPDATE.
    EXPECT_EQ(ref.get()->setReferredObject(asVersionable(referredSystem)), 0) << raisedText();
    EXPECT_EQ(traceSince(before).find("UPDATE"), std::string::npos);

    systemVersionProxy->frozen = true;
    EXPECT_EQ(ref.get()->setReferredObject(asVersionable(file)), -1);
    EXPECT_EQ(raisedLines().back(), "112124 289") << raisedText();
    ExceptionHandler::instance().clear();
    // The system version is still frozen, yet the first message is that of the missing object,
    // followed by the failed change.
    EXPECT_EQ(ref.get()->setReferredObject(Versionable()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112124 289"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(rows("c_refobject", "itpropref3"), idText(referredSystem) + "\n");

    systemVersionProxy->frozen = false;
    EXPECT_EQ(ref.get()->setReferredObject(asVersionable(file)), 0) << raisedText();
    EXPECT_EQ(rows("c_refobject", "itpropref3"), idText(file) + "\n");

    // The item changes even in a system version that may not change.
    systemVersionProxy->frozen = true;
    const Item other = newItem("b", Item());
    // Succeeds under the same frozen flag that stopped setReferredObject above, so a caller that
    // must respect it has to check for itself.
    EXPECT_EQ(ref.get()->setReferredItem(other), 0) << raisedText();
    EXPECT_EQ(rows("c_refitem", "itpropref3"), idText(other) + "\n");
    EXPECT_EQ(ref.get()->referredItem(), other);
}

// The item qualifies "b" and "b" qualifies "c", so the search has to descend two levels. The
// references are created in another order than the expected one, which shows that the result does
// not follow creation: child, grandchild, then the item itself.
TEST_F(ItemPropertyReferenceTest, TheReferencesToAnItemComeAfterThoseToTheItemsItQualifies) {
    const Item child = newItem("b", item);
    const Item grandchild = newItem("c", child);
    const Item unrelated = newItem("d", Item());
    const ItemPropertyReference toItem = createdReference(nullptr, "to item");
    const ItemPropertyReference toGrandchild = newReference(asVersionable(referredSystem), grandchild, "to grandchild");
    const ItemPropertyReference toChild = newReference(asVersionable(referredSystem), child, "to child");
    const ItemPropertyReference toUnrelated = newReference(asVersionable(referredSystem), unrelated, "unrelated");
    for (const ItemPropertyReference& r : {toGrandchild, toChild, toUnrelated}) {
        ASSERT_EQ(r.get()->create(), 0) << raisedText();
    }
    const ORB_Sequence<ItemPropertyReference> found = ItemPropertyReference_proxy::findByItem(item);
    std::vector<std::string> names;
    for (int32_t i = 0; i < found.length; ++i) names.push_back(found[i].get()->name().chars());
    EXPECT_EQ(names, (std::vector<std::string>{"to child", "to grandchild", "to item"}));
    // An item that qualifies nothing yields just its own reference, and none from the other tree.
    EXPECT_EQ(ItemPropertyReference_proxy::findByItem(unrelated).length, 1);
    EXPECT_TRUE(raised().empty()) << raisedText();

    // A null item gives an empty sequence like a search without hits. The message is what tells
    // the two apart.
    EXPECT_EQ(ItemPropertyReference_proxy::findByItem(Item()).length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
}

TEST_F(ItemPropertyReferenceTest, AFailedSearchNamesWhatItLookedFor) {
    run("DROP TABLE itpropref3");
    // With its table gone the search fails in the engine but still returns an empty sequence, so a
    // caller has to look at the messages to notice.
    EXPECT_EQ(ItemPropertyReference_proxy::findByItem(item).length, 0);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 412") << raisedText();
    EXPECT_NE(raised().back().text.find("item property references"), std::string::npos) << raisedText();
}

TEST_F(ItemPropertyReferenceTest, TheNameTellsTheItemTheObjectAndTheSystemVersion) {
    const ItemPropertyReference ref = newReference(asVersionable(file), item);
    const std::string expected = std::string("Item property reference to ") + item.get()->fullName().chars() +
                                 " of a in System version";
    // The member and the static function must give the same text, so the name can also be built
    // from the three handles where no reference exists.
    EXPECT_EQ(ref.get()->fullName(), String(expected.c_str()));
    EXPECT_EQ(ItemPropertyReference_proxy::fullName(item, asVersionable(file), systemVersion),
              String(expected.c_str()));
}

TEST_F(ItemPropertyReferenceTest, TheListsReadItemReferencesAsThisClassAndKeepTheirFileKind) {
    const PropertyReferenceList_proxy::MemberKind files = PropertyReferenceList_proxy::fileMemberKind();
    const PropertyReferenceList_proxy::MemberKind items = PropertyReferenceList_proxy::itemMemberKind();
    // Compares function pointers, so it proves that the lists read item members with this class's
    // columns and that joining has not replaced the file kind.
    EXPECT_EQ(items.describeColumns, &ItemPropertyReference_proxy::describeColumns);
    EXPECT_EQ(files.describeColumns, &FilePropertyReference_proxy::describeColumns);
}

TEST_F(ItemPropertyReferenceTest, ItsChangerIsTheReferenceItselfAndReadsItsItemFromTheRow) {
    const ItemPropertyReference ref = createdReference();
    // Drops what the object holds in memory, so that the changer's answer about the item has to
    // come from the row.
    ref.get()->clearCache();
    ItemPropRefChanger changer(ref.get()->id());
    const RepositoryObject asObject = objectHandle(ref.get());
    // One object plays all three roles: what is changed, what is locked and what holds the
    // reference.
    EXPECT_EQ(changer.source(), asObject);
    EXPECT_EQ(changer.lockTarget(), asObject);
    EXPECT_EQ(changer.target(), asObject);
    EXPECT_EQ(changer.referencedItem(), item) << "read from the row again";
    const std::string expected = std::string(ref.get()->fullName().chars()) + " referring " + item.get()->fullName().chars();
    EXPECT_EQ(changer.description(), String(expected.c_str()));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ItemPropertyReferenceTest, ItsChangerRenamesExactlyAsItRetargets) {
    const ItemPropertyReference ref = createdReference();
    const Item other = newItem("b", Item());
    ItemPropRefChanger changer(ref.get()->id());
    struct Case {
        // The lambdas capture nothing and so convert to plain function pointers, which lets one
        // loop run all the ways of changing. The renames pass different names and flags to show
        // that neither affects the result.
        const char* what;
        int (*change)(ItemPropRefChanger&, const Item&);
    } cases[] = {
        {"retarget", [](ItemPropRefChanger& c, const Item& to) { return c.retarget(to); }},
        {"rename", [](ItemPropRefChanger& c, const Item& to) { return c.rename(to, String("  any name"), 1); }},
        {"rename without reuse", [](ItemPropRefChanger& c, const Item& to) { return c.rename(to, String(), 0); }},
    };
    for (const Case& c : cases) {
        // Puts the first item back before each case. Without it the later cases would start with
        // "other" already in the row and would pass without changing anything.
        ASSERT_EQ(changer.retarget(item), 0) << raisedText();
        const std::string before = rows("c_name, c_type, c_refobject", "itpropref3");
        EXPECT_EQ(c.change(changer, other), 0) << c.what << raisedText();
        EXPECT_EQ(rows("c_refitem", "itpropref3"), idText(other) + "\n") << c.what;
        // Name, type and referred object stay as they were, so the name given to rename, "  any
        // name" included, is not written to the reference.
        EXPECT_EQ(rows("c_name, c_type, c_refobject", "itpropref3"), before) << c.what;
        EXPECT_EQ(changer.referencedItem(), other) << c.what;
    }
}

TEST_F(ItemPropertyReferenceTest, ItsChangerFailsWithTheUpdateThatFailed) {
    const ItemPropertyReference ref = createdReference();
    const Item other = newItem("b", Item());
    ItemPropRefChanger changer(ref.get()->id());
    refuseUpdates();
    EXPECT_EQ(changer.rename(other, String("b"), 0), -1);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    // After the failed rename the second change has to start from the row again and not from
    // values still in memory.
    ref.get()->clearCache();
    EXPECT_EQ(changer.retarget(other), -1);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    // Neither attempt left a trace: the row still names the first item.
    EXPECT_EQ(rows("c_refitem", "itpropref3"), idText(item) + "\n");
}

}  // namespace
}  // namespace item_property_reference_proxy_test
}  // namespace filestest
