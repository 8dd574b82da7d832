// Tests of what a created project holds: its phases (the chain the creations build, their
// refusals), its configurations and configuration versions, its items (names without blanks,
// the item cache, the counterparts of items of another project) and its custom file versions;
// and what an off-line project still answers.
#include "CreatedProjectFixture.h"

#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_contents_test {

using namespace projecttest;

namespace {

// The constant is there for its initializer: evaluating it while the program starts registers a
// new VerboseMessages under this file's path before a test body runs.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// Phases and items here share this one type, so the names alone decide whether two of them meet;
// the cache test uses the type "other" where a mismatch is wanted.
constexpr char kType[] = "T";

class ProjectContentsTest : public CreatedProjectTest {
protected:
    // The handler is cleared last because many tests expect an exact list of raised errors, or
    // none, and must not see what creating the project left behind. If the assertion on alpha
    // fails, the test body is not run.
    void SetUp() override {
        CreatedProjectTest::SetUp();
        alpha = created("Alpha");
        ASSERT_FALSE(alpha.isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // Gives up the fixture's handle before the base class tears down, so that alpha no longer
        // refers to the project while that happens.
        alpha = Project();
        CreatedProjectTest::TearDown();
    }

    Project_proxy* project() { return alpha.get(); }

    // The names of the project's phases, in the order phases() gives them.
    std::vector<std::string> phaseNames(Project_proxy* of) {
        std::vector<std::string> names;
        const ORB_Sequence<Phase> all = of->phases();
        for (int32_t i = 0; i < all.length; ++i) names.push_back(all[i]->name().chars());
        return names;
    }
    // The project's items as "name qualifier-name" lines in the order they were stored.
    std::string storedItems(Project_proxy* of) {
        // Each project has its own item table, with the owner id as suffix: id 7 would read item7.
        // The table is joined to itself to turn c_qualifier into a name. An unqualified item finds
        // no partner and shows "-", so a row reads "Inner|Middle" or "Outer|-". Ordering by rowid
        // makes the order of insertion visible.
        const std::string tid = std::to_string(of->ownerId());
        return query("SELECT i.c_name, coalesce(q.c_name, '-') FROM item" + tid + " i LEFT JOIN item" + tid +
                     " q ON q.c_id = i.c_qualifier ORDER BY i.rowid");
    }
    // An item of project of that name under qualifier, made in a committed level.
    Item madeItem(Project_proxy* in, const char* name, const Item& qualifier = Item()) {
        // The checks are EXPECT, since ASSERT needs a function returning void. After a failure the
        // helper therefore still returns, possibly with a null item.
        TransactionOnLevel level;
        EXPECT_EQ(level.begin(), 0) << raisedText();
        const Item made = in->findCreateItem(String(name), ItemType(kType), qualifier);
        EXPECT_FALSE(made.isNull()) << raisedText();
        EXPECT_EQ(level.commit(), 0) << raisedText();
        return made;
    }
    // Takes the project off line.
    void offline(Project_proxy* of) {
        // A failed ASSERT leaves only this helper, not the calling test. Clearing the errors at
        // the end lets callers attribute whatever is raised next to the calls they make on the
        // off-line project.
        ASSERT_EQ(of->offline(), 0) << raisedText();
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }

    Project alpha;
};

// ---- phases ----

TEST_F(ProjectContentsTest, TheFirstPhaseOfAnEmptyProjectIsItsOnlyPhase) {
    const Phase made = project()->createFirstPhase(String("N"), String(kType));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(phaseNames(project()), std::vector<std::string>{"N"});
    // With a single phase, both ends of the chain must be that same phase.
    EXPECT_EQ(project()->firstPhase(), made);
    EXPECT_EQ(project()->lastPhase(), made);
}

TEST_F(ProjectContentsTest, PhasesGoAtTheHeadBeforeAndBehindAndListInChainOrder) {
    const Phase a = project()->createFirstPhase(String("Zeta"), String(kType));
    ASSERT_FALSE(a.isNull()) << raisedText();
    const Phase b = project()->createPhaseBehind(String("Beta"), String(kType), a);
    ASSERT_FALSE(b.isNull()) << raisedText();
    EXPECT_EQ(phaseNames(project()), (std::vector<std::string>{"Zeta", "Beta"}));
    // On a project that already has phases, createFirstPhase puts the new one ahead of the old
    // head: Zeta, Beta becomes Nu, Zeta, Beta.
    ASSERT_FALSE(project()->createFirstPhase(String("Nu"), String(kType)).isNull()) << raisedText();
    EXPECT_EQ(phaseNames(project()), (std::vector<std::string>{"Nu", "Zeta", "Beta"}));
    ASSERT_FALSE(project()->createPhaseBehind(String("Omega"), String(kType), project()->lastPhase()).isNull())
        << raisedText();
    ASSERT_FALSE(project()->createPhaseBefore(String("Alpha"), String(kType), project()->firstPhase()).isNull())
        << raisedText();
    // The handle b still denotes Beta although the chain has grown on both sides since, so Mid
    // lands between Zeta and Beta.
    ASSERT_FALSE(project()->createPhaseBefore(String("Mid"), String(kType), b).isNull()) << raisedText();
    // This order is neither alphabetical nor that of creation (Zeta, Beta, Nu, Omega, Alpha, Mid),
    // so a listing sorted either way would fail.
    EXPECT_EQ(phaseNames(project()), (std::vector<std::string>{"Alpha", "Nu", "Zeta", "Mid", "Beta", "Omega"}));
    // Blanks are dropped from the name searched for as well: " M i d " finds Mid.
    EXPECT_EQ(project()->findPhase(String(" M i d "), String(kType))->name(), String("Mid"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectContentsTest, ANameTakenOnceBlanksAreRemovedIsRefused) {
    ASSERT_FALSE(project()->createFirstPhase(String("Design"), String(kType)).isNull()) << raisedText();
    // " De sign" becomes "Design" once its blanks are gone and so collides with the existing
    // phase.
    EXPECT_TRUE(project()->createPhaseBehind(String(" De sign"), String(kType), Phase()).isNull());
    // Two errors are expected in this order, the specific reason and then the failed creation. The
    // strings hold the raising line too, so they pin the place as well as the number.
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112172 \"project\", line 1135", "112133 \"project\", line 1136"}));
    EXPECT_EQ(phaseNames(project()), std::vector<std::string>{"Design"});
}

TEST_F(ProjectContentsTest, ANeighbourOfAnotherProjectLeavesNoPhase) {
    const Project beta = created("Beta");
    ASSERT_FALSE(beta.isNull()) << raisedText();
    const Phase foreign = beta.get()->createFirstPhase(String("F"), String(kType));
    ASSERT_FALSE(foreign.isNull()) << raisedText();
    // Drops whatever the preparation in the other project raised, because the first error is
    // examined below.
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(project()->createPhaseBefore(String("New"), String(kType), foreign).isNull());
    // Only the first error overall and the last one from "project" are fixed; what may be raised
    // between them is left open.
    EXPECT_EQ(raisedNumbers().front(), 112186) << raisedText();
    const std::vector<std::string> own = raisedSitesOf("project");
    ASSERT_FALSE(own.empty()) << raisedText();
    EXPECT_EQ(own.back(), "112133 \"project\", line 1526");
    EXPECT_TRUE(project()->phases().length == 0);
    // Counting the rows directly shows that no phase stayed in the table, which an empty phases()
    // alone would not prove: a row not linked into the chain could be missed there.
    EXPECT_EQ(query("SELECT count(*) FROM phase" + std::to_string(project()->ownerId())), "0\n");
}

TEST_F(ProjectContentsTest, AnOfflineProjectRefusesItsPhasesButGivesItsPhaseList) {
    // A phase is stored first, so the empty and null results below come from the refusal and not
    // from a project without phases.
    ASSERT_FALSE(project()->createFirstPhase(String("A"), String(kType)).isNull()) << raisedText();
    offline(project());
    // Each case wraps one call and returns true when the result is the empty or null one. The
    // label only serves to tell the cases apart in a failure message.
    struct Case {
        const char* what;
        std::function<bool()> refused;
    } cases[] = {
        {"phases", [&] { return project()->phases().length == 0; }},
        {"findPhase", [&] { return project()->findPhase(String("A"), String(kType)).isNull(); }},
        {"firstPhase", [&] { return project()->firstPhase().isNull(); }},
        {"lastPhase", [&] { return project()->lastPhase().isNull(); }},
        {"createFirstPhase", [&] { return project()->createFirstPhase(String("B"), String(kType)).isNull(); }},
        {"createPhaseBefore", [&] { return project()->createPhaseBefore(String("B"), String(kType), Phase()).isNull(); }},
        {"createPhaseBehind", [&] { return project()->createPhaseBehind(String("B"), String(kType), Phase()).isNull(); }},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(c.refused()) << c.what;
        // Exactly one error is expected. The cases with a null neighbour show that nothing about
        // the argument is reported beside 118010.
        EXPECT_EQ(raisedNumbers(), std::vector<int>{118010}) << c.what << ": " << raisedText();
    }
    ExceptionHandler::instance().clear();
    // The phase list object is still handed out off line, and without an error, although phases()
    // is refused.
    EXPECT_FALSE(project()->phaseList().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- configurations ----

TEST_F(ProjectContentsTest, AConfigurationTakesItsNameWithoutBlanksCutTo80AndOnlyOnce) {
    const Config spaced = project()->createConfig(String(" Re lease "));
    ASSERT_FALSE(spaced.isNull()) << raisedText();
    EXPECT_EQ(spaced->name(), String("Release"));
    // The stored name and the searched name are both stripped, so "Rel ease" meets the
    // configuration created as " Re lease ".
    EXPECT_EQ(project()->findConfig(String("Rel ease")), spaced);
    EXPECT_TRUE(project()->createConfig(String("Release")).isNull());
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112172 \"project\", line 1244", "112133 \"project\", line 1245"}));
    ExceptionHandler::instance().clear();
    // A name of 100 characters is accepted and cut to its first 80, not refused; compare the item
    // name of 81 characters, which is refused.
    const Config longName = project()->createConfig(String(std::string(100, 'c').c_str()));
    ASSERT_FALSE(longName.isNull()) << raisedText();
    EXPECT_EQ(std::string(longName->name().chars()), std::string(80, 'c'));
    // The two are Release and the cut name; the refused duplicate has added nothing.
    EXPECT_EQ(project()->configs().length, 2);
}

