// The rows of the version, versionable and item classes served as the ORB serves them, over
// their test implementations: a scope travels as one int right after the item type's string,
// row 12 of the keeper carries "export" and reaches exportItem, object arguments keep their
// values after the reply while the class marshallers drop theirs, the outputs of the finder's
// rows 7 and 8 start empty and follow the result in signature order, a gone target answers
// the reset results, a null "from" reaches the version, property differences travel as their
// count and a broken difference sequence leaves the target as it was, "properties()" is the
// properties object's own member, the finder rows reach a system version and a phase version
// through their finder parts, and the abstract classes create nothing.
#include "tests/repository/RepositoryWorld.h"

#include "database/ChangeRecord.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ValueArgs.h"
#include "repository/core/ItemPropertyDiff.h"
#include "repository/testimpl/ConfigVersion_proxy.h"
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/ItemKeeper_proxy.h"
#include "repository/testimpl/ItemProperties_proxy.h"
#include "repository/testimpl/ItemPropertyReference_proxy.h"
#include "repository/testimpl/ItemSelector_proxy.h"
#include "repository/testimpl/PhaseVersion_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "repository/testimpl/Version_proxy.h"
#include "repository/testimpl/Versionable_proxy.h"
#include "repository/testimpl/WorkItem_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_item_calls_test {

