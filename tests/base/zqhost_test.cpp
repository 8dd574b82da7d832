// Host facts: name and address look-up, the login name (and its failure), the home
// directory sources and the millisecond time of day.
#include "base/ZQHost.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "tests/base/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <ctime>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace zqhost_test {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A user id that the password database of a test machine does not hold.
constexpr unsigned kUnknownUid = 3999999991u;

// Starts every test with an empty error stack and leaves none behind.
class ZQHostTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(ZQHostTest, AResolvingNameIsLowerCasedWithItsFirstAddress) {
    ZQ_Host host("LocalHost");
    ASSERT_NE(host.name(), nullptr);
    EXPECT_STREQ(host.name(), "localhost");
    EXPECT_EQ(host.address(), 0x7F000001u);
}

TEST_F(ZQHostTest, ANameThatDoesNotResolveKeepsItsCaseAndAddressZero) {
    ZQ_Host host("No-Such-Host.INVALID");
    ASSERT_NE(host.name(), nullptr);
    EXPECT_STREQ(host.name(), "No-Such-Host.INVALID");
    EXPECT_EQ(host.address(), 0u);
}

TEST_F(ZQHostTest, TheLocalHostIsTheSystemsName) {
    char system[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(system, sizeof system - 1), 0);
    ZQ_Host host;
    ASSERT_NE(host.name(), nullptr);
    if (host.address() != 0) {
        EXPECT_EQ(host.name(), lower(system));
    } else {
        EXPECT_STREQ(host.name(), system);
    }
}

TEST_F(ZQHostTest, CopiesOwnTheirName) {
    ZQ_Host original("LOCALHOST");
    ZQ_Host copy(original);
    ZQ_Host assigned("No-Such-Host.INVALID");
    assigned = original;

    EXPECT_NE(copy.name(), original.name());
    EXPECT_NE(assigned.name(), original.name());
    EXPECT_STREQ(copy.name(), "localhost");
    EXPECT_STREQ(assigned.name(), "localhost");
    EXPECT_EQ(assigned.address(), original.address());
}

TEST_F(ZQHostTest, UserNameIsTheLowerCasedLoginNameOfTheEffectiveUser) {
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ZQ_Host::userName(), lower(entry->pw_name));
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(ZQHostTest, AnUnknownUserGivesAnEmptyNameAndASystemError) {
    ASSERT_EQ(::getpwuid(kUnknownUid), nullptr) << "the test needs an unknown user id";

    EXPECT_STREQ(ZQ_Host::userNameOf(kUnknownUid), "");

    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).severity(), SYSERR);
    EXPECT_EQ(errors.at(1).severity(), ERROR);
    EXPECT_EQ(errors.at(1).number(), 11060);
    EXPECT_NE(std::string(errors.at(1).text().chars()).find(std::to_string(kUnknownUid)),
              std::string::npos)
        << errors.at(1).text();
}

TEST_F(ZQHostTest, HomeDirectoryComesFromHomeFirst) {
    testsupport::EnvironmentGuard guard;
    guard.set("HOME", "/somewhere/else");
    EXPECT_EQ(ZQ_Host::computeHomeDirectory(), "/somewhere/else");
}

TEST_F(ZQHostTest, WithoutHomeThePasswordEntryAnswers) {
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    std::string expected = entry->pw_dir;
    testsupport::EnvironmentGuard guard;
    guard.unset("HOME");
    EXPECT_EQ(ZQ_Host::computeHomeDirectory(), expected.c_str());
    guard.set("HOME", "");
    EXPECT_EQ(ZQ_Host::computeHomeDirectory(), expected.c_str());
}

TEST_F(ZQHostTest, TimeOfDayHasMillisecondResolution) {
    for (int sample = 0; sample < 50; ++sample) {
        // std::time may read a coarse clock that lags the precise one by a
        // tick, so the bounds come from the precise clock itself.
        timeval time{};
        timespec before{};
        ::clock_gettime(CLOCK_REALTIME, &before);
        ZQ_Host::gettimeofday(&time);
        timespec after{};
        ::clock_gettime(CLOCK_REALTIME, &after);
        EXPECT_EQ(time.tv_usec % 1000, 0);
        EXPECT_GE(time.tv_usec, 0);
        EXPECT_LT(time.tv_usec, 1000000);
        EXPECT_GE(time.tv_sec, before.tv_sec);
        EXPECT_LE(time.tv_sec, after.tv_sec);
    }
}

TEST_F(ZQHostTest, IndexAndRindexFindTheFirstAndLastOccurrence) {
    const char* text = "a/b/c";
    EXPECT_EQ(ZQ_Host::index(text, '/'), text + 1);
    EXPECT_EQ(ZQ_Host::rindex(text, '/'), text + 3);
    EXPECT_EQ(ZQ_Host::index(text, 'x'), nullptr);
}

}  // namespace

}  // namespace zqhost_test
