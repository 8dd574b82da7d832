// Test support for moving and renaming file versions: the external file version fixture with
// the tables of the items, declarations, file lists, system file link lists, item property
// references and system versions (every column of the class), stored items, systems of the
// project that keep a real file list and answer the system's rows the moves call (finding and
// making files, the version selected in a context, the preparation of a file's item change),
// and system versions that keep a real file link list and declarations and record the
// reference creations and removals they are asked for.
#pragma once

#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/files/ExternalFileVersionFixture.h"

#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/files/FileList_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <string>
#include <vector>

namespace fileversiontest {

// The status of the links the tests make.
constexpr LinkObject::LinkStatus kLinkStatus = static_cast<LinkObject::LinkStatus>(2);

inline std::string idText(const OBID& id) {
    return id.asString().chars();
}

template <class Handle>
std::string idText(const Handle& handle) {
    return idText(handleId(handle));
}

template <class Handle>
ORB_object asObject(const Handle& handle) {
    return ORB_object(static_cast<ORB_proxy*>(handle.get()));
}

// A system of the project with a directory of its own and a real file list; the versions it
// selects per context are the test's, and it records every preparation of a file's item change
// ("<file id> <item name>").
class MoveSystem : public DirectorySystem {
public:
    MoveSystem(const SecurityLevel& level, const Project& project, const Corporate& corp, const String& directory,
               const char* name)
        : ORB_proxy(newId("System"), kPresent), DirectorySystem(level, project, corp, directory), name_(name) {}

    String fullName() override { return String(name_.c_str()); }
    FileList fileList() override { return list; }
    File findFile(const Item& of, const FileType& type) override {
        return list.isNull() ? File() : list.get()->find(of, type);
    }
    // A new file, created and added to the list; the scope flag is recorded.
    File createFile(const Item& of, int scopePhase, const FileType& type, File::FileClass fileClass) override {
        scopePhases.push_back(scopePhase);
        const File made(new TestFile(System(this), of, type, scopePhase != 0 ? 1 : 3, fileClass));
        if (made.get()->create() != 0 || list.get()->add(made) != 0) return File();
        return made;
    }
    SystemVersion selectedVersion(const ConfigVersion& in) override {
        const auto found = selected.find(idText(in));
        return found == selected.end() ? SystemVersion() : found->second;
    }
    int fileItemChanged(const File& file, const Item& newItem) override {
        itemChanges.push_back(idText(file) + " " + newItem.get()->name().chars());
        return 0;
    }

    FileList list;
    std::map<std::string, SystemVersion> selected;
    std::vector<int> scopePhases;
    std::vector<std::string> itemChanges;

private:
    std::string name_;
};

// A system version of a system and a configuration at a level, working in a context unless a
// test sets another status, with every right; its file link list is real, its declarations are the
// keeper's own rows. The versions it holds per file are the test's; it records the references
// it is asked to make and remove, one line each:
//     "fixed <name> <type> <file version id>", "selected <name> <type> <file id>",
//     "fileprop <name> <type> <file id>", "itemprop <name> <type> <object id> <item id>",
//     "remove <reference id>"
class MoveSystemVersion : public TestSystemVersion {
public:
    MoveSystemVersion(const SecurityLevel& level, const Project& project, const System& system, const Config& config,
                      const ConfigVersion& context, const char* name)
        : MoveSystemVersion(newId("SystemVersion"), level, project, system, config, context, name) {}

    String tableName() override { return String("systemv3"); }
    TableOwner* tableOwner() override { return project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    String fullName() override { return String(name_.c_str()); }

    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corporateValue; }
    Project project() override { return project_; }
    System system() override { return system_; }
    Config config() override { return config_; }
    int status() override { return statusValue; }
    int versionStatus() override { return statusValue; }
    int isWorking() override { return statusValue == 1 || statusValue == 5 ? 1 : 0; }
    int isChangeable() override { return statusValue == 1 ? 1 : 0; }
    using TestSystemVersion::checkPermission;
    int checkPermission(int) override { return 0; }
    ConfigVersion currentContext() override { return context_; }
    SystemFileLinkList fileLinkList() override { return links; }

    FileVersion findFileVersion(const File& file) override {
        const auto found = held.find(idText(file));
        return found == held.end() ? FileVersion() : found->second;
    }
    SystemFileReference createFixedFileReference(const String& name, const String& type, const FileVersion& version,
                                                 const ConfigVersion&) override {
        record("fixed", name, type, idText(version));
        return SystemFileReference(new SystemFileReference_proxy(newId("SystemFileReference")));
    }
    SystemFileReference createSelectedFileReference(const String& name, const String& type, const File& file,
                                                    const ConfigVersion&) override {
        record("selected", name, type, idText(file));
        return SystemFileReference(new SystemFileReference_proxy(newId("SystemFileReference")));
    }
    FilePropertyReference createFilePropRef(const String& name, const String& type, const File& file) override {
        record("fileprop", name, type, idText(file));
        return FilePropertyReference(new FilePropertyReference_proxy(newId("FilePropertyReference")));
    }
    ItemPropertyReference createItemPropRef(const String& name, const String& type, const Versionable& object,
                                            const Item& item) override {
        record("itemprop", name, type, idText(object) + " " + idText(item));
        return ItemPropertyReference(new ItemPropertyReference_proxy(newId("ItemPropertyReference")));
    }
    int remove(const SystemFileReference& reference) override {
        calls.push_back("remove " + idText(reference));
        return 0;
    }
    int remove(const PropertyReference& reference) override {
        calls.push_back("remove " + idText(reference));
        return 0;
    }
    using TestSystemVersion::remove;

