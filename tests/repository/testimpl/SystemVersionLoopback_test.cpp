// Rows of the system versions and the system lists served between two processes over
// 127.0.0.1: a child registers the repository classes over their test implementations and
// serves them through the real TCP listener; this process calls through the real client
// transport. Link statuses, file classes, copy modes and conflict rules come back as sent; the
// bulk copy's output starts empty in each call and each reply holds that call's result and
// output; a gone target's scope is 0; conflict specifications of count 0 arrive empty, and a
// request whose specifications are cut short runs nothing and answers 120018; an empty system
// name reaches the list's find unchanged.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "orb/BaseTypeStreams.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/testimpl/FileVersion_proxy.h"
#include "repository/testimpl/SystemList_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "repository/testimpl/System_proxy.h"
#include "repository/vconfigversion.h"
#include "repository/vfileversion.h"
#include "repository/vgroupversion.h"
#include "repository/vitem.h"
#include "repository/vsystem.h"
#include "repository/vsystemversion.h"

#include <climits>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

const int kInts[] = {INT_MIN, -1, 0, 2, INT_MAX};

// The identifier sequence that carries an int value back (never 0 for the values above).
uint32_t asSequence(int value) { return static_cast<uint32_t>(value) + 1000u; }

// The child's system version: its selections and copies answer the enumeration value that
// arrived; its file version creations answer FileVersion <file class>. Its bulk copy answers the
// conflict rule and gives back the file versions sent, then FileVersion 900 + i for entry i of
// the conflict list, then FileVersion 800 + 10 x (earlier bulk copies) + (output length at entry).
class ServedSystemVersion : public SystemVersion_proxy {
public:
    explicit ServedSystemVersion(const OBID& id) : ORB_proxy(id, kPresent) { answer64 = Item::SystemScope; }
    using SystemVersion_proxy::copy;
    using SystemVersion_proxy::createFileVersion;
    using SystemVersion_proxy::select;
    int select(const FileVersion&, LinkObject::LinkStatus status) override { return status; }
    int select(const GroupVersion&, LinkObject::LinkStatus status) override { return status; }
    FileVersion createFileVersion(const String&, const ItemType&, int, const FileType&, File::FileClass fileClass,
                                  const ConfigVersion&) override {
        return FileVersion(servedId("FileVersion", asSequence(fileClass)));
    }
    FileVersion createFileVersion(const Item&, int, const FileType&, File::FileClass fileClass,
                                  const ConfigVersion&) override {
        return FileVersion(servedId("FileVersion", asSequence(fileClass)));
    }
    int copy(const GroupVersion&, const SystemVersion&, const ConfigVersion&, const ConfigVersion&,
             SystemVersion::GroupVersionCopyMode mode) override {
        return mode;
    }
    int copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
             SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied, const ConfigVersion&) override {
        const uint32_t atEntry = copied.length;
        for (int32_t i = 0; i < fileVers.length; ++i) *copied.at(copied.length, 1) = fileVers[i];
        for (int32_t i = 0; i < confSpecs.length; ++i) {
            *copied.at(copied.length, 1) = FileVersion(servedId("FileVersion", 900 + i));
        }
        *copied.at(copied.length, 1) = FileVersion(servedId("FileVersion", 800 + 10 * bulkCopies++ + atEntry));
        return atConflict;
    }
    uint32_t bulkCopies = 0;
};

// The child's system list: a find by name answers System 100 + the name's length for the type
// "plant", none for any other type.
class ServedSystemList : public SystemList_proxy {
public:
    explicit ServedSystemList(const OBID& id) : ORB_proxy(id, kPresent) {}
    using SystemList_proxy::find;
    System find(const String& name, const SystemType& type) override {
        if (type != "plant") return System();
        return System(servedId("System", 100 + static_cast<uint32_t>(name.length())));
    }
};

// The serving child: the repository classes, a present and a gone system version, a system list
// and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const SystemVersion version(new ServedSystemVersion(servedId("SystemVersion", 1)));
    const SystemVersion gone(servedId("SystemVersion", 2));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    gone.get()->answer64 = Item::FileScope;
    const SystemList list(new ServedSystemList(servedId("SystemList", 3)));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

