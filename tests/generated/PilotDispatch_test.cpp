// The generated dispatch functions of the pilot hierarchy, served as the ORB serves a row: the
// result reset before each call, the inputs read, the target fetched, one call, the result and
// outputs stored and packed into the reply (packing on), and the list returned on every path.
// Also the marshallers the rows use and the release of the dispatch statics between ORBs.
#include "PilotWorld.h"

#include "orb/HandleArgs.h"
#include "pilot/vbase.h"
#include "pilot/vdiamond.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace pilot_dispatch_test {

namespace {

using namespace pilottest;

// Sends encoded inputs to one row of a class and compares the whole reply body as hex, built here
// from XDR words and a record header. The fixture holds one fetched Diamond, whose plain members
// set what the operations answer and record what they received. The call log tells whether an
// operation ran, which the reply cannot show when the answer equals the reset value. Arguments and
// results live in statics that outlast a call, so several tests serve a row twice or compare
// reference counts before and after the statics are released.
std::string word(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// A reply body of the given payload (one record).
std::string body(const std::string& payload) {
    // Two hex digits make one byte, so a payload of one word, 8 digits, gets a record length of 4.
    return recordHeader(static_cast<uint32_t>(payload.size() / 2)) + payload;
}

class PilotDispatchTest : public PilotTest {
protected:
    void SetUp() override {
        // The base class sets up the ORB, which must be there before a handle can be made from an
        // identifier.
        PilotTest::SetUp();
        diamond = Diamond(idOf("Diamond", 1));
        // Marked as present so that serving a row does not fetch it first; the fetch has its own
        // test with another object.
        diamond.get()->setStateWord(ORB_proxy::kPresent);
        diamond.get()->weightValue = 9;
    }
    void TearDown() override {
        // The fixture's handle lets go of its object before the base class takes the ORB down.
        diamond = Diamond();
        PilotTest::TearDown();
    }

    // An image travels behind its length in bytes: 0x18 says that 24 bytes follow.
    static std::string leafImage() { return word(0x18) + golden("leaf"); }

    Diamond diamond;
};

TEST_F(PilotDispatchTest, AnIntAndAnEnumerationReachTheOperation) {
    const Served served = serve("Diamond", 1, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << 2 << static_cast<int>(Diamond::BLUE);
    });
    // The 9 is the weightValue given in SetUp and the other 22 comes from the two inputs, so the
    // payload is 31, 0000001f.
    EXPECT_EQ(served.body, body(word(9 + 20 + 2)));
    EXPECT_TRUE(served.errors.empty());
    EXPECT_EQ(pilotCalls(), std::vector<std::string>{"weigh"});
    // The statics are built once: a second call answers the same list.
    EXPECT_EQ(serve("Diamond", 1, idOf("Diamond", 1), [](ORB_ostream& in) { in << 0 << 0; }).list,
              served.list);
}

TEST_F(PilotDispatchTest, ATargetNotYetFetchedIsFetchedBeforeTheCall) {
    // This handle keeps the unfetched object alive, so the row finds this very object and its
    // fetch counter can be read afterwards.
    const Diamond fresh(idOf("Diamond", 2));
    ASSERT_EQ(fresh.get()->stateWord(), ORB_proxy::kNotFetched);
    const Served served = serve("Diamond", 11, idOf("Diamond", 2));
    EXPECT_EQ(served.body, body(word(3)));
    EXPECT_EQ(fresh.get()->fetches, 1);
    EXPECT_EQ(fresh.get()->stateWord(), ORB_proxy::kPresent);
}

TEST_F(PilotDispatchTest, ADeletedTargetIsNotCalledAndAnswersTheResetResult) {
    const Diamond gone(idOf("Diamond", 3));
    // The fetch made on behalf of the call will report the object as deleted. The row then answers
    // 0 with 120064, and the empty call log proves that the operation was not reached.
    gone.get()->fetchResult = ORB_proxy::kDeleted;
    const Served served = serve("Diamond", 1, idOf("Diamond", 3), [](ORB_ostream& in) { in << 1 << 1; });
    EXPECT_EQ(served.body, body(word(0)));
    EXPECT_EQ(served.errors, std::vector<int>{120064});
    EXPECT_TRUE(pilotCalls().empty());
}

TEST_F(PilotDispatchTest, AMissingTargetAnswersTheResetValueOfEachResultType) {
    // Base is abstract: no object can be made for its identifier (120043, then 120015).
    const OBID missing = idOf("Base", 4);
    struct Case {
        const char* what;
        methId_t method;
        // Expected payloads in XDR form: a string is its length and its bytes padded to four, so
        // the Location "." is 00000001 2e000000. The nil identifier is 24 zero bytes, and the
        // record's three empty parts and the Date give four zero words.
        std::string payload;
    } cases[] = {
        {"int", 11, word(0)},
        {"a row's own reset value", 10, word(0xffffffff)},
        {"Location", 8, word(1) + "2e000000"},
        {"handle: the nil identifier", 2, std::string(48, '0')},
        {"sequence", 9, word(0)},
        {"record, and the Date output at 0", 12, word(0) + word(0) + word(0) + word(0)},
        {"void", 7, ""},
    };
    for (const Case& c : cases) {
        // Each row gets the same inputs, whether or not they match what it reads. The error list
        // holds just the two numbers about the target, so no row adds a complaint about its
        // inputs.
        const Served served = serve("Diamond", c.method, missing, [](ORB_ostream& in) {
            in << String("x") << 5 << String("m") << 77;
        });
        EXPECT_EQ(served.body, body(c.payload)) << c.what;
        EXPECT_EQ(served.errors, (std::vector<int>{120043, 120015})) << c.what;
        // The list is shared by the cases; left uncleared, the numbers of one would be counted in
        // the next.
        errors().clear();
    }
    EXPECT_TRUE(pilotCalls().empty());
}

TEST_F(PilotDispatchTest, TheResultIsResetBeforeEachCallNotLeftFromTheLastOne) {
    Served served = serve("Diamond", 8, idOf("Diamond", 1));
    // The 13 bytes of the path are padded with three zero bytes to 16.
    EXPECT_EQ(served.body, body(word(13) + "2f686f6d652f6469616d6f6e64000000"));
    // The same row now has no target. The static result still held the path from the call above,
    // so the answer "." shows that it was reset first.
    served = serve("Diamond", 8, idOf("Base", 5));
    EXPECT_EQ(served.body, body(word(1) + "2e000000"));
}

TEST_F(PilotDispatchTest, ATargetOfAnotherClassCallsNothingWithoutAMessage) {
    const Leaf leaf(idOf("Leaf", 6));
    const Served served = serve("Diamond", 11, idOf("Leaf", 6));
    // The operation would have answered 3. The Leaf exists but gives a null Diamond handle, so the
    // reset value goes out and no error is recorded.
    EXPECT_EQ(served.body, body(word(0)));
    EXPECT_TRUE(served.errors.empty());
    EXPECT_TRUE(pilotCalls().empty());
}

TEST_F(PilotDispatchTest, ArgumentsCutShortCallNothing) {
    // The row reads two integers and gets one. The failed read is noticed before the call, so the
    // reply is the reset 0 with 120018.
    const Served served = serve("Diamond", 1, idOf("Diamond", 1), [](ORB_ostream& in) { in << 2; });
    EXPECT_EQ(served.body, body(word(0)));
    EXPECT_EQ(served.errors, std::vector<int>{120018});
    EXPECT_TRUE(pilotCalls().empty());
}

TEST_F(PilotDispatchTest, AVoidRowRepliesTheEmptyRecord) {
    const Served served = serve("Diamond", 7, idOf("Diamond", 1));
    // A row without a result still sends a record header, of length 0, so the caller receives a
    // complete record.
    EXPECT_EQ(served.body, recordHeader(0));
    EXPECT_EQ(pilotCalls(), std::vector<std::string>{"clear"});
    EXPECT_EQ(serve("Base", 2, idOf("Diamond", 1)).body, recordHeader(0));
    EXPECT_EQ(diamond.get()->touches, 1);
}

TEST_F(PilotDispatchTest, AnOutputIsFilledByTheOperationAndTravelsAfterTheResult) {
    // The output argument is static. If the parts of the first call stayed in it, the second reply
    // would count 4 parts instead of 2.
    for (int call = 0; call < 2; ++call) {
        const Served served = serve("Diamond", 4, idOf("Diamond", 1), [](ORB_ostream& in) {
            in << String("a bc");
        });
        // The result, then the parts "a" and "bc": the output starts empty on every call.
        EXPECT_EQ(served.body, body(word(2) + word(2) + word(1) + "61000000" + word(2) + "62630000")) << call;
    }
}

TEST_F(PilotDispatchTest, ASequenceGoesInWithoutImagesAndComesBackWithThem) {
    // A sequence is written as its count and then its elements; here each element is a bare
    // identifier, with no image length or image behind it.
    const Served served = serve("Diamond", 5, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << 2 << idOf("Leaf", 7) << idOf("Leaf", 8);
    });
    // The operation hands the two leaves back in reverse order, 8 before 7, so a reply that merely
    // echoed the input would fail.
    EXPECT_EQ(served.body, body(word(2) + idHex("Leaf", 8) + leafImage() + idHex("Leaf", 7) + leafImage()));
}

