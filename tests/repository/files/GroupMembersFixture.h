// Test support for the members, filters, selectors and selector closure of group versions: a
// system version of the groups' project whose group versions, file versions, defined work
// items and item definitions are the test's; file versions with a status; file and item
// selectors whose answers are the test's and which record what they process; and a fixture
// over the group record fixture with one stored group, its version in Release, the system
// version, items and files of the system with their "file3" rows.
#pragma once

#include "GroupRecordFixture.h"

#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/Item_proxy.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace grouprecordtest {

// A system version whose contents the test gives: its group versions (by group), file versions
// (by file, and by qualified name and type), defined work items and item definitions.
class HoldingSystemVersion : public TestSystemVersion {
public:
    HoldingSystemVersion(const Project& project, const System& system)
        : ORB_proxy(newId("SystemVersion"), kPresent), project_(project), system_(system) {}
    String tableName() override { return String("systemv3"); }
    TableOwner* tableOwner() override { return project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("System version"); }
    Project project() override { return project_; }
    System system() override { return system_; }

    ORB_Sequence<GroupVersion> groupVersions() override { return groupVersionsHeld; }
    GroupVersion findGroupVersion(const Group& group) override {
        const auto found = byGroup.find(idText(group));
        return found == byGroup.end() ? GroupVersion() : found->second;
    }
    ORB_Sequence<FileVersion> localFileVersions() override { return fileVersionsHeld; }
    FileVersion findFileVersion(const File& file) override {
        const auto found = byFile.find(idText(file));
        return found == byFile.end() ? FileVersion() : found->second;
    }
    FileVersion findFileVersion(const String& name, const FileType& type) override {
        const auto found = byName.find(std::string(name.chars()) + "|" + type.chars());
        return found == byName.end() ? FileVersion() : found->second;
    }
    ORB_Sequence<WorkItem> definedItems() override { return itemsDefined; }
    WorkItem findDefinition(const Item& item, const ConfigVersion&) override {
        const auto found = definitions.find(idText(item));
        return found == definitions.end() ? WorkItem() : found->second;
    }

    void hold(const GroupVersion& version) {
        *groupVersionsHeld.at(groupVersionsHeld.length, 1) = version;
        byGroup[idText(version.get()->group())] = version;
    }
    void hold(const FileVersion& version) {
        *fileVersionsHeld.at(fileVersionsHeld.length, 1) = version;
        File_proxy* file = version.get()->file().get();
        byFile[idText(version.get()->file())] = version;
        byName[std::string(file->qualifiedName('/').chars()) + "|" + file->type().chars()] = version;
    }

    ORB_Sequence<GroupVersion> groupVersionsHeld;
    ORB_Sequence<FileVersion> fileVersionsHeld;
    ORB_Sequence<WorkItem> itemsDefined;
    std::map<std::string, WorkItem> definitions;

private:
    Project project_;
    System system_;
    std::map<std::string, GroupVersion> byGroup;
    std::map<std::string, FileVersion> byFile;
    std::map<std::string, FileVersion> byName;
};

// A version of a file with a status, present and never stored.
class StatusFileVersion : public NeutralVersion<FileVersion_proxy> {
public:
    StatusFileVersion(const File& file, int status)
        : ORB_proxy(newId("FileVersion"), kPresent), file_(file), status_(status) {}
    String tableName() override { return String("filev3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("version of ") + file_.get()->qualifiedName('/'); }
    File file() override { return file_; }
    int status() override { return status_; }

private:
    File file_;
    int status_;
};

// What the selectors of a test processed, in order: "file <item>" for a file selector given a
// work item of that item, "item <file>" for an item selector given a version of that file.
inline std::vector<std::string>& processed() {
    static std::vector<std::string> log;
    return log;
}

// A file selector of an item type whose answers, per work item, are the test's.
class ScriptedFileSelector : public GroupFileSelector_proxy {
public:
    ScriptedFileSelector(const GroupVersion& version, const char* itemType, const ORB_Sequence<String>& types)
        : ORB_proxy(newId("GroupFileSelector"), kPresent),
          GroupFileSelector_proxy(version, ItemType(itemType), Item::decompFiles, types) {}
    ORB_Sequence<FileVersion> process(const WorkItem& workItem, const SystemVersion&) override {
        processed().push_back(std::string("file ") + workItem.get()->item().get()->name().chars());
        const auto found = answers.find(idText(workItem));
        return found == answers.end() ? ORB_Sequence<FileVersion>() : found->second;
    }

    std::map<std::string, ORB_Sequence<FileVersion>> answers;
};

// An item selector of a file type whose answers, per file version, are the test's.
class ScriptedItemSelector : public GroupItemSelector_proxy {
public:
    ScriptedItemSelector(const GroupVersion& version, const char* fileType)
        : ORB_proxy(newId("GroupItemSelector"), kPresent),
          GroupItemSelector_proxy(version, FileType(fileType), ItemType("any"), static_cast<QualifiedType>(1)) {}
    ORB_Sequence<WorkItem> process(const FileVersion& version, const ConfigVersion&) override {
        processed().push_back(std::string("item ") + version.get()->file().get()->qualifiedName('/').chars());
        const auto found = answers.find(idText(version));
        return found == answers.end() ? ORB_Sequence<WorkItem>() : found->second;
    }

    std::map<std::string, ORB_Sequence<WorkItem>> answers;
};

template <class Handle>
ORB_Sequence<Handle> sequenceOf(std::initializer_list<Handle> handles) {
    ORB_Sequence<Handle> all;
    for (const Handle& handle : handles) *all.at(all.length, 1) = handle;
    return all;
}

// The identifier texts of a sequence's objects, sorted (results built from sets have no
// order).
template <class Handle>
std::vector<std::string> idsOf(const ORB_Sequence<Handle>& handles) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < handles.length; ++i) all.push_back(idText(handles[i]));
    std::sort(all.begin(), all.end());
    return all;
}

