// The rows of the custom levels, the link object, the corporate and the models served as the
// ORB serves them, over their test implementations: on a corporate the custom level version
// rows reach the corporate's own operation exactly where its table repeats the signature; a
// target named by an abstract class calls nothing and answers the reset result; a row without
// result replies an empty record; gone targets answer the nil identifier and "."; a type of
// length 0 arrives as the empty text; any link status arrives as sent.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "repository/LinkList.h"
#include "repository/testimpl/ConfigPhaseLink_proxy.h"
#include "repository/testimpl/Corporate_proxy.h"
#include "repository/testimpl/ModelList_proxy.h"
#include "repository/testimpl/Model_proxy.h"

#include <climits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace level_calls_test {

namespace {

using namespace repositorytest;

// The hex of a reply body holding one int.
std::string intReply(const char* valueHex) {
    // The first word is the record mark: its top bit marks the last fragment and the rest is the
    // length, 4 bytes for one XDR int. The caller passes the int as eight hex digits, high byte
    // first, so 15 is given as "0000000f" and the body becomes "800000040000000f".
    return std::string("80000004") + valueHex;
}

// The helpers return functions that write the arguments when a call is made. They capture nothing,
// so they can be stored in the case tables and used for several rows.
class LevelCallsTest : public RepositoryTest {
protected:
    // Arguments of the custom level version rows.
    static Inputs nameAndType() {
        // The name goes before the type, and the tests that look at recorded arguments expect
        // "cfg" and "tcl" in these places.
        return [](ORB_ostream& s) { s << String("cfg") << String("tcl"); };
    }
    static Inputs version() {
        // The number 61 is checked again where row 15 is tested, so changing it here means
        // changing it there.
        return [](ORB_ostream& s) { s << CustomFileVersion(idOf("CustomFileVersion", 61)); };
    }
    static Inputs file() {
        return [](ORB_ostream& s) { s << CustomFile(idOf("CustomFile", 62)); };
    }
};

TEST_F(LevelCallsTest, OnACorporateOnlyTheRepeatedSignatureReachesTheCorporatesOwnOperation) {
    const Corporate corporate(idOf("Corporate", 1));
    Corporate_proxy* c = corporate.get();
    const Inputs none;
    const Inputs type = [](ORB_ostream& s) { s << String("tcl"); };
    // A null config version is still written, because the arguments are read by position and
    // leaving it out would shorten the list.
    const Inputs search = [](ORB_ostream& s) { s << String("cfg") << String("tcl") << ConfigVersion(); };
    const Inputs names = [](ORB_ostream& s) { s << String("tcl") << ConfigVersion(); };
    const Inputs other = [](ORB_ostream& s) { s << CustomLevelVersion(idOf("Corporate", 2)); };
    struct Case {
        // The row is the number sent under the class CustomLevelVersion, and reached is the class
        // and number that the test implementation must record. They agree in 16 of the 17 cases;
        // row 10 has to end in the corporate's operation 20.
        methId_t row;
        Inputs inputs;
        Call reached;
    } cases[] = {
        {1, none, {"CustomLevelVersion", 1}},          {2, none, {"CustomLevelVersion", 2}},
        {3, file(), {"CustomLevelVersion", 3}},        {4, nameAndType(), {"CustomLevelVersion", 4}},
        {5, version(), {"CustomLevelVersion", 5}},     {6, file(), {"CustomLevelVersion", 6}},
        {7, nameAndType(), {"CustomLevelVersion", 7}}, {8, type, {"CustomLevelVersion", 8}},
        {9, search, {"CustomLevelVersion", 9}},        {10, nameAndType(), {"Corporate", 20}},
        {11, names, {"CustomLevelVersion", 11}},       {12, other, {"CustomLevelVersion", 12}},
        {13, version(), {"CustomLevelVersion", 13}},   {14, version(), {"CustomLevelVersion", 14}},
        {15, version(), {"CustomLevelVersion", 15}},   {16, version(), {"CustomLevelVersion", 16}},
        {17, version(), {"CustomLevelVersion", 17}},
    };
    for (const Case& k : cases) {
        // Clearing first leaves just this case's call in the list. The comparison with a list of
        // one then also fails if a row reaches two operations.
        c->calls.clear();
        // The call names the base class CustomLevelVersion while the identifier names a Corporate,
        // so a row of the base table is run on a derived object.
        const Reply reply = call("CustomLevelVersion", k.row, idOf("Corporate", 1), k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.row;
        EXPECT_EQ(c->calls, std::vector<Call>{k.reached}) << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.row;
    }
    // The custom level rows reach the level's own operations; the corporate's row 20 its own.
    for (methId_t row : {1, 2, 3}) {
        // Row 1 takes no arguments, rows 2 and 3 take a name and a type.
        c->calls.clear();
        call("CustomLevel", row, idOf("Corporate", 1), row == 1 ? none : nameAndType());
        EXPECT_EQ(c->calls, (std::vector<Call>{{"CustomLevel", static_cast<int>(row)}})) << row;
    }
    c->calls.clear();
    // This is the direct way to the operation that row 10 of the base table reached above, so two
    // rows of different tables share one operation.
    call("Corporate", 20, idOf("Corporate", 1), nameAndType());
    EXPECT_EQ(c->calls, (std::vector<Call>{{"Corporate", 20}}));
}

TEST_F(LevelCallsTest, RowTenAnswersWhatTheCorporateCreatedRowFifteenWhatTheBaseSelected) {
    const Corporate corporate(idOf("Corporate", 3));
    Corporate_proxy* c = corporate.get();
    // The corporate's operation answers file version 70 and the base's row 10 answers 71, so the
    // identifier in the reply shows which of the two ran.
    c->answer20 = CustomFileVersion(idOf("CustomFileVersion", 70));
    // The qualified name selects the field inherited from CustomLevelVersion_proxy, as other parts
    // of the corporate have numbered answers of their own.
    c->CustomLevelVersion_proxy::answer10 = CustomFileVersion(idOf("CustomFileVersion", 71));
    c->CustomLevelVersion_proxy::answer15 = 15;
    const Reply created = call("CustomLevelVersion", 10, idOf("Corporate", 3), nameAndType());
    OBID id;
    created.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("CustomFileVersion", 70));
    // The count is asserted before the element is read, so a call that never arrived ends the test
    // instead of indexing an empty vector.
    ASSERT_EQ(c->calls20.size(), 1u);
    EXPECT_EQ(c->calls20[0].name, String("cfg"));
    EXPECT_EQ(c->calls20[0].type, String("tcl"));
    // The base's own record of row 10 must stay empty, which rules out that both operations ran.
    EXPECT_TRUE(c->CustomLevelVersion_proxy::calls10.empty());

    EXPECT_EQ(call("CustomLevelVersion", 15, idOf("Corporate", 3), version()).body, intReply("0000000f"));
    ASSERT_EQ(c->CustomLevelVersion_proxy::calls15.size(), 1u);
    EXPECT_EQ(c->CustomLevelVersion_proxy::calls15[0].version, CustomFileVersion(idOf("CustomFileVersion", 61)));
}

TEST_F(LevelCallsTest, ATargetOfTheAbstractLevelVersionClassCallsNothingAndRepliesZero) {
    const Corporate corporate(idOf("Corporate", 4));
    Corporate_proxy* c = corporate.get();
    CustomLevelVersion_proxy* base = c;
    // The answers equal their row numbers, so 12, 15, 16 and 17 come back as 0c, 0f, 10 and 11 in
    // hex and a mixed-up row shows at once.
    base->CustomLevelVersion_proxy::answer12 = 12;
    base->CustomLevelVersion_proxy::answer15 = 15;
    base->CustomLevelVersion_proxy::answer16 = 16;
    base->CustomLevelVersion_proxy::answer17 = 17;
    const Inputs other = [](ORB_ostream& s) { s << CustomLevelVersion(idOf("Corporate", 16)); };
    struct Case {
        methId_t row;
        Inputs inputs;
        const char* answered;
    } cases[] = {{12, other, "0000000c"}, {15, version(), "0000000f"}, {16, version(), "00000010"},
                 {17, version(), "00000011"}};
    for (const Case& k : cases) {
        // The corporate answers first, so the result holds another value before the reset.
        EXPECT_EQ(call("CustomLevelVersion", k.row, idOf("Corporate", 4), k.inputs).body, intReply(k.answered));
        // The call that the corporate has just answered is dropped, so the check for an empty list
        // below speaks of the second call alone.
        c->calls.clear();
        // Row and arguments are the same as before, but the identifier now names the abstract
        // class itself. The answer must be 0 and not the value that the corporate gave a moment
        // ago.
        const Reply none = call("CustomLevelVersion", k.row, idOf("CustomLevelVersion", 5), k.inputs);
        EXPECT_EQ(none.body, intReply("00000000")) << k.row;
        // The class makes no object: no valid identifier for the call.
        EXPECT_EQ(none.errors, (std::vector<int>{120043, 120015})) << k.row;
        EXPECT_TRUE(c->calls.empty()) << k.row;
        // The two errors expected in this round must not be counted in the next one, where the
        // list is compared exactly.
        errors().clear();
    }
    // The failed calls must not leave a proxy behind under the identifier they asked for.
    EXPECT_EQ(ORB_admin::findProxy(idOf("CustomLevelVersion", 5)), nullptr);
}

TEST_F(LevelCallsTest, TheSecurityLevelOfTheClientRepliesAnEmptyRecord) {
    const Corporate corporate(idOf("Corporate", 6));
    Corporate_proxy* c = corporate.get();
    const Corporate level(idOf("Corporate", 17));
    const Reply set = call("Corporate", 21, idOf("Corporate", 6), [&](ORB_ostream& s) { s << level; });
    // The record mark has the last-fragment bit and a length of 0, so no bytes follow it.
    EXPECT_EQ(set.body, "80000000");
    ASSERT_EQ(c->calls21.size(), 1u);
    // The level was sent as a Corporate and arrives as a SecurityLevel handle. The cast gives the
    // address of that base within the same object, which is what the handle is compared with.
    EXPECT_EQ(c->calls21[0].newLevel.get(), static_cast<SecurityLevel_proxy*>(level.get()));
    // A null level goes on as a null handle.
    call("Corporate", 21, idOf("Corporate", 6), [](ORB_ostream& s) { s << SecurityLevel(); });
    // The calls were not cleared in between, so the null level is the second entry, at index 1.
    ASSERT_EQ(c->calls21.size(), 2u);
    EXPECT_TRUE(c->calls21[1].newLevel.isNull());
}

TEST_F(LevelCallsTest, AGoneTargetAnswersTheNilIdentifierAndTheDot) {
    // Present first, so the results hold other values before the reset.
    const Corporate corporate(idOf("Corporate", 7));
    corporate.get()->answer22 = idOf("Corporate", 99);
    const Reply factory = call("Corporate", 22, idOf("Corporate", 7));
    OBID id;
    factory.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("Corporate", 99));
    const Model model(idOf("Model", 8));
    model.get()->answer6 = "/models/m1";
    // The mark gives 16 bytes: a length word of 10, the ten characters of "/models/m1" and two
    // zero bytes that pad the text to a multiple of four.
    EXPECT_EQ(call("Model", 6, idOf("Model", 8)).body, "80000010" "0000000a" "2f6d6f64656c732f6d310000");

