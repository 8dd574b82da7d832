// Test support for the server side: a small test service whose dispatch table the tests write
// by hand (class "Part" of the golden fixtures, served by implementation 8.1), doubles of the
// server administration and of the remote files, a reply context that hands out the fixtures'
// verifier, raw TCP and UDP clients on 127.0.0.1 that speak the fixtures' bytes, and helpers
// that run the scheduler for a bounded time.
//
// The test service's methods:
//   1 touch(int n)  answers n - 37 and the text "beta" (5 and "beta" for the fixture's 42);
//                   it subscribes the client to the target and notes a change of it, so that
//                   the reply owes the client the fixture's notice {target, changed}
//   2 hold()        defers its reply (the test sends it later through the held context)
//   3 progress()    sends the info notice "Copying 3 of 5", then answers 3
//   4 big()         answers a text of kBigText characters, more than a datagram holds
//   5 remote()      a method this process only calls (no function)
//   6 note(int n)   one-way: counts the call, keeps n (-1 when there is none) and pushes
//                   MESSAGE 120037 ("noted", n), which no reply carries
//   7 stop()        answers a text of kStopText characters and, over TCP, stops the server
//                   once that reply has gone (tcp_ClientConnection::stopAfterReply)
#pragma once

#include "ConfigurationScope.h"
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClientConnection.h"
#include "orb/ErrorList.h"
#include "orb/AddrDescriptor.h"
#include "orb/INET_Addr.h"
#include "orb/LocalImp.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_admin.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "orb/ServerSide.h"
#include "orb/ServerStatistics.h"
#include "orb/ServingSeams.h"
#include "orb/TimeValue.h"
#include "orb/Timer_Queue.h"
#include "orb/ValueArgs.h"
#include "orb/tcp_ClientConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace servingtest {

using Bytes = std::vector<char>;

constexpr char kLoopback[] = "127.0.0.1";
constexpr uint32_t kLastFragment = 0x80000000u;
// The longest a raw client waits for an answer that must come.
constexpr int kPatienceMs = 3000;
// How long a raw client waits to be sure that nothing comes.
constexpr int kSilenceMs = 150;
constexpr unsigned kBigText = 5000;
// More than the sockets of a client that does not read take.
constexpr unsigned kStopText = 4u << 20;
// The test service's implementation id (the fixtures' 8.1).
constexpr implemId_t kServedImp = (8u << 16) | 1;

inline std::string hexOf(const Bytes& bytes) { return orbtest::toHex(bytes.data(), bytes.size()); }
inline Bytes bytesOf(const std::string& hex) { return orbtest::fromHex(hex); }
inline std::string wordHex(uint32_t word) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}
// A fixture message whose xid (the second word of a request) is replaced.
inline std::string requestWithXid(const std::string& fixture, uint32_t xid) {
    return fixture.substr(0, 8) + wordHex(xid) + fixture.substr(16);
}
// A fixture reply whose leading xid is replaced.
inline std::string replyWithXid(const std::string& fixture, uint32_t xid) {
    return wordHex(xid) + fixture.substr(8);
}
// The fixture's object call for method of the test service (its touch(42) arguments kept).
inline std::string callOf(methId_t method, uint32_t xid = wire::kXid) {
    std::string request = requestWithXid(wire::kObjectCallRequest, xid);
    const std::string touch = wire::kTarget + "00000001";
    const size_t at = request.rfind(touch);
    return request.replace(at, touch.size(), wire::kTarget + wordHex(method));
}
// One message as a single record (last fragment).
inline std::string recordOf(const std::string& hex) {
    return wordHex(kLastFragment | static_cast<uint32_t>(hex.size() / 2)) + hex;
}

// The numbers of a stack, oldest first.
inline std::vector<int> numbersOf(const ExceptionHandler& stack) {
    std::vector<int> found;
    for (int i = 0; i < stack.count(); ++i) found.push_back(stack.at(i).number());
    return found;
}

// A decoded reply with its error list (when one follows) and its result's int and text.
struct Answer {
    ReplyHeader header;
    // The error list: numbers and texts, oldest first.
    std::vector<int> errors;
    std::vector<std::string> errorTexts;
    int result = -999;
    String text;
    bool good = false;
};

