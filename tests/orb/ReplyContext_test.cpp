// Tests of reply contexts, driven through an in-memory client connection: authentication
// statuses and the principal, rejections and their warning, reply bodies, the delta
// bookkeeping of transmit, the all-stale mark, info texts, local reports and the context's
// links to its connection and to the object adapter's stack.
#include "ReplyServerTestSupport.h"
#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/ORB_Args.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/RequestHeader.h"
#include "orb/ValueArgs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace reply_context_test {

namespace {

using orbtest::ClientView;
using orbtest::MemoryTransport;

// A context that records its hooks.
class RecordingContext : public ReplyContext {
public:
    explicit RecordingContext(ReplyTransport* connection = nullptr) : ReplyContext(connection) {}
    void activated(ReplyContext* previous) override { activations.push_back(previous); }
    void requestDone(int ok) override { done.push_back(ok); }
    int replySent(int ok) override {
        sentOk.push_back(ok);
        return replySentAnswer;
    }

    std::vector<ReplyContext*> activations;
    std::vector<int> done;
    std::vector<int> sentOk;
    int replySentAnswer = 0;
};

AuthORB_parms fieldsOf(uint32_t pid, const char* host, const char* user, uint32_t parent = 0) {
    AuthORB_parms fields;
    fields.time = 1600000000;
    fields.pid = pid;
    fields.parentPid = parent;
    fields.host = host;
    fields.user = user;
    return fields;
}

opaque_auth fullCredential(const AuthORB_parms& fields) {
    opaque_auth credential;
    EXPECT_EQ(ClientAuth::encode(fields, credential), 0);
    return credential;
}

RequestHeader requestWith(const opaque_auth& credential, uint32_t xid = wire::kXid) {
    RequestHeader header;
    header.xid = xid;
    header.credential = credential;
    return header;
}

opaque_auth shortCredential(uint32_t handle) {
    const uint32_t wireHandle = htonl(handle);
    return opaque_auth(opaque_auth::kShortFlavor, reinterpret_cast<const char*>(&wireHandle), 4);
}

class ReplyContextTest : public ::testing::Test {
protected:
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }

    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }
    // Accepts the full credential of fields on context.
    void authenticateAs(ReplyContext& context, const AuthORB_parms& fields) {
        ASSERT_EQ(context.acceptRequest(requestWith(fullCredential(fields))),
                  ReplyContext::kAuthOk);
    }
};

