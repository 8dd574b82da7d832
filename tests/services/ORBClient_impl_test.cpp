// The serving side of ORBClient: the record made with create from a principal (and the null
// handle without the client side installed), the record behind a stub, the command line taken
// only from the client itself (or from this process, without a principal), the installation
// with its default factory, and the served rows, where a record without a server sends the
// nil identifier.
#include "tests/services/ServiceWorld.h"

#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_impl.h"
#include "services/ORBClient_proxy.h"
#include "services/ORBProcess_impl.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orbclient_impl_test {

namespace {

using namespace servicetest;

// The process id of the client that made() describes. Callers in the tests match it or differ from
// it by one.
constexpr uint32_t kClientPid = 4242;
constexpr uint32_t kParentPid = 1;

// One record holding the bytes of hex.
std::string record(const std::string& hex) {
    // Eight hex digits and the terminating zero.
    char mark[9];
    // The mark is the top bit plus the length in bytes, and two hex digits make one byte. A body
    // of 8 digits is 4 bytes long and gets the mark 80000004.
    std::snprintf(mark, sizeof mark, "%08x", 0x80000000u | static_cast<unsigned>(hex.size() / 2));
    return mark + hex;
}

// A context whose caller is a given process, current while it lives.
class Caller {
public:
    Caller(uint32_t pid, const char* host, const char* user)
        : context_(std::make_unique<Principal>(pid, kParentPid, host, user)) {
        // The address of the member is pushed, so a Caller must stay where it was made. Scopes
        // must nest, since the destructor pops whatever context is current.
        BOA::pushContext(&context_);
    }
    // The destructor body runs before the members are destroyed, so the context is popped while it
    // still exists.
    ~Caller() { BOA::popContext(); }

private:
    ReplyContext context_;
};

class ORBClientImplTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // A plain stub without an implementation is enough: the tests only compare the handle.
        server = BrokerImplemServer(idOf("BrokerImplemServer", 5));
        ASSERT_FALSE(server.isNull());
        connection = reinterpret_cast<ClientConnection*>(&connectionStandIn);
    }
    void TearDown() override {
        // Released before the base class takes its set-up down.
        server = BrokerImplemServer();
        ServiceTest::TearDown();
    }

    // A record made the way the server administration makes one.
    ORBClient made() {
        // The principal is gone when this function returns, so the host, pid and owner a test
        // reads afterwards must have been copied into the record. Without a previous install() the
        // handle returned is null.
        const Principal principal(kClientPid, kParentPid, "clienthost", "carol");
        return ORBClient_impl::create(kLocalImp, server, connection, principal);
    }

    BrokerImplemServer server;
    // The connection is only kept by the record, never used: any distinct address serves.
    int connectionStandIn = 0;
    ClientConnection* connection = nullptr;
};

TEST_F(ORBClientImplTest, CreateMakesANewClientWhoseRecordTakesThePrincipal) {
    // The installation has to come before made(), since create needs it to attach a record to the
    // new stub.
    ASSERT_EQ(ORBClient_impl::install(), 0);
    const ORBClient client = made();
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(client.get()->id().className, "ORBClient");
    EXPECT_EQ(client.get()->id().implemId, kLocalImp);
    // The connection is read from the record itself; the values below go through the client handle
    // and must come from the same record.
    ORBClient_impl* record = ORBClient_impl::implementationOf(client.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->connection(), connection);
    EXPECT_EQ(client->host(), "clienthost");
    EXPECT_EQ(client->pid(), static_cast<int>(kClientPid));
    EXPECT_EQ(client->owner(), "carol");
    EXPECT_EQ(client->server(), server);
    EXPECT_EQ(client->commandLine(), "");
    // The same principal, server and connection are passed again, so the difference comes from a
    // fresh identifier.
    EXPECT_NE(made(), client) << "every call makes another client";
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ORBClientImplTest, WithoutTheClientSideInstalledCreateAnswersNull) {
    EXPECT_TRUE(made().isNull());
}

TEST_F(ORBClientImplTest, TheRecordOfAStub) {
    // A null stub is allowed and gives null, as does a stub with nothing attached further down.
    EXPECT_EQ(ORBClient_impl::implementationOf(nullptr), nullptr);
    ORBClient bare(idOf("ORBClient", 3));
    ASSERT_FALSE(bare.isNull());
    EXPECT_EQ(ORBClient_impl::implementationOf(bare.get()), nullptr);
    auto* record = new ORBClient_impl(bare.get());
    bare.get()->setLocalObject(record);
    EXPECT_EQ(ORBClient_impl::implementationOf(bare.get()), record);
    // The record has several base classes, whose parts may lie at different addresses. Comparing
    // with static_cast shows that rtti_cast, starting from the common base, adjusts the pointer
    // correctly for each of them.
    RTTI* object = record;
    EXPECT_EQ(rtti_cast<ORBProcess_impl>(object), static_cast<ORBProcess_impl*>(record));
    EXPECT_EQ(rtti_cast<ORBClient_interface>(object), static_cast<ORBClient_interface*>(record));
    EXPECT_EQ(rtti_cast<ORBProcess_interface>(object), static_cast<ORBProcess_interface*>(record));
    // This record was made without a principal, so there is no client to describe and the pid is
    // 0.
    EXPECT_EQ(bare->pid(), 0) << "a record answers its client, not this process";
    EXPECT_TRUE(bare->server().isNull());
}