TEST_F(PilotDispatchTest, AHandleByValueReachesTheOperation) {
    const Served served = serve("Diamond", 6, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << idOf("Leaf", 9);
    });
    EXPECT_EQ(served.body, body(word(1)));
    // Comparing addresses shows that the operation received the registered object itself, kept
    // alive here by lastLeaf.
    EXPECT_EQ(diamond.get()->lastLeaf.get(), ORB_admin::findProxy(idOf("Leaf", 9)));
}

TEST_F(PilotDispatchTest, ObjargRowsCarryTheirHandlesInTheGenericMarshaller) {
    const Leaf other(idOf("Leaf", 10));
    const Diamond twin(idOf("Diamond", 11));
    const Served served = serve("Diamond", 3, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << idOf("Diamond", 11);
    });
    pilotCalls().clear();
    const std::string image = imageOf(diamond.get());
    // The reply carries the identifier, the image's length in bytes (half its hex digits) and then
    // the image.
    EXPECT_EQ(served.body, body(idHex("Diamond", 1) + word(static_cast<uint32_t>(image.size() / 2)) + image));
    EXPECT_EQ(diamond.get()->lastDiamond, twin);
    // The generic marshaller keeps its handles after the reply (the statics hold them).
    const int held = diamond.get()->referenceCount();
    const int twinHeld = twin.get()->referenceCount();
    releaseStatics();
    // One reference fewer each: the static result held diamond and the static argument held twin.
    // Both objects survive, as the handles of this test and the fixture still hold them.
    EXPECT_EQ(diamond.get()->referenceCount(), held - 1);
    EXPECT_EQ(twin.get()->referenceCount(), twinHeld - 1);
}