// Decodes the result block of an accepted reply as an int (and a text when one follows).
inline void readResult(ORB_istream& in, Answer& answer, bool withText) {
    MemRecStream block(MemRecStream::kDecode);
    if (block.readFrom(in) != 0 || block.unreadCount() == 0 || block.skipRecord() != 0) return;
    block >> answer.result;
    if (withText) block >> answer.text;
}

// The test service.
struct Service {
    // The context whose reply hold() deferred, and the number of such calls.
    static ReplyContext*& held() {
        static ReplyContext* context = nullptr;
        return context;
    }
    // The calls of note() and the last n it got.
    static int& notes() {
        static int count = 0;
        return count;
    }
    static int& noted() {
        static int n = 0;
        return n;
    }

    static ORB_Args* touch(const OBID& target, ORB_istream& in) {
        static ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
        static ORB_ValuedArg<int> n(ORB_AbstractArgument::kInput);
        static ORB_ValuedArg<String> text(ORB_AbstractArgument::kOutput);
        static ORB_AbstractArgument* list[] = {&result, &n, &text, nullptr};
        static ORB_Args args(list, 0);
        if (ORB_Args::unpackRequest(target, in, &args).isNil()) return nullptr;
        result.value = n.value - 37;
        text.value = "beta";
        ORB_object object(target);
        ClientConnection* client = ServerSide::localSide().currentClient();
        if (client != nullptr) client->subscribe(object);
        object.get()->notifyChanged();
        return &args;
    }
    static ORB_Args* hold(const OBID&, ORB_istream&) {
        held() = BOA::currentContext();
        held()->setDeferred(1);
        return nullptr;
    }
    static ORB_Args* progress(const OBID&, ORB_istream&) {
        static ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
        static ORB_AbstractArgument* list[] = {&result, nullptr};
        static ORB_Args args(list, 0);
        BOA::currentContext()->info(String("Copying 3 of 5"));
        result.value = 3;
        return &args;
    }
    static ORB_Args* note(const OBID& target, ORB_istream& in) {
        static ORB_ValuedArg<int> n(ORB_AbstractArgument::kInput);
        static ORB_AbstractArgument* list[] = {&n, nullptr};
        static ORB_Args args(list, 0);
        ++notes();
        const bool unpacked = !ORB_Args::unpackRequest(target, in, &args).isNil();
        noted() = unpacked ? n.value : -1;
        ExceptionHandler::instance().add(MESSAGE, 120037) << "noted" << noted();
        return &args;
    }
    static ORB_Args* stop(const OBID&, ORB_istream&) {
        static ORB_ValuedArg<String> text(ORB_AbstractArgument::kOutput);
        static ORB_AbstractArgument* list[] = {&text, nullptr};
        static ORB_Args args(list, 0);
        text.value = String(std::string(kStopText, 's').c_str());
        auto* connection = dynamic_cast<tcp_ClientConnection*>(BOA::currentContext()->connection());
        if (connection != nullptr) connection->stopAfterReply();
        return &args;
    }
    static ORB_Args* big(const OBID&, ORB_istream&) {
        static ORB_ValuedArg<int> result(ORB_AbstractArgument::kOutput);
        static ORB_ValuedArg<String> text(ORB_AbstractArgument::kOutput);
        static ORB_AbstractArgument* list[] = {&result, &text, nullptr};
        static ORB_Args args(list, 0);
        result.value = 4;
        text.value = String(std::string(kBigText, 'x').c_str());
        return &args;
    }
};

inline const ORB_MethodEntry kServedMethods[] = {
    {"_packObject()", 0, nullptr},
    {"touch(int n)", 1, &Service::touch},
    {"hold()", 2, &Service::hold},
    {"progress()", 3, &Service::progress},
    {"big()", 4, &Service::big},
    {"remote()", 5, nullptr},
    {"note(int n)", 6, &Service::note, true},
    {"stop()", 7, &Service::stop},
};
inline const ORB_ClassInfo kServedPart = {"Part", "Part", 8, kServedMethods, {0, 0, 0}};
inline const ORB_ClassRegistration kServedRegistrations[] = {
    {&kServedPart, &typeid(orbtest::Part_proxy), &orbtest::makePart},
};

