// Tests of the phases: their column lists and rows, creation with its name checks, lists and
// directory, the moves along the project's chain, removal with its neighbours and systems, the
// selected version and its memo, the creation of systems and versions, and the program's own
// makers, which make nothing yet.
#include "PhaseFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/ServerMessages.h"
#include "support/DumpWriter.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

using corporatetest::layout;

// Whole vectors are compared, so a column that is added, dropped, renamed, retyped or moved fails
// here. The row readers, the SQL of these tests and the restored dump record depend on the same
// names and order.
TEST(PhaseRows, TheColumnListsInOrder) {
    EXPECT_EQ(layout(&Phase_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfl 1", "c_project 1", "c_name 5", "c_type 5",
                                        "c_previous 1", "c_next 1", "c_versionl 1", "c_systeml 1"}));
    // Both list classes share these four columns; listRecord() below fills them in this order.
    const std::vector<std::string> list{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"};
    EXPECT_EQ(layout(&PhaseList_proxy::describeColumns), list);
    EXPECT_EQ(layout(&PhaseVersionList_proxy::describeColumns), list);
    // The base names carry no table number. The rows of a project lie in the base name followed by
    // its number, as "phase" and 7 give "phase7" in the queries below.
    EXPECT_STREQ(Phase_proxy::tableBaseName(), "phase");
    EXPECT_STREQ(PhaseList_proxy::tableBaseName(), "phasel");
    EXPECT_STREQ(PhaseVersionList_proxy::tableBaseName(), "phasevl");
}

// The messages on the stack, oldest first.
std::vector<int> numbers() { return coretest::raisedNumbers(); }

// How often text occurs in the trace since a length of it.
int occurrences(const std::string& trace, const std::string& text) {
    // The search goes on one character behind the last hit, so overlapping hits would count too.
    int found = 0;
    for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++found;
    return found;
}

// Any failure of stat() counts as absent, so a path that may not be searched looks the same as one
// that was not made.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// ---- rows ----