TEST_F(ProjectContentsTest, AVersionOfANewNameMakesTheConfigurationAndItsFirstVersion) {
    // An empty list without an error is the normal answer for a project with no versions. A failed
    // read also gives an empty list, but raises an error.
    EXPECT_EQ(project()->configVersions().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const ConfigVersion first = project()->createConfigVersion(String("Main"));
    ASSERT_FALSE(first.isNull()) << raisedText();
    const Config main = project()->findConfig(String("Main"));
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(first->config(), main);
    EXPECT_EQ(first->status(), 1);
    EXPECT_TRUE(first->baseVersion().isNull());
    // The name now exists, so the same call adds a version to that configuration: one
    // configuration, two versions.
    const ConfigVersion second = project()->createConfigVersion(String("Main"));
    ASSERT_FALSE(second.isNull()) << raisedText();
    EXPECT_EQ(second->config(), main);
    EXPECT_EQ(project()->configs().length, 1);
    EXPECT_EQ(project()->configVersions().length, 2);
    EXPECT_EQ(project()->findConfigVersion(String("Main"), second->versionNumber()), second);
    // An unknown configuration name is a plain miss: null, with nothing raised.
    EXPECT_TRUE(project()->findConfigVersion(String("Other"), second->versionNumber()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectContentsTest, AConfigurationOfAnotherProjectOrNoneGetsNoVersion) {
    const Project beta = created("Beta");
    const Config foreign = beta.get()->createConfig(String("B"));
    ASSERT_FALSE(foreign.isNull()) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(project()->createConfigVersion(foreign).isNull());
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112186 \"project\", line 1361", "112133 \"project\", line 1362"}));
    ExceptionHandler::instance().clear();
    // A null configuration is refused under another first number, 112173 instead of 112186, while
    // the closing 112133 is the same.
    EXPECT_TRUE(project()->createConfigVersion(Config()).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112133})) << raisedText();
    // The refused call must not have added the version to the foreign configuration in its own
    // project either.
    EXPECT_EQ(beta.get()->configVersions().length, 0);
}

