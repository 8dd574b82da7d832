// Rows of the custom file lists, the custom file versions and the merge link lists served
// between two processes over 127.0.0.1: a child registers the repository classes over their
// test implementations and serves them through the real TCP listener; this process calls
// through the real client transport. A version number sent with white space and 25 characters
// reaches the version list's find stripped and cut to 20, a name reaches the file list's find
// as sent; a gone custom file version's copy answers 0; the merge link list's find without a
// match and its rows on a gone target answer nil and the empty sequence, whatever an earlier
// call answered; a merge link list made here from an identifier is not yet fetched.
#include "tests/repository/testimpl/RepositoryLoopback.h"

#include "base/VersionNumber.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Request.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_Implementation.h"
#include "repository/MergeLinkList.h"
#include "repository/Registration.h"
#include "repository/testimpl/CustomFileList_proxy.h"
#include "repository/testimpl/CustomFileVersionList_proxy.h"
#include "repository/testimpl/CustomFileVersion_proxy.h"
#include "repository/testimpl/CustomFile_proxy.h"
#include "repository/testimpl/MergeLinkList_proxy.h"
#include "repository/testimpl/MergeLink_proxy.h"
#include "repository/vcustomfile.h"
#include "repository/vcustomfileversion.h"
#include "repository/vmergelink.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_loopback_test {

namespace {

constexpr long kServeSeconds = 20;

using repositorytest::servedId;

const char kName[] = "  Main\tMenu ";

// The child's file list: CustomFile 7 for the name exactly as sent and the type "tcl",
// CustomFile 8 for anything else.
class ServedFiles : public CustomFileList_proxy {
public:
    explicit ServedFiles(const OBID& id) : ORB_proxy(id, kPresent) {}
    CustomFile find(const String& name, const FileType& type) override {
        const bool asSent = name == String(kName) && type == String("tcl");
        return CustomFile(servedId("CustomFile", asSent ? 7 : 8));
    }
};

// The child's version list: CustomFileVersion 9 for the number "11.22.33.44.55.66.77",
// CustomFileVersion 10 for any other.
class ServedVersions : public CustomFileVersionList_proxy {
public:
    explicit ServedVersions(const OBID& id) : ORB_proxy(id, kPresent) {}
    CustomFileVersion find(const VersionNumber& nr) override {
        const bool stripped = nr.text() == String("11.22.33.44.55.66.77");
        return CustomFileVersion(servedId("CustomFileVersion", stripped ? 9 : 10));
    }
};

// The child's merge links into one version: MergeLink 15 comes from CustomFileVersion 11, from
// no other version.
class ServedMerges : public MergeLinkList_proxy {
public:
    explicit ServedMerges(const OBID& id) : ORB_proxy(id, kPresent) {}
    MergeLink find(const Version& from) override {
        const Version merged(servedId("CustomFileVersion", 11));
        return from == merged ? MergeLink(servedId("MergeLink", 15)) : MergeLink();
    }
};

// The serving child: the lists above, a present and a gone custom file version whose copies
// fail, a gone merge link list that would answer values, and one TCP listener. Never returns.
[[noreturn]] void serveInChild(int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    const CustomFileList files(new ServedFiles(servedId("CustomFileList", 1)));
    const CustomFileVersionList versions(new ServedVersions(servedId("CustomFileVersionList", 2)));
    const CustomFileVersion present(servedId("CustomFileVersion", 11));
    const CustomFileVersion gone(servedId("CustomFileVersion", 12));
    present.get()->answer4 = -1;
    gone.get()->answer4 = -1;
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const MergeLinkList merges(new ServedMerges(servedId("MergeLinkList", 13)));
    const MergeLinkList goneMerges(servedId("MergeLinkList", 14));
    for (MergeLinkList_proxy* list : {merges.get(), goneMerges.get()}) {
        list->answer1 = Version(servedId("CustomFileVersion", 11));
        *list->answer2.at(0, 1) = MergeLink(servedId("MergeLink", 15));
    }
    goneMerges.get()->answer3 = MergeLink(servedId("MergeLink", 15));
    goneMerges.get()->fetchState = ORB_proxy::kDeleted;
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    repository_destroyDispatchStatics();
    _exit(0);
}

class CustomFileLoopbackTest : public repositorytest::RepositoryLoopbackTest<serveInChild> {
protected:
    // Invokes row `method` of the class for the target with the argument list; 0 on success.
    static int invoke(const OBID& target, const ORB_ClassInfo& cls, methId_t method, ORB_AbstractArgument** list) {
        ORB_Args args(list, 0);
        ORB_Request request(target, cls, method, &args);
        return request.invoke(0);
    }

