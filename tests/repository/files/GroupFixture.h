// Test support for the group version lists, group links and group filters: doubles of
// configurations, groups (name, system, project, level; over the program's group class), group
// versions (group, configuration, version number, properties; over TestGroupVersion), files
// (qualified name, type), file versions (file, properties) and work items (item, no properties
// object); a group-version loader of the tests' own that turns rows of "groupv3" (the columns
// "c_id" and "c_object") into the group versions a test made; and a fixture over the property
// reference fixture with the group tables made, the class records of the list and its owner at
// the level, the loader installed, and one group.
#pragma once

#include "tests/repository/core/PropRefFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Config_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/files/Group_proxy.h"
#include "tests/repository/files/TestGroupVersion.h"
#include "repository/version/WorkItem_proxy.h"
#include "support/DumpWriter.h"
#include "tests/repository/NeutralVersion.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <typeinfo>
#include <string>
#include <vector>

namespace groupstest {

using namespace coretest;

// The row operations the doubles below leave alone.
#define GROUPS_TEST_NOT_STORED(table)                     \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// Named property texts of a double; each look-up answers a new value of the object, present
// and never stored (the double holds no value, so no value keeps the double alive).
class PropertiesD {
public:
    void setProperty(const char* name, const char* value) { values_[name] = value; }
    PropertyValue find(PropertyObject_proxy* object, const String& name) const {
        const auto found = values_.find(name.chars());
        if (found == values_.end()) return PropertyValue();
        return PropertyValue(new PropertyValue_proxy(PropertyObject(object), name, String(found->second.c_str())));
    }

private:
    std::map<std::string, std::string> values_;
};

// A configuration, present and never stored, compared by identity.
class ConfigD : public Config_proxy {
public:
    ConfigD() : ConfigD(OBID::create("Config", kRunImplemId, kTableId)) {}
    GROUPS_TEST_NOT_STORED("config3")
    const std::type_info& typeId() const override { return typeid(ConfigD); }

private:
    explicit ConfigD(const OBID& id) : ORB_proxy(id, kPresent), Config_proxy(id) {}
};

// A group of a system and project at the fixture's level; messages name it by its name.
class GroupD : public Group_proxy {
public:
    GroupD(std::string name, const System& system, const Project& project, const Corporate& corp,
           const SecurityLevel& level)
        : ORB_proxy(OBID::create("Group", kRunImplemId, kTableId), kPresent),
          name_(std::move(name)), system_(system), project_(project), corp_(corp), level_(level) {}
    String tableName() override { return String("group3"); }
    TableOwner* tableOwner() override { return project_.isNull() ? nullptr : project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String(name_.c_str()); }
    String name() override { return String(name_.c_str()); }
    System system() override { return system_; }
    Project project() override { return project_; }
    Corporate corporate() override { return corp_; }
    SecurityLevel securityLevel() override { return level_; }

private:
    std::string name_;
    System system_;
    Project project_;
    Corporate corp_;
    SecurityLevel level_;
};

// A version of a group in a configuration with a version number, at the group's level; its
// properties are the test's.
class GroupVersionD : public TestGroupVersion {
public:
    GroupVersionD(const Group& group, const Config& config, const char* number)
        : ORB_proxy(OBID::create("GroupVersion", kRunImplemId, kTableId), kPresent),
          TestGroupVersion(group, GroupVersion(), config, VersionNumber(number)), group_(group) {}
    String tableName() override { return String("groupv3"); }
    TableOwner* tableOwner() override { return group_.isNull() ? nullptr : group_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("Version ") + versionNumber().text() + " of " + group_.get()->name(); }
    Group group() override { return group_; }
    System system() override { return group_.get()->system(); }
    Project project() override { return group_.get()->project(); }
    Corporate corporate() override { return group_.get()->corporate(); }
    SecurityLevel securityLevel() override { return group_.get()->securityLevel(); }
    PropertyValue findProperty(const String& name) override { return properties.find(this, name); }

    PropertiesD properties;

private:
    Group group_;
};

// A file of a qualified name and type.
class FileD : public TestFile {
public:
    FileD(std::string qualifiedName, std::string type)
        : ORB_proxy(OBID::create("File", kRunImplemId, kTableId), kPresent),
          qualifiedName_(std::move(qualifiedName)), type_(std::move(type)) {}
    GROUPS_TEST_NOT_STORED("file3")
    // Messages name a file by its name.
    String name() override { return String(qualifiedName_.c_str()); }
    String qualifiedName(char) override { return String(qualifiedName_.c_str()); }
    FileType type() override { return FileType(type_.c_str()); }

private:
    std::string qualifiedName_;
    std::string type_;
};

// A version of a file; its properties are the test's.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(const File& file) : ORB_proxy(OBID::create("FileVersion", kRunImplemId, kTableId), kPresent), file_(file) {}
    GROUPS_TEST_NOT_STORED("filev3")
    File file() override { return file_; }
    PropertyValue findProperty(const String& name) override { return properties.find(this, name); }

    PropertiesD properties;

private:
    File file_;
};

