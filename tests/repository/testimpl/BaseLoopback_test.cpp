// Rows of the base and property classes served between two processes over 127.0.0.1: a child
// registers the repository classes over their test implementations and serves them through
// the real TCP listener; this process calls through the real client transport. A lock asked
// under "RepositoryObject" reaches the role's own override, and two saves show the output
// starting empty on each call and a change sequence of count 0 arriving empty.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "database/ChangeRecord.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/testimpl/Role_proxy.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace base_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's role: its lock answers 7 for the reason "audit", else 1; its save answers ten
// times the changes it found at entry plus the number of property changes, and adds one change.
class ServedRole : public Role_proxy {
public:
    explicit ServedRole(const OBID& id) : ORB_proxy(id, kPresent) {}
    int lockForWrite(const String& reason) override { return reason == String("audit") ? 7 : 1; }
    int saveProperties(const ORB_Sequence<PIProperty>& properties, const ORB_Sequence<PIPropItemRef>&,
                       ORB_Sequence<ItemDelta>& changes) override {
        const int answer = 10 * changes.length + properties.length;
        ItemDelta delta;
        delta.first = servedId("Item", 40);
        *changes.at(changes.length, 1) = delta;
        return answer;
    }
};

// The serving child: the repository classes, the role above and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const Role role(new ServedRole(servedId("Role", 1)));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

using BaseLoopbackTest = repositorytest::RepositoryLoopbackTest<serveInChild>;

TEST_F(BaseLoopbackTest, ALockUnderTheRootReachesTheRolesOverride) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg reason(ORB_AbstractArgument::kInput);
    ORB_AbstractArgument* list[] = {&result, &reason, nullptr};
    ORB_Args args(list, 0);
    reason.value = "audit";
    ORB_Request lock(servedId("Role", 1), RepositoryObject_classInfo, 1, &args);
    ASSERT_EQ(lock.invoke(0), 0);
    EXPECT_EQ(result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(BaseLoopbackTest, EachSaveStartsWithEmptyChangesAndAnEmptySequenceArrivesEmpty) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_ValuedArg<ORB_Sequence<PIProperty>> properties(ORB_AbstractArgument::kInput);
    ORB_ValuedArg<ORB_Sequence<PIPropItemRef>> itemRefs(ORB_AbstractArgument::kInput);
    ORB_ValuedArg<ORB_Sequence<ItemDelta>> changes(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, &properties, &itemRefs, &changes, nullptr};
    ORB_Args args(list, 0);
    properties.value.at(0, 1)->name = "colour";
    properties.value.at(1, 1)->name = "size";
    ORB_Request first(servedId("Role", 1), PropertyObject_classInfo, 3, &args);
    ASSERT_EQ(first.invoke(0), 0);
    EXPECT_EQ(result.value, 2);
    ASSERT_EQ(changes.value.length, 1);
    EXPECT_EQ(changes.value[0].first, servedId("Item", 40));

    properties.value.clear();
    ORB_Request second(servedId("Role", 1), PropertyObject_classInfo, 3, &args);
    ASSERT_EQ(second.invoke(0), 0);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(changes.value.length, 1);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace base_loopback_test
