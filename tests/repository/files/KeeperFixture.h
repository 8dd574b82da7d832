// Test support for the item finders and keepers: a project of table id 7 that answers the
// keepers' item questions (its counterpart of an item: the item itself when it is the
// project's, else the one the test maps it to) and records the by-name look-ups as given, or,
// once a test turns its rows on, finds and makes items in its real item table; test keepers
// after the three kinds of keeper (a system-version-like keeper with scopes 1 to 3 whose
// enclosing scope is a phase finder, a diagram-like keeper with scope 4 enclosed by it, which
// hands the other scopes to it, a saved-group-like keeper with every scope and no context,
// each with its kind's clash rule), a phase finder over the default item form whose keepers
// the test names, and a fixture over the property fixture's database with "wrkitem7" and
// "item7", stored items and declarations.
#pragma once

#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "repository/ConfigVersion.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/System.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include <map>
#include <string>
#include <vector>

namespace keepertest {

using namespace coretest;

// The table id of the keepers' project, and so of "wrkitem7" and "item7".
constexpr int kProjectTableId = 7;

inline OBID newId(const char* className, int tableId = kProjectTableId) {
    return OBID::create(className, kRunImplemId, static_cast<uint32_t>(tableId));
}

inline std::string idText(const OBID& id) {
    return id.asString().chars();
}

// The statements that make a project's tables of declarations: "wrkitem", "item" and
// "propval" followed by the table id.
inline std::vector<std::string> declarationTables(int tableId) {
    const std::string id = std::to_string(tableId);
    return {"CREATE TABLE wrkitem" + id +
                " (c_id VARCHAR(80) PRIMARY KEY, c_owner VARCHAR(80), c_item VARCHAR(80), "
                "c_scope SMALLINT, c_reused SMALLINT, c_createtime INTEGER, c_updatetime INTEGER)",
            "CREATE TABLE item" + id +
                " (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_type VARCHAR(254), "
                "c_qualifier VARCHAR(80), c_project VARCHAR(80), c_aliased VARCHAR(80))",
            "CREATE TABLE propval" + id +
                " (c_id VARCHAR(80) PRIMARY KEY, c_diagram VARCHAR(80), c_object VARCHAR(80), "
                "c_name VARCHAR(254), c_value_t SMALLINT, c_value_s LONG VARCHAR)"};
}

// The statement that makes a project's table of property item references, "propitr"
// followed by the table id.
inline std::string propertyReferenceTable(int tableId) {
    return "CREATE TABLE propitr" + std::to_string(tableId) +
           " (c_id VARCHAR(80) PRIMARY KEY, c_object VARCHAR(80), c_property VARCHAR(80), c_item VARCHAR(80), "
           "c_namebegin INTEGER, c_namelen INTEGER, c_scope INTEGER, c_itype VARCHAR(254), c_qual VARCHAR(80))";
}

// A new item of project, its row inserted.
inline Item storeItem(const Project& project, const char* name, const char* type, const Item& qualifier) {
    const Item item(new Item_proxy(Item_classInfo, project, qualifier, String(name), ItemType(type)));
    EXPECT_EQ(item.get()->insertRow(), 0) << raisedText();
    return item;
}

// A new declaration of item in by, its row inserted and the work item kept in made.
inline WorkItem createWorkItem(const ItemKeeper& by, const Item& item, Item::Scope scope,
                               std::vector<WorkItem>& made) {
    const WorkItem workItem(new WorkItem_proxy(by, item, scope));
    EXPECT_EQ(workItem.get()->create(), 0) << raisedText();
    made.push_back(workItem);
    return workItem;
}

// Where a test keeper's items file lies: the saver of history under the keeper directory
// directory for version; none while directory is empty.
struct SaverPlace {
    std::string directory;
    std::string history;
    std::string version = "v1";

