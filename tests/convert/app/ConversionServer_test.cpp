// The server definition of a conversion run: its name, the repository directory's own name
// however the directory is written (trailing separators, "." or ".." as its last component);
// and, against an attached test name server, a fresh definition, a taken name's definition
// taken over, and the refusals: a taken name whose definition cannot be fetched or has id 0,
// and a fresh definition with id 0 or with a message.
#include "convert/app/ConversionServer.h"

#include "tests/orb/ConfigurationScope.h"
#include "tests/services/NameServerTestServices.h"
#include "tests/support/TempDir.h"

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ProcessImplemId.h"
#include "services/Registration.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace conversion_server_test {

namespace {

using nameservertest::kFreshId;
using nameservertest::kTakenId;
using nameservertest::kTakenName;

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

// The test name server with the answers of one case.
class ScriptedNameServer : public nameservertest::TestNameServer {
public:
    implemId_t defineServer(const String& name, unsigned short vers, unsigned short policy, const String& protocol,
                            const String& exe, const String& cmdln, const String& host,
                            NameServer::LifeTime life) override {
        const implemId_t id = TestNameServer::defineServer(name, vers, policy, protocol, exe, cmdln, host, life);
        if (warnOnDefine) ExceptionHandler::instance().add(WARNING, nameservertest::kRefusal);
        return freshIdZero ? 0 : id;
    }
    int getServerByName(const String& name, ServerRecord& server) override {
        const int found = TestNameServer::getServerByName(name, server);
        if (lookUpFails) return -1;
        if (takenIdZero) {
            server.set(server.name(), 0, 0, server.protocol(), server.exe(), server.cmdln(), server.host(), 0);
        }
        return found;
    }

    int changeServerDefinitionStub(unsigned short imp, unsigned short vers, const String& name, const String& policy,
                                   const String& protocol, const String& exe, const String& cmdln,
                                   const String& host) override {
        const int answer =
            TestNameServer::changeServerDefinitionStub(imp, vers, name, policy, protocol, exe, cmdln, host);
        if (lostOnCalls) ExceptionHandler::instance().add(ERROR, kConnectionLost) << "nameserver" << "localhost";
        return answer;
    }
    int acknowledgeServerDefinition(implemId_t id) override {
        const int answer = TestNameServer::acknowledgeServerDefinition(id);
        if (lostOnCalls) ExceptionHandler::instance().add(ERROR, kConnectionLost) << "nameserver" << "localhost";
        return answer;
    }

    // The ORB's message of a connection lost on the way.
    static constexpr int kConnectionLost = 120063;
    // Each changing call answers as usual, but with the connection's loss on the stack.
    bool lostOnCalls = false;
    bool warnOnDefine = false;
    bool freshIdZero = false;
    bool lookUpFails = false;
    bool takenIdZero = false;
};

class ConversionServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        ORB_admin::instance()->fillRegistry();
        OBID id;
        id.sequence = 1;
        id.hostId = 0x0a000002;
        id.timeStamp = 0x05060708;
        id.className = "NameServer";
        id.implemId = makeImplemId(2, 1);
        configuration.put(ORB_admin::kNameServerIdKey, id.asString().chars());
        auto* stub = new NameServer_proxy(id);
        names = new ScriptedNameServer;
        stub->setLocalObject(names);
        nameServer = NameServer(stub);
        brokertest::noteHook() = [this](const std::string& call) { calls.push_back(call); };
        ExceptionHandler::instance().clear();
        theImplemId = 0;
    }
    void TearDown() override {
        brokertest::noteHook() = nullptr;
        nameServer = NameServer();
        services_destroyDispatchStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        ExceptionHandler::instance().clear();
        theImplemId = 0;
    }

    // The calls of the name server whose text begins with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    orbtest::ConfigurationScope configuration;
    ScriptedNameServer* names = nullptr;
    NameServer nameServer;
    std::vector<std::string> calls;
};

TEST_F(ConversionServerTest, AFreshDefinitionIsAcknowledgedAndCancelledButNeverChanged) {
    ConversionServer server;
    ASSERT_EQ(server.define(String("acme")), 0);
    EXPECT_EQ(server.definedHere(), 1);
    EXPECT_EQ(theImplemId, kFreshId);
    ASSERT_EQ(callsOf("defineServer").size(), 1u);
    EXPECT_EQ(callsOf("defineServer")[0].rfind("defineServer acme 1 0 tcp zqreposerver zqreposerver", 0), 0u);
    EXPECT_EQ(callsOf("defineServer")[0].substr(callsOf("defineServer")[0].size() - 12), " localhost 0");
    EXPECT_EQ(server.share(), 0);
    EXPECT_TRUE(callsOf("changeServerDefinition").empty());
    server.acknowledge();
    server.cancel();
    const std::string id = std::to_string(kFreshId);
    EXPECT_EQ(callsOf("acknowledgeServerDefinition"), std::vector<std::string>{"acknowledgeServerDefinition " + id});
    EXPECT_EQ(callsOf("cancelServerDefinition"), std::vector<std::string>{"cancelServerDefinition " + id});
}

