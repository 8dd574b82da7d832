// Rows of the group versions, groups and corporate groups served between two processes over
// 127.0.0.1: a child registers the repository classes over their test implementations and
// serves them through the real TCP listener; this process calls through the real client
// transport. A filter type 7 sent to "addFilter" and "findFilter" reaches the operation as 7; an
// empty list of file types reaches "addFileSelector" as an empty sequence; the two overloads of
// "removeFileSelector" reach different operations; a second call of a row answers its own
// result; a gone target answers 0, nil or the count 0.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "orb/BaseTypeStreams.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/testimpl/CorporateGroup_proxy.h"
#include "repository/testimpl/GroupFileSelector_proxy.h"
#include "repository/testimpl/GroupFilter_proxy.h"
#include "repository/testimpl/GroupVersion_proxy.h"
#include "repository/vcorporategroupversion.h"
#include "repository/vgroup.h"
#include "repository/vgroupfileselector.h"
#include "repository/vgroupfilter.h"
#include "repository/vgroupversion.h"
#include "repository/vsystemversion.h"

#include <climits>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace group_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's group version: its filters and selectors tell by their identifiers what arrived
// (the filter type, the number of file types), the two removals of a file selector answer 38
// and 39, and its derived versions are as many as the calls of that row so far.
class ServedGroupVersion : public GroupVersion_proxy {
public:
    explicit ServedGroupVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
    GroupFilter addFilter(const GroupFilter::GroupFilterType& filterType, const String&, const String&,
                          const String&, const String& propPattern) override {
        return propPattern == String("ann") ? GroupFilter(servedId("GroupFilter", filterType)) : GroupFilter();
    }
    GroupFilter findFilter(const GroupFilter::GroupFilterType& filterType, const String&, const String&,
                           const String&, const String&) override {
        return GroupFilter(servedId("GroupFilter", 100 + filterType));
    }
    GroupFileSelector addFileSelector(const ItemType&, Item::DecompositionFlags decompFlags,
                                      const ORB_Sequence<String>& fileTypes) override {
        return GroupFileSelector(servedId("GroupFileSelector", 1000 * decompFlags + fileTypes.length));
    }
    int removeFileSelector(const ItemType&) override { return 38; }
    int removeFileSelector(const GroupFileSelector&) override { return 39; }
    ORB_Sequence<GroupVersion> derivedGroupVersions() override {
        ORB_Sequence<GroupVersion> found;
        ++derivedCalls_;
        for (uint32_t i = 0; i < derivedCalls_; ++i) *found.at(i, 1) = GroupVersion(servedId("GroupVersion", 10 + i));
        return found;
    }

private:
    uint32_t derivedCalls_ = 0;
};

// The serving child: the group version above, a gone group version and a gone corporate group
// that would answer values if called, and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const GroupVersion served(new ServedGroupVersion(servedId("GroupVersion", 1)));
    const GroupVersion gone(servedId("GroupVersion", 2));
    GroupVersion_proxy* g = gone.get();
    g->answer11 = 11;
    g->answer14 = GroupVersion(servedId("GroupVersion", 1));
    *g->answer1.at(0, 1) = GroupVersion(servedId("GroupVersion", 1));
    g->fetchState = ORB_proxy::kDeleted;
    const CorporateGroup goneGroup(servedId("CorporateGroup", 3));
    *goneGroup.get()->answer1.at(0, 1) = CorporateGroupVersion(servedId("CorporateGroupVersion", 4));
    goneGroup.get()->answer3 = 5;
    goneGroup.get()->fetchState = ORB_proxy::kDeleted;
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class GroupLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The sequence number of the filter that row 30 or 32 answers for the filter type sent.
    static uint32_t filterFor(methId_t row, int type) {
        ORB_GroupFilterValuedArg found(ORB_AbstractArgument::kOutput);
        ORB_IntValuedArg filterType(ORB_AbstractArgument::kInput);
        filterType.value = type;
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), kind(ORB_AbstractArgument::kInput);
        ORB_StringValuedArg prop(ORB_AbstractArgument::kInput), pattern(ORB_AbstractArgument::kInput);
        pattern.value = "ann";
        ORB_AbstractArgument* list[] = {&found, &filterType, &name, &kind, &prop, &pattern, nullptr};
        if (invoke(servedId("GroupVersion", 1), GroupVersion_classInfo, row, list) != 0) return 0;
        const uint32_t sequence = found.value.isNull() ? 0 : found.value.get()->id().sequence;
        found.value = GroupFilter();
        return sequence;
    }
};

