// The version readers that convert stored files, each table run through its TableConverter
// after the project's file, system and saved-group rows were restored: working and frozen
// versions do no file work; a deactivated file version moves its stored contents from the
// 6.1 history of the system's directory, a diagram version also that of its "items", and the
// versions of a file take its class from its row (a class-4 file's versions are those its
// compressed history holds); a deactivated system version and every saved-group version
// convert their items files; a failing conversion leaves the row out and fails the table; a
// version whose object has no system with a directory is refused with 195026 and nothing is
// made in the current directory; a file whose item or qualifier has no row reports it and the
// table goes on.
#include "ProjectTreeFixture.h"

#include "tests/convert/app/ItemsFileText.h"

#include "convert/ConversionTotals.h"
#include "convert/app/FileConverter.h"
#include "convert/app/OldFileVersion_proxy.h"
#include "convert/app/OldSavedGroupVersion_proxy.h"
#include "convert/app/OldSystemVersion_proxy.h"
#include "convert/app/StoreDirectory.h"
#include "orb/ORB_admin.h"
#include "repository/files/FSDir.h"
#include "repository/files/VersionStore.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_version_readers_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;
using historywriter::EditHistory;

constexpr int kWorking = 1;
constexpr int kFrozen = 2;
constexpr int kDeactivated = 3;
constexpr int kRowFailed = 195024;
constexpr int kNoDirectory = 195026;

// The configuration of the file versions.
const OBID kFileConfig = dumpedId("Config", kTreeTable);

// A 6.1 file version row of file with the status, created by creator.
DumpRecord fileVersionRow(const OBID& version, const OBID& file, int status, const OBID& creator) {
    return DumpRecord()
        .obid(version)
        .integer(1)
        .obid(file)
        .obid(OBID::nil())
        .string("1.2")
        .shortValue(static_cast<short>(status))
        .string("note")
        .obid(creator)
        .integer(100)
        .integer(200)
        .integer(300)
        .obid(kFileConfig)
        .shortValue(1)
        .shortValue(3);
}

// The identifiers of a system version's custom-file link list, configuration and six lists.
struct SystemVersionLists {
    OBID links = dumpedId("LevelCustomFileLinkList", kTreeTable);
    OBID config = dumpedId("ConfigVersion", kTreeTable);
    std::vector<OBID> lists{dumpedId("SystemFileLinkList", kTreeTable),  dumpedId("SystemFileReferenceList", kTreeTable),
                            dumpedId("ExternalLinkList", kTreeTable),    dumpedId("SystemGroupLinkList", kTreeTable),
                            dumpedId("SystemCorporateLinkList", kTreeTable), dumpedId("PropertyReferenceList", kTreeTable)};
};

// A 6.1 system version row of system with the status.
DumpRecord systemVersionRow(const OBID& version, const OBID& system, int status, const OBID& creator,
                            const SystemVersionLists& with) {
    DumpRecord row;
    row.obid(version).integer(0).obid(with.links);
    row.obid(system).obid(OBID::nil()).string("2").shortValue(static_cast<short>(status)).string("s");
    row.obid(creator).integer(1).integer(2).integer(3).obid(with.config);
    for (const OBID& list : with.lists) row.obid(list);
    return row.shortValue(2);
}

// A 6.1 saved group version row of the saved group.
DumpRecord savedGroupVersionRow(const OBID& version, const OBID& savedGroup, int number, const OBID& creator) {
    return DumpRecord()
        .obid(version)
        .integer(0)
        .obid(savedGroup)
        .integer(number)
        .string("saved")
        .obid(creator)
        .integer(400)
        .obid(dumpedId("CorporateGroupVersion"));
}

// An items file of one work item with one property, and its 7.1 form.
struct ItemsFile {
    std::string before;
    std::string after;
};

ItemsFile itemsFile() {
    const std::string item = conversiontest::workItem(1);
    return {"@(#)ITEMS 1.1\n1\n" + item + conversiontest::block({{"attribAccess", "public", {}}}),
            "@(#)ITEMS 1.1\n1\n" + item + conversiontest::block({{"attrib_access", "public", {}}})};
}

