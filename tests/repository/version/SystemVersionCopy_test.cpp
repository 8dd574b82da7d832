// The copies of many file versions into a system version: the selective copy's engines (one
// per file type, or one for every start with a single selection text), the starts it skips and
// the calls it refuses, the conflict modes of the copy engine, the order and progress of the
// declarations and files, and the group copy.
#include "SystemVersionFixture.h"

#include "base/Messenger.h"
#include "repository/core/Transaction.h"
#include "repository/version/SelectEngine_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "tests/support/CapturingMessenger.h"

#include <fstream>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_copy_test {
namespace {

using Log = std::vector<std::string>;

// An engine that logs the item selectors it reads and each clearing of its results.
class RecordingEngine : public SelectEngine_proxy {
public:
    RecordingEngine(const String& name, Log& log) : SelectEngine_proxy(name), log_(log) {}
    void clearResults() override {
        log_.push_back("cleared " + std::string(name().chars()));
        SelectEngine_proxy::clearResults();
    }

protected:
    ItemSelector newItemSelector(const String& fileType, const String& itemType,
                                 ItemSelector::QualifiedType qualType) override {
        log_.push_back("parsed " + std::string(fileType.chars()) + "|" + itemType.chars());
        return SelectEngine_proxy::newItemSelector(fileType, itemType, qualType);
    }

private:
    Log& log_;
};

// The system version as the program has it, its engines logging what they do.
class CopyingVersion : public SystemVersion_proxy {
public:
    CopyingVersion(const System& system, const Config& config)
        : SystemVersion_proxy(system, SystemVersion(), config, VersionNumber("1"), Item::SystemScope) {}
    std::unique_ptr<SelectEngine_proxy> newSelectEngine(const String& fileType) override {
        log.push_back("made " + std::string(fileType.chars()));
        return std::make_unique<RecordingEngine>(fileType, log);
    }

