// Test support for the system file and group link lists: items, files (TestFile, so that their
// name, type and item keys are the file class's own), file versions, groups with a name key
// and group versions, each with a row of its table ("item3", "file3", "filev3", "group3",
// "groupv3") so that the lists' joined SELECT finds it; row kinds of the tests' own for the
// file versions, groups and group versions (the identifier of a row to the object a test
// made); and a fixture over the system content fixture with the two list tables, their class
// records and a stored file and group link list of the document version.
#pragma once

#include "SystemContentFixture.h"

#include "repository/core/HandleAccess.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "tests/repository/files/TestFile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace systemtest {

// The objects a test made, by identifier text: what the tests' row kinds find for a row.
inline std::map<std::string, RepositoryObject>& knownObjects() {
    static std::map<std::string, RepositoryObject> objects;
    return objects;
}

inline RepositoryObject knownFromRow(const DatabaseObject& row) {
    const auto found = knownObjects().find(rowIdentifier(row).asString().chars());
    return found == knownObjects().end() ? RepositoryObject() : found->second;
}

// The tests' row kind: "c_id" only.
inline const RowKinds::Kind kKnownKind = {&RepositoryObject_proxy::describeColumns, &knownFromRow};

// A file version whose status a test sets (no right is checked for it).
class LinkedFileVersion : public FileVersionD {
public:
    LinkedFileVersion(const File& file, const Project& project)
        : ORB_proxy(newId("FileVersion"), kPresent), FileVersionD("version", file, project, 1000) {}
    using FileVersionD::checkPermission;
    int checkPermission(int) override { return 0; }
};

// A group of a name (the group class's own name key), and a version of it whose status a test
// sets.
class NamedGroup : public GroupD {
public:
    explicit NamedGroup(const char* name) : ORB_proxy(newId("Group"), kPresent) { nameKey() = String(name); }
};

class LinkedGroupVersion : public GroupVersionD {
public:
    explicit LinkedGroupVersion(const Group& group) : ORB_proxy(newId("GroupVersion"), kPresent), GroupVersionD(group) {}
    using GroupVersionD::checkPermission;
    int checkPermission(int) override { return 0; }
};

class SystemLinkListTest : public SystemContentTest {
protected:
    void SetUp() override {
        SystemContentTest::SetUp();
        for (const char* list : {"sysfilinkl3", "sysgrlinkl3"}) {
            run(std::string("CREATE TABLE ") + list +
                " (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_owner VARCHAR(80), c_hasncacl INTEGER)");
        }
        createTable("item3", &Item_proxy::describeColumns);
        createTable("file3", &File_proxy::describeColumns);
        for (const char* table : {"filev3", "group3", "groupv3"}) {
            run(std::string("CREATE TABLE ") + table + " (c_id VARCHAR(80) PRIMARY KEY)");
        }
        for (const char* classId : {"SystemFileLinkList", "SystemGroupLinkList"}) {
            records.push_back(makeRecord(classId, kAllActions));
        }
        for (const char* kind : {"FileVersion", "Group", "GroupVersion"}) RowKinds::set(kind, kKnownKind);
        fileListProxy = new SystemFileLinkList_proxy(documentVersion);
        fileList = SystemFileLinkList(fileListProxy);
        EXPECT_EQ(fileList->create(), 0) << raisedText();
        groupListProxy = new SystemGroupLinkList_proxy(documentVersion);
        groupList = SystemGroupLinkList(groupListProxy);
        EXPECT_EQ(groupList->create(), 0) << raisedText();
        run("COMMIT WORK");
    }
    void TearDown() override {
        for (const char* kind : {"FileVersion", "Group", "GroupVersion"}) RowKinds::set(kind, RowKinds::Kind());
        knownObjects().clear();
        fileList = SystemFileLinkList();
        groupList = SystemGroupLinkList();
        SystemContentTest::TearDown();
    }

