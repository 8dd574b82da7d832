// The group versions of a system version: the look-ups through the group link list, creating
// a group's version with its refusals, selecting (a version selected already, one of another
// system, a working one linked elsewhere, the group's earlier version giving way), deselecting,
// the refusals of removal, the copy by mode and its closing message (its selections through the
// version's own steps, never its interface's overrides), and the filters' results.
#include "SystemVersionFixture.h"

#include "repository/files/GroupFilter_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"

#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_groups_test {
namespace {

// Checks the group side of a system version by calling it on real rows with doubles for the groups
// and group versions. A test makes groups and versions through the fixture, calls the target's
// proxy, and then reads the link rows, the stored statuses and the raised messages. Group versions
// carry status 1 while working, 2 when frozen and active, and 3 when deactivated. Calls expected
// to write run in a transaction. Raised messages pile up until cleared, so a test that provokes a
// second refusal clears the handler in between.
constexpr LinkObject::LinkStatus kOwn = static_cast<LinkObject::LinkStatus>(1);

// A filter of a group version whose type and matches a test gives.
class FilterD : public GroupFilter_proxy {
public:
    // Delegates so that one new id is made and reaches both bases; calling newId in each
    // initializer would give them two different ids.
    FilterD(const GroupVersion& owner, int type) : FilterD(newId("GroupFilter"), owner, type) {}
    const std::type_info& typeId() const override { return typeid(FilterD); }
    SYSV_TEST_NOT_STORED("grpfilter3")
    FilterType filterType() override { return static_cast<FilterType>(type_); }
    GroupVersion groupVersion() override { return owner_; }
    // The filter accepts whatever it is asked about, so anything absent from a filter's result was
    // left out by the system version and not by a match.
    int match(const FileVersion&) override { return 1; }
    int match(const GroupVersion&) override { return 1; }
    int match(const WorkItem&) override { return 1; }

private:
    // ORB_proxy is initialized here because it is a virtual base: the most derived class
    // constructs it, and an initializer for it in GroupFilter_proxy would be ignored.
    FilterD(const OBID& id, const GroupVersion& owner, int type)
        : ORB_proxy(id, kPresent), GroupFilter_proxy(id), owner_(owner), type_(type) {}

    GroupVersion owner_;
    // Kept as a plain int so that a test can give a value outside the known types, such as 7;
    // filterType casts it on the way out.
    int type_;
};

// A system version whose group selections and deselections, reached through its interface,
// refuse and are counted.
class RefusingGroupSelection : public SystemVersion_proxy {
public:
    // Only builds the object. Its row is written by create, which the test must call in a
    // transaction before it copies anything into this version.
    RefusingGroupSelection(const System& system, const Config& config)
        : SystemVersion_proxy(system, SystemVersion(), config, VersionNumber("3"), Item::SystemScope) {}
    using SystemVersion_proxy::deselect;
    using SystemVersion_proxy::select;
    // The comma counts the call first and then yields -1, so a copy that came through here would
    // show in the counter as well as meet a failure.
    int select(const GroupVersion&, LinkObject::LinkStatus) override { return ++calls, -1; }
    int deselect(const GroupVersion&) override { return ++calls, -1; }

    // Shared by both overrides; a copy that keeps to its own steps leaves it at 0.
    int calls = 0;
};

class SystemVersionGroupTest : public SystemVersionTest {
protected:
    // The base set-up must come first, since the context, the system double and the file system
    // used below belong to it.
    void SetUp() override {
        SystemVersionTest::SetUp();
        target = newSystemVersion();
        proxy = target.get();
        proxy->setCurrentContext(context);
        // The system is passed explicitly, so newGroup takes its "given" branch and does not list
        // the group in ownGroups. The single entry the creating tests find there is therefore not
        // added by this function.
        systemProxy->makeGroup = [this](const String& name) { return Group(newGroup(name.chars(), fileSystem)); };
    }
    void TearDown() override {
        groups.clear();
        // The proxy is a plain pointer that target keeps alive, so its cache has to be emptied
        // before the handle is dropped on the next line.
        proxy->clearCache();
        target = SystemVersion();
        proxy = nullptr;
        SystemVersionTest::TearDown();
    }

