// Saved group versions brought back into a system version: restore of the own system's
// snapshot (versions of other numbers selected again, those of the same number left, the
// declarations copied in) and its refusal for another system's, and the copy of a snapshot
// through the group copy with its declarations loaded and dropped again.
#include "SystemVersionFixture.h"

#include "repository/files/FSName.h"
#include "repository/files/ItemSaver.h"
#include "repository/version/SavedGroupVersion_proxy.h"

#include <fstream>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_saved_groups_test {
namespace {

// A saved group version of a system whose file versions a test gives, keeping its items file
// in the fixture's repository directory; a refused action gets 112105.
class SavedVersionD : public SavedGroupVersion_proxy {
public:
    SavedVersionD(const System& system, const Project& project, const String& directory)
        : ORB_proxy(newId("SavedGroupVersion"), kPresent), system_(system), project_(project), directory_(directory) {}
    const std::type_info& typeId() const override { return typeid(SavedVersionD); }
    SYSV_TEST_NOT_STORED("svdgrpv3")
    String fullName() override { return String("Saved group version 1"); }
    System system() override { return system_; }
    Project project() override { return project_; }
    ORB_Sequence<FileVersion> fileVersions() override { return versions; }
    ItemSaver* newItemSaver() override { return new ItemSaver(directory_, String("saved"), FSName(this)); }
    using SavedGroupVersion_proxy::checkPermission;
    int checkPermission(int action) override {
        if ((action & refused) == 0) return 0;
        raiseServerError(112105, "testsvdgrpv", 1) << "read" << objectHandle(this) << "Role B";
        return -1;
    }

    ORB_Sequence<FileVersion> versions;
    int refused = 0;

private:
    System system_;
    Project project_;
    String directory_;
};

class SystemVersionSavedGroupTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        target = newSystemVersion();
        proxy = target.get();
        proxy->setCurrentContext(context);
        savedProxy = new SavedVersionD(fileSystem, project, repoText());
        saved = SavedGroupVersion(savedProxy);
    }
    void TearDown() override {
        proxy->clearCache();
        savedProxy->ItemKeeper_proxy::clearCache();
        saved = SavedGroupVersion();
        target = SystemVersion();
        proxy = nullptr;
        SystemVersionTest::TearDown();
    }

    // The saved version declares the items in its items file only, as a snapshot keeps them.
    void saveDeclarations(const std::vector<Item>& items) {
        savedProxy->setStatus(5);
        for (const Item& item : items) {
            EXPECT_EQ(inTransaction([&] { return savedProxy->declareItem(item, Item::SystemScope).isNull() ? -1 : 0; }), 0)
                << raisedText();
        }
        EXPECT_EQ(inTransaction([&] { return savedProxy->saveItems(); }), 0) << raisedText();
        savedProxy->setStatus(4);
    }
    void offer(const std::vector<FileVersion>& versions) {
        for (const FileVersion& version : versions) *savedProxy->versions.at(savedProxy->versions.length, 1) = version;
    }
    std::string linksOf(const SystemVersion& of) {
        return rows("c_id, c_filev", "sysfilink3 WHERE c_systemv = '" + idText(of) + "'");
    }
    std::string linkedVersions() { return rows("c_filev", "sysfilink3 WHERE c_systemv = '" + idText(target) + "'"); }
    std::string ownedItems(const std::string& owner) {
        return rows("c_item", "wrkitem3 WHERE c_owner = '" + owner + "'");
    }
    std::string lines(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts) all += text + "\n";
        return all;
    }

    SystemVersion target;
    SystemVersion_proxy* proxy = nullptr;
    SavedVersionD* savedProxy = nullptr;
    SavedGroupVersion saved;
};

