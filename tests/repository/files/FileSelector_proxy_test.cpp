// File selectors: a new selector's identity, the texts of its flags, file types and name, its
// key in an index by item type, its image and ORB rows, and the selection of one work item's
// file versions through the item finder, over the neutral doubles of items, work items and
// system versions.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "orb/HandleKeyTraits.h"
#include "orb/ProcessImplemId.h"
#include "repository/files/FileSelector_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "repository/version/WorkItem_proxy.h"
#include "templates/AutoIndex.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_selector_proxy_test {

namespace {

using namespace repositorytest;

// This run's implementation id, under which new selectors are made.
const implemId_t kThisRun = makeImplemId(4, 7);

// The row operations the doubles leave alone.
#define SELECTOR_TEST_NOT_STORED(table)                   \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

// An item with no project and no parent, so that its type is the one thing a test varies. The
// selector compares that type with its own.
class ItemD : public Item_proxy {
public:
    // The virtual base RepositoryObject_proxy is constructed by the most derived class, so it has
    // to be named here with the identifier and the present state. The same identifier goes to
    // Item_proxy, and the two must agree.
    ItemD(uint32_t sequence, const char* type)
        : RepositoryObject_proxy(idOf("Item", sequence), kPresent),
          Item_proxy(idOf("Item", sequence), Project(), Item(), String("item"), ItemType(type)) {}
    SELECTOR_TEST_NOT_STORED("item3")
};

// A work item tied to the item it is given. That item may be null, which one test uses to check a
// work item without an item.
class WorkItemD : public WorkItem_proxy {
public:
    WorkItemD(uint32_t sequence, const Item& item)
        : RepositoryObject_proxy(idOf("WorkItem", sequence), kPresent),
          WorkItem_proxy(idOf("WorkItem", sequence), ItemKeeper(), item, Item::PhaseScope, 0, 0) {}
    SELECTOR_TEST_NOT_STORED("wrkitem3")
};

// Serves only as an identity: the finder hands it out as its current context, and a test checks
// that the same handle comes back in the question.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    explicit ContextD(uint32_t sequence) : ORB_proxy(idOf("ConfigVersion", sequence), kPresent) {}
    SELECTOR_TEST_NOT_STORED("configv3")
};

// A file version known by its identifier alone, enough to tell which of the finder's results
// reached the caller and in what order.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(uint32_t sequence) : ORB_proxy(idOf("FileVersion", sequence), kPresent) {}
    SELECTOR_TEST_NOT_STORED("filev3")
};

// A system version in a context whose item finder records what it is asked, fills the result
// sequences it is given and answers a set result.
class FinderD : public TestSystemVersion {
public:
    // The sequence number sets the identity. The context is fixed here and later returned by
    // currentContext, which is how a selector under test learns which context to pass on.
    FinderD(uint32_t sequence, const ConfigVersion& context)
        : ORB_proxy(idOf("SystemVersion", sequence), kPresent), context_(context) {}
    SELECTOR_TEST_NOT_STORED("systemv3")
    ConfigVersion currentContext() override { return context_; }
    // The question is recorded before the results are assigned, because both sequences are
    // references to the caller's own and their lengths on entry would be lost afterwards. The
    // results are filled whatever the answer is, so a caller that ignores a failing answer would
    // show up with files in hand.
    int getDecompositions(const Item& item, const ConfigVersion& context, Item::DecompositionFlags flags,
                          const ORB_Sequence<String>& fileTypes, ORB_Sequence<SystemVersion>& systems,
                          ORB_Sequence<FileVersion>& files) override {
        asked.push_back({item, context, flags, fileTypes, systems.length, files.length});
        systems = foundSystems;
        files = foundFiles;
        return answer;
    }

    // One question as it arrived. The arguments are kept by value, since the references end with
    // the call; the last two fields are the lengths the result sequences had on entry, not their
    // contents.
    struct Asked {
        Item item;
        ConfigVersion context;
        int flags;
        ORB_Sequence<String> fileTypes;
        int32_t systemsGiven;
        int32_t filesGiven;
    };
    std::vector<Asked> asked;
    ORB_Sequence<SystemVersion> foundSystems;
    ORB_Sequence<FileVersion> foundFiles;
    // Returned as it stands by each call: 0 lets the selector take the files, and the failure test
    // sets -1.
    int answer = 0;

private:
    ConfigVersion context_;
};

