// zqservices: the stand-in server of the tool family's broker, name server and lock manager,
// on 127.0.0.1 only.
//   zqservices [-ZQ_brokerport=N] [-ZQ_services_state=PATH] [other ORB settings]
// Prints its ready line on standard output once it serves, serves until SIGINT or SIGTERM (or
// a permitted shutdown request) and ends with 0; a start that fails prints the error stack on
// standard error, its cause first, and ends with 1.
#include "base/ExceptionHandler.h"
#include "platform/standin/ServicesProgram.h"

#include <cstdio>
#include <iostream>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

// Prints the error stack oldest first: the cause (a busy port and its system error, say)
// comes first and what it led to after it.
int failed() {
    const ExceptionHandler& errors = ExceptionHandler::instance();
    ExceptionHandler causeFirst;
    for (int i = errors.count() - 1; i >= 0; --i) causeFirst.add(errors.at(i));
    causeFirst.printTo(std::cerr);
    std::cerr.flush();
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    int status = kExitSuccess;
    {
        ServicesProgram program;
        if (program.start(argc, argv) != 0) return failed();
        std::printf("%s\n", program.readyLine().chars());
        std::fflush(stdout);
        if (program.serve() < 0) status = failed();
    }
    return status;
}
