// Test support for the system version's own operations: a project that takes every item as
// its own, a system with an item, a phase and a version list a test sets, a phase whose
// selected versions a test sets, phase versions, phase-system links and configuration
// versions read back through row kinds of the tests' own (which log the order they make
// objects in), group versions with a stored row, and a fixture over the file version fixture
// (real files and file versions, the system's directory in the temporary directory) with
// every table a system version and its lists read, the class records of the lists and links,
// the program's factory of system versions, and helpers that create a system
// version and link its contents.
#pragma once

#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/version/TestSystemVersion.h"

#include "repository/ItemFinder.h"
#include "repository/core/OBIDSet.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "tests/repository/files/TestGroupVersion.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace systemversiontest {

using namespace fileversiontest;

#define SYSV_TEST_NOT_STORED(table)                       \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// The objects a test made, by identifier text, and the order in which the tests' row kinds
// made them known ("<kind> <name>" each).
struct Known {
    std::map<std::string, RepositoryObject> objects;
    std::map<std::string, std::string> names;
    std::vector<std::string> made;
};

inline Known& known() {
    static Known all;
    return all;
}

template <const char* kKind>
RepositoryObject knownFromRow(const DatabaseObject& row) {
    const std::string id = rowIdentifier(row).asString().chars();
    const auto found = known().objects.find(id);
    if (found == known().objects.end()) return RepositoryObject();
    known().made.push_back(std::string(kKind) + " " + known().names[id]);
    return found->second;
}

inline constexpr char kPhaseVersionKind[] = "PhaseVersion";
inline constexpr char kPhaseLinkKind[] = "PhaseSystemLink";
inline constexpr char kConfigVersionKind[] = "ConfigVersion";
inline constexpr char kGroupKind[] = "Group";
inline constexpr char kGroupVersionKind[] = "GroupVersion";

// A row kind of the tests: "c_id" only, the object a test made.
template <const char* kKind>
RowKinds::Kind knownKind() {
    return {&RepositoryObject_proxy::describeColumns, &knownFromRow<kKind>};
}

// A project that takes every item as its own counterpart, and finds its items by name and
// type (under a qualifier) among those it made, making one with a row in "item3" when there
// is none.
class ItemsProject : public FollowingProject {
public:
    ItemsProject() : ORB_proxy(newId("Project"), kPresent) {}
    Item findQualifiedItem(const Item& item) override { return item; }
    Item findCreateQualifiedItem(const Item& item) override { return item; }
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override {
        const std::string key = std::string(name.chars()) + "|" + type.chars() + "|" +
                                (qual.isNull() ? "" : qual.get()->id().asString().chars());
        const auto found = items.find(key);
        if (found != items.end()) return found->second;
        const Item made(new Item_proxy(newId("Item"), Project(this), qual, name, type));
        if (made.get()->insertRow() != 0) return Item();
        items[key] = made;
        return made;
    }

    std::map<std::string, Item> items;
};

