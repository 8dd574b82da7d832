// Tests of a server's start-up steps in this process: the administration object made for a
// chosen identifier and bound to the implementation it administers, and the definition with an
// in-process test name server (attached to the ORB's name-server stub): the numbered series of
// names, its bound, the cancellations after later failures, the acknowledgement and the
// removal, and the steps without a name server.
#include "AdminTestSupport.h"
#include "orb/AddrDescriptor.h"
#include "orb/BOASeams.h"
#include "services/NameServerHandle.h"
#include "services/ServerStartUp.h"
#include "tests/services/NameServerTestServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_start_up_test {

namespace {

using servingtest::kServedImp;

// A second implementation of this process, administered by the first one's object.
constexpr implemId_t kOtherImp = (8u << 16) | 3;

// A stub factory that yields no stub. Installed in place of the real one, it makes the creation of
// an administration object fail.
ORB_proxy* makeNothing(const OBID&) {
    return nullptr;
}

using ServerStartUpTest = admintest::AdministrationTest;
using nameservertest::str;

// The name server of these tests: definitions of the names in `taken` are refused as taken
// (120069), every other one gets kFreshId unless `refusal` is set (then that message and 0);
// the acknowledgement answers `acknowledgement`.
class StartUpNames : public nameservertest::TestNameServer {
public:
    implemId_t defineServer(const String& name, unsigned short vers, unsigned short policy, const String& protocol,
                            const String& exe, const String& cmdln, const String& host,
                            NameServer::LifeTime life) override {
        // The call is noted before the outcome is decided, so refused definitions appear in the
        // list as well. The tests compare these strings whole, which makes the order and spacing
        // of the fields part of what they check.
        note("defineServer " + str(name) + " " + std::to_string(vers) + " " + std::to_string(policy) + " " +
             str(protocol) + " '" + str(exe) + "' '" + str(cmdln) + "' " + str(host) + " " +
             std::to_string(static_cast<int>(life)));
        ++definitions;
        // A taken name is tested before the general refusal, so with both set the answer is
        // 120069. The number matters to the caller: after 120069 it tries the next name, after
        // another refusal it gives up.
        if (allTaken || taken.count(str(name)) != 0) {
            ExceptionHandler::instance().add(ERROR, 120069) << name;
            return 0;
        }
        if (refusal != 0) {
            ExceptionHandler::instance().add(ERROR, refusal);
            return 0;
        }
        return nameservertest::kFreshId;
    }
    int acknowledgeServerDefinition(implemId_t id) override {
        note("acknowledgeServerDefinition " + std::to_string(id));
        // A negative answer comes with a message, as a refused definition does, so a test can see
        // that the name server's reason stays under the start-up's own number.
        if (acknowledgement < 0) ExceptionHandler::instance().add(ERROR, nameservertest::kRefusal);
        return acknowledgement;
    }