// A sequence of strings whose second string promises more text than the request holds.
class CutShortStrings : public ORB_AbstractArgument {
public:
    CutShortStrings() : ORB_AbstractArgument(kInput) {}
    void write(ORB_ostream& out) override { out << 2 << String("keep") << 1000; }
    void read(ORB_istream&) override {}
    void release() override {}
};

class SystemVersionLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // One bulk copy of row 70 on the served system version.
    struct BulkCopy {
        ORB_IntValuedArg result{ORB_AbstractArgument::kOutput};
        ORB_FileVersionValuedSeqArg fileVers{ORB_AbstractArgument::kInput};
        ORB_StringValuedSeqArg confSpecs{ORB_AbstractArgument::kInput};
        ORB_IntValuedArg atConflict{ORB_AbstractArgument::kInput};
        ORB_FileVersionValuedSeqArg copied{ORB_AbstractArgument::kOutput};
        ORB_ConfigVersionValuedArg configVersion{ORB_AbstractArgument::kInput};

        int invoke(ORB_AbstractArgument* specs = nullptr) {
            ORB_AbstractArgument* list[] = {&result, &fileVers, specs != nullptr ? specs : &confSpecs, &atConflict,
                                            &copied, &configVersion, nullptr};
            return SystemVersionLoopbackTest::invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, 70, list);
        }
        // The sequences of the copied file versions.
        std::vector<uint32_t> copiedSequences() {
            std::vector<uint32_t> found;
            for (int32_t i = 0; i < copied.value.length; ++i) found.push_back(copied.value[i].get()->id().sequence);
            return found;
        }
        ~BulkCopy() {
            fileVers.value = ORB_Sequence<FileVersion>();
            copied.value = ORB_Sequence<FileVersion>();
        }
    };

    // Row `method` with a handle and an int input and an int result, as rows 25 and 56 are.
    template <class HandleArg, class Handle>
    static int selected(methId_t method, const Handle& handle, int value) {
        ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
        HandleArg version(ORB_AbstractArgument::kInput);
        ORB_IntValuedArg status(ORB_AbstractArgument::kInput);
        version.value = handle;
        status.value = value;
        result.value = value == 0 ? 1 : 0;
        ORB_AbstractArgument* list[] = {&result, &version, &status, nullptr};
        EXPECT_EQ(invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, method, list), 0);
        version.value = Handle();
        return result.value;
    }
};

