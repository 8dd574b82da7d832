// Tests of replies: the golden accepted, rejected and informational replies with and without
// their error lists, what a failed reply raises, the copy rule and the reader's refusals.
#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/ErrorList.h"
#include "orb/ReplyHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace reply_header_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;
using orbtest::fromHex;

// Pushes replies through in-memory encoders and decoders and compares the bytes with golden hex
// strings, or decodes such strings and checks the fields. Writing and reading go through the
// stream operators of the reply and its error list, and a refusal shows as a stream that is no
// longer good. Messages raised along the way land on the one shared ExceptionHandler::instance(),
// whose numbers stackNumbers() lists from index 0 upwards. Tests compare that list exactly, so the
// stack has to be empty when a check begins.
std::vector<int> stackNumbers() {
    std::vector<int> found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
    return found;
}

// Builds the same four-byte verifier on each call, so a test can compare a decoded or copied
// verifier with a fresh one.
opaque_auth shortVerifier() {
    const std::vector<char> handle = fromHex("0000002a");
    return opaque_auth(opaque_auth::kShortFlavor, handle.data(), 4);
}

class ReplyHeaderTest : public ::testing::Test {
protected:
    // The stack is one object for the whole process, so a message left by an earlier test would
    // break the exact comparisons. Clearing again in TearDown keeps these tests from leaving
    // messages to others.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(ReplyHeaderTest, AnAcceptedReplyAndItsErrorListAreWrittenByteForByte) {
    // Four groups of eight hex digits make 16 bytes, the count that the read-back test expects for
    // the result block. The vector lives until the reply is written, so the pointer given to
    // setResult stays valid.
    const std::vector<char> result = fromHex("8000000c" "00000005" "00000004" "62657461");
    ReplyHeader reply;
    reply.xid = wire::kXid;
    reply.setAccepted(shortVerifier());
    *reply.accepted.deltas.at(0, 1) = ObjectDelta(wire::target(), ObjectDelta::kChanged);
    reply.accepted.setResult(result.data(), static_cast<uint32_t>(result.size()));

    // A handler of its own rather than the shared instance, so the list holds exactly these two
    // messages, in the order they were added.
    ExceptionHandler serverErrors;
    serverErrors.add(Message(WARNING, 120038, MessageTemplate::literal("100% done")));
    serverErrors.add(Message(ERROR, 120065, MessageTemplate::literal("beta")));

    Encoder out;
    // The order matters: the error list directly follows the reply in the same stream, without a
    // separator, just as the two golden strings are joined.
    out.stream() << reply << serverErrors;
    EXPECT_EQ(out.hex(), wire::kAcceptedReply + wire::kAcceptedErrorList);
}

TEST_F(ReplyHeaderTest, TheAcceptedReplyReadsBackWithoutItsResult) {
    Decoder in(wire::kAcceptedReply + wire::kAcceptedErrorList);
    ReplyHeader reply;
    in.stream() >> reply;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(reply.xid, wire::kXid);
    EXPECT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.accepted.verifier, shortVerifier());
    EXPECT_EQ(reply.accepted.flag, 0);
    ASSERT_EQ(reply.accepted.deltas.length, 1);
    // The tests pass 1 as second argument of at() when they fill a slot of an empty list, and 0
    // when they read a slot that exists.
    EXPECT_EQ(*reply.accepted.deltas.at(0, 0), ObjectDelta(wire::target(), ObjectDelta::kChanged));
    EXPECT_EQ(reply.accepted.resultLength, 0u) << "the result block is the request's to read";

    // The result block lies between the header and the error list, so it has to be taken off the
    // stream before the list can be read. The caller owns the returned block and frees it with
    // delete[].
    char* block = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(in.stream().readCounted(&block, &n, 64));
    EXPECT_EQ(n, 16u);
    delete[] block;

    ExceptionHandler received;
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(0).severity(), WARNING);
    EXPECT_EQ(received.at(0).number(), 120038);
    EXPECT_STREQ(received.at(0).text().chars(), "100% done") << "a peer's text is kept literally";
    EXPECT_EQ(received.at(1).number(), 120065);
}

TEST_F(ReplyHeaderTest, ARejectedReplyAndItsErrorListAreWrittenByteForByte) {
    ReplyHeader reply;
    reply.xid = wire::kXid;
    reply.setRejected(ReplyHeader::kAuthError, 3);
    ExceptionHandler serverErrors;
    serverErrors.add(Message(WARNING, 120009, MessageTemplate::literal("bad verifier")));
    Encoder out;
    out.stream() << reply << serverErrors;
    EXPECT_EQ(out.hex(), wire::kRejectedReply + wire::kRejectedErrorList);

    // Decodes the bytes just written. Only the header is read back; the error list stays unread in
    // the stream.
    Decoder in(out.bytes());
    ReplyHeader back;
    in.stream() >> back;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(back.kind, ReplyHeader::kRejected);
    EXPECT_EQ(back.discriminant, ReplyHeader::kAuthError);
    EXPECT_EQ(back.reason, 3u);
    EXPECT_FALSE(back.isSuccess());
}

