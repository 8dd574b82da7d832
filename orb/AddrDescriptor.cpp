// Socket address descriptors: copies, the IPv4 view, the XDR and text forms.
#include "orb/AddrDescriptor.h"

#include "base/String.h"
#include "orb/INET_Addr.h"
#include "orb/ORB_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <ostream>
#include <sstream>

namespace {

// The address every descriptor that is not IPv4 answers.
const INET_Addr& emptyAddress() {
    static const INET_Addr empty;
    return empty;
}

}  // namespace

AddrDescriptor::AddrDescriptor() = default;

AddrDescriptor::AddrDescriptor(Addr& address)
    : family_(address.type()), length_(address.size() > 0 ? address.size() : 0) {
    const sockaddr* raw = address.getAddr();
    // A null raw address sets the length back to 0, so a length above 0 means that bytes_ holds
    // that many bytes. The family is kept in either case. copyFrom and inetAddr rely on this when
    // they copy from bytes_.
    if (length_ == 0 || raw == nullptr) {
        length_ = 0;
        return;
    }
    bytes_.reset(new char[length_]);
    std::memcpy(bytes_.get(), raw, length_);
}

AddrDescriptor::AddrDescriptor(const AddrDescriptor& other) {
    copyFrom(other);
}

AddrDescriptor& AddrDescriptor::operator=(const AddrDescriptor& other) {
    // Without this test, clear would free the very bytes that copyFrom is about to read.
    if (this == &other) return *this;
    clear();
    copyFrom(other);
    return *this;
}

AddrDescriptor::~AddrDescriptor() = default;

void AddrDescriptor::copyFrom(const AddrDescriptor& other) {
    family_ = other.family_;
    length_ = other.length_;
    // Returns without touching bytes_, so the target must hold none already: the copy constructor
    // starts empty and operator= calls clear first. The cache is not copied; inetAddr builds a new
    // one when asked.
    if (length_ == 0) return;
    bytes_.reset(new char[length_]);
    std::memcpy(bytes_.get(), other.bytes_.get(), length_);
}

void AddrDescriptor::clear() {
    family_ = 0;
    length_ = 0;
    bytes_.reset();
    cache_.reset();
}

const INET_Addr& AddrDescriptor::inetAddr() const {
    // The length test guards the fixed-size copy below: a received descriptor may name AF_INET and
    // yet carry only 4 bytes.
    if (family_ != AF_INET || length_ < sizeof(sockaddr_in)) return emptyAddress();
    if (cache_ == nullptr) {
        sockaddr_in address;
        std::memcpy(&address, bytes_.get(), sizeof address);
        // The port is turned into host order while the address stays in network order: port bytes
        // 0x1F 0x90 become 8080. text relies on this when it puts address() straight back into
        // s_addr.
        cache_.reset(new INET_Addr(ntohs(address.sin_port), address.sin_addr.s_addr));
    }
    return *cache_;
}

String AddrDescriptor::text() const {
    std::ostringstream out;
    if (family_ == AF_INET) {
        const INET_Addr& address = inetAddr();
        in_addr raw{};
        raw.s_addr = address.address();
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &raw, dotted, sizeof dotted);
        out << "Addr[AF_INET: " << dotted << ", " << address.port() << "]";
    } else {
        out << "Addr[(" << family_ << "): unknown]";
    }
    return String(out.str().c_str());
}

ORB_ostream& operator<<(ORB_ostream& s, const AddrDescriptor& descriptor) {
    if (!s.writable()) return s;
    s << descriptor.family_;
    s.writeCounted(descriptor.bytes_.get(), descriptor.length_);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, AddrDescriptor& descriptor) {
    if (!s.readable()) return s;
    // Clearing first and setting the fields only after both reads succeed means that a failed read
    // leaves family 0 and no bytes, never a mix of old and new.
    descriptor.clear();
    int family = 0;
    s >> family;
    char* bytes = nullptr;
    unsigned int length = 0;
    if (!s.good() || !s.readCounted(&bytes, &length, AddrDescriptor::kMaxBytes)) return s;
    descriptor.family_ = family;
    descriptor.length_ = length;
    descriptor.bytes_.reset(bytes);
    return s;
}

std::ostream& operator<<(std::ostream& out, const AddrDescriptor& descriptor) {
    return out << descriptor.text().chars();
}
