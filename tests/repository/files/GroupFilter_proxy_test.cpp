// Group filters: their row, its restore by the table engine and its mandatory group version,
// the refusals before a row is written, the type texts and full names, the glob matching of
// names, types and property values, and the three kinds of members matched, over the real
// database and the doubles of the group fixture.
#include "GroupFixture.h"

#include "repository/files/GroupFilter_proxy.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace groupstest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_filter_proxy_test {
namespace {

// Held for its initializer alone: the environment must be registered during static initialization,
// before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using FilterType = GroupFilter::GroupFilterType;

// The patterns of a filter: name, type, property name, property pattern.
struct Patterns {
    const char* name;
    const char* type;
    const char* propName;
    const char* propPattern;
};

// Supplies one group version as owner of the filters, and builders for the three kinds of members
// that match() accepts. The members and most filters live only in memory, since matching works on
// the values given to the constructors; the tests about rows go through "grpfilter3" or a restored
// dump.
class GroupFilterTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        config = Config(new ConfigD());
        version = newVersion(group, config, "1", false);
    }
    void TearDown() override {
        // Released before the base class tears down, the version ahead of the configuration it was
        // made with.
        version = GroupVersion();
        config = Config();
        GroupTest::TearDown();
    }

    // A new filter of the fixture's group version, not yet stored.
    GroupFilter newFilter(int type, const Patterns& p) {
        // The type is a plain number in the tests: 0 for subgroups, 1 for files, 2 for items.
        return GroupFilter(new GroupFilter_proxy(version, static_cast<FilterType>(type), String(p.name),
                                                 String(p.type), String(p.propName), String(p.propPattern)));
    }

    // A "grpfilter3" row written directly.
    void insertFilterRow(const OBID& id, const OBID& owner, int type, const Patterns& p) {
        // The row is written without insertRow(), so its checks do not apply; the test of a
        // missing group version depends on that to store a nil owner.
        DatabaseObject row = testsupport::DescribedRow(&GroupFilter_proxy::describeColumns)
                                 .set("c_id", id)
                                 .set("c_groupv", owner)
                                 .set("c_fltrtype", type)
                                 .set("c_namepat", p.name)
                                 .set("c_typepat", p.type)
                                 .set("c_propname", p.propName)
                                 .set("c_proppat", p.propPattern)
                                 .row();
        theDatabase().newInsert();
        theDatabase().insertInto("grpfilter3");
        theDatabase().insertRow(row);
        // On failure this returns from the helper only, and the test that called it goes on.
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // A version of a file of that qualified name and type, with the property p set to value
    // unless value is null.
    FileVersion fileVersion(const char* qualifiedName, const char* type, const char* value = nullptr) {
        // The raw pointer is kept because the properties belong to the double, while the handle
        // created next holds the object. An empty string as value still sets the property; only a
        // null pointer leaves it out, and the last test relies on the difference.
        auto* made = new FileVersionD(File(new FileD(qualifiedName, type)));
        const FileVersion handle(made);
        if (value != nullptr) made->properties.setProperty("p", value);
        return handle;
    }

    // A group version of a new group of that name, with the property p set to value unless
    // value is null.
    GroupVersion groupVersion(const char* name, const char* value = nullptr) {
        const GroupVersion made = newVersion(newGroup(name), config, "1", false);
        // newVersion() returns a handle of the general type, so the cast is needed to reach the
        // properties of the double.
        auto* double_ = dynamic_cast<GroupVersionD*>(made.get());
        if (value != nullptr) double_->properties.setProperty("p", value);
        return made;
    }

    // A work item of the item name qualified by "a", of that type.
    WorkItem workItem(const char* name, const char* type) {
        // The qualifier has a null parent, which makes it the top of the name: an item "b.c" below
        // it has the qualified name "a/b.c".
        const Item qualifier(new Item_proxy(OBID::create("Item", kRunImplemId, kTableId), project, Item(),
                                            String("a"), ItemType("Package")));
        const Item item(new Item_proxy(OBID::create("Item", kRunImplemId, kTableId), project, qualifier, String(name),
                                       ItemType(type)));
        return WorkItem(new WorkItemD(item));
    }

    Config config;
    GroupVersion version;
};

