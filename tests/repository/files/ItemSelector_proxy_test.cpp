// Item selectors: a new selector's identity and keys, their index by file type and item type,
// the full names, and the selection of one diagram version's declared items through its
// component item references and its keeper, over doubles of files, file versions, diagrams,
// component item references, items and work items.
#include "tests/repository/core/AccessFixture.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "orb/HandleKeyTraits.h"
#include "repository/files/ItemSelector_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/files/TestFile.h"
#include "repository/version/WorkItem_proxy.h"
#include "templates/AutoIndex2.h"
#include "tests/support/SourceSelection.h"

#include <map>
#include <string>
#include <vector>

namespace filestest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_selector_proxy_test {
namespace {

using namespace coretest;

// The initialiser of this namespace-scope constant runs outside all tests, so the environment is
// registered during start-up; the bool only gives the call a place to stand.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The class name goes into the identifier as given, so a double passes the name of the class it
// stands in for: a ContextD is a "ConfigVersion" by its identifier.
OBID newId(const char* className) { return OBID::create(className, kRunImplemId, kTableId); }

// Gives a double the overrides that concern tables: a name, no TableOwner, and only the columns of
// the RepositoryObject_proxy level. Use it in a public section, since it does not set the access
// itself.
#define SELECTOR_TEST_NOT_STORED(table)                   \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    // ORB_proxy is a virtual base, so the most derived class must initialise it; what the classes
    // between pass to it is ignored. State kPresent marks the object as already read, as there is
    // no row to fetch it from.
    ContextD() : ORB_proxy(newId("ConfigVersion"), kPresent) {}
    SELECTOR_TEST_NOT_STORED("configv3")
};

class FileD : public TestFile {
public:
    // The type is whatever text the test gives, kept as it is, which lets one test pass "CD" where
    // the selectors look for "cd".
    explicit FileD(const char* type) : ORB_proxy(newId("File"), kPresent), type_(type) {}
    SELECTOR_TEST_NOT_STORED("file3")
    FileType type() override { return type_; }

private:
    FileType type_;
};

// A file version that is no diagram.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    // It answers a file just as the diagrams do, so when a selector takes nothing from it although
    // the file type fits, the class of the version is the reason.
    explicit FileVersionD(const File& file) : ORB_proxy(newId("FileVersion"), kPresent), file_(file) {}
    SELECTOR_TEST_NOT_STORED("filev3")
    File file() override { return file_; }

private:
    File file_;
};

// A diagram of a file whose component item references and declarations a test sets; it
// records the contexts its declarations are asked in.
class DiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    // The item keeper and the file version both declare it: a diagram of no project.
    Project project() override { return Project(); }
    explicit DiagramD(const File& file) : ORB_proxy(newId("Diagram"), kPresent), file_(file) {}
    SELECTOR_TEST_NOT_STORED("filev3")
    File file() override { return file_; }
    // Answers what the test put into references, in the same order and with repetitions, so the
    // order of a selection can be checked against it.
    ORB_Sequence<CompItemRef> compItemRefs() override { return references; }
    // The item selectors do not ask for the referenced items.
    int collectReferencedItems(OBIDSet&, int) override { return -1; }
    // The context is recorded before the look-up, so asked grows by one per call even when no
    // declaration is found. An item missing from the map gets a null WorkItem.
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override {
        asked.push_back(context);
        const auto found = declarations.find(item.get());
        return found == declarations.end() ? WorkItem() : found->second;
    }

    ORB_Sequence<CompItemRef> references;
    // Keyed by the address of the proxy, so two items of one name stay apart. The plain pointer
    // holds no reference: the items live through the RefD and WorkItemD objects that name them.
    std::map<Item_proxy*, WorkItem> declarations;
    std::vector<ConfigVersion> asked;

private:
    File file_;
};

// A diagram whose version has no tables: it answers no component item references.
class SilentDiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    // The item keeper and the file version both declare it: a diagram of no project.
    Project project() override { return Project(); }
    // Unlike DiagramD it leaves compItemRefs and findDeclaration to its bases, so what a selector
    // gets from it is the answer of a version without tables.
    explicit SilentDiagramD(const File& file) : ORB_proxy(newId("Diagram"), kPresent), file_(file) {}
    SELECTOR_TEST_NOT_STORED("filev3")
    File file() override { return file_; }

private:
    File file_;
};

