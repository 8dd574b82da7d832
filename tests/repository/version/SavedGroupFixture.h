// Test support for the saved groups and their versions: project 7 finding and making its items
// in "item7" and belonging to a corporate that makes its corporate groups in "crpgrp0"; a system
// of the project whose directory is a folder of the test's temporary directory and whose modify
// check a test can refuse; a group that records being told to forget its saved group; file
// versions of the project never stored but with their rows in "filev7"; and a fixture over the
// access fixture with the project's tables of saved groups, their versions and file links,
// file versions, declarations and rights, the corporate's tables, the class records of the
// saved and corporate groups and their versions at the fixture's level, the client holding its
// own role there, one saved group of the system and group, and a keeper whose declarations the
// versions take.
#pragma once

#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/files/KeeperFixture.h"

#include "database/DatabaseObject.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/Transaction.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace savedgrouptest {

using namespace coretest;
using keepertest::KeeperProject;

// The table id of the project, and so of every table of the saved groups.
constexpr int kProjectId = 7;

inline OBID newId(const char* className, int tableId = kProjectId) {
    return OBID::create(className, kRunImplemId, static_cast<uint32_t>(tableId));
}

// The text form of an identifier, as the rows hold it ("0" for the nil identifier).
inline std::string idText(const OBID& id) {
    return id.isNil() ? "0" : id.asString().chars();
}

template <class Handle>
std::string idText(const Handle& handle) {
    return idText(handleId(handle));
}

template <class T>
void append(ORB_Sequence<T>& sequence, const T& element) {
    *sequence.at(sequence.length, 1) = element;
}

// The project: its items are rows of "item7", its corporate is the fixture's.
class GroupProject : public KeeperProject {
public:
    explicit GroupProject(const Corporate& corp)
        : ORB_proxy(newId("Project"), kPresent), KeeperProject(kProjectId), corp_(corp) {
        rows = true;
    }
    Corporate corporate() override { return corp_; }

private:
    Corporate corp_;
};

// A corporate at the fixture's level whose corporate groups live in "crpgrp0" and whose
// only project is the test's.
class GroupCorporate : public CorporateDouble {
public:
    explicit GroupCorporate(const SecurityLevel& level)
        : ORB_proxy(OBID::create("Corporate", kRunImplemId, 0), kPresent), level_(level) {}
    SecurityLevel securityLevel() override { return level_; }
    // The corporate's own keeping of its corporate groups.
    CorporateGroup findCorporateGroup(const String& name) override { return Corporate_proxy::findCorporateGroup(name); }
    int removeCorporateGroup(const CorporateGroup& group) override {
        return Corporate_proxy::removeCorporateGroup(group);
    }
    ORB_Sequence<Project> projects() override { return projectSequence; }

    ORB_Sequence<Project> projectSequence;

private:
    SecurityLevel level_;
};

// A system of the project named by the test, whose directory is the test's; its modify check
// is refused with a literal message while modifiable is 0.
class SystemD : public System_proxy {
public:
    SystemD(const char* name, const SecurityLevel& level, const Project& project, std::string directory)
        : ORB_proxy(newId("System"), kPresent), name_(name), level_(level), project_(project),
          directory_(std::move(directory)) {}
    const std::type_info& typeId() const override { return typeid(SystemD); }
    String tableName() override { return String("system7"); }
    TableOwner* tableOwner() override { return project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String(name_.c_str()); }
    String name() override { return String(name_.c_str()); }
    Project project() override { return project_; }
    SecurityLevel securityLevel() override { return level_; }
    using System_proxy::checkPermission;
    int checkPermission(int) override {
        if (modifiable != 0) return 0;
        ExceptionHandler::instance().add(ERROR, "system not modifiable");
        return -1;
    }
    int changeItem(const Item&) override { return -1; }
    FSDir directory() override { return FSDir(String(directory_.c_str())); }
    int fileItemChanged(const File&, const Item&) override { return -1; }
    int reusesCorporateGroups() override { return 0; }
    // These tests make no system versions and reuse no corporate file versions.
    SystemVersion createVersion(const ConfigVersion&, const SystemVersion&) override { return SystemVersion(); }
    FileVersion findReusedFileVersion(const FileVersion&) override { return FileVersion(); }

    int modifiable = 1;

private:
    std::string name_;
    SecurityLevel level_;
    Project project_;
    std::string directory_;
};