TEST_F(GroupFilterTest, ItsRowIsTheGroupVersionTheTypeAndTheFourPatterns) {
    // The type is stored under the same type number, 11, as the flags of a file selector, and the
    // four patterns under 5. Order counts in the comparison.
    EXPECT_EQ(layoutOf(&GroupFilter_proxy::describeColumns), (std::vector<std::string>{"c_id 1", "c_groupv 1", "c_fltrtype 11", "c_namepat 5",
                                                         "c_typepat 5", "c_propname 5", "c_proppat 5"}));
    EXPECT_STREQ(GroupFilter_proxy::tableBaseName(), "grpfilter");
}

TEST_F(GroupFilterTest, EachTypeHasItsText) {
    // Only 0 to 2 are real kinds. The value 3, used for an unknown type, and values outside the
    // enumeration, such as 7 and -1, share one text instead of failing.
    const std::pair<int, const char*> cases[] = {{0, "subgroup"}, {1, "file"},    {2, "item"},
                                                 {3, "unknown"},  {7, "unknown"}, {-1, "unknown"}};
    for (const auto& [type, text] : cases) {
        EXPECT_EQ(GroupFilter_proxy::typeText(static_cast<FilterType>(type)), String(text)) << type;
    }
}

TEST_F(GroupFilterTest, ANewFilterIsStoredInItsGroupVersionsTablesAndReadBack) {
    const GroupFilter filter = newFilter(1, {"*.c", "c", "p", "v*"});
    GroupFilter_proxy* f = filter.get();
    EXPECT_STREQ(f->id().className.chars(), "GroupFilter");
    // The filter is given no table of its own: the number in its new id leads to "grpfilter3", and
    // project and table owner are likewise reached without being passed in.
    EXPECT_EQ(f->id().extra, kTableId);
    EXPECT_EQ(f->tableName(), String("grpfilter3"));
    EXPECT_EQ(f->project(), project);
    EXPECT_EQ(f->tableOwner(), project.get()->tableOwner());
    ASSERT_EQ(f->insertRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_groupv, c_fltrtype, c_namepat, c_typepat, c_propname, c_proppat", "grpfilter3"),
              std::string(version.get()->id().asString().chars()) + "|1|*.c|c|p|v*\n");
    // From here on the values must come from the table. The getters fetch by themselves, even
    // through the raw pointer: filterType() finds the state not fetched and reads the row, which
    // also fills the patterns checked after it.
    f->clearCache();
    EXPECT_EQ(f->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<int>(f->filterType()), 1);
    EXPECT_EQ(f->namePattern(), String("*.c"));
    EXPECT_EQ(f->typePattern(), String("c"));
    EXPECT_EQ(f->propName(), String("p"));
    EXPECT_EQ(f->propPattern(), String("v*"));
    EXPECT_EQ(f->groupVersion(), version);
    EXPECT_EQ(f->fullName(), String("Group filter of kind file: names '*.c', types 'c', property 'p' matching 'v*'"));
    EXPECT_EQ(f->deleteRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "grpfilter3"), "");
}

TEST_F(GroupFilterTest, ClearingForgetsEverythingTheRowHeld) {
    // insertRow() is left out on purpose. With no row to read back, a value that survived
    // clearCache() would show up in the checks below.
    const GroupFilter filter = newFilter(2, {"n", "t", "p", "v"});
    filter.get()->clearCache();
    // The row was never written: what the filter held is gone, and nothing comes back.
    EXPECT_EQ(filter.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<int>(filter.get()->filterType()), GroupFilter_proxy::kUnknownType);
    // The failed read has raised messages, which are dropped here so that they do not linger.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(filter.get()->namePattern(), String());
    EXPECT_TRUE(filter.get()->groupVersion().isNull());
}

TEST_F(GroupFilterTest, AFilterOfAMissingRowAnswersTypeThreeAndEmptyTexts) {
    const GroupFilter filter(OBID::create("GroupFilter", kRunImplemId, kTableId));
    ASSERT_FALSE(filter.isNull());
    // Making the handle reads nothing; the row is first looked for by filterType() on the next
    // line, which raises the single message 112173.
    EXPECT_EQ(filter.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<int>(filter.get()->filterType()), GroupFilter_proxy::kUnknownType);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(filter.get()->fullName(), String());
    EXPECT_EQ(filter.get()->namePattern(), String());
    EXPECT_EQ(filter.get()->propPattern(), String());
    EXPECT_TRUE(filter.get()->groupVersion().isNull());
    EXPECT_TRUE(filter.get()->project().isNull());
}

