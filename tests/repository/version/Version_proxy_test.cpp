// Versions: the ten version columns, set-up, status and context, freezing, unfreezing,
// activation and deactivation with the referrer checks, the leaf test and removal, the
// numbering of new versions, merge links made and removed through the receiving version,
// the outgoing links of a removed version, ancestors and the common base version.
#include "tests/support/SourceSelection.h"
#include "VersionFixture.h"

#include "repository/version/VersionsVersionNumberList.h"
#include "templates/AutoIndex.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <functional>
#include <set>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace version_proxy_test {
namespace {

// Takes versions through their life in the tables "docv7" and "mergelink7" and checks the answer
// of a step, the messages it raised and the rows it left. Most tests build a version with the
// fixture, arrange rights, referrers or links, run one step and compare. The lines of
// raisedLines() hold the message number and a second number that tells apart causes sharing a
// message: 112145 comes with 271 for a version that is not working and with 274 for a missing
// right. Loops clear the ExceptionHandler after a case, so that the next one sees only its own
// messages.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using Index = AutoIndex<Version, VersionNumber>;

// ---- the record ----

class VersionRecordTest : public VersionTest {
protected:
    // The version's row read into it as a stale proxy takes a row read elsewhere.
    void reread(const Version& version) {
        // The row is put into the existing proxy and not into a new one, so an index that already
        // holds the version goes through the change of its key.
        const DatabaseObject row = storedRow(&DocVersion_proxy::describeColumns, "docv7", version.get()->id());
        version.get()->setStateWord(ORB_proxy::kStale);
        version.get()->takeRow(row);
    }
};

TEST_F(VersionRecordTest, TheTenColumnsFollowTheControlledObjectsInTheirOrderAndTypes) {
    DatabaseObject row;
    // The base class's own function is called on an empty row, so the DocVersion column c_config
    // does not appear here.
    Version_proxy::describeColumns(row);
    const std::vector<std::pair<std::string, int>> expected = {
        {"c_object", 1},     {"c_basev", 1},      {"c_versionnr", 5},  {"c_status", 10},
        {"c_comments", 5},   {"c_creator", 5},    {"c_updator", 5},    {"c_createtime", 12},
        {"c_updatetime", 12}, {"c_freezetime", 12}};
    // Ends the test on a different count, because the loop uses the row's count to index the
    // expected list and a longer row would run past its end.
    ASSERT_EQ(row.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < row.count(); ++i) {
        EXPECT_EQ(row.field(i).name(), expected[i].first);
        EXPECT_EQ(static_cast<int>(row.field(i).type()), expected[i].second) << expected[i].first;
    }
}

TEST_F(VersionRecordTest, AStoredRowReadsBackAndWritesBackUnchanged) {
    // Stored first, so that c_basev of the version under test names a row that exists and
    // baseVersion() has something to return.
    const OBID base = insertVersionRow(OBID::nil(), "1", Version_proxy::kFrozen, 20);
    // The columns get values that differ from one another, such as 10, 20 and 30 for the three
    // times. Two columns swapped in reading or writing would then show.
    run(testsupport::DescribedRow(&DocVersion_proxy::describeColumns)
            .set("c_id", newId("DocVersion"))
            .set("c_object", doc.get()->id())
            .set("c_basev", base)
            .set("c_versionnr", "1.1")
            .set("c_status", 4)
            .set("c_comments", "why")
            .set("c_creator", "maker")
            .set("c_updator", "changer")
            .set("c_createtime", 10)
            .set("c_updatetime", 20)
            .set("c_freezetime", 30)
            .set("c_config", "c2")
            .insert("docv7"));
    // Taken without a condition, so it covers the base version's row too: the later updateRow()
    // must leave that one alone as well.
    const std::string before = rows("c_object, c_basev, c_versionnr, c_status, c_comments, c_creator, c_updator, "
                                    "c_createtime, c_updatetime, c_freezetime, c_config",
                                    "docv7");
    // The identifier was made inside the insert and not kept, so it is looked up by number. "1.1"
    // is enough to find it, as the only other row has "1".
    theDatabase().newSelect();
    OBID id;
    theDatabase().select("c_id", &id);
    theDatabase().from("docv7");
    theDatabase().where("c_versionnr = ", VersionNumber("1.1"));
    ASSERT_EQ(theDatabase().execute(), 0) << raisedText();

    const Version version(id);
    Version_proxy* v = version.get();
    EXPECT_EQ(v->versionNumber(), VersionNumber("1.1"));
    EXPECT_EQ(v->object().get(), doc.get());
    EXPECT_EQ(v->baseVersion().get()->id(), base);
    EXPECT_EQ(v->status(), Version_proxy::kMarked);
    EXPECT_EQ(v->comments(), String("why"));
    EXPECT_EQ(v->creator(), String("maker"));
    EXPECT_EQ(v->updator(), String("changer"));
    EXPECT_EQ(v->createTime().seconds(), 10);
    EXPECT_EQ(v->updateTime().seconds(), 20);
    EXPECT_EQ(v->freezeTime().seconds(), 30);
    EXPECT_EQ(docVersion(version)->config(), String("c2"));
    EXPECT_EQ(v->versionName(), String("1.1"));

    // Nothing was changed in between, so writing the loaded values back has to reproduce the text
    // taken before.
    ASSERT_EQ(v->updateRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_object, c_basev, c_versionnr, c_status, c_comments, c_creator, c_updator, c_createtime, "
                   "c_updatetime, c_freezetime, c_config",
                   "docv7"),
              before);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(VersionRecordTest, ANilBaseReadsAsNoBaseVersion) {
    const Version version(insertVersionRow(OBID::nil(), "1", Version_proxy::kFrozen, 20));
    // A nil identifier in c_basev is the ordinary state of a first version: it gives a null handle
    // and raises no message, unlike a nil c_object in the next test.
    EXPECT_TRUE(version.get()->baseVersion().isNull());
    EXPECT_EQ(version.get()->versionNumber(), VersionNumber("1"));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(VersionRecordTest, ANilObjectStopsTheProgram) {
    const OBID id = insertVersionRow(OBID::nil(), "1", Version_proxy::kFrozen, 20);
    run("UPDATE docv7 SET c_object = '" + idText(OBID::nil()) + "'");
    // GoogleTest runs the statement in a child process and searches its error output for
    // "c_object". The version is made inside the statement so that its row is first read there,
    // and the end of the program leaves the test running.
    EXPECT_DEATH({ Version(id).get()->status(); }, "c_object");
}

TEST_F(VersionRecordTest, AReadNumberMovesTheVersionInItsIndexAnEqualOneLeavesItThere) {
    // The index starts with "1" and "2". Reading "3" moves the first version and keeps the count
    // at 2; reading "1" changes nothing; reading "2" meets the second version, so the first is
    // dropped, the count falls to 1 and 112092 is raised.
    const struct {
        const char* read;
        int count;
        std::vector<int> raised;
    } cases[] = {{"3", 2, {}}, {"1", 2, {}}, {"2", 1, {112092}}};
    for (const auto& c : cases) {
        const Version first = storedVersion(Version(), "1");
        const Version second = storedVersion(Version(), "2");
        // Declared after the two versions and therefore destroyed before their handles are
        // released.
        Index index(&Version_proxy::versionNumberKey<Version>);
        ASSERT_EQ(index.add(first), 0);
        ASSERT_EQ(index.add(second), 0);
        // The row is changed behind the proxy's back, so the new number reaches the version only
        // through reread().
        run("UPDATE docv7 SET c_versionnr = '" + std::string(c.read) + "' WHERE c_id = '" + idText(first) + "'");
        reread(first);
        // The version takes the number it read even in the clash; only its place in the index is
        // lost.
        EXPECT_EQ(first.get()->versionNumber(), VersionNumber(c.read));
        // A number another version holds drops the version from the index with its message.
        EXPECT_EQ(raisedNumbers(), c.raised) << c.read;
        EXPECT_EQ(index.count(), c.count) << c.read;
        // In the clash the number "2" must still lead to the version that held it first.
        EXPECT_EQ(index.find(VersionNumber("2")).get(), second.get()) << c.read;
        if (c.count == 2) {
            EXPECT_EQ(index.find(VersionNumber(c.read)).get(), first.get()) << c.read;
        }
        // The old key must not be left behind, whether the version moved to "3" or dropped out.
        if (std::string(c.read) != "1") {
            EXPECT_TRUE(index.find(VersionNumber("1")).isNull()) << c.read;
        }
        ExceptionHandler::instance().clear();
    }
}

TEST_F(VersionRecordTest, CreateSetsUpAWorkingVersionOfTheCurrentUserAndWritesNothing) {
    const Version version = newVersion(Version(), "1");
    Version_proxy* v = version.get();
    const std::size_t traceBefore = trace().size();
    // The clock is read on both sides of create(), so the creation time can be checked as a range
    // instead of an exact second.
    const int32_t before = Date::now();
    // The qualified call skips the DocVersion override and runs the base set-up alone. That is why
    // no statement is sent and the table stays empty, although create() succeeds.
    ASSERT_EQ(v->Version_proxy::create(), 0) << raisedText();
    const int32_t after = Date::now();
    EXPECT_EQ(v->status(), Version_proxy::kWorking);
    EXPECT_EQ(v->comments(), String(""));
    EXPECT_EQ(v->creator(), String("owner"));
    EXPECT_EQ(v->updator(), String("owner"));
    // Both times must be equal, so a version not yet updated can be told by comparing them.
    EXPECT_EQ(v->createTime(), v->updateTime());
    EXPECT_GE(v->createTime().seconds(), before);
    EXPECT_LE(v->createTime().seconds(), after);
    EXPECT_EQ(v->freezeTime().seconds(), 0);
    EXPECT_EQ(v->versionNumber(), VersionNumber("1"));
    EXPECT_EQ(traceSince(traceBefore), "");
    EXPECT_EQ(rows("c_id", "docv7"), "");
}

TEST_F(VersionRecordTest, WithoutCorporateOrCurrentUserCreateRefusesAndChangesNothing) {
    // Its corporate is null, so there is nobody to ask for a current user.
    const Versionable orphan(new Doc_proxy("B", level, Corporate()));
    // The version is made by a function because the arrangement, such as taking away the current
    // user, has to happen when the case is run and not when the table is built.
    struct Case {
        const char* name;
        std::function<Version()> make;
        const char* named;
    } cases[] = {
        {"no current user",
         [this] {
             corpProxy->user = User();
             return newVersion(Version(), "1");
         },
         "Version 1 of Doc A could not be created."},
        {"no corporate", [&] { return newVersion(Version(), "2", "c1", orphan); },
         "Version 2 of Doc B could not be created."},
    };
    for (const Case& c : cases) {
        const Version version = c.make();
        EXPECT_EQ(version.get()->Version_proxy::create(), -1) << c.name;
        EXPECT_EQ(raisedLines(), std::vector<std::string>{"112133 196"}) << c.name;
        EXPECT_NE(raisedText().find(c.named), std::string::npos) << raisedText();
        // The user is needed before any field is set: status, creator and time still have their
        // empty values, so a refused create() leaves no half-made version.
        EXPECT_EQ(version.get()->status(), 0) << c.name;
        EXPECT_EQ(version.get()->creator(), String("")) << c.name;
        EXPECT_EQ(version.get()->createTime().seconds(), 0) << c.name;
        ExceptionHandler::instance().clear();
    }
    EXPECT_EQ(rows("c_id", "docv7"), "");
}

TEST_F(VersionRecordTest, StatusesHaveTheirNamesAndOnlyOneAndFiveCountAsWorking) {
    // Activating (5) counts as working along with 1. The values 0 and 6 lie outside the named
    // statuses; setStatus() takes them all the same, and they are named "?" and do not count as
    // working.
    const struct {
        int status;
        const char* name;
        int working;
    } cases[] = {{0, "?", 0},         {1, "working", 1}, {2, "frozen", 0}, {3, "deactivated", 0},
                 {4, "marked", 0},    {5, "activating", 1}, {6, "?", 0}};
    const Version version = storedVersion(Version(), "1");
    for (const auto& c : cases) {
        EXPECT_EQ(Version_proxy::statusName(c.status).text(), String(c.name)) << c.status;
        ASSERT_EQ(version.get()->setStatus(c.status), 0) << raisedText();
        EXPECT_EQ(version.get()->isWorking(), c.working) << c.status;
    }
}

TEST_F(VersionRecordTest, ASetStatusWithoutTheStatusChangeRightChangesNothing) {
    const Version version = storedVersion(Version(), "1");
    // The mask 0x200 withholds the right to change the status. Other tests withhold freezing with
    // 0x80, unfreezing with 0x100 and modifying with 0x10.
    prohibitToB(version, 0x200);
    actAs("B");
    EXPECT_EQ(version.get()->setStatus(Version_proxy::kFrozen), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112105});
    EXPECT_EQ(version.get()->status(), Version_proxy::kWorking);
}

TEST_F(VersionRecordTest, TheContextIsFoundOnceAndKeptOnlyWhileTheVersionIsWorking) {
    const Version version = storedVersion(Version(), "1");
    DocVersion_proxy* v = docVersion(version);
    const ConfigVersion found(new ContextDouble());
    const ConfigVersion set(new ContextDouble());
    // What the double's lookup will find; contextLookups counts how often it was asked. The second
    // question is answered from the kept context, so the count stays at 1.
    v->context = found;
    EXPECT_EQ(v->currentContext().get(), found.get());
    EXPECT_EQ(v->currentContext().get(), found.get());
    EXPECT_EQ(v->contextLookups, 1);

    // Once frozen, the version answers null without a lookup and ignores a context set on it.
    ASSERT_EQ(v->setStatus(Version_proxy::kFrozen), 0);
    EXPECT_TRUE(v->currentContext().isNull());
    v->setCurrentContext(set);
    EXPECT_TRUE(v->currentContext().isNull());
    EXPECT_EQ(v->contextLookups, 1);

    // Working again, the version looks its context up afresh and finds the first one. Neither the
    // context kept before freezing nor the one set while frozen is returned without a lookup,
    // hence the count of 2.
    ASSERT_EQ(v->setStatus(Version_proxy::kWorking), 0);
    EXPECT_EQ(v->currentContext().get(), found.get());
    EXPECT_EQ(v->contextLookups, 2);
    // A context that was set is returned without a lookup; clearing it makes the next question
    // look again, which is the third lookup.
    v->setCurrentContext(set);
    EXPECT_EQ(v->currentContext().get(), set.get());
    v->clearCurrentContext();
    EXPECT_EQ(v->currentContext().get(), found.get());
    EXPECT_EQ(v->contextLookups, 3);

    // Taking a row also drops the kept context, so the changed lookup result is seen and the count
    // reaches 4.
    reread(version);
    v->context = set;
    EXPECT_EQ(v->currentContext().get(), set.get());
    EXPECT_EQ(v->contextLookups, 4);
}

TEST_F(VersionRecordTest, MarkUpdatedStoresTheTimeAndTheCurrentUser) {
    const Version version = storedVersion(Version(), "1");
    // Replaced after the version was stored by "owner", so creator and updator can be told apart:
    // only the updator may change.
    corpProxy->user = User(new UserDouble("editor", role("A")));
    const int32_t before = Date::now();
    ASSERT_EQ(version.get()->markUpdated(), 0) << raisedText();
    EXPECT_EQ(version.get()->updator(), String("editor"));
    EXPECT_EQ(version.get()->creator(), String("owner"));
    EXPECT_GE(version.get()->updateTime().seconds(), before);
    EXPECT_EQ(rows("c_creator, c_updator", "docv7"), "owner|editor\n");
}

TEST_F(VersionRecordTest, MarkUpdatedWithoutCorporateFailsQuietly) {
    const Versionable orphan(new Doc_proxy("B", level, Corporate()));
    const Version version = storedVersion(Version(), "1");
    // create() refuses a version whose object has no corporate, so the version is stored for the
    // usual document first and moved to the orphan afterwards.
    ASSERT_EQ(version.get()->relocate(Version(), orphan, VersionNumber("1")), 0) << raisedText();
    const std::string before = rows("c_updator, c_updatetime", "docv7");
    EXPECT_EQ(version.get()->markUpdated(), -1);
    // The failure is told by the answer alone; a caller of markUpdated() that wants a message has
    // to raise one itself.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(rows("c_updator, c_updatetime", "docv7"), before);
}

TEST_F(VersionRecordTest, AVersionIsNamedByItsNumberAndItsObject) {
    const Version version = newVersion(Version(), "1.2");
    EXPECT_EQ(version.get()->fullName(), String("Version 1.2 of Doc A"));
    // The static function takes the number as text, which lets a message name a version that has
    // no number yet by "?".
    EXPECT_EQ(Version_proxy::versionFullName(String("?"), doc).text(), String("Version ? of Doc A"));
    EXPECT_EQ(version.get()->corporate().get(), corp.get());
    // A version has no corporate or security level of its own here: both come from its versioned
    // object.
    EXPECT_EQ(version.get()->securityLevel().get(), level.get());
}

TEST_F(VersionRecordTest, RelocatingMovesTheVersionToAnotherObjectBaseAndNumber) {
    const Versionable other(new Doc_proxy("B", level, corp));
    const Version base = storedVersion(Version(), "1", Version_proxy::kFrozen);
    const Version version = storedVersion(Version(), "2");
    // Holds the version under "2", to show that relocate() carries the index entry to the new
    // number as well as changing the row.
    Index index(&Version_proxy::versionNumberKey<Version>);
    ASSERT_EQ(index.add(version), 0);
    EXPECT_EQ(version.get()->relocate(base, other, VersionNumber("1.1")), 0) << raisedText();
    EXPECT_EQ(index.find(VersionNumber("1.1")).get(), version.get());
    EXPECT_EQ(version.get()->fullName(), String("Version 1.1 of Doc B"));
    // The first line is the untouched base: its missing base version is written as "0". The second
    // line has the new object, base and number, so relocate() has written the row itself.
    EXPECT_EQ(rows("c_object, c_basev, c_versionnr", "docv7"),
              idText(doc.get()->id()) + "|0|1\n" + idText(other.get()->id()) + "|" +
                  idText(base) + "|1.1\n");
}

TEST_F(VersionRecordTest, TheBaseVersionsOwnStepsAnswerWithoutDoingAnything) {
    const Version version = storedVersion(Version(), "1");
    // Called with its class name to get past the DocVersion override. The base version refuses
    // without a message and leaves status and comments alone, so a class of versions must bring
    // its own freeze().
    EXPECT_EQ(version.get()->Version_proxy::freeze(String("c")), -1);
    EXPECT_EQ(version.get()->derivedVersions().length, 0);
    EXPECT_EQ(version.get()->checkCopy(Version()), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(version.get()->status(), Version_proxy::kWorking);
    EXPECT_EQ(version.get()->comments(), String());
}

// ---- freezing, activation and deactivation ----

// The comments of a version frozen by its deactivation: the text of message 112112.
constexpr char kDeactivationComment[] = "Frozen for deactivation";

// Supplies versions in a chosen status with a chosen number of referrers. The counts are plain
// fields of the double, so no referring rows have to exist.
class VersionStatusTest : public VersionTest {
protected:
    // A stored version "1" of the status, used by referrers referrers, none frozen.
    Version versionIn(int status, int referrers = 1) {
        // Loops make several versions with this same number. They are told apart by identifier,
        // which is why stored() selects by c_id.
        const Version made = storedVersion(Version(), "1", status);
        docVersion(made)->referrers = referrers;
        docVersion(made)->activeReferrers = referrers;
        return made;
    }
    // A frozen version with the comments.
    Version frozenVersion(const char* comments, int referrers = 1) {
        // Starts from a working version and really freezes it, so comments and freeze time are
        // filled in and unfreezing has something to clear. A row merely stored with status 2 would
        // not show that.
        const Version made = versionIn(Version_proxy::kWorking, referrers);
        EXPECT_EQ(made.get()->freeze(String(comments)), 0) << raisedText();
        return made;
    }
    // The columns of version's row as the database holds them.
    std::string stored(const Version& version, const char* columns = "c_status, c_comments, c_freezetime") {
        // The condition travels in the table argument of rows(), which places it after the table's
        // name.
        return rows(columns, "docv7 WHERE c_id = '" + idText(version) + "'");
    }
    // Another version, as a referrer named "Version 9 of Doc A".
    RepositoryObject someVersion() {
        // Kept in the fixture, because the double holds it as its referrer and messages ask it for
        // its name. Another call replaces it.
        referrerVersion = newVersion(Version(), "9");
        return objectHandle(referrerVersion.get());
    }

    Version referrerVersion;
};

// Freezing is accepted from status 1 alone, so an activating version is refused although
// isWorking() counts it as working. Unfreezing leads from 2, 4 and 5 to 1, activation turns 3 and
// 5 into 2 and leaves the others, and deactivation ends in 3 from everywhere.
TEST_F(VersionStatusTest, TheTransitionTableCellByCell) {
    enum Operation { freezing, unfreezing, activating, deactivating };
    // Indexed by the enumerators' values, so the two lists have to stay in the same order.
    const char* const names[] = {"freezeVersion", "unfreeze", "activate", "deactivate"};
    const std::vector<std::string> notWorking = {"112175 270", "112145 271"};
    const struct {
        int from;
        Operation operation;
        int result;
        int to;
        std::vector<std::string> lines;
    } cells[] = {
        {1, freezing, 0, 2, {}},
        {2, freezing, -1, 2, notWorking},
        {3, freezing, -1, 3, notWorking},
        {4, freezing, -1, 4, notWorking},
        {5, freezing, -1, 5, notWorking},
        {1, unfreezing, -1, 1, {"112176 310", "112166 311"}},
        {2, unfreezing, 0, 1, {}},
        {3, unfreezing, -1, 3, {"112177 306", "112166 307"}},
        {4, unfreezing, 0, 1, {}},
        {5, unfreezing, 0, 1, {}},
        {1, activating, 0, 1, {}},
        {2, activating, 0, 2, {}},
        {3, activating, 0, 2, {}},
        {4, activating, 0, 4, {}},
        {5, activating, 0, 2, {}},
        {1, deactivating, 0, 3, {}},
        {2, deactivating, 0, 3, {}},
        {3, deactivating, 0, 3, {}},
        {4, deactivating, 0, 3, {}},
        {5, deactivating, 0, 3, {}},
    };
    for (const auto& cell : cells) {
        const std::string what = std::string(names[cell.operation]) + " from " + std::to_string(cell.from);
        // A fresh version for each cell, with the single referrer that unfreezing asks for;
        // without it the allowed cells would be refused for their count.
        const Version version = versionIn(cell.from);
        Version_proxy* v = version.get();
        int result = 0;
        switch (cell.operation) {
            case freezing: result = v->freezeVersion(String("why")); break;
            case unfreezing: result = v->unfreeze(); break;
            case activating: result = v->activate(); break;
            case deactivating: result = v->deactivate(); break;
        }
        EXPECT_EQ(result, cell.result) << what;
        EXPECT_EQ(raisedLines(), cell.lines) << what;
        EXPECT_EQ(v->status(), cell.to) << what;
        // The row is compared as well as the proxy: a refused step must not have written, and an
        // accepted one must not have changed memory only.
        EXPECT_EQ(stored(version, "c_status"), std::to_string(cell.to) + "\n") << what;
        ExceptionHandler::instance().clear();
    }
}

TEST_F(VersionStatusTest, FreezingStoresCommentsAndTimeAndKeepsUpdateTimeAndUpdator) {
    // The row is inserted directly to give it a known updator "u" and update time 20. Freezing
    // must leave both, since it is not counted as an update of the version.
    const OBID id = insertVersionRow(OBID::nil(), "1", Version_proxy::kWorking, 20);
    const Version version(id);
    const int32_t before = Date::now();
    ASSERT_EQ(version.get()->freezeVersion(String("why")), 0) << raisedText();
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(version.get()->comments(), String("why"));
    EXPECT_GE(version.get()->freezeTime().seconds(), before);
    EXPECT_EQ(stored(version, "c_status, c_comments, c_updator, c_updatetime"), "2|why|u|20\n");
    EXPECT_NE(stored(version, "c_freezetime"), "0\n");

    // A second freeze is refused before it touches anything, so the comments and the time of the
    // first one survive in memory and in the row.
    const std::string frozen = stored(version, "c_comments, c_freezetime");
    EXPECT_EQ(version.get()->freezeVersion(String("again")), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112175 270", "112145 271"}));
    EXPECT_NE(raisedText().find("Persistent object " + idText(id)), std::string::npos) << raisedText();
    EXPECT_EQ(version.get()->comments(), String("why"));
    EXPECT_EQ(stored(version, "c_comments, c_freezetime"), frozen);
}

TEST_F(VersionStatusTest, FreezingWithoutTheFreezeRightChangesNothing) {
    const Version version = versionIn(Version_proxy::kWorking);
    prohibitToB(version, 0x80);
    actAs("B");
    EXPECT_EQ(version.get()->freezeVersion(String("why")), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112145 274"}));
    EXPECT_EQ(version.get()->status(), Version_proxy::kWorking);
    // Status 1, no comments and freeze time 0: the right is checked before the version is changed.
    EXPECT_EQ(stored(version), "1||0\n");
}

TEST_F(VersionStatusTest, UnfreezingWithOneReferrerClearsCommentsAndTimeAndTheOutgoingMerges) {
    const Version version = frozenVersion("why");
    const Version receiver = storedVersion(Version(), "2");
    ASSERT_FALSE(receiver.get()->createMergeLink(version, String()).isNull()) << raisedText();
    // Also loads the receiver's list of links. Only with the list in memory does the last check
    // show that unfreezing takes the link out of it, and not just out of the table.
    ASSERT_EQ(receiver.get()->mergeLinks().length, 1);

    EXPECT_EQ(version.get()->unfreeze(), 0) << raisedText();
    EXPECT_EQ(version.get()->status(), Version_proxy::kWorking);
    EXPECT_EQ(version.get()->comments(), String());
    EXPECT_EQ(version.get()->freezeTime().seconds(), 0);
    EXPECT_EQ(stored(version), "1||0\n");
    EXPECT_EQ(linkRows(), "");
    EXPECT_EQ(receiver.get()->mergeLinks().length, 0) << "taken out of the loaded list too";
}

TEST_F(VersionStatusTest, UnfreezingAVersionNotUsedExactlyOnceIsRefusedWithTheCount) {
    // Both sides of the one allowed count: a version used by nobody is refused just like one used
    // twice, and the message gives the number found.
    for (const int referrers : {0, 2}) {
        const Version version = frozenVersion("why", referrers);
        EXPECT_EQ(version.get()->unfreeze(), -1) << referrers;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112182 316", "112166 317"})) << referrers;
        EXPECT_NE(raisedText().find("is used by " + std::to_string(referrers) + " versions"), std::string::npos)
            << raisedText();
        EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
        EXPECT_EQ(stored(version, "c_status, c_comments"), "2|why\n");
        ExceptionHandler::instance().clear();
    }
}

// A configuration version of the tests' own, stored like a DocVersion: its row, referrers and
// freeze are the DocVersion's, its level, names and status changes any version's.
class DocConfigVersion_proxy : public DocVersion_proxy, public virtual TestConfigVersion {
public:
    // Version_proxy is a virtual base and is initialised here by the most derived class. The
    // arguments DocVersion_proxy would pass on to it are not used for this object.
    DocConfigVersion_proxy(const Versionable& doc, const VersionNumber& number)
        : Version_proxy(kDocVersionInfo, TableOwner(kVersionTableId), doc, Version(), number),
          DocVersion_proxy(doc, Version(), number) {}
    const std::type_info& typeId() const override { return typeid(DocConfigVersion_proxy); }
    // A level version of no enclosing level.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return CustomLevelVersion(); }
    // Only the request for a ConfigVersion_proxy goes to the configuration side; other types are
    // looked for on the DocVersion side. Without the first branch the object could be stored as a
    // DocVersion but not be reached as a configuration version through that side.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(ConfigVersion_proxy)) return ConfigVersion_proxy::castTo(type);
        return DocVersion_proxy::castTo(type);
    }
    void packObject(PackedObject& image) override { ConfigVersion_proxy::packObject(image); }

    // Describing, writing and reading the row must come from the same base, since they have to
    // agree on the columns, c_config included.
    void describeRow(DatabaseObject& row) override { DocVersion_proxy::describeRow(row); }
    void writeRow(DatabaseObject& row) override { DocVersion_proxy::writeRow(row); }
    void readRow(const DatabaseObject& row) override { DocVersion_proxy::readRow(row); }
    void clearCache() override { DocVersion_proxy::clearCache(); }
    int create() override { return DocVersion_proxy::create(); }
    int destroy() override { return DocVersion_proxy::destroy(); }
    String tableName() override { return DocVersion_proxy::tableName(); }
    TableOwner* tableOwner() override { return DocVersion_proxy::tableOwner(); }
    ConfigVersion findContext() override { return DocVersion_proxy::findContext(); }
    RepositoryObject referrer() override { return DocVersion_proxy::referrer(); }
    RepositoryObject frozenReferrer() override { return DocVersion_proxy::frozenReferrer(); }
    int referrerCount(int notDeactivatedOnly) override { return DocVersion_proxy::referrerCount(notDeactivatedOnly); }
    int freeze(const String& comments) override { return DocVersion_proxy::freeze(comments); }

    // From here the calls go straight to Version_proxy, so the status steps under test are the
    // general ones and not those of either direct base.
    SecurityLevel securityLevel() override { return Version_proxy::securityLevel(); }
    Corporate corporate() override { return Version_proxy::corporate(); }
    String fullName() override { return Version_proxy::fullName(); }
    int status() override { return Version_proxy::status(); }
    ConfigVersion currentContext() override { return Version_proxy::currentContext(); }
    ORB_Sequence<Version> derivedVersions() override { return Version_proxy::derivedVersions(); }
    int activate() override { return Version_proxy::activate(); }
    int deactivate() override { return Version_proxy::deactivate(); }
};

TEST_F(VersionStatusTest, OnlyAConfigurationVersionUnfreezesWithVersionsDerivedFromIt) {
    const Version config(new DocConfigVersion_proxy(doc, VersionNumber("1")));
    ASSERT_EQ(config.get()->create(), 0) << raisedText();
    // Set by hand because this version is not made by versionIn(); unfreezing needs exactly one
    // referrer.
    docVersion(config)->referrers = 1;
    ASSERT_EQ(config.get()->freeze(String("why")), 0) << raisedText();
    const Version other = frozenVersion("why");
    // Both versions get the same kind of derived version, so the class is the only difference that
    // can explain why the first unfreezes and the second is refused.
    insertVersionRow(config.get()->id(), "1.1", Version_proxy::kWorking, 30);
    insertVersionRow(other.get()->id(), "1.1", Version_proxy::kWorking, 30);

    EXPECT_EQ(config.get()->unfreeze(), 0) << raisedText();
    EXPECT_EQ(config.get()->status(), Version_proxy::kWorking);
    EXPECT_EQ(other.get()->unfreeze(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112209 302", "112166 303"}));
    EXPECT_EQ(stored(other, "c_status"), "2\n");
}

// The two causes close with the same line, 112166 322, and differ in the line before it. The
// frozen referrer gives 112183 375, the same line checkNoFrozenReferrer() raises when called by
// itself.
TEST_F(VersionStatusTest, AFrozenReferrerOrAMissingRightKeepsTheVersionFrozen) {
    struct Case {
        const char* name;
        std::function<void(const Version&)> arrange;
        std::vector<std::string> lines;
        const char* named;
    } cases[] = {
        {"a frozen referrer", [this](const Version& v) { docVersion(v)->someFrozenReferrer = someVersion(); },
         {"112183 375", "112166 322"}, "is used by Version 9 of Doc A, which is frozen or deactivated"},
        {"no unfreeze right",
         [this](const Version& v) {
             prohibitToB(v, 0x100);
             actAs("B");
         },
         {"112105 492", "112166 322"}, "could not be unfrozen"},
    };
    for (const Case& c : cases) {
        const Version version = frozenVersion("why");
        // The update time is part of the comparison, so a refused unfreeze must not count as an
        // update either.
        const std::string before = stored(version, "c_status, c_comments, c_freezetime, c_updatetime");
        c.arrange(version);
        EXPECT_EQ(version.get()->unfreeze(), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name;
        EXPECT_NE(raisedText().find(c.named), std::string::npos) << raisedText();
        EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen) << c.name;
        EXPECT_EQ(stored(version, "c_status, c_comments, c_freezetime, c_updatetime"), before) << c.name;
        // The second case goes on as B; the original user is put back before anything else is
        // done.
        actAs("owner");
        ExceptionHandler::instance().clear();
    }
}

TEST_F(VersionStatusTest, AFailedUnfreezeRollsItsLevelBack) {
    const Version version = frozenVersion("why");
    const Version receiver = storedVersion(Version(), "2");
    ASSERT_FALSE(receiver.get()->createMergeLink(version, String()).isNull()) << raisedText();
    const std::string links = linkRows();
    // The view in the table's place can still be read but not written. Unfreezing therefore passes
    // its checks and deletes the merge link before the write of the row fails, which is the point
    // where a rollback is needed.
    run("ALTER TABLE docv7 RENAME TO docdata");
    run("CREATE VIEW docv7 AS SELECT * FROM docdata");

    EXPECT_EQ(version.get()->unfreeze(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112166 326");
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen) << "the abort unloaded it, so it reads its row again";
    // Reads the renamed table itself, so the result does not depend on the view.
    EXPECT_EQ(rows("c_status, c_comments", "docdata WHERE c_id = '" + idText(version) + "'"), "2|why\n");
    EXPECT_EQ(linkRows(), links) << "the deleted merge link is back";
}

TEST_F(VersionStatusTest, DeactivatingAWorkingVersionFreezesItWithTheDeactivationComment) {
    const Version version = versionIn(Version_proxy::kWorking);
    const int32_t before = Date::now();
    EXPECT_EQ(version.get()->deactivate(), 0) << raisedText();
    // The double notes the comments of each call of its freeze(). One entry shows that
    // deactivation freezes a working version once, through the ordinary freeze, before it changes
    // the status to 3.
    EXPECT_EQ(docVersion(version)->freezes, std::vector<std::string>{kDeactivationComment});
    EXPECT_EQ(version.get()->status(), Version_proxy::kDeactivated);
    EXPECT_EQ(version.get()->comments(), String(kDeactivationComment));
    EXPECT_GE(version.get()->freezeTime().seconds(), before);
    EXPECT_EQ(stored(version, "c_status, c_comments"), std::string("3|") + kDeactivationComment + "\n");
}

TEST_F(VersionStatusTest, DeactivatingADeactivatedVersionSendsNoStatement) {
    const Version version = versionIn(Version_proxy::kDeactivated);
    // The length of the trace marks the place from which statements count; making the version has
    // sent some already.
    const std::size_t traceBefore = trace().size();
    EXPECT_EQ(version.get()->deactivate(), 0);
    EXPECT_EQ(traceSince(traceBefore), "");
    EXPECT_TRUE(docVersion(version)->freezes.empty());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// A working version is deactivated in two steps, freeze and status change, and each version here
// lacks the right for one of them. The working one stops at the freeze (112136 350); the frozen
// one has no need of it and stops at the status change (112136 354).
TEST_F(VersionStatusTest, AFailedFreezeOrStatusChangeEndsTheDeactivation) {
    const Version working = versionIn(Version_proxy::kWorking);
    prohibitToB(working, 0x80);
    const Version frozen = versionIn(Version_proxy::kFrozen);
    prohibitToB(frozen, 0x200);
    actAs("B");
    EXPECT_EQ(working.get()->deactivate(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112145 274", "112136 350"}));
    EXPECT_EQ(working.get()->status(), Version_proxy::kWorking);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(frozen.get()->deactivate(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112136 354"}));
    EXPECT_EQ(frozen.get()->status(), Version_proxy::kFrozen);
    ExceptionHandler::instance().clear();
    // B still lacks the right to change the status, yet activation succeeds: a frozen version
    // needs no change, so the right is not asked for.
    EXPECT_EQ(frozen.get()->activate(), 0) << "a frozen version is left";
    EXPECT_EQ(stored(working, "c_status") + stored(frozen, "c_status"), "1\n2\n");
}

TEST_F(VersionStatusTest, ActivationWithoutTheStatusChangeRightFails) {
    const Version version = versionIn(Version_proxy::kDeactivated);
    prohibitToB(version, 0x200);
    actAs("B");
    EXPECT_EQ(version.get()->activate(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112121 340"}));
    // The refused activation leaves the row deactivated.
    EXPECT_EQ(stored(version, "c_status"), "3\n");
}

TEST_F(VersionStatusTest, AVersionWhoseRowCannotBeLoadedIsNeitherDeactivatedNorWritten) {
    // The handle is not null because a version made from an identifier reads its row only when
    // used. The missing row shows up inside deactivate().
    const Version missing(newId("DocVersion"));
    ASSERT_FALSE(missing.isNull());
    const std::size_t traceBefore = trace().size();
    EXPECT_EQ(missing.get()->deactivate(), -1);
    ASSERT_FALSE(raised().empty());
    // Only the last message is compared, as the failed load puts its own in front. It is the one
    // of a failed status change: the version was not taken for a working one and was not frozen
    // first.
    EXPECT_EQ(raisedLines().back(), "112136 354");
    EXPECT_EQ(traceSince(traceBefore).find("UPDATE"), std::string::npos) << traceSince(traceBefore);
}

TEST_F(VersionStatusTest, ALeafIsRemovableWhenWorkingMarkedAndUsedOnceOrUnused) {
    // With no referrer the status does not matter. A working version is removable even when used
    // twice, a marked one when used once, and the others not while used. A count of -1 does not
    // pass for unused.
    const struct {
        int status;
        int referrers;
        int removable;
    } cases[] = {
        {4, 1, 1}, {4, 2, 0}, {1, 2, 1}, {2, 1, 0}, {3, 1, 0}, {5, 1, 0}, {2, -1, 0},
        {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1},
    };
    for (const auto& c : cases) {
        const Version version = versionIn(c.status, c.referrers);
        EXPECT_EQ(version.get()->isRemovable(), c.removable) << c.status << " with " << c.referrers;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionStatusTest, AVersionWithDerivedVersionsIsNotRemovable) {
    const Version version = versionIn(Version_proxy::kWorking, 0);
    // Unused and working, the version would be removable; the version derived from it, though in
    // configuration "c2", is what prevents it.
    insertVersionRow(version.get()->id(), "1.1", Version_proxy::kWorking, 30, "c2");
    EXPECT_EQ(version.get()->isRemovable(), 0);
}

TEST_F(VersionStatusTest, TheGuardsNameTheReferrerOrCountTheActiveOnes) {
    // Two referrers in all, but none named and none active. The guards pass because they ask for a
    // referrer object or for the active count, not for the total of 2.
    const Version version = versionIn(Version_proxy::kFrozen, 2);
    DocVersion_proxy* v = docVersion(version);
    v->activeReferrers = 0;
    EXPECT_EQ(v->activeReferrerCount(), 0);
    EXPECT_EQ(v->checkUnreferenced(), 0);
    EXPECT_EQ(v->checkNoFrozenReferrer(), 0);
    EXPECT_EQ(v->checkNoActiveReferrer(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();

    v->activeReferrers = 1;
    // Giving the double a referrer to return is what makes the first two guards fail, and its name
    // goes into their messages. The third guard gives the count, 1.
    v->someReferrer = someVersion();
    v->someFrozenReferrer = v->someReferrer;
    EXPECT_EQ(v->activeReferrerCount(), 1);
    EXPECT_EQ(v->checkUnreferenced(), -1);
    EXPECT_EQ(v->checkNoFrozenReferrer(), -1);
    EXPECT_EQ(v->checkNoActiveReferrer(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112184 370", "112183 375", "112182 380"}));
    const std::string named = "Persistent object " + idText(version);
    const std::vector<std::string> texts = {named + " is used by Version 9 of Doc A.",
                                            named + " is used by Version 9 of Doc A, which is frozen or deactivated.",
                                            named + " is used by 1 versions."};
    // The messages are compared by position with the order of the guards above, so the counts have
    // to match before the loop indexes either list.
    ASSERT_EQ(raised().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(raised()[i].text.find(texts[i]), std::string::npos) << raised()[i].text;
    }
}

// ---- numbering ----

class VersionNumberingTest : public VersionTest {
protected:
    // The base version exists in memory only, and a null base stands for a first version. The
    // message count is taken at the call, so no earlier message can end the numbering.
    VersionNumber numberFor(const char* base, const std::vector<const char*>& existing) {
        const Version baseVersion = base == nullptr ? Version() : newVersion(Version(), base);
        VersionsVersionNumberList used;
        for (const char* number : existing) used.append(new VersionNumber(number));
        return Version_proxy::newVersionNumber(doc, baseVersion, used, ExceptionHandler::instance().count());
    }
};

TEST_F(VersionNumberingTest, ANewNumberIsTheIncrementOrTheShortestFreeBranch) {
    // From base "1" the next number is "2"; with "2" in use it becomes the branch "1.1", and with
    // that in use too the longer "1.0.1". Only the last part is incremented, so "1.2" leads to
    // "1.3".
    const struct {
        const char* base;
        std::vector<const char*> existing;
        const char* number;
    } cases[] = {
        {nullptr, {}, "1"},
        {"1", {"1"}, "2"},
        {"1", {"1", "2"}, "1.1"},
        {"1", {"1", "2", "1.1"}, "1.0.1"},
        {nullptr, {"10"}, "0.1"},
        {"1.2", {"1.2"}, "1.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberFor(c.base, c.existing).text(), String(c.number)) << (c.base ? c.base : "(none)");
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(VersionNumberingTest, NoFreeNumberIsReportedForTheUnnumberedVersion) {
    // Its increment ends in 790 and is in use already. No branch is found for a number of this
    // length either, so the answer is an empty number and the message names the version by "?".
    const char* base = "1234567890123456789";
    EXPECT_TRUE(numberFor(base, {"1234567890123456790"}).empty());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112144 410", "112133 411"}));
    EXPECT_NE(raisedText().find("Version ? of Doc A could not be created."), std::string::npos) << raisedText();
}

TEST_F(VersionNumberingTest, AMessageWhileTheExistingVersionsWereReadEndsTheNumbering) {
    // Plays a caller that notes the message count and then fails to read the existing versions.
    // The list of used numbers is then not complete, and a number chosen from it could be one in
    // use, so an added message ends the numbering.
    const int mark = ExceptionHandler::instance().count();
    ExceptionHandler::instance().add(ERROR, "the versions could not be read");
    VersionsVersionNumberList used;
    EXPECT_TRUE(Version_proxy::newVersionNumber(doc, Version(), used, mark).empty());
    // The first line is the message added above, which has no number; the second is the refusal
    // itself.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"0 0", "112133 402"}));
}

// ---- leaves and removal ----

class VersionLeafTest : public VersionTest {};

TEST_F(VersionLeafTest, AVersionDerivedInAnotherConfigurationMakesItNoLeafAndItStays) {
    const Version version = storedVersion(Version(), "1", Version_proxy::kFrozen);
    EXPECT_EQ(version.get()->isLeaf(), 1) << raisedText();
    insertVersionRow(version.get()->id(), "1.1", Version_proxy::kWorking, 30, "c2");
    const OBID from = insertVersionRow(OBID::nil(), "9", Version_proxy::kFrozen, 30);
    // Links in both directions, so the comparison after the refused destroy() shows that neither
    // kind was deleted before the leaf test.
    insertLinkRow(from, version.get()->id());
    insertLinkRow(version.get()->id(), from);
    EXPECT_EQ(version.get()->isLeaf(), 0);
    const std::string before = rows("c_id", "docv7") + linkRows();

    EXPECT_EQ(version.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112209 254"});
    EXPECT_NE(raisedText().find("Persistent object " + idText(version)), std::string::npos) << raisedText();
    EXPECT_EQ(rows("c_id", "docv7") + linkRows(), before);
}

TEST_F(VersionLeafTest, AFailedLeafQueryAnswersMinusOneAndKeepsTheVersion) {
    const Version version = storedVersion(Version(), "1");
    // Renaming the table makes the leaf query fail. The answer is then -1, which is also true in a
    // condition, so a caller has to compare with 1. destroy() treats it as not a leaf and closes
    // with the same line as for a version with derived ones.
    run("ALTER TABLE docv7 RENAME TO docdata");
    EXPECT_EQ(version.get()->isLeaf(), -1);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->destroy(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112209 254");
    EXPECT_EQ(rows("c_id", "docdata"), idText(version) + "\n");
}

TEST_F(VersionLeafTest, ALeafLeavesWithItsRowAndTheLinksIntoAndOutOfIt) {
    const Version version = storedVersion(Version(), "1", Version_proxy::kFrozen);
    const OBID other = insertVersionRow(OBID::nil(), "9", Version_proxy::kFrozen, 30);
    insertLinkRow(other, version.get()->id());
    insertLinkRow(version.get()->id(), other);
    // A link that does not touch the destroyed version. It is the one expected to remain, so the
    // deletion must be limited to links with this version at one end.
    insertLinkRow(other, newId("DocVersion"));
    EXPECT_EQ(version.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "docv7"), idText(other) + "\n");
    EXPECT_EQ(rows("c_fromv", "mergelink7"), idText(other) + "\n");
}

// ---- merge links ----

class MergeTest : public MergeFixture {};

TEST_F(MergeTest, AMergeLinkIsStoredAndKnownToTheReceivingVersionWithoutRereading) {
    const MergeLink link = into.get()->createMergeLink(from, String("merged"));
    ASSERT_FALSE(link.isNull()) << raisedText();
    EXPECT_EQ(rows("c_fromv, c_tov, c_creator, c_comments", "mergelink7"),
              idText(from) + "|" + idText(into) + "|owner|merged\n");
    // createMergeLink() reads the existing links once, to find a version merged already. It then
    // adds the new link to that list, so the questions below are answered from memory and the
    // count stays at 1.
    EXPECT_EQ(linkReads(into), 1);
    const ORB_Sequence<Version> merged = into.get()->mergedVersions();
    ASSERT_EQ(merged.length, 1);
    EXPECT_EQ(merged[0].get(), from.get());
    const ORB_Sequence<MergeLink> links = into.get()->mergeLinks();
    ASSERT_EQ(links.length, 1);
    EXPECT_EQ(links[0].get(), link.get());
    EXPECT_EQ(linkReads(into), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(MergeTest, EachRefusedMergeNamesItsCauseAndClosesWithTheLinksName) {
    const Versionable elsewhere(new Doc_proxy("B", SecurityLevel(new LevelDouble(corp)), corp));
    // Of the same document but with another class description, so the class is what differs from
    // the receiving version.
    const Version otherClass(new DocVersion_proxy(doc, Version(), VersionNumber("5"), String("c1"), kOtherVersionInfo));
    // Stored as working and never frozen, so it may receive a merge but not be merged into another
    // version. The last case uses it as the receiver.
    const Version working = storedVersion(Version(), "3");
    // Its document has a security level of its own, which is why the merge is refused for the
    // level.
    const Version otherLevel = newVersion(Version(), "4", "c1", elsewhere);
    const std::string linkName = "Merge of Version 1 of Doc A into Version 2 of Doc A could not be created.";
    // In this order: the case that drops the table comes last.
    struct Case {
        const char* name;
        std::function<MergeLink()> merge;
        std::vector<std::string> lines;
        std::string text;
        // Turned off for the last two cases: one has stored a link before the refusal, and the
        // other has dropped the table that would be read.
        bool storesNothing = true;
    } cases[] = {
        {"a null version", [&] { return into.get()->createMergeLink(Version(), String()); },
         {"112173 500", "112133 501"}, "Merge of ? into Version 2 of Doc A could not be created."},
        {"no modify right",
         [&] {
             // The right is taken from B for this version for good, so the lambda returns to
             // "owner" before it ends and the later cases are not refused for the same cause.
             prohibitToB(into, 0x10);
             actAs("B");
             const MergeLink made = into.get()->createMergeLink(from, String());
             actAs("owner");
             return made;
         },
         {"112105 492", "112133 506"}, linkName},
        {"another class", [&] { return into.get()->createMergeLink(otherClass, String()); },
         {"112307 510", "112133 511"}, "Merge of Version 5 of Doc A into"},
        {"another security level", [&] { return into.get()->createMergeLink(otherLevel, String()); },
         {"112308 515", "112133 516"}, "Merge of Version 4 of Doc B into"},
        {"the version itself", [&] { return into.get()->createMergeLink(into, String()); },
         {"112309 520", "112133 521"}, "Merge of Version 2 of Doc A into Version 2 of Doc A"},
        {"a working version", [&] { return into.get()->createMergeLink(working, String()); },
         {"112310 525", "112133 526"}, "Merge of Version 3 of Doc A into"},
        {"no current user",
         [&] {
             const User user = corpProxy->user;
             corpProxy->user = User();
             const MergeLink made = into.get()->createMergeLink(from, String());
             // Put back at once, because the next case needs a current user for the merge that
             // must succeed.
             corpProxy->user = user;
             return made;
         },
         {"112133 124", "112133 541"}, linkName},
        {"merged already",
         [&] {
             // This link stays in the table, so the cases that expect an empty table have to come
             // before this one.
             EXPECT_FALSE(into.get()->createMergeLink(from, String()).isNull()) << raisedText();
             return into.get()->createMergeLink(from, String());
         },
         {"112172 535", "112133 536"}, linkName, false},
        {"the links cannot be read",
         [&] {
             run("DROP TABLE mergelink7");
             // The receiver is the third version because its links have not been read yet. The
             // usual receiver has its list in memory and would not notice the dropped table.
             return working.get()->createMergeLink(from, String());
         },
         {"112159 79", "112133 531"}, "Merge of Version 1 of Doc A into Version 3 of Doc A could not be created.",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.merge().isNull()) << c.name;
        const std::vector<std::string> lines = raisedLines();
        // Guards the iterator arithmetic below. Only the closing lines are compared, since a
        // failing statement may put messages of its own before them.
        ASSERT_GE(lines.size(), c.lines.size()) << c.name << "\n" << raisedText();
        EXPECT_EQ(std::vector<std::string>(lines.end() - c.lines.size(), lines.end()), c.lines)
            << c.name << "\n" << raisedText();
        EXPECT_NE(raised().back().text.find(c.text), std::string::npos) << c.name << "\n" << raisedText();
        if (c.storesNothing) {
            EXPECT_EQ(linkRows(), "") << c.name;
        }
        ExceptionHandler::instance().clear();
    }
}

TEST_F(MergeTest, RemovingALinkIntoAnotherVersionIsRefusedAndKeepsItsRow) {
    const Version other = storedVersion(Version(), "3");
    const MergeLink elsewhere = other.get()->createMergeLink(from, String());
    ASSERT_FALSE(elsewhere.isNull()) << raisedText();
    const std::string before = linkRows();
    // A link can be removed only through the version it leads into. The refusal comes before any
    // deletion, so the row and the other version's list are unchanged.
    EXPECT_EQ(into.get()->removeMergeLink(elsewhere), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112311 570", "112157 571"}));
    EXPECT_NE(raised().back().text.find("Merge of Version 1 of Doc A into Version 3 of Doc A"), std::string::npos)
        << raisedText();
    EXPECT_EQ(linkRows(), before);
    EXPECT_EQ(other.get()->mergeLinks().length, 1);
}

TEST_F(MergeTest, RemovingANullLinkOrWithoutTheModifyRightChangesNothing) {
    const MergeLink link = into.get()->createMergeLink(from, String());
    ASSERT_FALSE(link.isNull()) << raisedText();
    EXPECT_EQ(into.get()->removeMergeLink(MergeLink()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 560", "112157 561"}));
    // A null link has no versions to name, so the first message speaks of the class instead.
    EXPECT_NE(raised().front().text.find("MergeLink no longer exists"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();

    prohibitToB(into, 0x10);
    actAs("B");
    EXPECT_EQ(into.get()->removeMergeLink(link), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112157 565"}));
    // The list in memory must not lose the link before the right has been checked, or it would
    // disagree with the table.
    EXPECT_EQ(into.get()->mergeLinks().length, 1);
    EXPECT_EQ(linkRows(), idText(from) + "|" + idText(into) + "\n");
}

TEST_F(MergeTest, ARemovedLinkLeavesTheListAndTheTable) {
    const MergeLink link = into.get()->createMergeLink(from, String());
    ASSERT_FALSE(link.isNull()) << raisedText();
    EXPECT_EQ(into.get()->removeMergeLink(link), 0) << raisedText();
    EXPECT_EQ(into.get()->mergeLinks().length, 0);
    EXPECT_EQ(into.get()->mergedVersions().length, 0);
    EXPECT_EQ(linkRows(), "");
}

TEST_F(MergeTest, DestroyingTheReceivingVersionDeletesTheLinksIntoIt) {
    const Version second = storedVersion(Version(), "3", Version_proxy::kFrozen);
    const Version other = storedVersion(Version(), "4");
    ASSERT_FALSE(into.get()->createMergeLink(from, String()).isNull()) << raisedText();
    ASSERT_FALSE(into.get()->createMergeLink(second, String()).isNull()) << raisedText();
    // Comes from the same merged version but leads into another one, so it must survive; a
    // deletion by c_fromv would take it too.
    ASSERT_FALSE(other.get()->createMergeLink(from, String()).isNull()) << raisedText();
    EXPECT_EQ(into.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(linkRows(), idText(from) + "|" + idText(other) + "\n");
    EXPECT_EQ(into.get()->mergeLinks().length, 0);
}

TEST_F(MergeTest, DestroyingTheMergedVersionDeletesItsLinksAndTakesThemOutOfLoadedLists) {
    const Version other = storedVersion(Version(), "3");
    const Version second = storedVersion(Version(), "4", Version_proxy::kFrozen);
    ASSERT_FALSE(into.get()->createMergeLink(second, String()).isNull()) << raisedText();
    ASSERT_FALSE(other.get()->createMergeLink(second, String()).isNull()) << raisedText();
    ASSERT_FALSE(other.get()->createMergeLink(from, String()).isNull()) << raisedText();
    // Loads the receiver's list before the merged version is destroyed.
    ASSERT_EQ(into.get()->mergeLinks().length, 1);
    const int readsBefore = linkReads(into);
    EXPECT_EQ(second.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(linkRows(), idText(from) + "|" + idText(other) + "\n");
    EXPECT_EQ(into.get()->mergeLinks().length, 0);
    ASSERT_EQ(other.get()->mergedVersions().length, 1);
    EXPECT_EQ(other.get()->mergedVersions()[0].get(), from.get());
    // The list became empty without another read, so destroy() has taken the link out of the
    // loaded list itself.
    EXPECT_EQ(linkReads(into), readsBefore);
}

TEST_F(MergeTest, TheOutgoingLinksOfAVersionAreReadThenDeleted) {
    // Version and link are written straight to the tables and no proxy knows them. The links
    // therefore have to be read from the database before they can be removed.
    const OBID stranger = insertVersionRow(OBID::nil(), "7", Version_proxy::kWorking, 40);
    insertLinkRow(from.get()->id(), stranger);
    EXPECT_EQ(from.get()->removeOutgoingMergeLinks(), 0) << raisedText();
    EXPECT_EQ(linkRows(), "");
    EXPECT_EQ(Version(stranger).get()->mergeLinks().length, 0);
}

TEST_F(MergeTest, TheOutgoingLinksThatCannotBeReadOrDeletedNameTheVersion) {
    ASSERT_FALSE(into.get()->createMergeLink(from, String()).isNull()) << raisedText();
    run("ALTER TABLE mergelink7 RENAME TO linkdata");
    // The view can be read but not deleted from, so the links are found and the deletion fails,
    // with 112140 618 as the closing line and the row still in place.
    run("CREATE VIEW mergelink7 AS SELECT * FROM linkdata");
    EXPECT_EQ(from.get()->removeOutgoingMergeLinks(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112140 618");
    EXPECT_NE(raised().back().text.find("Version 1 of Doc A"), std::string::npos) << raisedText();
    EXPECT_EQ(rows("c_fromv", "linkdata"), idText(from) + "\n");
    ExceptionHandler::instance().clear();

    // With neither table nor view of that name the reading itself fails, which closes with 112159
    // 612 instead.
    run("DROP VIEW mergelink7");
    EXPECT_EQ(from.get()->removeOutgoingMergeLinks(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 612");
}

// ---- ancestors and the common base ----

class CommonBaseTest : public VersionTest {
protected:
    // root (frozen, 10) <- base (frozen, 20) <- left (working, 30) and right (working, 40).
    void SetUp() override {
        VersionTest::SetUp();
        root = Version(insertVersionRow(OBID::nil(), "1", Version_proxy::kFrozen, 10));
        base = Version(insertVersionRow(root.get()->id(), "2", Version_proxy::kFrozen, 20));
        left = Version(insertVersionRow(base.get()->id(), "3", Version_proxy::kWorking, 30));
        right = Version(insertVersionRow(base.get()->id(), "4", Version_proxy::kWorking, 40));
    }
    void TearDown() override {
        // GoogleTest destroys the fixture object only after TearDown(), so the handles are
        // released here, before the base class takes down what they rely on.
        root = base = left = right = Version();
        VersionTest::TearDown();
    }

    static std::set<const Version_proxy*> members(const SList<Version_proxy>& list) {
        // A set, because the tests ask which versions were collected and not in what order.
        std::set<const Version_proxy*> all;
        SListIter<Version_proxy> walk(list);
        while (Version_proxy* version = walk.next()) all.insert(version);
        return all;
    }

    Version root, base, left, right;
};

TEST_F(CommonBaseTest, TwoWorkingVersionsOfOneFrozenBaseHaveItInCommon) {
    EXPECT_EQ(left.get()->commonBaseVersion(right).get(), base.get()) << raisedText();
    EXPECT_EQ(right.get()->commonBaseVersion(left).get(), base.get()) << raisedText();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(CommonBaseTest, AMergedAncestorOfTheOtherVersionUpdatedLaterIsTheCommonBase) {
    // Updated at 25 and so later than the base at 20. At first it is an ancestor of the leaf only,
    // and the base, which both sides share, is the answer.
    const Version branch(insertVersionRow(base.get()->id(), "2.1", Version_proxy::kFrozen, 25));
    const Version leaf(insertVersionRow(branch.get()->id(), "2.1.1", Version_proxy::kWorking, 50));
    EXPECT_EQ(left.get()->commonBaseVersion(leaf).get(), base.get()) << raisedText();
    // Merging the branch into the left version makes it an ancestor there too. Two versions are
    // now common to both sides, and the one updated later, 25 against 20, is chosen.
    insertLinkRow(branch.get()->id(), left.get()->id());
    // The link was inserted behind the proxy's back after the first question had been answered, so
    // what the version remembers has to be dropped for the link to be read.
    left.get()->clearCache();
    EXPECT_EQ(left.get()->commonBaseVersion(leaf).get(), branch.get()) << raisedText();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(CommonBaseTest, AncestorsAreTheNonWorkingVersionsAnActivatingOneAmongThem) {
    // The version asked about is working and does not appear among its own ancestors; its two
    // frozen predecessors do.
    EXPECT_EQ(members(Version_proxy::collectAncestors(left.get(), 1)),
              (std::set<const Version_proxy*>{root.get(), base.get()}));
    // isWorking() answers yes for this status, but the collection takes the version in, so it must
    // not rely on that question.
    const Version activating(insertVersionRow(base.get()->id(), "5", Version_proxy::kActivating, 60));
    EXPECT_EQ(members(Version_proxy::collectAncestors(activating.get(), 1)),
              (std::set<const Version_proxy*>{activating.get(), root.get(), base.get()}));
    // Without restart the list goes on from the last collection.
    EXPECT_EQ(members(Version_proxy::collectAncestors(left.get(), 0)),
              (std::set<const Version_proxy*>{activating.get(), root.get(), base.get()}));
}

TEST_F(CommonBaseTest, UpdateTimesOrderTheLaterFirst) {
    const Version same(insertVersionRow(OBID::nil(), "8", Version_proxy::kFrozen, 20));
    // Time 20 against 10 gives -1, so sorting with this comparison puts the version updated last
    // in front. Equal times give 0, whichever versions they belong to.
    EXPECT_EQ(Version_proxy::compareUpdateTime(base.get(), root.get()), -1);
    EXPECT_EQ(Version_proxy::compareUpdateTime(root.get(), base.get()), 1);
    EXPECT_EQ(Version_proxy::compareUpdateTime(base.get(), same.get()), 0);
}

TEST_F(CommonBaseTest, NoVersionOrUnreadableAncestorsGiveNoCommonBase) {
    EXPECT_TRUE(left.get()->commonBaseVersion(Version()).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 650", "112131 651"}));
    EXPECT_NE(raised().back().text.find("Persistent object " + idText(left)), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();

    // Its base identifier belongs to no row, so its line of ancestors breaks off with a failed
    // read.
    const Version lost(insertVersionRow(newId("DocVersion"), "9", Version_proxy::kWorking, 70));
    EXPECT_TRUE(left.get()->commonBaseVersion(lost).isNull());
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112131 656");
    ExceptionHandler::instance().clear();
    // The same failure with the roles exchanged closes with 660 instead of 656, so the messages
    // tell whether the ancestors of this version or of the other one could not be read.
    EXPECT_TRUE(lost.get()->commonBaseVersion(left).isNull());
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112131 660");
}

}  // namespace
}  // namespace version_proxy_test
}  // namespace versiontest
