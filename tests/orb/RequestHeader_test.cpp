// Tests of the request header as a server reads it: the golden request of every kind, the
// version warning, refused kinds, and the header's writer.
#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/ORB_Request.h"
#include "orb/RequestHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace request_header_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;
using orbtest::fromHex;

// Decodes golden hex requests into a RequestHeader and checks the fields, the bytes left unread
// and the messages on the shared exception stack. Malformed input is made from a good request by
// replacing one word, eight hex digits, or by cutting the string short. The two outcomes are
// checked apart: the stream state tells whether the header was taken, the stack tells what was
// reported. The fixture empties the stack around each test because stackNumbers() is compared
// exactly.
std::vector<int> stackNumbers() {
    std::vector<int> found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
    return found;
}

// The bytes after the header: what the dispatch of the kind reads.
std::string rest(const std::string& hex, const Decoder& in) {
    // The position counts bytes and the string has two digits for each, so position 20 means index
    // 40. A header that fills the whole string gives an empty rest.
    return hex.substr(2 * in.position());
}

class RequestHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // Checks what the golden requests have in common, whatever their kind. The ASSERT inside
    // leaves only this helper; the calling test goes on.
    void expectCommonFields(const RequestHeader& header) {
        EXPECT_EQ(header.version, RequestHeader::kVersion);
        EXPECT_EQ(header.xid, wire::kXid);
        EXPECT_EQ(header.credential.flavor, ClientAuth::kOrbFlavor);
        AuthORB_parms fields;
        ASSERT_EQ(ClientAuth::decode(header.credential, fields), 0);
        EXPECT_EQ(fields.pid, 4242u);
        EXPECT_STREQ(fields.user.chars(), "ann");
        EXPECT_EQ(header.verifier, opaque_auth());
    }
};

TEST_F(RequestHeaderTest, TheGoldenRequestOfEveryKindReadsItsHeader) {
    // The body column holds what must remain after the header. Kinds without a target are expected
    // to leave the target, method and class name at their empty values.
    const struct {
        std::string hex;
        int kind;
        bool hasTarget;
        methId_t method;
        const char* className;
        std::string body;
    } cases[] = {
        {wire::kPlainRequest, AbstractRequest::kPlain, false, 0, "", ""},
        {wire::kObjectCallRequest, AbstractRequest::kObjectCall, true, 1, "Part", wire::kTouchArguments},
        {wire::kFileRequest, AbstractRequest::kFile, true, 2, "", "00000008" "80000004" "00000001"},
        {wire::kNameRequest, AbstractRequest::kName, false, 0, "", wire::kNameArguments},
        {wire::kProbeRequest, AbstractRequest::kProbe, false, 0, "", "5f5e1000" "00000004" "80000000"},
    };
    for (const auto& c : cases) {
        Decoder in(c.hex);
        RequestHeader header;
        in.stream() >> header;
        // A row that fails to decode ends the test here, since the field checks after it would
        // mean nothing.
        ASSERT_TRUE(in.stream().good()) << c.kind;
        expectCommonFields(header);
        EXPECT_EQ(header.kind, c.kind);
        EXPECT_EQ(header.target, c.hasTarget ? wire::target() : OBID()) << c.kind;
        EXPECT_EQ(header.method, c.method) << c.kind;
        EXPECT_STREQ(header.className.chars(), c.className) << c.kind;
        // The reader has to stop exactly at the end of the header. One word too many or too few
        // would shift the arguments for whoever reads them next.
        EXPECT_EQ(rest(c.hex, in), c.body) << c.kind;
        EXPECT_TRUE(stackNumbers().empty()) << c.kind;
    }

    // The table doesn't look at change notices, so the request that carries one is decoded again
    // for them.
    Decoder withNotice(wire::kObjectCallRequest);
    RequestHeader header;
    withNotice.stream() >> header;
    ASSERT_EQ(header.deltas.length, 1);
    EXPECT_EQ(*header.deltas.at(0, 0), ObjectDelta(wire::target(), ObjectDelta::kReleased));
}