TEST_F(ProjectContentsTest, UnreadableConfigurationVersionsGiveNone) {
    // One version exists before the table is dropped, so the empty list below can only stem from
    // the failed read.
    ASSERT_FALSE(project()->createConfigVersion(String("Main")).isNull()) << raisedText();
    run("DROP TABLE configv" + std::to_string(project()->ownerId()));
    run("COMMIT WORK");
    EXPECT_EQ(project()->configVersions().length, 0);
    EXPECT_EQ(raisedSitesOf("project"), std::vector<std::string>{"112159 \"project\", line 1285"}) << raisedText();
    EXPECT_NE(raisedText().find("The configuration versions of Project 'Alpha'"), std::string::npos) << raisedText();
}

TEST_F(ProjectContentsTest, OnlyALeafVersionIsRemoved) {
    const ConfigVersion base = project()->createConfigVersion(String("Main"));
    ASSERT_FALSE(base.isNull()) << raisedText();
    ConfigVersion derived;
    {
        // The block ends the level's scope once the derived version is committed and before the
        // removals start.
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0);
        derived = base->config().get()->createVersion(base);
        ASSERT_FALSE(derived.isNull()) << raisedText();
        ASSERT_EQ(level.commit(), 0) << raisedText();
    }
    // base now has a version derived from it and is no longer a leaf. The refusal returns -1 and
    // leaves both versions in place.
    EXPECT_EQ(project()->remove(base), -1);
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112209 \"project\", line 1388", "112155 \"project\", line 1389"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(project()->configVersions().length, 2);
    // derived has no successor, so it can go, leaving only base.
    EXPECT_EQ(project()->remove(derived), 0) << raisedText();
    EXPECT_EQ(project()->configVersions().length, 1);
}