TEST_F(PilotDispatchTest, AMarshalledSequenceResultIsEmptiedByTheRelease) {
    *diamond.get()->familyValue.at(0, 1) = diamond;
    // Taken after the sequence was given its element, so the object's reference to itself is
    // already included and any rise must come from the row's static result.
    const int before = diamond.get()->referenceCount();
    const Served served = serve("Diamond", 9, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << static_cast<int>(Diamond::GREEN);
    });
    EXPECT_EQ(diamond.get()->lastInt, static_cast<int>(Diamond::GREEN));
    // The first 16 digits are the record header and the element count. The record length is the
    // body's size in bytes less the 4 of the header itself.
    EXPECT_EQ(served.body.substr(0, 16), recordHeader(static_cast<uint32_t>(served.body.size() / 2 - 4)) + word(1));
    EXPECT_EQ(diamond.get()->referenceCount(), before);
    diamond.get()->familyValue = ORB_Sequence<Diamond>();  // the object held itself
}

TEST_F(PilotDispatchTest, TheExportedNameAndTheNonVirtualMemberAreCalled) {
    // On success this row answers 0, which differs from its reset value of ffffffff, so the reply
    // alone shows that the operation ran.
    EXPECT_EQ(serve("Diamond", 10, idOf("Diamond", 1), [](ORB_ostream& in) { in << String("new"); }).body,
              body(word(0)));
    EXPECT_EQ(diamond.get()->lastText, String("new"));
    EXPECT_EQ(serve("Diamond", 11, idOf("Diamond", 1)).body, body(word(3)));
    EXPECT_EQ(pilotCalls(), (std::vector<std::string>{"relabel", "count"}));
}

TEST_F(PilotDispatchTest, ARecordAnIntegerAliasAndADateOutput) {
    // The record goes in field by field: column 5, label "m", one leaf given by its identifier;
    // the 77 after it is the separate integer argument, which returns as the Date.
    const Served served = serve("Diamond", 12, idOf("Diamond", 1), [](ORB_ostream& in) {
        in << 5 << String("m") << 1 << idOf("Leaf", 13) << 77u;
    });
    // The answer: column 6, "m!", the leaves it got back (with the leaf's image: the reply
    // packs), and the Date output.
    EXPECT_EQ(served.body, body(word(6) + word(2) + "6d210000" + word(1) + idHex("Leaf", 13) + leafImage() +
                                word(77)));
    // The operation's copy holds the values as they were sent, 5 and "m", while the reply carries
    // the changed 6 and "m!".
    EXPECT_EQ(diamond.get()->lastMark.column, 5);
    EXPECT_EQ(diamond.get()->lastMark.label, String("m"));
    EXPECT_EQ(diamond.get()->lastMark.leaves.length, 1);
}

TEST_F(PilotDispatchTest, ABaseTableReachesTheDerivedObject) {
    diamond.get()->serialValue = 42;
    // The row is taken from Base's table but the identifier names a Diamond, so the value read is
    // the one set on the derived object.
    EXPECT_EQ(serve("Base", 1, idOf("Diamond", 1)).body, body(word(42)));
    // Four characters fill an XDR unit exactly, so no padding follows them.
    EXPECT_EQ(serve("Left", 1, idOf("Diamond", 1)).body, body(word(4) + "6c656674"));
    // An enumeration result travels as an XDR long.
    EXPECT_EQ(serve("Right", 1, idOf("Diamond", 1)).body, body(word(7)));
}

