// The readers of the custom-file family and of the role rights, each table run through its
// TableConverter in the order of the passes (the project pass of table id 5, then the final
// corporate pass): rows of a project level move into the project's tables with what they
// name, rows of an unknown project are left out, the rights follow their objects, everything
// else stays in place; the stored contents of custom-file versions are converted by their
// status and name; a version whose file work needs a directory that its level lacks is
// refused with 195026; a converted right without a role reads back as granting nothing.
#include "ProjectTreeFixture.h"

#include "convert/TableObjects.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldCustomFileList_proxy.h"
#include "convert/app/OldCustomFileVersionList_proxy.h"
#include "convert/app/OldCustomFileVersion_proxy.h"
#include "convert/app/OldCustomFile_proxy.h"
#include "convert/app/OldLevelCustomFileLinkList_proxy.h"
#include "convert/app/OldLevelCustomFileLink_proxy.h"
#include "convert/app/OldRoleRight_proxy.h"
#include "convert/app/WaitingFiles.h"
#include "repository/CustomFile.h"
#include "repository/RoleRight.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_custom_file_readers_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

constexpr uint32_t kTree = kTreeTable;
constexpr int kWorking = 1;
constexpr int kFrozen = 2;
constexpr int kDeactivated = 3;
constexpr int kRowFailed = 195024;
constexpr int kNoDirectory = 195026;

void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

DumpRecord fileRow(const OBID& file, const OBID& level, const char* name, const char* type, const OBID& versions) {
    return DumpRecord().obid(file).integer(1).obid(level).string(name).string(type).obid(versions);
}
DumpRecord listRow(const OBID& list, const OBID& owner) {
    return DumpRecord().obid(list).integer(1).obid(owner).integer(0);
}
DumpRecord versionRow(const OBID& version, const OBID& file, const OBID& base, int status) {
    return DumpRecord()
        .obid(version)
        .integer(0)
        .obid(file)
        .obid(base)
        .string("1")
        .shortValue(static_cast<short>(status))
        .string("c")
        .obid(OBID::nil())
        .integer(1)
        .integer(2)
        .integer(3);
}
DumpRecord linkRow(const OBID& link, const OBID& levelVersion, const OBID& file, const OBID& version) {
    return DumpRecord().obid(link).integer(0).obid(levelVersion).obid(file).obid(version);
}
DumpRecord rightRow(const OBID& right, const OBID& object, const OBID& role) {
    return DumpRecord().obid(right).obid(object).obid(role).integer(1).integer(0x1f).integer(0x20);
}

// One table of the passes: its dump (base name and table id), the 6.1 rows, the conversion,
// and the rows it must leave in each 7.1 table.
struct PassCase {
    std::string dump;
    void (*describe)(DatabaseObject&);
    std::vector<DumpRecord> dumped;
    std::function<int()> convert;
    std::map<std::string, std::vector<std::string>> expected;
};

class CustomFileReadersTest : public ProjectTreeTest {};

