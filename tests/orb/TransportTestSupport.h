// Test support for the client transport: scripted fake servers on 127.0.0.1 that speak the
// ORB message format (one XDR record per message over TCP, one datagram per message over UDP),
// a double of the tool family's services, a waiter that runs the waiting periods scaled down,
// a messenger that collects what it is given, and a test world with the real remote side and
// the real request queue installed.
//
// Every fake server runs its script on a thread of its own, waits at most kPatienceMs for the
// client at every step and closes its sockets when the script ends, so a test never waits for
// a server that went away. finish() joins the thread; what the script recorded may be read
// after it.
#pragma once

#include "ConfigurationScope.h"
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "orb/AddrDescriptor.h"
#include "orb/INET_Addr.h"
#include "orb/OpaqueAuth.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_proxy.h"
#include "orb/RemoteImp.h"
#include "orb/RequestQueue.h"
#include "orb/ServerConnection.h"
#include "orb/ServiceSeam.h"
#include "orb/TimeValue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace transporttest {

using Bytes = std::vector<char>;

// The longest a fake server waits for the client at any step.
constexpr int kPatienceMs = 5000;
constexpr char kLoopback[] = "127.0.0.1";
constexpr uint32_t kLastFragment = 0x80000000u;

inline std::string hexOf(const Bytes& bytes) {
    return orbtest::toHex(bytes.data(), bytes.size());
}
inline Bytes bytesOf(const std::string& hex) {
    return orbtest::fromHex(hex);
}
inline std::string wordHex(uint32_t word) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}
// A fixture reply or error list whose leading xid word is replaced by xid.
inline std::string withXid(const std::string& fixture, uint32_t xid) {
    return wordHex(xid) + fixture.substr(8);
}

// What a server reads of a request message: the header's first fields, and the hex of
// everything after the verifier (notices, kind and body), to compare with the fixtures.
struct SeenRequest {
    int version = 0;
    uint32_t xid = 0;
    opaque_auth credential;
    opaque_auth verifier;
    std::string tail;
};

inline SeenRequest parseRequest(const Bytes& message) {
    SeenRequest seen;
    orbtest::Decoder in(message);
    unsigned long xid = 0;
    in.stream() >> seen.version >> xid >> seen.credential >> seen.verifier;
    seen.xid = static_cast<uint32_t>(xid);
    const unsigned at = in.position();
    seen.tail = hexOf(Bytes(message.begin() + at, message.end()));
    return seen;
}

// The part of a fixture request message after the null verifier.
inline std::string tailOf(const std::string& fixtureRequest) {
    return fixtureRequest.substr(wire::kMessageStart.size());
}

// Waits until fd is readable: true, or false after patienceMs.
inline bool readable(int fd, int patienceMs) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, patienceMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The bytes as one record of one fragment: the record mark, then the bytes.
inline Bytes framedRecord(const Bytes& payload) {
    Bytes framed(sizeof(uint32_t));
    const uint32_t header = htonl(kLastFragment | static_cast<uint32_t>(payload.size()));
    std::memcpy(framed.data(), &header, sizeof header);
    framed.insert(framed.end(), payload.begin(), payload.end());
    return framed;
}
// The records of the hex texts, one after the other, as one run of bytes.
inline Bytes framedRecords(std::initializer_list<std::string> hexRecords) {
    Bytes all;
    for (const std::string& hex : hexRecords) {
        const Bytes framed = framedRecord(bytesOf(hex));
        all.insert(all.end(), framed.begin(), framed.end());
    }
    return all;
}

// One accepted TCP connection of a fake server.
class TcpSession {
public:
    explicit TcpSession(int fd) : fd_(fd) {}
    TcpSession(const TcpSession&) = delete;
    TcpSession& operator=(const TcpSession&) = delete;
    ~TcpSession() { ::close(fd_); }

