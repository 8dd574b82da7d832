// Moving an item definition between system versions: the refusals in their order before any
// change, the declaration and the files under the item moved into another system of the same
// phase version (a file two levels down included, a sibling item's file left), and a failing
// file move undoing the whole move. Over the real system versions, declarations, files, file
// versions, links and the file move, with two systems in directories of their own.
#include "SystemVersionFixture.h"

#include "repository/files/FSDir.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace definition_mover_test {
namespace {

class DefinitionMoverTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        // The file move reads the item property references of the moved item.
        run("DROP TABLE itpropref3");
        run(testsupport::DescribedRow::createTable("itpropref3", &ItemPropertyReference_proxy::describeColumns));
        run("COMMIT WORK");
        const std::string directory = dir.file("target");
        ASSERT_EQ(FSDir(String(directory.c_str())).create(1), 0) << raisedText();
        targetProxy = new VersionedSystem(level, project, corp, String(directory.c_str()));
        targetSystem = System(targetProxy);
        targetProxy->ownItem = storedItem("T");
        targetProxy->inPhase = systemProxy->inPhase;
        source = newSystemVersion();
        target = versionOf(targetSystem);
        elsewhere = versionOf(targetSystem, "2");
        const OBID shared = newId("PhaseVersion");
        linkToPhase(source, shared);
        linkToPhase(target, shared);
        linkToPhase(elsewhere, newId("PhaseVersion"));
        for (const SystemVersion& each : {source, target, elsewhere}) each.get()->setCurrentContext(context);
        systemProxy->selected[idText(context)] = source;
        targetProxy->selected[idText(context)] = target;
        top = storedItem("top");
        definition = declared(source, top, Item::PhaseScope);
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        for (const SystemVersion& each : {source, target, elsewhere}) each.get()->clearCache();
        targetProxy->selected.clear();
        targetProxy->files.clear();
        targetProxy->ownItem = Item();
        targetProxy->inPhase = Phase();
        definition = WorkItem();
        source = target = elsewhere = SystemVersion();
        targetSystem = System();
        targetProxy = nullptr;
        SystemVersionTest::TearDown();
    }

    // A new version of system, created in a committed transaction.
    SystemVersion versionOf(const System& system, const char* number = "1") {
        const SystemVersion made(
            new SystemVersion_proxy(system, SystemVersion(), config, VersionNumber(number), Item::SystemScope));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }
    void linkToPhase(const SystemVersion& version, const OBID& phaseVersion) {
        run(testsupport::DescribedRow(&PhaseSystemLink_proxy::describeColumns)
                .set("c_id", newId("PhaseSystemLink"))
                .set("c_status", 1)
                .set("c_phasev", phaseVersion)
                .set("c_system", handleId(version.get()->system()))
                .set("c_systemv", handleId(version))
                .insert("phsyslink3"));
        run("COMMIT WORK");
    }
    WorkItem declared(const SystemVersion& keeper, const Item& item, Item::Scope scope) {
        WorkItem made;
        EXPECT_EQ(inTransaction([&] {
                      made = keeper.get()->declareItem(item, scope);
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }
    // A working version of a new file of the source's system for item, declared and linked
    // in the source.
    FileVersion linkedFile(const Item& item) {
        declared(source, item, Item::PhaseScope);
        const File file(new TestFile(fileSystem, item, FileType("text"), 1,
                                     static_cast<File::FileClass>(File_proxy::kGraphDiagram)));
        EXPECT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
        systemProxy->files.push_back(file);
        const FileVersion made = newVersion(file, config);
        link(source, made);
        std::ofstream(workingPath(made)) << item.get()->name().chars() << "\n";
        return made;
    }
    static std::string workingPath(const FileVersion& version) { return version.get()->path().fullName(); }
    // moveDefinition of the source at the outermost level; the progress lines printed are
    // kept in printed.
    int move(const WorkItem& def, const SystemVersion& to) {
        ExceptionHandler::instance().clear();
        testing::internal::CaptureStdout();
        const int result = source.get()->moveDefinition(def, context, to);
        printed = testing::internal::GetCapturedStdout();
        return result;
    }
    // The system version that links the file version, as stored.
    std::string linkedBy(const FileVersion& version) {
        return rows("c_systemv", "sysfilink3 WHERE c_filev = '" + idText(version) + "'");
    }
    // The stored declarations of item, "<owner> <scope>" lines in owner order.
    std::string ownerAndScope(const Item& item) {
        std::string all = rows("c_owner || ' ' || c_scope", "wrkitem3 WHERE c_item = '" + idText(item) + "'");
        std::vector<std::string> lines;
        for (std::size_t at = all.find('\n'); at != std::string::npos; at = all.find('\n')) {
            lines.push_back(all.substr(0, at + 1));
            all.erase(0, at + 1);
        }
        std::sort(lines.begin(), lines.end());
        std::string sorted;
        for (const std::string& line : lines) sorted += line;
        return sorted;
    }
    // The system of the file that holds the file version, as stored.
    std::string systemOf(const FileVersion& version) {
        return rows("c_system", "file3 WHERE c_id = (SELECT c_object FROM filev3 WHERE c_id = '" + idText(version) + "')");
    }
    std::string row(const SystemVersion& owner, int scope) { return idText(owner) + " " + std::to_string(scope) + "\n"; }

    VersionedSystem* targetProxy = nullptr;
    System targetSystem;
    SystemVersion source;
    SystemVersion target;
    SystemVersion elsewhere;
    Item top;
    WorkItem definition;
    std::string printed;
};

TEST_F(DefinitionMoverTest, AnItemWithoutFilesMovesItsDeclarationOnly) {
    const std::string filesBefore = rows("count(*)", "file3");
    ASSERT_EQ(move(definition, target), 0) << raisedText();
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    // The phase definition is the target's; the source keeps a reference.
    const std::string expected = idText(source) < idText(target) ? row(source, 2) + row(target, 1)
                                                                  : row(target, 1) + row(source, 2);
    EXPECT_EQ(ownerAndScope(top), expected);
    EXPECT_EQ(rows("count(*)", "file3"), filesBefore);
    EXPECT_TRUE(printed.empty()) << printed;
}

TEST_F(DefinitionMoverTest, AFileTwoLevelsBelowTheItemMovesAndASiblingItemsFileStays) {
    const Item middle = storedItem("middle", top);
    const FileVersion deep = linkedFile(storedItem("leaf", middle));
    const Item sibling = storedItem("sibling");
    const FileVersion stays = linkedFile(sibling);
    ASSERT_EQ(move(definition, target), 0) << raisedText();
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
    EXPECT_EQ(linkedBy(deep), idText(target) + "\n");
    EXPECT_EQ(systemOf(deep), idText(targetSystem) + "\n");
    // The working file follows into the target system's directory.
    const std::string moved = workingPath(deep);
    EXPECT_EQ(moved.rfind(dir.file("target") + "/", 0), 0U) << moved;
    std::stringstream contents;
    contents << std::ifstream(moved).rdbuf();
    EXPECT_EQ(contents.str(), "leaf\n");
    EXPECT_EQ(linkedBy(stays), idText(source) + "\n");
    EXPECT_EQ(systemOf(stays), idText(fileSystem) + "\n");
    EXPECT_EQ(ownerAndScope(sibling), row(source, 1));
}

// Restored item rows may qualify each other: the walk up such a chain ends without a match.
TEST_F(DefinitionMoverTest, AFileWhoseQualifierChainComesBackToItsItemStays) {
    const Item ring = storedItem("ring");
    const FileVersion stays = linkedFile(ring);
    const Item link = storedItem("link", ring);
    run("UPDATE item3 SET c_qualifier = '" + idText(link) + "' WHERE c_id = '" + idText(ring) + "'");
    run("COMMIT WORK");
    ring.get()->clearCache();
    ASSERT_EQ(move(definition, target), 0) << raisedText();
    for (const int number : raisedNumbers()) EXPECT_EQ(number, 112403) << raisedText();
    EXPECT_EQ(linkedBy(stays), idText(source) + "\n");
    EXPECT_EQ(systemOf(stays), idText(fileSystem) + "\n");
}

// The second of three files cannot move: its item names a file of another class in the
// target system. The third is not tried, and the outermost level undoes the whole move.
TEST_F(DefinitionMoverTest, AFailingFileMoveStopsTheMoveAndTheOutermostLevelUndoesIt) {
    for (const char* name : {"one", "two", "three"}) linkedFile(storedItem(name, top));
    const ORB_Sequence<SystemFileLink> links = source.get()->fileVersionLinks();
    ASSERT_EQ(links.length, 3);
    std::vector<FileVersion> inOrder;
    for (int32_t i = 0; i < links.length; ++i) inOrder.push_back(links[i].get()->fileVersion());
    const File blocking(new TestFile(targetSystem, inOrder[1].get()->file().get()->item(), FileType("text"), 1,
                                     static_cast<File::FileClass>(File_proxy::kMatrixDiagram)));
    ASSERT_EQ(inTransaction([&] { return blocking.get()->create(); }), 0) << raisedText();
    targetProxy->files.push_back(blocking);
    const std::string declarations = ownerAndScope(top);
    ASSERT_EQ(move(definition, target), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112151})) << raisedText();
    const std::string first = inOrder[0].get()->file().get()->item().get()->name().chars();
    const std::string third = inOrder[2].get()->file().get()->item().get()->name().chars();
    EXPECT_NE(printed.find(first), std::string::npos) << printed;
    EXPECT_EQ(printed.find(third), std::string::npos) << printed;
    // Nothing of the move is left: the definition and every file are where they were.
    EXPECT_EQ(ownerAndScope(top), declarations);
    EXPECT_EQ(ownerAndScope(top), row(source, 1));
    for (const FileVersion& version : inOrder) {
        EXPECT_EQ(linkedBy(version), idText(source) + "\n");
        EXPECT_EQ(systemOf(version), idText(fileSystem) + "\n");
    }
}