namespace {

using namespace repositorytest;

// The tests here send a row by class name, row number, target identifier and a writer of the
// inputs through call(). On the test implementations answerN holds what row N gives back and
// callsN notes the inputs it received. Both hold object handles, so a test that counts references
// has to empty them before it counts.
class VersionItemCallsTest : public RepositoryTest {
protected:
    // A keeper of the test implementation, present (an abstract class, so made here).
    static ItemKeeper keeperAt(uint32_t sequence) {
        // The returned handle holds the new object. A test must keep it in a variable while it
        // calls, because call() names the target only by the same identifier and the checks then
        // read the calls noted in this very object.
        return ItemKeeper(new ItemKeeper_proxy(idOf("ItemKeeper", sequence)));
    }
};

// The packed request is checked byte for byte first, then the same argument list is sent to the
// row, so what the row decodes is what the client side writes.
TEST_F(VersionItemCallsTest, AScopeTravelsAsOneIntRightAfterTheItemTypesString) {
    // The request a client writes for row 2: name, type, then the scope by value.
    ORB_ValuedObjArg<WorkItem> result(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg name(ORB_AbstractArgument::kInput);
    ORB_StringValuedArg type(ORB_AbstractArgument::kInput);
    ORB_IntValuedArg scope(ORB_AbstractArgument::kInput);
    // The result stands first in the list, yet packing with kInput leaves it out: the bytes below
    // hold the two strings and the scope only.
    ORB_AbstractArgument* list[] = {&result, &name, &type, &scope, nullptr};
    ORB_Args args(list, 0);
    name.value = "Pump";
    type.value = "class";
    scope.value = Item::SystemScope;
    orbtest::Encoder request;
    args.pack(request.stream(), ORB_AbstractArgument::kInput);
    // "Pump" is the count 4 and four bytes with no padding. "class" is the count 5 and five bytes,
    // filled with three zeros up to a multiple of four. SystemScope follows as the int 3.
    EXPECT_EQ(request.hex(), "00000004" "50756d70" "00000005" "636c617373000000" "00000003");

    const ItemKeeper keeper = keeperAt(1);
    keeper.get()->answer2 = WorkItem(idOf("WorkItem", 5));
    const Reply declared = call("ItemKeeper", 2, idOf("ItemKeeper", 1),
                                [&](ORB_ostream& s) { args.pack(s, ORB_AbstractArgument::kInput); });
    ASSERT_EQ(keeper.get()->calls2.size(), 1u);
    EXPECT_EQ(keeper.get()->calls2[0].name, String("Pump"));
    EXPECT_EQ(keeper.get()->calls2[0].type, String("class"));
    EXPECT_EQ(keeper.get()->calls2[0].scope, Item::SystemScope);
    const auto in = declared.decoder();
    OBID id;
    // The reply's object is read as a bare identifier, so the check needs no handle and looks only
    // at what travelled.
    in->stream() >> id;
    EXPECT_EQ(id, idOf("WorkItem", 5));
    EXPECT_EQ(declared.errors, std::vector<int>{});
}

// The word export is reserved in C++, so no member can bear the name in row 12's text. Text and
// member are therefore checked apart: the descriptor here, the member through the call noted in
// calls12.
TEST_F(VersionItemCallsTest, TheKeepersRowsKeepTheirTextsAndExportReachesExportItem) {
    const BindingDef* binding = admin()->bindingFor("ItemKeeper");
    ASSERT_NE(binding, nullptr);
    // The whole text is compared character for character, so a changed space, parameter name or
    // type spelling in the row's signature fails here.
    EXPECT_STREQ(binding->descriptor->method(5)->signature,
                 "findDeclareItem(String const & name, ItemType const & type, Item::Scope initalScope)");
    EXPECT_STREQ(binding->descriptor->method(12)->signature, "export(Item const & item, int restricted)");

    const ItemKeeper keeper = keeperAt(2);
    // An answer of -1 cannot be mistaken for a result that was merely reset to 0; it shows as
    // ffffffff in the reply.
    keeper.get()->answer12 = -1;
    const Item item(idOf("Item", 6));
    const Reply exported = call("ItemKeeper", 12, idOf("ItemKeeper", 2), [&](ORB_ostream& s) { s << item << 1; });
    // The low part of the first word is the number of bytes that follow, 4 for the one int. A
    // reply of three ints begins with 8000000c in the same way.
    EXPECT_EQ(exported.body, "80000004" "ffffffff");
    EXPECT_EQ(keeper.get()->calls, (std::vector<TestImplementation::Call>{{"ItemKeeper", 12}}));
    ASSERT_EQ(keeper.get()->calls12.size(), 1u);
    EXPECT_EQ(keeper.get()->calls12[0].item, item);
    EXPECT_EQ(keeper.get()->calls12[0].restricted, 1);
}

TEST_F(VersionItemCallsTest, ObjectArgumentsKeepTheirValuesUntilTheNextCallOfTheRow) {
    const ItemKeeper keeper = keeperAt(3);
    const WorkItem declared(idOf("WorkItem", 7));
    const Item item(idOf("Item", 8));
    // The counts are taken relative to this start, so the checks do not depend on how many
    // references a lone handle implies.
    const int alone = declared.get()->referenceCount();
    const int itemAlone = item.get()->referenceCount();
    keeper.get()->answer4 = declared;
    call("ItemKeeper", 4, idOf("ItemKeeper", 3), [&](ORB_ostream& s) { s << item << 1; });
    // The answer and the noted call hold references of their own to the work item and the item.
    // With both dropped, the one reference left above the start is the argument object's.
    keeper.get()->answer4 = WorkItem();
    keeper.get()->calls4.clear();
    // The result and the Item input stay in their argument objects after the reply.
    EXPECT_EQ(declared.get()->referenceCount(), alone + 1);
    EXPECT_EQ(item.get()->referenceCount(), itemAlone + 1);
    // The next call of the row replaces them.
    call("ItemKeeper", 4, idOf("ItemKeeper", 3), [&](ORB_ostream& s) { s << Item() << 1; });
    // The answer was emptied above, so the second call returns a null work item and its request
    // carries a null item. Both argument objects now hold null, and the counts are back at their
    // start.
    EXPECT_EQ(declared.get()->referenceCount(), alone);
    EXPECT_EQ(item.get()->referenceCount(), itemAlone);
}

// The counterpart of the test before: after the reply the counts must equal their start, not start
// + 1, and no second call is needed to get there.
TEST_F(VersionItemCallsTest, ClassMarshallersDropTheirValuesAfterTheReply) {
    const ItemProperties properties(idOf("ItemProperties", 9));
    const WorkItem owner(idOf("WorkItem", 9));
    const int alone = owner.get()->referenceCount();
    properties.get()->answer1 = owner;
    const Reply answered = call("ItemProperties", 1, idOf("ItemProperties", 9));
    // The answer is a reference too; left in place it would make the count below one too high.
    properties.get()->answer1 = WorkItem();
    const auto in = answered.decoder();
    OBID id;
    in->stream() >> id;
    EXPECT_EQ(id, idOf("WorkItem", 9));
    EXPECT_EQ(owner.get()->referenceCount(), alone);

    // A configuration version input of a property reference row goes with the reply too.
    const ItemPropertyReference reference(idOf("ItemPropertyReference", 10));
    const ConfigVersion context(idOf("ConfigVersion", 11));
    const int contextAlone = context.get()->referenceCount();
    reference.get()->answer2 = 0;
    call("ItemPropertyReference", 2, idOf("ItemPropertyReference", 10),
         [&](ORB_ostream& s) { s << 1 << context; });
    ASSERT_EQ(reference.get()->calls2.size(), 1u);
    // The status was sent as the plain int 1 and arrives as the enumeration value stored.
    EXPECT_EQ(reference.get()->calls2[0].newStatus, ItemPropertyReference::stored);
    EXPECT_EQ(reference.get()->calls2[0].ctx, context);
    // The noted call holds the context, so it has to go before the count is compared.
    reference.get()->calls2.clear();
    EXPECT_EQ(context.get()->referenceCount(), contextAlone);
}

// A keeper whose rename and decomposition operations note what their outputs held at entry
// and add one record to each.
class RenamingKeeper : public ItemKeeper_proxy {
public:
    // ORB_proxy is a virtual base, so the most derived class initialises it. An initialiser for it
    // in ItemKeeper_proxy is passed over when a RenamingKeeper is made, and the identifier must be
    // given here.
    explicit RenamingKeeper(const OBID& id) : ORB_proxy(id, kPresent) {}
    int renameRefs(const Item&, const String&, int, const ConfigVersion&, const ORB_Sequence<Diagram>& lockedFiles,
                   ORB_Sequence<ItemChange>& changedItems, ORB_Sequence<FileChange>& fileChanges) override {
        // One sum covers both outputs. If the records of an earlier call were still there, the
        // second call would note 1 + 2 = 3 instead of 0.
        atEntry.push_back(changedItems.length + fileChanges.length);
        locked.push_back(lockedFiles.length);
        ItemChange change;
        change.first = idOf("Item", 20);
        *changedItems.at(changedItems.length, 1) = change;
        // The pairs take consecutive identifiers: n = 0 gives 21 and 22, n = 1 gives 23 and 24.
        // Read in order, the reply must therefore show 21, 22, 23, 24, and a swapped pair or
        // record is noticed.
        for (uint32_t n = 0; n < 2; ++n) {
            FileChange file;
            file.first = idOf("FileVersion", 21 + 2 * n);
            file.second = idOf("FileVersion", 22 + 2 * n);
            *fileChanges.at(fileChanges.length, 1) = file;
        }
        return 3;
    }
    // Only the system versions get a record; the file versions stay as they came in.
    int getDecompositions(const Item&, const ConfigVersion&, Item::DecompositionFlags flags,
                          const ORB_Sequence<String>& fileTypes, ORB_Sequence<SystemVersion>& systems,
                          ORB_Sequence<FileVersion>& files) override {
        atEntry.push_back(systems.length + files.length);
        // The parameter hides the member of the same name, hence this->. The value is kept as an
        // int so that it can be compared with the int that was sent.
        this->flags.push_back(flags);
        locked.push_back(fileTypes.length);
        *systems.at(systems.length, 1) = SystemVersion(idOf("SystemVersion", 25));
        return 4;
    }
    // The notes gain one entry per call, in call order. Here locked counts the input sequence of
    // either operation: the locked files for a rename, the file types for a decomposition.
    std::vector<int> atEntry, locked;
    std::vector<int> flags;
};

TEST_F(VersionItemCallsTest, RenameOutputsStartEmptyAndFollowTheResultInSignatureOrder) {
    // The handle on the next line holds the object, and k is a plain pointer for reading the
    // notes. It is good only while finder lives.
    RenamingKeeper* k = new RenamingKeeper(idOf("ItemKeeper", 12));
    const ItemFinder finder(k);
    ORB_Sequence<Diagram> locked;
    // The inputs are written in the order of the operation's parameters. The empty locked sequence
    // still has to be written, as its count 0, or the row would run out of input.
    const auto inputs = [&](ORB_ostream& s) {
        s << Item(idOf("Item", 13)) << String("New Name") << 1 << ConfigVersion(idOf("ConfigVersion", 14)) << locked;
    };
    // The row belongs to ItemFinder while the target's identifier is an ItemKeeper's: the call
    // reaches the keeper through its finder part.
    const Reply first = call("ItemFinder", 7, idOf("ItemKeeper", 12), inputs);
    // The same request again. Only a second call can show whether the outputs were emptied, since
    // the first finds them empty in either case.
    const Reply second = call("ItemFinder", 7, idOf("ItemKeeper", 12), inputs);
    EXPECT_EQ(k->atEntry, (std::vector<int>{0, 0}));
    EXPECT_EQ(k->locked, (std::vector<int>{0, 0}));
    // Each reply: the result, one item change, then the two file changes as the count 2 and
    // four identifiers.
    for (const Reply* reply : {&first, &second}) {
        const auto in = reply->decoder();
        // None of the checks below accepts -1, so a variable the stream did not fill cannot pass.
        int result = -1, items = -1, files = -1;
        ItemChange change;
        OBID ids[4];
        // The file changes are read as four bare identifiers rather than as two FileChange
        // records, which checks their order on the wire without relying on the record's own
        // reader.
        in->stream() >> result >> items >> change >> files >> ids[0] >> ids[1] >> ids[2] >> ids[3];
        ASSERT_TRUE(in->stream().good());
        EXPECT_EQ(result, 3);
        EXPECT_EQ(items, 1);
        EXPECT_EQ(change.first, idOf("Item", 20));
        EXPECT_EQ(files, 2);
        for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(ids[n], idOf("FileVersion", 21 + n)) << n;
        // The payload must be used up exactly, so an input echoed back or an extra output would
        // fail here.
        EXPECT_EQ(in->position(), reply->payload.size()) << "nothing follows the file changes";
    }
}

TEST_F(VersionItemCallsTest, DecompositionFlagsArriveAsTheIntSentAndOutputsStartEmpty) {
    RenamingKeeper* k = new RenamingKeeper(idOf("ItemKeeper", 15));
    const ItemFinder finder(k);
    ORB_Sequence<String> types;
    *types.at(0, 1) = "dfd";
    // The value 0x1e has bits 1 to 4 set. It must arrive whole, not cut down to a single flag.
    const auto inputs = [&](ORB_ostream& s) { s << Item(idOf("Item", 13)) << ConfigVersion() << 0x1e << types; };
    call("ItemFinder", 8, idOf("ItemKeeper", 15), inputs);
    const Reply second = call("ItemFinder", 8, idOf("ItemKeeper", 15), inputs);
    // Had the system version of the first call stayed in the output, the second entry would be 1.
    EXPECT_EQ(k->atEntry, (std::vector<int>{0, 0}));
    EXPECT_EQ(k->flags, (std::vector<int>{0x1e, 0x1e}));
    // The count is 1 both times: the second request's file types replace those of the first. Had
    // they been added, the second entry would be 2.
    EXPECT_EQ(k->locked, (std::vector<int>{1, 1}));
    const auto in = second.decoder();
    int result = -1, systems = -1;
    OBID system;
    // The reply goes on with the count of the file versions, which the keeper left empty; the
    // checks stop before it.
    in->stream() >> result >> systems >> system;
    EXPECT_EQ(result, 4);
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(system, idOf("SystemVersion", 25));
}

TEST_F(VersionItemCallsTest, AGoneTargetOfTheRenameAndDecompositionRowsAnswersZeroAndTwoEmptySequences) {
    // A present target first, so the outputs held values before.
    const ItemFinder present(new RenamingKeeper(idOf("ItemKeeper", 16)));
    const auto rename = [&](ORB_ostream& s) {
        s << Item() << String("n") << 0 << ConfigVersion() << ORB_Sequence<Diagram>();
    };
    const auto decompose = [&](ORB_ostream& s) { s << Item() << ConfigVersion() << 0 << ORB_Sequence<String>(); };
    // These two calls put 3 with three records and 4 with one record into the rows' outputs.
    // Without them the zeros below could come from outputs that had never been filled.
    call("ItemFinder", 7, idOf("ItemKeeper", 16), rename);
    call("ItemFinder", 8, idOf("ItemKeeper", 16), decompose);

    const SystemVersion gone(idOf("SystemVersion", 17));
    // The object is still held by its handle but counts as deleted, so the call finds a target and
    // must refuse it.
    gone.get()->fetchState = ORB_proxy::kDeleted;
    const Reply renamed = call("ItemFinder", 7, idOf("SystemVersion", 17), rename);
    // Twelve bytes: the result 0 and two counts of 0, instead of the 3, 1 and 2 that the present
    // keeper gave.
    EXPECT_EQ(renamed.body, "8000000c" "00000000" "00000000" "00000000");
    EXPECT_EQ(renamed.errors, std::vector<int>{120064});
    errors().clear();
    const Reply decomposed = call("ItemFinder", 8, idOf("SystemVersion", 17), decompose);
    EXPECT_EQ(decomposed.body, "8000000c" "00000000" "00000000" "00000000");
    // The refusal comes before the operation: the finder part noted no call from either row.
    EXPECT_TRUE(gone.get()->ItemFinder_proxy::calls.empty());
}

TEST_F(VersionItemCallsTest, FinderRowsReachASystemVersionAndAPhaseVersionThroughTheirFinderParts) {
    const SystemVersion system(idOf("SystemVersion", 18));
    *system.get()->ItemFinder_proxy::answer1.at(0, 1) = ItemKeeper(idOf("SystemVersion", 18));
    const Reply keepers = call("ItemFinder", 1, idOf("SystemVersion", 18));
    const auto in = keepers.decoder();
    int count = -1;
    OBID first;
    in->stream() >> count >> first;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, idOf("SystemVersion", 18));
    EXPECT_EQ(system.get()->ItemFinder_proxy::calls1.size(), 1u);
    // The answer held a handle with the identifier of the object it is stored in. Emptying it
    // drops that reference to itself, which would otherwise outlast the test's own handle.
    system.get()->ItemFinder_proxy::answer1.clear();

    const PhaseVersion phase(idOf("PhaseVersion", 19));
    // A handle of the base class ItemFinder carries a system version here; the reply must give the
    // identifier of the actual class, SystemVersion, and not one of ItemFinder.
    phase.get()->ItemFinder_proxy::answer5 = ItemFinder(idOf("SystemVersion", 18));
    const Reply scope = call("ItemFinder", 5, idOf("PhaseVersion", 19), [](ORB_ostream& s) { s << ConfigVersion(); });
    const auto scoped = scope.decoder();
    OBID enclosing;
    scoped->stream() >> enclosing;
    EXPECT_EQ(enclosing, idOf("SystemVersion", 18));
    phase.get()->ItemFinder_proxy::answer5 = ItemFinder();
}

TEST_F(VersionItemCallsTest, ANullFromReachesTheVersionAsANullHandle) {
    // Version is abstract and its create gives a null handle, so the test makes the implementation
    // itself, as keeperAt does for keepers.
    const Version version(new Version_proxy(idOf("Version", 20)));
    version.get()->answer9 = MergeLink(idOf("MergeLink", 21));
    const Reply merged = call("Version", 9, idOf("Version", 20), [](ORB_ostream& s) { s << Version() << String("m"); });
    ASSERT_EQ(version.get()->calls9.size(), 1u);
    // A null object is a valid input: the operation runs, sees the null handle and its answer
    // comes back with no message.
    EXPECT_TRUE(version.get()->calls9[0].from.isNull());
    EXPECT_EQ(version.get()->calls9[0].comments, String("m"));
    EXPECT_EQ(merged.errors, std::vector<int>{});
    const auto in = merged.decoder();
    OBID id;
    in->stream() >> id;
    EXPECT_EQ(id, idOf("MergeLink", 21));
    version.get()->answer9 = MergeLink();
    version.get()->calls9.clear();

    // A freeze carries its comments; the versions of a versionable travel as their count.
    version.get()->answer4 = 0;
    EXPECT_EQ(call("Version", 4, idOf("Version", 20), [](ORB_ostream& s) { s << String("release"); }).body,
              "80000004" "00000000");
    ASSERT_EQ(version.get()->calls4.size(), 1u);
    EXPECT_EQ(version.get()->calls4[0].comments, String("release"));
    const Versionable object(new Versionable_proxy(idOf("Versionable", 22)));
    // No answer was set, so the sequence is empty and its count is the whole payload. A reset
    // reply would have the same bytes, so the noted call below is what shows that the operation
    // ran.
    EXPECT_EQ(call("Versionable", 1, idOf("Versionable", 22)).body, "80000004" "00000000");
    EXPECT_EQ(object.get()->calls1.size(), 1u);
}

TEST_F(VersionItemCallsTest, NoDifferencesReplyTheSingleIntZeroAndADifferenceTravelsWhole) {
    const ItemKeeper keeper = keeperAt(23);
    const ItemKeeper other = keeperAt(24);
    // The base is null in this call and other is not, so the two inputs, which have the same type,
    // cannot be exchanged unnoticed.
    const Reply none = call("ItemKeeper", 15, idOf("ItemKeeper", 23), [&](ORB_ostream& s) { s << other << ItemKeeper(); });
    EXPECT_EQ(none.body, "80000004" "00000000");
    ASSERT_EQ(keeper.get()->calls15.size(), 1u);
    EXPECT_EQ(keeper.get()->calls15[0].other, other);
    EXPECT_TRUE(keeper.get()->calls15[0].base.isNull());

    ItemPropertyDiff diff;
    diff.workItem = WorkItem(idOf("WorkItem", 25));
    // The call at(0, 1) makes room for element 0 and gives its address, so the text is set in
    // place.
    diff.diffs.at(0, 1)->baseValue = "old";
    *keeper.get()->answer15.at(0, 1) = diff;
    const Reply one = call("ItemKeeper", 15, idOf("ItemKeeper", 23), [&](ORB_ostream& s) { s << other << other; });
    keeper.get()->answer15.clear();
    const auto in = one.decoder();
    int count = -1;
    ItemPropertyDiff arrived;
    // The element is read back with the same kind of operator that a client uses, which checks the
    // nested sequence of differences along with the work item.
    in->stream() >> count >> arrived;
    ASSERT_TRUE(in->stream().good());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(arrived.workItem, diff.workItem);
    ASSERT_EQ(arrived.diffs.length, 1);
    EXPECT_EQ(arrived.diffs[0].baseValue, String("old"));
}

TEST_F(VersionItemCallsTest, ADifferenceSequenceBrokenInsideAnElementLeavesTheTargetAsItWas) {
    ORB_Sequence<ItemPropertyDiff> sent;
    sent.at(0, 1)->workItem = WorkItem(idOf("WorkItem", 26));
    ItemPropertyDiff second;
    second.workItem = WorkItem(idOf("WorkItem", 27));
    second.diffs.at(0, 1)->baseValue = "cut here";
    *sent.at(1, 1) = second;
    orbtest::Encoder out;
    out.stream() << sent;
    std::vector<char> bytes = out.bytes();
    // The size is unsigned: with fewer than 6 bytes the subtraction below would wrap round to a
    // huge length.
    ASSERT_GT(bytes.size(), 8u);
    bytes.resize(bytes.size() - 6);  // inside the second element's difference text

    // The target holds an element of its own beforehand, so that left as it was can be told from
    // emptied.
    ORB_Sequence<ItemPropertyDiff> target;
    target.at(0, 1)->workItem = WorkItem(idOf("WorkItem", 28));
    orbtest::Decoder in(bytes);
    in.stream() >> target;
    EXPECT_FALSE(in.stream().good());
    // The first element sent arrives whole. A reader that filled the target as it went would have
    // left work item 26 here, or a length of 2.
    ASSERT_EQ(target.length, 1);
    EXPECT_EQ(target[0].workItem, WorkItem(idOf("WorkItem", 28)));
    EXPECT_EQ(target[0].diffs.length, 0);
}

// A properties object with a properties() of its own, which the row never reaches.
class OwnProperties : public ItemProperties_proxy {
public:
    explicit OwnProperties(const OBID& id) : ORB_proxy(id, kPresent) {}
    // The counter own shows whether a call through the ORB ever lands here; the row must go to the
    // member of ItemProperties_proxy instead.
    ORB_Sequence<PropertyValue> properties() {
        ++own;
        return ORB_Sequence<PropertyValue>();
    }
    int own = 0;
};

TEST_F(VersionItemCallsTest, PropertiesOfAnItemPropertiesObjectIsTheClassesOwnMember) {
    const ItemProperties properties(new OwnProperties(idOf("ItemProperties", 29)));
    // The cast holds because the object was made as an OwnProperties on the line before. The
    // pointer is good while the handle properties lives.
    OwnProperties* p = static_cast<OwnProperties*>(properties.get());
    *p->ItemProperties_proxy::answer2.at(0, 1) = PropertyValue(idOf("PropertyValue", 30));
    const Reply listed = call("ItemProperties", 2, idOf("ItemProperties", 29));
    EXPECT_EQ(p->own, 0);
    // A zero in own could also mean that nothing ran; the noted row 2 shows that the class's
    // member did.
    EXPECT_EQ(p->calls, (std::vector<TestImplementation::Call>{{"ItemProperties", 2}}));
    const auto in = listed.decoder();
    int count = -1;
    OBID first;
    in->stream() >> count >> first;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, idOf("PropertyValue", 30));
    p->ItemProperties_proxy::answer2.clear();

