// Test support for the external links and their lists: a system version of the tests' own
// (over the core's system version double: project 7, a system, the fixture's corporate and
// level) whose status and refused actions a test sets and that may change only while working
// or activating, and
// a fixture over the version fixture with "extlink7" and "extlinkl7", the class records of
// the system version, the external link and the list, and a stored list of the system
// version.
#pragma once

#include "VersionFixture.h"
#include "tests/repository/core/PropRefFixture.h"

#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace versiontest {

// A system version with a status and the external link list a test gives it.
class LinkSystemVersion : public SystemVersionDouble {
public:
    LinkSystemVersion(const Project& project, const System& system, const Corporate& corp, const SecurityLevel& level)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kTableId), kPresent),
          SystemVersionDouble(project, system, corp, level) {}

    int status() override { return statusValue; }
    // Working (1) or activating (5), as a system version answers.
    int isChangeable() override { return statusValue == 1 || statusValue == 5 ? 1 : 0; }
    ExternalLinkList externalLinkList() override { return list; }
    // The actions in refused are refused with 112105 ("testsysv", line 1).
    using SystemVersionDouble::checkPermission;
    int checkPermission(int action) override {
        if ((action & refused) == 0) return SystemVersionDouble::checkPermission(action);
        raiseServerError(112105, "testsysv", 1) << "modify" << objectHandle(this) << "Role B";
        return -1;
    }

    int statusValue = 1;
    int refused = 0;
    ExternalLinkList list;
};

// The version fixture with the external link tables and records, and a working system
// version of project 7 with a stored, empty list.
class ExternalLinkTest : public VersionTest {
protected:
    void SetUp() override {
        VersionTest::SetUp();
        run(testsupport::DescribedRow::createTable("extlink7", &ExternalLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("extlinkl7", &ExternalLinkList_proxy::describeColumns));
        for (const char* classId : {"SystemVersion", "ExternalLink", "ExternalLinkList"}) {
            records.push_back(makeRecord(classId, kAllActions));
        }
        project = Project(new ProjectDouble(kVersionTableId));
        system = System(new SystemDouble(level));
        versionProxy = new LinkSystemVersion(project, system, corp, level);
        version = SystemVersion(versionProxy);
        listProxy = new ExternalLinkList_proxy(version);
        list = ExternalLinkList(listProxy);
        versionProxy->list = list;
        EXPECT_EQ(list->create(), 0) << raisedText();
    }
    // The system version holds its list and the list its owner: the hold is dropped here.
    void TearDown() override {
        versionProxy->list = ExternalLinkList();
        list = ExternalLinkList();
        version = SystemVersion();
        system = System();
        project = Project();
        VersionTest::TearDown();
    }

    // A new link of the system version, created and inserted into its list.
    ExternalLink storedLink(const char* name, const char* type = "t", const char* path = "/outside/a.txt") {
        const ExternalLink made(new ExternalLink_proxy(version, String(name), String(type), PathName(path)));
        EXPECT_EQ(made->create(), 0) << raisedText();
        EXPECT_EQ(listProxy->insert(made), 0) << raisedText();
        return made;
    }

    // An "extlink7" row of the system version written directly, and its identifier.
    OBID insertLinkRow(const char* name, const char* type, const char* path = "/p/x.y",
                       const OBID& systemVersion = OBID()) {
        const OBID id = newId("ExternalLink");
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_hasacl", 0);
        row.add("c_name", name);
        row.add("c_type", type);
        row.add("c_systemv", systemVersion.isNil() ? version->id() : systemVersion);
        row.add("c_path", path);
        insert("extlink7", row);
        return id;
    }

    // "name|type|path" per stored link row.
    std::string linkRows() { return rows("c_name, c_type, c_path", "extlink7"); }

    // "name/type" of the links, in order.
    static std::vector<std::string> pairs(const ORB_Sequence<ExternalLink>& links) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < links.length; ++i) {
            all.push_back(std::string(links[i]->linkName().chars()) + "/" + links[i]->linkType().chars());
        }
        return all;
    }

    // The list forgotten and read afresh from its row at its next use.
    ExternalLinkList_proxy* fresh() {
        run("COMMIT WORK");
        listProxy->clearCache();
        return listProxy;
    }

    Project project;
    System system;
    LinkSystemVersion* versionProxy = nullptr;
    SystemVersion version;
    ExternalLinkList_proxy* listProxy = nullptr;
    ExternalLinkList list;
};

}  // namespace versiontest
