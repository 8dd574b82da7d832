// zqservices: the stand-in server of the tool family's broker, name server and lock manager,
// on 127.0.0.1 only.
//   zqservices [-ZQ_brokerport=N] [-ZQ_services_state=PATH] [other ORB settings]
//   zqservices --state-file
// The second form prints "zqservices: state file PATH", the state file a start would serve
// (the setting resolved as the start resolves it), and ends with 0: scripts/with-services.sh
// finds there the stand-in that its runs share.
// Prints its ready line on standard output once it serves, serves until SIGINT, SIGTERM or
// SIGHUP (or a permitted shutdown request) and ends with 0; a start that fails prints the error stack on
// standard error, its cause first, and ends with 1.
#include "base/ExceptionHandler.h"
#include "platform/standin/ServicesProgram.h"
#include "platform/standin/StateFile.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr char kStateFileRequest[] = "--state-file";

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

// Prints the state file a start would serve: 0, or 1 after the error stack.
int printStateFile() {
    String path;
    if (StateFile::configuredPath(path) != 0) return failed();
    std::printf("zqservices: state file %s\n", path.chars());
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kStateFileRequest) == 0) return printStateFile();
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