TEST_F(ReplyContextTest, AuthenticationStatusesOfShortCredentialsVerifiersAndFlavors) {
    struct Case {
        const char* what;
        bool withPrincipal;
        int credentialKind;  // 0 own handle, 1 other handle, 2 three bytes, 3 flavor 1, 4 garbage
        int verifierFlavor;
        int status;
    };
    const Case cases[] = {
        {"short credential without a principal", false, 0, 0, 1},
        {"short credential of another handle", true, 1, 0, 2},
        {"short credential of three bytes", true, 2, 0, 1},
        {"short credential of this context", true, 0, 0, 0},
        {"a verifier that is not null", true, 0, 2, 3},
        {"an unknown credential flavor", false, 3, 0, 5},
        {"a full credential that does not decode", false, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTransport transport;
        ReplyContext context(&transport);
        if (c.withPrincipal) authenticateAs(context, fieldsOf(500, "hosta", "ann"));
        opaque_auth credential;
        switch (c.credentialKind) {
            case 0: credential = shortCredential(context.handle()); break;
            case 1: credential = shortCredential(context.handle() + 1); break;
            case 2: credential = opaque_auth(opaque_auth::kShortFlavor, "abc", 3); break;
            case 3: credential = opaque_auth(1, "abcd", 4); break;
            default: credential = opaque_auth(ClientAuth::kOrbFlavor, "\1\2", 2); break;
        }
        RequestHeader header = requestWith(credential, 31);
        header.verifier.flavor = c.verifierFlavor;
        const int status = context.acceptRequest(header);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(context.reply().xid, 31u);
        if (status == ReplyContext::kAuthOk) {
            EXPECT_TRUE(context.reply().isSuccess());
            continue;
        }
        context.reject(status);
        context.transmit(context.reply());
        ASSERT_EQ(transport.sent.size(), 1u);
        ClientView view(transport.sent[0]);
        ASSERT_TRUE(view.good);
        EXPECT_EQ(view.header.xid, 31u);
        EXPECT_EQ(view.header.kind, ReplyHeader::kRejected);
        EXPECT_EQ(view.header.discriminant, ReplyHeader::kAuthError);
        EXPECT_EQ(view.header.reason, static_cast<uint32_t>(c.status));
    }
}

TEST_F(ReplyContextTest, AcceptedReplyHandsOutTheShortCredentialTheClientThenUses) {
    ReplyContext context;
    const opaque_auth full = fullCredential(fieldsOf(600, "hosta", "ann"));
    ASSERT_EQ(context.acceptRequest(requestWith(full)), 0);
    ASSERT_TRUE(context.reply().isSuccess());
    EXPECT_EQ(context.reply().accepted.verifier, context.verifier());
    EXPECT_EQ(context.verifier(), shortCredential(context.handle()));

    opaque_auth clientCredential = full;
    opaque_auth received = context.reply().accepted.verifier;
    ASSERT_EQ(acceptVerifier(clientCredential, received), 0);
    EXPECT_EQ(context.acceptRequest(requestWith(clientCredential, 8)), 0);
    EXPECT_EQ(context.reply().xid, 8u);
}

TEST_F(ReplyContextTest, HandlesAreUniqueAmongLiveContexts) {
    std::vector<std::unique_ptr<ReplyContext>> contexts;
    std::set<uint32_t> handles;
    for (int i = 0; i < 50; ++i) {
        contexts.push_back(std::make_unique<ReplyContext>());
        EXPECT_NE(contexts.back()->handle(), 0u);
        handles.insert(contexts.back()->handle());
    }
    EXPECT_EQ(handles.size(), contexts.size());
    ReplyContext other;
    opaque_auth theirs = shortCredential(contexts.front()->handle());
    authenticateAs(other, fieldsOf(601, "hosta", "ann"));
    EXPECT_EQ(other.acceptRequest(requestWith(theirs)), ReplyContext::kAuthRejectedCredential);
}

TEST_F(ReplyContextTest, SamePidAndHostKeepOnePrincipalAnotherPidReplacesIt) {
    ReplyContext context;
    authenticateAs(context, fieldsOf(700, "hosta", "ann"));
    Principal* first = context.principal();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pid(), 700u);
    EXPECT_EQ(first->user(), String("ann"));

    authenticateAs(context, fieldsOf(700, "hosta", "bob"));
    EXPECT_EQ(context.principal(), first);
    EXPECT_EQ(Principal::countOf(700, String("hosta")), 1);

    authenticateAs(context, fieldsOf(701, "hosta", "ann"));
    ASSERT_NE(context.principal(), nullptr);
    EXPECT_EQ(context.principal()->pid(), 701u);
    EXPECT_EQ(Principal::countOf(700, String("hosta")), 0);

    authenticateAs(context, fieldsOf(701, "hostb", "ann"));
    EXPECT_EQ(context.principal()->host(), String("hostb"));
    EXPECT_EQ(Principal::countOf(701, String("hosta")), 0);
}

TEST_F(ReplyContextTest, AConnectionLessContextHoldsTheGivenPrincipalUntilItGoes) {
    {
        ReplyContext held(std::make_unique<Principal>(702, 0, String("hostc"), String("cid")));
        EXPECT_EQ(held.connection(), nullptr);
        ASSERT_NE(held.principal(), nullptr);
        EXPECT_EQ(held.principal()->pid(), 702u);
        EXPECT_EQ(held.principal()->user(), String("cid"));
        EXPECT_EQ(Principal::countOf(702, String("hostc")), 1);
    }
    EXPECT_EQ(Principal::countOf(702, String("hostc")), 0);
    const ReplyContext none{std::unique_ptr<Principal>()};
    EXPECT_EQ(none.principal(), nullptr);
}