TEST_F(ReplyHeaderTest, AnInfoReplyIsItsTextAlone) {
    ReplyHeader reply;
    reply.xid = wire::kXid;
    reply.setInfo("Copying 3 of 5");
    Encoder out;
    out.stream() << reply;
    EXPECT_EQ(out.hex(), wire::kInfoReply);

    Decoder in(wire::kInfoReply);
    ReplyHeader back;
    in.stream() >> back;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(back.kind, ReplyHeader::kInfo);
    EXPECT_STREQ(back.info.chars(), "Copying 3 of 5");
    // Both sides count bytes: fromHex turns two digits into one byte. Equality means that the
    // reader consumed the whole reply.
    EXPECT_EQ(in.position(), fromHex(wire::kInfoReply).size()) << "no error list belongs to it";
}

TEST_F(ReplyHeaderTest, AFailedReplyRaisesTheMessageItStandsFor) {
    // Discriminant and reason count only for rejected rows, the status only for accepted ones.
    // With discriminant 1, reasons 1 to 5 give 120001 plus the reason, so 3 gives 120004, while 0
    // and 7 share 120008. Discriminant 0 decides before the reason does: with it, reason 7 gives
    // 120016.
    const struct {
        int kind;
        uint32_t discriminant;
        uint32_t reason;
        int status;
        std::vector<int> raised;
    } cases[] = {
        {ReplyHeader::kAccepted, 0, 0, AcceptedReply::kSuccess, {}},
        {ReplyHeader::kAccepted, 0, 0, AcceptedReply::kFailed, {120028}},
        {ReplyHeader::kRejected, 1, 1, 0, {120002}},
        {ReplyHeader::kRejected, 1, 2, 0, {120003}},
        {ReplyHeader::kRejected, 1, 3, 0, {120004}},
        {ReplyHeader::kRejected, 1, 4, 0, {120005}},
        {ReplyHeader::kRejected, 1, 5, 0, {120006}},
        {ReplyHeader::kRejected, 1, 7, 0, {120008}},
        {ReplyHeader::kRejected, 1, 0, 0, {120008}},
        {ReplyHeader::kRejected, 0, 7, 0, {120016}},
        {ReplyHeader::kInfo, 0, 0, 0, {120035}},
    };
    for (const auto& c : cases) {
        // Messages accumulate, so without this each row would also see the numbers of the rows
        // before it.
        ExceptionHandler::instance().clear();
        ReplyHeader reply;
        if (c.kind == ReplyHeader::kAccepted) {
            reply.setAccepted(opaque_auth());
            // Has to come after setAccepted, which starts a new body with a success status and
            // would overwrite an earlier value.
            reply.accepted.status = c.status;
        } else if (c.kind == ReplyHeader::kRejected) {
            reply.setRejected(c.discriminant, c.reason);
        } else {
            reply.setInfo("notice");
        }
        reply.raiseError();
        EXPECT_EQ(stackNumbers(), c.raised) << c.kind << " " << c.discriminant << " " << c.reason;
    }
}

TEST_F(ReplyHeaderTest, ANewHeaderIsRejectedWithMismatchAndSeven) {
    ReplyHeader reply;
    EXPECT_EQ(reply.xid, 0u);
    EXPECT_EQ(reply.kind, ReplyHeader::kRejected);
    EXPECT_EQ(reply.discriminant, 0u);
    EXPECT_EQ(reply.reason, 7u);
    // A header that nobody filled in counts as a failure and raises 120016, so it can't pass for a
    // successful reply.
    reply.raiseError();
    EXPECT_EQ(stackNumbers(), std::vector<int>{120016});
}

