// Activating and deactivating a system version: activation brings the declarations back from
// the items file and activates what is deactivated; deactivation freezes a working version,
// leaves what another active version still links, freezes what only an active reference
// uses, leaves reused copies, puts the rest away and writes the items file. A deactivated
// version is left as it is, and a use that cannot be counted fails the deactivation.
#include "SystemVersionFixture.h"

#include <fstream>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_activation_test {
namespace {

class SystemVersionActivationTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        version = newSystemVersion();
        proxy = version.get();
    }
    void TearDown() override {
        proxy = nullptr;
        version = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // The c_status values the UPDATE statements of table set since length of the trace, in
    // order.
    std::vector<std::string> statusUpdates(std::size_t length, const std::string& table) {
        const std::string text = traceSince(length);
        std::vector<std::string> statuses;
        const std::string head = "UPDATE " + table + " ";
        for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
            const std::size_t status = text.find("c_status=", at);
            if (status != std::string::npos) statuses.push_back(text.substr(status + 9, 1));
        }
        return statuses;
    }
    // The working file of a file version, written.
    static void writeWorkingFile(const FileVersion& fileVersion) {
        std::ofstream(fileVersion.get()->path().fullName()) << "contents\n";
    }
    int declarations() { return std::stoi(rows("count(*)", "wrkitem3 WHERE c_owner = '" + idText(version) + "'")); }

    SystemVersion version;
    SystemVersion_proxy* proxy = nullptr;
};

// Deactivated with its declarations put away, the version comes back: 5, then 2, and the
// declarations are read from its items file; active contents stay as they are, deactivated
// ones are activated.
TEST_F(SystemVersionActivationTest, ActivationReadsTheDeclarationsBackAndActivatesTheContents) {
    const FileVersion active = versionOf("active", 2);
    const FileVersion deactivated = versionOf("deactivated", 3);
    link(version, active);
    link(version, deactivated);
    const GroupVersion frozenGroup = linkedGroupVersion(version, 2);
    const GroupVersion deactivatedGroup = linkedGroupVersion(version, 3);
    ASSERT_EQ(inTransaction([&] { return proxy->saveItems(); }), 0) << raisedText();
    EXPECT_EQ(declarations(), 0);
    setStoredStatus("systemv3", version, 3);
    const std::size_t before = trace().size();
    ASSERT_EQ(inTransaction([&] { return proxy->activate(); }), 0) << raisedText();
    EXPECT_EQ(statusUpdates(before, "systemv3"), (std::vector<std::string>{"5", "2"})) << traceSince(before);
    EXPECT_EQ(stored("c_status", "systemv3", version), "2\n");
    EXPECT_EQ(declarations(), 1);
    EXPECT_EQ(stored("c_status", "filev3", active), "2\n");
    EXPECT_EQ(stored("c_status", "filev3", deactivated), "2\n");
    EXPECT_EQ(stored("c_status", "groupv3", frozenGroup), "2\n");
    EXPECT_EQ(stored("c_status", "groupv3", deactivatedGroup), "2\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionActivationTest, WithoutAnItemsFileActivationFailsWith112121AndForgetsTheVersion) {
    setStoredStatus("systemv3", version, 3);
    proxy->ensureLoaded();
    EXPECT_EQ(inTransaction([&] { return proxy->activate(); }), -1);
    ASSERT_FALSE(repositoryLines().empty()) << raisedText();
    EXPECT_EQ(repositoryLines().back(), "112121 910") << raisedText();
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(stored("c_status", "systemv3", version), "3\n");
}

// The version's own activation fails after the contents: its message alone.
TEST_F(SystemVersionActivationTest, AFailingStatusOfTheVersionItselfAddsNoMessageOfItsOwn) {
    const FileVersion deactivated = versionOf("deactivated", 3);
    link(version, deactivated);
    ASSERT_EQ(inTransaction([&] { return proxy->saveItems(); }), 0) << raisedText();
    setStoredStatus("systemv3", version, 3);
    run("CREATE TRIGGER refused BEFORE UPDATE ON systemv3 WHEN NEW.c_status = 2 BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
    run("COMMIT WORK");
    proxy->ensureLoaded();
    EXPECT_EQ(inTransaction([&] { return proxy->activate(); }), -1);
    const std::vector<std::string> lines = repositoryLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "112121 340"), lines.end()) << raisedText();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "112121 910"), lines.end()) << raisedText();
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(stored("c_status", "systemv3", version), "3\n");
    EXPECT_EQ(stored("c_status", "filev3", deactivated), "3\n");
}

