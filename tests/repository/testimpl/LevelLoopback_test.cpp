// Rows of the custom level versions, the corporate and the models served between two
// processes over 127.0.0.1: a child registers the repository classes over their test
// implementations and serves them through the real TCP listener; this process calls through
// the real client transport. Under "CustomLevelVersion" a corporate runs its own creation of
// a custom file version and the base's selection; a target named by that abstract class runs
// nothing and answers 0; the client's security level replies without a value; gone targets
// answer the nil identifier and "."; an empty type arrives as the empty text.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "base/Location.h"
#include "orb/BaseTypeStreams.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/testimpl/Corporate_proxy.h"
#include "repository/testimpl/Model_proxy.h"
#include "repository/vcustomfileversion.h"
#include "repository/vcustomlevelversion.h"
#include "repository/vsecuritylevel.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace level_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's corporate. Its own creation answers CustomFileVersion 20, the base's creation
// CustomFileVersion 10; the base's rows 12 and 15 to 17 answer their row numbers. Its names
// of a type answer the type that arrived, in brackets. Setting the client's level to a
// corporate other than itself marks the names with "set".
class ServedCorporate : public Corporate_proxy {
public:
    explicit ServedCorporate(const OBID& id) : ORB_proxy(id, kPresent) {
        answer20 = CustomFileVersion(servedId("CustomFileVersion", 20));
        CustomLevelVersion_proxy::answer10 = CustomFileVersion(servedId("CustomFileVersion", 10));
        CustomLevelVersion_proxy::answer12 = 12;
        CustomLevelVersion_proxy::answer15 = 15;
        CustomLevelVersion_proxy::answer16 = 16;
        CustomLevelVersion_proxy::answer17 = 17;
    }
    ORB_Sequence<String> findCustomFileNames(const FileType& type) override {
        ORB_Sequence<String> names;
        *names.at(0, 1) = String("<") + type + String(">");
        if (levelSet) *names.at(1, 1) = "set";
        return names;
    }
    void clientSecurityLevel(const SecurityLevel& newLevel) override {
        levelSet = !newLevel.isNull() && newLevel.get() != static_cast<SecurityLevel_proxy*>(this);
    }
    bool levelSet = false;
};

// The serving child: the repository classes, a present and a gone corporate and model, and
// one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const Corporate corporate(new ServedCorporate(servedId("Corporate", 1)));
    const Corporate level(servedId("Corporate", 2));
    const Corporate goneCorporate(servedId("Corporate", 3));
    goneCorporate.get()->fetchState = ORB_proxy::kDeleted;
    goneCorporate.get()->answer22 = servedId("Corporate", 1);
    const Model goneModel(servedId("Model", 4));
    goneModel.get()->fetchState = ORB_proxy::kDeleted;
    goneModel.get()->answer6 = "/models/m4";
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class LevelLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The names the corporate answers under "CustomLevelVersion" row 8 for a type.
    static std::vector<String> namesFor(const String& type) {
        ORB_StringValuedSeqArg result(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg argument(ORB_AbstractArgument::kInput);
        argument.value = type;
        ORB_AbstractArgument* list[] = {&result, &argument, nullptr};
        std::vector<String> names;
        if (invoke(servedId("Corporate", 1), CustomLevelVersion_classInfo, 8, list) != 0) return names;
        for (int32_t i = 0; i < result.value.length; ++i) names.push_back(result.value[i]);
        return names;
    }
};

TEST_F(LevelLoopbackTest, UnderTheLevelVersionTableTheCorporateCreatesItselfAndTheBaseSelects) {
    ORB_CustomFileVersionValuedArg created(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
    name.value = "cfg";
    type.value = "tcl";
    ORB_AbstractArgument* creation[] = {&created, &name, &type, nullptr};
    ASSERT_EQ(invoke(servedId("Corporate", 1), CustomLevelVersion_classInfo, 10, creation), 0);
    ASSERT_FALSE(created.value.isNull());
    EXPECT_EQ(created.value, CustomFileVersion(servedId("CustomFileVersion", 20)));

    ORB_IntValuedArg selected(ORB_AbstractArgument::kOutput);
    ORB_CustomFileVersionValuedArg version(ORB_AbstractArgument::kInput);
    version.value = created.value;
    ORB_AbstractArgument* selection[] = {&selected, &version, nullptr};
    ASSERT_EQ(invoke(servedId("Corporate", 1), CustomLevelVersion_classInfo, 15, selection), 0);
    EXPECT_EQ(selected.value, 15);
    EXPECT_EQ(errors().count(), 0);
    created.value = CustomFileVersion();
    version.value = CustomFileVersion();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(LevelLoopbackTest, ATargetOfTheAbstractLevelVersionClassAnswersZero) {
    // Each row on the corporate first, so the child's result holds the row number before the reset.
    for (methId_t row : {12, 15, 16, 17}) {
        for (const OBID& target : {servedId("Corporate", 1), servedId("CustomLevelVersion", 5)}) {
            ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
            ORB_CustomLevelVersionValuedArg other(ORB_AbstractArgument::kInput);
            ORB_CustomFileVersionValuedArg version(ORB_AbstractArgument::kInput);
            ORB_AbstractArgument* withOther[] = {&result, &other, nullptr};
            ORB_AbstractArgument* withVersion[] = {&result, &version, nullptr};
            result.value = -7;
            ASSERT_EQ(invoke(target, CustomLevelVersion_classInfo, row, row == 12 ? withOther : withVersion), 0);
            const bool base = target.className == String("CustomLevelVersion");
            EXPECT_EQ(result.value, base ? 0 : static_cast<int>(row)) << row;
        }
    }
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(LevelLoopbackTest, TheClientsSecurityLevelRepliesWithoutAValue) {
    ORB_SecurityLevelValuedArg level(ORB_AbstractArgument::kInput);
    level.value = SecurityLevel(servedId("Corporate", 2));
    ORB_AbstractArgument* list[] = {&level, nullptr};
    ASSERT_EQ(invoke(servedId("Corporate", 1), Corporate_classInfo, 21, list), 0);
    EXPECT_EQ(errors().count(), 0);
    // The level arrived: the corporate's names now carry the mark.
    EXPECT_EQ(namesFor("tcl"), (std::vector<String>{"<tcl>", "set"}));
    level.value = SecurityLevel();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(LevelLoopbackTest, GoneTargetsAnswerTheNilIdentifierAndTheDot) {
    ORB_ValuedArg<OBID> factory(ORB_AbstractArgument::kOutput);
    factory.value = servedId("Corporate", 9);
    ORB_AbstractArgument* asked[] = {&factory, nullptr};
    ASSERT_EQ(invoke(servedId("Corporate", 3), Corporate_classInfo, 22, asked), 0);
    EXPECT_EQ(factory.value, OBID());

    ORB_ValuedArg<Location> directory(ORB_AbstractArgument::kOutput);
    directory.value = "/elsewhere";
    ORB_AbstractArgument* located[] = {&directory, nullptr};
    ASSERT_EQ(invoke(servedId("Model", 4), Model_classInfo, 6, located), 0);
    EXPECT_EQ(directory.value.text(), String("."));
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(LevelLoopbackTest, AnEmptyTypeArrivesAsTheEmptyText) {
    EXPECT_EQ(namesFor(""), std::vector<String>{"<>"});
    EXPECT_EQ(namesFor("tcl"), std::vector<String>{"<tcl>"});
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace level_loopback_test
