// ZQ_Host: the facts the rest of the system asks about the machine and its user: the host's
// name and IPv4 address, the login name, the home directory, the administrator account's
// name, and the time of day with millisecond resolution.
//
// The character tests of the host facts are those of the fixed table in base/CharClass.h.
//
// The user facts are computed on first use and kept for the process. Single-threaded.
#pragma once

#include <cstdint>

class String;
struct timeval;

class ZQ_Host {
public:
    // The name of the loopback host, this machine from itself.
    static constexpr char kLoopbackName[] = "localhost";

    // The local host: its name as the system reports it (gethostname), looked up as a
    // network host (getaddrinfo, IPv4). When the look-up succeeds the name is lower-cased
    // and address() is its first IPv4 address; otherwise the name keeps its letter case and
    // the address is 0. Without a name from the system, name() is null and the address 0.
    ZQ_Host();
    // The host named systemName, resolved as above (null: no name).
    explicit ZQ_Host(const char* systemName);
    ZQ_Host(const ZQ_Host& other);
    ZQ_Host& operator=(const ZQ_Host& other);
    ~ZQ_Host();

    // The host's name, or null when the system gave none.
    const char* name() const { return name_; }
    // The first IPv4 address with its first byte as the most significant one (127.0.0.1 is
    // 0x7F000001); 0 when the name did not resolve.
    std::uint32_t address() const { return address_; }

    // The login name of the effective user (getpwuid(geteuid())), lower-cased. When it
    // cannot be read the answer is the empty text and the system error and ERROR 11060 are
    // pushed (on every call, so every caller that needs a user fails visibly); callers that
    // need a user must refuse the empty name. The text stays valid for the process.
    static const char* userName();
    // The lower-cased login name of the user id uid, or the empty text after pushing the
    // system error and ERROR 11060 (the id) when the password database has no such user.
    // The text stays valid until the next call.
    static const char* userNameOf(unsigned int uid);

    // The user's home directory, computed once (see computeHomeDirectory).
    static const char* homeDirectory();
    // The home directory from the current environment, not kept: $HOME when set and not
    // empty; else the password database's entry of the effective user; else the "etc"
    // directory of the process variable ZQ_HOME (its text up to a ";" that starts a mode);
    // else the empty text.
    static String computeHomeDirectory();

    // The name of the administrator account: "administrator".
    static const char* administratorName();

    // The first (last) occurrence of c in text, or null.
    static const char* index(const char* text, int c);
    static const char* rindex(const char* text, int c);

    // The current time as seconds since 1970 and microseconds; the microseconds are a
    // multiple of 1000 (millisecond resolution).
    static void gettimeofday(timeval* time);

private:
    void resolve(const char* systemName);

    std::uint32_t address_ = 0;
    char* name_ = nullptr;  // owned, or null
};