    Log log;
};

// A file version without a file.
class LooseVersion : public FileVersion_proxy {
public:
    LooseVersion() : ORB_proxy(newId("FileVersion"), kPresent) {}
    const std::type_info& typeId() const override { return typeid(LooseVersion); }
    File file() override { return File(); }
};

using testsupport::CapturingMessenger;

constexpr SystemVersion::Conflict kReportOnly = static_cast<SystemVersion::Conflict>(0);
constexpr SystemVersion::Conflict kStopOnConflict = static_cast<SystemVersion::Conflict>(1);
constexpr SystemVersion::Conflict kOverwrite = static_cast<SystemVersion::Conflict>(2);
constexpr SystemVersion::Conflict kKeepExisting = static_cast<SystemVersion::Conflict>(3);
constexpr char kSpec[] = "ItemSelector|text|module|n";

class SystemVersionCopyTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        targetProxy = new CopyingVersion(fileSystem, config);
        target = SystemVersion(targetProxy);
        ASSERT_EQ(inTransaction([&] { return target.get()->create(); }), 0) << raisedText();
        targetProxy->setCurrentContext(context);
        otherProxy = new VersionedSystem(level, project, corp, repoText());
        otherSystem = System(otherProxy);
        otherProxy->ownItem = storedItem("T");
        source = SystemVersion(new SystemVersion_proxy(otherSystem, SystemVersion(), config, VersionNumber("1"),
                                                    Item::SystemScope));
        ASSERT_EQ(inTransaction([&] { return source.get()->create(); }), 0) << raisedText();
        source.get()->setCurrentContext(context);
        otherProxy->selected[idText(context)] = source;
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        for (ItemKeeper_proxy* keeper : {static_cast<ItemKeeper_proxy*>(targetProxy),
                                         static_cast<ItemKeeper_proxy*>(source.get())}) {
            keeper->clearCache();
        }
        otherProxy->selected.clear();
        otherProxy->ownItem = Item();
        otherProxy->files.clear();
        source = target = SystemVersion();
        targetProxy = nullptr;
        otherSystem = System();
        SystemVersionTest::TearDown();
    }

    // A working version of a new file of the other system for an item of that name (under
    // qualifier) and the type, linked by the source version, which declares the item unless
    // declared is false.
    FileVersion foreign(const char* name, const char* type = "text", const Item& qualifier = Item(),
                        bool declared = true, int fileClass = File_proxy::kGraphDiagram) {
        const Item item = storedItem(name, qualifier);
        const File file(new TestFile(otherSystem, item, FileType(type), 3, static_cast<File::FileClass>(fileClass)));
        EXPECT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
        otherProxy->files.push_back(file);
        const FileVersion made = newVersion(file, config);
        link(source, made);
        if (declared) declare(source, item);
        return made;
    }
    // A version of a new file of the own system for item (frozen unless given).
    FileVersion own(const Item& item, int status = 2) {
        const File file(new TestFile(fileSystem, item, FileType("text"), 3, File::FileClass(2)));
        EXPECT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
        systemProxy->files.push_back(file);
        const FileVersion made = newVersion(file, config);
        if (status != 1) setStoredStatus("filev3", made, status);
        return made;
    }
    void declare(const SystemVersion& keeper, const Item& item) {
        EXPECT_EQ(inTransaction([&] { return keeper.get()->declareItem(item, Item::SystemScope).isNull() ? -1 : 0; }), 0)
            << raisedText();
    }
    static ORB_Sequence<FileVersion> sequence(const std::vector<FileVersion>& versions) {
        ORB_Sequence<FileVersion> all;
        for (const FileVersion& version : versions) *all.at(all.length, 1) = version;
        return all;
    }
    static ORB_Sequence<String> specs(const std::vector<const char*>& texts) {
        ORB_Sequence<String> all;
        for (const char* text : texts) *all.at(all.length, 1) = String(text);
        return all;
    }
    static std::vector<FileVersion> elements(const ORB_Sequence<FileVersion>& versions) {
        std::vector<FileVersion> all;
        for (int32_t i = 0; i < versions.length; ++i) all.push_back(versions[i]);
        return all;
    }
    // The selective copy into the target inside a transaction level.
    int copyInto(const std::vector<FileVersion>& starts, const std::vector<const char*>& texts,
                 SystemVersion::Conflict mode, ORB_Sequence<FileVersion>& copied) {
        return inTransaction([&] { return target.get()->copy(sequence(starts), specs(texts), mode, copied, context); });
    }
    // The "c_filev|c_status" lines of the target's links.
    std::string linksOf(const SystemVersion& of) {
        return rows("c_filev, c_status", "sysfilink3 WHERE c_systemv = '" + idText(of) + "'");
    }
    std::string linkLine(const FileVersion& linked) { return idText(linked) + "|1\n"; }
    // The items the target declares, in the order their rows were made.
    std::string declaredItems() {
        return rows("c_item", "wrkitem3 WHERE c_owner = '" + idText(target) + "'");
    }
    std::string itemLine(const Item& item) { return idText(item) + "\n"; }

    CopyingVersion* targetProxy = nullptr;
    SystemVersion target;
    VersionedSystem* otherProxy = nullptr;
    System otherSystem;
    SystemVersion source;
};

// The engine is made for the first start's type and serves the start of the other type too;
// every later start finds it and clears its results first.
TEST_F(SystemVersionCopyTest, OneSpecificationServesEveryStartFromOneEngine) {
    const FileVersion a = foreign("a");
    const FileVersion b = foreign("b", "graph");
    const FileVersion c = foreign("c");
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({a, b, c}, {kSpec}, kReportOnly, copied), 0) << raisedText();
    EXPECT_EQ(targetProxy->log, (Log{"made text", "parsed text|module", "cleared text", "cleared text"}));
    EXPECT_EQ(elements(copied), (std::vector<FileVersion>{a, b, c}));
}

TEST_F(SystemVersionCopyTest, OneSpecificationPerStartMakesAnEnginePerTypeFromItsFirstStart) {
    const FileVersion a = foreign("a");
    const FileVersion b = foreign("b", "graph");
    const FileVersion c = foreign("c");
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({a, b, c}, {"ItemSelector|text|first|n", "ItemSelector|graph|second|n",
                                   "ItemSelector|text|third|n"},
                       kReportOnly, copied),
              0)
        << raisedText();
    EXPECT_EQ(targetProxy->log,
              (Log{"made text", "parsed text|first", "made graph", "parsed graph|second", "cleared text"}));
    EXPECT_EQ(elements(copied), (std::vector<FileVersion>{a, b, c}));
}