template <class Handle>
std::vector<std::string> idsOf(std::initializer_list<Handle> handles) {
    return idsOf(sequenceOf(handles));
}

// The texts of identifiers, sorted.
inline std::vector<std::string> idTexts(std::initializer_list<OBID> ids) {
    std::vector<std::string> all;
    for (const OBID& id : ids) all.push_back(idText(id));
    std::sort(all.begin(), all.end());
    return all;
}

class GroupMembersTest : public GroupRecordTest {
protected:
    void SetUp() override {
        GroupRecordTest::SetUp();
        processed().clear();
        owner = createdGroup("g1");
        version = owner.get()->createVersion(release);
        svProxy = new HoldingSystemVersion(groupProject, groupSystem);
        sv = SystemVersion(svProxy);
        context = ConfigVersion(new ContextD());
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        processed().clear();
        sv = SystemVersion();
        context = ConfigVersion();
        version = GroupVersion();
        owner = Group();
        GroupRecordTest::TearDown();
    }

    TestGroupVersion* v() { return dynamic_cast<TestGroupVersion*>(version.get()); }

    // An item of the project named name (qualified by its own name only) of a type.
    Item newItem(const char* name, const char* type = "module") {
        return Item(new Item_proxy(newId("Item"), groupProject, Item(), String(name), ItemType(type)));
    }

    // A file of system (the fixture's unless given) for an item named name, with its "file3"
    // row (the identifier only).
    File storedFile(const char* name, const char* type = "text", const System& of = System()) {
        const File made(new TestFile(of.isNull() ? groupSystem : of, newItem(name), FileType(type), 3,
                                     static_cast<File::FileClass>(3)));
        run("INSERT INTO file3 (c_id) VALUES ('" + idText(made) + "')");
        return made;
    }

    // A version of file with a status, held by the system version unless held is false.
    FileVersion heldVersion(const File& file, int status = 1, bool held = true) {
        const FileVersion made(new StatusFileVersion(file, status));
        if (held) svProxy->hold(made);
        return made;
    }

    // A new group of the system with a version in Release that the system version holds.
    GroupVersion heldGroupVersion(const char* name) {
        const Group group = createdGroup(name);
        const GroupVersion made = group.get()->createVersion(release);
        svProxy->hold(made);
        return made;
    }

    // A "grpgrlink3" row making subgroup an explicit subgroup of of (the restore's way: no
    // operation adds one).
    OBID subgroupRow(const GroupVersion& of, const Group& subgroup) {
        const OBID id = newId("GroupGroupLink");
        run(testsupport::DescribedRow(&GroupGroupLink_proxy::describeColumns)
                .set("c_id", id)
                .set("c_groupv", handleId(of))
                .set("c_subgroup", handleId(subgroup))
                .insert("grpgrlink3"));
        of.get()->clearCache();
        return id;
    }

    // A "grpfilter3" row of of (any type, subgroup filters included) matching names by pattern.
    void filterRow(const GroupVersion& of, int type, const char* namePattern) {
        run(testsupport::DescribedRow(&GroupFilter_proxy::describeColumns)
                .set("c_id", newId("GroupFilter"))
                .set("c_groupv", handleId(of))
                .set("c_fltrtype", type)
                .set("c_namepat", namePattern)
                .insert("grpfilter3"));
    }

    // A work item of an item named name.
    WorkItem workItem(const char* name, const char* type = "module") {
        return WorkItem(new WorkItemD(newItem(name, type)));
    }

    Group owner;
    GroupVersion version;
    HoldingSystemVersion* svProxy = nullptr;
    SystemVersion sv;
    ConfigVersion context;
};

}  // namespace grouprecordtest
