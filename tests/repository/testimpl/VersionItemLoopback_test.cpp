// Rows of the item finder, the item keeper and the version served between two processes over
// 127.0.0.1: a child registers the repository classes over their test implementations and
// serves them through the real TCP listener; this process calls through the real client
// transport. The rename row's outputs start empty on every call and a gone target answers 0
// and two empty sequences, whatever an earlier call gave; the two file changes arrive as
// written; "itemPropertyDiffs" without differences arrives empty; a nil "from" reaches the
// version as a null handle; a declared work item arrives as its reference.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "database/ChangeRecord.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemKeeper.h"
#include "repository/Registration.h"
#include "repository/WorkItem.h"
#include "repository/core/ItemPropertyDiff.h"
#include "repository/testimpl/ItemKeeper_proxy.h"
#include "repository/testimpl/MergeLink_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "repository/testimpl/Version_proxy.h"
#include "repository/testimpl/WorkItem_proxy.h"
#include "repository/vdiagram.h"
#include "repository/vfileversion.h"
#include "repository/vmergelink.h"
#include "repository/vsystemversion.h"
#include "repository/vversion.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_item_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's keeper: its rename answers ten times what its outputs held at entry plus the
// number of locked diagrams, then adds one item change and two file changes; its declaration
// answers WorkItem 5 for the scope 3 only; it finds no property differences.
class ServedKeeper : public ItemKeeper_proxy {
public:
    explicit ServedKeeper(const OBID& id) : ORB_proxy(id, kPresent) {}
    int renameRefs(const Item&, const String&, int, const ConfigVersion&, const ORB_Sequence<Diagram>& lockedFiles,
                   ORB_Sequence<ItemChange>& changedItems, ORB_Sequence<FileChange>& fileChanges) override {
        const int answer = 10 * (changedItems.length + fileChanges.length) + lockedFiles.length;
        ItemChange change;
        change.first = servedId("Item", 20);
        *changedItems.at(changedItems.length, 1) = change;
        for (uint32_t n = 0; n < 2; ++n) {
            FileChange file;
            file.first = servedId("FileVersion", 21 + 2 * n);
            file.second = servedId("FileVersion", 22 + 2 * n);
            *fileChanges.at(fileChanges.length, 1) = file;
        }
        return answer;
    }
    WorkItem declareItem(const String&, const ItemType&, Item::Scope scope) override {
        return scope == Item::SystemScope ? WorkItem(servedId("WorkItem", 5)) : WorkItem();
    }
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper&, const ItemKeeper&) override {
        return ORB_Sequence<ItemPropertyDiff>();
    }
};

// The child's version: a merge link from a null version answers MergeLink 7, any other none.
class ServedVersion : public Version_proxy {
public:
    explicit ServedVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
    MergeLink createMergeLink(const Version& from, const String&) override {
        return from.isNull() ? MergeLink(servedId("MergeLink", 7)) : MergeLink();
    }
};

// The serving child: the repository classes, the objects above, a gone system version and one
// TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const ItemKeeper keeper(new ServedKeeper(servedId("ItemKeeper", 1)));
    const Version version(new ServedVersion(servedId("Version", 3)));
    const SystemVersion gone(servedId("SystemVersion", 2));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

using VersionItemLoopbackTest = repositorytest::RepositoryLoopbackTest<serveInChild>;

// The client side of the finder's row 7.
struct RenameCall {
    ORB_IntValuedArg result{ORB_AbstractArgument::kOutput};
    ORB_ValuedObjArg<Item> ref{ORB_AbstractArgument::kInput};
    ORB_StringValuedArg newSpacedName{ORB_AbstractArgument::kInput};
    ORB_IntValuedArg useOld{ORB_AbstractArgument::kInput};
    ORB_ValuedObjArg<ConfigVersion> context{ORB_AbstractArgument::kInput};
    ORB_DiagramValuedSeqArg lockedFiles{ORB_AbstractArgument::kInput};
    ORB_ValuedArg<ORB_Sequence<ItemChange>> changedItems{ORB_AbstractArgument::kOutput};
    ORB_ValuedArg<ORB_Sequence<FileChange>> fileChanges{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list[9] = {&result, &ref, &newSpacedName, &useOld, &context,
                                     &lockedFiles, &changedItems, &fileChanges, nullptr};
    ORB_Args args{list, 0};

    int invoke(const OBID& target) {
        ORB_Request request(target, ItemFinder_classInfo, 7, &args);
        return request.invoke(0);
    }
};

TEST_F(VersionItemLoopbackTest, RenameOutputsStartEmptyAndAGoneTargetAnswersZeroAndTwoEmptySequences) {
    RenameCall rename;
    rename.newSpacedName.value = "New Name";
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(rename.invoke(servedId("ItemKeeper", 1)), 0) << call;
        EXPECT_EQ(rename.result.value, 0) << "the outputs held nothing at entry";
        ASSERT_EQ(rename.changedItems.value.length, 1);
        EXPECT_EQ(rename.changedItems.value[0].first, servedId("Item", 20));
        // The two file changes: the count 2 and four identifiers, in order.
        ASSERT_EQ(rename.fileChanges.value.length, 2);
        EXPECT_EQ(rename.fileChanges.value[0].first, servedId("FileVersion", 21));
        EXPECT_EQ(rename.fileChanges.value[0].second, servedId("FileVersion", 22));
        EXPECT_EQ(rename.fileChanges.value[1].first, servedId("FileVersion", 23));
        EXPECT_EQ(rename.fileChanges.value[1].second, servedId("FileVersion", 24));
    }
    EXPECT_EQ(errors().count(), 0);

