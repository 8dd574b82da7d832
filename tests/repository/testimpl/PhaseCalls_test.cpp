// The rows of the phases, phase versions, systems and their lists served as the ORB serves
// them, over their test implementations: on a phase version the custom level version and
// version rows whose signatures its table repeats reach its own operations and the others the
// base's; the ints of the creation and selection rows arrive as sent, by value; the type texts
// travel as XDR strings; every phase version row answers its reset value on a gone target
// right after a present one answered, and calls nothing there; the gone phase and system rows.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "base/VersionNumber.h"
#include "orb/ValueArgs.h"
#include "repository/testimpl/PhaseList_proxy.h"
#include "repository/testimpl/PhaseSystemLinkList_proxy.h"
#include "repository/testimpl/PhaseVersionList_proxy.h"
#include "repository/testimpl/PhaseVersion_proxy.h"
#include "repository/testimpl/Phase_proxy.h"
#include "repository/testimpl/SystemCorporateLinkList_proxy.h"
#include "repository/testimpl/System_proxy.h"
#include "repository/vcustomfileversion.h"
#include "repository/vitem.h"

#include <climits>
#include <iterator>

// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_calls_test {

namespace {

using namespace repositorytest;

// The ints the by-value rows must pass on unchanged.
const int kInts[] = {INT_MIN, -1, 0, 1, 7, INT_MAX};

// The inputs of a phase version row, by row.
Inputs phaseVersionInputs(methId_t row) {
    // The handles that several rows share are made up front. The returned functions capture them
    // by copy, so they stay valid after this function has returned and its locals are gone. The
    // order of the writes in a case is the order of the row's arguments on the wire.
    const ConfigVersion context(idOf("ConfigVersion", 60));
    const SystemVersion version(idOf("SystemVersion", 61));
    const CustomFileVersion file(idOf("CustomFileVersion", 62));
    switch (row) {
        // Rows that take the same arguments share one case. Rows 6 and 7 each send a single
        // ConfigVersion.
        case 6:
        case 7:
            return [=](ORB_ostream& s) { s << context; };
        case 8:
            return [](ORB_ostream& s) { s << PhaseVersion(idOf("PhaseVersion", 63)); };
        case 9:
            return [](ORB_ostream& s) { s << String("done"); };
        case 10:
        case 14:
            return [](ORB_ostream& s) { s << System(idOf("System", 64)); };
        case 11:
        case 15:
            return [](ORB_ostream& s) { s << String("Pump") << String("subsystem"); };
        case 12:
        case 16:
            return [](ORB_ostream& s) { s << Item(idOf("Item", 65)) << String("subsystem"); };
        case 13:
        case 22:
        case 23:
            return [=](ORB_ostream& s) { s << version; };
        case 17:
            // Row 17 names the item by two texts, where row 18 sends an Item in their place. From
            // the subsystem text on, the two rows send the same: the text, the context and the int
            // 5.
            return [=](ORB_ostream& s) {
                s << String("Pump") << String("class") << String("subsystem") << context << 5;
            };
        case 18:
            return [=](ORB_ostream& s) { s << Item(idOf("Item", 65)) << String("subsystem") << context << 5; };
        case 19:
        case 20:
            return [=](ORB_ostream& s) { s << version << context; };
        case 21:
            return [=](ORB_ostream& s) { s << version << 2; };
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
            return [=](ORB_ostream& s) { s << file; };
        case 29:
            return [](ORB_ostream& s) { s << String("cfg") << String("tcl"); };
        // Rows 1 to 5 land here. They take no arguments, so their inputs are empty.
        default:
            return nullptr;
    }
}

// The reply of a phase version row whose result keeps its reset value.
std::string resetReply(methId_t row) {
    // Rows 1 to 5 answer sequences, as their answers in answerEverything show, so their reset
    // value is a sequence without elements.
    if (row <= 5) return kEmptySequence;
    switch (row) {
        // These are the rows whose answers are ints. The default covers the rows from 6 on that
        // answer a single handle, whose reset value is the nil identifier. A row that changes its
        // result type must move between the two groups, or the test of gone targets compares with
        // the wrong reply.
        case 8:
        case 9:
        case 21:
        case 22:
        case 23:
        case 26:
        case 27:
        case 28:
            return kIntZero;
        default:
            return kNilReply;
    }
}

// Every row of the phase version answers something other than its reset value.
void answerEverything(PhaseVersion_proxy* v) {
    *v->answer1.at(0, 1) = ConfigVersion(idOf("ConfigVersion", 70));
    *v->answer2.at(0, 1) = ConfigPhaseLink(idOf("ConfigPhaseLink", 71));
    *v->answer3.at(0, 1) = SystemVersion(idOf("SystemVersion", 72));
    *v->answer4.at(0, 1) = PhaseSystemLink(idOf("PhaseSystemLink", 73));
    *v->answer5.at(0, 1) = PhaseVersion(idOf("PhaseVersion", 74));
    v->answer6 = PhaseVersion(idOf("PhaseVersion", 75));
    v->answer7 = PhaseVersion(idOf("PhaseVersion", 76));
    // An int answer must differ from 0, because 0 is the reset value. Most are the row's own
    // number, so a reply that came from a neighbouring row can be told apart.
    v->answer8 = 8;
    v->answer9 = 9;
    // Each handle answer has its own sequence number, 75 to 90 across the single handles, so no
    // two rows answer the same object.
    v->answer10 = SystemVersion(idOf("SystemVersion", 77));
    v->answer11 = SystemVersion(idOf("SystemVersion", 78));
    v->answer12 = SystemVersion(idOf("SystemVersion", 79));
    v->answer13 = PhaseSystemLink(idOf("PhaseSystemLink", 80));
    v->answer14 = PhaseSystemLink(idOf("PhaseSystemLink", 81));
    v->answer15 = PhaseSystemLink(idOf("PhaseSystemLink", 82));
    v->answer16 = PhaseSystemLink(idOf("PhaseSystemLink", 83));
    v->answer17 = SystemVersion(idOf("SystemVersion", 84));
    v->answer18 = SystemVersion(idOf("SystemVersion", 85));
    v->answer19 = SystemVersion(idOf("SystemVersion", 86));
    v->answer20 = SystemVersion(idOf("SystemVersion", 87));
    v->answer21 = 21;
    v->answer22 = 22;
    // A negative answer, so that an int with its sign bit set also travels through a reply. Row 28
    // does the same.
    v->answer23 = -1;
    v->answer24 = CustomFileVersion(idOf("CustomFileVersion", 88));
    v->answer25 = CustomFileVersion(idOf("CustomFileVersion", 89));
    v->answer26 = 26;
    v->answer27 = 27;
    v->answer28 = -1;
    v->answer29 = CustomFileVersion(idOf("CustomFileVersion", 90));
}

using PhaseCallsTest = RepositoryTest;

// The target is one phase version throughout and only the table it is called under changes. The
// test compares the log of calls kept in the object, which records the class and row of the
// operation that ran, whether it belongs to the phase version or to one of its bases.
TEST_F(PhaseCallsTest, RepeatedBaseSignaturesReachThePhaseVersionsOwnOperationsAndTheOthersTheBases) {
    const PhaseVersion version(idOf("PhaseVersion", 1));
    PhaseVersion_proxy* v = version.get();
    const Inputs none;
    const Inputs context = [](ORB_ostream& s) { s << ConfigVersion(idOf("ConfigVersion", 60)); };
    // The second input is a null handle, so this call also sends a reference without an object.
    const Inputs definition = [](ORB_ostream& s) { s << Item(idOf("Item", 65)) << ConfigVersion(); };
    // Table and row say what is called, and reached says what must run. In the first case, row 10
    // of CustomLevelVersion is sent the two texts of phase version row 29, and the log must then
    // hold exactly PhaseVersion 29.
    struct Case {
        const char* table;
        methId_t row;
        Inputs inputs;
        Call reached;
    } cases[] = {
        {"CustomLevelVersion", 10, phaseVersionInputs(29), {"PhaseVersion", 29}},
        {"CustomLevelVersion", 13, phaseVersionInputs(25), {"PhaseVersion", 25}},
        {"CustomLevelVersion", 14, phaseVersionInputs(24), {"PhaseVersion", 24}},
        {"CustomLevelVersion", 15, phaseVersionInputs(26), {"PhaseVersion", 26}},
        {"CustomLevelVersion", 16, phaseVersionInputs(27), {"PhaseVersion", 27}},
        {"CustomLevelVersion", 17, phaseVersionInputs(28), {"PhaseVersion", 28}},
        {"Version", 4, phaseVersionInputs(9), {"PhaseVersion", 9}},
        // Rows the phase version's table does not repeat: the bases' own operations.
        {"CustomLevelVersion", 1, none, {"CustomLevelVersion", 1}},
        {"CustomLevelVersion", 4, phaseVersionInputs(29), {"CustomLevelVersion", 4}},
        {"Version", 3, none, {"Version", 3}},
        {"Version", 6, none, {"Version", 6}},
        {"Version", 7, none, {"Version", 7}},
        {"ItemFinder", 4, definition, {"ItemFinder", 4}},
        {"ItemFinder", 5, context, {"ItemFinder", 5}},
        // The phase version's own rows of those signatures.
        {"PhaseVersion", 9, phaseVersionInputs(9), {"PhaseVersion", 9}},
        {"PhaseVersion", 25, phaseVersionInputs(25), {"PhaseVersion", 25}},
        {"PhaseVersion", 29, phaseVersionInputs(29), {"PhaseVersion", 29}},
    };
    for (const Case& k : cases) {
        // The log belongs to the object and would grow from case to case. Emptied here, it must
        // hold exactly one entry after the call, so an operation that ran in addition to the
        // expected one fails the case too.
        v->calls.clear();
        const Reply reply = call(k.table, k.row, idOf("PhaseVersion", 1), k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.table << " " << k.row;
        EXPECT_EQ(v->calls, std::vector<Call>{k.reached}) << k.table << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.table << " " << k.row;
    }
}

// The test before this one shows which operation runs; this one shows that its answer and its
// arguments are the ones that travel. The own operation and the base's are given different
// answers, so the reply itself tells which of them it came from.
TEST_F(PhaseCallsTest, ABaseRowOnAPhaseVersionAnswersWhatTheOwnOperationAnswered) {
    const PhaseVersion version(idOf("PhaseVersion", 2));
    PhaseVersion_proxy* v = version.get();
    v->answer29 = CustomFileVersion(idOf("CustomFileVersion", 90));
    // The qualification is needed: the phase version has an answer10 of its own, a SystemVersion
    // for its row 10, which hides the base's. Identifier 91 in the reply would mean that the
    // base's creation had run instead of the own one, which answers 90.
    v->CustomLevelVersion_proxy::answer10 = CustomFileVersion(idOf("CustomFileVersion", 91));
    const Reply created = call("CustomLevelVersion", 10, idOf("PhaseVersion", 2), phaseVersionInputs(29));
    OBID id;
    created.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("CustomFileVersion", 90));
    ASSERT_EQ(v->calls29.size(), 1u);
    EXPECT_EQ(v->calls29[0].name, String("cfg"));
    EXPECT_EQ(v->calls29[0].type, String("tcl"));

    v->answer9 = -1;
    v->Version_proxy::answer4 = 4;
    // The last eight hex digits are the int of the reply: ffffffff is -1 in four bytes, the own
    // answer. The base's answer 4 would give 00000004.
    EXPECT_EQ(call("Version", 4, idOf("PhaseVersion", 2), phaseVersionInputs(9)).body, "80000004" "ffffffff");
    ASSERT_EQ(v->calls9.size(), 1u);
    EXPECT_EQ(v->calls9[0].comments, String("done"));
    // The base's own record of row 4 stays empty, so the base's operation did not run beside the
    // phase version's.
    EXPECT_TRUE(v->Version_proxy::calls4.empty());
    v->answer29 = CustomFileVersion();
    v->CustomLevelVersion_proxy::answer10 = CustomFileVersion();
}

// Both targets hold the same full set of answers and differ only in their fetch state, so a
// difference between their replies can come only from the target being gone.
TEST_F(PhaseCallsTest, EveryPhaseVersionRowAnswersItsResetValueOnAGoneTargetRightAfterAPresentOne) {
    const PhaseVersion present(idOf("PhaseVersion", 3));
    answerEverything(present.get());
    const PhaseVersion gone(idOf("PhaseVersion", 4));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // The gone target has answers as well. If one of its operations ran, its reply would differ
    // from the reset value instead of matching it by chance.
    answerEverything(gone.get());
    for (methId_t row = 1; row < 30; ++row) {
        // The present target must be asked immediately before the gone one, with the same row. A
        // result left over from the first call would then show in the second: row 8 answers 8 here
        // and must answer 0 next.
        const Reply answered = call("PhaseVersion", row, idOf("PhaseVersion", 3), phaseVersionInputs(row));
        // This guards the comparison below: if the present target also gave the reset reply, the
        // second check would prove nothing.
        EXPECT_NE(answered.body, resetReply(row)) << row;
        EXPECT_EQ(answered.errors, std::vector<int>{}) << row;
        const Reply reset = call("PhaseVersion", row, idOf("PhaseVersion", 4), phaseVersionInputs(row));
        EXPECT_EQ(reset.body, resetReply(row)) << row;
        // A call on the gone target reports exactly one error and still gives a well-formed reply.
        EXPECT_EQ(reset.errors, std::vector<int>{120064}) << row;
        // The error was expected. Clearing it keeps it from being carried into the next row, whose
        // first call must report none.
        errors().clear();
    }
    // One call for each of the rows 1 to 29 reached the present target.
    EXPECT_EQ(present.get()->calls.size(), 29u);
    EXPECT_TRUE(gone.get()->calls.empty());
}

// Calls are made for all values first and checked afterwards: each object records its calls in
// order, so the recorded fields must give back the whole list of values, with nothing missing,
// repeated or reordered.
TEST_F(PhaseCallsTest, TheIntsOfTheCreationAndSelectionRowsArriveAsSent) {
    const Phase phase(idOf("Phase", 5));
    const System system(idOf("System", 6));
    const PhaseVersion version(idOf("PhaseVersion", 7));
    for (size_t i = 0; i < std::size(kInts); ++i) {
        const int value = kInts[i];
        // The second int runs through the list backwards. With six values the two indexes never
        // meet, so the pair always differs: INT_MIN goes with INT_MAX, -1 with 7, 0 with 1. Ints
        // swapped between the two fields would therefore be noticed.
        const int fileClass = kInts[std::size(kInts) - 1 - i];
        call("Phase", 8, idOf("Phase", 5), [&](ORB_ostream& s) {
            s << String("Pump") << String("class") << String("subsystem") << value;
        });
        call("Phase", 9, idOf("Phase", 5), [&](ORB_ostream& s) {
            s << Item(idOf("Item", 65)) << String("subsystem") << value;
        });
        // The two ints are kept apart by a text: the first arrives as scopePhase, the last as
        // fileClass. Row 9 below has the same tail after its Item.
        call("System", 8, idOf("System", 6), [&](ORB_ostream& s) {
            s << String("pump.c") << String("class") << value << String("source") << fileClass;
        });
        call("System", 9, idOf("System", 6), [&](ORB_ostream& s) {
            s << Item(idOf("Item", 65)) << value << String("source") << fileClass;
        });
        // The context is null here, so the int after it must still be read from the right place
        // when a nil identifier precedes it.
        call("PhaseVersion", 17, idOf("PhaseVersion", 7), [&](ORB_ostream& s) {
            s << String("Pump") << String("class") << String("subsystem") << ConfigVersion() << value;
        });
        call("PhaseVersion", 18, idOf("PhaseVersion", 7), [&](ORB_ostream& s) {
            s << Item(idOf("Item", 65)) << String("subsystem") << ConfigVersion() << value;
        });
        call("PhaseVersion", 21, idOf("PhaseVersion", 7), [&](ORB_ostream& s) {
            s << SystemVersion(idOf("SystemVersion", 61)) << value;
        });
    }
    const std::vector<int> sent(std::begin(kInts), std::end(kInts));
    const std::vector<int> reversed(std::rbegin(kInts), std::rend(kInts));
    // Collects one field from the recorded calls, named by a pointer to member so that the same
    // code serves the different record types. The cast brings the fields to int, whatever integral
    // or enumeration type they have.
    const auto arrived = [](const auto& calls, auto field) {
        std::vector<int> values;
        for (const auto& asked : calls) values.push_back(static_cast<int>(asked.*field));
        return values;
    };
    using PhaseProxy = Phase_proxy;
    using SystemProxy = System_proxy;
    using VersionProxy = PhaseVersion_proxy;
    EXPECT_EQ(arrived(phase.get()->calls8, &PhaseProxy::Call8::defineItem), sent);
    EXPECT_EQ(arrived(phase.get()->calls9, &PhaseProxy::Call9::defineItem), sent);
    EXPECT_EQ(arrived(system.get()->calls8, &SystemProxy::Call8::scopePhase), sent);
    EXPECT_EQ(arrived(system.get()->calls8, &SystemProxy::Call8::fileClass), reversed);
    EXPECT_EQ(arrived(system.get()->calls9, &SystemProxy::Call9::scopePhase), sent);
    EXPECT_EQ(arrived(system.get()->calls9, &SystemProxy::Call9::fileClass), reversed);
    EXPECT_EQ(arrived(version.get()->calls17, &VersionProxy::Call17::itemDef), sent);
    EXPECT_EQ(arrived(version.get()->calls18, &VersionProxy::Call18::itemDef), sent);
    EXPECT_EQ(arrived(version.get()->calls21, &VersionProxy::Call21::status), sent);
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// The texts of each call differ from one another, so texts that arrive in the wrong fields fail
// the comparisons.
TEST_F(PhaseCallsTest, TypeTextsTravelAsXdrStrings) {
    const PhaseList list(idOf("PhaseList", 8));
    list.get()->answer1 = Phase(idOf("Phase", 5));
    // find(name, type): two XDR strings, the phase type as its text.
    const Reply found = call("PhaseList", 1, idOf("PhaseList", 8), [](ORB_ostream& s) {
        s << String("Analysis") << String("analysis");
    });
    // The count is asserted, not merely expected, because the next lines index the first element,
    // which does not exist if the call never arrived.
    ASSERT_EQ(list.get()->calls1.size(), 1u);
    EXPECT_EQ(list.get()->calls1[0].name, String("Analysis"));
    EXPECT_EQ(list.get()->calls1[0].type, String("analysis"));
    OBID id;
    found.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("Phase", 5));
    list.get()->answer1 = Phase();

    // The phase's system creation: three texts, then the int.
    const Phase phase(idOf("Phase", 9));
    orbtest::Encoder request;
    request.stream() << String("Pump") << String("class") << String("sub") << 1;
    // A text is its length in four bytes, then its characters filled up with zero bytes to a
    // multiple of four. "Pump" has 4 and needs none, "class" has 5 and gets three, "sub" has 3 and
    // gets one. The int 1 follows as four bytes.
    EXPECT_EQ(request.hex(), "00000004" "50756d70" "00000005" "636c617373000000" "00000003" "73756200" "00000001");
    call("Phase", 8, idOf("Phase", 9), [](ORB_ostream& s) {
        s << String("Pump") << String("class") << String("sub") << 1;
    });
    ASSERT_EQ(phase.get()->calls8.size(), 1u);
    // The second text arrives as itemType and the third as type.
    EXPECT_EQ(phase.get()->calls8[0].itemType, String("class"));
    EXPECT_EQ(phase.get()->calls8[0].type, String("sub"));

    // The link list's find and the system's file look-up by item and type.
    const PhaseSystemLinkList links(idOf("PhaseSystemLinkList", 10));
    call("PhaseSystemLinkList", 4, idOf("PhaseSystemLinkList", 10), [](ORB_ostream& s) {
        s << String("Pump") << String("subsystem");
    });
    ASSERT_EQ(links.get()->calls4.size(), 1u);
    EXPECT_EQ(links.get()->calls4[0].type, String("subsystem"));
    const System system(idOf("System", 11));
    call("System", 7, idOf("System", 11), [](ORB_ostream& s) { s << Item(idOf("Item", 65)) << String("source"); });
    ASSERT_EQ(system.get()->calls7.size(), 1u);
    // The expected handle is built anew from the same identifier and must equal the one that
    // arrived.
    EXPECT_EQ(system.get()->calls7[0].item, Item(idOf("Item", 65)));
    EXPECT_EQ(system.get()->calls7[0].type, String("source"));
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(PhaseCallsTest, GonePhasesAndSystemsAnswerZeroAndEmptySequencesAndCallNothing) {
    const Phase present(idOf("Phase", 12));
    // The ints are -1 and the sequences below get one element, so that the present phase's replies
    // differ from the reset values 0 and empty.
    present.get()->answer4 = -1;
    present.get()->answer5 = -1;
    *present.get()->answer1.at(0, 1) = PhaseVersion(idOf("PhaseVersion", 13));
    *present.get()->answer2.at(0, 1) = System(idOf("System", 14));
    const Phase gone(idOf("Phase", 15));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // Another phase as the argument: the present phase keeps its arguments, and itself would be a cycle.
    const Inputs other = [](ORB_ostream& s) { s << Phase(idOf("Phase", 16)); };
    struct Case {
        methId_t row;
        Inputs inputs;
        const char* reset;
    } cases[] = {
        {1, nullptr, kEmptySequence},
        {2, nullptr, kEmptySequence},
        {4, other, kIntZero},
        {5, other, kIntZero},
    };
    for (const Case& k : cases) {
        // The present phase answers one element or -1 first.
        const Reply answered = call("Phase", k.row, idOf("Phase", 12), k.inputs);
        // The first eight hex digits are skipped. The next eight are the element count for the
        // sequence rows 1 and 2, and the int itself for rows 4 and 5.
        EXPECT_EQ(answered.body.substr(8, 8), k.row < 4 ? "00000001" : "ffffffff") << k.row;
        const Reply reply = call("Phase", k.row, idOf("Phase", 15), k.inputs);
        EXPECT_EQ(reply.body, k.reset) << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{120064}) << k.row;
        errors().clear();
    }
    EXPECT_TRUE(gone.get()->calls.empty());

    const System system(idOf("System", 16));
    system.get()->answer14 = -1;
    const Inputs savedGroup = [](ORB_ostream& s) { s << SavedGroup(idOf("SavedGroup", 17)); };
    EXPECT_EQ(call("System", 14, idOf("System", 16), savedGroup).body, "80000004" "ffffffff");
    const System goneSystem(idOf("System", 18));
    goneSystem.get()->fetchState = ORB_proxy::kDeleted;
    // The gone system is prepared with the same -1 that the present one has just answered, so a
    // reply of 0 shows that this answer was not used.
    goneSystem.get()->answer14 = -1;
    EXPECT_EQ(call("System", 14, idOf("System", 18), savedGroup).body, kIntZero);
    EXPECT_TRUE(goneSystem.get()->calls.empty());
    errors().clear();

    // The lists' rows on gone targets: the null handle and the empty sequence.
    const PhaseVersionList versions(idOf("PhaseVersionList", 19));
    versions.get()->fetchState = ORB_proxy::kDeleted;
    // The answer is set although the list is gone: the nil reply then cannot come from an answer
    // that was null anyway.
    versions.get()->answer1 = PhaseVersion(idOf("PhaseVersion", 13));
    EXPECT_EQ(call("PhaseVersionList", 1, idOf("PhaseVersionList", 19), [](ORB_ostream& s) {
                  s << Config(idOf("Config", 20)) << String("1.2");
              }).body,
              kNilReply);
    const SystemCorporateLinkList links(idOf("SystemCorporateLinkList", 21));
    links.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(call("SystemCorporateLinkList", 1, idOf("SystemCorporateLinkList", 21)).body, kEmptySequence);
    errors().clear();
    versions.get()->answer1 = PhaseVersion();
}

TEST_F(PhaseCallsTest, ThePhaseVersionListFindsByConfigAndTheNumberWithoutWhiteSpace) {
    const PhaseVersionList list(idOf("PhaseVersionList", 22));
    list.get()->answer1 = PhaseVersion(idOf("PhaseVersion", 23));
    const Reply found = call("PhaseVersionList", 1, idOf("PhaseVersionList", 22), [](ORB_ostream& s) {
        // The number is sent as a text with a blank on either side. It arrives as a version number
        // whose text is "1.2", so the blanks are dropped before the operation gets it.
        s << Config(idOf("Config", 20)) << String(" 1.2 ");
    });
    ASSERT_EQ(list.get()->calls1.size(), 1u);
    EXPECT_EQ(list.get()->calls1[0].config, Config(idOf("Config", 20)));
    EXPECT_EQ(list.get()->calls1[0].nr.text(), String("1.2"));
    OBID id;
    // The single handle in the reply is read back as its identifier, which must be that of the
    // answer set above.
    found.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("PhaseVersion", 23));
    list.get()->answer1 = PhaseVersion();
}

}  // namespace

}  // namespace phase_calls_test
