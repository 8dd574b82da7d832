// Property references: the name limit on creation, the selection of the referred object's
// properties by "refProperties", the navigation through the system version, the rows, and the
// splitting and merging of Tcl lists.
#include "PropRefFixture.h"

#include "repository/core/SplitList.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace property_reference_proxy_test {
namespace {

// Checks the splitting and merging of Tcl lists, and then the property references that use such a
// list to name properties. The list tests need no database and run without the fixture. The
// reference tests set a property called "refProperties" on a reference and a referred object on
// its test proxy, then compare the names that come out. The remaining tests cover the name limit,
// the navigation and the row, including references without a system version or without a row.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using PropertyReferenceTest = PropRefTest;

// Copies the strings into a standard vector, so that sequences can be compared with a literal list
// and printed when a test fails.
std::vector<std::string> texts(const ORB_Sequence<String>& strings) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < strings.length; ++i) all.push_back(strings[i].chars());
    return all;
}

// Blanks separate elements unless braces, quotes or a backslash keep them together, and {} stands
// for an empty element. An unclosed brace or quote fails with -1.
TEST(SplitListTest, SplitsAsTclDoes) {
    struct Case {
        const char* text;
        int result;
        std::vector<std::string> elements;
    } cases[] = {
        {"", 0, {}},
        {"   ", 0, {}},
        {"{a b} c", 0, {"a b", "c"}},
        {"{a b", -1, {}},
        {"\"a b", -1, {}},
        {"a\\ b c", 0, {"a b", "c"}},
        {"x {} y", 0, {"x", "", "y"}},
    };
    for (const Case& c : cases) {
        // The sequence starts with an old element, so each case also shows that the output is
        // replaced and not added to, even when it ends up empty or the splitting fails.
        ORB_Sequence<String> out;
        *out.at(0, 1) = String("left over");
        EXPECT_EQ(splitList(String(c.text), out), c.result) << c.text;
        EXPECT_EQ(texts(out), c.elements) << c.text;
    }
}

// Merging has to quote whatever splitting would take apart. An element with a blank or a backslash
// goes into braces and an empty one becomes {}, while an unbalanced brace or a quote inside a word
// is escaped with a backslash.
TEST(SplitListTest, AMergedListSplitsBackIntoTheSameElements) {
    struct Case {
        std::vector<std::string> elements;
        const char* merged;
    } cases[] = {
        {{}, ""},
        {{"cd", "std"}, "cd std"},
        {{"a b", "c"}, "{a b} c"},
        {{"x{y"}, "x\\{y"},
        {{"", "x"}, "{} x"},
        {{"back\\slash", "q\"uote"}, "{back\\slash} q\\\"uote"},
        {{"}{"}, "\\}\\{"},
    };
    for (const Case& c : cases) {
        ORB_Sequence<String> elements;
        // Asking for one place at the current length grows the sequence by one, so this appends.
        for (const std::string& element : c.elements) *elements.at(elements.length, 1) = String(element.c_str());
        const String merged = mergeList(elements);
        EXPECT_EQ(std::string(merged.chars()), c.merged);
        ORB_Sequence<String> back;
        EXPECT_EQ(splitList(merged, back), 0) << c.merged;
        EXPECT_EQ(texts(back), c.elements) << c.merged;
    }
}

