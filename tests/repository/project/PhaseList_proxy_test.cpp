// Tests of the phase lists: the empty list, finding by name (white space and length as stored)
// and exact type, first and last, the chain in order, a stored chain that comes back to a
// phase, and the refusals of adding and taking out.
#include "PhaseFixture.h"

#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// Where a test compares this whole vector, an extra, missing or reordered message number fails it,
// not just a wrong one.
std::vector<int> numbers() { return coretest::raisedNumbers(); }

// Keeps the sequence's order, so comparing the result checks the order of the chain as well as its
// members.
std::vector<std::string> namesOf(const ORB_Sequence<Phase>& phases) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < phases.length; ++i) names.push_back(phases[i].get()->name().chars());
    return names;
}

TEST_F(PhaseTest, AnEmptyListHasNoEnds) {
    EXPECT_TRUE(listProxy->first().isNull());
    EXPECT_TRUE(listProxy->last().isNull());
    EXPECT_EQ(listProxy->phases().length, 0);
    EXPECT_EQ(listProxy->members().length, 0);
    // Having no ends is an ordinary answer: the null handles and zero lengths above must come
    // without a raised message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseTest, NamesAreFoundAsTheyWereStored) {
    const std::string longName(100, 'n');
    const Phase stored = newPhase("Design");
    // The phase is stored under 80 characters, yet the 100-character name must find it, so a
    // searched name is cut to 80. The case with a blank after the 40th character fixes the order
    // of the steps: cutting first would leave 79 letters and miss, so white space has to go before
    // the cut.
    const Phase cut = newPhase(longName.substr(0, 80).c_str());
    const struct {
        std::string name;
        std::string type;
        const Phase* expected;
    } cases[] = {
        {"Design", "T", &stored},
        {" De sign ", "T", &stored},
        {"\tDe\tsign", "T", &stored},
        {longName, "T", &cut},
        {longName.substr(0, 40) + " " + longName.substr(40), "T", &cut},
        {"Design", " T", nullptr},
        {"Design", "t", nullptr},
        {"Other", "T", nullptr},
    };
    for (const auto& c : cases) {
        const Phase found = listProxy->find(String(c.name.c_str()), String(c.type.c_str()));
        // Compares the proxies themselves, so an equal but separate phase object would fail. A
        // null expectation means nothing is found: the type must match exactly, with neither
        // blanks nor case forgiven.
        EXPECT_EQ(found.get(), c.expected == nullptr ? nullptr : c.expected->get()) << "'" << c.name << "' '" << c.type << "'";
    }
}

// Name and type together make the key, so a shared name alone is no duplicate and each search must
// return its own phase.
TEST_F(PhaseTest, OneNameWithTwoTypesIsTwoMembers) {
    const Phase analysis = newPhase("A", "Analysis");
    const Phase build = newPhase("A", "Build");
    EXPECT_EQ(listProxy->members().length, 2);
    EXPECT_EQ(listProxy->find(String("A"), String("Analysis")).get(), analysis.get());
    EXPECT_EQ(listProxy->find(String("A"), String("Build")).get(), build.get());
}

TEST_F(PhaseTest, TheChainComesInItsOwnOrder) {
    // The names are out of alphabetical order on purpose: a list sorted by name would give A, B, C
    // and fail.
    const std::vector<Phase> chain = chainOf({"C", "A", "B"});
    EXPECT_EQ(namesOf(listProxy->phases()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(listProxy->first().get(), chain[0].get());
    EXPECT_EQ(listProxy->last().get(), chain[2].get());
    // Read afresh from the rows, the list gives the same.
    listProxy->unload();
    // The phases are unloaded along with the list, so that their links too are read again from the
    // rows.
    for (const Phase& phase : chain) phase.get()->unload();
    EXPECT_EQ(namesOf(listProxy->phases()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseTest, AChainThatComesBackEndsAtThePhaseMetAgain) {
    const std::vector<Phase> chain = chainOf({"A", "B", "C"});
    // The last names a middle phase as its next: the walk meets B again.
    run("UPDATE phase7 SET c_next = '" + idText(chain[1].get()->id()) + "' WHERE c_name = 'C'");
    run("COMMIT WORK");
    // The link was changed in the table behind the loaded phases; without unloading, the walk
    // could still follow the old end of the chain.
    for (const Phase& phase : chain) phase.get()->unload();
    // The walk goes A, B, C and then meets B again: it stops there, keeps the three phases once
    // each and raises a single message.
    EXPECT_EQ(namesOf(listProxy->phases()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(numbers(), (std::vector<int>{112404})) << raisedText();
    EXPECT_NE(raisedText().find("phasel\", line 200"), std::string::npos) << raisedText();
}

TEST_F(PhaseTest, ASecondPhaseOfOneNameAndTypeIsNotAdded) {
    const Phase a = newPhase("A");
    const Phase twin(new Phase_proxy(project, String("A"), String("T")));
    int added = 0;
    // A failed create gives 0 here, which would break the expected -1, so the refusal has to come
    // from the add. It also leaves "added" at 0, which the next check would catch.
    EXPECT_EQ(inTransaction([&] { return twin.get()->create() != 0 ? 0 : added = listProxy->add(twin); }), -1);
    EXPECT_EQ(added, -1);
    EXPECT_EQ(numbers(), (std::vector<int>{112093, 112147})) << raisedText();
    EXPECT_NE(raisedText().find("line 146"), std::string::npos) << raisedText();
    EXPECT_EQ(listProxy->members().length, 1);
}

TEST_F(PhaseTest, OnlyMemberPhasesAreTakenOut) {
    const Phase a = newPhase("A");
    const struct {
        const char* what;
        ControlledObject member;
        std::vector<int> expected;
        const char* line;
    } cases[] = {
        {"no phase", ControlledObject(static_cast<ControlledObject_proxy*>(listProxy)), {112156}, "line 179"},
        {"not a member", ControlledObject(static_cast<ControlledObject_proxy*>(new Phase_proxy(project, String("B"), String("T")))),
         {112156}, "line 163"},
        {"null", ControlledObject(), {112173, 112156}, "line 163"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since the numbers of the case before would otherwise be compared
        // too.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(listProxy->removeMember(c.member), -1) << c.what;
        EXPECT_EQ(numbers(), c.expected) << c.what << raisedText();
        EXPECT_NE(raisedText().find(c.line), std::string::npos) << c.what << raisedText();
    }
    ExceptionHandler::instance().clear();
    // A goes last, after the refusals, which shows that they left it a member that can still be
    // taken out.
    EXPECT_EQ(inTransaction([&] { return listProxy->remove(a); }), 0) << raisedText();
    EXPECT_TRUE(listProxy->find(String("A"), String("T")).isNull());
}

TEST_F(PhaseTest, AFailedQueryLoadsNothing) {
    newPhase("A");
    run("DROP TABLE phase7");
    // Without this the list could answer from what it had loaded. As A was stored before the table
    // was dropped, a null first phase comes from the failed query and not from an empty list.
    listProxy->unload();
    EXPECT_TRUE(listProxy->first().isNull());
    EXPECT_NE(std::find(numbers().begin(), numbers().end(), 112159), numbers().end()) << raisedText();
    EXPECT_NE(raisedText().find("phasel\", line 129"), std::string::npos) << raisedText();
}

}  // namespace
}  // namespace phase_list_proxy_test
}  // namespace phasetest