TEST_F(ORBClientImplTest, TheCommandLineIsTakenFromTheClientItselfOnly) {
    ASSERT_EQ(ORBClient_impl::install(), 0);
    const ORBClient client = made();
    ASSERT_FALSE(client.isNull());
    {
        // The pid matches but the host does not, which is enough to be refused. The braces end the
        // caller's context before the checks that follow.
        Caller other(kClientPid, "otherhost", "mallory");
        EXPECT_EQ(client->setCommandLine("forged"), -1);
    }
    ASSERT_EQ(numbers(), (std::vector<int>{122012}));
    const std::string text = errors().at(0).text().chars();
    // The message has to give pid, host and user in this order, so their positions are compared
    // and not the exact wording.
    const size_t pidAt = text.find(std::to_string(kClientPid));
    const size_t hostAt = text.find("otherhost");
    const size_t userAt = text.find("mallory");
    ASSERT_NE(pidAt, std::string::npos) << text;
    ASSERT_NE(hostAt, std::string::npos) << text;
    ASSERT_NE(userAt, std::string::npos) << text;
    EXPECT_LT(pidAt, hostAt) << text;
    EXPECT_LT(hostAt, userAt) << text;
    // A refused call leaves the command line as it was.
    EXPECT_EQ(client->commandLine(), "");
    // Cleared so that the next check sees only the message of the next refusal.
    errors().clear();
    {
        Caller sibling(kClientPid + 1, "clienthost", "carol");
        EXPECT_EQ(client->setCommandLine("forged"), -1) << "another pid on the client's host";
    }
    EXPECT_EQ(numbers(), (std::vector<int>{122012}));
    errors().clear();
    {
        // The user differs from the principal's carol and the call is still taken: pid and host
        // decide, the user does not.
        Caller itself(kClientPid, "clienthost", "anyone");
        EXPECT_EQ(client->setCommandLine("tool -x repo"), 0);
    }
    EXPECT_EQ(client->commandLine(), "tool -x repo");
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ORBClientImplTest, ACallWithoutAPrincipalComesFromThisProcessAndIsTaken) {
    ASSERT_EQ(ORBClient_impl::install(), 0);
    const ORBClient client = made();
    ASSERT_FALSE(client.isNull());
    // States the condition the test depends on: a context is current, but it carries no principal.
    ASSERT_EQ(BOA::currentContext()->principal(), nullptr);
    EXPECT_EQ(client->setCommandLine("in process"), 0);
    EXPECT_EQ(client->commandLine(), "in process");
}

TEST_F(ORBClientImplTest, TheInstallationServesTheProcessWithoutAFactoryAndTheClientWithTheDefault) {
    ASSERT_EQ(ORBClient_impl::install(), 0);
    const BindingDef* process = admin()->bindingFor("ORBProcess");
    const BindingDef* client = admin()->bindingFor("ORBClient");
    ASSERT_NE(process, nullptr);
    ASSERT_NE(client, nullptr);
    // Each class has its own served table, so the client's binding does not contain the process
    // rows.
    EXPECT_EQ(process->descriptor->methods, ORBProcess_servedMethods);
    EXPECT_EQ(client->descriptor->methods, ORBClient_servedMethods);
    EXPECT_EQ(client->descriptor->methodCount, 4u);
    EXPECT_EQ(client->factory, &ORBClient_impl::defaultFactory);

    // Making a handle for an identifier of the local implementation runs the installed factory,
    // which attaches a record without any call to create.
    const ORBClient made(idOf("ORBClient", 6, kLocalImp));
    ASSERT_FALSE(made.isNull());
    // The state word is read before state2() is called: a fresh stub still says not fetched there,
    // while state2() answers present.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_NE(ORBClient_impl::implementationOf(made.get()), nullptr);
    EXPECT_EQ(made.get()->state2(), ORB_proxy::kPresent);
}

TEST_F(ORBClientImplTest, AnInstalledFactoryReplacesTheDefault) {
    // The stub's own factory makes a stub and attaches nothing, so create finds no record to fill
    // and gives the null handle.
    ASSERT_EQ(ORBClient_impl::install(&ORBClient_proxy::factory), 0);
    EXPECT_TRUE(made().isNull()) << "the plain stub has no record";
}

TEST_F(ORBClientImplTest, TheServedRowsAnswerTheRecord) {
    ASSERT_EQ(ORBClient_impl::install(), 0);
    const OBID target = idOf("ORBClient", 7, kLocalImp);
    // Held here: an object the factory made for a request alone goes with the request.
    const ORBClient held(target);
    ASSERT_FALSE(held.isNull());
    const auto table = ORBClient_servedMethods;
    const uint32_t count = ORBClient_servedCount;
    // Row 1 answers the server. The factory's record has none, so this also covers a null handle
    // on the way out.
    EXPECT_EQ(serve(table, count, 1, target).body, record(hexOf(OBID::nil())))
        << "a record without a server sends the nil identifier, no error";
    EXPECT_TRUE(numbers().empty());
    const String line("tool -x repo");
    // Row 3 sets the command line and answers 0. It must run before row 2, which reads the same
    // text back.
    EXPECT_EQ(serve(table, count, 3, target, [&](ORB_ostream& out) { out << line; }).body, record(hexOf(0)));
    EXPECT_EQ(serve(table, count, 2, target).body, record(hexOf(line)));
    // The handle sees what the served row stored, so both work on the one record held above.
    EXPECT_EQ(held->commandLine(), line);
    // The process table is applied to the client's identifier, so the inherited rows must find
    // their way to the client's record.
    EXPECT_EQ(serve(ORBProcess_servedMethods, ORBProcess_servedCount, 2, target).body, record(hexOf(0)))
        << "the process rows of a client answer the record";
}

}  // namespace

}  // namespace orbclient_impl_test
