// Test support for the projects the corporate creates with the project class itself: the
// project fixture with real projects as the makers' answer, the file store's action log over a
// request in progress (directories follow the repository transaction), and helpers that count
// a project's tables and rows, give its directory, store a directory name or saved group
// versions as a dump may have them, and check a project is there whole.
#pragma once

#include "ProjectFixture.h"

#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/corporate/TemplateRoot.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace projecttest {

// The number of project tables "proj_create" makes.
inline int createdTableCount() {
    const std::string text =
        testsupport::TempDir::read(corporatetest::TemplateRoot::installationHome() + "/templates/proj_create.dbt");
    int count = 0;
    for (std::size_t at = text.find("CREATE TABLE"); at != std::string::npos; at = text.find("CREATE TABLE", at + 1)) {
        ++count;
    }
    return count;
}

// The permission bits of path, or -1 when it does not exist.
inline int modeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
}

class CreatedProjectTest : public ProjectTest {
protected:
    // The file store's action log over a request in progress, so that directories follow
    // the repository transaction.
    void SetUp() override {
        ProjectTest::SetUp();
        makers.realProjects = true;
        request_.reply().setAccepted(request_.verifier());
        BOA::pushContext(&request_);
        previousLog_ = FSActionLogFile::setUp();
        Transaction::setLogDirectory(String(reposDir.c_str()));
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        FSActionLogFile::instance().abort();
        FSActionLogFile::instance().releaseRecord();
        FSActionLog::install(previousLog_);
        BOA::removeContext(&request_);
        ProjectTest::TearDown();
    }

    // A project made by the corporate, committed; the client holds the creator's "SuperUser"
    // there, as the creator activates it.
    Project created(const char* name) {
        const Project made = corpProxy->createProject(String(name));
        run("COMMIT WORK");
        if (!made.isNull()) client.hold(made.get()->securityLevel(), corpProxy->findRole(String("SuperUser")));
        return made;
    }

    // The number of tables of table id tableId.
    int tablesOf(int tableId) {
        return std::stoi(query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name GLOB '*[a-z]" +
                               std::to_string(tableId) + "'"));
    }
    int rowsOf(const std::string& table, const std::string& where = "1 = 1") {
        return std::stoi(query("SELECT count(*) FROM " + table + " WHERE " + where));
    }
    std::string projectDirectory(const Project& project) {
        return std::string(const_cast<Project_proxy*>(project.get())->directory().path().chars());
    }
    // The project row with its directory name set as a dump may have it.
    void storeDirectoryName(const Project& project, const char* name) {
        run("UPDATE project0 SET c_directory = '" + std::string(name) + "' WHERE c_id = '" + idText(project->id()) + "'");
        run("COMMIT WORK");
        project.get()->unload();
        ASSERT_EQ(project.get()->ensureLoaded(), 0) << raisedText();
    }
    // Two saved group versions of project tableId, promoted to corporate group versions as
    // given (or not, with the nil identifier).
    void savedGroupVersions(int tableId, const std::vector<bool>& promoted) {
        for (bool isPromoted : promoted) {
            const OBID id = OBID::create("SavedGroupVersion", kRunImplemId, static_cast<uint32_t>(tableId));
            const OBID target = isPromoted ? OBID::create("CorporateGroupVersion", kRunImplemId, 0) : OBID::nil();
            run("INSERT INTO svdgrpv" + std::to_string(tableId) + " (c_id, c_crpgrpv) VALUES ('" + idText(id) + "', '" +
                idText(target) + "')");
        }
        run("COMMIT WORK");
    }
    // Whether the project is there whole: row, list entry, tables and directory.
    void expectWhole(const Project& project) {
        EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(project->id()) + "'"), 1);
        EXPECT_EQ(tablesOf(project->ownerId()), createdTableCount());
        EXPECT_EQ(modeOf(projectDirectory(project)), 0755);
        EXPECT_EQ(corpProxy->findProject(project->name()), project);
    }

    ReplyContext request_;
    FSActionLog* previousLog_ = nullptr;
};

}  // namespace projecttest
