// Group versions, their filters and selectors: filters added (each refusal with its message),
// found exactly, listed by type and removed; file and item selectors added, found and removed;
// and the selector closure (start sets, the order of the iterations, a work item met twice, the
// files' own items) with the local and the merged engine, over the real database.
#include "tests/repository/files/GroupMembersFixture.h"

#include "tests/support/SourceSelection.h"

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_selection_test {
namespace {

// Checks how a group version keeps its filters and selectors, and how the selector engines use
// them. The first tests go through the version's own add, find and remove calls and compare the
// result with the rows in the tables. The closure tests put scripted selectors into the version's
// index instead, give them fixed answers and read from processed() which object reached which
// selector, and in what order. The local engine works with one version's start sets and selectors;
// the merged engine joins the local closures of the version and its subgroups.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using FilterType = GroupFilter::GroupFilterType;

// The helpers keep the tests short and fix the numbers used for filter types: 0 for subgroups, 1
// for files and 2 for items.
class GroupVersionSelectionTest : public GroupMembersTest {
protected:
    // A refused filter comes back as a null handle, so callers test isNull and then the raised
    // errors. The third argument of addFilter is left empty throughout.
    GroupFilter add(int type, const char* name, const char* propName = "", const char* propPattern = "") {
        return version.get()->addFilter(FilterType(type), String(name), String(""), String(propName), String(propPattern));
    }

    // A scripted selector entered in the version's index as if it had been read.
    ScriptedFileSelector* fileSelector(const char* itemType) {
        // The selector is picked by the type of the work item it is given and is made for files of
        // type text. It goes into the index only, without a row, so clearing the version's cache
        // in a closure test could lose it. The raw pointer is returned so that a test can fill in
        // answers, keyed by the id of the object to be processed.
        auto* made = new ScriptedFileSelector(version, itemType, sequenceOf({String("text")}));
        selectors.push_back(RepositoryObject(made));
        EXPECT_EQ(v()->fileSelectorIndex()->addAll(GroupFileSelector(made)), 0) << raisedText();
        return made;
    }
    // The counterpart for the other direction: picked by the type of a file, it answers with work
    // items.
    ScriptedItemSelector* itemSelector(const char* fileType) {
        auto* made = new ScriptedItemSelector(version, fileType);
        selectors.push_back(RepositoryObject(made));
        EXPECT_EQ(v()->itemSelectorIndex()->addAll(GroupItemSelector(made)), 0) << raisedText();
        return made;
    }

    // Holds a handle on each scripted selector for as long as the test runs, beside the raw
    // pointers that the tests use.
    std::vector<RepositoryObject> selectors;
};

// One filter of each of two types shows that the typed lists divide the full one. A look-up must
// match the type and the patterns with their case, so a miss is silent, and "main" can be added
// beside "Main" without counting as a duplicate.
TEST_F(GroupVersionSelectionTest, FiltersAreStoredListedByTypeAndFoundExactly) {
    const GroupFilter files = add(1, "*.c");
    const GroupFilter items = add(2, "Main");
    ASSERT_FALSE(files.isNull()) << raisedText();
    ASSERT_FALSE(items.isNull()) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3 WHERE c_groupv = '" + idText(version) + "'"), "2\n");
    EXPECT_EQ(idsOf(version.get()->filters()), idsOf({files, items}));
    EXPECT_EQ(idsOf(version.get()->fileFilters()), idsOf({files}));
    EXPECT_EQ(idsOf(version.get()->itemFilters()), idsOf({items}));
    EXPECT_EQ(version.get()->subgroupFilters().length, 0);
    EXPECT_EQ(version.get()->findFilter(FilterType(2), String("Main"), String(""), String(""), String("")), items);
    // Patterns differing in case, or a filter of another type, are other filters.
    EXPECT_TRUE(version.get()->findFilter(FilterType(2), String("main"), String(""), String(""), String("")).isNull());
    EXPECT_TRUE(version.get()->findFilter(FilterType(1), String("Main"), String(""), String(""), String("")).isNull());
    EXPECT_FALSE(add(2, "main").isNull()) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Each case raises two errors in order: first the cause, then the general 112133 from addFilter. A
// property needs both its name and its pattern, or neither; subgroup filters are refused outright.
TEST_F(GroupVersionSelectionTest, EachRefusedFilterLeavesNoRow) {
    struct Case {
        const char* name;
        int type;
        const char* propName;
        const char* propPattern;
        std::vector<std::string> lines;
    } cases[] = {
        {"a subgroup filter", 0, "", "", {"112334 219", "112133 315"}},
        {"a property name alone", 1, "colour", "", {"112256 226", "112133 315"}},
        {"a property pattern alone", 1, "", "red", {"112256 226", "112133 315"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(add(c.type, "x", c.propName, c.propPattern).isNull()) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name << "\n" << raisedText();
        ExceptionHandler::instance().clear();
    }
    // The same name "x" is accepted once the other arguments are valid, so the cases above failed
    // for their own reasons. Its repetition raises the duplicate error alone, without the general
    // one. The final count of 1 covers the whole table and so proves that no refused filter left a
    // row.
    ASSERT_FALSE(add(1, "x").isNull()) << raisedText();
    EXPECT_TRUE(add(1, "x").isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 310"})) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3"), "1\n");
}

// A filter handle is not enough to remove it: the filter must belong to the version that is asked.
// The foreign one, made on another version of the same group, is refused and its row stays; the
// version's own filter then goes from both table and list.
TEST_F(GroupVersionSelectionTest, OnlyTheVersionsOwnFiltersAreRemoved) {
    const GroupFilter own = add(1, "own");
    const GroupVersion other = owner.get()->createVersion(release, version);
    const GroupFilter foreign = other.get()->addFilter(FilterType(1), String("foreign"), String(""), String(""), String(""));
    ASSERT_FALSE(foreign.isNull()) << raisedText();
    EXPECT_EQ(version.get()->removeFilter(foreign), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112210 320"})) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3 WHERE c_id = '" + idText(foreign) + "'"), "1\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->removeFilter(own), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3 WHERE c_id = '" + idText(own) + "'"), "0\n");
    EXPECT_EQ(version.get()->filters().length, 0);
}

// File selectors are unique by item type, item selectors by file type and item type together. So
// text with module, text with class and graph with class can stand side by side, and
// findItemSelectors for text gives the first two.
TEST_F(GroupVersionSelectionTest, SelectorsAreStoredIndexedFoundAndRefusedTwice) {
    const GroupFileSelector files =
        version.get()->addFileSelector(ItemType("module"), Item::decompFiles, sequenceOf({String("text")}));
    ASSERT_FALSE(files.isNull()) << raisedText();
    const GroupItemSelector first =
        version.get()->addItemSelector(FileType("text"), ItemType("module"), ItemSelector::QualifiedType(1));
    const GroupItemSelector second =
        version.get()->addItemSelector(FileType("text"), ItemType("class"), ItemSelector::QualifiedType(1));
    const GroupItemSelector graphs =
        version.get()->addItemSelector(FileType("graph"), ItemType("class"), ItemSelector::QualifiedType(1));
    EXPECT_EQ(version.get()->findFileSelector(ItemType("module")), files);
    EXPECT_TRUE(version.get()->findFileSelector(ItemType("Module")).isNull());
    EXPECT_EQ(version.get()->findItemSelector(FileType("text"), ItemType("class")), second);
    EXPECT_EQ(idsOf(version.get()->findItemSelectors(FileType("text"))), idsOf({first, second}));
    EXPECT_EQ(version.get()->findItemSelectors(FileType("none")).length, 0);
    EXPECT_EQ(idsOf(version.get()->itemSelectors()), idsOf({first, second, graphs}));
    EXPECT_TRUE(raised().empty()) << raisedText();
    // Refused although the file types differ from those of the first selector, as the item type
    // module is already taken. The file types are no part of the key.
    EXPECT_TRUE(version.get()->addFileSelector(ItemType("module"), Item::decompFiles, sequenceOf({String("x")})).isNull());
    EXPECT_TRUE(
        version.get()->addItemSelector(FileType("text"), ItemType("class"), ItemSelector::QualifiedType(1)).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 330", "112172 340"})) << raisedText();
    // Read afresh, the rows give the same selectors.
    version.get()->clearCache();
    EXPECT_EQ(idsOf(version.get()->fileSelectors()), idsOf({files}));
    EXPECT_EQ(rows("COUNT(*)", "grpitsel3"), "3\n");
}

// A file selector needs the decomposition into files, without the systems' one, and at least one
// file type. Each case breaks one of these conditions and must raise a single error, leaving
// neither a row nor an entry in the list.
TEST_F(GroupVersionSelectionTest, AFileSelectorWithoutDecompositionOrFileTypesIsNotMade) {
    struct Case {
        const char* name;
        int flags;
        ORB_Sequence<String> types;
    } cases[] = {
        {"no decomposition", 0, sequenceOf({String("text")})},
        {"the systems' decomposition", Item::decompSystems | Item::decompFiles, sequenceOf({String("text")})},
        {"no file type", Item::decompFiles, ORB_Sequence<String>()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            version.get()->addFileSelector(ItemType("module"), Item::DecompositionFlags(c.flags), c.types).isNull())
            << c.name;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112133 335"})) << c.name << "\n" << raisedText();
        ExceptionHandler::instance().clear();
    }
    EXPECT_EQ(rows("COUNT(*)", "grpfisel3"), "0\n");
    EXPECT_EQ(version.get()->fileSelectors().length, 0);
}

// Both versions get a selector with the same file and item type, so the keys alone cannot tell
// them apart. Removal by handle must therefore check which version the selector belongs to, and
// leave the foreign row in place.
TEST_F(GroupVersionSelectionTest, ASelectorIsRemovedOnlyByItsOwnVersion) {
    const GroupItemSelector own =
        version.get()->addItemSelector(FileType("text"), ItemType("module"), ItemSelector::QualifiedType(1));
    const GroupVersion other = owner.get()->createVersion(release, version);
    const GroupItemSelector foreign =
        other.get()->addItemSelector(FileType("text"), ItemType("module"), ItemSelector::QualifiedType(1));
    ASSERT_FALSE(foreign.isNull()) << raisedText();
    EXPECT_EQ(version.get()->removeItemSelector(foreign), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112155 350"})) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpitsel3 WHERE c_id = '" + idText(foreign) + "'"), "1\n");
    ExceptionHandler::instance().clear();
    // By keys without such a selector: refused without a word.
    EXPECT_EQ(version.get()->removeFileSelector(ItemType("unknown")), -1);
    EXPECT_EQ(version.get()->removeItemSelector(FileType("text"), ItemType("unknown")), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(version.get()->removeItemSelector(FileType("text"), ItemType("module")), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpitsel3 WHERE c_id = '" + idText(own) + "'"), "0\n");
    EXPECT_EQ(version.get()->itemSelectors().length, 0);
    // The handle still exists after the selector is gone, but the version no longer lists it, so
    // it is refused in the same way as a foreign one.
    EXPECT_EQ(version.get()->removeItemSelector(own), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112155 350"})) << raisedText();
}

// Selectors alone select nothing. The version has neither explicit files nor filters, so although
// sv holds a version of doc, no object enters the closure and both engines finish without calling
// a selector or raising an error.
TEST_F(GroupVersionSelectionTest, WithoutStartSetsNoSelectorRuns) {
    fileSelector("module");
    itemSelector("text");
    heldVersion(storedFile("doc"));
    EXPECT_EQ(version.get()->localSelectorEngine(sv, context).length, 0);
    EXPECT_EQ(version.get()->selectorEngine(sv, context).length, 0);
    EXPECT_TRUE(processed().empty());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Follows one round trip. The item filter picks start, the file selector turns it into found, and
// the item selector turns found into derived and start again. Since start has been met already,
// the closure ends with three objects and two selector calls.
TEST_F(GroupVersionSelectionTest, StartItemsGoToTheFileSelectorsFirstAndTheirFilesToTheItemSelectors) {
    const WorkItem start = workItem("start");
    svProxy->itemsDefined = sequenceOf({start});
    filterRow(version, 2, "start");
    ScriptedFileSelector* files = fileSelector("module");
    ScriptedItemSelector* items = itemSelector("text");
    const FileVersion found = heldVersion(storedFile("found"));
    const WorkItem derived = workItem("derived", "class");
    // The answers are keyed by the id of the object handed in. Returning start from the second
    // selector closes a loop, which would not end if the engine did not remember what it had met.
    files->answers[idText(start)] = sequenceOf({found});
    items->answers[idText(found)] = sequenceOf({derived, start});
    const ORB_Sequence<RepositoryObject> closure = version.get()->localSelectorEngine(sv, context);
    EXPECT_EQ(processed(), (std::vector<std::string>{"file start", "item found"}));
    ASSERT_EQ(closure.length, 3) << raisedText();
    // Every work item before the first file version.
    EXPECT_EQ(idsOf(sequenceOf({closure[0], closure[1]})), idTexts({start.get()->id(), derived.get()->id()}));
    EXPECT_EQ(closure[2].get()->id(), found.get()->id());
    // The derived item has no file selector of its type, and start is not processed again.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The work item defined for a file's own item enters the result beside the file's version. The
// module selector is there to show that such an item is not passed on: processed() must stay
// empty.
TEST_F(GroupVersionSelectionTest, AFilesOwnItemJoinsTheResultWithoutReachingAFileSelector) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    const FileVersion docVersion = heldVersion(doc);
    const WorkItem own = workItem("doc");
    // Scripts the definition that sv gives for the item of doc; the engine finds the work item by
    // way of the file.
    svProxy->definitions[idText(doc.get()->item())] = own;
    fileSelector("module");
    const ORB_Sequence<RepositoryObject> closure = version.get()->localSelectorEngine(sv, context);
    EXPECT_EQ(idsOf(closure), idTexts({own.get()->id(), docVersion.get()->id()}));
    EXPECT_TRUE(processed().empty()) << processed().front();
    // The same closure is delivered here as two id sets, one for files and one for items, with a
    // status as the return value. A null system version gives -1 and an error.
    OBIDSet files;
    OBIDSet items;
    EXPECT_EQ(version.get()->collectSelected(sv, context, files, items), 0);
    EXPECT_TRUE(files.contains(docVersion.get()->id()));
    EXPECT_TRUE(items.contains(own.get()->id()));
    EXPECT_EQ(version.get()->collectSelected(SystemVersion(), context, files, items), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
}

// Each version's closure is worked out with its own selectors and only the results are joined. The
// file doc belongs to both versions and aux to sub alone, so the merged result is the versions of
// doc and aux.
TEST_F(GroupVersionSelectionTest, TheEngineMergesTheLocalClosuresOfTheSubgroups) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    const FileVersion docVersion = heldVersion(doc);
    // Without subgroups the two engines must agree. The item selector is added only after this
    // line, since these runs would otherwise leave their own entries in processed().
    EXPECT_EQ(idsOf(version.get()->selectorEngine(sv, context)), idsOf(version.get()->localSelectorEngine(sv, context)));
    svProxy->hold(version);
    const GroupVersion sub = heldGroupVersion("sub");
    subgroupRow(version, sub.get()->group());
    const File aux = storedFile("aux");
    ASSERT_EQ(sub.get()->addExplicitFile(aux), 0) << raisedText();
    ASSERT_EQ(sub.get()->addExplicitFile(doc), 0) << raisedText();
    const FileVersion auxVersion = heldVersion(aux);
    // This version's selectors do not reach the subgroup's files.
    itemSelector("text");
    const ORB_Sequence<RepositoryObject> merged = version.get()->selectorEngine(sv, context);
    EXPECT_EQ(idsOf(merged), idTexts({docVersion.get()->id(), auxVersion.get()->id()}));
    // One entry proves two things: aux, reached through sub, was not given to this version's
    // selector, and doc was processed once although both versions contain it.
    EXPECT_EQ(processed(), (std::vector<std::string>{"item doc"}));
    // The context is required as well as the system version; a null one gives an empty result and
    // an error.
    EXPECT_EQ(version.get()->selectorEngine(sv, ConfigVersion()).length, 0);
    EXPECT_EQ(raisedNumbers().back(), 112173) << raisedText();
}

}  // namespace
}  // namespace group_version_selection_test
}  // namespace grouprecordtest
