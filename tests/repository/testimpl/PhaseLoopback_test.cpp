// Rows of the phases, phase versions, systems and the phase list served between two processes
// over 127.0.0.1: a child registers the repository classes over their test implementations
// and serves them through the real TCP listener; this process calls through the real client
// transport. A gone phase answers 0 to its moves and empty sequences to its lists, a gone
// system 0 to the removal of a saved group; the ints of the creation and selection rows
// arrive as sent, whatever their value; a phase version row answers its reset value on a
// gone target right after a present one answered; the phase, system and item types arrive as
// the texts sent.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/testimpl/PhaseList_proxy.h"
#include "repository/testimpl/PhaseVersion_proxy.h"
#include "repository/testimpl/Phase_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "repository/testimpl/System_proxy.h"
#include "repository/vconfigversion.h"
#include "repository/vitem.h"
#include "repository/vphase.h"
#include "repository/vphaseversion.h"
#include "repository/vsavedgroup.h"
#include "repository/vsystem.h"
#include "repository/vsystemversion.h"

#include <climits>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The ints the by-value rows must pass on unchanged.
const int kInts[] = {INT_MIN, -1, 0, 1, 7, INT_MAX};

// An identifier whose sequence carries an int that arrived.
OBID carrying(const char* className, int value) {
    return servedId(className, static_cast<uint32_t>(value));
}

// The child's phase: a new system of item type "class" and system type "subsystem" is the
// system whose sequence is the flag that arrived; other types make none.
class ServedPhase : public Phase_proxy {
public:
    explicit ServedPhase(const OBID& id) : ORB_proxy(id, kPresent) {}
    System createSystem(const String&, const ItemType& itemType, const SystemType& type, int defineItem) override {
        return itemType == String("class") && type == String("subsystem") ? System(carrying("System", defineItem))
                                                                           : System();
    }
    System createSystem(const Item& item, const SystemType& type, int defineItem) override {
        return !item.isNull() && type == String("subsystem") ? System(carrying("System", defineItem)) : System();
    }
};

// The child's phase version: a new system version is the one whose sequence is the item flag
// that arrived (for the types above); a selection answers the status that arrived. One not yet
// fetched is fetched on its first request.
class ServedPhaseVersion : public PhaseVersion_proxy {
public:
    ServedPhaseVersion(const OBID& id, int state) : ORB_proxy(id, state) {
        answer6 = PhaseVersion(servedId("PhaseVersion", 9));
        *answer3.at(0, 1) = SystemVersion(servedId("SystemVersion", 10));
    }
    SystemVersion createSystemVersion(const String&, const ItemType& itemType, const SystemType& type,
                                      const ConfigVersion&, int itemDef) override {
        return itemType == String("class") && type == String("subsystem")
                   ? SystemVersion(carrying("SystemVersion", itemDef))
                   : SystemVersion();
    }
    SystemVersion createSystemVersion(const Item& item, const SystemType& type, const ConfigVersion&,
                                      int itemDef) override {
        return !item.isNull() && type == String("subsystem") ? SystemVersion(carrying("SystemVersion", itemDef))
                                                             : SystemVersion();
    }
    int select(const SystemVersion&, LinkObject::LinkStatus status) override { return static_cast<int>(status); }
    using PhaseVersion_proxy::select;
};

// The child's phase list: the phase of type "analysis" is Phase 1.
class ServedPhaseList : public PhaseList_proxy {
public:
    explicit ServedPhaseList(const OBID& id) : ORB_proxy(id, kPresent) {}
    Phase find(const String&, const PhaseType& type) override {
        return type == String("analysis") ? Phase(servedId("Phase", 1)) : Phase();
    }
};

// The serving child: the repository classes, the objects above, their gone counterparts
// (whose answers would differ from the reset values) and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const Phase phase(new ServedPhase(servedId("Phase", 1)));
    const Phase gonePhase(servedId("Phase", 2));
    gonePhase.get()->fetchState = ORB_proxy::kDeleted;
    gonePhase.get()->answer4 = -1;
    gonePhase.get()->answer5 = -1;
    *gonePhase.get()->answer1.at(0, 1) = PhaseVersion(servedId("PhaseVersion", 9));
    *gonePhase.get()->answer2.at(0, 1) = System(servedId("System", 11));
    const PhaseVersion version(new ServedPhaseVersion(servedId("PhaseVersion", 3), ORB_proxy::kPresent));
    const PhaseVersion goneVersion(new ServedPhaseVersion(servedId("PhaseVersion", 4), ORB_proxy::kNotFetched));
    goneVersion.get()->fetchState = ORB_proxy::kDeleted;
    const System goneSystem(servedId("System", 6));
    goneSystem.get()->fetchState = ORB_proxy::kDeleted;
    goneSystem.get()->answer14 = -1;
    const PhaseList list(new ServedPhaseList(servedId("PhaseList", 7)));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class PhaseLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The server's one message on a gone target, taken off the stack.
    void expectGoneMessage() {
        ASSERT_EQ(errors().count(), 1);
        EXPECT_EQ(errors().at(0).number(), 120064);
        errors().clear();
    }
};

