// Custom level versions: the column of the link list in a row, written and read back; the
// list made with the level version; the finders through the list and through their own
// queries (the statements' pieces, a failed query), the names of a type, the searches outward
// through the enclosing level versions; and the selection operations with their edge cases.
#include "tests/repository/version/LevelLinkFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace levellinktest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_level_version_proxy_test {
namespace {

// The initialiser is run for its side effect: as a namespace-scope constant it registers the
// environment for this file during static initialisation, ahead of the tests' SetUp. The bool only
// gives the call a place to stand.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// %1 takes the object handle streamed in after the raise. The null context search test looks for
// the words before it, so a change of wording here has to be made there too.
constexpr char kNoContext[] = "ConfigVersion not supplied for %1.";
constexpr int kNoContextLine = 77;

// A level version of the tests' own over a custom level of its own, as the class Neutral gives
// (a phase version or a configuration version): its status is the test's; its enclosing level
// version is the one given, or, when contextual, the context itself (a null context raises).
template <class Neutral>
class LevelD : public NeutralLevelVersion<Neutral> {
public:
    // ORB_proxy is a virtual base, so this most derived class has to construct it itself. The
    // class name given goes into the identifier, which lets one C++ class stand for several
    // repository classes: PhaseLikeD serves as both "PhaseVersion" and "Corporate".
    LevelD(const char* className, const char* name, const SecurityLevel& level, const Corporate& corp,
           const CustomLevel& custom)
        : ORB_proxy(OBID::create(className, kRunImplemId, kTableId), ORB_proxy::kPresent),
          name_(name), level_(level), corp_(corp), custom_(custom) {}
    const std::type_info& typeId() const override { return typeid(LevelD); }
    // The operations on custom file versions beside the version class's like-named ones.
    using CustomLevelVersion_proxy::copy;
    using CustomLevelVersion_proxy::derive;
    using CustomLevelVersion_proxy::deselect;
    using CustomLevelVersion_proxy::remove;
    using CustomLevelVersion_proxy::select;
    String fullName() override { return String(name_); }
    String tableName() override { return String("levelv3"); }
    TableOwner* tableOwner() override { return &owner_; }
    // Only the controlled object's columns are described, without the link list. The tests of the
    // list column therefore call writeLevelVersionRow and readLevelVersionRow themselves on a row
    // of their own.
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }
    // The status comes straight from statusValue, so a test puts the level version in any state by
    // one assignment. No freeze or deactivation of the level version itself is needed, nor any
    // stored status.
    int status() override { return statusValue; }
    // Follows statusValue through isWorking: a test that sets kFrozen makes the level version
    // unchangeable at once, and select is then refused at its modify check.
    int isChangeable() override { return this->isWorking(); }
    ConfigVersion currentContext() override { return ConfigVersion(); }
    CustomLevel customLevel() override { return custom_; }
    // One step of an outward search. Without contextual the context is ignored and outer is
    // returned, which may be null and then ends the search. With contextual, outer is ignored and
    // a null context is an error, not an end: a message is raised as well as null returned.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override {
        if (!contextual) return outer;
        if (context.isNull()) {
            raiseServerErrorText(kNoContext, "phasev", kNoContextLine) << objectHandle(this);
            return CustomLevelVersion();
        }
        // The context itself is the next level, not the context's own outer. A search from the
        // phase thus visits the context's selections before it asks the context for its enclosing
        // level version.
        return CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(context.get()));
    }
    int create() override { return this->createLevelVersion(); }
    int destroy() override { return this->destroyLevelVersion(); }

    int statusValue = Version_proxy::kWorking;
    bool contextual = false;
    // Null unless a test sets it, so a new level version is the outermost one of its own search.
    CustomLevelVersion outer;

private:
    // The pointer is kept and the text not copied, so the name has to outlive the object; the
    // tests pass string literals.
    const char* name_;
    SecurityLevel level_;
    Corporate corp_;
    CustomLevel custom_;
    TableOwner owner_{static_cast<int>(kTableId)};
};

using PhaseLikeD = LevelD<NeutralFinderOf<PhaseVersion_proxy>>;
using ConfigLikeD = LevelD<TestConfigVersion>;

// A project-like level version, no version: its enclosing level version is the one given.
class ProjectLikeD : public ProjectDouble {
public:
    ProjectLikeD(const SecurityLevel& level, const Corporate& corp, const CustomLevel& custom)
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent), level_(level), corp_(corp),
          custom_(custom) {}
    String fullName() override { return String("Project P"); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }
    CustomLevel customLevel() override { return custom_; }
    // The context is ignored, so a search passes from a project to outer even when the context is
    // null.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return outer; }
    int create() override { return createLevelVersion(); }
    // Rights as any object of the fixture's level has them, not a project's at its corporate.
    ControlledClass controlledClass() override { return ControlledObject_proxy::controlledClass(); }
    int access(Controlled::Action action, const SecurityLevel& at, int report) override {
        return Controlled_proxy::access(action, at, report);
    }

    CustomLevelVersion outer;

