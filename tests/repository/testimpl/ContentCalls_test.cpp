// The rows of the items, the system content links and lists, the saved groups, their versions
// and the work items served as the ORB serves them, over their test implementations: every row
// reaches its operation with its arguments in signature order; "getDecompositions" starts its
// two outputs empty and sends them after the int, the systems first; "findItem" and
// "findCreateItem" reach two operations; "properties()" under "PropertyObject" and under
// "WorkItem" reach the two classes' own members; a separator above 127 arrives as the same
// character; gone targets answer the reset results (0, "", nil, empty sequences).
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/SavedGroupVersion_proxy.h"
#include "repository/testimpl/SavedGroup_proxy.h"
#include "repository/testimpl/SystemFileLinkList_proxy.h"
#include "repository/testimpl/SystemFileReferenceList_proxy.h"
#include "repository/testimpl/SystemFileReference_proxy.h"
#include "repository/testimpl/SystemGroupLinkList_proxy.h"
#include "repository/testimpl/WorkItem_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace content_calls_test {

namespace {

using namespace repositorytest;

// An empty function, for rows that are sent without arguments.
const Inputs none;
// Two strings in a fixed order. Most rows that use it take a name and a type; row 5 of
// SavedGroupVersion takes a comment and a name from the same two strings.
const Inputs nameAndType = [](ORB_ostream& s) { s << String("main") << String("c"); };
const Inputs aFileVersion = [](ORB_ostream& s) { s << FileVersion(idOf("FileVersion", 40)); };
// The arguments of getDecompositions in signature order: phase version, system version, flags,
// file types. The flags are written as the plain int 3, although the operation receives them as an
// enumeration.
const Inputs decompose = [](ORB_ostream& s) {
    ORB_Sequence<String> types;
    *types.at(0, 1) = "dfd";
    *types.at(1, 1) = "c";
    s << PhaseVersion(idOf("PhaseVersion", 33)) << SystemVersion(idOf("SystemVersion", 21)) << 3 << types;
};

using ContentCallsTest = RepositoryTest;

// Sends each of the thirty rows to an object of its class and checks that exactly the matching
// operation was recorded. The arguments are looked at after the loop, when each row has been sent
// once.
TEST_F(ContentCallsTest, EveryRowReachesItsOwnOperation) {
    // These handles keep the test implementations alive while the table below holds plain pointers
    // to them.
    const Item item(idOf("Item", 1));
    const SystemFileLinkList fileLinks(idOf("SystemFileLinkList", 2));
    const SystemFileReference reference(idOf("SystemFileReference", 3));
    const SystemFileReferenceList references(idOf("SystemFileReferenceList", 4));
    const SystemGroupLinkList groupLinks(idOf("SystemGroupLinkList", 5));
    const SavedGroup group(idOf("SavedGroup", 6));
    const SavedGroupVersion version(idOf("SavedGroupVersion", 7));
    const WorkItem workItem(idOf("WorkItem", 8));
    // One row to send: the object expected to receive it, the class name and row number it is sent
    // under, the target's identifier and a function that writes its arguments.
    struct Case {
        TestImplementation* object;
        const char* className;
        methId_t row;
        OBID target;
        Inputs inputs;
    } cases[] = {
        {item.get(), "Item", 1, idOf("Item", 1), none},
        {item.get(), "Item", 2, idOf("Item", 1), [](ORB_ostream& s) { s << '.'; }},
        {item.get(), "Item", 3, idOf("Item", 1), decompose},
        {item.get(), "Item", 4, idOf("Item", 1), nameAndType},
        {item.get(), "Item", 5, idOf("Item", 1), nameAndType},
        {fileLinks.get(), "SystemFileLinkList", 1, idOf("SystemFileLinkList", 2), none},
        {fileLinks.get(), "SystemFileLinkList", 2, idOf("SystemFileLinkList", 2), aFileVersion},
        {fileLinks.get(), "SystemFileLinkList", 3, idOf("SystemFileLinkList", 2),
         [](ORB_ostream& s) { s << File(idOf("File", 41)); }},
        {fileLinks.get(), "SystemFileLinkList", 4, idOf("SystemFileLinkList", 2), nameAndType},
        {fileLinks.get(), "SystemFileLinkList", 5, idOf("SystemFileLinkList", 2),
         [](ORB_ostream& s) { s << Item(idOf("Item", 14)) << String("c"); }},
        {reference.get(), "SystemFileReference", 1, idOf("SystemFileReference", 3), none},
        {reference.get(), "SystemFileReference", 2, idOf("SystemFileReference", 3), none},
        {reference.get(), "SystemFileReference", 3, idOf("SystemFileReference", 3), aFileVersion},
        {reference.get(), "SystemFileReference", 4, idOf("SystemFileReference", 3), none},
        {references.get(), "SystemFileReferenceList", 1, idOf("SystemFileReferenceList", 4), none},
        {references.get(), "SystemFileReferenceList", 2, idOf("SystemFileReferenceList", 4), nameAndType},
        {groupLinks.get(), "SystemGroupLinkList", 1, idOf("SystemGroupLinkList", 5), none},
        {groupLinks.get(), "SystemGroupLinkList", 2, idOf("SystemGroupLinkList", 5),
         [](ORB_ostream& s) { s << GroupVersion(idOf("GroupVersion", 42)); }},
        {groupLinks.get(), "SystemGroupLinkList", 3, idOf("SystemGroupLinkList", 5),
         [](ORB_ostream& s) { s << Group(idOf("Group", 43)); }},
        {groupLinks.get(), "SystemGroupLinkList", 4, idOf("SystemGroupLinkList", 5),
         [](ORB_ostream& s) { s << String("drivers"); }},
        {group.get(), "SavedGroup", 1, idOf("SavedGroup", 6), none},
        {group.get(), "SavedGroup", 2, idOf("SavedGroup", 6),
         [](ORB_ostream& s) { s << SavedGroupVersion(idOf("SavedGroupVersion", 44)); }},
        {version.get(), "SavedGroupVersion", 1, idOf("SavedGroupVersion", 7), none},
        {version.get(), "SavedGroupVersion", 2, idOf("SavedGroupVersion", 7), none},
        {version.get(), "SavedGroupVersion", 3, idOf("SavedGroupVersion", 7), none},
        {version.get(), "SavedGroupVersion", 4, idOf("SavedGroupVersion", 7),
         [](ORB_ostream& s) { s << String("handed over"); }},
        {version.get(), "SavedGroupVersion", 5, idOf("SavedGroupVersion", 7),
         [](ORB_ostream& s) { s << String("handed over") << String("Drivers"); }},
        {workItem.get(), "WorkItem", 1, idOf("WorkItem", 8), none},
        {workItem.get(), "WorkItem", 2, idOf("WorkItem", 8), [](ORB_ostream& s) { s << ':'; }},
        {workItem.get(), "WorkItem", 3, idOf("WorkItem", 8), none},
    };
    for (const Case& k : cases) {
        // Several rows share one object, so its record is emptied before each call; otherwise the
        // comparison below would also find the rows sent earlier.
        k.object->calls.clear();
        const Reply reply = call(k.className, k.row, k.target, k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.className << " " << k.row;
        // Comparing the whole list shows that the row reached its own operation, reached it once,
        // and led to no other recorded operation on that object.
        EXPECT_EQ(k.object->calls, (std::vector<Call>{{k.className, static_cast<int>(k.row)}}))
            << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
    }
    // The arguments arrive as sent, in signature order.
    Item_proxy* i = item.get();
    // The number in a member's name is the row's: calls2 keeps the arguments of row 2. These
    // records are separate from the list emptied in the loop, so they still hold what was sent.
    EXPECT_EQ(i->calls2[0].separator, '.');
    EXPECT_EQ(i->calls3[0].phaseV, PhaseVersion(idOf("PhaseVersion", 33)));
    EXPECT_EQ(i->calls3[0].sysV, SystemVersion(idOf("SystemVersion", 21)));
    // The enumeration is turned back into an int to compare it with the 3 that was sent.
    EXPECT_EQ(static_cast<int>(i->calls3[0].flags), 3);
    // Both types are read next, so a sequence of another length ends the test here.
    ASSERT_EQ(i->calls3[0].fileTypes.length, 2);
    EXPECT_EQ(*i->calls3[0].fileTypes.at(0, 0), String("dfd"));
    EXPECT_EQ(*i->calls3[0].fileTypes.at(1, 0), String("c"));
    // Rows 4 and 5 get the same two strings, and each must have kept them in its own record. As
    // \"main\" and \"c\" differ, an exchange of name and type would show.
    EXPECT_EQ(i->calls4[0].name, String("main"));
    EXPECT_EQ(i->calls4[0].type, String("c"));
    EXPECT_EQ(i->calls5[0].name, String("main"));
    EXPECT_EQ(i->calls5[0].type, String("c"));
    EXPECT_EQ(fileLinks.get()->calls2[0].version, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(fileLinks.get()->calls3[0].file, File(idOf("File", 41)));
    EXPECT_EQ(fileLinks.get()->calls4[0].name, String("main"));
    EXPECT_EQ(fileLinks.get()->calls4[0].type, String("c"));
    // This row takes an item followed by a type, where the row before it takes two strings.
    EXPECT_EQ(fileLinks.get()->calls5[0].item, Item(idOf("Item", 14)));
    EXPECT_EQ(fileLinks.get()->calls5[0].type, String("c"));
    EXPECT_EQ(reference.get()->calls3[0].version, FileVersion(idOf("FileVersion", 40)));
    EXPECT_EQ(references.get()->calls2[0].name, String("main"));
    EXPECT_EQ(references.get()->calls2[0].type, String("c"));
    EXPECT_EQ(groupLinks.get()->calls2[0].version, GroupVersion(idOf("GroupVersion", 42)));
    EXPECT_EQ(groupLinks.get()->calls3[0].group, Group(idOf("Group", 43)));
    EXPECT_EQ(groupLinks.get()->calls4[0].name, String("drivers"));
    EXPECT_EQ(group.get()->calls2[0].sgv, SavedGroupVersion(idOf("SavedGroupVersion", 44)));
    EXPECT_EQ(version.get()->calls4[0].comment, String("handed over"));
    // Row 5 takes the comment first and the name second; row 4 takes the comment alone.
    EXPECT_EQ(version.get()->calls5[0].comment, String("handed over"));
    EXPECT_EQ(version.get()->calls5[0].name, String("Drivers"));
    EXPECT_EQ(workItem.get()->calls2[0].separator, ':');
}

// An item whose decomposition records how full its outputs were on entry and fills them.
class DecomposingItem : public Item_proxy {
public:
    // ORB_proxy is named here, past Item_proxy, because it is a virtual base: the most derived
    // class has to construct it, and an initialiser for it in Item_proxy would be ignored.
    explicit DecomposingItem(const OBID& id) : ORB_proxy(id, kPresent) {}
    // Notes its inputs and the state of its outputs, then adds one system version and two file
    // versions. It only adds and never clears, so whatever the caller left in the outputs would
    // stay visible.
    int getDecompositions(PhaseVersion phaseV, SystemVersion sysV, Item::DecompositionFlags flags,
                          const ORB_Sequence<String>& fileTypes, ORB_Sequence<SystemVersion>& systems,
                          ORB_Sequence<FileVersion>& files) override {
        // Has to come before the outputs are filled. The sum is 0 only when both are empty; with
        // the results of an earlier call still in them it would be 1 + 2 = 3.
        atEntry.push_back(systems.length + files.length);
        // One flag for both handles: true when the phase version and the system version each
        // arrived in their own place.
        versions.push_back(phaseV == PhaseVersion(idOf("PhaseVersion", 33)) &&
                           sysV == SystemVersion(idOf("SystemVersion", 21)));
        // The parameter has the same name as the member and hides it, hence the explicit this.
        this->flags.push_back(static_cast<int>(flags));
        types.push_back(fileTypes.length);
        *systems.at(0, 1) = SystemVersion(idOf("SystemVersion", 25));
        *files.at(0, 1) = FileVersion(idOf("FileVersion", 26));
        *files.at(1, 1) = FileVersion(idOf("FileVersion", 27));
        return 2;
    }
    // Each call adds one entry to each of these, so position 0 belongs to the first call and
    // position 1 to the second.
    std::vector<int> atEntry, flags, types;
    std::vector<bool> versions;
};

// Calls the same operation twice and reads the second reply value by value: the int, one system
// version, then two file versions.
TEST_F(ContentCallsTest, DecompositionOutputsStartEmptyAndFollowTheIntSystemsFirst) {
    DecomposingItem* d = new DecomposingItem(idOf("Item", 9));
    // The plain pointer d is kept to read the records later and may be used as long as this handle
    // holds the object.
    const Item item(d);
    // The first reply is not looked at. The call is there to fill the outputs once, so that the
    // second call could find something left over.
    call("Item", 3, idOf("Item", 9), decompose);
    const Reply second = call("Item", 3, idOf("Item", 9), decompose);
    EXPECT_EQ(d->atEntry, (std::vector<int>{0, 0}));
    EXPECT_EQ(d->flags, (std::vector<int>{3, 3}));
    EXPECT_EQ(d->types, (std::vector<int>{2, 2}));
    EXPECT_EQ(d->versions, (std::vector<bool>{true, true}));
    const auto in = second.decoder();
    // Starts at a value the operation does not answer, so a failed read cannot pass for the
    // expected 2.
    int result = -1;
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
    in->stream() >> result >> systems >> files;
    // A reply that is too short ends the test before the sequences are indexed.
    ASSERT_TRUE(in->stream().good());
    EXPECT_EQ(result, 2);
    ASSERT_EQ(systems.length, 1);
    EXPECT_EQ(systems[0], SystemVersion(idOf("SystemVersion", 25)));
    ASSERT_EQ(files.length, 2);
    EXPECT_EQ(files[0], FileVersion(idOf("FileVersion", 26)));
    EXPECT_EQ(files[1], FileVersion(idOf("FileVersion", 27)));
    // The read position must have reached the end of the payload; a surplus value would leave it
    // short.
    EXPECT_EQ(in->position(), second.payload.size()) << "nothing follows the files";
}

// The two rows have the same signature and receive the same inputs, so only the prepared answers,
// item 11 and item 12, and the recorded rows tell them apart.
TEST_F(ContentCallsTest, FindItemAndFindCreateItemReachDifferentOperations) {
    const Item item(idOf("Item", 10));
    Item_proxy* i = item.get();
    i->answer4 = Item(idOf("Item", 11));
    i->answer5 = Item(idOf("Item", 12));
    EXPECT_EQ(replied(call("Item", 4, idOf("Item", 10), nameAndType)), idOf("Item", 11));
    EXPECT_EQ(replied(call("Item", 5, idOf("Item", 10), nameAndType)), idOf("Item", 12));
    EXPECT_EQ(i->calls, (std::vector<Call>{{"Item", 4}, {"Item", 5}}));
    // Without a match the find answers nil, and nothing is created by the dispatch.
    i->answer4 = Item();
    EXPECT_EQ(call("Item", 4, idOf("Item", 10), nameAndType).body, kNilReply);
    // The one entry is from the direct call of row 5 above. A second would mean that the find
    // without a match had gone on to the creating operation.
    EXPECT_EQ(i->calls5.size(), 1u);
}

// Both classes have their properties in row 1, so the class name sent with the call decides which
// of the two operations runs on the same work item.
TEST_F(ContentCallsTest, PropertiesUnderEitherClassReachThatClassesOwnMember) {
    const WorkItem workItem(idOf("WorkItem", 13));
    WorkItem_proxy* w = workItem.get();
    // Through a WorkItem_proxy this name means the work item's own answer. The member of the same
    // name in PropertyObject_proxy is hidden and stays empty.
    w->answer1 = ItemProperties(idOf("ItemProperties", 45));
    const Reply own = call("WorkItem", 1, idOf("WorkItem", 13));
    EXPECT_EQ(replied(own), idOf("ItemProperties", 45));
    const Reply base = call("PropertyObject", 1, idOf("WorkItem", 13));
    // The base operation answers a sequence where the work item's own answers an identifier, so
    // the form of the reply also shows which one ran.
    EXPECT_EQ(base.body, kEmptySequence);
    EXPECT_EQ(w->calls, (std::vector<Call>{{"WorkItem", 1}, {"PropertyObject", 1}}));
    EXPECT_EQ(w->calls1.size(), 1u);
    // The qualified name is needed to reach the base's record, as calls1 alone is the work item's.
    // One entry in each shows that neither call was counted twice.
    EXPECT_EQ(w->PropertyObject_proxy::calls1.size(), 1u);
}

// Sends the separator 0xE9 in both forms a peer may write it, to an item and to a work item, and
// then looks at the characters their operations received.
TEST_F(ContentCallsTest, ASeparatorAbove127ArrivesAsTheSameCharacter) {
    const Item item(idOf("Item", 14));
    const WorkItem workItem(idOf("WorkItem", 15));
    item.get()->answer2 = "Pump";
    workItem.get()->answer2 = "Pump";
    // A signed char writes ff ff ff e9, a peer with an unsigned char 00 00 00 e9.
    for (const int sent : {-23, 233}) {
        // The body is 8 bytes long: the string's length 4, then the four letters of Pump. The high
        // bit of the first word marks the last fragment of the record.
        EXPECT_EQ(call("Item", 2, idOf("Item", 14), [=](ORB_ostream& s) { s << sent; }).body,
                  "80000008" "00000004" "50756d70")
            << sent;
        call("WorkItem", 2, idOf("WorkItem", 15), [=](ORB_ostream& s) { s << sent; });
    }
    // Sends the same character once more as a char, in whichever form this platform's char takes.
    call("Item", 2, idOf("Item", 14), [](ORB_ostream& s) { s << static_cast<char>(0xE9); });
    // The item was called twice in the loop and once after it, the work item just in the loop,
    // hence 3 and 2.
    ASSERT_EQ(item.get()->calls2.size(), 3u);
    ASSERT_EQ(workItem.get()->calls2.size(), 2u);
    // Where char is signed the separator compares as -23, not 233, so it is converted before the
    // comparison.
    for (const auto& c : item.get()->calls2) EXPECT_EQ(static_cast<unsigned char>(c.separator), 0xE9);
    for (const auto& c : workItem.get()->calls2) EXPECT_EQ(static_cast<unsigned char>(c.separator), 0xE9);
}

// Each case is sent to a present object first and then to a gone one with the same prepared
// answer. The gone one must give the reset body and report an error, and its operation must not
// run.
TEST_F(ContentCallsTest, AGoneTargetAnswersTheResetResult) {
    // Each gone object would answer a value if it were called; present twins answer it first, so
    // the result holds that value before each reset.
    struct Case {
        const char* className;
        methId_t row;
        Inputs inputs;
        // The exact body expected for a gone target: one word 0 for an int, a string or a
        // sequence, or 24 zero bytes for a nil identifier.
        const char* reset;
    } cases[] = {
        {"Item", 1, none, kEmptySequence},
        {"Item", 2, [](ORB_ostream& s) { s << '/'; }, kEmptyString},
        {"Item", 4, nameAndType, kNilReply},
        {"SystemFileReference", 2, none, kIntZero},
        {"SystemFileReference", 1, none, kNilReply},
        {"SystemFileReferenceList", 1, none, kEmptySequence},
        {"SavedGroup", 2, [](ORB_ostream& s) { s << SavedGroupVersion(); }, kIntZero},
        {"SavedGroupVersion", 5, nameAndType, kNilReply},
        {"WorkItem", 1, none, kNilReply},
        {"WorkItem", 2, [](ORB_ostream& s) { s << '/'; }, kEmptyString},
    };
    // In each class number 16 is the present object and 17 the gone one, which lets the loop form
    // both targets from the class name.
    const Item presentItem(idOf("Item", 16)), goneItem(idOf("Item", 17));
    const SystemFileReference presentRef(idOf("SystemFileReference", 16)), goneRef(idOf("SystemFileReference", 17));
    const SystemFileReferenceList presentRefs(idOf("SystemFileReferenceList", 16)),
        goneRefs(idOf("SystemFileReferenceList", 17));
    const SavedGroup presentGroup(idOf("SavedGroup", 16)), goneGroup(idOf("SavedGroup", 17));
    const SavedGroupVersion presentVersion(idOf("SavedGroupVersion", 16)), goneVersion(idOf("SavedGroupVersion", 17));
    const WorkItem presentWork(idOf("WorkItem", 16)), goneWork(idOf("WorkItem", 17));
    // Both twins get the same answers, none of them equal to a reset value. A gone object that was
    // called after all would therefore give itself away in the reply.
    for (Item_proxy* p : {presentItem.get(), goneItem.get()}) {
        *p->answer1.at(0, 1) = WorkItem(idOf("WorkItem", 16));
        p->answer2 = "Pump";
        p->answer4 = Item(idOf("Item", 20));
    }
    for (SystemFileReference_proxy* p : {presentRef.get(), goneRef.get()}) {
        p->answer1 = FileVersion(idOf("FileVersion", 40));
        // An int answer must differ from 0 to be told apart from the reset result.
        p->answer2 = -1;
    }
    for (SystemFileReferenceList_proxy* p : {presentRefs.get(), goneRefs.get()})
        *p->answer1.at(0, 1) = FileVersion(idOf("FileVersion", 40));
    presentGroup.get()->answer2 = goneGroup.get()->answer2 = -1;
    presentVersion.get()->answer5 = goneVersion.get()->answer5 = CorporateGroupVersion(idOf("CorporateGroupVersion", 46));
    for (WorkItem_proxy* p : {presentWork.get(), goneWork.get()}) {
        p->answer1 = ItemProperties(idOf("ItemProperties", 45));
        p->answer2 = "Pump";
    }
    const std::vector<TestImplementation*> gone = {goneItem.get(), goneRef.get(), goneRefs.get(),
                                                   goneGroup.get(), goneVersion.get(), goneWork.get()};
    // The objects stay in memory and their handles stay valid; just their state says that they are
    // deleted.
    for (TestImplementation* g : gone) g->fetchState = ORB_proxy::kDeleted;
    for (const Case& k : cases) {
        // This call has two uses: it shows that the row's normal answer is not the reset value,
        // and it leaves that answer behind as the last result before the gone target is called.
        EXPECT_NE(call(k.className, k.row, idOf(k.className, 16), k.inputs).body, k.reset) << k.className << k.row;
        const Reply reply = call(k.className, k.row, idOf(k.className, 17), k.inputs);
        EXPECT_EQ(reply.body, k.reset) << k.className << " " << k.row;
        // Exactly one error is expected for each gone target, with the same number for every row.
        EXPECT_EQ(reply.errors, std::vector<int>{120064}) << k.className << " " << k.row;
        // Without this the errors of one case would still be held when the next one is sent.
        errors().clear();
    }
    // The reset results came from the dispatch alone: no operation was recorded on a gone object.
    for (TestImplementation* g : gone) EXPECT_TRUE(g->calls.empty());
}

// The same check for the row with two outputs, where the int and both sequences have to be reset
// together.
TEST_F(ContentCallsTest, AGoneItemsDecompositionAnswersZeroAndTwoEmptySequences) {
    // A DecomposingItem is used as the present one because it fills both outputs and answers 2, so
    // its call leaves something in each of the three results to be reset.
    const Item present(new DecomposingItem(idOf("Item", 18)));
    call("Item", 3, idOf("Item", 18), decompose);
    const Item gone(idOf("Item", 19));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const Reply reply = call("Item", 3, idOf("Item", 19), decompose);
    // The body is 12 bytes long: the int 0, the count 0 of the systems and the count 0 of the
    // files.
    EXPECT_EQ(reply.body, "8000000c" "00000000" "00000000" "00000000");
    EXPECT_EQ(reply.errors, std::vector<int>{120064});
    // The gone item is a plain one that records its calls, so an empty list shows that its
    // operation was not reached.
    EXPECT_TRUE(gone.get()->calls.empty());
}

}  // namespace

}  // namespace content_calls_test