TEST_F(ConversionServerTest, ATakenNameIsTakenOverAndOnlyChangedToShared) {
    ExceptionHandler::instance().add(WARNING, nameservertest::kRefusal);
    ConversionServer server;
    ASSERT_EQ(server.define(String(kTakenName)), 0);
    EXPECT_EQ(server.definedHere(), 0);
    EXPECT_EQ(theImplemId, kTakenId);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << "the stack is cleared, 120069 and all";
    server.acknowledge();
    server.cancel();
    EXPECT_TRUE(callsOf("acknowledgeServerDefinition").empty());
    EXPECT_TRUE(callsOf("cancelServerDefinition").empty());
    EXPECT_EQ(server.share(), 0);
    ASSERT_EQ(callsOf("changeServerDefinitionStub").size(), 1u);
    const std::string change = callsOf("changeServerDefinitionStub")[0];
    EXPECT_EQ(change.rfind("changeServerDefinitionStub 1004 1 stratmig_db shared tcp zqreposerver", 0), 0u) << change;
    names->changeAnswer = -1;
    EXPECT_EQ(server.share(), -1);
}

// A name server whose connection is lost in a step: the step names it (195063, with the
// step and where the name server was found), and a change fails whatever the call answered.
TEST_F(ConversionServerTest, ANameServerLostInAStepIsNamedAndFailsTheChange) {
    ConversionServer fresh;
    ASSERT_EQ(fresh.define(String("acme")), 0);
    names->lostOnCalls = true;
    fresh.acknowledge();
    const ExceptionHandler& stack = ExceptionHandler::instance();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.at(1).number(), 195063);
    EXPECT_NE(std::string(stack.at(1).text().chars()).find("acknowledge the server definition acme"), std::string::npos)
        << stack.at(1).text().chars();
    EXPECT_NE(std::string(stack.at(1).text().chars()).find("(broker port "), std::string::npos) << stack.at(1).text().chars();

    ExceptionHandler::instance().clear();
    names->lostOnCalls = false;
    ExceptionHandler::instance().add(WARNING, nameservertest::kRefusal);
    ConversionServer taken;
    ASSERT_EQ(taken.define(String(kTakenName)), 0);
    names->lostOnCalls = true;
    EXPECT_EQ(taken.share(), -1) << "the call answered 0, but the name server was lost";
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.at(0).number(), ScriptedNameServer::kConnectionLost);
    EXPECT_EQ(stack.at(1).number(), 195063);
}

TEST_F(ConversionServerTest, RefusedDefinitions) {
    const struct {
        const char* name;
        const char* serverName;
        bool ScriptedNameServer::*answer;
        int number;  // the message left alone on the stack (0: the text of kNotFetched)
    } cases[] = {
        {"a taken name whose definition cannot be fetched", kTakenName, &ScriptedNameServer::lookUpFails, 0},
        {"a taken name whose definition has id 0", kTakenName, &ScriptedNameServer::takenIdZero, 112116},
        {"a fresh definition with id 0", "acme", &ScriptedNameServer::freshIdZero, 112116},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        names->*c.answer = true;
        ExceptionHandler::instance().clear();
        ConversionServer server;
        EXPECT_EQ(server.define(String(c.serverName)), -1);
        EXPECT_EQ(server.definedHere(), 0);
        const ExceptionHandler& stack = ExceptionHandler::instance();
        ASSERT_GE(stack.count(), 1);
        const Message& top = stack.at(stack.count() - 1);
        EXPECT_EQ(top.number(), c.number);
        EXPECT_EQ(top.severity(), ERROR);
        if (c.number == 0) {
            EXPECT_EQ(stack.count(), 1) << "120069 was cleared";
            EXPECT_EQ(std::string(top.text().chars()), ConversionServer::kNotFetched);
        }
        names->*c.answer = false;
    }
    // A fresh definition that leaves a message besides its id.
    names->warnOnDefine = true;
    ExceptionHandler::instance().clear();
    ConversionServer server;
    EXPECT_EQ(server.define(String("acme")), -1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(112116));
    EXPECT_EQ(server.definedHere(), 0);
}

}  // namespace

}  // namespace conversion_server_test