    // Names are matched in full, with host and series number, as in "base@host/2".
    std::set<std::string> taken;
    bool allTaken = false;
    int refusal = 0;
    int acknowledgement = 0;
    // Counts every attempt, accepted or refused, and so gives the length of the series that was
    // tried.
    int definitions = 0;
};

// The object adapter's announcements: the broker's answer to implIsReady is `answer`.
class Announcements : public BOA_ServiceSeam {
public:
    // A test sets the answer to -1 to make the report of an opened listener fail; the other
    // announcements here succeed at all times.
    int implIsReady(ORB_object&, const ImpDescriptor&, const AddrDescriptor&) override { return answer; }
    int objIsReady(ORB_object&, const ImpDescriptor&, const OBID&, const AddrDescriptor&) override { return 0; }
    int registerObjectHost(ORB_object&, const OBID&, const String&) override { return 0; }
    int unregisterObjectHost(ORB_object&, const OBID&) override { return 0; }
    int answer = 0;
};

class ServerStartUpNameTest : public admintest::AdministrationTest {
protected:
    void SetUp() override {
        AdministrationTest::SetUp();
        ORB_admin::instance()->setRemoteSeam(&remote);
        ImpDescriptor fresh = orbtest::describe(nameservertest::kFreshId, "base@host", kPolicyShared, "localhost");
        fresh.protocol = "tcp";
        // Entered under kFreshId, the identifier StartUpNames gives to an accepted definition, so
        // that a look-up of the new implementation finds a description of it.
        remote.byId[nameservertest::kFreshId] = fresh;
        // The former seam is kept because announcements is a member of the fixture: left
        // installed, it would be a dangling pointer once the test is over.
        previousAnnouncements_ = BOA::setServiceSeam(&announcements);
        OBID id;
        id.sequence = 5;
        id.hostId = 0x7f000001;
        id.className = "NameServer";
        // The upper 16 bits hold 3 and the lower 16 hold 1, the implementation written 3.1 in
        // messages; it differs from the served one, 8.1.
        id.implemId = (3u << 16) | 1;
        // The identifier must be in the configuration before nameServerHandle() is called, since
        // the handle is made from this entry.
        configuration.put("ZQ_nameserver_id", id.asString().chars());
        NameServer handle = nameServerHandle();
        ASSERT_FALSE(handle.isNull());
        names = new StartUpNames;
        // From here the stub owns the object, so names must not be deleted by the fixture. The
        // local handle ends with SetUp, yet the tests go on using names: the stub has to outlive
        // this handle.
        handle.get()->setLocalObject(names);
    }
    void TearDown() override {
        // The seam is put back before the base class takes down its part, while announcements
        // still exists.
        BOA::setServiceSeam(previousAnnouncements_);
        AdministrationTest::TearDown();
    }

    orbtest::FakeRemote remote;
    Announcements announcements;
    StartUpNames* names = nullptr;  // owned by the name server's stub

private:
    BOA_ServiceSeam* previousAnnouncements_ = nullptr;
};

TEST_F(ServerStartUpNameTest, TheThirdNameOfTheSeriesIsDefinedWhenTheFirstTwoAreTaken) {
    // The first name carries no number and the second is already "/2", so two taken names lead to
    // "/3".
    names->taken = {"base@host", "base@host/2"};
    const std::unique_ptr<ImplementationDef> created = ServerStartUp::createServer("base", "tcp", "host");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->implemId(), nameservertest::kFreshId);
    // After the name come version 1, policy 0 and the protocol, then an empty program and command
    // line, the host, and life time 1. Only the name changes from one attempt to the next.
    EXPECT_EQ(names->calls, (std::vector<std::string>{"defineServer base@host 1 0 tcp '' '' host 1",
                                                      "defineServer base@host/2 1 0 tcp '' '' host 1",
                                                      "defineServer base@host/3 1 0 tcp '' '' host 1"}));
    EXPECT_EQ(errors().count(), 0) << "the taken names leave no message";
    OBID served;
    // The implementation number is the one field set; it is enough for the look-up of a local
    // implementation.
    served.implemId = nameservertest::kFreshId;
    EXPECT_NE(ORB_admin::instance()->localImplementationFor(served), nullptr);
}

TEST_F(ServerStartUpNameTest, TheSeriesEndsWhenAHundredNamesAreTaken) {
    names->allTaken = true;
    EXPECT_EQ(ServerStartUp::createServer("base", "tcp", "host"), nullptr);
    // A hundred attempts are "base@host" and then "/2" to "/100", which is why the message names
    // "/100" as the last one. The hundred messages 120069 are gone, and only the final 122003
    // remains.
    EXPECT_EQ(names->definitions, ServerStartUp::kMaxNames);
    ASSERT_EQ(numbers(), (std::vector<int>{122003}));
    EXPECT_EQ(std::string(errors().at(0).text().chars()),
              "The name server did not accept the definition or the acknowledgement of the server base@host/100.");
}

TEST_F(ServerStartUpNameTest, ALongNameIsSentWhole) {
    // With the '@' the name has 300 + 1 + 200 = 501 characters, and the host is sent once more by
    // itself; a fixed buffer of a common size such as 256 would cut it.
    const std::string base(300, 'b');
    const std::string host(200, 'h');
    ASSERT_NE(ServerStartUp::createServer(base.c_str(), "tcp", host.c_str()), nullptr);
    ASSERT_EQ(names->calls.size(), 1u);
    EXPECT_EQ(names->calls[0], "defineServer " + base + "@" + host + " 1 0 tcp '' '' " + host + " 1");
}

