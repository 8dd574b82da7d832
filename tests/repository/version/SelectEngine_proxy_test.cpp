// The selection engine: reading texts of selector lines into selectors (a table of texts),
// the refusal of a second selector of one key, the closure that select collects over
// selectors whose process answers set sequences, the external files left out, the results
// kept over select calls, and how messages name the engine.
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/files/ItemFixture.h"

#include "repository/files/FileSelector_proxy.h"
#include "repository/files/ItemSelector_proxy.h"
#include "repository/version/SelectEngine_proxy.h"

#include <map>
#include <string>
#include <vector>

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace select_engine_proxy_test {
namespace {

// A file of a file type and an item, external or not.
class EngineFile : public TestFile {
public:
    // ORB_proxy can be named here though it is no direct base because it is a virtual base, which
    // the most derived class has to initialise itself. Each file therefore gets an identifier of
    // its own at this point.
    EngineFile(const char* type, const Item& item, int external)
        : ORB_proxy(newId("File"), kPresent), type_(type), item_(item), external_(external) {}
    ITEMTEST_NOT_STORED("file12")
    FileType type() override { return type_; }
    Item item() override { return item_; }
    int isExternal() override { return external_; }

private:
    FileType type_;
    Item item_;
    int external_;
};

// A work item of an item type.
class TypedWorkItem : public WorkItemD {
public:
    // Delegates so that the one identifier made here reaches both bases. Calling newId once for
    // each of them would give the two parts of the object different identifiers.
    explicit TypedWorkItem(const char* type) : TypedWorkItem(newId("WorkItem"), type) {}
    ItemType itemType() override { return type_; }

private:
    TypedWorkItem(const OBID& id, const char* type) : RepositoryObject_proxy(id, kPresent), WorkItemD(id), type_(type) {}

    ItemType type_;
};

// What the stub selectors answer, by the proxy they are given.
std::map<ORB_proxy*, ORB_Sequence<WorkItem>> itemAnswers;
// Keyed by the address of the work item, as the table before it is by the address of the file
// version. The key is a bare pointer, so an entry says nothing about whether its object still
// exists.
std::map<ORB_proxy*, ORB_Sequence<FileVersion>> fileAnswers;

class StubFileSelector : public FileSelector_proxy {
public:
    StubFileSelector(const String& itemType, Item::DecompositionFlags flags, const ORB_Sequence<String>& types)
        : ORB_proxy(FileSelector_classInfo, kRunImplemId, 0), FileSelector_proxy(itemType, flags, types) {}
    ORB_Sequence<FileVersion> process(const WorkItem& workItem, const SystemVersion&) override {
        // Indexing a map adds an empty sequence for a key it lacks, so a work item for which a
        // test prepared nothing selects no files. The file types and flags given to the selector
        // play no part in the answer.
        return fileAnswers[workItem.get()];
    }
};

class StubItemSelector : public ItemSelector_proxy {
public:
    StubItemSelector(const String& fileType, const String& itemType, ItemSelector::QualifiedType qualified)
        : ORB_proxy(ItemSelector_classInfo, kRunImplemId, 0), ItemSelector_proxy(fileType, itemType, qualified) {}
    ORB_Sequence<WorkItem> process(const FileVersion& version, const ConfigVersion&) override {
        // As with the file selector, a version without an entry gets an empty sequence, which ends
        // the closure along that path.
        return itemAnswers[version.get()];
    }
};

// An engine whose selectors answer the tables above.
class StubEngine : public SelectEngine_proxy {
public:
    StubEngine() : SelectEngine_proxy(String("text")) {}

protected:
    // Passes its arguments on unchanged, so the stub still reports the fields that were read from
    // the text while its process answers from the table.
    FileSelector newFileSelector(const String& itemType, Item::DecompositionFlags flags,
                                 const ORB_Sequence<String>& types) override {
        return FileSelector(new StubFileSelector(itemType, flags, types));
    }
    ItemSelector newItemSelector(const String& fileType, const String& itemType,
                                 ItemSelector::QualifiedType qualified) override {
        return ItemSelector(new StubItemSelector(fileType, itemType, qualified));
    }
};

// A system version whose definitions of items a test sets.
class DefiningSystemVersion : public SystemVersionD {
public:
    using SystemVersionD::findDefinition;
    WorkItem findDefinition(const Item& item, const ConfigVersion&) override {
        // The key has to be built exactly as defines builds it. An item without an entry gives a
        // null handle, which stands for an item with no definition.
        const auto found = definitions.find(item.get()->id().asString().chars());
        return found == definitions.end() ? WorkItem() : found->second;
    }
    // By identifier, never by address: a freed item's address can be taken again.
    std::map<std::string, WorkItem> definitions;
};

// "file type/item type/qualification" of every item selector, then "item type:flags:types"
// of the file selectors, in index order.
std::vector<std::string> selectors(SelectEngine_proxy& engine, const std::vector<std::string>& itemTypes) {
    std::vector<std::string> all;
    // The engine is asked by file type, so the listing covers just these four. A case that uses
    // another file type needs it added here, or its selector would be missing from the result
    // unnoticed.
    for (const char* fileType : {"a", "ab", "t", "x"}) {
        const ORB_Sequence<ItemSelector> found = engine.findItemSelectors(String(fileType));
        for (int32_t i = 0; i < found.length; ++i) {
            // A selector of file type a and item type b with qualification 1 becomes "a/b/1".
            all.push_back(std::string(found[i]->fileType().chars()) + "/" + found[i]->itemType().chars() + "/" +
                          std::to_string(static_cast<int>(found[i]->qualifiedType())));
        }
    }
    for (const std::string& type : itemTypes) {
        const FileSelector selector = engine.findFileSelector(String(type.c_str()));
        // Types without a file selector leave no entry, so callers can pass more types than a case
        // defines.
        if (selector.isNull()) continue;
        std::string types;
        const ORB_Sequence<String>& fileTypes = selector.get()->fileTypes();
        // Joined with commas, so a type that kept a stray character stays visible in the
        // comparison: types a and b give "a,b".
        for (int32_t i = 0; i < fileTypes.length; ++i) types += (i == 0 ? "" : ",") + std::string(fileTypes[i].chars());
        all.push_back(type + ":" + std::to_string(selector.get()->decompFlagBits()) + ":" + types);
    }
    return all;
}

// Reduces handles to addresses, keeping order and duplicates, so that a comparison tests for the
// very same objects and shows one that was collected twice.
template <class Handle>
std::vector<ORB_proxy*> proxies(const ORB_Sequence<Handle>& handles) {
    std::vector<ORB_proxy*> all;
    for (int32_t i = 0; i < handles.length; ++i) all.push_back(handles[i].get());
    return all;
}

class SelectEngineTest : public ItemTest {
protected:
    void SetUp() override {
        ZQUBEnvironment::instance()->set("ZQ_verbose_exceptions", "1", ZQVar::PW);
        ItemTest::SetUp();
        // The plain pointer is kept beside the handle because the definitions map is a member of
        // the double, which the handle's type does not offer.
        systemVersionProxy = new DefiningSystemVersion();
        systemVersion = SystemVersion(systemVersionProxy);
    }
    void TearDown() override {
        // The tables are globals and outlive the test. An entry left behind could answer for an
        // object of a later test that happens to get the same address.
        itemAnswers.clear();
        fileAnswers.clear();
        systemVersion = SystemVersion();
        ItemTest::TearDown();
    }

    // A version of a new file of type with a new item of the project.
    FileVersion versionOf(const char* type, int external = 0) {
        // Each version gets an item of its own, so a definition set for one version does not apply
        // to another.
        const Item item(insertItem("i", "T"));
        const File file(new EngineFile(type, item, external));
        return FileVersion(new FileVersionD(file));
    }
    // The work item that defines the item of version's file.
    void defines(const FileVersion& version, const WorkItem& definition) {
        systemVersionProxy->definitions[version->file()->item().get()->id().asString().chars()] = definition;
    }

    DefiningSystemVersion* systemVersionProxy = nullptr;
    SystemVersion systemVersion;
};

// Empty fields between bars are dropped, but a field of blanks counts: "ItemSelector||a|b|y" reads
// as a, b, y, while "FileSelector|x| |a" has an empty flag field and gives 0. Blanks inside item
// selector fields are removed, so "a b" becomes "ab"; in the last two file selector fields they
// separate words. The flag words do not simply add up: Files gives 2, Files Leafs 18, and Files
// Components Parents 8.
TEST_F(SelectEngineTest, SelectorLinesReadIntoSelectorsOrFail) {
    const struct {
        const char* text;
        // A line with too few fields or a blank key gives -1 and ends the reading, with the
        // selectors of earlier lines kept. A second selector of one key raises a message but still
        // gives 0, and the first one stays. Lines of an unknown kind are skipped silently, and the
        // kind is case sensitive.
        int result;
        std::vector<std::string> lines;
        std::vector<std::string> selectors;
    } cases[] = {
        {"# a comment\n\n\n#ItemSelector|a|b\n", 0, {}, {}},
        {"ItemSelector|t", -1, {"112302 507"}, {}},
        {"ItemSelector||a|b|y", 0, {}, {"a/b/0"}},
        {" Item Selector | a b |\tc d |  y", 0, {}, {"ab/cd/0"}},
        {"ItemSelector|a|b|no|y", 0, {}, {"a/b/1"}},
        {"ItemSelector|a|b", 0, {}, {"a/b/1"}},
        {"itemselector|a|b\nSelector|a|b\n #ItemSelector|a|b", 0, {}, {}},
        {"FileSelector|x|Files Leafs|a b", 0, {}, {"x:18:a,b"}},
        {"FileSelector|x|Whole|a", 0, {}, {"x:0:a"}},
        {"FileSelector|x| |a", 0, {}, {"x:0:a"}},
        {"FileSelector|x|Files\tComponents  Parents|\ta\t  t", 0, {}, {"x:8:a,t"}},
        {"FileSelector|x|Files", -1, {"112302 531"}, {}},
        {"FileSelector| \t|Files|a", -1, {"112302 531"}, {}},
        {"FileSelector|x|Files|a\nFileSelector|x|Leafs|b", 0, {"112172 371"}, {"x:2:a"}},
        {"ItemSelector|a|b\nItemSelector|a|b|y", 0, {"112172 397"}, {"a/b/1"}},
        {"ItemSelector|a|b\nItemSelector|t\nItemSelector|x|c", -1, {"112302 507"}, {"a/b/1"}},
        {"|||\n||", 0, {}, {}},
    };
    for (const auto& c : cases) {
        // A new engine for each case, since selectors stay in an engine: "a/b" occurs in several
        // cases and would be refused as a second one.
        StubEngine engine;
        // Messages pile up in the one shared handler, so those of the previous case have to go
        // before this one's are compared.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(engine.parse(String(c.text)), c.result) << c.text;
        EXPECT_EQ(raisedLines(), c.lines) << c.text;
        EXPECT_EQ(selectors(engine, {"x", "b", "i"}), c.selectors) << c.text;
    }
}

// The carriage return of a CR LF text stays in the last field of its line.
TEST_F(SelectEngineTest, ACarriageReturnStaysInTheLastField) {
    StubEngine engine;
    ASSERT_EQ(engine.parse(String("ItemSelector|a|b|yes\r\nFileSelector|x|Files|a b\r\n")), 0);
    // "yes" with the carriage return still gives qualification 0, as "y" does. In the second line
    // the last file type becomes "b" plus the carriage return, a different text from "b".
    EXPECT_EQ(selectors(engine, {"x"}), (std::vector<std::string>{"a/b/0", "x:2:a,b\r"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectEngineTest, FindItemSelectorsTakesTheFileTypeExactlyInIndexOrder) {
    StubEngine engine;
    // The lines put z before c, so finding c first shows that the order comes from the index and
    // not from the text. The "ab" line would turn up in a search for "a" that matched by prefix.
    ASSERT_EQ(engine.parse(String("ItemSelector|a|z\nItemSelector|ab|c\nItemSelector|a|c\n")), 0);
    const ORB_Sequence<ItemSelector> found = engine.findItemSelectors(String("a"));
    ASSERT_EQ(found.length, 2);
    EXPECT_EQ(found[0]->itemType(), String("c"));
    EXPECT_EQ(found[1]->itemType(), String("z"));
    EXPECT_EQ(engine.findItemSelector(String("ab"), String("c")), engine.findItemSelectors(String("ab"))[0]);
    EXPECT_TRUE(engine.findItemSelector(String("ab"), String("z")).isNull());
    // Here c is the item type of item selectors alone, which does not make a file selector for it.
    EXPECT_TRUE(engine.findFileSelector(String("c")).isNull());
}

TEST_F(SelectEngineTest, TheEngineIsTransientAndNamedInMessages) {
    StubEngine engine;
    EXPECT_TRUE(engine.id().isNil());
    EXPECT_EQ(engine.stateWord(), 0);
    EXPECT_TRUE(SelectEngine_proxy().name() == String(""));
    ExceptionHandler::instance().add(ERROR, 112133) << engine;
    EXPECT_NE(raisedText().find("SelectorEngine for text. could not be created."), std::string::npos) << raisedText();
}

TEST_F(SelectEngineTest, AnEngineWithoutSelectorsCollectsTheStartAndItsDefinition) {
    StubEngine engine;
    ASSERT_EQ(engine.parse(String("# none\n")), 0);
    const FileVersion start = versionOf("a");
    const WorkItem definition(new TypedWorkItem("T"));
    defines(start, definition);
    EXPECT_EQ(engine.select(systemVersion, ConfigVersion(), start), 0);
    EXPECT_EQ(proxies(engine.fileVersions), std::vector<ORB_proxy*>{start.get()});
    EXPECT_EQ(proxies(engine.workItems), std::vector<ORB_proxy*>{definition.get()});
    // Needed before the second select, whose empty results could not be told from the first one's
    // otherwise.
    engine.clearResults();
    // This version has no definition either, so the null handle that findDefinition returns must
    // not be collected as a work item.
    const FileVersion external = versionOf("a", 1);
    EXPECT_EQ(engine.select(systemVersion, ConfigVersion(), external), 0);
    EXPECT_EQ(engine.fileVersions.length, 0);
    EXPECT_EQ(engine.workItems.length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// a --items--> w1, w1 --files--> b (and the start again), b --items--> w1, w2, w2 --files--> b.
TEST_F(SelectEngineTest, TheClosureReachesEveryFileAndWorkItemOnce) {
    StubEngine engine;
    // The file selector names just type a, yet the stub also returns the version of type b,
    // because it ignores the types.
    ASSERT_EQ(engine.parse(String("ItemSelector|a|w\nFileSelector|w|Files|a\nItemSelector|b|w\n")), 0);
    const FileVersion start = versionOf("a");
    const FileVersion reached = versionOf("b");
    const WorkItem first(new TypedWorkItem("w"));
    const WorkItem second(new TypedWorkItem("w"));
    const WorkItem definition(new TypedWorkItem("T"));
    *itemAnswers[start.get()].at(0, 1) = first;
    *itemAnswers[start.get()].at(1, 1) = first;
    *fileAnswers[first.get()].at(0, 1) = reached;
    *fileAnswers[first.get()].at(1, 1) = start;
    *itemAnswers[reached.get()].at(0, 1) = first;
    *itemAnswers[reached.get()].at(1, 1) = second;
    *fileAnswers[second.get()].at(0, 1) = reached;
    // The start's definition is a work item that the selectors reach as well, so it must not
    // appear a second time. The definition of the reached version is new and comes after the work
    // items found by selectors.
    defines(start, first);
    defines(reached, definition);
    EXPECT_EQ(engine.select(systemVersion, ConfigVersion(), start), 0);
    EXPECT_EQ(proxies(engine.fileVersions), (std::vector<ORB_proxy*>{start.get(), reached.get()}));
    EXPECT_EQ(proxies(engine.workItems), (std::vector<ORB_proxy*>{first.get(), second.get(), definition.get()}));
}

// The definition is collected but not expanded: its file selector is never asked.
TEST_F(SelectEngineTest, AnExternalStartIsLeftOutButWhatItReachesIsCollected) {
    StubEngine engine;
    ASSERT_EQ(engine.parse(String("ItemSelector|a|w\nFileSelector|w|Files|a\n")), 0);
    const FileVersion start = versionOf("a", 1);
    const FileVersion reached = versionOf("a");
    const FileVersion unreached = versionOf("a");
    const WorkItem first(new TypedWorkItem("w"));
    // Type w has a file selector, unlike the T of the other tests. Without one, the unreached
    // version would stay out whether or not definitions were expanded.
    const WorkItem definition(new TypedWorkItem("w"));
    *itemAnswers[start.get()].at(0, 1) = first;
    *fileAnswers[first.get()].at(0, 1) = reached;
    *fileAnswers[definition.get()].at(0, 1) = unreached;
    defines(start, definition);
    EXPECT_EQ(engine.select(systemVersion, ConfigVersion(), start), 0);
    EXPECT_EQ(proxies(engine.fileVersions), std::vector<ORB_proxy*>{reached.get()});
    EXPECT_EQ(proxies(engine.workItems), (std::vector<ORB_proxy*>{first.get(), definition.get()}));
}

TEST_F(SelectEngineTest, ResultsAccumulateOverSelectsUntilCleared) {
    StubEngine engine;
    ASSERT_EQ(engine.parse(String("ItemSelector|a|w\n")), 0);
    const FileVersion start = versionOf("a");
    const WorkItem first(new TypedWorkItem("w"));
    *itemAnswers[start.get()].at(0, 1) = first;
    engine.select(systemVersion, ConfigVersion(), start);
    // What was already visited is remembered within one select, not between calls, so the same
    // start adds the same file version and work item again.
    engine.select(systemVersion, ConfigVersion(), start);
    EXPECT_EQ(proxies(engine.fileVersions), (std::vector<ORB_proxy*>{start.get(), start.get()}));
    EXPECT_EQ(proxies(engine.workItems), (std::vector<ORB_proxy*>{first.get(), first.get()}));
    engine.clearResults();
    EXPECT_EQ(engine.fileVersions.length, 0);
    EXPECT_EQ(engine.workItems.length, 0);
    // Clearing empties the two result sequences and leaves the selectors, so the engine can select
    // again without another parse.
    EXPECT_FALSE(engine.findItemSelector(String("a"), String("w")).isNull());
}

}  // namespace
}  // namespace select_engine_proxy_test
}  // namespace itemtest