class RefD : public CompItemRef_proxy {
public:
    // The item may be null; the reference is then a present object whose item() answers a null
    // handle, a case the selectors have to pass over.
    explicit RefD(const Item& item) : ORB_proxy(newId("CompItemRef"), kPresent), item_(item) {}
    SELECTOR_TEST_NOT_STORED("compitr3")
    Item item() override { return item_; }

private:
    Item item_;
};

class ItemD : public Item_proxy {
public:
    // Delegates so that newId is called once: the private constructor needs the same identifier
    // twice, for the virtual base RepositoryObject_proxy and for Item_proxy.
    ItemD(const char* name, const char* type, const Item& qualifier)
        : ItemD(newId("Item"), name, type, qualifier) {}
    SELECTOR_TEST_NOT_STORED("item3")

private:
    // The item belongs to no project. A null qualifier makes it an unqualified item, which is what
    // the qualification rule of a selector looks at.
    ItemD(const OBID& id, const char* name, const char* type, const Item& qualifier)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, Project(), qualifier, String(name), ItemType(type)) {}
};

class WorkItemD : public WorkItem_proxy {
public:
    // Delegates for the same reason as ItemD: one identifier has to reach both
    // RepositoryObject_proxy and WorkItem_proxy.
    WorkItemD(const Item& item, Item::Scope scope) : WorkItemD(newId("WorkItem"), item, scope) {}
    SELECTOR_TEST_NOT_STORED("wrkitem3")

private:
    // The keeper is left null. A work item of this kind is tied to a diagram only by its entry in
    // DiagramD::declarations.
    WorkItemD(const OBID& id, const Item& item, Item::Scope scope)
        : RepositoryObject_proxy(id, kPresent), WorkItem_proxy(id, ItemKeeper(), item, scope, 0, 0) {}
};

// Takes the qualification as an int and casts it, so that tests can also pass values such as 9 or
// -3 and see how they are treated.
ItemSelector selector(const char* fileType, const char* itemType, int qualified) {
    return ItemSelector(
        new ItemSelector_proxy(FileType(fileType), ItemType(itemType), static_cast<ItemSelector::QualifiedType>(qualified)));
}

class ItemSelectorTest : public AccessTest {};

TEST_F(ItemSelectorTest, ANewSelectorIsAPresentObjectOfThisProcessWithoutTables) {
    const ItemSelector made = selector("cd", "class", 0);
    const OBID& id = made.get()->id();
    EXPECT_STREQ(id.className.chars(), "ItemSelector");
    EXPECT_EQ(id.implemId, kRunImplemId);
    // A selector has no table, so extra stays 0; a stored item carries the table id of its project
    // there.
    EXPECT_EQ(id.extra, 0u);
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
    // A handle built from the identifier alone leads to the same object, so the new selector can
    // be found by its identifier within this process.
    EXPECT_EQ(ItemSelector(id), made);
    EXPECT_EQ(made.get()->fileType(), String("cd"));
    EXPECT_EQ(made.get()->itemType(), String("class"));
    EXPECT_EQ(static_cast<int>(made.get()->qualifiedType()), 0);

    // One the factory makes for an identifier holds no rule yet and takes any item.
    const ItemSelector unread(newId("ItemSelector"));
    ASSERT_FALSE(unread.isNull());
    EXPECT_EQ(unread.get()->fileType(), String());
    EXPECT_EQ(unread.get()->itemType(), String());
    EXPECT_EQ(static_cast<int>(unread.get()->qualifiedType()), ItemSelector_proxy::kAnyQualification);
}

TEST_F(ItemSelectorTest, TheNameBeginsWithTheNumberZeroAndTellsTheQualification) {
    // Only 0 reads as "yes". Every other value tried, the negative one included, reads as
    // "dontCare", so the text follows a test for zero and not a list of known values.
    const struct {
        int qualified;
        const char* text;
    } cases[] = {
        {0, "Item selector 0: items of type 'class' in the diagrams of files of type 'cd', qualified: yes"},
        {1, "Item selector 0: items of type 'class' in the diagrams of files of type 'cd', qualified: dontCare"},
        {-3, "Item selector 0: items of type 'class' in the diagrams of files of type 'cd', qualified: dontCare"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selector("cd", "class", c.qualified).get()->fullName(), String(c.text)) << c.qualified;
        // The static form builds the text from the three values without a selector; both forms
        // have to agree word for word.
        EXPECT_EQ(ItemSelector_proxy::fullName(FileType("cd"), ItemType("class"),
                                               static_cast<ItemSelector::QualifiedType>(c.qualified)),
                  String(c.text))
            << c.qualified;
    }
}

