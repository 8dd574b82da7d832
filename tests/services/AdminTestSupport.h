// Test support for the server administration: the identifier of an administration object,
// raw requests to it with a credential of the test's choice (any pid, host and claimed user),
// the decoding of the TCP and UDP replies with their error lists, an in-process caller with a
// principal, and a world in which this process serves the administration itself.
#pragma once

#include "../orb/ServingTestSupport.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/ORB_Request.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/RequestHeader.h"
#include "orb/SignalTable.h"
#include "orb/tcp_Implementation.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_impl.h"
#include "services/Registration.h"
#include "services/ServerAdministration.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace admintest {

// The methods of "BrokerImplemServer" the raw requests call.
constexpr methId_t kName = 2;
constexpr methId_t kDisconnect = 11;
constexpr methId_t kGetParameter = 12;
constexpr methId_t kChangeParameter = 13;
constexpr methId_t kShutdown = 14;

// The administration object of implementation imp (the test service's by default).
inline OBID adminId(implemId_t imp = servingtest::kServedImp, uint32_t sequence = 1) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = "BrokerImplemServer";
    id.implemId = imp;
    return id;
}

// A credential of process pid at host, claiming user.
inline AuthORB_parms claim(uint32_t pid, const char* host, const std::string& user) {
    AuthORB_parms fields;
    fields.time = 1600000000;
    fields.pid = pid;
    fields.host = host;
    fields.user = user.c_str();
    return fields;
}

// The whole request message, as hex, of method on target with the credential, the inputs
// written by inputs into the argument record.
inline std::string requestHex(const OBID& target, methId_t method, const AuthORB_parms& who,
                              const std::function<void(ORB_ostream&)>& inputs = nullptr,
                              uint32_t xid = wire::kXid) {
    RequestHeader header;
    header.xid = xid;
    ClientAuth::encode(who, header.credential);
    header.kind = AbstractRequest::kObjectCall;
    header.target = target;
    header.method = method;
    header.className = target.className;
    MemRecStream arguments(MemRecStream::kEncode);
    if (inputs) inputs(arguments);
    arguments.endOfRecord();
    orbtest::Encoder message;
    message.stream() << header;
    arguments.writeTo(message.stream());
    return message.hex();
}

// Sends the request over a raw TCP client as one record.
inline bool sendRequest(servingtest::TcpClient& client, const std::string& request) {
    return client.sendHex(servingtest::recordOf(request));
}

// The answer to a request sent over TCP: its reply record and error-list record (empty
// answer when none came within the patience).
inline servingtest::Answer readTcpAnswer(servingtest::TcpClient& client) {
    const std::string reply = client.readRecord();
    if (reply.empty()) return servingtest::Answer();
    return servingtest::decodeAnswer(reply, client.readRecord());
}

// The answer in a reply datagram: the offset word, the reply, the error list at the offset.
inline servingtest::Answer datagramAnswer(const std::string& datagram) {
    if (datagram.size() < 8) return servingtest::Answer();
    const size_t offset = std::stoul(datagram.substr(0, 8), nullptr, 16);
    if (datagram.size() < 8 + offset * 2) return servingtest::Answer();
    return servingtest::decodeAnswer(datagram.substr(8, offset * 2), datagram.substr(8 + offset * 2));
}

// A request of a caller with a principal but without a connection, for the scope's life.
class CallerScope {
public:
    CallerScope(uint32_t pid, const char* host, const char* user)
        : context_(std::make_unique<Principal>(pid, 0, host, user)) {
        BOA::pushContext(&context_);
    }
    ~CallerScope() { BOA::popContext(); }

private:
    ReplyContext context_;
};

// A fresh ORB that serves the administration (and the client records) here, with the real
// administration seam installed and the test service's implementation 8.1 as a TCP listener
// of this process, not yet open.
class AdministrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        ASSERT_EQ(ORBClient_impl::install(), 0);
        ASSERT_EQ(BrokerImplemServer_impl::installServerSide(), 0);
        ORB_admin::instance()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "2000");
        previous_ = ServerAdminSeam::install(&ServerAdministration::instance());
        listener = new tcp_Implementation(servingtest::servedDescriptor("tcp"));
        ORB_admin::instance()->enterLocalImplementation(listener);
        errors().clear();
    }
    void TearDown() override {
        // What a run of the event loop left: its process control and signal handlers.
        BOA::closeProcessControl();
        for (int signalNumber : {SIGINT, SIGTERM}) SignalTable::remove(signalNumber);
        administration = BrokerImplemServer();
        delete ORB_admin::instance()->removeLocalImplementation(servingtest::kServedImp);
        ServerAdminSeam::install(previous_);
        services_destroyDispatchStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    // The administration object of the listener's implementation, bound by its first use.
    BrokerImplemServer_impl* bind() {
        administration = BrokerImplemServer(adminId());
        EXPECT_FALSE(administration.isNull());
        if (administration.isNull()) return nullptr;
        administration.get()->fetched();
        return BrokerImplemServer_impl::localImpl(administration.get());
    }
    // Opens the listener on a loopback port and registers it with the scheduler.
    unsigned short listen() {
        INET_Addr bound;
        EXPECT_EQ(listener->open(INET_Addr(0, servingtest::kLoopback)), 0);
        EXPECT_EQ(listener->localAddress(bound), 0);
        EXPECT_EQ(BOA::scheduler()->registerHandler(listener, Event_Handler::kReadMask), 0);
        return bound.port();
    }
    // Sends the request over client and serves until its answer has come.
    servingtest::Answer call(servingtest::TcpClient& client, const std::string& request) {
        EXPECT_TRUE(sendRequest(client, request));
        servingtest::serveUntil([&] { return servingtest::readable(client.fd(), 0); });
        return readTcpAnswer(client);
    }
    // The connection's client gets its record through one served request.
    void registerClient(servingtest::TcpClient& client, uint32_t pid, const char* host, const char* user) {
        const servingtest::Answer answer = call(client, requestHex(adminId(), kName, claim(pid, host, user)));
        EXPECT_TRUE(answer.header.isSuccess());
    }

    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    std::vector<int> numbers() { return servingtest::numbersOf(errors()); }

    orbtest::ConfigurationScope configuration;
    tcp_Implementation* listener = nullptr;  // owned by the ORB's dictionary
    BrokerImplemServer administration;

private:
    ServerAdminSeam* previous_ = nullptr;
};

}  // namespace admintest