// A context that hands out the fixtures' short credential 42 and counts its end hooks; the
// connections of a server whose current context is one get one each.
class FixtureContext : public ReplyContext {
public:
    explicit FixtureContext(ReplyTransport* connection = nullptr) : ReplyContext(connection) {}
    ReplyContext* create(ReplyTransport* connection) override {
        return new FixtureContext(connection);
    }
    int authenticate(const RequestHeader& header, opaque_auth& verifier) override {
        const int status = ReplyContext::authenticate(header, verifier);
        verifier = opaque_auth(opaque_auth::kShortFlavor, "\0\0\0\x2a", 4);
        return status;
    }
    void connectionClosed() override { ++counts()["closed"]; }
    void connectionAborted() override { ++counts()["aborted"]; }

    static std::map<std::string, int>& counts() {
        static std::map<std::string, int> hooks;
        return hooks;
    }
};

// The server administration: a client record per principal, the reports it got.
class FakeAdmin : public ServerAdminSeam {
public:
    bool markedForShutdown(const ORB_object&) override { return shuttingDown; }
    ORB_object clientFor(const ORB_object&, ClientConnection*, const Principal& principal) override {
        ++clientRequests;
        if (refuseClients) {
            ExceptionHandler::instance().add(ERROR, 120035);
            return ORB_object();
        }
        ORB_object record = ORB_object::create(kServedImp, 0);
        infos[record.get()] = ORBProcessInfo(static_cast<int>(principal.pid()), principal.host(),
                                              principal.user());
        return record;
    }
    void clientGone(const ORB_object&, const ORB_object& client) override {
        gone.push_back(infos[client.get()]);
    }
    long upTime(const ORB_object&) override { return 100; }
    ORBProcessInfo clientInfo(const ORB_object& client) override { return infos[client.get()]; }
    int reportServerStats(const ServerStatistics& statistics) override {
        reports.push_back(statistics);
        return 0;
    }

    bool shuttingDown = false;
    bool refuseClients = false;
    int clientRequests = 0;
    std::map<ORB_proxy*, ORBProcessInfo> infos;
    std::vector<ORBProcessInfo> gone;
    std::vector<ServerStatistics> reports;
};

// Remote files: one object (the fixtures' target) whose file holds `contents`; a fetch is
// served by writing the contents to the transfer socket, a send by reading it to the end.
class FakeFiles : public RemoteFileSeam {
public:
    bool isRemoteFile(const OBID& target) override { return target == wire::target(); }
    std::FILE* open(const OBID&, int direction) override {
        ++opens;
        if (failOpen) {
            ExceptionHandler::instance().add(ERROR, 120013);
            return nullptr;
        }
        std::FILE* file = std::tmpfile();
        if (direction == kServerWrites) {
            std::fputs(contents.c_str(), file);
            std::rewind(file);
        }
        return file;
    }
    void close(const OBID&, std::FILE* file) override {
        ++closes;
        std::fclose(file);
    }
    void transfer(const OBID&, std::FILE* file, int direction, int mode, int socket) override {
        transfers.push_back({direction, mode});
        if (direction == kServerWrites) {
            char bytes[256];
            size_t n;
            while ((n = std::fread(bytes, 1, sizeof bytes, file)) > 0) {
                if (::send(socket, bytes, n, MSG_NOSIGNAL) < 0) break;
            }
        }
        std::fclose(file);
        ::close(socket);
    }

    std::string contents = "file contents";
    bool failOpen = false;
    int opens = 0, closes = 0;
    std::vector<std::pair<int, int>> transfers;
};

// Runs the scheduler in passes of at most step until done answers true or limit passed.
// Unless done answers true at once, at least one pass runs, however late this thread is
// scheduled: a short limit on a loaded machine still serves what is already waiting.
inline void serveUntil(const std::function<bool()>& done, long limitMs = kPatienceMs) {
    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(limitMs / 1000, (limitMs % 1000) * 1000);
    for (bool passed = false; !done() && (!passed || Timer_Queue::currentTime() < deadline); passed = true) {
        TimeValue step(0, 20000);
        BOA::scheduler()->handleEvents(step);
    }
}
// Runs exactly passes scheduler passes of at most 200 ms each.
inline void servePasses(int passes) {
    for (int i = 0; i < passes; ++i) {
        TimeValue step(0, 200000);
        BOA::scheduler()->handleEvents(step);
    }
}

