// The service seam over the generated stubs, on the in-memory transport: which stub each of
// the ORB's questions reaches, the host-specific address question, and the answers of a
// question that cannot be asked or whose stub failed.
#include "tests/services/BrokerTestServices.h"
#include "tests/services/ServiceWorld.h"

#include "orb/HandleArgs.h"
#include "orb/INET_Addr.h"
#include "orb/ORB_Request.h"
#include "orb/ServingSeams.h"
#include "orb/ValueArgs.h"
#include "services/RemoteFileService.h"
#include "orb/BOA.h"
#include "services/StubBOASeam.h"
#include "services/StubServiceSeam.h"
#include "tests/orb/ConfigurationScope.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace stub_service_seam_test {

namespace {

using namespace servicetest;
using namespace brokertest;

// The in-memory transport that also notes the host of a host-specific request.
class HostNotingTransport : public wire::LoopbackTransport {
public:
    // The host is noted before the request is passed on, so a request that then fails is noted
    // too. A request of another kind is entered as "-", which keeps one entry per invocation.
    int invoke(AbstractRequest& request, int flags) override {
        auto* hostSpecific = dynamic_cast<ORB_HostSpecificRequest*>(&request);
        hosts.push_back(hostSpecific != nullptr ? hostSpecific->host().chars() : "-");
        return LoopbackTransport::invoke(request, flags);
    }
    std::vector<std::string> hosts;
};

// Runs the service world on the host-noting transport. Tests therefore set the failure code on
// `noting` and read the invocations there, not on the inherited transport.
class StubServiceSeamTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Copies the serving function installed by the base SetUp, so the requests still fill
        // sentClass and sentMethod and still reach `answer`. The ORB is then pointed at this
        // transport in place of the first.
        noting.serve = transport.serve;
        admin()->setTransportSeam(&noting);
    }

    StubServiceSeam seam;
    HostNotingTransport noting;
};

// Asking by identifier is Broker's row 2, asking by name row 3. The same reply answers both: the
// first check looks at the name found for an identifier, the second at the identifier found for a
// name.
TEST_F(StubServiceSeamTest, TheDescriptionQuestionsGoToTheBrokerHandle) {
    ImpDescriptor sent = orbtest::describe(kRemoteImp, "remote", kPolicyShared);
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_ValuedArg<ImpDescriptor> descrip(ORB_AbstractArgument::kOutput);
    descrip.value = sent;
    ORB_AbstractArgument* list[] = {&result, &descrip, nullptr};
    ORB_Args reply(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &reply; };
    // The Broker handle is a temporary; the ORB_object made from its stub keeps that stub for the
    // calls below.
    ORB_object broker(Broker(idOf("Broker", 1)).get());
    ImpDescriptor found;
    EXPECT_EQ(seam.getImpById(broker, kRemoteImp, found), 0);
    EXPECT_EQ(found.name, "remote");
    ImpDescriptor named;
    EXPECT_EQ(seam.getImpByName(broker, "remote", named), 0);
    EXPECT_EQ(named.implemId, kRemoteImp);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"Broker", "Broker"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{2, 3}));
    EXPECT_TRUE(numbers().empty());
}

// A stub of another class and an empty object both give -1 and error 120093 without a request, and
// the caller's description keeps its old content.
TEST_F(StubServiceSeamTest, AnObjectThatIsNoBrokerIsAnUnreachableBroker) {
    ORB_object notABroker(BrokerProxy(idOf("BrokerProxy", 1)).get());
    ImpDescriptor kept = orbtest::describe(kRemoteImp, "kept", kPolicyShared);
    EXPECT_EQ(seam.getImpById(notABroker, kRemoteImp, kept), -1);
    EXPECT_EQ(kept.name, "kept");
    ORB_object none;
    EXPECT_EQ(seam.getImpByName(none, "x", kept), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120093, 120093}));
    EXPECT_EQ(noting.invocations, 0);
}