class VersionReadersTest : public ProjectTreeTest {
protected:
    void SetUp() override {
        ProjectTreeTest::SetUp();
        writeDump("file5", DumpFile()
                               .record(fileRow(diagramFile, system, fileItems[0], 1))
                               .record(fileRow(textFile, system, fileItems[1], 2))
                               .record(fileRow(orphanFile, lostSystem, fileItems[2], 2))
                               .record(fileRow(unnamedFile, system, lostItem, 2))
                               .record(fileRow(unqualifiedFile, system, lostQualifierItem, 2))
                               .record(fileRow(compressedFile, system, fileItems[3],
                                               FileConverter::kCompressedFileClass)));
        ASSERT_EQ(restoreTable<File_proxy>(kTreeTable), 0) << raisedText();
        // The items that name the files.
        DumpFile items;
        for (const OBID& item : fileItems) {
            items.record(DumpRecord().obid(item).string("f").string("c").obid(OBID::nil()).obid(project).obid(OBID::nil()));
        }
        items.record(DumpRecord().obid(lostQualifierItem).string("q").string("c").obid(lostItem).obid(project).obid(OBID::nil()));
        writeDump("item5", items);
        ASSERT_EQ(restoreTable<Item_proxy>(kTreeTable), 0) << raisedText();
        writeDump("svdgrp5", DumpFile()
                                 .record(savedGroupRow(savedGroup, system))
                                 .record(savedGroupRow(orphanGroup, lostSystem)));
        ASSERT_EQ(restoreTable<SavedGroup_proxy>(kTreeTable), 0) << raisedText();
    }

    static DumpRecord fileRow(const OBID& file, const OBID& of, const OBID& item, int fileClass) {
        return DumpRecord()
            .obid(file)
            .integer(0)
            .obid(of)
            .obid(item)
            .string("c")
            .shortValue(static_cast<short>(fileClass))
            .obid(dumpedId("FileVersionList", kTreeTable))
            .shortValue(0);
    }
    static DumpRecord savedGroupRow(const OBID& group, const OBID& of) {
        return DumpRecord().obid(group).integer(0).obid(of).string("sg").obid(OBID::nil()).obid(OBID::nil());
    }

    std::string itemsDir() const { return systemDir() + "/items"; }

    const OBID diagramFile = dumpedId("File", kTreeTable);
    const OBID textFile = dumpedId("File", kTreeTable);
    const OBID orphanFile = dumpedId("File", kTreeTable);
    const OBID fileItems[4] = {dumpedId("Item", kTreeTable), dumpedId("Item", kTreeTable), dumpedId("Item", kTreeTable),
                               dumpedId("Item", kTreeTable)};
    // A file whose item has no row, and one whose item's qualifier has none, as in a damaged
    // 6.1 repository.
    const OBID unnamedFile = dumpedId("File", kTreeTable);
    const OBID lostItem = dumpedId("Item", kTreeTable);
    const OBID unqualifiedFile = dumpedId("File", kTreeTable);
    const OBID lostQualifierItem = dumpedId("Item", kTreeTable);
    // A system that has no row.
    const OBID lostSystem = dumpedId("System", kTreeTable);
    const OBID savedGroup = dumpedId("SavedGroup", kTreeTable);
    const OBID orphanGroup = dumpedId("SavedGroup", kTreeTable);
    // A file of class 4, whose versions its compressed history holds already.
    const OBID compressedFile = dumpedId("File", kTreeTable);
};