TEST_F(PropertyReferenceTest, ANameOfEightyCharactersIsCreatedOneOfEightyOneRefused) {
    const PropertyReference fits = storedRef(std::string(80, 'n'));
    EXPECT_NE(rows("c_name", "fipropref3").find(std::string(80, 'n')), std::string::npos);
    const PropertyReference tooLong = newRef(std::string(81, 'n'));
    client.hold(level, role("owner"));
    EXPECT_EQ(tooLong.get()->create(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112221 202", "112133 203"}));
    // The one row is that of the 80-character name, so the refused creation wrote nothing.
    EXPECT_EQ(rows("count(*)", "fipropref3"), "1\n");
    // The refused reference left no right behind either: the one row counted is the right of the
    // reference that was created.
    EXPECT_EQ(rows("count(*)", "roleright3 WHERE c_object LIKE 'Ref:%'"), "1\n");
}

// The door has the properties a and c. The result follows the order of the list, so "c a" gives c
// before a, and names the door lacks are skipped, as b is in "a b". A * stands for all properties,
// so "x * y" gives a and c. A missing, empty or malformed list selects nothing.
TEST_F(PropertyReferenceTest, RefPropertiesSelectTheNamedPropertiesOfTheReferredObject) {
    insertValue(door.get()->id(), "a", "1");
    insertValue(door.get()->id(), "c", "3");
    struct Case {
        const char* refProperties;  // null: no such property
        std::vector<std::string> passed;
    } cases[] = {
        {"a b", {"a"}},
        {"c a", {"c", "a"}},
        {"x * y", {"a", "c"}},
        {nullptr, {}},
        {"", {}},
        {"{a b", {}},
    };
    client.hold(level, role("A"));
    for (const Case& c : cases) {
        const PropertyReference ref = storedRef("r");
        client.hold(level, role("A"));
        if (c.refProperties != nullptr) insertValue(ref.get()->id(), "refProperties", c.refProperties);
        refOf(ref)->referred = PropertyObject(door.get());
        EXPECT_EQ(namesOf(ref.get()->referredProperties(ConfigVersion())), c.passed)
            << (c.refProperties ? c.refProperties : "(none)") << "\n" << raisedText();
        // With a null object there is nothing to select from, so the answer is empty even where
        // the list names existing properties.
        EXPECT_EQ(namesOf(ref.get()->selectProperties(PropertyObject())), std::vector<std::string>{});
        client.clear();
        run("DELETE FROM fipropref3");
    }
}

TEST_F(PropertyReferenceTest, TheBaseAnswersNoPropertiesAndTheDateZero) {
    const PropertyReference ref = storedRef("r");
    insertValue(ref.get()->id(), "refProperties", "*");
    refOf(ref)->referred = PropertyObject(door.get());
    // The qualified call bypasses the override in the test's own class. A list of * and a referred
    // object are both set, so the empty answer can come only from the base implementation.
    EXPECT_EQ(ref.get()->PropertyReference_proxy::referredProperties(ConfigVersion()).length, 0);
    EXPECT_EQ(ref.get()->PropertyReference_proxy::referredUpdateTime(ConfigVersion()), Date(0));
}

TEST_F(PropertyReferenceTest, NavigationGoesThroughTheSystemVersion) {
    // The reference is not stored, so these answers come from the values given to the constructor.
    const PropertyReference ref = newRef("r");
    EXPECT_EQ(ref.get()->systemVersion().get(), version.get());
    EXPECT_EQ(ref.get()->project().get(), project.get());
    EXPECT_EQ(ref.get()->system().get(), system.get());
    EXPECT_EQ(ref.get()->corporate().get(), corp.get());
    EXPECT_EQ(ref.get()->securityLevel().get(), level.get());
    EXPECT_EQ(ref.get()->name(), String("r"));
    EXPECT_EQ(ref.get()->type(), String("t"));
    // Without a system version there is no project to take the table from, so the table owner is
    // passed in directly. Each step of the navigation then answers a null handle.
    const PropertyReference orphan(
        new Ref_proxy(String("o"), String("t"), SystemVersion(), TableOwner(static_cast<int>(kTableId))));
    EXPECT_TRUE(orphan.get()->systemVersion().isNull());
    EXPECT_TRUE(orphan.get()->project().isNull());
    EXPECT_TRUE(orphan.get()->system().isNull());
    EXPECT_TRUE(orphan.get()->corporate().isNull());
    EXPECT_TRUE(orphan.get()->securityLevel().isNull());
}

TEST_F(PropertyReferenceTest, TheRowCarriesNameTypeAndSystemVersionAfterTheControlledColumns) {
    const PropertyReference ref = storedRef("r", "kind");
    EXPECT_EQ(rows("c_hasacl, c_name, c_type, c_systemv", "fipropref3"),
              std::string("1|r|kind|") + version.get()->id().asString().chars() + "\n");
    // After the clearing, name and system version have to be read back from the row, which shows
    // that the columns are read in the order they were written.
    refOf(ref)->clearCache();
    EXPECT_EQ(ref.get()->name(), String("r"));
    EXPECT_EQ(ref.get()->systemVersion().get(), version.get());
}

TEST_F(PropertyReferenceTest, ANotLoadableReferenceAnswersEmpty) {
    // The identifier is new and has no row, so loading finds nothing. The accessors then answer
    // empty strings and null handles, and a caller cannot tell this from a reference with an empty
    // name by the name alone.
    const PropertyReference gone(OBID::create("Ref", kRunImplemId, kTableId));
    EXPECT_EQ(gone.get()->name(), String());
    EXPECT_EQ(gone.get()->type(), String());
    EXPECT_TRUE(gone.get()->systemVersion().isNull());
    EXPECT_TRUE(gone.get()->project().isNull());
}

}  // namespace
}  // namespace property_reference_proxy_test
}  // namespace coretest