TEST_F(PhaseTest, APhaseRowIsWrittenAndReadBack) {
    const Phase a = newPhase("A", "Analysis");
    const Phase b = newPhase("B", "Build");
    ASSERT_EQ(inTransaction([&] { return b.get()->moveBehind(a); }), 0) << raisedText();
    // The identifiers are taken before the unload, so that the values fetched from the row
    // afterwards have something independent to be compared with.
    const OBID id = b.get()->id();
    const OBID versions = handleId(b.get()->phaseVersionList());
    const OBID systems = handleId(b.get()->systemList());
    ASSERT_FALSE(versions.isNil());
    ASSERT_FALSE(systems.isNil());
    // Without the unload the getters below would answer from memory and prove nothing about the
    // stored row.
    b.get()->unload();
    EXPECT_EQ(b.get()->name(), String("B"));
    EXPECT_EQ(b.get()->type(), String("Build"));
    // Pointers are compared, not identifiers: the references read from the row must lead to the
    // objects already in memory, without a second proxy for the same row.
    EXPECT_EQ(b.get()->project().get(), projectProxy);
    EXPECT_EQ(b.get()->previous().get(), a.get());
    EXPECT_TRUE(b.get()->next().isNull());
    EXPECT_EQ(handleId(b.get()->phaseVersionList()), versions);
    EXPECT_EQ(handleId(b.get()->systemList()), systems);
    EXPECT_FALSE(b.get()->customFileList().isNull());
    // The directory is named by the phase's identifier and not by its name or type.
    EXPECT_EQ(b.get()->directory().path(), projectProxy->directory().path() + "/" + FSName(id));
    EXPECT_EQ(b.get()->tableName(), String("phase7"));
    EXPECT_EQ(b.get()->tableOwner()->tableId(), kProjectTable);
    EXPECT_EQ(b.get()->fullName(), Phase_proxy::phaseFullName(String("B"), String("Build")).text());
    EXPECT_EQ(b.get()->fullName(), String("Build phase B"));
    // The list row and the version list row exist, and the directory was made at commit.
    EXPECT_EQ(query("SELECT count(*) FROM phasevl7 WHERE c_owner = '" + idText(id) + "'"), "1\n");
    EXPECT_TRUE(exists(b.get()->directory().path().chars()));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseTest, ClearingTheCacheForgetsEverythingButTheTexts) {
    const Phase a = newPhase("A");
    a.get()->clearCache();
    // The state is checked before the getters, because project() below fetches the row again.
    EXPECT_EQ(a.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(a.get()->fullName(), String("T phase A"));
    // The next use fetches the row again.
    EXPECT_EQ(a.get()->project().get(), projectProxy);
    // Clearing the phase does not take it out of the project's list: the search by name and type
    // still gives the same object.
    EXPECT_EQ(listProxy->find(String("A"), String("T")).get(), a.get());
}

// A "phasel7" row as the conversion writes it.
dumpwriter::DumpRecord listRecord(const OBID& id, const OBID& owner) {
    dumpwriter::DumpRecord record;
    // The values follow the column order c_id, c_hasacl, c_owner, c_hasncacl, so the two zeros
    // stand for the access list columns.
    record.obid(id).integer(0).obid(owner).integer(0);
    return record;
}

// Writes a dump file by hand, removes the list row made by the fixture, restores the file and
// reads the list through the restored row. The phases themselves stay in their table throughout.
TEST_F(PhaseTest, ARestoredPhaseListLoadsItsProjectsPhases) {
    const Phase a = newPhase("A");
    const Phase b = newPhase("B");
    ASSERT_EQ(inTransaction([&] { return b.get()->moveBehind(a); }), 0) << raisedText();
    // The dumped identifiers carry an implementation number other than the running one, for the
    // row as well as for its owner. The restore has to translate both, or the list would not be
    // found or would not lead to the project.
    OBID dumped = OBID::create("PhaseList", 0x00050001u, kProjectTable);
    OBID owner = projectProxy->id();
    owner.implemId = 0x00050001u;
    dumpwriter::DumpFile file;
    file.record(listRecord(dumped, owner));
    ASSERT_TRUE(file.writeTo(dir.file("phasel7.tbl")));
    // The existing row goes first, so that the list read below can come only from the dump. The
    // deletion is committed before the restore opens its own transaction.
    run("DELETE FROM phasel7");
    run("COMMIT WORK");
    // Between here and the end of the capture stand only EXPECT checks. An ASSERT that failed
    // there would leave the test with the standard output still captured.
    testing::internal::CaptureStdout();
    {
        DbTransaction pass(theDatabase());
        TableDump<PhaseList_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table phasel7 ...\n");
    // The restored row has the dumped identifier with the running implementation number in place
    // of the dumped one.
    dumped.implemId = kRunImplemId;
    const PhaseList read(dumped);
    ASSERT_FALSE(read.isNull()) << raisedText();
    EXPECT_EQ(read.get()->project().get(), projectProxy);
    // The list row names its owner but no phases, so they must be found through their own rows.
    // The order A, B comes from the links that moveBehind() stored.
    const ORB_Sequence<Phase> chain = read.get()->phases();
    ASSERT_EQ(chain.length, 2) << raisedText();
    EXPECT_EQ(chain[0].get(), a.get());
    EXPECT_EQ(chain[1].get(), b.get());
    EXPECT_EQ(read.get()->fullName(), PhaseList_proxy::listFullName(project));
}

TEST_F(PhaseTest, ANilSystemListIsFatalForTheReader) {
    const Phase a = newPhase("A");
    // No WHERE is needed, as A is the only phase in the table. The value '0' is read back as a nil
    // identifier.
    run("UPDATE phase7 SET c_systeml = '0'");
    run("COMMIT WORK");
    a.get()->unload();
    // The statement runs in a child process that has to end, with the number in its error output.
    // The unload before it makes ensureLoaded() read the changed row.
    EXPECT_DEATH(a.get()->ensureLoaded(), "110028");
}

// ---- creation ----

TEST_F(PhaseTest, ASeparatorInTheNameOrTypeMakesNothing) {
    // One case spoils the name and the other the type, one with a slash and the other with a
    // backslash, so both arguments and both separators are covered.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"a/b", "T"}, {"A", "x\\y"}};
    for (const auto& c : cases) {
        // The stack keeps its messages between the cases; without the clearing the second one
        // would also see those of the first.
        ExceptionHandler::instance().clear();
        const Phase made(new Phase_proxy(project, String(c.name), String(c.type)));
        int created = 0;
        // The assignment inside the lambda keeps the result of create() itself, while the same
        // value tells inTransaction() that the work failed. The two checks thus tell a refusal by
        // create() from a failure of the transaction.
        EXPECT_EQ(inTransaction([&] { return created = made.get()->create(); }), -1);
        EXPECT_EQ(created, -1);
        EXPECT_EQ(numbers(), (std::vector<int>{112300, 112133})) << c.name << raisedText();
        // The expected text names the place in the module that raised the message, so moving code
        // in that module changes this expectation, here and in the tests below.
        EXPECT_NE(raisedText().find("line 298"), std::string::npos) << raisedText();
        EXPECT_EQ(query("SELECT count(*) FROM phase7"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM phasevl7"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM systeml7"), "0\n");
        EXPECT_FALSE(exists(made.get()->directory().path().chars()));
    }
    // No system list was asked for in either case: the name check comes before the makers are
    // called.
    EXPECT_TRUE(makers.lists.empty());
}

TEST_F(PhaseTest, WithoutTheSystemClassesThePhaseIsNotMade) {
    // The name is valid here, so creation gets as far as the system list and fails there. The
    // counts below show that no phase or version list row stays behind.
    makers.refuseLists = true;
    const Phase made(new Phase_proxy(project, String("A"), String("T")));
    EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), -1);
    // The same number stands twice, so the numbers alone cannot tell the two messages apart; the
    // place checked next does.
    EXPECT_EQ(numbers(), (std::vector<int>{112133, 112133})) << raisedText();
    EXPECT_NE(raisedText().find("line 308"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM phase7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM phasevl7"), "0\n");
    EXPECT_FALSE(exists(made.get()->directory().path().chars()));
}

// ---- moves ----

struct MoveCase {
    // Also becomes the name of the test case, so it must be unique and hold nothing but letters,
    // digits and blanks.
    const char* what;
    // The phase moved and the other phase (-1: null), indexes into A, B, C.
    int moved;
    int other;
    // True calls moveBefore(), false moveBehind().
    bool before;
    // The stored chain afterwards, and whether anything was written.
    const char* chain;
    bool writes;
};

class PhaseMoveTest : public PhaseTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PhaseMoveTest, TheChainAfterTheMove) {
    const MoveCase& c = GetParam();
    const std::vector<Phase> abc = chainOf({"A", "B", "C"});
    const Phase other = c.other < 0 ? Phase() : abc[c.other];
    // Taken after the chain is built, so that the updates which linked A, B and C are not counted
    // as those of the move.
    const std::size_t mark = trace().size();
    int moved = 0;
    EXPECT_EQ(inTransaction([&] {
                  return moved = c.before ? abc[c.moved].get()->moveBefore(other) : abc[c.moved].get()->moveBehind(other);
              }),
              0);
    EXPECT_EQ(moved, 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A move to the place the phase already has must succeed without sending an UPDATE; comparing
    // the chain alone would not show a needless write.
    EXPECT_EQ(occurrences(traceSince(mark), "UPDATE phase7") > 0, c.writes);
    EXPECT_EQ(storedLinks(), c.chain);
    EXPECT_TRUE(chainConsistent());
}

// The expected chain has a line per phase, sorted by name, as name|previous|next with "-" for no
// neighbour. For the first behind the middle, A moves behind B in A, B, C: B becomes first with
// next A, A stands between B and C, and C gets previous A. This reads A|B|C, B|-|A, C|A|-, the
// order B, A, C.
INSTANTIATE_TEST_SUITE_P(
    Moves, PhaseMoveTest,
    ::testing::Values(MoveCase{"before its own next", 0, 1, true, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"behind its own previous", 1, 0, false, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"before itself", 1, 1, true, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"behind itself", 1, 1, false, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"before null on the first", 0, -1, true, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"behind null on the last", 2, -1, false, "A|-|B\nB|A|C\nC|B|-\n", false},
                      MoveCase{"before null on a middle one", 1, -1, true, "A|B|C\nB|-|A\nC|A|-\n", true},
                      MoveCase{"behind null on a middle one", 1, -1, false, "A|-|C\nB|C|-\nC|A|B\n", true},
                      MoveCase{"the last before the first", 2, 0, true, "A|C|B\nB|A|-\nC|-|A\n", true},
                      MoveCase{"the first behind the last", 0, 2, false, "A|C|-\nB|-|C\nC|B|A\n", true},
                      MoveCase{"the first behind the middle", 0, 1, false, "A|B|C\nB|-|A\nC|A|-\n", true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
        // The test framework takes only letters, digits and underscores in these names, so "before
        // itself" becomes "before_itself".
        std::string name = info.param.what;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

TEST_F(PhaseTest, TheLastBeforeTheFirstWritesInOrder) {
    const std::vector<Phase> abc = chainOf({"A", "B", "C"});
    const std::size_t mark = trace().size();
    ASSERT_EQ(inTransaction([&] { return abc[2].get()->moveBefore(abc[0]); }), 0) << raisedText();
    // P (next nil), L (next F), L (previous nil), F (previous L): one UPDATE each, in order.
    const std::string since = traceSince(mark);
    std::vector<std::string> updated;
    for (std::size_t at = since.find("UPDATE phase7"); at != std::string::npos; at = since.find("UPDATE phase7", at + 1)) {
        // Cuts the trace from the UPDATE to the next separator, so that the identifiers of a later
        // statement are not taken for this one's.
        const std::string statement = since.substr(at, since.find("=====", at) - at);
        // The search for the identifier starts at WHERE, because the part before it can hold the
        // identifiers of neighbours being set. Without a WHERE the position is npos, where find()
        // matches nothing and no letter is added.
        const std::size_t where = statement.find("WHERE");
        for (int i = 0; i < 3; ++i) {
            if (statement.find(idText(abc[i].get()->id()), where) != std::string::npos) {
                updated.push_back(std::string(1, static_cast<char>('A' + i)));
            }
        }
    }
    // With L = C, P = B and F = A: B loses its next, C gets next A, C loses its previous, and A
    // gets previous C.
    EXPECT_EQ(updated, (std::vector<std::string>{"B", "C", "C", "A"}));
}

TEST_F(PhaseTest, AFreshPhaseWithANullNeighbourJoinsTheEnd) {
    const std::vector<Phase> ab = chainOf({"B", "C"});
    // The new phase has no links yet. A null neighbour means the matching end of the chain:
    // moveBefore() puts it first, moveBehind() last.
    const Phase head = newPhase("A");
    ASSERT_EQ(inTransaction([&] { return head.get()->moveBefore(Phase()); }), 0) << raisedText();
    EXPECT_EQ(storedLinks(), "A|-|B\nB|A|C\nC|B|-\n");
    const Phase tail = newPhase("D");
    ASSERT_EQ(inTransaction([&] { return tail.get()->moveBehind(Phase()); }), 0) << raisedText();
    EXPECT_EQ(storedLinks(), "A|-|B\nB|A|C\nC|B|D\nD|C|-\n");
    EXPECT_TRUE(chainConsistent());
    // The only phase of a project stays as it is.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseTest, TheOnlyPhaseMovedToANullNeighbourStays) {
    const Phase only = newPhase("A");
    const std::size_t mark = trace().size();
    // A single phase is already first and last, so both calls succeed and write nothing.
    EXPECT_EQ(inTransaction([&] { return only.get()->moveBefore(Phase()); }), 0) << raisedText();
    EXPECT_EQ(inTransaction([&] { return only.get()->moveBehind(Phase()); }), 0) << raisedText();
    EXPECT_EQ(occurrences(traceSince(mark), "UPDATE phase7"), 0);
    EXPECT_EQ(storedLinks(), "A|-|-\n");
}

TEST_F(PhaseTest, ANeighbourOfAnotherProjectIsRefused) {
    const std::vector<Phase> ab = chainOf({"A", "B"});
    ProjectD* otherProject = new ProjectD(corp, level);
    const Project keep(otherProject);
    // The stranger is never created in the database; that it belongs to another project is enough
    // for the refusal.
    const Phase stranger(new Phase_proxy(keep, String("X"), String("T")));
    const std::size_t mark = trace().size();
    for (bool before : {true, false}) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(inTransaction([&] { return before ? ab[0].get()->moveBefore(stranger) : ab[0].get()->moveBehind(stranger); }),
                  -1);
        EXPECT_EQ(numbers(), (std::vector<int>{112186, 112151})) << raisedText();
        // Both directions raise the same two numbers, so the place in the text shows which of the
        // two moves refused.
        EXPECT_NE(raisedText().find(before ? "line 735" : "line 786"), std::string::npos) << raisedText();
    }
    EXPECT_EQ(occurrences(traceSince(mark), "UPDATE phase7"), 0);
    EXPECT_EQ(storedLinks(), "A|-|B\nB|A|-\n");
}

// ---- removal ----

TEST_F(PhaseTest, RemovingAMiddlePhaseJoinsItsNeighbours) {
    const std::vector<Phase> abc = chainOf({"A", "B", "C"});
    ASSERT_EQ(inTransaction([&] { return abc[1].get()->destroy(); }), 0) << raisedText();
    // The next of A goes from B to C, and the previous of C from B to A.
    EXPECT_EQ(storedLinks(), "A|-|C\nC|A|-\n");
    EXPECT_TRUE(chainConsistent());
    EXPECT_TRUE(listProxy->find(String("B"), String("T")).isNull());
    // Three phases had a version list row and a system list row each; those of B went with it.
    EXPECT_EQ(query("SELECT count(*) FROM phasevl7"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM systeml7"), "2\n");
}

TEST_F(PhaseTest, APhaseWithASystemStaysWithItsNeighbours) {
    const std::vector<Phase> abc = chainOf({"A", "B", "C"});
    // One system in the phase is enough to make destroy() refuse.
    ASSERT_FALSE(newSystem(abc[1], "S", 1).isNull()) << raisedText();
    const std::string before = storedLinks();
    const std::string systemsBefore = query("SELECT count(*) FROM system7");
    int destroyed = 0;
    EXPECT_EQ(inTransaction([&] { return destroyed = abc[1].get()->destroy(); }), -1);
    EXPECT_EQ(destroyed, -1);
    EXPECT_EQ(numbers(), (std::vector<int>{112207, 112140})) << raisedText();
    EXPECT_NE(raisedText().find("line 331"), std::string::npos) << raisedText();
    // The enclosing level rolled back what the removal wrote.
    for (const Phase& phase : abc) phase.get()->unload();
    EXPECT_EQ(storedLinks(), before);
    EXPECT_EQ(query("SELECT count(*) FROM system7"), systemsBefore);
    // Guards the comparison above, which would also hold if no system had been stored at all.
    EXPECT_EQ(systemsBefore, "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM phase7"), "3\n");
}

// ---- systems ----

TEST_F(PhaseTest, ASystemTakesTheScopeOfItsItemsDefinition) {
    const Phase a = newPhase("A");
    const struct {
        const char* item;
        int defineItem;
        Item::Scope scope;
    } cases[] = {{"S", 0, Item::PhaseRefScope}, {"R", 1, Item::PhaseScope}};
    // The flag defineItem decides the scope: 0 gives PhaseRefScope, 1 gives PhaseScope. The items
    // differ in name, because both systems have type DFD and a second one of the same name and
    // type would be refused.
    for (const auto& c : cases) {
        const System made = newSystem(a, c.item, c.defineItem);
        ASSERT_FALSE(made.isNull()) << raisedText();
        EXPECT_EQ(dynamic_cast<SystemD*>(made.get())->scope(), c.scope) << c.item;
        EXPECT_EQ(a.get()->findSystem(String(c.item), SystemType("DFD")).get(), made.get());
    }
    EXPECT_EQ(a.get()->systems().length, 2);
    EXPECT_EQ(query("SELECT count(*) FROM system7"), "2\n");
}

TEST_F(PhaseTest, ASystemOfATakenNameAndTypeIsNotMade) {
    const Phase a = newPhase("A");
    ASSERT_FALSE(newSystem(a, "S", 1).isNull()) << raisedText();
    // The item is another object and the flag is 0 instead of 1, yet the name S and type DFD still
    // clash: neither the item's identity nor the flag counts.
    EXPECT_TRUE(a.get()->createSystem(Item(new ItemD(project, "S")), SystemType("DFD"), 0).isNull());
    EXPECT_EQ(numbers(), (std::vector<int>{112172, 112133})) << raisedText();
    EXPECT_NE(raisedText().find("line 851"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("DFD system S"), std::string::npos) << raisedText();
    EXPECT_EQ(a.get()->systems().length, 1);
}

TEST_F(PhaseTest, ASystemByNameNeedsTheProjectsItem) {
    // The test project finds or makes no item.
    const Phase a = newPhase("A");
    // This form has to get the item from the project first. Without one it stops with a single
    // message and makes no system.
    EXPECT_TRUE(a.get()->createSystem(String("S"), ItemType("I"), SystemType("DFD"), 1).isNull());
    EXPECT_EQ(numbers(), (std::vector<int>{112133})) << raisedText();
    EXPECT_NE(raisedText().find("line 882"), std::string::npos) << raisedText();
    EXPECT_EQ(a.get()->systems().length, 0);
}

// ---- versions ----

TEST_F(PhaseTest, VersionsAreNumberedPerConfiguration) {
    const Phase a = newPhase("A");
    const Config one(new ConfigD());
    const Config two(new ConfigD());
    const PhaseVersion first = newVersion(a, one);
    const PhaseVersion second = newVersion(a, one);
    const PhaseVersion other = newVersion(a, two);
    ASSERT_FALSE(first.isNull()) << raisedText();
    ASSERT_FALSE(second.isNull()) << raisedText();
    ASSERT_FALSE(other.isNull()) << raisedText();
    // The cast relies on a version that is not null, so the ASSERT checks must stay before the
    // first use.
    const auto number = [](const PhaseVersion& v) {
        return std::string(static_cast<Version_proxy*>(v.get())->versionNumber().text().chars());
    };
    EXPECT_NE(number(first), number(second));
    // Numbering starts anew with each configuration: the first version of two has the number of
    // the first version of one.
    EXPECT_EQ(number(first), number(other));
    const ORB_Sequence<PhaseVersion> ofOne = a.get()->phaseVersions(one);
    ASSERT_EQ(ofOne.length, 2);
    EXPECT_EQ(a.get()->phaseVersions(two).length, 1);
    // A configuration without versions gives an empty sequence and, as the last check shows, no
    // message.
    EXPECT_EQ(a.get()->phaseVersions(Config(new ConfigD())).length, 0);
    EXPECT_EQ(a.get()->phaseVersions().length, 3);
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "3\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseTest, WithoutThePhaseVersionClassNoVersionIsMade) {
    const Phase a = newPhase("A");
    // Replaced only after the phase exists, since creating a phase itself needs a maker for its
    // system list.
    PhaseMakers::install(nullptr);
    EXPECT_TRUE(a.get()->createPhaseVersion(Config(new ConfigD())).isNull());
    // The program's maker names the version still unnumbered; no context message follows.
    EXPECT_EQ(numbers(), (std::vector<int>{112133})) << raisedText();
    EXPECT_NE(raisedText().find("Version ? of"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
}

TEST_F(PhaseTest, RenameChecksAskTheWorkingVersionsOnly) {
    const Phase a = newPhase("A");
    const Config config(new ConfigD());
    const PhaseVersion working = newVersion(a, config);
    const PhaseVersion frozen = newVersion(a, config);
    ASSERT_FALSE(frozen.isNull()) << raisedText();
    auto* w = dynamic_cast<PhaseVersionD*>(working.get());
    auto* f = dynamic_cast<PhaseVersionD*>(frozen.get());
    // If the frozen version were asked, its answer -1 would turn the result below into a failure
    // and its counter would rise.
    f->statusValue = Version_proxy::kFrozen;
    f->renameAnswer = -1;
    // Null arguments do here, as the test versions just count the call and give the answer set in
    // them.
    EXPECT_EQ(a.get()->checkSystemRename(System(), Item()), 0);
    EXPECT_EQ(w->renameChecks, 1);
    EXPECT_EQ(f->renameChecks, 0);
    // Now the working version refuses, and its answer becomes the result of the phase.
    w->renameAnswer = -1;
    EXPECT_EQ(a.get()->checkSystemRename(System(), Item()), -1);
}

// ---- the selected version ----

class SelectedVersionTest : public PhaseTest {
protected:
    // A link of the phase's version to a configuration version (an identifier only).
    void link(const OBID& configVersion, const PhaseVersion& version) {
        // Written straight into the table, past the proxies. The phase member must be set before,
        // since its identifier goes into the row.
        run("INSERT INTO cnfphlink7 (c_id, c_phase, c_configv, c_phasev) VALUES ('" +
            idText(OBID::create("ConfigPhaseLink", kRunImplemId, kProjectTable)) + "', '" + idText(phase.get()->id()) + "', '" + idText(configVersion) + "', '" + idText(handleId(version)) +
            "')");
        run("COMMIT WORK");
    }
    // The query names the table once, in its FROM part, and uses the alias elsewhere, so the hits
    // equal the queries. A mark must be taken after link(), whose INSERT names the table too.
    int queries(std::size_t since) const { return occurrences(traceSince(since), "cnfphlink7"); }

    Phase phase;
};

TEST_F(SelectedVersionTest, TheMemoAnswersTheSameContextWithoutAQuery) {
    phase = newPhase("A");
    const PhaseVersion version = newVersion(phase, Config(new ConfigD()));
    ASSERT_FALSE(version.isNull()) << raisedText();
    const ConfigVersion context(new ConfigVersionD());
    link(context.get()->id(), version);
    // A null context with an empty memo: no query.
    std::size_t mark = trace().size();
    EXPECT_TRUE(phase.get()->selectedVersion(ConfigVersion()).isNull());
    EXPECT_EQ(queries(mark), 0);
    mark = trace().size();
    EXPECT_EQ(phase.get()->selectedVersion(context).get(), version.get()) << raisedText();
    EXPECT_EQ(phase.get()->selectedVersion(context).get(), version.get());
    // Two questions, one query: the second answer came from the memo.
    EXPECT_EQ(queries(mark), 1);
    // Forgotten, the next question queries again.
    phase.get()->forgetSelectedVersion();
    EXPECT_EQ(phase.get()->selectedVersion(context).get(), version.get());
    // The mark was not renewed, so this is the one query from before plus the one after the memo
    // was forgotten.
    EXPECT_EQ(queries(mark), 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectedVersionTest, AContextWithoutALinkFindsNothingAndAsksAgain) {
    phase = newPhase("A");
    const ConfigVersion context(new ConfigVersionD());
    const std::size_t mark = trace().size();
    EXPECT_TRUE(phase.get()->selectedVersion(context).isNull());
    EXPECT_TRUE(phase.get()->selectedVersion(context).isNull());
    // A null answer is not kept in the memo, so a link made later can be found without forgetting
    // anything first.
    EXPECT_EQ(queries(mark), 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectedVersionTest, TheQueryJoinsTheLinksAsTheyAreAsked) {
    phase = newPhase("A");
    const ConfigVersion context(new ConfigVersionD());
    const std::size_t mark = trace().size();
    // The result does not matter here; the statement is sent even though no link exists.
    phase.get()->selectedVersion(context);
    const std::string sent = traceSince(mark);
    // The layer writes its aliases with "v_" and joins a value with a blank.
    EXPECT_NE(sent.find("SELECT v_phv.c_id,v_phv.c_object FROM phasev7 v_phv,cnfphlink7 v_cpl WHERE "),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("v_cpl.c_phase =  '" + idText(phase.get()->id()) + "'"), std::string::npos) << sent;
    EXPECT_NE(sent.find(" and v_cpl.c_configv =  '" + idText(context.get()->id()) + "'"), std::string::npos) << sent;
    // Compares two columns, so it has one blank after the equals sign, where the values above have
    // two.
    EXPECT_NE(sent.find(" and v_cpl.c_phasev = v_phv.c_id"), std::string::npos) << sent;
}

TEST_F(SelectedVersionTest, AFailedQueryOrNoVersionClassIsReported) {
    phase = newPhase("A");
    const ConfigVersion context(new ConfigVersionD());
    // Makes the query itself fail. Only the newest message is checked, as the failed statement may
    // have raised others below it.
    run("DROP TABLE cnfphlink7");
    EXPECT_TRUE(phase.get()->selectedVersion(context).isNull());
    ASSERT_FALSE(numbers().empty());
    EXPECT_EQ(numbers().back(), 112159) << raisedText();
    EXPECT_NE(raisedText().find("line 673"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("The version of"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // Without a class registered for the versions the question fails before a query is sent, so
    // the dropped table plays no part: one message, and no trace of the table.
    RowKinds::set("PhaseVersion", {});
    const std::size_t mark = trace().size();
    EXPECT_TRUE(phase.get()->selectedVersion(context).isNull());
    EXPECT_EQ(numbers(), (std::vector<int>{112159})) << raisedText();
    EXPECT_EQ(queries(mark), 0);
}

}  // namespace
}  // namespace phase_proxy_test
}  // namespace phasetest
