// Rows of the items, system file references and work items served between two processes over
// 127.0.0.1: a child registers the repository classes over their test implementations and
// serves them through the real TCP listener; this process calls through the real client
// transport. "getDecompositions" on a gone item replies 0 and two empty sequences; "findItem"
// and "findCreateItem" reach two operations; "makeFixed()" on a gone reference replies 0;
// "properties()" on a work item reaches the property object's member under "PropertyObject" and
// the work item's under "WorkItem"; the separator 0xE9 arrives as the same character;
// "qualifiedName" on a gone target replies "".
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "orb/BaseTypeStreams.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/PropertyObject.h"
#include "repository/Registration.h"
#include "repository/testimpl/ItemProperties_proxy.h"
#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/PropertyValue_proxy.h"
#include "repository/testimpl/SystemFileReference_proxy.h"
#include "repository/testimpl/WorkItem_proxy.h"
#include "repository/vfileversion.h"
#include "repository/vitem.h"
#include "repository/vitemproperties.h"
#include "repository/vphaseversion.h"
#include "repository/vpropertyvalue.h"
#include "repository/vsystemversion.h"

#include <climits>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace content_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The qualified name "Pump", the separator received, "Valve".
String pumpValve(char separator) {
    const char text[] = {'P', 'u', 'm', 'p', separator, 'V', 'a', 'l', 'v', 'e'};
    return String(text, sizeof text);
}

class ServedItem : public Item_proxy {
public:
    explicit ServedItem(const OBID& id) : ORB_proxy(id, kPresent) {}
    String qualifiedName(char separator) override { return pumpValve(separator); }
};

class ServedWorkItem : public WorkItem_proxy {
public:
    explicit ServedWorkItem(const OBID& id) : ORB_proxy(id, kPresent) {}
    String qualifiedName(char separator) override { return pumpValve(separator); }
};

// The serving child: an item that finds Item 11 and creates Item 12, a gone item whose rows
// would answer values, a gone file reference whose makeFixed would fail, a work item whose
// two properties() members answer apart, a gone work item, and one TCP listener. Never
// returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const Item item(new ServedItem(servedId("Item", 1)));
    item.get()->answer4 = Item(servedId("Item", 11));
    item.get()->answer5 = Item(servedId("Item", 12));
    const Item gone(servedId("Item", 2));
    gone.get()->answer2 = "Pump";
    gone.get()->answer3 = 5;
    *gone.get()->answer3_resultingSystems.at(0, 1) = SystemVersion(servedId("SystemVersion", 21));
    *gone.get()->answer3_resultingFiles.at(0, 1) = FileVersion(servedId("FileVersion", 40));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const SystemFileReference reference(servedId("SystemFileReference", 3));
    reference.get()->answer2 = -1;
    reference.get()->fetchState = ORB_proxy::kDeleted;
    const WorkItem workItem(new ServedWorkItem(servedId("WorkItem", 4)));
    workItem.get()->answer1 = ItemProperties(servedId("ItemProperties", 45));
    *workItem.get()->PropertyObject_proxy::answer1.at(0, 1) = PropertyValue(servedId("PropertyValue", 46));
    *workItem.get()->PropertyObject_proxy::answer1.at(1, 1) = PropertyValue(servedId("PropertyValue", 47));
    const WorkItem goneWork(servedId("WorkItem", 5));
    goneWork.get()->answer2 = "Pump";
    goneWork.get()->fetchState = ORB_proxy::kDeleted;
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class ContentLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The qualified name the target answers for the separator, "failed" when the call failed.
    static String qualifiedName(const OBID& target, const ORB_ClassInfo& cls, char separator) {
        ORB_StringValuedArg name(ORB_AbstractArgument::kOutput);
        name.value = "unset";
        ORB_ValuedArg<char> sent(ORB_AbstractArgument::kInput);
        sent.value = separator;
        ORB_AbstractArgument* list[] = {&name, &sent, nullptr};
        return invoke(target, cls, 2, list) == 0 ? name.value : String("failed");
    }
};