    // A missing target's text result is the empty string.
    const ItemProperties gone(idOf("ItemProperties", 31));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // The answer "blue" is set so that an empty text in the reply can only be the reset result,
    // not the implementation's answer. An empty string travels as its count 0 with no bytes after
    // it.
    gone.get()->answer9 = "blue";
    EXPECT_EQ(call("ItemProperties", 9, idOf("ItemProperties", 31), [](ORB_ostream& s) { s << String("colour"); }).body,
              "80000004" "00000000");
}

TEST_F(VersionItemCallsTest, ASelectorReceivesItsVersionAndContext) {
    const ItemSelector selector(idOf("ItemSelector", 32));
    const FileVersion version(idOf("FileVersion", 33));
    const ConfigVersion context(idOf("ConfigVersion", 34));
    *selector.get()->answer1.at(0, 1) = WorkItem(idOf("WorkItem", 35));
    const Reply selected = call("ItemSelector", 1, idOf("ItemSelector", 32),
                                [&](ORB_ostream& s) { s << version << context; });
    selector.get()->answer1.clear();
    ASSERT_EQ(selector.get()->calls1.size(), 1u);
    EXPECT_EQ(selector.get()->calls1[0].version, version);
    EXPECT_EQ(selector.get()->calls1[0].context, context);
    // The noted call holds the version and the context; it is emptied once the checks are done
    // with it.
    selector.get()->calls1.clear();
    const auto in = selected.decoder();
    int count = -1;
    OBID first;
    in->stream() >> count >> first;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, idOf("WorkItem", 35));
}

TEST_F(VersionItemCallsTest, TheAbstractClassesCreateNothing) {
    EXPECT_TRUE(ItemKeeper::create(kLocalImp, 0).isNull());
    // The whole list is compared, so a failed create must report exactly one message, not merely
    // include this one.
    EXPECT_EQ(numbers(), std::vector<int>{120043});
    errors().clear();
    EXPECT_TRUE(ItemFinder::create(kLocalImp, 0).isNull());
    EXPECT_TRUE(Version::create(kLocalImp, 0).isNull());
    EXPECT_TRUE(Versionable::create(kLocalImp, 0).isNull());
    // The list was cleared after the keeper, so these are the messages of the three creates above,
    // one from each.
    EXPECT_EQ(numbers(), (std::vector<int>{120043, 120043, 120043}));
}

}  // namespace

}  // namespace version_item_calls_test