TEST_F(SystemVersionLoopbackTest, StatusesFileClassesModesAndConflictRulesComeBackAsSent) {
    for (int value : kInts) {
        EXPECT_EQ(selected<ORB_FileVersionValuedArg>(25, FileVersion(servedId("FileVersion", 5)), value), value);
        EXPECT_EQ(selected<ORB_GroupVersionValuedArg>(56, GroupVersion(servedId("GroupVersion", 6)), value), value);

        ORB_FileVersionValuedArg created(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), itemType(ORB_AbstractArgument::kInput),
            type(ORB_AbstractArgument::kInput);
        ORB_IntValuedArg scopePhase(ORB_AbstractArgument::kInput), fileClass(ORB_AbstractArgument::kInput);
        ORB_ConfigVersionValuedArg context(ORB_AbstractArgument::kInput);
        ORB_ItemValuedArg item(ORB_AbstractArgument::kInput);
        name.value = "Pump";
        itemType.value = "class";
        type.value = "diagram";
        fileClass.value = value;
        ORB_AbstractArgument* byName[] = {&created, &name, &itemType, &scopePhase, &type, &fileClass, &context, nullptr};
        ASSERT_EQ(invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, 21, byName), 0);
        EXPECT_EQ(created.value.get()->id().sequence, asSequence(value));
        created.value = FileVersion();
        ORB_AbstractArgument* byItem[] = {&created, &item, &scopePhase, &type, &fileClass, &context, nullptr};
        ASSERT_EQ(invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, 22, byItem), 0);
        EXPECT_EQ(created.value.get()->id().sequence, asSequence(value));
        created.value = FileVersion();

        ORB_IntValuedArg copiedGroup(ORB_AbstractArgument::kOutput), mode(ORB_AbstractArgument::kInput);
        ORB_GroupVersionValuedArg group(ORB_AbstractArgument::kInput);
        ORB_SystemVersionValuedArg from(ORB_AbstractArgument::kInput);
        ORB_ConfigVersionValuedArg fromCtx(ORB_AbstractArgument::kInput), toCtx(ORB_AbstractArgument::kInput);
        mode.value = value;
        ORB_AbstractArgument* groupCopy[] = {&copiedGroup, &group, &from, &fromCtx, &toCtx, &mode, nullptr};
        ASSERT_EQ(invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, 57, groupCopy), 0);
        EXPECT_EQ(copiedGroup.value, value);

        BulkCopy bulk;
        bulk.atConflict.value = value;
        ASSERT_EQ(bulk.invoke(), 0);
        EXPECT_EQ(bulk.result.value, value);
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(SystemVersionLoopbackTest, EachBulkCopyStartsWithAnEmptyOutputAndRepliesItsOwn) {
    BulkCopy first;
    *first.fileVers.value.at(0, 1) = FileVersion(servedId("FileVersion", 43));
    *first.fileVers.value.at(1, 1) = FileVersion(servedId("FileVersion", 44));
    first.atConflict.value = 1;
    ASSERT_EQ(first.invoke(), 0);
    EXPECT_EQ(first.result.value, 1);
    EXPECT_EQ(first.copiedSequences(), (std::vector<uint32_t>{43, 44, 800}));

    BulkCopy second;
    *second.fileVers.value.at(0, 1) = FileVersion(servedId("FileVersion", 45));
    second.atConflict.value = 2;
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 2);
    // The child's output held nothing at entry although the first call filled it.
    EXPECT_EQ(second.copiedSequences(), (std::vector<uint32_t>{45, 810}));
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(SystemVersionLoopbackTest, SpecificationsOfCountZeroArriveEmptyAndCutShortOnesRunNothing) {
    BulkCopy two;
    *two.confSpecs.value.at(0, 1) = String("keep");
    *two.confSpecs.value.at(1, 1) = String("mine");
    ASSERT_EQ(two.invoke(), 0);
    EXPECT_EQ(two.copiedSequences(), (std::vector<uint32_t>{900, 901, 800}));

    // Count 0 after the child's argument object held two strings.
    BulkCopy none;
    ASSERT_EQ(none.invoke(), 0);
    EXPECT_EQ(none.copiedSequences(), (std::vector<uint32_t>{810}));

    // The count 2 and one string: the child runs no copy and answers with its message.
    BulkCopy cut;
    CutShortStrings specs;
    cut.result.value = 9;
    ASSERT_EQ(cut.invoke(&specs), 0);
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).number(), 120018);
    errors().clear();
    EXPECT_EQ(cut.copied.value.length, 0);

    // The next copy is the child's third: the cut request ran nothing and left no strings.
    BulkCopy after;
    ASSERT_EQ(after.invoke(), 0);
    EXPECT_EQ(after.copiedSequences(), (std::vector<uint32_t>{820}));
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(SystemVersionLoopbackTest, AGoneTargetsScopeIsZero) {
    ORB_ValuedArg<Item::Scope> scope(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&scope, nullptr};
    ASSERT_EQ(invoke(servedId("SystemVersion", 1), SystemVersion_classInfo, 64, list), 0);
    EXPECT_EQ(scope.value, Item::SystemScope);
    // The gone target next: the child's result object held 3 from the call before.
    ASSERT_EQ(invoke(servedId("SystemVersion", 2), SystemVersion_classInfo, 64, list), 0);
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).number(), 120064);
    errors().clear();
    EXPECT_EQ(scope.value, static_cast<Item::Scope>(0));
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(SystemVersionLoopbackTest, AnEmptySystemNameReachesTheListsFindUnchanged) {
    struct Case {
        const char* name;
        const char* type;
        uint32_t found;
    } cases[] = {{"", "plant", 100}, {"Pumps", "plant", 105}, {"", "", 0}};
    for (const Case& k : cases) {
        ORB_SystemValuedArg found(ORB_AbstractArgument::kOutput);
        ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
        name.value = k.name;
        type.value = k.type;
        ORB_AbstractArgument* list[] = {&found, &name, &type, nullptr};
        ASSERT_EQ(invoke(servedId("SystemList", 3), SystemList_classInfo, 1, list), 0);
        if (k.found == 0) {
            EXPECT_TRUE(found.value.isNull()) << k.name;
        } else {
            ASSERT_FALSE(found.value.isNull()) << k.name;
            EXPECT_EQ(found.value.get()->id().sequence, k.found) << k.name;
        }
        found.value = System();
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace system_version_loopback_test
