// Test support for renaming items: recording rename targets made by the rename target makers
// (each names its kind and row, refers to the item the test gives its row, locks a Thing of
// its own unless the test names the object, and is replaced by the successor the test names),
// a diagram enclosed by a finder the test sets, and a fixture over the declarations fixture
// with the project's link, system, file and reference tables, two system versions of the
// phase finder and helpers that write the rows the searches find.
#pragma once

#include "tests/repository/files/KeeperDeclarationsFixture.h"

#include "repository/core/NameChangeTarget.h"
#include "repository/files/RenameTargetMakers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace keepertest {

// What the recording targets did, "kind:id action" each, in order.
inline std::vector<std::string> actions;
// The item a recording target refers to when its row has none of its own.
inline Item referred;
// The item each row refers to (by the row's identifier text).
inline std::map<std::string, Item> referredOf;
// The objects the recording targets of some rows lock (by the row's identifier text).
inline std::map<std::string, RepositoryObject> lockObjects;
// The objects that replace the objects of some rows once renamed (by the row's identifier).
inline std::map<std::string, RepositoryObject> successors;

// A target that names its kind and row and records what it is asked to do.
class RecordedTarget : public NameChangeTarget {
public:
    RecordedTarget(std::string kind, const OBID& id)
        : name_(std::move(kind) + ":" + idText(id)), key_(idText(id)), own_(new Thing_proxy(String(key_.c_str()))) {}
    RepositoryObject source() override { return lockTarget(); }
    String description() override { return String(name_.c_str()); }
    RepositoryObject lockTarget() override {
        const auto found = lockObjects.find(key_);
        return found == lockObjects.end() ? RepositoryObject(own_.get()) : found->second;
    }
    Item referencedItem() override {
        const auto found = referredOf.find(key_);
        return found == referredOf.end() ? referred : found->second;
    }
    RepositoryObject target() override {
        const auto found = successors.find(key_);
        return found == successors.end() ? source() : found->second;
    }
    int retarget(const Item& newItem) override { return record("retarget " + idText(handleId(newItem))); }
    int rename(const Item& newItem, const String& spaced, int useOld) override {
        return record("rename " + idText(handleId(newItem)) + " " + spaced.chars() + " " + std::to_string(useOld));
    }
    // The Thing the target locks when the test names no object.
    const Thing& own() const { return own_; }

    // The action number that fails (-1: none).
    static inline int failAt = -1;

private:
    int record(const std::string& what) {
        actions.push_back(name_ + " " + what);
        return static_cast<int>(actions.size()) - 1 == failAt ? -1 : 0;
    }
    std::string name_;
    std::string key_;
    Thing own_;
};

inline RenameTargetMakers recordingMakers() {
    return RenameTargetMakers{
        [](const SystemVersion& v, const ConfigVersion&) -> NameChangeTarget* {
            return new RecordedTarget("system", handleId(v));
        },
        [](const FileVersion& v, const ConfigVersion&) -> NameChangeTarget* {
            return new RecordedTarget("file", handleId(v));
        },
        [](const OBID& row) -> NameChangeTarget* { return new RecordedTarget("component", row); },
        [](const OBID& row) -> NameChangeTarget* { return new RecordedTarget("property", row); },
        [](const OBID& row) -> NameChangeTarget* { return new RecordedTarget("itemprop", row); },
    };
}

// A diagram whose definitions lie further out in a finder the test sets.
class EnclosedDiagramD : public DiagramD {
public:
    EnclosedDiagramD(const Project& project, const File& file)
        : ORB_proxy(newId("Diagram"), kPresent), DiagramD(project, file) {}
    ItemFinder enclosingScope(const ConfigVersion&) override { return enclosing; }

    ItemFinder enclosing;
};

