// Tests of the phase version as item finder: the phase-scope definition of an item among the
// selected system versions (the same for every context; other scopes and unselected holders
// not found), the enclosing scope and the keepers, and the move of the phase definitions to a
// system version about to be selected: no conflict, the replaced version's and qualified
// items, a phase version without context, and a conflict's move while the outer query is open.
#include "PhaseVersionFixture.h"

#include "repository/project/PhaseVersionDefinitions.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_version_definitions_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// A system version whose own declarations are not looked up: a move always makes a new one.
class MovingSystemVersionD : public SystemVersionKD {
public:
    explicit MovingSystemVersionD(const System& system)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kProjectTable), kPresent), SystemVersionKD(system) {}
    WorkItem findWorkItem(const Item&) override { return WorkItem(); }
};

class PhaseDefinitionsTest : public PhaseVersionTest {
protected:
    void SetUp() override {
        PhaseVersionTest::SetUp();
        records.push_back(makeRecord("WorkItem", kAllActions));
        version = phaseVersion(phase);
        ASSERT_FALSE(version.isNull()) << raisedText();
        held = storedSystemVersion(storedSystem(storedItem("H")));
        ASSERT_FALSE(select(version, held).isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        version = PhaseVersion();
        held = SystemVersion();
        PhaseVersionTest::TearDown();
    }

    // A "wrkitem7" row of the keeper declaring the item with the scope.
    OBID declare(const SystemVersion& keeper, const Item& item, int scope) {
        const OBID made = OBID::create("WorkItem", kRunImplemId, kProjectTable);
        run(testsupport::DescribedRow(&WorkItem_proxy::describeColumns)
                .set("c_id", made)
                .set("c_owner", handleId(keeper))
                .set("c_item", handleId(item))
                .set("c_scope", scope)
                .insert("wrkitem7"));
        run("COMMIT WORK");
        return made;
    }

    // A new system version that defines the items at phase scope (rows and answers).
    SystemVersion definer(const std::vector<Item>& items, bool moving = false) {
        const System system = storedSystem(storedItem("N"));
        auto* proxy = moving ? new MovingSystemVersionD(system) : new SystemVersionKD(system);
        const SystemVersion made(proxy);
        EXPECT_EQ(inTransaction([&] { return proxy->create(); }), 0) << raisedText();
        know(made);
        systemVersions.push_back(made);
        for (const Item& item : items) {
            declare(made, item, 1);
            proxy->defines[item.get()->id().asString().chars()] = 1;
        }
        return made;
    }

    int move(const SystemVersion& to, const SystemVersion& replaced = SystemVersion()) {
        PhaseVersionDefinitions definitions(*version.get());
        return inTransaction([&] { return definitions.movePhaseDefinitions(to, replaced); });
    }

    PhaseVersion version;
    SystemVersion held;
};

TEST_F(PhaseDefinitionsTest, ThePhaseDefinitionIsTheSameForEveryContext) {
    const Item item = storedItem("X");
    const OBID definition = declare(held, item, 1);
    for (const ConfigVersion& context : {ConfigVersion(), configVersion(), configVersion(Version_proxy::kFrozen)}) {
        EXPECT_EQ(handleId(version.get()->findDefinition(item, context)), definition);
        EXPECT_TRUE(version.get()->enclosingScope(context).isNull());
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseDefinitionsTest, OtherScopesAndUnselectedHoldersAreNotFound) {
    struct Case {
        const char* name;
        int scope;
        bool selected;
    };
    const SystemVersion unselected = storedSystemVersion(storedSystem(storedItem("U")));
    for (const Case& c : {Case{"phase reference", 2, true}, Case{"system", 3, true}, Case{"file", 4, true},
                          Case{"unselected holder", 1, false}}) {
        const Item item = storedItem(c.name);
        declare(c.selected ? held : unselected, item, c.scope);
        EXPECT_TRUE(version.get()->findDefinition(item, ConfigVersion()).isNull()) << c.name;
    }
    EXPECT_TRUE(version.get()->findDefinition(Item(), ConfigVersion()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseDefinitionsTest, TheKeepersAreTheSelectedSystemVersions) {
    const ORB_Sequence<ItemKeeper> keepers = version.get()->keeperList();
    ASSERT_EQ(keepers.length, 1);
    EXPECT_EQ(keepers[0].get(), static_cast<ItemKeeper_proxy*>(held.get()));
    EXPECT_EQ(version.get()->keepers().length, 1);
}

TEST_F(PhaseDefinitionsTest, WithoutConflictNothingIsReadAndTheResultIsZero) {
    const SystemVersion incoming = definer({storedItem("X")});
    EXPECT_EQ(move(incoming), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseDefinitionsTest, TheReplacedVersionsAndQualifiedItemsNeverConflict) {
    // The phase version has no context: a conflict would be refused.
    const Item plain = storedItem("X");
    const Item qualified = storedItem("Y", storedItem("Q"));
    declare(held, plain, 1);
    declare(held, qualified, 1);
    const SystemVersion incoming = definer({plain, qualified});
    EXPECT_EQ(move(incoming, held), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    // Without the replacement the plain item conflicts, the qualified one still does not.
    EXPECT_EQ(move(incoming), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112267}));
}

TEST_F(PhaseDefinitionsTest, AFrozenPhaseVersionRefusesTheFirstConflictAndReportsTheFurtherOnesItDefines) {
    ASSERT_EQ(version.get()->freeze(String("done")), 0) << raisedText();
    const Item first = storedItem("X1");
    const Item second = storedItem("X2");
    declare(held, first, 1);
    declare(held, second, 1);
    const SystemVersion incoming = definer({first, second});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(PhaseVersionDefinitions(*version.get()).movePhaseDefinitions(incoming, SystemVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112267, 112216, 112267})) << raisedText();
}

// The first conflict's move runs its own queries (the context, the definition, the move's)
// inside the open SELECT; the move fails in the keeper (the new declaration is not read-locked
// here), and the next row is still read: its conflict is reported after the failure.
TEST_F(PhaseDefinitionsTest, TheOuterQueryStaysOpenWhileAConflictsMoveRuns) {
    const ConfigVersion context = configVersion();
    selects(context, version);
    const Item first = storedItem("X1");
    const Item second = storedItem("X2");
    declare(held, first, 1);
    declare(held, second, 1);
    const SystemVersion incoming = definer({first, second}, true);
    EXPECT_EQ(PhaseVersionDefinitions(*version.get()).movePhaseDefinitions(incoming, SystemVersion()), -1);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_GE(numbers.size(), 3u) << raisedText();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 112132), numbers.end()) << raisedText();
    EXPECT_EQ(std::vector<int>(numbers.end() - 2, numbers.end()), (std::vector<int>{112216, 112267}))
        << raisedText();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112159), 0) << raisedText();
}

}  // namespace
}  // namespace phase_version_definitions_test
}  // namespace phasetest
