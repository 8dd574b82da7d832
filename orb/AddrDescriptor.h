// AddrDescriptor: a socket address as the broker hands it out: an address family, the length
// of the platform socket address and a copy of its bytes, with the IPv4 address built from them
// on demand.
//
// XDR form: the family as an int, then the bytes as counted bytes (at most kMaxBytes are
// accepted when reading). Text form: "Addr[AF_INET: <dotted address>, <port>]" for an IPv4
// address, else "Addr[(<family>): unknown]".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

class Addr;
class INET_Addr;
class ORB_istream;
class ORB_ostream;
class String;

class AddrDescriptor {
public:
    // The most bytes a received descriptor may hold.
    static constexpr uint32_t kMaxBytes = 110;

    // Family 0, no bytes.
    AddrDescriptor();
    // The family, length and a copy of the raw socket address of address.
    explicit AddrDescriptor(Addr& address);
    AddrDescriptor(const AddrDescriptor& other);
    // Copies family, length and bytes; drops the cached address.
    AddrDescriptor& operator=(const AddrDescriptor& other);
    ~AddrDescriptor();

    int family() const { return family_; }
    uint32_t length() const { return length_; }
    const char* bytes() const { return bytes_.get(); }

    // For AF_INET, the address of the port and address in the bytes, built once and kept; for
    // any other family (or bytes too short for an IPv4 address) a shared empty address.
    const INET_Addr& inetAddr() const;

    // The text form.
    String text() const;

    friend ORB_ostream& operator<<(ORB_ostream& s, const AddrDescriptor& descriptor);
    friend ORB_istream& operator>>(ORB_istream& s, AddrDescriptor& descriptor);

private:
    void copyFrom(const AddrDescriptor& other);
    // Frees the bytes and the cache; family 0, length 0.
    void clear();

    int family_ = 0;
    uint32_t length_ = 0;
    std::unique_ptr<char[]> bytes_;
    mutable std::unique_ptr<INET_Addr> cache_;
};

// The family as an int, then the bytes as counted bytes; only when writable.
ORB_ostream& operator<<(ORB_ostream& s, const AddrDescriptor& descriptor);
// Frees the old bytes and cache, then reads the family and at most kMaxBytes counted bytes;
// only when readable.
ORB_istream& operator>>(ORB_istream& s, AddrDescriptor& descriptor);

std::ostream& operator<<(std::ostream& out, const AddrDescriptor& descriptor);