TEST_F(CustomFileReadersTest, RowsOfAProjectMoveThoseOfAnUnknownProjectAreLeftOutTheRestStays) {
    const OBID nil = OBID::nil();
    const OBID lost = dumpedId("Project");
    const OBID role = dumpedId("Role");
    // The project pass: custom files of a phase, a configuration and a system.
    const OBID onPhase = dumpedId("CustomFile", kTree), onConfig = dumpedId("CustomFile", kTree);
    const OBID onSystem = dumpedId("CustomFile", kTree);
    const OBID phaseVersions = dumpedId("CustomFileVersionList", kTree);
    const OBID phaseFiles = dumpedId("CustomFileList", kTree), phaseVersion = dumpedId("PhaseVersion", kTree);
    const OBID vPhase = dumpedId("CustomFileVersion", kTree), vConfig = dumpedId("CustomFileVersion", kTree);
    const OBID vSystem = dumpedId("CustomFileVersion", kTree);
    const OBID phaseLink = dumpedId("LevelCustomFileLink", kTree), phaseLinks = dumpedId("LevelCustomFileLinkList", kTree);
    const OBID rPhaseFile = dumpedId("RoleRight", kTree), rPhaseVersion = dumpedId("RoleRight", kTree);
    // The final pass: custom files of the project, of an unknown project and of the corporate.
    const OBID onProject = dumpedId("CustomFile"), onLost = dumpedId("CustomFile"), onCorporate = dumpedId("CustomFile");
    const OBID projectVersions = dumpedId("CustomFileVersionList"), lostVersions = dumpedId("CustomFileVersionList");
    const OBID corporateVersions = dumpedId("CustomFileVersionList");
    const OBID projectFiles = dumpedId("CustomFileList"), lostFiles = dumpedId("CustomFileList");
    const OBID corporateFiles = dumpedId("CustomFileList");
    const OBID vProject = dumpedId("CustomFileVersion"), vNext = dumpedId("CustomFileVersion");
    const OBID vLost = dumpedId("CustomFileVersion"), vCorporate = dumpedId("CustomFileVersion");
    const OBID lProject = dumpedId("LevelCustomFileLink"), lLost = dumpedId("LevelCustomFileLink");
    const OBID lCorporate = dumpedId("LevelCustomFileLink");
    const OBID llProject = dumpedId("LevelCustomFileLinkList"), llLost = dumpedId("LevelCustomFileLinkList");
    const OBID llCorporate = dumpedId("LevelCustomFileLinkList");
    const OBID rProject = dumpedId("RoleRight"), rLost = dumpedId("RoleRight"), rFile = dumpedId("RoleRight");
    const OBID rVersion = dumpedId("RoleRight"), rLostFile = dumpedId("RoleRight"), rLostVersion = dumpedId("RoleRight");
    const OBID rCorporate = dumpedId("RoleRight"), rUnrecorded = dumpedId("RoleRight"), rOther = dumpedId("RoleRight");
    const OBID unrecorded = dumpedId("CustomFileVersion");

    auto in5 = [](const OBID& id) { return stored(withExtra(id, kTree)); };
    auto right = [&](const std::string& id, const std::string& object) {
        return line({id, object, stored(role), "1", "31", "32"});
    };
    auto version = [&](const std::string& id, const std::string& file, const std::string& base) {
        return line({id, "0", file, base, "1", "1", "c", "", "", "1", "2", "3"});
    };
    // What the project pass leaves in the project's tables, which the final pass adds to.
    const std::vector<std::string> phaseFileRows = {
        line({stored(onPhase), "1", stored(phase), "a", "T", stored(phaseVersions)}),
        line({stored(onConfig), "1", stored(config), "b", "b", "0"}), line({stored(onSystem), "1", stored(system), "c", "U", "0"})};
    const std::vector<std::string> phaseListRows = {line({stored(phaseFiles), "1", stored(phase), "0"})};
    const std::vector<std::string> phaseVersionRows = {version(stored(vPhase), stored(onPhase), "0"),
                                                       version(stored(vConfig), stored(onConfig), "0"),
                                                       version(stored(vSystem), stored(onSystem), stored(vPhase))};
    const std::vector<std::string> phaseVersionListRows = {line({stored(phaseVersions), "1", stored(onPhase), "0"})};
    const std::vector<std::string> phaseLinkRows = {
        line({stored(phaseLink), "0", stored(phaseVersion), stored(onPhase), stored(vPhase)})};
    const std::vector<std::string> phaseLinkListRows = {line({stored(phaseLinks), "1", stored(phaseVersion), "0"})};
    const std::vector<std::string> phaseRightRows = {right(stored(rPhaseFile), stored(onPhase)),
                                                     right(stored(rPhaseVersion), stored(vPhase))};
    auto plus = [](std::vector<std::string> rows, const std::vector<std::string>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    const std::vector<PassCase> cases = {
        // The project pass.
        {"customf5", &CustomFile_proxy::describeColumns,
         {fileRow(onPhase, phase, "a", "T", phaseVersions), fileRow(onConfig, config, "b", "", nil),
          fileRow(onSystem, system, "c", "U", nil)},
         [this] { return convertTable<OldCustomFile_proxy, CustomFile_proxy>(kTree); },
         {{"customf5", phaseFileRows}}},
        {"customfl5", &listColumns, {listRow(phaseFiles, phase)},
         [this] { return convertTable<OldCustomFileList_proxy, CustomFileList_proxy>(kTree); },
         {{"customfl5", phaseListRows}}},
        {"customfv5", &CustomFileVersion_proxy::describeColumns,
         {versionRow(vPhase, onPhase, nil, kWorking), versionRow(vConfig, onConfig, nil, kWorking),
          versionRow(vSystem, onSystem, vPhase, kWorking)},
         [this] { return convertTable<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(kTree); },
         {{"customfv5", phaseVersionRows}}},
        {"customfvl5", &listColumns, {listRow(phaseVersions, onPhase)},
         [this] { return convertTable<OldCustomFileVersionList_proxy, CustomFileVersionList_proxy>(kTree); },
         {{"customfvl5", phaseVersionListRows}}},
        {"lvlcflink5", &LevelCustomFileLink_proxy::describeColumns, {linkRow(phaseLink, phaseVersion, onPhase, vPhase)},
         [this] { return convertTable<OldLevelCustomFileLink_proxy, LevelCustomFileLink_proxy>(kTree); },
         {{"lvlcflink5", phaseLinkRows}}},
        {"lvlcflinkl5", &listColumns, {listRow(phaseLinks, phaseVersion)},
         [this] { return convertTable<OldLevelCustomFileLinkList_proxy, LevelCustomFileLinkList_proxy>(kTree); },
         {{"lvlcflinkl5", phaseLinkListRows}}},
        {"roleright5", &RoleRight_proxy::describeColumns,
         {rightRow(rPhaseFile, onPhase, role), rightRow(rPhaseVersion, vPhase, role)},
         [this] { return convertTable<OldRoleRight_proxy, RoleRight_proxy>(kTree); },
         {{"roleright5", phaseRightRows}}},
        // The final corporate pass.
        {"customf0", &CustomFile_proxy::describeColumns,
         {fileRow(onProject, project, "p", "T", projectVersions), fileRow(onLost, lost, "l", "T", lostVersions),
          fileRow(onCorporate, corporate, "notes", "", corporateVersions)},
         [this] { return convertTable<OldCustomFile_proxy, CustomFile_proxy>(0); },
         {{"customf0", {line({stored(onCorporate), "1", stored(corporate), "notes", "notes", stored(corporateVersions)})}},
          {"customf5", plus(phaseFileRows, {line({in5(onProject), "1", stored(project), "p", "T", in5(projectVersions)})})}}},
        {"customfl0", &listColumns,
         {listRow(projectFiles, project), listRow(lostFiles, lost), listRow(corporateFiles, corporate)},
         [this] { return convertTable<OldCustomFileList_proxy, CustomFileList_proxy>(0); },
         {{"customfl0", {line({stored(corporateFiles), "1", stored(corporate), "0"})}},
          {"customfl5", plus(phaseListRows, {line({in5(projectFiles), "1", stored(project), "0"})})}}},
        {"customfv0", &CustomFileVersion_proxy::describeColumns,
         {versionRow(vProject, onProject, nil, kWorking), versionRow(vNext, onProject, vProject, kWorking),
          versionRow(vLost, onLost, nil, kWorking), versionRow(vCorporate, onCorporate, nil, kFrozen)},
         [this] { return convertTable<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(0); },
         {{"customfv0",
           {line({stored(vCorporate), "0", stored(onCorporate), "0", "1", "2", "c", "", "", "1", "2", "3"})}},
          {"customfv5", plus(phaseVersionRows, {version(in5(vProject), in5(onProject), "0"),
                                                version(in5(vNext), in5(onProject), in5(vProject))})}}},
        {"customfvl0", &listColumns,
         {listRow(projectVersions, onProject), listRow(lostVersions, onLost), listRow(corporateVersions, onCorporate)},
         [this] { return convertTable<OldCustomFileVersionList_proxy, CustomFileVersionList_proxy>(0); },
         {{"customfvl0", {line({stored(corporateVersions), "1", stored(onCorporate), "0"})}},
          {"customfvl5", plus(phaseVersionListRows, {line({in5(projectVersions), "1", in5(onProject), "0"})})}}},
        {"lvlcflink0", &LevelCustomFileLink_proxy::describeColumns,
         {linkRow(lProject, project, onProject, vProject), linkRow(lLost, lost, onLost, vLost),
          linkRow(lCorporate, corporate, onCorporate, vCorporate)},
         [this] { return convertTable<OldLevelCustomFileLink_proxy, LevelCustomFileLink_proxy>(0); },
         {{"lvlcflink0",
           {line({stored(lCorporate), "0", stored(corporate), stored(onCorporate), stored(vCorporate)})}},
          {"lvlcflink5",
           plus(phaseLinkRows, {line({in5(lProject), "0", stored(project), in5(onProject), in5(vProject)})})}}},
        {"lvlcflinkl0", &listColumns,
         {listRow(llProject, project), listRow(llLost, lost), listRow(llCorporate, corporate)},
         [this] { return convertTable<OldLevelCustomFileLinkList_proxy, LevelCustomFileLinkList_proxy>(0); },
         {{"lvlcflinkl0", {line({stored(llCorporate), "1", stored(corporate), "0"})}},
          {"lvlcflinkl5", plus(phaseLinkListRows, {line({in5(llProject), "1", stored(project), "0"})})}}},
        {"roleright0", &RoleRight_proxy::describeColumns,
         {rightRow(rProject, project, role), rightRow(rLost, lost, role), rightRow(rFile, onProject, role),
          rightRow(rVersion, vNext, role), rightRow(rLostFile, onLost, role), rightRow(rLostVersion, vLost, role),
          rightRow(rCorporate, onCorporate, role), rightRow(rUnrecorded, unrecorded, role),
          rightRow(rOther, corporate, role)},
         [this] { return convertTable<OldRoleRight_proxy, RoleRight_proxy>(0); },
         {{"roleright0",
           {right(stored(rLostVersion), stored(vLost)), right(stored(rCorporate), stored(onCorporate)),
            right(stored(rUnrecorded), stored(unrecorded)), right(stored(rOther), stored(corporate))}},
          {"roleright5", plus(phaseRightRows, {right(in5(rProject), stored(project)), right(in5(rFile), in5(onProject)),
                                                right(in5(rVersion), in5(vNext))})}}},
    };

    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.dump);
        DumpFile dump;
        for (const DumpRecord& record : c.dumped) dump.record(record);
        writeDump(c.dump, dump);
        ASSERT_EQ(c.convert(), 0) << raisedText();
        for (const auto& table : c.expected) EXPECT_EQ(rows(table.first, c.describe), table.second) << table.first;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileReadersTest, AVersionsStoredContentsAreConvertedByItsStatusAndItsFilesName) {
    const OBID notes = dumpedId("CustomFile", kTree), phases = dumpedId("CustomFile", kTree);
    const OBID other = dumpedId("CustomFile", kTree);
    writeDump("customf5", DumpFile()
                              .record(fileRow(notes, phase, "notes", "txt", OBID::nil()))
                              .record(fileRow(phases, phase, "phases", "txt", OBID::nil()))
                              .record(fileRow(other, phase, "other", "txt", OBID::nil())));
    ASSERT_EQ((convertTable<OldCustomFile_proxy, CustomFile_proxy>(kTree)), 0) << raisedText();
    const OBID oldNotes = dumpedId("CustomFileVersion", kTree), oldPhases = dumpedId("CustomFileVersion", kTree);
    const OBID workingPhases = dumpedId("CustomFileVersion", kTree), workingOther = dumpedId("CustomFileVersion", kTree);
    const OBID frozenPhases = dumpedId("CustomFileVersion", kTree);
    // The deactivated versions in their histories; the working ones in their working files.
    writeVersion(phaseDir(), notes, oldNotes, "a/b\n");
    writeVersion(phaseDir(), phases, oldPhases, "x/y\n");
    auto workingFile = [&](const OBID& version, const std::string& text) {
        return dir.write(std::string(kTreeName) + "/" + onDisk(project) + "/" + onDisk(phase) + "/" + onDisk(version),
                         text);
    };
    const std::string phasesFile = workingFile(workingPhases, "p/q\nr\n");
    const std::string frozenFile = workingFile(frozenPhases, "s/t\n");
    const std::string otherFile = workingFile(workingOther, "p/q\n");
    writeDump("customfv5", DumpFile()
                               .record(versionRow(oldNotes, notes, OBID::nil(), kDeactivated))
                               .record(versionRow(oldPhases, phases, OBID::nil(), kDeactivated))
                               .record(versionRow(workingPhases, phases, oldPhases, kWorking))
                               .record(versionRow(frozenPhases, phases, oldPhases, kFrozen))
                               .record(versionRow(workingOther, other, OBID::nil(), kWorking)));
    ASSERT_EQ((convertTable<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(kTree)), 0) << raisedText();

    EXPECT_EQ(single("SELECT COUNT(*) FROM customfv5"), "5");
    // A deactivated version moves whatever its file's name; that of "phases" loses its '/'.
    EXPECT_EQ(storedVersion(phaseDir(), runId(notes), oldNotes), "a/b\n");
    EXPECT_EQ(storedVersion(phaseDir(), runId(phases), oldPhases), "x_y\n");
    // The working files of "phases" are rewritten into their waiting files, put in place once
    // the run has succeeded; that of another file is not touched.
    EXPECT_EQ(waitingFiles().originals(), (std::vector<std::string>{phasesFile, frozenFile}));
    EXPECT_EQ(testsupport::TempDir::read(phasesFile), "p/q\nr\n");
    EXPECT_EQ(testsupport::TempDir::read(frozenFile), "s/t\n");
    ASSERT_EQ(waitingFiles().placeAll(), 0) << raisedText();
    EXPECT_EQ(testsupport::TempDir::read(phasesFile), "p_q\nr\n");
    EXPECT_EQ(testsupport::TempDir::read(frozenFile), "s_t\n");
    EXPECT_EQ(testsupport::TempDir::read(otherFile), "p/q\n");
    EXPECT_EQ(storedVersion(phaseDir(), runId(other), workingOther), "<none>");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The versions of one file fetch it once for the whole table: one cache lock at the lock
// manager, not one per version; the table lets it go when it ends.
TEST_F(CustomFileReadersTest, TheVersionsOfAFileFetchItOncePerTable) {
    const OBID notes = dumpedId("CustomFile", kTree);
    writeDump("customf5", DumpFile().record(fileRow(notes, phase, "notes", "txt", OBID::nil())));
    ASSERT_EQ((convertTable<OldCustomFile_proxy, CustomFile_proxy>(kTree)), 0) << raisedText();
    DumpFile versions;
    std::vector<OBID> stored;
    historywriter::EditHistory history;
    history.edit("");
    for (int i = 0; i < 3; ++i) {
        stored.push_back(dumpedId("CustomFileVersion", kTree));
        history.edit("v" + std::to_string(i) + "\n", "v" + onDisk(stored.back()));
        versions.record(versionRow(stored.back(), notes, OBID::nil(), kDeactivated));
    }
    writeHistory(phaseDir(), notes, history);
    versions.record(versionRow(dumpedId("CustomFileVersion", kTree), notes, OBID::nil(), kWorking));
    writeDump("customfv5", versions);
    locks.calls.clear();
    ASSERT_EQ((convertTable<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(kTree)), 0) << raisedText();
    EXPECT_EQ(locks.callsOf("createCacheLock " + std::string(runId(notes).asString().chars())).size(), 1u);
    EXPECT_EQ(TableObjects::count(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(storedVersion(phaseDir(), runId(notes), stored[static_cast<std::size_t>(i)]),
                  "v" + std::to_string(i) + "\n");
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

class NoLevelDirectoryTest : public CustomFileReadersTest {
protected:
    void SetUp() override {
        CustomFileReadersTest::SetUp();
        writeDump("customf5", DumpFile()
                                  .record(fileRow(notes, nowhere, "notes", "txt", OBID::nil()))
                                  .record(fileRow(phases, nowhere, "phases", "txt", OBID::nil())));
        ASSERT_EQ((convertTable<OldCustomFile_proxy, CustomFile_proxy>(kTree)), 0) << raisedText();
    }

    // Converts the one version in an empty current directory (inEmptyDirectory).
    int convertInEmptyDirectory(const OBID& version, const OBID& file, int status) {
        writeDump("customfv5", DumpFile().record(versionRow(version, file, OBID::nil(), status)));
        return inEmptyDirectory(
            [this] { return convertTable<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(kTree); });
    }

    // A phase level that has no row, and so no directory.
    const OBID nowhere = dumpedId("Phase", kTree);
    const OBID notes = dumpedId("CustomFile", kTree);
    const OBID phases = dumpedId("CustomFile", kTree);
};

TEST_F(NoLevelDirectoryTest, FileWorkWithoutTheLevelsDirectoryIsRefusedAndNothingIsMadeInTheCurrentDirectory) {
    const struct {
        const char* what;
        OBID file;
        int status;
    } cases[] = {{"deactivated", notes, kDeactivated}, {"working phases", phases, kWorking}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExceptionHandler::instance().clear();
        const OBID version = dumpedId("CustomFileVersion", kTree);
        EXPECT_EQ(convertInEmptyDirectory(version, c.file, c.status), -1);
        const std::vector<Raised> messages = raised();
        ASSERT_GE(messages.size(), 2u) << raisedText();
        // The refusal naming the version (the failed fetch of the level below it), then the
        // table's message.
        EXPECT_EQ(messages[messages.size() - 2].number, kNoDirectory) << raisedText();
        EXPECT_NE(messages[messages.size() - 2].text.find(stored(withExtra(version, kTree))), std::string::npos);
        EXPECT_EQ(messages.back().number, kRowFailed);
        EXPECT_EQ(single("SELECT COUNT(*) FROM customfv5"), "0");
        EXPECT_EQ(madeInCurrentDirectory, std::set<std::string>());
    }
}

TEST_F(NoLevelDirectoryTest, AVersionWithoutFileWorkConvertsWithoutMessage) {
    const OBID version = dumpedId("CustomFileVersion", kTree);
    EXPECT_EQ(convertInEmptyDirectory(version, notes, kWorking), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(single("SELECT c_id FROM customfv5"), stored(version));
    EXPECT_EQ(madeInCurrentDirectory, std::set<std::string>());
}

TEST_F(CustomFileReadersTest, ARightConvertedWithoutARoleReadsBackAsGrantingNothing) {
    // A custom file of the corporate with a right of a role and one of no role: the role right
    // that the final pass may add without a role.
    const OBID file = dumpedId("CustomFile"), role = dumpedId("Role");
    writeDump("customf0", DumpFile().record(fileRow(file, corporate, "notes", "txt", OBID::nil())));
    ASSERT_EQ((convertTable<OldCustomFile_proxy, CustomFile_proxy>(0)), 0) << raisedText();
    const OBID withRole = dumpedId("RoleRight"), withoutRole = dumpedId("RoleRight");
    writeDump("roleright0",
              DumpFile().record(rightRow(withRole, file, role)).record(rightRow(withoutRole, file, OBID::nil())));
    ASSERT_EQ((convertTable<OldRoleRight_proxy, RoleRight_proxy>(0)), 0) << raisedText();
    EXPECT_EQ(single("SELECT c_role FROM roleright0 WHERE c_id = '" + stored(withoutRole) + "'"), "0");

    const CustomFile custom(runId(file));
    ASSERT_FALSE(custom.isNull());
    const ORB_Sequence<RoleRight> rights = custom.get()->rights();
    ASSERT_EQ(rights.length, 2) << raisedText();
    int roleless = 0;
    for (int32_t i = 0; i < rights.length; ++i) {
        RoleRight_proxy* right = rights[i].get();
        EXPECT_EQ(right->object().objectId(), runId(file));
        if (!right->role().isNull()) continue;
        ++roleless;
        EXPECT_EQ(right->allowed(), 0x1fu);
    }
    EXPECT_EQ(roleless, 1);
}

}  // namespace
}  // namespace old_custom_file_readers_test
}  // namespace readertest
