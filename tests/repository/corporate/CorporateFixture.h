// Test support for the corporate groups and their versions: doubles of projects (the table
// owners of their tables, on line or not), a saved group, saved-group versions (rows of
// "svdgrpv7" with the files they link in "sgrfilink7"), files, file
// versions (their corporate marks kept in "filev7", so that a rolled back transaction shows),
// system versions and a corporate whose projects a test sets; and a fixture over the access
// fixture with the corporate tables "crpgrp0" and "crpgrpv0", project 7's "syscplink7",
// "svdgrpv7", "sgrfilink7", "filev7", "roleright7" and "propval7", the class records
// "CorporateGroup" and "CorporateGroupVersion" at the corporate's level, project 7 and a saved
// group of it.
#pragma once

#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/repository/version/TestSystemVersion.h"

#include "repository/core/Transaction.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/FileVersionCalls.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "tests/support/DescribedRow.h"
#include "repository/version/SavedGroupFileLink_proxy.h"

#include <string>
#include <utility>
#include <vector>

namespace corporatetest {

using namespace coretest;
using Log = std::vector<std::string>;

// The table id of the project whose tables the fixture makes.
constexpr int kProjectId = 7;
// The default class records of both classes support changing rights, reading and modifying.
constexpr int kDefaultActions = 0x19;
// The status bit that a project's online() clears.
constexpr int kOffLine = 2;

template <class T>
void append(ORB_Sequence<T>& sequence, const T& element) {
    *sequence.at(sequence.length, 1) = element;
}

// The text form of an identifier, as the rows hold it ("0" for the nil identifier).
inline std::string idText(const OBID& id) { return id.isNil() ? "0" : id.asString().chars(); }

// A project that owns the tables of its table id (the property references' double); its status
// word is the test's own, and it answers isOnline as the project does, while its own "isOperable()"
// row, which the versions never ask, always answers 1.
class ProjectD : public ProjectDouble {
public:
    explicit ProjectD(int tableId = kProjectId)
        : ORB_proxy(OBID::create("Project", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent),
          ProjectDouble(tableId) {}
    String fullName() override { return String(("Project " + std::to_string(tableOwner()->tableId())).c_str()); }
    int ownerId() override { return tableOwner()->tableId(); }
    int isOperable() override { return 1; }
    int isOnline() override { return (status & kOffLine) == 0 ? 1 : 0; }

    int status = 0;
};

// The row operations the doubles below leave alone.
#define CORPORATE_TEST_NOT_STORED(table)                  \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A saved group of a project that records the clearing of its corporate group link.
class SavedGroupD : public SavedGroup_proxy {
public:
    SavedGroupD(Log& log, const Project& project)
        : ORB_proxy(OBID::create("SavedGroup", kRunImplemId, kProjectId), kPresent), log_(log), project_(project) {}
    CORPORATE_TEST_NOT_STORED("svdgrp7")
    String fullName() override { return String("Saved group"); }
    Project project() override { return project_; }
    int clearCorporateGroup() override {
        log_.push_back("clearCorporateGroup");
        return clearAnswer;
    }

    int clearAnswer = 0;

private:
    Log& log_;
    Project project_;
};

// A file of a qualified name and type.
class FileD : public TestFile {
public:
    FileD(std::string qualifiedName, std::string type)
        : ORB_proxy(OBID::create("File", kRunImplemId, kProjectId), kPresent),
          name_(std::move(qualifiedName)), type_(std::move(type)) {}
    CORPORATE_TEST_NOT_STORED("file7")
    // The name with '/' between its parts whatever separator is asked for but that one.
    String qualifiedName(char separator) override {
        std::string text = name_;
        if (separator != '/') {
            for (char& c : text) {
                if (c == '/') c = separator;
            }
        }
        return String(text.c_str());
    }
    FileType type() override { return String(type_.c_str()); }

private:
    std::string name_;
    std::string type_;
};

// A file version whose corporate mark is its row's "c_incorporate" in "filev7" (inserted by
// the fixture's fileVersion); each mark change is logged, and a test can make one fail.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    FileVersionD(Log& log, std::string name, const File& file)
        : ORB_proxy(OBID::create("FileVersion", kRunImplemId, kProjectId), kPresent),
          log_(log), name_(std::move(name)), file_(file) {}
    CORPORATE_TEST_NOT_STORED("filev7")
    String fullName() override { return String(name_.c_str()); }
    File file() override { return file_; }
    int incorporate() override { return mark("incorporate", 1, incorporateAnswer); }
    int unincorporate() override { return mark("unincorporate", 0, 0); }

