// Corporate group versions reused by a system version: the refusals before the level (a
// versioned own group, a saved group of this system, a second version of a reused group),
// a held declaration that differs (all rolled back), an own declaration taking the corporate
// properties, a sibling version's reused copy selected, a namesake that is no reused copy,
// the progress the messenger prints, unuse with its refusal, a missing counterpart and a file
// two reused versions hold, and the look-ups of what is reused.
#include "SystemVersionFixture.h"

#include "base/Messenger.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/files/FSName.h"
#include "repository/files/ItemSaver.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "tests/support/CapturingMessenger.h"

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_reuse_test {
namespace {

// A saved group version of a system offering the file versions a test gives, keeping its
// items file in the fixture's repository directory.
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
    int checkPermission(int) override { return 0; }

    ORB_Sequence<FileVersion> versions;

private:
    System system_;
    Project project_;
    String directory_;
};

// A published version of a corporate group, never stored, named by its number.
class CorporateVersionD : public CorporateGroupVersion_proxy {
public:
    CorporateVersionD(const CorporateGroup& group, int number, const SavedGroupVersion& saved)
        : ORB_proxy(newId("CorporateGroupVersion"), kPresent),
          CorporateGroupVersion_proxy(group, number, saved, String("published")), number_(number) {}
    const std::type_info& typeId() const override { return typeid(CorporateVersionD); }
    SYSV_TEST_NOT_STORED("crpgrpv3")
    String fullName() override { return String(("Corporate version " + std::to_string(number_)).c_str()); }
    using CorporateGroupVersion_proxy::checkPermission;
    int checkPermission(int) override { return 0; }

private:
    int number_;
};

// A group of the system that has a version.
class VersionedGroup : public GroupD {
public:
    explicit VersionedGroup(const GroupVersion& version) : ORB_proxy(newId("Group"), kPresent), GroupD(String("own")) {
        *held.at(0, 1) = Version(version.get());
    }
    ORB_Sequence<Version> versions() override { return held; }

    ORB_Sequence<Version> held;
};

using testsupport::CapturingMessenger;

// What a corporate group version publishes: its saved group version, and the items and
// file versions it offers.
struct Published {
    CorporateGroupVersion version;
    SavedVersionD* saved = nullptr;
};

class SystemVersionReuseTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        records.push_back(makeRecord("SystemCorporateLink", kAllActions));
        target = newSystemVersion();
        proxy = target.get();
        proxy->setCurrentContext(context);
        systemProxy->ownVersions.push_back(target);
        publisherProxy = new VersionedSystem(level, project, corp, repoText());
        publisher = System(publisherProxy);
        shared = newGroup("Shared");
        run("COMMIT WORK");
    }
    void TearDown() override {
        for (SavedVersionD* saved : savedVersions) saved->ItemKeeper_proxy::clearCache();
        savedVersions.clear();
        kept.clear();
        proxy->clearCache();
        shared = CorporateGroup();
        publisherProxy->files.clear();
        publisher = System();
        target = SystemVersion();
        proxy = nullptr;
        SystemVersionTest::TearDown();
    }

    CorporateGroup newGroup(const char* name) {
        return CorporateGroup(new CorporateGroup_proxy(corp, project, SavedGroup(), String(name)));
    }

    // A frozen version of a new file of the publisher for a new item of that name.
    FileVersion corporateFile(const char* name) {
        const File made(new TestFile(publisher, storedItem(name), FileType("text"), 3,
                                     static_cast<File::FileClass>(File_proxy::kGraphDiagram)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        publisherProxy->files.push_back(made);
        const FileVersion version = newVersion(made, config);
        setStoredStatus("filev3", version, 2);
        return version;
    }

    // Version number of group, publishing a saved group version of system (the publisher
    // unless given) that declares the items of the offered file versions and those of
    // declared, with a "colour" of colour when one is given.
    Published publish(const CorporateGroup& group, int number, const std::vector<FileVersion>& offered,
                      std::vector<Item> declared = {}, const char* colour = nullptr,
                      const System& system = System()) {
        Published made;
        made.saved = new SavedVersionD(system.isNull() ? publisher : system, project, repoText());
        savedVersions.push_back(made.saved);
        kept.push_back(RepositoryObject(made.saved));
        for (const FileVersion& version : offered) {
            *made.saved->versions.at(made.saved->versions.length, 1) = version;
            declared.push_back(version.get()->file().get()->item());
        }
        made.saved->setStatus(5);
        for (const Item& item : declared) {
            EXPECT_EQ(inTransaction([&] {
                          const WorkItem declaration = made.saved->declareItem(item, Item::SystemScope);
                          if (declaration.isNull()) return -1;
                          return colour == nullptr ? 0 : declaration.get()->setProperty(String("colour"), String(colour));
                      }),
                      0)
                << raisedText();
        }
        EXPECT_EQ(inTransaction([&] { return made.saved->saveItems(); }), 0) << raisedText();
        made.saved->setStatus(4);
        made.version = CorporateGroupVersion(new CorporateVersionD(group, number, SavedGroupVersion(made.saved)));
        return made;
    }

    int reuse(const SystemVersion& by, const CorporateGroupVersion& version) {
        return inTransaction([&] { return by.get()->reuse(version, context); });
    }
    int unuse(const SystemVersion& by, const CorporateGroupVersion& version) {
        return inTransaction([&] { return by.get()->unuse(version); });
    }

    std::string reusedRows(const SystemVersion& by) {
        return rows("c_crpgrpv", "syscplink3 WHERE c_systemv = '" + idText(by) + "'");
    }
    std::string linkedVersions(const SystemVersion& by) {
        return rows("c_filev", "sysfilink3 WHERE c_systemv = '" + idText(by) + "'");
    }
    // The reuse count and the colour of the version's declaration of item; "none" without one.
    std::string declaration(const SystemVersion& by, const Item& item) {
        by.get()->clearCache();
        const WorkItem held = by.get()->findWorkItem(item);
        if (held.isNull()) return "none";
        return stored("c_reused", "wrkitem3", held) + held.get()->getPropertyValue(String("colour")).chars();
    }
    std::string fileVersionRows() { return rows("count(*)", "filev3"); }
    // The rows of a query's text, one a line, in no order.
    static std::multiset<std::string> rowSet(const std::string& text) {
        std::multiset<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) found.insert(line);
        return found;
    }

    SystemVersion target;
    SystemVersion_proxy* proxy = nullptr;
    VersionedSystem* publisherProxy = nullptr;
    System publisher;
    CorporateGroup shared;
    std::vector<SavedVersionD*> savedVersions;
    std::vector<RepositoryObject> kept;
};

