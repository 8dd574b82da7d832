// Group file links and subgroup links, both kinds through one typed fixture: their rows, their
// restore by the table engine and their mandatory references, a new link in its group
// version's tables, the navigation and its null answers, the full names, and a cleared link
// read again from its row, over the real database and the doubles of the group fixture.
#include "GroupFixture.h"

#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

namespace groupstest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_link_test {
namespace {

// Runs one set of tests over two link classes that differ in their member, a file or a subgroup. A
// small struct for each kind supplies the proxy, the names of class, table and column, and the way
// to make and read a member; the fixture and tests use nothing else that is specific to a kind.
// Links are built from a version and a member and stored, or written as raw rows and opened by
// identifier. Navigation from a link back to its version, member, system and project is then
// compared with the fixture's objects.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// What differs between the two kinds.
struct FileLinks {
    using Proxy = GroupFileLink_proxy;
    using Handle = GroupFileLink;
    using Member = File;
    static constexpr const char* kClass = "GroupFileLink";
    // The base name without table id; the tests append the number, so "grpfilink" and 3 make
    // "grpfilink3".
    static constexpr const char* kTable = "grpfilink";
    static constexpr const char* kColumn = "c_file";
    template <class Test>
    static Member newMember(Test&) { return File(new FileD("a/b.c", "c")); }
    // Hides the accessor that differs between the kinds: file() here, subgroup() for the other.
    static Member member(Proxy* link) { return link->file(); }
};

// Its member is a group, made by the fixture's newGroup because it needs the fixture's system,
// project and level. The fixture therefore republishes that protected helper as public.
struct SubgroupLinks {
    using Proxy = GroupGroupLink_proxy;
    using Handle = GroupGroupLink;
    using Member = Group;
    static constexpr const char* kClass = "GroupGroupLink";
    static constexpr const char* kTable = "grpgrlink";
    static constexpr const char* kColumn = "c_subgroup";
    template <class Test>
    static Member newMember(Test& test) { return test.newGroup("sub"); }
    static Member member(Proxy* link) { return link->subgroup(); }
};

// A new kind needs a struct with the same names as the two above and an entry in Kinds.
template <class Kind>
class GroupLinkTest : public GroupTest {
public:
    using GroupTest::newGroup;

protected:
    void SetUp() override {
        GroupTest::SetUp();
        config = Config(new ConfigD());
        version = newVersion(group, config, "1", false);
        // Made after the base set-up, since a subgroup is built from the system, project and level
        // prepared there.
        member = Kind::newMember(*this);
    }
    // Member, version and configuration are released before the base fixture takes down the
    // objects they refer to.
    void TearDown() override {
        member = typename Kind::Member();
        version = GroupVersion();
        config = Config();
        GroupTest::TearDown();
    }

    typename Kind::Handle newLink() { return typename Kind::Handle(new typename Kind::Proxy(version, member)); }