// ---- items ----

TEST_F(ProjectContentsTest, NamesDifferingInBlanksMeetOneItemTheSecondFromTheCache) {
    const Item made = madeItem(project(), " my item ");
    EXPECT_EQ(made->itemName(), String("myitem"));
    // Marks the end of the trace so far, so that traceSince(before) covers only the two lookups
    // below.
    const std::size_t before = trace().size();
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0);
    EXPECT_EQ(project()->findItem(String("my it em"), ItemType(kType), Item()), made);
    EXPECT_EQ(project()->findCreateItem(String("myitem"), ItemType(kType), Item()), made);
    // The item table's name not appearing in the trace shows that neither lookup went to that
    // table, so both were answered from the cache.
    EXPECT_EQ(traceSince(before).find("item" + std::to_string(project()->ownerId())), std::string::npos)
        << traceSince(before);
    ASSERT_EQ(level.commit(), 0);
    EXPECT_EQ(storedItems(project()), "myitem|-\n");
}

TEST_F(ProjectContentsTest, AnItemIsReadFromItsTableWhenTheCacheDoesNotHoldIt) {
    const Item made = madeItem(project(), "stored");
    project()->clearCache();
    // Loading happens before the trace is marked; otherwise statements run by it could be taken
    // for those of the lookup.
    ASSERT_EQ(project()->ensureLoaded(), 0) << raisedText();
    const std::size_t before = trace().size();
    EXPECT_EQ(project()->findItem(String("stored"), ItemType(kType), Item()), made);
    EXPECT_NE(traceSince(before).find("item" + std::to_string(project()->ownerId())), std::string::npos);
    // The type belongs to the key: the same name under another type is not found, and that is no
    // error.
    EXPECT_TRUE(project()->findItem(String("stored"), ItemType("other"), Item()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectContentsTest, AnUnreadableItemTableFindsNothing) {
    run("DROP TABLE item" + std::to_string(project()->ownerId()));
    run("COMMIT WORK");
    // The result is null just as for a missing item; only the raised 112143, whose text names the
    // item sought, tells the two apart.
    EXPECT_TRUE(project()->findItem(String("gone"), ItemType(kType), Item()).isNull());
    EXPECT_EQ(raisedSitesOf("project"), std::vector<std::string>{"112143 \"project\", line 1681"}) << raisedText();
    EXPECT_NE(raisedText().find("gone"), std::string::npos) << raisedText();
}

TEST_F(ProjectContentsTest, AQualifierWithoutCounterpartFindsNothingBesideAnUnqualifiedNamesake) {
    const Project beta = created("Beta");
    const Item qualifier = madeItem(beta.get(), "Q");
    madeItem(project(), "X");
    // Q exists only in the other project. Were its missing counterpart treated as "no qualifier",
    // the lookup would wrongly return the unqualified X.
    EXPECT_TRUE(project()->findItem(String("X"), ItemType(kType), qualifier).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ProjectContentsTest, AChainOfAnotherProjectIsMadeHereOutermostFirst) {
    const Project beta = created("Beta");
    const Item outer = madeItem(beta.get(), "Outer");
    const Item middle = madeItem(beta.get(), "Middle", outer);
    const Item inner = madeItem(beta.get(), "Inner", middle);
    // findQualifiedItem only looks and creates nothing, so the chain is still unknown here;
    // findCreateQualifiedItem below makes it.
    EXPECT_TRUE(project()->findQualifiedItem(inner).isNull());
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0);
    const Item here = project()->findCreateQualifiedItem(inner);
    ASSERT_FALSE(here.isNull()) << raisedText();
    ASSERT_EQ(level.commit(), 0) << raisedText();
    EXPECT_EQ(here->project().get(), project());
    EXPECT_EQ(here->qualifiedName('/'), String("Outer/Middle/Inner"));
    // The rows were inserted outermost first, so each qualifier already existed when the item
    // under it was stored.
    EXPECT_EQ(storedItems(project()), "Outer|-\nMiddle|Outer\nInner|Middle\n");
    EXPECT_EQ(project()->findQualifiedItem(inner), here);
    EXPECT_EQ(project()->findQualifiedItem(here), here);
    // The qualifier must be this project's own Middle, so the foreign one is translated first. The
    // creation then meets the existing Inner and adds no fourth row.
    const Item again = madeItem(project(), "Inner", project()->findQualifiedItem(middle));
    EXPECT_EQ(again, here);
    EXPECT_EQ(storedItems(project()), "Outer|-\nMiddle|Outer\nInner|Middle\n");
}

TEST_F(ProjectContentsTest, BadItemNamesAreRefused) {
    // The string must outlive the table of cases, which keeps only the pointer from c_str().
    const std::string tooLong(81, 'i');
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"  ", 112219}, {"a/b", 112220}, {tooLong.c_str(), 112221}};
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(project()->findCreateItem(String(c.name), ItemType(kType), Item()).isNull()) << c.name;
        EXPECT_EQ(raisedNumbers(), std::vector<int>{c.number}) << raisedText();
    }
}

