// The account a test runs the program as when the program must not run as root: root passes
// every mode and may give files away, so as root (as CI runs) the program runs through setpriv
// as the account nobody; as another account, as that account. Shared by the tests of the
// run's rights on folders (StratmigEarlyChecks_test.cpp) and of the tree's owner kept
// (StratmigOwner_test.cpp).
#pragma once

#include "tests/convert/app/StratmigRun.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace stratmigtest {

// The path of program in one of the directories of PATH, or empty.
inline std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path == nullptr ? "" : path);
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string candidate = directory + "/" + program;
        if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The account that runs the program when a test takes a folder's rights away from it: root
// passes every mode, so as root (as CI runs) the program runs through setpriv as the account
// nobody, which is then given the test's tree; as another account, as that account.
class Unprivileged {
public:
    // Makes the account ready to run the program on the tree under directory, where it must
    // then write folder: empty, or why it cannot be.
    std::string prepare(const std::string& directory, const std::string& folder) {
        if (::geteuid() != 0) {
            const passwd* self = ::getpwuid(::geteuid());
            name_ = self != nullptr ? self->pw_name : std::to_string(::geteuid());
            return "";
        }
        const passwd* nobody = ::getpwnam("nobody");
        const std::string setpriv = onPath("setpriv");
        if (nobody == nullptr || setpriv.empty()) {
            return "root cannot switch to an unprivileged account: no setpriv or no account nobody";
        }
        name_ = nobody->pw_name;
        // The installation home, where the account may be unable to reach it (a checkout in a
        // folder only root may search), is copied into the test's directory for the run.
        const char* home = std::getenv("ZQ_HOME");
        const std::string ownHome = directory + "/zq-home";
        std::error_code failed;
        if (home != nullptr) fs::copy(home, ownHome, fs::copy_options::recursive, failed);
        if (failed) return "the installation home cannot be copied: " + failed.message();
        through_ = {setpriv, "--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                    "--clear-groups"};
        if (home != nullptr) through_.insert(through_.end(), {"env", "ZQ_HOME=" + ownHome});
        // The account reaches the test's directory and owns everything in it.
        fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec, failed);
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "lchown failed";
        }
        // It can run the build's program, read its message catalogues, and reach and write the
        // folder.
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{stratmig(), "--version"}, std::vector<std::string>{"test", "-w", folder},
              std::vector<std::string>{"test", "-r", ownHome + "/etc/message/message.195"}}) {
            std::vector<std::string> probe = through_;
            probe.insert(probe.end(), words.begin(), words.end());
            const ProgramResult run = testsupport::runProgram(probe);
            if (run.status != 0) return "nobody cannot run '" + words.front() + "' through setpriv: " + run.errors;
        }
        return "";
    }

    // The words that run a program as the account, before the program's own.
    const std::vector<std::string>& through() const { return through_; }
    const std::string& name() const { return name_; }

private:
    std::vector<std::string> through_;
    std::string name_;
};

}  // namespace stratmigtest
