// The rows of the custom files, the custom file versions, the level-custom-file links and the
// merge links served as the ORB serves them, over their test implementations: every row
// reaches its operation with its arguments in signature order; a custom file's name arrives as
// sent while a version number arrives without white space and cut to 20 characters; the link
// has row 0 only; gone targets answer the reset results, also where the merge link list's
// object marshallers keep their values between calls.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "base/VersionNumber.h"
#include "repository/testimpl/CustomFileList_proxy.h"
#include "repository/testimpl/CustomFileVersionList_proxy.h"
#include "repository/testimpl/CustomFileVersion_proxy.h"
#include "repository/testimpl/CustomFile_proxy.h"
#include "repository/testimpl/LevelCustomFileLinkList_proxy.h"
#include "repository/testimpl/MergeLinkList_proxy.h"
#include "repository/testimpl/MergeLink_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_calls_test {

namespace {

using namespace repositorytest;

// Adjacent literals join into one hex text, 8000000400000000. The second word is the sequence's
// count, 0; the first is the same head the four-byte int results below carry, so an int result of
// 0 has this very text too.
const char kEmptySequenceReply[] = "80000004" "00000000";

using CustomFileCallsTest = RepositoryTest;

// Each case names its object twice: the identifier addresses the request, as a client would, and
// the raw pointer reads back what the implementation recorded. The handles above the table must
// outlive the loop, since the cases hold only plain pointers taken from them.
TEST_F(CustomFileCallsTest, EveryRowReachesItsOwnOperation) {
    const CustomFile file(idOf("CustomFile", 1));
    const CustomFileList files(idOf("CustomFileList", 2));
    const CustomFileVersion version(idOf("CustomFileVersion", 3));
    const CustomFileVersionList versions(idOf("CustomFileVersionList", 4));
    const LevelCustomFileLinkList links(idOf("LevelCustomFileLinkList", 5));
    const MergeLink merge(idOf("MergeLink", 6));
    const MergeLinkList merges(idOf("MergeLinkList", 7));
    const Inputs none;
    const Inputs nameAndType = [](ORB_ostream& s) { s << String("cfg") << String("tcl"); };
    // Shared by three rows: CustomFileVersion 4, LevelCustomFileLinkList 2 and MergeLinkList 3.
    // Object 8 differs from every target, so an argument mixed up with the target would show in
    // the checks after the loop.
    const Inputs aVersion = [](ORB_ostream& s) { s << CustomFileVersion(idOf("CustomFileVersion", 8)); };
    struct Case {
        TestImplementation* object;
        const char* className;
        methId_t row;
        const OBID target;
        Inputs inputs;
    } cases[] = {
        {file.get(), "CustomFile", 1, idOf("CustomFile", 1), none},
        {files.get(), "CustomFileList", 1, idOf("CustomFileList", 2), nameAndType},
        {version.get(), "CustomFileVersion", 1, idOf("CustomFileVersion", 3), none},
        {version.get(), "CustomFileVersion", 2, idOf("CustomFileVersion", 3), none},
        {version.get(), "CustomFileVersion", 3, idOf("CustomFileVersion", 3), none},
        {version.get(), "CustomFileVersion", 4, idOf("CustomFileVersion", 3), aVersion},
        {versions.get(), "CustomFileVersionList", 1, idOf("CustomFileVersionList", 4),
         [](ORB_ostream& s) { s << String("1.2"); }},
        {links.get(), "LevelCustomFileLinkList", 1, idOf("LevelCustomFileLinkList", 5), none},
        {links.get(), "LevelCustomFileLinkList", 2, idOf("LevelCustomFileLinkList", 5), aVersion},
        {links.get(), "LevelCustomFileLinkList", 3, idOf("LevelCustomFileLinkList", 5),
         [](ORB_ostream& s) { s << CustomFile(idOf("CustomFile", 1)); }},
        {links.get(), "LevelCustomFileLinkList", 4, idOf("LevelCustomFileLinkList", 5), nameAndType},
        {merge.get(), "MergeLink", 1, idOf("MergeLink", 6), none},
        {merge.get(), "MergeLink", 2, idOf("MergeLink", 6), none},
        {merges.get(), "MergeLinkList", 1, idOf("MergeLinkList", 7), none},
        {merges.get(), "MergeLinkList", 2, idOf("MergeLinkList", 7), none},
        {merges.get(), "MergeLinkList", 3, idOf("MergeLinkList", 7), aVersion},
    };
    for (const Case& k : cases) {
        // One object serves several cases, CustomFileVersion 3 four of them, so without this the
        // second case would find two entries. Only the common list is emptied; the checks after
        // the loop still read the arguments from the numbered lists, such as calls4, where index 0
        // is the one call of that row.
        k.object->calls.clear();
        const Reply reply = call(k.className, k.row, k.target, k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.className << " " << k.row;
        // Comparing the whole list catches a row bound to a neighbouring operation, a call made
        // twice and a call that never arrived. It relies on operations being recorded under the
        // number of their row.
        EXPECT_EQ(k.object->calls, (std::vector<Call>{{k.className, static_cast<int>(k.row)}}))
            << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
    }
    // The handle arguments arrive as the objects sent.
    EXPECT_EQ(version.get()->calls4[0].other, CustomFileVersion(idOf("CustomFileVersion", 8)));
    EXPECT_EQ(links.get()->calls2[0].version, CustomFileVersion(idOf("CustomFileVersion", 8)));
    EXPECT_EQ(links.get()->calls3[0].file, file);
    EXPECT_EQ(links.get()->calls4[0].name, String("cfg"));
    EXPECT_EQ(links.get()->calls4[0].type, String("tcl"));
    // The argument was sent as a custom file version but is recorded as a version handle. The cast
    // moves the pointer to the object's Version_proxy part, so both sides point at the same base
    // of the same object.
    EXPECT_EQ(merges.get()->calls3[0].from.get(), static_cast<Version_proxy*>(
                                                       CustomFileVersion(idOf("CustomFileVersion", 8)).get()));
    // The link itself has row 0 only.
    EXPECT_NE(ORB_dispatchFunction("LevelCustomFileLink", 0), nullptr);
    EXPECT_EQ(ORB_dispatchFunction("LevelCustomFileLink", 1), nullptr);
}

// The two halves use the same kind of input, plain strings with blanks and a tab, so the
// difference in what arrives comes from the parameter types of the two operations and not from
// what was sent.
TEST_F(CustomFileCallsTest, ANameArrivesAsSentAVersionNumberWithoutWhiteSpaceAndCutTo20) {
    const CustomFileList files(idOf("CustomFileList", 10));
    files.get()->answer1 = CustomFile(idOf("CustomFile", 11));
    const Reply found = call("CustomFileList", 1, idOf("CustomFileList", 10),
                             [](ORB_ostream& s) { s << String("  Main\tMenu ") << String(" tcl"); });
    EXPECT_EQ(replied(found), idOf("CustomFile", 11));
    ASSERT_EQ(files.get()->calls1.size(), 1u);
    EXPECT_EQ(files.get()->calls1[0].name, String("  Main\tMenu "));
    EXPECT_EQ(files.get()->calls1[0].type, String(" tcl"));

    // 25 characters and white space, written as the plain string a client may send.
    const CustomFileVersionList versions(idOf("CustomFileVersionList", 12));
    versions.get()->answer1 = CustomFileVersion(idOf("CustomFileVersion", 13));
    const Reply version = call("CustomFileVersionList", 1, idOf("CustomFileVersionList", 12),
                               [](ORB_ostream& s) { s << String(" 11.22.33 .44.55\t.66.77.88.9 "); });
    EXPECT_EQ(replied(version), idOf("CustomFileVersion", 13));
    ASSERT_EQ(versions.get()->calls1.size(), 1u);
    // Without white space the text is 11.22.33.44.55.66.77.88.9, 25 characters; the first 20 end
    // after 77. The order matters: cutting the raw text first would keep the two blanks and the
    // tab among the 20 and leave only 11.22.33.44.55.66.
    EXPECT_EQ(versions.get()->calls1[0].nr.text(), String("11.22.33.44.55.66.77"));
}

TEST_F(CustomFileCallsTest, AGoneTargetAnswersTheResetResult) {
    // Each gone object would answer a value if it were called; present twins answer it first, so
    // the result holds that value before each reset.
    const CustomFileVersion present(idOf("CustomFileVersion", 20));
    const CustomFileVersion gone(idOf("CustomFileVersion", 21));
    // Both twins get the same answers, so a difference between their replies can come only from
    // the fetch state set below.
    for (CustomFileVersion_proxy* v : {present.get(), gone.get()}) {
        v->answer4 = -1;
        *v->answer3.at(0, 1) = CustomFileVersion(idOf("CustomFileVersion", 22));
    }
    // The state is set through get(), which hands out the object without fetching it, whereas the
    // arrow operator fetches on access.
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const Inputs other = [](ORB_ostream& s) { s << CustomFileVersion(idOf("CustomFileVersion", 22)); };
    // The answer -1 is ffffffff on the wire, which can't be mistaken for the reset value 0
    // expected from the gone twin next. Swapping the two calls would weaken the test, as a result
    // never set before could pass for one that was reset.
    EXPECT_EQ(call("CustomFileVersion", 4, idOf("CustomFileVersion", 20), other).body, "80000004" "ffffffff");
    const Reply copied = call("CustomFileVersion", 4, idOf("CustomFileVersion", 21), other);
    EXPECT_EQ(copied.body, "80000004" "00000000");
    // The gone target is reported as an error on the serving side, yet the reply still carries a
    // complete result body.
    EXPECT_EQ(copied.errors, std::vector<int>{120064});
    errors().clear();
    // The present twin answers one version, so its reply must differ from the empty one; this
    // proves the sequence held an element before the gone twin is asked.
    EXPECT_NE(call("CustomFileVersion", 3, idOf("CustomFileVersion", 20)).body, kEmptySequenceReply);
    EXPECT_EQ(call("CustomFileVersion", 3, idOf("CustomFileVersion", 21)).body, kEmptySequenceReply);
    // The zero and the empty sequence came from the reset alone: the implementation, which would
    // have answered -1 and one version, was not entered.
    EXPECT_TRUE(gone.get()->calls.empty());
    errors().clear();

    const CustomFileVersionList presentList(idOf("CustomFileVersionList", 23));
    const CustomFileVersionList goneList(idOf("CustomFileVersionList", 24));
    presentList.get()->answer1 = goneList.get()->answer1 = CustomFileVersion(idOf("CustomFileVersion", 22));
    goneList.get()->fetchState = ORB_proxy::kDeleted;
    const Inputs nr = [](ORB_ostream& s) { s << String("1.1"); };
    EXPECT_EQ(replied(call("CustomFileVersionList", 1, idOf("CustomFileVersionList", 23), nr)),
              idOf("CustomFileVersion", 22));
    EXPECT_EQ(call("CustomFileVersionList", 1, idOf("CustomFileVersionList", 24), nr).body, kNilReply);
    EXPECT_TRUE(goneList.get()->calls.empty());
}

// The three rows cover an object result, a sequence and an object result found by an argument. In
// each pair the present list fills the result and the gone list follows at once, so a value left
// over from the first call would appear in the second reply.
TEST_F(CustomFileCallsTest, TheMergeLinkListSetsItsKeptObjectResultsToNullBeforeEachRequest) {
    const MergeLinkList present(idOf("MergeLinkList", 30));
    const MergeLinkList gone(idOf("MergeLinkList", 31));
    for (MergeLinkList_proxy* l : {present.get(), gone.get()}) {
        l->answer1 = Version(idOf("CustomFileVersion", 32));
        *l->answer2.at(0, 1) = MergeLink(idOf("MergeLink", 33));
        l->answer3 = MergeLink(idOf("MergeLink", 33));
    }
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // Sent here as a version handle, unlike the custom file version handle in the row test above;
    // the identifier still names a CustomFileVersion, which the last check relies on.
    const Inputs from = [](ORB_ostream& s) { s << Version(idOf("CustomFileVersion", 34)); };

    EXPECT_EQ(replied(call("MergeLinkList", 1, idOf("MergeLinkList", 30))), idOf("CustomFileVersion", 32));
    EXPECT_EQ(call("MergeLinkList", 1, idOf("MergeLinkList", 31)).body, kNilReply);
    EXPECT_NE(call("MergeLinkList", 2, idOf("MergeLinkList", 30)).body, kEmptySequenceReply);
    EXPECT_EQ(call("MergeLinkList", 2, idOf("MergeLinkList", 31)).body, kEmptySequenceReply);
    EXPECT_EQ(replied(call("MergeLinkList", 3, idOf("MergeLinkList", 30), from)), idOf("MergeLink", 33));
    EXPECT_EQ(call("MergeLinkList", 3, idOf("MergeLinkList", 31), from).body, kNilReply);
    // Both lists were given identical answers, so nil and empty replies would also fail to appear
    // if the gone list had been called; this check shows directly that it was not.
    EXPECT_TRUE(gone.get()->calls.empty());
    errors().clear();

    // A find without a match: the null merge link, written as the nil identifier.
    present.get()->answer3 = MergeLink();
    // Here the operation does run and itself returns null, so nil must come from the answer and
    // not from a skipped call.
    EXPECT_EQ(call("MergeLinkList", 3, idOf("MergeLinkList", 30), from).body, kNilReply);
    // Two calls, not three: the first find and this one reached the present list, while the
    // request between them went to the gone list. Index 1 below is therefore the find without a
    // match.
    ASSERT_EQ(present.get()->calls3.size(), 2u);
    EXPECT_EQ(present.get()->calls3[1].from.get(),
              static_cast<Version_proxy*>(CustomFileVersion(idOf("CustomFileVersion", 34)).get()));
}

}  // namespace

}  // namespace custom_file_calls_test