// Appends by asking for the element at the current length, which extends the sequence by one. For
// "cd" and "std" the positions written are 0 and then 1, and the length ends at 2.
ORB_Sequence<String> strings(const std::vector<const char*>& texts) {
    ORB_Sequence<String> all;
    for (const char* text : texts) *all.at(all.length, 1) = String(text);
    return all;
}

// Copies into standard strings so that an expectation compares characters and prints readable
// texts when it fails.
std::vector<std::string> texts(const ORB_Sequence<String>& strings) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < strings.length; ++i) all.push_back(strings[i].chars());
    return all;
}

class FileSelectorTest : public RepositoryTest {
protected:
    // New selectors take their implementation id from the global theImplemId, so it is replaced
    // for the test. The old value is saved first, after the base set-up has run.
    void SetUp() override {
        RepositoryTest::SetUp();
        previousImplemId = theImplemId;
        theImplemId = kThisRun;
    }
    // Undoes the set-up in reverse, putting the global back before the base fixture goes down, so
    // that later tests do not run under this id.
    void TearDown() override {
        theImplemId = previousImplemId;
        RepositoryTest::TearDown();
    }

    // The flags come as a plain int so that tests can also pass bits without a name, such as 0x1
    // or 0x20; the cast hands them on unchanged.
    static FileSelector selector(const char* itemType, int flags, const std::vector<const char*>& fileTypes) {
        return FileSelector(new FileSelector_proxy(String(itemType), static_cast<Item::DecompositionFlags>(flags),
                                                   strings(fileTypes)));
    }

    implemId_t previousImplemId = 0;
};

TEST_F(FileSelectorTest, ANewSelectorIsAPresentObjectOfThisProcessWithoutTables) {
    const FileSelector made = selector("class", 2, {"cd"});
    const OBID& id = made.get()->id();
    EXPECT_STREQ(id.className.chars(), "FileSelector");
    EXPECT_EQ(id.implemId, kThisRun);
    EXPECT_EQ(id.extra, 0u);
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(FileSelector(id), made);
    EXPECT_EQ(made.get()->itemType(), String("class"));
    EXPECT_EQ(made.get()->castTo(typeid(FileSelector_proxy)), static_cast<void*>(made.get()));
    // castTo answers an untyped pointer, so the expected value must first be converted to the
    // base. Converting straight to void* would give the address of the whole object, which can
    // differ from that of its base part.
    EXPECT_EQ(made.get()->castTo(typeid(ORB_proxy)), static_cast<void*>(static_cast<ORB_proxy*>(made.get())));
    EXPECT_EQ(made.get()->typeId(), typeid(FileSelector_proxy));

    // One made for an identifier holds no rule yet.
    const FileSelector unread(idOf("FileSelector", 3));
    ASSERT_FALSE(unread.isNull());
    EXPECT_EQ(unread.get()->itemType(), String());
    EXPECT_EQ(unread.get()->joinedFileTypes(), String());
    EXPECT_EQ(unread.get()->decompFlagBits(), 0);
}

// The bits read 0x2 files, 0x4 components, 0x8 parents and 0x10 leafs. A bit outside these adds
// neither a word nor a blank: 0x20 | 0x4 reads "decompComponents", while the stored bits remain
// 0x24.
TEST_F(FileSelectorTest, TheFlagsAreNamedInBitOrderWithoutATrailingBlank) {
    struct Case {
        int flags;
        const char* names;
    } cases[] = {
        {0x2 | 0x8, "decompFiles decompParents"},
        {0x10, "decompLeafs"},
        {0x4, "decompComponents"},
        {0x10 | 0x8 | 0x4 | 0x2, "decompFiles decompComponents decompParents decompLeafs"},
        {0, ""},
        {0x20, ""},
        {0x1, ""},
        {0x20 | 0x4, "decompComponents"},
    };
    for (const Case& c : cases) {
        const FileSelector made = selector("class", c.flags, {});
        EXPECT_EQ(made.get()->decompFlags(), String(c.names)) << c.flags;
        // Unnamed bits are kept.
        EXPECT_EQ(made.get()->decompFlagBits(), c.flags);
    }
}