    // A new group of the system (the own one unless given) with a stored row, whose new
    // versions are stored working versions.
    GroupD* newGroup(const char* name, const System& of = System()) {
        auto* group = knownAs(new GroupD(String(name)), "group");
        group->inSystem = of.isNull() ? fileSystem : of;
        // Versions a group makes on request, as in createGroupVersion or a copy, come from here
        // with status 1 and a row, so the tests can query them like those they store themselves.
        group->makeVersion = [this](const Group& owner) { return storedVersion(owner, 1); };
        // The handle keeps the group alive until TearDown, which the plain pointer returned to the
        // caller relies on.
        groups.push_back(Group(group));
        // Only a group made without a given system is listed as the system's own; one of another
        // system must stay out, or the look-up of a missing group would find it.
        if (of.isNull()) systemProxy->ownGroups.push_back(Group(group));
        run("INSERT INTO group3 VALUES ('" + idText(group->id()) + "')");
        // Committed at once, so the group's row does not hang on the outcome of a transaction the
        // test opens later.
        run("COMMIT WORK");
        return group;
    }
    GroupVersion storedVersion(const Group& group, int status) {
        const GroupVersion made(knownAs(new GroupVersionD(group), "group version"));
        // The status is set before the insert so that the new row already carries it. A failure is
        // reported but does not stop the test, and the handle is returned all the same.
        EXPECT_EQ(made.get()->setStatus(status), 0) << raisedText();
        EXPECT_EQ(made.get()->insertStatement(), 0) << raisedText();
        return made;
    }
    // A version with the status of a new group of that name, linked by the target when
    // linked is set.
    GroupVersion groupVersion(const char* name, int status, bool linked = true, const System& of = System()) {
        // Each call makes a new group, even for a name used before. A second version of the same
        // group needs storedVersion with that group instead.
        const GroupVersion made = storedVersion(Group(newGroup(name, of)), status);
        if (linked) linkGroup(made, 1);
        return made;
    }
    // Writes the link straight into the list, past select, so none of the refusals and status
    // changes under test take place while a test is being prepared.
    void linkGroup(const GroupVersion& version, int status) {
        SystemGroupLinkList_proxy* list = proxy->groupLinkList().get();
        list->fetched();
        const Version owner(static_cast<Version_proxy*>(proxy));
        EXPECT_EQ(inTransaction([&] {
                      // createLink reports failure by a null link, which is turned into the -1
                      // that the transaction helper's callers compare with 0.
                      return list->createLink(owner, Version(version.get()), static_cast<LinkObject::LinkStatus>(status))
                                     .isNull()
                                 ? -1
                                 : 0;
                  }),
                  0)
            << raisedText();
    }
    // Gives null for a group version that is not the test double; the callers pass only versions
    // that storedVersion made, directly or through a group's makeVersion.
    GroupVersionD* doubleOf(const GroupVersion& version) { return dynamic_cast<GroupVersionD*>(version.get()); }
    // The "c_groupv|c_status" lines of the target's group links.
    std::string groupLinks() {
        // Reads the table and not the proxy's list, so a change made only in memory would not
        // pass. The expectations name at most one link, so row order plays no part.
        return rows("c_groupv, c_status", "sysgrlink3 WHERE c_systemv = '" + idText(target) + "'");
    }
    std::string linkLine(const GroupVersion& version, int status = 1) {
        return idText(version) + "|" + std::to_string(status) + "\n";
    }