// Waits at most ms for the socket to become readable: true when it did.
inline bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// A raw TCP client on 127.0.0.1.
class TcpClient {
public:
    explicit TcpClient(unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~TcpClient() { close(); }
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool sendHex(const std::string& hex) {
        const Bytes bytes = bytesOf(hex);
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads one record (all its fragments) as hex; empty when none arrives in ms or the
    // server closed.
    std::string readRecord(int ms = kPatienceMs) {
        std::string record;
        for (bool last = false; !last;) {
            Bytes header;
            if (!readExactly(4, header, ms)) return std::string();
            uint32_t word;
            std::memcpy(&word, header.data(), 4);
            word = ntohl(word);
            last = (word & kLastFragment) != 0;
            Bytes data;
            if (!readExactly(word & ~kLastFragment, data, ms)) return std::string();
            record += hexOf(data);
        }
        return record;
    }
    // True when the server closed the connection within ms.
    bool closedByServer(int ms = kPatienceMs) {
        if (!readable(fd_, ms)) return false;
        char c;
        return ::recv(fd_, &c, 1, 0) <= 0;
    }
    // Closes with a reset instead of an orderly close.
    void abort() {
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    unsigned short localPort() const {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length);
        return ntohs(own.sin_port);
    }

private:
    bool readExactly(size_t n, Bytes& out, int ms) {
        out.resize(n);
        size_t got = 0;
        while (got < n) {
            if (!readable(fd_, ms)) return false;
            const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

// A raw UDP client on 127.0.0.1 (its own port).
class UdpClient {
public:
    UdpClient() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own);
    }
    ~UdpClient() { ::close(fd_); }
    int fd() const { return fd_; }
    bool sendHex(const std::string& hex, unsigned short port) {
        const Bytes bytes = bytesOf(hex);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }
    // One datagram as hex; empty when none arrives within ms.
    std::string receive(int ms = kPatienceMs) {
        if (!readable(fd_, ms)) return std::string();
        Bytes bytes(65536);
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        if (n < 0) return std::string();
        bytes.resize(static_cast<size_t>(n));
        return hexOf(bytes);
    }
    INET_Addr address() const {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length);
        return INET_Addr(reinterpret_cast<sockaddr*>(&own), static_cast<int>(length));
    }

private:
    int fd_ = -1;
};

// Decodes a reply record (and, when given, the error-list record after it).
inline Answer decodeAnswer(const std::string& replyHex, const std::string& errorsHex,
                           bool withText = false) {
    Answer answer;
    orbtest::Decoder in(replyHex);
    in.stream() >> answer.header;
    if (answer.header.isSuccess()) readResult(in.stream(), answer, withText);
    answer.good = in.stream().good();
    if (!errorsHex.empty()) {
        orbtest::Decoder errorsIn(errorsHex);
        ExceptionHandler list;
        errorsIn.stream() >> list;
        answer.errors = numbersOf(list);
        for (int i = 0; i < list.count(); ++i) answer.errorTexts.push_back(list.at(i).text().chars());
        answer.good = answer.good && errorsIn.stream().good();
    }
    return answer;
}

// A fresh ORB that serves the test service, with the fixture context current, the doubles
// installed and an empty configuration with a short call time-out.
class ServingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        ORB_registerTable(kServedRegistrations, 1);
        ORB_admin::instance()->setRemoteSeam(&remote);
        ORB_admin::instance()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "2000");
        previousAdmin_ = ServerAdminSeam::install(&admin);
        previousFiles_ = RemoteFileSeam::install(&files);
        BOA::pushContext(&prototype);
        FixtureContext::counts().clear();
        Service::held() = nullptr;
        Service::notes() = 0;
        Service::noted() = 0;
        errors().clear();
    }
    void TearDown() override {
        BOA::popContext();
        RemoteFileSeam::install(previousFiles_);
        ServerAdminSeam::install(previousAdmin_);
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    ExceptionHandler& errors() { return ExceptionHandler::instance(); }

    orbtest::ConfigurationScope configuration;
    orbtest::FakeRemote remote;
    FakeAdmin admin;
    FakeFiles files;
    FixtureContext prototype;

private:
    ServerAdminSeam* previousAdmin_ = nullptr;
    RemoteFileSeam* previousFiles_ = nullptr;
};

// The description of the test service's implementation.
inline ImpDescriptor servedDescriptor(const char* protocol) {
    ImpDescriptor d = orbtest::describe(kServedImp, "part_service", kPolicyShared, "localhost");
    d.protocol = protocol;
    d.report = 60;
    d.probeMinSamples = 4;
    d.probeWindow = 10;
    d.probeMaxDelay = 5;
    return d;
}

}  // namespace servingtest
