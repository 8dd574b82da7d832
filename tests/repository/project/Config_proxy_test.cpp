// Tests of the configurations: the column list, creation with its rows and directory, names
// it refuses, destroy always refused, forgetting the cache, the rename rules, a rename that
// keeps the directory and tells a loopback client its objects are stale, a failed row update,
// new versions by number and their failures, passing rights, and a nil version list stopping
// the reader.
#include "ConfigFixture.h"

#include "orb/tcp_Implementation.h"
#include "repository/version/VersionsVersionNumberList.h"
#include "tests/orb/ServingTestSupport.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The status that the tests write into a NumberedConfigVersionD to make it count as frozen; the
// rename cases that set it expect 112337.
constexpr int kFrozen = 2;

// The version numbers of a sequence, in its order.
std::vector<std::string> numbersOf(const ORB_Sequence<ConfigVersion>& versions) {
    // The cast is unchecked and the result is used at once, so the sequence must hold only non-nil
    // versions.
    std::vector<std::string> found;
    for (int32_t i = 0; i < versions.length; ++i) {
        found.push_back(static_cast<Version_proxy*>(versions[i].get())->versionNumber().text().chars());
    }
    return found;
}

// A TCP listener of this run's implementation, the one every object the fixtures make belongs
// to, with one loopback client that calls it; the listener is the local implementation the ORB
// knows for the run's identifiers while it lives.
class ServedClient {
public:
    // Each step needs the one before it: the descriptor gets the run's identifier before the
    // listener is built from it, and the ORB knows the listener before it is opened.
    ServedClient() {
        ImpDescriptor descriptor = servingtest::servedDescriptor("tcp");
        descriptor.implemId = kRunImplemId;
        listener_ = new tcp_Implementation(descriptor);
        ORB_admin::instance()->enterLocalImplementation(listener_);
        INET_Addr bound;
        // Port 0 lets the system pick a free port, so the real one can only be asked for after
        // open has bound it. The chain stops at the first failure, and ok_ is then false.
        ok_ = listener_->open(INET_Addr(0, servingtest::kLoopback)) == 0 &&
              BOA::scheduler()->registerHandler(listener_, Event_Handler::kReadMask) == 0 &&
              listener_->localAddress(bound) == 0;
        // From here client_ stays null, so call() may be used only after ok() has returned true.
        // The destructor still works, since resetting an empty pointer does nothing.
        if (!ok_) return;
        // The accepted connection's context hands out the short credential the requests carry.
        BOA::pushContext(&prototype_);
        // The context has to stay pushed until the listener has accepted, which is why the wait
        // for a client stands between the connect and the pop.
        client_ = std::make_unique<servingtest::TcpClient>(bound.port());
        servingtest::serveUntil([this] { return listener_->clientCount() > 0; });
        BOA::popContext();
        // Exactly one client is required, so a stale flag seen in a later reply can only be the
        // one meant for this connection.
        ok_ = client_->connected() && listener_->clientCount() == 1;
    }
    // The client goes first, then the ORB forgets the listener, and only then is it deleted;
    // deleting it earlier would leave the ORB with a dangling pointer.
    ~ServedClient() {
        client_.reset();
        ORB_admin::instance()->removeLocalImplementation(kRunImplemId);
        delete listener_;
    }

    bool ok() const { return ok_; }

    // One plain request of transaction id xid, served until its reply is in.
    servingtest::Answer call(uint32_t xid) {
        // The answer comes as two records, the reply and then the errors, and both must be read: a
        // record left in the socket would be taken for the reply of the next call.
        const std::string request = servingtest::requestWithXid(wire::kPlainRequest, xid);
        EXPECT_TRUE(client_->sendHex(servingtest::recordOf(request)));
        servingtest::serveUntil([this] { return servingtest::readable(client_->fd(), 0); });
        const std::string reply = client_->readRecord();
        const std::string errors = client_->readRecord();
        return servingtest::decodeAnswer(reply, errors);
    }

private:
    // Handed to pushContext by address. As the first member it is destroyed after client_.
    servingtest::FixtureContext prototype_;
    tcp_Implementation* listener_ = nullptr;
    std::unique_ptr<servingtest::TcpClient> client_;
    bool ok_ = false;
};