    int statusValue = 1;
    Corporate corporateValue;
    SystemFileLinkList links;
    std::map<std::string, FileVersion> held;
    std::vector<std::string> calls;

private:
    MoveSystemVersion(const OBID& id, const SecurityLevel& level, const Project& project, const System& system,
                      const Config& config, const ConfigVersion& context, const char* name)
        : ORB_proxy(id, kPresent), TestSystemVersion(id), level_(level), project_(project), system_(system),
          config_(config), context_(context), name_(name) {}

    void record(const char* kind, const String& name, const String& type, const std::string& what) {
        calls.push_back(std::string(kind) + " " + name.chars() + " " + type.chars() + " " + what);
    }

    SecurityLevel level_;
    Project project_;
    System system_;
    Config config_;
    ConfigVersion context_;
    std::string name_;
};

// Two systems A and B, each in a directory of its own, with a system version selected in the
// fixture's context (a1, b1) and one in a second context (a2, b2) of the same configuration;
// stored items "chart" and "graph"; the external file versions of the fixture.
class MoveTest : public ExternalFileVersionTest {
protected:
    void SetUp() override {
        ExternalFileVersionTest::SetUp();
        run("DROP TABLE systemv3");
        createTextTable("systemv3", &SystemVersion_proxy::describeColumns);
        createTextTable("item3", &Item_proxy::describeColumns);
        run(testsupport::DescribedRow::createTable("wrkitem3", &WorkItem_proxy::describeColumns));
        run("DROP TABLE itpropref3");
        run(testsupport::DescribedRow::createTable("itpropref3", &ItemPropertyReference_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("filel3", &FileList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sysfilinkl3", &SystemFileLinkList_proxy::describeColumns));
        for (const char* name : {"FileList", "SystemFileLinkList", "SystemFileLink", "SystemFileReference",
                                 "FilePropertyReference", "ItemPropertyReference"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        run("COMMIT WORK");
        // The keepers find their declarations of the project's items.
        followingProxy->ownItems = true;
        chart = storedItem("chart");
        graph = storedItem("graph");
        otherContext = ConfigVersion(new ContextD(config));
        systemA = newSystem("A");
        systemB = newSystem("B");
        a1 = newSystemVersion(systemA, context, "a1");
        a2 = newSystemVersion(systemA, otherContext, "a2");
        b1 = newSystemVersion(systemB, context, "b1");
        b2 = newSystemVersion(systemB, otherContext, "b2");
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The keepers' indexes hold their work items, which hold their keepers.
        for (MoveSystemVersion* version : versions_) {
            version->clearCache();
            version->held.clear();
            version->corporateValue = Corporate();
            version->links = SystemFileLinkList();
        }
        for (MoveSystem* system : systems_) {
            system->selected.clear();
            system->list = FileList();
        }
        versions_.clear();
        systems_.clear();
        a1 = a2 = b1 = b2 = SystemVersion();
        systemA = systemB = System();
        otherContext = ConfigVersion();
        chart = graph = Item();
        ExternalFileVersionTest::TearDown();
    }

    // A table with the columns of a class, every one a text.
    void createTextTable(const std::string& table, void (*describe)(DatabaseObject&)) {
        std::string columns;
        for (const std::string& name : corporatetest::columnNames(describe)) {
            columns += (columns.empty() ? "" : ", ") + name + (name == "c_id" ? " VARCHAR(80) PRIMARY KEY" : " TEXT");
        }
        run("CREATE TABLE " + table + " (" + columns + ")");
    }

    Item storedItem(const char* name) {
        const Item made(new Item_proxy(Item_classInfo, project, Item(), String(name), ItemType("class")));
        EXPECT_EQ(made.get()->insertRow(), 0) << raisedText();
        return made;
    }

    MoveSystem* systemOf(const System& system) { return dynamic_cast<MoveSystem*>(system.get()); }
    MoveSystemVersion* versionOf(const SystemVersion& version) {
        return dynamic_cast<MoveSystemVersion*>(version.get());
    }

    System newSystem(const char* name) {
        const std::string directory = repo() + "/" + name;
        EXPECT_EQ(FSDir(String(directory.c_str())).create(1), 0) << raisedText();
        auto* made = new MoveSystem(level, project, corp, String(directory.c_str()), name);
        systems_.push_back(made);
        const System system(made);
        made->list = FileList(new FileList_proxy(ControlledObject(static_cast<ControlledObject_proxy*>(made))));
        EXPECT_EQ(inTransaction([&] { return made->list.get()->create(); }), 0) << raisedText();
        return system;
    }

    // A system version of system selected there in in, with its row and its link list.
    SystemVersion newSystemVersion(const System& system, const ConfigVersion& in, const char* name) {
        auto* made = new MoveSystemVersion(level, project, system, config, in, name);
        versions_.push_back(made);
        made->corporateValue = corp;
        const SystemVersion version(made);
        run("INSERT INTO systemv3 (c_id, c_status) VALUES ('" + idText(version) + "', 1)");
        made->links = SystemFileLinkList(new SystemFileLinkList_proxy(version));
        EXPECT_EQ(inTransaction([&] { return made->links.get()->create(); }), 0) << raisedText();
        systemOf(system)->selected[idText(in)] = version;
        return version;
    }

    // A new file of system named by of with the fixture's type, created and in the system's
    // list.
    File fileIn(const System& system, const Item& of, int fileClass = File_proxy::kExternalText) {
        File made;
        EXPECT_EQ(inTransaction([&] {
                      made = systemOf(system)->createFile(of, 0, FileType("text"), static_cast<File::FileClass>(fileClass));
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        systemOf(system)->scopePhases.clear();
        return made;
    }

    // A declaration of of in version, its row inserted.
    WorkItem declare(const SystemVersion& version, const Item& of, Item::Scope scope) {
        const WorkItem made(new WorkItem_proxy(ItemKeeper(static_cast<ItemKeeper_proxy*>(version.get())), of, scope));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }

    // A link of version holding fileVersion, created in the version's link list.
    void link(const SystemVersion& version, const FileVersion& fileVersion) {
        const Version holder(static_cast<Version_proxy*>(version.get()));
        const Version held(static_cast<Version_proxy*>(fileVersion.get()));
        EXPECT_EQ(inTransaction([&] {
                      return versionOf(version)->links.get()->createLink(holder, held, kLinkStatus).isNull() ? -1
                                                                                                                   : 0;
                  }),
                  0)
            << raisedText();
    }

    // A system file reference row of version: its identifier.
    OBID fileReference(const SystemVersion& version, const char* name, int status, const File& file,
                       const FileVersion& fileVersion = FileVersion()) {
        const OBID id = newId("SystemFileReference");
        run(testsupport::DescribedRow(&SystemFileReference_proxy::describeColumns)
                .set("c_id", id)
                .set("c_name", name)
                .set("c_type", "text")
                .set("c_systemv", handleId(version))
                .set("c_status", status)
                .set("c_configv", handleId(context))
                .set("c_reffile", handleId(file))
                .set("c_reffilev", handleId(fileVersion))
                .insert("sysfiref3"));
        run("COMMIT WORK");
        return id;
    }
    // A file property reference row of version following file.
    OBID filePropertyReference(const SystemVersion& version, const char* name, const File& file) {
        const OBID id = newId("FilePropertyReference");
        run(testsupport::DescribedRow(&FilePropertyReference_proxy::describeColumns)
                .set("c_id", id)
                .set("c_name", name)
                .set("c_type", "text")
                .set("c_systemv", handleId(version))
                .set("c_reffile", handleId(file))
                .insert("fipropref3"));
        run("COMMIT WORK");
        return id;
    }
    // An item property reference row of version to object and of, with its store.
    template <class Handle>
    OBID itemPropertyReference(const SystemVersion& version, const char* name, const Handle& object, const Item& of) {
        const OBID id = newId("ItemPropertyReference");
        const OBID store = newId("PropertyReferenceStore");
        run(testsupport::DescribedRow(&PropertyReferenceStore_proxy::describeColumns)
                .set("c_id", store)
                .set("c_propref", id)
                .insert("proprefst3"));
        run(testsupport::DescribedRow(&ItemPropertyReference_proxy::describeColumns)
                .set("c_id", id)
                .set("c_name", name)
                .set("c_type", "text")
                .set("c_systemv", handleId(version))
                .set("c_proprefst", store)
                .set("c_refobject", handleId(object))
                .set("c_refitem", handleId(of))
                .insert("itpropref3"));
        run("COMMIT WORK");
        return id;
    }

    // One column of the row of table whose "c_id" is id.
    std::string column(const char* table, const char* name, const OBID& id) {
        return rows(name, std::string(table) + " WHERE c_id = '" + idText(id) + "'");
    }

    Item chart;
    Item graph;
    ConfigVersion otherContext;
    System systemA;
    System systemB;
    SystemVersion a1;
    SystemVersion a2;
    SystemVersion b1;
    SystemVersion b2;

private:
    std::vector<MoveSystem*> systems_;
    std::vector<MoveSystemVersion*> versions_;
};

}  // namespace fileversiontest