TEST_F(ReplyContextTest, PrincipalLinksToTheParentOfTheCredential) {
    ReplyContext parentContext;
    authenticateAs(parentContext, fieldsOf(7, "hostp", "root"));
    ReplyContext child;
    authenticateAs(child, fieldsOf(12, "hostp", "u", 7));
    EXPECT_EQ(child.principal()->parent(), parentContext.principal());
}

TEST_F(ReplyContextTest, RejectionPushesWarning120009WithXidAndPrincipalText) {
    ReplyContext anonymous;
    anonymous.acceptRequest(requestWith(shortCredential(1), 41));
    anonymous.reject(ReplyContext::kAuthBadCredential);
    EXPECT_EQ(anonymous.reply().kind, ReplyHeader::kRejected);
    EXPECT_EQ(anonymous.reply().discriminant, ReplyHeader::kAuthError);
    EXPECT_EQ(anonymous.reply().reason, 1u);
    ASSERT_EQ(numbers(), std::vector<int>{120009});
    EXPECT_EQ(errors().at(0).severity(), WARNING);
    std::string text = errors().at(0).text().chars();
    EXPECT_NE(text.find("41"), std::string::npos) << text;
    EXPECT_NE(text.find("<unknown>"), std::string::npos) << text;

    errors().clear();
    ReplyContext known;
    authenticateAs(known, fieldsOf(800, "hosta", "ann"));
    known.acceptRequest(requestWith(shortCredential(known.handle() + 1), 42));
    known.reject(ReplyContext::kAuthRejectedCredential);
    ASSERT_EQ(numbers(), std::vector<int>{120009});
    text = errors().at(0).text().chars();
    EXPECT_NE(text.find("Principal['ann' = 800 on hosta]"), std::string::npos) << text;
}

TEST_F(ReplyContextTest, RejectedVerifierPushesNothing) {
    ReplyContext context;
    context.reject(ReplyContext::kAuthRejectedVerifier);
    EXPECT_EQ(context.reply().reason, 4u);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ReplyContextTest, PrincipalTextOfTheWarningIsCutTo63Characters) {
    ReplyContext context;
    authenticateAs(context, fieldsOf(900, "hosta", std::string(100, 'u').c_str()));
    context.reject(ReplyContext::kAuthFailed);
    ASSERT_EQ(numbers(), std::vector<int>{120009});
    const std::string text = errors().at(0).text().chars();
    const std::string cut = "Principal['" + std::string(63 - 11, 'u');
    EXPECT_NE(text.find(cut), std::string::npos) << text;
    EXPECT_EQ(text.find(cut + "u"), std::string::npos) << text;
}

TEST_F(ReplyContextTest, AcceptedReplyMatchesTheWireFormatWithResultsAndNotices) {
    MemoryTransport transport;
    RecordingContext context(&transport);
    authenticateAs(context, wire::credentialFields());
    transport.pending[wire::target()] = ObjectDelta::kChanged;

    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg text(ORB_AbstractArgument::kOutput);
    ORB_IntValuedArg input(ORB_AbstractArgument::kInput);
    result.value = 5;
    text.value = "beta";
    input.value = 99;
    ORB_AbstractArgument* list[] = {&result, &input, &text, nullptr};
    ORB_Args args(list, ORB_Args::kOwnsValues);
    context.sendReply(&args);

    ASSERT_EQ(transport.sent.size(), 1u);
    std::string expected = wire::kAcceptedReply;
    const std::string ownVerifier =
        "0000000200000004" + orbtest::toHex(context.verifier().bytes(), 4);
    expected.replace(expected.find(wire::kShortCredential), wire::kShortCredential.size(),
                     ownVerifier);
    expected += "00000000";  // the error list: no messages
    EXPECT_EQ(orbtest::toHex(transport.sent[0].data(), transport.sent[0].size()), expected);
    EXPECT_EQ(context.done, std::vector<int>{1});
    EXPECT_EQ(context.sentOk, std::vector<int>{1});
    EXPECT_EQ(transport.pending[wire::target()], ObjectDelta::kReported);
}