// A working version is frozen first, with the text of 112112.
TEST_F(SystemVersionActivationTest, DeactivatingAWorkingVersionFreezesItFirst) {
    EXPECT_EQ(declarations(), 1);
    ASSERT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(stored("c_status, c_comments", "systemv3", version), "3|Frozen for deactivation\n");
    EXPECT_EQ(declarations(), 0);
    ASSERT_EQ(inTransaction([&] { return proxy->activate(); }), 0) << raisedText();
    EXPECT_EQ(declarations(), 1);
}

// The contents of a frozen version: one another active version links stays, a working one
// only an active reference uses is frozen, a reused copy stays, one nothing else uses is put
// away, and so is a group version nothing else links.
TEST_F(SystemVersionActivationTest, DeactivationPutsAwayOnlyWhatNoActiveVersionUses) {
    const FileVersion linkedElsewhere = versionOf("linked", 2);
    const FileVersion referred = versionOf("referred");
    const FileVersion reused = versionOf("reused", 4);
    const FileVersion unused = versionOf("unused", 2);
    for (const FileVersion& each : {linkedElsewhere, referred, reused, unused}) link(version, each);
    const GroupVersion group = linkedGroupVersion(version, 2);
    const OBID active = otherSystemVersion(1);
    linkRow(active, linkedElsewhere);
    referTo(referred, 2, active);
    writeWorkingFile(unused);
    setStoredStatus("systemv3", version, 2);
    setStoredStatus("filev3", referred, 1);
    ASSERT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(stored("c_status", "systemv3", version), "3\n");
    EXPECT_EQ(stored("c_status", "filev3", linkedElsewhere), "2\n");
    EXPECT_EQ(stored("c_status, c_comments", "filev3", referred), "2|Frozen for deactivation\n");
    EXPECT_EQ(stored("c_status", "filev3", reused), "4\n");
    EXPECT_EQ(stored("c_status", "filev3", unused), "3\n");
    EXPECT_EQ(stored("c_status", "groupv3", group), "3\n");
    EXPECT_EQ(declarations(), 0);
}

// Its declarations are in the items file already: writing them again would leave none.
TEST_F(SystemVersionActivationTest, ADeactivatedVersionIsLeftAsItIs) {
    ASSERT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    proxy->clearCache();
    const std::size_t before = trace().size();
    EXPECT_EQ(inTransaction([&] { return proxy->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(traceSince(before).find("UPDATE"), std::string::npos) << traceSince(before);
    ASSERT_EQ(inTransaction([&] { return proxy->activate(); }), 0) << raisedText();
    EXPECT_EQ(declarations(), 1);
}

// A reference count that cannot be had is no use that keeps the version: the deactivation
// fails, naming the file version and then the system version, and the level undoes it.
TEST_F(SystemVersionActivationTest, AUseThatCannotBeCountedFailsTheDeactivation) {
    const FileVersion linked = versionOf("linked", 2);
    link(version, linked);
    ASSERT_EQ(proxy->allFileVersions().length, 1) << raisedText();
    run("DROP TABLE sysfiref3");
    run("COMMIT WORK");
    EXPECT_EQ(inTransaction([&] { return proxy->deactivate(); }), -1);
    const std::vector<std::string> lines = repositoryLines();
    ASSERT_GE(lines.size(), 2u) << raisedText();
    EXPECT_EQ(lines[lines.size() - 2], "112136 920") << raisedText();
    EXPECT_EQ(lines.back(), "112136 925") << raisedText();
    EXPECT_NE(raised()[raised().size() - 2].text.find(linked.get()->fullName().chars()), std::string::npos)
        << raisedText();
    EXPECT_EQ(stored("c_status", "systemv3", version), "1\n");
    EXPECT_EQ(stored("c_status", "filev3", linked), "2\n");
}

}  // namespace
}  // namespace system_version_activation_test
}  // namespace systemversiontest
