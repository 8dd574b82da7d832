// IPv4 socket addresses and host look-up (see orb/INET_Addr.h).
#include "orb/INET_Addr.h"

#include "base/Message.h"
#include "base/MessageTemplate.h"
#include "base/String.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kInetSize = static_cast<int>(sizeof(sockaddr_in));

// Written only on failure, so a successful look-up leaves the earlier code standing. Each thread
// has its own.
thread_local int resolverCode = 0;

// The first IPv4 address of a host name into *result (network byte order). 0, or -1 with
// resolverCode set.
int lookUpHost(const char* host, in_addr* result) {
    addrinfo hints{};
    // Restricting the look-up to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host, nullptr, &hints, &found);
    if (code != 0 || found == nullptr) {
        // An empty result with code 0 is recorded as EAI_NONAME, so a failure never leaves 0,
        // which would read as no error.
        resolverCode = code != 0 ? code : EAI_NONAME;
        return -1;
    }
    *result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

}  // namespace

INET_Addr::INET_Addr() : Addr(AF_INET, kInetSize) { reset(0); }

INET_Addr::INET_Addr(const INET_Addr& other) : Addr(other) {
    std::memcpy(&address_, &other.address_, sizeof address_);
}

INET_Addr& INET_Addr::operator=(const INET_Addr& other) {
    Addr::operator=(other);
    std::memcpy(&address_, &other.address_, sizeof address_);
    return *this;
}

INET_Addr::INET_Addr(unsigned short port, const char* host) : Addr(AF_INET, kInetSize) {
    if (set(port, host) == 0) return;
    // A null host sets errno and not the resolver code, and EAI_SYSTEM means the reason is in
    // errno; both are printed by perror instead.
    if (host != nullptr && resolverCode != EAI_SYSTEM) {
        std::fprintf(stderr, "INET_Addr::INET_Addr: %s\n", gai_strerror(resolverCode));
    } else {
        std::perror("INET_Addr::INET_Addr");
    }
}

INET_Addr::INET_Addr(const sockaddr* address, int length) : Addr(AF_INET, kInetSize) {
    reset(0);
    // The limits keep the copy inside address_: a length of 28 keeps 16 bytes, and -1 keeps none.
    const int kept = std::clamp(length, 0, kInetSize);
    if (address != nullptr) std::memcpy(&address_, address, kept);
    setSize(kept);
}

INET_Addr::INET_Addr(unsigned short port, std::uint32_t address) : Addr(AF_INET, kInetSize) {
    set(port, address);
}

int INET_Addr::set(unsigned short port, const char* host) {
    // Done first, so the family and port are in place even when the host cannot be resolved.
    reset(port);
    if (host == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Numeric text is tried before the resolver and needs no look-up. inet_aton answers nonzero on
    // success, unlike the 0 of this method.
    if (inet_aton(host, &address_.sin_addr) != 0) return 0;
    if (lookUpHost(host, &address_.sin_addr) != 0) {
        address_.sin_addr.s_addr = INADDR_ANY;
        return -1;
    }
    return 0;
}

int INET_Addr::set(unsigned short port, std::uint32_t address) {
    reset(port);
    // The bytes are copied unchanged because the address is already in network byte order; only
    // the port is converted, in reset().
    std::memcpy(&address_.sin_addr, &address, sizeof address);
    return 0;
}

sockaddr* INET_Addr::getAddr() { return reinterpret_cast<sockaddr*>(&address_); }

bool INET_Addr::operator==(const Addr& other) const {
    if (size() != other.size()) return false;
    const sockaddr* theirs = other.getAddr();
    // Two addresses of size 0 are equal without looking at any bytes.
    if (size() == 0) return true;
    return theirs != nullptr && std::memcmp(&address_, theirs, size()) == 0;
}

unsigned short INET_Addr::port() const { return ntohs(address_.sin_port); }

std::uint32_t INET_Addr::address() const { return address_.sin_addr.s_addr; }

const char* INET_Addr::getHostName() const {
    thread_local char name[NI_MAXHOST];
    // NI_NAMEREQD makes a host without a name fail, where getnameinfo would otherwise give the
    // address as digits.
    const int code = getnameinfo(reinterpret_cast<const sockaddr*>(&address_), kInetSize, name,
                                 sizeof name, nullptr, 0, NI_NAMEREQD);
    if (code != 0) {
        resolverCode = code;
        return nullptr;
    }
    return name;
}

int INET_Addr::lastResolverError() { return resolverCode; }

const Message& INET_Addr::resolverError() {
    if (resolverCode == EAI_SYSTEM) return Message::systemError();
    // One message object serves all calls, so the next call replaces the text behind a reference
    // answered earlier.
    static Message* result = new Message;
    // The resolver's text comes from outside: a '%' in it prints as itself.
    const String text(gai_strerror(resolverCode));
    *result = Message(SYSERR, resolverCode, MessageTemplate::literal(text));
    return *result;
}

void INET_Addr::reset(unsigned short port) {
    setType(AF_INET);
    setSize(kInetSize);
    // Clearing the whole structure also zeroes its padding, which operator== compares; leftover
    // bytes there would make equal addresses differ.
    std::memset(&address_, 0, sizeof address_);
    address_.sin_family = AF_INET;
    address_.sin_port = htons(port);
}
