// Tests of the phase version's system link lists: the table's columns and a restored
// "phsyslinkl7" row, the joined load of the links with their systems, system versions and
// items, the finders and their name checks, the refusals of the indexes, the order of
// links(), createLink without the create right, the read right, and the current contexts the
// system versions take and lose.
#include "PhaseVersionFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <set>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_system_link_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The identifiers written to the dump file carry this number, while the restored row is looked up
// under kRunImplemId, so the restore test also covers the rewriting of identifiers.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// Gives the text form in which the tables store identifiers, so the result can go straight into a
// query. The handle must not be null.
template <class Handle>
std::string idOf(const Handle& handle) {
    return handle.get()->id().asString().chars();
}

// The result is a set, so order and duplicates are lost. A test that cares about either has to
// check the sequence itself.
template <class Handle>
std::set<std::string> idsOf(const ORB_Sequence<Handle>& handles) {
    std::set<std::string> ids;
    for (int32_t i = 0; i < handles.length; ++i) ids.insert(handles[i].get()->id().asString().chars());
    return ids;
}

// The order is part of the contract: the restore test below fills its dump record by position, as
// identifier, integer, identifier, integer, to match these four columns.
TEST(PhaseSystemLinkListRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&PhaseSystemLinkList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(PhaseSystemLinkList_proxy::tableBaseName(), "phsyslinkl");
}

class PhaseSystemLinkListTest : public PhaseVersionTest {
protected:
    // The base fixture must come first because it makes the tables and the phase. Messages raised
    // by the set-up are cleared at the end, so that a test's checks on raised() see what the test
    // itself caused.
    void SetUp() override {
        PhaseVersionTest::SetUp();
        version = phaseVersion(phase);
        ASSERT_FALSE(version.isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The handle is given up before the base fixture takes down the phase and configuration
        // the version was made from.
        version = PhaseVersion();
        PhaseVersionTest::TearDown();
    }

    // The list is fetched anew through the phase version at each call, so a test can unload it and
    // go on using list().
    PhaseSystemLinkList_proxy* list() { return listOf(version); }

    // A stored system version of a new system of a new item of that name and type.
    SystemVersion newSystemVersion(const char* name, const char* type = "DFD", const Item& qualifier = Item()) {
        // Each call stores a new item and a new system. Two calls with the name "A" therefore give
        // two distinct systems of equal name and type, which the name index test relies on.
        return storedSystemVersion(storedSystem(storedItem(name, qualifier), type));
    }

    PhaseVersion version;
};

TEST_F(PhaseSystemLinkListTest, ARestoredListRowIsLoadedWithItsOwner) {
    OBID dumped = OBID::create("PhaseSystemLinkList", kDumpImplemId, kProjectTable);
    // The owner is the phase version that already exists, written with the dump's number. The
    // restored row finds it again only if the restore rewrites the owner column as well as the
    // row's own identifier.
    OBID owner = handleId(version);
    owner.implemId = kDumpImplemId;
    dumpwriter::DumpRecord record;
    record.obid(dumped).integer(0).obid(owner).integer(0);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("phsyslinkl7.tbl")));
    // Ends the transaction of the earlier statements before the restore pass opens its own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        DbTransaction pass(theDatabase());
        TableDump<PhaseSystemLinkList_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table phsyslinkl7 ...\n");
    // From here on the row is addressed by the identifier it has after the restore.
    dumped.implemId = kRunImplemId;
    const PhaseSystemLinkList read(dumped);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->phaseVersion().get(), version.get()) << raisedText();
    // No link row was stored for this phase version, so the restored list loads as empty.
    EXPECT_EQ(read.get()->systemVersions().length, 0);
    EXPECT_EQ(read.get()->project().get(), projectProxy);
    EXPECT_EQ(read.get()->fullName(), PhaseSystemLinkList_proxy::listFullName(version).text());
}