TEST_F(PilotDispatchTest, StaticsReleasedBetweenOrbsAreBuiltAgain) {
    serve("Diamond", 6, idOf("Diamond", 1), [](ORB_ostream& in) { in << idOf("Leaf", 12); });
    ORB_proxy* leaf = ORB_admin::findProxy(idOf("Leaf", 12));
    ASSERT_NE(leaf, nullptr);
    // Drops the reference the operation kept, which leaves the one in the row's static argument.
    diamond.get()->lastLeaf = Leaf();
    // Only the static argument holds the leaf now; releasing the statics deletes it.
    EXPECT_EQ(leaf->referenceCount(), 1);
    releaseStatics();
    // The leaf pointer is dangling from here on, so the check goes through the identifier.
    EXPECT_EQ(ORB_admin::findProxy(idOf("Leaf", 12)), nullptr);
    // The handle must be emptied before freshOrb replaces the ORB, and is then filled with an
    // object of the new one.
    diamond = Diamond();
    freshOrb(false);
    diamond = Diamond(idOf("Diamond", 1));
    EXPECT_EQ(serve("Diamond", 11, idOf("Diamond", 1)).body, body(word(3)));
}

// The marshallers themselves.

TEST_F(PilotDispatchTest, TheClassMarshallerReleasesItsHandleTheGenericOneKeepsIt) {
    ORB_DiamondValuedArg own(ORB_AbstractArgument::kInput);
    ORB_ValuedObjArg<Diamond> generic(ORB_AbstractArgument::kInput);
    ORB_DiamondValuedSeqArg sequence(ORB_AbstractArgument::kOutput);
    own.value = diamond;
    generic.value = diamond;
    *sequence.value.at(0, 1) = diamond;
    // The four are the fixture's handle, own, generic and the sequence's element.
    EXPECT_EQ(diamond.get()->referenceCount(), 4);
    own.release();
    generic.release();
    sequence.release();
    EXPECT_TRUE(own.value.isNull());
    EXPECT_EQ(generic.value, diamond);
    EXPECT_EQ(sequence.value.length, 0);
    // The fixture's handle and generic remain, since releasing the generic marshaller leaves its
    // value in place.
    EXPECT_EQ(diamond.get()->referenceCount(), 2);
}

TEST_F(PilotDispatchTest, ANullHandleIsRefusedOnlyWithNotNil) {
    struct Case {
        const char* what;
        ORB_AbstractArgument* argument;
        std::string written;
        std::vector<int> messages;
    };
    ORB_BaseValuedArg plain(ORB_AbstractArgument::kInput);
    // The last argument is notNil. With it set, a null handle is refused, and the name given here
    // appears in the message; the next marshaller has no name and is reported as "?".
    ORB_BaseValuedArg named(ORB_AbstractArgument::kInput, "base", 1);
    ORB_ValuedObjArg<Leaf> unnamed(ORB_AbstractArgument::kInput, nullptr, 1);
    const Case cases[] = {
        {"without notNil: the nil identifier", &plain, std::string(48, '0'), {}},
        {"notNil with a name", &named, "", {120039}},
        {"notNil without a name", &unnamed, "", {120039}},
    };
    for (const Case& c : cases) {
        orbtest::Encoder out;
        c.argument->write(out.stream());
        EXPECT_EQ(out.hex(), c.written) << c.what;
        // A refusal writes nothing and fails the stream, so the incomplete request cannot pass for
        // a good one.
        EXPECT_EQ(out.stream().good(), c.messages.empty()) << c.what;
        EXPECT_EQ(numbers(), c.messages) << c.what;
        if (!c.messages.empty()) {
            EXPECT_STREQ(errors().at(0).text().chars(),
                         c.argument == &named ? "No object given for argument base."
                                              : "No object given for argument ?.")
                << c.what;
        }
        // Each case reads its message at position 0, so the list must be empty when the next one
        // starts.
        errors().clear();
    }
}

TEST_F(PilotDispatchTest, AnEnumerationIsReadIntoATemporaryAndKeptOnAFailedRead) {
    ORB_ValuedArg<Right::Level> level(ORB_AbstractArgument::kOutput);
    level.value = Right::HIGH;
    // Four hex digits are two bytes, half of the four that an enumeration takes on the wire, so
    // the read fails midway and HIGH must survive.
    orbtest::Decoder cut(std::string("0000"));
    level.read(cut.stream());
    EXPECT_FALSE(cut.stream().good());
    EXPECT_EQ(level.value, Right::HIGH);
    orbtest::Decoder low(word(0));
    level.read(low.stream());
    EXPECT_EQ(level.value, Right::LOW);
}

}  // namespace

}  // namespace pilot_dispatch_test