private:
    SecurityLevel level_;
    Corporate corp_;
    CustomLevel custom_;
};

// The column list of a level version class of the tests' own: the controlled object's, the
// link list, then a column of its own after it.
void describeTestLevelVersion(DatabaseObject& row) {
    // The order of the calls is the order of the columns. The controlled object gives two, so the
    // link list stands at index 2 and c_after at index 3; the layout test counts on both places.
    Controlled_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    row.addStringColumn("c_after");
}

// The fixture's link tables and a working level version "Level version W" of the fixture's
// custom level, with its stored list; the fixture's file "setup" "TCL" with two versions.
class CustomLevelVersionTest : public LevelLinkTest {
protected:
    void SetUp() override {
        LevelLinkTest::SetUp();
        // The modify check of a level version asks the class record of its class.
        for (const char* name : {"PhaseVersion", "ConfigVersion", "Corporate", "Project"}) {
            // Added to the records the base fixture has already made for the custom file classes.
            // This has to come before the first level version is created and used below.
            records.push_back(makeRecord(name, kAllActions));
        }
        working = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version W", customLevel);
        first = newVersion(file);
        // Based on first, which gives the tests two different cases: first has a version derived
        // from it and cannot be removed, while second is a leaf and can.
        second = newVersion(file, first);
        // The set-up is committed and its messages dropped, so that a test's rollback cannot undo
        // it and the lists of raised numbers hold only what the test itself caused.
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // An assertion that fails inside a transaction may leave it open, so it is ended before
        // the objects that took part in it are let go.
        if (Transaction::active()) Transaction::abort();
        // The handles go before the base TearDown, which gives up the fixture's custom level and
        // class records. Level versions go ahead of the custom levels they refer to, and working
        // is set to null because it is a plain pointer to an object in held.
        held.clear();
        levels.clear();
        first = second = CustomFileVersion();
        working = nullptr;
        LevelLinkTest::TearDown();
    }

    // A new level version of class D over custom (stored with its list when stored is set).
    template <class D>
    D* newLevelVersion(const char* className, const char* name, const CustomLevel& custom, bool stored = true) {
        // With stored false, create is not run and the object has no link list at all, which is a
        // different state from an empty list. The tests use it for nil columns and empty answers.
        auto* made = new D(className, name, level, corp, custom);
        // The handle in held is what the fixture keeps the object by; the pointer returned is for
        // use until TearDown clears held and is not to be deleted by the caller.
        held.push_back(CustomLevelVersion(made));
        if (stored) {
            EXPECT_EQ(inTransaction([&] { return made->create(); }), 0) << raisedText();
        }
        return made;
    }
    // A new custom level of its own, with its file list.
    CustomLevel newLevel() {
        // The new level shares security level, corporate and repository directory with the
        // fixture's level and differs in its identifier. A file "setup" "TCL" made here is
        // therefore another file than the fixture's, though name and type agree.
        auto* made = new TestLevel(level, corp, repoText());
        levels.push_back(CustomLevel(made));
        EXPECT_EQ(inTransaction([&] { return made->create(); }), 0) << raisedText();
        return levels.back();
    }
    CustomFile fileAt(const CustomLevel& at, const char* name, const char* type) {
        const CustomFile made = at.get()->createCustomFile(String(name), String(type));
        EXPECT_FALSE(made.isNull()) << raisedText();
        return made;
    }

    // select in a committed transaction level.
    int selectAt(CustomLevelVersion_proxy* at, const CustomFileVersion& version) {
        // A select that fails gives -1 and rolls the level back, but its messages stay raised, so
        // that a test can check the rows and the numbers afterwards.
        return inTransaction([&] { return at->select(version); });
    }
    int statusOf(const CustomFileVersion& version) {
        // Unloading first makes the object read its row again, so the answer is the stored status
        // and not one left in memory by a transaction that rolled back.
        version.get()->unload();
        return version.get()->status();
    }
    // The number of versions of the fixture's file, as stored.
    std::string versionRows() { return count("customfv3"); }

    PhaseLikeD* working = nullptr;
    CustomFileVersion first;
    CustomFileVersion second;
    std::vector<CustomLevelVersion> held;
    std::vector<CustomLevel> levels;
};

// A null handle becomes the word "null", so found and not found are compared as plain strings and
// a failed expectation prints readably.
std::string idOf(const CustomFileVersion& version) { return version.isNull() ? "null" : idText(version.get()->id()); }
std::string idOf(const LevelCustomFileLink& link) { return link.isNull() ? "null" : idText(link.get()->id()); }

std::vector<std::string> texts(const ORB_Sequence<String>& names) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < names.length; ++i) all.push_back(names[i].chars());
    return all;
}

// ---- the row part ----

TEST_F(CustomLevelVersionTest, TheListColumnStandsWhereTheClassPutsIt) {
    const std::vector<std::string> columns = corporatetest::layout(&describeTestLevelVersion);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[2], "c_customfvlinkl 1");
    EXPECT_EQ(columns[3], "c_after 5");
}