// A system in the fixture's directory named by an item, in a phase, with a version list and
// the versions a test selects in configuration versions.
class VersionedSystem : public DirectorySystem {
public:
    VersionedSystem(const SecurityLevel& level, const Project& project, const Corporate& corp, const String& directory)
        : ORB_proxy(newId("System"), kPresent), DirectorySystem(level, project, corp, directory),
          levelDirectory_(directory) {}
    String fullName() override { return String("System S"); }
    // Its custom files live in its directory too.
    const FSDir& levelDirectory() override { return levelDirectory_; }
    Item item() override { return ownItem; }
    Phase phase() override { return inPhase; }
    // The version a test selects in a configuration version, by its identifier.
    SystemVersion selectedVersion(const ConfigVersion& context) override {
        const auto found = selected.find(context.isNull() ? "" : context.get()->id().asString().chars());
        return found == selected.end() ? SystemVersion() : found->second;
    }
    SystemVersionList systemVersionList() override { return versionList; }
    // The groups a test gave the system or it made through makeGroup (none without it).
    ORB_Sequence<Group> groups() override {
        ORB_Sequence<Group> all;
        for (const Group& group : ownGroups) *all.at(all.length, 1) = group;
        return all;
    }
    Group findGroup(const String& name) override {
        for (const Group& group : ownGroups) {
            if (group.get()->name() == name) return group;
        }
        return Group();
    }
    Group createGroup(const String& name) override {
        const Group made = makeGroup ? makeGroup(name) : Group();
        if (!made.isNull()) ownGroups.push_back(made);
        return made;
    }
    // The versions of the system that a test registered or createVersion made.
    ORB_Sequence<SystemVersion> systemVersions() override {
        ORB_Sequence<SystemVersion> all;
        for (const SystemVersion& version : ownVersions) *all.at(all.length, 1) = version;
        return all;
    }
    // A new version for the configuration of config after base, numbered by how many the
    // system has, created; the calls are counted.
    SystemVersion createVersion(const ConfigVersion& config, const SystemVersion& base) override {
        ++versionsMade;
        if (refuseVersions) return SystemVersion();
        const std::string number = std::to_string(ownVersions.size() + 1);
        const SystemVersion made(new SystemVersion_proxy(System(this), base, config.get()->config(),
                                                         VersionNumber(number.c_str()), Item::SystemScope));
        if (made.get()->create() != 0) return SystemVersion();
        ownVersions.push_back(made);
        return made;
    }
    // The first corporate file version of the file name and type that a registered version
    // reuses.
    FileVersion findReusedFileVersion(const FileVersion& fileVersion) override {
        File_proxy* of = fileVersion.get()->file().get();
        const String name = of->qualifiedName('/');
        const String type = String(of->type());
        for (const SystemVersion& version : ownVersions) {
            const ORB_Sequence<CorporateGroupVersion> reused = version.get()->reused();
            for (int32_t i = 0; i < reused.length; ++i) {
                const FileVersion found = reused[i].get()->findFileVersion(name, type);
                if (!found.isNull()) return found;
            }
        }
        return FileVersion();
    }
    // The system's files are those it made or a test gave it.
    File findFile(const String& name, const FileType& type) override {
        for (const File& file : files) {
            if (file.get()->qualifiedName('/') == name && file.get()->type() == type) return file;
        }
        return File();
    }
    File findFile(const Item& item, const FileType& type) override {
        for (const File& file : files) {
            if (file.get()->item() == item && file.get()->type() == type) return file;
        }
        return File();
    }
    File createFile(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass) override {
        const File made(new TestFile(System(this), item, type, scopePhase, fileClass));
        if (made.get()->create() != 0) return File();
        files.push_back(made);
        return made;
    }

    std::vector<File> files;
    std::map<std::string, SystemVersion> selected;
    Item ownItem;
    Phase inPhase;
    SystemVersionList versionList;
    std::vector<Group> ownGroups;
    std::function<Group(const String&)> makeGroup;
    std::vector<SystemVersion> ownVersions;
    int versionsMade = 0;
    int refuseVersions = 0;

private:
    FSDir levelDirectory_;
};

// A phase version that defines the items a test names.
class PhaseVersionD : public NeutralLevelVersion<NeutralFinderOf<PhaseVersion_proxy>> {
public:
    PhaseVersionD() : ORB_proxy(newId("PhaseVersion"), kPresent) {}
    SYSV_TEST_NOT_STORED("phasev3")
    WorkItem findDefinition(const Item& item, const ConfigVersion&) override {
        const auto found = definitions.find(key(item));
        return found == definitions.end() ? WorkItem() : found->second;
    }
    void define(const Item& item, const WorkItem& definition) { definitions[key(item)] = definition; }

private:
    // By identifier: a test's items come and go, and a new one may take a freed one's address.
    static std::string key(const Item& item) { return item.get()->id().asString().chars(); }

    std::map<std::string, WorkItem> definitions;
};

// A phase whose versions selected in each configuration version a test sets.
class PhaseD : public Phase_proxy {
public:
    PhaseD() : PhaseD(newId("Phase")) {}
    const std::type_info& typeId() const override { return typeid(PhaseD); }
    SYSV_TEST_NOT_STORED("phase3")
    PhaseVersion selectedVersion(const ConfigVersion& context) override {
        const auto found = selected.find(context.get());
        return found == selected.end() ? PhaseVersion() : found->second;
    }

    std::map<ConfigVersion_proxy*, PhaseVersion> selected;

private:
    explicit PhaseD(const OBID& id) : ORB_proxy(id, kPresent), Phase_proxy(id) {}
};