    // A row of the kind's table written directly.
    void insertLinkRow(const OBID& id, const OBID& owner, const OBID& linked, int tableId = kTableId) {
        // Writes the row without a proxy, so a test can leave either reference nil.
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_groupv", owner);
        row.add(Kind::kColumn, linked);
        const std::string table = Kind::kTable + std::to_string(tableId);
        theDatabase().newInsert();
        theDatabase().insertInto(table.c_str());
        theDatabase().insertRow(row);
        // On failure only this helper returns; the test that called it continues.
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // The member's part of the expected full name: "a/b.c" for a file, "sub" for a subgroup.
    std::string memberName() { return member.get()->name().chars(); }

    Config config;
    GroupVersion version;
    typename Kind::Member member;
};

using Kinds = ::testing::Types<FileLinks, SubgroupLinks>;
// Each typed test runs once for a kind. Its base class depends on the kind, which is why inherited
// fixture members are reached through this-> in the tests.
TYPED_TEST_SUITE(GroupLinkTest, Kinds);

TYPED_TEST(GroupLinkTest, ItsRowIsTheGroupVersionAndTheMember) {
    EXPECT_EQ(layoutOf(&TypeParam::Proxy::describeColumns), (std::vector<std::string>{"c_id 1", "c_groupv 1", std::string(TypeParam::kColumn) + " 1"}));
    EXPECT_STREQ(TypeParam::Proxy::tableBaseName(), TypeParam::kTable);
}

TYPED_TEST(GroupLinkTest, ANewLinkIsARowOfItsGroupVersionsTables) {
    const typename TypeParam::Handle link = this->newLink();
    auto* l = link.get();
    EXPECT_STREQ(l->id().className.chars(), TypeParam::kClass);
    EXPECT_EQ(l->id().extra, kTableId);
    // The constructor was given no table id; the link has taken 3, the one its group version's
    // identifier carries.
    EXPECT_EQ(l->tableName(), String((std::string(TypeParam::kTable) + "3").c_str()));
    // The same owner the version double answers by way of its group and project.
    EXPECT_EQ(l->tableOwner(), this->project.get()->tableOwner());
    ASSERT_EQ(l->insertRow(), 0) << raisedText();
    EXPECT_EQ(this->rows(std::string("c_groupv, ") + TypeParam::kColumn, std::string(TypeParam::kTable) + "3"),
              std::string(this->version.get()->id().asString().chars()) + "|" +
                  this->member.get()->id().asString().chars() + "\n");
    EXPECT_EQ(l->groupVersion(), this->version);
    EXPECT_EQ(TypeParam::member(l), this->member);
    EXPECT_EQ(l->system(), this->system);
    EXPECT_EQ(l->project(), this->project);
    // The version double names itself "Version 1 of g", so a file link reads "Link of Version 1 of
    // g to a/b.c".
    EXPECT_EQ(l->fullName(), String(("Link of Version 1 of g to " + this->memberName()).c_str()));
}

TYPED_TEST(GroupLinkTest, TheTableNameFollowsTheTableIdOfTheIdentifier) {
    // Only the identifier holds the 7, and no row is written for it. Opening the handle leaves the
    // link unfetched, and the name comes out as "grpfilink7" or "grpgrlink7".
    const typename TypeParam::Handle link(OBID::create(TypeParam::kClass, kRunImplemId, 7));
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(link.get()->tableName(), String((std::string(TypeParam::kTable) + "7").c_str()));
}

TYPED_TEST(GroupLinkTest, ALinkWithoutRowAnswersNullAndIsNamedWithQuestionMarks) {
    const typename TypeParam::Handle link(OBID::create(TypeParam::kClass, kRunImplemId, kTableId));
    // The identifier has no row, so the load behind this call fails. The name still comes out,
    // with a question mark for each missing end, and the navigation below answers null instead of
    // ending the program.
    EXPECT_EQ(link.get()->fullName(), String("Link of ? to ?"));
    EXPECT_TRUE(link.get()->groupVersion().isNull());
    EXPECT_TRUE(TypeParam::member(link.get()).isNull());
    EXPECT_TRUE(link.get()->system().isNull());
    EXPECT_TRUE(link.get()->project().isNull());
    EXPECT_EQ(link.get()->tableOwner(), nullptr);
    // The first load finds no row; later ones report the link deleted.
    ASSERT_FALSE(raised().empty());
    // Just the first number is compared, because the calls above raise further messages after it.
    EXPECT_EQ(raisedNumbers().front(), 112173) << raisedText();
    // The static form builds the same text from two null handles, without any link object.
    EXPECT_EQ(TypeParam::Proxy::fullName(GroupVersion(), typename TypeParam::Member()).text(),
              String("Link of ? to ?"));
}

TYPED_TEST(GroupLinkTest, AClearedLinkIsReadAgainFromItsRow) {
    const typename TypeParam::Handle link = this->newLink();
    ASSERT_EQ(link.get()->insertRow(), 0) << raisedText();
    this->run("COMMIT WORK");
    link.get()->clearCache();
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
    // The trace position is taken after clearing and before the first question, so the text
    // searched below holds only what the reload sent.
    const std::size_t traced = this->trace().size();
    // The plain get() is enough here: unlike a selector's qualification, the version of a link is
    // fetched by the accessor itself.
    EXPECT_EQ(link.get()->groupVersion(), this->version) << raisedText();
    EXPECT_EQ(TypeParam::member(link.get()), this->member);
    const std::string select = std::string("FROM ") + TypeParam::kTable + "3 WHERE c_id";
    // Equal answers alone could come from values that clearing had left in place; the select by
    // "c_id" in the trace proves that the row was read.
    EXPECT_NE(this->traceSince(traced).find(select), std::string::npos) << this->traceSince(traced);
}

TYPED_TEST(GroupLinkTest, ARowWithANilReferenceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two rows, each lacking one reference, so that the message can be tied to the column at
    // fault.
    const OBID withoutVersion = OBID::create(TypeParam::kClass, kRunImplemId, kTableId);
    const OBID withoutMember = OBID::create(TypeParam::kClass, kRunImplemId, kTableId);
    this->insertLinkRow(withoutVersion, OBID::nil(), this->member.get()->id());
    this->insertLinkRow(withoutMember, this->version.get()->id(), OBID::nil());
    EXPECT_DEATH(typename TypeParam::Handle(withoutVersion)->groupVersion(), "FATAL \\[110028\\]: .*'c_groupv'");
    // This row has a valid version and the test asks only for that, yet the program ends over the
    // member column: reading the row checks both references, whichever one is wanted.
    EXPECT_DEATH(typename TypeParam::Handle(withoutMember)->groupVersion(),
                 std::string("FATAL \\[110028\\]: .*'") + TypeParam::kColumn + "'");
}

TYPED_TEST(GroupLinkTest, ADumpedTableRestoresAndReadsBack) {
    const std::string table = std::string(TypeParam::kTable) + "5";
    // A second table beside the fixture's, under the table id 5 that the dumped identifier
    // carries; identifier, table name and the id handed to the restore have to agree.
    this->run(testsupport::DescribedRow::createTable(table, &TypeParam::Proxy::describeColumns));
    const OBID dumped = otherRun(OBID::create(TypeParam::kClass, kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&TypeParam::Proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_groupv", otherRun(this->version.get()->id()))
                    .set(TypeParam::kColumn, otherRun(this->member.get()->id()))
                    .dumpRecord());
    const typename TypeParam::Handle read =
        this->template restoredObject<typename TypeParam::Proxy>(dump, table, 5);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->tableName(), String(table.c_str()));
    // Both references went into the dump with another run's implementation id; equality with the
    // living objects shows that the restore changed them back, not just the link's own identifier.
    EXPECT_EQ(read.get()->groupVersion(), this->version);
    EXPECT_EQ(TypeParam::member(read.get()), this->member);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace group_link_test
}  // namespace groupstest