TEST_F(VersionReadersTest, ADeactivatedFileVersionMovesItsContentsAndADiagramAlsoItsItems) {
    const OBID anna = convertedUser("anna");
    const OBID working = dumpedId("Graph", kTreeTable), frozen = dumpedId("Matrix", kTreeTable);
    const OBID diagram = dumpedId("Graph", kTreeTable), matrix = dumpedId("Matrix", kTreeTable);
    const OBID text = dumpedId("FileVersion", kTreeTable);
    // Every version has its edit: a version converted that should not be shows in the store.
    writeHistory(systemDir(), diagramFile,
                 EditHistory()
                     .edit("")
                     .edit("working\n", "v" + onDisk(working))
                     .edit("frozen\n", "v" + onDisk(frozen))
                     .edit("graph\n", "v" + onDisk(diagram))
                     .edit("matrix\n", "v" + onDisk(matrix)));
    writeHistory(itemsDir(), diagramFile,
                 EditHistory()
                     .edit("")
                     .edit("graph items\n", "v" + onDisk(diagram))
                     .edit("matrix items\n", "v" + onDisk(matrix)));
    writeVersion(systemDir(), textFile, text, "plain\n");
    writeDump("filev5", DumpFile()
                            .record(fileVersionRow(working, diagramFile, kWorking, anna))
                            .record(fileVersionRow(frozen, diagramFile, kFrozen, anna))
                            .record(fileVersionRow(diagram, diagramFile, kDeactivated, anna))
                            .record(fileVersionRow(matrix, diagramFile, kDeactivated, OBID::nil()))
                            .record(fileVersionRow(text, textFile, kDeactivated, anna)));
    ASSERT_EQ((convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable)), 0) << raisedText();

    const std::string config = stored(kFileConfig);
    auto row = [&](const OBID& version, const OBID& file, int status, const char* creator) {
        return stored(version) + "|1|" + stored(file) + "|0|1.2|" + std::to_string(status) + "|note|" + creator +
               "||100|200|300|" + config + "|1|3";
    };
    EXPECT_EQ(rows("filev5", &FileVersion_proxy::describeColumns),
              (std::vector<std::string>{row(working, diagramFile, kWorking, "anna"),
                                        row(frozen, diagramFile, kFrozen, "anna"),
                                        row(diagram, diagramFile, kDeactivated, "anna"),
                                        row(matrix, diagramFile, kDeactivated, ""),
                                        row(text, textFile, kDeactivated, "anna")}));
    EXPECT_EQ(storedVersion(systemDir(), runId(diagramFile), diagram), "graph\n");
    EXPECT_EQ(storedVersion(itemsDir(), runId(diagramFile), diagram), "graph items\n");
    EXPECT_EQ(storedVersion(systemDir(), runId(diagramFile), matrix), "matrix\n");
    EXPECT_EQ(storedVersion(itemsDir(), runId(diagramFile), matrix), "matrix items\n");
    EXPECT_EQ(storedVersion(systemDir(), runId(textFile), text), "plain\n");
    // Only the diagram file has a history in "items".
    EXPECT_EQ(storetest::listing(itemsDir() + "/BACKUP"), (std::set<std::string>{onDisk(diagramFile), onDisk(diagramFile) + ".e",
                                                                       onDisk(diagramFile) + ".s"}));
    for (const OBID& untouched : {working, frozen}) {
        EXPECT_EQ(storedVersion(systemDir(), runId(diagramFile), untouched), "<none>");
        EXPECT_EQ(storedVersion(itemsDir(), runId(diagramFile), untouched), "<none>");
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The versions of a file read its system and class from its row: the file object is not
// fetched, so no cache lock is taken for it at the lock manager; its system's lock is taken
// once for the table. So it goes for a file of an edit history's class and for one of class 4,
// whose versions count as stored as its compressed history holds them.
TEST_F(VersionReadersTest, TheVersionsOfAFileTakeNoCacheLockForTheFile) {
    const String store((systemDir() + "/BACKUP").c_str());
    for (const OBID& file : {textFile, compressedFile}) {
        const bool compressed = file == compressedFile;
        SCOPED_TRACE(compressed ? "class 4" : "class 2");
        std::vector<OBID> versions;
        EditHistory history;
        history.edit("");
        DumpFile rows;
        for (int i = 0; i < 3; ++i) {
            versions.push_back(dumpedId("FileVersion", kTreeTable));
            const std::string text = "text " + std::to_string(i) + "\n";
            history.edit(text, "v" + onDisk(versions.back()));
            rows.record(fileVersionRow(versions.back(), file, kDeactivated, OBID::nil()));
            if (!compressed) continue;
            makeDirectories(systemDir() + "/BACKUP");
            if (i == 0) {
                ASSERT_EQ(createHistory(store, FSName(runId(file))), 0) << raisedText();
            }
            const PathName source(dir.write("source", text).c_str());
            ASSERT_EQ(storeVersion(store, FSName(runId(file)), String("V") + FSName(runId(versions.back())), source), 0)
                << raisedText();
        }
        if (!compressed) writeHistory(systemDir(), file, history);
        writeDump("filev5", rows);
        locks.calls.clear();
        const long storedBefore = ConversionTotals::versions();
        ASSERT_EQ((convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable)), 0) << raisedText();
        EXPECT_EQ(ConversionTotals::versions() - storedBefore, 3);
        EXPECT_EQ(locks.callsOf("createCacheLock " + std::string(runId(file).asString().chars())).size(), 0u);
        EXPECT_EQ(locks.callsOf("createCacheLock " + std::string(runId(system).asString().chars())).size(), 1u);
        EXPECT_EQ(ORB_admin::findProxy(runId(file)), nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(storedVersion(systemDir(), runId(file), versions[static_cast<std::size_t>(i)]),
                      "text " + std::to_string(i) + "\n");
        }
        EXPECT_TRUE(raised().empty()) << raisedText();
    }
}

