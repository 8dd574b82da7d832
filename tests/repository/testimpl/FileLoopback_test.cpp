// Rows of the files, file versions, file version lists, external file versions and external link
// lists served between two processes over 127.0.0.1: a child registers the repository classes
// over their test implementations and serves them through the real TCP listener; this process
// calls through the real client transport. The separator 0xE9 sent through ORB_ValuedArg<char>
// (ff ff ff e9) and a peer's 00 00 00 e9 both reach qualifiedName as 0xE9; "freeze" and
// "unfreeze" under "Version" and "copy" under "FileVersion" on an external file version reach
// its own operations; "isDiagram()" and "isExternal()" pass their ints through; "initialScope()"
// answers the scope, and 0 on a gone target; a find without a match answers nil.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "base/VersionNumber.h"
#include "orb/BaseTypeStreams.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/Registration.h"
#include "repository/Version.h"
#include "repository/testimpl/ExternalFileVersion_proxy.h"
#include "repository/testimpl/ExternalLinkList_proxy.h"
#include "repository/testimpl/FileVersionList_proxy.h"
#include "repository/testimpl/FileVersion_proxy.h"
#include "repository/testimpl/File_proxy.h"
#include "repository/vconfig.h"
#include "repository/vexternallink.h"
#include "repository/vfile.h"
#include "repository/vfileversion.h"

#include <climits>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

// The child's file: the qualified name "Pump", the separator received, "Valve".
class ServedFile : public File_proxy {
public:
    explicit ServedFile(const OBID& id) : ORB_proxy(id, kPresent) {}
    String qualifiedName(char separator) override {
        const char text[] = {'P', 'u', 'm', 'p', separator, 'V', 'a', 'l', 'v', 'e'};
        return String(text, sizeof text);
    }
};

// The child's version list: FileVersion 8 for Config 30 and the number "1.2", no other.
class ServedVersions : public FileVersionList_proxy {
public:
    explicit ServedVersions(const OBID& id) : ORB_proxy(id, kPresent) {}
    FileVersion find(const Config& config, const VersionNumber& nr) override {
        const bool match = config == Config(servedId("Config", 30)) && nr.text() == String("1.2");
        return match ? FileVersion(servedId("FileVersion", 8)) : FileVersion();
    }
};

// The serving child: two files with their yes-or-no answers, a present and a gone file
// version, the version list above, an external file version whose own operations answer other
// values than its bases', an external link list without links, and one TCP listener. Never
// returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const File file(new ServedFile(servedId("File", 1)));
    file.get()->answer5 = 1;
    file.get()->answer6 = 0;
    const File other(servedId("File", 2));
    other.get()->answer5 = INT_MIN;
    other.get()->answer6 = INT_MAX;
    const FileVersion present(servedId("FileVersion", 4));
    present.get()->answer5 = Item::SystemScope;
    const FileVersion gone(servedId("FileVersion", 5));
    gone.get()->answer5 = Item::FileScope;
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const FileVersionList versions(new ServedVersions(servedId("FileVersionList", 6)));
    const ExternalFileVersion external(servedId("ExternalFileVersion", 3));
    ExternalFileVersion_proxy* e = external.get();
    e->answer1 = 12;
    e->answer2 = 13;
    e->answer4 = 14;
    e->Version_proxy::answer4 = -1;
    e->Version_proxy::answer5 = -1;
    e->FileVersion_proxy::answer4 = -1;
    const ExternalLinkList links(servedId("ExternalLinkList", 7));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class FileLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The int a row without arguments answers, or INT_MIN + 1 when the call failed.
    static int intOf(const OBID& target, const ORB_ClassInfo& cls, methId_t method) {
        ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
        result.value = 99;
        ORB_AbstractArgument* list[] = {&result, nullptr};
        return invoke(target, cls, method, list) == 0 ? result.value : INT_MIN + 1;
    }
};