    // The gone target: the earlier outputs do not come back.
    rename.result.value = 9;
    // The reply comes, with the server's message on the gone object.
    ASSERT_EQ(rename.invoke(servedId("SystemVersion", 2)), 0);
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).number(), 120064);
    EXPECT_EQ(rename.result.value, 0);
    EXPECT_EQ(rename.changedItems.value.length, 0);
    EXPECT_EQ(rename.fileChanges.value.length, 0);
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(VersionItemLoopbackTest, AGoneTargetOfTheDecompositionRowAnswersZeroAndTwoEmptySequences) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_ValuedObjArg<Item> item(ORB_AbstractArgument::kInput);
    ORB_ValuedObjArg<ConfigVersion> context(ORB_AbstractArgument::kInput);
    ORB_IntValuedArg flags(ORB_AbstractArgument::kInput);
    ORB_StringValuedSeqArg fileTypes(ORB_AbstractArgument::kInput);
    ORB_SystemVersionValuedSeqArg systems(ORB_AbstractArgument::kOutput);
    ORB_FileVersionValuedSeqArg files(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, &item, &context, &flags, &fileTypes, &systems, &files, nullptr};
    ORB_Args args(list, 0);
    result.value = 9;
    *systems.value.at(0, 1) = SystemVersion(servedId("SystemVersion", 2));
    ORB_Request request(servedId("SystemVersion", 2), ItemFinder_classInfo, 8, &args);
    ASSERT_EQ(request.invoke(0), 0);
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).number(), 120064);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(systems.value.length, 0);
    EXPECT_EQ(files.value.length, 0);
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(VersionItemLoopbackTest, AScopeArrivesAsTheIntSentAndNoDifferencesArriveEmpty) {
    ORB_ValuedObjArg<WorkItem> declared(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput);
    ORB_StringValuedArg type(ORB_AbstractArgument::kInput);
    ORB_IntValuedArg scope(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* declareList[] = {&declared, &name, &type, &scope, nullptr};
    ORB_Args declareArgs(declareList, 0);
    name.value = "Pump";
    type.value = "class";
    scope.value = Item::SystemScope;
    ORB_Request declare(servedId("ItemKeeper", 1), ItemKeeper_classInfo, 2, &declareArgs);
    ASSERT_EQ(declare.invoke(0), 0);
    ASSERT_FALSE(declared.value.isNull());
    EXPECT_EQ(declared.value.get()->id(), servedId("WorkItem", 5));

    ORB_ValuedArg<ORB_Sequence<ItemPropertyDiff>> diffs(ORB_AbstractArgument::kOutput);
    ORB_ValuedObjArg<ItemKeeper> other(ORB_AbstractArgument::kInput);
    ORB_ValuedObjArg<ItemKeeper> base(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* diffList[] = {&diffs, &other, &base, nullptr};
    ORB_Args diffArgs(diffList, 0);
    diffs.value.at(0, 1)->workItem = declared.value;
    ORB_Request compare(servedId("ItemKeeper", 1), ItemKeeper_classInfo, 15, &diffArgs);
    ASSERT_EQ(compare.invoke(0), 0);
    EXPECT_EQ(diffs.value.length, 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(VersionItemLoopbackTest, ANilFromReachesTheVersionAsANullHandle) {
    ORB_MergeLinkValuedArg link(ORB_AbstractArgument::kOutput);
    ORB_VersionValuedArg from(ORB_AbstractArgument::kInput);
    ORB_StringValuedArg comments(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* list[] = {&link, &from, &comments, nullptr};
    ORB_Args args(list, 0);
    comments.value = "merged";
    ORB_Request merge(servedId("Version", 3), Version_classInfo, 9, &args);
    ASSERT_EQ(merge.invoke(0), 0);
    ASSERT_FALSE(link.value.isNull());
    EXPECT_EQ(link.value.get()->id(), servedId("MergeLink", 7));
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace version_item_loopback_test