TEST_F(CustomLevelVersionTest, ARowWrittenAndReadBackKeepsTheListAndNilGivesNone) {
    // Taken before the cache is cleared, as the identifier to compare with once the list has come
    // back from the row.
    const OBID listId = working->customFileVersionLinkList().get()->id();
    DatabaseObject row;
    working->writeLevelVersionRow(row);
    // Writing leaves the row at its end; reading has to start again from the first column.
    row.rewind();
    working->clearLevelVersionCache();
    // Null here shows that clearing really dropped the list and that the getter does not fetch it
    // again. Without this check the comparison below could pass on the old cached list.
    EXPECT_TRUE(working->customFileVersionLinkList().isNull());
    working->readLevelVersionRow(row);
    ASSERT_FALSE(working->customFileVersionLinkList().isNull());
    EXPECT_EQ(idText(working->customFileVersionLinkList().get()->id()), idText(listId));

    PhaseLikeD* bare = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version B", customLevel, false);
    DatabaseObject nilRow;
    bare->writeLevelVersionRow(nilRow);
    nilRow.rewind();
    EXPECT_TRUE(nilRow.getOBID("c_customfvlinkl").isNil());
    // The object still holds the list from the read above, so this shows that a nil column
    // replaces a list by none and does not leave the earlier one standing.
    working->readLevelVersionRow(nilRow);
    EXPECT_TRUE(working->customFileVersionLinkList().isNull());
}

TEST_F(CustomLevelVersionTest, CreateStoresTheListOfTheLevelVersionAndDestroyRemovesIt) {
    // The whole c_owner column comes back as one text, so the identifier is searched for in it;
    // rows of other owners do not disturb the check.
    EXPECT_EQ(rows("c_owner", "lvlcflinkl3").find(idText(working->id())) != std::string::npos, true);
    EXPECT_EQ(inTransaction([&] { return working->destroy(); }), 0) << raisedText();
    EXPECT_EQ(rows("c_owner", "lvlcflinkl3").find(idText(working->id())), std::string::npos);
}

TEST_F(CustomLevelVersionTest, AListThatCannotBeStoredFailsCreateWith112133) {
    // The drop is committed on its own, so the rollback of the failing create is not mixed up with
    // it.
    run("DROP TABLE lvlcflinkl3");
    run("COMMIT WORK");
    // Built by hand because newLevelVersion expects its create to succeed and would report the
    // failure wanted here.
    auto* made = new PhaseLikeD("PhaseVersion", "Level version N", level, corp, customLevel);
    held.push_back(CustomLevelVersion(made));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return made->create(); }), -1);
    ASSERT_FALSE(raisedNumbers().empty());
    // Only the last number is checked: causes are raised first and the failed operation adds its
    // own after them, so messages from the database may stand ahead of it.
    EXPECT_EQ(raisedNumbers().back(), 112133) << raisedText();
}

// ---- the finders ----

// One selection state asked through the list and through the queries.
TEST_F(CustomLevelVersionTest, TheListPathAndTheQueryPathGiveTheSameAnswers) {
    const CustomFile other = newFile("logon", "TCL");
    const CustomFileVersion otherVersion = newVersion(other);
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    // Asked while the list is present, so the link's identifier comes from the list and then
    // serves as the expected answer for both paths.
    const LevelCustomFileLink link = working->customFileVersionLinkList().get()->find(second);
    ASSERT_FALSE(link.isNull());
    struct Case {
        const char* finder;
        std::function<std::string()> ask;
        std::string expected;
    };
    // Each question is a closure because it is asked twice, once on each path, while the expected
    // text is worked out once here. Three states are covered: the selected version, another
    // version of the same file, and a version of a file with no selection.
    const std::vector<Case> cases = {
        {"version of file", [&] { return idOf(working->findCustomFileVersion(file)); }, idOf(second)},
        {"version of name", [&] { return idOf(working->findCustomFileVersion(String("setup"), String("TCL"))); },
         idOf(second)},
        {"version of another type", [&] { return idOf(working->findCustomFileVersion(String("setup"), String("SH"))); },
         "null"},
        {"version of an unselected file", [&] { return idOf(working->findCustomFileVersion(other)); }, "null"},
        {"link of version", [&] { return idOf(working->findCustomFileVersionLink(second)); }, idOf(link)},
        {"link of another version", [&] { return idOf(working->findCustomFileVersionLink(first)); }, "null"},
        {"link of unselected version", [&] { return idOf(working->findCustomFileVersionLink(otherVersion)); }, "null"},
        {"link of file", [&] { return idOf(working->findCustomFileVersionLink(file)); }, idOf(link)},
        {"link of name", [&] { return idOf(working->findCustomFileVersionLink(String("setup"), String("TCL"))); },
         idOf(link)},
        {"link of unselected name", [&] { return idOf(working->findCustomFileVersionLink(String("logon"), String("TCL"))); },
         "null"},
    };
    DatabaseObject row;
    working->writeLevelVersionRow(row);
    for (const bool throughList : {true, false}) {
        row.rewind();
        if (throughList) {
            working->readLevelVersionRow(row);
        } else {
            // Without a list the finders have to go to the database. The list pass comes first and
            // reads the row, so each pass sets up its own state.
            working->clearLevelVersionCache();
        }
        for (const Case& each : cases) {
            const std::size_t before = trace().size();
            EXPECT_EQ(each.ask(), each.expected) << each.finder << (throughList ? " (list)" : " (query)");
            // The path taken is recognised by the link table's name in the statements sent since
            // the mark. A null answer counts as well: through the list it must be final, with no
            // query sent to make sure.
            const bool queried = traceSince(before).find("lvlcflink3") != std::string::npos;
            EXPECT_EQ(queried, !throughList) << each.finder;
        }
        EXPECT_TRUE(raised().empty()) << raisedText();
    }
}

