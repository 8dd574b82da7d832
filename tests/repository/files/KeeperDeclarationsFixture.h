// Test support for declaring, finding, copying, moving and removing declarations: the keepers'
// fixture with the project's rows turned on (items found and made in "item7"), the property
// item reference table of the project, a second project (table id 8) whose items the keepers
// make local, readers of the stored declarations and a messenger that keeps what it prints.
#pragma once

#include "tests/repository/files/KeeperFixture.h"

#include "base/Messenger.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "orb/ORB_admin.h"
#include "repository/CompItemRef.h"
#include "repository/Component.h"
#include "repository/Diagram.h"
#include "repository/File.h"
#include "repository/System.h"
#include "repository/files/RowKinds.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/project/System_proxy.h"
#include "tests/support/CapturingMessenger.h"

#include <map>
#include <string>
#include <vector>

namespace keepertest {

// The table id of the second project.
constexpr int kOtherTableId = 8;

// The row operations of the doubles of objects that are never stored.
#define KEEPERTEST_NOT_STORED(table)                      \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

// The statements that make the project's tables that the decomposition searches join: the
// phase-system links, systems, system-file links, files and component item references.
inline std::vector<std::string> decompositionTables(int tableId) {
    const std::string id = std::to_string(tableId);
    return {"CREATE TABLE phsyslink" + id + " (c_id VARCHAR(80), c_phasev VARCHAR(80), c_systemv VARCHAR(80), "
                                            "c_system VARCHAR(80))",
            "CREATE TABLE system" + id + " (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80))",
            "CREATE TABLE sysfilink" + id + " (c_id VARCHAR(80), c_systemv VARCHAR(80), c_filev VARCHAR(80), "
                                            "c_file VARCHAR(80))",
            "CREATE TABLE file" + id + " (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80), c_type VARCHAR(254))",
            "CREATE TABLE compitr" + id + " (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80), "
                                          "c_diagram VARCHAR(80), c_component VARCHAR(80))"};
}

// A system named by the test, of an item.
class SystemD : public System_proxy {
public:
    SystemD(std::string name, const Item& item)
        : ORB_proxy(newId("System"), kPresent), name_(std::move(name)), item_(item) {}
    const std::type_info& typeId() const override { return typeid(SystemD); }
    KEEPERTEST_NOT_STORED("system7")
    String fullName() override { return String(name_.c_str()); }
    Item item() override { return item_; }

private:
    std::string name_;
    Item item_;
};

// A file of a type in a system.
class FileD : public TestFile {
public:
    FileD(const char* type, const System& system)
        : ORB_proxy(newId("File"), kPresent), type_(type), system_(system) {}
    KEEPERTEST_NOT_STORED("file7")
    FileType type() override { return type_; }
    System system() override { return system_; }

private:
    FileType type_;
    System system_;
};

// A file version (no diagram) of a file.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(const File& file) : ORB_proxy(newId("FileVersion"), kPresent), file_(file) {}
    KEEPERTEST_NOT_STORED("filev7")
    File file() override { return file_; }

private:
    File file_;
};

// A diagram of a file in the project, keeping its declarations in "wrkitem7"; it counts the
// look-ups of a declaration by item.
class DiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    DiagramD(const Project& project, const File& file)
        : ORB_proxy(newId("Diagram"), kPresent), project_(project), file_(file) {}
    KEEPERTEST_NOT_STORED("filev7")
    Project project() override { return project_; }
    File file() override { return file_; }
    using ItemKeeper_proxy::findDeclaration;
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override {
        ++declarationsAsked;
        return ItemKeeper_proxy::findDeclaration(item, context);
    }

    int declarationsAsked = 0;

private:
    Project project_;
    File file_;
};

// A graph component with a number of connectors leaving and reaching it.
class NodeD : public Node_proxy {
public:
    NodeD(int out, int in) : ORB_proxy(newId("Node"), kPresent), out_(out), in_(in) {}
    KEEPERTEST_NOT_STORED("node7")
    ORB_Sequence<Connector> connectorsOut() override { return connectors(out_); }
    ORB_Sequence<Connector> connectorsIn() override { return connectors(in_); }

private:
    static ORB_Sequence<Connector> connectors(int count) {
        ORB_Sequence<Connector> all;
        for (int i = 0; i < count; ++i) all.at(all.length, 1);
        return all;
    }
    int out_;
    int in_;
};

// A component that is no graph component.
class CellD : public Cell_proxy {
public:
    CellD() : ORB_proxy(newId("Cell"), kPresent) {}
    KEEPERTEST_NOT_STORED("cell7")
};

