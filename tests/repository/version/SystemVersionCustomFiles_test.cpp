// The custom file versions of a system version: the creation in a transaction level of its
// own, the same operations through the system version's and the custom level version's
// interfaces, and the next level up that the custom file searches go on to (the phase version
// the configuration version selects for the system's phase, none without a configuration
// version).
#include "SystemVersionFixture.h"

#include "repository/CustomLevelVersion.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "tests/support/DescribedRow.h"

#include <functional>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_custom_files_test {
namespace {

constexpr char kNoContextText[] = "ConfigVersion not supplied for ";

// A configuration version that selects a phase version for one phase only.
class SelectingContext : public ContextD {
public:
    SelectingContext(const Config& config, const Phase& phase, const PhaseVersion& selected)
        : ORB_proxy(newId("ConfigVersion"), kPresent), ContextD(config), phase_(phase), selected_(selected) {}
    PhaseVersion findPhaseVersion(const Phase& phase) override {
        return phase.get() == phase_.get() ? selected_ : PhaseVersion();
    }

private:
    Phase phase_;
    PhaseVersion selected_;
};

class SystemVersionCustomFilesTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        run(testsupport::DescribedRow::createTable("customfl3", &CustomFileList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("customfvl3", &CustomFileVersionList_proxy::describeColumns));
        for (const char* name : {"CustomFile", "CustomFileList", "CustomFileVersion", "CustomFileVersionList",
                                 "LevelCustomFileLink"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        ASSERT_EQ(inTransaction([&] { return systemProxy->createCustomLevel(); }), 0) << raisedText();
        version = newSystemVersion();
        proxy = version.get();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        proxy = nullptr;
        version = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // The rows of the custom file tables, as counts.
    std::string customRows() {
        return rows("count(*)", "customf3") + rows("count(*)", "customfv3") + rows("count(*)", "lvlcflink3");
    }

    SystemVersion version;
    SystemVersion_proxy* proxy = nullptr;
};

TEST_F(SystemVersionCustomFilesTest, CreatingASelectedNameAndTypeAnswersTheSelectedVersionAndCreatesNothing) {
    const CustomFileVersion first = proxy->createCustomFileVersion(String("setup"), FileType("TCL"));
    ASSERT_FALSE(first.isNull()) << raisedText();
    ASSERT_TRUE(raisedNumbers().empty()) << raisedText();
    const std::string before = customRows();
    EXPECT_EQ(before, "1\n1\n1\n");
    const CustomFileVersion again = proxy->createCustomFileVersion(String("setup"), FileType("TCL"));
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(handleId(again), handleId(first));
    EXPECT_EQ(customRows(), before);
}

// The level commits: the version made is stored and selected once the call returns.
TEST_F(SystemVersionCustomFilesTest, TheCreatedVersionIsStoredAndSelectedWhenTheCallReturns) {
    const CustomFileVersion made = proxy->createCustomFileVersion(String("setup"), FileType("TCL"));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(rows("c_customfv", "lvlcflink3 WHERE c_levelv = '" + idText(version) + "'"), idText(made) + "\n");
}

// The level commits after a failed step too: a selection that cannot be made leaves the
// custom file and its first version made before it.
TEST_F(SystemVersionCustomFilesTest, AFailedSelectionAnswersNullAndKeepsWhatWasMadeBeforeIt) {
    levelProxy->records.erase("LevelCustomFileLink");
    const CustomFileVersion made = proxy->createCustomFileVersion(String("setup"), FileType("TCL"));
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112133, 112163, 112133})) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(customRows(), "1\n1\n0\n");
}