TEST_F(FileSelectorTest, TheFileTypesAreJoinedWithSingleBlanks) {
    struct Case {
        std::vector<const char*> types;
        const char* joined;
    } cases[] = {
        {{"t1", "t2", "t3"}, "t1 t2 t3"},
        {{"cd", "std", "ads"}, "cd std ads"},
        {{"only"}, "only"},
        {{}, ""},
        // A blank goes in only after a text that is not empty.
        {{"", "x"}, "x"},
    };
    for (const Case& c : cases) {
        const FileSelector made = selector("class", 2, c.types);
        EXPECT_EQ(made.get()->joinedFileTypes(), String(c.joined)) << c.joined;
        // The full name must be built from the same parts as the static function gets: flags 2
        // read "decompFiles", and the types are joined in the order given.
        EXPECT_EQ(made.get()->fullName(),
                  FileSelector_proxy::makeFullName(String("class"), String("decompFiles"), strings(c.types)));
    }
}

TEST_F(FileSelectorTest, TheNameStartsWithTheNumberZero) {
    EXPECT_EQ(FileSelector_proxy::makeFullName(String("class"), String("decompFiles decompLeafs"),
                                              strings({"cd", "std"})),
              String("File selector 0: items of type 'class', decompositions 'decompFiles decompLeafs', "
                     "file types 'cd std'"));
    // Empty flags and an empty type list keep their quotes, so the wording of the name stays the
    // same.
    EXPECT_EQ(selector("module", 0, {}).get()->fullName(),
              String("File selector 0: items of type 'module', decompositions '', file types ''"));
}

TEST_F(FileSelectorTest, AnIndexByItemTypeFindsTheSelector) {
    const FileSelector classes = selector("class", 2, {"cd"});
    const FileSelector modules = selector("module", 8, {"std"});
    AutoIndex<FileSelector, String> index(&FileSelector_proxy::itemTypeKey);
    ASSERT_EQ(index.add(classes), 0);
    ASSERT_EQ(index.add(modules), 0);
    EXPECT_EQ(index.find(String("module")), modules);
    EXPECT_EQ(index.find(String("class")), classes);
    EXPECT_TRUE(index.find(String("other")).isNull());
    // The key function answers a pointer, and a null handle has no key instead of an empty one.
    EXPECT_EQ(FileSelector_proxy::itemTypeKey(FileSelector()), nullptr);
    // A second selector of an item type is refused.
    EXPECT_NE(index.add(selector("class", 4, {})), 0);
    // Only the refused add raises an error. The lookup of "other" before it found nothing and left
    // no number behind.
    EXPECT_EQ(numbers(), std::vector<int>{112092});
}

TEST_F(FileSelectorTest, TheImageHoldsTheItemTypeAndTheJoinedFileTypes) {
    const char* const kGolden = "tests/repository/golden/files.images";
    EXPECT_EQ(imageHex(selector("class", 2, {"diagram", "code"}).get()), goldenHex(kGolden, "fileselector"));
    EXPECT_EQ(imageHex(selector("class", 2, {}).get()), goldenHex(kGolden, "fileselector-notypes"));
}

TEST_F(FileSelectorTest, TheOrbRowsReachTheSelector) {
    const FileSelector made = selector("class", 0x2 | 0x10, {"cd"});
    // Row 1 answers the flag names as text: 0x2 | 0x10 gives the files and leafs words.
    const Reply named = call("FileSelector", 1, made.get()->id());
    ASSERT_TRUE(named.errors.empty());
    String flags;
    named.decoder()->stream() >> flags;
    EXPECT_EQ(flags, String("decompFiles decompLeafs"));

    // Nil arguments arrive as null handles, which select nothing.
    const Reply selected = call("FileSelector", 2, made.get()->id(),
                                [](ORB_ostream& s) { s << WorkItem() << SystemVersion(); });
    // Both arguments are null but just one error arrives, so the selection stops at the first null
    // it meets. The reply still carries a count, which the caller can read.
    EXPECT_EQ(selected.errors, std::vector<int>{112173});
    // Starts at -1 so that a count that was never read cannot pass for the expected 0.
    int32_t count = -1;
    selected.decoder()->stream() >> count;
    EXPECT_EQ(count, 0);
}