TEST_F(ProjectContentsTest, AnOfflineProjectRefusesItsItemsButKnowsItsOwn) {
    // The item is made while the project is still on line, since creating one afterwards is
    // refused.
    const Item own = madeItem(project(), "Own");
    offline(project());
    struct Case {
        const char* what;
        std::function<bool()> refused;
    } cases[] = {
        {"findItem", [&] { return project()->findItem(String("Own"), ItemType(kType), Item()).isNull(); }},
        {"findCreateItem", [&] { return project()->findCreateItem(String("New"), ItemType(kType), Item()).isNull(); }},
        {"createCustomFileVersion",
         [&] { return project()->createCustomFileVersion(String("cf"), String("t")).isNull(); }},
        {"remove", [&] { return project()->remove(CustomFileVersion()) == -1; }},
        {"parentLevelVersion", [&] { return project()->enclosingLevelVersion(ConfigVersion()).isNull(); }},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_EQ(raisedNumbers(), std::vector<int>{118010}) << c.what << ": " << raisedText();
    }
    ExceptionHandler::instance().clear();
    // An item that already belongs to the project is returned as it is even off line, with no
    // error raised.
    EXPECT_EQ(project()->findQualifiedItem(own), own);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- custom file versions ----

TEST_F(ProjectContentsTest, ACustomFileVersionNotSelectedHereIsFoundAtTheCorporate) {
    const CustomFileVersion atCorporate = corpProxy->createCustomFileVersion(String("style"), String("css"));
    ASSERT_FALSE(atCorporate.isNull()) << raisedText();
    run("COMMIT WORK");
    // With no configuration version given, the level enclosing the project is the corporate. The
    // cast brings corpProxy to the type the handle's pointer is compared with.
    EXPECT_EQ(project()->enclosingLevelVersion(ConfigVersion()).get(),
              static_cast<CustomLevelVersion_proxy*>(corpProxy));
    // The project has no such file version yet, so the search goes on to the enclosing level and
    // finds the one there.
    EXPECT_EQ(project()->searchCustomFileVersion(String("style"), String("css"), ConfigVersion()), atCorporate);
    // Creation does not go outward as the search does: the project gets its own version although
    // the corporate has one of the same name and type.
    const CustomFileVersion own = project()->createCustomFileVersion(String("style"), String("css"));
    ASSERT_FALSE(own.isNull()) << raisedText();
    EXPECT_NE(own, atCorporate);
    // Creating it again gives back the existing version instead of a duplicate.
    EXPECT_EQ(project()->createCustomFileVersion(String("style"), String("css")), own);
    // The same search as before now ends at the project, whose own version takes precedence over
    // the corporate's.
    EXPECT_EQ(project()->searchCustomFileVersion(String("style"), String("css"), ConfigVersion()), own);
}

}  // namespace

}  // namespace project_contents_test