TEST_F(CustomLevelVersionTest, AQueryFinderSendsItsPiecesWithTheirBlanks) {
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    // Selecting needs the list, the statements need it gone; clearing after the select sends the
    // finders below to their queries.
    working->clearLevelVersionCache();
    const std::string self = idText(working->id());
    const std::string fileId = idText(file.get()->id());
    const std::string versionId = idText(first.get()->id());
    struct Case {
        const char* finder;
        std::function<void()> ask;
        std::string piece;
    };
    // Name and type travel as host parameters, shown as ?, while identifiers stand in the text in
    // quotes. The runs of blanks are part of the comparison, since the piece is searched for
    // exactly.
    const std::string byName = "WHERE     v_customf.c_name     =  ? and v_customf.c_type     =  ? and "
                               "v_customfv.c_object  = v_customf.c_id and v_link.c_customfv    = v_customfv.c_id and "
                               "v_link.c_levelv      =  '" + self + "'";
    const std::string byFile = "WHERE     v_customfv.c_object  =  '" + fileId +
                               "' and v_link.c_customfv    = v_customfv.c_id and v_link.c_levelv      =  '" + self + "'";
    // Only the link of a version is found from the link table alone, as both identifiers are
    // known. A file adds the version table to the join, and a name and type add the file table as
    // well.
    const std::vector<Case> cases = {
        {"version of file", [&] { working->findCustomFileVersion(file); },
         "FROM customfv3 v_customfv,lvlcflink3 v_link " + byFile},
        {"version of name", [&] { working->findCustomFileVersion(String("setup"), String("TCL")); },
         "FROM customf3 v_customf,customfv3 v_customfv,lvlcflink3 v_link " + byName},
        {"link of version", [&] { working->findCustomFileVersionLink(first); },
         "FROM lvlcflink3 WHERE     c_levelv   =  '" + self + "' and c_customfv =  '" + versionId + "'"},
        {"link of file", [&] { working->findCustomFileVersionLink(file); },
         "SELECT v_link.c_id,v_link.c_hasacl,v_link.c_levelv,v_link.c_customf,v_link.c_customfv FROM customfv3 "
         "v_customfv,lvlcflink3 v_link " + byFile},
        {"link of name", [&] { working->findCustomFileVersionLink(String("setup"), String("TCL")); },
         "FROM customf3 v_customf,customfv3 v_customfv,lvlcflink3 v_link " + byName},
        {"names", [&] { working->findCustomFileNames(String("TCL")); },
         "FROM customf3 v_customf,customfv3 v_customfv,lvlcflink3 v_link WHERE v_customf.c_type =  ? and "
         "v_customfv.c_object = v_customf.c_id and v_link.c_customfv = v_customfv.c_id and v_link.c_levelv =  '" +
             self + "'"},
    };
    for (const Case& each : cases) {
        const std::size_t before = trace().size();
        each.ask();
        const std::string statements = traceSince(before);
        // The piece may stand anywhere in what was sent since the mark, so further statements are
        // allowed around it; all three texts are printed on failure to show the difference.
        EXPECT_NE(statements.find(each.piece), std::string::npos) << each.finder << "\n" << each.piece << "\n" << statements;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomLevelVersionTest, AFailedLinkQueryRaises112159WithTheLinksFullName) {
    // With the list in memory the finder would answer from it and never meet the dropped table.
    working->clearLevelVersionCache();
    run("DROP TABLE lvlcflink3");
    run("COMMIT WORK");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(working->findCustomFileVersionLink(first).isNull());
    // An assertion, not an expectation: the lines below call back(), which is undefined on an
    // empty vector.
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedNumbers().back(), 112159) << raisedText();
    // The expected name is built by the link class's own static function, so the test checks which
    // link is named and not how the name is worded.
    const std::string expected = LevelCustomFileLink_proxy::fullName(CustomLevelVersion(working), first).text().chars();
    EXPECT_NE(raised().back().text.find(expected), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(texts(working->findCustomFileNames(String("TCL"))).empty());
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedNumbers().back(), 112159) << raisedText();
    // A names query has a type but no file name, and the message shows '*' in its place.
    EXPECT_NE(raised().back().text.find("Custom file '*' of type 'TCL'"), std::string::npos) << raisedText();
}

