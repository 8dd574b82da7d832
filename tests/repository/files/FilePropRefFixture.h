// Test support for the file property references: doubles over the generated neutral doubles of
// configuration versions (the asking contexts), files (the version each context selects, and
// their project), file versions (their file, project and update time) and a system version
// whose changeability a test sets; and a fixture over the property reference fixture with
// "fipropref3" made with the file columns, the class records "FilePropertyReference" and
// "SystemVersion" at the level, the file kind joined to the lists (the item kind left as the
// fixture set it), two contexts, a file selecting one version in each and another file.
#pragma once

#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "repository/core/HandleAccess.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <string>

namespace filestest {

using namespace coretest;

// The row operations the doubles below leave alone.
#define FILES_TEST_NOT_STORED(table)                      \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A configuration version that a reference is asked in.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    ContextD() : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kTableId), kPresent) {}
    FILES_TEST_NOT_STORED("configv3")
};

// A file of a project (and of the system a test sets) that selects, in each context a test
// sets, one version (none elsewhere).
class FileD : public TestFile {
public:
    FileD(std::string name, const Project& project)
        : ORB_proxy(OBID::create("File", kRunImplemId, kTableId), kPresent), name_(std::move(name)), project_(project) {}
    FILES_TEST_NOT_STORED("file3")
    // Messages name a file by its name.
    String name() override { return String(name_.c_str()); }
    Project project() override { return project_; }
    FileVersion selectedVersion(const ConfigVersion& context) override {
        const auto found = selected.find(context.get());
        return found == selected.end() ? FileVersion() : found->second;
    }

    System system() override { return inSystem; }

    std::map<ConfigVersion_proxy*, FileVersion> selected;
    System inSystem;

private:
    std::string name_;
    Project project_;
};

// A version of a file, of the file's project, last updated at a set time.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    FileVersionD(std::string name, const File& file, const Project& project, int updated)
        : ORB_proxy(OBID::create("FileVersion", kRunImplemId, kTableId), kPresent),
          name_(std::move(name)), file_(file), project_(project), updated_(updated) {}
    FILES_TEST_NOT_STORED("filev3")
    String fullName() override { return String(name_.c_str()); }
    File file() override { return file_; }
    Project project() override { return project_; }
    Date updateTime() override { return Date(updated_); }

private:
    std::string name_;
    File file_;
    Project project_;
    int updated_;
};

// The property reference fixture's system version, frozen when the test says so.
class ChangeableSystemVersion : public SystemVersionDouble {
public:
    ChangeableSystemVersion(const Project& project, const System& system, const Corporate& corp,
                            const SecurityLevel& level)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kTableId), kPresent),
          SystemVersionDouble(project, system, corp, level) {}
    int isChangeable() override { return frozen ? 0 : 1; }

    bool frozen = false;
};

// The update times of the fixture's two file versions.
constexpr int kFirstUpdated = 1000;
constexpr int kSecondUpdated = 2000;

class FilePropRefTest : public PropRefTest {
protected:
    void SetUp() override {
        PropRefTest::SetUp();
        run("DROP TABLE fipropref3");
        createReferenceTable("fipropref3");
        referenceRecord = makeRecord("FilePropertyReference", kAllActions);
        versionRecord = makeRecord("SystemVersion", kAllActions);
        FilePropertyReference_proxy::joinPropertyReferenceLists();
        systemVersionProxy = new ChangeableSystemVersion(project, system, corp, level);
        systemVersion = SystemVersion(systemVersionProxy);
        first = ConfigVersion(new ContextD());
        second = ConfigVersion(new ContextD());
        fileProxy = new FileD("a", project);
        file = File(fileProxy);
        other = File(new FileD("b", project));
        firstVersion = FileVersion(new FileVersionD("a 1", file, project, kFirstUpdated));
        secondVersion = FileVersion(new FileVersionD("a 2", file, project, kSecondUpdated));
        otherVersion = FileVersion(new FileVersionD("b 1", other, project, kFirstUpdated));
        fileProxy->selected[first.get()] = firstVersion;
        fileProxy->selected[second.get()] = secondVersion;
    }
    void TearDown() override {
        fileProxy->selected.clear();
        firstVersion = secondVersion = otherVersion = FileVersion();
        file = other = File();
        first = second = ConfigVersion();
        systemVersion = SystemVersion();
        referenceRecord = versionRecord = ControlledClass();
        PropRefTest::TearDown();
    }

    // A reference table with the file columns.
    void createReferenceTable(const std::string& table) {
        run(testsupport::DescribedRow::createTable(table, &FilePropertyReference_proxy::describeColumns));
    }

    // Every later UPDATE of "fipropref3" fails in the engine.
    void refuseUpdates() {
        run("CREATE TRIGGER refused BEFORE UPDATE ON fipropref3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        run("COMMIT WORK");
    }

    // A new reference of the system version to referred, created (stored) by the owner.
    FilePropertyReference storedReference(const char* name, const File& referred) {
        const FilePropertyReference made(
            new FilePropertyReference_proxy(String(name), String("t"), systemVersion, referred));
        client.hold(level, role("owner"));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }
    FilePropertyReference storedReference(const char* name = "r") { return storedReference(name, file); }

    // The text of a handle's identifier as a column holds it ("0" for a null handle).
    template <class Handle>
    static std::string idText(const Handle& handle) {
        const OBID id = handleId(handle);
        return id.isNil() ? "0" : id.asString().chars();
    }

    ControlledClass referenceRecord;
    ControlledClass versionRecord;
    ChangeableSystemVersion* systemVersionProxy = nullptr;
    SystemVersion systemVersion;
    ConfigVersion first;
    ConfigVersion second;
    FileD* fileProxy = nullptr;
    File file;
    File other;
    FileVersion firstVersion;
    FileVersion secondVersion;
    FileVersion otherVersion;
};

}  // namespace filestest
