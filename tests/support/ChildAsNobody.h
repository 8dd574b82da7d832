// ChildAsNobody: runs a part of a test in a forked child that acts as the account nobody
// (its effective user and group), so that the modes of a test's folders bind it as they bind a
// run that is not root; the test's own process keeps its account. Needs root.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// The exit status a child gives when it could not become nobody.
constexpr int kNotNobody = 125;

// The child's exit status: what body answered (0 to 124), kNotNobody when it could not become
// nobody, or -1 when it did not end normally (or no child could be made).
inline int exitAsNobody(const std::function<int()>& body) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return kNotNobody;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setegid(gid) != 0 || ::seteuid(uid) != 0) ::_exit(kNotNobody);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