TEST_F(CustomLevelVersionTest, ANullHandleArgumentIsRefusedWithItsClassName) {
    EXPECT_TRUE(working->findCustomFileVersion(CustomFile()).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(selectAt(working, CustomFileVersion()), -1);
    // The same refusal as the finder's comes first, then the number select adds for its own
    // failure. The finder above leaves the one number only.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112163})) << raisedText();
}

TEST_F(CustomLevelVersionTest, NamesThroughTheListAscendOfTheTypeAsked) {
    // Selected in an order that is not alphabetical, so an answer in order of selection would
    // fail: zeta, alpha, mid and later setup have to come back as alpha, mid, setup, zeta.
    for (const char* name : {"zeta", "alpha", "mid"}) ASSERT_EQ(selectAt(working, newVersion(newFile(name, "TCL"))), 0);
    ASSERT_EQ(selectAt(working, newVersion(newFile("beta", "SH"))), 0) << raisedText();
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    const std::vector<std::string> expected = {"alpha", "mid", "setup", "zeta"};
    EXPECT_EQ(texts(working->findCustomFileNames(String("TCL"))), expected);
    EXPECT_EQ(texts(working->findCustomFileNames(String("SH"))), std::vector<std::string>{"beta"});
    working->clearLevelVersionCache();
    std::vector<std::string> queried = texts(working->findCustomFileNames(String("TCL")));
    // The query path is held to the same names but not to an order, so they are sorted before the
    // comparison.
    std::sort(queried.begin(), queried.end());
    EXPECT_EQ(queried, expected);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomLevelVersionTest, AVersionWithoutAListAnswersEmptySequences) {
    PhaseLikeD* bare = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version B", customLevel, false);
    EXPECT_EQ(bare->customFileVersions().length, 0);
    EXPECT_EQ(bare->customFileVersionLinks().length, 0);
    // With no list the finder falls back to its query, which matches no row. That gives null
    // without a message: not found is not an error.
    EXPECT_TRUE(bare->findCustomFileVersion(String("setup"), String("TCL")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- the searches ----

// Four levels, each of its own custom level, each selecting a file "tool" of type "TCL": a
// phase-version-like one in the context, the context (configuration-version-like), a project
// and a corporate-like top.
class SearchTest : public CustomLevelVersionTest {
protected:
    void SetUp() override {
        CustomLevelVersionTest::SetUp();
        // Built from the outside in, since each level version is given the one around it. This one
        // keeps a null outer and so ends the searches.
        top = newLevelVersion<PhaseLikeD>("Corporate", "Corporate C", newLevel());
        auto* project = new ProjectLikeD(level, corp, newLevel());
        held.push_back(CustomLevelVersion(project));
        ASSERT_EQ(inTransaction([&] { return project->create(); }), 0) << raisedText();
        project->outer = CustomLevelVersion(top);
        projectLevel = project;
        context = newLevelVersion<ConfigLikeD>("ConfigVersion", "Config version K", newLevel());
        context->outer = CustomLevelVersion(project);
        phase = newLevelVersion<PhaseLikeD>("PhaseVersion", "Phase version Q", newLevel());
        // Its outer stays null and is not consulted: the level around the phase is whatever
        // context the search is given.
        phase->contextual = true;
        // The order fixes the indices the tests use: tools[0] is the phase's, tools[1] the
        // context's, tools[2] the project's and tools[3] the top's.
        for (CustomLevelVersion_proxy* at : std::vector<CustomLevelVersion_proxy*>{phase, context, project, top}) {
            const CustomFileVersion made = newVersion(fileAt(at->customLevel(), "tool", "TCL"));
            ASSERT_EQ(selectAt(at, made), 0) << raisedText();
            tools.push_back(made);
        }
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        tools.clear();
        CustomLevelVersionTest::TearDown();
    }
    ConfigVersion contextHandle() { return ConfigVersion(context); }

    PhaseLikeD* top = nullptr;
    ProjectLikeD* projectLevel = nullptr;
    ConfigLikeD* context = nullptr;
    PhaseLikeD* phase = nullptr;
    std::vector<CustomFileVersion> tools;
};

TEST_F(SearchTest, NamesAreListedOncePerLevelThisLevelsFirst) {
    const CustomFileVersion own = newVersion(fileAt(phase->customLevel(), "own", "TCL"));
    ASSERT_EQ(selectAt(phase, own), 0) << raisedText();
    // The phase gives own and tool, the three levels outside it one tool each, five names in all.
    // Names repeated between levels are kept, and order holds only within a level.
    const std::vector<std::string> expected = {"own", "tool", "tool", "tool", "tool"};
    EXPECT_EQ(texts(phase->searchCustomFileNames(String("TCL"), contextHandle())), expected);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SearchTest, TheNearestLevelWinsAndTheTopEndsTheSearch) {
    EXPECT_EQ(idOf(phase->searchCustomFileVersion(String("tool"), String("TCL"), contextHandle())), idOf(tools[0]));
    // With the phase's own selection gone the same question has to move one level out and find the
    // context's version.
    ASSERT_EQ(inTransaction([&] { return phase->deselect(tools[0]); }), 0) << raisedText();
    EXPECT_EQ(idOf(phase->searchCustomFileVersion(String("tool"), String("TCL"), contextHandle())), idOf(tools[1]));
    // Asked at the top there is no level further out; the search ends with null and, as the next
    // line checks, without a message.
    EXPECT_EQ(idOf(top->searchCustomFileVersion(String("none"), String("TCL"), contextHandle())), "null");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SearchTest, ANullContextFindsTheLevelsOwnElseRaisesTheLiteralText) {
    // The phase's own selection answers before the enclosing level version is asked for, so the
    // missing context is not noticed.
    EXPECT_EQ(idOf(phase->searchCustomFileVersion(String("tool"), String("TCL"), ConfigVersion())), idOf(tools[0]));
    EXPECT_TRUE(raised().empty()) << raisedText();
    // Nothing is selected here under this name, so the search steps outward, and
    // enclosingLevelVersion raises its one message for the null context.
    EXPECT_EQ(idOf(phase->searchCustomFileVersion(String("other"), String("TCL"), ConfigVersion())), "null");
    ASSERT_EQ(raised().size(), 1u) << raisedText();
    EXPECT_NE(raised()[0].text.find("ConfigVersion not supplied for"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // The phase does select a "tool", yet the answer is empty: a search for names always needs the
    // outer levels, and its failure discards the names already found.
    EXPECT_TRUE(texts(phase->searchCustomFileNames(String("TCL"), ConfigVersion())).empty());
    EXPECT_EQ(raised().size(), 1u) << raisedText();
}

// ---- the selection operations ----

TEST_F(CustomLevelVersionTest, SelectingTheSelectedVersionChangesNothingButTheModifyCheckComesFirst) {
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    const std::string links = linkRows();
    EXPECT_EQ(selectAt(working, first), 0) << raisedText();
    EXPECT_EQ(linkRows(), links);
    working->statusValue = Version_proxy::kFrozen;
    // The version is already selected, so nothing would change, and still the call is refused. The
    // check for modification thus stands ahead of the shortcut for a version already selected.
    EXPECT_EQ(inTransaction([&] { return working->select(first); }), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112185, 112163})) << raisedText();
}

TEST_F(CustomLevelVersionTest, AFileOfAnotherLevelIsNotSelected) {
    // Name and type equal those of the fixture's file, so only the custom level tells them apart,
    // and that is what the refusal goes by.
    const CustomFileVersion foreign = newVersion(fileAt(newLevel(), "setup", "TCL"));
    EXPECT_EQ(selectAt(working, foreign), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112192, 112163})) << raisedText();
    EXPECT_EQ(linkRows(), "");
}

TEST_F(CustomLevelVersionTest, ASecondVersionReplacesTheFirstWhichEndsDeactivated) {
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    // The text is the one row of second: the file's link was replaced, not joined by another. A
    // level version selects at most one version of a file.
    EXPECT_EQ(linkRows(), linkRow(file, second));
    // No level version selects first any longer, and losing its last selection deactivates it.
    EXPECT_EQ(statusOf(first), Version_proxy::kDeactivated);
    EXPECT_EQ(idOf(working->findCustomFileVersion(file)), idOf(second));
}

TEST_F(CustomLevelVersionTest, ADeactivatedVersionIsActivatedWhenSelected) {
    ASSERT_EQ(inTransaction([&] { return first.get()->deactivate(); }), 0) << raisedText();
    ASSERT_EQ(statusOf(first), Version_proxy::kDeactivated);
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    EXPECT_NE(statusOf(first), Version_proxy::kDeactivated);
}

TEST_F(CustomLevelVersionTest, CreatingASelectedPairIsRefusedAndCreatesNothing) {
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    const std::string before = versionRows();
    CustomFileVersion made;
    EXPECT_EQ(inTransaction([&] {
                  made = working->createCustomFileVersion(String("setup"), String("TCL"));
                  return made.isNull() ? -1 : 0;
              }),
              -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133})) << raisedText();
    // The refusal comes from the selection already held for the pair, and the count shows that no
    // version row was left behind.
    EXPECT_EQ(versionRows(), before);
}

