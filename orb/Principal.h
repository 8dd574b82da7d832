// Principal: an authenticated client process (process id, host, user and the principal of
// its parent process on the same host), as a reply context knows the caller of a request
// (orb/ReplyContext.h).
//
// Every principal is filed in one process-wide registry under its PrincipalKey {pid, host};
// the registry does not own the principals. A new principal's parent is the first principal
// filed under {parent pid, host}, when there is one; when a principal is deleted, the
// principals whose parent it was lose that link.
//
// Principal::self stands for this process itself: the object model takes it as the caller
// when the current reply context has no principal of its own.
//
// The registry is not locked: principals are made and deleted on the scheduler's thread.
#pragma once

#include "base/String.h"
#include "orb/PrincipalKey.h"

#include <cstdint>
#include <iosfwd>

class Principal {
public:
    // Stores pid, host and the user text with all its white space removed, links the parent
    // and files the new principal under {pid, host}.
    Principal(uint32_t pid, uint32_t parentPid, const String& host, const String& user);
    Principal(const Principal&) = delete;
    Principal& operator=(const Principal&) = delete;
    // Unlinks the principals whose parent this one is and takes this one out of the
    // registry (the key's entry goes when no principal is left under it).
    virtual ~Principal();

    // The principal of this process, made on the first call from the process's own full
    // credential (orb/ClientAuth.h) and kept until exit. When no credential can be built
    // (ClientAuth's message stays on the error stack) it holds the pid alone, with empty
    // host and user texts.
    static Principal* self();
    // The first principal filed under {pid, host}, or null.
    static Principal* find(uint32_t pid, const String& host);
    // The number of principals filed under {pid, host}.
    static int countOf(uint32_t pid, const String& host);

    uint32_t pid() const { return pid_; }
    const String& host() const { return host_; }
    const String& user() const { return user_; }
    // The parent's principal, or null.
    Principal* parent() const { return parent_; }
    PrincipalKey key() const { return PrincipalKey(pid_, host_); }

private:
    uint32_t pid_;
    String host_;
    String user_;
    Principal* parent_;
};

// The text form, written only while out is good: "<null principal>" for null; otherwise
// "Principal['<user>' = <pid> on <host>]", followed, when there is a parent, by " <= " and
// the parent's text form.
std::ostream& operator<<(std::ostream& out, const Principal* principal);