// An external start runs nothing, and needs no selection text.
TEST_F(SystemVersionCopyTest, AnExternalStartIsSkipped) {
    const FileVersion outside = foreign("x", "text", Item(), true, File_proxy::kExternalText);
    const FileVersion a = foreign("a");
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({outside}, {}, kReportOnly, copied), 0) << raisedText();
    EXPECT_TRUE(targetProxy->log.empty());
    EXPECT_EQ(copyInto({outside, a}, {kSpec, kSpec}, kReportOnly, copied), 0) << raisedText();
    EXPECT_EQ(targetProxy->log, (Log{"made text", "parsed text|module"}));
    EXPECT_EQ(elements(copied), std::vector<FileVersion>{a});
}

// A call the copy cannot serve is refused before any engine runs, naming the first start
// concerned.
TEST_F(SystemVersionCopyTest, CallsWithoutASpecificationOrAFileForAStartAreRefusedBeforeAnyEngine) {
    const FileVersion a = foreign("a");
    const FileVersion b = foreign("b");
    const FileVersion c = foreign("c");
    const FileVersion loose(new LooseVersion());
    struct Case {
        std::vector<FileVersion> starts;
        std::vector<const char*> texts;
        FileVersion named;
    };
    for (const Case& each : std::vector<Case>{{{a}, {}, a}, {{a, b, c}, {kSpec, kSpec}, c}, {{a, loose}, {kSpec}, loose}}) {
        ExceptionHandler::instance().clear();
        ORB_Sequence<FileVersion> copied;
        EXPECT_EQ(copyInto(each.starts, each.texts, kOverwrite, copied), -1);
        EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112132 3010"}) << raisedText();
        EXPECT_NE(raisedText().find(each.named.get()->fullName().chars()), std::string::npos) << raisedText();
        EXPECT_TRUE(targetProxy->log.empty());
        EXPECT_EQ(copied.length, 0);
    }
    ExceptionHandler::instance().clear();
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({a, FileVersion()}, {kSpec}, kOverwrite, copied), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112132})) << raisedText();
    EXPECT_NE(raised()[0].text.find("FileVersion"), std::string::npos) << raisedText();
    EXPECT_NE(raised()[1].text.find("?"), std::string::npos) << raisedText();
    EXPECT_TRUE(targetProxy->log.empty());
    EXPECT_EQ(linksOf(target), "");
}

TEST_F(SystemVersionCopyTest, AReusedStartIsRefusedNamingItsSourceVersion) {
    const FileVersion a = foreign("a");
    setStoredStatus("filev3", a, 4);
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({a}, {kSpec}, kOverwrite, copied), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112242 3014", "112132 3015"})) << raisedText();
    EXPECT_NE(raised().back().text.find(source.get()->fullName().chars()), std::string::npos) << raisedText();
    EXPECT_TRUE(targetProxy->log.empty());
}

TEST_F(SystemVersionCopyTest, ASelectionWithoutWorkItemsCopiesNothingAndLeavesCopied) {
    const FileVersion a = foreign("a", "text", Item(), false);
    const FileVersion kept = foreign("b");
    ORB_Sequence<FileVersion> copied = sequence({kept});
    EXPECT_EQ(copyInto({a}, {kSpec}, kOverwrite, copied), 0) << raisedText();
    EXPECT_EQ(elements(copied), std::vector<FileVersion>{kept});
    EXPECT_EQ(linksOf(target), "");
    EXPECT_EQ(copyInto({a}, {kSpec}, kReportOnly, copied), 0) << raisedText();
    EXPECT_EQ(elements(copied), std::vector<FileVersion>{kept});
}

TEST_F(SystemVersionCopyTest, ReportOnlyReplacesCopiedAndCopiesNothing) {
    const FileVersion a = foreign("a");
    const FileVersion before = foreign("b");
    ORB_Sequence<FileVersion> copied = sequence({before});
    EXPECT_EQ(copyInto({a}, {kSpec}, kReportOnly, copied), 0) << raisedText();
    EXPECT_EQ(elements(copied), std::vector<FileVersion>{a});
    EXPECT_EQ(linksOf(target), "");
    EXPECT_EQ(declaredItems(), itemLine(systemProxy->ownItem));
}

