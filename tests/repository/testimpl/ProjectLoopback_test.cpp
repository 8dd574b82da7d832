// Rows of the project and the configuration version served between two processes over
// 127.0.0.1: a child registers the repository classes over their test implementations and
// serves them through the real TCP listener; this process calls through the real client
// transport. A gone project answers "." for its directory and the reset value of every other
// row, whatever an earlier call gave; a nil qualifier reaches the item rows as a null item; the
// creation of a custom file version through the custom level version table and through the
// project's table reaches the project's one operation, the selection the base's; a
// configuration version's copy and freeze reach its own operation through either table; a
// phase type of length 0 arrives as the empty text.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "base/Location.h"
#include "orb/BaseTypeStreams.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/testimpl/ConfigVersion_proxy.h"
#include "repository/testimpl/CustomFileVersion_proxy.h"
#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/Phase_proxy.h"
#include "repository/testimpl/Project_proxy.h"
#include "repository/vconfig.h"
#include "repository/vconfigversion.h"
#include "repository/vcustomfileversion.h"
#include "repository/vcustomlevelversion.h"
#include "repository/vitem.h"
#include "repository/vphase.h"
#include "repository/vversion.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's project. Its item rows answer Item 1 for a null qualifier and Item 2 for any
// other; its phase look-up answers Phase 1 for the empty type and Phase 2 for any other. Its own
// creation answers CustomFileVersion 19, the base's CustomFileVersion 10; the base's selection
// answers 15.
class ServedProject : public Project_proxy {
public:
    explicit ServedProject(const OBID& id) : ORB_proxy(id, kPresent) {
        answer19 = CustomFileVersion(servedId("CustomFileVersion", 19));
        CustomLevelVersion_proxy::answer10 = CustomFileVersion(servedId("CustomFileVersion", 10));
        CustomLevelVersion_proxy::answer15 = 15;
        *answer1.at(0, 1) = Config(servedId("Config", 5));
        answer4 = 4;
        answer5 = Config(servedId("Config", 5));
        answer22 = "/projects/p1";
    }
    Item findItem(const String&, const ItemType&, Item qual) override { return itemFor(qual); }
    Item findCreateItem(const String&, const ItemType&, Item qual) override { return itemFor(qual); }
    Phase findPhase(const String&, const PhaseType& type) override {
        return Phase(servedId("Phase", type == String("") ? 1 : 2));
    }

private:
    static Item itemFor(const Item& qual) { return Item(servedId("Item", qual.isNull() ? 1 : 2)); }
};

// The child's configuration version: its own copy answers CustomFileVersion 22 and its freeze
// 6; the bases' copy answers CustomFileVersion 13 and their freeze 4.
class ServedConfigVersion : public ConfigVersion_proxy {
public:
    explicit ServedConfigVersion(const OBID& id) : ORB_proxy(id, kPresent) {
        answer22 = CustomFileVersion(servedId("CustomFileVersion", 22));
        CustomLevelVersion_proxy::answer13 = CustomFileVersion(servedId("CustomFileVersion", 13));
        answer6 = 6;
        Version_proxy::answer4 = 4;
    }
};