class PhaseLinkD : public PhaseSystemLink_proxy {
public:
    PhaseLinkD() : PhaseLinkD(newId("PhaseSystemLink")) {}
    const std::type_info& typeId() const override { return typeid(PhaseLinkD); }
    SYSV_TEST_NOT_STORED("phsyslink3")

private:
    explicit PhaseLinkD(const OBID& id) : ORB_proxy(id, kPresent), PhaseSystemLink_proxy(id) {}
};

// A group, and a version of it stored in "groupv3" (its controlled object's and version's
// columns) whose freeze is the version's common freeze.
class GroupD : public Group_proxy {
public:
    explicit GroupD(const String& name) : ORB_proxy(newId("Group"), kPresent) { nameKey() = name; }
    SYSV_TEST_NOT_STORED("group3")
    System system() override { return inSystem; }
    // The new versions come from makeVersion (none without it).
    GroupVersion createVersion(const Config&) override { return makeVersion ? makeVersion(Group(this)) : GroupVersion(); }

    System inSystem;
    std::function<GroupVersion(const Group&)> makeVersion;
};

class GroupVersionD : public TestGroupVersion {
public:
    explicit GroupVersionD(const Group& group)
        : ORB_proxy(newId("GroupVersion"), kPresent), group_(group) {}
    String tableName() override { return String("groupv3"); }
    TableOwner* tableOwner() override { return nullptr; }
    static void describeColumns(DatabaseObject& row) {
        ControlledObject_proxy::describeColumns(row);
        Version_proxy::describeColumns(row);
    }
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        ControlledObject_proxy::writeRow(row);
        Version_proxy::writeRow(row);
    }
    void readRow(const DatabaseObject& row) override {
        ControlledObject_proxy::readRow(row);
        Version_proxy::readRow(row);
    }
    Group group() override { return group_; }
    using TestGroupVersion::checkPermission;
    int checkPermission(int) override { return 0; }
    int freeze(const String& comments) override { return freezeVersion(comments); }
    int referrerCount(int) override { return links; }
    RepositoryObject referrer() override { return linkedBy; }
    GroupVersion deriveVersion(const ConfigVersion&) override { return derivedAs; }
    // The versions whose contents it was given, by identifier.
    int copy(const GroupVersion& other) override {
        copiedFrom.push_back(other.get()->id().asString().chars());
        return 0;
    }

    int links = 0;
    RepositoryObject linkedBy;
    GroupVersion derivedAs;
    std::vector<std::string> copiedFrom;

private:
    Group group_;
};