TEST_F(SystemVersionSavedGroupTest, RestoringAnotherSystemsSnapshotIsRefusedAndChangesNothing) {
    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    const System otherSystem(elsewhere);
    auto* foreignProxy = new SavedVersionD(otherSystem, project, repoText());
    const SavedGroupVersion foreign(foreignProxy);
    const FileVersion version = versionOf("a", 2);
    *foreignProxy->versions.at(0, 1) = version;
    const std::string items = ownedItems(idText(target));
    EXPECT_EQ(inTransaction([&] { return proxy->restore(foreign); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112191 3110", "112271 3111"})) << raisedText();
    EXPECT_NE(raised().back().text.find("Saved group version 1"), std::string::npos) << raisedText();
    EXPECT_EQ(linksOf(target), "");
    EXPECT_EQ(ownedItems(idText(target)), items);
}

// The same numbers selected already: no link changes, the declarations still arrive.
TEST_F(SystemVersionSavedGroupTest, RestoringSelectedNumbersKeepsTheLinksAndCopiesTheDeclarations) {
    const FileVersion a = versionOf("a", 2);
    const FileVersion b = versionOf("b", 2);
    link(target, a);
    link(target, b);
    const Item declared = storedItem("X");
    saveDeclarations({declared});
    offer({a, b});
    const std::string links = linksOf(target);
    ASSERT_EQ(inTransaction([&] { return proxy->restore(saved); }), 0) << raisedText();
    EXPECT_EQ(linksOf(target), links);
    proxy->clearCache();
    EXPECT_FALSE(proxy->findWorkItem(declared).isNull());
}

TEST_F(SystemVersionSavedGroupTest, RestoringSelectsTheSavedVersionInPlaceOfAnotherOfItsFile) {
    const FileVersion earlier = versionOf("a", 2);
    const FileVersion saved1 = newVersion(earlier.get()->file(), config, earlier);
    setStoredStatus("filev3", saved1, 2);
    const FileVersion untouched = versionOf("c", 2);
    earlier.get()->ensureLoaded();
    std::ofstream(earlier.get()->path().fullName()) << "contents\n";
    link(target, earlier);
    link(target, untouched);
    saveDeclarations({});
    offer({saved1});
    ASSERT_EQ(inTransaction([&] { return proxy->restore(saved); }), 0) << raisedText();
    EXPECT_EQ(linkedVersions(), lines({idText(untouched), idText(saved1)}));
}

// Without file versions a restore only copies the declarations and a copy only the work items.
TEST_F(SystemVersionSavedGroupTest, ASnapshotWithoutFileVersionsBringsOnlyItsDeclarations) {
    const FileVersion kept = versionOf("a", 2);
    link(target, kept);
    const Item first = storedItem("X");
    const Item second = storedItem("Y");
    saveDeclarations({first});
    ASSERT_EQ(inTransaction([&] { return proxy->restore(saved); }), 0) << raisedText();
    proxy->clearCache();
    EXPECT_FALSE(proxy->findWorkItem(first).isNull());
    EXPECT_EQ(linkedVersions(), lines({idText(kept)}));

    saveDeclarations({second});
    ASSERT_EQ(inTransaction([&] { return proxy->copy(saved, context); }), 0) << raisedText();
    proxy->clearCache();
    EXPECT_FALSE(proxy->findWorkItem(second).isNull());
    EXPECT_EQ(linkedVersions(), lines({idText(kept)}));
    EXPECT_EQ(ownedItems(idText(saved)), "");
}

// The own system's saved versions are selected; the loaded declarations are dropped again.
TEST_F(SystemVersionSavedGroupTest, CopyingAnOwnSnapshotSelectsItsVersionsAndDropsTheLoadedDeclarations) {
    const FileVersion a = versionOf("a", 2);
    const Item declared = storedItem("X");
    saveDeclarations({declared});
    offer({a});
    ASSERT_EQ(inTransaction([&] { return proxy->copy(saved, context); }), 0) << raisedText();
    EXPECT_EQ(linkedVersions(), lines({idText(a)}));
    proxy->clearCache();
    EXPECT_FALSE(proxy->findWorkItem(declared).isNull());
    EXPECT_EQ(ownedItems(idText(saved)), "");
}

TEST_F(SystemVersionSavedGroupTest, CopyingNeedsTheReadRightAndNullSnapshotsAreRefused) {
    const FileVersion a = versionOf("a", 2);
    offer({a});
    savedProxy->refused = 8;
    EXPECT_EQ(inTransaction([&] { return proxy->copy(saved, context); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112105}) << raisedText();
    EXPECT_EQ(linksOf(target), "");
    for (int restoring = 0; restoring <= 1; ++restoring) {
        ExceptionHandler::instance().clear();
        const int result = restoring != 0 ? proxy->restore(SavedGroupVersion()) : proxy->copy(SavedGroupVersion(), context);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, restoring != 0 ? 112271 : 112132})) << raisedText();
        EXPECT_NE(raised()[0].text.find("SavedGroupVersion"), std::string::npos) << raisedText();
        EXPECT_NE(raised()[1].text.find("?"), std::string::npos) << raisedText();
    }
    EXPECT_EQ(linksOf(target), "");
}

}  // namespace
}  // namespace system_version_saved_groups_test
}  // namespace systemversiontest