TEST_F(ContentLoopbackTest, TheSeparatorE9ArrivesAsTheSameCharacter) {
    for (const ORB_ClassInfo* cls : {&Item_classInfo, &WorkItem_classInfo}) {
        const OBID target = cls == &Item_classInfo ? servedId("Item", 1) : servedId("WorkItem", 4);
        const String name = qualifiedName(target, *cls, static_cast<char>(0xE9));
        ASSERT_EQ(name.length(), 10u) << cls->name;
        EXPECT_EQ(static_cast<unsigned char>(name.chars()[4]), 0xE9) << cls->name;
        EXPECT_EQ(qualifiedName(target, *cls, '/'), String("Pump/Valve")) << cls->name;
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ContentLoopbackTest, QualifiedNameOnAGoneTargetRepliesTheEmptyText) {
    EXPECT_EQ(qualifiedName(servedId("Item", 2), Item_classInfo, '/'), String());
    errors().clear();
    EXPECT_EQ(qualifiedName(servedId("WorkItem", 5), WorkItem_classInfo, '/'), String());
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ContentLoopbackTest, DecompositionsOfAGoneItemReplyZeroAndTwoEmptySequences) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    result.value = 99;
    ORB_PhaseVersionValuedArg phase(ORB_AbstractArgument::kInput);
    ORB_SystemVersionValuedArg system(ORB_AbstractArgument::kInput);
    ORB_IntValuedArg flags(ORB_AbstractArgument::kInput);
    flags.value = 3;
    ORB_StringValuedSeqArg fileTypes(ORB_AbstractArgument::kInput);
    *fileTypes.value.at(0, 1) = "dfd";
    ORB_SystemVersionValuedSeqArg systems(ORB_AbstractArgument::kOutput);
    ORB_FileVersionValuedSeqArg files(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, &phase, &system, &flags, &fileTypes, &systems, &files, nullptr};
    ASSERT_EQ(invoke(servedId("Item", 2), Item_classInfo, 3, list), 0);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(systems.value.length, 0);
    EXPECT_EQ(files.value.length, 0);
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ContentLoopbackTest, FindItemAndFindCreateItemReachDifferentOperations) {
    for (const methId_t row : {4u, 5u}) {
        ORB_ItemValuedArg found(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
        name.value = "Pump";
        type.value = "class";
        ORB_AbstractArgument* list[] = {&found, &name, &type, nullptr};
        ASSERT_EQ(invoke(servedId("Item", 1), Item_classInfo, row, list), 0) << row;
        ASSERT_FALSE(found.value.isNull()) << row;
        EXPECT_EQ(found.value.get()->id(), servedId("Item", row == 4u ? 11 : 12)) << row;
        found.value = Item();
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ContentLoopbackTest, MakeFixedOnAGoneReferenceRepliesZero) {
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    result.value = 99;
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ASSERT_EQ(invoke(servedId("SystemFileReference", 3), SystemFileReference_classInfo, 2, list), 0);
    EXPECT_EQ(result.value, 0);
    errors().clear();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ContentLoopbackTest, PropertiesReachTheMemberOfTheClassAsked) {
    ORB_ItemPropertiesValuedArg properties(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* own[] = {&properties, nullptr};
    ASSERT_EQ(invoke(servedId("WorkItem", 4), WorkItem_classInfo, 1, own), 0);
    ASSERT_FALSE(properties.value.isNull());
    EXPECT_EQ(properties.value.get()->id(), servedId("ItemProperties", 45));
    properties.value = ItemProperties();

    ORB_PropertyValueValuedSeqArg values(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* base[] = {&values, nullptr};
    ASSERT_EQ(invoke(servedId("WorkItem", 4), PropertyObject_classInfo, 1, base), 0);
    ASSERT_EQ(values.value.length, 2);
    EXPECT_EQ(values.value.at(0, 0)->get()->id(), servedId("PropertyValue", 46));
    EXPECT_EQ(values.value.at(1, 0)->get()->id(), servedId("PropertyValue", 47));
    values.value.clear();
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace content_loopback_test