class SystemVersionTest : public FileVersionTest {
protected:
    void SetUp() override {
        ZQUBEnvironment::instance()->set("ZQ_verbose_exceptions", "1", ZQVar::PW);
        FileVersionTest::SetUp();
        run("DROP TABLE systemv3");
        run(testsupport::DescribedRow::createTable("systemv3", &SystemVersion_proxy::describeColumns));
        for (const char* list : {"sysfilinkl3", "sysfirefl3", "sysgrlinkl3", "syscplinkl3", "systemvl3"}) {
            run(std::string("CREATE TABLE ") + list +
                " (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_owner VARCHAR(80), c_hasncacl INTEGER)");
        }
        run(testsupport::DescribedRow::createTable("sysgrlink3", &SystemGroupLink_proxy::describeColumns));
        run("CREATE TABLE phasev3 (c_id VARCHAR(80) PRIMARY KEY, c_status SMALLINT)");
        run("CREATE TABLE configv3 (c_id VARCHAR(80) PRIMARY KEY)");
        run("CREATE TABLE group3 (c_id VARCHAR(80) PRIMARY KEY)");
        run("CREATE TABLE groupv3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_object VARCHAR(80), "
            "c_basev VARCHAR(80), c_versionnr VARCHAR(254), c_status SMALLINT, c_comments VARCHAR(254), "
            "c_creator VARCHAR(254), c_updator VARCHAR(254), c_createtime INTEGER, c_updatetime INTEGER, "
            "c_freezetime INTEGER)");
        runTemplateTables({"customf", "customfv", "lvlcflink", "lvlcflinkl", "item", "wrkitem", "extlink", "extlinkl",
                           "syscplink"});
        for (const char* name : {"SystemFileLinkList", "SystemFileReferenceList", "ExternalLinkList",
                                 "SystemGroupLinkList", "SystemCorporateLinkList", "LevelCustomFileLinkList",
                                 "SystemFileLink", "SystemGroupLink", "SystemFileReference", "ExternalLink",
                                 "SystemVersionList"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        for (const auto& [name, kind] : std::vector<std::pair<const char*, RowKinds::Kind>>{
                 {kPhaseVersionKind, knownKind<kPhaseVersionKind>()},
                 {kPhaseLinkKind, knownKind<kPhaseLinkKind>()},
                 {kConfigVersionKind, knownKind<kConfigVersionKind>()},
                 {kGroupKind, knownKind<kGroupKind>()},
                 {kGroupVersionKind, knownKind<kGroupVersionKind>()}}) {
            RowKinds::set(name, kind);
        }
        ORB_admin::instance()->setFactory(SystemVersion_classInfo, programSystemVersions);
        itemsProxy = new ItemsProject();
        followingProxy = itemsProxy;
        project = Project(itemsProxy);
        client.hold(SecurityLevel(static_cast<SecurityLevel_proxy*>(itemsProxy)), role("owner"));
        systemProxy = new VersionedSystem(level, project, corp, repoText());
        fileSystem = System(systemProxy);
        systemProxy->ownItem = storedItem("S");
        phaseProxy = new PhaseD();
        systemProxy->inPhase = Phase(phaseProxy);
        context = ConfigVersion(knownAs(new ContextD(config), "context"));
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        for (const char* name : {kPhaseVersionKind, kPhaseLinkKind, kConfigVersionKind, kGroupKind, kGroupVersionKind}) {
            RowKinds::set(name, RowKinds::Kind());
        }
        known() = Known();
        held.clear();
        systemProxy->ownItem = Item();
        systemProxy->inPhase = Phase();
        systemProxy->versionList = SystemVersionList();
        systemProxy->selected.clear();
        systemProxy->ownGroups.clear();
        systemProxy->ownVersions.clear();
        systemProxy->makeGroup = nullptr;
        systemProxy->files.clear();
        itemsProxy->items.clear();
        phaseProxy = nullptr;
        FileVersionTest::TearDown();
    }

    // Runs the project script's statements that make the named tables (table id 3).
    void runTemplateTables(const std::vector<std::string>& names) {
        const std::string script = testsupport::TempDir::read(std::string(getenv("ZQ_HOME")) + "/templates/proj_create.dbt");
        for (const std::string& name : names) {
            const std::string head = "CREATE TABLE " + name + "~$tableSuffix ";
            const std::size_t at = script.find(head);
            ASSERT_NE(at, std::string::npos) << name;
            std::string statement = script.substr(at, script.find(';', at) - at);
            statement.replace(statement.find("~$tableSuffix"), 13, "3");
            run(statement);
        }
    }

    // A proxy the row kinds find for its identifier, under a name for the order they log.
    template <class Proxy>
    Proxy* knownAs(Proxy* proxy, const std::string& name) {
        const std::string id = idText(proxy->id());
        known().objects[id] = RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy));
        known().names[id] = name;
        return proxy;
    }
    static std::string idText(const OBID& id) { return id.isNil() ? "0" : id.asString().chars(); }
    template <class Handle>
    static std::string idText(const Handle& handle) {
        return idText(handleId(handle));
    }

    // An item of the project stored in "item3", under qualifier (none by default).
    Item storedItem(const char* name, const Item& qualifier = Item()) {
        const Item made(new Item_proxy(newId("Item"), project, qualifier, String(name), ItemType("module")));
        EXPECT_EQ(made.get()->insertRow(), 0) << raisedText();
        return made;
    }

