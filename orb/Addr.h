// Addr: the base of the socket address classes (orb/INET_Addr.h): an address family (its
// type) and the size in bytes of the platform socket address it holds.
//
// Addr::anyAddress (type 0, size 0) is the process-wide "no particular address": socket
// operations compare an address argument's identity with it.
#pragma once

struct sockaddr;

class Addr {
public:
    constexpr Addr() : type_(0), size_(0) {}
    constexpr Addr(int type, int size) : type_(type), size_(size) {}
    Addr(const Addr&) = default;
    Addr& operator=(const Addr&) = default;
    virtual ~Addr();

    // The platform socket address this object holds; the base holds none (null).
    virtual sockaddr* getAddr();
    const sockaddr* getAddr() const { return const_cast<Addr*>(this)->getAddr(); }
    // The base is equal exactly to an address of type 0.
    virtual bool operator==(const Addr& other) const;
    virtual bool operator!=(const Addr& other) const { return !(*this == other); }

    int type() const { return type_; }
    int size() const { return size_; }
    void setSize(int size) { size_ = size; }

    // True for Addr::anyAddress itself.
    bool isAny() const { return this == &anyAddress; }

    static Addr anyAddress;

protected:
    void setType(int type) { type_ = type; }

private:
    int type_;
    int size_;
};
