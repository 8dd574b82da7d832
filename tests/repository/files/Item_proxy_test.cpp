// The items over a real database with the project's item table: the column list and a dump
// restored by the table engine, the row loaders, the name rules, qualified and full names,
// the work items and sub-items of an item, the refused delete, the project look-ups, the
// scope texts, and qualifier chains that come back to an item.
#include "ItemFixture.h"

#include "convert/TableDump.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemCalls.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_proxy_test {
namespace {

// Raised last when a search fails, with the text of another message inserted to tell what could
// not be read.
constexpr int kNotRead = 112159;
constexpr int kNameEmpty = 112219;
constexpr int kNameSeparator = 112220;
constexpr int kNameTooLong = 112221;
constexpr int kQualifierCycle = 112403;

// Both helpers copy into a std::string while the String they read from is still alive, so the
// expectations compare text and not pointers.
std::string text(const Message& message) { return message.text().chars(); }
std::string plain(const String& text) { return text.chars(); }

// ---- the conversion's road: columns, dump, rows ----

class ItemRowTest : public ItemTest {
protected:
    // The items of the item12 rows under a condition, made by the row loader.
    ORB_Sequence<Item> itemsWhere(const char* condition) {
        // The row is bound to the query first and the condition added after it. Each fetch that
        // answers 0 has filled the same row, which fromRow turns into an item before the next
        // fetch overwrites it. Any other answer ends the loop, so a failure looks like the end of
        // the rows.
        ORB_Sequence<Item> found;
        DatabaseObject row;
        Query* query = selectItemRows(row);
        theDatabase().where(condition);
        while (theDatabase().fetch(query) == 0) *found.at(found.length, 1) = Item_proxy::fromRow(row);
        return found;
    }
};

TEST_F(ItemTest, TheColumnsAreTheItemTablesInTheirOrder) {
    DatabaseObject row;
    Item_proxy::describeColumns(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    // The dump test below lays out its records with describeColumns itself and would follow a
    // reordering, so this written-out list is what pins the order and the types.
    EXPECT_EQ(columns, (std::vector<std::string>{"c_id 1", "c_name 5", "c_type 5", "c_qualifier 1", "c_project 1",
                                                 "c_aliased 1"}));
    EXPECT_STREQ(Item_proxy::tableBaseName(), "item");
    const Item item(insertItem("A", "Class"));
    // The table of an item is the base name followed by the project's table id, here "item" and
    // 12.
    EXPECT_EQ(item.get()->tableName(), "item12");
}

TEST_F(ItemRowTest, ADumpedItemTableIsRestoredAndItsRowsReadBackAsItems) {
    const OBID outer = newId("Item");
    const OBID inner = newId("Item");
    dumpwriter::DumpFile dump;
    // Outer sets c_aliased and leaves c_qualifier out; the record of Inner does the opposite.
    // Reading both back shows that a missing reference comes out as null and that the aliased one
    // is not kept.
    dump.record(testsupport::DescribedRow(&Item_proxy::describeColumns)
                    .set("c_id", outer)
                    .set("c_name", "Outer")
                    .set("c_type", "Class")
                    .set("c_project", project.get()->id())
                    .set("c_aliased", newId("Item"))
                    .dumpRecord());
    dump.record(testsupport::DescribedRow(&Item_proxy::describeColumns)
                    .set("c_id", inner)
                    .set("c_name", "Inner")
                    .set("c_type", "Attr")
                    .set("c_qualifier", outer)
                    .set("c_project", project.get()->id())
                    .dumpRecord());
    // The file bears the name of the table it fills; restore is told only the directory and finds
    // the file by the table id given to TableDump.
    dir.write("item12.tbl", dump.bytes());
    testing::internal::CaptureStdout();
    TableDump<Item_proxy> items(kProjectTableId);
    const int restored = items.restore(String(dir.path().c_str()));
    // The capture is ended before the assertion, so a failed restore cannot leave standard output
    // redirected for the tests that follow. The captured text is dropped.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();

    // The condition holds for each row, so the whole restored table is read.
    const ORB_Sequence<Item> read = itemsWhere("1 = 1");
    ASSERT_EQ(read.length, 2);
    EXPECT_EQ(read[0].get()->id(), outer);
    EXPECT_EQ(read[0]->itemType(), "Class");
    EXPECT_TRUE(read[0]->qualifier().isNull());
    // The stored qualifier is only an identifier. It leads to the very object loaded from the
    // first row, not to a second copy of it.
    EXPECT_EQ(read[1]->qualifier(), read[0]);
    EXPECT_EQ(read[1]->project(), project);
    EXPECT_EQ(read[1]->qualifiedName('/'), "Outer/Inner");
    // The dumped aliased item was read past; the row goes back with a nil one.
    DatabaseObject written;
    read[0].get()->writeRow(written);
    EXPECT_TRUE(written.getOBID("c_aliased").isNil());
    EXPECT_EQ(written.getOBID("c_project"), project.get()->id());
    EXPECT_TRUE(written.getOBID("c_qualifier").isNil());
}

using ItemDeathTest = ItemTest;

TEST_F(ItemDeathTest, ARowWithoutAProjectEndsTheProcessWithFatal110028) {
    // In this style googletest starts the test program again for the child process and runs the
    // test there from its beginning, so the row is inserted in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OBID id = newId("Item");
    // Both the qualifier and the project are nil. A nil qualifier is allowed, as in other rows
    // here; only the missing project is fatal.
    insertItemRow(id, "A", "Class", OBID::nil(), OBID::nil());
    // Making the handle reads nothing. The call of itemName fetches the row, and there the process
    // ends.
    EXPECT_DEATH(Item(id)->itemName(), "FATAL \\[110028\\]: .*'c_project'");
}

TEST_F(ItemTest, ANewItemCarriesTheProjectsTableIdAndInsertsItsRow) {
    const Item qualifier(insertItem("Q", "Class"));
    // This constructor gets the class info in place of an identifier and makes the identifier
    // itself, taking the table id from the project. The item is complete in memory before any row
    // exists.
    const Item made(new Item_proxy(Item_classInfo, project, qualifier, String("N"), ItemType("Attr")));
    EXPECT_EQ(made.get()->id().extra, static_cast<uint32_t>(kProjectTableId));
    EXPECT_EQ(made.get()->id().className, "Item");
    EXPECT_EQ(made->qualifiedName('/'), "Q/N");
    ASSERT_EQ(made.get()->insertRow(), 0) << raisedText();
    // References are stored as the text of their identifiers, and the aliased column of a new item
    // is written as 0.
    const std::string expected = std::string("N|Attr|") + qualifier.get()->id().asString().chars() + "|" +
                                 project.get()->id().asString().chars() + "|0\n";
    EXPECT_EQ(rows("c_name, c_type, c_qualifier, c_project, c_aliased", "item12 WHERE c_name = 'N'"), expected);
}

// ---- row loaders ----

TEST_F(ItemRowTest, AnItemNotYetFetchedReadsItsRowFromTheQueryWithoutASecondSelect) {
    const OBID id = insertItem("A", "Class");
    const Item known(id);
    // The handle exists before the query runs, so fromRow meets an object that is known but has no
    // attributes yet.
    ASSERT_EQ(known.get()->stateWord(), ORB_proxy::kNotFetched);
    const std::size_t before = trace().size();
    const ORB_Sequence<Item> read = itemsWhere("c_name = 'A'");
    ASSERT_EQ(read.length, 1);
    EXPECT_EQ(read[0], known);
    EXPECT_EQ(known.get()->stateWord(), ORB_proxy::kPresent);
    // The one select is that of itemsWhere. The item took its attributes from the row at hand;
    // fetching it separately would make the count 2.
    EXPECT_EQ(selectsSince(before), 1);
    EXPECT_EQ(known->itemName(), "A");
    // The item shares its project's cache entry.
    EXPECT_NE(known.get()->cacheEntry(), nullptr);
    EXPECT_EQ(known.get()->cacheEntry(), project.get()->cacheEntry());
}

TEST_F(ItemRowTest, APresentItemKeepsItsAttributesWhenItsRowComesAgain) {
    const OBID id = newId("Item");
    // Made with the identifier of the row inserted next but with other attributes, so it is clear
    // afterwards which side won.
    const Item present(new Item_proxy(id, project, Item(), String("Held"), ItemType("Class")));
    insertItemRow(id, "Stored", "Other", OBID::nil(), project.get()->id());
    const ORB_Sequence<Item> read = itemsWhere("c_name = 'Stored'");
    ASSERT_EQ(read.length, 1);
    EXPECT_EQ(read[0], present);
    // A row fills only an object that has not been fetched. Overwriting a present one would lose
    // values changed in memory but not yet stored.
    EXPECT_EQ(present->itemName(), "Held");
    EXPECT_EQ(present->itemType(), "Class");
}

TEST_F(ItemTest, ClearingTheCacheDropsTheAttributesUntilTheRowIsReadAgain) {
    const Item outer(insertItem("A", "Class"));
    const Item inner(insertItem("B", "Attr", outer.get()->id()));
    ASSERT_EQ(inner->qualifiedName('/'), "A/B");
    // Back to the state before the first read: the object and the handles to it remain, only the
    // attributes go.
    inner.get()->clearCache();
    EXPECT_EQ(inner.get()->stateWord(), ORB_proxy::kNotFetched);
    // A call through get() takes the object as it is, so the name is built from empty attributes.
    // The arrow in the next lines fetches the row first.
    EXPECT_EQ(plain(inner.get()->fullName()), text(FullName(112029) << "" << ""));
    EXPECT_EQ(inner->qualifier(), outer);
    EXPECT_EQ(inner->itemName(), "B");
}

TEST_F(ItemTest, ADeleteIsRefusedAndTheRowStays) {
    const Item item(insertItem("A", "Class"));
    ASSERT_EQ(item->itemName(), "A");
    EXPECT_EQ(item.get()->deleteRow(), -1);
    // Two messages in this order, and both must name the item by its identifier.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112181, 112140}));
    for (const Raised& entry : raised()) {
        EXPECT_NE(entry.text.find(item.get()->id().asString().chars()), std::string::npos) << entry.text;
    }
    EXPECT_EQ(rows("c_name", kItemTable), "A\n");
}

// ---- names ----

struct NameCase {
    const char* spaced;
    const char* expected;  // the item name, or null for a refusal
    int message;           // the refusal's number
};

// Lets googletest print a case as its quoted text, so leading and trailing blanks can be seen;
// without it the struct would appear as bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << '"' << c.spaced << '"'; }

// Needs no database, hence not an ItemTest. Messages are cleared before and after, so the refusal
// of one case is not counted in the next.
class ItemNameTest : public testing::TestWithParam<NameCase> {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

// The table of cases keeps only c_str() pointers into these strings. They must therefore live as
// long as the table and stand above it, as objects of one source file are initialised in order.
const std::string k80(80, 'x');
const std::string k81(81, 'x');
// 88 characters as given, of which 8 are white space; 80 remain, just within the limit. The length
// is thus counted after the white space is dropped.
const std::string kSpread80 = " " + std::string(40, 'x') + " \t\n\v\f\r" + std::string(40, 'x') + " ";
// Two rules are broken at once in this text and the next, and the one met first from the left is
// reported. After 81 letters the name is already too long when the slash comes; after 80 letters
// the slash itself is the next character, so the separator is reported.
const std::string k81ThenSlash = k81 + "/";
const std::string k80ThenSlash = k80 + " /";

// The bytes C2 A0 are a no-break space in UTF-8 and stay in the name: only ASCII white space is
// dropped. The literal is split before "b" because b is a hexadecimal digit and would otherwise be
// read as part of the escape.
const NameCase kNameCases[] = {
    {"  a b  ", "ab", 0},
    {"a\tb\nc\rd", "abcd", 0},
    {"a\xC2\xA0" "b", "a\xC2\xA0" "b", 0},
    {k80.c_str(), k80.c_str(), 0},
    {kSpread80.c_str(), k80.c_str(), 0},
    {"", nullptr, kNameEmpty},
    {"   ", nullptr, kNameEmpty},
    {" \t ", nullptr, kNameEmpty},
    {"a/b", nullptr, kNameSeparator},
    {"/", nullptr, kNameSeparator},
    {k81.c_str(), nullptr, kNameTooLong},
    {k81ThenSlash.c_str(), nullptr, kNameTooLong},
    {k80ThenSlash.c_str(), nullptr, kNameSeparator},
};

TEST_P(ItemNameTest, TheNameRulesDropWhiteSpaceAndRefuseEmptySlashedOrLongNames) {
    const NameCase& c = GetParam();
    // A mark to show that a refused name leaves the caller's variable alone.
    String name("untouched");
    const int result = Item_proxy::checkName(String(c.spaced), name);
    if (c.expected != nullptr) {
        EXPECT_EQ(result, 0) << raisedText();
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(raised().empty()) << raisedText();
        return;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(name, "untouched");
    // Exactly one message per refusal, even where two rules are broken.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{c.message});
}

// Without an instantiation the parameterised test would have no cases to run.
INSTANTIATE_TEST_SUITE_P(Names, ItemNameTest, testing::ValuesIn(kNameCases));

TEST_F(ItemNameTest, ANameWithoutWhiteSpaceIsTheCallersOwnText) {
    const String given("ab");
    String name;
    ASSERT_EQ(Item_proxy::checkName(given, name), 0);
    // With nothing to drop, the result shares the buffer of the given text instead of copying it.
    // Once a blank is dropped a new buffer is needed, and the given text stays as it was.
    EXPECT_EQ(name.buffer(), given.buffer());
    const String spaced(" ab");
    ASSERT_EQ(Item_proxy::checkName(spaced, name), 0);
    EXPECT_NE(name.buffer(), spaced.buffer());
}

TEST_F(ItemNameTest, ASlashIsNamedWithTheGivenText) {
    String name;
    ASSERT_EQ(Item_proxy::checkName(String("a/b"), name), -1);
    ASSERT_EQ(raised().size(), 1u);
    // The message carries the separator and the whole text as the caller gave it.
    EXPECT_EQ(raised()[0].text, text(FullName(kNameSeparator) << "/" << "a/b"));
}

// ---- qualified and full names ----

class ItemChainTest : public ItemTest {
protected:
    // Each row names the one before as its qualifier: A holds B and B holds C. Only rows are
    // inserted here; the items are fetched when first used.
    void SetUp() override {
        ItemTest::SetUp();
        a = Item(insertItem("A", "Class"));
        b = Item(insertItem("B", "Attr", a.get()->id()));
        c = Item(insertItem("C", "Part", b.get()->id()));
    }
    void TearDown() override {
        a = b = c = Item();
        ItemTest::TearDown();
    }

    Item a, b, c;
};

TEST_F(ItemChainTest, AQualifiedNameJoinsTheChainOutermostFirst) {
    EXPECT_EQ(c->qualifiedName('/'), "A/B/C");
    EXPECT_EQ(c->qualifiedName('.'), "A.B.C");
    EXPECT_EQ(b->qualifiedName('.'), "A.B");
    EXPECT_EQ(a->qualifiedName('.'), "A");
    // The key of an item in an index is its qualified name with '/' as the separator.
    EXPECT_EQ(Item_proxy::qualifiedNameKeyOf(c)->value(), "A/B/C");
    EXPECT_EQ(callsOf<ItemCalls>(c)->qualifier(), b);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemChainTest, FullNamesAreTheItemMessagesWithAndWithoutTheQualifier) {
    EXPECT_EQ(plain(a->fullName()), text(FullName(112029) << "A" << "Class"));
    // With a qualifier the text follows 112049 and has three inserts, otherwise 112029 with two.
    EXPECT_EQ(plain(b->fullName()), text(FullName(112049) << "A" << "B" << "Attr"));
    // Only the nearest qualifier is named, and by its plain name: "C", not "A/B/C". The item D
    // need not exist, since itemText works from the values alone.
    EXPECT_EQ(plain(Item_proxy::itemText(String("D"), ItemType("Op"), c)), text(FullName(112049) << "C" << "D" << "Op"));
    EXPECT_EQ(plain(Item_proxy::itemText(String("D"), ItemType("Op"), Item())), text(FullName(112029) << "D" << "Op"));
    // Messages name an item by its full name; its plain name is the interface's name().
    FullName inserted("%1");
    inserted << RepositoryObject(b.get());
    EXPECT_EQ(inserted.text(), b->fullName());
    EXPECT_EQ(b->name(), "B");
    EXPECT_EQ(b->type(), "Attr");
}

TEST_F(ItemChainTest, AnItemThatCannotBeLoadedAnswersEmptyAttributes) {
    // An identifier without a row: each arrow call below tries to fetch it, fails, and still has
    // to answer something harmless.
    const Item gone(newId("Item"));
    EXPECT_EQ(gone->itemName(), "");
    EXPECT_EQ(gone->itemType(), "");
    EXPECT_TRUE(gone->project().isNull());
    EXPECT_TRUE(gone->qualifier().isNull());
    EXPECT_TRUE(gone->corporate().isNull());
    EXPECT_EQ(gone.get()->tableOwner(), nullptr);
    EXPECT_TRUE(gone->findItem(String("x"), ItemType("t")).isNull());
    // Without a project of its own the item has nobody to ask, so findItem answers null and the
    // look-up never reaches the project double.
    EXPECT_TRUE(projectProxy->asked.empty());
}

TEST_F(ItemChainTest, SubItemsAreFoundDepthFirstInTheOrderOfTheRows) {
    const Item d(insertItem("D", "Part", b.get()->id()));
    const Item e(insertItem("E", "Part", a.get()->id()));
    // Both children of A come before the children of B, although C was inserted ahead of E. The
    // given item is not part of its own list.
    EXPECT_EQ(namesOf(Item_proxy::subItems(a.get())), (std::vector<std::string>{"B", "E", "C", "D"}));
    EXPECT_EQ(namesOf(Item_proxy::subItems(b.get())), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(Item_proxy::subItems(c.get()).length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ItemTest, TheSubItemsOfATreeComeChildrenFirstThenTheLastChildsChildren) {
    const Item a(insertItem("A", "Class"));
    const Item b(insertItem("B", "Class", a.get()->id()));
    insertItem("C", "Class", a.get()->id());
    insertItem("D", "Class", b.get()->id());
    // D lies below B and yet follows C: the children of an item are listed together before the
    // search goes down to the next level.
    EXPECT_EQ(namesOf(Item_proxy::subItems(a.get())), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(ItemChainTest, AFailedSubItemSearchRaises112159WithItsTextAndAnswersWhatItHas) {
    // A is fetched while its table still exists, so the failure below comes from the search for
    // sub-items and not from loading A.
    ASSERT_EQ(a->itemName(), "A");
    run("DROP TABLE item12");
    EXPECT_EQ(Item_proxy::subItems(a.get()).length, 0);
    ASSERT_FALSE(raised().empty());
    // Only the last message is checked, as the failing select may raise messages of its own before
    // it.
    EXPECT_EQ(raised().back().number, kNotRead);
    EXPECT_EQ(raised().back().text, text(FullName(kNotRead) << FullName(112299).text()));
}

// ---- generations ----

class GenerationsTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        run("CREATE TABLE wrkitem12 (c_id VARCHAR(80) PRIMARY KEY, c_label VARCHAR(254), c_item VARCHAR(80))");
        item = Item(insertItem("A", "Class"));
        other = Item(insertItem("B", "Class"));
        declaration = WorkItem(new WorkItemD());
        insertWorkItem(declaration.get()->id(), item);
        // A second work item, of another item, shows that the select filters by item. Its handle
        // goes at once; only the identifier stays, in the row.
        insertWorkItem(WorkItem(new WorkItemD()).get()->id(), other);
        // Fetches the item now, so that the selects counted in the tests are those of generations
        // alone.
        ASSERT_EQ(item->itemName(), "A");
    }
    void TearDown() override {
        item = other = Item();
        declaration = WorkItem();
        ItemTest::TearDown();
    }
    void insertWorkItem(const OBID& id, const Item& of) {
        run(std::string("INSERT INTO wrkitem12 VALUES ('") + id.asString().chars() + "', 'w', '" +
            of.get()->id().asString().chars() + "')");
    }
    // A message within a message: 112068 names the item by its identifier, and its text becomes
    // the insert of kNotRead.
    std::string failureText() {
        return text(FullName(kNotRead) << (FullName(112068) << item.get()->id().asString()).text());
    }

    Item item, other;
    WorkItem declaration;
};

TEST_F(GenerationsTest, TheWorkItemsOfTheItemComeFromOneSelect) {
    const std::size_t before = trace().size();
    const ORB_Sequence<WorkItem> found = item->generations();
    ASSERT_EQ(found.length, 1);
    EXPECT_EQ(found[0], declaration);
    EXPECT_EQ(selectsSince(before), 1);
    // Compared as text, so the two blanks after the equals sign count, and so does the order of
    // the columns.
    const std::string statement = std::string("SELECT c_id,c_label FROM wrkitem12 WHERE c_item =  '") +
                                  item.get()->id().asString().chars() + "'";
    EXPECT_NE(traceSince(before).find(statement), std::string::npos) << traceSince(before);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GenerationsTest, AFailedSelectRaises112159WithTheItemsGenerationsText) {
    run("DROP TABLE wrkitem12");
    EXPECT_EQ(item->generations().length, 0);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, kNotRead);
    EXPECT_EQ(raised().back().text, failureText());
}

TEST_F(GenerationsTest, WithoutAWorkItemRowKindNothingIsRunAndTheSearchFails) {
    // An empty kind takes away what generations needs to build its select for work items.
    RowKinds::set("WorkItem", RowKinds::Kind());
    const std::size_t before = trace().size();
    EXPECT_EQ(item->generations().length, 0);
    EXPECT_EQ(selectsSince(before), 0);
    // As no statement is run, the database adds nothing and this is the only message; compare the
    // dropped table above, where others may come first.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{kNotRead});
    EXPECT_EQ(raised().back().text, failureText());
}

// ---- the project's look-ups ----

TEST_F(ItemChainTest, LookUpsGoToTheProjectWithThisItemAsQualifier) {
    projectProxy->answer = c;
    // The item hands the text on unchanged. The blanks around C reach the project, which is why
    // the recorded call has two blanks on either side of it.
    EXPECT_EQ(b->findItem(String(" C "), ItemType("Part")), c);
    EXPECT_EQ(b->findCreateItem(String("N"), ItemType("Part")), c);
    const std::string qualifier = b.get()->id().asString().chars();
    EXPECT_EQ(projectProxy->asked,
              (std::vector<std::string>{"findItem  C  Part " + qualifier, "findCreateItem N Part " + qualifier}));
    projectProxy->corp = Corporate(new CorporateDouble());
    EXPECT_EQ(b->corporate(), projectProxy->corp);
    EXPECT_EQ(b.get()->tableOwner()->tableId(), kProjectTableId);
    // The handles set in the double are emptied again, so it does not hold on to the item and the
    // corporate after the test.
    projectProxy->answer = Item();
    projectProxy->corp = Corporate();
}

// ---- scopes ----

TEST(ItemScopeTest, AScopeInsertsItsTextAndAnUnknownOneNothing) {
    // A known scope fills %1, and the "-" that follows finds no place left. An unknown one such as
    // 5 or -1 inserts nothing, so the "-" takes %1 and gives "[-]".
    const std::pair<int, const char*> cases[] = {{0, "[?]"},      {1, "[phase]"}, {2, "[phase reference]"},
                                                 {3, "[system]"}, {4, "[file]"},  {5, "[-]"},
                                                 {-1, "[-]"}};
    for (const auto& [scope, expected] : cases) {
        FullName message("[%1]");
        message << static_cast<Item::Scope>(scope) << "-";
        EXPECT_EQ(message.text(), expected) << scope;
    }
}

// ---- qualifier chains that come back ----

class ItemCycleTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // Both identifiers are made before the first row, because each row names the other as its
        // qualifier.
        first = newId("Item");
        second = newId("Item");
        insertItemRow(first, "A", "Class", second, project.get()->id());
        insertItemRow(second, "B", "Class", first, project.get()->id());
    }

    OBID first, second;
};

TEST_F(ItemCycleTest, AQualifiedNameStopsAtTheItemMetAgainWith112403) {
    const Item a(first);
    ASSERT_EQ(a->itemName(), "A");
    // Drops what loading the item may have raised, so that only messages of qualifiedName are
    // counted.
    ExceptionHandler::instance().clear();
    // The walk goes from A to its qualifier B, whose qualifier is A again. There it stops with
    // what it has, B/A, and names A in the message.
    EXPECT_EQ(a->qualifiedName('/'), "B/A");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{kQualifierCycle});
    EXPECT_EQ(raised()[0].text, text(FullName(kQualifierCycle) << a->fullName()));
}

TEST_F(ItemCycleTest, SubItemsListEveryItemOfTheCycleOnceAndNeverTheGivenOne) {
    const Item a(first);
    ASSERT_EQ(a->itemName(), "A");
    const ORB_Sequence<Item> found = Item_proxy::subItems(a.get());
    // B is found under A, and then A under B; as the item that was given, A is left out and the
    // search ends.
    ASSERT_EQ(found.length, 1);
    EXPECT_EQ(found[0].get()->id(), second);
}

TEST_F(ItemTest, AChainThatComesBackAboveTheItemNamesTheItemMetAgain) {
    // A is qualified by B, B by C and C by B again.
    const OBID a = newId("Item");
    const OBID b = newId("Item");
    const OBID c = newId("Item");
    insertItemRow(a, "A", "Class", b, project.get()->id());
    insertItemRow(b, "B", "Class", c, project.get()->id());
    insertItemRow(c, "C", "Class", b, project.get()->id());
    const Item inner(a);
    ASSERT_EQ(inner->itemName(), "A");
    ExceptionHandler::instance().clear();
    // From A the walk goes to B, then C, then back to B. It never returns to its start, so
    // comparing with the first item alone would not end it; all items met must be remembered.
    EXPECT_EQ(inner->qualifiedName('/'), "C/B/A");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{kQualifierCycle});
    // The message names B, where the chain closes, and not A, where the walk began.
    EXPECT_EQ(raised()[0].text, text(FullName(kQualifierCycle) << Item(b)->fullName()));
    // C qualifies B, and B qualifies both A and C. C is the given item and is left out, so B and A
    // remain.
    EXPECT_EQ(namesOf(Item_proxy::subItems(Item(c).get())), (std::vector<std::string>{"B", "A"}));
}

TEST_F(ItemTest, AnItemQualifiedByItselfHasItsOwnNameAsQualifiedName) {
    const OBID id = newId("Item");
    insertItemRow(id, "Self", "Class", id, project.get()->id());
    const Item self(id);
    ASSERT_EQ(self->itemName(), "Self");
    ExceptionHandler::instance().clear();
    // The shortest cycle: the name is taken once, then the item meets itself as its qualifier and
    // the walk stops.
    EXPECT_EQ(self->qualifiedName('.'), "Self");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{kQualifierCycle});
    // Its own row matches the search for items it qualifies, but the given item is never listed,
    // so nothing is left.
    EXPECT_EQ(Item_proxy::subItems(self.get()).length, 0);
}

}  // namespace
}  // namespace item_proxy_test
}  // namespace itemtest
