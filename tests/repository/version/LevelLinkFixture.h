// Test support for the level-custom-file links and their lists: level versions of the tests'
// own (a phase version whose status and current context a test sets, and a project, which is
// no version), each at the custom-file fixture's level and corporate in the tables of a table
// id it is given, a configuration version for the contexts, and a fixture over the custom-file
// fixture with the link and list tables of its table id 3 ("lvlcflink3", "lvlcflinkl3"), the
// class records of the link and the list, a working phase version with its stored, empty
// list, and one custom file "setup" of type "TCL".
#pragma once

#include "tests/repository/NeutralVersion.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/corporate/CustomFixture.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"

#include <string>
#include <vector>

namespace levellinktest {

using namespace customtest;

// The row operations the level versions below leave alone.
#define LEVEL_LINK_TEST_NOT_STORED(table)                 \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return &owner_; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A configuration version, never stored.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    ContextD() : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kTableId), kPresent) {}
    String fullName() override { return String("Context"); }
    String tableName() override { return String("configv3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A phase version of the tables of tableId: its status and the context it is seen in while
// working are the test's.
class PhaseLevelD : public NeutralLevelVersion<NeutralFinderOf<PhaseVersion_proxy>> {
public:
    PhaseLevelD(const SecurityLevel& level, const Corporate& corp, int tableId = static_cast<int>(kTableId))
        : ORB_proxy(OBID::create("PhaseVersion", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent),
          level_(level), corp_(corp), owner_(tableId) {}
    LEVEL_LINK_TEST_NOT_STORED("phasev3")
    String fullName() override { return String("Phase version P"); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }
    int status() override { return statusValue; }
    ConfigVersion currentContext() override { return statusValue == Version_proxy::kWorking ? context : ConfigVersion(); }

    int statusValue = Version_proxy::kWorking;
    ConfigVersion context;

private:
    SecurityLevel level_;
    Corporate corp_;
    TableOwner owner_;
};

// A project of the tables of tableId: a custom level version that is no version.
class ProjectLevelD : public ProjectDouble {
public:
    ProjectLevelD(const SecurityLevel& level, const Corporate& corp, int tableId = static_cast<int>(kTableId))
        : ORB_proxy(OBID::create("Project", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent),
          ProjectDouble(tableId), level_(level), corp_(corp) {}
    String fullName() override { return String("Project P"); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }

private:
    SecurityLevel level_;
    Corporate corp_;
};

inline CustomLevelVersion levelVersionOf(CustomLevelVersion_proxy* proxy) { return CustomLevelVersion(proxy); }

// The custom-file fixture with the link tables, the two class records, a working phase
// version with its stored list, and the custom file "setup" of type "TCL".
class LevelLinkTest : public CustomTest {
protected:
    void SetUp() override {
        CustomTest::SetUp();
        // The custom-file fixture has made "lvlcflink3".
        makeListTable(kTableId);
        for (const char* name : {"LevelCustomFileLink", "LevelCustomFileLinkList"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        phaseProxy = new PhaseLevelD(level, corp);
        phase = levelVersionOf(phaseProxy);
        phaseList = newList(phase);
        file = newFile("setup", "TCL");
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        phaseList = LevelCustomFileLinkList();
        phase = CustomLevelVersion();
        file = CustomFile();
        CustomTest::TearDown();
    }

    // "lvlcflink<tableId>" and "lvlcflinkl<tableId>".
    void makeLinkTables(uint32_t tableId) {
        run("CREATE TABLE lvlcflink" + std::to_string(tableId) +
            " (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_levelv VARCHAR(80), c_customf VARCHAR(80), "
            "c_customfv VARCHAR(80))");
        makeListTable(tableId);
    }
    void makeListTable(uint32_t tableId) {
        run("CREATE TABLE lvlcflinkl" + std::to_string(tableId) +
            " (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_owner VARCHAR(80), c_hasncacl INTEGER)");
    }

    // A new, stored list of the level version.
    LevelCustomFileLinkList newList(const CustomLevelVersion& owner) {
        const LevelCustomFileLinkList made(new LevelCustomFileLinkList_proxy(owner));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // A new link of the level version selecting version, created (in a committed transaction)
    // and, when a list is given, inserted into it.
    LevelCustomFileLink storedLink(const CustomLevelVersion& owner, const CustomFileVersion& version,
                                   const LevelCustomFileLinkList& list = LevelCustomFileLinkList()) {
        const LevelCustomFileLink made(new LevelCustomFileLink_proxy(owner, version));
        EXPECT_EQ(inTransaction([&] {
                      if (made.get()->create() != 0) return -1;
                      return list.isNull() ? 0 : list.get()->insert(made);
                  }),
                  0)
            << raisedText();
        return made;
    }

    // The list read afresh from its row at its next use.
    LevelCustomFileLinkList_proxy* fresh(const LevelCustomFileLinkList& list) {
        run("COMMIT WORK");
        list.get()->clearCache();
        return list.get();
    }

    // The status of version set and stored.
    void setStatus(const CustomFileVersion& version, int status) {
        run("UPDATE customfv3 SET c_status = " + std::to_string(status) + " WHERE c_id = '" +
            idText(version.get()->id()) + "'");
        run("COMMIT WORK");
        version.get()->unload();
    }

    // "file/version" per stored link row of the table, in row order.
    std::string linkRows(const std::string& table = "lvlcflink3") { return rows("c_customf, c_customfv", table); }
    static std::string linkRow(const CustomFile& linkedFile, const CustomFileVersion& version) {
        return idText(linkedFile.get()->id()) + "|" + idText(version.get()->id()) + "\n";
    }

    PhaseLevelD* phaseProxy = nullptr;
    CustomLevelVersion phase;
    LevelCustomFileLinkList phaseList;
    CustomFile file;
};

}  // namespace levellinktest