TEST(ConfigRow, TheColumnListInOrder) {
    // Whole vectors are compared, so a column that is added, dropped, renumbered or moved fails
    // the test.
    EXPECT_EQ(corporatetest::layout(&Config_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfl 1", "c_project 1", "c_name 5",
                                        "c_versionl 1"}));
    EXPECT_STREQ(Config_proxy::tableBaseName(), "config");
}

// ---- creation and removal ----

TEST_F(ConfigTest, ACreatedConfigurationHasItsRowsAndItsDirectory) {
    const Config main = newConfig("Main");
    ASSERT_FALSE(main.isNull());
    Config_proxy* proxy = main.get();
    EXPECT_EQ(proxy->id().extra, static_cast<uint32_t>(kProjectTable));
    EXPECT_EQ(proxy->tableName(), String("config7"));
    const ConfigVersionList versions = proxy->configVersionList();
    ASSERT_FALSE(versions.isNull());
    // The rows refer to each other: the configuration's row names its project and its version
    // list, and the version list's row names the configuration as owner. All the tables queried
    // carry the suffix 7, as in "config" and "config7".
    EXPECT_EQ(query("SELECT c_project, c_name, c_versionl FROM config7"),
              idText(projectProxy->id()) + "|Main|" + idText(versions.get()->id()) + "\n");
    EXPECT_EQ(query("SELECT c_owner FROM configvl7"), idText(proxy->id()) + "\n");
    EXPECT_EQ(query("SELECT count(*) FROM customfl7 WHERE c_owner = '" + idText(proxy->id()) + "'"), "1\n");
    // The directory, made at the commit: the project's joined with the FSName.
    EXPECT_EQ(std::string(proxy->directory().path().chars()), expectedDirectory(main));
    EXPECT_TRUE(pathExists(expectedDirectory(main)));
    EXPECT_TRUE(pathExists(expectedDirectory(main) + "/BACKUP"));
    EXPECT_EQ(proxy->project().get(), projectProxy);
    EXPECT_EQ(proxy->ownerList().get(), static_cast<ControlledList_proxy*>(configListProxy));
    EXPECT_EQ(proxy->securityLevel().get(), projectProxy->securityLevel().get());
    EXPECT_EQ(proxy->configVersions().length, 0);
    EXPECT_EQ(proxy->fullName(), Config_proxy::configFullName(String("Main")).text());
    // The comparison above would also hold if configFullName dropped its argument, so the name
    // itself is looked for in the text.
    EXPECT_NE(std::string(proxy->fullName().chars()).find("Main"), std::string::npos);
    EXPECT_EQ(configListProxy->find(String("Main")).get(), proxy);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigTest, ANameWithASeparatorMakesNothing) {
    const struct {
        const char* name;
        const char* separatorLine;
    } cases[] = {{"x/y", "112300 209"}, {"x\\y", "112300 213"}};
    // Each entry of raisedLines is a message number and the line that raised it, in the order
    // raised. Both separators give 112300 but from different lines, so the pair shows which
    // character was found; 112133 then reports the failed creation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference keeps the object after create() has failed, so that the directory it would
        // have had can still be worked out and shown to be absent.
        const Config made(new Config_proxy(project, String(c.name)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), -1);
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{c.separatorLine, "112133 239"})) << raisedText();
        EXPECT_EQ(query("SELECT count(*) FROM config7"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM configvl7"), "0\n");
        EXPECT_FALSE(pathExists(expectedDirectory(made)));
        // The raised lines are compared exactly, so the messages of one case must not reach the
        // next.
        ExceptionHandler::instance().clear();
    }
}