    // The next record (its fragments joined): true, or false when the client closed or sent
    // nothing within patienceMs.
    bool readRecord(Bytes& record, int patienceMs = kPatienceMs) {
        record.clear();
        for (bool last = false; !last;) {
            uint32_t header = 0;
            if (!readExact(reinterpret_cast<char*>(&header), sizeof header, patienceMs)) return false;
            header = ntohl(header);
            last = (header & kLastFragment) != 0;
            const size_t at = record.size();
            record.resize(at + (header & ~kLastFragment));
            if (!readExact(record.data() + at, record.size() - at, patienceMs)) return false;
        }
        return true;
    }
    // Reads a request record and parses it; false as readRecord.
    bool readRequest(SeenRequest& seen, int patienceMs = kPatienceMs) {
        Bytes record;
        if (!readRecord(record, patienceMs)) return false;
        seen = parseRequest(record);
        ++requests;
        return true;
    }
    // Sends the bytes as one record of one fragment.
    void sendRecord(const Bytes& payload) { sendRaw(framedRecord(payload)); }
    void sendRecordHex(const std::string& hex) { sendRecord(bytesOf(hex)); }
    // A reply record, then its error-list record.
    void sendReply(const std::string& replyHex, const std::string& errorListHex) {
        sendRecordHex(replyHex);
        sendRecordHex(errorListHex);
    }
    void sendRaw(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int requests = 0;

private:
    bool readExact(char* bytes, size_t count, int patienceMs) {
        while (count > 0) {
            if (!readable(fd_, patienceMs)) return false;
            const ssize_t n = ::recv(fd_, bytes, count, 0);
            if (n <= 0) return false;
            bytes += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    int fd_;
};

// A TCP server on 127.0.0.1 that accepts up to `connections` connections one after another
// and runs the script on each (with its index from 0).
class FakeTcpServer {
public:
    using Script = std::function<void(TcpSession& session, int index)>;

    FakeTcpServer(int connections, Script script) : connections_(connections), script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, connections_ + 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    FakeTcpServer(const FakeTcpServer&) = delete;
    FakeTcpServer& operator=(const FakeTcpServer&) = delete;
    ~FakeTcpServer() { finish(); }

    unsigned short port() const { return port_; }
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    int accepted() const { return accepted_; }

private:
    void run() {
        for (int i = 0; i < connections_; ++i) {
            if (!readable(listener_, kPatienceMs)) break;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) break;
            ++accepted_;
            TcpSession session(fd);
            script_(session, i);
        }
        ::close(listener_);
    }

    int listener_ = -1;
    unsigned short port_ = 0;
    int connections_;
    Script script_;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// The datagram socket of a fake UDP server.
class UdpSession {
public:
    explicit UdpSession(int fd) : fd_(fd) {}

    // The next datagram: true, or false when none came within patienceMs.
    bool receive(Bytes& datagram, int patienceMs = kPatienceMs) {
        if (!readable(fd_, patienceMs)) return false;
        datagram.resize(kLargest);
        socklen_t length = sizeof peer_;
        const ssize_t n = ::recvfrom(fd_, datagram.data(), datagram.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer_), &length);
        if (n < 0) return false;
        datagram.resize(static_cast<size_t>(n));
        ++received;
        return true;
    }
    bool receiveRequest(SeenRequest& seen, int patienceMs = kPatienceMs) {
        Bytes datagram;
        if (!receive(datagram, patienceMs)) return false;
        seen = parseRequest(datagram);
        return true;
    }
    // Sends a datagram to the sender of the last one received.
    void send(const Bytes& datagram) {
        ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
                 sizeof peer_);
    }
    // A reply datagram: the offset word, the reply, then the error list at that offset.
    void sendReply(const std::string& replyHex, const std::string& errorListHex) {
        const Bytes reply = bytesOf(replyHex);
        send(bytesOf(wordHex(static_cast<uint32_t>(reply.size())) + replyHex + errorListHex));
    }

    int received = 0;

private:
    static constexpr size_t kLargest = 65536;
    int fd_;
    sockaddr_in peer_{};
};

// A UDP server on 127.0.0.1 that runs its script once.
class FakeUdpServer {
public:
    using Script = std::function<void(UdpSession& session)>;

    explicit FakeUdpServer(Script script) : script_(std::move(script)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            UdpSession session(fd_);
            script_(session);
            received_ = session.received;
        });
    }
    FakeUdpServer(const FakeUdpServer&) = delete;
    FakeUdpServer& operator=(const FakeUdpServer&) = delete;
    ~FakeUdpServer() {
        finish();
        ::close(fd_);
    }

    unsigned short port() const { return port_; }
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    // Datagrams the script received (after finish).
    int received() const { return received_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
    Script script_;
    int received_ = 0;
    std::thread thread_;
};