TEST_F(ServerStartUpNameTest, AnotherRefusalOfTheDefinitionEndsTheSeries) {
    names->refusal = nameservertest::kRefusal;
    EXPECT_EQ(ServerStartUp::createServer("base", "tcp", "host"), nullptr);
    EXPECT_EQ(names->definitions, 1);
    // The name server's reason is kept below 122003, unlike the messages of taken names, which are
    // removed.
    EXPECT_EQ(numbers(), (std::vector<int>{nameservertest::kRefusal, 122003}));
}

TEST_F(ServerStartUpNameTest, AProtocolOtherThanTcpAndUdpCancelsTheDefinition) {
    EXPECT_EQ(ServerStartUp::createServer("base", "sctp", "host"), nullptr);
    // The name server had accepted the definition before the protocol was turned down, so the name
    // must be given back; otherwise it would stay defined for a server that does not exist.
    EXPECT_EQ(names->calls.back(), "cancelServerDefinition " + std::to_string(nameservertest::kFreshId));
    const std::vector<int> found = numbers();
    // Needed before the next line, where end() - 3 would be invalid on a shorter list. Only the
    // top three are compared, so messages further down do not matter.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(std::vector<int>(found.end() - 3, found.end()), (std::vector<int>{120011, 120035, 122004}));
}

TEST_F(ServerStartUpNameTest, AReadyServerIsAcknowledgedAndRemovedAgain) {
    const std::unique_ptr<ImplementationDef> created = ServerStartUp::createServer("base", "tcp", "host");
    ASSERT_NE(created, nullptr);
    // Port 0 lets the system choose a free port, so the test cannot collide with another listener
    // on the machine.
    EXPECT_EQ(ServerStartUp::serverIsReady(*created, INET_Addr(0, servingtest::kLoopback)), 0);
    EXPECT_EQ(names->calls.back(), "acknowledgeServerDefinition " + std::to_string(nameservertest::kFreshId));
    EXPECT_EQ(errors().count(), 0);

    EXPECT_EQ(ServerStartUp::removeServer(*created), 0);
    // The call is searched for in the whole list and need not be the last, so this check does not
    // fix the order of the removal's calls.
    EXPECT_NE(std::find(names->calls.begin(), names->calls.end(),
                        "removeServerDefinitionStub " + std::to_string(nameservertest::kFreshId)),
              names->calls.end());
    OBID served;
    served.implemId = nameservertest::kFreshId;
    // The definition object still exists in created, but the implementation is no longer found
    // among the local ones.
    EXPECT_EQ(ORB_admin::instance()->localImplementationFor(served), nullptr) << "deactivated";
}

TEST_F(ServerStartUpNameTest, AListenerThatCannotBeReportedCancelsTheDefinition) {
    const std::unique_ptr<ImplementationDef> created = ServerStartUp::createServer("base", "tcp", "host");
    ASSERT_NE(created, nullptr);
    // Set after createServer has succeeded, so the failure falls in the second step, when the
    // listener is reported to the broker.
    announcements.answer = -1;
    EXPECT_EQ(ServerStartUp::serverIsReady(*created, INET_Addr(0, servingtest::kLoopback)), -1);
    EXPECT_EQ(names->calls.back(), "cancelServerDefinition " + std::to_string(nameservertest::kFreshId));
    EXPECT_EQ(numbers().back(), 122005);
    EXPECT_EQ(std::string(errors().at(errors().count() - 1).text().chars()),
              "The listener of the server base@host could not be opened or reported; its definition was cancelled.");
}