class FileSelectorProcessTest : public FileSelectorTest {
protected:
    // The order follows the dependencies: the finder needs the context, and the work item needs
    // its item. The finder is then loaded with two file versions and one system version, itself,
    // so that a successful call has something to return.
    void SetUp() override {
        FileSelectorTest::SetUp();
        context = ConfigVersion(new ContextD(1));
        finderProxy = new FinderD(2, context);
        finder = SystemVersion(finderProxy);
        classItem = Item(new ItemD(3, "class"));
        declared = WorkItem(new WorkItemD(4, classItem));
        *finderProxy->foundFiles.at(0, 1) = FileVersion(new FileVersionD(5));
        *finderProxy->foundFiles.at(1, 1) = FileVersion(new FileVersionD(6));
        *finderProxy->foundSystems.at(0, 1) = finder;
    }
    // The finder's own result sequence holds a handle to the finder, so the sequences are emptied
    // before the finder's handle is dropped. This has to go through finderProxy while the finder
    // is still held. The base fixture comes last, after the handles are cleared.
    void TearDown() override {
        finderProxy->asked.clear();
        finderProxy->foundFiles = ORB_Sequence<FileVersion>();
        finderProxy->foundSystems = ORB_Sequence<SystemVersion>();
        declared = WorkItem();
        classItem = Item();
        finder = SystemVersion();
        context = ConfigVersion();
        FileSelectorTest::TearDown();
    }

    ConfigVersion context;
    // The same object as the handle finder, kept under its concrete type so that tests can set its
    // answer and read what it was asked. Use it only while finder still holds the object.
    FinderD* finderProxy = nullptr;
    SystemVersion finder;
    Item classItem;
    WorkItem declared;
};

TEST_F(FileSelectorProcessTest, AWorkItemOfTheItemTypeGetsTheFileVersionsTheFinderFinds) {
    // Another buffer with the same characters.
    const FileSelector made = selector(std::string("cla").append("ss").c_str(), 0x2 | 0x20, {"cd", "std"});
    const ORB_Sequence<FileVersion> found = made.get()->process(declared, finder);
    // Asserted rather than expected, because the next lines index the result.
    ASSERT_EQ(found.length, 2);
    EXPECT_EQ(found[0], finderProxy->foundFiles[0]);
    EXPECT_EQ(found[1], finderProxy->foundFiles[1]);
    ASSERT_EQ(finderProxy->asked.size(), 1u);
    const FinderD::Asked& asked = finderProxy->asked[0];
    EXPECT_EQ(asked.item, classItem);
    EXPECT_EQ(asked.context, context);
    // The unnamed bit 0x20 travels to the finder together with 0x2, so the selector passes its
    // flags on unfiltered.
    EXPECT_EQ(asked.flags, 0x2 | 0x20);
    EXPECT_EQ(texts(asked.fileTypes), (std::vector<std::string>{"cd", "std"}));
    // Both results start empty.
    EXPECT_EQ(asked.systemsGiven, 0);
    EXPECT_EQ(asked.filesGiven, 0);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(FileSelectorProcessTest, AWorkItemOfAnotherItemTypeSelectsNothingWithoutAskingTheFinder) {
    // The types must match exactly: a different case, a trailing blank and an empty type each fail
    // to match "class".
    for (const char* type : {"module", "Class", "class ", ""}) {
        EXPECT_EQ(selector(type, 2, {"cd"}).get()->process(declared, finder).length, 0) << type;
    }
    const WorkItem withoutItem(new WorkItemD(7, Item()));
    // An empty item type does not match a work item without an item, so a missing item is not
    // treated as an item of empty type.
    EXPECT_EQ(selector("", 2, {"cd"}).get()->process(withoutItem, finder).length, 0);
    EXPECT_TRUE(finderProxy->asked.empty());
    EXPECT_TRUE(numbers().empty());
}

// The finder still fills in its two file versions here, so an empty result shows that the selector
// drops them on a negative answer. It asks once and does not retry.
TEST_F(FileSelectorProcessTest, AFailingFinderSelectsNothing) {
    finderProxy->answer = -1;
    EXPECT_EQ(selector("class", 2, {"cd"}).get()->process(declared, finder).length, 0);
    EXPECT_EQ(finderProxy->asked.size(), 1u);
}

TEST_F(FileSelectorProcessTest, ANullWorkItemOrSystemVersionSelectsNothing) {
    const FileSelector made = selector("class", 2, {"cd"});
    EXPECT_EQ(made.get()->process(WorkItem(), finder).length, 0);
    EXPECT_EQ(made.get()->process(declared, SystemVersion()).length, 0);
    EXPECT_TRUE(finderProxy->asked.empty());
    // Each call raises its own error under the same number, so the texts below tell which argument
    // was null, in the order of the calls.
    ASSERT_EQ(numbers(), (std::vector<int>{112173, 112173}));
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("WorkItem no longer exists"), std::string::npos);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find("SystemVersion no longer exists"), std::string::npos);
}

}  // namespace

}  // namespace file_selector_proxy_test
