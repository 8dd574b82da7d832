// Tests of the authentication values, the client's credential, the verifier check and the
// connection look-up of a request's target.
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "WireLoopback.h"
#include "XdrTestBuffer.h"
#include "base/ZQEnvironment.h"
#include "orb/ClientAuth.h"
#include "orb/ORB_Request.h"
#include "orb/OpaqueAuth.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace client_auth_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;
using orbtest::fromHex;

// Checks how a caller identifies itself on the wire and how its requests find a connection. The
// first tests write and read opaque_auth values, encode and decode the credential fields, and pass
// verifiers to acceptVerifier, which may replace the credential. The later ones run against a
// loopback transport installed in the admin object: it records what it was asked and returns what
// the test prepared. Failures are checked twice, by the result and by the error numbers left in
// the shared ExceptionHandler, in the order they were raised, which is how this helper lists them.
std::vector<int> stackNumbers() {
    std::vector<int> found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
    return found;
}

// The ExceptionHandler is one instance for the whole process, so it is emptied on both sides of a
// test; otherwise an error left by one test would appear in the exact number lists another one
// compares.
class ClientAuthTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(ClientAuthTest, OpaqueAuthTravelsAsFlavorAndCountedBody) {
    const std::vector<char> body = fromHex("0000002a");
    const opaque_auth shortCredential(opaque_auth::kShortFlavor, body.data(), 4);
    Encoder out;
    out.stream() << shortCredential << opaque_auth();
    EXPECT_EQ(out.hex(), wire::kShortCredential + wire::kNullAuth);

    Decoder in(out.bytes());
    // Starts with another flavor and a body twice as long as the one to be read, so leftovers of
    // the old value would break the comparison.
    opaque_auth first(7, "old body", 8);
    opaque_auth second;
    in.stream() >> first >> second;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(first, shortCredential) << "the old body is freed, not kept";
    EXPECT_EQ(second, opaque_auth());
}

TEST_F(ClientAuthTest, TheNullAuthIsFlavorZeroAndALengthOfZeroAndReadsBackEmpty) {
    Encoder out;
    // A null pointer is a valid body as long as the length is zero.
    out.stream() << opaque_auth(opaque_auth::kNullFlavor, nullptr, 0);
    EXPECT_EQ(out.hex(), "00000000" "00000000");

    Decoder in(out.bytes());
    opaque_auth auth(opaque_auth::kShortFlavor, "abcd", 4);
    in.stream() >> auth;
    ASSERT_TRUE(in.stream().good());
    // The read takes exactly the eight bytes of flavor and length, so whatever follows in a
    // message would start at the right place.
    EXPECT_EQ(in.position(), out.bytes().size());
    EXPECT_EQ(auth.flavor, opaque_auth::kNullFlavor);
    EXPECT_EQ(auth.length(), 0u);
    EXPECT_TRUE(auth.body.empty()) << "the old body is gone";
}

TEST_F(ClientAuthTest, OpaqueAuthRefusesABodyAboveFourHundredBytes) {
    const std::vector<char> big(opaque_auth::kMaxBody + 1, 'x');
    Encoder out;
    // Flavor and counted body are written by hand, which brings the oversized body to the reader
    // without an opaque_auth having to hold it first.
    out.stream() << 1;
    out.stream().writeCounted(big.data(), static_cast<unsigned>(big.size()));
    Decoder in(out.bytes());
    opaque_auth auth;
    in.stream() >> auth;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(auth.length(), 0u);

    // The limit itself is still allowed: 400 bytes pass where 401 failed, and the same target can
    // be used again after the refused read.
    const std::vector<char> largest(opaque_auth::kMaxBody, 'y');
    Encoder fits;
    fits.stream() << opaque_auth(1, largest.data(), opaque_auth::kMaxBody);
    Decoder back(fits.bytes());
    back.stream() >> auth;
    EXPECT_TRUE(back.stream().good());
    EXPECT_EQ(auth.length(), opaque_auth::kMaxBody);
}

TEST_F(ClientAuthTest, CredentialRoundTripHasTheFixedLayoutAndSize) {
    opaque_auth credential;
    ASSERT_EQ(ClientAuth::encode(wire::credentialFields(), credential), 0);
    EXPECT_EQ(credential.flavor, ClientAuth::kOrbFlavor);
    EXPECT_EQ(credential.length(), wire::kCredentialBodySize);
    EXPECT_EQ(orbtest::toHex(credential.bytes(), credential.length()), wire::kCredentialBody);

    AuthORB_parms fields;
    ASSERT_EQ(ClientAuth::decode(credential, fields), 0);
    // The body starts with three four-byte numbers, time, pid and parent pid; 1600000000 is
    // 5f5e1000 in hex and 4242 is 00001092. The host and then the user follow as counted strings.
    EXPECT_EQ(fields.time, 1600000000u);
    EXPECT_EQ(fields.pid, 4242u);
    EXPECT_EQ(fields.parentPid, 7u);
    EXPECT_STREQ(fields.host.chars(), "hosta");
    EXPECT_STREQ(fields.user.chars(), "ann");
    EXPECT_TRUE(stackNumbers().empty());
}

