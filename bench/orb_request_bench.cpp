// The cost of a served ORB call beside a bare loopback round trip of the same sizes.
//
// The stand-in server zqservices of this build serves; N client processes (1 and 50 by
// default) each open an ORB of their own on its broker and call the name server's
// getServerByName over their one kept TCP connection for the run's seconds. In the same run the
// same number of processes exchange requests and replies of the same byte sizes with a bare
// single-threaded poll server forked beside it. One client calls the broker's getImpByName over
// UDP, beside a bare datagram server of the same sizes. Each run prints calls per second, p50
// and p99 of both and their ratios (ORB over bare: for the rate, bare over ORB), with the
// machine's load average over the last minute. The comparisons run in rounds (5 by default),
// one after the other, and end with the median of each ratio over the rounds, so that one
// round slowed by other work on the machine moves none of them.
//
//   ZQ_HOME=$PWD/home build/bench/bench/orb_request_bench [--rounds N] [seconds] [clients...]
//
// This is a program of its own (not Google Benchmark): the clients are processes, started
// together and measured over the same interval.
#include "base/ExceptionHandler.h"
#include "base/ZQHost.h"
#include "orb/ImpDescriptor.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_open.h"
#include "orb/ServerRecord.h"
#include "services/Broker_proxy.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"
#include "services/StubServiceSeam.h"

#include "ScratchDirectory.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The bytes of one getServerByName request and its reply on the wire (record marks included),
// for the name below and the definition the run makes; and of getImpByName("lockmanager") as a
// datagram and its answer.
constexpr size_t kTcpRequestBytes = 120;
constexpr size_t kTcpReplyBytes = 136;
constexpr size_t kUdpRequestBytes = 108;
constexpr size_t kUdpReplyBytes = 136;

constexpr char kServerName[] = "benchserver";
constexpr char kUdpImplementation[] = "lockmanager";
constexpr char kOrbTimeout[] = "-ZQ_orb_timeout=10000";
constexpr int kDefaultSeconds = 10;
constexpr int kDefaultRounds = 5;
constexpr int kReadyWaitMs = 20000;
constexpr char kReadyFormat[] =
    "zqservices: ready: broker udp port %hu, name server tcp port %hu, lock manager tcp port %hu";

using Call = std::function<bool()>;

long long nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The stand-in server as a child process: started with broker port 0 and a state file in the
// scratch directory, its ports read from its ready line.
struct StandIn {
    pid_t pid = -1;
    unsigned short brokerPort = 0;
    unsigned short nameServerPort = 0;