TEST_F(SystemVersionReuseTest, ANewReusedCopyIsMadeDeclaredAndLinkedLast) {
    const FileVersion corporate = corporateFile("a");
    const Published published = publish(shared, 1, {corporate});
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(reusedRows(target), idText(published.version) + "\n");
    const FileVersion copy = proxy->findFileVersion(String("a"), FileType("text"));
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy, corporate);
    EXPECT_EQ(stored("c_status", "filev3", copy), "4\n");
    EXPECT_EQ(declaration(target, corporate.get()->file().get()->item()), "1\n");
    EXPECT_EQ(proxy->checkReusedCopy(copy, corporate), 0);
    EXPECT_EQ(proxy->reused().length, 1);
    EXPECT_EQ(proxy->reusedIn(copy).length, 1);
}

TEST_F(SystemVersionReuseTest, ANullVersionIsRefusedNamingIt) {
    EXPECT_EQ(proxy->reuse(CorporateGroupVersion(), context), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112252 3460"})) << raisedText();
    EXPECT_NE(raised().back().text.find("?"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->unuse(CorporateGroupVersion()), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112255 3510"})) << raisedText();
}

// Each refusal before the level changes nothing.
TEST_F(SystemVersionReuseTest, AVersionedOwnGroupASavedGroupOfThisSystemAndASecondVersionAreRefused) {
    const Published first = publish(shared, 1, {corporateFile("a")});
    {
        const GroupVersion own(new GroupVersionD(Group(new GroupD(String("own")))));
        systemProxy->ownGroups.push_back(Group(new VersionedGroup(own)));
        EXPECT_EQ(reuse(target, first.version), -1);
        EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112333 3405", "112252 3460"})) << raisedText();
        EXPECT_NE(raised().back().text.find("Corporate version 1"), std::string::npos) << raisedText();
        systemProxy->ownGroups.clear();
        ExceptionHandler::instance().clear();
    }
    const Published mine = publish(newGroup("Mine"), 1, {}, {storedItem("m")}, nullptr, fileSystem);
    EXPECT_EQ(reuse(target, mine.version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112253 3410", "112252 3460"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(reusedRows(target), "");

    ASSERT_EQ(reuse(target, first.version), 0) << raisedText();
    const Published second = publish(shared, 2, {corporateFile("b")});
    EXPECT_EQ(reuse(target, second.version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112243 3415", "112252 3460"})) << raisedText();
    EXPECT_NE(raised().front().text.find("Corporate version 1"), std::string::npos) << raisedText();
    EXPECT_EQ(reusedRows(target), idText(first.version) + "\n");
    EXPECT_TRUE(proxy->findFileVersion(String("b"), FileType("text")).isNull());
}

// The second reuse fails at its declaration after its first file: its level takes back
// everything it did.
TEST_F(SystemVersionReuseTest, AHeldDeclarationWithAnotherValueRollsTheWholeReuseBack) {
    const Item common = storedItem("x");
    const Published first = publish(shared, 1, {}, {common}, "red");
    ASSERT_EQ(reuse(target, first.version), 0) << raisedText();
    const std::string files = fileVersionRows();
    const Published other = publish(newGroup("Other"), 1, {corporateFile("b")}, {common}, "blue");
    EXPECT_EQ(reuse(target, other.version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112243 3430", "112252 3460"})) << raisedText();
    EXPECT_EQ(reusedRows(target), idText(first.version) + "\n");
    EXPECT_EQ(declaration(target, common), "1\nred");
    EXPECT_EQ(declaration(target, other.saved->versions[0].get()->file().get()->item()), "none");
}

TEST_F(SystemVersionReuseTest, AnOwnDeclarationTakesTheCorporatePropertiesAndACountOfOne) {
    const Item own = storedItem("x");
    ASSERT_EQ(inTransaction([&] {
                  const WorkItem made = proxy->declareItem(own, Item::SystemScope);
                  return made.isNull() ? -1 : made.get()->setProperty(String("colour"), String("green"));
              }),
              0)
        << raisedText();
    ASSERT_EQ(declaration(target, own), "0\ngreen");
    const Published published = publish(shared, 1, {}, {own}, "red");
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    EXPECT_EQ(declaration(target, own), "1\nred");
}

// The copy that the first version made is the second's too: selected, nothing made, and the
// first version keeps its link.
TEST_F(SystemVersionReuseTest, ASiblingVersionsReusedCopyIsSelectedWithoutANewVersion) {
    const Published published = publish(shared, 1, {corporateFile("a")});
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    const FileVersion copy = proxy->findFileVersion(String("a"), FileType("text"));
    ASSERT_FALSE(copy.isNull());
    const SystemVersion sibling = newSystemVersion(1, SystemVersion(), "2");
    systemProxy->ownVersions.push_back(sibling);
    const std::string files = fileVersionRows();
    ASSERT_EQ(reuse(sibling, published.version), 0) << raisedText();
    EXPECT_EQ(fileVersionRows(), files);
    EXPECT_EQ(linkedVersions(sibling), idText(copy) + "\n");
    EXPECT_EQ(rows("c_status", "sysfilink3 WHERE c_systemv = '" + idText(sibling) + "'"), "1\n");
    EXPECT_EQ(linkedVersions(target), idText(copy) + "\n");
}

TEST_F(SystemVersionReuseTest, ANamesakeThatIsNoReusedCopyStandsInTheWay) {
    const FileVersion own = versionOf("a");
    link(target, own);
    const Published published = publish(shared, 1, {corporateFile("a")});
    EXPECT_EQ(reuse(target, published.version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112243 3440", "112252 3445", "112252 3460"}))
        << raisedText();
    EXPECT_EQ(reusedRows(target), "");
    EXPECT_EQ(linkedVersions(target), idText(own) + "\n");
}

// Progress goes to the messenger only: every 25 declarations and once after them, before each
// file version after the first and once after them.
TEST_F(SystemVersionReuseTest, ProgressIsPrintedForDeclarationsAndFileVersions) {
    std::vector<Item> many;
    for (int i = 0; i < 27; ++i) many.push_back(storedItem(("d" + std::to_string(i)).c_str()));
    const Published published =
        publish(shared, 1, {corporateFile("a"), corporateFile("b"), corporateFile("c")}, many);
    const Published single = publish(newGroup("Single"), 1, {}, {storedItem("s")});
    auto messenger = std::make_unique<CapturingMessenger>();
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    EXPECT_EQ(messenger->texts, (std::vector<std::string>{
                                    "118003 Declarations: 25 of 30", "118003 Declarations: 30 of 30",
                                    "118004 File versions: 1 of 3", "118004 File versions: 2 of 3",
                                    "118004 File versions: 3 of 3"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
    messenger->texts.clear();
    ASSERT_EQ(reuse(target, single.version), 0) << raisedText();
    EXPECT_TRUE(messenger->texts.empty());
}

TEST_F(SystemVersionReuseTest, UnuseOfAVersionNotReusedIsRefused) {
    const Published published = publish(shared, 1, {corporateFile("a")});
    EXPECT_EQ(unuse(target, published.version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112246 3500", "112255 3510"})) << raisedText();
}

// The copy only this version selects goes, the declaration stays with its count lowered, and
// the link goes last.
TEST_F(SystemVersionReuseTest, UnuseRemovesTheCopyLowersTheCountAndDestroysTheLink) {
    const FileVersion corporate = corporateFile("a");
    const Published published = publish(shared, 1, {corporate});
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    const FileVersion copy = proxy->findFileVersion(String("a"), FileType("text"));
    ASSERT_EQ(unuse(target, published.version), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(reusedRows(target), "");
    EXPECT_EQ(linkedVersions(target), "");
    EXPECT_EQ(stored("c_id", "filev3", copy), "");
    EXPECT_EQ(declaration(target, corporate.get()->file().get()->item()), "0\n");
}

TEST_F(SystemVersionReuseTest, UnuseNamesAMissingCounterpartAndGoesOn) {
    const FileVersion stays = corporateFile("a");
    const FileVersion gone = corporateFile("b");
    const Published published = publish(shared, 1, {gone, stays});
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    const FileVersion copy = proxy->findFileVersion(String("b"), FileType("text"));
    ASSERT_EQ(inTransaction([&] { return proxy->removeFileVersion(copy); }), 0) << raisedText();
    EXPECT_EQ(unuse(target, published.version), 0) << raisedText();
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112208 3505"}) << raisedText();
    EXPECT_EQ(linkedVersions(target), "");
    EXPECT_EQ(reusedRows(target), "");
}

// Two reused versions offering one corporate file version share its copy: giving one of
// them back keeps it.
TEST_F(SystemVersionReuseTest, AFileTwoReusedVersionsHoldStaysOnUnuse) {
    const FileVersion corporate = corporateFile("a");
    const Published first = publish(shared, 1, {corporate});
    const Published second = publish(newGroup("Other"), 1, {corporate});
    ASSERT_EQ(reuse(target, first.version), 0) << raisedText();
    ASSERT_EQ(reuse(target, second.version), 0) << raisedText();
    const FileVersion copy = proxy->findFileVersion(String("a"), FileType("text"));
    EXPECT_EQ(declaration(target, corporate.get()->file().get()->item()), "2\n");
    EXPECT_EQ(proxy->reusedIn(copy).length, 2);
    ASSERT_EQ(unuse(target, first.version), 0) << raisedText();
    EXPECT_EQ(linkedVersions(target), idText(copy) + "\n");
    EXPECT_EQ(reusedRows(target), idText(second.version) + "\n");
    EXPECT_EQ(declaration(target, corporate.get()->file().get()->item()), "1\n");
}

TEST_F(SystemVersionReuseTest, ReusedInIsEmptyForAFileNoReusedVersionHolds) {
    const Published published = publish(shared, 1, {corporateFile("a")});
    ASSERT_EQ(reuse(target, published.version), 0) << raisedText();
    const FileVersion elsewhere = versionOf("z");
    EXPECT_EQ(proxy->reusedIn(elsewhere).length, 0);
    EXPECT_EQ(proxy->checkReusedCopy(elsewhere, published.saved->versions[0]), -1);
}

// The copy takes the source's links in the source list's order, each inserted as reuse
// inserts it; the copy's list order is the list's business, so only what is linked is checked.
TEST_F(SystemVersionReuseTest, TheWholeCopyLinksEachReusedVersionOnce) {
    const Published first = publish(shared, 1, {});
    const Published second = publish(newGroup("Other"), 1, {});
    ASSERT_EQ(reuse(target, first.version), 0) << raisedText();
    ASSERT_EQ(reuse(target, second.version), 0) << raisedText();
    const SystemVersion copied = newSystemVersion(1, SystemVersion(), "2");
    copied.get()->setCurrentContext(context);
    ASSERT_EQ(inTransaction([&] { return copied.get()->copy(target, context); }), 0) << raisedText();
    const ORB_Sequence<CorporateGroupVersion> linked = copied.get()->reused();
    ASSERT_EQ(linked.length, 2);
    EXPECT_TRUE(linked[0] == first.version || linked[1] == first.version);
    EXPECT_TRUE(linked[0] == second.version || linked[1] == second.version);
    const std::string copiedRows = reusedRows(copied);
    const std::string sourceRows = reusedRows(target);
    EXPECT_EQ(rowSet(copiedRows), rowSet(sourceRows));
    EXPECT_EQ(rowSet(sourceRows).size(), 2u);
}

}  // namespace
}  // namespace system_version_reuse_test
}  // namespace systemversiontest