// The broker's identifier comes from the address book, and its host is attached to the request,
// which therefore arrives as a host-specific one for "hosta". The port 4711 read from the reply
// shows that the description came back.
TEST_F(StubServiceSeamTest, TheAddressIsAskedOfTheBrokerOfTheBooksHost) {
    const OBID brokerId = idOf("Broker", 1);
    const OBID target = idOf("Part", 2);
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    result.value = 0;
    ORB_ValuedArg<AddrDescriptor> descrip(ORB_AbstractArgument::kOutput);
    INET_Addr where(4711, "127.0.0.1");
    descrip.value = AddrDescriptor(where);
    ORB_AbstractArgument* list[] = {&result, &descrip, nullptr};
    ORB_Args reply(list, 0);
    std::string asked;
    // Reads the inputs in the order sent, object, method and protocol, and joins them to one
    // string for a single comparison at the end.
    answer = [&](ORB_istream& in) -> ORB_Args* {
        OBID obj;
        unsigned long meth = 0;
        String proto;
        in >> obj >> meth >> proto;
        asked = std::string(obj.asString().chars()) + " " + std::to_string(meth) + " " + proto.chars();
        return &reply;
    };
    AddrDescriptor out;
    EXPECT_EQ(seam.getAddrFor(AddrBook("hosta", brokerId), target, 5, "tcp", out), 0);
    EXPECT_EQ(out.inetAddr().port(), 4711);
    EXPECT_EQ(noting.hosts, (std::vector<std::string>{"hosta"}));
    EXPECT_EQ(sentClass, (std::vector<std::string>{"Broker"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{4}));
    EXPECT_EQ(asked, std::string(target.asString().chars()) + " 5 tcp");
}

// Five questions are tried and fail in the transport. The sixth, with the nil identifier, has no
// stub to ask and is not sent, so the count stays at 5. A failed question leaves the caller's
// client as it was.
TEST_F(StubServiceSeamTest, AFailedServerQuestionAnswersMinusOneAndKeepsTheClient) {
    noting.code = ORB_TransportSeam::kNoConnection;
    const OBID server = idOf("BrokerImplemServer", 1);
    OBID client = idOf("ORBClient", 9);
    EXPECT_EQ(seam.findMe(server, client), -1);
    EXPECT_EQ(seam.findClient(server, "h", 3, client), -1);
    EXPECT_EQ(client.compare(idOf("ORBClient", 9)), 0);
    ORB_Sequence<OBID> servers;
    EXPECT_EQ(seam.servers(idOf("BrokerImplem", 2), servers), -1);
    EXPECT_EQ(seam.disconnect(server, OBID::nil()), -1);
    EXPECT_EQ(seam.setCommandLine(idOf("ORBClient", 9), "x"), -1);
    EXPECT_EQ(seam.findMe(OBID::nil(), client), -1) << "no handle for the nil identifier";
    EXPECT_EQ(noting.invocations, 5);
}

// A null handle in a valid reply is an answer, not a failure: findMe() gives 0 and overwrites the
// client with the nil identifier. A caller can so tell an unknown client from a server it could
// not reach, which gives -1.
TEST_F(StubServiceSeamTest, AServerThatKnowsNoSuchClientAnswersTheNilClient) {
    ORB_ValuedObjArg<ORBClient> none(ORB_AbstractArgument::kOutput, "orb__retval", 0);
    ORB_AbstractArgument* list[] = {&none, nullptr};
    ORB_Args reply(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &reply; };
    // Starts as a real identifier, so the nil found below must have been written by the call.
    OBID client = idOf("ORBClient", 9);
    EXPECT_EQ(seam.findMe(idOf("BrokerImplemServer", 1), client), 0);
    EXPECT_TRUE(client.isNil());
    EXPECT_EQ(sentClass, (std::vector<std::string>{"BrokerImplemServer"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{9}));
}

// Without a broker to ask, the seam gives -1 before anything is sent, and the record passed in
// stays unchanged.
TEST_F(StubServiceSeamTest, WithoutABoundBrokerNoImplementationRecordIsFound) {
    OBID record = idOf("BrokerImplem", 3);
    EXPECT_EQ(seam.findImplementation(kRemoteImp, record), -1);
    EXPECT_EQ(record.compare(idOf("BrokerImplem", 3)), 0);
    EXPECT_EQ(noting.invocations, 0);
}

// The name server is found through the identifier in the configuration, so that entry has to be in
// place before the question is asked. The question is row 16 of NameServer, and its second output
// is the host.
TEST_F(StubServiceSeamTest, TheObjectHostIsAskedOfTheNameServer) {
    orbtest::ConfigurationScope configuration;
    configuration.put(ORB_admin::kNameServerIdKey, idOf("NameServer", 7).asString().chars());
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    ORB_StringValuedArg hostname(ORB_AbstractArgument::kOutput);
    result.value = 0;
    hostname.value = "objecthost";
    ORB_AbstractArgument* list[] = {&result, &hostname, nullptr};
    ORB_Args reply(list, 0);
    OBID asked;
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> asked;
        return &reply;
    };
    const OBID object = idOf("Part", 8);
    String host;
    EXPECT_EQ(seam.getObjectHost(object, host), 0);
    EXPECT_EQ(host, "objecthost");
    EXPECT_EQ(asked.compare(object), 0);
    EXPECT_EQ(sentClass, std::vector<std::string>{"NameServer"});
    EXPECT_EQ(sentMethod, std::vector<methId_t>{16});
}

// The configured text does not give an identifier, so there is no name server to ask: one error
// 120093 that names the service, no request, and the host still "kept".
TEST_F(StubServiceSeamTest, AnUnboundNameServerIsUnreachableAndTheHostStays) {
    orbtest::ConfigurationScope configuration;
    configuration.put(ORB_admin::kNameServerIdKey, "not an identifier");
    String host("kept");
    EXPECT_EQ(seam.getObjectHost(idOf("Part", 8), host), -1);
    EXPECT_EQ(host, "kept");
    ASSERT_EQ(numbers(), std::vector<int>{120093});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("name server"), std::string::npos);
    EXPECT_EQ(noting.invocations, 0);
}

