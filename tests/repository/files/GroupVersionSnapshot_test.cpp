// Snapshots of group versions of the program, over the real database and file store with the
// saved groups of the program: a selection of a working, a frozen and an incorporated file
// version and of work items, of which only the working file version is locked and frozen with
// the comment; the saved group version holding every selected file version and declaring the
// work items' items in its items file; the first snapshot making the group's saved group and the
// second adding a version to it; and a file version that cannot be frozen ending the snapshot.
#include "tests/repository/project/TestConfigVersion.h"
#include "tests/repository/version/SavedGroupFixture.h"

#include "repository/core/Transaction.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace savedgrouptest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_snapshot_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The system of the group: the fixture's directory and project, and the corporate whose current
// user new group versions take as their creator.
class GroupSystem : public SystemD {
public:
    GroupSystem(const SecurityLevel& level, const Project& project, std::string directory, const Corporate& corp)
        : ORB_proxy(newId("System"), kPresent), SystemD("System s", level, project, std::move(directory)),
          corp_(corp) {}
    Corporate corporate() override { return corp_; }

private:
    Corporate corp_;
};

// The project of the group's system: the fixture's tables, at the fixture's level, where the
// class records of the groups are.
class LeveledProject : public GroupProject {
public:
    LeveledProject(const Corporate& corp, const SecurityLevel& level)
        : ORB_proxy(newId("Project"), kPresent), GroupProject(corp), level_(level) {}
    SecurityLevel securityLevel() override { return level_; }

private:
    SecurityLevel level_;
};