    // A new file of the system for an item of that name, of the class (a graph unless given,
    // whose versions the fixture makes as plain test versions), created in a committed
    // transaction.
    File fileOf(const char* name, int fileClass = File_proxy::kGraphDiagram) {
        const File made(new TestFile(fileSystem, storedItem(name), FileType("text"), 3,
                                     static_cast<File::FileClass>(fileClass)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        systemProxy->files.push_back(made);
        return made;
    }

    // A version of a new file of that name in the configuration, with the status (working
    // unless given).
    FileVersion versionOf(const char* name, int status = 1, int fileClass = File_proxy::kGraphDiagram) {
        const FileVersion made = newVersion(fileOf(name, fileClass), config);
        if (status != 1) setStoredStatus("filev3", made, status);
        return made;
    }

    // The status of a row set directly, the object reading it again at its next use.
    template <class Handle>
    void setStoredStatus(const char* table, const Handle& handle, int status) {
        run(std::string("UPDATE ") + table + " SET c_status = " + std::to_string(status) + " WHERE c_id = '" +
            idText(handle) + "'");
        run("COMMIT WORK");
        handle.get()->clearCache();
    }

    // A new system version of the system in the configuration, created in a committed
    // transaction with the status (working unless given).
    SystemVersion newSystemVersion(int status = 1, const SystemVersion& base = SystemVersion(), const char* number = "1") {
        const SystemVersion made(
            new SystemVersion_proxy(fileSystem, base, config, VersionNumber(number), Item::SystemScope));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        if (status != 1) setStoredStatus("systemv3", made, status);
        return made;
    }

    // A link of the system version to a file version, stored and in its list.
    void link(const SystemVersion& version, const FileVersion& fileVersion) {
        SystemFileLinkList_proxy* list = version.get()->fileLinkList().get();
        ASSERT_NE(list, nullptr);
        list->fetched();
        const Version owner(static_cast<Version_proxy*>(version.get()));
        EXPECT_EQ(inTransaction([&] {
                      return list->createLink(owner, Version(fileVersion.get()), static_cast<LinkObject::LinkStatus>(1))
                                     .isNull()
                                 ? -1
                                 : 0;
                  }),
                  0)
            << raisedText();
    }

    // A version of a new group with a stored row, linked by the system version.
    GroupVersion linkedGroupVersion(const SystemVersion& version, int status) {
        auto* group = knownAs(new GroupD(String(("group " + std::to_string(held.size())).c_str())), "group");
        held.push_back(RepositoryObject(group));
        run("INSERT INTO group3 VALUES ('" + idText(group->id()) + "')");
        const GroupVersion made(knownAs(new GroupVersionD(Group(group)), "group version"));
        EXPECT_EQ(made.get()->setStatus(status), 0) << raisedText();
        EXPECT_EQ(made.get()->insertStatement(), 0) << raisedText();
        SystemGroupLinkList_proxy* list = version.get()->groupLinkList().get();
        list->fetched();
        const Version owner(static_cast<Version_proxy*>(version.get()));
        EXPECT_EQ(inTransaction([&] {
                      return list->createLink(owner, Version(made.get()), static_cast<LinkObject::LinkStatus>(1)).isNull()
                                 ? -1
                                 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }

    // A "systemv3" row of another system version with the status, and its identifier.
    OBID otherSystemVersion(int status) {
        const OBID id = newId("SystemVersion");
        run("INSERT INTO systemv3 (c_id, c_status) VALUES ('" + idText(id) + "', " + std::to_string(status) + ")");
        run("COMMIT WORK");
        return id;
    }
    // A link of a system version's row to a file version, written directly.
    void linkRow(const OBID& systemVersion, const FileVersion& version) {
        run(testsupport::DescribedRow(&SystemFileLink_proxy::describeColumns)
                .set("c_id", newId("SystemFileLink"))
                .set("c_status", 1)
                .set("c_systemv", systemVersion)
                .set("c_file", handleId(version.get()->file()))
                .set("c_filev", handleId(version))
                .insert("sysfilink3"));
        run("COMMIT WORK");
    }

    // The stored value of a column of an object's row.
    template <class Handle>
    std::string stored(const char* column, const char* table, const Handle& handle) {
        return rows(column, std::string(table) + " WHERE c_id = '" + idText(handle) + "'");
    }

    // The "number line" of the repository's messages raised (those of module 112), in order.
    static std::vector<std::string> repositoryLines() {
        std::vector<std::string> lines;
        for (const std::string& line : raisedLines()) {
            if (line.compare(0, 3, "112") == 0) lines.push_back(line);
        }
        return lines;
    }

    ItemsProject* itemsProxy = nullptr;
    VersionedSystem* systemProxy = nullptr;
    PhaseD* phaseProxy = nullptr;
    std::vector<RepositoryObject> held;
};

}  // namespace systemversiontest
