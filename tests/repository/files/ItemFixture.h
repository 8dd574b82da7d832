// Test support for the items: a project of table id 12 over the core's project double that
// records the look-ups handed to it and counts its stores; doubles of the classes whose rows
// the items' queries read through their row kinds (work items, system versions, file
// versions with their files, nodes) and of a phase version; one row kind of the tests' own
// for all four ("c_id" and "c_label", the object the test made for the identifier); and a
// fixture over the row fixture with the repository's classes registered, the item table
// "item12" made and the four kinds filled.
#pragma once

#include "tests/repository/core/PropRefFixture.h"

#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/repository/version/TestSystemVersion.h"

#include <string>
#include <vector>

namespace itemtest {

using namespace coretest;

// The table id of the test project, and so the tables "item12", "wrkitem12", ...
constexpr int kProjectTableId = 12;
constexpr char kItemTable[] = "item12";

inline OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, static_cast<uint32_t>(kProjectTableId));
}

// The project of table id 12: its item look-ups record their arguments and answer answer;
// its corporate is corp; its stores (the commit of a logged object) are counted.
class ItemProject : public ProjectDouble {
public:
    ItemProject() : ORB_proxy(newId("Project"), kPresent), ProjectDouble(kProjectTableId) {}

    Item findItem(const String& name, const ItemType& type, Item qual) override {
        return record("findItem", name, type, qual);
    }
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override {
        return record("findCreateItem", name, type, qual);
    }
    Corporate corporate() override { return corp; }
    int store() override {
        ++stores;
        return 0;
    }

    Item answer;
    Corporate corp;
    int stores = 0;
    std::vector<std::string> asked;

private:
    Item record(const char* what, const String& name, const ItemType& type, const Item& qual) {
        const std::string qualifier = qual.isNull() ? "-" : qual.get()->id().asString().chars();
        asked.push_back(std::string(what) + " " + name.chars() + " " + type.chars() + " " + qualifier);
        return answer;
    }
};

// The row operations that the doubles of rows read elsewhere leave alone.
#define ITEMTEST_NOT_STORED(table)                                \
    String tableName() override { return String(table); }         \
    TableOwner* tableOwner() override { return nullptr; }         \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

class WorkItemD : public WorkItem_proxy {
public:
    WorkItemD() : WorkItemD(newId("WorkItem")) {}
    explicit WorkItemD(const OBID& id)
        : RepositoryObject_proxy(id, kPresent), WorkItem_proxy(id, ItemKeeper(), Item(), Item::PhaseScope, 0, 0) {}
    ITEMTEST_NOT_STORED("wrkitem12")
};

class PhaseVersionD : public NeutralLevelVersion<NeutralFinderOf<PhaseVersion_proxy>> {
public:
    PhaseVersionD() : ORB_proxy(newId("PhaseVersion"), kPresent) {}
    ITEMTEST_NOT_STORED("phasev12")
};

class SystemVersionD : public TestSystemVersion {
public:
    SystemVersionD() : ORB_proxy(newId("SystemVersion"), kPresent) {}
    ITEMTEST_NOT_STORED("systemv12")
};

// A file of a file type.
class FileD : public TestFile {
public:
    explicit FileD(const char* type) : ORB_proxy(newId("File"), kPresent), type_(type) {}
    ITEMTEST_NOT_STORED("file12")
    FileType type() override { return type_; }

private:
    FileType type_;
};

// A file version of a file.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(const File& file) : ORB_proxy(newId("FileVersion"), kPresent), file_(file) {}
    ITEMTEST_NOT_STORED("filev12")
    File file() override { return file_; }

private:
    File file_;
};

// A node from which a number of connectors start.
class NodeD : public Node_proxy {
public:
    explicit NodeD(int outgoing) : ORB_proxy(newId("Node"), kPresent), outgoing_(outgoing) {}
    ITEMTEST_NOT_STORED("node12")
    ORB_Sequence<Connector> connectorsOut() override {
        ORB_Sequence<Connector> connectors;
        for (int i = 0; i < outgoing_; ++i) connectors.at(connectors.length, 1);
        return connectors;
    }

private:
    int outgoing_;
};

// The tests' row kind: the columns "c_id" and "c_label", and the object the ORB holds for
// the row's identifier (the double the test made for it), counting its calls.
inline int kindLoads = 0;

inline void describeTestRow(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addStringColumn("c_label");
}

inline RepositoryObject heldObject(const DatabaseObject& row) {
    ++kindLoads;
    ORB_proxy* proxy = ORB_admin::findProxy(rowIdentifier(row));
    if (proxy == nullptr) return RepositoryObject();
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy->castTo(typeid(RepositoryObject_proxy))));
}

inline const RowKinds::Kind kTestKind{&describeTestRow, &heldObject};
inline const char* const kKindNames[] = {"WorkItem", "SystemVersion", "FileVersion", "Node"};

// The row fixture with the repository's classes registered, the table item12, the project
// and the four row kinds filled with the tests' kind.
class ItemTest : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_admin::instance()->fillRegistry();
        run(std::string("CREATE TABLE ") + kItemTable +
            " (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_type VARCHAR(254), c_qualifier VARCHAR(80), "
            "c_project VARCHAR(80), c_aliased VARCHAR(80))");
        projectProxy = new ItemProject();
        project = Project(projectProxy);
        for (const char* kind : kKindNames) RowKinds::set(kind, kTestKind);
        kindLoads = 0;
    }
    void TearDown() override {
        for (const char* kind : kKindNames) RowKinds::set(kind, RowKinds::Kind());
        project = Project();
        RowTest::TearDown();
    }

    // An item12 row written directly, and its identifier.
    OBID insertItem(const char* name, const char* type, const OBID& qualifier = OBID::nil()) {
        const OBID id = newId("Item");
        insertItemRow(id, name, type, qualifier, project.get()->id());
        return id;
    }
    void insertItemRow(const OBID& id, const char* name, const char* type, const OBID& qualifier,
                       const OBID& owner) {
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_name", name);
        row.add("c_type", type);
        row.add("c_qualifier", qualifier);
        row.add("c_project", owner);
        row.add("c_aliased", OBID::nil());
        theDatabase().newInsert();
        theDatabase().insertInto(kItemTable);
        theDatabase().insertRow(row);
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // Starts a SELECT of the item columns from item12 into row; the caller adds its
    // conditions.
    Query* selectItemRows(DatabaseObject& row) {
        Item_proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from(kItemTable);
        return query;
    }

    // The rows of table as the stock client sees them once the open transaction is
    // committed, one "a|b|..." line each.
    std::string rows(const std::string& columns, const std::string& table) {
        run("COMMIT WORK");
        return testsupport::sqlite3Output(dir.file(std::string(kDatabaseName) + ".db"),
                                          "SELECT " + columns + " FROM " + table + " ORDER BY rowid");
    }

    // How many SELECTs the trace holds since a length of it.
    int selectsSince(std::size_t length) const {
        const std::string text = traceSince(length);
        int found = 0;
        for (std::size_t at = text.find("SELECT"); at != std::string::npos; at = text.find("SELECT", at + 1)) ++found;
        return found;
    }

    ItemProject* projectProxy = nullptr;
    Project project;
};

// The item names of a sequence, in order.
inline std::vector<std::string> namesOf(const ORB_Sequence<Item>& items) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < items.length; ++i) names.push_back(items[i]->itemName().chars());
    return names;
}

}  // namespace itemtest