TEST_F(ItemSelectorTest, AnIndexByFileTypeThenItemTypeOrdersAndRefusesAPairTwice) {
    // The index gets its two keys from these static functions, file type first and item type
    // second.
    AutoIndex2<ItemSelector, String, String> index(&ItemSelector_proxy::fileTypeKey, &ItemSelector_proxy::itemTypeKey);
    const ItemSelector cdModule = selector("cd", "module", 1);
    const ItemSelector adClass = selector("ad", "class", 1);
    const ItemSelector cdClass = selector("cd", "class", 0);
    // Added in the order cd/module, ad/class, cd/class. Sorted by file type and then item type
    // they come out as ad/class, cd/class, cd/module, so neither the order of adding nor the item
    // type alone decides.
    for (const ItemSelector& s : {cdModule, adClass, cdClass}) ASSERT_EQ(index.add(s), 0) << raisedText();
    const ORB_Sequence<ItemSelector> ordered = index.elements();
    ASSERT_EQ(ordered.length, 3);
    EXPECT_EQ(ordered[0], adClass);
    EXPECT_EQ(ordered[1], cdClass);
    EXPECT_EQ(ordered[2], cdModule);
    // This selector differs from cdClass only in its qualification, which is no part of the key,
    // so the pair cd/class counts as a duplicate and the add fails with 112093.
    EXPECT_NE(index.add(selector("cd", "class", 1)), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112093});
    // The key functions answer a null key for a null handle instead of reaching through it.
    EXPECT_EQ(ItemSelector_proxy::fileTypeKey(ItemSelector()), nullptr);
    EXPECT_EQ(ItemSelector_proxy::itemTypeKey(ItemSelector()), nullptr);
}

// A diagram of a "cd" file referring to items of several types, qualifications and scopes of
// declaration.
class ItemSelectorProcessTest : public ItemSelectorTest {
protected:
    void SetUp() override {
        ItemSelectorTest::SetUp();
        context = ConfigVersion(new ContextD());
        cdFile = File(new FileD("cd"));
        // Kept as a DiagramD* beside the handle, because the FileVersion handle does not show the
        // double's own fields. It must be set before the first call of declared, which writes
        // through it.
        diagramProxy = new DiagramD(cdFile);
        diagram = FileVersion(diagramProxy);
        // The package serves only as a qualifier: no reference names it, so it cannot turn up in a
        // selection.
        const Item package = item("p", "package", Item());
        qualifiedSystem = declared(item("a", "class", package), Item::SystemScope);
        unqualifiedPhase = declared(item("b", "class", Item()), Item::PhaseScope);
        otherType = declared(item("c", "attribute", package), Item::SystemScope);
        phaseReference = declared(item("d", "class", package), Item::PhaseRefScope);
        fileScope = declared(item("e", "class", package), Item::FileScope);
        // Referenced below but given no declaration, so findDeclaration answers null for it and it
        // must drop out of each selection.
        const Item undeclared = item("f", "class", package);
        // "a" is referenced twice; one reference names no item.
        for (const Item& referred : {qualifiedSystem.get()->item(), unqualifiedPhase.get()->item(),
                                     otherType.get()->item(), phaseReference.get()->item(), fileScope.get()->item(),
                                     undeclared, Item(), qualifiedSystem.get()->item()}) {
            *diagramProxy->references.at(diagramProxy->references.length, 1) = CompItemRef(new RefD(referred));
        }
    }
    // The double is emptied while diagram still holds it; once diagram is reset, diagramProxy may
    // point to a deleted object and must not be used. The handles are let go before the base class
    // tears down what lies beneath them.
    void TearDown() override {
        diagramProxy->references = ORB_Sequence<CompItemRef>();
        diagramProxy->declarations.clear();
        diagramProxy->asked.clear();
        diagram = FileVersion();
        cdFile = File();
        context = ConfigVersion();
        qualifiedSystem = unqualifiedPhase = otherType = phaseReference = fileScope = WorkItem();
        ItemSelectorTest::TearDown();
    }