TEST_F(CustomLevelVersionTest, CreatingForAFileWithVersionsNoneSelectedAddsOneAndSelectsIt) {
    CustomFileVersion made;
    ASSERT_EQ(inTransaction([&] {
                  made = working->createCustomFileVersion(String("setup"), String("TCL"));
                  return made.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    // The two versions of the set-up and the new one. Existing versions do not stop the creation;
    // only a selected one does.
    EXPECT_EQ(versionRows(), "3\n");
    EXPECT_EQ(linkRows(), linkRow(file, made));
    // The pair now has a selection, so this finds it and returns the same version instead of
    // creating a fourth.
    EXPECT_EQ(idOf(working->findOrCreateCustomFileVersion(String("setup"), String("TCL"))), idOf(made));
}

TEST_F(CustomLevelVersionTest, CopyingTheLevelsOwnVersionSelectsItWithoutANewVersion) {
    const std::string before = versionRows();
    // The version belongs to a file of this level version's own custom level, so copy comes down
    // to a selection and returns its argument.
    EXPECT_EQ(idOf(working->copy(first)), idOf(first)) << raisedText();
    EXPECT_EQ(versionRows(), before);
    EXPECT_EQ(linkRows(), linkRow(file, first));
}

TEST_F(CustomLevelVersionTest, CopyingFromAnotherLevelReplacesTheSelectedContent) {
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    const CustomFileVersion foreign = newVersion(fileAt(newLevel(), "setup", "TCL"));
    {
        // The inner scope closes the stream, so the text is on disk before copy reads the working
        // file.
        std::ofstream out(workingFile(foreign));
        out << "set from elsewhere\n";
    }
    // The result is the version already selected here, not the foreign one and not a new one: its
    // content is overwritten in place.
    EXPECT_EQ(idOf(working->copy(foreign)), idOf(second)) << raisedText();
    EXPECT_EQ(testsupport::TempDir::read(workingFile(second)), "set from elsewhere\n");
}

TEST_F(CustomLevelVersionTest, DeselectingAnUnselectedVersionNamesTheLink) {
    EXPECT_EQ(inTransaction([&] { return working->deselect(first); }), -1);
    ASSERT_EQ(raisedNumbers(), (std::vector<int>{112173, 112139})) << raisedText();
    const std::string expected = LevelCustomFileLink_proxy::fullName(CustomLevelVersion(working), first).text().chars();
    // The cause, raised first, names the missing link between the level version and the version;
    // the failure of deselect itself follows it.
    EXPECT_NE(raised()[0].text.find(expected), std::string::npos) << raisedText();
}

TEST_F(CustomLevelVersionTest, RemovingAVersionOthersDeriveFromChangesNothing) {
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    const std::string links = linkRows();
    const std::string before = versionRows();
    EXPECT_EQ(inTransaction([&] { return working->remove(first); }), -1);
    // Second derives from first, so the removal is refused. The link has to survive too: a version
    // that cannot be deleted is not left deselected.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112209, 112157})) << raisedText();
    EXPECT_EQ(linkRows(), links);
    EXPECT_EQ(versionRows(), before);
}

TEST_F(CustomLevelVersionTest, RemovingAnUnselectedVersionDeletesItButOneSelectedElsewhereStays) {
    // Second is a leaf that no level version selects, so it can go although it was not selected
    // here either; one of the two rows remains.
    EXPECT_EQ(inTransaction([&] { return working->remove(second); }), 0) << raisedText();
    EXPECT_EQ(versionRows(), "1\n");
    const CustomFileVersion third = newVersion(file, first);
    PhaseLikeD* elsewhere = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version E", customLevel);
    ASSERT_EQ(selectAt(elsewhere, third), 0) << raisedText();
    const std::string links = linkRows();
    // Success is returned although the version stays: being selected elsewhere keeps it from
    // deletion without making the call fail. The count is two, first and third.
    EXPECT_EQ(inTransaction([&] { return working->remove(third); }), 0) << raisedText();
    EXPECT_EQ(versionRows(), "2\n");
    EXPECT_EQ(linkRows(), links);
}

TEST_F(CustomLevelVersionTest, RemovingAFrozenVersionSelectedHereOnlyDeletesIt) {
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    ASSERT_EQ(inTransaction([&] { return second.get()->freeze(String("kept")); }), 0) << raisedText();
    // Being frozen does not protect a version from removal when this level version alone selects
    // it; both the link and the row go.
    EXPECT_EQ(inTransaction([&] { return working->remove(second); }), 0) << raisedText();
    EXPECT_EQ(versionRows(), "1\n");
    EXPECT_EQ(linkRows(), "");
}

TEST_F(CustomLevelVersionTest, DerivingSelectsTheNewVersionInPlaceOfItsBase) {
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    const CustomFileVersion derived = working->derive(second);
    ASSERT_FALSE(derived.isNull()) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(file, derived));
    // The new version records the version it came from, which has lost its place in the selection
    // and, selected nowhere else, ends deactivated.
    EXPECT_EQ(idText(derived.get()->baseCustomFileVersion().get()->id()), idOf(second));
    EXPECT_EQ(statusOf(second), Version_proxy::kDeactivated);
}

TEST_F(CustomLevelVersionTest, CopyingAllSelectionsOfAnotherLevelVersionMakesVersionsHere) {
    const CustomLevel otherLevel = newLevel();
    PhaseLikeD* source = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version S", otherLevel);
    for (const char* name : {"setup", "fresh"}) {
        ASSERT_EQ(selectAt(source, newVersion(fileAt(otherLevel, name, "TCL"))), 0) << raisedText();
    }
    ASSERT_EQ(selectAt(working, first), 0) << raisedText();
    EXPECT_EQ(inTransaction([&] { return working->copyCustomFileVersions(CustomLevelVersion(source)); }), 0)
        << raisedText();
    // The pair "setup" "TCL" already had a selection here, and it is kept: the source's version of
    // the same name does not replace it.
    EXPECT_EQ(idOf(working->findCustomFileVersion(String("setup"), String("TCL"))), idOf(first));
    const CustomFileVersion made = working->findCustomFileVersion(String("fresh"), String("TCL"));
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The copy belongs to a file of this level version's custom level and not to the source's.
    // Making one side a std::string compares the texts and not two pointers.
    EXPECT_EQ(handleId(made.get()->customFile().get()->customLevel()).asString().chars(),
              std::string(handleId(customLevel).asString().chars()));
    EXPECT_EQ(working->customFileVersions().length, 2);
}

TEST_F(CustomLevelVersionTest, TheFreezeLoopStopsAtTheFirstFailureAndTheOuterLevelRollsBack) {
    const CustomFileVersion other = newVersion(newFile("logon", "TCL"));
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    ASSERT_EQ(selectAt(working, other), 0) << raisedText();
    // The client may freeze neither version: the first freeze fails and the loop stops there.
    prohibit(second.get(), Controlled::Freeze);
    prohibit(other.get(), Controlled::Freeze);
    EXPECT_EQ(inTransaction([&] { return working->freezeCustomFileVersions(String("done")); }), -1);
    const std::vector<int> numbers = raisedNumbers();
    // Exactly one refusal shows that the loop did not go on to the other version; a loop that
    // tried both would raise the number twice.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112105), 1) << raisedText();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 112145) << raisedText();
    EXPECT_EQ(statusOf(second), Version_proxy::kWorking);
    EXPECT_EQ(statusOf(other), Version_proxy::kWorking);
}

TEST_F(CustomLevelVersionTest, TheFreezeLoopLeavesFrozenVersionsAlone) {
    const CustomFileVersion other = newVersion(newFile("logon", "TCL"));
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    ASSERT_EQ(selectAt(working, other), 0) << raisedText();
    ASSERT_EQ(inTransaction([&] { return other.get()->freeze(String("before")); }), 0) << raisedText();
    // Prohibited only after its own freeze, which needs the right. From here an attempt to freeze
    // it again would fail the whole loop, so success proves it was passed over.
    prohibit(other.get(), Controlled::Freeze);
    EXPECT_EQ(inTransaction([&] { return working->freezeCustomFileVersions(String("done")); }), 0) << raisedText();
    EXPECT_EQ(statusOf(second), Version_proxy::kFrozen);
    // The earlier comment is still stored, so the frozen version was not overwritten with "done".
    EXPECT_NE(rows("c_comments", "customfv3").find("before"), std::string::npos);
    EXPECT_NE(rows("c_comments", "customfv3").find("done"), std::string::npos);
}

TEST_F(CustomLevelVersionTest, DeactivationLeavesVersionsAnActiveLevelStillSelectsAndActivationRestores) {
    const CustomFileVersion other = newVersion(newFile("logon", "TCL"));
    ASSERT_EQ(selectAt(working, second), 0) << raisedText();
    ASSERT_EQ(selectAt(working, other), 0) << raisedText();
    PhaseLikeD* elsewhere = newLevelVersion<PhaseLikeD>("PhaseVersion", "Level version E", customLevel);
    ASSERT_EQ(selectAt(elsewhere, other), 0) << raisedText();
    // The level version has to be out of the active state first, or its own links would count as
    // selections by an active level.
    working->statusValue = Version_proxy::kDeactivated;
    EXPECT_EQ(inTransaction([&] { return working->deactivateCustomFileVersions(); }), 0) << raisedText();
    // The other level version is still working and selects this one, which keeps it active; second
    // is selected only by the deactivated one.
    EXPECT_EQ(statusOf(other), Version_proxy::kWorking);
    EXPECT_EQ(statusOf(second), Version_proxy::kDeactivated);
    working->statusValue = Version_proxy::kFrozen;
    EXPECT_EQ(inTransaction([&] { return working->activateCustomFileVersions(); }), 0) << raisedText();
    // Second was working before its deactivation and comes back frozen. The other version was not
    // deactivated, and activation leaves it working.
    EXPECT_EQ(statusOf(second), Version_proxy::kFrozen);
    EXPECT_EQ(statusOf(other), Version_proxy::kWorking);
}

}  // namespace
}  // namespace custom_level_version_proxy_test
}  // namespace levellinktest