TEST_F(FileLoopbackTest, TheSeparatorE9ArrivesUnchangedWhetherSentNegativeOrAsItsByte) {
    // This process's character argument writes ff ff ff e9.
    ORB_StringValuedArg name(ORB_AbstractArgument::kOutput);
    ORB_ValuedArg<char> separator(ORB_AbstractArgument::kInput);
    separator.value = static_cast<char>(0xE9);
    ORB_AbstractArgument* asChar[] = {&name, &separator, nullptr};
    ASSERT_EQ(invoke(servedId("File", 1), File_classInfo, 2, asChar), 0);
    ASSERT_EQ(name.value.length(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(name.value.chars()[4]), 0xE9);
    EXPECT_EQ(String(name.value.chars(), 4), String("Pump"));

    // A peer whose char is unsigned writes 00 00 00 e9.
    ORB_StringValuedArg again(ORB_AbstractArgument::kOutput);
    ORB_IntValuedArg peers(ORB_AbstractArgument::kInput);
    peers.value = 0xE9;
    ORB_AbstractArgument* asInt[] = {&again, &peers, nullptr};
    ASSERT_EQ(invoke(servedId("File", 1), File_classInfo, 2, asInt), 0);
    EXPECT_EQ(again.value, name.value);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(FileLoopbackTest, TheYesOrNoAnswersPassTheirIntsThrough) {
    EXPECT_EQ(intOf(servedId("File", 1), File_classInfo, 5), 1);
    EXPECT_EQ(intOf(servedId("File", 1), File_classInfo, 6), 0);
    EXPECT_EQ(intOf(servedId("File", 2), File_classInfo, 5), INT_MIN);
    EXPECT_EQ(intOf(servedId("File", 2), File_classInfo, 6), INT_MAX);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(FileLoopbackTest, TheRepeatedBaseRowsOnAnExternalFileVersionReachItsOwnOperations) {
    ORB_IntValuedArg frozen(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg comments(ORB_AbstractArgument::kInput);
    comments.value = "done";
    ORB_AbstractArgument* freeze[] = {&frozen, &comments, nullptr};
    ASSERT_EQ(invoke(servedId("ExternalFileVersion", 3), Version_classInfo, 4, freeze), 0);
    EXPECT_EQ(frozen.value, 12);
    EXPECT_EQ(intOf(servedId("ExternalFileVersion", 3), Version_classInfo, 5), 13);

    ORB_IntValuedArg copied(ORB_AbstractArgument::kOutput);
    ORB_FileVersionValuedArg from(ORB_AbstractArgument::kInput);
    from.value = FileVersion(servedId("FileVersion", 4));
    ORB_AbstractArgument* copy[] = {&copied, &from, nullptr};
    ASSERT_EQ(invoke(servedId("ExternalFileVersion", 3), FileVersion_classInfo, 4, copy), 0);
    EXPECT_EQ(copied.value, 14);
    // Under its own name the same operations answer the same.
    ASSERT_EQ(invoke(servedId("ExternalFileVersion", 3), ExternalFileVersion_classInfo, 1, freeze), 0);
    EXPECT_EQ(frozen.value, 12);
    from.value = FileVersion();
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(FileLoopbackTest, TheInitialScopeArrivesAndAGoneTargetsIsZero) {
    for (const uint32_t target : {4u, 5u}) {
        ORB_ValuedArg<Item::Scope> scope(ORB_AbstractArgument::kOutput);
        scope.value = Item::PhaseRefScope;
        ORB_AbstractArgument* list[] = {&scope, nullptr};
        ASSERT_EQ(invoke(servedId("FileVersion", target), FileVersion_classInfo, 5, list), 0) << target;
        EXPECT_EQ(static_cast<int>(scope.value), target == 4u ? 3 : 0) << target;
        errors().clear();
    }
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(FileLoopbackTest, AFindWithoutAMatchAnswersNil) {
    for (const char* number : {"1.2", "9.9"}) {
        ORB_FileVersionValuedArg found(ORB_AbstractArgument::kOutput);
        found.value = FileVersion(servedId("FileVersion", 4));
        ORB_ConfigValuedArg config(ORB_AbstractArgument::kInput);
        config.value = Config(servedId("Config", 30));
        ORB_ValuedArg<VersionNumber> nr(ORB_AbstractArgument::kInput);
        nr.value = VersionNumber(number);
        ORB_AbstractArgument* list[] = {&found, &config, &nr, nullptr};
        ASSERT_EQ(invoke(servedId("FileVersionList", 6), FileVersionList_classInfo, 1, list), 0) << number;
        const bool match = String(number) == String("1.2");
        EXPECT_EQ(found.value.isNull(), !match) << number;
        if (match) {
            EXPECT_EQ(found.value.get()->id(), servedId("FileVersion", 8));
        }
        found.value = FileVersion();
        config.value = Config();
    }

    ORB_ExternalLinkValuedArg link(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
    name.value = "spec";
    type.value = "doc";
    ORB_AbstractArgument* list[] = {&link, &name, &type, nullptr};
    ASSERT_EQ(invoke(servedId("ExternalLinkList", 7), ExternalLinkList_classInfo, 1, list), 0);
    EXPECT_TRUE(link.value.isNull());
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace file_loopback_test