TEST_F(ConfigTest, DestroyIsAlwaysRefusedAndTheRowStays) {
    const Config main = newConfig("Main");
    // The call returns -1 with a single message, and the checks below cover each thing a partial
    // removal could have lost: the row, the version list, the directory and the entry in the
    // project's list.
    EXPECT_EQ(inTransaction([&] { return main.get()->destroy(); }), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112140 274"}) << raisedText();
    EXPECT_EQ(storedName(main), "Main\n");
    EXPECT_EQ(query("SELECT count(*) FROM configvl7"), "1\n");
    EXPECT_TRUE(pathExists(expectedDirectory(main)));
    EXPECT_EQ(configListProxy->find(String("Main")).get(), main.get());
}

TEST_F(ConfigTest, AfterClearingTheCacheTheDirectoryIsReadAgain) {
    const Config main = newConfig("Main");
    Config_proxy* proxy = main.get();
    // Held across the clearing so that the old list object stays alive; the later pointer
    // comparison then proves that the same object is found again, not a new one at a reused
    // address.
    const ConfigVersionList versions = proxy->configVersionList();
    proxy->clearCache();
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    // The name stays until the row is read again.
    EXPECT_EQ(proxy->fullName(), Config_proxy::configFullName(String("Main")).text());
    // Asking for the directory is what triggers the reading: the state goes from kNotFetched to
    // kPresent.
    EXPECT_EQ(std::string(proxy->directory().path().chars()), expectedDirectory(main)) << raisedText();
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(proxy->project().get(), projectProxy);
    EXPECT_EQ(proxy->configVersionList().get(), versions.get());
    EXPECT_EQ(configListProxy->find(String("Main")).get(), proxy);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigTest, ANilVersionListIsFatalForTheReader) {
    const Config main = newConfig("Main");
    // No WHERE is needed, as the table holds just this configuration's row. The object must be
    // unloaded afterwards, or ensureLoaded would find it in memory and never see the '0'.
    run("UPDATE config7 SET c_versionl = '0'");
    run("COMMIT WORK");
    main.get()->unload();
    // The statement runs in a child process, so its end leaves this one running; the pattern is
    // matched against what the child writes to stderr.
    EXPECT_DEATH(main.get()->ensureLoaded(), "110028");
}

// ---- renaming ----

struct RenameCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::string newName;
    // Whether the configuration has a frozen version beside its working one.
    bool frozenVersion;
    // The exact messages in the order raised. An empty list means that the rename must succeed and
    // return 0; otherwise -1 is expected.
    std::vector<std::string> lines;
    // The name expected afterwards in the row, in the object and in the project's list; for a
    // refused rename that is still "Main".
    std::string stored;
};

class RenameTest : public ConfigTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, TheNameIsCheckedAndStoredAsTheProjectFindsIt) {
    const RenameCase& c = GetParam();
    const Config main = newConfig("Main");
    newConfig("Other");
    // Every case has this unfrozen version, so the successful ones also show that a working
    // version does not stand in the way of a rename.
    ASSERT_FALSE(newConfigVersion(main).isNull()) << raisedText();
    if (c.frozenVersion) {
        const ConfigVersion frozen = newConfigVersion(main);
        ASSERT_FALSE(frozen.isNull()) << raisedText();
        dynamic_cast<NumberedConfigVersionD*>(frozen.get())->statusValue = kFrozen;
    }
    const std::string directory = main.get()->directory().path().chars();
    // Drops whatever the setup raised, so that the lines compared below come from the rename
    // alone.
    ExceptionHandler::instance().clear();
    const int expected = c.lines.empty() ? 0 : -1;
    EXPECT_EQ(rename(main, c.newName), expected);
    EXPECT_EQ(raisedLines(), c.lines) << raisedText();
    EXPECT_EQ(storedName(main), c.stored + "\n");
    EXPECT_EQ(std::string(main.get()->name().chars()), c.stored);
    EXPECT_EQ(configListProxy->find(String(c.stored.c_str())).get(), main.get());
    EXPECT_EQ(std::string(main.get()->directory().path().chars()), directory);
    if (expected == 0) {
        EXPECT_TRUE(configListProxy->find(String("Main")).isNull());
    }
}

// Blanks and tabs are dropped even inside a name, so " a b\tc " is stored as "abc", and 100
// characters are cut to 80. The configuration's own name counts as taken. The frozen check comes
// before the name check: "Main" with a frozen version gives 112337, not 112172.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameTest,
    ::testing::Values(RenameCase{"OwnName", "Main", false, {"112172 523", "112276 524"}, "Main"},
                      RenameCase{"AnotherConfigurationsName", "Other", false, {"112172 523", "112276 524"}, "Main"},
                      RenameCase{"BlanksAroundAndInside", " a b\tc ", false, {}, "abc"},
                      RenameCase{"HundredCharacters", std::string(100, 'n'), false, {}, std::string(80, 'n')},
                      RenameCase{"FrozenVersionFreeName", "Fresh", true, {"112337 509", "112276 510"}, "Main"},
                      RenameCase{"FrozenVersionOwnName", "Main", true, {"112337 509", "112276 510"}, "Main"},
                      RenameCase{"Slash", "x/y", false, {"112300 209", "112276 517"}, "Main"},
                      RenameCase{"Backslash", "x\\y", false, {"112300 213", "112276 517"}, "Main"}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.label); });

