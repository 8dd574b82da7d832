// Test support for the diagram parts: a graph double (over the generated neutral graph) of a
// project, a component class of the tests' own stored in "comp7" (the component base has no
// table), and a fixture over the property fixture's database with the project tables of table
// ids 7 and 8 made by "proj_create", a project of each (the item look-ups working over their
// "item" tables), a graph of project 7 and helpers that build and store components, labels and
// item references from their file-info records.
#pragma once

#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/files/KeeperFixture.h"

#include "database/DatabaseTemplate.h"
#include "repository/Corporate.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Component_proxy.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/diagram/GraphComponent_proxy.h"
#include "repository/diagram/Graph_proxy.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include <string>

namespace diagramtest {

using namespace keepertest;

constexpr int kOtherTableId = 8;

// A graph of a project, never stored itself.
class GraphD : public NeutralVersion<NeutralKeeperOf<Graph_proxy>> {
public:
    explicit GraphD(const Project& project) : ORB_proxy(newId("Graph"), kPresent), project_(project) {}
    String tableName() override { return String("filev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    String fullName() override { return String("Graph G"); }
    Project project() override { return project_; }
    System system() override { return inSystem; }
    Corporate corporate() override { return inCorporate; }

    System inSystem;
    Corporate inCorporate;

private:
    Project project_;
};

// A component of the tests, in "comp7" with the component columns.
class ComponentD : public GraphComponent_proxy {
public:
    explicit ComponentD(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    ComponentD(const Diagram& diagram, const FIComponent& record)
        : ORB_proxy(record.id, kPresent), Component_proxy(diagram, record) {}
    String tableName() override { return String("comp7"); }
    TableOwner* tableOwner() override { return projectTables(); }
    void describeRow(DatabaseObject& row) override { Component_proxy::describeColumns(row); }
};


// A file-info record's identifier of a class in table id 7.
inline OBID recordId(const char* className) { return newId(className); }

class DiagramTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        ASSERT_EQ(runProjectScript("proj_create", kProjectTableId), 0) << raisedText();
        ASSERT_EQ(runProjectScript("proj_create", kOtherTableId), 0) << raisedText();
        run("CREATE TABLE comp7 (c_id VARCHAR(80) PRIMARY KEY, c_diagram VARCHAR(80), c_type VARCHAR(254))");
        projectD = new KeeperProject(kProjectTableId);
        projectD->rows = true;
        project = Project(projectD);
        otherD = new KeeperProject(kOtherTableId);
        otherD->rows = true;
        other = Project(otherD);
        graphD = new GraphD(project);
        graph = Diagram(graphD);
    }
    void TearDown() override {
        graph = Diagram();
        project = other = Project();
        PropertyTest::TearDown();
    }

    // Runs a project script of the installation for the table id: 0 or -1.
    int runProjectScript(const char* name, int tableId) {
        DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
        script.setVariable("databaseName", String(kDatabaseName));
        script.setVariable("tableSuffix", tableId);
        if (script.loaded() == 0 || script.expand() != 0) return -1;
        return theDatabase().runScript(script.text(), 0) == 0 ? 0 : -1;
    }

    // A stored component of the graph of a type.
    Component storedComponent(const char* type) {
        FIComponent record;
        record.id = recordId("GraphComponent");
        record.type = String(type);
        auto* made = new ComponentD(graph, record);
        const Component component(made);
        EXPECT_EQ(made->create(), 0) << raisedText();
        return component;
    }

    // A label record of a component.
    static FILabel labelRecord(const Component& component, const char* type, const char* value) {
        FILabel record;
        record.id = recordId("CompLabel");
        record.componentId = component.objectId();
        record.type = String(type);
        record.value = String(value);
        return record;
    }

    // A stored label of the graph.
    CompLabel storedLabel(const Component& component, const char* type, const char* value) {
        const CompLabel label(new CompLabel_proxy(graph, labelRecord(component, type, value)));
        EXPECT_EQ(label.get()->create(), 0) << raisedText();
        return label;
    }

    // A reference record of a label over a span, of scope kind 1 (system) and item type "Class".
    static FICompItemRef refRecord(const CompLabel& label, int begin, int length) {
        FICompItemRef record;
        record.id = recordId("CompItemRef");
        record.labelId = label.objectId();
        record.nameBegin = begin;
        record.nameLength = length;
        record.scope = FICompItemRef::kSystemScope;
        record.itemType = ItemType("Class");
        return record;
    }

    // A stored reference of the graph naming item.
    CompItemRef storedRef(const CompLabel& label, int begin, int length, const Item& item) {
        const CompItemRef ref(new CompItemRef_proxy(graph, refRecord(label, begin, length), item));
        EXPECT_EQ(ref.get()->create(), 0) << raisedText();
        return ref;
    }

    // An item of a project (7 unless given), its row stored.
    Item storedItem(const char* name, const char* type = "Class", const Item& qualifier = Item(),
                    const Project& in = Project()) {
        return storeItem(in.isNull() ? project : in, name, type, qualifier);
    }

    // The lines the stock client prints for a query, after a commit.
    std::string query(const std::string& sql) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), sql});
        return result.output + result.errors;
    }

    // The identifier's text as the rows hold it.
    static std::string rowText(const OBID& id) { return id.isNil() ? "0" : id.asString().chars(); }

    KeeperProject* projectD = nullptr;
    KeeperProject* otherD = nullptr;
    Project project;
    Project other;
    GraphD* graphD = nullptr;
    Diagram graph;
};

}  // namespace diagramtest