// Runs every waiting period divided by kScale (at least 1 ms), so that the 10-second resend
// and the time-out rules run in milliseconds; counts the waits.
class ScaledWaiter : public ServerConnection::Waiter {
public:
    static constexpr long kScale = 1000;

    int waitForInput(int socket, const TimeValue& period) override {
        ++waits;
        long ms = period.milliseconds() / kScale;
        if (ms < 1) ms = 1;
        pollfd waiting{socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(ms));
        return ready > 0 ? 1 : ready;
    }
    int waits = 0;
};

// Collects the messages the messenger is given.
class CollectingMessenger : public Messenger {
public:
    void message(const Message& m) override { keep(m); }
    void warning(const Message& m) override { keep(m); }
    void error(const Message& m) override { keep(m); }
    void fatal(const Message& m) override { keep(m); }

    int countOf(int number) const {
        int n = 0;
        for (int seen : numbers) n += seen == number ? 1 : 0;
        return n;
    }
    std::vector<int> numbers;
    std::vector<std::string> texts;
    // Reports of MESSAGE 120060 so far (read by server threads).
    std::atomic<int> stillWaiting{0};

private:
    void keep(const Message& m) {
        numbers.push_back(m.number());
        texts.push_back(m.text().chars());
        if (m.number() == 120060) ++stillWaiting;
    }
};

// The tool family's services, as the tests need them.
class FakeServices : public ORB_ServiceSeam {
public:
    int getImpById(ORB_object&, implemId_t id, ImpDescriptor& out) override {
        auto found = byId.find(id);
        if (found == byId.end()) return -1;
        out = found->second;
        return 0;
    }
    int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& out) override {
        addrHosts.push_back(book.host().chars());
        addrObjects.push_back(obj);
        addrMethods.push_back(meth);
        addrProtocols.push_back(proto.chars());
        if (addrResult < 0) return addrResult;
        out = AddrDescriptor(address);
        return addrResult;
    }
    int findImplementation(implemId_t id, OBID& found) override {
        implementationQuestions.push_back(id);
        if (record.isNil()) return -1;
        found = record;
        return 0;
    }
    int servers(const OBID&, ORB_Sequence<OBID>& out) override {
        if (!serversKnown) return -1;
        out.assign(serverList.data(), static_cast<unsigned>(serverList.size()));
        return 0;
    }
    int findMe(const OBID& server, OBID& client) override {
        asked.push_back(server);
        auto found = clients.find(server.sequence);
        client = found == clients.end() ? OBID::nil() : found->second;
        return 0;
    }
    int findClient(const OBID& server, const String& host, int pid, OBID& client) override {
        asked.push_back(server);
        askedClientHost = host.chars();
        askedClientPid = pid;
        auto found = clients.find(server.sequence);
        client = found == clients.end() ? OBID::nil() : found->second;
        return 0;
    }
    int setCommandLine(const OBID& client, const String& text) override {
        commandLineClients.push_back(client);
        commandLines.push_back(text.chars());
        return 0;
    }
    int disconnect(const OBID& server, const OBID& client) override {
        disconnected.push_back(server);
        disconnectedClients.push_back(client);
        return disconnectAnswer;
    }
    int getObjectHost(const OBID& object, String& host) override {
        objectHostQuestions.push_back(object);
        auto found = objectHosts.find(object.sequence);
        if (found == objectHosts.end()) return -1;
        host = found->second.c_str();
        return 0;
    }

    // The broker: descriptions and the address it gives for every server.
    std::map<implemId_t, ImpDescriptor> byId;
    INET_Addr address;
    int addrResult = 0;
    std::vector<std::string> addrHosts, addrProtocols;
    std::vector<OBID> addrObjects;
    std::vector<methId_t> addrMethods;
    // The administration: the implementation record (nil: none), its servers, and the
    // client record each server (by sequence number) keeps of this process.
    OBID record;
    bool serversKnown = true;
    std::vector<OBID> serverList;
    std::map<uint32_t, OBID> clients;
    std::vector<implemId_t> implementationQuestions;
    std::vector<OBID> asked, commandLineClients, disconnected, disconnectedClients;
    std::vector<std::string> commandLines;
    std::string askedClientHost;
    int askedClientPid = 0;
    int disconnectAnswer = 0;
    // The name server: the host of each object (by sequence number).
    std::map<uint32_t, std::string> objectHosts;
    std::vector<OBID> objectHostQuestions;
};