// Each operation through either interface reaches the same code: a null version gives the
// same result and the same messages.
TEST_F(SystemVersionCustomFilesTest, TheOperationsAnswerTheSameThroughTheSystemVersionAndTheCustomLevelVersion) {
    CustomLevelVersion_operations* level = static_cast<CustomLevelVersion_proxy*>(proxy);
    SystemVersion_operations* system = proxy;
    using Call = std::function<std::string(CustomLevelVersion_operations*)>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"copy", [](CustomLevelVersion_operations* on) { return idText(on->copy(CustomFileVersion())); }},
        {"derive", [](CustomLevelVersion_operations* on) { return idText(on->derive(CustomFileVersion())); }},
        {"select", [](CustomLevelVersion_operations* on) { return std::to_string(on->select(CustomFileVersion())); }},
        {"deselect",
         [](CustomLevelVersion_operations* on) { return std::to_string(on->deselect(CustomFileVersion())); }},
        {"remove", [](CustomLevelVersion_operations* on) { return std::to_string(on->remove(CustomFileVersion())); }},
    };
    for (const auto& [name, call] : calls) {
        ExceptionHandler::instance().clear();
        const std::string throughLevel = call(level);
        const std::string levelText = raisedText();
        ExceptionHandler::instance().clear();
        const std::string throughSystem = call(system);
        EXPECT_EQ(throughSystem, throughLevel) << name;
        EXPECT_EQ(raisedText(), levelText) << name;
        EXPECT_FALSE(levelText.empty()) << name;
    }
}

TEST_F(SystemVersionCustomFilesTest, ASearchWithoutAConfigurationVersionEndsAtTheSystemLevelWithItsMessage) {
    const CustomFileVersion found = proxy->searchCustomFileVersion(String("setup"), FileType("TCL"), ConfigVersion());
    EXPECT_TRUE(found.isNull());
    ASSERT_EQ(repositoryLines().size(), 0U) << raisedText();
    ASSERT_EQ(raised().size(), 1U) << raisedText();
    EXPECT_EQ(raised()[0].severity, ERROR);
    EXPECT_NE(raised()[0].text.find("systemv"), std::string::npos) << raisedText();
    EXPECT_NE(raised()[0].text.find(std::string(kNoContextText) + proxy->fullName().chars() + "."),
              std::string::npos)
        << raisedText();
}

TEST_F(SystemVersionCustomFilesTest, ASearchInAConfigurationVersionSelectingNoPhaseVersionEndsHereQuietly) {
    const CustomFileVersion found = proxy->searchCustomFileVersion(String("setup"), FileType("TCL"), context);
    EXPECT_TRUE(found.isNull());
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    EXPECT_TRUE(proxy->enclosingLevelVersion(context).isNull());
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
}

// A version selected here is found before the next level is asked, also without a
// configuration version.
TEST_F(SystemVersionCustomFilesTest, AVersionSelectedHereIsFoundWithoutAskingTheNextLevel) {
    const CustomFileVersion made = proxy->createCustomFileVersion(String("setup"), FileType("TCL"));
    ASSERT_FALSE(made.isNull()) << raisedText();
    const CustomFileVersion found = proxy->searchCustomFileVersion(String("setup"), FileType("TCL"), ConfigVersion());
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    EXPECT_EQ(handleId(found), handleId(made));
}

TEST_F(SystemVersionCustomFilesTest, TheNextLevelUpIsThePhaseVersionTheContextSelectsForTheSystemsPhase) {
    auto* phaseVersion = new PhaseVersionD();
    const PhaseVersion selected(phaseVersion);
    const ConfigVersion selecting(new SelectingContext(config, systemProxy->inPhase, selected));
    const CustomLevelVersion next = proxy->enclosingLevelVersion(selecting);
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    EXPECT_EQ(next.get(), static_cast<CustomLevelVersion_proxy*>(phaseVersion));
    // Another phase's selection is not the system's.
    systemProxy->inPhase = Phase(new PhaseD());
    EXPECT_TRUE(proxy->enclosingLevelVersion(selecting).isNull());
}

}  // namespace
}  // namespace system_version_custom_files_test
}  // namespace systemversiontest