TEST_F(ClientAuthTest, InitDescribesThisProcessWithinFourHundredBytes) {
    ClientAuth auth;
    // The constructor has already built the credential here, so a failure in it would have left an
    // error on the stack.
    ASSERT_TRUE(stackNumbers().empty());
    EXPECT_EQ(auth.credential.flavor, ClientAuth::kOrbFlavor);
    EXPECT_GT(auth.credential.length(), 0u);
    EXPECT_LE(auth.credential.length(), opaque_auth::kMaxBody);
    EXPECT_EQ(auth.verifier, opaque_auth());

    AuthORB_parms fields;
    ASSERT_EQ(ClientAuth::decode(auth.credential, fields), 0);
    EXPECT_EQ(fields.pid, static_cast<uint32_t>(getpid()));
    // The lower bound is the fixture's fixed time, so the credential must hold a later clock
    // reading and not a constant like it.
    EXPECT_GT(fields.time, 1600000000u);
    EXPECT_GT(fields.host.length(), 0u);
    // The host name differs from machine to machine, so it is compared with its own lower-cased
    // copy instead of a fixed text.
    String lowered = fields.host;
    lowered.toLower();
    EXPECT_EQ(fields.host, lowered) << "the host name is lower-cased";
    EXPECT_GT(fields.user.length(), 0u);
}

TEST_F(ClientAuthTest, InitTakesTheParentPidSetting) {
    // The setting has to be in place before the ClientAuth is built, because the constructor fills
    // the credential.
    ZQUBEnvironment::instance()->setVar("ZQ_parent_pid", "4711", 0, false);
    ClientAuth auth;
    AuthORB_parms fields;
    ASSERT_EQ(ClientAuth::decode(auth.credential, fields), 0);
    EXPECT_EQ(fields.parentPid, 4711u);
    // The environment is shared by the whole process, so the value is set to 0 again for the tests
    // that follow.
    ZQUBEnvironment::instance()->setVar("ZQ_parent_pid", "0", 0, false);
}

TEST_F(ClientAuthTest, FieldsThatDoNotFitFailTheEncodingWithAMessage) {
    AuthORB_parms fields = wire::credentialFields();
    // A host of 400 characters uses up the whole limit by itself; with its length and the other
    // fields the body must exceed it.
    fields.host = String(std::string(opaque_auth::kMaxBody, 'h').c_str());
    const std::vector<char> body = fromHex("0000002a");
    opaque_auth out(opaque_auth::kShortFlavor, body.data(), 4);
    EXPECT_EQ(ClientAuth::encode(fields, out), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{120029});
    EXPECT_EQ(out.flavor, opaque_auth::kShortFlavor) << "the target is left as it was";
    EXPECT_EQ(out.length(), 4u);
}

TEST_F(ClientAuthTest, ABodyThatDoesNotDecodeIsAFailureResult) {
    opaque_auth credential;
    // A valid credential is encoded first, to be cut short for the second case below.
    ASSERT_EQ(ClientAuth::encode(wire::credentialFields(), credential), 0);
    // Three ways to run out of bytes: at the very first field; at the user, where dropping the
    // last four bytes removes "ann" and its pad byte but keeps the length of 3; and at the host,
    // whose length 00ffffff comes after the three numbers with no bytes behind it.
    const struct {
        const char* what;
        opaque_auth body;
    } cases[] = {
        {"empty body", opaque_auth(ClientAuth::kOrbFlavor, nullptr, 0)},
        {"cut after the user's length",
         opaque_auth(ClientAuth::kOrbFlavor, credential.bytes(), wire::kCredentialBodySize - 4)},
        {"a host length beyond the body",
         opaque_auth(ClientAuth::kOrbFlavor, fromHex("5f5e1000000010920000000700ffffff").data(), 16)},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the list below holds only the error of this one.
        ExceptionHandler::instance().clear();
        AuthORB_parms fields = wire::credentialFields();
        // The mark differs from the fixture's user, so its survival shows that a failed decode
        // does not store a user.
        fields.user = "kept";
        EXPECT_EQ(ClientAuth::decode(c.body, fields), -1) << c.what;
        EXPECT_EQ(stackNumbers(), std::vector<int>{120030}) << c.what;
        EXPECT_STREQ(fields.user.chars(), "kept") << c.what;
    }
}

TEST_F(ClientAuthTest, AcceptVerifierTakesShortCredentialsAndRefusesOtherFlavors) {
    ClientAuth auth;
    const opaque_auth full = auth.credential;

    // A null verifier is accepted and changes nothing: the full credential stays in use.
    opaque_auth none;
    EXPECT_EQ(acceptVerifier(auth.credential, none), 0);
    EXPECT_EQ(auth.credential, full);

    const std::vector<char> other = fromHex("01020304");
    // Flavor 1 is neither null nor short. The refusal gives its own result code and one error,
    // empties the verifier passed in and leaves the credential alone.
    opaque_auth unknown(1, other.data(), 4);
    EXPECT_EQ(acceptVerifier(auth.credential, unknown), kVerifierRejected);
    EXPECT_EQ(stackNumbers(), std::vector<int>{120007});
    EXPECT_EQ(unknown.length(), 0u) << "the refused verifier's body is freed";
    EXPECT_EQ(auth.credential, full);

    const std::vector<char> handle = fromHex("0000002a");
    opaque_auth shortOne(opaque_auth::kShortFlavor, handle.data(), 4);
    EXPECT_EQ(acceptVerifier(auth.credential, shortOne), 0);
    // The short verifier replaces the whole credential, flavor and body, even after an earlier
    // refusal.
    EXPECT_EQ(auth.credential, shortOne);
}