TEST_F(PhaseSystemLinkListTest, TheLinksLoadInOneSelectWithTheirObjectsMadeKnownFirst) {
    const SystemVersion a = newSystemVersion("A");
    const SystemVersion b = newSystemVersion("B");
    const PhaseSystemLink linkA = select(version, a);
    const PhaseSystemLink linkB = select(version, b);
    ASSERT_FALSE(linkA.isNull()) << raisedText();
    ASSERT_FALSE(linkB.isNull()) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM phsyslink7 WHERE c_phasev = '" + idOf(version) + "'"), "2\n");
    // The list reads its members again; the present link keeps its image.
    run("UPDATE phsyslink7 SET c_status = 2");
    run("COMMIT WORK");
    // Unloading makes the next access read the table, which now says status 2. The two links stay
    // in memory because linkA and linkB still hold them.
    list()->unload();
    // Storing and selecting may have noted kinds already, so the record starts empty and shows the
    // order of this one load.
    knownRows().made.clear();
    const ORB_Sequence<SystemVersion> read = list()->systemVersions();
    EXPECT_EQ(idsOf(read), (std::set<std::string>{idOf(a), idOf(b)})) << raisedText();
    // Two joined rows give four entries: for each row the system is made known first, then its
    // version. A link's keys come from its system, so the order within a row matters.
    EXPECT_EQ(knownRows().made,
              (std::vector<std::string>{"System", "SystemVersion", "System", "SystemVersion"}));
    EXPECT_EQ(list()->find(a).get(), linkA.get());
    EXPECT_EQ(list()->find(systemVersionProxy(b)->system()).get(), linkB.get());
    // The table says 2 but the link was created with 1. A load that meets a link already present
    // keeps the values in memory.
    EXPECT_EQ(int(linkA.get()->status()), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseSystemLinkListTest, AnUnsetRowKindFailsTheLoad) {
    select(version, newSystemVersion("A"));
    list()->unload();
    // Without this kind the joined system columns cannot be turned into objects. The test need not
    // restore it: the fixture's TearDown unsets it anyway and SetUp installs it again.
    RowKinds::set(kSystemKind, {});
    EXPECT_EQ(list()->systemVersions().length, 0);
    const std::vector<std::string> at = raisedSites();
    ASSERT_FALSE(at.empty());
    // The expected text contains a line number of the list's source, so moving code there means
    // changing this string too. The same holds for the other site checks below.
    EXPECT_EQ(at.front(), "112159 \"phsyslinkl\", line 196") << raisedText();
}

TEST_F(PhaseSystemLinkListTest, FindByNameTakesTheNameWithoutWhiteSpaceAndRefusesBadNames) {
    const SystemVersion a = newSystemVersion("AB");
    const PhaseSystemLink link = select(version, a);
    // " A B " is searched as "AB", the name the system was stored with.
    EXPECT_EQ(list()->find(String(" A B "), SystemType("DFD")).get(), link.get()) << raisedText();
    EXPECT_TRUE(list()->find(String("AB"), SystemType("ERD")).isNull());
    struct Case {
        std::string name;
        int number;
    };
    // An empty name, a name with a slash and a name of 81 characters each have their own message
    // number. The messages are cleared in every round, so exactly one number is expected per case.
    for (const Case& c : {Case{"", 112219}, Case{"a/b", 112220}, Case{std::string(81, 'n'), 112221}}) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(list()->find(String(c.name.c_str()), SystemType("DFD")).isNull()) << c.name;
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{c.number})) << c.name;
    }
}

TEST_F(PhaseSystemLinkListTest, AQualifiedSystemIsReachedByItsItemOnly) {
    const Item outer = storedItem("Q");
    const SystemVersion inner = newSystemVersion("S", "DFD", outer);
    const PhaseSystemLink link = select(version, inner);
    ASSERT_FALSE(link.isNull()) << raisedText();
    const Item item = dynamic_cast<SystemKeysD*>(systemVersionProxy(inner)->system().get())->item();
    EXPECT_EQ(list()->find(item, SystemType("DFD")).get(), link.get());
    // "Q/S" is the system's qualified name, yet the slash is refused as in the case "a/b" above.
    // That leaves the item as the way to reach a qualified system.
    EXPECT_TRUE(list()->find(String("Q/S"), SystemType("DFD")).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112220}));
}

TEST_F(PhaseSystemLinkListTest, ASecondVersionOfOneSystemIsRefusedByTheSystemIndex) {
    const SystemVersion first = newSystemVersion("A");
    // A second version of the same system, so the link to it would carry a system key that is
    // already taken.
    const SystemVersion second = storedSystemVersion(systemVersionProxy(first)->system());
    const PhaseSystemLink held = select(version, first);
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(select(version, second).isNull());
    const std::vector<std::string> at = raisedSites();
    ASSERT_GE(at.size(), 2u) << raisedText();
    // The index reports first and the list adds its own message after it. The numbers tell the
    // indexes apart: 112092 here, 112093 for a taken name and type.
    EXPECT_EQ(at[0], "112092");
    EXPECT_EQ(at[1], "112147 \"phsyslinkl\", line 257");
    // A refused insertion must leave the list as it was, with the first link still in it.
    EXPECT_EQ(idsOf(list()->phaseSystemLinks()), (std::set<std::string>{idOf(held)}));
}

TEST_F(PhaseSystemLinkListTest, ASystemOfATakenNameAndTypeIsRefusedByTheNameIndex) {
    const SystemVersion first = newSystemVersion("A");
    const PhaseSystemLink held = select(version, first);
    // Another system named by another item of the same name.
    const SystemVersion namesake = newSystemVersion("A");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(select(version, namesake).isNull());
    const std::vector<std::string> at = raisedSites();
    ASSERT_GE(at.size(), 2u) << raisedText();
    EXPECT_EQ(at[0], "112093");
    EXPECT_EQ(at[1], "112147 \"phsyslinkl\", line 257");
    EXPECT_EQ(idsOf(list()->phaseSystemLinks()), (std::set<std::string>{idOf(held)}));
}