struct RefusalCase {
    const char* what;
    const char* line;
};

// Each refusal comes before any change, in the order of the checks: a qualified item before the
// statuses, the statuses before the phase version.
TEST_F(DefinitionMoverTest, TheRefusalsComeInTheirOrderBeforeAnyChange) {
    const Item referred = storedItem("referred");
    const WorkItem reference = declared(source, referred, Item::PhaseRefScope);
    const WorkItem others = declared(target, storedItem("theirs"), Item::PhaseScope);
    const WorkItem nested = declared(source, storedItem("nested", top), Item::PhaseScope);
    const std::string before = ownerAndScope(top);

    EXPECT_EQ(move(WorkItem(), target), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    EXPECT_NE(raised()[0].text.find("WorkItem"), std::string::npos) << raisedText();

    EXPECT_EQ(move(reference, target), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112292 1905"}) << raisedText();
    EXPECT_NE(raised()[0].text.find("'referred'"), std::string::npos) << raisedText();
    EXPECT_EQ(move(others, target), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112292 1905"}) << raisedText();
    EXPECT_NE(raised()[0].text.find("'theirs'"), std::string::npos) << raisedText();

    EXPECT_EQ(move(definition, elsewhere), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112127 1915"}) << raisedText();
    EXPECT_NE(raised()[0].text.find(persistentObjectText(source.get()).chars()), std::string::npos) << raisedText();

    EXPECT_EQ(move(definition, SystemVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112175})) << raisedText();
    EXPECT_NE(raised()[0].text.find("SystemVersion"), std::string::npos) << raisedText();
    EXPECT_NE(raised()[1].text.find(": ? is not working"), std::string::npos) << raisedText();

    setStoredStatus("systemv3", target, 2);
    EXPECT_EQ(move(definition, target), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112175 1911"}) << raisedText();
    EXPECT_NE(raised()[0].text.find(persistentObjectText(target.get()).chars()), std::string::npos) << raisedText();

    setStoredStatus("systemv3", source, 2);
    EXPECT_EQ(move(definition, target), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112175 1910"}) << raisedText();
    EXPECT_NE(raised()[0].text.find(persistentObjectText(source.get()).chars()), std::string::npos) << raisedText();
    EXPECT_EQ(move(nested, target), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112236 1906"}) << raisedText();

    EXPECT_EQ(ownerAndScope(top), before);
    EXPECT_EQ(ownerAndScope(referred), row(source, 2));
}

// Inside a caller's level the move leaves the decision to the caller's transaction: when the
// caller fails afterwards, its abort undoes the move with the rest.
TEST_F(DefinitionMoverTest, InsideACallersLevelTheMoveCommitsNothingOfItsOwn) {
    const FileVersion file = linkedFile(storedItem("inside", top));
    EXPECT_EQ(inTransaction([&] {
                  const int moved = source.get()->moveDefinition(definition, context, target);
                  EXPECT_EQ(moved, 0) << raisedText();
                  EXPECT_TRUE(Transaction::active());
                  ExceptionHandler::instance().add(ERROR, 112133);
                  return -1;
              }),
              -1);
    EXPECT_EQ(linkedBy(file), idText(source) + "\n");
    EXPECT_EQ(ownerAndScope(top), row(source, 1));
}

}  // namespace
}  // namespace definition_mover_test
}  // namespace systemversiontest
