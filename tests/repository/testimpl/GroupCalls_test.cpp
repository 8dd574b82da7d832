// The rows of the group versions, groups, group lists, group filters, corporate groups and
// corporate group versions served as the ORB serves them, over their test implementations: every
// row reaches its own operation with its arguments in signature order, the overloads each their
// own; a filter type sent as any int reaches the operation unchanged, and so do the
// decomposition flags and the qualified type; an empty list of file types arrives as an empty
// sequence; a second call of a row starts from a reset result; gone targets answer 0, nil or
// the count 0 and call nothing.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "repository/testimpl/CorporateGroupVersion_proxy.h"
#include "repository/testimpl/CorporateGroup_proxy.h"
#include "repository/testimpl/GroupFilter_proxy.h"
#include "repository/testimpl/GroupList_proxy.h"
#include "repository/testimpl/GroupVersion_proxy.h"
#include "repository/testimpl/Group_proxy.h"

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace group_calls_test {

namespace {

using namespace repositorytest;

// The extremes and the small values around zero, sent where an operation expects an enum or flags.
// The order matters: call i is compared with element i, and one test reads the value 7 at index 5.
const int kInts[] = {INT_MIN, -1, 0, 1, 2, 7, INT_MAX};

// These two handles are both sent as arguments and compared with what arrives. The lambdas below
// read them without a capture, which works because they have static storage.
const SystemVersion kSystemVersion(idOf("SystemVersion", 21));
const ConfigVersion kContext(idOf("ConfigVersion", 31));

// A default-constructed Inputs stands for a row without arguments.
const Inputs none;
// Each Inputs writes its arguments to the stream in signature order when it is run, so objects
// made inside the lambda are built anew for each run.
const Inputs aSystemVersion = [](ORB_ostream& s) { s << kSystemVersion; };
const Inputs aGroup = [](ORB_ostream& s) { s << Group(idOf("Group", 5)); };
const Inputs aFile = [](ORB_ostream& s) { s << File(idOf("File", 4)); };
// The first string is the file type and the second the item type. Both are plain strings, so a
// swap would still compile.
const Inputs twoTypes = [](ORB_ostream& s) { s << String("diagram") << String("class"); };
const Inputs aType = [](ORB_ostream& s) { s << String("class"); };
const Inputs inContext = [](ORB_ostream& s) { s << kSystemVersion << kContext; };

// The patterns of a filter row, after the filter type sent as the given int.
Inputs filterOf(int type) {
    // The type is captured by value because the lambda is run after this function has returned.
    // filterOf(7) writes the int 7, then "p*", "c", "owner" and "ann", which arrive as the name
    // pattern, type pattern, property name and property pattern.
    return [=](ORB_ostream& s) { s << type << String("p*") << String("c") << String("owner") << String("ann"); };
}

// What a group version row sends and what its reset result is.
struct Row {
    // The reset member is compared with the whole reply body when the target is gone, so it has to
    // fit the row's result type: kIntZero for an int, kNilReply for a reference, kEmptySequence
    // for a sequence.
    Inputs inputs;
    const char* reset;
};

// Every row of "GroupVersion" with inputs that its signature takes.
std::map<methId_t, Row> groupVersionRows() {
    // The map is keyed by row number. A row listed twice would overwrite its first entry, and one
    // left out would be missing, so the check for 47 entries in the first test notices both slips.
    std::map<methId_t, Row> rows;
    for (methId_t r : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 33, 34, 35}) rows[r] = {none, kEmptySequence};
    for (methId_t r : {16, 17, 18, 23, 24, 25, 26, 27, 28, 29}) rows[r] = {aSystemVersion, kEmptySequence};
    rows[11] = {[](ORB_ostream& s) { s << GroupVersion(idOf("GroupVersion", 9)); }, kIntZero};
    // Rows 12 and 13 take the same input and have the same reset result. What tells them apart is
    // the row number the implementation records when it is called.
    rows[12] = rows[13] = {aGroup, kIntZero};
    rows[14] = {[](ORB_ostream& s) { s << kSystemVersion << Group(idOf("Group", 5)); }, kNilReply};
    rows[15] = {[](ORB_ostream& s) { s << kSystemVersion << String("pumps"); }, kNilReply};
    rows[19] = rows[20] = {aFile, kIntZero};
    rows[21] = {[](ORB_ostream& s) { s << kSystemVersion << File(idOf("File", 4)); }, kNilReply};
    rows[22] = {[](ORB_ostream& s) { s << kSystemVersion << String("main") << String("c"); }, kNilReply};
    // Any int would do for the filter type here; the full range is sent in a test of its own.
    rows[30] = rows[32] = {filterOf(1), kNilReply};
    rows[31] = {[](ORB_ostream& s) { s << GroupFilter(idOf("GroupFilter", 16)); }, kIntZero};
    rows[36] = {[](ORB_ostream& s) {
                    // Writing through at(0, 1) leaves a sequence of length 1, which the first test
                    // checks on arrival.
                    ORB_Sequence<String> types;
                    *types.at(0, 1) = "diagram";
                    // The flags travel as a plain int between the item type and the file types;
                    // the first test expects the 6 back in decompFlags.
                    s << String("class") << 6 << types;
                },
                kNilReply};
    rows[37] = {aType, kNilReply};
    rows[38] = {aType, kIntZero};
    rows[39] = {[](ORB_ostream& s) { s << GroupFileSelector(idOf("GroupFileSelector", 17)); }, kIntZero};
    rows[40] = {[](ORB_ostream& s) { s << String("diagram") << String("class") << 2; }, kNilReply};
    rows[41] = {[](ORB_ostream& s) { s << String("diagram"); }, kEmptySequence};
    // Rows 42 and 43 share their input but not their result: 42 answers a reference and 43 an int,
    // hence the different reset replies.
    rows[42] = {twoTypes, kNilReply};
    rows[43] = {twoTypes, kIntZero};
    rows[44] = {[](ORB_ostream& s) { s << GroupItemSelector(idOf("GroupItemSelector", 18)); }, kIntZero};
    rows[45] = rows[46] = {inContext, kEmptySequence};
    rows[47] = {[](ORB_ostream& s) { s << kSystemVersion << kContext << String("snap"); }, kNilReply};
    return rows;
}

using GroupCallsTest = RepositoryTest;

// Each row is called once on one version, and the log of calls must then hold exactly that row.
// Comparing the whole list catches a row wired to a neighbour's operation as well as one that
// calls its operation twice.
TEST_F(GroupCallsTest, EveryGroupVersionRowReachesItsOwnOperation) {
    const GroupVersion version(idOf("GroupVersion", 1));
    const auto rows = groupVersionRows();
    // Without this count, a row missing from the table would go untested while the loop still
    // passed.
    ASSERT_EQ(rows.size(), 47u);
    for (const auto& [row, r] : rows) {
        // This empties the common log, so that each row is compared with a list of one entry. The
        // per-row records such as calls11 are kept, and the checks after the loop rely on that.
        version.get()->calls.clear();
        const Reply reply = call("GroupVersion", row, idOf("GroupVersion", 1), r.inputs);
        EXPECT_FALSE(reply.body.empty()) << row;
        EXPECT_EQ(version.get()->calls, (std::vector<Call>{{"GroupVersion", static_cast<int>(row)}})) << row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << row;
    }
    // The arguments arrive as sent, in signature order.
    GroupVersion_proxy* v = version.get();
    // Index 0 is enough in these checks because the loop called each row exactly once.
    EXPECT_EQ(v->calls11[0].other, GroupVersion(idOf("GroupVersion", 9)));
    EXPECT_EQ(v->calls14[0].systemVersion, kSystemVersion);
    EXPECT_EQ(v->calls14[0].group, Group(idOf("Group", 5)));
    EXPECT_EQ(v->calls15[0].name, String("pumps"));
    EXPECT_EQ(v->calls22[0].name, String("main"));
    EXPECT_EQ(v->calls22[0].type, String("c"));
    EXPECT_EQ(v->calls30[0].namePattern, String("p*"));
    EXPECT_EQ(v->calls30[0].typePattern, String("c"));
    EXPECT_EQ(v->calls30[0].propName, String("owner"));
    EXPECT_EQ(v->calls30[0].propPattern, String("ann"));
    EXPECT_EQ(v->calls31[0].filter, GroupFilter(idOf("GroupFilter", 16)));
    EXPECT_EQ(v->calls36[0].itemType, String("class"));
    EXPECT_EQ(static_cast<int>(v->calls36[0].decompFlags), 6);
    // This is an ASSERT because the next check reads element 0, which an empty sequence would not
    // have.
    ASSERT_EQ(v->calls36[0].fileTypes.length, 1u);
    EXPECT_EQ(v->calls36[0].fileTypes[0], String("diagram"));
    EXPECT_EQ(v->calls39[0].selector, GroupFileSelector(idOf("GroupFileSelector", 17)));
    EXPECT_EQ(v->calls40[0].fileType, String("diagram"));
    EXPECT_EQ(v->calls40[0].itemType, String("class"));
    EXPECT_EQ(static_cast<int>(v->calls40[0].qualType), 2);
    EXPECT_EQ(v->calls44[0].selector, GroupItemSelector(idOf("GroupItemSelector", 18)));
    EXPECT_EQ(v->calls46[0].context, kContext);
    EXPECT_EQ(v->calls47[0].comment, String("snap"));
}

// Overloads are told apart by their answers: each answer field is set to its own row number, so a
// reply of 39 to row 38 would show that the selector overload had been called for an item type.
TEST_F(GroupCallsTest, TheOverloadsAreRowsOfTheirOwnReachingDifferentOperations) {
    const GroupVersion version(idOf("GroupVersion", 2));
    GroupVersion_proxy* v = version.get();
    v->answer38 = 38;
    v->answer39 = 39;
    v->answer43 = 43;
    v->answer44 = 44;
    const auto rows = groupVersionRows();
    for (const methId_t row : {38, 39, 43, 44}) {
        EXPECT_EQ(call("GroupVersion", row, idOf("GroupVersion", 2), rows.at(row).inputs).body,
                  intReply(static_cast<int>(row)));
    }
    // The same scheme for rows that answer references: the number in the answered id equals the
    // row.
    v->answer14 = GroupVersion(idOf("GroupVersion", 14));
    v->answer15 = GroupVersion(idOf("GroupVersion", 15));
    v->answer21 = FileVersion(idOf("FileVersion", 21));
    v->answer22 = FileVersion(idOf("FileVersion", 22));
    for (const methId_t row : {14, 15}) {
        EXPECT_EQ(replied(call("GroupVersion", row, idOf("GroupVersion", 2), rows.at(row).inputs)),
                  idOf("GroupVersion", static_cast<uint32_t>(row)));
    }
    for (const methId_t row : {21, 22}) {
        EXPECT_EQ(replied(call("GroupVersion", row, idOf("GroupVersion", 2), rows.at(row).inputs)),
                  idOf("FileVersion", static_cast<uint32_t>(row)));
    }
    // The log was not cleared between the loops, so it must hold all eight calls in the order
    // made: the int rows first, then the group version rows, then the file version rows.
    EXPECT_EQ(v->calls, (std::vector<Call>{{"GroupVersion", 38}, {"GroupVersion", 39}, {"GroupVersion", 43},
                                           {"GroupVersion", 44}, {"GroupVersion", 14}, {"GroupVersion", 15},
                                           {"GroupVersion", 21}, {"GroupVersion", 22}}));
    EXPECT_EQ(v->calls38[0].itemType, String("class"));
    EXPECT_EQ(v->calls39[0].selector, GroupFileSelector(idOf("GroupFileSelector", 17)));

    // The three rows of the filter differ in the type of their argument, so besides the distinct
    // answers the checks below look at the object each operation received.
    const GroupFilter filter(idOf("GroupFilter", 3));
    filter.get()->answer1 = 1;
    filter.get()->answer2 = 2;
    filter.get()->answer3 = 3;
    EXPECT_EQ(call("GroupFilter", 1, idOf("GroupFilter", 3),
                   [](ORB_ostream& s) { s << FileVersion(idOf("FileVersion", 40)); }).body,
              intReply(1));
    EXPECT_EQ(call("GroupFilter", 2, idOf("GroupFilter", 3),
                   [](ORB_ostream& s) { s << GroupVersion(idOf("GroupVersion", 9)); }).body,
              intReply(2));
    EXPECT_EQ(call("GroupFilter", 3, idOf("GroupFilter", 3),
                   [](ORB_ostream& s) { s << WorkItem(idOf("WorkItem", 32)); }).body,
              intReply(3));
    EXPECT_EQ(filter.get()->calls1[0].version, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(filter.get()->calls2[0].version, GroupVersion(idOf("GroupVersion", 9)));
    EXPECT_EQ(filter.get()->calls3[0].workItem, WorkItem(idOf("WorkItem", 32)));
}

// The replies are ignored here; the test reads what the operations recorded. Each int goes to rows
// 30 and 32 in turn, so call i of either row must hold kInts[i], INT_MIN and INT_MAX included.
TEST_F(GroupCallsTest, AFilterTypeReachesTheOperationAsTheIntSent) {
    const GroupVersion version(idOf("GroupVersion", 3));
    GroupVersion_proxy* v = version.get();
    for (const int type : kInts) {
        call("GroupVersion", 30, idOf("GroupVersion", 3), filterOf(type));
        call("GroupVersion", 32, idOf("GroupVersion", 3), filterOf(type));
    }
    // The sizes are asserted first because the loop indexes both records by position.
    ASSERT_EQ(v->calls30.size(), std::size(kInts));
    ASSERT_EQ(v->calls32.size(), std::size(kInts));
    for (size_t i = 0; i < std::size(kInts); ++i) {
        EXPECT_EQ(static_cast<int>(v->calls30[i].filterType), kInts[i]);
        EXPECT_EQ(static_cast<int>(v->calls32[i].filterType), kInts[i]);
        // The last string after the int still arrives whole, so no filter type value disturbs the
        // reading of the arguments behind it.
        EXPECT_EQ(v->calls32[i].propPattern, String("ann"));
    }
    EXPECT_EQ(static_cast<int>(v->calls30[5].filterType), 7);
}

TEST_F(GroupCallsTest, FlagsAndQualifiedTypePassTheIntByValueAndNoFileTypesArriveEmpty) {
    const GroupVersion version(idOf("GroupVersion", 4));
    GroupVersion_proxy* v = version.get();
    // With a fixed answer that is not nil, each reply shows that the call went through whatever
    // flags were sent.
    v->answer36 = GroupFileSelector(idOf("GroupFileSelector", 17));
    for (const int value : kInts) {
        const Reply added = call("GroupVersion", 36, idOf("GroupVersion", 4),
                                 [=](ORB_ostream& s) { s << String("class") << value << ORB_Sequence<String>(); });
        EXPECT_EQ(replied(added), idOf("GroupFileSelector", 17));
        call("GroupVersion", 40, idOf("GroupVersion", 4),
             [=](ORB_ostream& s) { s << String("diagram") << String("class") << value; });
    }
    ASSERT_EQ(v->calls36.size(), std::size(kInts));
    ASSERT_EQ(v->calls40.size(), std::size(kInts));
    for (size_t i = 0; i < std::size(kInts); ++i) {
        EXPECT_EQ(static_cast<int>(v->calls36[i].decompFlags), kInts[i]);
        EXPECT_EQ(v->calls36[i].fileTypes.length, 0u);
        EXPECT_EQ(static_cast<int>(v->calls40[i].qualType), kInts[i]);
    }
}

TEST_F(GroupCallsTest, TwoCallsOfOneRowNeverShareAResult) {
    // Both would answer a value if called; the present one answers first, so each row's result
    // holds that value when the gone one is called.
    const GroupVersion present(idOf("GroupVersion", 5));
    // The gone version gets the same answers as the present one, so a value in its reply would be
    // wrong whether it was left over from the previous call or came from calling the operation.
    const GroupVersion gone(idOf("GroupVersion", 12));
    for (GroupVersion_proxy* v : {present.get(), gone.get()}) {
        *v->answer16.at(0, 1) = GroupVersion(idOf("GroupVersion", 9));
        v->answer14 = GroupVersion(idOf("GroupVersion", 9));
        v->answer11 = 5;
    }
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const auto rows = groupVersionRows();
    // One row for each kind of result: 11 answers an int, 14 a reference and 16 a sequence.
    for (const methId_t row : {11, 14, 16}) {
        const Row& r = rows.at(row);
        EXPECT_NE(call("GroupVersion", row, idOf("GroupVersion", 5), r.inputs).body, r.reset) << row;
        EXPECT_EQ(call("GroupVersion", row, idOf("GroupVersion", 12), r.inputs).body, r.reset) << row;
        errors().clear();
        // And the present one answers its own value again.
        EXPECT_NE(call("GroupVersion", row, idOf("GroupVersion", 5), r.inputs).body, r.reset) << row;
    }
    EXPECT_TRUE(gone.get()->calls.empty());
    // Three rows with two calls each make six; the calls to the gone version add none.
    EXPECT_EQ(present.get()->calls.size(), 6u);
}

TEST_F(GroupCallsTest, AGoneGroupVersionAnswersTheResetResultOfEveryRowAndCallsNothing) {
    const GroupVersion gone(idOf("GroupVersion", 6));
    // The object itself still exists and is merely marked as deleted, so its log can be read
    // afterwards to show that nothing was called.
    gone.get()->fetchState = ORB_proxy::kDeleted;
    for (const auto& [row, r] : groupVersionRows()) {
        const Reply reply = call("GroupVersion", row, idOf("GroupVersion", 6), r.inputs);
        EXPECT_EQ(reply.body, r.reset) << row;
        // The braces make a list of one element, so exactly one error with this number is expected
        // for each row.
        EXPECT_EQ(reply.errors, std::vector<int>{120064}) << row;
        errors().clear();
    }
    EXPECT_TRUE(gone.get()->calls.empty());
}

TEST_F(GroupCallsTest, EveryRowOfTheGroupAndCorporateClassesReachesItsOperation) {
    const Group group(idOf("Group", 7));
    const GroupList list(idOf("GroupList", 8));
    const CorporateGroup corporateGroup(idOf("CorporateGroup", 9));
    const CorporateGroupVersion corporateVersion(idOf("CorporateGroupVersion", 10));
    const Inputs aConfig = [](ORB_ostream& s) { s << Config(idOf("Config", 30)); };
    // One table serves two passes: the first calls the present objects through target, the second
    // reuses row, inputs and reset with the gone twins. The object is held by its base class so
    // that the log of any of the four classes can be read the same way.
    struct Case {
        TestImplementation* object;
        const char* className;
        methId_t row;
        OBID target;
        Inputs inputs;
        const char* reset;
    } cases[] = {
        {group.get(), "Group", 1, idOf("Group", 7), none, kEmptySequence},
        {group.get(), "Group", 2, idOf("Group", 7), none, kNilReply},
        {group.get(), "Group", 3, idOf("Group", 7), aConfig, kEmptySequence},
        {group.get(), "Group", 4, idOf("Group", 7), aConfig, kNilReply},
        {group.get(), "Group", 5, idOf("Group", 7), [](ORB_ostream& s) { s << kContext; }, kNilReply},
        {list.get(), "GroupList", 1, idOf("GroupList", 8), [](ORB_ostream& s) { s << String("pumps"); }, kNilReply},
        {corporateGroup.get(), "CorporateGroup", 1, idOf("CorporateGroup", 9), none, kEmptySequence},
        {corporateGroup.get(), "CorporateGroup", 2, idOf("CorporateGroup", 9),
         [](ORB_ostream& s) { s << CorporateGroupVersion(idOf("CorporateGroupVersion", 10)); }, kIntZero},
        {corporateGroup.get(), "CorporateGroup", 3, idOf("CorporateGroup", 9), none, kIntZero},
        {corporateVersion.get(), "CorporateGroupVersion", 1, idOf("CorporateGroupVersion", 10), none, kEmptySequence},
        {corporateVersion.get(), "CorporateGroupVersion", 2, idOf("CorporateGroupVersion", 10), none, kNilReply},
        {corporateVersion.get(), "CorporateGroupVersion", 3, idOf("CorporateGroupVersion", 10), none, kIntZero},
        {corporateVersion.get(), "CorporateGroupVersion", 4, idOf("CorporateGroupVersion", 10), none, kIntZero},
    };
    // Two different numbers, so that an owner id answered by the wrong class would be noticed.
    corporateGroup.get()->answer3 = 11;
    corporateVersion.get()->answer4 = 12;
    for (const Case& k : cases) {
        // Several cases share one object, so its log is emptied before each call.
        k.object->calls.clear();
        const Reply reply = call(k.className, k.row, k.target, k.inputs);
        EXPECT_EQ(k.object->calls, (std::vector<Call>{{k.className, static_cast<int>(k.row)}}))
            << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
    }
    EXPECT_EQ(group.get()->calls3[0].config, Config(idOf("Config", 30)));
    EXPECT_EQ(group.get()->calls4[0].config, Config(idOf("Config", 30)));
    EXPECT_EQ(group.get()->calls5[0].configVersion, kContext);
    EXPECT_EQ(list.get()->calls1[0].name, String("pumps"));
    EXPECT_EQ(corporateGroup.get()->calls2[0].cgv, CorporateGroupVersion(idOf("CorporateGroupVersion", 10)));
    // "ownerId()" answers each class's own owner id.
    EXPECT_EQ(call("CorporateGroup", 3, idOf("CorporateGroup", 9)).body, intReply(11));
    EXPECT_EQ(call("CorporateGroupVersion", 4, idOf("CorporateGroupVersion", 10)).body, intReply(12));

    // Gone twins answer 0, nil or the count 0 and call nothing.
    const Group goneGroup(idOf("Group", 17));
    // The twins need ids of their own because the objects above stay present under theirs.
    const GroupList goneList(idOf("GroupList", 18));
    const CorporateGroup goneCorporateGroup(idOf("CorporateGroup", 19));
    const CorporateGroupVersion goneCorporateVersion(idOf("CorporateGroupVersion", 20));
    goneGroup.get()->fetchState = goneList.get()->fetchState = ORB_proxy::kDeleted;
    goneCorporateGroup.get()->fetchState = goneCorporateVersion.get()->fetchState = ORB_proxy::kDeleted;
    const std::map<std::string, std::pair<TestImplementation*, OBID>> twins = {
        {"Group", {goneGroup.get(), idOf("Group", 17)}},
        {"GroupList", {goneList.get(), idOf("GroupList", 18)}},
        {"CorporateGroup", {goneCorporateGroup.get(), idOf("CorporateGroup", 19)}},
        {"CorporateGroupVersion", {goneCorporateVersion.get(), idOf("CorporateGroupVersion", 20)}},
    };
    // The target and the object come from the twin of the case's class. A class added to the table
    // without a twin makes at() throw.
    for (const Case& k : cases) {
        const auto& [object, target] = twins.at(k.className);
        const Reply reply = call(k.className, k.row, target, k.inputs);
        EXPECT_EQ(reply.body, k.reset) << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{120064}) << k.className << " " << k.row;
        // No clearing is needed in this pass, since the log has to stay empty over all the rows of
        // a twin.
        EXPECT_TRUE(object->calls.empty()) << k.className << " " << k.row;
        errors().clear();
    }
}

// The nil here is the operation's own answer, unlike that of a gone target: answer1 has not been
// set, and the one recorded call shows that the operation ran.
TEST_F(GroupCallsTest, AFindWithoutAMatchAnswersNil) {
    const GroupList list(idOf("GroupList", 11));
    const Reply reply = call("GroupList", 1, idOf("GroupList", 11), [](ORB_ostream& s) { s << String("none"); });
    EXPECT_EQ(reply.body, kNilReply);
    EXPECT_EQ(list.get()->calls1.size(), 1u);
    // Once an answer is set, the same row on the same list returns Group 3, so the earlier nil was
    // not a fixed reply of the row.
    list.get()->answer1 = Group(idOf("Group", 3));
    EXPECT_EQ(replied(call("GroupList", 1, idOf("GroupList", 11), [](ORB_ostream& s) { s << String("pumps"); })),
              idOf("Group", 3));
}

}  // namespace

}  // namespace group_calls_test
