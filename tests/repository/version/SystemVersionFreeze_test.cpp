// The system version's accessors and its freeze: what a version answers of its system, its
// lists and its contents (the referred file versions after the local ones), what one whose
// row is gone answers, and freezing as the outermost transaction level: an empty version, a
// working external file that stops it with every earlier freeze undone, and a frozen version
// refused after its contents were visited, with nothing changed.
#include "SystemVersionFixture.h"

#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"

#include <functional>
#include <string>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_freeze_test {
namespace {

class SystemVersionFreezeTest : public SystemVersionTest {
protected:
    // The version's freeze as a request's outermost level runs it.
    int freezeOutermost(const SystemVersion& version, const char* comments = "release") {
        EXPECT_EQ(TransactionOnLevel::current(), nullptr);
        return version.get()->freeze(String(comments));
    }
};

TEST_F(SystemVersionFreezeTest, TheAccessorsAnswerTheSystemsAndTheRowsValues) {
    const SystemVersion base = newSystemVersion();
    const SystemVersion version = newSystemVersion(1, base, "1.1");
    SystemVersion_proxy* proxy = version.get();
    proxy->clearCache();
    EXPECT_EQ(proxy->initialScope(), 0);
    EXPECT_EQ(proxy->system(), fileSystem);
    EXPECT_EQ(proxy->initialScope(), Item::SystemScope);
    EXPECT_EQ(proxy->project(), project);
    EXPECT_EQ(proxy->corporate(), corp);
    EXPECT_EQ(proxy->securityLevel(), level);
    EXPECT_EQ(proxy->phase(), systemProxy->inPhase);
    EXPECT_EQ(proxy->config(), config);
    EXPECT_EQ(static_cast<ORB_proxy*>(proxy->customLevel().get()), static_cast<ORB_proxy*>(systemProxy));
    EXPECT_EQ(proxy->baseSystemVersion(), base);
    EXPECT_TRUE(base.get()->baseSystemVersion().isNull());
    EXPECT_EQ(proxy->versionName(), String("Release.1.1"));
    EXPECT_EQ(static_cast<ORB_proxy*>(proxy->itemKeeper().get()), static_cast<ORB_proxy*>(proxy));
    EXPECT_EQ(proxy->status(), 1);
    EXPECT_FALSE(proxy->fileLinkList().isNull());
    EXPECT_FALSE(proxy->fileReferenceList().isNull());
    EXPECT_FALSE(proxy->externalLinkList().isNull());
    EXPECT_FALSE(proxy->groupLinkList().isNull());
    EXPECT_FALSE(proxy->corporateLinkList().isNull());
    EXPECT_FALSE(proxy->propertyReferenceList().isNull());
    EXPECT_EQ(proxy->localFileVersions().length, 0);
    EXPECT_EQ(proxy->externalLinks().length, 0);
    EXPECT_EQ(proxy->groupVersions().length, 0);
    EXPECT_EQ(proxy->corporateGroupVersionLinks().length, 0);
    EXPECT_EQ(proxy->propertyReferences().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionFreezeTest, AVersionWhoseRowIsGoneAnswersNothing) {
    const SystemVersion version = newSystemVersion();
    run("DELETE FROM systemv3");
    run("COMMIT WORK");
    SystemVersion_proxy* proxy = version.get();
    proxy->clearCache();
    EXPECT_EQ(proxy->versionName(), String());
    EXPECT_TRUE(proxy->system().isNull());
    EXPECT_TRUE(proxy->project().isNull());
    EXPECT_TRUE(proxy->config().isNull());
    EXPECT_TRUE(proxy->fileLinkList().isNull());
    EXPECT_EQ(proxy->localFileVersions().length, 0);
    EXPECT_EQ(proxy->allFileVersions().length, 0);
    EXPECT_EQ(proxy->status(), 0);
    EXPECT_EQ(proxy->freeze(String("release")), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedNumbers().front(), 112173) << raisedText();
}

// A document's version lists its own file versions, then those its references name: one it
// both links and refers to comes twice.
TEST_F(SystemVersionFreezeTest, AllFileVersionsAreTheLocalOnesThenTheReferredOnes) {
    auto* documents = new VersionedSystem(level, project, corp, repoText());
    documents->systemType = SystemType("document");
    documents->ownItem = storedItem("D");
    const System documentSystem(documents);
    const SystemVersion document(
        new SystemVersion_proxy(documentSystem, SystemVersion(), config, VersionNumber("1"), Item::SystemScope));
    ASSERT_EQ(inTransaction([&] { return document.get()->create(); }), 0) << raisedText();
    const FileVersion linked = versionOf("linked", 2);
    const FileVersion referred = versionOf("referred", 2);
    link(document, linked);
    EXPECT_EQ(document.get()->allFileVersions().length, 1);
    SystemFileReferenceList_proxy* references = document.get()->fileReferenceList().get();
    references->fetched();
    int name = 0;
    for (const FileVersion& target : {linked, referred}) {
        const SystemFileReference reference(new SystemFileReference_proxy(
            String(("r" + std::to_string(++name)).c_str()), String("t"), document, ConfigVersion(), target));
        ASSERT_EQ(inTransaction([&] { return reference.get()->create() == 0 ? references->insert(reference) : -1; }), 0)
            << raisedText();
    }
    const ORB_Sequence<FileVersion> all = document.get()->allFileVersions();
    ASSERT_EQ(all.length, 3) << raisedText();
    EXPECT_EQ(all[0], linked);
    EXPECT_EQ(all[1], linked);
    EXPECT_EQ(all[2], referred);
    EXPECT_EQ(document.get()->referredFileVersions().length, 2);
    EXPECT_EQ(document.get()->fileVersionReferences().length, 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionFreezeTest, FreezingAnEmptyVersionChangesOnlyItsStatusAndTheConfigurationVersions) {
    const SystemVersion version = newSystemVersion();
    const std::size_t before = trace().size();
    ASSERT_EQ(freezeOutermost(version), 0) << raisedText();
    EXPECT_EQ(stored("c_status, c_comments", "systemv3", version), "2|release\n");
    EXPECT_NE(stored("c_freezetime", "systemv3", version), "0\n");
    EXPECT_EQ(itemsProxy->followed, std::vector<OBID>{handleId(version)});
    EXPECT_EQ(itemsProxy->statuses, std::vector<int>{2});
    const std::string statements = traceSince(before);
    std::size_t updates = 0;
    for (std::size_t at = statements.find("UPDATE "); at != std::string::npos; at = statements.find("UPDATE ", at + 1)) {
        ++updates;
        EXPECT_EQ(statements.compare(at, 16, "UPDATE systemv3 "), 0) << statements.substr(at, 40);
    }
    EXPECT_EQ(updates, 1u) << statements;
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The external file comes third: the two versions frozen before it are working again.
TEST_F(SystemVersionFreezeTest, AWorkingExternalFileStopsTheFreezeAndNothingOfItRemains) {
    const SystemVersion version = newSystemVersion();
    // The list orders its members by their objects' addresses, which a long-running process
    // hands out in no particular order: versions are made in pairs, one of each kind, until
    // two of the others lie below the highest external one.
    const std::less<const void*> below;
    FileVersion external;
    std::vector<FileVersion> others;
    FileVersion first;
    FileVersion second;
    for (int tries = 0; tries < 40 && second.isNull(); ++tries) {
        const std::string suffix = std::to_string(tries);
        others.push_back(versionOf(("a" + suffix).c_str()));
        const FileVersion made = versionOf(("c" + suffix).c_str(), 1, File_proxy::kExternalText);
        if (external.isNull() || below(external.get(), made.get())) external = made;
        first = second = FileVersion();
        for (const FileVersion& other : others) {
            if (!below(other.get(), external.get())) continue;
            (first.isNull() ? first : second) = other;
            if (!second.isNull()) break;
        }
    }
    ASSERT_FALSE(second.isNull());
    ASSERT_FALSE(external.isNull());
    for (const FileVersion& each : {first, second, external}) link(version, each);
    ASSERT_EQ(version.get()->localFileVersions().length, 3);
    ASSERT_EQ(version.get()->localFileVersions()[2], external);
    EXPECT_EQ(freezeOutermost(version), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112294 705", "112145 710"})) << raisedText();
    for (const FileVersion& each : {first, second, external}) {
        EXPECT_EQ(stored("c_status", "filev3", each), "1\n");
        EXPECT_EQ(each.get()->status(), 1);
    }
    EXPECT_EQ(stored("c_status", "systemv3", version), "1\n");
    EXPECT_EQ(version.get()->status(), 1);
}

// A frozen version fails in its own freeze after the contents were frozen: the level takes
// every content freeze back.
TEST_F(SystemVersionFreezeTest, AFrozenVersionIsRefusedAfterItsContentsAndTheyStayAsTheyWere) {
    const SystemVersion version = newSystemVersion();
    const FileVersion working = versionOf("a");
    const FileVersion frozen = versionOf("b", 2);
    link(version, working);
    link(version, frozen);
    const GroupVersion group = linkedGroupVersion(version, 1);
    setStoredStatus("systemv3", version, 2);
    itemsProxy->followed.clear();
    EXPECT_EQ(freezeOutermost(version), -1);
    const std::vector<std::string> lines = repositoryLines();
    ASSERT_GE(lines.size(), 2u) << raisedText();
    EXPECT_EQ(raisedNumbers().back(), 112145) << raisedText();
    EXPECT_EQ(raisedNumbers()[raisedNumbers().size() - 2], 112175) << raisedText();
    EXPECT_EQ(stored("c_status", "filev3", working), "1\n");
    EXPECT_EQ(stored("c_status", "filev3", frozen), "2\n");
    EXPECT_EQ(stored("c_status, c_comments", "groupv3", group), "1|\n");
    EXPECT_EQ(stored("c_status", "systemv3", version), "2\n");
    // The file version told the configuration versions, the version itself did not.
    EXPECT_EQ(itemsProxy->followed, std::vector<OBID>{handleId(working)});
}

TEST_F(SystemVersionFreezeTest, AFreezeFreezesTheWorkingContentsWithTheComments) {
    const SystemVersion version = newSystemVersion();
    const FileVersion working = versionOf("a");
    const FileVersion frozen = versionOf("b", 2);
    link(version, working);
    link(version, frozen);
    const GroupVersion group = linkedGroupVersion(version, 1);
    ASSERT_EQ(freezeOutermost(version, "for the release"), 0) << raisedText();
    EXPECT_EQ(stored("c_status, c_comments", "filev3", working), "2|for the release\n");
    EXPECT_EQ(stored("c_status, c_comments", "groupv3", group), "2|for the release\n");
    EXPECT_EQ(stored("c_status, c_comments", "systemv3", version), "2|for the release\n");
    EXPECT_EQ(itemsProxy->followed, (std::vector<OBID>{handleId(working), handleId(version)}));
}

// The configuration versions refusing to follow undo the freeze.
TEST_F(SystemVersionFreezeTest, ConfigurationVersionsThatCannotFollowFailTheFreezeWith112145) {
    const SystemVersion version = newSystemVersion();
    itemsProxy->followAnswer = -1;
    EXPECT_EQ(freezeOutermost(version), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112145 725"}) << raisedText();
    EXPECT_EQ(stored("c_status", "systemv3", version), "1\n");
}

// Before a file's item changes the system asks its working versions; nothing changes.
TEST_F(SystemVersionFreezeTest, TheHookBeforeAFilesItemChangesAnswers0) {
    const SystemVersion version = newSystemVersion();
    const FileVersion linked = versionOf("a");
    link(version, linked);
    const std::size_t before = trace().size();
    EXPECT_EQ(version.get()->touchFileLink(linked.get()->file(), storedItem("renamed")), 0);
    EXPECT_EQ(traceSince(before).find("UPDATE"), std::string::npos);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace system_version_freeze_test
}  // namespace systemversiontest