TEST_F(ServerStartUpNameTest, ARefusedAcknowledgementIsNotCancelled) {
    const std::unique_ptr<ImplementationDef> created = ServerStartUp::createServer("base", "tcp", "host");
    ASSERT_NE(created, nullptr);
    names->acknowledgement = -1;
    EXPECT_EQ(ServerStartUp::serverIsReady(*created, INET_Addr(0, servingtest::kLoopback)), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{nameservertest::kRefusal, 122003}));
    // The acknowledgement is still the last call, so no cancellation followed it. This differs
    // from a listener failure, where the definition is withdrawn.
    EXPECT_EQ(names->calls.back(), "acknowledgeServerDefinition " + std::to_string(nameservertest::kFreshId));
}

TEST_F(ServerStartUpTest, WithoutANameServerTheStartUpStepsFail) {
    // The text cannot be read as an identifier, so no handle to a name server results. This
    // fixture also attaches no test name server.
    configuration.put("ZQ_nameserver_id", "not an identifier");
    EXPECT_EQ(ServerStartUp::createServer("base", "tcp", "host"), nullptr);
    const ImplementationDef served(kServedImp);
    EXPECT_EQ(ServerStartUp::serverIsReady(served), -1);
    EXPECT_EQ(ServerStartUp::removeServer(served), -1);
    // Each of the three steps adds exactly one message and stops there. The two checks at the end
    // show that nothing was half done: no administration object was bound, and removeServer did
    // not deactivate the implementation.
    ASSERT_EQ(numbers(), (std::vector<int>{120093, 120093, 120093}));
    EXPECT_EQ(std::string(errors().at(0).text().chars()),
              "The name server of the tool family cannot be reached from this program.");
    EXPECT_TRUE(listener->administration().isNull());
    EXPECT_NE(ORB_admin::instance()->localImplementationFor(admintest::adminId()), nullptr) << "still served";
}


TEST_F(ServerStartUpTest, TheAdministrationObjectOfAnImplementationAdministersIt) {
    // The first number becomes the implementation within the new object's identifier, the second
    // says which implementation it administers. Here both are the same.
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
    // The mirror must be entered before the object is made, since createAdminObject is given only
    // the number kOtherImp and has to find the implementation by it.
    ORB_admin::instance()->enterLocalImplementation(mirror);
    const OBID id = ServerStartUp::createAdminObject(BrokerImplemServer_classInfo, kServedImp, kOtherImp);
    ASSERT_FALSE(id.isNil());
    const BrokerImplemServer object(id);
    EXPECT_EQ(object->name(), "part_service") << "its own implementation's name";
    // The two answers have different sources: name() still comes from 8.1, where the object lives,
    // while implemId() gives 8.3, the one it administers.
    EXPECT_EQ(object->implemId(), kOtherImp);
    EXPECT_EQ(mirror->administration().get(), static_cast<ORB_proxy*>(object.get()));
    EXPECT_EQ(listener->administration().get(), static_cast<ORB_proxy*>(object.get()))
        << "bound to its own implementation first";
    EXPECT_EQ(errors().count(), 0);
    // Removal hands the pointer back and the test deletes it, so the mirror does not stay entered
    // for later tests.
    delete ORB_admin::instance()->removeLocalImplementation(kOtherImp);
}

TEST_F(ServerStartUpTest, WithoutAStubTheIdentifierIsNilAndTheReasonOnTopOfTheOrbs) {
    // The factory is replaced before the object is asked for, so the ORB gets a null stub for an
    // otherwise good identifier.
    ASSERT_EQ(BrokerImplemServer_impl::installServerSide(&makeNothing), 0);
    const OBID id = ServerStartUp::createAdminObject(BrokerImplemServer_classInfo, kServedImp, kServedImp);
    EXPECT_TRUE(id.isNil());
    const std::vector<int> found = numbers();
    ASSERT_GE(found.size(), 2u) << "the ORB says why first";
    // The start-up's own number is on top and the ORB's reasons lie below it, so a reader of the
    // newest message learns which step failed. The "8.1" in its text is the upper and lower half
    // of kServedImp.
    EXPECT_EQ(found.back(), 122006);
    EXPECT_EQ(std::string(errors().at(errors().count() - 1).text().chars()),
              "No administration object of class BrokerImplemServer can be made for implementation 8.1.");
    EXPECT_TRUE(listener->administration().isNull());
}

}  // namespace

}  // namespace server_start_up_test