// A group of the system that counts how often it is told to forget its saved group and
// answers clearAnswer.
class GroupD : public Group_proxy {
public:
    GroupD() : ORB_proxy(newId("Group"), kPresent) {}
    const std::type_info& typeId() const override { return typeid(GroupD); }
    String tableName() override { return String("group7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("Group g"); }
    int clearSavedGroup() override {
        ++cleared;
        return clearAnswer;
    }

    int cleared = 0;
    int clearAnswer = 0;
};

// A file version of the project named by the test, never stored through itself: its row in
// "filev7" is the fixture's.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(std::string name, const File& file = File())
        : ORB_proxy(newId("FileVersion"), kPresent), name_(std::move(name)), file_(file) {}
    String fullName() override { return String(name_.c_str()); }
    String tableName() override { return String("filev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    File file() override { return file_; }

private:
    std::string name_;
    File file_;
};

class SavedGroupTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        for (const std::string& statement : keepertest::declarationTables(kProjectId)) run(statement);
        run(keepertest::propertyReferenceTable(kProjectId));
        run(testsupport::DescribedRow::createTable("svdgrp7", &SavedGroup_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("svdgrpv7", &SavedGroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sgrfilink7", &SavedGroupFileLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("filev7", &FileVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("corporate0", &Corporate_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("crpgrp0", &CorporateGroup_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("crpgrpv0", &CorporateGroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("syscplink7", &SystemCorporateLink_proxy::describeColumns));
        // Saving a declaration's properties asks for this process's read lock.
        locks.held = {LockClientDouble::kFirstLock};
        groupCorpProxy = new GroupCorporate(level);
        groupCorpProxy->roleNames = corpProxy->roleNames;
        groupCorpProxy->user = corpProxy->user;
        groupCorp = Corporate(groupCorpProxy);
        ASSERT_EQ(groupCorpProxy->Persistent_proxy::insertRow(), 0) << raisedText();
        projectD = new GroupProject(groupCorp);
        project = Project(projectD);
        append(groupCorpProxy->projectSequence, project);
        for (const char* name : {"SavedGroup", "SavedGroupVersion", "CorporateGroup", "CorporateGroupVersion"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        client.hold(level, role("owner"));
        ASSERT_EQ(mkdir(systemDirectory().c_str(), 0755), 0);
        systemD = new SystemD("System s", level, project, systemDirectory());
        system = System(systemD);
        groupD = new GroupD();
        group = Group(groupD);
        savedGroup = newSavedGroup("G", system, group);
        sourceD = new keepertest::TestKeeper(project, "System version s", 1, 3);
        source = ItemKeeper(sourceD);
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        // The declarations hold their keepers, which hold them in their indexes.
        for (const SavedGroupVersion& version : versions) {
            if (version.get()->stateWord() == ORB_proxy::kPresent) version.get()->ItemKeeper_proxy::clearCache();
        }
        sourceD->clearCache();
        for (const WorkItem& made : workItems) {
            if (made.get()->stateWord() == ORB_proxy::kPresent) made.get()->clearCache();
        }
        workItems.clear();
        source = ItemKeeper();
        versions.clear();
        fileVersions.clear();
        savedGroup = SavedGroup();
        group = Group();
        system = System();
        // The corporate holds its project, which holds its corporate.
        groupCorpProxy->projectSequence = ORB_Sequence<Project>();
        project = Project();
        groupCorp = Corporate();
        records.clear();
        AccessTest::TearDown();
    }

    std::string systemDirectory() const { return dir.file("system"); }

    // A new saved group of system and group, created.
    SavedGroup newSavedGroup(const char* name, const System& of, const Group& from = Group()) {
        const SavedGroup made(new SavedGroup_proxy(of, String(name), from));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // A new version of savedGroup made by createVersion from the file versions and work
    // items, kept by the fixture; null on failure.
    SavedGroupVersion newVersion(const std::vector<FileVersion>& from = {}, const std::vector<WorkItem>& items = {},
                                 const SavedGroup& of = SavedGroup()) {
        ORB_Sequence<FileVersion> fileSequence;
        for (const FileVersion& version : from) append(fileSequence, version);
        ORB_Sequence<WorkItem> itemSequence;
        for (const WorkItem& item : items) append(itemSequence, item);
        SavedGroup_proxy* owner = (of.isNull() ? savedGroup : of).get();
        const SavedGroupVersion made =
            owner->createVersion(fileSequence, itemSequence, String("saved"), corpProxy->user);
        if (!made.isNull()) versions.push_back(made);
        return made;
    }

    // A file version of the project named name with its row in "filev7", kept by the fixture.
    FileVersion fileVersion(const std::string& name, const File& file = File()) {
        const FileVersion made(new FileVersionD(name, file));
        run("INSERT INTO filev7 (c_id, c_hasacl, c_object, c_status) VALUES ('" + idText(made) + "', 0, '" +
            idText(file) + "', 2)");
        fileVersions.push_back(made);
        return made;
    }

    // An item of the project with its row.
    Item item(const char* name, const char* type = "Class", const Item& qualifier = Item()) {
        return keepertest::storeItem(project, name, type, qualifier);
    }

    // A declaration of item with scope in keeper, its row inserted; kept by the fixture.
    WorkItem declaration(const ItemKeeper& keeper, const Item& of, Item::Scope scope) {
        return keepertest::createWorkItem(keeper, of, scope, workItems);
    }

    // The text of the stored version key of the items history history in the system's
    // directory; empty when there is none.
    std::string retrieved(const String& history, const String& key) {
        const std::string target = dir.file("retrieved");
        const FSDir items(FSDir(String(systemDirectory().c_str())), String("items"));
        if (items.retrieveVersion(PathName(target.c_str()), history, key, 1, 1) != 0) return std::string();
        const std::string bytes = testsupport::TempDir::read(target);
        ::unlink(target.c_str());
        return bytes;
    }

    // The "c_id" texts of table's rows that satisfy condition, in row order, one per line.
    std::string ids(const std::string& table, const std::string& condition = "") {
        return rows("c_id", table + (condition.empty() ? "" : " WHERE " + condition));
    }

    // How many statements since a trace length start with the text.
    int statements(const std::string& text, std::size_t since) const {
        const std::string trace = traceSince(since);
        int found = 0;
        for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++found;
        return found;
    }

    GroupCorporate* groupCorpProxy = nullptr;
    Corporate groupCorp;
    GroupProject* projectD = nullptr;
    Project project;
    SystemD* systemD = nullptr;
    System system;
    GroupD* groupD = nullptr;
    Group group;
    SavedGroup savedGroup;
    // A keeper of scopes 1 to 3 in the project, whose declarations the versions take.
    keepertest::TestKeeper* sourceD = nullptr;
    ItemKeeper source;
    std::vector<ControlledClass> records;
    std::vector<SavedGroupVersion> versions;
    std::vector<FileVersion> fileVersions;
    std::vector<WorkItem> workItems;
};

}  // namespace savedgrouptest