    const Corporate goneCorporate(idOf("Corporate", 9));
    goneCorporate.get()->fetchState = ORB_proxy::kDeleted;
    // The answer is set although the target is gone, so a reply with number 99 would show that the
    // operation had run after all.
    goneCorporate.get()->answer22 = idOf("Corporate", 99);
    EXPECT_EQ(call("Corporate", 22, idOf("Corporate", 9)).body, kNilReply);
    EXPECT_TRUE(goneCorporate.get()->calls22.empty());
    errors().clear();
    const Model goneModel(idOf("Model", 10));
    goneModel.get()->fetchState = ORB_proxy::kDeleted;
    goneModel.get()->answer6 = "/models/m1";
    // The body has 8 bytes: the length 1, then 2e for the dot with three zero bytes of padding.
    EXPECT_EQ(call("Model", 6, idOf("Model", 10)).body, "80000008" "00000001" "2e000000");
    EXPECT_TRUE(goneModel.get()->calls6.empty());
}

TEST_F(LevelCallsTest, ATypeOfLengthZeroArrivesAsTheEmptyText) {
    const Corporate corporate(idOf("Corporate", 11));
    CustomLevelVersion_proxy* c = corporate.get();
    // The name, then an XDR string of length 0.
    call("CustomLevelVersion", 4, idOf("Corporate", 11), [](ORB_ostream& s) { s << String("cfg") << 0; });
    ASSERT_EQ(c->CustomLevelVersion_proxy::calls4.size(), 1u);
    EXPECT_EQ(c->CustomLevelVersion_proxy::calls4[0].name, String("cfg"));
    // The int 0 written after the name is the same four bytes as the length word of a string
    // without characters, so the row reads it as its type.
    EXPECT_EQ(c->CustomLevelVersion_proxy::calls4[0].type, String(""));
    call("CustomLevel", 2, idOf("Corporate", 11), [](ORB_ostream& s) { s << String() << String(); });
    // These calls are recorded in the CustomLevel part of the corporate, which the pointer c to
    // the CustomLevelVersion part does not reach.
    ASSERT_EQ(corporate.get()->CustomLevel_proxy::calls2.size(), 1u);
    EXPECT_EQ(corporate.get()->CustomLevel_proxy::calls2[0].type, String(""));
}