TEST_F(RequestHeaderTest, AnotherVersionIsReadWithAWarning) {
    std::string hex = wire::kPlainRequest;
    // The version is the first word of the request; hex 66 is 102. The length stays the same, so
    // the other fields keep their places.
    hex.replace(0, 8, "00000066");  // version 102
    Decoder in(hex);
    RequestHeader header;
    in.stream() >> header;
    // A different version isn't an error: the header is read to its end and keeps the peer's
    // number, and only a warning is raised.
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(header.version, 102);
    ASSERT_EQ(stackNumbers(), std::vector<int>{120038});
    const Message& warning = ExceptionHandler::instance().at(0);
    EXPECT_EQ(warning.severity(), WARNING);
    // Builds the expected text from the same message number and arguments, so the test doesn't
    // depend on the wording.
    const Message expected = Message(WARNING, 120038) << 1 << 2 << 1 << 1;
    EXPECT_EQ(warning.text(), expected.text());
}

TEST_F(RequestHeaderTest, AnUnknownNoticeKindFailsTheHeader) {
    std::string hex = wire::kObjectCallRequest;
    const std::string notice = wire::kTarget + "00000000";
    // Searches for the count together with the notice, because the target's id alone also occurs
    // as the target of the call.
    const size_t at = hex.find("00000001" + notice);  // the count and the one notice
    // Without this check a failed search would go unnoticed: npos plus the offset wraps round to a
    // small index, and the wrong digits would be replaced.
    ASSERT_NE(at, std::string::npos);
    // Skips the eight digits of the count and then the id, which leads to the word with the notice
    // kind.
    hex.replace(at + 8 + wire::kTarget.size(), 8, "00000005");
    Decoder in(hex);
    RequestHeader header;
    in.stream() >> header;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(stackNumbers(), std::vector<int>{120036});
}

TEST_F(RequestHeaderTest, RequestKindsOutsideTheFormatFailTheHeader) {
    for (const char* kind : {"00000004", "00000006", "ffffffff"}) {
        ExceptionHandler::instance().clear();
        std::string hex = wire::kPlainRequest;
        // A plain request has no body and its header ends with the kind, so the last eight digits
        // are the ones to replace.
        hex.replace(hex.size() - 8, 8, kind);
        Decoder in(hex);
        RequestHeader header;
        in.stream() >> header;
        EXPECT_FALSE(in.stream().good()) << kind;
        EXPECT_EQ(stackNumbers(), std::vector<int>{120036}) << kind;
    }
}

TEST_F(RequestHeaderTest, ACutHeaderFailsWithoutAMessage) {
    // Forty digits are 20 bytes, or five words. Input that merely ends too soon fails the stream
    // without a message, unlike an unknown kind, which raises 120036.
    const std::string hex = wire::kObjectCallRequest.substr(0, 40);
    Decoder in(hex);
    RequestHeader header;
    in.stream() >> header;
    EXPECT_FALSE(in.stream().good());
    EXPECT_TRUE(stackNumbers().empty());
}

TEST_F(RequestHeaderTest, TheWriterProducesWhatTheReaderTakes) {
    RequestHeader header;
    header.xid = wire::kXid;
    ClientAuth::encode(wire::credentialFields(), header.credential);
    header.kind = AbstractRequest::kFile;
    header.target = wire::target();
    header.method = 2;
    Encoder out;
    out.stream() << header;
    // The golden request goes on with three words of arguments, 3 times 8 digits, which the
    // header's writer doesn't produce. The version, verifier and notices aren't set above, so
    // their defaults must match the golden bytes too.
    const std::string expected = wire::kFileRequest.substr(0, wire::kFileRequest.size() - 24);
    EXPECT_EQ(out.hex(), expected);

    // Only the kind changes in a header that was just written successfully, so the kind alone
    // causes the refusal. The new encoder starts with a good stream.
    header.kind = 4;
    Encoder refused;
    refused.stream() << header;
    EXPECT_FALSE(refused.stream().good());
}

}  // namespace

}  // namespace request_header_test