TEST_F(ReplyHeaderTest, ACopiedAcceptedReplyKeepsStatusAndVerifierOnly) {
    const char result[] = "xyz";
    ReplyHeader reply;
    reply.xid = 9;
    reply.setAccepted(shortVerifier());
    // Every field gets a value other than its default, so the checks on the copy can tell a copied
    // field from a reset one.
    reply.accepted.status = AcceptedReply::kFailed;
    reply.accepted.flag = 1;
    *reply.accepted.deltas.at(0, 1) = ObjectDelta(wire::target(), ObjectDelta::kDeleted);
    reply.accepted.setResult(result, 3);

    // Xid, kind, status and verifier carry over. The flag, the notices and the result start empty
    // in the copy, so code that needs them must use the original reply.
    const ReplyHeader copy(reply);
    EXPECT_EQ(copy.xid, 9u);
    EXPECT_EQ(copy.kind, ReplyHeader::kAccepted);
    EXPECT_EQ(copy.accepted.status, AcceptedReply::kFailed);
    EXPECT_EQ(copy.accepted.verifier, shortVerifier());
    EXPECT_EQ(copy.accepted.flag, 0);
    EXPECT_EQ(copy.accepted.deltas.length, 0);
    EXPECT_EQ(copy.accepted.resultLength, 0u);
    EXPECT_EQ(copy.accepted.result, nullptr);

    // A rejected body is copied with both its values; reason 4 differs from the initial 7, so a
    // body left at its defaults would be noticed.
    ReplyHeader rejected;
    rejected.setRejected(ReplyHeader::kAuthError, 4);
    const ReplyHeader rejectedCopy(rejected);
    EXPECT_EQ(rejectedCopy.discriminant, ReplyHeader::kAuthError);
    EXPECT_EQ(rejectedCopy.reason, 4u);
}

TEST_F(ReplyHeaderTest, SettingAKindReplacesTheOldBody) {
    ReplyHeader reply;
    reply.setAccepted(shortVerifier());
    *reply.accepted.deltas.at(0, 1) = ObjectDelta(wire::target(), ObjectDelta::kChanged);
    reply.accepted.flag = 1;
    // The reply is already accepted, and the call must still start afresh. Otherwise the old
    // notice and flag 1 would remain in a reply meant for another use.
    reply.setAccepted(opaque_auth());
    EXPECT_EQ(reply.accepted.deltas.length, 0);
    EXPECT_EQ(reply.accepted.flag, 0);
    EXPECT_EQ(reply.accepted.verifier, opaque_auth());
    EXPECT_TRUE(reply.isSuccess());
}

TEST_F(ReplyHeaderTest, TheReaderRefusesUnknownKindsAndDiscriminants) {
    const std::string cases[] = {
        "00000007" "00000003",                          // kind 3
        "00000007" "00000001" "00000002",               // rejected, discriminant 2
        "00000007" "00000000" "00000001" "00000000",    // accepted, cut in the verifier
    };
    for (const std::string& hex : cases) {
        Decoder in(hex);
        ReplyHeader reply;
        in.stream() >> reply;
        EXPECT_FALSE(in.stream().good()) << hex;
    }

    // The body ends too early, and the status keeps its initial success value. The status alone
    // therefore doesn't show that a read worked; the stream has to be checked first.
    Decoder cut(std::string("00000007" "00000000" "00000002" "00000000" "00000000" "00000000"));
    ReplyHeader reply;
    cut.stream() >> reply;
    EXPECT_FALSE(cut.stream().good());
    EXPECT_EQ(reply.accepted.status, AcceptedReply::kSuccess) << "the status is stored only after the whole body";

    // Reads into the same reply that the cut body was read into. The three words are xid 8, kind 1
    // for rejected and discriminant 0. No reason word follows, yet the stream stays good: for this
    // discriminant none is read, and the reason remains 7.
    Decoder mismatch(std::string("00000008" "00000001" "00000000"));
    mismatch.stream() >> reply;
    EXPECT_TRUE(mismatch.stream().good());
    EXPECT_EQ(reply.discriminant, 0u);
    EXPECT_EQ(reply.reason, 7u) << "a rejected body starts as {0, 7}";
}

TEST_F(ReplyHeaderTest, AnUnknownNoticeKindFailsTheAcceptedBody) {
    // A body that is well formed up to its list of one notice, whose last word holds kind 5.
    // Nothing else can cause the refusal.
    const std::string hex = std::string("00000007" "00000000" "00000001") + wire::kNullAuth +
                            "00000000" "00000001" + wire::kTarget + "00000005";
    Decoder in(hex);
    ReplyHeader reply;
    in.stream() >> reply;
    EXPECT_FALSE(in.stream().good());
    // Besides failing the stream, the reader raises 120036, the same number the request header's
    // reader raises for such a notice.
    EXPECT_EQ(stackNumbers(), std::vector<int>{120036});
}

TEST_F(ReplyHeaderTest, TheWriterRefusesAnUnknownDiscriminant) {
    ReplyHeader reply;
    // The reader refuses discriminant 2 as well. Here the refusal comes when the reply is written,
    // and it shows in the state of the output stream.
    reply.setRejected(2, 1);
    Encoder out;
    out.stream() << reply;
    EXPECT_FALSE(out.stream().good());
}

}  // namespace

}  // namespace reply_header_test
