// Group versions of the program over the real database: the linking system versions as
// referrers (deactivated ones left out of the active count), activation and deactivation by use,
// freezing with the project's configuration versions following, deriving for another
// configuration, the derived versions from the version list or the table, copying another
// version's definition (properties, filters, files, subgroups, selectors; onto itself, from
// another system, file types kept whole), the refusals of a snapshot before it saves anything,
// and the rows of the lineage, copy and snapshot reaching the class through its dispatch.
#include "tests/repository/files/GroupMembersFixture.h"

#include "orb/DispatchLookup.h"
#include "orb/HandleArgs.h"
#include "orb/ValueArgs.h"
#include "repository/core/ProjectCalls.h"
#include "repository/vconfigversion.h"
#include "repository/vgroupversion.h"
#include "repository/vsavedgroupversion.h"
#include "repository/vsystemversion.h"
#include "tests/orb/XdrTestBuffer.h"
#include "tests/support/SourceSelection.h"

#include <functional>

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_lineage_test {
namespace {

// The constant is never read; it exists so that its initializer runs during static initialization
// and registers the environment under this file's name.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using FilterType = GroupFilter::GroupFilterType;

// The project of the groups, asked to let its configuration versions follow a frozen version:
// it records "<version> <link status>" and answers followAnswer.
class FollowingProject : public GroupProjectD, public virtual ProjectCalls {
public:
    // ORB_proxy is a virtual base, so the most derived class must initialize it. The identifier
    // that GroupProjectD names in its own constructor is ignored for this object.
    FollowingProject(const SecurityLevel& level, const Corporate& corp)
        : ORB_proxy(newId("Project"), kPresent), GroupProjectD(level, corp) {}
    const std::type_info& typeId() const override { return typeid(FollowingProject); }
    Item findCreateItem(const String&, const ItemType&, Item) override { return Item(); }
    Item findQualifiedItem(const Item&) override { return Item(); }
    Item findCreateQualifiedItem(const Item&) override { return Item(); }
    // The call is recorded before the answer is given, so a refused request shows in followed just
    // like an accepted one.
    int checkConfigVersions(const Version& version, int linkStatus) override {
        followed.push_back(idText(version) + " " + std::to_string(linkStatus));
        return followAnswer;
    }

    std::vector<std::string> followed;
    // Returned unchanged by checkConfigVersions: 0 lets a freeze succeed, and a test sets -1 to
    // have it refused.
    int followAnswer = 0;
};

// A configuration version of a configuration (none unless given).
class ContextOf : public ContextD {
public:
    // A null config is accepted: it makes a context that exists but belongs to no configuration,
    // which the derivation tests need.
    explicit ContextOf(const Config& config) : ORB_proxy(newId("ConfigVersion"), kPresent), config_(config) {}
    Config config() override { return config_; }

private:
    Config config_;
};

// Runs the program's own group versions against the tables of the fixtures. The system's project
// is swapped for one that records follow requests, so a test can tell both what a version did and
// whether the project was asked.
class GroupVersionLineageTest : public GroupMembersTest {
protected:
    // Set in the constructor because GroupRecordTest::SetUp reads the flag to decide whether to
    // install the test factory; setting it in this class's SetUp after the base call would be too
    // late.
    GroupVersionLineageTest() { programVersions = true; }
    void SetUp() override {
        GroupMembersTest::SetUp();
        // This has to follow the base SetUp, which makes systemProxy and its project. From here on
        // the system answers with the recording project, while the configurations and system
        // versions already made keep groupProject.
        following = new FollowingProject(level, corp);
        followingProject = Project(following);
        systemProxy->inProject = followingProject;
        // Copying properties asks for this process's read lock.
        locks.held = {LockClientDouble::kFirstLock};
        // Drops whatever the setup raised, since the tests compare the complete list of messages.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The project is put back while groupSystem still keeps systemProxy alive; the base
        // TearDown lets that system go. The raw pointer following must not be used after the next
        // line.
        systemProxy->inProject = groupProject;
        followingProject = Project();
        linking.clear();
        GroupMembersTest::TearDown();
    }

    GroupVersion_proxy* of(const GroupVersion& handle) { return handle.get(); }

    // A system version with its "systemv3" row of a status, and a "sysgrlink3" row linking it
    // to linked.
    OBID linkingSystemVersion(const GroupVersion& linked, int status) {
        // The object is kept in linking until TearDown, so the identifier written to the rows
        // belongs to a live system version for the whole test.
        linking.push_back(SystemVersion(new HoldingSystemVersion(groupProject, groupSystem)));
        const OBID systemVersion = handleId(linking.back());
        // The status exists in this row alone and not in the object. The referrer queries see it
        // there, so a test can change it with a plain UPDATE. In these tests 1 is working, 2
        // frozen and 3 deactivated.
        run("INSERT INTO systemv3 (c_id, c_status) VALUES ('" + idText(systemVersion) + "', " +
            std::to_string(status) + ")");
        // Each call makes a new link identifier and a new system version, so two calls for one
        // group version give two separate referrers.
        run("INSERT INTO sysgrlink3 (c_id, c_systemv, c_group, c_groupv) VALUES ('" + idText(newId("SystemGroupLink")) +
            "', '" + idText(systemVersion) + "', '" + idText(linked.get()->group()) + "', '" + idText(linked) + "')");
        return systemVersion;
    }

    // Sets the type and the name pattern and leaves the other three texts empty. The result is
    // null when the filter is refused.
    GroupFilter addFilter(const GroupVersion& to, int type, const char* name) {
        return to.get()->addFilter(FilterType(type), String(name), String(""), String(""), String(""));
    }

    // The filters of a version as "type name" texts, sorted.
    static std::vector<std::string> filterTexts(const GroupVersion& version) {
        // Type 1 with pattern "*.c" becomes "1 *.c". The texts are sorted so that comparisons do
        // not depend on the order in which the filters are held.
        std::vector<std::string> texts;
        const ORB_Sequence<GroupFilter> all = version.get()->filters();
        for (int32_t i = 0; i < all.length; ++i) {
            texts.push_back(std::to_string(all[i].get()->filterType()) + " " + all[i].get()->namePattern().chars());
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The property texts of an object.
    static std::string property(const GroupVersion& version, const char* name) {
        // "none" marks a property that does not exist, which keeps it apart from one whose value
        // is empty. A test must therefore not use "none" as a value.
        const PropertyValue value = version.get()->findProperty(String(name));
        return value.isNull() ? std::string("none") : std::string(value.get()->value().chars());
    }

    // The lines of the messages this class and the version code raised, without the database
    // layer's.
    std::vector<std::string> ownLines() {
        // A line is a message number, a blank and a second number, as in "112127 400". Searching
        // backwards from position 0 can match only at the start, so this is a prefix test for
        // numbers beginning with 112.
        std::vector<std::string> lines;
        for (const std::string& line : raisedLines()) {
            if (line.rfind("112", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    FollowingProject* following = nullptr;
    Project followingProject;
    std::vector<SystemVersion> linking;
};

// ---- referrers and status by use ----

TEST_F(GroupVersionLineageTest, AVersionLinkedOnlyByDeactivatedSystemVersionsIsUnusedAndDeactivates) {
    linkingSystemVersion(version, 3);
    linkingSystemVersion(version, 3);
    run("COMMIT WORK");
    // The trace is marked after the commit, so the search below covers only the statements that
    // the count itself causes.
    const std::size_t traced = trace().size();
    // With 1 the count leaves out referrers of status 3, so two links give 0.
    EXPECT_EQ(of(version)->referrerCount(1), 0) << raisedText();
    // The database layer names the aliases with a prefix of its own.
    EXPECT_NE(traceSince(traced).find("SELECT count(*) FROM sysgrlink3 v_link,systemv3 v_systemv WHERE v_link.c_groupv "
                                      "=  '" + idText(version) + "' and v_systemv.c_id      = v_link.c_systemv and "
                                      "v_systemv.c_status !=  3"),
              std::string::npos)
        << traceSince(traced);
    // With 0 every link counts whatever the status of its system version. referrer() goes by the
    // links too and finds one, although the active count is 0.
    EXPECT_EQ(of(version)->referrerCount(0), 2) << raisedText();
    EXPECT_FALSE(of(version)->referrer().isNull());
    EXPECT_FALSE(of(version)->frozenReferrer().isNull());
    // Use is judged by the active count, so the two deactivated referrers do not stand in the way.
    EXPECT_EQ(of(version)->deactivateIfUnused(), 0) << raisedText();
    EXPECT_EQ(of(version)->status(), 3);
    // A working version is frozen for its deactivation, and the project's configuration
    // versions follow it.
    EXPECT_EQ(std::string(of(version)->comments().chars()), "Frozen for deactivation");
    // There is exactly one entry: the freeze asked the project with link status 2, and the step
    // from frozen to deactivated asked nothing more.
    EXPECT_EQ(following->followed, (std::vector<std::string>{idText(version) + " 2"}));
    EXPECT_EQ(rows("c_status", "groupv3 WHERE c_id = '" + idText(version) + "'"), "3\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// One active referrer among several is enough to keep the version. The deactivated one appears in
// the full count and as the frozen referrer, but not in the active count.
TEST_F(GroupVersionLineageTest, AVersionLinkedByAnActiveSystemVersionStaysAndIsCountedOnce) {
    linkingSystemVersion(version, 3);
    linkingSystemVersion(version, 1);
    EXPECT_EQ(of(version)->referrerCount(1), 1) << raisedText();
    EXPECT_EQ(of(version)->referrerCount(0), 2) << raisedText();
    // Only a deactivated referrer is not working.
    EXPECT_FALSE(of(version)->frozenReferrer().isNull());
    // Without a WHERE clause this makes both system versions working. The null answer that follows
    // shows that the frozen referrer is read again from the rows and not remembered from the call
    // above.
    run("UPDATE systemv3 SET c_status = 1");
    EXPECT_TRUE(of(version)->frozenReferrer().isNull()) << raisedText();
    // The check for use comes before the freeze that a deactivation needs: the version is still
    // working afterwards and the project was not asked.
    EXPECT_EQ(of(version)->deactivateIfUnused(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112182 380"})) << raisedText();
    EXPECT_EQ(of(version)->status(), 1);
    EXPECT_TRUE(following->followed.empty());
}

// Having no links is an ordinary state: the counts are 0 and the handles null, without a message.
// A failed read differs by a count of -1 and by its messages.
TEST_F(GroupVersionLineageTest, AnUnlinkedVersionHasNoReferrerAndNoContext) {
    EXPECT_TRUE(of(version)->referrer().isNull());
    EXPECT_TRUE(of(version)->frozenReferrer().isNull());
    EXPECT_EQ(of(version)->referrerCount(0), 0);
    EXPECT_EQ(of(version)->referrerCount(1), 0);
    EXPECT_TRUE(of(version)->findContext().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupVersionLineageTest, UnreadableLinksAreReportedByEachReferrerQuery) {
    // With the link table gone each query fails on its own. The four calls below give four lines
    // of this class, and the second number tells them apart: 400 for referrer, 405 for
    // frozenReferrer and 410 for either form of the count.
    run("DROP TABLE sysgrlink3");
    EXPECT_TRUE(of(version)->referrer().isNull());
    EXPECT_TRUE(of(version)->frozenReferrer().isNull());
    EXPECT_EQ(of(version)->referrerCount(0), -1);
    EXPECT_EQ(of(version)->referrerCount(1), -1);
    EXPECT_EQ(ownLines(), (std::vector<std::string>{"112127 400", "112127 405", "112127 410", "112127 410"}))
        << raisedText();
    // The last message comes from referrerCount(1). It names the version by configuration, number
    // and group.
    EXPECT_NE(raised().back().text.find("The level versions selecting Version Release.1 of Group 'g1'"),
              std::string::npos)
        << raisedText();
    // The context has no message of its own.
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(of(version)->findContext().isNull());
    EXPECT_TRUE(ownLines().empty()) << raisedText();
}

// Calling this on a version that is not deactivated is a success that changes nothing, so a caller
// need not check the status first. A deactivated version returns to frozen (2), not to working
// (1).
TEST_F(GroupVersionLineageTest, OnlyADeactivatedVersionIsActivatedByItsUse) {
    ASSERT_EQ(of(version)->freeze(String("kept")), 0) << raisedText();
    EXPECT_EQ(of(version)->activateIfDeactivated(), 0) << raisedText();
    EXPECT_EQ(of(version)->status(), 2);
    EXPECT_EQ(std::string(of(version)->comments().chars()), "kept");
    ASSERT_EQ(of(version)->deactivate(), 0) << raisedText();
    EXPECT_EQ(of(version)->activateIfDeactivated(), 0) << raisedText();
    EXPECT_EQ(of(version)->status(), 2);
    EXPECT_EQ(rows("c_status", "groupv3 WHERE c_id = '" + idText(version) + "'"), "2\n");
}

// ---- freezing ----

TEST_F(GroupVersionLineageTest, FreezingLetsTheProjectsConfigurationVersionsFollowAndKeepsAFreezeTheyRefuse) {
    ASSERT_EQ(of(version)->freeze(String("done")), 0) << raisedText();
    EXPECT_EQ(of(version)->status(), 2);
    EXPECT_EQ(std::string(of(version)->comments().chars()), "done");
    EXPECT_EQ(following->followed, (std::vector<std::string>{idText(version) + " 2"}));

    const GroupVersion second = heldGroupVersion("g2");
    // The project is asked once the version is already frozen, and a refusal does not undo that.
    // freeze returns -1, yet both the object and its row hold status 2, so a caller must not read
    // -1 as "still working".
    following->followAnswer = -1;
    EXPECT_EQ(of(second)->freeze(String("late")), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112145 430"})) << raisedText();
    EXPECT_EQ(of(second)->status(), 2);
    EXPECT_EQ(rows("c_status", "groupv3 WHERE c_id = '" + idText(second) + "'"), "2\n");
}

TEST_F(GroupVersionLineageTest, AVersionThatIsNotWorkingIsNotFrozenAndTheProjectIsNotAsked) {
    ASSERT_EQ(of(version)->freeze(String("first")), 0) << raisedText();
    // Empties the log of the first, successful freeze, so that the check at the end speaks for the
    // second one alone.
    following->followed.clear();
    EXPECT_EQ(of(version)->freeze(String("second")), -1);
    // Messages come in the order raised: first the cause, then the operation that failed because
    // of it.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112175 270", "112145 271"})) << raisedText();
    EXPECT_EQ(std::string(of(version)->comments().chars()), "first");
    EXPECT_TRUE(following->followed.empty());
}

// ---- derivation ----

TEST_F(GroupVersionLineageTest, DerivingAFrozenVersionCopiesItWithoutFreezingAnything) {
    ASSERT_FALSE(addFilter(version, 1, "*.c").isNull()) << raisedText();
    ASSERT_EQ(of(version)->freeze(String("released")), 0) << raisedText();
    // The freeze above was recorded; without this the check that the derivation asks nothing would
    // fail.
    following->followed.clear();
    // The new version takes its configuration from this context: the source belongs to release,
    // the derived version to other.
    const ConfigVersion target(new ContextOf(other));
    const GroupVersion derived = of(version)->deriveVersion(target);
    ASSERT_FALSE(derived.isNull()) << raisedText();
    EXPECT_EQ(of(derived)->config(), other);
    EXPECT_EQ(of(derived)->baseGroupVersion(), version);
    EXPECT_EQ(of(derived)->status(), 1);
    EXPECT_EQ(filterTexts(derived), (std::vector<std::string>{"1 *.c"}));
    EXPECT_EQ(std::string(of(version)->comments().chars()), "released");
    EXPECT_TRUE(following->followed.empty());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// A working source ends up frozen as the base of the new version, and the project is asked to
// follow it. The derived version may stay in the same configuration as its source.
TEST_F(GroupVersionLineageTest, DerivingAWorkingVersionFreezesItAfterTheCopy) {
    ASSERT_FALSE(addFilter(version, 2, "Main").isNull()) << raisedText();
    const GroupVersion derived = of(version)->deriveVersion(ConfigVersion(new ContextOf(release)));
    ASSERT_FALSE(derived.isNull()) << raisedText();
    EXPECT_EQ(of(derived)->config(), release);
    EXPECT_EQ(filterTexts(derived), (std::vector<std::string>{"2 Main"}));
    EXPECT_EQ(of(version)->status(), 2);
    EXPECT_EQ(std::string(of(version)->comments().chars()), "Frozen for derivation");
    EXPECT_EQ(following->followed, (std::vector<std::string>{idText(version) + " 2"}));
}

// Two ways of having no configuration: a null context, which gets a message of its own before that
// of the derivation, and a context whose configuration is null, which gets the derivation's
// message only. In neither case is a row added or the source frozen.
TEST_F(GroupVersionLineageTest, ADerivationWithoutConfigurationMakesNothing) {
    const std::string before = rows("COUNT(*)", "groupv3");
    EXPECT_TRUE(of(version)->deriveVersion(ConfigVersion()).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112138 440"})) << raisedText();
    EXPECT_NE(raised().front().text.find("ConfigVersion no longer exists"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(of(version)->deriveVersion(ConfigVersion(new ContextOf(Config()))).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112138 440"})) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "groupv3"), before);
    EXPECT_EQ(of(version)->status(), 1);
}

// The subgroup makes the copy fail, and the messages run from the inside out: the subgroup, the
// copy, the derivation. Because the source is frozen only after a successful copy, it is still
// working here.
TEST_F(GroupVersionLineageTest, ADerivationWhoseCopyFailsIsReportedAndLeavesTheSourceWorking) {
    subgroupRow(version, createdGroup("sub"));
    EXPECT_TRUE(of(version)->deriveVersion(ConfigVersion(new ContextOf(other))).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112334 220", "112132 460", "112138 440"})) << raisedText();
    EXPECT_EQ(of(version)->status(), 1);
    EXPECT_TRUE(following->followed.empty());
}

TEST_F(GroupVersionLineageTest, TheDerivedVersionsComeFromTheListInItsIndexOrder) {
    const GroupVersion first = owner.get()->createVersion(release, version);
    const GroupVersion elsewhere = owner.get()->createVersion(other, version);
    const GroupVersion second = owner.get()->createVersion(release, version);
    // Based on first and not on version, so it must not be found: only direct derivations count.
    owner.get()->createVersion(release, first);
    ASSERT_FALSE(second.isNull()) << raisedText();
    // The list orders by configuration, then by number: the expected order is the list's own.
    std::vector<std::string> listed;
    // The expected order is taken by filtering the group's own list, so the test does not repeat
    // the rule by which that list is sorted.
    const ORB_Sequence<GroupVersion> all = owner.get()->groupVersionList().get()->groupVersions();
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i] == first || all[i] == elsewhere || all[i] == second) listed.push_back(idText(all[i]));
    }
    ASSERT_EQ(listed.size(), 3u);
    // Created in the order first, elsewhere, second: the rows would come in that order.
    run("COMMIT WORK");
    const std::size_t traced = trace().size();
    std::vector<std::string> derived;
    const ORB_Sequence<GroupVersion> found = of(version)->derivedGroupVersions();
    for (int32_t i = 0; i < found.length; ++i) derived.push_back(idText(found[i]));
    EXPECT_EQ(derived, listed);
    // No statement mentioned the base column, so the answer came from the version list and not
    // from a query of the table.
    EXPECT_EQ(traceSince(traced).find("c_basev"), std::string::npos) << traceSince(traced);
    EXPECT_EQ(of(version)->derivedVersions().length, 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// These versions are built and created directly for a group without a version list, so the derived
// ones can come only from the rows. They are compared as sorted identifiers, since no order is
// promised in this case.
TEST_F(GroupVersionLineageTest, WithoutAVersionListTheDerivedVersionsAreRead) {
    const Group unlisted = newGroup("free");
    const GroupVersion base(new GroupVersion_proxy(unlisted, GroupVersion(), release, VersionNumber("1")));
    ASSERT_EQ(of(base)->create(), 0) << raisedText();
    const GroupVersion a(new GroupVersion_proxy(unlisted, base, release, VersionNumber("2")));
    const GroupVersion b(new GroupVersion_proxy(unlisted, base, other, VersionNumber("1")));
    // Derived from a, so it belongs to the answer for a and not to the one for base.
    const GroupVersion c(new GroupVersion_proxy(unlisted, a, other, VersionNumber("2")));
    for (const GroupVersion& made : {a, b, c}) ASSERT_EQ(of(made)->create(), 0) << raisedText();
    EXPECT_EQ(idsOf(of(base)->derivedGroupVersions()), idsOf({a, b})) << raisedText();
    EXPECT_EQ(idsOf(of(a)->derivedGroupVersions()), idsOf({c}));
    EXPECT_EQ(of(c)->derivedVersions().length, 0);
    // A failed read also gives an empty sequence. It differs from having no derived versions, as
    // with c above, only by the message that each call raises.
    run("DROP TABLE groupv3");
    EXPECT_EQ(of(base)->derivedGroupVersions().length, 0);
    EXPECT_EQ(of(base)->derivedVersions().length, 0);
    EXPECT_EQ(ownLines(), (std::vector<std::string>{"112159 420", "112159 420"})) << raisedText();
    EXPECT_NE(raised().back().text.find("The versions of free could not be read"), std::string::npos)
        << raisedText();
}

// ---- copy ----

TEST_F(GroupVersionLineageTest, ACopyFromAnEmptyVersionTakesOnlyTheProperties) {
    const GroupVersion source = heldGroupVersion("g2");
    ASSERT_EQ(of(source)->setProperty(String("colour"), String("red")), 0) << raisedText();
    // A property that the source lacks: the copy replaces the target's properties and does not
    // merge them, so this one is gone afterwards.
    ASSERT_EQ(of(version)->setProperty(String("size"), String("big")), 0) << raisedText();
    EXPECT_EQ(of(version)->copy(source), 0) << raisedText();
    EXPECT_EQ(property(version, "colour"), "red");
    EXPECT_EQ(property(version, "size"), "none");
    EXPECT_EQ(of(version)->filters().length, 0);
    EXPECT_EQ(of(version)->explicitFiles().length, 0);
    EXPECT_EQ(of(version)->fileSelectors().length, 0);
    EXPECT_EQ(of(version)->itemSelectors().length, 0);
    EXPECT_EQ(property(source, "colour"), "red");
}

// Copying onto itself is not refused as such. The copy adds each member of the source to the
// target, and here the target already has it, so the first member stops the copy. Without members
// nothing can collide, and the properties survive.
TEST_F(GroupVersionLineageTest, ACopyOntoItselfFailsAtItsFirstMemberAndSucceedsWithoutOne) {
    ASSERT_EQ(of(version)->setProperty(String("colour"), String("red")), 0) << raisedText();
    EXPECT_EQ(of(version)->copy(version), 0) << raisedText();
    EXPECT_EQ(property(version, "colour"), "red");
    // Each case gives the version a single kind of member. The second number of the first line
    // shows which addition was refused, and the second line is that of the copy itself.
    struct Case {
        const char* name;
        std::function<void(const GroupVersion&)> give;
        std::vector<std::string> lines;
    } cases[] = {
        {"a filter", [this](const GroupVersion& v) { addFilter(v, 1, "*.c"); }, {"112172 310", "112132 460"}},
        {"a file", [this](const GroupVersion& v) { v.get()->addExplicitFile(storedFile("a")); },
         {"112172 250", "112132 460"}},
        {"a file selector",
         [](const GroupVersion& v) {
             v.get()->addFileSelector(ItemType("module"), Item::decompFiles, sequenceOf({String("text")}));
         },
         {"112172 330", "112132 460"}},
        {"an item selector",
         [](const GroupVersion& v) {
             v.get()->addItemSelector(FileType("text"), ItemType("module"), ItemSelector::QualifiedType(1));
         },
         {"112172 340", "112132 460"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new version for each case, s1 to s4; on a shared one the member of an earlier case
        // would fail first and hide the one being tested.
        const GroupVersion self = heldGroupVersion(("s" + std::to_string(++n)).c_str());
        c.give(self);
        ASSERT_TRUE(raised().empty()) << c.name << "\n" << raisedText();
        EXPECT_EQ(of(self)->copy(self), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name << "\n" << raisedText();
        ExceptionHandler::instance().clear();
    }
}

// The parts are copied in the order filters, files, subgroups, selectors. A failure at the
// subgroups stops the copy but takes nothing back: the target keeps the filters and files it has
// received.
TEST_F(GroupVersionLineageTest, ACopyFromAVersionWithASubgroupFailsAfterItsFiltersAndFiles) {
    const GroupVersion source = heldGroupVersion("g2");
    addFilter(source, 1, "*.c");
    addFilter(source, 2, "Main");
    const File file = storedFile("a");
    ASSERT_EQ(of(source)->addExplicitFile(file), 0) << raisedText();
    of(source)->addFileSelector(ItemType("module"), Item::decompFiles, sequenceOf({String("text")}));
    subgroupRow(source, createdGroup("sub"));
    EXPECT_EQ(of(version)->copy(source), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112334 220", "112132 460"})) << raisedText();
    EXPECT_NE(raised().back().text.find(" could not be copied to "), std::string::npos) << raisedText();
    EXPECT_EQ(filterTexts(version), (std::vector<std::string>{"1 *.c", "2 Main"}));
    EXPECT_EQ(idsOf(of(version)->explicitFiles()), idsOf({file}));
    // The selectors come after the subgroups: none was added.
    EXPECT_EQ(of(version)->fileSelectors().length, 0);
}

TEST_F(GroupVersionLineageTest, ACopyFromAnotherSystemTakesTheNamesakesThatExistHereAndNothingElse) {
    auto* elsewhereProxy = new GroupSystemD(level, followingProject, corp);
    const System elsewhere(elsewhereProxy);
    // Built by hand because createdGroup makes groups in the fixture's own system.
    const Group foreign(new Group_proxy(elsewhere, String("g2")));
    ASSERT_EQ(foreign.get()->create(), 0) << raisedText();
    const GroupVersion source = foreign.get()->createVersion(release);
    const File there = storedFile("a", "text", elsewhere);
    const File lonely = storedFile("b", "text", elsewhere);
    ASSERT_EQ(of(source)->addExplicitFile(there), 0) << raisedText();
    ASSERT_EQ(of(source)->addExplicitFile(lonely), 0) << raisedText();
    const File here = storedFile("a");
    // findFile of the system looks under "name|type". Only "a" is entered, so "b" has no namesake
    // here; it is passed over without a message and the copy still returns 0.
    systemProxy->files["a|text"] = here;
    EXPECT_EQ(of(version)->copy(source), 0) << raisedText();
    EXPECT_EQ(idsOf(of(version)->explicitFiles()), idsOf({here}));
    // The stored link must name this system's file and not the source's file of the same name.
    EXPECT_EQ(rows("c_file", "grpfilink3 WHERE c_groupv = '" + idText(version) + "'"), idText(here) + "\n");
    // The map belongs to the system and holds a file made with that same system, so it is emptied
    // before the fixture lets the system go.
    systemProxy->files.clear();
}

TEST_F(GroupVersionLineageTest, ACopiedFileSelectorKeepsFileTypesWithBlanksAndBraces) {
    const GroupVersion source = heldGroupVersion("g2");
    // Texts that a careless way of storing a list would break: if blanks separated the entries,
    // "two words" would become two and the length would be 4 instead of 3.
    const ORB_Sequence<String> types = sequenceOf({String("plain"), String("two words"), String("open{")});
    ASSERT_FALSE(of(source)->addFileSelector(ItemType("module"), Item::DecompositionFlags(6), types).isNull())
        << raisedText();
    ASSERT_EQ(of(version)->copy(source), 0) << raisedText();
    // The first pass checks the selector as the copy left it. The selector is then unloaded and
    // the version's cache cleared, so the second pass checks what was stored.
    for (int pass = 0; pass < 2; ++pass) {
        const GroupFileSelector copied = of(version)->findFileSelector(ItemType("module"));
        ASSERT_FALSE(copied.isNull()) << pass << "\n" << raisedText();
        const ORB_Sequence<String>& held = copied.get()->fileTypes();
        ASSERT_EQ(held.length, 3) << pass;
        EXPECT_EQ(std::string(held[0].chars()), "plain") << pass;
        EXPECT_EQ(std::string(held[1].chars()), "two words") << pass;
        EXPECT_EQ(std::string(held[2].chars()), "open{") << pass;
        EXPECT_EQ(copied.get()->decompFlagBits(), 6) << pass;
        // Read again from the row.
        copied.get()->unload();
        of(version)->clearCache();
    }
}

TEST_F(GroupVersionLineageTest, ACopyFromNothingIsRefused) {
    EXPECT_EQ(of(version)->copy(GroupVersion()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112132 450"})) << raisedText();
    EXPECT_NE(raised().front().text.find("GroupVersion no longer exists"), std::string::npos) << raisedText();
}

// ---- snapshot refusals ----

TEST_F(GroupVersionLineageTest, ASnapshotOfNothingSelectedSavesNothing) {
    // The system version holds this file version, but the group version has no member that selects
    // it. Its status of 1 at the end shows that the refused snapshot froze nothing.
    const FileVersion unselected = heldVersion(storedFile("a"), 1);
    EXPECT_TRUE(of(version)->snapshot(sv, context, String("saved")).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112247 470", "112254 475"})) << raisedText();
    EXPECT_EQ(unselected.get()->status(), 1);
    // No lock was asked for, so the refusal comes before the snapshot takes any.
    EXPECT_TRUE(locks.callsOf("lock").empty());
    EXPECT_EQ(rows("COUNT(*)", "svdgrp3"), "0\n");
}

// Each refusal raises two messages, the null argument and then the snapshot, so entries 0 and 2
// are the ones that name what was null.
TEST_F(GroupVersionLineageTest, ASnapshotWithoutSystemVersionOrContextIsRefused) {
    EXPECT_TRUE(of(version)->snapshot(SystemVersion(), context, String("saved")).isNull());
    EXPECT_TRUE(of(version)->snapshot(sv, ConfigVersion(), String("saved")).isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112254 475", "112173 0", "112254 475"}))
        << raisedText();
    EXPECT_NE(raised().at(0).text.find("SystemVersion no longer exists"), std::string::npos) << raisedText();
    EXPECT_NE(raised().at(2).text.find("ConfigVersion no longer exists"), std::string::npos) << raisedText();
}

// ---- the rows through the dispatch ----

// Serves row of the class for target with the inputs, as a request of the ORB would; the reply's
// arguments stay the dispatch's own until released.
ORB_Args* served(methId_t row, const OBID& target, std::vector<ORB_AbstractArgument*> inputs) {
    // ORB_Args gets a bare pointer without a length, so a null entry ends the list. The vector is
    // passed by value, and the caller's arguments are not changed by this.
    inputs.push_back(nullptr);
    orbtest::Encoder request;
    ORB_Args in(inputs.data(), 0);
    // The inputs are packed into bytes and decoded again, so the dispatch function reads its
    // arguments from a stream and not from the caller's objects.
    in.pack(request.stream(), ORB_AbstractArgument::kInput);
    orbtest::Decoder decoder(request.bytes());
    const ORB_DispatchFunction function = ORB_dispatchFunction(String("GroupVersion"), row);
    // A row without a function gives null, which the tests check before they touch the reply.
    return function == nullptr ? nullptr : function(target, decoder.stream());
}

TEST_F(GroupVersionLineageTest, TheLineageCopyAndSnapshotRowsReachTheGroupVersion) {
    const GroupVersion derived = owner.get()->createVersion(release, version);
    ORB_Args* reply = served(1, handleId(version), {});
    ASSERT_NE(reply, nullptr);
    // The result is copied out before release, because the reply and its arguments belong to the
    // dispatch and must not be used afterwards.
    const ORB_Sequence<GroupVersion> listed = static_cast<ORB_GroupVersionValuedSeqArg*>(reply->list[0])->value;
    reply->release();
    EXPECT_EQ(idsOf(listed), idsOf({derived})) << raisedText();

    const GroupVersion source = heldGroupVersion("g2");
    addFilter(source, 1, "*.c");
    // This local hides the fixture's configuration of the same name for the rest of the test.
    ORB_GroupVersionValuedArg other(ORB_AbstractArgument::kInput);
    other.value = source;
    // Row 11 is the copy: its integer result is 0, and the filter of g2 arrives in version.
    reply = served(11, handleId(version), {&other});
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(static_cast<ORB_IntValuedArg*>(reply->list[0])->value, 0) << raisedText();
    reply->release();
    EXPECT_EQ(filterTexts(version), (std::vector<std::string>{"1 *.c"}));

    ORB_SystemVersionValuedArg systemVersion(ORB_AbstractArgument::kInput);
    systemVersion.value = sv;
    ORB_ConfigVersionValuedArg at(ORB_AbstractArgument::kInput);
    at.value = context;
    ORB_StringValuedArg comment(ORB_AbstractArgument::kInput);
    comment.value = "saved";
    // A version without members, so the snapshot is refused for having nothing selected. That
    // message, and not the one for a null argument, shows that the system version and the context
    // came through the dispatch.
    const GroupVersion empty = heldGroupVersion("g3");
    reply = served(47, handleId(empty), {&systemVersion, &at, &comment});
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(static_cast<ORB_SavedGroupVersionValuedArg*>(reply->list[0])->value.isNull());
    reply->release();
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112247 470", "112254 475"})) << raisedText();
    other.value = GroupVersion();
    systemVersion.value = SystemVersion();
    at.value = ConfigVersion();
}

}  // namespace
}  // namespace group_version_lineage_test
}  // namespace grouprecordtest