    int incorporateAnswer = 0;

private:
    int mark(const char* what, int value, int answer) {
        log_.push_back(std::string(what) + " " + name_);
        if (answer != 0) return answer;
        Database& db = theDatabase();
        db.newUpdate();
        db.update("filev7");
        db.setValue("c_incorporate", value);
        db.where("c_id = ", id());
        return db.execute() == 0 ? 0 : -1;
    }

    Log& log_;
    std::string name_;
    File file_;
};

// A saved-group version of a project with the file versions it offers; its row in
// "svdgrpv7" (inserted by the fixture's savedGroupVersion) holds the corporate group version
// made from it, which clearCorporateGroupVersion sets to nil.
class SavedGroupVersionD : public SavedGroupVersion_proxy {
public:
    SavedGroupVersionD(Log& log, std::string name, const Project& project,
                       const OBID& id = OBID::create("SavedGroupVersion", kRunImplemId, kProjectId))
        : ORB_proxy(id, kPresent),
          log_(log), name_(std::move(name)), project_(project) {}
    CORPORATE_TEST_NOT_STORED("svdgrpv7")
    String fullName() override { return String(name_.c_str()); }
    Project project() override { return project_; }
    ORB_Sequence<FileVersion> fileVersions() override { return offered; }
    int clearCorporateGroupVersion() override {
        log_.push_back("clearCorporateGroupVersion " + name_);
        if (clearAnswer != 0) return clearAnswer;
        Database& db = theDatabase();
        db.newUpdate();
        db.update("svdgrpv7");
        db.setValue("c_crpgrpv", OBID::nil());
        db.where("c_id = ", id());
        return db.execute() == 0 ? 0 : -1;
    }

    ORB_Sequence<FileVersion> offered;
    int clearAnswer = 0;

private:
    Log& log_;
    std::string name_;
    Project project_;
};

// A system version, for the reuse links that name it.
class SystemVersionD : public TestSystemVersion {
public:
    explicit SystemVersionD(int tableId = kProjectId)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent) {}
    CORPORATE_TEST_NOT_STORED("systemv7")
};

// A corporate whose projects a test sets, at the fixture's level; removing a group records the
// call and destroys the group, as the corporate does once the group left its index, unless the
// test makes it refuse without a word.
class GroupCorporate : public CorporateDouble {
public:
    GroupCorporate(Log& log, const SecurityLevel& level)
        : ORB_proxy(OBID::create("Corporate", kRunImplemId, 0), kPresent), log_(log), level_(level) {}
    ORB_Sequence<Project> projects() override { return projectSequence; }
    SecurityLevel securityLevel() override { return level_; }
    int removeCorporateGroup(const CorporateGroup& group) override {
        log_.push_back("removeCorporateGroup " + std::string(group.get()->groupName().chars()));
        if (refuseRemoval != 0) return -1;
        return group.get()->destroy() == 0 ? 0 : -1;
    }

    ORB_Sequence<Project> projectSequence;
    int refuseRemoval = 0;

private:
    Log& log_;
    SecurityLevel level_;
};