TEST_F(ReplyContextTest, ClientReadsBackTheResultsOfTheBody) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    authenticateAs(context, fieldsOf(1000, "hosta", "ann"));
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    result.value = -17;
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    context.sendReply(&args);
    ASSERT_EQ(transport.sent.size(), 1u);
    ClientView view(transport.sent[0]);
    ASSERT_TRUE(view.good);
    EXPECT_EQ(view.consumed, transport.sent[0].size());
    int value = 0;
    view.result >> value;
    EXPECT_EQ(value, -17);
}

// An argument whose value cannot be written.
class BrokenArgument : public ORB_AbstractArgument {
public:
    BrokenArgument() : ORB_AbstractArgument(kOutput) {}
    void write(ORB_ostream& out) override { out.setFlag(); }
    void read(ORB_istream&) override {}
    void release() override { ++releases; }
    int releases = 0;
};

TEST_F(ReplyContextTest, BodyThatCannotBeWrittenGivesError120018AndNoResult) {
    MemoryTransport transport;
    RecordingContext context(&transport);
    authenticateAs(context, fieldsOf(1100, "hosta", "ann"));
    BrokenArgument broken;
    ORB_AbstractArgument* list[] = {&broken, nullptr};
    ORB_Args args(list, ORB_Args::kOwnsValues);
    context.finishReply(&args);
    EXPECT_EQ(numbers(), std::vector<int>{120018});
    EXPECT_EQ(broken.releases, 1);
    EXPECT_EQ(context.reply().accepted.resultLength, 0u);
    EXPECT_EQ(context.reply().accepted.result, nullptr);
    EXPECT_EQ(context.done, std::vector<int>{0});

    context.transmit(context.reply());
    ASSERT_EQ(transport.sent.size(), 1u);
    ClientView view(transport.sent[0]);
    ASSERT_TRUE(view.good);
    ASSERT_EQ(view.errors.count(), 1);
    EXPECT_EQ(view.errors.at(0).number(), 120018);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ReplyContextTest, RejectedReplyPacksNothingButReleasesTheArguments) {
    MemoryTransport transport;
    RecordingContext context(&transport);
    context.acceptRequest(requestWith(shortCredential(context.handle())));
    context.reject(ReplyContext::kAuthBadCredential);
    BrokenArgument unused;
    ORB_AbstractArgument* list[] = {&unused, nullptr};
    ORB_Args args(list, ORB_Args::kOwnsValues);
    context.finishReply(&args);
    EXPECT_EQ(unused.releases, 1);
    EXPECT_EQ(context.done, std::vector<int>{1});
    EXPECT_EQ(numbers(), std::vector<int>{120009});

    context.transmit(context.reply());
    ASSERT_EQ(transport.sent.size(), 1u);
    ClientView view(transport.sent[0]);
    ASSERT_TRUE(view.good);
    EXPECT_EQ(view.header.kind, ReplyHeader::kRejected);
    EXPECT_EQ(view.header.reason, 1u);
    ASSERT_EQ(view.errors.count(), 1);
    EXPECT_EQ(view.errors.at(0).number(), 120009);
}