    SystemVersion target;
    SystemVersion_proxy* proxy = nullptr;
    std::vector<Group> groups;
};

TEST_F(SystemVersionGroupTest, TheLookUpsFindTheSelectedVersionByGroupNameAndVersion) {
    const GroupVersion selected = groupVersion("g", 2);
    // The group exists in the system but its version has no link, which shows that the look-ups go
    // by the links and not by the system's groups.
    const GroupVersion unselected = groupVersion("h", 2, false);
    const Group group = selected.get()->group();
    EXPECT_EQ(proxy->findGroupVersion(group), selected);
    EXPECT_EQ(proxy->findGroupVersion(String("g")), selected);
    EXPECT_EQ(proxy->findGroupVersionLink(selected).get()->groupVersion(), selected);
    EXPECT_EQ(proxy->findGroupVersionLink(String("g")), proxy->findGroupVersionLink(group));
    EXPECT_TRUE(proxy->findGroupVersion(String("h")).isNull());
    EXPECT_TRUE(proxy->findGroupVersionLink(unselected).isNull());
    // Finding nothing is an ordinary answer: the null results above raise no message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Selected already: the link keeps the status it has.
TEST_F(SystemVersionGroupTest, SelectingASelectedVersionKeepsItsLinkAndStatus) {
    const GroupVersion selected = groupVersion("g", 2, false);
    // Status 5 differs from the kOwn passed to select, so a link that was rewritten or made anew
    // would show as 1.
    linkGroup(selected, 5);
    EXPECT_EQ(inTransaction([&] { return proxy->select(selected, kOwn); }), 0) << raisedText();
    EXPECT_EQ(groupLinks(), linkLine(selected, 5));
}

TEST_F(SystemVersionGroupTest, AWorkingVersionLinkedElsewhereOrOneOfAnotherSystemIsNotSelected) {
    const GroupVersion working = groupVersion("g", 1, false);
    doubleOf(working)->linkedBy = RepositoryObject(newSystemVersion(1, SystemVersion(), "2").get());
    EXPECT_EQ(proxy->select(working, kOwn), -1);
    // The first message gives the reason and the second closes the selection; the closing pair is
    // the same for the other refusal below, so only the first tells them apart.
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112194 3245", "112163 3250"})) << raisedText();
    ExceptionHandler::instance().clear();
    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    // Status 2 keeps the refusal of working versions out of play, leaving the other system as the
    // only reason.
    const GroupVersion foreign = groupVersion("f", 2, false, System(elsewhere));
    EXPECT_EQ(proxy->select(foreign, kOwn), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112191 3240", "112163 3250"})) << raisedText();
    EXPECT_EQ(groupLinks(), "");
}

// The group's version selected so far gives way; a deactivated one is activated.
TEST_F(SystemVersionGroupTest, SelectingReplacesTheGroupsEarlierVersionAndActivatesADeactivatedOne) {
    const GroupVersion earlier = groupVersion("g", 2);
    // Stored for the same group, as the replacement goes by group. It starts at 3 and ends at 2,
    // while the earlier one goes from 2 to 3.
    const GroupVersion later = storedVersion(earlier.get()->group(), 3);
    ASSERT_EQ(inTransaction([&] { return proxy->select(later, kOwn); }), 0) << raisedText();
    EXPECT_EQ(groupLinks(), linkLine(later));
    EXPECT_EQ(stored("c_status", "groupv3", later), "2\n");
    EXPECT_EQ(stored("c_status", "groupv3", earlier), "3\n");
}

TEST_F(SystemVersionGroupTest, CreatingAVersionMakesTheGroupAndSelectsTheVersion) {
    GroupVersion made;
    ASSERT_EQ(inTransaction([&] {
                  made = proxy->createGroupVersion(String("fresh"));
                  return made.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    ASSERT_EQ(systemProxy->ownGroups.size(), 1u);
    EXPECT_EQ(made.get()->group(), systemProxy->ownGroups[0]);
    EXPECT_EQ(groupLinks(), linkLine(made));
    // The name is selected by now, so the second call gives null, and the count below shows that
    // no second group was made.
    EXPECT_EQ(proxy->createGroupVersion(String("fresh")), GroupVersion());
    EXPECT_EQ(systemProxy->ownGroups.size(), 1u);
}

TEST_F(SystemVersionGroupTest, CreatingAVersionOfASelectedNameOrWhileReusingIsRefused) {
    groupVersion("g", 2);
    const std::string links = groupLinks();
    EXPECT_TRUE(proxy->createGroupVersion(String("g")).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 3215", "112133 3220"})) << raisedText();
    EXPECT_NE(raised().back().text.find("'g'"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    systemProxy->reusing = 1;
    // "other" is not selected, so the refusal can come only from the reusing flag. The one own
    // group counted below is still "g".
    EXPECT_TRUE(proxy->createGroupVersion(String("other")).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112333 3210", "112133 3220"})) << raisedText();
    EXPECT_EQ(groupLinks(), links);
    EXPECT_EQ(systemProxy->ownGroups.size(), 1u);
}

TEST_F(SystemVersionGroupTest, DeselectingDeactivatesAVersionNoActiveVersionLinksAndRefusesOneWithoutLink) {
    const GroupVersion selected = groupVersion("g", 2);
    ASSERT_EQ(inTransaction([&] { return proxy->deselect(selected); }), 0) << raisedText();
    EXPECT_EQ(groupLinks(), "");
    EXPECT_EQ(stored("c_status", "groupv3", selected), "3\n");
    // The link went with the first call, so the second finds none and raises 112173, closed by
    // 112139.
    EXPECT_EQ(inTransaction([&] { return proxy->deselect(selected); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 3255", "112139 3260"})) << raisedText();
}

TEST_F(SystemVersionGroupTest, AVersionLinkedElsewhereOrNotALeafIsNotRemoved) {
    const GroupVersion shared = groupVersion("g", 2);
    // Makes the double report two links although one row exists; the message must carry that
    // count.
    doubleOf(shared)->links = 2;
    EXPECT_EQ(inTransaction([&] { return proxy->remove(shared); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112182 3270", "112157 3280"})) << raisedText();
    EXPECT_NE(raised().front().text.find(" 2 "), std::string::npos) << raisedText();
    EXPECT_EQ(groupLinks(), linkLine(shared));

    ExceptionHandler::instance().clear();
    const GroupVersion base = groupVersion("h", 2, false);
    // A row based on this version is enough to make it no leaf; no object is needed for the
    // derived one.
    run("INSERT INTO groupv3 (c_id, c_basev) VALUES ('" + idText(newId("GroupVersion")) + "', '" + idText(base) + "')");
    EXPECT_EQ(inTransaction([&] { return proxy->remove(base); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112209 3265", "112157 3280"})) << raisedText();
}

TEST_F(SystemVersionGroupTest, CopyingFromItselfOrInAnUnknownModeChangesNothing) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const GroupVersion version = groupVersion("g", 2, false);
    for (int mode : {0, 1, 2}) {
        EXPECT_EQ(proxy->copy(version, target, ConfigVersion(), context, static_cast<SystemVersion::GroupVersionCopyMode>(mode)), 0);
    }
    // Here the source does differ from the target, so it is the mode 3 alone that makes the copy
    // do nothing.
    EXPECT_EQ(proxy->copy(version, other, context, context, static_cast<SystemVersion::GroupVersionCopyMode>(3)), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(groupLinks(), "");
    EXPECT_TRUE(doubleOf(version)->copiedFrom.empty());
}

// groupOnly: a frozen version of the own system is selected itself; a working one gives its
// contents to a new version of its group here, in place of the group's version selected so far.
TEST_F(SystemVersionGroupTest, GroupOnlySelectsAFrozenOwnVersionAndCopiesAWorkingOne) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const GroupVersion frozen = groupVersion("g", 2, false);
    constexpr auto kGroupOnly = static_cast<SystemVersion::GroupVersionCopyMode>(2);
    ASSERT_EQ(inTransaction([&] { return proxy->copy(frozen, other, ConfigVersion(), context, kGroupOnly); }), 0)
        << raisedText();
    EXPECT_EQ(groupLinks(), linkLine(frozen));

    const GroupVersion working = storedVersion(frozen.get()->group(), 1);
    ASSERT_EQ(inTransaction([&] { return proxy->copy(working, other, ConfigVersion(), context, kGroupOnly); }), 0)
        << raisedText();
    const GroupVersion made = proxy->findGroupVersion(frozen.get()->group());
    ASSERT_FALSE(made.isNull());
    // The new version comes from the group's makeVersion, so it is neither the source nor the one
    // selected before; the source itself gets no link.
    EXPECT_NE(made, working);
    EXPECT_NE(made, frozen);
    EXPECT_EQ(doubleOf(made)->copiedFrom, std::vector<std::string>{idText(working)});
    EXPECT_EQ(groupLinks(), linkLine(made));
    EXPECT_EQ(stored("c_status", "groupv3", frozen), "3\n");
}

// The copy's own steps select the frozen version, and deselect it for the new version of a
// working one, through the system version's group versions, not through its interface.
TEST_F(SystemVersionGroupTest, GroupOnlySelectsAndDeselectsThroughItsOwnStepsNotTheInterface) {
    auto* refusing = new RefusingGroupSelection(fileSystem, config);
    const SystemVersion copier(refusing);
    ASSERT_EQ(inTransaction([&] { return refusing->create(); }), 0) << raisedText();
    const GroupVersion frozen = groupVersion("g", 2, false);
    constexpr auto kGroupOnly = static_cast<SystemVersion::GroupVersionCopyMode>(2);
    ASSERT_EQ(inTransaction([&] { return refusing->copy(frozen, target, ConfigVersion(), context, kGroupOnly); }), 0)
        << raisedText();
    // groupLinks reads the target's rows, while here the target is the source and the links of the
    // copier count.
    const std::string links = "sysgrlink3 WHERE c_systemv = '" + idText(copier) + "'";
    EXPECT_EQ(rows("c_groupv, c_status", links), linkLine(frozen));

    const GroupVersion working = storedVersion(frozen.get()->group(), 1);
    ASSERT_EQ(inTransaction([&] { return refusing->copy(working, target, ConfigVersion(), context, kGroupOnly); }), 0)
        << raisedText();
    const GroupVersion made = refusing->findGroupVersion(frozen.get()->group());
    ASSERT_FALSE(made.isNull());
    EXPECT_NE(made, frozen);
    EXPECT_EQ(rows("c_groupv, c_status", links), linkLine(made));
    EXPECT_EQ(refusing->calls, 0);
    // TearDown empties only the target's cache, so this version's is emptied here while its handle
    // still lives.
    refusing->clearCache();
}

// A working version of another system's group of the same name goes to the group here.
TEST_F(SystemVersionGroupTest, GroupOnlyOfAnotherSystemsVersionMakesTheGroupHereWhenMissing) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    // Frozen, yet not selected itself: with a group of another system its contents go to a new
    // version here. Nothing is in ownGroups beforehand, so the one entry found later came from the
    // copy.
    const GroupVersion foreign = groupVersion("g", 2, false, System(elsewhere));
    ASSERT_EQ(inTransaction([&] {
                  return proxy->copy(foreign, other, ConfigVersion(), context,
                                     static_cast<SystemVersion::GroupVersionCopyMode>(2));
              }),
              0)
        << raisedText();
    ASSERT_EQ(systemProxy->ownGroups.size(), 1u);
    const GroupVersion made = proxy->findGroupVersion(String("g"));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.get()->group(), systemProxy->ownGroups[0]);
    EXPECT_EQ(doubleOf(made)->copiedFrom, std::vector<std::string>{idText(foreign)});
}

// The derived version is selected in place of the one it derives from; another system's
// version is not derived here.
TEST_F(SystemVersionGroupTest, DerivingSelectsTheNewVersionAndRefusesAnotherSystemsVersion) {
    const GroupVersion base = groupVersion("g", 2);
    const GroupVersion next = storedVersion(base.get()->group(), 1);
    doubleOf(base)->derivedAs = next;
    GroupVersion made;
    ASSERT_EQ(inTransaction([&] {
                  made = proxy->derive(base, context);
                  return made.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(made, next);
    EXPECT_EQ(groupLinks(), linkLine(next));
    // From here on the double derives nothing, which sets up the failing step further down.
    doubleOf(base)->derivedAs = GroupVersion();

    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    const GroupVersion foreign = groupVersion("f", 2, false, System(elsewhere));
    EXPECT_TRUE(proxy->derive(foreign, context).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112191 3230", "112137 3231"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(proxy->derive(base, context).isNull());
    // The double gives null without a message, so the closing one stands alone, unlike the refusal
    // above, which has its reason first.
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112137 3235"}) << raisedText();
    EXPECT_EQ(groupLinks(), linkLine(next));
}

TEST_F(SystemVersionGroupTest, NullGroupVersionsAreRefusedNamingTheClassAndThenUnknown) {
    struct Case {
        std::function<int()> call;
        int closing;
    };
    const std::vector<Case> cases{
        {[&] { return proxy->select(GroupVersion(), kOwn); }, 112163},
        {[&] { return proxy->deselect(GroupVersion()); }, 112139},
        {[&] { return proxy->remove(GroupVersion()); }, 112157},
        {[&] { return proxy->derive(GroupVersion(), context).isNull() ? -1 : 0; }, 112137},
        {[&] { return proxy->copy(GroupVersion(), target, context, context, static_cast<SystemVersion::GroupVersionCopyMode>(0)); },
         112132}};
    for (const Case& each : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(each.call(), -1);
        // Two messages for each call: 112173 for the null argument, then the number that closes
        // the operation called.
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, each.closing})) << raisedText();
        EXPECT_NE(raised()[0].text.find("GroupVersion"), std::string::npos) << raisedText();
        EXPECT_NE(raised()[1].text.find("?"), std::string::npos) << raisedText();
    }
    ExceptionHandler::instance().clear();
    // A null filter gives an empty sequence and 112173 alone, with no closing message after it.
    EXPECT_EQ(proxy->filterResult(GroupFilter()).length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
}

// A subgroup filter never lists its own group version; a type of none of the three lists
// nothing.
TEST_F(SystemVersionGroupTest, ASubgroupFilterPassesOverItsOwnGroupVersion) {
    const GroupVersion owner = groupVersion("g", 2);
    const GroupVersion sibling = groupVersion("h", 2);
    // Both versions are linked and the filter matches both, so a length of 1 shows the owner being
    // passed over.
    const ORB_Sequence<RepositoryObject> found = proxy->filterResult(GroupFilter(new FilterD(owner, 0)));
    ASSERT_EQ(found.length, 1) << raisedText();
    EXPECT_EQ(handleId(found[0]), handleId(sibling));
    EXPECT_EQ(proxy->filterResult(GroupFilter(new FilterD(owner, 7))).length, 0);
    const ORB_Sequence<RepositoryObject> items = proxy->filterResult(GroupFilter(new FilterD(owner, 2)));
    ASSERT_EQ(items.length, 1) << raisedText();
    EXPECT_EQ(handleId(items[0]), handleId(proxy->findWorkItem(systemProxy->ownItem)));
}

// A failed step of the copy closes it with 112132 naming the group version (of no system
// version here) and the version: the contents cannot be collected without a system version
// to take them from.
TEST_F(SystemVersionGroupTest, AFailedStepOfTheCopyIsClosedNamingTheVersion) {
    const GroupVersion version = groupVersion("g", 2, false);
    for (int mode : {0, 1}) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(proxy->copy(version, SystemVersion(), context, context,
                              static_cast<SystemVersion::GroupVersionCopyMode>(mode)),
                  -1);
        const std::vector<std::string> lines = repositoryLines();
        ASSERT_FALSE(lines.empty()) << raisedText();
        // Only the last message is pinned down, since those before it belong to the step that
        // failed.
        EXPECT_EQ(lines.back(), "112132 3290") << raisedText();
        EXPECT_NE(raised().back().text.find("of ?"), std::string::npos) << raisedText();
        EXPECT_NE(raised().back().text.find(idText(target)), std::string::npos) << raisedText();
    }
    EXPECT_EQ(groupLinks(), "");
    EXPECT_TRUE(doubleOf(version)->copiedFrom.empty());
}

}  // namespace
}  // namespace system_version_groups_test
}  // namespace systemversiontest