    // The merge link the list's row 3 answers for a version sent as `from`.
    static OBID mergeFrom(const OBID& list, const OBID& from) {
        ORB_ValuedObjArg<MergeLink> result(ORB_AbstractArgument::kOutput);
        ORB_ValuedObjArg<Version> version(ORB_AbstractArgument::kInput);
        version.value = Version(from);
        ORB_AbstractArgument* arguments[] = {&result, &version, nullptr};
        if (invoke(list, MergeLinkList_classInfo, 3, arguments) != 0) return servedId("Failed", 0);
        return result.value.isNull() ? OBID() : result.value.get()->id();
    }
};

TEST_F(CustomFileLoopbackTest, AVersionNumberArrivesStrippedAndCutANameAsSent) {
    // Both are written as plain strings, as any client may send them.
    ORB_CustomFileVersionValuedArg version(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg nr(ORB_AbstractArgument::kInput);
    nr.value = " 11.22.33 .44.55\t.66.77.88.9 ";
    ORB_AbstractArgument* byNumber[] = {&version, &nr, nullptr};
    ASSERT_EQ(invoke(servedId("CustomFileVersionList", 2), CustomFileVersionList_classInfo, 1, byNumber), 0);
    ASSERT_FALSE(version.value.isNull());
    EXPECT_EQ(version.value.get()->id(), servedId("CustomFileVersion", 9));

    ORB_CustomFileValuedArg file(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput), type(ORB_AbstractArgument::kInput);
    name.value = kName;
    type.value = "tcl";
    ORB_AbstractArgument* byName[] = {&file, &name, &type, nullptr};
    ASSERT_EQ(invoke(servedId("CustomFileList", 1), CustomFileList_classInfo, 1, byName), 0);
    ASSERT_FALSE(file.value.isNull());
    EXPECT_EQ(file.value.get()->id(), servedId("CustomFile", 7));
    EXPECT_EQ(errors().count(), 0);
    version.value = CustomFileVersion();
    file.value = CustomFile();
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(CustomFileLoopbackTest, TheCopyOfAGoneCustomFileVersionAnswersZero) {
    for (const uint32_t target : {11u, 12u}) {
        ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
        ORB_CustomFileVersionValuedArg other(ORB_AbstractArgument::kInput);
        other.value = CustomFileVersion(servedId("CustomFileVersion", 11));
        ORB_AbstractArgument* list[] = {&result, &other, nullptr};
        result.value = 7;
        ASSERT_EQ(invoke(servedId("CustomFileVersion", target), CustomFileVersion_classInfo, 4, list), 0);
        // The present version's copy fails; the gone one is never asked.
        EXPECT_EQ(result.value, target == 11u ? -1 : 0) << target;
        other.value = CustomFileVersion();
        errors().clear();
    }
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(CustomFileLoopbackTest, AFindWithoutAMatchAnswersTheNilIdentifier) {
    EXPECT_EQ(mergeFrom(servedId("MergeLinkList", 13), servedId("CustomFileVersion", 11)), servedId("MergeLink", 15));
    EXPECT_EQ(mergeFrom(servedId("MergeLinkList", 13), servedId("CustomFileVersion", 10)), OBID());
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(CustomFileLoopbackTest, AGoneMergeLinkListAnswersNilAndTheEmptySequence) {
    for (const uint32_t target : {13u, 14u}) {
        const bool gone = target == 14u;
        ORB_ValuedObjArg<Version> version(ORB_AbstractArgument::kOutput);
        ORB_AbstractArgument* asked[] = {&version, nullptr};
        ASSERT_EQ(invoke(servedId("MergeLinkList", target), MergeLinkList_classInfo, 1, asked), 0);
        EXPECT_EQ(version.value.isNull(), gone) << target;

        ORB_MergeLinkValuedSeqArg links(ORB_AbstractArgument::kOutput);
        ORB_AbstractArgument* listed[] = {&links, nullptr};
        ASSERT_EQ(invoke(servedId("MergeLinkList", target), MergeLinkList_classInfo, 2, listed), 0);
        EXPECT_EQ(links.value.length, gone ? 0 : 1) << target;

        // The gone list would answer MergeLink 15 for any version.
        const OBID found = mergeFrom(servedId("MergeLinkList", target), servedId("CustomFileVersion", 11));
        EXPECT_EQ(found, gone ? OBID() : servedId("MergeLink", 15)) << target;
        version.value = Version();
        links.value = ORB_Sequence<MergeLink>();
        errors().clear();
    }
    EXPECT_EQ(server_.stop(), 0);
}

TEST_F(CustomFileLoopbackTest, AMergeLinkListMadeFromAnIdentifierIsNotYetFetched) {
    const MergeLinkList list(servedId("MergeLinkList", 13));
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(list.get()->fetches, 0);
    EXPECT_EQ(server_.stop(), 0);
}

}  // namespace

}  // namespace custom_file_loopback_test