// A file whose item or item's qualifier has no row (a damaged 6.1 repository): its versions
// are converted and the table goes on; the missing row is reported once for the file, as the
// file's fetch reports it, and printed when the table ends.
TEST_F(VersionReadersTest, AFileWhoseItemHasNoRowHasItsVersionsConvertedAndTheMissingRowReported) {
    const struct {
        const char* what;
        OBID file;
        std::vector<int> numbers;
    } cases[] = {
        {"item", unnamedFile, {112173, 120064}},
        {"qualifier", unqualifiedFile, {112173, 120064, 120064, 120064}},
    };
    const std::string item = runId(lostItem).asString().chars();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExceptionHandler::instance().clear();
        const OBID first = dumpedId("FileVersion", kTreeTable), second = dumpedId("FileVersion", kTreeTable);
        writeHistory(systemDir(), c.file,
                     EditHistory().edit("").edit("one\n", "v" + onDisk(first)).edit("two\n", "v" + onDisk(second)));
        writeDump("filev5", DumpFile()
                                .record(fileVersionRow(first, c.file, kDeactivated, OBID::nil()))
                                .record(fileVersionRow(second, c.file, kDeactivated, OBID::nil())));
        testing::internal::CaptureStderr();
        const int converted = convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(converted, 0) << raisedText();
        EXPECT_EQ(raisedNumbers(), c.numbers) << raisedText();
        for (const Raised& message : raised()) {
            EXPECT_EQ(message.severity, ERROR) << message.text;
            EXPECT_NE(message.text.find(item), std::string::npos) << message.text;
        }
        EXPECT_NE(printed.find("ERROR [120064]: The object " + item + " was deleted.\n"
                               "ERROR [112173]: Persistent object " + item + " no longer exists in the database.\n"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(storedVersion(systemDir(), runId(c.file), first), "one\n");
        EXPECT_EQ(storedVersion(systemDir(), runId(c.file), second), "two\n");
    }
    EXPECT_EQ(single("SELECT COUNT(*) FROM filev5"), "4");
}

TEST_F(VersionReadersTest, ADeactivatedSystemVersionConvertsItsItemsFile) {
    const OBID bert = convertedUser("bert");
    const OBID working = dumpedId("SystemVersion", kTreeTable), frozen = dumpedId("SystemVersion", kTreeTable);
    const OBID deactivated = dumpedId("SystemVersion", kTreeTable);
    const ItemsFile items = itemsFile();
    writeHistory(itemsDir(), system,
                 EditHistory()
                     .edit("")
                     .edit(items.before, "v" + onDisk(working))
                     .edit(items.before, "v" + onDisk(frozen))
                     .edit(items.before, "v" + onDisk(deactivated)));
    const SystemVersionLists with;
    writeDump("systemv5", DumpFile()
                              .record(systemVersionRow(working, system, kWorking, bert, with))
                              .record(systemVersionRow(frozen, system, kFrozen, bert, with))
                              .record(systemVersionRow(deactivated, system, kDeactivated, bert, with)));
    ASSERT_EQ((convertTable<OldSystemVersion_proxy, SystemVersion_proxy>(kTreeTable)), 0) << raisedText();

    std::string lists;
    for (const OBID& list : with.lists) lists += "|" + stored(list);
    auto row = [&](const OBID& version, int status) {
        return stored(version) + "|0|" + stored(with.links) + "|" + stored(system) + "|0|2|" + std::to_string(status) +
               "|s|bert||1|2|3|" + stored(with.config) + lists + "|2";
    };
    EXPECT_EQ(rows("systemv5", &SystemVersion_proxy::describeColumns),
              (std::vector<std::string>{row(working, kWorking), row(frozen, kFrozen), row(deactivated, kDeactivated)}));
    EXPECT_EQ(storedVersion(itemsDir(), runId(system), deactivated), items.after);
    EXPECT_EQ(storedVersion(itemsDir(), runId(system), working), "<none>");
    EXPECT_EQ(storedVersion(itemsDir(), runId(system), frozen), "<none>");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionReadersTest, EverySavedGroupVersionConvertsItsItemsFile) {
    const OBID carl = convertedUser("carl");
    const OBID first = dumpedId("SavedGroupVersion", kTreeTable), second = dumpedId("SavedGroupVersion", kTreeTable);
    const ItemsFile one = itemsFile(), two = itemsFile();
    writeHistory(itemsDir(), savedGroup,
                 EditHistory().edit("").edit(one.before, "v" + onDisk(first)).edit(two.before, "v" + onDisk(second)));
    writeDump("svdgrpv5", DumpFile()
                              .record(savedGroupVersionRow(first, savedGroup, 1, carl))
                              .record(savedGroupVersionRow(second, savedGroup, 2, OBID::nil())));
    ASSERT_EQ((convertTable<OldSavedGroupVersion_proxy, SavedGroupVersion_proxy>(kTreeTable)), 0) << raisedText();

    EXPECT_EQ(query("SELECT c_id, c_hasacl, c_object, c_versionnr, c_comments, c_creator, c_createtime FROM svdgrpv5 "
                    "ORDER BY rowid"),
              (std::vector<std::string>{stored(first) + "|0|" + stored(savedGroup) + "|1|saved|carl|400",
                                        stored(second) + "|0|" + stored(savedGroup) + "|2|saved||400"}));
    EXPECT_EQ(storedVersion(itemsDir(), runId(savedGroup), first), one.after);
    EXPECT_EQ(storedVersion(itemsDir(), runId(savedGroup), second), two.after);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionReadersTest, AFailingItemConversionLeavesTheRowOutAndFailsTheTable) {
    const OBID version = dumpedId("SavedGroupVersion", kTreeTable);
    writeVersion(itemsDir(), savedGroup, version, "@(#)ITEMS 0.9\n0\n");
    writeDump("svdgrpv5", DumpFile().record(savedGroupVersionRow(version, savedGroup, 1, OBID::nil())));
    EXPECT_EQ((convertTable<OldSavedGroupVersion_proxy, SavedGroupVersion_proxy>(kTreeTable)), -1);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), kRowFailed) << raisedText();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 112213), numbers.end()) << raisedText();
    EXPECT_EQ(single("SELECT COUNT(*) FROM svdgrpv5"), "0");
    EXPECT_EQ(storedVersion(itemsDir(), runId(savedGroup), version), "<none>");
}