    bool start(const std::string& program, const ScratchDirectory& scratch) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        std::vector<std::string> arguments = {program, "-ZQ_brokerport=0",
                                              "-ZQ_services_state=" + scratch.file("definitions")};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, scratch.file("zqservices.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            pid = -1;
            return false;
        }
        const bool ready = readReadyLine(ends[0]);
        ::close(ends[0]);
        return ready;
    }
    bool readReadyLine(int fd) {
        std::string line;
        pollfd watch{fd, POLLIN, 0};
        char c = 0;
        while (::poll(&watch, 1, kReadyWaitMs) == 1 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
        unsigned short lockPort = 0;
        return std::sscanf(line.c_str(), kReadyFormat, &brokerPort, &nameServerPort, &lockPort) == 3;
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

std::string standInProgram(const char* self) {
    std::string path = self;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    return dir + "/../bin/zqservices";
}

// This process's ORB on the stand-in's broker, the way the conversion opens it.
bool openOrb(unsigned short brokerPort) {
    services_setUp();
    std::vector<std::string> arguments = {"orb_request_bench", "-ZQ_brokerport=" + std::to_string(brokerPort),
                                          kOrbTimeout};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    return ORB_open(argc, argv.data()) == 0;
}

String localHost() {
    const ZQ_Host host;
    return host.name() == nullptr ? String("localhost") : String(host.name());
}

// Defines and acknowledges the server the clients look up, in a process of its own (the
// parent opens no ORB: its children do, after the fork).
bool defineServer(unsigned short brokerPort) {
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok = openOrb(brokerPort);
        NameServer names = nameServerHandle();
        ok = ok && !names.isNull();
        if (ok) {
            const implemId_t id = names->defineServer(kServerName, 1, 0, "tcp", "benchexe", "benchexe -x",
                                                      localHost(), static_cast<NameServer::LifeTime>(0));
            ok = id != 0 && names->acknowledgeServerDefinition(id) == 0;
        }
        ORB_close();
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads or writes exactly size bytes on a blocking socket.
bool readAll(int fd, char* buffer, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
bool writeAll(int fd, const char* buffer, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

int loopbackSocket(int type, sockaddr_in& address) {
    const int fd = ::socket(AF_INET, type, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd;
}

// The bare TCP server: one thread, poll over the listener and every client, a reply of
// kTcpReplyBytes for every kTcpRequestBytes read. Ends when its pipe from the parent closes.
[[noreturn]] void serveBareTcp(int listener, int fromParent) {
    std::vector<pollfd> watched = {{fromParent, POLLIN, 0}, {listener, POLLIN, 0}};
    std::vector<size_t> pending(2, 0);
    std::vector<char> request(kTcpRequestBytes), reply(kTcpReplyBytes, 'r');
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) _exit(1);
        if (watched[0].revents != 0) _exit(0);
        if (watched[1].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            watched.push_back({client, POLLIN, 0});
            pending.push_back(0);
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            const ssize_t got = ::read(watched[i].fd, request.data(), kTcpRequestBytes - pending[i]);
            if (got <= 0) {
                ::close(watched[i].fd);
                watched.erase(watched.begin() + static_cast<long>(i));
                pending.erase(pending.begin() + static_cast<long>(i));
                --i;
                continue;
            }
            pending[i] += static_cast<size_t>(got);
            if (pending[i] < kTcpRequestBytes) continue;
            pending[i] = 0;
            writeAll(watched[i].fd, reply.data(), reply.size());
        }
    }
}

// The bare datagram server: a reply of kUdpReplyBytes to every datagram.
[[noreturn]] void serveBareUdp(int fd, int fromParent) {
    pollfd watched[2] = {{fromParent, POLLIN, 0}, {fd, POLLIN, 0}};
    std::vector<char> request(kUdpRequestBytes), reply(kUdpReplyBytes, 'r');
    for (;;) {
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) _exit(1);
        if (watched[0].revents != 0) _exit(0);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (::recvfrom(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&from), &length) > 0) {
            ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }
}

// A bare server forked beside the stand-in: its port, and the pipe whose closing ends it.
struct BareServer {
    pid_t pid = -1;
    int toChild = -1;
    unsigned short port = 0;

    bool start(int type) {
        sockaddr_in address{};
        const int fd = loopbackSocket(type, address);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0) ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        port = ntohs(address.sin_port);
        int ends[2];
        if (::pipe(ends) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[1]);
            if (type == SOCK_STREAM) serveBareTcp(fd, ends[0]);
            serveBareUdp(fd, ends[0]);
        }
        ::close(ends[0]);
        ::close(fd);
        toChild = ends[1];
        return pid > 0;
    }
    void stop() {
        if (pid <= 0) return;
        ::close(toChild);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

int connectedSocket(int type, unsigned short port) {
    sockaddr_in address{};
    const int fd = loopbackSocket(type, address);
    address.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    if (type == SOCK_STREAM) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// One bare round trip on a connected socket: request bytes out, reply bytes back.
Call bareCall(int fd, size_t requestBytes, size_t replyBytes, bool stream) {
    auto request = std::make_shared<std::vector<char>>(requestBytes, 'q');
    auto reply = std::make_shared<std::vector<char>>(replyBytes);
    return [=]() {
        if (!stream) {
            return ::send(fd, request->data(), request->size(), 0) == static_cast<ssize_t>(request->size()) &&
                   ::recv(fd, reply->data(), reply->size(), 0) == static_cast<ssize_t>(reply->size());
        }
        return writeAll(fd, request->data(), request->size()) && readAll(fd, reply->data(), reply->size());
    };
}

// What a client process measured: its calls' latencies in nanoseconds, and failures.
struct Measured {
    std::vector<long long> latencies;
    long long failures = 0;
};

// The clients of one side: each is forked, prepares its call (prepare runs in the child and
// returns the call, or an empty one on failure), says it is ready, waits for the common start,
// calls for seconds and writes its latencies to its file. The parent starts them together.
Measured runClients(int clients, int seconds, const ScratchDirectory& scratch, const std::string& tag,
                    const std::function<Call()>& prepare) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return {};
    std::vector<pid_t> children;
    for (int c = 0; c < clients; ++c) {
        const pid_t child = ::fork();
        if (child != 0) {
            children.push_back(child);
            continue;
        }
        ::close(ready[0]);
        ::close(go[1]);
        const Call call = prepare();
        const char state = call && call() ? 'y' : 'n';
        ::write(ready[1], &state, 1);
        char ignored = 0;
        ::read(go[0], &ignored, 1);
        std::vector<long long> latencies;
        long long failures = 0;
        const long long end = nowNs() + static_cast<long long>(seconds) * 1000000000LL;
        for (long long start = nowNs(); state == 'y' && start < end;) {
            const bool ok = call();
            const long long done = nowNs();
            if (ok) {
                latencies.push_back(done - start);
            } else {
                ++failures;
            }
            start = done;
        }
        std::ofstream out(scratch.file(tag + std::to_string(c)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&failures), sizeof failures);
        out.write(reinterpret_cast<const char*>(latencies.data()),
                  static_cast<std::streamsize>(latencies.size() * sizeof(long long)));
        out.close();
        _exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    Measured measured;
    for (int c = 0; c < clients; ++c) {
        char state = 'n';
        if (::read(ready[0], &state, 1) != 1 || state != 'y') ++measured.failures;
    }
    ::close(go[1]);  // every client starts now
    ::close(ready[0]);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    for (int c = 0; c < clients; ++c) {
        std::ifstream in(scratch.file(tag + std::to_string(c)), std::ios::binary);
        long long failures = 0;
        in.read(reinterpret_cast<char*>(&failures), sizeof failures);
        measured.failures += failures;
        for (long long latency = 0; in.read(reinterpret_cast<char*>(&latency), sizeof latency);) {
            measured.latencies.push_back(latency);
        }
    }
    return measured;
}

double percentileMs(std::vector<long long>& latencies, double fraction) {
    if (latencies.empty()) return 0;
    const size_t at = std::min(latencies.size() - 1, static_cast<size_t>(fraction * latencies.size()));
    std::nth_element(latencies.begin(), latencies.begin() + static_cast<long>(at), latencies.end());
    return static_cast<double>(latencies[at]) / 1e6;
}

struct Figures {
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
    long long failures = 0;
};

Figures figuresOf(Measured measured, int seconds) {
    Figures figures;
    figures.rate = static_cast<double>(measured.latencies.size()) / seconds;
    figures.p50 = percentileMs(measured.latencies, 0.50);
    figures.p99 = percentileMs(measured.latencies, 0.99);
    figures.failures = measured.failures;
    return figures;
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The ratios of one comparison, a round's value each.
struct Ratios {
    std::vector<double> rate, p50, p99;
};

// By comparison ("tcp  50" and so on), in the order of their first round.
std::vector<std::pair<std::string, Ratios>>& ratiosByComparison() {
    static std::vector<std::pair<std::string, Ratios>> all;
    return all;
}

Ratios& ratiosOf(const std::string& comparison) {
    auto& all = ratiosByComparison();
    for (auto& entry : all) {
        if (entry.first == comparison) return entry.second;
    }
    all.emplace_back(comparison, Ratios());
    return all.back().second;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print(const char* label, int clients, const Figures& orb, const Figures& bare) {
    std::printf("%-4s %3d clients  orb %9.0f calls/s p50 %7.3f ms p99 %7.3f ms (failed %lld)\n", label, clients,
                orb.rate, orb.p50, orb.p99, orb.failures);
    std::printf("%-4s %3d clients  bare %8.0f calls/s p50 %7.3f ms p99 %7.3f ms (failed %lld)\n", label, clients,
                bare.rate, bare.p50, bare.p99, bare.failures);
    const double rate = orb.rate > 0 ? bare.rate / orb.rate : 0;
    const double p50 = bare.p50 > 0 ? orb.p50 / bare.p50 : 0;
    const double p99 = bare.p99 > 0 ? orb.p99 / bare.p99 : 0;
    std::printf("%-4s %3d clients  ratio rate %.2f p50 %.2f p99 %.2f load %.1f\n", label, clients, rate, p50, p99,
                loadAverage());
    char comparison[32];
    std::snprintf(comparison, sizeof comparison, "%-4s %3d clients", label, clients);
    Ratios& ratios = ratiosOf(comparison);
    ratios.rate.push_back(rate);
    ratios.p50.push_back(p50);
    ratios.p99.push_back(p99);
    std::fflush(stdout);
}

void printMedians(int rounds) {
    for (const auto& entry : ratiosByComparison()) {
        const Ratios& ratios = entry.second;
        std::printf("%s  median of %d rounds: ratio rate %.2f p50 %.2f p99 %.2f\n", entry.first.c_str(), rounds,
                    median(ratios.rate), median(ratios.p50), median(ratios.p99));
    }
    std::printf("load %.1f\n", loadAverage());
    std::fflush(stdout);
}

// A client's ORB call of getServerByName over its name server connection.
Call orbTcpCall(unsigned short brokerPort) {
    if (!openOrb(brokerPort)) return {};
    auto names = std::make_shared<NameServer>(nameServerHandle());
    if (names->isNull()) return {};
    return [names]() {
        ServerRecord record;
        const bool ok = (*names)->getServerByName(kServerName, record) == 0;
        ExceptionHandler::instance().clear();
        return ok;
    };
}

// A client's ORB call of the broker's getImpByName, by datagram.
Call orbUdpCall(unsigned short brokerPort) {
    if (!openOrb(brokerPort)) return {};
    auto broker = std::make_shared<Broker>(ORB_admin::brokerId());
    return [broker]() {
        ImpDescriptor descriptor;
        const bool ok = (*broker)->getImpByName(kUdpImplementation, descriptor) == 0;
        ExceptionHandler::instance().clear();
        return ok;
    };
}

void runTcp(int clients, int seconds, const StandIn& standIn, const BareServer& bare,
            const ScratchDirectory& scratch) {
    const Figures orb = figuresOf(
        runClients(clients, seconds, scratch, "orb", [&]() { return orbTcpCall(standIn.brokerPort); }), seconds);
    const Figures plain = figuresOf(runClients(clients, seconds, scratch, "bare",
                                               [&]() {
                                                   const int fd = connectedSocket(SOCK_STREAM, bare.port);
                                                   return fd < 0 ? Call{}
                                                                 : bareCall(fd, kTcpRequestBytes, kTcpReplyBytes, true);
                                               }),
                                    seconds);
    print("tcp", clients, orb, plain);
}

void runUdp(int seconds, const StandIn& standIn, const BareServer& bare, const ScratchDirectory& scratch) {
    const Figures orb = figuresOf(
        runClients(1, seconds, scratch, "orbudp", [&]() { return orbUdpCall(standIn.brokerPort); }), seconds);
    const Figures plain = figuresOf(runClients(1, seconds, scratch, "bareudp",
                                               [&]() {
                                                   const int fd = connectedSocket(SOCK_DGRAM, bare.port);
                                                   return fd < 0 ? Call{}
                                                                 : bareCall(fd, kUdpRequestBytes, kUdpReplyBytes, false);
                                               }),
                                    seconds);
    print("udp", 1, orb, plain);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    int rounds = kDefaultRounds;
    if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) {
        rounds = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    const int seconds = argc > first ? std::max(1, std::atoi(argv[first])) : kDefaultSeconds;
    std::vector<int> clientCounts;
    for (int i = first + 1; i < argc; ++i) clientCounts.push_back(std::max(1, std::atoi(argv[i])));
    if (clientCounts.empty()) clientCounts = {1, 50};
    ScratchDirectory scratch;
    StandIn standIn;
    BareServer bareTcp, bareUdp;
    if (!scratch.ok() || !standIn.start(standInProgram(argv[0]), scratch)) {
        std::fprintf(stderr, "orb_request_bench: the stand-in server did not start\n");
        return 1;
    }
    int status = 0;
    if (!defineServer(standIn.brokerPort) || !bareTcp.start(SOCK_STREAM) || !bareUdp.start(SOCK_DGRAM)) {
        std::fprintf(stderr, "orb_request_bench: setting up the run failed\n");
        status = 1;
    } else {
        std::printf("load %.1f\n", loadAverage());
        for (int round = 1; round <= rounds; ++round) {
            std::printf("round %d\n", round);
            for (int clients : clientCounts) runTcp(clients, seconds, standIn, bareTcp, scratch);
            runUdp(seconds, standIn, bareUdp, scratch);
        }
        printMedians(rounds);
    }
    // In the reverse order of their start: a server forked later holds the pipe ends of those
    // before it, so an earlier one sees its pipe close only once the later ones are gone.
    bareUdp.stop();
    bareTcp.stop();
    standIn.stop();
    return status;
}
