// Tests of the report handler: its interval from the implementation's report value, arming
// only for an implementation served here, and the report it asks for at each expiry.
#include "LocalImpTestSupport.h"
#include "OrbTestWorld.h"
#include "orb/ImplementationDef.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ReportHandler.h"
#include "orb/TimeValue.h"

#include <gtest/gtest.h>

#include <chrono>

// The file's names apart from those of the other files compiled in one unit with it.
namespace report_handler_test {

namespace {

using orbtest::describe;
using orbtest::TestLocalImp;

constexpr implemId_t kImp = (9u << 16) | 2;
constexpr implemId_t kOtherImp = (9u << 16) | 3;

class ReportHandlerTest : public orbtest::OrbTest {
protected:
    // Enters a local implementation of kImp with the report value.
    TestLocalImp* serveLocally(long report) {
        ImpDescriptor d = describe(kImp, "reporting", kPolicyShared);
        d.report = report;
        auto* local = new TestLocalImp(d);
        admin()->enterLocalImplementation(local);
        return local;
    }
};

TEST_F(ReportHandlerTest, IntervalIsTheReportValueInSeconds) {
    serveLocally(60);
    ReportHandler handler{ImplementationDef(kImp)};
    EXPECT_EQ(handler.interval(), TimeValue(60, 0));
    EXPECT_EQ(handler.implemId(), kImp);
}

TEST_F(ReportHandlerTest, StartsOnlyForALocalImplementationWithAPositiveReport) {
    serveLocally(60);
    ReportHandler local{ImplementationDef(kImp)};
    local.start();
    EXPECT_TRUE(local.scheduled());
    local.stop();
    EXPECT_FALSE(local.scheduled());
}

TEST_F(ReportHandlerTest, NegativeReportValueNeverArms) {
    serveLocally(-1);
    ReportHandler handler{ImplementationDef(kImp)};
    handler.start();
    EXPECT_FALSE(handler.scheduled());
}

TEST_F(ReportHandlerTest, RemoteImplementationIsNeitherArmedNorAskedForReports) {
    ImpDescriptor d = describe(kImp, "remote", kPolicyShared);
    d.report = 60;
    brokerKnows(d);
    // Another implementation served here must not be asked in the remote one's place.
    ImpDescriptor other = describe(kOtherImp, "other", kPolicyShared);
    other.report = 60;
    auto* local = new TestLocalImp(other);
    admin()->enterLocalImplementation(local);
    ReportHandler handler{ImplementationDef(kImp)};
    EXPECT_EQ(handler.interval(), TimeValue(60, 0));
    handler.start();
    EXPECT_FALSE(handler.scheduled());
    handler.onTimeOut();
    EXPECT_EQ(local->reports, 0);
}

TEST_F(ReportHandlerTest, EachExpiryAsksTheLocalImplementationForItsReport) {
    TestLocalImp* local = serveLocally(1);
    ReportHandler handler{ImplementationDef(kImp)};
    handler.start();
    ASSERT_TRUE(handler.scheduled());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (local->reports == 0 && std::chrono::steady_clock::now() < deadline) {
        TimeValue limit(1, 0);
        admin()->scheduler()->handleEvents(limit);
    }
    EXPECT_GE(local->reports, 1);
    handler.stop();
}

TEST_F(ReportHandlerTest, ReportStopsWhenTheImplementationIsNoLongerLocal) {
    TestLocalImp* local = serveLocally(60);
    ReportHandler handler{ImplementationDef(kImp)};
    handler.onTimeOut();
    EXPECT_EQ(local->reports, 1);
    delete admin()->removeLocalImplementation(kImp);
    handler.onTimeOut();
}

}  // namespace

}  // namespace report_handler_test