    static Item item(const char* name, const char* type, const Item& qualifier) {
        return Item(new ItemD(name, type, qualifier));
    }
    // A work item of item with scope, the diagram's declaration of it.
    WorkItem declared(const Item& of, Item::Scope scope) {
        // Must be called with an item whose proxy stays alive, since the map keeps only its
        // address. A second call for the same item replaces the earlier declaration.
        const WorkItem made(new WorkItemD(of, scope));
        diagramProxy->declarations[of.get()] = made;
        return made;
    }

    ConfigVersion context;
    File cdFile;
    // Borrowed from diagram, which holds the reference; valid only between SetUp and the reset of
    // diagram in TearDown.
    DiagramD* diagramProxy = nullptr;
    FileVersion diagram;
    WorkItem qualifiedSystem;
    WorkItem unqualifiedPhase;
    WorkItem otherType;
    WorkItem phaseReference;
    WorkItem fileScope;
};

// Copies into a vector, whose comparison goes element by element, so order and repetitions count
// in the expectations.
std::vector<WorkItem> listed(const ORB_Sequence<WorkItem>& items) {
    std::vector<WorkItem> all;
    for (int32_t i = 0; i < items.length; ++i) all.push_back(items[i]);
    return all;
}

TEST_F(ItemSelectorProcessTest, DeclarationsOfSystemAndPhaseScopeAreListedInReferenceOrderWithoutMerging) {
    // The references run a, b, c, d, e, f, null, a. For type "class" c drops out by type, d and e
    // by scope, f for want of a declaration: a, b, a remain. With 0 the unqualified b goes too,
    // leaving a, a.
    const struct {
        const char* what;
        int qualified;
        std::vector<WorkItem> expected;
    } cases[] = {
        {"any qualification", 1, {qualifiedSystem, unqualifiedPhase, qualifiedSystem}},
        {"another non-zero value", 9, {qualifiedSystem, unqualifiedPhase, qualifiedSystem}},
        {"qualified items only", 0, {qualifiedSystem, qualifiedSystem}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the check that something was asked speaks of this run and not
        // of an earlier one.
        diagramProxy->asked.clear();
        EXPECT_EQ(listed(selector("cd", "class", c.qualified).get()->process(diagram, context)), c.expected) << c.what;
        // Every item of the type that passed the qualification was looked up in the context.
        ASSERT_FALSE(diagramProxy->asked.empty()) << c.what;
        for (const ConfigVersion& asked : diagramProxy->asked) EXPECT_EQ(asked, context) << c.what;
    }
    // Item c is qualified by the package, so it passes even the strict qualification 0, and its
    // type "attribute" keeps all the others out.
    EXPECT_EQ(listed(selector("cd", "attribute", 0).get()->process(diagram, context)), std::vector<WorkItem>{otherType});
    // Leaving out a null item, an undeclared one or one of another scope is normal and raises no
    // message.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(ItemSelectorProcessTest, AnUnqualifiedItemIsAskedForOnlyWhenQualificationDoesNotCount) {
    // Type and qualification are tested before the diagram is asked. The scope is known only from
    // the declaration, so d and e are looked up first and dropped afterwards.
    selector("cd", "class", 0).get()->process(diagram, context);
    // "a" twice, then "d", "e" and "f": neither "b" (unqualified) nor "c" (another type).
    EXPECT_EQ(diagramProxy->asked.size(), 5u);
    diagramProxy->asked.clear();
    selector("cd", "class", 1).get()->process(diagram, context);
    // One more than before, for b: a twice, b, d, e and f. The null item is never looked up.
    EXPECT_EQ(diagramProxy->asked.size(), 6u);
}

TEST_F(ItemSelectorProcessTest, VersionsOfOtherFileTypesAndOtherClassesSelectNothing) {
    // Each case breaks one condition. File types compare with regard to letter case, so "CD" is
    // not "cd"; the next two have a fitting file but a version that gives no references; the last
    // two lack the file or the version itself.
    const struct {
        const char* what;
        FileVersion version;
    } cases[] = {
        {"a file type in another letter case", FileVersion(new DiagramD(File(new FileD("CD"))))},
        {"a version that is no diagram", FileVersion(new FileVersionD(cdFile))},
        {"a diagram without component item references", FileVersion(new SilentDiagramD(cdFile))},
        {"a version without file", FileVersion(new DiagramD(File()))},
        {"no version", FileVersion()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selector("cd", "class", 1).get()->process(c.version, context).length, 0) << c.what;
    }
    // None of these is an error to the selector: the answer is an empty sequence without a
    // message, for null handles too.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace item_selector_proxy_test
}  // namespace filestest