TEST_F(LevelCallsTest, ModelRowsPassTheirTextsAndAnswerTheirResults) {
    const Model model(idOf("Model", 12));
    Model_proxy* m = model.get();
    // A negative result must keep its sign on the way: -1 is ffffffff as a 32-bit int.
    m->answer3 = -1;
    EXPECT_EQ(call("Model", 3, idOf("Model", 12), [](ORB_ostream& s) { s << String("busy"); }).body,
              intReply("ffffffff"));
    ASSERT_EQ(m->calls3.size(), 1u);
    EXPECT_EQ(m->calls3[0].comments, String("busy"));
    m->answer7 = 17;
    EXPECT_EQ(call("Model", 7, idOf("Model", 12)).body, intReply("00000011"));

    const ModelList list(idOf("ModelList", 13));
    list.get()->answer1 = model;
    const Reply found = call("ModelList", 1, idOf("ModelList", 13), nameAndType());
    ASSERT_EQ(list.get()->calls1.size(), 1u);
    EXPECT_EQ(list.get()->calls1[0].name, String("cfg"));
    EXPECT_EQ(list.get()->calls1[0].type, String("tcl"));
    OBID id;
    // The list answers with a model handle, but the reply is read as a bare identifier, which must
    // be that of the model set as the answer.
    found.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("Model", 12));
}