// The serving child: the repository classes, a present and a gone project, a configuration
// version and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const Project project(new ServedProject(servedId("Project", 1)));
    // The project class makes nothing for an identifier: its test implementation is made here.
    const Project gone(new Project_proxy(servedId("Project", 2)));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const ConfigVersion version(new ServedConfigVersion(servedId("ConfigVersion", 3)));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class ProjectLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // A custom file version answered by a row taking one custom file version or a name and type.
    static OBID fileVersionFrom(const OBID& target, const ORB_ClassInfo& cls, methId_t method, bool byName) {
        ORB_CustomFileVersionValuedArg result(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
        ORB_CustomFileVersionValuedArg version(ORB_AbstractArgument::kInput);
        name.value = "cfg";
        type.value = "tcl";
        version.value = CustomFileVersion(servedId("CustomFileVersion", 30));
        ORB_AbstractArgument* named[] = {&result, &name, &type, nullptr};
        ORB_AbstractArgument* given[] = {&result, &version, nullptr};
        OBID answered;
        if (invoke(target, cls, method, byName ? named : given) == 0 && !result.value.isNull()) {
            answered = result.value.get()->id();
        }
        result.value = CustomFileVersion();
        version.value = CustomFileVersion();
        return answered;
    }

    // The int a row taking one custom file version or one text answers; -7 when the call fails.
    static int intFrom(const OBID& target, const ORB_ClassInfo& cls, methId_t method, bool byText) {
        ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg comments(ORB_AbstractArgument::kInput);
        ORB_CustomFileVersionValuedArg version(ORB_AbstractArgument::kInput);
        comments.value = "frozen";
        version.value = CustomFileVersion(servedId("CustomFileVersion", 30));
        ORB_AbstractArgument* texted[] = {&result, &comments, nullptr};
        ORB_AbstractArgument* given[] = {&result, &version, nullptr};
        result.value = -7;
        const int answered = invoke(target, cls, method, byText ? texted : given) == 0 ? result.value : -7;
        version.value = CustomFileVersion();
        return answered;
    }

    // The item answered by row 17 or 18 for the qualifier.
    static OBID itemFor(methId_t method, const Item& qual) {
        ORB_ItemValuedArg result(ORB_AbstractArgument::kOutput), qualifier(ORB_AbstractArgument::kInput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
        name.value = "it";
        type.value = "class";
        qualifier.value = qual;
        ORB_AbstractArgument* list[] = {&result, &name, &type, &qualifier, nullptr};
        OBID answered;
        if (invoke(servedId("Project", 1), Project_classInfo, method, list) == 0 && !result.value.isNull()) {
            answered = result.value.get()->id();
        }
        result.value = Item();
        qualifier.value = Item();
        return answered;
    }
};

TEST_F(ProjectLoopbackTest, AGoneProjectAnswersTheDotAndEveryOtherRowsReset) {
    for (const OBID& target : {servedId("Project", 1), servedId("Project", 2)}) {
        // The present project first, so the child's results hold other values before the reset.
        const bool gone = target.sequence == 2;
        ORB_ValuedArg<Location> directory(ORB_AbstractArgument::kOutput);
        directory.value = "/elsewhere";
        ORB_AbstractArgument* located[] = {&directory, nullptr};
        ASSERT_EQ(invoke(target, Project_classInfo, 22, located), 0);
        EXPECT_EQ(directory.value.text(), String(gone ? "." : "/projects/p1"));

        ORB_ConfigValuedSeqArg configs(ORB_AbstractArgument::kOutput);
        *configs.value.at(0, 1) = Config(servedId("Config", 6));
        *configs.value.at(1, 1) = Config(servedId("Config", 7));
        ORB_AbstractArgument* listed[] = {&configs, nullptr};
        ASSERT_EQ(invoke(target, Project_classInfo, 1, listed), 0);
        EXPECT_EQ(configs.value.length, gone ? 0 : 1);
        configs.value.clear();

        ORB_IntValuedArg destroyed(ORB_AbstractArgument::kOutput);
        destroyed.value = -7;
        ORB_AbstractArgument* counted[] = {&destroyed, nullptr};
        ASSERT_EQ(invoke(target, Project_classInfo, 4, counted), 0);
        EXPECT_EQ(destroyed.value, gone ? 0 : 4);

        ORB_ConfigValuedArg found(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput);
        found.value = Config(servedId("Config", 6));
        name.value = "Main";
        ORB_AbstractArgument* named[] = {&found, &name, nullptr};
        ASSERT_EQ(invoke(target, Project_classInfo, 5, named), 0);
        EXPECT_EQ(found.value.isNull(), gone);
        found.value = Config();
    }
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ProjectLoopbackTest, ANilQualifierReachesTheItemRowsAsANullItem) {
    for (methId_t row : {17, 18}) {
        EXPECT_EQ(itemFor(row, Item()), servedId("Item", 1)) << row;
        EXPECT_EQ(itemFor(row, Item(servedId("Item", 9))), servedId("Item", 2)) << row;
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ProjectLoopbackTest, BothTablesCreateThroughTheProjectAndTheBaseSelects) {
    const OBID project = servedId("Project", 1);
    EXPECT_EQ(fileVersionFrom(project, CustomLevelVersion_classInfo, 10, true), servedId("CustomFileVersion", 19));
    EXPECT_EQ(fileVersionFrom(project, Project_classInfo, 19, true), servedId("CustomFileVersion", 19));
    EXPECT_EQ(intFrom(project, CustomLevelVersion_classInfo, 15, false), 15);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ProjectLoopbackTest, AConfigVersionCopiesAndFreezesThroughItsOwnOperationUnderEitherTable) {
    const OBID version = servedId("ConfigVersion", 3);
    EXPECT_EQ(fileVersionFrom(version, CustomLevelVersion_classInfo, 13, false), servedId("CustomFileVersion", 22));
    EXPECT_EQ(fileVersionFrom(version, ConfigVersion_classInfo, 22, false), servedId("CustomFileVersion", 22));
    EXPECT_EQ(intFrom(version, Version_classInfo, 4, true), 6);
    EXPECT_EQ(intFrom(version, ConfigVersion_classInfo, 6, true), 6);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(ProjectLoopbackTest, APhaseTypeOfLengthZeroArrivesAsTheEmptyText) {
    for (const char* type : {"", "design"}) {
        ORB_PhaseValuedArg found(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), phaseType(ORB_AbstractArgument::kInput);
        name.value = "ph";
        phaseType.value = type;
        ORB_AbstractArgument* list[] = {&found, &name, &phaseType, nullptr};
        ASSERT_EQ(invoke(servedId("Project", 1), Project_classInfo, 11, list), 0);
        ASSERT_FALSE(found.value.isNull()) << type;
        EXPECT_EQ(found.value.get()->id(), servedId("Phase", *type == '\0' ? 1 : 2)) << type;
        found.value = Phase();
    }
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace project_loopback_test