// A work item of an item, a reference without keeper: it reaches no properties object.
class WorkItemD : public WorkItem_proxy {
public:
    explicit WorkItemD(const Item& item)
        : RepositoryObject_proxy(OBID::create("WorkItem", kRunImplemId, kTableId), kPresent),
          WorkItem_proxy(id(), ItemKeeper(), item, Item::PhaseRefScope, 0, 0) {}
    String tableName() override { return String("wrkitem3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
};

// "name type" of each column of a class-wide column list.
inline std::vector<std::string> layoutOf(void (*describe)(DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

// An identifier of this run as the dump of another run holds it; the restore gives it this
// run's implementation id again, under which the fixture's objects live.
inline OBID otherRun(const OBID& id) {
    OBID dumped = id;
    dumped.implemId = 0x00050001u;
    return dumped;
}

// The group versions a test made, by identifier: what the tests' loader finds for a row.
inline std::map<std::string, GroupVersion>& knownVersions() {
    static std::map<std::string, GroupVersion> versions;
    return versions;
}

// The tests' group-version row kind: "c_id" and "c_object".
inline void describeVersionColumns(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_object");
}

inline RepositoryObject versionFromRow(const DatabaseObject& row) {
    const auto found = knownVersions().find(rowIdentifier(row).asString().chars());
    if (found == knownVersions().end()) return RepositoryObject();
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(found->second.get()));
}

// The property reference fixture with "groupvl3", "groupv3", "grpfilink3", "grpgrlink3" and
// "grpfilter3" made, the class records "GroupVersionList", "Group" and "GroupVersion", the
// tests' group-version loader installed, and the group "g".
class GroupTest : public PropRefTest {
protected:
    void SetUp() override {
        PropRefTest::SetUp();
        run(testsupport::DescribedRow::createTable("groupvl3", &GroupVersionList_proxy::describeColumns));
        run("CREATE TABLE groupv3 (c_id VARCHAR(80) PRIMARY KEY, c_object VARCHAR(80))");
        run(testsupport::DescribedRow::createTable("grpfilink3", &GroupFileLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpgrlink3", &GroupGroupLink_proxy::describeColumns));
        createFilterTable("grpfilter3");
        groupListRecord = makeRecord("GroupVersionList", kAllActions);
        groupRecord = makeRecord("Group", kAllActions);
        versionRecord = makeRecord("GroupVersion", kAllActions);
        RowKinds::set("GroupVersion", {&describeVersionColumns, &versionFromRow});
        group = newGroup("g");
    }
    void TearDown() override {
        RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>});
        GroupVersionList_proxy::setConfigKey(&GroupVersion_proxy::configKey);
        knownVersions().clear();
        group = Group();
        groupListRecord = groupRecord = versionRecord = ControlledClass();
        PropRefTest::TearDown();
    }

    void createFilterTable(const std::string& table) {
        run(testsupport::DescribedRow::createTable(table, &GroupFilter_proxy::describeColumns));
    }

    // Writes dump as the file of table (base name and tableId), restores it through the table
    // engine of Proxy in a pass of its own and answers the object of its first and only row,
    // read through Proxy::fromRow (null after a failed expectation).
    template <class Proxy>
    auto restoredObject(const dumpwriter::DumpFile& dump, const std::string& table, int tableId)
        -> decltype(Proxy::fromRow(std::declval<DatabaseObject&>())) {
        using Handle = decltype(Proxy::fromRow(std::declval<DatabaseObject&>()));
        EXPECT_TRUE(dump.writeTo(dir.file(table + ".tbl")));
        run("COMMIT WORK");
        testing::internal::CaptureStdout();
        int restored = -1;
        {
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.status(), 0) << raisedText();
            TableDump<Proxy> restorer(tableId);
            restored = restorer.restore(String(dir.path().c_str()));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table " + table + " ...\n");
        EXPECT_EQ(restored, 0) << raisedText();
        DatabaseObject row;
        Proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from(table.c_str());
        if (db.fetch(query) != 0) {
            ADD_FAILURE() << "no row in " << table << "\n" << raisedText();
            return Handle();
        }
        row.rewind();
        const Handle read = Proxy::fromRow(row);
        EXPECT_EQ(db.fetch(query), -1) << "a second row in " << table;
        return read;
    }

    Group newGroup(const char* name) { return Group(new GroupD(name, system, project, corp, level)); }

    // A version of owner in config numbered number, known to the loader; with stored, its
    // "groupv3" row is written too.
    GroupVersion newVersion(const Group& owner, const Config& config, const char* number, bool stored = true) {
        auto* made = new GroupVersionD(owner, config, number);
        const GroupVersion version(made);
        knownVersions()[made->id().asString().chars()] = version;
        if (stored) {
            run(std::string("INSERT INTO groupv3 VALUES ('") + made->id().asString().chars() + "', '" +
                owner.get()->id().asString().chars() + "')");
        }
        return version;
    }

    ControlledClass groupListRecord;
    ControlledClass groupRecord;
    ControlledClass versionRecord;
    Group group;
};

}  // namespace groupstest