// A flavor-2 verifier in an accepted reply switches the credential of the next request.
class VerifierSwitchTest : public orbtest::OrbTest {};

TEST_F(VerifierSwitchTest, TheNextRequestCarriesTheShortCredential) {
    wire::LoopbackTransport transport;
    const std::vector<char> handle = fromHex("0000002a");
    // The loopback puts this verifier into its reply, so it can take effect only after the first
    // request has been sent.
    transport.verifier = opaque_auth(opaque_auth::kShortFlavor, handle.data(), 4);
    admin()->setTransportSeam(&transport);

    AbstractRequest first(AbstractRequest::kPlain);
    ASSERT_EQ(first.invoke(0), 0);
    EXPECT_EQ(transport.requestHex, wire::kPlainRequest) << "the first request carries the full credential";

    AbstractRequest second(AbstractRequest::kPlain);
    ASSERT_EQ(second.invoke(0), 0);
    // The expected message is assembled from its parts, which shows the four-byte short credential
    // directly in front of the null auth.
    const std::string expected = std::string("00000065") + "00000007" + wire::kShortCredential +
                                 wire::kNullAuth + wire::kNoDeltas + "00000000";
    EXPECT_EQ(transport.requestHex, expected);
    EXPECT_TRUE(numbers().empty());
}

// The connection look-up of a request's target.
class ConnectionForTest : public orbtest::OrbTest {
protected:
    void SetUp() override {
        orbtest::OrbTest::SetUp();
        // Installed after the base set-up, so that nothing done there can replace it. The tests
        // then read from this transport whether, and with what, it was asked.
        admin()->setTransportSeam(&transport);
    }
    wire::LoopbackTransport transport;
};

TEST_F(ConnectionForTest, AsksTheRemoteImplementationForItsConnection) {
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared));
    const OBID target = orbtest::newId("Part", orbtest::kRemoteImp);
    // The address merely serves as a recognisable non-null pointer. It is compared and never
    // dereferenced here, so no real connection is needed.
    ServerConnection* const marker = reinterpret_cast<ServerConnection*>(&transport);
    transport.connectionResult = marker;

    EXPECT_EQ(admin()->connectionFor(target, 1, "hostb"), marker);
    EXPECT_EQ(transport.connectionCalls, 1);
    // The transport must be given the same implementation object that the admin finds for this
    // target, along with the unchanged target, method and host.
    EXPECT_EQ(transport.askedImplementation, admin()->remoteImplementationFor(target));
    EXPECT_EQ(transport.askedTarget, target);
    EXPECT_EQ(transport.askedMethod, 1u);
    EXPECT_EQ(transport.askedHost, "hostb");
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ConnectionForTest, RefusesADeletedTarget) {
    // The broker knows the implementation, so the deletion is the only thing left that can make
    // the look-up fail.
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared));
    orbtest::Part part(orbtest::newId("Part", orbtest::kRemoteImp));
    part.get()->markDeleted();

    EXPECT_EQ(admin()->connectionFor(part.get()->id(), 1, String()), nullptr);
    // Two errors are raised, one after the other, and both texts must name the object. The zero
    // call count below shows that the refusal comes before the transport is asked.
    EXPECT_EQ(numbers(), (std::vector<int>{120064, 120015}));
    const std::string idText = part.get()->id().asString().chars();
    EXPECT_NE(std::string(errors().at(0).text().chars()).find(idText), std::string::npos);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find(idText), std::string::npos);
    EXPECT_EQ(transport.connectionCalls, 0);
}

TEST_F(ConnectionForTest, NoRemoteImplementationMeansNoConnection) {
    const OBID target = orbtest::newId("Part", orbtest::kRemoteImp);  // the broker knows none
    EXPECT_EQ(admin()->connectionFor(target, 1, String()), nullptr);
    // The failed search for an implementation and the failed look-up each leave an error, and the
    // transport is again not reached.
    EXPECT_EQ(numbers(), (std::vector<int>{120071, 120033}));
    EXPECT_EQ(transport.connectionCalls, 0);
}

TEST_F(ConnectionForTest, WithoutTransportTheLookUpFailsInternally) {
    brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared));
    // Takes out the transport that the set-up installed. Since the implementation is known, the
    // look-up gets past the earlier failures and reports just the missing transport.
    admin()->setTransportSeam(nullptr);
    EXPECT_EQ(admin()->connectionFor(orbtest::newId("Part", orbtest::kRemoteImp), 1, String()), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120017});
}

}  // namespace

}  // namespace client_auth_test