// A version whose object has no system with a directory, each in a table of its own, since
// the refusal ends the table.
TEST_F(VersionReadersTest, AVersionWithoutASystemDirectoryIsRefusedAndNothingIsMadeInTheCurrentDirectory) {
    const OBID fileVersion = dumpedId("Graph", kTreeTable), groupVersion = dumpedId("SavedGroupVersion", kTreeTable);
    const OBID unfiledVersion = dumpedId("FileVersion", kTreeTable), lostFile = dumpedId("File", kTreeTable);
    const OBID systemVersion = dumpedId("SystemVersion", kTreeTable);
    const SystemVersionLists with;
    const struct {
        const char* table;
        DumpRecord row;
        OBID version;
        std::function<int()> convert;
    } cases[] = {
        {"filev5", fileVersionRow(fileVersion, orphanFile, kDeactivated, OBID::nil()), fileVersion,
         [this] { return convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable); }},
        // A file without a row is fetched, and its fetch reports the missing row.
        {"filev5", fileVersionRow(unfiledVersion, lostFile, kDeactivated, OBID::nil()), unfiledVersion,
         [this] { return convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable); }},
        {"svdgrpv5", savedGroupVersionRow(groupVersion, orphanGroup, 1, OBID::nil()), groupVersion,
         [this] { return convertTable<OldSavedGroupVersion_proxy, SavedGroupVersion_proxy>(kTreeTable); }},
        {"systemv5", systemVersionRow(systemVersion, lostSystem, kDeactivated, OBID::nil(), with), systemVersion,
         [this] { return convertTable<OldSystemVersion_proxy, SystemVersion_proxy>(kTreeTable); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ExceptionHandler::instance().clear();
        writeDump(c.table, DumpFile().record(c.row));
        EXPECT_EQ(inEmptyDirectory(c.convert), -1);
        const std::vector<Raised> messages = raised();
        ASSERT_GE(messages.size(), 2u) << raisedText();
        // The refusal, with the fetch's messages below it, then the table's message.
        EXPECT_EQ(messages[messages.size() - 2].number, kNoDirectory) << raisedText();
        EXPECT_NE(messages[messages.size() - 2].text.find(runId(c.version).asString().chars()), std::string::npos)
            << raisedText();
        EXPECT_EQ(messages.back().number, kRowFailed);
        EXPECT_EQ(single("SELECT COUNT(*) FROM " + std::string(c.table)), "0");
        EXPECT_EQ(madeInCurrentDirectory, std::set<std::string>());
    }
}