// The access fixture with the corporate groups' tables, project 7 (the corporate's only
// project), its saved group, the two class records (kDefaultActions), the corporate, and the client
// holding its own role "owner" at the level.
class CorporateTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        run(testsupport::DescribedRow::createTable("crpgrp0", &CorporateGroup_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("crpgrpv0", &CorporateGroupVersion_proxy::describeColumns));
        makeProjectTables(kProjectId);
        run(testsupport::DescribedRow::createTable("svdgrpv7", &SavedGroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sgrfilink7", &SavedGroupFileLink_proxy::describeColumns));
        run("CREATE TABLE filev7 (c_id VARCHAR(80) PRIMARY KEY, c_incorporate INTEGER)");
        run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propval7", &PropertyValue_proxy::describeColumns));
        groupCorpProxy = new GroupCorporate(log, level);
        groupCorpProxy->roleNames = corpProxy->roleNames;
        groupCorpProxy->user = corpProxy->user;
        groupCorp = Corporate(groupCorpProxy);
        // The client's own role is active, as a real client's is.
        client.hold(level, role("owner"));
        groupRecord = makeRecord("CorporateGroup", kDefaultActions);
        versionRecord = makeRecord("CorporateGroupVersion", kDefaultActions);
        projectProxy = new ProjectD();
        project = Project(projectProxy);
        append(groupCorpProxy->projectSequence, project);
        savedGroupProxy = new SavedGroupD(log, project);
        savedGroup = SavedGroup(savedGroupProxy);
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        savedGroupVersions.clear();
        fileVersions.clear();
        savedGroup = SavedGroup();
        project = Project();
        groupRecord = ControlledClass();
        versionRecord = ControlledClass();
        groupCorp = Corporate();
        AccessTest::TearDown();
    }

    // The reuse link table of a project.
    void makeProjectTables(int tableId) {
        run("CREATE TABLE syscplink" + std::to_string(tableId) +
            " (c_id VARCHAR(80) PRIMARY KEY, c_systemv VARCHAR(80), c_crpgrpv VARCHAR(80))");
    }

    // A new stored group of the corporate made from origin.
    CorporateGroup newGroup(const char* name, const SavedGroup& origin) {
        const CorporateGroup made(new CorporateGroup_proxy(groupCorp, project, origin, String(name)));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }
    CorporateGroup newGroup(const char* name) { return newGroup(name, savedGroup); }

    // A file version of a file "dir/<name>" of type "DFD", with its row in "filev7" unmarked;
    // the fixture keeps it, as the repository keeps its objects.
    FileVersion fileVersion(const std::string& name) {
        const File file(new FileD("dir/" + name, "DFD"));
        const FileVersion made(new FileVersionD(log, name, file));
        insert("filev7", {{"c_id", idText(made.get()->id())}, {"c_incorporate", "0"}});
        fileVersions.push_back(made);
        return made;
    }

    // A saved-group version of project 7 offering the file versions, with its row in
    // "svdgrpv7" naming publishedAs and one "sgrfilink7" row per offered file version; the
    // fixture keeps it.
    SavedGroupVersion savedGroupVersion(const std::string& name, const std::vector<FileVersion>& offered,
                                        const OBID& publishedAs = OBID::nil()) {
        auto* made = new SavedGroupVersionD(log, name, project);
        const SavedGroupVersion handle(made);
        insert("svdgrpv7", {{"c_id", idText(made->id())}, {"c_crpgrpv", idText(publishedAs)}});
        savedGroupVersions.push_back(handle);
        for (const FileVersion& version : offered) {
            append(made->offered, version);
            linkFile(handle, version);
        }
        return handle;
    }

    // A "sgrfilink7" row linking the file version to the saved-group version.
    void linkFile(const SavedGroupVersion& owner, const FileVersion& version) {
        insert("sgrfilink7", {{"c_id", idText(OBID::create("SavedGroupFileLink", kRunImplemId, kProjectId))},
                              {"c_svdgrpv", idText(owner.get()->id())},
                              {"c_filev", idText(version.get()->id())}});
    }

    // A "syscplink<tableId>" row: the system version reuses the corporate group version.
    void reuse(int tableId, const OBID& systemVersion, const OBID& version) {
        insert("syscplink" + std::to_string(tableId),
               {{"c_id", idText(OBID::create("SystemCorporateLink", kRunImplemId, static_cast<uint32_t>(tableId)))},
                {"c_systemv", idText(systemVersion)},
                {"c_crpgrpv", idText(version)}});
    }

    // A "crpgrpv0" row of group written directly: its number and saved-group version.
    OBID insertVersionRow(const CorporateGroup& group, int number, const OBID& savedGroupVersion) {
        const OBID id = OBID::create("CorporateGroupVersion", kRunImplemId, 0);
        insert("crpgrpv0", {{"c_id", idText(id)},
                            {"c_hasacl", "0"},
                            {"c_object", idText(group.get()->id())},
                            {"c_versionnr", std::to_string(number)},
                            {"c_svdgrpv", idText(savedGroupVersion)},
                            {"c_comments", "written"},
                            {"c_createtime", "0"}});
        return id;
    }

    // A row of texts (quoted) or numbers (a text of digits, bare) inserted by a literal
    // statement.
    void insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        std::string columns;
        std::string texts;
        for (const auto& [column, value] : values) {
            const bool number = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos &&
                                value.size() < 10;
            columns += (columns.empty() ? "" : ", ") + column;
            texts += (texts.empty() ? "" : ", ") + (number ? value : "'" + value + "'");
        }
        run("INSERT INTO " + table + " (" + columns + ") VALUES (" + texts + ")");
    }

    // How many statements since a trace length name the table.
    int statementsNaming(const std::string& table, std::size_t since) const {
        const std::string text = traceSince(since);
        int found = 0;
        for (std::size_t at = text.find(table + " "); at != std::string::npos; at = text.find(table + " ", at + 1)) {
            ++found;
        }
        return found;
    }

    Log log;
    GroupCorporate* groupCorpProxy = nullptr;
    Corporate groupCorp;
    ControlledClass groupRecord;
    ControlledClass versionRecord;
    ProjectD* projectProxy = nullptr;
    Project project;
    SavedGroupD* savedGroupProxy = nullptr;
    SavedGroup savedGroup;
    std::vector<SavedGroupVersion> savedGroupVersions;
    std::vector<FileVersion> fileVersions;
};

}  // namespace corporatetest
