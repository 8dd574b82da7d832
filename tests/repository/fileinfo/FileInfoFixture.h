// Test support for the file-info records and file infos: a diagram double (of table id 7, with
// a file whose item has a qualifier, a project whose findCreateItem records its arguments, and a
// quit and declarations that record their calls), doubles of the stored components, labels and
// item references a file info loads, a concrete file info (findPart through the components,
// labels and references; a save that counts; a settable diagram; an edit flag to set), and a
// component class of the tests derived from FIComponent and FSComponent, over the property-set
// fixture (a real database, the repository's classes, items made as item doubles).
#pragma once

#include "PropertySetFixture.h"

#include "orb/ORB_object.h"
#include "repository/fileinfo/FIFileInfo.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSComponent.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/GraphComponent_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/repository/core/PropRefFixture.h"

#include <string>
#include <vector>

namespace fileinfotest {

// The table id of the tests' diagrams, and so of the identifiers their records get.
constexpr uint32_t kDiagramTable = 7;

inline OBID diagramTableId(const char* className, uint32_t table = kDiagramTable) {
    return OBID::create(className, kRunImplemId, table);
}

#define FILEINFOTEST_NOT_STORED(table)                            \
    String tableName() override { return String(table); }         \
    TableOwner* tableOwner() override { return nullptr; }         \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

// A file whose item is given.
class FileD : public TestFile {
public:
    explicit FileD(const Item& item) : ORB_proxy(diagramTableId("File"), kPresent), item_(item) {}
    FILEINFOTEST_NOT_STORED("file7")
    Item item() override { return item_; }

private:
    Item item_;
};

// A work item that declarations answer.
class WorkItemD : public WorkItem_proxy {
public:
    WorkItemD()
        : RepositoryObject_proxy(diagramTableId("WorkItem"), kPresent),
          WorkItem_proxy(id(), ItemKeeper(), Item(), Item::PhaseScope, 0, 0) {}
    String tableName() override { return String("wrkitem7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { PropertyObject_proxy::describeColumns(row); }
};

// A project whose findCreateItem records "name type qualifier-or-'-'" and answers a new item.
class RecordingProject : public ProjectDouble {
public:
    RecordingProject() : ORB_proxy(diagramTableId("Project"), kPresent), ProjectDouble(static_cast<int>(kDiagramTable)) {}
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override {
        asked.push_back(std::string(name.chars()) + " " + type.chars() + " " + (qual.isNull() ? "-" : qualName(qual)));
        const Item made(new ItemDouble(diagramTableId("Item"), Item()));
        names.push_back({made, std::string(name.chars())});
        return made;
    }
    // The name an item was made for; "?" for another item.
    std::string qualName(const Item& item) const {
        for (const auto& made : names) {
            if (made.first == item) return made.second;
        }
        return "?";
    }

    std::vector<std::string> asked;
    std::vector<std::pair<Item, std::string>> names;
};

// A diagram of table id table: its file (with an item qualified by another item), its project,
// an edit that succeeds, a quit that answers quitAnswer, and declarations that record "find"/"declare" calls.
class DiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    explicit DiagramD(uint32_t table = kDiagramTable)
        : ORB_proxy(OBID::create("Graph", kRunImplemId, table), kPresent),
          fileQualifier(new ItemDouble(diagramTableId("Item", table), Item())),
          fileItem(new ItemDouble(diagramTableId("Item", table), fileQualifier)),
          file_(new FileD(fileItem)),
          projectDouble_(new RecordingProject()),
          project_(projectDouble_) {}
    FILEINFOTEST_NOT_STORED("graph7")
    int quit() override {
        ++quits;
        return quitAnswer;
    }
    int edit() override { return 0; }
    File file() override { return file_; }
    Project project() override { return project_; }
    WorkItem findDeclaration(const Item& item, const ConfigVersion&) override { return record("find", item, 0); }
    WorkItem findDeclareItem(const Item& item, Item::Scope scope) override { return record("declare", item, scope); }
    RecordingProject& recordingProject() { return *projectDouble_; }

    Item fileQualifier;
    Item fileItem;
    int quits = 0;
    int quitAnswer = 0;
    // "find" or "declare <scope>" with the item's name as the project made it ("-" for null).
    std::vector<std::string> declarations;
    // What the declarations answer.
    WorkItem declared;

private:
    WorkItem record(const char* what, const Item& item, int scope) {
        std::string call = what;
        if (call == "declare") call += " " + std::to_string(scope);
        declarations.push_back(call + " " + (item.isNull() ? "-" : projectDouble_->qualName(item)));
        return declared;
    }

    File file_;
    RecordingProject* projectDouble_;
    Project project_;
};

// A stored component of a diagram.
class ComponentD : public GraphComponent_proxy {
public:
    ComponentD(const Diagram& diagram, const char* type)
        : ORB_proxy(diagramTableId("GraphComponent", diagram.objectId().extra), kPresent), diagram_(diagram), type_(type) {}
    FILEINFOTEST_NOT_STORED("graphcomp7")
    String type() override { return type_; }
    Diagram diagram() override { return diagram_; }

private:
    Diagram diagram_;
    String type_;
};

// A stored label of a component.
class CompLabelD : public CompLabel_proxy {
public:
    CompLabelD(const Component& component, const char* type, const char* value)
        : ORB_proxy(diagramTableId("CompLabel", component.objectId().extra), kPresent), component_(component),
          type_(type), value_(value) {}
    FILEINFOTEST_NOT_STORED("label7")
    String type() override { return type_; }
    String value() override { return value_; }
    Component component() override { return component_; }

private:
    Component component_;
    String type_;
    String value_;
};

// A stored item reference with every column settable.
class CompItemRefD : public CompItemRef_proxy {
public:
    CompItemRefD(const Diagram& diagram, const CompLabel& label)
        : ORB_proxy(diagramTableId("CompItemRef", diagram.objectId().extra), kPresent), diagram_(diagram), label_(label) {}
    FILEINFOTEST_NOT_STORED("compitr7")
    int nameBegin() override { return begin; }
    int nameLength() override { return length; }
    String itemName() override { return name; }
    Item::Scope scope() override { return static_cast<Item::Scope>(repositoryScope); }
    ItemType itemType() override { return type; }
    CompLabel label() override { return label_; }
    Item item() override { return item_; }
    Item qualifier() override { return qualifierItem; }
    CompItemRef qualifierRef() override { return qualifierRef_; }
    Diagram diagram() override { return diagram_; }

