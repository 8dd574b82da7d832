// Tests of a server's start-up steps in this process: the administration object made for a
// chosen identifier and bound to the implementation it administers.
#include "AdminTestSupport.h"
#include "services/ServerStartUp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using servingtest::kServedImp;

// A second implementation of this process, administered by the first one's object.
constexpr implemId_t kOtherImp = (8u << 16) | 3;

ORB_proxy* makeNothing(const OBID&) {
    return nullptr;
}

using ServerStartUpTest = admintest::AdministrationTest;

TEST_F(ServerStartUpTest, TheAdministrationObjectOfAnImplementationAdministersIt) {
    const OBID id = ServerStartUp::createAdminObject(BrokerImplemServer_classInfo, kServedImp, kServedImp);
    ASSERT_FALSE(id.isNil());
    EXPECT_EQ(id.className, "BrokerImplemServer");
    EXPECT_EQ(id.implemId, kServedImp);
    EXPECT_EQ(errors().count(), 0);
    ASSERT_FALSE(listener->administration().isNull());
    EXPECT_EQ(listener->administration().get()->id(), id);
    const BrokerImplemServer object(id);
    EXPECT_EQ(object->name(), "part_service");
    EXPECT_EQ(object->implemId(), kServedImp);
}

TEST_F(ServerStartUpTest, AnObjectOfOneImplementationMayAdministerAnother) {
    ImpDescriptor other = servingtest::servedDescriptor("tcp");
    other.implemId = kOtherImp;
    other.name = "part_mirror";
    auto* mirror = new tcp_Implementation(other);
    ORB_admin::instance()->enterLocalImplementation(mirror);
    const OBID id = ServerStartUp::createAdminObject(BrokerImplemServer_classInfo, kServedImp, kOtherImp);
    ASSERT_FALSE(id.isNil());
    const BrokerImplemServer object(id);
    EXPECT_EQ(object->name(), "part_service") << "its own implementation's name";
    EXPECT_EQ(object->implemId(), kOtherImp);
    EXPECT_EQ(mirror->administration().get(), static_cast<ORB_proxy*>(object.get()));
    EXPECT_EQ(listener->administration().get(), static_cast<ORB_proxy*>(object.get()))
        << "bound to its own implementation first";
    EXPECT_EQ(errors().count(), 0);
    delete ORB_admin::instance()->removeLocalImplementation(kOtherImp);
}

TEST_F(ServerStartUpTest, WithoutAStubTheIdentifierIsNilAndTheReasonOnTopOfTheOrbs) {
    ASSERT_EQ(BrokerImplemServer_impl::installServerSide(&makeNothing), 0);
    const OBID id = ServerStartUp::createAdminObject(BrokerImplemServer_classInfo, kServedImp, kServedImp);
    EXPECT_TRUE(id.isNil());
    const std::vector<int> found = numbers();
    ASSERT_GE(found.size(), 2u) << "the ORB says why first";
    EXPECT_EQ(found.back(), 122006);
    EXPECT_EQ(std::string(errors().at(errors().count() - 1).text().chars()),
              "No administration object of class BrokerImplemServer can be made for implementation 8.1.");
    EXPECT_TRUE(listener->administration().isNull());
}

}  // namespace
