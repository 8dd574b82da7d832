// Test support for the stand-in server as a process: a fixture that starts zqservices
// (tests/support/ServicesProcess.h) and opens this process's ORB as a client of it, the way
// the conversion does (services_setUp, then ORB_open with the broker port as a command-line
// setting), and closes both at the end, checking that the stand-in ends with status 0; and the
// objects and well-known identifiers the tests name.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_open.h"
#include "services/LockCallBack.h"
#include "services/LockManager.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"
#include "tests/support/ServicesProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standintest {

// How long the test's ORB waits for a reply, in milliseconds.
constexpr char kOrbTimeout[] = "-ZQ_orb_timeout=5000";

inline ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// The numbers on the error stack, oldest first.
inline std::vector<int> numbers() {
    std::vector<int> found;
    for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
    return found;
}

// An object of a model on this host, told apart by sequence.
inline OBID objectId(uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = "Model";
    id.implemId = (1000u << 16) | 1;
    return id;
}

// The well-known identifier that the installation's setting key names.
inline OBID wellKnown(const char* key) {
    OBID id;
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(key);
    EXPECT_NE(setting, nullptr) << key;
    if (setting != nullptr) {
        EXPECT_EQ(id.fromString(setting->value()), 0) << key;
    }
    return id;
}

// The error stack as text, for failure messages.
inline std::string stackText() {
    std::string text;
    for (int i = 0; i < errors().count(); ++i) {
        text += std::to_string(errors().at(i).number()) + " " + errors().at(i).text().chars() + "\n";
    }
    return text;
}

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(services.start(startArguments)) << services.errors();
        if (clientAtSetUp) openOrb();
    }
    void TearDown() override {
        closeOrb();
        if (services.running()) {
            EXPECT_EQ(services.stop(), 0) << services.errors();
        }
    }

    // Starts the stand-in and opens this process's ORB on its broker.
    bool startAndOpen() {
        if (!services.start(startArguments)) return false;
        openOrb();
        return true;
    }
    void openOrb() {
        services_setUp();
        std::vector<std::string> arguments = {"standin_test", services.brokerPortArgument(), kOrbTimeout};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(arguments.size());
        ASSERT_EQ(ORB_open(argc, argv.data()), 0) << stackText();
        orbOpen_ = true;
        errors().clear();
    }
    void closeOrb() {
        if (!orbOpen_) return;
        LockCallBack::uninstall();
        LockManager::releaseInstance();
        ORB_close();
        services_destroyDispatchStatics();
        ORB_clearClassList();
        errors().clear();
        orbOpen_ = false;
    }
    // Stops the stand-in (status 0 expected) and starts it again on the same state file.
    void restart() {
        closeOrb();
        ASSERT_EQ(services.stop(), 0) << services.errors();
        ASSERT_TRUE(startAndOpen()) << services.errors();
    }

    testsupport::ServicesProcess services;
    // Whether SetUp opens this process's ORB (a test that forks first opens it later).
    bool clientAtSetUp = true;
    // The stand-in's further arguments.
    std::vector<std::string> startArguments;

private:
    bool orbOpen_ = false;
};

}  // namespace standintest