    ItemSaver* make() const {
        if (directory.empty()) return nullptr;
        return new ItemSaver(String(directory.c_str()), String(history.c_str()), String(version.c_str()));
    }
};

// A configuration version, never stored.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    ContextD() : ORB_proxy(newId("ConfigVersion"), kPresent) {}
    String tableName() override { return String("configv7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
};

// A project of a table id: findItem records "name|type|qualifier id" and answers found;
// findQualifiedItem answers an item of this project itself, else its mapped counterpart, and
// counts its calls. With rows set, the four item look-ups work as the project's do over its
// "item" table: names cleaned, qualifiers translated into this project (made when missing by
// the creating forms), items made with their rows.
class KeeperProject : public ProjectDouble, public virtual ProjectCalls {
public:
    explicit KeeperProject(int tableId)
        : ORB_proxy(newId("Project", tableId), kPresent), ProjectDouble(tableId), tableId_(tableId) {}

    Item findItem(const String& name, const ItemType& type, Item qual) override {
        asked.push_back(std::string(name.chars()) + "|" + type.chars() + "|" + idText(handleId(qual)));
        return rows ? storedItem(name, type, qual) : found;
    }
    // The project has no configuration versions to follow a frozen version.
    int checkConfigVersions(const Version&, int) override { return 0; }
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override {
        if (!rows) return Item();
        String key;
        if (Item_proxy::checkName(name, key) != 0) return Item();
        const Item qualifier = qual.isNull() ? Item() : findCreateQualifiedItem(qual);
        if (!qual.isNull() && qualifier.isNull()) return Item();
        const Item present = findItem(name, type, qualifier);
        return present.isNull() ? madeItem(key, type, qualifier) : present;
    }
    Item findQualifiedItem(const Item& item) override {
        ++qualifiedAsked;
        if (item.isNull()) return Item();
        if (item->project().get() == this) return item;
        if (rows) return counterpart(item, false);
        auto mapped = counterparts.find(idText(handleId(item)));
        return mapped == counterparts.end() ? Item() : mapped->second;
    }
    Item findCreateQualifiedItem(const Item& item) override {
        ++qualifiedCreated;
        if (item.isNull()) return Item();
        if (item->project().get() == this) return item;
        return rows ? counterpart(item, true) : Item();
    }

    Item found;
    std::vector<std::string> asked;
    std::map<std::string, Item> counterparts;
    int qualifiedAsked = 0;
    int qualifiedCreated = 0;
    bool rows = false;

private:
    // The item of this project of the other project's item's name and type under the
    // counterpart of its qualifier, made when create is set.
    Item counterpart(const Item& item, bool create) {
        const Item qualifier = item->qualifier();
        const Item local = qualifier.isNull() ? Item() : create ? findCreateQualifiedItem(qualifier)
                                                                : findQualifiedItem(qualifier);
        if (!qualifier.isNull() && local.isNull()) return Item();
        const String name = item->itemName();
        const ItemType type = item->itemType();
        return create ? findCreateItem(name, type, local) : findItem(name, type, local);
    }
    // The row of (name, type, qualifier translated) in the item table, or null.
    Item storedItem(const String& name, const ItemType& type, const Item& qual) {
        String key;
        if (Item_proxy::checkName(name, key) != 0) return Item();
        const Item qualifier = qual.isNull() ? Item() : findQualifiedItem(qual);
        if (!qual.isNull() && qualifier.isNull()) return Item();
        DatabaseObject row;
        Item_proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from(("item" + std::to_string(tableId_)).c_str());
        db.where("c_name = ", key);
        db.where("and c_type = ", type);
        db.where("and c_qualifier = ", handleId(qualifier));
        if (db.execute(query) != 0) return Item();
        row.rewind();
        return Item_proxy::fromRow(row);
    }
    Item madeItem(const String& name, const ItemType& type, const Item& qualifier) {
        const Item item(new Item_proxy(Item_classInfo, Project(this), qualifier, name, type));
        return item.get()->insertRow() == 0 ? item : Item();
    }

    int tableId_;
};

// How a test keeper decides that a declaration clashes: never (a saved group version), when
// it declares the item with a scope other than 2 or, for scope 1, when its enclosing scope in
// its context defines the item (a system version), when it declares the item at all (a
// diagram).
enum class Clash { never, definition, declaration };

// A keeper of the tests' own, persistent (never stored) and named by the test: its project,
// status and current context are the test's, and its enclosing scope is enclosing when the
// context asked for is selecting (any context when selecting is null), else null. The scopes
// it takes are those from firstScope to lastScope (another is refused with an ERROR); it keeps
// those itself and hands the others to outer (none: an ERROR and null). A null enclosing
// finder makes it keep the keeper class's own answer (null). Its items file is where saver
// says (none by default).
class TestKeeper : public NeutralKeeper, public virtual RepositoryObject_proxy {
public:
    TestKeeper(const Project& project, std::string name, int firstScope, int lastScope)
        : ORB_proxy(newId("SystemVersion"), kPresent),
          RepositoryObject_proxy(id(), kPresent),
          NeutralKeeper(id()),
          project_(project),
          name_(std::move(name)),
          firstScope_(firstScope),
          lastScope_(lastScope) {}

    const std::type_info& typeId() const override { return typeid(TestKeeper); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(TestKeeper)) return this;
        void* keeper = ItemKeeper_proxy::castTo(type);
        return keeper != nullptr ? keeper : RepositoryObject_proxy::castTo(type);
    }
    void packObject(PackedObject& image) override { ItemKeeper_proxy::packObject(image); }
    String fullName() override { return String(name_.c_str()); }
    Corporate corporate() override { return Corporate(); }
    String tableName() override { return String("systemv7"); }
    TableOwner* tableOwner() override { return project_.isNull() ? nullptr : project_->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

    Project project() override { return project_; }
    int versionStatus() override { return status; }
    ConfigVersion currentContext() override { return context; }
    int checkScope(Item::Scope scope) override {
        if (takes(scope)) return 0;
        ExceptionHandler::instance().add(ERROR, String(("scope refused by " + name_).c_str()));
        return -1;
    }
    ItemKeeper declarationKeeper(Item::Scope scope) override {
        if (takes(scope)) return ItemKeeper(this);
        if (outer.isNull()) ExceptionHandler::instance().add(ERROR, "no keeper of the scope");
        return outer;
    }
    int declarationBlocked(const Item& item, Item::Scope scope) override {
        if (clash == Clash::never) return 0;
        const WorkItem own = findWorkItem(item);
        if (!own.isNull() && (clash == Clash::declaration || own->scope() != Item::PhaseRefScope)) return 1;
        if (clash == Clash::declaration || scope != Item::PhaseScope || context.isNull()) return 0;
        const ItemFinder outer = enclosingScope(context);
        return !outer.isNull() && !outer->findDefinition(item, context).isNull();
    }
    ItemSaver* newItemSaver() override { return saver.make(); }
    // The index as it is, which the tests look at without loading it.
    using ItemKeeper_proxy::workItemIndex;
    ItemFinder enclosingScope(const ConfigVersion& asked) override {
        if (enclosing.isNull()) return ItemKeeper_proxy::enclosingScope(asked);
        if (!selecting.isNull() && !(asked == selecting)) return ItemFinder();
        return enclosing;
    }

    int status = 1;
    ConfigVersion context;
    ItemFinder enclosing;
    ConfigVersion selecting;
    ItemKeeper outer;
    Clash clash = Clash::never;
    SaverPlace saver;

private:
    bool takes(int scope) const { return scope >= firstScope_ && scope <= lastScope_; }

    Project project_;
    std::string name_;
    int firstScope_;
    int lastScope_;
};

// A system version of the tests' own over the test system version, never stored: a version
// whose status (also its keeper's version status, working at 1 and 5) and current context are
// the test's, that
// may be changed while working (every right granted), and a keeper of scopes 1 to 3 in the
// project whose enclosing scope and system are the test's.
class SystemKeeperD : public TestSystemVersion {
public:
    SystemKeeperD(const Project& project, std::string name)
        : SystemKeeperD(newId("SystemVersion"), project, std::move(name)) {}

    String tableName() override { return String("systemv7"); }
    TableOwner* tableOwner() override { return project_.isNull() ? nullptr : project_->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    String fullName() override { return String(name_.c_str()); }

    Project project() override { return project_; }
    System system() override { return systemValue; }
    int status() override { return statusValue; }
    int versionStatus() override { return statusValue; }
    // Working (1) or activating (5).
    int isWorking() override { return statusValue == 1 || statusValue == 5 ? 1 : 0; }
    int isChangeable() override { return statusValue == 1 ? 1 : 0; }
    using TestSystemVersion::checkPermission;
    int checkPermission(int) override { return 0; }
    ConfigVersion currentContext() override { return context; }
    ItemFinder enclosingScope(const ConfigVersion&) override { return enclosing; }
    int checkScope(Item::Scope scope) override {
        if (scope >= Item::PhaseScope && scope <= Item::SystemScope) return 0;
        ExceptionHandler::instance().add(ERROR, String(("scope refused by " + name_).c_str()));
        return -1;
    }

    int statusValue = 1;
    ConfigVersion context;
    ItemFinder enclosing;
    System systemValue;

private:
    SystemKeeperD(const OBID& id, const Project& project, std::string name)
        : ORB_proxy(id, kPresent), TestSystemVersion(id), project_(project), name_(std::move(name)) {}

    Project project_;
    std::string name_;
};

// A phase finder of the tests' own over the finder's default item form: its keepers are the
// test's.
class PhaseFinder : public ItemFinder_proxy, public virtual RepositoryObject_proxy {
public:
    explicit PhaseFinder(const Project& project)
        : ORB_proxy(newId("PhaseVersion"), kPresent), RepositoryObject_proxy(id(), kPresent), project_(project) {}

    const std::type_info& typeId() const override { return typeid(PhaseFinder); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PhaseFinder)) return this;
        void* finder = ItemFinder_proxy::castTo(type);
        return finder != nullptr ? finder : RepositoryObject_proxy::castTo(type);
    }
    void packObject(PackedObject& image) override { ItemFinder_proxy::packObject(image); }
    String tableName() override { return String("phasev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

    Corporate corporate() override { return Corporate(); }
    Project project() override { return project_; }
    ORB_Sequence<ItemKeeper> keeperList() override {
        ORB_Sequence<ItemKeeper> list;
        for (const ItemKeeper& keeper : keepersGiven) *list.at(list.length, 1) = keeper;
        return list;
    }

    std::vector<ItemKeeper> keepersGiven;

private:
    Project project_;
};

class KeeperTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        createTables(kProjectTableId);
        projectD = new KeeperProject(kProjectTableId);
        project = Project(projectD);
        context = ConfigVersion(new ContextD());
        phase = ItemFinder(phaseD = new PhaseFinder(project));
        system = ItemKeeper(systemD = new TestKeeper(project, "System version s", 1, 3));
        systemD->enclosing = phase;
        systemD->selecting = context;
        systemD->context = context;
        diagram = ItemKeeper(diagramD = new TestKeeper(project, "Diagram d", 4, 4));
        systemD->clash = Clash::definition;
        diagramD->enclosing = ItemFinder(system.get());
        diagramD->selecting = context;
        diagramD->context = context;
        diagramD->outer = system;
        diagramD->clash = Clash::declaration;
        saved = ItemKeeper(savedD = new TestKeeper(project, "Saved group version g", 1, 4));
        account = storedItem("Account", "Class", Item());
        owner = storedItem("Owner", "Attribute", account);
        street = storedItem("Street", "Attribute", owner);
    }
    void TearDown() override {
        // The keepers' indexes hold their work items, which hold their keepers.
        for (TestKeeper* keeper : {systemD, diagramD, savedD}) keeper->clearCache();
        for (const WorkItem& made : workItems) {
            if (made.get()->stateWord() == ORB_proxy::kPresent) made.get()->clearCache();
        }
        workItems.clear();
        systemD->enclosing = diagramD->enclosing = ItemFinder();
        diagramD->outer = ItemKeeper();
        phaseD->keepersGiven.clear();
        projectD->found = Item();
        projectD->counterparts.clear();
        system = diagram = saved = ItemKeeper();
        phase = ItemFinder();
        account = owner = street = Item();
        context = ConfigVersion();
        project = Project();
        PropertyTest::TearDown();
    }

    void createTables(int tableId) {
        for (const std::string& statement : declarationTables(tableId)) run(statement);
    }

    Item storedItem(const char* name, const char* type, const Item& qualifier, const Project& in = Project()) {
        return storeItem(in.isNull() ? project : in, name, type, qualifier);
    }

    // A declaration of item in by, its row inserted; the keeper's index is left as it was.
    WorkItem declared(const Item& item, Item::Scope scope, const ItemKeeper& by) {
        return createWorkItem(by, item, scope, workItems);
    }

    // The number of statements in the SQL trace since mark that read from table.
    int readsOf(const char* table, std::size_t mark) const {
        const std::string text = traceSince(mark);
        const std::string wanted = std::string("FROM ") + table;
        int found = 0;
        for (std::size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) ++found;
        return found;
    }

    KeeperProject* projectD = nullptr;
    PhaseFinder* phaseD = nullptr;
    TestKeeper* systemD = nullptr;
    TestKeeper* diagramD = nullptr;
    TestKeeper* savedD = nullptr;
    Project project;
    ConfigVersion context;
    ItemFinder phase;
    ItemKeeper system;
    ItemKeeper diagram;
    ItemKeeper saved;
    Item account;
    Item owner;
    Item street;
    std::vector<WorkItem> workItems;
};

}  // namespace keepertest