TEST_F(VersionReadersTest, AWorkingVersionOfAFileWithoutSystemConvertsWithoutMessage) {
    const OBID version = dumpedId("FileVersion", kTreeTable);
    writeDump("filev5", DumpFile().record(fileVersionRow(version, orphanFile, kWorking, OBID::nil())));
    EXPECT_EQ(inEmptyDirectory([this] { return convertTable<OldFileVersion_proxy, FileVersion_proxy>(kTreeTable); }),
              0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(single("SELECT c_id FROM filev5"), stored(version));
    EXPECT_EQ(madeInCurrentDirectory, std::set<std::string>());
}

TEST(StoreDirectoryTexts, ItemsFollowOneSeparatorAndBackslashesReadAsSeparators) {
    const struct {
        const char* directory;
        const char* items;
    } cases[] = {
        {"/srv/tree/sys", "/srv/tree/sys/items"},
        {"/srv/tree/sys/", "/srv/tree/sys/items"},
        {"\\srv\\tree\\sys\\", "/srv/tree/sys/items"},
        {"/srv/tree\\sys", "/srv/tree/sys/items"},
        {"sys", "sys/items"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(itemsDirectoryText(String(c.directory)).chars()), c.items) << c.directory;
    EXPECT_EQ(std::string(storeDirectoryText(FSDir(String("/srv\\tree"))).chars()), "/srv/tree");
    // The base's "." is no directory of the file store.
    EXPECT_TRUE(storeDirectoryText(FSDir()).isEmpty());
}

}  // namespace
}  // namespace old_version_readers_test
}  // namespace readertest