// A system version holding the file versions (by file) and the defined work items a test gives.
class SelectingSystemVersion : public TestSystemVersion {
public:
    SelectingSystemVersion(const Project& project, const System& system)
        : ORB_proxy(newId("SystemVersion"), kPresent), project_(project), system_(system) {}
    String tableName() override { return String("systemv7"); }
    TableOwner* tableOwner() override { return project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    Project project() override { return project_; }
    System system() override { return system_; }
    ORB_Sequence<FileVersion> localFileVersions() override { return held; }
    FileVersion findFileVersion(const File& file) override {
        const auto found = byFile.find(idText(file));
        return found == byFile.end() ? FileVersion() : found->second;
    }
    ORB_Sequence<WorkItem> definedItems() override { return defined; }

    void hold(const FileVersion& version) {
        append(held, version);
        byFile[idText(version.get()->file())] = version;
    }

    ORB_Sequence<WorkItem> defined;

private:
    Project project_;
    System system_;
    ORB_Sequence<FileVersion> held;
    std::map<std::string, FileVersion> byFile;
};

// A version of a file with a status and an incorporation flag, changeable by the caller, whose
// freezing records its comment (and fails while refuse is set).
class SelectedFileVersion : public NeutralVersion<FileVersion_proxy> {
public:
    SelectedFileVersion(const File& file, int status, int incorporated)
        : ORB_proxy(newId("FileVersion"), kPresent), file_(file), status_(status), incorporated_(incorporated) {}
    String fullName() override { return String("version of ") + file_.get()->qualifiedName('/'); }
    String tableName() override { return String("filev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    File file() override { return file_; }
    int status() override { return status_; }
    int incorporation() override { return incorporated_; }
    // The rights to change it are not what these tests look at; a working one is changeable.
    using NeutralVersion<FileVersion_proxy>::checkPermission;
    int checkPermission(int) override { return 0; }
    int isChangeable() override { return status_ == 1 ? 1 : 0; }
    int freeze(const String& comments) override {
        if (refuse) {
            ExceptionHandler::instance().add(ERROR, "not frozen");
            return -1;
        }
        frozen.push_back(comments.chars());
        status_ = 2;
        return 0;
    }

    std::vector<std::string> frozen;
    bool refuse = false;

private:
    File file_;
    int status_;
    int incorporated_;
};

class GroupVersionSnapshotTest : public SavedGroupTest {
protected:
    void SetUp() override {
        SavedGroupTest::SetUp();
        run(testsupport::DescribedRow::createTable("group7", &Group_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("groupv7", &GroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("groupvl7", &GroupVersionList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpfilink7", &GroupFileLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpgrlink7", &GroupGroupLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpfilter7", &GroupFilter_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpfisel7", &GroupFileSelector_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpitsel7", &GroupItemSelector_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sysgrlink7", &SystemGroupLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("mergelink7", &MergeLink_proxy::describeColumns));
        for (const char* name : {"Group", "GroupVersion", "GroupVersionList", "GroupFilter", "GroupFileLink"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        groupProject = Project(new LeveledProject(groupCorp, level));
        groupSystem = System(new GroupSystem(level, groupProject, systemDirectory(), groupCorp));
        ofGroup = Group(new Group_proxy(groupSystem, String("G")));
        ASSERT_EQ(ofGroup.get()->create(), 0) << raisedText();
        ASSERT_EQ(ofGroup.get()->savedGroup(), SavedGroup());
        release = Config(new ConfigD(groupProject, "Release"));
        version = ofGroup.get()->createVersion(release);
        ASSERT_FALSE(version.isNull()) << raisedText();
        svD = new SelectingSystemVersion(groupProject, groupSystem);
        sv = SystemVersion(svD);
        context = ConfigVersion(new ContextD());
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The snapshot adds the file versions it freezes to the transaction's items, which only a
        // commit clears: they go while their objects are still present.
        Transaction::clearItems();
        sv = SystemVersion();
        context = ConfigVersion();
        version = GroupVersion();
        madeVersions.clear();
        selected.clear();
        files.clear();
        release = Config();
        ofGroup = Group();
        groupSystem = System();
        groupProject = Project();
        SavedGroupTest::TearDown();
    }

    // A file of the group's system for a new item named name; an explicit member of the
    // version when member is set.
    File memberFile(const char* name, bool member = true) {
        const File made(new TestFile(groupSystem, item(name), FileType("text"), 3, static_cast<File::FileClass>(3)));
        files.push_back(made);
        if (member) {
            EXPECT_EQ(version.get()->addExplicitFile(made), 0) << raisedText();
        }
        return made;
    }

    // A version of a member file, held by the system version.
    SelectedFileVersion* selectedVersion(const char* name, int status, int incorporated = 0) {
        auto* made = new SelectedFileVersion(memberFile(name), status, incorporated);
        const FileVersion handle(made);
        selected.push_back(handle);
        svD->hold(handle);
        return made;
    }

    // Snapshots the version, keeping what it made.
    SavedGroupVersion snapshot(const char* comment) {
        const SavedGroupVersion made = version.get()->snapshot(sv, context, String(comment));
        if (!made.isNull()) madeVersions.push_back(made);
        return made;
    }

    // The objects locked for the snapshot, once per lock asked for (the saved version's own
    // editing takes locks of other reasons).
    std::vector<std::string> lockedObjects() {
        std::vector<std::string> locked;
        for (const std::string& call : locks.callsOf("lock ")) {
            // "lock <object> <type> <pid> <host> <user> <reason>": the user may be empty.
            std::istringstream words(call);
            std::string verb, object, word, reason;
            words >> verb >> object;
            while (words >> word) reason = word;
            if (reason == "snapshot") locked.push_back(object);
        }
        return locked;
    }

    template <class Handle>
    static std::vector<std::string> idsOf(const ORB_Sequence<Handle>& handles) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < handles.length; ++i) all.push_back(idText(handles[i]));
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::vector<std::string> idsOf(std::vector<FileVersion> handles) {
        std::vector<std::string> all;
        for (const FileVersion& handle : handles) all.push_back(idText(handle));
        std::sort(all.begin(), all.end());
        return all;
    }

    // A configuration of the project, present and never stored.
    class ConfigD : public Config_proxy {
    public:
        ConfigD(const Project& project, const char* name)
            : ORB_proxy(newId("Config"), kPresent), Config_proxy(project, String(name)) {}
        const std::type_info& typeId() const override { return typeid(ConfigD); }
        String tableName() override { return String("config7"); }
        TableOwner* tableOwner() override { return nullptr; }
        void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    };
    // A configuration version, present and never stored.
    class ContextD : public NeutralLevelVersion<TestConfigVersion> {
    public:
        ContextD() : ORB_proxy(newId("ConfigVersion"), kPresent) {}
        String tableName() override { return String("configv7"); }
        TableOwner* tableOwner() override { return nullptr; }
        void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    };

    Project groupProject;
    System groupSystem;
    Group ofGroup;
    Config release;
    GroupVersion version;
    SelectingSystemVersion* svD = nullptr;
    SystemVersion sv;
    ConfigVersion context;
    std::vector<File> files;
    std::vector<FileVersion> selected;
    std::vector<SavedGroupVersion> madeVersions;
};

TEST_F(GroupVersionSnapshotTest, OnlyTheWorkingFileVersionIsFrozenAndTheSavedVersionHoldsTheWholeSelection) {
    SelectedFileVersion* working = selectedVersion("a", 1);
    SelectedFileVersion* frozen = selectedVersion("b", 2);
    SelectedFileVersion* incorporated = selectedVersion("c", 1, 1);
    const Item account = item("Account");
    const WorkItem declared = declaration(source, account, Item::SystemScope);
    append(svD->defined, declared);
    ASSERT_FALSE(version.get()
                     ->addFilter(GroupFilter::GroupFilterType(2), String("Acc*"), String(""), String(""), String(""))
                     .isNull())
        << raisedText();
    ExceptionHandler::instance().clear();

    const SavedGroupVersion made = snapshot("for the release");
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(working->frozen, (std::vector<std::string>{"for the release"}));
    EXPECT_TRUE(frozen->frozen.empty());
    EXPECT_TRUE(incorporated->frozen.empty());
    EXPECT_EQ(working->status(), 2);
    EXPECT_EQ(incorporated->status(), 1);
    EXPECT_EQ(lockedObjects(), (std::vector<std::string>{idText(handleId(FileVersion(working)))}));

    const SavedGroup saved = ofGroup.get()->savedGroup();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(made.get()->savedGroup(), saved);
    EXPECT_EQ(made.get()->comments(), String("for the release"));
    EXPECT_EQ(made.get()->creator(), String("owner"));
    EXPECT_EQ(idsOf(made.get()->fileVersions()), idsOf(selected));
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7 WHERE c_svdgrpv = '" + idText(made) + "'"), "3\n");
    // The work item's item is declared in the saved version's items file.
    const std::string text = retrieved(FSName(saved), FSName(made));
    EXPECT_NE(text.find(idText(account)), std::string::npos) << text;
    // The group version's own definition is unchanged.
    EXPECT_EQ(version.get()->explicitFiles().length, 3);
    EXPECT_EQ(version.get()->status(), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupVersionSnapshotTest, TheFirstSnapshotMakesTheSavedGroupAndTheSecondAddsAVersionToIt) {
    selectedVersion("a", 2);
    const SavedGroupVersion first = snapshot("one");
    ASSERT_FALSE(first.isNull()) << raisedText();
    const SavedGroup saved = ofGroup.get()->savedGroup();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(rows("c_svdgrp", "group7 WHERE c_id = '" + idText(ofGroup) + "'"), idText(saved) + "\n");
    const SavedGroupVersion second = snapshot("two");
    ASSERT_FALSE(second.isNull()) << raisedText();
    EXPECT_EQ(ofGroup.get()->savedGroup(), saved);
    EXPECT_EQ(second.get()->savedGroup(), saved);
    EXPECT_EQ(first.get()->versionNumber(), 1);
    EXPECT_EQ(second.get()->versionNumber(), 2);
    EXPECT_EQ(rows("COUNT(*)", "svdgrp7 WHERE c_group = '" + idText(ofGroup) + "'"), "1\n");
    EXPECT_EQ(rows("c_versionnr", "svdgrpv7 WHERE c_object = '" + idText(saved) + "'"), "1\n2\n");
    // Nothing was working: nothing was locked.
    EXPECT_TRUE(lockedObjects().empty());
}

TEST_F(GroupVersionSnapshotTest, AFileVersionThatCannotBeFrozenEndsTheSnapshotBeforeAnythingIsSaved) {
    SelectedFileVersion* working = selectedVersion("a", 1);
    working->refuse = true;
    EXPECT_TRUE(snapshot("never").isNull());
    EXPECT_EQ(raisedLines().back(), "112254 475") << raisedText();
    EXPECT_EQ(raised().front().text, "not frozen") << raisedText();
    EXPECT_TRUE(ofGroup.get()->savedGroup().isNull());
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
}

}  // namespace
}  // namespace group_version_snapshot_test
}  // namespace savedgrouptest