TEST_F(PhaseSystemLinkListTest, TheLinksOfDocumentSystemsComeFirst) {
    const PhaseSystemLink plainA = select(version, newSystemVersion("A", "DFD"));
    // Selected second, between two systems of other types, so finding it first cannot be the
    // result of insertion order.
    const PhaseSystemLink document = select(version, newSystemVersion("B", "document"));
    const PhaseSystemLink plainC = select(version, newSystemVersion("C", "system"));
    const ORB_Sequence<LinkObject> links = list()->links();
    ASSERT_EQ(links.length, 3);
    EXPECT_EQ(static_cast<ORB_proxy*>(links[0].get()), static_cast<ORB_proxy*>(document.get()));
    // Compared as a set because the order among the remaining links is not promised here. The
    // pointers are brought to ORB_proxy so that handles of different classes can be compared.
    EXPECT_EQ((std::set<ORB_proxy*>{links[1].get(), links[2].get()}),
              (std::set<ORB_proxy*>{plainA.get(), plainC.get()}));
}


TEST_F(PhaseSystemLinkListTest, CreateLinkWithoutTheClassesCreateRightMakesNothing) {
    const SystemVersion a = newSystemVersion("A");
    // The right is withdrawn after the phase version and the system version are stored, so the
    // link is the one creation that fails.
    refuseCreation("PhaseSystemLink");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(select(version, a).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112133})) << raisedText();
    // The refusal must leave neither a row in the table nor a member in the list.
    EXPECT_EQ(query("SELECT count(*) FROM phsyslink7"), "0\n");
    EXPECT_EQ(list()->systemVersions().length, 0);
}

TEST_F(PhaseSystemLinkListTest, WithoutTheReadRightTheSystemVersionsAreEmpty) {
    select(version, newSystemVersion("A"));
    ASSERT_FALSE(list()->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    run("COMMIT WORK");
    // The list may have kept an earlier answer about rights, so its cache is cleared before the
    // client changes roles.
    list()->clearCache();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(list()->systemVersions().length, 0);
    EXPECT_EQ(list()->phaseSystemLinks().length, 0);
    // The phase version's own accessor gives the same empty answer as its list.
    EXPECT_EQ(version.get()->systemVersions().length, 0);
    EXPECT_FALSE(raised().empty());
    // Cleared so that the last check speaks for links() alone.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->links().length, 1) << "links() asks no right";
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseSystemLinkListTest, InsertingGivesAWorkingVersionThePhaseVersionsContextAndRemovingClearsIt) {
    const ConfigVersion context = configVersion();
    selects(context, version);
    // Checked before the insertion, since the later comparison means something only if the phase
    // version really has this context.
    ASSERT_EQ(version.get()->currentContext().get(), context.get());
    const SystemVersion a = newSystemVersion("A");
    const PhaseSystemLink link = select(version, a);
    ASSERT_FALSE(link.isNull()) << raisedText();
    auto* system = dynamic_cast<SystemKeysD*>(systemVersionProxy(a)->system().get());
    // The double counts the calls that make the system forget its cached selection: one for the
    // insertion, a second for the removal below.
    EXPECT_EQ(system->forgotten, 1);
    // The qualified call reads the context kept by the version's base class and bypasses any
    // override in a derived class.
    EXPECT_EQ(systemVersionProxy(a)->Version_proxy::currentContext().get(), context.get());
    EXPECT_EQ(inTransaction([&] { return list()->removeLink(LinkObject(link.get())); }), 0) << raisedText();
    EXPECT_EQ(system->forgotten, 2);
    EXPECT_TRUE(systemVersionProxy(a)->Version_proxy::currentContext().isNull());
    EXPECT_TRUE(list()->find(a).isNull());
}

TEST_F(PhaseSystemLinkListTest, UnderAPhaseVersionWithoutContextAWorkingVersionGetsNone) {
    const SystemVersion a = newSystemVersion("A");
    const ConfigVersion elsewhere = configVersion();
    // A context is set beforehand, so the null found at the end shows that the insertion cleared
    // it and did not merely leave it unset.
    systemVersionProxy(a)->setCurrentContext(elsewhere);
    ASSERT_FALSE(select(version, a).isNull()) << raisedText();
    EXPECT_TRUE(systemVersionProxy(a)->Version_proxy::currentContext().isNull());
}

TEST_F(PhaseSystemLinkListTest, RemovingALinkOfAnotherClassIsRefused) {
    // The phase version itself is passed as the member. It is a controlled object but no
    // phase-system link, so the call answers -1.
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version.get()))), -1);
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112156 \"phsyslinkl\", line 273"}));
}

TEST_F(PhaseSystemLinkListTest, FindLinkGoesByTheVersionsSystem) {
    const SystemVersion first = newSystemVersion("A");
    // This version is never selected. It still leads to the link of the first one, because both
    // belong to the same system.
    const SystemVersion second = storedSystemVersion(systemVersionProxy(first)->system());
    const PhaseSystemLink link = select(version, first);
    EXPECT_EQ(static_cast<ORB_proxy*>(list()->findLink(Version(static_cast<Version_proxy*>(second.get()))).get()),
              static_cast<ORB_proxy*>(link.get()));
    // A version that is not a system version has no system to go by and gives a null link.
    EXPECT_TRUE(list()->findLink(Version(static_cast<Version_proxy*>(version.get()))).isNull());
}

}  // namespace
}  // namespace phase_system_link_list_proxy_test
}  // namespace phasetest
