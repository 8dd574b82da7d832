// This test process's ORB as a client of the stand-in server (tests/support/ServicesProcess.h),
// opened the way the conversion opens it (services_setUp, then ORB_open with the broker port
// and the call time-out as command-line settings) and closed again, for the corporate tests
// that reach the stand-in.
#pragma once

#include "orb/ORB_open.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"
#include "tests/support/ServicesProcess.h"

#include <string>
#include <vector>

namespace corporatetest {

// How long the test's ORB waits for a reply.
constexpr char kOrbTimeout[] = "-ZQ_orb_timeout=5000";

// Opens the ORB under the program name on the stand-in's broker: ORB_open's answer, 0 or -1
// (the stack says why).
inline int openStandInOrb(const testsupport::ServicesProcess& services, const char* program) {
    services_setUp();
    std::vector<std::string> arguments = {program, services.brokerPortArgument(), kOrbTimeout};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    return ORB_open(argc, argv.data());
}

// Closes the ORB, drops the services' dispatch statics and empties the class list.
inline void closeStandInOrb() {
    ORB_close();
    services_destroyDispatchStatics();
    ORB_clearClassList();
}

}  // namespace corporatetest