TEST_F(PhaseLoopbackTest, AGonePhaseAnswersZeroToItsMovesAndEmptySequencesToItsLists) {
    for (methId_t row : {4, 5}) {
        ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
        ORB_PhaseValuedArg other(ORB_AbstractArgument::kInput);
        other.value = Phase(servedId("Phase", 1));
        ORB_AbstractArgument* list[] = {&result, &other, nullptr};
        result.value = -7;
        ASSERT_EQ(invoke(servedId("Phase", 2), Phase_classInfo, row, list), 0) << row;
        EXPECT_EQ(result.value, 0) << row;
        expectGoneMessage();
        other.value = Phase();
    }
    ORB_PhaseVersionValuedSeqArg versions(ORB_AbstractArgument::kOutput);
    *versions.value.at(0, 1) = PhaseVersion(servedId("PhaseVersion", 9));
    ORB_AbstractArgument* versionList[] = {&versions, nullptr};
    ASSERT_EQ(invoke(servedId("Phase", 2), Phase_classInfo, 1, versionList), 0);
    EXPECT_EQ(versions.value.length, 0);
    expectGoneMessage();
    ORB_SystemValuedSeqArg systems(ORB_AbstractArgument::kOutput);
    *systems.value.at(0, 1) = System(servedId("System", 11));
    ORB_AbstractArgument* systemList[] = {&systems, nullptr};
    ASSERT_EQ(invoke(servedId("Phase", 2), Phase_classInfo, 2, systemList), 0);
    EXPECT_EQ(systems.value.length, 0);
    expectGoneMessage();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(PhaseLoopbackTest, AGoneSystemAnswersZeroToTheRemovalOfASavedGroup) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_SavedGroupValuedArg savedGroup(ORB_AbstractArgument::kInput);
    savedGroup.value = SavedGroup(servedId("SavedGroup", 12));
    ORB_AbstractArgument* list[] = {&result, &savedGroup, nullptr};
    result.value = -7;
    ASSERT_EQ(invoke(servedId("System", 6), System_classInfo, 14, list), 0);
    EXPECT_EQ(result.value, 0);
    expectGoneMessage();
    savedGroup.value = SavedGroup();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(PhaseLoopbackTest, TheCreationFlagsArriveAsSentWhateverTheirValue) {
    for (int value : kInts) {
        ORB_SystemValuedArg system(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), itemType(ORB_AbstractArgument::kInput),
            type(ORB_AbstractArgument::kInput);
        ORB_IntValuedArg defineItem(ORB_AbstractArgument::kInput);
        name.value = "Pump";
        itemType.value = "class";
        type.value = "subsystem";
        defineItem.value = value;
        ORB_AbstractArgument* byName[] = {&system, &name, &itemType, &type, &defineItem, nullptr};
        ASSERT_EQ(invoke(servedId("Phase", 1), Phase_classInfo, 8, byName), 0) << value;
        ASSERT_FALSE(system.value.isNull()) << value;
        EXPECT_EQ(system.value.get()->id(), carrying("System", value));

        ORB_ItemValuedArg item(ORB_AbstractArgument::kInput);
        item.value = Item(servedId("Item", 13));
        ORB_AbstractArgument* byItem[] = {&system, &item, &type, &defineItem, nullptr};
        ASSERT_EQ(invoke(servedId("Phase", 1), Phase_classInfo, 9, byItem), 0) << value;
        ASSERT_FALSE(system.value.isNull()) << value;
        EXPECT_EQ(system.value.get()->id(), carrying("System", value));

        ORB_SystemVersionValuedArg created(ORB_AbstractArgument::kOutput);
        ORB_ConfigVersionValuedArg context(ORB_AbstractArgument::kInput);
        ORB_IntValuedArg itemDef(ORB_AbstractArgument::kInput);
        itemDef.value = value;
        ORB_AbstractArgument* versionByName[] = {&created, &name, &itemType, &type, &context, &itemDef, nullptr};
        ASSERT_EQ(invoke(servedId("PhaseVersion", 3), PhaseVersion_classInfo, 17, versionByName), 0) << value;
        ASSERT_FALSE(created.value.isNull()) << value;
        EXPECT_EQ(created.value.get()->id(), carrying("SystemVersion", value));
        ORB_AbstractArgument* versionByItem[] = {&created, &item, &type, &context, &itemDef, nullptr};
        ASSERT_EQ(invoke(servedId("PhaseVersion", 3), PhaseVersion_classInfo, 18, versionByItem), 0) << value;
        ASSERT_FALSE(created.value.isNull()) << value;
        EXPECT_EQ(created.value.get()->id(), carrying("SystemVersion", value));

        ORB_IntValuedArg selected(ORB_AbstractArgument::kOutput);
        ORB_SystemVersionValuedArg version(ORB_AbstractArgument::kInput);
        ORB_IntValuedArg status(ORB_AbstractArgument::kInput);
        version.value = created.value;
        status.value = value;
        ORB_AbstractArgument* selection[] = {&selected, &version, &status, nullptr};
        ASSERT_EQ(invoke(servedId("PhaseVersion", 3), PhaseVersion_classInfo, 21, selection), 0) << value;
        EXPECT_EQ(selected.value, value);
        item.value = Item();
        version.value = SystemVersion();
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(PhaseLoopbackTest, AnotherTypeTextMakesNothing) {
    // The texts arrive as sent: a system type the phase does not create, an item type it does not.
    ORB_SystemValuedArg system(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput), itemType(ORB_AbstractArgument::kInput),
        type(ORB_AbstractArgument::kInput);
    ORB_IntValuedArg defineItem(ORB_AbstractArgument::kInput);
    name.value = "Pump";
    ORB_AbstractArgument* list[] = {&system, &name, &itemType, &type, &defineItem, nullptr};
    struct Case {
        const char* itemType;
        const char* type;
        bool made;
    } cases[] = {{"class", "subsystem", true}, {"class", "Subsystem", false}, {"", "subsystem", false},
                 {"class", "", false}};
    for (const Case& k : cases) {
        itemType.value = k.itemType;
        type.value = k.type;
        ASSERT_EQ(invoke(servedId("Phase", 1), Phase_classInfo, 8, list), 0);
        EXPECT_EQ(!system.value.isNull(), k.made) << k.itemType << "/" << k.type;
    }

    ORB_PhaseValuedArg phase(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg phaseName(ORB_AbstractArgument::kInput), phaseType(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* find[] = {&phase, &phaseName, &phaseType, nullptr};
    phaseName.value = "Analysis";
    phaseType.value = "analysis";
    ASSERT_EQ(invoke(servedId("PhaseList", 7), PhaseList_classInfo, 1, find), 0);
    ASSERT_FALSE(phase.value.isNull());
    EXPECT_EQ(phase.value.get()->id(), servedId("Phase", 1));
    phaseType.value = "design";
    ASSERT_EQ(invoke(servedId("PhaseList", 7), PhaseList_classInfo, 1, find), 0);
    EXPECT_TRUE(phase.value.isNull());
    system.value = System();
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(PhaseLoopbackTest, TwoSuccessiveRequestsToOnePhaseVersionRowNeverSeeEachOthersResult) {
    ORB_PhaseVersionValuedArg previous(ORB_AbstractArgument::kOutput);
    ORB_ConfigVersionValuedArg context(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* walk[] = {&previous, &context, nullptr};
    ORB_SystemVersionValuedSeqArg selected(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* listed[] = {&selected, nullptr};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(invoke(servedId("PhaseVersion", 3), PhaseVersion_classInfo, 6, walk), 0);
        ASSERT_FALSE(previous.value.isNull());
        EXPECT_EQ(previous.value.get()->id(), servedId("PhaseVersion", 9));
        ASSERT_EQ(invoke(servedId("PhaseVersion", 4), PhaseVersion_classInfo, 6, walk), 0);
        EXPECT_TRUE(previous.value.isNull()) << round;
        expectGoneMessage();

        ASSERT_EQ(invoke(servedId("PhaseVersion", 3), PhaseVersion_classInfo, 3, listed), 0);
        ASSERT_EQ(selected.value.length, 1);
        EXPECT_EQ(selected.value[0].get()->id(), servedId("SystemVersion", 10));
        ASSERT_EQ(invoke(servedId("PhaseVersion", 4), PhaseVersion_classInfo, 3, listed), 0);
        EXPECT_EQ(selected.value.length, 0) << round;
        expectGoneMessage();
    }
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace phase_loopback_test
