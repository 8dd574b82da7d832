// The main of every folder test program: GoogleTest over the tests of the file named by
// "--source=" (see SourceSelection.h).
#include "tests/support/SourceSelection.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The mode of the program's directory of temporary directories: that of /tmp, since tests
// hand their directories to children that run under other accounts.
constexpr mode_t kSharedTemporaryMode = 01777;

// Points TMPDIR, for as long as it lives, at a directory of this program's own, which it then
// removes with everything in it. Every temporary directory of the program and of the processes
// it starts is made there, so that none outlives the run: a death test's child, among others,
// ends without running the destructor of the directory its fixture made.
class ProgramTemporaryRoot {
public:
    ProgramTemporaryRoot() : previous_(current()) {
        ::chmod(root_.path().c_str(), kSharedTemporaryMode);
        ::setenv("TMPDIR", root_.path().c_str(), 1);
    }
    ~ProgramTemporaryRoot() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ProgramTemporaryRoot(const ProgramTemporaryRoot&) = delete;
    ProgramTemporaryRoot& operator=(const ProgramTemporaryRoot&) = delete;

private:
    static std::optional<std::string> current() {
        const char* value = std::getenv("TMPDIR");
        if (!value) return std::nullopt;
        return std::string(value);
    }

    std::optional<std::string> previous_;
    testsupport::TempDir root_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::selectSource(argc, argv)) return 1;
    ProgramTemporaryRoot temporaryRoot;
    return RUN_ALL_TESTS();
}