TEST_F(GroupFilterTest, InsertingRefusesSubgroupFiltersAndHalfPropertyTests) {
    // The refusals concern storing only: a filter of type 0 can still match in memory, as the
    // group version test shows. Property name and pattern must be both set or both empty, so "p"
    // with "" fails just as "" with "v" does.
    const struct {
        const char* name;
        int type;
        Patterns patterns;
        std::string line;
    } cases[] = {
        {"a subgroup filter", 0, {"g*", "", "", ""}, "112334 219"},
        {"a property name without a pattern", 1, {"", "", "p", ""}, "112256 226"},
        {"a pattern without a property name", 2, {"", "", "", "v"}, "112256 226"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newFilter(c.type, c.patterns).get()->insertRow(), -1) << c.name;
        // Unlike a file selector, a filter explains its refusal: each case raises exactly one
        // message.
        EXPECT_EQ(raisedLines(), std::vector<std::string>{c.line}) << c.name << "\n" << raisedText();
        // Without this, the messages of one case would be counted in the next.
        ExceptionHandler::instance().clear();
    }
    EXPECT_EQ(rows("c_id", "grpfilter3"), "");
}

TEST_F(GroupFilterTest, PatternsMatchTheWholeTextCaseSensitively) {
    // The filter's own patterns play no part here, as stringMatch() gets both texts as arguments.
    const GroupFilter filter = newFilter(1, {"", "", "", ""});
    // A pattern has to cover the whole value, so "a" does not match "ab". The star also crosses a
    // slash: "*.c" takes "a/b.c". A range works in either direction, [z-a] accepting the same "m"
    // as [a-z], and a backslash makes the star literal. An empty pattern matches only an empty
    // value here; match() treats empty name and type patterns differently.
    const struct {
        const char* value;
        const char* pattern;
        int matches;
    } cases[] = {
        {"a/b.c", "*.c", 1},
        {"a/b.C", "*.c", 0},
        {"a/b.cc", "*.c", 0},
        {"m", "[a-z]", 1},
        {"m", "[z-a]", 1},
        {"M", "[z-a]", 0},
        {"*", "\\*", 1},
        {"x", "\\*", 0},
        {"ab", "a", 0},
        {"ab", "?", 0},
        {"ab", "a?", 1},
        {"", "*", 1},
        {"", "", 1},
        {"a", "", 0},
        // "é" in UTF-8 is one character, and so is the Latin-1 byte of it.
        {"\xc3\xa9", "?", 1},
        {"\xe9", "?", 1},
        {"\xe9x", "??", 1},
        {"\xe9x", "?", 0},
        {"\xe9", "\xe9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.get()->stringMatch(String(c.value), String(c.pattern)), c.matches)
            << "'" << c.value << "' against '" << c.pattern << "'";
    }
}

TEST_F(GroupFilterTest, FileVersionsPassByQualifiedNameTypeAndProperty) {
    // An empty name or type pattern lets everything pass, and an empty property name switches the
    // property test off. A property that is not set fails even against "*", although "*" matches
    // an empty value: absent and empty are not the same.
    const struct {
        const char* name;
        Patterns patterns;
        FileVersion member;
        int matches;
    } cases[] = {
        {"empty patterns", {"", "", "", ""}, fileVersion("a/b.x", "t"), 1},
        {"a name ending as the pattern", {"*.c", "", "", ""}, fileVersion("a/b.c", "t"), 1},
        {"a name in another case", {"*.c", "", "", ""}, fileVersion("a/b.C", "t"), 0},
        {"the type itself", {"", "c", "", ""}, fileVersion("a/b.c", "c"), 1},
        {"a longer type", {"", "c", "", ""}, fileVersion("a/b.c", "cpp"), 0},
        {"a matching property", {"", "", "p", "v*"}, fileVersion("a/b.c", "c", "vx"), 1},
        {"another property value", {"", "", "p", "v*"}, fileVersion("a/b.c", "c", "w"), 0},
        {"no such property", {"", "", "p", "*"}, fileVersion("a/b.c", "c"), 0},
    };
    for (const auto& c : cases) {
        // The filter is never stored; match() works on the values from its constructor.
        EXPECT_EQ(newFilter(1, c.patterns).get()->match(c.member), c.matches) << c.name;
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFilterTest, GroupVersionsPassByTheirGroupsNameWhateverTheTypePattern) {
    // The name compared is that of the group, such as "gx", and not the "1" given to the version.
    // The pattern "zzz" would reject any type if it were looked at, so the result 1 shows that it
    // is ignored for this kind of member.
    const struct {
        const char* name;
        Patterns patterns;
        GroupVersion member;
        int matches;
    } cases[] = {
        {"a matching name", {"g*", "", "", ""}, groupVersion("gx"), 1},
        {"a type pattern that no type matches", {"g*", "zzz", "", ""}, groupVersion("gx"), 1},
        {"another name", {"g*", "", "", ""}, groupVersion("hx"), 0},
        {"a matching property", {"", "", "p", "v"}, groupVersion("gx", "v"), 1},
        {"no such property", {"", "", "p", "v"}, groupVersion("gx"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newFilter(0, c.patterns).get()->match(c.member), c.matches) << c.name;
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFilterTest, WorkItemsPassByTheirItemsQualifiedNameAndType) {
    const struct {
        const char* name;
        Patterns patterns;
        int matches;
    } cases[] = {
        {"a qualified name", {"a/*.c", "", "", ""}, 1},
        {"the unqualified name", {"b.c", "", "", ""}, 0},
        {"the type", {"", "Class", "", ""}, 1},
        {"another type", {"", "Attr*", "", ""}, 0},
        // The fixture's work item reaches no item properties object.
        {"a property test without properties", {"", "", "p", "*"}, 0},
    };
    // One member serves all cases, since matching does not depend on anything a former case left
    // behind.
    const WorkItem member = workItem("b.c", "Class");
    for (const auto& c : cases) {
        EXPECT_EQ(newFilter(2, c.patterns).get()->match(member), c.matches) << c.name;
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFilterTest, ANullMemberFailsAfterTheNullMessage) {
    // Empty patterns would accept any real member, so a result of 0 below can only come from the
    // null handle.
    const GroupFilter filter = newFilter(1, {"", "", "", ""});
    EXPECT_EQ(filter.get()->match(FileVersion()), 0);
    EXPECT_EQ(filter.get()->match(GroupVersion()), 0);
    EXPECT_EQ(filter.get()->match(WorkItem()), 0);
    // One message per call: each of the three overloads makes its own null check.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112173, 112173}));
}

TEST_F(GroupFilterTest, ARowWithoutGroupVersionIsFatal) {
    // The child process starts the test afresh and so has its own database work and row, instead
    // of continuing from a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OBID id = OBID::create("GroupFilter", kRunImplemId, kTableId);
    insertFilterRow(id, OBID::nil(), 1, {"", "", "", ""});
    // The process must die at the first read, before a pattern is returned; the expression also
    // demands that the message names the column.
    EXPECT_DEATH(GroupFilter(id)->namePattern(), "FATAL \\[110028\\]: .*'c_groupv'");
}

TEST_F(GroupFilterTest, ADumpedTableRestoresAndAnEmptyPropertyPatternAcceptsOnlyEmptyValues) {
    createFilterTable("grpfilter5");
    // Both ids are written as those of another run; the group version found below proves that they
    // are translated on restore.
    const OBID dumped = otherRun(OBID::create("GroupFilter", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    // The type pattern and the property pattern are not set and read back as empty. A property
    // name without a pattern is just what insertRow() refuses, so such a filter is obtained here
    // through a dump.
    dump.record(testsupport::DescribedRow(&GroupFilter_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_groupv", otherRun(version.get()->id()))
                    .set("c_fltrtype", 1)
                    .set("c_namepat", "*.c")
                    .set("c_propname", "p")
                    .dumpRecord());
    const GroupFilter read = restoredObject<GroupFilter_proxy>(dump, "grpfilter5", 5);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->tableName(), String("grpfilter5"));
    EXPECT_EQ(read.get()->groupVersion(), version);
    EXPECT_EQ(read.get()->propName(), String("p"));
    // The empty property pattern is a real test, not a missing one: the value "" passes and "x"
    // fails. A file without the property fails too, and in the last call the value fits but the
    // name "a/b.x" does not match "*.c", so both conditions must hold.
    EXPECT_EQ(read.get()->match(fileVersion("a/b.c", "c", "")), 1);
    EXPECT_EQ(read.get()->match(fileVersion("a/b.c", "c", "x")), 0);
    EXPECT_EQ(read.get()->match(fileVersion("a/b.c", "c")), 0);
    EXPECT_EQ(read.get()->match(fileVersion("a/b.x", "c", "")), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace group_filter_proxy_test
}  // namespace groupstest
