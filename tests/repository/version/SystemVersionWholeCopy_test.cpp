// Copying a whole system version and deriving one: an empty source, selections only (no
// commit, no notice), new file versions (a commit and a notice each, in link order), a
// failure at the second group version keeping what was committed, property references only
// within one phase, a warning pushed while the declarations are copied, and the derivation
// of a frozen and of a working version.
#include "SystemVersionFixture.h"

#include "repository/core/FullName.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"

#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_whole_copy_test {
namespace {

// A system version whose declarations each push a warning while they are made.
class WarnedVersion : public SystemVersion_proxy {
public:
    WarnedVersion(const System& system, const Config& config)
        : SystemVersion_proxy(system, SystemVersion(), config, VersionNumber("3"), Item::SystemScope) {}
    using SystemVersion_proxy::declareItem;
    WorkItem declareItem(const Item& item, Item::Scope scope) override {
        ExceptionHandler::instance().add(WARNING, "declared with a warning");
        return SystemVersion_proxy::declareItem(item, scope);
    }
};

class SystemVersionWholeCopyTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        for (const char* name : {"FilePropertyReference", "SystemCorporateLink"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        FilePropertyReference_proxy::joinPropertyReferenceLists();
        ItemPropertyReference_proxy::joinPropertyReferenceLists();
        target = newSystemVersion();
        target.get()->setCurrentContext(context);
        source = newSystemVersion(1, SystemVersion(), "2");
        source.get()->setCurrentContext(context);
        run("COMMIT WORK");
    }
    void TearDown() override {
        target = source = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // The copy inside a transaction that is aborted afterwards: only what the copy committed
    // stays. Standard output is captured into printed.
    int copyThenAbort(const SystemVersion& into, const SystemVersion& from) {
        testing::internal::CaptureStdout();
        int result = -1;
        {
            TransactionOnLevel level;
            EXPECT_EQ(level.begin(), 0) << raisedText();
            result = into.get()->copy(from, context);
            Transaction::abort();
        }
        printed = testing::internal::GetCapturedStdout();
        return result;
    }
    std::string linkedVersions(const SystemVersion& of) {
        return rows("c_filev", "sysfilink3 WHERE c_systemv = '" + idText(of) + "'");
    }
    static std::string notice(const FileVersion& made) {
        FullName text(112089);
        text << objectHandle(made.get());
        return std::string(text.text().chars()) + "\n";
    }
    // A file reference of the version, in a committed transaction.
    void fileReference(const SystemVersion& of, const char* name) {
        const File referred = fileOf(name);
        EXPECT_EQ(inTransaction([&] {
                      return of.get()->createFilePropRef(String(name), String("t"), referred).isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
    }
    std::string referencesOf(const SystemVersion& of) {
        return rows("c_name", "fipropref3 WHERE c_systemv = '" + idText(of) + "'");
    }

    SystemVersion target;
    SystemVersion source;
    std::string printed;
};

TEST_F(SystemVersionWholeCopyTest, AnEmptySourceGivesOnlyItsProperties) {
    ASSERT_EQ(inTransaction([&] { return source.get()->setProperty(String("colour"), String("red")); }), 0)
        << raisedText();
    testing::internal::CaptureStdout();
    ASSERT_EQ(inTransaction([&] { return target.get()->copy(source, context); }), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(target.get()->getPropertyValue(String("colour")), String("red"));
    EXPECT_EQ(linkedVersions(target), "");
    EXPECT_EQ(rows("count(*)", "sysgrlink3 WHERE c_systemv = '" + idText(target) + "'"), "0\n");
}

TEST_F(SystemVersionWholeCopyTest, SelectionsOnlyCommitNothingAndSendNoNotice) {
    const FileVersion a = versionOf("a", 2);
    const FileVersion b = versionOf("b", 2);
    link(source, a);
    link(source, b);
    ASSERT_EQ(copyThenAbort(target, source), 0) << raisedText();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(linkedVersions(target), "");
}

// Each working version of the source gives its contents to a new version here: committed at
// once and announced, in the order of the source's links (which follows their identifiers, so
// it is read from the list rather than assumed).
TEST_F(SystemVersionWholeCopyTest, NewFileVersionsAreCommittedAndAnnouncedInLinkOrder) {
    std::vector<FileVersion> held;
    for (const char* name : {"c", "a", "b"}) {
        held.push_back(versionOf(name));
        link(source, held.back());
    }
    std::vector<FileVersion> working;
    const ORB_Sequence<SystemFileLink> order = source.get()->fileVersionLinks();
    ASSERT_EQ(order.length, 3);
    for (int32_t i = 0; i < order.length; ++i) working.push_back(order[i].get()->fileVersion());
    ASSERT_EQ(copyThenAbort(target, source), 0) << raisedText();
    std::string expected;
    std::vector<std::string> made;
    for (const FileVersion& version : working) {
        const FileVersion copy = target.get()->findFileVersion(version.get()->file());
        ASSERT_FALSE(copy.isNull());
        EXPECT_NE(copy, version);
        expected += notice(copy);
        made.push_back(idText(copy));
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(linkedVersions(target), made[0] + "\n" + made[1] + "\n" + made[2] + "\n");
}

// The second group version cannot be brought in (no group of its name can be made here): the
// copy fails, and the file version committed before stays.
TEST_F(SystemVersionWholeCopyTest, AFailureAtTheSecondGroupVersionKeepsWhatWasCommitted) {
    const FileVersion working = versionOf("a");
    link(source, working);
    const GroupVersion frozen = linkedGroupVersion(source, 2);
    static_cast<GroupD*>(frozen.get()->group().get())->inSystem = fileSystem;
    linkedGroupVersion(source, 1);
    EXPECT_EQ(copyThenAbort(target, source), -1);
    const std::vector<std::string> lines = repositoryLines();
    ASSERT_GE(lines.size(), 2u) << raisedText();
    EXPECT_EQ(lines[lines.size() - 2], "112132 3290") << raisedText();
    EXPECT_EQ(lines.back(), "112132 3610") << raisedText();
    const FileVersion copy = target.get()->findFileVersion(working.get()->file());
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(linkedVersions(target), idText(copy) + "\n");
    EXPECT_EQ(rows("count(*)", "sysgrlink3 WHERE c_systemv = '" + idText(target) + "'"), "0\n");
}

TEST_F(SystemVersionWholeCopyTest, PropertyReferencesAreCopiedOnlyWithinOnePhase) {
    fileReference(source, "r");
    ASSERT_EQ(inTransaction([&] { return target.get()->copy(source, context); }), 0) << raisedText();
    EXPECT_EQ(referencesOf(target), "r\n");

    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    const System otherSystem(elsewhere);
    elsewhere->inPhase = Phase(new PhaseD());
    elsewhere->ownItem = storedItem("E");
    const SystemVersion foreign(
        new SystemVersion_proxy(otherSystem, SystemVersion(), config, VersionNumber("1"), Item::SystemScope));
    ASSERT_EQ(inTransaction([&] { return foreign.get()->create(); }), 0) << raisedText();
    fileReference(foreign, "f");
    const SystemVersion fresh = newSystemVersion(1, SystemVersion(), "4");
    ASSERT_EQ(inTransaction([&] { return fresh.get()->copy(foreign, context); }), 0) << raisedText();
    EXPECT_EQ(referencesOf(fresh), "");
}

// The declarations are copied although a warning came with them; the file version list then
// stops the copy.
TEST_F(SystemVersionWholeCopyTest, AWarningPushedWhileTheDeclarationsAreCopiedStopsTheCopy) {
    ASSERT_EQ(inTransaction([&] { return source.get()->declareItem(storedItem("x"), Item::SystemScope).isNull() ? -1 : 0; }),
              0)
        << raisedText();
    link(source, versionOf("a", 2));
    const SystemVersion warned(new WarnedVersion(fileSystem, config));
    ASSERT_EQ(inTransaction([&] { return warned.get()->create(); }), 0) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return warned.get()->copy(source, context); }), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112132 3610"}) << raisedText();
    EXPECT_EQ(raised().front().text, "declared with a warning") << raisedText();
    EXPECT_EQ(linkedVersions(warned), "");
}

TEST_F(SystemVersionWholeCopyTest, DerivingAFrozenVersionDoesNotFreezeItAgain) {
    const FileVersion a = versionOf("a", 2);
    link(source, a);
    systemProxy->ownVersions.push_back(source);
    setStoredStatus("systemv3", source, 2);
    const std::string comments = stored("c_comments", "systemv3", source);
    SystemVersion derived;
    ASSERT_EQ(inTransaction([&] {
                  derived = source.get()->deriveVersion(context);
                  return derived.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(systemProxy->versionsMade, 1);
    EXPECT_EQ(derived.get()->baseSystemVersion(), source);
    EXPECT_EQ(stored("c_comments", "systemv3", source), comments);
    EXPECT_EQ(linkedVersions(derived), idText(a) + "\n");
}

TEST_F(SystemVersionWholeCopyTest, DerivingAWorkingVersionFreezesItFirst) {
    systemProxy->ownVersions.push_back(source);
    SystemVersion derived;
    ASSERT_EQ(inTransaction([&] {
                  derived = source.get()->deriveVersion(context);
                  return derived.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(stored("c_status", "systemv3", source), "2\n");
    EXPECT_EQ(stored("c_comments", "systemv3", source), "Frozen for derivation\n");
    EXPECT_EQ(stored("c_status", "systemv3", derived), "1\n");
}

TEST_F(SystemVersionWholeCopyTest, NoNewVersionFailsTheDerivation) {
    systemProxy->refuseVersions = 1;
    EXPECT_TRUE(source.get()->deriveVersion(context).isNull());
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112138 3650"}) << raisedText();
    EXPECT_EQ(stored("c_status", "systemv3", source), "1\n");
}

}  // namespace
}  // namespace system_version_whole_copy_test
}  // namespace systemversiontest