// The tests' component item reference: a row of "compitr7" naming the item, the diagram and
// the component, read back as the double the test made for the row's identifier.
class RefD : public CompItemRef_proxy {
public:
    RefD(const Diagram& diagram, const Component& component)
        : ORB_proxy(newId("CompItemRef"), kPresent), diagram_(diagram), component_(component) {}
    KEEPERTEST_NOT_STORED("compitr7")
    Diagram diagram() override { return diagram_; }
    Component component() override { return component_; }

private:
    Diagram diagram_;
    Component component_;
};

inline void describeReferenceRow(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_item");
    row.addOBIDColumn("c_diagram");
    row.addOBIDColumn("c_component");
}

inline RepositoryObject heldReference(const DatabaseObject& row) {
    ORB_proxy* proxy = ORB_admin::findProxy(rowIdentifier(row));
    if (proxy == nullptr) return RepositoryObject();
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy->castTo(typeid(RepositoryObject_proxy))));
}

inline const RowKinds::Kind kReferenceKind{&describeReferenceRow, &heldReference};

using testsupport::CapturingMessenger;

class DeclarationTest : public KeeperTest {
protected:
    void SetUp() override {
        KeeperTest::SetUp();
        run(propertyReferenceTable(kProjectTableId));
        projectD->rows = true;
        // Saving a declaration's properties asks for this process's read lock.
        locks.held = {LockClientDouble::kFirstLock};
        createTables(kOtherTableId);
        otherD = new KeeperProject(kOtherTableId);
        otherD->rows = true;
        other = Project(otherD);
    }
    void TearDown() override {
        // Every stored declaration and its keeper hold each other: the work items let go.
        std::vector<ItemKeeper_proxy*> keepers{systemD, diagramD, savedD};
        for (const ItemKeeper& extra : extraKeepers) keepers.push_back(extra.get());
        for (ItemKeeper_proxy* keeper : keepers) {
            const ORB_Sequence<WorkItem> all = keeper->workItems().elements();
            for (int32_t i = 0; i < all.length; ++i) workItems.push_back(all[i]);
            keeper->clearCache();
        }
        extraKeepers.clear();
        other = Project();
        KeeperTest::TearDown();
    }

    // A keeper of the test's own beyond the fixture's, cleared at the end.
    template <class Keeper>
    ItemKeeper extraKeeper(Keeper* keeper) {
        extraKeepers.push_back(ItemKeeper(keeper));
        return extraKeepers.back();
    }

    // Whether a message of the stack holds part.
    static bool raisedWith(const std::string& part) {
        return raisedText().find(part) != std::string::npos;
    }

    // A row of table of OBID columns written directly.
    void insertIds(const char* table, const std::vector<std::pair<const char*, OBID>>& columns,
                   const char* typeColumn = nullptr, const char* type = nullptr) {
        DatabaseObject row;
        for (const auto& column : columns) row.add(column.first, column.second);
        if (typeColumn != nullptr) row.add(typeColumn, type);
        theDatabase().newInsert();
        theDatabase().insertInto(table);
        theDatabase().insertRow(row);
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // The stored declarations of keeper: item name to scope.
    std::map<std::string, int> stored(const ItemKeeper& keeper) {
        std::map<std::string, int> found;
        OBID item;
        short scope = 0;
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select("c_item", &item);
        db.select("c_scope", &scope);
        db.from("wrkitem7");
        db.where("c_owner = ", handleId(keeper));
        while (db.fetch(query) == 0) found[Item(item)->itemName().chars()] = scope;
        return found;
    }

    // The number of rows of table.
    int rowsOf(const char* table) {
        OBID id;
        int count = 0;
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select("c_id", &id);
        db.from(table);
        while (db.fetch(query) == 0) ++count;
        return count;
    }

    // The number of property values of workItem, and the text of one of them.
    static int valueCount(const WorkItem& workItem) {
        return workItem.get()->PropertyObject_proxy::properties().length;
    }
    static std::string valueOf(const WorkItem& workItem, const char* name) {
        return workItem.get()->getPropertyValue(String(name)).chars();
    }

    // Gives workItem the property name with text.
    static void setValue(const WorkItem& workItem, const char* name, const char* text) {
        ASSERT_EQ(workItem.get()->setProperty(String(name), String(text)), 0) << raisedText();
    }

    // A declaration kept for the tear-down's clearing.
    WorkItem kept(const WorkItem& workItem) {
        if (!workItem.isNull()) workItems.push_back(workItem);
        return workItem;
    }

    KeeperProject* otherD = nullptr;
    Project other;
    std::vector<ItemKeeper> extraKeepers;
};

}  // namespace keepertest
