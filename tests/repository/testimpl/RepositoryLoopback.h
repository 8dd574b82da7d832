// RepositoryLoopbackTest: the fixture of the repository rows served between two processes over
// 127.0.0.1. Serve runs in a forked child (it registers the repository classes over their test
// implementations, enters its objects and serves them; see servingtest::ForkedServer); this
// process registers the same classes and calls through the real client transport.
#pragma once

#include "tests/orb/ForkedServer.h"
#include "tests/orb/ServingTestSupport.h"
#include "tests/orb/TransportTestSupport.h"

#include "repository/Registration.h"

namespace repositorytest {

// An identifier of an object the child serves.
inline OBID servedId(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = servingtest::kServedImp;
    return id;
}

template <void (*Serve)(int toParent, int fromParent)>
class RepositoryLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "3000");
        const unsigned short port = server_.start(Serve);
        ASSERT_NE(port, 0);
        serve("tcp", port);
    }
    void TearDown() override {
        server_.stop();
        repository_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    orbtest::ConfigurationScope configuration;
    servingtest::ForkedServer server_;
};

}  // namespace repositorytest