// The conflict is found by the nested file's qualified name, under which the copy would have
// overwritten it.
TEST_F(SystemVersionCopyTest, StopOnConflictWithANestedFilePresentAbortsWithoutAMessage) {
    const Item outer = storedItem("pkg");
    const FileVersion incoming = foreign("part", "text", outer);
    const Item inner = incoming.get()->file()->item();
    const FileVersion present = own(inner);
    link(target, present);
    declare(target, inner);
    const std::string items = declaredItems();
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(copyInto({incoming}, {kSpec}, kStopOnConflict, copied), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(elements(copied), std::vector<FileVersion>{present});
    targetProxy->clearCache();
    EXPECT_EQ(linksOf(target), linkLine(present));
    EXPECT_EQ(declaredItems(), items);
}

// Overwriting, the own file's version is selected here and reported, and another system's
// version gives its contents to a new version here; keeping, the own one is left alone.
TEST_F(SystemVersionCopyTest, AnOwnFilesVersionIsSelectedUnderOverwriteAndLeftUnderKeepExisting) {
    const FileVersion incoming = foreign("a");
    ASSERT_EQ(incoming.get()->setProperty(String("colour"), String("red")), 0) << raisedText();
    const FileVersion mine = own(storedItem("m"));
    systemProxy->selected[idText(context)] = target;
    ORB_Sequence<FileVersion> copied;
    ASSERT_EQ(copyInto({mine, incoming}, {kSpec}, kOverwrite, copied), 0) << raisedText();
    ASSERT_EQ(copied.length, 2);
    EXPECT_EQ(copied[0], mine);
    const FileVersion made = copied[1];
    EXPECT_NE(made, incoming);
    EXPECT_EQ(made.get()->file()->system(), fileSystem);
    EXPECT_EQ(made.get()->file()->item(), incoming.get()->file()->item());
    EXPECT_EQ(made.get()->getPropertyValue(String("colour")), String("red"));
    EXPECT_EQ(linksOf(target), linkLine(mine) + linkLine(made));
}

TEST_F(SystemVersionCopyTest, KeepExistingLeavesOwnVersionsAndExistingFilesAlone) {
    const FileVersion incoming = foreign("a");
    const FileVersion mine = own(storedItem("m"));
    const FileVersion present = own(incoming.get()->file()->item(), 1);
    link(target, present);
    systemProxy->selected[idText(context)] = target;
    ORB_Sequence<FileVersion> copied;
    ASSERT_EQ(copyInto({mine, incoming}, {kSpec}, kKeepExisting, copied), 0) << raisedText();
    EXPECT_EQ(copied.length, 0);
    EXPECT_EQ(linksOf(target), linkLine(present));
}

// The check pass refuses the whole selection before a declaration is touched.
TEST_F(SystemVersionCopyTest, AReusedCopyInTheSelectionStopsTheEngineBeforeAnyDeclaration) {
    const FileVersion reused = foreign("a");
    const FileVersion fine = foreign("b");
    setStoredStatus("filev3", reused, 4);
    ORB_Sequence<WorkItem> items;
    *items.at(0, 1) = source.get()->findWorkItem(fine.get()->file()->item());
    ORB_Sequence<FileVersion> copied;
    EXPECT_EQ(inTransaction([&] { return targetProxy->copySelection(sequence({fine, reused}), items, kOverwrite, copied); }),
              -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112304 3035", "112132 3040"})) << raisedText();
    EXPECT_NE(raised().back().text.find("reused copies"), std::string::npos) << raisedText();
    EXPECT_EQ(declaredItems(), itemLine(systemProxy->ownItem));
    EXPECT_EQ(copied.length, 0);
}

// The declarations of unqualified items go first, whatever the selection's order; the number
// of work items is reported once, then each file version.
TEST_F(SystemVersionCopyTest, UnqualifiedDeclarationsComeFirstAndProgressCountsTheItemsThenEachFile) {
    const Item outer = storedItem("pkg");
    declare(target, outer);
    const FileVersion nested = foreign("part", "text", outer);
    const FileVersion solo = foreign("solo");
    const FileVersion third = foreign("third");
    CapturingMessenger messenger;
    ORB_Sequence<FileVersion> copied;
    ASSERT_EQ(copyInto({nested, solo, third}, {kSpec}, kOverwrite, copied), 0) << raisedText();
    EXPECT_EQ(declaredItems(), itemLine(systemProxy->ownItem) + itemLine(outer) + itemLine(solo.get()->file()->item()) +
                                   itemLine(third.get()->file()->item()) + itemLine(nested.get()->file()->item()));
    std::vector<std::string> progress;
    for (const std::string& text : messenger.texts) {
        if (text.compare(0, 6, "112090") == 0) progress.push_back(text);
    }
    ASSERT_EQ(progress.size(), 4u) << testing::PrintToString(messenger.texts);
    EXPECT_NE(progress[0].find("3 items"), std::string::npos) << progress[0];
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(progress[i + 1].find(std::vector<FileVersion>{nested, solo, third}[i].get()->fullName().chars()),
                  std::string::npos)
            << progress[i + 1];
    }
    EXPECT_EQ(copied.length, 3);
}

// A declaration seen here stays under keepExisting and takes the copied one's properties
// otherwise.
TEST_F(SystemVersionCopyTest, ADeclarationSeenHereIsKeptOrOverwrittenByTheMode) {
    const FileVersion incoming = foreign("a");
    const Item item = incoming.get()->file()->item();
    const WorkItem copiedFrom = source.get()->findWorkItem(item);
    ASSERT_EQ(inTransaction([&] { return copiedFrom.get()->setProperty(String("note"), String("theirs")); }), 0)
        << raisedText();
    declare(target, item);
    const WorkItem here = targetProxy->findWorkItem(item);
    ASSERT_EQ(inTransaction([&] { return here.get()->setProperty(String("note"), String("ours")); }), 0) << raisedText();
    ORB_Sequence<WorkItem> items;
    *items.at(0, 1) = copiedFrom;
    ORB_Sequence<FileVersion> copied;
    ASSERT_EQ(inTransaction([&] { return targetProxy->copySelection(ORB_Sequence<FileVersion>(), items, kKeepExisting, copied); }),
              0)
        << raisedText();
    EXPECT_EQ(targetProxy->findWorkItem(item).get()->getPropertyValue(String("note")), String("ours"));
    ASSERT_EQ(inTransaction([&] { return targetProxy->copySelection(ORB_Sequence<FileVersion>(), items, kOverwrite, copied); }),
              0)
        << raisedText();
    EXPECT_EQ(targetProxy->findWorkItem(item).get()->getPropertyValue(String("note")), String("theirs"));
}

// The group copy selects the own system's versions, and copies another's in place of the
// version of the same qualified name and type here.
TEST_F(SystemVersionCopyTest, TheGroupCopySelectsOwnVersionsAndReplacesNamesakesOfAnotherSystem) {
    const FileVersion mine = own(storedItem("m"));
    ORB_Sequence<WorkItem> noItems;
    ASSERT_EQ(inTransaction([&] { return targetProxy->copyContents(sequence({mine}), noItems, fileSystem, context); }), 0)
        << raisedText();
    EXPECT_EQ(linksOf(target), linkLine(mine));

    const FileVersion incoming = foreign("a");
    const FileVersion present = own(incoming.get()->file()->item());
    present.get()->ensureLoaded();
    std::ofstream(present.get()->path().fullName()) << "contents\n";
    link(target, present);
    ORB_Sequence<WorkItem> items;
    *items.at(0, 1) = source.get()->findWorkItem(incoming.get()->file()->item());
    ASSERT_EQ(inTransaction([&] { return targetProxy->copyContents(sequence({incoming}), items, otherSystem, context); }),
              0)
        << raisedText();
    targetProxy->clearCache();
    const FileVersion now = targetProxy->findFileVersion(String("a"), FileType("text"));
    ASSERT_FALSE(now.isNull());
    EXPECT_NE(now, present);
    EXPECT_NE(now, incoming);
    EXPECT_EQ(linksOf(target), linkLine(mine) + linkLine(now));
    EXPECT_FALSE(targetProxy->findWorkItem(incoming.get()->file()->item()).isNull());
}

}  // namespace
}  // namespace system_version_copy_test
}  // namespace systemversiontest