    // A table with the columns of a class's list, every one a text.
    void createTable(const std::string& table, void (*describe)(DatabaseObject&)) {
        std::string columns;
        for (const std::string& name : corporatetest::columnNames(describe)) {
            columns += (columns.empty() ? "" : ", ") + name + (name == "c_id" ? " VARCHAR(80) PRIMARY KEY" : " TEXT");
        }
        run("CREATE TABLE " + table + " (" + columns + ")");
    }
    // A row of table holding only the object's identifier (and the file's item).
    void identifierRow(const char* table, const OBID& id, const Item& item = Item()) {
        run(std::string("INSERT INTO ") + table + " (c_id" + (item.isNull() ? "" : ", c_item") + ") VALUES ('" +
            idText(id) + (item.isNull() ? "" : "', '" + idText(item)) + "')");
    }
    template <class Handle>
    Handle known(const Handle& handle) {
        knownObjects()[idText(handle)] = widened<RepositoryObject>(handle);
        return handle;
    }

    // An unqualified item of the project (or qualified by qualifier), with its row.
    Item newItem(const char* name, const Item& qualifier = Item()) {
        const Item made(new Item_proxy(Item_classInfo, project, qualifier, String(name), ItemType("module")));
        identifierRow("item3", made.get()->id());
        return made;
    }
    // A file of the document system for item, with its row.
    File newFile(const Item& item, const char* type) {
        const File made(new TestFile(system, item, FileType(type), 3, static_cast<File::FileClass>(3)));
        identifierRow("file3", made.get()->id(), item);
        return made;
    }
    // A version of file in the given status, with its row.
    FileVersion newVersion(const File& of, int status = 1) {
        const FileVersion made = known(FileVersion(new LinkedFileVersion(of, project)));
        EXPECT_EQ(made.get()->setStatus(status), 0) << raisedText();
        identifierRow("filev3", made.get()->id());
        return made;
    }
    // A named group and a version of it in the given status, with their rows.
    Group newGroup(const char* name) {
        const Group made = known(Group(new NamedGroup(name)));
        identifierRow("group3", made.get()->id());
        return made;
    }
    GroupVersion newGroupVersion(const Group& of, int status = 1) {
        const GroupVersion made = known(GroupVersion(new LinkedGroupVersion(of)));
        EXPECT_EQ(made.get()->setStatus(status), 0) << raisedText();
        identifierRow("groupv3", made.get()->id());
        return made;
    }

    // The document version as the owner version of its links.
    Version owner() { return widened<Version>(documentVersion); }
    // A stored link of the document version in its list; null when refused.
    SystemFileLink fileLink(const FileVersion& version) {
        const LinkObject made =
            fileListProxy->createLink(owner(), Version(version.get()), static_cast<LinkObject::LinkStatus>(1));
        return handleAs<SystemFileLink>(made);
    }
    SystemGroupLink groupLink(const GroupVersion& version) {
        const LinkObject made =
            groupListProxy->createLink(owner(), Version(version.get()), static_cast<LinkObject::LinkStatus>(1));
        return handleAs<SystemGroupLink>(made);
    }

    // The list forgotten and read afresh from its rows at its next use.
    template <class Proxy>
    Proxy* fresh(Proxy* list) {
        run("COMMIT WORK");
        list->clearCache();
        return list;
    }
    // The client holds only the role of that name at the level.
    void actAs(const char* roleName) {
        client.clear();
        client.hold(level, role(roleName));
    }
    static bool raisedLine(const char* line) {
        const std::vector<std::string> lines = raisedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The number of statements of that kind in the trace after length.
    std::size_t statementsSince(std::size_t length, const std::string& kind) const {
        const std::string text = traceSince(length);
        std::size_t count = 0;
        for (std::size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) ++count;
        return count;
    }

    SystemFileLinkList_proxy* fileListProxy = nullptr;
    SystemFileLinkList fileList;
    SystemGroupLinkList_proxy* groupListProxy = nullptr;
    SystemGroupLinkList groupList;
};

}  // namespace systemtest
