// The rows of the files, file lists, file selectors, file property references, file versions,
// file version lists, external file versions, external links and external link lists served as
// the ORB serves them, over their test implementations: every row reaches its operation with
// its arguments in signature order; the separator arrives as the low byte of the int sent; on
// an external file version the version and file version rows its table repeats reach its own
// operations; ints pass through unchanged, by value; a version number arrives stripped and cut
// to 20, a path as its three strings; gone targets answer the reset results; a find without a
// match answers nil.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "repository/testimpl/ExternalFileVersion_proxy.h"
#include "repository/testimpl/ExternalLinkList_proxy.h"
#include "repository/testimpl/ExternalLink_proxy.h"
#include "repository/testimpl/FileList_proxy.h"
#include "repository/testimpl/FilePropertyReference_proxy.h"
#include "repository/testimpl/FileSelector_proxy.h"
#include "repository/testimpl/FileVersionList_proxy.h"
#include "repository/testimpl/FileVersion_proxy.h"
#include "repository/testimpl/File_proxy.h"

#include <climits>
#include <cstdio>
#include <iterator>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_calls_test {

namespace {

using namespace repositorytest;

// The ints the by-value rows must pass on unchanged.
const int kInts[] = {INT_MIN, -1, 0, 1, 2, 7, INT_MAX};

const Inputs none;
// Sent both for row 1 of "ExternalFileVersion" and for row 4 of "Version", which on an external
// file version ends in the same operation. A change of the text "done" must be followed in the
// checks on calls1.
const Inputs comments = [](ORB_ostream& s) { s << String("done"); };
const Inputs aFileVersion = [](ORB_ostream& s) { s << FileVersion(idOf("FileVersion", 40)); };
const Inputs aContext = [](ORB_ostream& s) { s << ConfigVersion(idOf("ConfigVersion", 31)); };
// The order is that of the signature: the name goes first, then the type. Swapping the two would
// make calls1 of the file list hold "c" as the name.
const Inputs nameAndType = [](ORB_ostream& s) { s << String("main") << String("c"); };

using FileCallsTest = RepositoryTest;

// Works in two stages. The loop calls each row once and checks which operation was recorded; the
// block after it reads the arguments that the operations kept in their numbered lists. Index 0 is
// right there because every object is new to this test and each of its rows is called just once.
TEST_F(FileCallsTest, EveryRowReachesItsOwnOperation) {
    const File file(idOf("File", 1));
    const FileList files(idOf("FileList", 2));
    const FileSelector selector(idOf("FileSelector", 3));
    const FilePropertyReference reference(idOf("FilePropertyReference", 4));
    const FileVersion version(idOf("FileVersion", 5));
    const FileVersionList versions(idOf("FileVersionList", 6));
    const ExternalFileVersion external(idOf("ExternalFileVersion", 7));
    const ExternalLink link(idOf("ExternalLink", 8));
    const ExternalLinkList links(idOf("ExternalLinkList", 9));
    // One call and the object that must record it. The object and the target are given separately,
    // the one as the implementation whose record is read, the other as the identifier the call is
    // sent to, so a row passes only if the identifier leads back to that same implementation.
    struct Case {
        TestImplementation* object;
        const char* className;
        methId_t row;
        const OBID target;
        // Writes the arguments into the request. The stream has no names or positions of its own,
        // so the order of the output operators is the order in which the row reads them.
        Inputs inputs;
    } cases[] = {
        {file.get(), "File", 1, idOf("File", 1), none},
        {file.get(), "File", 2, idOf("File", 1), [](ORB_ostream& s) { s << '/'; }},
        {file.get(), "File", 3, idOf("File", 1), [](ORB_ostream& s) { s << Config(idOf("Config", 30)); }},
        {file.get(), "File", 4, idOf("File", 1), aContext},
        {file.get(), "File", 5, idOf("File", 1), none},
        {file.get(), "File", 6, idOf("File", 1), none},
        {files.get(), "FileList", 1, idOf("FileList", 2), nameAndType},
        {files.get(), "FileList", 2, idOf("FileList", 2),
         [](ORB_ostream& s) { s << Item(idOf("Item", 14)) << String("c"); }},
        {selector.get(), "FileSelector", 1, idOf("FileSelector", 3), none},
        {selector.get(), "FileSelector", 2, idOf("FileSelector", 3),
         [](ORB_ostream& s) { s << WorkItem(idOf("WorkItem", 32)) << SystemVersion(idOf("SystemVersion", 21)); }},
        {reference.get(), "FilePropertyReference", 1, idOf("FilePropertyReference", 4), aContext},
        {reference.get(), "FilePropertyReference", 2, idOf("FilePropertyReference", 4),
         [](ORB_ostream& s) { s << 1 << ConfigVersion(idOf("ConfigVersion", 31)); }},
        {reference.get(), "FilePropertyReference", 3, idOf("FilePropertyReference", 4), aFileVersion},
        {version.get(), "FileVersion", 1, idOf("FileVersion", 5), none},
        {version.get(), "FileVersion", 2, idOf("FileVersion", 5), none},
        {version.get(), "FileVersion", 3, idOf("FileVersion", 5), none},
        {version.get(), "FileVersion", 4, idOf("FileVersion", 5), aFileVersion},
        {version.get(), "FileVersion", 5, idOf("FileVersion", 5), none},
        {versions.get(), "FileVersionList", 1, idOf("FileVersionList", 6),
         [](ORB_ostream& s) { s << Config(idOf("Config", 30)) << String("1.2"); }},
        {external.get(), "ExternalFileVersion", 1, idOf("ExternalFileVersion", 7), comments},
        {external.get(), "ExternalFileVersion", 2, idOf("ExternalFileVersion", 7), none},
        {external.get(), "ExternalFileVersion", 3, idOf("ExternalFileVersion", 7), none},
        {external.get(), "ExternalFileVersion", 4, idOf("ExternalFileVersion", 7), aFileVersion},
        {link.get(), "ExternalLink", 1, idOf("ExternalLink", 8),
         [](ORB_ostream& s) { s << String("/ext/docs") << String("spec") << String("pdf"); }},
        {link.get(), "ExternalLink", 2, idOf("ExternalLink", 8), [](ORB_ostream& s) { s << String("manual"); }},
        {links.get(), "ExternalLinkList", 1, idOf("ExternalLinkList", 9),
         [](ORB_ostream& s) { s << String("spec") << String("doc"); }},
    };
    for (const Case& k : cases) {
        // An object with several rows appears in several cases, and its record grows with each
        // call. Without this, File row 2 would be compared with the two entries for rows 1 and 2.
        // Only the common record is emptied; the arguments in calls1, calls2 and so on stay for
        // the checks after the loop.
        k.object->calls.clear();
        const Reply reply = call(k.className, k.row, k.target, k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.className << " " << k.row;
        // The parentheses around the vector are needed: the preprocessor does not treat braces as
        // grouping, so the comma between class name and row would otherwise split the macro's
        // argument. Comparing the whole vector also catches an operation that is reached twice or
        // a second one reached along the way.
        EXPECT_EQ(k.object->calls, (std::vector<Call>{{k.className, static_cast<int>(k.row)}}))
            << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
    }
    // The arguments arrive as sent, in signature order.
    EXPECT_EQ(file.get()->calls2[0].separator, '/');
    EXPECT_EQ(file.get()->calls3[0].config, Config(idOf("Config", 30)));
    EXPECT_EQ(file.get()->calls4[0].context, ConfigVersion(idOf("ConfigVersion", 31)));
    EXPECT_EQ(files.get()->calls1[0].name, String("main"));
    EXPECT_EQ(files.get()->calls1[0].type, String("c"));
    EXPECT_EQ(files.get()->calls2[0].item, Item(idOf("Item", 14)));
    EXPECT_EQ(files.get()->calls2[0].type, String("c"));
    // Compares the objects behind the handles, not the handles: a handle made anew from the same
    // identifier has to lead to the very object that arrived.
    EXPECT_EQ(selector.get()->calls2[0].workItem.get(), WorkItem(idOf("WorkItem", 32)).get());
    EXPECT_EQ(selector.get()->calls2[0].systemVersion.get(), SystemVersion(idOf("SystemVersion", 21)).get());
    EXPECT_EQ(reference.get()->calls1[0].ctx, ConfigVersion(idOf("ConfigVersion", 31)));
    // Row 2 sends the status before the context, so a 1 here and the right context in the next
    // line together show that the two were read in that order.
    EXPECT_EQ(static_cast<int>(reference.get()->calls2[0].newStatus), 1);
    EXPECT_EQ(reference.get()->calls2[0].ctx, ConfigVersion(idOf("ConfigVersion", 31)));
    EXPECT_EQ(reference.get()->calls3[0].version, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(version.get()->calls4[0].other, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(versions.get()->calls1[0].config, Config(idOf("Config", 30)));
    // Sent as a plain string and received as a version number, hence the comparison through its
    // text.
    EXPECT_EQ(versions.get()->calls1[0].nr.text(), String("1.2"));
    EXPECT_EQ(external.get()->calls1[0].comments, String("done"));
    EXPECT_EQ(external.get()->calls4[0].other, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(link.get()->calls1[0].newPath, PathName("/ext/docs", "spec", "pdf"));
    EXPECT_EQ(link.get()->calls2[0].newName, String("manual"));
    EXPECT_EQ(links.get()->calls1[0].name, String("spec"));
    EXPECT_EQ(links.get()->calls1[0].type, String("doc"));
}

// Sends whole ints where the table of all rows sends a character, so that the upper bytes can
// differ while the low byte is what counts: -23 is 0xFFFFFFE9 and gives 0xE9, and 0x13a loses its
// 0x100 and gives 0x3a, the colon.
TEST_F(FileCallsTest, TheSeparatorArrivesAsTheLowByteOfTheIntSent) {
    const File file(idOf("File", 10));
    File_proxy* f = file.get();
    // The answer is fixed and does not depend on the separator, so all four replies are the same.
    // Its 10 characters appear as the length 0000000a, then the 10 bytes, then two zero bytes that
    // fill them up to 12; with the 4 bytes of the length that makes 16, the 0x10 in the first
    // word.
    f->answer2 = "Pump/Valve";
    // -23 as a signed char sends it, 233 as a peer with an unsigned char may: both are 0xE9.
    for (const int sent : {-23, 233, 0x2f, 0x13a}) {
        const Reply reply = call("File", 2, idOf("File", 10), [=](ORB_ostream& s) { s << sent; });
        EXPECT_EQ(reply.body, "80000010" "0000000a" "50756d702f56616c76650000") << sent;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << sent;
    }
    // Each of the four ints must have left one entry, in the order sent. The assertion stops the
    // test before the indexed reads below could run past the end.
    ASSERT_EQ(f->calls2.size(), 4u);
    // The cast makes the check independent of the platform's char. Where char is signed, the byte
    // 0xE9 is promoted to -23 and would not equal the int 0xE9, which is 233.
    EXPECT_EQ(static_cast<unsigned char>(f->calls2[0].separator), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(f->calls2[1].separator), 0xE9);
    EXPECT_EQ(f->calls2[2].separator, '/');
    EXPECT_EQ(f->calls2[3].separator, ':');
}

// Calls one object under three class names and compares the operation recorded with the one
// expected. The row numbers of the classes are independent of each other: row 4 of "Version" and
// row 1 of "ExternalFileVersion" are one operation, as are row 4 of "FileVersion" and row 4 of
// "ExternalFileVersion".
TEST_F(FileCallsTest, OnAnExternalFileVersionTheRepeatedBaseRowsReachItsOwnOperations) {
    const ExternalFileVersion version(idOf("ExternalFileVersion", 11));
    ExternalFileVersion_proxy* v = version.get();
    struct Case {
        const char* className;
        methId_t row;
        Inputs inputs;
        // The operation that must be recorded, which may carry another class name and row number
        // than the call itself.
        Call reached;
    } cases[] = {
        {"Version", 4, comments, {"ExternalFileVersion", 1}},
        {"Version", 5, none, {"ExternalFileVersion", 2}},
        {"FileVersion", 4, aFileVersion, {"ExternalFileVersion", 4}},
        {"ExternalFileVersion", 1, comments, {"ExternalFileVersion", 1}},
        {"ExternalFileVersion", 3, none, {"ExternalFileVersion", 3}},
        // Rows the external file version does not repeat stay with the bases.
        {"Version", 6, none, {"Version", 6}},
        {"Version", 8, none, {"Version", 8}},
        {"FileVersion", 1, none, {"FileVersion", 1}},
        {"FileVersion", 5, none, {"FileVersion", 5}},
    };
    // The two possible sources of the freeze result get different values, -1 here and 4 in the
    // version part, so the reply tells which of them answered.
    v->answer1 = -1;
    v->Version_proxy::answer4 = 4;
    for (const Case& k : cases) {
        v->calls.clear();
        const Reply reply = call(k.className, k.row, idOf("ExternalFileVersion", 11), k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.className << " " << k.row;
        EXPECT_EQ(v->calls, std::vector<Call>{k.reached}) << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
        // The freeze under "Version" answers the external file version's result.
        if (std::string(k.className) == "Version" && k.row == 4) {
            EXPECT_EQ(reply.body, intReply(-1));
        }
    }
    // Two calls, one under "Version" row 4 and one under "ExternalFileVersion" row 1, since the
    // loop empties only the common record and not calls1.
    ASSERT_EQ(v->calls1.size(), 2u);
    EXPECT_EQ(v->calls1[0].comments, String("done"));
    EXPECT_EQ(v->calls4[0].other, FileVersion(idOf("FileVersion", 40)));
    // The version and file version parts keep argument lists of their own. That these are empty
    // shows that the base operations did not run in addition to the external file version's own.
    EXPECT_TRUE(v->Version_proxy::calls4.empty());
    EXPECT_TRUE(v->Version_proxy::calls5.empty());
    EXPECT_TRUE(v->FileVersion_proxy::calls4.empty());
}

// Every value goes through the reply of three rows, and through the status argument of one of them
// as well, so both directions are covered. The extremes INT_MIN and INT_MAX would show a
// narrowing, and 2, 7 and -1 a reduction to 0 or 1.
TEST_F(FileCallsTest, TheYesOrNoAnswersAndTheStatusPassTheIntThroughByValue) {
    const File file(idOf("File", 12));
    const FilePropertyReference reference(idOf("FilePropertyReference", 13));
    for (const int value : kInts) {
        file.get()->answer5 = value;
        file.get()->answer6 = value;
        EXPECT_EQ(call("File", 5, idOf("File", 12)).body, intReply(value));
        EXPECT_EQ(call("File", 6, idOf("File", 12)).body, intReply(value));
        reference.get()->answer2 = value;
        EXPECT_EQ(call("FilePropertyReference", 2, idOf("FilePropertyReference", 13),
                       [=](ORB_ostream& s) { s << value << ConfigVersion(idOf("ConfigVersion", 31)); })
                      .body,
                  intReply(value));
    }
    // The status row is called once for each value and its list is not emptied in between, so
    // entry i belongs to kInts[i].
    const size_t n = std::size(kInts);
    ASSERT_EQ(reference.get()->calls2.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(static_cast<int>(reference.get()->calls2[i].newStatus), kInts[i]);
}

// The scope is sent as its number: FileScope gives the word 00000004. For the deleted object the
// row answers zero and reports 120064 without calling the operation, so the PhaseScope stored in
// it is not what comes back.
TEST_F(FileCallsTest, TheInitialScopeTravelsAsFourBytesAndAGoneTargetsIsZero) {
    const FileVersion present(idOf("FileVersion", 14));
    present.get()->answer5 = Item::FileScope;
    EXPECT_EQ(call("FileVersion", 5, idOf("FileVersion", 14)).body, "80000004" "00000004");

    const FileVersion gone(idOf("FileVersion", 15));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    gone.get()->answer5 = Item::PhaseScope;
    const Reply reply = call("FileVersion", 5, idOf("FileVersion", 15));
    EXPECT_EQ(reply.body, kIntZero);
    EXPECT_EQ(reply.errors, std::vector<int>{120064});
    EXPECT_TRUE(gone.get()->calls.empty());
}

// The blanks and the tab go first and the cut to 20 comes after. The stripped text is
// 11.22.33.44.55.66.77.88.9, whose first 20 characters end with 77. Cutting first would count the
// two blanks and the tab among the 20 and leave only 11.22.33.44.55.66.
TEST_F(FileCallsTest, AVersionNumberArrivesStrippedAndCutAPathAsItsThreeStrings) {
    const FileVersionList versions(idOf("FileVersionList", 16));
    versions.get()->answer1 = FileVersion(idOf("FileVersion", 17));
    const Reply found = call("FileVersionList", 1, idOf("FileVersionList", 16), [](ORB_ostream& s) {
        s << Config(idOf("Config", 30)) << String(" 11.22.33 .44.55\t.66.77.88.9 ");
    });
    EXPECT_EQ(replied(found), idOf("FileVersion", 17));
    ASSERT_EQ(versions.get()->calls1.size(), 1u);
    EXPECT_EQ(versions.get()->calls1[0].nr.text(), String("11.22.33.44.55.66.77"));

    const ExternalLink link(idOf("ExternalLink", 18));
    link.get()->answer1 = -1;
    const Reply changed = call("ExternalLink", 1, idOf("ExternalLink", 18),
                               [](ORB_ostream& s) { s << String("/ext/docs") << String("README") << String(""); });
    // The stored answer -1 comes back, so an empty extension does not keep the row from reaching
    // its operation.
    EXPECT_EQ(changed.body, intReply(-1));
    ASSERT_EQ(link.get()->calls1.size(), 1u);
    EXPECT_EQ(link.get()->calls1[0].newPath, PathName("/ext/docs", "README", ""));
    EXPECT_EQ(link.get()->calls1[0].newPath.ext(), String());
}

// No answer is stored in the three lists, so their operations return the handle they start with.
// The names sent are not searched for by this test's setup; what is checked is how a null result
// travels.
TEST_F(FileCallsTest, AFindWithoutAMatchAnswersNil) {
    const FileVersionList versions(idOf("FileVersionList", 19));
    const FileList files(idOf("FileList", 20));
    const ExternalLinkList links(idOf("ExternalLinkList", 21));
    EXPECT_EQ(call("FileVersionList", 1, idOf("FileVersionList", 19),
                   [](ORB_ostream& s) { s << Config(idOf("Config", 30)) << String("9.9"); })
                  .body,
              kNilReply);
    EXPECT_EQ(call("FileList", 1, idOf("FileList", 20), nameAndType).body, kNilReply);
    EXPECT_EQ(call("ExternalLinkList", 1, idOf("ExternalLinkList", 21),
                   [](ORB_ostream& s) { s << String("none") << String("doc"); })
                  .body,
              kNilReply);
    // A deleted target also answers nil to a find, so the reply alone proves little. One recorded
    // call for each list shows that here the nil came from the operation.
    EXPECT_EQ(versions.get()->calls1.size(), 1u);
    EXPECT_EQ(files.get()->calls1.size(), 1u);
    EXPECT_EQ(links.get()->calls1.size(), 1u);
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// The two nil references must still be sent, as the row reads both. One file version is stored as
// the answer, so a reply other than the empty sequence shows that the operation ran and its result
// was kept despite the nil arguments.
TEST_F(FileCallsTest, ASelectorsNilArgumentsArriveAsNullHandles) {
    const FileSelector selector(idOf("FileSelector", 22));
    *selector.get()->answer2.at(0, 1) = FileVersion(idOf("FileVersion", 23));
    const Reply reply = call("FileSelector", 2, idOf("FileSelector", 22),
                             [](ORB_ostream& s) { s << WorkItem() << SystemVersion(); });
    EXPECT_NE(reply.body, kEmptySequence);
    ASSERT_EQ(selector.get()->calls2.size(), 1u);
    EXPECT_TRUE(selector.get()->calls2[0].workItem.isNull());
    EXPECT_TRUE(selector.get()->calls2[0].systemVersion.isNull());
}

TEST_F(FileCallsTest, AGoneTargetAnswersTheResetResult) {
    // Each gone object would answer a value if it were called; present twins answer it first, so
    // the result holds that value before each reset.
    const File present(idOf("File", 24));
    const File gone(idOf("File", 25));
    // Both files get the same answers, so the state set afterwards on one of them is the only
    // difference that can explain different replies.
    for (File_proxy* f : {present.get(), gone.get()}) {
        *f->answer1.at(0, 1) = FileVersion(idOf("FileVersion", 26));
        f->answer2 = "Pump";
        *f->answer3.at(0, 1) = FileVersion(idOf("FileVersion", 26));
        f->answer4 = FileVersion(idOf("FileVersion", 26));
        f->answer5 = 1;
        f->answer6 = 1;
    }
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // Indexed by row - 1, like the expected resets below; the two tables must stay in step with
    // each other and with the rows 1 to 6. Row 2, for example, takes the separator '.' from entry
    // 1 and resets to the empty string.
    const Inputs inputs[] = {none, [](ORB_ostream& s) { s << '.'; },
                             [](ORB_ostream& s) { s << Config(idOf("Config", 30)); }, aContext, none, none};
    const char* const resets[] = {kEmptySequence, kEmptyString, kEmptySequence, kNilReply, kIntZero, kIntZero};
    for (methId_t row = 1; row <= 6; ++row) {
        // The order within a round matters: the present file answers a real value first, so a
        // result left over from that call would show up in the reply of the deleted one.
        EXPECT_NE(call("File", row, idOf("File", 24), inputs[row - 1]).body, resets[row - 1]) << row;
        const Reply reply = call("File", row, idOf("File", 25), inputs[row - 1]);
        EXPECT_EQ(reply.body, resets[row - 1]) << row;
        EXPECT_EQ(reply.errors, std::vector<int>{120064}) << row;
        // Each round expects exactly one 120064, so the error of this round must not remain for
        // the next.
        errors().clear();
    }
    // Checked once for all six rows: nothing empties this record in the loop, so a single call
    // that got through would still be in it.
    EXPECT_TRUE(gone.get()->calls.empty());

    const FileList presentList(idOf("FileList", 27));
    const FileList goneList(idOf("FileList", 28));
    // Both lists would answer the same file, so the nil of the second can only come from its
    // state.
    presentList.get()->answer1 = goneList.get()->answer1 = File(idOf("File", 24));
    goneList.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(replied(call("FileList", 1, idOf("FileList", 27), nameAndType)), idOf("File", 24));
    EXPECT_EQ(call("FileList", 1, idOf("FileList", 28), nameAndType).body, kNilReply);
    EXPECT_TRUE(goneList.get()->calls.empty());
    errors().clear();

    const ExternalFileVersion presentExternal(idOf("ExternalFileVersion", 29));
    const ExternalFileVersion goneExternal(idOf("ExternalFileVersion", 30));
    // The answer differs from the reset value 0, which makes the two replies distinguishable: -1
    // from the present object, 0 from the deleted one.
    presentExternal.get()->answer3 = goneExternal.get()->answer3 = -1;
    goneExternal.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(call("ExternalFileVersion", 3, idOf("ExternalFileVersion", 29)).body, intReply(-1));
    EXPECT_EQ(call("ExternalFileVersion", 3, idOf("ExternalFileVersion", 30)).body, kIntZero);
    EXPECT_TRUE(goneExternal.get()->calls.empty());
}

}  // namespace

}  // namespace file_calls_test
