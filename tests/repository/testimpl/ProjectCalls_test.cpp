// The rows of the projects, the configurations, the configuration versions and their lists
// served as the ORB serves them, over their test implementations: through the custom level
// version and version tables a project and a configuration version reach their own operations
// exactly where their tables repeat a signature, and the base's everywhere else; a gone target
// answers every row's reset value, "." for the project's directory; the qualifying item of the
// item rows travels by value, a copy held for the call, and nil arrives as a null handle; a
// phase type of length 0 arrives as the empty text; any link status arrives as sent; version
// numbers travel as their text.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "base/VersionNumber.h"
#include "repository/testimpl/ConfigList_proxy.h"
#include "repository/testimpl/ConfigPhaseLinkList_proxy.h"
#include "repository/testimpl/ConfigVersionList_proxy.h"
#include "repository/testimpl/ConfigVersion_proxy.h"
#include "repository/testimpl/Config_proxy.h"
#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/ProjectList_proxy.h"
#include "repository/testimpl/Project_proxy.h"

#include <climits>
#include <map>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_calls_test {

namespace {

using namespace repositorytest;

// Reply bodies of the reset values: an empty sequence, 0, the nil identifier and ".".
const char kEmptyReply[] = "80000004" "00000000";
// The bytes equal those of kEmptyReply, since an element count of 0 and an int of 0 read alike in
// a reply. A body comparison therefore cannot tell Reset::kSequence from Reset::kZero; the row
// tables alone record which of the two a row returns.
const char kZeroReply[] = "80000004" "00000000";
const char kDotReply[] = "80000008" "00000001" "2e000000";

// The arguments of the rows below.
Inputs none() {
    // A null Inputs marks a row that is called with no argument to write.
    return nullptr;
}
// The same text serves rows that read it differently: a name in a lookup, the comments in a
// freeze, which is why the freeze test expects "cfg" in its comments.
Inputs text() {
    return [](ORB_ostream& s) { s << String("cfg"); };
}
// The order counts: rows taking a name and a type read "cfg" as the name and "tcl" as the type,
// and the creation test checks both.
Inputs twoTexts() {
    return [](ORB_ostream& s) { s << String("cfg") << String("tcl"); };
}
// Identifier 61 is the one the test of the base's row 15 expects to find in the recorded call, so
// the two must change together.
Inputs fileVersion() {
    return [](ORB_ostream& s) { s << CustomFileVersion(idOf("CustomFileVersion", 61)); };
}
Inputs file() {
    return [](ORB_ostream& s) { s << CustomFile(idOf("CustomFile", 62)); };
}
Inputs phase() {
    return [](ORB_ostream& s) { s << Phase(idOf("Phase", 63)); };
}
Inputs phaseVersion() {
    return [](ORB_ostream& s) { s << PhaseVersion(idOf("PhaseVersion", 64)); };
}
Inputs textsAndPhase() {
    return [](ORB_ostream& s) { s << String("ph") << String("design") << Phase(idOf("Phase", 63)); };
}
// Name, item type, then the qualifying item: the order in which findItem and findCreateItem of a
// project take them.
Inputs textsAndItem() {
    return [](ORB_ostream& s) { s << String("it") << String("class") << Item(idOf("Item", 65)); };
}

// The argument of each custom level version row (1 to 17).
Inputs levelVersionInputs(methId_t row) {
    // Rows are grouped by the arguments they share. A row given arguments of the wrong shape would
    // be read wrongly from the stream, so a change to a row's signature must be followed here as
    // well as in the tests that use it.
    switch (row) {
    case 3: case 6: return file();
    case 4: case 7: case 10: return twoTexts();
    case 5: case 13: case 14: case 15: case 16: case 17: return fileVersion();
    case 8: return [](ORB_ostream& s) { s << String("tcl"); };
    // The trailing configuration version is nil, here and in row 11. The tests using these inputs
    // look at which operation is reached, so the argument has to be readable but need not name an
    // object.
    case 9: return [](ORB_ostream& s) { s << String("cfg") << String("tcl") << ConfigVersion(); };
    case 11: return [](ORB_ostream& s) { s << String("tcl") << ConfigVersion(); };
    // The handle has the base type while its identifier names the class "Project", so the argument
    // is a derived object passed where a custom level version is expected.
    case 12: return [](ORB_ostream& s) { s << CustomLevelVersion(idOf("Project", 66)); };
    // Of rows 1 to 17, these are 1 and 2.
    default: return none();
    }
}

// The kind of reset result of a row: an empty sequence, 0, the nil identifier or ".".
enum class Reset { kSequence, kZero, kNil, kDot };

const char* resetReply(Reset reset) {
    switch (reset) {
    case Reset::kSequence: return kEmptyReply;
    case Reset::kZero: return kZeroReply;
    case Reset::kNil: return kNilReply;
    case Reset::kDot: return kDotReply;
    }
    // The four enumerators return above. This line serves a value outside them, for which control
    // would otherwise run off the end of a function that must return a value.
    return "";
}

// One row of a class table: its number, the writer of its arguments and the kind of result it
// gives on a gone target. resetReply turns that kind into the bytes to compare.
struct RowCase {
    methId_t row;
    Inputs inputs;
    Reset reset;
};

// The project's 28 rows with their arguments and reset results.
std::vector<RowCase> projectRows() {
    // Short names keep the table readable. Row 22 spells out Reset::kDot because it is the one row
    // with that result.
    const Reset s = Reset::kSequence, z = Reset::kZero, n = Reset::kNil;
    const Inputs versionName = [](ORB_ostream& out) { out << String("Main") << String("1.2"); };
    const Inputs config = [](ORB_ostream& out) { out << Config(idOf("Config", 70)); };
    const Inputs configVersion = [](ORB_ostream& out) { out << ConfigVersion(idOf("ConfigVersion", 80)); };
    // Every entry is called on a present and on a gone project. A new row therefore also needs an
    // answer in answerEverything that differs from its reset, and a higher call count at the end
    // of that test.
    return {{1, none(), s},           {2, none(), s},           {3, none(), s},
            {4, none(), z},           {5, text(), n},           {6, text(), n},
            {7, versionName, n},      {8, config, n},           {9, text(), n},
            {10, configVersion, z},   {11, twoTexts(), n},      {12, none(), n},
            {13, none(), n},          {14, twoTexts(), n},      {15, textsAndPhase(), n},
            {16, textsAndPhase(), n}, {17, textsAndItem(), n},  {18, textsAndItem(), n},
            {19, twoTexts(), n},      {20, fileVersion(), z},   {21, text(), z},
            {22, none(), Reset::kDot}, {23, none(), s},         {24, none(), s},
            {25, none(), z},          {26, none(), z},          {27, none(), z},
            {28, none(), z}};
}

// The configuration version's 26 rows with their arguments and reset results.
std::vector<RowCase> configVersionRows() {
    const Reset s = Reset::kSequence, z = Reset::kZero, n = Reset::kNil;
    const Inputs other = [](ORB_ostream& out) { out << ConfigVersion(idOf("ConfigVersion", 81)); };
    // The phase version is followed by a plain int, the link status of the selection in row 18.
    const Inputs selection = [](ORB_ostream& out) { out << PhaseVersion(idOf("PhaseVersion", 64)) << 2; };
    return {{1, none(), s},           {2, none(), s},           {3, none(), s},
            {4, none(), n},           {5, other, z},            {6, text(), z},
            {7, twoTexts(), n},       {8, phase(), n},          {9, phaseVersion(), n},
            {10, phase(), n},         {11, twoTexts(), n},      {12, none(), n},
            {13, none(), n},          {14, twoTexts(), n},      {15, textsAndPhase(), n},
            {16, textsAndPhase(), n}, {17, phaseVersion(), n},  {18, selection, z},
            {19, phaseVersion(), z},  {20, phaseVersion(), z},  {21, fileVersion(), n},
            {22, fileVersion(), n},   {23, fileVersion(), z},   {24, fileVersion(), z},
            {25, fileVersion(), z},   {26, twoTexts(), n}};
}

using ProjectCallsTest = RepositoryTest;

// Dispatch is observed through the object's call log: each operation that runs adds the class and
// row number it belongs to. Asking for a base table's row and finding a Project entry shows that
// the project's own operation was reached.
TEST_F(ProjectCallsTest, UnderTheLevelVersionTableAProjectRunsItsOwnRowsWhereItsTableRepeatsTheSignature) {
    const Project project(idOf("Project", 1));
    Project_proxy* p = project.get();
    for (methId_t row = 1; row <= 17; ++row) {
        // Two rows are redirected. Row 10 must log {"Project", 19} and row 17 {"Project", 20},
        // while row 15, for example, must log {"CustomLevelVersion", 15}.
        const Call reached = row == 10 ? Call{"Project", 19} : row == 17 ? Call{"Project", 20}
                                                                          : Call{"CustomLevelVersion", static_cast<int>(row)};
        // The log grows with each call, so without this the comparison with a single entry would
        // fail from the second row on.
        p->calls.clear();
        const Reply reply = call("CustomLevelVersion", row, idOf("Project", 1), levelVersionInputs(row));
        // Here it is enough that a reply came back; what the creation and selection rows answer is
        // checked in the next test.
        EXPECT_FALSE(reply.body.empty()) << row;
        EXPECT_EQ(p->calls, std::vector<Call>{reached}) << row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << row;
    }
    // The project's own rows 19 and 20 run the same operations.
    for (methId_t row : {19, 20}) {
        p->calls.clear();
        call("Project", row, idOf("Project", 1), row == 19 ? twoTexts() : fileVersion());
        EXPECT_EQ(p->calls, (std::vector<Call>{{"Project", static_cast<int>(row)}})) << row;
    }
    // The custom level rows run the level's own operations.
    for (methId_t row : {1, 2, 3}) {
        p->calls.clear();
        call("CustomLevel", row, idOf("Project", 1), row == 1 ? none() : twoTexts());
        EXPECT_EQ(p->calls, (std::vector<Call>{{"CustomLevel", static_cast<int>(row)}})) << row;
    }
}

TEST_F(ProjectCallsTest, BothRowsOfTheCreationAnswerWhatTheProjectCreatedAndSelectionIsTheBases) {
    const Project project(idOf("Project", 2));
    Project_proxy* p = project.get();
    // The project's answer and the base's carry different identifiers, 70 and 71, so the reply
    // itself shows which of the two operations produced it.
    p->answer19 = CustomFileVersion(idOf("CustomFileVersion", 70));
    // The qualification is needed: Project_proxy has an answer10 of its own, an int, which hides
    // the base's. The same holds for answer15, a phase in the project.
    p->CustomLevelVersion_proxy::answer10 = CustomFileVersion(idOf("CustomFileVersion", 71));
    p->CustomLevelVersion_proxy::answer15 = 15;
    for (const char* table : {"CustomLevelVersion", "Project"}) {
        // The creation is row 19 in the project's table and row 10 in the base's; both take a name
        // and a type.
        const Reply created = call(table, std::string(table) == "Project" ? 19 : 10, idOf("Project", 2), twoTexts());
        OBID id;
        created.decoder()->stream() >> id;
        EXPECT_EQ(id, idOf("CustomFileVersion", 70)) << table;
    }
    // Both requests end in the same log, in loop order: entry 0 came through the
    // CustomLevelVersion table and entry 1 through the Project table. The name is checked on the
    // first and the type on the second.
    ASSERT_EQ(p->calls19.size(), 2u);
    EXPECT_EQ(p->calls19[0].name, String("cfg"));
    EXPECT_EQ(p->calls19[1].type, String("tcl"));
    EXPECT_TRUE(p->CustomLevelVersion_proxy::calls10.empty());

    // Row 15 is not repeated by the project's table, so the base's answer of 15 comes back,
    // written as 0000000f.
    EXPECT_EQ(call("CustomLevelVersion", 15, idOf("Project", 2), fileVersion()).body, "80000004" "0000000f");
    ASSERT_EQ(p->CustomLevelVersion_proxy::calls15.size(), 1u);
    EXPECT_EQ(p->CustomLevelVersion_proxy::calls15[0].version, CustomFileVersion(idOf("CustomFileVersion", 61)));
}

TEST_F(ProjectCallsTest, ThroughTheBaseTablesAConfigVersionRunsItsOwnRowsWhereItsTableRepeatsTheSignature) {
    const ConfigVersion version(idOf("ConfigVersion", 3));
    ConfigVersion_proxy* v = version.get();
    // Base row to own row for the six repeated signatures. The numbers do not run in parallel: 13
    // leads to 22 but 14 to 21. A row absent from the map must reach the base operation with its
    // own number.
    const std::map<methId_t, int> own = {{10, 26}, {13, 22}, {14, 21}, {15, 23}, {16, 24}, {17, 25}};
    for (methId_t row = 1; row <= 17; ++row) {
        const auto found = own.find(row);
        const Call reached = found != own.end() ? Call{"ConfigVersion", found->second}
                                                : Call{"CustomLevelVersion", static_cast<int>(row)};
        v->calls.clear();
        const Reply reply = call("CustomLevelVersion", row, idOf("ConfigVersion", 3), levelVersionInputs(row));
        EXPECT_EQ(v->calls, std::vector<Call>{reached}) << row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << row;
    }
    // The version rows: freeze is the configuration version's own; these others the version's.
    const Inputs from = [](ORB_ostream& s) { s << Version(idOf("ConfigVersion", 4)) << String("merged"); };
    const Inputs link = [](ORB_ostream& s) { s << MergeLink(idOf("MergeLink", 5)); };
    const Inputs base = [](ORB_ostream& s) { s << Version(idOf("ConfigVersion", 4)); };
    // Row 4 is the one that changes class and number, from Version 4 to ConfigVersion 6; the
    // others must log the number they were called with.
    struct Case {
        methId_t row;
        Inputs inputs;
        Call reached;
    } cases[] = {{1, none(), {"Version", 1}}, {2, none(), {"Version", 2}},   {4, text(), {"ConfigVersion", 6}},
                 {5, none(), {"Version", 5}}, {8, none(), {"Version", 8}},   {9, from, {"Version", 9}},
                 {10, link, {"Version", 10}}, {11, base, {"Version", 11}}, {12, none(), {"Version", 12}}};
    for (const Case& k : cases) {
        v->calls.clear();
        call("Version", k.row, idOf("ConfigVersion", 3), k.inputs);
        EXPECT_EQ(v->calls, std::vector<Call>{k.reached}) << k.row;
    }
}

TEST_F(ProjectCallsTest, ARepeatedSignatureAnswersTheSameThroughEitherTable) {
    const ConfigVersion version(idOf("ConfigVersion", 6));
    ConfigVersion_proxy* v = version.get();
    // Own and base operations get different answers, 72 against 73 for the copy and 6 against 4
    // for the freeze. A request that reached the base operation would then show in the reply as
    // well as in the call logs.
    v->answer22 = CustomFileVersion(idOf("CustomFileVersion", 72));
    v->CustomLevelVersion_proxy::answer13 = CustomFileVersion(idOf("CustomFileVersion", 73));
    v->answer6 = 6;
    v->Version_proxy::answer4 = 4;
    // Used for both lists below: each pairs the base's table and row with the configuration
    // version's for one signature.
    struct Case {
        const char* table;
        methId_t row;
    } copies[] = {{"CustomLevelVersion", 13}, {"ConfigVersion", 22}};
    for (const Case& k : copies) {
        const Reply copied = call(k.table, k.row, idOf("ConfigVersion", 6), fileVersion());
        OBID id;
        copied.decoder()->stream() >> id;
        EXPECT_EQ(id, idOf("CustomFileVersion", 72)) << k.table;
    }
    const Case freezes[] = {{"Version", 4}, {"ConfigVersion", 6}};
    for (const Case& k : freezes) {
        // The 6 is the configuration version's own answer; a 4 would mean that Version's freeze
        // had run.
        EXPECT_EQ(call(k.table, k.row, idOf("ConfigVersion", 6), text()).body, "80000004" "00000006") << k.table;
    }
    // One call through each table, both logged by the same operation.
    ASSERT_EQ(v->calls6.size(), 2u);
    EXPECT_EQ(v->calls6[0].comments, String("cfg"));
    EXPECT_TRUE(v->Version_proxy::calls4.empty());
    EXPECT_TRUE(v->CustomLevelVersion_proxy::calls13.empty());
}

// A project whose every row answers a value other than its reset.
void answerEverything(Project_proxy* p) {
    *p->answer1.at(0, 1) = Config(idOf("Config", 70));
    *p->answer2.at(0, 1) = ConfigVersion(idOf("ConfigVersion", 80));
    *p->answer3.at(0, 1) = Phase(idOf("Phase", 63));
    // These int answers belong to exactly the rows marked kZero in projectRows. Any nonzero value
    // would do, as the test needs a reply that differs from the reset.
    p->answer4 = p->answer10 = p->answer20 = p->answer21 = 7;
    p->answer25 = p->answer26 = p->answer27 = p->answer28 = 7;
    p->answer5 = p->answer6 = Config(idOf("Config", 70));
    p->answer7 = p->answer8 = p->answer9 = ConfigVersion(idOf("ConfigVersion", 80));
    p->answer11 = p->answer12 = p->answer13 = Phase(idOf("Phase", 63));
    p->answer14 = p->answer15 = p->answer16 = Phase(idOf("Phase", 63));
    p->answer17 = p->answer18 = Item(idOf("Item", 65));
    p->answer19 = CustomFileVersion(idOf("CustomFileVersion", 61));
    // Any text but "." serves, since "." is what row 22 answers on a gone target.
    p->answer22 = "/projects/p1";
    *p->answer23.at(0, 1) = CorporateGroupVersion(idOf("CorporateGroupVersion", 67));
    *p->answer24.at(0, 1) = CorporateGroupVersion(idOf("CorporateGroupVersion", 67));
}

TEST_F(ProjectCallsTest, AGoneProjectAnswersEveryRowsResetAndTheDotForItsDirectory) {
    const Project present(idOf("Project", 7));
    answerEverything(present.get());
    const Project gone(idOf("Project", 8));
    // The gone project still gets the full set of answers. If one of its operations ran after all,
    // the reply would carry that answer instead of the reset.
    gone.get()->fetchState = ORB_proxy::kDeleted;
    answerEverything(gone.get());
    for (const RowCase& k : projectRows()) {
        // The present project first, so the result holds another value before the reset.
        const Reply answered = call("Project", k.row, idOf("Project", 7), k.inputs);
        // This also guards the table: if a row's answer were left at its reset, the comparison on
        // the gone project would prove nothing.
        EXPECT_NE(answered.body, resetReply(k.reset)) << k.row;
        const Reply reply = call("Project", k.row, idOf("Project", 8), k.inputs);
        EXPECT_EQ(reply.body, resetReply(k.reset)) << k.row;
        // A call on a gone target can leave messages on the error stack; emptying it after each
        // row keeps them from reaching the next.
        errors().clear();
    }
    EXPECT_TRUE(gone.get()->calls.empty());
    // The log is not cleared in this test, so it must hold one entry for each of the 28 rows.
    EXPECT_EQ(present.get()->calls.size(), 28u);
}

TEST_F(ProjectCallsTest, GoneConfigurationsVersionsAndListsAnswerTheirRowsResets) {
    const ConfigVersion version(idOf("ConfigVersion", 9));
    version.get()->fetchState = ORB_proxy::kDeleted;
    for (const RowCase& k : configVersionRows()) {
        EXPECT_EQ(call("ConfigVersion", k.row, idOf("ConfigVersion", 9), k.inputs).body, resetReply(k.reset)) << k.row;
        errors().clear();
    }
    // No answers were set on this object, so a matching reply alone might not show that the
    // operation was skipped. The empty log does.
    EXPECT_TRUE(version.get()->calls.empty());

    const Config config(idOf("Config", 10));
    const ConfigList configs(idOf("ConfigList", 11));
    const ProjectList projects(idOf("ProjectList", 12));
    const ConfigVersionList versions(idOf("ConfigVersionList", 13));
    const ConfigPhaseLinkList links(idOf("ConfigPhaseLinkList", 14));
    for (ORB_proxy* object : std::initializer_list<ORB_proxy*>{config.get(), configs.get(), projects.get(),
                                                               versions.get(), links.get()}) {
        // ORB_proxy is a virtual base, as QualifyingProject shows by initialising it directly, and
        // static_cast cannot go down from a virtual base. The result is used unchecked, so an
        // object added to the list must be a TestImplementation.
        dynamic_cast<TestImplementation*>(object)->fetchState = ORB_proxy::kDeleted;
    }
    const Inputs number = [](ORB_ostream& s) { s << String("1.2"); };
    // The expected bytes are named directly instead of through Reset, because the rows here belong
    // to several classes and carry their own table name and target.
    struct Case {
        const char* table;
        methId_t row;
        OBID target;
        Inputs inputs;
        const char* reply;
    } cases[] = {
        {"Config", 1, idOf("Config", 10), none(), kEmptyReply},
        {"Config", 2, idOf("Config", 10), text(), kZeroReply},
        {"ConfigList", 1, idOf("ConfigList", 11), text(), kNilReply},
        {"ProjectList", 1, idOf("ProjectList", 12), text(), kNilReply},
        {"ConfigVersionList", 1, idOf("ConfigVersionList", 13), number, kNilReply},
        {"ConfigPhaseLinkList", 1, idOf("ConfigPhaseLinkList", 14), none(), kEmptyReply},
        {"ConfigPhaseLinkList", 2, idOf("ConfigPhaseLinkList", 14), none(), kNilReply},
        {"ConfigPhaseLinkList", 3, idOf("ConfigPhaseLinkList", 14), phaseVersion(), kNilReply},
        {"ConfigPhaseLinkList", 4, idOf("ConfigPhaseLinkList", 14), phase(), kNilReply},
        {"ConfigPhaseLinkList", 5, idOf("ConfigPhaseLinkList", 14), twoTexts(), kNilReply},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(call(k.table, k.row, k.target, k.inputs).body, k.reply) << k.table << " " << k.row;
        errors().clear();
    }
    EXPECT_TRUE(config.get()->calls.empty());
    EXPECT_TRUE(links.get()->calls.empty());
}

// A project that notes, during its item rows, whether the qualifier is null and how many
// references its object has.
class QualifyingProject : public Project_proxy {
public:
    // As the most derived class, this one must initialise the virtual base ORB_proxy itself; an
    // initialiser in Project_proxy would be ignored for it.
    explicit QualifyingProject(const OBID& id) : ORB_proxy(id, kPresent) {}
    // The qualifier is taken by value, as the overridden operation declares it, and that copy is
    // one of the references being counted. Handing it to note by reference adds none.
    Item findItem(const String&, const ItemType&, Item qual) override { return note(qual); }
    Item findCreateItem(const String&, const ItemType&, Item qual) override { return note(qual); }
    // The count is read before the return statement makes a further copy for the result. A null
    // item has no object to ask, so 0 is recorded, which keeps both vectors at one entry per call.
    Item note(const Item& qual) {
        qualNull.push_back(qual.isNull());
        qualCount.push_back(qual.isNull() ? 0 : qual.get()->referenceCount());
        return qual;
    }
    std::vector<bool> qualNull;
    std::vector<int> qualCount;
};

TEST_F(ProjectCallsTest, TheQualifierIsACopyHeldForTheCallAndNilArrivesAsANullItem) {
    const Project project(new QualifyingProject(idOf("Project", 15)));
    // The cast is valid because get() gives a Project_proxy*, a non-virtual base here, and the
    // object was created as a QualifyingProject just above.
    QualifyingProject* p = static_cast<QualifyingProject*>(project.get());
    const Item item(idOf("Item", 16));
    // The expectations are relative to this baseline, so they do not depend on how many references
    // exist before the calls.
    const int before = item.get()->referenceCount();
    for (methId_t row : {17, 18}) {
        // The item is captured by reference. A capture by value would hold one more reference
        // during the call and upset the expected before + 2.
        call("Project", row, idOf("Project", 15), [&](ORB_ostream& s) { s << String("it") << String("class") << item; });
        call("Project", row, idOf("Project", 15), [](ORB_ostream& s) { s << String("it") << String("class") << Item(); });
    }
    // Each call: the argument's value and the copy the operation received, both released after.
    EXPECT_EQ(p->qualNull, (std::vector<bool>{false, true, false, true}));
    // With a baseline of 1, for example, the operation sees 3 for the item and 0 for nil, in the
    // order row 17 item, row 17 nil, row 18 item, row 18 nil.
    EXPECT_EQ(p->qualCount, (std::vector<int>{before + 2, 0, before + 2, 0}));
    EXPECT_EQ(item.get()->referenceCount(), before);
}

TEST_F(ProjectCallsTest, APhaseTypeOfLengthZeroArrivesAsTheEmptyText) {
    // The name, then an XDR string of length 0.
    const Inputs emptyType = [](ORB_ostream& s) { s << String("ph") << 0; };
    const Project project(idOf("Project", 17));
    // One writer fits all four calls of this test, since each row takes a name followed by a phase
    // type.
    call("Project", 11, idOf("Project", 17), emptyType);
    ASSERT_EQ(project.get()->calls11.size(), 1u);
    // Checking the name as well shows that the zero length after it did not disturb how the first
    // text was read.
    EXPECT_EQ(project.get()->calls11[0].name, String("ph"));
    EXPECT_EQ(project.get()->calls11[0].type, String(""));
    const ConfigVersion version(idOf("ConfigVersion", 18));
    call("ConfigVersion", 7, idOf("ConfigVersion", 18), emptyType);
    call("ConfigVersion", 14, idOf("ConfigVersion", 18), emptyType);
    ASSERT_EQ(version.get()->calls7.size(), 1u);
    EXPECT_EQ(version.get()->calls7[0].type, String(""));
    ASSERT_EQ(version.get()->calls14.size(), 1u);
    EXPECT_EQ(version.get()->calls14[0].type, String(""));
    const ConfigPhaseLinkList links(idOf("ConfigPhaseLinkList", 19));
    call("ConfigPhaseLinkList", 5, idOf("ConfigPhaseLinkList", 19), emptyType);
    ASSERT_EQ(links.get()->calls5.size(), 1u);
    EXPECT_EQ(links.get()->calls5[0].type, String(""));
}

TEST_F(ProjectCallsTest, AnyLinkStatusArrivesByValueAsSent) {
    const ConfigVersion version(idOf("ConfigVersion", 20));
    // Zero, a small positive value, a negative one and both ends of the int range: a row that
    // checked, clamped or narrowed the status would change at least one of them.
    const int statuses[] = {0, 1, -3, INT_MAX, INT_MIN};
    for (int status : statuses) {
        call("ConfigVersion", 18, idOf("ConfigVersion", 20),
             [&](ORB_ostream& s) { s << PhaseVersion(idOf("PhaseVersion", 64)) << status; });
    }
    // The count must follow the size of the statuses array, because the loop below indexes the log
    // and the array together.
    ASSERT_EQ(version.get()->calls18.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Calls are logged in the order sent, so entry i belongs to statuses[i]. The status is
        // held as an enumeration and is converted back to int for the comparison.
        EXPECT_EQ(static_cast<int>(version.get()->calls18[i].status), statuses[i]);
        EXPECT_EQ(version.get()->calls18[i].version, PhaseVersion(idOf("PhaseVersion", 64)));
    }
}

TEST_F(ProjectCallsTest, AVersionNumberTravelsAsItsText) {
    const ConfigVersionList list(idOf("ConfigVersionList", 21));
    // With an answer set, the reply differs from the nil identifier of a gone list, so it shows
    // that the operation ran.
    list.get()->answer1 = ConfigVersion(idOf("ConfigVersion", 22));
    const Reply found = call("ConfigVersionList", 1, idOf("ConfigVersionList", 21),
                             [](ORB_ostream& s) { s << String("1.2"); });
    OBID id;
    found.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("ConfigVersion", 22));
    ASSERT_EQ(list.get()->calls1.size(), 1u);
    // The row is sent a text but the operation records a VersionNumber, so equality here shows
    // that the conversion took place on the way in.
    EXPECT_EQ(list.get()->calls1[0].nr, VersionNumber("1.2"));

    const Project project(idOf("Project", 23));
    // A number of three parts, placed after another text, covers a longer form and the argument
    // order: name first, then number.
    call("Project", 7, idOf("Project", 23), [](ORB_ostream& s) { s << String("Main") << String("2.0.1"); });
    ASSERT_EQ(project.get()->calls7.size(), 1u);
    EXPECT_EQ(project.get()->calls7[0].name, String("Main"));
    EXPECT_EQ(project.get()->calls7[0].nr, VersionNumber("2.0.1"));
}

}  // namespace

}  // namespace project_calls_test