    int begin = 0;
    int length = -1;
    String name = "Wid get";
    int repositoryScope = 3;
    String type = "Class";
    Item item_;
    Item qualifierItem;
    CompItemRef qualifierRef_;

private:
    Diagram diagram_;
    CompLabel label_;
};

// The components of the tests: a component class of their own, in its stored form too.
class TestComponent : public FIComponent, public FSComponent {
public:
    TestComponent(FIFileInfo* owner, const char* type) : FIComponent(owner, "GraphComponent", String(type)), FSComponent(this) {}
    TestComponent(FIFileInfo* owner, const Component& stored, int copy) : FIComponent(owner, stored, copy), FSComponent(this) {}
};

// A file info of the tests: findPart over components, labels and references (in that order),
// a save that counts, a settable diagram and edit flag.
class TestFileInfo : public FIFileInfo {
public:
    ~TestFileInfo() override { clear(); }
    int save() override {
        ++saves;
        return 0;
    }
    FIPart* findPart(const DiagramPart& part) override {
        if (part.isNull()) return nullptr;
        const ORB_object object(static_cast<ORB_proxy*>(part.get()));
        if (FIPart* found = findComponent(Component::narrow(object))) return found;
        if (FIPart* found = findLabel(CompLabel::narrow(object))) return found;
        return findItemRef(CompItemRef::narrow(object));
    }
    Diagram diagram() override { return diagram_; }
    void setDiagram(const Diagram& diagram) { diagram_ = diagram; }
    using FIFileInfo::setEditing;

    int saves = 0;

private:
    Diagram diagram_;
};

// "state" of each record, or "id-suffix:state" where the test needs to tell records apart.
template <class Record>
std::string states(const QZList<Record>& list) {
    std::string text;
    for (int i = 0; i < list.count(); ++i) text += (i > 0 ? " " : "") + std::to_string(list.at(i)->state);
    return text;
}

class FileInfoTest : public PropertySetTest {
protected:
    void SetUp() override {
        PropertySetTest::SetUp();
        diagramDouble = new DiagramD();
        diagram = Diagram(diagramDouble);
        info.setDiagram(diagram);
    }
    void TearDown() override {
        info.clear();
        info.setDiagram(Diagram());
        diagram = Diagram();
        PropertySetTest::TearDown();
    }

    // A new component of the file info.
    TestComponent* newComponent(const char* type = "Class") { return new TestComponent(&info, type); }
    // A component, label and item reference as loaded unchanged from the repository: a stored
    // label of the text "Wid get" with a reference to all of it.
    void loadStoredLabel() {
        storedComponent = Component(new ComponentD(diagram, "Class"));
        component = new TestComponent(&info, storedComponent, 0);
        storedLabel = CompLabel(new CompLabelD(storedComponent, "name", "Wid get"));
        label = info.newLabel(storedLabel, 0);
        refDouble = new CompItemRefD(diagram, storedLabel);
        storedRef = CompItemRef(refDouble);
        ref = info.newItemRef(storedRef, 0);
    }
    // A property value of a stored part.
    PropertyValue storedValue(const Component& part, const char* name, const char* value) {
        const PropertyObject object(static_cast<PropertyObject_proxy*>(part.get()));
        return PropertyValue(
            new PropertyValue_proxy(object, diagramTableId("PropertyValue"), String(name), String(value)));
    }

    DiagramD* diagramDouble = nullptr;
    Diagram diagram;
    TestFileInfo info;
    Component storedComponent;
    CompLabel storedLabel;
    CompItemRef storedRef;
    CompItemRefD* refDouble = nullptr;
    TestComponent* component = nullptr;
    FILabel* label = nullptr;
    FICompItemRef* ref = nullptr;
};

}  // namespace fileinfotest