// An identifier with a sequence number of its own, of the fixture's class and implementation.
inline OBID numberedId(uint32_t sequence) {
    OBID id = wire::target();
    id.sequence = sequence;
    return id;
}

// The fixture's object call touch(n) with its result and text outputs.
class TouchCall {
public:
    explicit TouchCall(int n, const OBID& target = wire::target())
        : request(target, wire::kPartClass, 1, &args) {
        input.value = n;
    }
    int invoke(int flags = 0) { return request.invoke(flags); }

    ORB_ValuedArg<int> result{ORB_AbstractArgument::kOutput};
    ORB_ValuedArg<int> input{ORB_AbstractArgument::kInput};
    ORB_ValuedArg<String> text{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list[4] = {&result, &input, &text, nullptr};
    ORB_Args args{list, 0};
    ORB_Request request;
};

// The fixture's request tail of touch(42) without notices.
inline std::string touchTail() {
    const std::string withNotice = tailOf(wire::kObjectCallRequest);
    const size_t noticeEnd = std::string("00000001").size() + wire::kTarget.size() +
                             std::string("00000000").size();
    return wire::kNoDeltas + withNotice.substr(noticeEnd);
}

// The result block of an accepted reply: a record holding the payload, as counted bytes.
inline std::string resultBlock(const std::string& payloadHex) {
    const uint32_t n = static_cast<uint32_t>(payloadHex.size() / 2);
    return wordHex(n + 4) + wordHex(kLastFragment | n) + payloadHex;
}
// An accepted reply to xid: success, the verifier, the flag, no notices, the result payload.
inline std::string acceptedReply(uint32_t xid, const std::string& payloadHex,
                                 const std::string& verifierHex = wire::kNullAuth, int flag = 0) {
    return wordHex(xid) + "00000000" + "00000001" + verifierHex +
           wordHex(static_cast<uint32_t>(flag)) + "00000000" + resultBlock(payloadHex);
}
// The outputs of touch: result 7 and the text "ok".
inline const std::string kSevenOk =
    "00000007"          // result 7
    "00000002"          // text: length 2
    "6f6b0000";         //   "ok" and 2 padding bytes
// An empty error list.
inline const std::string kNoErrors = "00000000";

// A fresh ORB per test with the test classes registered, the real remote side and request
// queue, the services double and an empty configuration of the test's own.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        ORB_registerTable(orbtest::kTestRegistrations,
                          sizeof orbtest::kTestRegistrations / sizeof orbtest::kTestRegistrations[0]);
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        previousServices_ = ORB_ServiceSeam::install(&services);
        errors().clear();
    }
    void TearDown() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        ORB_ServiceSeam::install(previousServices_);
        ServerConnection::setWaiter(nullptr);
        errors().clear();
    }

    // The broker describes the fixture's implementation 8.1 ("part_service", on 127.0.0.1,
    // its host fixed) served over protocol, at port on 127.0.0.1.
    void serve(const char* protocol, unsigned short port, uint16_t policy = kPolicyShared) {
        ImpDescriptor d = orbtest::describe(orbtest::kRemoteImp, "part_service", policy, kLoopback,
                                            ImpDescriptor::kHostFixed);
        d.protocol = protocol;
        services.byId[d.implemId] = d;
        services.address.set(port, kLoopback);
    }
    // The remote implementation of the fixture's target.
    RemoteImp* implementation() { return admin()->remoteImplementationFor(wire::target()); }

    ORB_admin* admin() { return ORB_admin::instance(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }

    orbtest::ConfigurationScope configuration;
    FakeServices services;
    CollectingMessenger messenger;

private:
    ORB_ServiceSeam* previousServices_ = nullptr;
};

}  // namespace transporttest