// The seams are process-wide, so this test saves the installed ones and puts them back at the end.
// The checks are EXPECTs, which do not leave the test on failure, so the restoring lines still
// run.
TEST_F(StubServiceSeamTest, SetUpInstallsTheStubSeamAndRegistersTheServices) {
    ORB_ServiceSeam* previous = ORB_ServiceSeam::install(nullptr);
    RemoteFileSeam* previousFiles = RemoteFileSeam::install(nullptr);
    BOA_ServiceSeam* previousAnnouncements = BOA::setServiceSeam(nullptr);
    // Takes away the ORB and the classes registered by the fixture, so the bindings found below
    // can only come from services_setUp().
    ORB_admin::destroy();
    ORB_clearClassList();
    services_setUp();
    EXPECT_EQ(&ORB_ServiceSeam::current(), &StubServiceSeam::instance());
    EXPECT_NE(dynamic_cast<RemoteFileService*>(RemoteFileSeam::current()), nullptr);
    // The bindings are looked up after the registry of the new ORB has been filled from the class
    // list.
    admin()->fillRegistry();
    EXPECT_NE(admin()->bindingFor("Broker"), nullptr);
    EXPECT_NE(admin()->bindingFor("BrokerImplem"), nullptr);
    // Installing the earlier seam returns the one it replaces, so this line both checks what
    // services_setUp() installed and restores the old state.
    EXPECT_EQ(BOA::setServiceSeam(previousAnnouncements), &StubBOASeam::instance());
    ORB_ServiceSeam::install(previous);
    RemoteFileSeam::install(previousFiles);
}

}  // namespace

}  // namespace stub_service_seam_test