TEST_F(ConfigTest, TheRenameMessageNamesTheNameAsGivenOrAsItWouldBeStored) {
    const Config main = newConfig("Main");
    newConfig("Other");
    // " Oth er " loses its blanks and collides with "Other", so the message shows the stripped
    // form. The frozen check further down refuses before any stripping, and its message therefore
    // keeps ' a b ' with the blanks.
    EXPECT_EQ(rename(main, " Oth er "), -1);
    EXPECT_NE(raisedText().find("could not be renamed to 'Other'"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("\"config\", line 524"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    const ConfigVersion frozen = newConfigVersion(main);
    ASSERT_FALSE(frozen.isNull()) << raisedText();
    dynamic_cast<NumberedConfigVersionD*>(frozen.get())->statusValue = kFrozen;
    EXPECT_EQ(rename(main, " a b "), -1);
    EXPECT_NE(raisedText().find("could not be renamed to ' a b '"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("\"config\", line 510"), std::string::npos) << raisedText();
}

TEST_F(ConfigTest, RenamingNeedsTheModifyRight) {
    const Config main = newConfig("Main");
    prohibit(main.get(), 0x10);
    EXPECT_EQ(rename(main, " New "), -1);
    ASSERT_FALSE(raisedLines().empty());
    // Only the last message is pinned down, the one from the rename itself; what the rights check
    // raises before it is left open. The name appears with its blanks, so this refusal too comes
    // before the stripping.
    EXPECT_EQ(raisedLines().back(), "112276 500") << raisedText();
    EXPECT_NE(raisedText().find("could not be renamed to ' New '"), std::string::npos) << raisedText();
    EXPECT_EQ(storedName(main), "Main\n");
}

TEST_F(ConfigTest, ARenameWhoseChecksCannotReadTheirRowsIsRefused) {
    const Config main = newConfig("Main");
    ASSERT_FALSE(newConfigVersion(main).isNull()) << raisedText();
    // The project's configurations cannot be read: the name may be taken.
    prohibit(configListProxy, 0x08);
    // A check that cannot be carried out refuses just like one that fails: the last line is the
    // "112276 524" of a taken name, but 112172 must be absent, because nobody knows that the name
    // is taken.
    EXPECT_EQ(rename(main, "New"), -1);
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112276 524") << raisedText();
    const std::vector<int> numbers112172 = raisedNumbers();
    EXPECT_EQ(std::count(numbers112172.begin(), numbers112172.end(), 112172), 0) << raisedText();
    EXPECT_EQ(storedName(main), "Main\n");
    // The versions cannot be read: one may be frozen.
    prohibit(configListProxy, 0);
    RowKinds::set("ConfigVersion", {});
    // With the list still in memory the check would need no reading. Unloading it forces a read,
    // which fails because the row kind was emptied above; the result is the refusal of a frozen
    // version without 112337.
    main.get()->configVersionList().get()->unload();
    EXPECT_EQ(rename(main, "New"), -1);
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112276 510") << raisedText();
    const std::vector<int> numbers112337 = raisedNumbers();
    EXPECT_EQ(std::count(numbers112337.begin(), numbers112337.end(), 112337), 0) << raisedText();
    EXPECT_EQ(storedName(main), "Main\n");
}

TEST_F(ConfigTest, ARowThatCannotBeWrittenLeavesTheName) {
    const Config main = newConfig("Main");
    // The object is already loaded, so with the table gone the rename passes its checks and fails
    // only when it writes the row.
    run("ALTER TABLE config7 RENAME TO config7x");
    run("COMMIT WORK");
    {
        // Inside a caller's level, which rolls back only when it ends, the name is the old one
        // at once.
        TransactionOnLevel caller;
        ASSERT_EQ(caller.begin(), 0) << raisedText();
        EXPECT_EQ(rename(main, "New"), -1);
        ASSERT_FALSE(raisedLines().empty());
        EXPECT_EQ(raisedLines().back(), "112276 531") << raisedText();
        // The object must remain present: a reread at this point could not work, as its table is
        // missing.
        EXPECT_EQ(main.get()->stateWord(), ORB_proxy::kPresent);
        EXPECT_EQ(std::string(main.get()->name().chars()), "Main");
        EXPECT_EQ(configListProxy->find(String("Main")).get(), main.get());
        EXPECT_TRUE(configListProxy->find(String("New")).isNull());
    }
    // Only after the block has ended the caller's level, and before anything reads the row again.
    run("ALTER TABLE config7x RENAME TO config7");
    run("COMMIT WORK");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(storedName(main), "Main\n");
    EXPECT_EQ(std::string(main.get()->name().chars()), "Main") << raisedText();
    EXPECT_EQ(configListProxy->find(String("Main")).get(), main.get()) << raisedText();
    EXPECT_TRUE(configListProxy->find(String("New")).isNull());
}

TEST_F(ConfigTest, ARenameKeepsTheDirectoryAndTellsServedClientsTheirObjectsAreStale) {
    const Config main = newConfig("Main");
    const std::string directory = main.get()->directory().path().chars();
    ServedClient served;
    ASSERT_TRUE(served.ok());
    // The configuration exists before the client connects, and this call shows flag 0, so the flag
    // after the rename comes from the rename.
    const servingtest::Answer before = served.call(7);
    ASSERT_TRUE(before.good);
    ASSERT_TRUE(before.header.isSuccess());
    EXPECT_EQ(before.header.accepted.flag, 0);

    ASSERT_EQ(rename(main, "Renamed"), 0) << raisedText();
    EXPECT_EQ(std::string(main.get()->directory().path().chars()), directory);
    EXPECT_EQ(directory, expectedDirectory(main));
    // The notice is not sent by itself but travels in the reply to the client's next request, here
    // as flag 1 with an empty list of deltas.
    const servingtest::Answer stale = served.call(8);
    ASSERT_TRUE(stale.good);
    EXPECT_EQ(stale.header.xid, 8u);
    EXPECT_EQ(stale.header.accepted.flag, 1);
    EXPECT_EQ(stale.header.accepted.deltas.length, 0);
    // Once told, the client is not told again.
    EXPECT_EQ(served.call(9).header.accepted.flag, 0);

    // Forgetting the cache tells the clients as well.
    main.get()->clearCache();
    EXPECT_EQ(served.call(10).header.accepted.flag, 1);
    EXPECT_EQ(storedName(main), "Renamed\n");
}

// ---- versions ----

TEST_F(ConfigTest, TheFirstVersionGetsTheNumberOfAnEmptyBase) {
    const Config main = newConfig("Main");
    const ConfigVersion first = newConfigVersion(main);
    ASSERT_FALSE(first.isNull()) << raisedText();
    const VersionsVersionNumberList none;
    // The expected number is derived from the same rule, an empty base against an empty list, and
    // then fixed as "1", so a change of the rule itself is noticed as well.
    const std::string expected = VersionNumber::nextFree(VersionNumber(), none).text().chars();
    EXPECT_EQ(expected, "1");
    EXPECT_EQ(numbersOf(main.get()->configVersions()), std::vector<std::string>{expected});
    ASSERT_EQ(versionMaker.bases.size(), 1u);
    EXPECT_TRUE(versionMaker.bases[0].isNull());
    EXPECT_EQ(query("SELECT c_object FROM configv7"), idText(main.get()->id()) + "\n");
    EXPECT_EQ(main.get()->configVersionList().get()->find(VersionNumber("1")).get(), first.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigTest, AVersionFromABaseGetsANumberNoVersionStartsWith) {
    const Config main = newConfig("Main");
    const ConfigVersion first = newConfigVersion(main);
    ASSERT_FALSE(first.isNull()) << raisedText();
    // All three requests start from version 1, and each finds the earlier answers taken: first 2,
    // then 1.1, then 1.0.1.
    EXPECT_EQ(static_cast<Version_proxy*>(newConfigVersion(main, first).get())->versionNumber().text(), String("2"));
    const ConfigVersion branch = newConfigVersion(main, first);
    ASSERT_FALSE(branch.isNull()) << raisedText();
    EXPECT_EQ(static_cast<Version_proxy*>(branch.get())->versionNumber().text(), String("1.1"));
    const ConfigVersion again = newConfigVersion(main, first);
    ASSERT_FALSE(again.isNull()) << raisedText();
    const std::string made = static_cast<Version_proxy*>(again.get())->versionNumber().text().chars();
    EXPECT_EQ(made, "1.0.1");
    // Only as many characters as the new number has are compared. For "1.0.1" that is five, so the
    // shorter "1" differs although the new number begins with it; just the opposite direction is
    // forbidden.
    for (const std::string existing : {"1", "2", "1.1"}) {
        EXPECT_NE(existing.compare(0, made.size(), made), 0) << existing << " begins with " << made;
    }
    // The list is ordered by number, not by creation, which was 1, 2, 1.1, 1.0.1.
    EXPECT_EQ(numbersOf(main.get()->configVersions()), (std::vector<std::string>{"1", "1.0.1", "1.1", "2"}));
    ASSERT_EQ(versionMaker.bases.size(), 4u);
    EXPECT_EQ(versionMaker.bases[3].get(), first.get());
}

TEST_F(ConfigTest, WithoutAVersionMakerNoVersionIsMade) {
    const Config main = newConfig("Main");
    ConfigVersionMaker::install(nullptr);
    EXPECT_TRUE(newConfigVersion(main).isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112133 2500"}) << raisedText();
    EXPECT_EQ(main.get()->configVersions().length, 0);
    EXPECT_EQ(query("SELECT count(*) FROM configv7"), "0\n");
}

TEST_F(ConfigTest, VersionsThatCannotBeReadMakeNoVersion) {
    const Config main = newConfig("Main");
    RowKinds::set("ConfigVersion", {});
    main.get()->configVersionList().get()->unload();
    EXPECT_TRUE(newConfigVersion(main).isNull());
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112133 338") << raisedText();
    // The failure comes before a number is chosen, so the message shows a question mark in its
    // place, and the maker is never asked.
    EXPECT_NE(raisedText().find("Version ? of"), std::string::npos) << raisedText();
    EXPECT_TRUE(versionMaker.asked.empty());
}

TEST_F(ConfigTest, WithoutAFreeNumberNoVersionIsMade) {
    const Config main = newConfig("Main");
    versionMaker.forcedNumber = VersionNumber("1.2");
    const ConfigVersion base = newConfigVersion(main);
    // The forced numbers fill the list with 1.2 and a ten-part number beneath it, which leaves no
    // free number for the base 1.2. Clearing the forced number then lets the ordinary search run
    // and fail; it does so before the maker is asked, hence the unchanged count.
    versionMaker.forcedNumber = VersionNumber("1.2.0.0.0.0.0.0.0.1");
    ASSERT_FALSE(newConfigVersion(main).isNull()) << raisedText();
    versionMaker.forcedNumber = VersionNumber();
    const std::size_t asked = versionMaker.asked.size();
    EXPECT_TRUE(newConfigVersion(main, base).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112144 347", "112133 348"})) << raisedText();
    EXPECT_EQ(versionMaker.asked.size(), asked);
    EXPECT_EQ(main.get()->configVersions().length, 2);
}

TEST_F(ConfigTest, ANewVersionTheListRefusesIsReportedAndRolledBack) {
    const Config main = newConfig("Main");
    ASSERT_FALSE(newConfigVersion(main).isNull()) << raisedText();
    // Forces a number that the list already holds. The three messages run from the innermost
    // refusal to the failed creation, and both the table and the list in memory must be back at
    // one version.
    versionMaker.forcedNumber = VersionNumber("1");
    EXPECT_TRUE(newConfigVersion(main).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 142", "112133 358"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM configv7"), "1\n");
    EXPECT_EQ(main.get()->configVersions().length, 1);
}

// ---- rights ----

TEST_F(ConfigTest, RightsCannotPassWithoutAVersionList) {
    // Constructed but never created, so it has no version list to pass the rights on to.
    const Config loose(new Config_proxy(project, String("Loose")));
    const Controlled_proxy::RightsIndex rights(&RoleRight_proxy::roleKey, 0, 1);
    EXPECT_EQ(loose.get()->copyRights(rights), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112125 299"}) << raisedText();
}

}  // namespace
}  // namespace config_proxy_test
}  // namespace phasetest
