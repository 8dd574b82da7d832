// Tests of the caller of a stand-in request: the rights of the stand-in itself, of its own
// user, of another verified user and of an unverified caller, the owner each one leaves on
// what it makes, and the caller of a request without principal or without a connection.
#include "platform/standin/ServiceCaller.h"

#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <ostream>

// The file's names apart from those of the other files compiled in one unit with it.
namespace service_caller_test {

namespace {

// Users other than the stand-in's: the owner, another caller, and a third who owns the rest.
const uid_t kAnn = geteuid() + 1001;
const uid_t kBob = geteuid() + 1002;
const uid_t kCy = geteuid() + 1003;
constexpr int kPid = 10;

struct CallerCase {
    const char* who;
    ServiceCaller caller;
    bool standInUser;
    uid_t owner;
    // Whether it may change what kAnn owns, release what process kPid of kAnn holds, and
    // release what process kPid + 1 of kAnn holds.
    bool changesAnns;
    bool releasesAnns;
    bool releasesAnnsOtherProcess;
};

void PrintTo(const CallerCase& c, std::ostream* out) {
    *out << c.who;
}

class ServiceCallerTest : public ::testing::TestWithParam<CallerCase> {};

TEST_P(ServiceCallerTest, RightsAndOwner) {
    const CallerCase& c = GetParam();
    EXPECT_EQ(c.standInUser, c.caller.isStandInUser());
    EXPECT_EQ(c.owner, c.caller.owner());
    EXPECT_EQ(c.changesAnns, c.caller.mayChange(kAnn));
    EXPECT_EQ(c.releasesAnns, c.caller.mayRelease(kAnn, kPid));
    EXPECT_EQ(c.releasesAnnsOtherProcess, c.caller.mayRelease(kAnn, kPid + 1));
    // Nobody but the stand-in's user may change what no user owns, or what a third user owns.
    EXPECT_EQ(c.standInUser, c.caller.mayChange(ServiceCaller::kNoUser));
    EXPECT_EQ(c.standInUser, c.caller.mayChange(kCy));
    EXPECT_EQ(c.standInUser, c.caller.mayRelease(kCy, kPid));
    // What a caller makes is its own to change, unless it has no user.
    EXPECT_EQ(c.owner != ServiceCaller::kNoUser, c.caller.mayChange(c.caller.owner()));
}

const CallerCase kCallers[] = {
    {"the stand-in itself", ServiceCaller::standIn(), true, geteuid(), true, true, true},
    {"the stand-in's user", ServiceCaller::verified(geteuid(), kPid + 5), true, geteuid(), true, true, true},
    {"the owner's process", ServiceCaller::verified(kAnn, kPid), false, kAnn, true, true, false},
    {"another user claiming the pid", ServiceCaller::verified(kBob, kPid), false, kBob, false, false, false},
    {"an unverified caller", ServiceCaller::unverified(kPid), false, ServiceCaller::kNoUser, false, false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Callers, ServiceCallerTest, ::testing::ValuesIn(kCallers));

TEST(ServiceCallerOfRequestTest, WithoutAPrincipalItIsTheStandInAndWithoutAConnectionUnverified) {
    EXPECT_TRUE(ServiceCaller::ofCurrentRequest().isStandInUser());
    // A principal whose request came over no connection: the kernel vouches for nobody.
    ReplyContext context(std::make_unique<Principal>(4242, 0, "hosta", "ann"));
    BOA::pushContext(&context);
    const ServiceCaller caller = ServiceCaller::ofCurrentRequest();
    BOA::popContext();
    EXPECT_FALSE(caller.isStandInUser());
    EXPECT_EQ(ServiceCaller::kNoUser, caller.owner());
    EXPECT_FALSE(caller.mayChange(geteuid()));
}

}  // namespace

}  // namespace service_caller_test