TEST_F(ReplyContextTest, TransmitSendsChangedAndDeletedNoticesAndSettlesThem) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    authenticateAs(context, fieldsOf(1200, "hosta", "ann"));
    const OBID changed = OBID::create("Part", 1, 0);
    const OBID deleted = OBID::create("Part", 1, 0);
    const OBID reported = OBID::create("Part", 1, 0);
    transport.pending = {{changed, ObjectDelta::kChanged},
                         {deleted, ObjectDelta::kDeleted},
                         {reported, ObjectDelta::kReported}};
    context.sendReply(nullptr);

    ASSERT_EQ(transport.sent.size(), 1u);
    ClientView first(transport.sent[0]);
    ASSERT_TRUE(first.good);
    EXPECT_EQ(first.header.accepted.flag, 0);
    ASSERT_EQ(first.header.accepted.deltas.length, 2);
    std::map<OBID, int> carried;
    for (int32_t i = 0; i < 2; ++i) {
        const ObjectDelta& d = *first.header.accepted.deltas.at(i, 0);
        carried[d.id] = d.kind;
    }
    EXPECT_EQ(carried, (std::map<OBID, int>{{changed, 3}, {deleted, 4}}));
    EXPECT_EQ(transport.pending, (std::map<OBID, int>{{changed, 2}, {reported, 2}}));

    context.acceptRequest(requestWith(shortCredential(context.handle()), 9));
    context.sendReply(nullptr);
    ClientView second(transport.sent.at(1));
    EXPECT_EQ(second.header.accepted.deltas.length, 0);
}

TEST_F(ReplyContextTest, MarkAllStaleSendsTheFlagInsteadOfNoticesAndCleansThemAll) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    authenticateAs(context, fieldsOf(1300, "hosta", "ann"));
    const OBID changed = OBID::create("Part", 1, 0);
    const OBID deleted = OBID::create("Part", 1, 0);
    transport.pending = {{changed, ObjectDelta::kChanged}, {deleted, ObjectDelta::kDeleted}};
    context.markAllStale();
    EXPECT_EQ(context.allStale(), 1);
    context.sendReply(nullptr);

    ClientView stale(transport.sent.at(0));
    ASSERT_TRUE(stale.good);
    EXPECT_EQ(stale.header.accepted.flag, 1);
    EXPECT_EQ(stale.header.accepted.deltas.length, 0);
    EXPECT_EQ(transport.pending, (std::map<OBID, int>{{changed, 2}, {deleted, 2}}));
    EXPECT_EQ(context.allStale(), 0);

    transport.pending[changed] = ObjectDelta::kChanged;
    context.acceptRequest(requestWith(shortCredential(context.handle()), 10));
    context.sendReply(nullptr);
    ClientView next(transport.sent.at(1));
    EXPECT_EQ(next.header.accepted.flag, 0);
    EXPECT_EQ(next.header.accepted.deltas.length, 1);
}

TEST_F(ReplyContextTest, FailedSendKeepsTheNoticesAndTellsReplySent) {
    MemoryTransport transport;
    transport.failSends = true;
    RecordingContext context(&transport);
    context.replySentAnswer = -5;
    authenticateAs(context, fieldsOf(1400, "hosta", "ann"));
    const OBID changed = OBID::create("Part", 1, 0);
    transport.pending = {{changed, ObjectDelta::kChanged}};
    errors().add(ERROR, 120035);
    EXPECT_EQ(context.transmit(context.reply()), -5);
    EXPECT_EQ(context.sentOk, std::vector<int>{0});
    EXPECT_EQ(transport.pending, (std::map<OBID, int>{{changed, 3}}));
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ReplyContextTest, TransmitRunsWithTheContextCurrentAndRestoresTheStack) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    ReplyContext* before = BOA::currentContext();
    const int depth = BOA::contextDepth();
    context.transmit(context.reply());
    ASSERT_EQ(transport.contextsWhileSending.size(), 1u);
    EXPECT_EQ(transport.contextsWhileSending[0], &context);
    EXPECT_EQ(BOA::currentContext(), before);
    EXPECT_EQ(BOA::contextDepth(), depth);
}

TEST_F(ReplyContextTest, DeferredReplyIsNeitherBuiltNorSentUntilSendReply) {
    MemoryTransport transport;
    RecordingContext context(&transport);
    authenticateAs(context, fieldsOf(1500, "hosta", "ann"));
    context.setDeferred(1);
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&result, nullptr};
    ORB_Args args(list, 0);
    context.finishReply(&args);
    EXPECT_TRUE(context.done.empty());
    EXPECT_EQ(context.reply().accepted.resultLength, 0u);
    EXPECT_EQ(context.transmit(context.reply()), 0);
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(context.sentOk.empty());

    context.sendReply(&args);
    EXPECT_EQ(context.deferred(), 0);
    EXPECT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(context.done, std::vector<int>{1});
}

