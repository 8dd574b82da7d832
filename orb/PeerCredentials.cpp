// Verification of a TCP peer's user through the kernel's socket diagnostics.
#include "orb/PeerCredentials.h"

#include "base/String.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// The first octet of the IPv4 loopback network 127.0.0.0/8.
constexpr uint32_t kLoopbackNet = 127;
constexpr int kLoopbackShift = 24;
// How long the kernel's answer is waited for.
constexpr long kAnswerSeconds = 1;
// Room for one diagnostics answer and its attributes.
constexpr size_t kAnswerSize = 8192;
// The sequence number of the one question a socket asks.
constexpr uint32_t kQuestionSequence = 1;
// A password-database buffer when the system does not suggest a size.
constexpr size_t kPasswordBufferSize = 16384;

// A descriptor closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The two ends of a connection as the peer's socket sees them: its own address first.
struct Endpoints {
    sockaddr_storage peer{};
    sockaddr_storage local{};
};

bool isLoopbackV4(uint32_t networkOrder) {
    return (ntohl(networkOrder) >> kLoopbackShift) == kLoopbackNet;
}

bool isLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return isLoopbackV4(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
    }
    if (address.ss_family != AF_INET6) return false;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    if (!IN6_IS_ADDR_V4MAPPED(&v6)) return false;
    uint32_t v4;
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    return isLoopbackV4(v4);
}

// True for a connected TCP socket whose ends could be read.
bool tcpEndpoints(int socket, Endpoints& ends) {
    int type = 0;
    int protocol = 0;
    socklen_t length = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
        return false;
    }
    length = sizeof protocol;
    if (getsockopt(socket, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 ||
        protocol != IPPROTO_TCP) {
        return false;
    }
    socklen_t peerLength = sizeof ends.peer;
    socklen_t localLength = sizeof ends.local;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&ends.peer), &peerLength) == 0 &&
           getsockname(socket, reinterpret_cast<sockaddr*>(&ends.local), &localLength) == 0 &&
           ends.peer.ss_family == ends.local.ss_family;
}

// Port and address words of one end, as inet_diag_sockid holds them.
void fillEnd(const sockaddr_storage& address, __be16& port, __be32 (&words)[4]) {
    std::memset(words, 0, sizeof words);
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        port = v4.sin_port;
        words[0] = v4.sin_addr.s_addr;
        return;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    port = v6.sin6_port;
    std::memcpy(words, &v6.sin6_addr, sizeof words);
}

struct DiagQuestion {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// The question for the one socket whose source is the peer and whose destination is us.
DiagQuestion questionFor(const Endpoints& ends) {
    DiagQuestion question{};
    question.header.nlmsg_len = sizeof question;
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.header.nlmsg_seq = kQuestionSequence;
    question.request.sdiag_family = static_cast<__u8>(ends.peer.ss_family);
    question.request.sdiag_protocol = IPPROTO_TCP;
    question.request.idiag_states = ~0u;
    inet_diag_sockid& id = question.request.id;
    fillEnd(ends.peer, id.idiag_sport, id.idiag_src);
    fillEnd(ends.local, id.idiag_dport, id.idiag_dst);
    id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return question;
}

// NLMSG_OK with the message's unsigned length compared as unsigned: whether a whole message
// starts at message with left bytes of the answer remaining.
bool wholeMessage(const nlmsghdr* message, int left) {
    return left >= static_cast<int>(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr) &&
           message->nlmsg_len <= static_cast<unsigned>(left);
}

// Sends the question and reads the owner of the socket it names: 0, or -1.
int askKernel(const DiagQuestion& question, uid_t& uid) {
    const Descriptor channel(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (channel.get() < 0) return -1;
    const timeval wait{kAnswerSeconds, 0};
    if (setsockopt(channel.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return -1;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(channel.get(), &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof question)) {
        return -1;
    }
    std::vector<char> answer(kAnswerSize);
    const ssize_t received = recv(channel.get(), answer.data(), answer.size(), 0);
    if (received <= 0) return -1;
    int left = static_cast<int>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(answer.data()); wholeMessage(message, left);
         message = NLMSG_NEXT(message, left)) {
        if (message->nlmsg_seq != kQuestionSequence) continue;
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) return -1;
        if (message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return -1;
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
        if (found->id.idiag_sport != question.request.id.idiag_sport ||
            found->id.idiag_dport != question.request.id.idiag_dport) {
            return -1;
        }
        // A socket no process holds any more (orphaned after its close, or in time-wait)
        // has no inode, and its uid vouches for nobody: time-wait sockets even report 0.
        if (found->idiag_inode == 0) return -1;
        uid = found->idiag_uid;
        return 0;
    }
    return -1;
}

// The lower-cased login name of uid, or empty when the password database has none.
std::string loginNameOf(uid_t uid) {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : kPasswordBufferSize);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::string();
    }
    std::string name(found->pw_name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

int PeerCredentials::peerUid(int socket, uid_t& uid) {
    Endpoints ends;
    if (!tcpEndpoints(socket, ends) || !isLoopback(ends.peer)) return -1;
    return askKernel(questionFor(ends), uid);
}

PeerCredentials::Verdict PeerCredentials::verifyUser(int socket, const String& claimedUser) {
    uid_t uid = 0;
    if (peerUid(socket, uid) != 0) return kUnverifiable;
    const std::string owner = loginNameOf(uid);
    if (owner.empty()) return kUnverifiable;
    return owner == claimedUser.chars() ? kVerified : kMismatch;
}

std::string PeerCredentials::loginName(uid_t uid) {
    return loginNameOf(uid);
}