TEST_F(LevelCallsTest, AnyStatusArrivesAsTheIntSentOnADerivedLink) {
    const ConfigPhaseLink link(idOf("ConfigPhaseLink", 14));
    LinkObject_proxy* l = link.get();
    // The answer is the same for all statuses, so what arrived can be seen just from the recorded
    // calls below.
    l->LinkObject_proxy::answer1 = -1;
    // The values include negative ones and both ends of the int range, so a status that was
    // clamped, masked or checked against the enum would not arrive as sent.
    for (int status : {-5, 0, 1, 2, INT_MIN, INT_MAX}) {
        EXPECT_EQ(call("LinkObject", 1, idOf("ConfigPhaseLink", 14), [&](ORB_ostream& s) { s << status; }).body,
                  intReply("ffffffff"));
    }
    ASSERT_EQ(l->LinkObject_proxy::calls1.size(), 6u);
    std::vector<int> arrived;
    for (const auto& asked : l->LinkObject_proxy::calls1) arrived.push_back(static_cast<int>(asked.newStatus));
    EXPECT_EQ(arrived, (std::vector<int>{-5, 0, 1, 2, INT_MIN, INT_MAX}));
    // A target of the abstract class itself: nothing is called.
    errors().clear();
    EXPECT_EQ(call("LinkObject", 1, idOf("LinkObject", 15), [](ORB_ostream& s) { s << 2; }).body,
              intReply("00000000"));
    // The count is still the six calls of the loop, so the call on the abstract class did not
    // reach this link.
    EXPECT_EQ(l->LinkObject_proxy::calls1.size(), 6u);
}

TEST_F(LevelCallsTest, TheAbstractLevelsAndLinkBasesCreateNothing) {
    // The creations are wrapped in functions so that they run inside the loop, after the errors
    // are cleared, and not while the list is built.
    const std::vector<std::function<bool()>> creations = {
        [] { return CustomLevel::create(kLocalImp, 0).isNull(); },
        [] { return CustomLevelVersion::create(kLocalImp, 0).isNull(); },
        [] { return LinkObject::create(kLocalImp, 0).isNull(); },
        [] { return LinkList::create(kLocalImp, 0).isNull(); },
    };
    for (const auto& created : creations) {
        errors().clear();
        EXPECT_TRUE(created());
        // The number is the first of the two that a call on an abstract target gives above. Here
        // it comes alone, as no call follows the failed creation.
        EXPECT_EQ(numbers(), std::vector<int>{120043});
    }
    // The last abstract class leaves its error in the list, so it is cleared before the three
    // concrete classes, which must add none.
    errors().clear();
    EXPECT_FALSE(Corporate::create(kLocalImp, 0).isNull());
    EXPECT_FALSE(Model::create(kLocalImp, 0).isNull());
    EXPECT_FALSE(ModelList::create(kLocalImp, 0).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{});
}

}  // namespace

}  // namespace level_calls_test