TEST_F(GroupLoopbackTest, AFilterTypeSevenReachesAddFilterAndFindFilterAsSeven) {
    EXPECT_EQ(filterFor(30, 7), 7u);
    EXPECT_EQ(filterFor(32, 7), 107u);
    EXPECT_EQ(filterFor(30, 2), 2u);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(GroupLoopbackTest, AnEmptyListOfFileTypesArrivesAsAnEmptySequence) {
    for (const uint32_t count : {0u, 2u}) {
        ORB_GroupFileSelectorValuedArg added(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg itemType(ORB_AbstractArgument::kInput);
        itemType.value = "class";
        ORB_IntValuedArg flags(ORB_AbstractArgument::kInput);
        flags.value = 6;
        ORB_StringValuedSeqArg fileTypes(ORB_AbstractArgument::kInput);
        for (uint32_t i = 0; i < count; ++i) *fileTypes.value.at(i, 1) = "diagram";
        ORB_AbstractArgument* list[] = {&added, &itemType, &flags, &fileTypes, nullptr};
        ASSERT_EQ(invoke(servedId("GroupVersion", 1), GroupVersion_classInfo, 36, list), 0) << count;
        ASSERT_FALSE(added.value.isNull()) << count;
        EXPECT_EQ(added.value.get()->id().sequence, 6000u + count) << count;
        added.value = GroupFileSelector();
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(GroupLoopbackTest, TheTwoRemovalsOfAFileSelectorReachDifferentOperations) {
    ORB_IntValuedArg byType(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg itemType(ORB_AbstractArgument::kInput);
    itemType.value = "class";
    ORB_AbstractArgument* first[] = {&byType, &itemType, nullptr};
    ASSERT_EQ(invoke(servedId("GroupVersion", 1), GroupVersion_classInfo, 38, first), 0);
    EXPECT_EQ(byType.value, 38);

    ORB_IntValuedArg bySelector(ORB_AbstractArgument::kOutput);
    ORB_GroupFileSelectorValuedArg selector(ORB_AbstractArgument::kInput);
    selector.value = GroupFileSelector(servedId("GroupFileSelector", 17));
    ORB_AbstractArgument* second[] = {&bySelector, &selector, nullptr};
    ASSERT_EQ(invoke(servedId("GroupVersion", 1), GroupVersion_classInfo, 39, second), 0);
    EXPECT_EQ(bySelector.value, 39);
    selector.value = GroupFileSelector();
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(GroupLoopbackTest, TwoCallsOfOneRowEachAnswerTheirOwnResult) {
    for (const uint32_t expected : {1u, 2u}) {
        ORB_GroupVersionValuedSeqArg derived(ORB_AbstractArgument::kOutput);
        ORB_AbstractArgument* list[] = {&derived, nullptr};
        ASSERT_EQ(invoke(servedId("GroupVersion", 1), GroupVersion_classInfo, 1, list), 0) << expected;
        EXPECT_EQ(derived.value.length, expected);
        derived.value = ORB_Sequence<GroupVersion>();
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(GroupLoopbackTest, AGoneTargetAnswersZeroNilOrTheCountZero) {
    ORB_IntValuedArg copied(ORB_AbstractArgument::kOutput);
    copied.value = 99;
    ORB_GroupVersionValuedArg other(ORB_AbstractArgument::kInput);
    other.value = GroupVersion(servedId("GroupVersion", 1));
    ORB_AbstractArgument* copy[] = {&copied, &other, nullptr};
    invoke(servedId("GroupVersion", 2), GroupVersion_classInfo, 11, copy);
    EXPECT_EQ(copied.value, 0);
    other.value = GroupVersion();
    errors().clear();

    ORB_GroupVersionValuedArg found(ORB_AbstractArgument::kOutput);
    found.value = GroupVersion(servedId("GroupVersion", 1));
    ORB_SystemVersionValuedArg systemVersion(ORB_AbstractArgument::kInput);
    ORB_GroupValuedArg group(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* find[] = {&found, &systemVersion, &group, nullptr};
    invoke(servedId("GroupVersion", 2), GroupVersion_classInfo, 14, find);
    EXPECT_TRUE(found.value.isNull());
    errors().clear();

    ORB_GroupVersionValuedSeqArg derived(ORB_AbstractArgument::kOutput);
    *derived.value.at(0, 1) = GroupVersion(servedId("GroupVersion", 1));
    ORB_AbstractArgument* list[] = {&derived, nullptr};
    invoke(servedId("GroupVersion", 2), GroupVersion_classInfo, 1, list);
    EXPECT_EQ(derived.value.length, 0u);
    errors().clear();

    ORB_CorporateGroupVersionValuedSeqArg versions(ORB_AbstractArgument::kOutput);
    *versions.value.at(0, 1) = CorporateGroupVersion(servedId("CorporateGroupVersion", 4));
    ORB_AbstractArgument* versionList[] = {&versions, nullptr};
    invoke(servedId("CorporateGroup", 3), CorporateGroup_classInfo, 1, versionList);
    EXPECT_EQ(versions.value.length, 0u);
    errors().clear();

    ORB_IntValuedArg owner(ORB_AbstractArgument::kOutput);
    owner.value = 99;
    ORB_AbstractArgument* ownerList[] = {&owner, nullptr};
    invoke(servedId("CorporateGroup", 3), CorporateGroup_classInfo, 3, ownerList);
    EXPECT_EQ(owner.value, 0);
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace group_loopback_test