TEST_F(ReplyContextTest, TransmitWithoutConnectionSendsNothingAndClearsTheStack) {
    RecordingContext context;
    errors().add(ERROR, 120035);
    EXPECT_EQ(context.transmit(context.reply()), 0);
    EXPECT_EQ(context.sentOk, std::vector<int>{0});
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ReplyContextTest, InfoWithoutConnectionPrintsTheTextAndAnswers0) {
    ReplyContext context;
    testing::internal::CaptureStdout();
    const int answer = context.info(String("Copying 3 of 5"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Copying 3 of 5");
    EXPECT_EQ(answer, 0);
}

TEST_F(ReplyContextTest, InfoWithConnectionSendsAnInfoReplyOfTheCurrentXid) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    authenticateAs(context, wire::credentialFields());
    errors().add(ERROR, 120035);
    EXPECT_EQ(context.info(String("Copying 3 of 5")), 0);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(orbtest::toHex(transport.sent[0].data(), transport.sent[0].size()), wire::kInfoReply);
    EXPECT_TRUE(context.reply().isSuccess());
    EXPECT_EQ(errors().count(), 1);
    transport.failSends = true;
    EXPECT_EQ(context.info(String("again")), -1);
}

TEST_F(ReplyContextTest, ReportLocallyOnTheDefaultContextChangesAndLogsNothing) {
    ReplyContext* context = BOA::defaultContext();
    errors().add(ERROR, 120035);
    testing::internal::CaptureStderr();
    context->reportLocally();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(context->reply().kind, ReplyHeader::kRejected);
    EXPECT_EQ(errors().count(), 1);
}

TEST_F(ReplyContextTest, ReportLocallyTurnsAnAcceptedReplyIntoAFailureAndLogs) {
    MemoryTransport transport;
    ReplyContext context(&transport);
    authenticateAs(context, fieldsOf(1600, "hosta", "ann"));
    errors().add(ERROR, 120035);
    testing::internal::CaptureStderr();
    context.reportLocally();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("120035"), std::string::npos) << logged;
    EXPECT_EQ(context.reply().accepted.status, AcceptedReply::kFailed);
    EXPECT_EQ(errors().count(), 1);
    context.sendReply(nullptr);
    ClientView view(transport.sent.at(0));
    EXPECT_EQ(view.header.kind, ReplyHeader::kAccepted);
    EXPECT_EQ(view.header.accepted.status, AcceptedReply::kFailed);
}

TEST_F(ReplyContextTest, ContextLinksToItsConnectionAndUnlinksWhenDeleted) {
    MemoryTransport transport;
    auto context = std::make_unique<ReplyContext>(&transport);
    EXPECT_EQ(transport.context(), context.get());
    EXPECT_EQ(context->connection(), &transport);
    BOA::pushContext(context.get());
    BOA::pushContext(context.get());
    context.reset();
    EXPECT_EQ(transport.context(), nullptr);
    EXPECT_NE(BOA::currentContext(), nullptr);
}

TEST_F(ReplyContextTest, DeletedContextLeavesAConnectionThatNamesAnotherContext) {
    MemoryTransport transport;
    auto first = std::make_unique<ReplyContext>(&transport);
    ReplyContext second(&transport);
    first.reset();
    EXPECT_EQ(transport.context(), &second);
}

TEST_F(ReplyContextTest, CreateMakesAPlainContextForTheConnection) {
    MemoryTransport transport;
    ReplyContext factory;
    std::unique_ptr<ReplyContext> made(factory.create(&transport));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), &factory);
    EXPECT_EQ(made->connection(), &transport);
    EXPECT_EQ(transport.context(), made.get());
    EXPECT_EQ(made->principal(), nullptr);
}

}  // namespace

}  // namespace reply_context_test