class RenameTest : public DeclarationTest {
protected:
    void SetUp() override {
        DeclarationTest::SetUp();
        for (const std::string& statement : decompositionTables(kProjectTableId)) run(statement);
        run("CREATE TABLE itpropref7 (c_id VARCHAR(80) PRIMARY KEY, c_systemv VARCHAR(80), c_refitem VARCHAR(80))");
        run("CREATE TABLE systemv7 (c_id VARCHAR(80) PRIMARY KEY)");
        renameTargetMakers() = recordingMakers();
        actions.clear();
        RecordedTarget::failAt = -1;
        referred = account;
        versionD = newVersion("System version v");
        otherD = newVersion("System version w");
    }
    void TearDown() override {
        renameTargetMakers() = defaultRenameTargetMakers();
        referred = Item();
        referredOf.clear();
        lockObjects.clear();
        successors.clear();
        DeclarationTest::TearDown();
    }

    // A system version of the phase version, with its rows in "phsyslink7" and "systemv7".
    SystemKeeperD* newVersion(const char* name) {
        SystemKeeperD* made = new SystemKeeperD(project, name);
        extraKeeper(made);
        made->context = context;
        made->enclosing = phase;
        insertIds("phsyslink7", {{"c_phasev", phaseD->id()}, {"c_systemv", made->id()}});
        insertIds("systemv7", {{"c_id", made->id()}});
        return made;
    }
    // A file of item in version, with its row and its link; its version is a diagram enclosed
    // by version.
    EnclosedDiagramD* fileDiagram(SystemKeeperD* version, const Item& item) {
        const OBID file = newId("File");
        EnclosedDiagramD* made = new EnclosedDiagramD(project, File(new FileD("cd", System())));
        extraKeeper(made);
        made->enclosing = ItemFinder(version);
        insertIds("file7", {{"c_id", file}, {"c_item", item->id()}});
        insertIds("sysfilink7", {{"c_systemv", version->id()}, {"c_filev", made->id()}, {"c_file", file}});
        referredOf[idText(made->id())] = item;
        return made;
    }
    OBID fileIn(SystemKeeperD* version, const Item& item) { return fileDiagram(version, item)->id(); }
    // The system of item, the one of version's link row.
    void systemNamed(const Item& item, SystemKeeperD* version) {
        const OBID system = newId("System");
        insertIds("system7", {{"c_id", system}, {"c_item", item->id()}});
        run("UPDATE phsyslink7 SET c_system = '" + idText(system) + "' WHERE c_systemv = '" + idText(version->id()) +
            "'");
        referredOf[idText(version->id())] = item;
    }
    // A diagram in version.
    EnclosedDiagramD* diagramIn(SystemKeeperD* version) {
        EnclosedDiagramD* made = new EnclosedDiagramD(project, File(new FileD("cd", System())));
        extraKeeper(made);
        made->enclosing = ItemFinder(version);
        insertIds("sysfilink7", {{"c_systemv", version->id()}, {"c_filev", made->id()}});
        return made;
    }
    // A component item reference row of item in diagram.
    OBID componentRef(const Item& item, DiagramD* diagram) {
        const OBID row = newId("CompItemRef");
        insertIds("compitr7", {{"c_id", row}, {"c_item", item->id()}, {"c_diagram", diagram->id()}});
        referredOf[idText(row)] = item;
        return row;
    }
    // A property item reference row of item in a declaration.
    OBID propertyRef(const Item& item, const WorkItem& in) {
        const OBID row = newId("PropertyItemRef");
        insertIds("propitr7", {{"c_id", row}, {"c_item", item->id()}, {"c_object", in->id()}});
        referredOf[idText(row)] = item;
        return row;
    }
    OBID itemPropertyRef(const Item& item, SystemKeeperD* version) {
        const OBID row = newId("ItemPropertyReference");
        insertIds("itpropref7", {{"c_id", row}, {"c_systemv", version->id()}, {"c_refitem", item->id()}});
        referredOf[idText(row)] = item;
        return row;
    }

    static std::string named(const char* kind, const OBID& id) { return std::string(kind) + ":" + idText(id); }
    using Names = std::vector<std::string>;

    SystemKeeperD* versionD = nullptr;
    SystemKeeperD* otherD = nullptr;
};

}  // namespace keepertest
