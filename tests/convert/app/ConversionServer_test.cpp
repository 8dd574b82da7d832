// The server name a conversion run defines: the repository directory's own name, however the
// directory is written (trailing separators, "." or ".." as its last component).
#include "convert/app/ConversionServer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Runs in a directory "work/repo" of a temporary directory, restoring the current one after.
class ServerNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(::mkdir(dir.file("work").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.file("work/repo").c_str(), 0755), 0);
        ASSERT_EQ(::chdir(dir.file("work/repo").c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previous_), 0); }

    testsupport::TempDir dir;

private:
    char previous_[4096] = {};
};

TEST_F(ServerNameTest, IsTheDirectorysOwnName) {
    const struct {
        const char* written;
        const char* name;
    } cases[] = {
        {"data/acme", "acme"}, {"data/acme/", "acme"}, {"acme//", "acme"}, {"/srv/acme", "acme"},
        {"acme", "acme"},      {".", "repo"},          {"./", "repo"},     {"..", "work"},
        {"../repo/.", "repo"}, {"data/acme/..", "data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(ConversionServer::nameOf(String(c.written)).chars()), c.name) << c.written;
    }
}

}  // namespace
