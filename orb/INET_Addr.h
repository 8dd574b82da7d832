// INET_Addr: an IPv4 socket address (family AF_INET, a port and an address, both kept in
// network byte order, and eight zero bytes), with host-name look-up.
//
// A host text is either an address in numbers-and-dots notation, used as it is
// ("255.255.255.255" is the broadcast address), or a host name, looked up with getaddrinfo
// (IPv4). A failed look-up keeps its resolver code: resolverError() gives it as a SYSERR
// message with the resolver's text (gai_strerror), for the caller to push.
#pragma once

#include "orb/Addr.h"

#include <netinet/in.h>

#include <cstdint>

class Message;

class INET_Addr : public Addr {
public:
    // Family AF_INET, port 0, address 0 (any).
    INET_Addr();
    INET_Addr(const INET_Addr& other);
    INET_Addr& operator=(const INET_Addr& other);
    // set(port, host); a failure prints "INET_Addr::INET_Addr" and the reason on standard
    // error and leaves the port with address 0.
    INET_Addr(unsigned short port, const char* host);
    // A copy of length bytes of a platform socket address (at most the 16 of an IPv4
    // address are kept; size is the number kept).
    INET_Addr(const sockaddr* address, int length);
    // set(port, address).
    INET_Addr(unsigned short port, std::uint32_t address);

    // Port in host byte order; host as described above. 0, or -1 when the host is null or
    // no name look-up knows it (then resolverError tells why).
    int set(unsigned short port, const char* host);
    // Port in host byte order; address in network byte order (0 is any). 0.
    int set(unsigned short port, std::uint32_t address);

    using Addr::getAddr;
    sockaddr* getAddr() override;
    // Equal when the sizes are equal and so are that many bytes of both socket addresses
    // (family, port, address and the zero bytes).
    bool operator==(const Addr& other) const override;
    bool operator!=(const Addr& other) const override { return !(*this == other); }

    // The port in host byte order.
    unsigned short port() const;
    // The address in network byte order.
    std::uint32_t address() const;
    // Whether the address is the any address with port 0 (the one bound when none is named).
    bool isAny() const { return port() == 0 && address() == 0; }
    // The name of the host with this address (getnameinfo), or null when it has none. The
    // text stays valid until the next call on the same thread.
    const char* getHostName() const;

    // The resolver code of this thread's last failed name look-up (0: none).
    static int lastResolverError();
    // That failure as a SYSERR message (the resolver's code and text; for a failing system
    // call inside the resolver, the system error).
    static const Message& resolverError();

private:
    // Type AF_INET, size 16, every byte 0, family AF_INET and the port.
    void reset(unsigned short port);

    sockaddr_in address_;
};
